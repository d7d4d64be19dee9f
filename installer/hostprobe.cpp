/*
 * Builds the installer's window contents as an FLTK group and lets the user pick which found
 * versions get the plug-in. The constructor creates every version row up front. ShowVersions then
 * moves only the rows with a program folder into the scrolling area, and TickedFolders reads the
 * ticked ones back, so calls run: construct, ShowVersions, event loop, TickedFolders. Browse uses
 * the replaceable folder chooser, which works on Linux paths while the rows show Windows paths; a
 * chooser failure is stored and hides the window.
 */
#include "installer/hostprobe.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Help_View.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>

#include <cmath>
#include <memory>

#include "installer/WinePrefix.h"

namespace {

constexpr Fl_Color kHeaderColour = 55;

// A tone curve lifting the shadows of a dark-to-bright ramp: the product's mark.
Fl_RGB_Image* Logo() {
  constexpr int w = 90, h = 67, side = 52, left = (w - side) / 2, top = (h - side) / 2;
  // The pixel buffer is static because the image is built over it once and the same image is
  // handed back on every later call.
  static unsigned char pixels[w * h * 3];
  static std::unique_ptr<Fl_RGB_Image> image;
  if (image) return image.get();
  uchar br, bg, bb;
  // Pixels outside the square take the header's colour, so the logo blends into the header.
  Fl::get_color(kHeaderColour, br, bg, bb);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = pixels + 3 * (y * w + x);
      p[0] = br, p[1] = bg, p[2] = bb;
      // u runs from 0 to 1 left to right across the square and v from 0 to 1 bottom to top; pixels
      // outside both ranges keep the background.
      const double u = double(x - left) / side, v = 1.0 - double(y - top) / side;
      if (u < 0 || u > 1 || v < 0 || v > 1) continue;
      const double ramp = 40 + 170 * u;  // the scene: deep shadows to highlights
      p[0] = static_cast<unsigned char>(ramp * 0.85), p[1] = static_cast<unsigned char>(ramp * 0.9);
      p[2] = static_cast<unsigned char>(std::min(255.0, ramp * 1.1));
      // log(1+15u)/log 16 rises from 0 at u=0 to 1 at u=1; pixels within 0.035 of it in v are
      // drawn as the curve.
      const double curve = std::log1p(15 * u) / std::log(16.0);  // the mapping
      if (std::abs(v - curve) < 0.035) p[0] = 250, p[1] = 160, p[2] = 30;
    }
  image = std::make_unique<Fl_RGB_Image>(pixels, w, h, 3);
  return image.get();
}

Fl_Box* Separator(int y) {
  // Created while the constructor's group is current, so that group owns and deletes it.
  auto* line = new Fl_Box(0, y, 497, 2);
  line->box(FL_THIN_DOWN_BOX);
  return line;
}

}  // namespace

// Hands the chooser's outcome straight back: 0 with the chosen folder, 1 for cancel, negative with
// the chooser's message, or empty when it has none.
int ChooseFolderNatively(const std::string& start, const char* title, std::string& result) {
  Fl_Native_File_Chooser chooser(Fl_Native_File_Chooser::BROWSE_DIRECTORY);
  chooser.title(title);
  chooser.filter("*");
  chooser.filter_value(0);
  chooser.directory(start.c_str());
  const int outcome = chooser.show();
  if (outcome == 0) result = chooser.filename();
  if (outcome < 0) result = chooser.errmsg() ? chooser.errmsg() : "";
  return outcome;
}

