// Simplex and Receptor over region level lists, and the post-processing that
// turns operator output and source colour into output RGB.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "TH1.h"
#include "mapping/OperatorLevel.h"
#include "mapping/PostProcessing.h"
#include "mapping/Pyramid.h"
#include "mapping/ReceptorOperator.h"
#include "mapping/SimplexOperator.h"
#include "render/ToneMapImage.h"

namespace {

// A tilted plane: for example, (4, 2) gives 1 + 1 - 1 = 1.
float Ramp(int x, int y) { return 0.25f * x - 0.5f * y + 1.0f; }

// The region list of the whole w × h image, sample (x, y) = Ramp(x, y).
std::vector<OrvLevelImage> RegionList(int w, int h) {
  vigra::BasicImage<float> log2(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) log2(x, y) = Ramp(x, y);
  // A pyramid with default options, cut to a region that covers the whole image from the origin.
  // The last entry of the list is the operator level, which the next tests rely on.
  return orv::CutRegion(orv::BuildPyramid(log2, {}), {}, {w, h}, {0, 0}, {w, h});
}

TEST(Simplex, CopiesTheOperatorLevelsInteriorExactly) {
  const std::vector<OrvLevelImage> levels = RegionList(13, 7);
  vigra::BasicImage<float> output(13, 7);
  // Exact equality: Simplex must copy the operator level's interior without any arithmetic on the
  // samples.
  orv::ApplySimplex(output, levels);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x) ASSERT_EQ(output(x, y), Ramp(x, y)) << x << "," << y;
}

TEST(Simplex, RefusesListsWithoutOperatorLevelAndEmptyOutputs) {
  std::vector<OrvLevelImage> coarseOnly = RegionList(8, 8);
  // Dropping the last entry removes the operator level, and ApplySimplex must then raise a
  // precondition violation, as it must for a default-constructed output.
  coarseOnly.pop_back();
  vigra::BasicImage<float> output(8, 8), empty;
  EXPECT_THROW(orv::ApplySimplex(output, coarseOnly), vigra::PreconditionViolation);
  EXPECT_THROW(orv::ApplySimplex(empty, RegionList(8, 8)), vigra::PreconditionViolation);
}

// At full brightness the maximum stays at 0 while every darker pixel moves
// down as Compression rises: the bias steepens the curve's foot. (At low
// Compression pixels just below the maximum map slightly above it.)
TEST(Receptor, RaisingCompressionDarkensEveryPixelBelowTheMaximum) {
  const double logAverage = 0.5, maximum = 3000.0;
  const float top = static_cast<float>(std::log2(maximum));
  for (float below : {0.5f, 4.0f, 11.0f, 16.0f}) {
    float previous = std::numeric_limits<float>::infinity();
    // A step of 2.5 is exact in double, so the loop reaches 10.0 and tests five Compression values
    // in strictly falling order.
    for (double compression = 0.0; compression <= 10.0; compression += 2.5) {
      // The second parameter stays at 10.0, which this file's comments call full brightness.
      const float out = orv::ReceptorCurve({compression, 10.0}, logAverage, maximum).Map(top - below);
      EXPECT_LT(out, previous) << below << " stops below, Compression " << compression;
      previous = out;
    }
  }
}

TEST(Receptor, PixelAtTheMaximumMapsToZeroAtFullBrightness) {
  struct Case {
    double compression, logAverage, maximum;
  } cases[] = {{5, 0.5, 200}, {0, 3, 3000}, {10, 0.01, 8}};
  for (const Case& c : cases) {
    const orv::ReceptorCurve curve({c.compression, 10.0}, c.logAverage, c.maximum);
    // log2 of the maximum is the maximum's own sample value, so this checks the curve's top end at
    // several Compression settings.
    EXPECT_NEAR(curve.Map(static_cast<float>(std::log2(c.maximum))), 0.0f, 2e-6) << c.compression;
  }
}

