#pragma once
// Where the installed data lives: message catalogues and the documentation.
#include <string>

namespace orv {

/// "share" beside the folder of the library or program this code is linked
/// into (lib/../share, bin/../share), or inside that folder (a plug-in folder
/// holding the library and its "share"), when it holds our documentation
/// folder; otherwise the install prefix's share folder. A build tree has the
/// first shape.
std::string DataFolder();

}  // namespace orv
