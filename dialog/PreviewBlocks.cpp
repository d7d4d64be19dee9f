/*
 * Counts how many finer pyramid levels a preview can afford, and maps a preview region block by
 * block. Each block builds its own slice of the region pyramid from the shared source pyramid, so
 * blocks can run in parallel.
 */
#include "dialog/PreviewBlocks.h"

#include "mapping/OperatorLevel.h"

namespace orv {

int FinerLevelsWithin(long long regionSamples, int halvings, long long budget) {
  int finer = 0;
  while (finer < halvings && (regionSamples << (2 * (finer + 1))) <= budget) ++finer;
  return finer;
}

bool MapRegion(const std::vector<OrvLevelImage>& pyramid, const PyramidOptions& options, const ToneMapper& mapper,
               const PreviewRegion& region, int finerLevels, vigra::BasicImage<float>& output,
               const std::atomic<bool>* stop) {
  return ForEachBlock(
      output.width(), output.height(),
      [&](int x, int y, int w, int h) {
        std::vector<OrvLevelImage> levels;
        // A block's origin on the level is the region's origin plus the block's offset in the
        // region.
        PrepareRegion(levels, pyramid, options, region.levelSize, {region.origin.x + x, region.origin.y + y}, {w, h});
        if (finerLevels != kEveryFinerLevel) DropFinerLevels(levels, finerLevels);
        FillRegion(levels, pyramid);
        vigra::BasicImage<float> block(w, h);
        mapper.apply(block, levels);
        // The block's rows are copied into the output at the block's place.
        for (int j = 0; j < h; ++j) std::copy_n(&block(0, j), w, &output(x, y + j));
      },
      stop);
}

}  // namespace orv
