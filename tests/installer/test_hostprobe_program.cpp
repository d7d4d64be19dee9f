// The hostprobe program itself on a virtual display, clicked with xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "FakePrefix.h"
#include "hostapp/RunProgram.h"

namespace {

const std::string kProgram = ORV_BINARY_DIR "/bin/hostprobe";

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The id of a visible window titled like the installer (its alerts are too),
// other than `except`, once it is there.
std::string WaitForWindow(const std::string& except = "") {
  for (int i = 0; i < 100; ++i) {
    const std::string id = Shell("xdotool search --onlyvisible --name '^Orvelline Plug-In 3.0.1$' 2>/dev/null | grep -vx '" +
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
  // A program left running by a failed check must not stay on the display.
  static void Stop(Program& program) {
    program.Signal(SIGKILL);
    program.Finish();
  }

  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    if (Shell("command -v xdotool").empty()) GTEST_SKIP() << "needs xdotool";
  }
};

TEST_F(HostprobeProgram, NextCopiesIntoTheVersionsFound) {
  FakePrefix fake({1, 2});
  Program program({kProgram}, {{"WINEPREFIX", fake.Root().string()}, {"LANGUAGE", ""}});
  const std::string window = WaitForWindow();
  if (window.empty()) {
    Stop(program);
    FAIL() << "no installer window";
  }
  if (!UntilGone(window, "xdotool mousemove --window " + window + " 442 360 click 1")) {
    Stop(program);
    FAIL() << "\"Next >\" did not close the window";
  }
  const ProgramRun run = program.Finish();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  for (int v : {1, 2}) EXPECT_EQ(ReadFile(fake.FiltersFolder(v) / "Orvelline.8bf"), FakePrefix::kContent);
}

TEST_F(HostprobeProgram, AFolderThatCannotBeWrittenIsAlertedAndEndsWithStatusOne) {
  FakePrefix fake({1});
  // A file where the Filters folder should be: no user, root included, can copy into it.
  fs::remove_all(fake.FiltersFolder(1));
  WriteFile(fake.FiltersFolder(1), "not a folder");
  Program program({kProgram}, {{"WINEPREFIX", fake.Root().string()}, {"LANGUAGE", ""}});
  const std::string window = WaitForWindow();
  if (window.empty()) {
    Stop(program);
    FAIL() << "no installer window";
  }
  if (!UntilGone(window, "xdotool mousemove --window " + window + " 442 360 click 1")) {
    Stop(program);
    FAIL() << "\"Next >\" did not close the window";
  }
  ASSERT_TRUE(program.WaitForError("cannot copy")) << "ended without saying why";
  const std::string alert = WaitForWindow(window);
  if (alert.empty()) {
    Stop(program);
    FAIL() << "no alert";
  }
  if (!UntilGone(alert, "xdotool key --window " + alert + " Escape")) {
    Stop(program);
    FAIL() << "the alert did not close";
  }
  const ProgramRun run = program.Finish();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("hostprobe: cannot copy Orvelline.8bf into " + FakePrefix::ShownFolder(1)), std::string::npos)
      << run.err;
}

}  // namespace