TEST(Receptor, FullCompressionIsPlainLogarithmicMapping) {
  const double logAverage = 2.0, maximum = 1000.0;
  const orv::ReceptorCurve curve({10.0, 10.0}, logAverage, maximum);
  EXPECT_DOUBLE_EQ(curve.k, 0.0);
  for (float p : {-6.0f, 0.0f, 3.5f}) {
    // The ratio is rounded to float as the curve would see it. The expected value is log2 of
    // log10(v + 1) / log10(max / avg + 1). At p = 0 this gives v = 0.5, about 0.176 / 2.700 =
    // 0.0652, and so about -3.94.
    const double v = static_cast<float>(std::exp2(p) / logAverage);
    const double expected = std::log2(std::log(v + 1) / std::log(10.0) / std::log10(maximum / logAverage + 1));
    EXPECT_NEAR(curve.Map(p), expected, 1e-5) << p;
  }
}

TEST(Receptor, IsMonotonicAndFiniteDownToTheDarkestSamples) {
  const orv::ReceptorCurve curve({}, 0.2, 5000.0);
  float previous = -std::numeric_limits<float>::infinity();
  // The range runs from 2^-126, the smallest normal float, to well above the maximum. Steps of 0.5
  // are exact, so no drift adds samples.
  for (float p = -126.0f; p <= 13.0f; p += 0.5f) {
    const float out = curve.Map(p);
    ASSERT_TRUE(std::isfinite(out)) << p;
    ASSERT_GE(out, previous - 1e-4f) << p << ": non-decreasing up to single-precision rounding";
    previous = out;
  }
}

TEST(Receptor, ApplyMapsTheOperatorLevel) {
  const std::vector<OrvLevelImage> levels = RegionList(5, 4);
  vigra::BasicImage<float> output(5, 4);
  const orv::ReceptorParameters parameters{3.0, 7.0};
  // The statistics' second and third members feed the curve as maximum 40 and log average 1.5,
  // which is why the reference curve below is built from exactly those values.
  orv::ApplyReceptor(output, levels, parameters, {0.0, 40.0, 1.5});
  const orv::ReceptorCurve curve(parameters, 1.5, 40.0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(output(x, y), curve.Map(Ramp(x, y)));
}

// Values met again are answered from memory: the same bits as the curve
// gives, whether a value recurs, shares its memory slot with others, or is
// not a number.
TEST(Receptor, RecurringValuesMapAsTheCurveMapsThem) {
  constexpr int w = 300, h = 300;
  vigra::BasicImage<float> log2(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Every third pixel cycles through seven values from -3 to 3, every third one from i % 3 ==
      // 1 gets a distinct value rising by 1e-4, and the remaining pixels are 0.
      const int i = y * w + x;
      // Few values in turn, many distinct ones, and every bit pattern's neighbours of 0xffffffff.
      log2(x, y) = i % 3 == 0 ? float((i / 3) % 7) - 3.0f : i % 3 == 1 ? -20.0f + 1e-4f * float(i) : 0.0f;
    }
  const std::uint32_t patterns[] = {0xffffffffu, 0x7fc00000u, 0x7f800000u, 0xff800000u, 0x80000000u};
  // memcpy places the five bit patterns into the first samples of row 0 without any float
  // conversion that could change their bits.
  for (int n = 0; n < 5; ++n) std::memcpy(&log2(n, 0), &patterns[n], sizeof(float));
  const auto levels = orv::CutRegion(orv::BuildPyramid(log2, {}), {}, {w, h}, {0, 0}, {w, h});
  vigra::BasicImage<float> output(w, h);
  const orv::ReceptorParameters parameters{6.0, 4.0};
  orv::ApplyReceptor(output, levels, parameters, {0.0, 200.0, 0.3});
  const orv::ReceptorCurve curve(parameters, 0.3, 200.0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float expected = curve.Map(log2(x, y)), got = output(x, y);
      // Comparing bytes rather than values lets not-a-number results count as equal when they
      // match bit for bit, which EXPECT_EQ on floats would never allow.
      ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << x << ", " << y << ": " << got << " vs " << expected;
    }
}

// A tone curve that is constant at c over [−10, 10].
struct ConstantCurve {
  TH1D table{"curve_test", "", 16, -10.0, 10.0};
  explicit ConstantCurve(double c) {
    table.SetDirectory(nullptr);
    // Bins 0 and 17 are the underflow and overflow bins, so lookups outside [-10, 10] also return
    // c.
    for (int bin = 0; bin <= 17; ++bin) table.SetBinContent(bin, c);
  }
};

std::array<float, 3> MapOne(const TH1D& table, double saturation, float log2, std::array<float, 3> rgb) {
  std::array<float, 3> out{};
  orv::MapToOutput(table, saturation, &log2, rgb.data(), out.data(), 1);
  return out;
}

TEST(MapToOutput, CurveValueSetsTheLuminanceAndColourKeepsItsRatio) {
  // m = 0.3333 + 2 · 0.3334 + 3 · 0.3333 = 2.0001
  const std::array<float, 3> colour{1, 2, 3};
  // Luminance weights as in the comment above. At c = -1 the red output is therefore 32639 /
  // 2.0001, about 16318.7, and green and blue are twice and three times that.
  const float m = static_cast<float>(0.3333 * 1 + 0.3334 * 2 + 0.3333 * 3);
  struct Case {
    double c;
    std::array<float, 3> expected;
  } cases[] = {
      {-8.0, {0, 0, 0}},
      {-1.0, {32639.0f / m, 2 * 32639.0f / m, 3 * 32639.0f / m}},  // (0.5 − 2^−8)/(1 − 2^−8) · 65535 = 32639
      {0.0, {65535 / m, 65535, 65535}},                            // limited at white
      {2.0, {65535, 65535, 65535}},
  };
  for (const Case& c : cases) {
    const ConstantCurve curve(c.c);
    const auto out = MapOne(curve.table, 1.0, 0.0f, colour);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], c.expected[k], 0.02f) << "c " << c.c << " channel " << k;
  }
}

