#pragma once
// Where the picture goes when the host was given no output file: the host
// names a suggestion in ORVELLINE_SAVE_AS, and OK asks the user with a file
// chooser before the render.
#include <string>

namespace orv {

/// The variable a host sets to the suggested output file, and the one in which
/// the chosen file is handed back (host and plug-in share the process).
constexpr const char* kSaveAsVariable = "ORVELLINE_SAVE_AS";
constexpr const char* kChosenOutputVariable = "ORVELLINE_CHOSEN_OUTPUT";

/// True when the render may go on: the host asked for no name, or the user
/// chose one (then in kChosenOutputVariable). False when the chooser was cancelled,
/// and the dialog stays.
bool OutputNameSettled();

}  // namespace orv
