#include "dialog/AboutWindow.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/filename.H>

#include <iostream>

#include "host/OwnedByHost.h"
#include "platform/DataFolder.h"
#include "platform/Display.h"
#include "platform/i18n.h"

namespace {

constexpr int kWidth = 330;
constexpr int kHeight = 205;

Fl_Box* DescriptionLine(int y, const char* text) {
  auto* line = new Fl_Box(0, y, 55, 20, text);
  line->labelsize(12);
  line->align(FL_ALIGN_RIGHT);
  return line;
}

}  // namespace

AboutWindow::AboutWindow() : Fl_Double_Window(kWidth, kHeight) {
  set_modal();
  box(FL_FLAT_BOX);
  labelsize(14);

  closeArea = new Fl_Button(0, 0, kWidth, kHeight);
  closeArea->box(FL_NO_BOX);
  closeArea->labelsize(12);
  closeArea->when(FL_WHEN_CHANGED);
  closeArea->visible_focus(0);

  learnMore = new Fl_Button(55, 170, 80, 20, _("Learn More"));
  learnMore->labelsize(12);

  auto* title = new Fl_Box(0, 10, kWidth, 25, _("Orvelline Tone Mapping Plug-In"));
  title->labelfont(FL_HELVETICA_BOLD);
  title->labelsize(14);

  auto* brief = new Fl_Box(0, 80, 51, 20, _("Brief description:"));
  brief->labelsize(12);
  brief->align(FL_ALIGN_RIGHT);

  // Created in this order; their places put "enhances" above "illuminates".
  DescriptionLine(95, _("- Compresses the tonal value range"));
  DescriptionLine(125, _("- Illuminates dark shadows"));
  DescriptionLine(110, _("- Enhances global and local contrast"));
  DescriptionLine(140, _("- Preserves details and color information"));

  auto* version = new Fl_Box(0, 35, kWidth, 20, _("Version 3.0.1"));
  version->labelsize(12);
  end();
}

AboutWindow::~AboutWindow() = default;

namespace orv {

std::string DocumentationUri() { return "file://" + DataFolder() + "/doc/orvelline/README.md"; }

void OpenInBrowser(const std::string& uri) {
  char message[512] = "";
  if (!fl_open_uri(uri.c_str(), message, sizeof message))
    std::cerr << "orvelline: cannot open " << uri << ": " << message << "\n";
}

void RunAboutWindow(const OrvPlatformData* platform, const UriOpener& open) {
  BindTextDomain();
  if (!DisplayAvailable()) {
    std::cerr << "orvelline: no display to show the about window on\n";
    return;
  }
  AboutWindow window;
  int areaX, areaY, areaW, areaH;
  Fl::screen_work_area(areaX, areaY, areaW, areaH);
  window.position((areaW - kWidth) / 2, (areaH - kHeight) / 3);
  // A close request through the frame (or Escape) queues the window itself,
  // which ends the loop like the close area instead of hiding the window.
  window.callback(Fl_Widget::default_callback);
  ShowOwnedByHost(&window, platform);
  window.LearnMore()->take_focus();

  // The queue is read before every wait: showing the window may already have
  // handled events.
  bool done = false;
  while (true) {
    while (Fl_Widget* widget = Fl::readqueue()) {
      if (done) continue;  // drained: nothing may refer to the window after it is gone
      if (widget == window.LearnMore()) {
        open(DocumentationUri());
        done = true;
      } else if (widget == window.CloseArea() || widget == &window) {
        done = true;
      }
    }
    if (done || !window.shown()) break;
    Fl::wait();
  }
  window.hide();
  Fl::flush();  // a host that does not return to its event loop at once must not keep showing it
}

}  // namespace orv
