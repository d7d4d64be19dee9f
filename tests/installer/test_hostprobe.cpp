// The installer's window as a user meets it, driven by toolkit events.
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "FakePrefix.h"
#include "FltkEvents.h"
#include "installer/Installer.h"

namespace {

// Holds the installer's exit status, every alert message in the order the alert hook received
// them, and whatever it wrote to stderr.
struct Outcome {
  int exitCode = -1;
  std::vector<std::string> alerts;
  std::string err;
};

// Runs the installer on `fake`; `user` acts on the shown window (it must end
// with "Next >" or a close request).
Outcome RunOn(const FakePrefix& fake, const std::function<void(hostprobe&)>& user, FolderChooser chooser = nullptr) {
  Outcome outcome;
  orv::InstallerHooks hooks;
  hooks.alert = [&](const std::string& message) { outcome.alerts.push_back(message); };
  hooks.shown = user;
  hooks.chooseFolder = std::move(chooser);
  // Capture starts before the run and is collected right after it, so err holds only this run's
  // stderr.
  testing::internal::CaptureStderr();
  outcome.exitCode = orv::RunInstaller(fake.Prefix(), hooks);
  outcome.err = testing::internal::GetCapturedStderr();
  return outcome;
}

// The plug-in counts as installed for a version when the file exists in that version's Filters
// folder on the Linux side.
bool Copied(const FakePrefix& fake, int version) { return fs::exists(fake.FiltersFolder(version) / "Orvelline.8bf"); }

TEST(Hostprobe, VersionGroupsArePlacedByWhatIsInstalled) {
  struct Case {
    std::set<int> installed;
    std::map<int, int> offsets;  // version → offset below the area's top
  };
  // Rows start 5 below the area's top and are 55 apart, in version order, with absent versions
  // leaving no gap: with only CS3 and CS4, CS3 sits at 5 and CS4 at 60. An empty prefix lists no
  // rows.
  const Case cases[] = {{{1, 2}, {{1, 5}, {2, 60}}}, {{0, 1, 2}, {{0, 5}, {1, 60}, {2, 115}}}, {{}, {}}};
  for (const Case& c : cases) {
    FakePrefix fake(c.installed);
    std::map<int, int> offsets;
    int children = -1;
    const Outcome outcome = RunOn(fake, [&](hostprobe& probe) {
      for (int v = 0; v < hostprobe::kVersions; ++v) {
        const hostprobe::VersionRow& row = probe.Row(v);
        // Rows of versions that are not installed are not placed in the version area, so they are
        // skipped.
        if (row.group->parent() != probe.VersionArea()) continue;
        offsets[v] = row.group->y() - probe.VersionArea()->y();
        EXPECT_EQ(row.group->x() - probe.VersionArea()->x(), 5);
        EXPECT_TRUE(row.check->value());
        EXPECT_EQ(row.filters->value(), FakePrefix::ShownFolder(v));
      }
      children = probe.VersionArea()->children() - 2;  // less the two scroll bars
      ClickOn(probe.NextButton());
    });
    EXPECT_EQ(offsets, c.offsets);
    EXPECT_EQ(children, static_cast<int>(c.installed.size()));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.alerts.empty());
    // Exactly the installed versions receive the file, each in its own Filters folder.
    for (int v = 0; v < 3; ++v) EXPECT_EQ(Copied(fake, v), c.installed.count(v) == 1) << "version " << v;
  }
}

TEST(Hostprobe, UntickedVersionsAreSkippedAndEditedFoldersUsedAsTyped) {
  FakePrefix fake({0, 1, 2});
  fs::create_directories(fake.DriveC() / "Custom Filters");
  const Outcome outcome = RunOn(fake, [&](hostprobe& probe) {
    // Every row starts ticked, so this one click unticks CS2.
    ClickOn(probe.Row(0).check);
    // The typed case differs from the "Custom Filters" folder made above, yet the copy lands
    // there, because Windows paths are matched without regard to case.
    probe.Row(2).filters->value("C:\\custom filters");
    ClickOn(probe.NextButton());
  });
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_FALSE(Copied(fake, 0));
  EXPECT_TRUE(Copied(fake, 1));
  EXPECT_FALSE(Copied(fake, 2));
  EXPECT_EQ(ReadFile(fake.DriveC() / "Custom Filters" / "Orvelline.8bf"), FakePrefix::kContent);
}

TEST(Hostprobe, ClosingThroughTheFrameStillCopies) {
  FakePrefix fake({1});
  // An older file is already there, so the check below shows that it was replaced.
  WriteFile(fake.FiltersFolder(1) / "Orvelline.8bf", "old");
  const Outcome outcome = RunOn(fake, [](hostprobe& probe) { RequestClose(probe.window()); });
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(ReadFile(fake.FiltersFolder(1) / "Orvelline.8bf"), FakePrefix::kContent) << "overwritten";
}

