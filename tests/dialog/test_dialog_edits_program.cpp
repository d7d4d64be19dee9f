// Every way of changing a value in the dialog is an edit: the preview follows,
// and the file OK writes is the one a later run without the dialog makes from
// the settings OK stored. The real program under the X server, driven with
// xdotool as a user drives it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "dialog/DialogProgram.h"

using namespace orv::test::dialog;

namespace {

void Keys(const std::string& keys) { ShellOutput("xdotool " + keys); }

TEST_F(MainDialogProgram, TypedKeyedAndWheeledValuesReachThePreviewAndTheFile) {
  struct Edit {
    const char* name;
    int tab;  // index into kTabX
    const char* operatorName;
    std::function<void(Window)> act;
  };
  const Edit edits[] = {
      {"Compressor's Compression typed, then Tab", 2, "Compressor",
       [](Window w) { Keys(At(w, 50, 312) + " click 1 key ctrl+a type 8"), Keys("key Tab"); }},
      {"Receptor's Compression moved by ten arrow keys", 1, "Receptor",
       [](Window w) { Keys(At(w, 55, 312) + " click 1 key Tab"), Keys("key --delay 50 --repeat 10 Right"); }},
      {"Simplex's Saturation turned by the wheel", 0, "Simplex",
       [](Window w) { Keys(At(w, 112, 517) + " click --delay 30 --repeat 10 4"); }},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    const orv::test::TempFolder user;
    std::map<std::string, std::string> environment = Environment();
    environment["HOME"] = user.path();
    const std::string defaults = folder / "defaults.png", out = folder / "out.png", replay = folder / "replay.png";
    ASSERT_EQ(RunOrvelline({"-q", "--operator", edit.operatorName, kPhoto, defaults}, environment).exitCode, 0);

    Program program({OrvellinePath(), "--dialog", "--operator", edit.operatorName, kPhoto, out}, environment);
    const Window window = screen.FindDialog(60);
    ASSERT_NE(window, 0u);
    const vigra::BRGBImage before = AwaitNewPreview(screen, window, vigra::BRGBImage(kPreview.w, kPreview.h));
    edit.act(window);
    const vigra::BRGBImage after = AwaitNewPreview(screen, window, before);
    EXPECT_GT(MeanDifference(after, before), 0.5) << "the preview follows the edit";
    SaveShot(screen, window, std::string("edit-") + edit.operatorName + ".png");
    Click(window, kOkX, kOkY);
    const ProgramRun run = program.Finish();
    ASSERT_EQ(run.exitCode, 0) << run.err;

    ASSERT_EQ(RunOrvelline({"-q", "--no-dialog", kPhoto, replay}, environment).exitCode, 0);
    EXPECT_NE(Bytes(out), Bytes(defaults)) << "OK renders the edited value";
    EXPECT_TRUE(Bytes(out) == Bytes(replay)) << "OK renders what it stores";
  }
}

// The tone curve as a user shapes it: a point added in the middle stays where it
// was put when the right end point is then pressed and pulled down.
TEST_F(MainDialogProgram, CurvePointsGoWhereTheyArePressed) {
  const std::string out = folder / "curve.png";
  Program program({OrvellinePath(), "--dialog", "--operator", "Simplex", kPhoto, out}, Environment());
  const Window window = screen.FindDialog(60);
  ASSERT_NE(window, 0u);
  const vigra::BRGBImage before = AwaitNewPreview(screen, window, vigra::BRGBImage(kPreview.w, kPreview.h));
  Keys(At(window, 165, 330) + " click 1");  // above the straight default curve: a new point
  const vigra::BRGBImage added = AwaitNewPreview(screen, window, before);
  Drag(window, 295, 323, 295, 400);
  const vigra::BRGBImage pulled = AwaitNewPreview(screen, window, added);
  EXPECT_GT(MeanDifference(pulled, added), 0.5);
  SaveShot(screen, window, "curve-end-point.png");
  Click(window, kOkX, kOkY);
  ASSERT_EQ(program.Finish().exitCode, 0);

  std::ifstream in(home / ".fltk/brannholt/orvelline 3.0.1.prefs");
  const nlohmann::json settings = nlohmann::json::parse(in, nullptr, false);
  ASSERT_FALSE(settings.is_discarded());
  const std::vector<double> curve = settings["Orvelline"]["Simplex"]["PostProcessing"]["Curve"];
  ASSERT_EQ(curve.size(), 6u) << "three points: the ends and the one added";
  EXPECT_NEAR(curve[2], 0.5, 0.1) << "the added point keeps its x";
  EXPECT_GT(curve[3], 0.6) << "and its height";
  EXPECT_EQ(curve[4], 1.0) << "the end point keeps its x";
  EXPECT_LT(curve[5], 0.4) << "and went down with the pointer";
}

}  // namespace
