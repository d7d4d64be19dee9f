/*
 * Tests for the gradient-field stage of the compressor: GradientMagnitude on a single level,
 * AttenuationMaps turning a pyramid into one map of factors per level, and
 * ContrastScaledDivergence, which overwrites those maps in place with the scaled divergence.
 * Levels come from PlainLevel or the raw OrvLevelImage constructor, filled with fields whose
 * differences can be worked out by hand: x², x² + y², a row index, or a constant with pole values
 * beyond the top and bottom rows. PlainDivergence chains the two pyramid steps with no attenuation
 * and unit tables, so other tests can compare a scaled divergence against it sample by sample.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "compressor/CompressorGradientField.h"
#include "tests/compressor/TestScenes.h"

using orv::testing::PlainLevel;

namespace {

// Tables with every contrast factor 1.
orv::CompressorTables UnitTables(int levels) {
  // Rebuild is given the pyramid's level count because ContrastScaledDivergence reads
  // frequencyFactors by level index; the scaled-divergence test below replaces exactly two entries
  // for a two-level pyramid.
  orv::CompressorParameters parameters;
  parameters.contrast = 0;
  orv::CompressorTables tables;
  tables.Rebuild(parameters, levels);
  return tables;
}

// Row-major, x fastest, which is the layout PlainLevel copies into the level row by row.
std::vector<float> Values(int w, int h, float (*f)(int, int)) {
  std::vector<float> v;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) v.push_back(f(x, y));
  return v;
}

// Forward differences 2x + 1 and 2y + 1 grow by 2 per step, so the divergence is exactly 2 per
// axis inside a block and only the edge samples differ.
float Paraboloid(int x, int y) { return float(x * x + y * y); }

// D with all factors 1 and no attenuation.
std::vector<OrvLevelImage> PlainDivergence(const std::vector<OrvLevelImage>& pyramid) {
  // Compression 0 makes every attenuation factor 1, as the AttenuationFactor case "Compression 0"
  // shows; the maps then serve only as storage that ContrastScaledDivergence overwrites, so what
  // is returned is D and not the factors.
  auto maps = orv::AttenuationMaps(pyramid, 0.0);
  orv::ContrastScaledDivergence(pyramid, maps, UnitTables(int(pyramid.size())));
  return maps;
}

}  // namespace

TEST(CompressorGradientField, GradientMagnitudeUsesCentralDifferencesInsideEachBlock) {
  // x sampled at every fourth coordinate of 17 with a window of 1: blocks
  // {0, 1} {3, 4, 5} {7, 8, 9} {11, 12, 13} {15, 16}. H = x².
  const OrvLevelImage level = [] {
    OrvLevelImage l(5, 3, 0, 0, 5, 3, 17, 3, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0);
    for (int y = 0; y < l.Height(); ++y)
      for (int i = 0; i < l.Width(); ++i) {
        // XMap gives the source coordinate of each column, so a sample holds the square of its
        // full-resolution coordinate and differences inside a block are taken between neighbouring
        // coordinates, not neighbouring columns.
        const int c = l.XMap()(i, 0);
        l.Row(y)[i] = float(c * c);
      }
    return l;
  }();
  // Checks the five blocks first, so a failure of a value below cannot come from a different block
  // split.
  ASSERT_EQ(level.XRuns().size(), 5u);
  vigra::BasicImage<float> g;
  orv::GradientMagnitude(level, g);

  struct Case {
    int coordinate;
    float expected;
  };
  // Inside: (c + 1)² − (c − 1)² = 4c; block start (c + 1)² − c²; block end c² − (c − 1)².
  for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{3, 7}, Case{4, 16}, Case{5, 9}, Case{12, 48}, Case{16, 31}}) {
    // Every coordinate in the case list is one that XMap yields; for any other coordinate this
    // search would run past the last column.
    int column = 0;
    while (level.XMap()(column, 0) != c.coordinate) ++column;
    // H does not change along y, so the vertical part is 0 and every row must carry the same
    // horizontal value.
    for (int y = 0; y < 3; ++y) EXPECT_EQ(g(column, y), c.expected) << "coordinate " << c.coordinate;
  }
}

// Inner rows get the central difference (y + 1) − (y − 1) = 2. An edge row without a pole gets the
// one-sided difference 1; with a pole, the pole value stands in for the missing neighbour: top 1 −
// (−2) = 3, bottom 10 − 2 = 8. Flags 3 expects both pole results at once, the same as the two
// one-bit cases combined.
TEST(CompressorGradientField, GradientMagnitudeAtPoleRows) {
  // H = row index; zenith −2, nadir 10.
  const auto rows = Values(3, 4, [](int, int y) { return float(y); });
  struct Case {
    std::uint32_t flags;
    float top, bottom;
  };
  for (const Case& c :
       {Case{0, 1, 1}, Case{OrvLevelImage::ZenithFlag, 3, 1}, Case{OrvLevelImage::NadirFlag, 1, 8}, Case{3, 3, 8}}) {
    SCOPED_TRACE(c.flags);
    const OrvLevelImage level = PlainLevel(3, 4, rows, c.flags, -2.0, 10.0);
    vigra::BasicImage<float> g;
    orv::GradientMagnitude(level, g);
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(g(x, 0), c.top);
      EXPECT_EQ(g(x, 1), 2.0f);
      EXPECT_EQ(g(x, 2), 2.0f);
      EXPECT_EQ(g(x, 3), c.bottom);
    }
  }
}

TEST(CompressorGradientField, GradientMagnitudeOfOneSampleWideBlocks) {
  vigra::BasicImage<float> g;
  // One column: the first sample gets the forward difference 1 − 0 = 1, the second the central 3 −
  // 0 = 3, and the last the backward 6 − 3 = 3.
  const OrvLevelImage column = PlainLevel(1, 4, {0, 1, 3, 6});
  orv::GradientMagnitude(column, g);
  EXPECT_EQ(g(0, 0), 1.0f);
  EXPECT_EQ(g(0, 1), 3.0f);
  EXPECT_EQ(g(0, 3), 3.0f);

  // Flags 3 with poles at −100 and 100 would give huge vertical jumps if a one-row block used
  // them; the expected values are only the horizontal differences 2 − 0 and 5 − 0.
  const OrvLevelImage row = PlainLevel(3, 1, {0, 2, 5}, 3, -100, 100);
  orv::GradientMagnitude(row, g);
  EXPECT_EQ(g(0, 0), 2.0f);  // no vertical difference, not even to a pole
  EXPECT_EQ(g(1, 0), 5.0f);
}

TEST(CompressorGradientField, AttenuationFactor) {
  // One level (s = 2) of 2 × 2 samples whose every gradient magnitude is dx.
  struct Case {
    const char* what;
    double compression, meanGradient;
    float dx;
    double expected;
  };
  // The next float above 0.5, so the third case lies just past the boundary that the second case
  // meets exactly.
  const float aboveHalf = std::nextafter(0.5f, 1.0f);
  const Case cases[] = {
      {"0.4^-0.05 * 0.1^0.05 = 0.93303", 5, 1.0, 0.8f, 0.9330329895},
      {"G = alpha is kept", 5, 5.0, 0.5f, 1.0},
      {"G just above alpha", 5, 5.0, aboveHalf, std::pow(aboveHalf / 2.0, -0.05) * std::pow(0.5, 0.05)},
      {"Compression 0", 0, 1.0, 0.8f, 1.0},
      {"Compression 10", 10, 1.0, 0.8f, std::pow(0.4, -0.1) * std::pow(0.1, 0.1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // meanGradient goes into the level's geometry and sets the scale that G is compared with,
    // which is why the second case uses 5 instead of 1.
    const std::vector<OrvLevelImage> pyramid = {PlainLevel(2, 2, {0, c.dx, 0, c.dx}, 0, 0, 0, c.meanGradient)};
    const auto maps = orv::AttenuationMaps(pyramid, c.compression);
    ASSERT_EQ(maps.size(), 1u);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) EXPECT_NEAR(maps[0].Row(y)[x], c.expected, 1e-6);
  }
}

TEST(CompressorGradientField, AttenuationScalesByLevelAndCarriesToFinerLevels) {
  // Coarsest of two levels: s = 4, so G = 0.8 gives (0.2 / 0.1)^(−0.05).
  // The flat finer level adds no factor of its own and inherits it.
  const std::vector<OrvLevelImage> pyramid = {PlainLevel(2, 2, {0, 0.8f, 0, 0.8f}, 0, 0, 0, 1.0),
                                              PlainLevel(4, 4, {}, 0, 0, 0, 1.0)};
  const auto maps = orv::AttenuationMaps(pyramid, 5);
  // 0.8 / 4 = 0.2 against 0.1 gives a ratio of 2; the looser tolerance allows for the factor being
  // carried into the finer map.
  const double expected = std::pow(2.0, -0.05);
  ASSERT_EQ(maps.size(), 2u);
  ASSERT_EQ(maps[1].Width(), 4);
  for (const OrvLevelImage& map : maps)
    for (int y = 0; y < map.Height(); ++y)
      for (int x = 0; x < map.Width(); ++x) EXPECT_NEAR(map.Row(y)[x], expected, 2e-6);
}

TEST(CompressorGradientField, CompressionZeroGivesThePlainDivergence) {
  // H = x² + y²: forward differences 2x + 1, zero flux at the block's edges.
  const int w = 5, h = 4;
  const auto d = PlainDivergence({PlainLevel(w, h, Values(w, h, Paraboloid))});
  // Divergence along one axis, summed per sample: at i = 0 only the outgoing flux 1 counts;
  // inside, (2i + 1) − (2i − 1) = 2; at the last sample only the incoming −(2i − 1). For w = 5
  // that is 1, 2, 2, 2, −7, summing to 0.
  auto part = [](int i, int n) { return i == 0 ? 1.0f : i == n - 1 ? -float(2 * i - 1) : 2.0f; };
  double sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      EXPECT_EQ(d[0].Row(y)[x], part(x, w) + part(y, h)) << x << ", " << y;
      sum += d[0].Row(y)[x];
    }
  // Every value is a small integer, so an exact comparison of the double sum holds.
  EXPECT_EQ(sum, 0.0);  // nothing leaves a block without poles
}

TEST(CompressorGradientField, DivergenceIsScaledByLevelAndLuminanceFactors) {
  const std::vector<OrvLevelImage> pyramid = {PlainLevel(3, 3, Values(3, 3, Paraboloid)),
                                              PlainLevel(5, 4, Values(5, 4, Paraboloid))};
  const auto plain = PlainDivergence(pyramid);

  orv::CompressorTables tables = UnitTables(2);
  tables.frequencyFactors = {1.0, 1.2};
  // Factor 0.5 below H = 5 (underflow included), 3 from there on.
  auto intensity = std::make_unique<TH1D>("c", "", 2, 0.0, 10.0);
  const double factors[4] = {0.5, 0.5, 3, 3};
  for (int bin = 0; bin < 4; ++bin) intensity->SetBinContent(bin, factors[bin]);
  tables.intensityFactorTable = std::move(intensity);
  auto scaled = orv::AttenuationMaps(pyramid, 0.0);
  orv::ContrastScaledDivergence(pyramid, scaled, tables);

  for (std::size_t k = 0; k < 2; ++k)
    for (int y = 0; y < pyramid[k].Height(); ++y)
      for (int x = 0; x < pyramid[k].Width(); ++x) {
        const double c = pyramid[k].Row(y)[x] < 5 ? 0.5 : 3.0;
        // Each sample is the plain divergence times the luminance factor at its own H times its
        // level's frequency factor: 1 for level 0 and 1.2 for level 1.
        EXPECT_FLOAT_EQ(scaled[k].Row(y)[x], float(plain[k].Row(y)[x] * c * tables.frequencyFactors[k]))
            << k << ": " << x << ", " << y;
      }
}

TEST(CompressorGradientField, DivergenceOfPoleRowsHoldsTheJumpToThePole) {
  // Constant H = 1, zenith −1, nadir 4: only the pole jumps remain.
  struct Case {
    std::uint32_t flags;
    float top, bottom;
  };
  // With constant H only the pole rows change: the top row gets zenith − H = −1 − 1 = −2, the
  // bottom row nadir − H = 4 − 1 = 3, and with no flag both stay 0.
  for (const Case& c :
       {Case{0, 0, 0}, Case{OrvLevelImage::ZenithFlag, -2, 0}, Case{OrvLevelImage::NadirFlag, 0, 3}, Case{3, -2, 3}}) {
    SCOPED_TRACE(c.flags);
    const auto d = PlainDivergence({PlainLevel(3, 3, std::vector<float>(9, 1.0f), c.flags, -1.0, 4.0)});
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(d[0].Row(0)[x], c.top);
      EXPECT_EQ(d[0].Row(1)[x], 0.0f);
      EXPECT_EQ(d[0].Row(2)[x], c.bottom);
    }
  }

  // A region that starts lower loses the zenith bit and with it the jump.
  OrvLevelImage lower(8, 40, 0, 20, 8, 10, 8, 40, 0, -10, 0, 10, 0, 0, 0, 0, 1, 1, OrvLevelImage::ZenithFlag, -1.0);
  lower.FillValue(1.0f);
  // Checked before the divergence, so a failure shows that the level dropped the bit rather than
  // that the divergence ignored it.
  EXPECT_EQ(lower.Flags(), 0u);
  const auto d = PlainDivergence({lower});
  for (int x = 0; x < 8; ++x) EXPECT_EQ(d[0].Row(0)[x], 0.0f);
}