TEST(MapToOutput, SaturationPathsAndGrey) {
  const ConstantCurve curve(-1.0);
  const std::array<float, 3> colour{0.2f, 0.5f, 0.9f};
  // Saturation 1 keeps the plain colour ratio and 0.999 takes the power path, yet must stay within
  // 0.2% of it. Saturation 0 drops colour, leaving f in every channel.
  const auto plain = MapOne(curve.table, 1.0, 0.0f, colour);
  const auto power = MapOne(curve.table, 0.999, 0.0f, colour);
  const auto grey = MapOne(curve.table, 0.0, 0.0f, colour);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(power[k], plain[k], 0.002f * plain[k]) << "0.999 stays close to 1";
    EXPECT_FLOAT_EQ(grey[k], 32639.0f) << "saturation 0 gives f in every channel";
  }
  EXPECT_NE(power, plain) << "0.999 takes the power path";
}

TEST(MapToOutput, PixelsWithoutColourRatioAreBlack) {
  const ConstantCurve curve(0.0);
  // None of these inputs yields a usable colour ratio: all zero, a negative channel, all negative,
  // or not-a-number. Both saturation paths must give black.
  const std::array<std::array<float, 3>, 4> inputs{{{0, 0, 0}, {1, -2, 1}, {-1, -1, -1}, {NAN, 1, 1}}};
  for (const auto& rgb : inputs) {
    const auto out = MapOne(curve.table, 1.0, 0.0f, rgb);
    const auto powered = MapOne(curve.table, 0.5, 0.0f, rgb);
    EXPECT_EQ(out, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(powered, (std::array<float, 3>{0, 0, 0}));
  }
}

TEST(MapToOutput, LookupsOutsideTheTableTakeTheEndValues) {
  TH1D table("curve_ends", "", 2, 0.0, 1.0);
  table.SetDirectory(nullptr);
  table.SetBinContent(1, -8.0);
  table.SetBinContent(2, 0.0);
  // The under- and overflow bins carry the end values, so lookups past either edge read -8 (black)
  // or 0 (white).
  table.SetBinContent(0, -8.0);
  table.SetBinContent(3, 0.0);
  const std::array<float, 3> white{1, 1, 1};
  EXPECT_NEAR(MapOne(table, 1.0, -5.0f, white)[0], 0.0f, 1e-3);
  // Bins cover [low, up), so x = 1.0 falls in the overflow bin and reads white. Not-a-number is
  // expected to read white as well.
  EXPECT_NEAR(MapOne(table, 1.0, 1.0f, white)[0], 65535.0f, 0.05f) << "the upper edge belongs to the overflow";
  EXPECT_NEAR(MapOne(table, 1.0, NAN, white)[0], 65535.0f, 0.05f);
}

TEST(Rgbe, PacksAndUnpacks) {
  using Bytes = std::array<uint8_t, 4>;
  struct Case {
    std::array<float, 3> rgb;
    Bytes packed;
  } cases[] = {
      {{1, 0, 0}, {128, 1, 1, 129}},          {{0, 0, 0}, {0, 0, 0, 0}},
      {{1e-33f, 5e-33f, 0}, {0, 0, 0, 0}},    {{65535, 32768, 1}, {255, 128, 1, 144}},
      {{-1, 0.5f, 0.25f}, {1, 128, 64, 128}},
  };
  for (const Case& c : cases) EXPECT_EQ(orv::PackRGBE(c.rgb[0], c.rgb[1], c.rgb[2]), c.packed);
  // An exponent byte of 0 unpacks to black whatever the mantissa bytes hold.
  EXPECT_EQ(orv::UnpackRGBE({200, 17, 3, 0}), (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(orv::UnpackRGBE({128, 1, 1, 129}), (std::array<float, 3>{1, 1.0f / 128, 1.0f / 128}));
  for (float v : {0.001f, 0.7f, 3.0f, 1234.5f, 65535.0f}) {
    const auto back = orv::UnpackRGBE(orv::PackRGBE(v, v / 3, v / 7));
    // The tolerance is v/256 for the smaller channel too, since the shared exponent gives all
    // three channels the same absolute step, set by the largest.
    EXPECT_NEAR(back[0], v, v / 256) << v;
    EXPECT_NEAR(back[1], v / 3, v / 256) << v;
  }
}

}  // namespace

namespace {

// Samples a float document may hold, in every channel position, among ordinary
// ones: whatever the operator, the result is finite and within black … white.
TEST(EveryOperator, NonFiniteZeroAndHugeSamplesEndFinite) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float special[] = {nan, inf, -inf, 0.0f, 1e30f};
  orv::RgbFloatImage source(40, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const float plain = std::exp2(0.3f * x - 0.2f * y);
      source(x, y) = vigra::RGBValue<float>(plain, 0.5f * plain, 0.25f * plain);
      // Every third pixel gets one special value in a channel chosen by x, so specials appear in
      // every channel position among ordinary neighbours.
      if ((x + y) % 3 == 0) source(x, y)[(x / 3) % 3] = special[(x + 2 * y) % 5];
    }
  // The first four pixels of row 0 hold a special value in all three channels at once.
  source(0, 0) = vigra::RGBValue<float>(nan);
  source(1, 0) = vigra::RGBValue<float>(inf);
  source(2, 0) = vigra::RGBValue<float>(1e30f);
  source(3, 0) = vigra::RGBValue<float>(0.0f);
  for (orv::OperatorKind kind :
       {orv::OperatorKind::Simplex, orv::OperatorKind::Receptor, orv::OperatorKind::Compressor})
    for (bool panorama : {false, true}) {
      orv::ToneMapSettings settings;
      settings.kind = kind;
      // All three pyramid flags are switched together, which the message calls "with poles".
      settings.pyramid = {panorama, panorama, panorama};
      orv::RgbFloatImage result;
      orv::ToneMapImage(result, source, settings);
      for (const auto& pixel : result)
        for (float v : pixel)
          ASSERT_TRUE(std::isfinite(v) && v >= 0.0f && v <= 1.0f)
              << v << " from " << orv::OperatorName(kind) << (panorama ? " with poles" : "");
    }
}

}  // namespace
