// "Auto" on small synthetic histograms: robust end points, mid-tones in the
// band, and a finite, monotone curve whatever the histogram holds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "image/LogLuminanceHistogram.h"
#include "mapping/AutoLevels.h"
#include "mapping/ToneCurve.h"

namespace {

// The histogram an overview with these samples leaves behind.
void Fill(LogLuminanceHistogram& record, const std::vector<float>& samples) {
  // The samples become a one-row image so the histogram is filled by the same call an overview's
  // output goes through, with the output's own measure from MeasureOutput.
  vigra::BasicImage<float> output(int(samples.size()), 1);
  std::copy(samples.begin(), samples.end(), output.begin());
  orv::FillLuminanceHistogram(*record.Histogram(), output, orv::MeasureOutput(output));
}

std::vector<float> Ramp(int n, float from, float to) {
  std::vector<float> samples(std::size_t(n), 0.0f);
  // Evenly spaced values from `from` to `to`, both ends included, so n must be at least 2; for
  // example Ramp(5, 0, 4) gives 0, 1, 2, 3, 4.
  for (int i = 0; i < n; ++i) samples[std::size_t(i)] = from + (to - from) * float(i) / float(n - 1);
  return samples;
}

struct EndPoints {
  double x0, x1;
};
EndPoints Ends(const orv::PostProcessingParameters& p, const TH1& histogram) {
  // Black and white act as factors on the histogram's axis limits, so this turns them into end
  // points on the log-luminance axis. For example, black 1 on an axis starting at -6 gives x0 =
  // -6.
  return {p.black * histogram.GetXaxis()->GetXmin(), p.white * histogram.GetXaxis()->GetXmax()};
}

std::string Serialised(const orv::PostProcessingParameters& p) {
  // Comparing the dumped settings object compares every written field at once, so two parameter
  // sets count as equal only if all of them serialise alike.
  orv::SettingsObject object = orv::SettingsObject::object();
  orv::WritePostProcessing(object, p);
  return object.dump();
}

TEST(AutoLevels, OneOutlierDoesNotDecideTheWhitePoint) {
  std::vector<float> samples = Ramp(4000, -6.0f, 0.0f);
  LogLuminanceHistogram plain, withSun;
  Fill(plain, samples);
  // The lone sample widens the histogram's range by twelve stops. The end points may move no more
  // than 0.05, which shows that the end points are chosen robustly.
  samples.push_back(12.0f);  // one sun, twelve stops above the rest
  Fill(withSun, samples);

  const orv::PostProcessingParameters defaults;
  const EndPoints a = Ends(orv::AutoLevels(*plain.Histogram(), defaults), *plain.Histogram());
  const EndPoints b = Ends(orv::AutoLevels(*withSun.Histogram(), defaults), *withSun.Histogram());
  EXPECT_LT(b.x1, 0.0) << "the sun is clipped, the rest keeps the display's range";
  EXPECT_NEAR(b.x1, a.x1, 0.05);
  EXPECT_NEAR(b.x0, a.x0, 0.05);
  EXPECT_NEAR(a.x0, -6.0, 0.05);
  EXPECT_NEAR(a.x1, 0.0, 0.05);
}

TEST(AutoLevels, AnImageWithoutContrastKeepsTheSettings) {
  LogLuminanceHistogram constant;
  // Five hundred equal samples leave no spread to fit, and Auto must return the settings it was
  // given, unchanged in every serialised field.
  Fill(constant, std::vector<float>(500, -3.0f));
  const orv::PostProcessingParameters defaults;
  EXPECT_EQ(Serialised(orv::AutoLevels(*constant.Histogram(), defaults)), Serialised(defaults));

  // Nor does Auto touch what it does not choose.
  LogLuminanceHistogram ramp;
  Fill(ramp, Ramp(1000, -9.0f, 1.0f));
  orv::PostProcessingParameters edited;
  edited.saturation = 0.6;
  edited.axisScaling = 1;
  // Saturation and axis scaling are not chosen by Auto, so the edited values must pass through
  // unchanged.
  const orv::PostProcessingParameters result = orv::AutoLevels(*ramp.Histogram(), edited);
  EXPECT_EQ(result.saturation, 0.6);
  EXPECT_EQ(result.axisScaling, 1);
}

// Monotone from black to white, every number finite.
void ExpectSoundCurve(const orv::PostProcessingParameters& p, const TH1& histogram, const char* what) {
  SCOPED_TRACE(what);
  // Checks the curve as a whole rather than a few points: 201 evenly spaced samples from the first
  // to the last control point must be finite, non-decreasing within 1e-9, and inside -8 … 0.
  ASSERT_TRUE(std::isfinite(p.black) && std::isfinite(p.white));
  ASSERT_GE(p.curve.points.size(), 2u);
  EXPECT_TRUE(std::isfinite(orv::PredictedMeanValue(histogram, p)));
  const auto y = p.curve.Evaluator();
  const double x0 = p.curve.points.front().x, x1 = p.curve.points.back().x;
  ASSERT_TRUE(std::isfinite(x0) && std::isfinite(x1));
  double last = -std::numeric_limits<double>::infinity();
  for (int i = 0; i <= 200; ++i) {
    const double v = y(x0 + (x1 - x0) * i / 200.0);
    ASSERT_TRUE(std::isfinite(v));
    EXPECT_GE(v, last - 1e-9) << "at step " << i;
    EXPECT_GE(v, -8.0 - 1e-9);
    EXPECT_LE(v, 0.0 + 1e-9);
    last = v;
  }
}

TEST(AutoLevels, MidTonesLandInTheBandAndDarkOrBrightPicturesAreBent) {
  const orv::AutoLevelsOptions options;
  struct Case {
    const char* what;
    std::vector<float> samples;
    bool straight;  // already near mid-grey: the curve stays a line
  };
  // Most samples in one half of the range, the rest spread over the other;
  // the "balanced" one has most samples in the upper seven tenths.
  auto join = [](std::vector<float> a, const std::vector<float>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Dark puts 3000 of 4000 samples in the lower half, and bright puts 3000 of 3300 in the upper
  // half. Balanced spans -1.6 … 4, which is 5.6 of the 8 stops, the upper seven tenths.
  const Case cases[] = {{"dark", join(Ramp(3000, -4.0f, 0.0f), Ramp(1000, 0.0f, 4.0f)), false},
                        {"bright", join(Ramp(3000, 0.0f, 4.0f), Ramp(300, -4.0f, 0.0f)), false},
                        {"balanced", join(Ramp(3000, -1.6f, 4.0f), Ramp(30, -4.0f, -1.6f)), true}};
  for (const Case& c : cases) {
    LogLuminanceHistogram record;
    Fill(record, c.samples);
    const TH1& histogram = *record.Histogram();
    // Default parameters with explicit options, so the band limits the mean is checked against are
    // the same ones AutoLevels used.
    const orv::PostProcessingParameters p = orv::AutoLevels(histogram, {}, options);
    ExpectSoundCurve(p, histogram, c.what);
    const double mean = orv::PredictedMeanValue(histogram, p);
    EXPECT_GE(mean, options.meanLow - 0.005) << c.what;
    EXPECT_LE(mean, options.meanHigh + 0.005) << c.what;
    const auto& points = p.curve.points;
    double bend = 0;
    for (const auto& point : points) {
      // t is the point's fraction of the way along x. Bend is the point's distance from the
      // straight line from -8 to 0; a point halfway along at y = -4 adds nothing.
      const double t = (point.x - points.front().x) / (points.back().x - points.front().x);
      bend = std::max(bend, std::fabs(point.y - (-8.0 + 8.0 * t)));
    }
    if (c.straight)
      EXPECT_LT(bend, 1e-9) << c.what;
    else
      EXPECT_GT(bend, 0.1) << c.what;
  }
}

TEST(AutoLevels, EveryHistogramGivesFiniteSettings) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    double low, high;
    std::vector<std::pair<int, double>> counts;  // bin, content
  };
  // With 4095 bins, bin 4096 is the histogram's overflow bin, so "all at the maximum" and the
  // outlier lie past the axis's upper limit.
  const Case cases[] = {
      {"empty", -5, 5, {}},
      {"one bin holds all", -5, 5, {{2000, 1e6}}},
      {"one bin and one outlier", -5, 5, {{2000, 1e6}, {4096, 1}}},
      {"all at the maximum", -5, 5, {{4096, 10}}},
      {"not-a-number and negative counts", -5, 5, {{10, nan}, {20, -4}, {30, 5}, {4000, 5}}},
      {"infinite count", -5, 5, {{10, inf}, {4000, 5}}},
      {"infinite limits", -inf, inf, {{10, 5}, {4000, 5}}},
      {"range starting at 0", 0, 6, {{10, 5}, {2000, 50}, {4000, 5}}},
      {"range ending at 0", -6, 0, {{10, 5}, {2000, 50}, {4000, 5}}},
      {"a millionth of a stop", 1.0, 1.000001, {{1, 5}, {4095, 5}}},
      {"no range", 2, 2, {{1, 5}}},
  };
  for (const Case& c : cases) {
    // Detaching the histogram from the current directory lets each iteration create one under the
    // same name.
    TH1D histogram("auto_levels_case", "", 4095, c.low, c.high);
    histogram.SetDirectory(nullptr);
    for (const auto& [bin, content] : c.counts) histogram.SetBinContent(bin, content);
    orv::PostProcessingParameters start;
    // The starting curve is reframed onto the histogram's limits only when both are finite; the
    // infinite-limit case starts from the default curve.
    if (std::isfinite(c.low) && std::isfinite(c.high)) start.curve.Reframe(c.low, -8.0, c.high, 2.0);
    const orv::PostProcessingParameters p = orv::AutoLevels(histogram, start);
    ExpectSoundCurve(p, histogram, c.what);
  }
}

}  // namespace
