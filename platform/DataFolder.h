#pragma once
// Where the installed data lives: message catalogues and the documentation.
#include <string>

namespace orv {

/// "share" beside the folder of the library or program this code is linked
/// into (lib/../share, bin/../share), inside that folder (a plug-in folder
/// holding the library and its "share") or two levels up (lib/orvelline/),
/// where it holds our documentation folder, for the file itself or where its
/// links lead; otherwise the install prefix's share folder. A build tree has
/// the first shape.
std::string DataFolder();

}  // namespace orv
