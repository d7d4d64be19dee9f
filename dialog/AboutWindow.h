#pragma once
// The plug-in's about window: product name, version and a short description.
// A click anywhere closes it; "Learn More" opens the documentation page first.
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>

#include <functional>
#include <string>

struct OrvPlatformData;

class AboutWindow : public Fl_Double_Window {
 public:
  AboutWindow();
  ~AboutWindow() override;

  /// The invisible button under every other child; it reports on press.
  Fl_Button* CloseArea() const { return closeArea; }
  Fl_Button* LearnMore() const { return learnMore; }

 private:
  Fl_Button* closeArea;
  Fl_Button* learnMore;
};

namespace orv {

/// Opens a page in the user's web browser.
using UriOpener = std::function<void(const std::string& uri)>;

/// The documentation page: the installed README as a file URI.
std::string DocumentationUri();

/// Hands `uri` to the desktop's opener; failures go to stderr.
void OpenInBrowser(const std::string& uri);

/// Shows the about window owned by the host window and runs it until a click,
/// "Learn More" (which opens the page through `open`, once) or a close request
/// ends it. Does nothing without a display.
void RunAboutWindow(const OrvPlatformData* platform, const UriOpener& open = OpenInBrowser);

}  // namespace orv
