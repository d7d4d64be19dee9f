// The preview refined off the toolkit's thread, without a display: the
// picture a job hands over is the one mapped at once, a dropped job never
// lands, a failure reaches the caller, and ending the dialog with a job in
// flight waits for it. Runs under the thread sanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "compressor/CompressorOperator.h"
#include "dialog/PreviewRefinement.h"
#include "mapping/Pyramid.h"

namespace {

struct Scene {
  Scene() {
    vigra::BasicImage<float> log2(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        log2(x, y) = float(8.0 * std::sin(x * 0.05) * std::cos(y * 0.031) + ((x / 40 + y / 30) % 2) * 3.0);
    pyramid = orv::BuildPyramid(log2, options);
    statistics.minimum = -11.0;
    statistics.maximum = 11.0;
    // The overview run builds the Compressor's tables, as the dialog's does.
    const orv::GridSize overview = orv::OverviewGrid({kWidth, kHeight}, orv::kOverviewLimit);
    std::vector<OrvLevelImage> levels = orv::CutRegion(pyramid, options, overview, {0, 0}, overview);
    vigra::BasicImage<float> output(overview.width, overview.height);
    orv::ApplyCompressor(output, levels, parameters, statistics, tables, true);
  }
  orv::ToneMapper Compressor() const {
    orv::ToneMapper mapper;
    mapper.apply = [this, tables = std::make_shared<orv::CompressorTables>(tables)](
                       vigra::BasicImage<float>& output, const std::vector<OrvLevelImage>& levels) {
      orv::ApplyCompressor(output, levels, parameters, statistics, *tables, false);
    };
    mapper.readsFinerLevels = true;
    return mapper;
  }
  // A region at 1:4 and its picture mapped at once.
  orv::PreviewRegion Region(int x) const { return {{(kWidth + 3) / 4, (kHeight + 3) / 4}, {x, 10}, {150, 100}}; }
  vigra::BasicImage<float> AtOnce(const orv::PreviewRegion& region, int finerLevels = orv::kEveryFinerLevel) const {
    vigra::BasicImage<float> output(region.size.width, region.size.height);
    orv::MapRegion(pyramid, options, Compressor(), region, finerLevels, output);
    return output;
  }

  static constexpr int kWidth = 1000, kHeight = 640;
  orv::PyramidOptions options;
  orv::SourceStatistics statistics;
  orv::CompressorParameters parameters;
  orv::CompressorTables tables;
  std::vector<OrvLevelImage> pyramid;
};

bool Same(const vigra::BasicImage<float>& a, const vigra::BasicImage<float>& b) {
  return a.width() == b.width() && a.height() == b.height() && std::equal(a.begin(), a.end(), b.begin());
}

TEST(PreviewRefinement, HandsOverTheFaithfulPictureOfTheLastRegionOnly) {
  const Scene scene;
  const vigra::BasicImage<float> left = scene.AtOnce(scene.Region(0)), right = scene.AtOnce(scene.Region(90));
  ASSERT_FALSE(Same(left, right));
  EXPECT_FALSE(Same(left, scene.AtOnce(scene.Region(0), 0))) << "without its finer levels only an approximation";

  orv::PreviewRefinement refinement;
  vigra::BasicImage<float> shown;
  EXPECT_FALSE(refinement.Take(shown)) << "nothing started";
  refinement.Start(scene.pyramid, scene.options, scene.Compressor(), scene.Region(90));
  refinement.Start(scene.pyramid, scene.options, scene.Compressor(), scene.Region(0));  // the first one dropped
  EXPECT_TRUE(refinement.Pending());
  refinement.Wait();
  ASSERT_TRUE(refinement.Take(shown));
  EXPECT_TRUE(Same(shown, left));
  EXPECT_FALSE(refinement.Pending());
  EXPECT_FALSE(refinement.Take(shown)) << "handed over once";

  refinement.Start(scene.pyramid, scene.options, scene.Compressor(), scene.Region(90));
  refinement.Drop();
  EXPECT_FALSE(refinement.Pending());
  refinement.Wait();
  EXPECT_FALSE(refinement.Take(shown)) << "a dropped job never lands";
  // Ends with a job in flight: the destructor stops and joins it.
  refinement.Start(scene.pyramid, scene.options, scene.Compressor(), scene.Region(0));
}

TEST(PreviewRefinement, AFailureReachesWhoTakesThePicture) {
  const Scene scene;
  orv::ToneMapper failing;
  failing.apply = [](vigra::BasicImage<float>&, const std::vector<OrvLevelImage>&) {
    throw std::runtime_error("out of memory");
  };
  orv::PreviewRefinement refinement;
  refinement.Start(scene.pyramid, scene.options, failing, scene.Region(0));
  refinement.Wait();
  vigra::BasicImage<float> shown;
  EXPECT_THROW(refinement.Take(shown), std::runtime_error);
  EXPECT_FALSE(refinement.Pending());
}

}  // namespace
