#pragma once
// The real orvelline program with its main dialog on the X server: finding its
// window, the places of its parts, clicks and drags with xdotool, and the
// screen contents of the preview for tests that look at what the user sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vigra/impex.hxx>
#include <vigra/stdimage.hxx>

#include "cli/RunProgram.h"
#include "platform/TestEnvironment.h"

// Last: Xlib's macros (None, Bool, Status) clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace orv::test::dialog {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline const std::string kPhoto = std::string(ORV_SHARED_TESTDATA) + "/exr/MtTamWest.exr";  // 1214 × 732

// Window-relative places of the dialog's parts.
struct Box {
  int x, y, w, h;
};
constexpr Box kPreview{342, 7, 635, 635};  // the preview canvas inside its frame, left of and above its scroll bars
constexpr Box kNavigator{97, 7, 211, 126};
constexpr int kTabY = 214;
constexpr int kTabX[3] = {35, 98, 173};  // Simplex, Receptor, Compressor
constexpr int kOkX = 45, kOkY = 14, kCancelX = 45, kCancelY = 39, kFitX = 322, kFitY = 124;

inline std::string Shell(const std::string& command) { return ShellOutput(command); }

// Screen contents of one window, 8-bit RGB.
class DialogScreen {
 public:
  DialogScreen() : display_(XOpenDisplay(nullptr)) {}
  ~DialogScreen() {
    if (display_) XCloseDisplay(display_);
  }
  bool Open() const { return display_ != nullptr; }

  Window FindDialog(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
      const std::string id = Shell("xdotool search --onlyvisible --name '^Orvelline Plug-In 3.0.1$' 2>/dev/null");
      if (!id.empty()) return static_cast<Window>(std::stoul(id));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
  }

  vigra::BRGBImage Grab(Window window, Box box) {
    XSync(display_, False);
    vigra::BRGBImage image(box.w, box.h);
    XImage* x = XGetImage(display_, window, box.x, box.y, box.w, box.h, AllPlanes, ZPixmap);
    if (!x) return image;
    for (int j = 0; j < box.h; ++j)
      for (int i = 0; i < box.w; ++i) {
        const unsigned long p = XGetPixel(x, i, j);
        image(i, j) = vigra::RGBValue<unsigned char>((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
      }
    XDestroyImage(x);
    return image;
  }

  // What the window manager sends when the user clicks the frame's close button.
  void RequestClose(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
  }

 private:
  Display* display_;
};

inline double MeanDifference(const vigra::BRGBImage& a, const vigra::BRGBImage& b) {
  double sum = 0;
  for (int j = 0; j < a.height(); ++j)
    for (int i = 0; i < a.width(); ++i)
      for (int k = 0; k < 3; ++k) sum += std::abs(int(a(i, j)[k]) - int(b(i, j)[k]));
  return sum / (3.0 * a.width() * a.height());
}

inline double Spread(const vigra::BRGBImage& image) {
  double sum = 0, square = 0;
  const double n = double(image.width()) * image.height();
  for (auto it = image.begin(); it != image.end(); ++it) {
    const double v = (*it)[1];
    sum += v;
    square += v * v;
  }
  return std::sqrt(std::max(0.0, square / n - (sum / n) * (sum / n)));
}

// The xdotool words that put the pointer at (x, y) of the window.
inline std::string At(Window window, int x, int y) {
  return "mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " + std::to_string(y);
}

inline void Click(Window window, int x, int y) { Shell("xdotool " + At(window, x, y) + " click 1"); }

// Pressed at (x0, y0), moved through the middle, released at (x1, y1).
inline void Drag(Window window, int x0, int y0, int x1, int y1) {
  Shell("xdotool " + At(window, x0, y0) + " mousedown 1 sleep 0.2 " + At(window, (x0 + x1) / 2, (y0 + y1) / 2) +
        " sleep 0.2 " + At(window, x1, y1) + " sleep 0.2 mouseup 1");
}

inline std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The preview once it has changed from `before` and stopped changing.
inline vigra::BRGBImage AwaitNewPreview(DialogScreen& screen, Window window, const vigra::BRGBImage& before) {
  const auto end = Clock::now() + std::chrono::seconds(30);
  vigra::BRGBImage now = screen.Grab(window, kPreview);
  while (MeanDifference(now, before) < 0.5 && Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    now = screen.Grab(window, kPreview);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return screen.Grab(window, kPreview);
}

inline void SaveShot(DialogScreen& screen, Window window, const std::string& name) {
  // Kept for people to look at when ORV_SCREENSHOT_DIR names a folder.
  const char* folder = std::getenv("ORV_SCREENSHOT_DIR");
  if (!folder) return;
  vigra::exportImage(vigra::srcImageRange(screen.Grab(window, {0, 0, 1000, 665})),
                     vigra::ImageExportInfo((std::string(folder) + "/" + name).c_str()));
}

class MainDialogProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kPhoto)) GTEST_SKIP() << "no test photographs in ../shared/testdata";
    if (!std::getenv("DISPLAY") || !screen.Open()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    if (Shell("command -v xdotool").empty()) GTEST_SKIP() << "needs xdotool (scripts/install-deps.sh)";
  }
  // The program's settings and caches go to a temporary home.
  std::map<std::string, std::string> Environment() {
    return {{"HOME", home.path()}, {"XDG_CACHE_HOME", home / "cache"}, {"XDG_DATA_HOME", home / "data"}};
  }

  orv::test::TempFolder home;
  orv::test::TempFolder folder;
  DialogScreen screen;
};

}  // namespace orv::test::dialog
