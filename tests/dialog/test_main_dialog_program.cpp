// The main dialog as a user meets it: the real orvelline program on a real
// photograph under the X server, driven with xdotool, looked at through
// screenshots of its window.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <vigra/impex.hxx>
#include <vigra/multi_array.hxx>
#include <vigra/stdimage.hxx>

#include "dialog/DialogProgram.h"

using namespace orv::test::dialog;

namespace {

TEST_F(MainDialogProgram, TabsSlidersAndOkRenderWhatThePreviewShows) {
  const std::string out = folder / "out.png";
  Program program({OrvellinePath(), "--dialog", kPhoto, out}, Environment());
  const Window window = screen.FindDialog(60);
  ASSERT_NE(window, 0u) << "the main window never appeared";

  // The Compressor tab at start: navigator and preview both show the picture.
  vigra::BRGBImage compressor = AwaitNewPreview(screen, window, vigra::BRGBImage(kPreview.w, kPreview.h));
  EXPECT_GT(Spread(compressor), 20.0) << "the preview shows the tone-mapped photograph";
  EXPECT_GT(Spread(screen.Grab(window, kNavigator)), 20.0) << "the navigator shows it too";
  SaveShot(screen, window, "dialog-compressor.png");

  Click(window, kTabX[0], kTabY);
  const vigra::BRGBImage simplex = AwaitNewPreview(screen, window, compressor);
  SaveShot(screen, window, "dialog-simplex.png");
  Click(window, kTabX[1], kTabY);
  const vigra::BRGBImage receptor = AwaitNewPreview(screen, window, simplex);
  EXPECT_GT(MeanDifference(receptor, simplex), 2.0) << "switching to Receptor changes the preview";
  SaveShot(screen, window, "dialog-receptor.png");

  // The Receptor's Compression slider, dragged and released.
  Drag(window, 143, 312, 200, 312);
  const vigra::BRGBImage moved = AwaitNewPreview(screen, window, receptor);
  EXPECT_GT(MeanDifference(moved, receptor), 1.0) << "releasing the slider recomputes the preview";
  SaveShot(screen, window, "dialog-receptor-moved.png");

  Click(window, kOkX, kOkY);
  const ProgramRun run = program.Finish();
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_TRUE(fs::exists(out));

  // At 100 % the preview shows the middle of the picture one to one; the file
  // there must look the same (both are sRGB here).
  vigra::ImageImportInfo info(out.c_str());
  vigra::MultiArray<2, vigra::TinyVector<float, 3>> written(vigra::Shape2(info.width(), info.height()));
  vigra::importImage(info, written);
  const int shift = std::string(info.getPixelType()) == "UINT8" ? 0 : 8;  // 8-bit PNG by default, or 16
  const int left = (info.width() - kPreview.w + 1) / 2, top = (info.height() - kPreview.h + 1) / 2;
  double best = 1e9;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      vigra::BRGBImage crop(kPreview.w, kPreview.h);
      for (int j = 0; j < kPreview.h; ++j)
        for (int i = 0; i < kPreview.w; ++i) {
          const auto& p = written(left + dx + i, top + dy + j);
          crop(i, j) = vigra::RGBValue<unsigned char>(int(p[0]) >> shift, int(p[1]) >> shift, int(p[2]) >> shift);
        }
      best = std::min(best, MeanDifference(crop, moved));
    }
  std::printf("preview against the written file: mean difference %.3f 8-bit codes\n", best);
  EXPECT_LT(best, 1.5) << "mean difference in 8-bit codes between the preview and the written file";
}

TEST_F(MainDialogProgram, TheNavigatorAndFitMoveThePreview) {
  Program program({OrvellinePath(), "--dialog", kPhoto, folder / "view.png"}, Environment());
  const Window window = screen.FindDialog(60);
  ASSERT_NE(window, 0u);
  const vigra::BRGBImage centred = AwaitNewPreview(screen, window, vigra::BRGBImage(kPreview.w, kPreview.h));
  // A left click in the navigator's top-left corner moves the view there.
  Click(window, kNavigator.x + 10, kNavigator.y + 10);
  const vigra::BRGBImage corner = AwaitNewPreview(screen, window, centred);
  EXPECT_GT(MeanDifference(corner, centred), 2.0);
  SaveShot(screen, window, "dialog-navigator-click.png");
  Click(window, kFitX, kFitY);
  const vigra::BRGBImage fitted = AwaitNewPreview(screen, window, corner);
  EXPECT_GT(MeanDifference(fitted, corner), 2.0);
  SaveShot(screen, window, "dialog-fit.png");
  Click(window, kCancelX, kCancelY);
  EXPECT_EQ(program.Finish().exitCode, 3);
}

