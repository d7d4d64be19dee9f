// The noise estimate on synthetic log-luminance images with known added noise,
// and the whole-picture Auto built on it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "compressor/CompressorTables.h"
#include "mapping/NoiseEstimate.h"
#include "mapping/Pyramid.h"
#include "render/AutoParameters.h"

namespace {

constexpr double kLn2 = 0.69314718055994531;

// A linear-luminance ramp from 2^from to 2^to across x, with Gaussian noise of
// deviation noise(L) added to each linear sample, as log2 luminance.
vigra::BasicImage<float> NoisyRamp(int w, int h, double from, double to, const std::function<double(double)>& noise,
                                   unsigned seed = 7) {
  std::mt19937 random(seed);
  std::normal_distribution<double> normal;
  vigra::BasicImage<float> log2(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double l = std::exp2(from + (to - from) * x / (w - 1));
      log2(x, y) = float(std::log2(std::max(l + noise(l) * normal(random), 1e-6)));
    }
  return log2;
}

// The deviation in stops that linear noise s gives at linear luminance l.
double InStops(double s, double l) { return s / (l * kLn2); }

struct NoiseCase {
  const char* what;
  std::function<double(double)> linear;
};

TEST(NoiseEstimate, FollowsKnownNoiseAcrossLuminanceWithinAQuarter) {
  const std::vector<NoiseCase> cases = {
      {"constant", [](double) { return 0.01; }},
      {"photon-like", [](double l) { return 0.02 * std::sqrt(l); }},
  };
  for (const NoiseCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto pyramid = orv::BuildPyramid(NoisyRamp(768, 512, -5.0, 3.0, c.linear), {});
    const orv::NoiseProfile profile = orv::EstimateNoise(orv::FinestLevel(pyramid));
    ASSERT_FALSE(profile.Empty());
    int checked = 0;
    for (double h = -4.5; h <= 2.5; h += 1.0) {
      const double expected = InStops(c.linear(std::exp2(h)), std::exp2(h));
      // Where noise swamps the signal the log is no longer near-linear in it,
      // and below a thousandth of a stop float rounding starts to count.
      if (expected > 0.2 || expected < 0.002) continue;
      EXPECT_NEAR(profile.At(h), expected, 0.25 * expected) << "at " << h << " stops";
      ++checked;
    }
    EXPECT_GE(checked, 4);
  }
}

TEST(NoiseEstimate, NearZeroOnANoiseFreeGradient) {
  const auto pyramid = orv::BuildPyramid(NoisyRamp(400, 300, -6.0, 6.0, [](double) { return 0.0; }), {});
  const orv::NoiseProfile profile = orv::EstimateNoise(orv::FinestLevel(pyramid));
  ASSERT_FALSE(profile.Empty());
  for (double s : profile.sigma) EXPECT_LT(s, 1e-4);
}

TEST(NoiseEstimate, TextureBesideFlatRegionsDoesNotCountAsNoise) {
  // The same luminance throughout; the right 60 % carries a fine pattern far
  // above the noise, which the flat left part must outvote.
  std::mt19937 random(3);
  std::normal_distribution<double> normal(0.0, 0.02);
  vigra::BasicImage<float> log2(400, 240);
  for (int y = 0; y < log2.height(); ++y)
    for (int x = 0; x < log2.width(); ++x)
      log2(x, y) = float(-1.0 + normal(random) + (x >= 160 ? 0.4 * std::sin(1.3 * x) * std::cos(0.9 * y) : 0.0));
  const orv::NoiseProfile profile = orv::EstimateNoise(orv::FinestLevel(orv::BuildPyramid(log2, {})));
  EXPECT_NEAR(profile.At(-1.0), 0.02, 0.005);
}

TEST(NoiseEstimate, StrideReadsFewerBlocksAndAgrees) {
  const auto pyramid = orv::BuildPyramid(NoisyRamp(640, 480, -2.0, 2.0, [](double) { return 0.01; }), {});
  const orv::NoiseProfile all = orv::EstimateNoise(orv::FinestLevel(pyramid));
  const orv::NoiseProfile some = orv::EstimateNoise(orv::FinestLevel(pyramid), 2);
  EXPECT_NEAR(some.Typical(), all.Typical(), 0.1 * all.Typical());
  int blocksAll = 0, blocksSome = 0;
  for (int b : all.blocks) blocksAll += b;
  for (int b : some.blocks) blocksSome += b;
  EXPECT_LT(blocksSome, blocksAll / 3);
}

TEST(NoiseEstimate, TooSmallALevelGivesAnEmptyProfile) {
  const auto pyramid = orv::BuildPyramid(vigra::BasicImage<float>(6, 40, -1.0f), {});
  const orv::NoiseProfile profile = orv::EstimateNoise(orv::FinestLevel(pyramid));
  EXPECT_TRUE(profile.Empty());
  EXPECT_EQ(profile.At(0.0), 0.0);
}

// A textured scene (detail at every scale) over eight stops, with or without
// photon-like noise.
vigra::BasicImage<float> Scene(double noise) {
  std::mt19937 random(11);
  std::normal_distribution<double> normal;
  vigra::BasicImage<float> log2(512, 384);
  for (int y = 0; y < log2.height(); ++y)
    for (int x = 0; x < log2.width(); ++x) {
      double h = -6.0 + 8.0 * x / (log2.width() - 1);
      for (int octave = 0; octave < 6; ++octave)
        h += 0.15 * std::sin(x * 0.02 * (1 << octave) + octave) * std::sin(y * 0.017 * (1 << octave));
      const double l = std::exp2(h);
      log2(x, y) = float(std::log2(std::max(l + noise * std::sqrt(l) * normal(random), 1e-6)));
    }
  return log2;
}

orv::RenderParameters AutoCompressor(const std::vector<OrvLevelImage>& pyramid) {
  orv::RenderParameters current;
  current.kind = orv::OperatorKind::Compressor;
  orv::SourceStatistics statistics{std::exp2(-7.0), std::exp2(3.0), std::exp2(-2.0)};
  return orv::AutoParameters(current, pyramid, statistics, orv::EstimateNoise(orv::FinestLevel(pyramid)));
}

TEST(AutoParameters, CompressorRollsOffTheFinestLevelsWhereNoiseTakesOver) {
  const auto clean = orv::BuildPyramid(Scene(0.0), {});
  const auto noisy = orv::BuildPyramid(Scene(0.05), {});
  const std::vector<double> cleanFactors = orv::NoiseAwareFactors(clean, orv::EstimateNoise(orv::FinestLevel(clean)));
  const std::vector<double> noisyFactors = orv::NoiseAwareFactors(noisy, orv::EstimateNoise(orv::FinestLevel(noisy)));
  ASSERT_EQ(cleanFactors.size(), clean.size());
  const std::size_t finest = clean.size() - 1;
  // Without noise the coarse levels take the full growth.
  for (std::size_t k = 1; k <= 2; ++k) EXPECT_NEAR(cleanFactors[k] / cleanFactors[k - 1], 1.15, 0.02) << k;
  EXPECT_LT(noisyFactors[finest], 0.9 * cleanFactors[finest]);
  EXPECT_LE(noisyFactors[finest], noisyFactors[finest - 1] * 1.02) << "no growth where noise dominates";
  // A factor falling towards the fine levels makes the middle ones a peak,
  // which draws halos round edges.
  for (const auto* factors : {&cleanFactors, &noisyFactors})
    for (std::size_t k = 1; k < factors->size(); ++k) EXPECT_GE((*factors)[k], (*factors)[k - 1]) << k;
}

TEST(AutoParameters, CompressorCurvesGiveTheChosenFactorsAndSpareTheCleanHighlights) {
  const auto pyramid = orv::BuildPyramid(Scene(0.05), {});
  const orv::RenderParameters chosen = AutoCompressor(pyramid);
  const orv::CompressorParameters& p = chosen.compressor;
  EXPECT_FALSE(p.contrastCollapsed) << "the curves only count when the section is open";
  EXPECT_TRUE(chosen.autoLevels);

  const std::vector<double> wanted = orv::NoiseAwareFactors(pyramid, orv::EstimateNoise(orv::FinestLevel(pyramid)));
  const std::vector<double> tabled = orv::FrequencyFactors(p, int(pyramid.size()));
  ASSERT_EQ(tabled.size(), wanted.size());
  for (std::size_t k = 0; k < wanted.size(); ++k) EXPECT_NEAR(tabled[k], wanted[k], 1e-3 * wanted[k]) << k;

  const auto contrast = p.intensityCurve.Evaluator();
  EXPECT_LT(contrast(-5.5), -0.1) << "noisy shadows get less contrast";
  EXPECT_NEAR(contrast(2.0), 0.0, 1e-9) << "clean highlights keep theirs";
  EXPECT_GT(p.compression, 0.0);
  EXPECT_LT(p.compression, orv::CompressorParameters{}.compression) << "harder compression came back as halos";
}

}  // namespace
