/*
 * End-to-end tests of ApplyCompressor on pyramids cut from the scenes in TestScenes. The tables
 * object is handed in by the caller; a run with the last argument true is an overview run and
 * rebuilds it, while runs with false reuse it as it stands, even when their pyramid has another
 * level count or when pole values were stored by hand. The tests check the built tables, recovery
 * of a smooth source when neither compression nor contrast acts, who writes the pole table, and
 * images only one sample wide.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "compressor/CompressorOperator.h"
#include "tests/compressor/TestScenes.h"

using orv::ApplyCompressor;
using orv::CompressorParameters;
using orv::CompressorTables;
using orv::testing::RegionList;
using orv::testing::WholeImage;

namespace {

// A smooth field without fine texture, spanning about 5 stops, so a solve with many sweeps can
// match it closely.
float SmoothField(int x, int y, int w, int h) {
  const double u = (x + 0.5) / w, v = (y + 0.5) / h;
  return float(3.0 * std::sin(2.5 * u + 0.5) * std::cos(1.7 * v) + 2.0 * u * v);
}

bool AllFinite(const vigra::BasicImage<float>& image) {
  return std::all_of(image.begin(), image.end(), [](float v) { return std::isfinite(v); });
}

}  // namespace

TEST(CompressorOperator, OverviewRunBuildsTheTablesForItsPyramid) {
  // 16 × 12 gives three pyramid levels, which the table sizes below depend on.
  const auto pyramid = WholeImage(16, 12, 0, orv::testing::RoomScene);  // 3 levels
  ASSERT_EQ(pyramid.size(), 3u);
  CompressorTables tables;
  vigra::BasicImage<float> output(16, 12);
  ApplyCompressor(output, pyramid, CompressorParameters{}, {0.25, 1024.0, 0.0}, tables, true);

  EXPECT_EQ(tables.levelCount, 3);
  EXPECT_EQ(tables.sweepCounts, (std::vector<std::int32_t>{5, 5, 5}));
  // The intensity table's axis runs from log2 0.25 = −2 to log2 1024 = 10, the source range passed
  // as the first two values.
  EXPECT_NEAR(tables.intensityFactorTable->GetXaxis()->GetXmin(), -2.0, 1e-9);
  EXPECT_NEAR(tables.intensityFactorTable->GetXaxis()->GetXmax(), 10.0, 1e-9);
  EXPECT_TRUE(AllFinite(output));
  EXPECT_GT(*std::max_element(output.begin(), output.end()), *std::min_element(output.begin(), output.end()));
}

TEST(CompressorOperator, WithoutCompressionAndContrastTheSourceComesBackUpToAConstant) {
  // D is then the divergence of the source itself, and the source is a fixed
  // point of every sweep: enough sweeps recover it up to an offset.
  const int w = 48, h = 32;
  const auto pyramid = WholeImage(w, h, 0, SmoothField);
  CompressorParameters parameters;
  parameters.compression = 0;
  parameters.contrast = 0;
  // A large smoothing value gives many sweeps, enough to converge on this grid.
  parameters.smoothing = 300;
  CompressorTables tables;
  vigra::BasicImage<float> output(w, h);
  ApplyCompressor(output, pyramid, parameters, {0.5, 8.0, 0.0}, tables, true);

  // The solve fixes the result only up to a constant, so the mean difference is taken first and
  // removed before the worst error is measured.
  double offset = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) offset += (output(x, y) - SmoothField(x, y, w, h)) / (w * h);
  double worst = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) worst = std::max(worst, std::abs(output(x, y) - offset - SmoothField(x, y, w, h)));
  EXPECT_LT(worst, 0.002) << "the field spans about 5 stops";
}

TEST(CompressorOperator, TablesForAnotherLevelCountAreClampedNotOverrun) {
  CompressorTables tables;
  vigra::BasicImage<float> small(16, 12);
  ApplyCompressor(small, WholeImage(16, 12, 0, orv::testing::RoomScene), CompressorParameters{}, {0.25, 1024.0, 0.0},
                  tables, true);
  ASSERT_EQ(tables.levelCount, 3);

  // 64 × 48 builds a pyramid with more levels than the tables were built for, 5 × 4 one with
  // fewer; neither run may read past the three-level tables.
  for (auto [w, h] : {std::pair{64, 48}, std::pair{5, 4}}) {
    SCOPED_TRACE(w);
    vigra::BasicImage<float> output(w, h);
    ApplyCompressor(output, WholeImage(w, h, 0, orv::testing::RoomScene), CompressorParameters{}, {0.25, 1024.0, 0.0},
                    tables, false);
    EXPECT_TRUE(AllFinite(output));
    EXPECT_EQ(tables.levelCount, 3) << "only an overview run rebuilds";
  }

  // Never built at all: factors 1, no sweeps.
  CompressorTables empty;
  vigra::BasicImage<float> output(16, 12);
  ApplyCompressor(output, WholeImage(16, 12, 0, orv::testing::RoomScene), CompressorParameters{}, {0.25, 1024.0, 0.0},
                  empty, false);
  // Default-constructed tables give no sweeps, so the output stays at the block start values, all
  // 0 here.
  EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](float v) { return v == 0.0f; }));
}

TEST(CompressorOperator, OnlyTheOverviewRunWritesPoleValuesAndTilesReadThem) {
  const int w = 40, h = 30;
  const std::uint32_t poles = OrvLevelImage::ZenithFlag | OrvLevelImage::NadirFlag;
  CompressorTables tables;
  // Set so that the later tile run, which also leaves it set, shows that only the overview run
  // writes pole values.
  tables.recomputePoles = true;
  vigra::BasicImage<float> whole(w, h);
  ApplyCompressor(whole, WholeImage(w, h, poles, SmoothField), CompressorParameters{}, {0.5, 8.0, 0.0}, tables, true);
  const orv::PoleTable overview = tables.poleTable;
  ASSERT_EQ(overview.LevelCount(), tables.sweepCounts.size());
  // The coarsest level's zenith entry at index 4 must have been written by the overview run.
  EXPECT_NE(overview.Zenith(overview.LevelCount() - 1, 4), 0.0);

  // A tile at the top edge, with recomputePoles still set by mistake.
  vigra::BasicImage<float> tile(12, 10);
  ApplyCompressor(tile, RegionList(w, h, w, h, 8, 0, 12, 10, poles, SmoothField), CompressorParameters{},
                  {0.5, 8.0, 0.0}, tables, false);
  for (std::size_t k = 0; k < overview.LevelCount(); ++k) {
    EXPECT_EQ(tables.poleTable[k].zenith, overview[k].zenith);
    EXPECT_EQ(tables.poleTable[k].nadir, overview[k].nadir);
  }

  // The tile's top row depends on the stored zenith values.
  for (std::size_t k = 0; k < overview.LevelCount(); ++k)
    for (std::size_t s = 0; s < overview[k].zenith.size(); ++s)
      tables.poleTable.Store(k, s, overview.Zenith(k, s) + 5.0, overview.Nadir(k, s));
  vigra::BasicImage<float> moved(12, 10);
  ApplyCompressor(moved, RegionList(w, h, w, h, 8, 0, 12, 10, poles, SmoothField), CompressorParameters{},
                  {0.5, 8.0, 0.0}, tables, false);
  // Column 5 of the tile's top row sits next to the zenith; raising every stored zenith by 5 must
  // lift that sample by more than 0.1.
  EXPECT_GT(moved(5, 0) - tile(5, 0), 0.1);
}

TEST(CompressorOperator, OneSampleWideImages) {
  for (auto [w, h] : {std::pair{1, 6}, std::pair{6, 1}, std::pair{1, 1}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    CompressorTables tables;
    vigra::BasicImage<float> output(w, h);
    // Preset to 9, so the all-zero check below shows the compressor wrote every sample.
    output = 9.0f;
    ApplyCompressor(output, WholeImage(w, h, 3, SmoothField), CompressorParameters{}, {0.5, 8.0, 0.0}, tables, true);
    // A block without a second sample along an axis keeps its start value.
    EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](float v) { return v == 0.0f; }));
  }
}
