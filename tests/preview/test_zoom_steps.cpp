// The zoom ladder and the fit scale, as plain numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "preview/ZoomSteps.h"

namespace {

// Steps from `zoom` towards `target` until it is reached or the ladder ends; true when reached.
bool Reaches(double zoom, double target, double fitZoom) {
  const int direction = target > zoom ? 1 : -1;
  for (int step = 0; step < 40; ++step) {
    if (std::abs(zoom / target - 1) < 1e-12) return true;
    const double next = orv::StepZoom(zoom, direction, fitZoom);
    if (next == zoom || (next - target) * direction > 1e-12) return false;
    zoom = next;
  }
  return false;
}

TEST(ZoomSteps, FitScaleReducesLargePicturesAndMagnifiesSmallOnes) {
  const struct {
    int width, height, areaWidth, areaHeight;
    double scale;
  } cases[] = {
      {6000, 4000, 651, 651, 10},        // the dialog's preview: 600 x 400
      {7000, 4000, 651, 651, 11},        // beyond the slider's first range
      {1302, 600, 651, 651, 2},          // exactly twice the area
      {1303, 600, 651, 651, 3},          // a pixel more: half of it would not fit
      {1214, 732, 651, 651, 2},          //
      {4000, 10, 651, 651, 7},           // a strip: its length decides
      {10, 4000, 651, 651, 7},           //
      {651, 651, 651, 651, 1},           // fits as it is
      {300, 200, 651, 651, 1.0 / 2},     // shown twice as large
      {1, 1, 651, 651, 1.0 / 8},         // a dot: as large as the ladder goes
      {0, 10, 651, 651, 1},              // nothing to fit
      {10, 10, 0, 651, 1},               //
      {2000000000, 1, 1, 1, 2000000000}  // no overflow
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(orv::FitScale(c.width, c.height, c.areaWidth, c.areaHeight), c.scale)
        << c.width << " x " << c.height << " in " << c.areaWidth << " x " << c.areaHeight;
}

TEST(ZoomSteps, TheLadderRunsThroughOneHundredPercentAndFitFromAnyStart) {
  const struct {
    double from;
    int direction;
    double fit, to, smallest = 0;
  } cases[] = {
      {1, 1, 0.1, 2},
      {2, 1, 0.1, 3},
      {4, 1, 0.1, 6},
      {6, 1, 0.1, 8},
      {8, 1, 0.1, 8},  // the top ends the ladder
      {1, -1, 0.1, 0.5},
      {0.5, -1, 0.1, 1.0 / 3},
      {0.125, -1, 0.1, 0.1},  // fit lies between 1/8 and 1/12
      {0.1, -1, 0.1, 0.1},    // and ends the ladder at the slider's 10 %
      {0.1, -1, 1.0 / 20, 1.0 / 12},
      {0.625, 1, 0.1, 1},  // from zooms off the ladder (reached by the former 1.25-fold steps)
      {0.8, -1, 0.1, 0.5},
      {1.25, -1, 0.1, 1},
      {1.953125, 1, 0.1, 2},
      {5, 1, 7, 6},  // a magnifying fit is a step too
      {6, 1, 7, 7},
      {1, -1, 4, 0.5},                 // out of a magnified fit zooming out still reaches 10 %
      {1, -1, 8, 1, 1},                // a single pixel goes no further out than 100 %
      {0.5, -1, 8, 1.0 / 3, 1.0 / 3},  // three pixels no further than one
      {1.0 / 3, -1, 8, 1.0 / 3, 1.0 / 3},
      {1.0 / 16, -1, 1.0 / 20, 1.0 / 20, 1.0 / 200},  // a long picture still reaches its fit
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(orv::StepZoom(c.from, c.direction, c.fit, c.smallest), c.to)
        << "from " << c.from << " direction " << c.direction << " fit " << c.fit << " smallest " << c.smallest;

  // From anywhere, in either direction, 100 % and fit are reached, never jumped over.
  for (double fit : {0.1, 1.0 / 7, 1.0 / 13, 1.0 / 62, 1.0, 7.0, 8.0})
    for (double start : {1.0 / 64, 0.03, 1.0 / 9, 0.3, 0.625, 0.8, 1.25, 1.953125, 5.0, 8.0, 20.0}) {
      SCOPED_TRACE(testing::Message() << "fit " << fit << ", from " << start);
      EXPECT_TRUE(Reaches(start, 1.0, fit));
      if (start >= std::min(fit, orv::kMinZoomOut)) {
        EXPECT_TRUE(Reaches(start, fit, fit));
      }
    }
}

TEST(ZoomSteps, NoZoomAndNoFitStepFromOneHundredPercent) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(orv::StepZoom(0, 1, 0.1), 1.0);
  EXPECT_EQ(orv::StepZoom(nan, -1, 0.1), 1.0);
  EXPECT_EQ(orv::StepZoom(1, 1, nan), 2.0);
  EXPECT_EQ(orv::StepZoom(1, -1, -3), 0.5);
  EXPECT_EQ(orv::StepZoom(1, 0, 0.1), 1.0);
}

TEST(ZoomSteps, ReductionsGiveWholeScales) {
  for (int n = 1; n <= 1024; ++n) EXPECT_EQ(orv::ScaleOfZoom(1.0 / n), n);
  EXPECT_DOUBLE_EQ(orv::ScaleOfZoom(8), 1.0 / 8);
  EXPECT_DOUBLE_EQ(orv::ScaleOfZoom(1.25), 0.8);
}

}  // namespace