TEST_F(MainDialogProgram, CancelAndTheCloseButtonWriteNothingAndExitWithThree) {
  for (const bool closeButton : {false, true}) {
    const std::string out = folder / (closeButton ? "closed.png" : "cancelled.png");
    Program program({OrvellinePath(), "--dialog", kPhoto, out}, Environment());
    const Window window = screen.FindDialog(60);
    ASSERT_NE(window, 0u);
    if (closeButton)
      screen.RequestClose(window);
    else
      Click(window, kCancelX, kCancelY);
    const ProgramRun run = program.Finish();
    EXPECT_EQ(run.exitCode, 3) << (closeButton ? "close button" : "Cancel") << ": " << run.err;
    EXPECT_FALSE(fs::exists(out));
  }
}

// "Open with" starts the program on a picture alone: OK asks where to save,
// suggesting the picture's name with .png beside it; cancelling the chooser
// returns to the dialog, and nothing is written before a name is chosen.
TEST_F(MainDialogProgram, OpenedOnAPictureAloneOkAsksWhereToSave) {
  const fs::path photo = folder / "photo.exr";
  fs::create_symlink(kPhoto, photo);
  Program program({OrvellinePath(), "--dialog", photo}, Environment());
  const Window window = screen.FindDialog(60);
  ASSERT_NE(window, 0u);
  const auto awaitChooser = [](bool shown) {
    const auto end = Clock::now() + std::chrono::seconds(30);
    std::string id;
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      id = Shell("xdotool search --onlyvisible --name '^Save the tone-mapped picture as$' 2>/dev/null");
    } while (id.empty() == shown && Clock::now() < end);
    return id;
  };
  for (const char* key : {"Escape", "Return"}) {
    Click(window, kOkX, kOkY);
    const std::string chooser = awaitChooser(true);
    ASSERT_FALSE(chooser.empty()) << "OK shows no file chooser";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(fs::exists(folder / "photo.png")) << "written before a name was chosen";
    // Typed where the pointer is: there is no window manager to give the chooser the focus.
    Shell("xdotool mousemove --window " + chooser + " 20 20 sleep 0.2 key " + key);
    EXPECT_TRUE(awaitChooser(false).empty());
    if (std::string(key) == "Escape") {
      EXPECT_NE(screen.FindDialog(5), 0u) << "cancelling the chooser ends the dialog";
    }
  }
  const ProgramRun run = program.Finish();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Bytes(folder / "photo.png").rfind("\x89PNG", 0), 0u) << "the suggested name is taken";
  EXPECT_EQ(fs::read_symlink(photo), kPhoto) << "the picture itself is untouched";
}

TEST_F(MainDialogProgram, AReplayShowsTheDialogOnlyWhenAskedTo) {
  const std::string shown = folder / "replay-dialog.png";
  Program withDialog({OrvellinePath(), "--replay", "--dialog", kPhoto, shown}, Environment());
  const Window window = screen.FindDialog(60);
  ASSERT_NE(window, 0u) << "--replay --dialog shows the dialog";
  Click(window, kCancelX, kCancelY);
  EXPECT_EQ(withDialog.Finish().exitCode, 3);

  const std::string silent = folder / "replay.png";
  const ProgramRun run = RunOrvelline({"--replay", kPhoto, silent}, Environment());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fs::exists(silent)) << "--replay alone renders without a dialog";
}

}  // namespace

namespace {

// The host's --operator reaches the plug-in: each tab renders its own picture.
TEST(OperatorOption, EachNamedOperatorRendersItsOwnPicture) {
  orv::test::TempFolder folder;
  const std::map<std::string, std::string> headless{
      {"DISPLAY", ""}, {"HOME", folder.path()}, {"XDG_CACHE_HOME", folder / "cache"}};
  std::vector<std::string> outputs;
  for (const char* op : {"Simplex", "Receptor", "Compressor"}) {
    outputs.push_back(folder / (std::string(op) + ".pnm"));
    const ProgramRun run = RunOrvelline({"--operator", op, outputs.back()}, headless);
    ASSERT_EQ(run.exitCode, 0) << op << ": " << run.err;
  }
  const ProgramRun plain = RunOrvelline({folder / "default.pnm"}, headless);
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_NE(bytes(outputs[0]), bytes(outputs[1]));
  EXPECT_NE(bytes(outputs[1]), bytes(outputs[2]));
  EXPECT_EQ(bytes(outputs[2]), bytes(folder / "default.pnm")) << "the Compressor is the default";
}

}  // namespace

