#pragma once
// The installer's window contents: a header, an explanation, one row per
// Photoshop version found (tick, "Filters" folder, Browse) and "Next >".
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Scroll.H>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/i18n.h"

namespace orv {
class WinePrefix;

/// A Photoshop version the installer knows: its tick label, its registry
/// version under "Software\\Adobe\\Photoshop\\" and the folder chooser's title.
struct PhotoshopVersion {
  const char* label;
  const char* registryVersion;
  const char* browseTitle;
};

inline constexpr PhotoshopVersion kPhotoshopVersions[] = {
    {"Photoshop CS2", "9.0", N_("Photoshop CS2 Filters")},
    {"Photoshop CS3", "10.0", N_("Photoshop CS3 Filters")},
    {"Photoshop CS4", "11.0", N_("Photoshop CS4 Filters")},
};

}  // namespace orv

/// Asks the user for a folder, starting at the Linux folder `start`: 0 chosen
/// (`result` holds it), 1 cancelled, -1 failed (`result` holds the reason).
using FolderChooser = std::function<int(const std::string& start, const char* title, std::string& result)>;

/// The toolkit's own folder chooser.
int ChooseFolderNatively(const std::string& start, const char* title, std::string& result);

class hostprobe : public Fl_Group {
 public:
  static constexpr int kVersions = 3;
  struct VersionRow {
    Fl_Group* group;
    Fl_Check_Button* check;
    Fl_Input* filters;
    Fl_Button* browse;
    const char* browseTitle;
  };

  hostprobe(int x, int y, int w, int h, const orv::WinePrefix& prefix);
  ~hostprobe() override;

  /// Puts the rows of the versions with a program folder into the version area,
  /// top down in version order, ticked, with the folder's "Plug-Ins\\Filters".
  void ShowVersions(const std::array<std::optional<std::string>, kVersions>& programFolders);
  /// The "Filters" folders of the ticked rows, in version order, as typed.
  std::vector<std::string> TickedFolders() const;

  VersionRow& Row(int version) { return rows_[version]; }
  Fl_Scroll* VersionArea() const { return area_; }
  Fl_Button* NextButton() const { return next_; }

  void SetFolderChooser(FolderChooser chooser) { chooser_ = std::move(chooser); }
  /// Why the folder chooser failed; empty while it has not.
  const std::string& ChooserError() const { return chooserError_; }

 private:
  void Browse(int version);

  const orv::WinePrefix& prefix_;
  std::array<VersionRow, kVersions> rows_{};
  Fl_Scroll* area_;
  Fl_Button* next_;
  FolderChooser chooser_ = ChooseFolderNatively;
  std::string chooserError_;
};
