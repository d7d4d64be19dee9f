/*
 * Tests where user data, cache and colour profile folders come from. Each case sets HOME and the
 * XDG variables through ScopedEnv, which puts back the old values when it goes out of scope, then
 * compares what the platform functions return with literal paths. The profile search runs over a
 * TempFolder filled with files, folders and a symlink.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "platform/ColourFolders.h"
#include "platform/TestEnvironment.h"
#include "platform/UserFolders.h"

using orv::test::ScopedEnv;
using orv::test::TempFolder;

namespace {

// One table row: the HOME, XDG_DATA_HOME and XDG_CACHE_HOME to set (nullopt unsets), and the data
// and cache folders expected back.
struct UserFolderCase {
  const char* what;
  std::optional<std::string> home, dataHome, cacheHome;
  std::string data, cache;
};

TEST(UserFolders, FollowTheXdgVariablesAndIgnoreRelativeOnes) {
  const UserFolderCase cases[] = {
      {"defaults under HOME", "/h", std::nullopt, std::nullopt, "/h/.local/share", "/h/.cache"},
      {"absolute variables win", "/h", "/d", "/c", "/d", "/c"},
      {"relative variables are invalid", "/h", "rel/d", "rel/c", "/h/.local/share", "/h/.cache"},
      {"empty variables count as unset", "/h", "", "", "/h/.local/share", "/h/.cache"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // These are destroyed at the end of each iteration, so one row's variables never leak into the
    // next.
    ScopedEnv home("HOME", c.home), data("XDG_DATA_HOME", c.dataHome), cache("XDG_CACHE_HOME", c.cacheHome);
    EXPECT_EQ(orv::UserDataFolder(), c.data);
    EXPECT_EQ(orv::UserCacheFolder(), c.cache);
  }
}

// Without HOME (root's often is unset) the toolkit would keep its preferences
// under /etc: the home folder from the password database stands in.
TEST(UserFolders, AnUnsetHomeIsTakenFromThePasswordDatabase) {
  const passwd* entry = ::getpwuid(::getuid());
  if (!entry || !entry->pw_dir || !*entry->pw_dir) GTEST_SKIP() << "this user has no home folder";
  // Both an unset HOME and an empty one must be filled from the password database entry read
  // above.
  for (const std::optional<std::string>& unset : {std::optional<std::string>(), std::optional<std::string>("")}) {
    ScopedEnv home("HOME", unset);
    orv::KeepToolkitPreferencesAtHome();
    ASSERT_NE(std::getenv("HOME"), nullptr);
    EXPECT_EQ(std::string(std::getenv("HOME")), entry->pw_dir);
  }
  ScopedEnv home("HOME", "/h");
  orv::KeepToolkitPreferencesAtHome();
  EXPECT_EQ(std::string(std::getenv("HOME")), "/h") << "a HOME that is set stays";
}

TEST(ColourFolders, OwnFolderReplacesTheSystemFolders) {
  ScopedEnv home("HOME", "/h"), data("XDG_DATA_HOME", std::nullopt);
  {
    ScopedEnv own("ORVELLINE_COLOR_DIR", "/profiles/");
    // The trailing slash is dropped in the result, and this one folder is the whole list.
    EXPECT_EQ(orv::ColourFolders(), std::vector<std::string>{"/profiles"});
  }
  // An empty own variable counts as unset, giving the user folder and then the three system
  // folders.
  ScopedEnv own("ORVELLINE_COLOR_DIR", "");
  const std::vector<std::string> expected = {"/h/.local/share/color/icc", "/usr/local/share/color/icc",
                                             "/usr/share/color/icc", "/var/lib/color/icc"};
  EXPECT_EQ(orv::ColourFolders(), expected);
}

TEST(ColourFolders, FindsProfilesInFoldersAndOneLevelOfSubFolders) {
  TempFolder root;
  namespace fs = std::filesystem;
  // a/folder.icc is a folder with a profile-like name and must not be listed; a/vendor/deeper
  // holds a file two levels down, which is also left out.
  for (const char* dir : {"a", "a/vendor", "a/vendor/deeper", "a/folder.icc", "b"}) fs::create_directories(root / dir);
  for (const char* file : {"a/one.icc", "a/TWO.ICM", "a/three.Icc", "a/notes.txt", "a/icc", "a/vendor/four.icm",
                           "a/vendor/deeper/too-deep.icc", "b/five.icc"})
    std::ofstream(root / file) << "x";
  // The link is listed under its own path, next to its target.
  fs::create_symlink(root / "a/one.icc", root / "a/link.icc");

  // A missing folder is skipped without error, and the trailing slash on b does not double the
  // separator in b/five.icc.
  std::vector<std::string> found = orv::FindProfileFiles({root / "a", root / "missing", root.path() + "/b/"});
  // Sorted so the comparison does not depend on the order the search finds files; the expected
  // list shows the extension match ignores case.
  std::sort(found.begin(), found.end());
  const std::vector<std::string> expected = {root / "a/TWO.ICM",   root / "a/link.icc",        root / "a/one.icc",
                                             root / "a/three.Icc", root / "a/vendor/four.icm", root / "b/five.icc"};
  EXPECT_EQ(found, expected);
}

}  // namespace