hostprobe::hostprobe(int x, int y, int w, int h, const orv::WinePrefix& prefix)
    : Fl_Group(x, y, w, h), prefix_(prefix) {
  auto* header = new Fl_Box(0, 0, 497, 70);
  header->box(FL_FLAT_BOX);
  header->color(kHeaderColour);
  auto* heading = new Fl_Box(10, 11, 220, 20, _("Select Photoshop versions"));
  heading->box(FL_FLAT_BOX);
  heading->color(kHeaderColour);
  heading->labelsize(18);
  heading->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  auto* logo = new Fl_Box(407, 0, 90, 67);
  logo->image(Logo());
  Separator(70);

  auto* explanation = new Fl_Help_View(10, 85, 475, 80);
  explanation->textsize(11);
  explanation->value(
      _("As a final step in the setup procedure the plug-in filter file must  be copied to the correct location "
        "within your Photoshop installation.  <br>Below is a list of Photoshop versions that Setup has detected on "
        "your system.  You can install the plug-in to some or all of these versions. Moreover you can change  the "
        "default location of the 'Filters' folder."));

  area_ = new Fl_Scroll(25, 165, 445, 200);
  area_->type(Fl_Scroll::VERTICAL);
  area_->box(FL_THIN_DOWN_BOX);
  // Group top, its height, and the offsets of the tick and of the folder row.
  static const int kRows[kVersions][4] = {{170, 45, 5, 25}, {225, 45, 5, 25}, {280, 43, 3, 23}};
  for (int v = 0; v < kVersions; ++v) {
    const int top = kRows[v][0];
    VersionRow& row = rows_[v];
    // Each row is its own group so ShowVersions can move it into or out of the area as a whole.
    row.group = new Fl_Group(30, top, 414, kRows[v][1]);
    row.check = new Fl_Check_Button(30, top + kRows[v][2], 125, 15, orv::kPhotoshopVersions[v].label);
    row.check->down_box(FL_DOWN_BOX);
    row.filters = new Fl_Input(105, top + kRows[v][3], 275, 20, _("Filters"));
    row.filters->labelsize(12);
    row.filters->textsize(10);
    row.browse = new Fl_Button(380, top + kRows[v][3], 64, 20, _("Browse"));
    row.browse->labelsize(12);
    row.browse->callback(
        [](Fl_Widget* button, void* data) {
          auto* self = static_cast<hostprobe*>(data);
          for (int i = 0; i < kVersions; ++i)
            if (self->rows_[i].browse == button) self->Browse(i);
        },
        this);
    row.browseTitle = orv::kPhotoshopVersions[v].browseTitle;
    row.group->end();
  }
  area_->end();
  Separator(335);

  next_ = new Fl_Button(400, 350, 85, 20, _("Next >"));
  next_->labelsize(12);
  // Hiding the window ends RunInstaller's wait loop.
  next_->callback([](Fl_Widget* button, void*) { button->window()->hide(); });
  end();
}

hostprobe::~hostprobe() {
  // Rows taken out of the version area belong to nobody else.
  for (VersionRow& row : rows_)
    if (!row.group->parent()) delete row.group;
}

void hostprobe::ShowVersions(const std::array<std::optional<std::string>, kVersions>& programFolders) {
  for (VersionRow& row : rows_) {
    // Every row is taken out and unticked first, so a repeated call rebuilds the list rather than
    // adding to it.
    area_->remove(row.group);
    row.check->value(0);
  }
  int shown = 0;
  for (int v = 0; v < kVersions; ++v) {
    if (!programFolders[v]) continue;
    VersionRow& row = rows_[v];
    area_->add(row.group);
    // Rows stack 55 pixels apart in version order; with only the second and third versions found,
    // they sit 5 and 60 pixels below the area's top.
    row.group->position(area_->x() + 5, area_->y() + 5 + 55 * shown);
    row.check->value(1);
    // The program folder already ends in a separator, so this gives e.g.
    // "C:\App\Plug-Ins\Filters".
    row.filters->value((*programFolders[v] + "Plug-Ins\\Filters").c_str());
    ++shown;
  }
  area_->redraw();
}

std::vector<std::string> hostprobe::TickedFolders() const {
  std::vector<std::string> folders;
  for (const VersionRow& row : rows_)
    if (row.group->parent() && row.check->value()) folders.emplace_back(row.filters->value());
  return folders;
}

void hostprobe::Browse(int version) {
  VersionRow& row = rows_[version];
  const std::string typed = row.filters->value();
  // An empty field or a path on a drive the prefix lacks starts the chooser in the current folder.
  std::string start = typed.empty() ? "." : prefix_.ToLinux(typed);
  if (start.empty()) start = ".";
  std::string chosen;
  const int outcome = chooser_(start, _(row.browseTitle), chosen);
  if (outcome == 0) {
    // A chosen folder outside every drive stays a Linux path, which ToLinux later accepts because
    // it starts with '/'.
    row.filters->value(prefix_.ToWindows(chosen).c_str());
  } else if (outcome < 0) {
    // The installer stops without copying; its run reports why.
    chooserError_ = chosen.empty() ? "unknown error" : chosen;
    // window() is null while the group is not inside a window, so the hide is skipped then.
    if (window()) window()->hide();
  }
}