namespace {

struct Geometry {
  int x = -1, y = -1, w = -1, h = -1;
};

Geometry WindowGeometry(Window window) {
  Geometry g;
  const std::string text = Shell("xdotool getwindowgeometry " + std::to_string(window));
  std::sscanf(text.c_str(), "Window %*u\n Position: %d,%d (screen: %*d)\n Geometry: %dx%d", &g.x, &g.y, &g.w, &g.h);
  return g;
}

// The preview once it has held still for `quiet` seconds: long enough for a
// recomputation in a slow (sanitizer) build to have shown.
vigra::BRGBImage AwaitStillPreview(DialogScreen& screen, Window window, double quiet = 3.0) {
  const auto end = Clock::now() + std::chrono::seconds(60);
  vigra::BRGBImage last = screen.Grab(window, kPreview);
  auto since = Clock::now();
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    vigra::BRGBImage now = screen.Grab(window, kPreview);
    if (MeanDifference(now, last) >= 0.01) since = Clock::now();
    last = now;
    if (Clock::now() - since >= std::chrono::duration<double>(quiet) || Clock::now() > end) return now;
  }
}

// The smallest mean difference of the two previews' middles over shifts of up
// to two pixels: centring may round one pixel either way.
double ShiftedDifference(const vigra::BRGBImage& a, const vigra::BRGBImage& b) {
  constexpr int kShift = 2;
  double best = 1e9;
  for (int dy = -kShift; dy <= kShift; ++dy)
    for (int dx = -kShift; dx <= kShift; ++dx) {
      double sum = 0;
      int n = 0;
      for (int j = kShift; j < a.height() - kShift; ++j)
        for (int i = kShift; i < a.width() - kShift; ++i, ++n)
          for (int k = 0; k < 3; ++k) sum += std::abs(int(a(i, j)[k]) - int(b(i + dx, j + dy)[k]));
      best = std::min(best, sum / (3.0 * n));
    }
  return best;
}

// Waits up to half a minute for the preview to come within 0.5 of `expected`
// by `difference`; the difference at the end.
template <class Difference>
double AwaitPreviewLike(DialogScreen& screen, Window window, const vigra::BRGBImage& expected, Difference difference) {
  const auto end = Clock::now() + std::chrono::seconds(30);
  double now = difference(screen.Grab(window, kPreview), expected);
  while (now >= 0.5 && Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    now = difference(screen.Grab(window, kPreview), expected);
  }
  return now;
}

// Out of the window, so that no tooltip lies over the preview when it is looked at.
void PointerAway() { Shell("xdotool mousemove 1279 1023"); }

int ReportXError(Display*, XErrorEvent* error) {
  std::fprintf(stderr, "X error %d on request %d\n", error->error_code, error->request_code);
  return 0;
}

