/*
 * Asks for the output file before a render when the host left a suggestion in the save-as
 * variable. The answer goes back through a second environment variable of the same process. A
 * cancelled or failed chooser keeps the dialog open.
 */
#include "dialog/OutputChooser.h"

#include <FL/Fl_Native_File_Chooser.H>

#include <cstdlib>
#include <filesystem>

#include "platform/i18n.h"

namespace orv {

bool OutputNameSettled() {
  const char* suggested = std::getenv(kSaveAsVariable);
  // An unset or empty variable means the host needs no name, so nothing is asked.
  if (!suggested || !*suggested) return true;
  namespace fs = std::filesystem;
  const fs::path path(suggested);
  Fl_Native_File_Chooser chooser(Fl_Native_File_Chooser::BROWSE_SAVE_FILE);
  chooser.title(_("Save the tone-mapped picture as"));
  chooser.filter("PNG\t*.png\nTIFF\t*.{tif,tiff}\nJPEG\t*.{jpg,jpeg}\nOpenEXR\t*.exr");
  chooser.directory(path.parent_path().c_str());
  chooser.preset_file(path.filename().c_str());
  chooser.options(Fl_Native_File_Chooser::SAVEAS_CONFIRM | Fl_Native_File_Chooser::NEW_FOLDER);
  // 1: cancelled, -1: the chooser failed; either way the dialog stays.
  if (chooser.show() != 0 || !chooser.filename() || !*chooser.filename()) return false;
  std::string chosen = chooser.filename();
  // A name typed without an extension gets the suggested one.
  if (fs::path(chosen).extension().empty()) chosen += path.extension().string();
  ::setenv(kChosenOutputVariable, chosen.c_str(), 1);
  return true;
}

}  // namespace orv
