// The hostprobe program itself on a virtual display, clicked with xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "FakePrefix.h"
#include "cli/RunProgram.h"

namespace {

const std::string kProgram = ORV_BINARY_DIR "/bin/hostprobe";

std::string Shell(const std::string& command) { return ShellOutput(command); }

// The id of a visible window titled like the installer (its alerts are too),
// other than `except`, once it is there.
std::string WaitForWindow(const std::string& except = "") {
  for (int i = 0; i < 100; ++i) {
    const std::string id =
        Shell("xdotool search --onlyvisible --name '^Orvelline Plug-In 3.0.1$' 2>/dev/null | grep -vx '" +
              (except.empty() ? "-" : except) + "' | head -1");
    if (!id.empty()) return id;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}

// Repeats `act` (a click or a key) until window `id` is no longer shown: an
// event sent before the program listens would otherwise be lost.
bool UntilGone(const std::string& id, const std::string& act) {
  for (int i = 0; i < 25; ++i) {
    Shell(act + " 2>/dev/null");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (Shell("xdotool search --onlyvisible --name '^Orvelline Plug-In 3.0.1$' 2>/dev/null | grep -x " + id).empty())
      return true;
  }
  return false;
}

class HostprobeProgram : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    if (Shell("command -v xdotool").empty()) GTEST_SKIP() << "needs xdotool";
  }

  /// Starts hostprobe on `fake` in English; empty when it shows no window.
  std::string Start(const FakePrefix& fake) {
    program_ = std::make_unique<Program>(
        std::vector<std::string>{kProgram},
        std::map<std::string, std::string>{{"WINEPREFIX", fake.Root().string()}, {"LANGUAGE", ""}});
    return WaitForWindow();
  }

  /// Acts on window `id` until it is gone; a program that does not react is stopped.
  bool Close(const std::string& id, const std::string& act) {
    if (!id.empty() && UntilGone(id, act)) return true;
    program_->Signal(SIGKILL);  // must not stay on the display
    program_->Finish();
    return false;
  }

  static std::string ClickNext(const std::string& window) {
    return "xdotool mousemove --window " + window + " 442 360 click 1";
  }

  std::unique_ptr<Program> program_;
};

TEST_F(HostprobeProgram, NextCopiesIntoTheVersionsFound) {
  FakePrefix fake({1, 2});
  const std::string window = Start(fake);
  ASSERT_TRUE(Close(window, ClickNext(window))) << "no window, or \"Next >\" did not close it";
  const ProgramRun run = program_->Finish();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  for (int v : {1, 2}) EXPECT_EQ(ReadFile(fake.FiltersFolder(v) / "Orvelline.8bf"), FakePrefix::kContent);
}

TEST_F(HostprobeProgram, AFolderThatCannotBeWrittenIsAlertedAndEndsWithStatusOne) {
  FakePrefix fake({1});
  // A file where the Filters folder should be: no user, root included, can copy into it.
  fs::remove_all(fake.FiltersFolder(1));
  WriteFile(fake.FiltersFolder(1), "not a folder");
  const std::string window = Start(fake);
  ASSERT_TRUE(Close(window, ClickNext(window))) << "no window, or \"Next >\" did not close it";
  ASSERT_TRUE(program_->WaitForError("cannot copy")) << "ended without saying why";
  const std::string alert = WaitForWindow(window);
  ASSERT_TRUE(Close(alert, "xdotool key --window " + alert + " Escape")) << "no alert, or it did not close";
  const ProgramRun run = program_->Finish();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("hostprobe: cannot copy Orvelline.8bf into " + FakePrefix::ShownFolder(1)), std::string::npos)
      << run.err;
}

}  // namespace