// What OK stores, the next run without dialog repeats and the next dialog
// shows again; Defaults brings back the first look.
TEST_F(MainDialogProgram, OkStoresTheSettingsThatTheNextRunsUse) {
  XSetErrorHandler(ReportXError);
  const std::string settings = home / ".fltk/brannholt/orvelline 3.0.1.prefs";
  const std::string first = folder / "first.png";
  vigra::BRGBImage fresh, tuned;
  {
    Program program({OrvellinePath(), "--dialog", kPhoto, first}, Environment());
    const Window window = screen.FindDialog(60);
    ASSERT_NE(window, 0u);
    PointerAway();
    AwaitNewPreview(screen, window, vigra::BRGBImage(kPreview.w, kPreview.h));
    fresh = AwaitStillPreview(screen, window);
    SaveShot(screen, window, "settings-fresh.png");
    Shell("xdotool windowmove " + std::to_string(window) + " 60 40 windowsize " + std::to_string(window) + " 1100 720");
    Click(window, kTabX[1], kTabY);
    const vigra::BRGBImage receptor = AwaitNewPreview(screen, window, fresh);
    Drag(window, 143, 312, 200, 312);
    const vigra::BRGBImage moved = AwaitNewPreview(screen, window, receptor);
    Click(window, kFitX, kFitY);
    PointerAway();
    AwaitNewPreview(screen, window, moved);
    tuned = AwaitStillPreview(screen, window);
    SaveShot(screen, window, "settings-tuned.png");
    Click(window, kOkX, kOkY);
    const ProgramRun run = program.Finish();
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  const std::string stored = Bytes(settings);
  ASSERT_FALSE(stored.empty()) << "OK writes " << settings;
  EXPECT_NE(stored.find("\"Active\" : \"Receptor\""), std::string::npos);
  EXPECT_NE(stored.find("\"dialog_w\" : 1100,"), std::string::npos) << stored.substr(0, 120);

  const std::string second = folder / "second.png";
  const ProgramRun repeat = RunOrvelline({"-q", "--no-dialog", kPhoto, second}, Environment());
  ASSERT_EQ(repeat.exitCode, 0) << repeat.err;
  EXPECT_TRUE(Bytes(second) == Bytes(first)) << "the run without dialog repeats the confirmed settings";
  EXPECT_EQ(Bytes(settings), stored);

  Program again({OrvellinePath(), "--dialog", kPhoto, folder / "third.png"}, Environment());
  const Window window = screen.FindDialog(60);
  ASSERT_NE(window, 0u);
  PointerAway();
  const Geometry placed = WindowGeometry(window);
  EXPECT_EQ(placed.x, 60);
  EXPECT_EQ(placed.y, 40);
  EXPECT_EQ(placed.w, 1100);
  EXPECT_EQ(placed.h, 720);
  EXPECT_LT(AwaitPreviewLike(screen, window, tuned, MeanDifference), 0.5)
      << "same operator, parameters and scale as confirmed";
  SaveShot(screen, window, "settings-reopened.png");
  const vigra::BRGBImage shown = screen.Grab(window, kPreview);

  Click(window, 45, 64);  // Defaults
  PointerAway();
  // Near the first run's preview, far from the tuned one (mean difference above 15).
  const double backToFresh = AwaitPreviewLike(screen, window, fresh, ShiftedDifference);
  std::printf("after Defaults: %.3f 8-bit codes from the first run's preview\n", backToFresh);
  EXPECT_LT(backToFresh, 2.0) << "Defaults brings back the first run's preview";
  const vigra::BRGBImage reset = screen.Grab(window, kPreview);
  SaveShot(screen, window, "settings-defaults.png");
  const Geometry defaults = WindowGeometry(window);
  EXPECT_EQ(defaults.w, 1000);
  EXPECT_EQ(defaults.h, 665);
  EXPECT_GT(MeanDifference(reset, shown), 2.0);
  Click(window, kCancelX, kCancelY);
  EXPECT_EQ(again.Finish().exitCode, 3);
  EXPECT_EQ(Bytes(settings), stored) << "Cancel writes nothing";
}

// A settings file that cannot be written: the user is told, and the picture is
// still rendered and written.
TEST_F(MainDialogProgram, AFailedSaveIsReportedAndTheRenderStillRuns) {
  const std::string settings = folder / "no-such-folder/look.prefs";
  const std::string out = folder / "out.png";
  Program program({OrvellinePath(), "--dialog", "--settings", settings, kPhoto, out}, Environment());
  const Window window = screen.FindDialog(60);
  ASSERT_NE(window, 0u);
  AwaitNewPreview(screen, window, vigra::BRGBImage(kPreview.w, kPreview.h));
  Click(window, kOkX, kOkY);
  // The alert: a small window without a title, where the pointer is.
  bool alerted = false;
  for (int i = 0; i < 100 && !alerted; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::istringstream ids(Shell("xdotool search --onlyvisible --name '^$' 2>/dev/null"));
    for (std::string id; std::getline(ids, id) && !alerted;) {
      const Geometry g = WindowGeometry(static_cast<Window>(std::stoul(id)));
      alerted = g.w > 200 && g.w < 800 && g.h > 50 && g.h < 300;
    }
  }
  ASSERT_TRUE(alerted) << "no alert appeared";
  if (const char* shots = std::getenv("ORV_SCREENSHOT_DIR"))
    Shell("xwd -root -silent | convert xwd:- '" + std::string(shots) + "/settings-alert.png'");
  Shell("xdotool key Return");
  const ProgramRun run = program.Finish();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fs::exists(out)) << "the render runs after the failed save";
  EXPECT_FALSE(fs::exists(settings));
}

}  // namespace