TEST(Hostprobe, AFailedCopyIsShownAndEndsWithStatusOne) {
  FakePrefix fake({1, 2});
  const Outcome outcome = RunOn(fake, [](hostprobe& probe) {
    // This folder does not exist, so the copy for CS3 fails while CS4 still goes ahead.
    probe.Row(1).filters->value("C:\\Program Files\\Adobe\\Gone\\Filters");
    ClickOn(probe.NextButton());
  });
  EXPECT_EQ(outcome.exitCode, 1);
  ASSERT_EQ(outcome.alerts.size(), 1u);
  // The alert names the folder as typed, followed by the system's reason.
  EXPECT_NE(outcome.alerts[0].find("C:\\Program Files\\Adobe\\Gone\\Filters: No such file or directory"),
            std::string::npos)
      << outcome.alerts[0];
  EXPECT_NE(outcome.err.find("cannot copy Orvelline.8bf into C:\\Program Files\\Adobe\\Gone\\Filters"),
            std::string::npos)
      << outcome.err;
  EXPECT_TRUE(Copied(fake, 2)) << "the other version is still installed";
}

TEST(Hostprobe, FolderValuesWithoutTheTrailingSeparatorStillNameTheFolders) {
  // Without the trailing backslash, the folder shown must still be the same Windows path.
  FakePrefix fake({1}, /*product=*/true, /*separator=*/false);
  std::string shown;
  const Outcome outcome = RunOn(fake, [&](hostprobe& probe) {
    shown = probe.Row(1).filters->value();
    ClickOn(probe.NextButton());
  });
  EXPECT_EQ(shown, FakePrefix::ShownFolder(1));
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_TRUE(Copied(fake, 1));
}

TEST(Hostprobe, WithoutTheProductKeyNothingIsCopiedQuietly) {
  // Neither the product key nor the plug-in file exists, yet the run ends with status 0 and no
  // alert.
  FakePrefix fake({1}, /*product=*/false);
  const Outcome outcome = RunOn(fake, [](hostprobe& probe) { ClickOn(probe.NextButton()); });
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_TRUE(outcome.alerts.empty());
  EXPECT_FALSE(Copied(fake, 1));
}

TEST(Hostprobe, ADamagedRegistryIsShownAndNothingIsListed) {
  FakePrefix fake({1});
  // Ten bytes that start with NULs, so the file is not a Wine registry.
  WriteFile(fake.Root() / "system.reg", std::string("\0\1\2garbage", 10));
  int rows = -1;
  const Outcome outcome = RunOn(fake, [&](hostprobe& probe) {
    rows = probe.VersionArea()->children() - 2;
    ClickOn(probe.NextButton());
  });
  EXPECT_EQ(rows, 0);
  ASSERT_EQ(outcome.alerts.size(), 1u);
  EXPECT_NE(outcome.alerts[0].find("system.reg is not a Wine registry file"), std::string::npos) << outcome.alerts[0];
  EXPECT_EQ(outcome.exitCode, 1);
}

TEST(Hostprobe, BrowseShowsTheChosenFolderAsAWindowsPath) {
  FakePrefix fake({1});
  const fs::path other = fake.DriveC() / "Other";
  fs::create_directories(other);
  std::string start;
  const Outcome chosen = RunOn(
      fake,
      [](hostprobe& probe) {
        // The chooser below answers at once, so the field already shows its choice when this click
        // returns.
        ClickOn(probe.Row(1).browse);
        EXPECT_STREQ(probe.Row(1).filters->value(), "C:\\Other");
        ClickOn(probe.NextButton());
      },
      [&](const std::string& from, const char*, std::string& result) {
        start = from;
        result = other.string();
        return 0;
      });
  EXPECT_EQ(start, fake.FiltersFolder(1).string());
  EXPECT_EQ(chosen.exitCode, 0);
  EXPECT_TRUE(fs::exists(other / "Orvelline.8bf"));

  // A chooser that fails ends the installer at once, copying nothing.
  FakePrefix second({1});
  // Here the chooser returns -1, so its result text is taken as an error, goes to stderr and ends
  // the run with status 1. The user action therefore never reaches "Next >".
  const Outcome failed = RunOn(
      second, [](hostprobe& probe) { ClickOn(probe.Row(1).browse); },
      [](const std::string&, const char*, std::string& result) {
        result = "no folder chooser";
        return -1;
      });
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_NE(failed.err.find("no folder chooser"), std::string::npos);
  EXPECT_FALSE(Copied(second, 1));
}

}  // namespace
