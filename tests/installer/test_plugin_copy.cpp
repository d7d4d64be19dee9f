// Copying the plug-in file into the confirmed folders, and saying which failed.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FakePrefix.h"
#include "installer/Installer.h"

namespace {

// The trailing backslash lets the file name be appended directly, which is what the missing-file
// test searches for.
const std::string kTargetDir = "C:\\Program Files\\Brannholt\\Orvelline\\";

TEST(PluginCopy, CopiesIntoEveryFolderAndReplacesWhatIsThere) {
  FakePrefix fake({1, 2});
  // The old content is longer than the new, so the equality check below shows the file was
  // truncated rather than partly overwritten.
  WriteFile(fake.FiltersFolder(2) / "Orvelline.8bf", "an older plug-in, longer than the new one");
  const auto failures =
      orv::CopyPlugin(fake.Prefix(), kTargetDir, {FakePrefix::ShownFolder(1), FakePrefix::ShownFolder(2)});
  EXPECT_TRUE(failures.empty());
  for (int v : {1, 2}) EXPECT_EQ(ReadFile(fake.FiltersFolder(v) / "Orvelline.8bf"), FakePrefix::kContent);
}

TEST(PluginCopy, EachFailedFolderIsNamedWithItsReason) {
  FakePrefix fake({1});
  WriteFile(fake.DriveC() / "NotAFolder", "a file where the folder should be");
  // Failures keep the input order and leave out folders that worked, so the unknown drive Q: comes
  // third. Its reason names the drive rather than a system error text.
  const std::vector<std::string> folders = {"C:\\Missing\\Filters", "C:\\NotAFolder", FakePrefix::ShownFolder(1),
                                            "Q:\\Filters"};
  const auto failures = orv::CopyPlugin(fake.Prefix(), kTargetDir, folders);
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_EQ(failures[0].folder, folders[0]);
  EXPECT_EQ(failures[0].reason, "No such file or directory");
  EXPECT_EQ(failures[1].folder, folders[1]);
  EXPECT_EQ(failures[1].reason, "Not a directory");
  EXPECT_EQ(failures[2].folder, folders[3]);
  EXPECT_NE(failures[2].reason.find("Q:"), std::string::npos) << failures[2].reason;
  EXPECT_EQ(ReadFile(fake.FiltersFolder(1) / "Orvelline.8bf"), FakePrefix::kContent) << "the others still copied";
}

TEST(PluginCopy, AMissingPlugInFileFailsEveryFolder) {
  // Without the product, the source file is absent, so each folder fails and each reason names the
  // source's Windows path.
  FakePrefix fake({0, 1}, /*product=*/false);
  const auto failures =
      orv::CopyPlugin(fake.Prefix(), kTargetDir, {FakePrefix::ShownFolder(0), FakePrefix::ShownFolder(1)});
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_NE(failures[0].reason.find(kTargetDir + "Orvelline.8bf"), std::string::npos) << failures[0].reason;
}

// Root writes into read-only folders, so the copy runs as an unprivileged user then.
TEST(PluginCopy, AReadOnlyFolderIsReported) {
  FakePrefix fake({1});
  const auto readable = fs::perms::others_read | fs::perms::others_exec;
  // Read and search rights for others let the unprivileged user reach the Filters folder, so only
  // the missing write right can fail the copy.
  fs::permissions(fake.Root(), readable, fs::perm_options::add);
  for (const auto& entry : fs::recursive_directory_iterator(fake.Root()))
    fs::permissions(entry.path(), readable, fs::perm_options::add);
  fs::permissions(fake.FiltersFolder(1), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);

  const pid_t child = ::fork();
  if (child == 0) {
    // The supplementary groups and the group are dropped before the user, since once the user id
    // is no longer root the other two calls would be refused.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    const auto failures = orv::CopyPlugin(fake.Prefix(), kTargetDir, {FakePrefix::ShownFolder(1)});
    ::_exit(failures.size() == 1 && failures[0].reason == "Permission denied" ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not reported as denied; 2: cannot drop privileges";
  // The parent confirms on disk that nothing was written.
  EXPECT_FALSE(fs::exists(fake.FiltersFolder(1) / "Orvelline.8bf"));
}

}  // namespace
