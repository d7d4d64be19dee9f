// Linear values to screen bytes, with and without a display transform.
#include <gtest/gtest.h>

#include <limits>

#include "SrgbDisplay.h"
#include "preview/DisplayConversion.h"
#include "preview/OrvPSImageScroll.h"

namespace {

TEST(DisplayConversion, LevelsRunFromRangeLowToRangeHigh) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double c;
    int level;
  } cases[] = {{-5, 0},           {0, 0},         {1.0, 0},     {1.5, 0}, {nan, 0}, {13107, 13106},
               {65534.99, 65534}, {65535, 65535}, {1e30, 65535}};
  for (const auto& c : cases) EXPECT_EQ(orv::DisplayLevel(c.c, 1, 65535), c.level) << c.c;
  // A range without width cannot divide by zero: above it is white.
  EXPECT_EQ(orv::DisplayLevel(5, 5, 5), 0);
  EXPECT_EQ(orv::DisplayLevel(6, 5, 5), 65535);
  EXPECT_EQ(orv::DisplayLevel(6, 10, 5), 0);
}

TEST(DisplayConversion, EndValuesAndMidGreyWithAndWithoutTransform) {
  const orv::DisplayTransform srgb = orv::test::SrgbDisplay();
  ASSERT_TRUE(srgb);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const int midGrey = orv::test::SrgbByte(0.2);
  ASSERT_EQ(midGrey, 124);
  const struct {
    float c;
    int identity, screen;
  } cases[] = {{-5, 0, 0}, {1.0f, 0, 0}, {nan, 0, 0}, {65535, 255, 255}, {1e9f, 255, 255}, {13107, 51, midGrey}};
  // The canvas is only the holder of range and transform here; nothing is shown.
  OrvPSImageScroll canvas(0, 0, 10, 10);
  for (const auto& c : cases) {
    canvas.SetDisplayTransform(nullptr);
    const auto identity = canvas.ToDisplay(c.c, c.c, c.c);
    canvas.SetDisplayTransform(&srgb);
    const auto screen = canvas.ToDisplay(c.c, c.c, c.c);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(identity[k], c.identity) << c.c;
      EXPECT_NEAR(screen[k], c.screen, 1) << c.c;
    }
  }
}

}  // namespace
