// Every way of changing a value in the dialog is an edit: the preview follows,
// and the file OK writes is the one a later run without the dialog makes from
// the settings OK stored. The real program under the X server, driven with
// xdotool as a user drives it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "dialog/DialogProgram.h"

using namespace orv::test::dialog;

namespace {

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Keys(const std::string& keys) { ShellOutput("xdotool " + keys); }

std::string At(Window window, int x, int y) {
  return "mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " + std::to_string(y);
}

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

}  // namespace
