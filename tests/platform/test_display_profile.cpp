/*
 * Tests DisplayProfilePath with no X display, inside an IsolatedUser whose HOME and XDG caches lie
 * in a temporary folder. The path must open with lcms as an RGB profile with a red tone curve,
 * taken from the system or written to the cache.
 */
#include <gtest/gtest.h>
#include <lcms2.h>

#include <fstream>

#include "platform/DisplayProfile.h"
#include "platform/TestEnvironment.h"

namespace {

// When a system sRGB exists, the path may point there, so the exact cache path is checked only
// otherwise.
bool SystemSrgbExists() {
  for (const char* path : {"/usr/share/color/icc/sRGB.icc", "/usr/share/color/icc/colord/sRGB.icc"})
    if (std::ifstream(path)) return true;
  return false;
}

TEST(DisplayProfile, HeadlessFallsBackToAnSrgbProfile) {
  orv::test::IsolatedUser user;
  const std::string path = orv::DisplayProfilePath();
  ASSERT_FALSE(path.empty());
  if (!SystemSrgbExists()) {
    EXPECT_EQ(path, user.root / "cache/orvelline/sRGB.icc");
  }

  cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(cmsGetColorSpace(profile), cmsSigRgbData);
  EXPECT_TRUE(cmsIsTag(profile, cmsSigRedTRCTag));
  cmsCloseProfile(profile);

  // The cached profile is reused, not written again.
  EXPECT_EQ(orv::DisplayProfilePath(), path);
}

TEST(DisplayProfile, UnwritableCacheWithoutSystemSrgbGivesNoPath) {
  if (SystemSrgbExists()) {
    GTEST_SKIP() << "a system sRGB profile is installed";
  }
  orv::test::IsolatedUser user;
  // A plain file named cache blocks making the cache folder, so no sRGB can be written.
  std::ofstream(user.root / "cache") << "a file where the cache folder should be";
  EXPECT_EQ(orv::SrgbProfilePath(), "");
  EXPECT_EQ(orv::DisplayProfilePath(), "");
}

}  // namespace
