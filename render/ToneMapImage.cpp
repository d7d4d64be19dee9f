/*
 * Tone-maps a whole RGB image in memory: it builds the log2-luminance pyramid of the source,
 * prepares one shared ToneMapper, then maps tiles in parallel. Each tile cuts its own pyramid
 * region, runs the operator, and applies curve and saturation against the source's linear samples;
 * the results are divided by 65535 into dst.
 */
#include "render/ToneMapImage.h"

#include <omp.h>

#include <vector>

#include "mapping/SourceStatistics.h"
#include "mapping/TileGrid.h"
#include "mapping/ToneCurve.h"
#include "render/RenderPlan.h"

namespace orv {
namespace {

// The pyramid of the source's log2 luminance, and its statistics.
std::vector<OrvLevelImage> SourcePyramid(const RgbFloatImage& src, const PyramidOptions& options,
                                         SourceStatistics& statistics) {
  std::vector<OrvLevelImage> pyramid;
  LayOutPyramid(pyramid, {int(src.width()), int(src.height())}, options);
  OrvLevelImage& finest = FinestLevel(pyramid);
  // Zeroed because the loop below adds the three channels into each sample.
  finest.FillValue(0.0f);
  SampleExtremes extremes;
  // Channel by channel, as the read through the host sums them.
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < src.height(); ++y) {
      float* sums = LevelRow(finest, y);
      // Every linear sample passes through extremes, which SumsToLogLuminance then uses with the
      // summed rows.
      for (int x = 0; x < src.width(); ++x) sums[x] += extremes.Take(LinearSample(src(x, y)[k]));
    }
  statistics = SumsToLogLuminance(finest, extremes);
  // The coarser levels are built only once the finest holds log luminance.
  CompletePyramid(pyramid, options);
  return pyramid;
}

}  // namespace

void ToneMapImage(RgbFloatImage& dst, const RgbFloatImage& src, const ToneMapSettings& settings) {
  dst.resize(src.width(), src.height());
  // dst is resized first, so an empty source gives an empty result.
  if (src.width() == 0 || src.height() == 0) return;
  const PyramidOptions& options = settings.pyramid;
  SourceStatistics statistics;
  const std::vector<OrvLevelImage> pyramid = SourcePyramid(src, options, statistics);
  const GridSize image{int(src.width()), int(src.height())};
  const ToneMapper mapper = PrepareRender(settings, pyramid, statistics, image);

  const TileGrid grid{image.width, image.height};
  const int threads = settings.threads > 0 ? settings.threads : omp_get_max_threads();
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
  for (int index = 0; index < grid.Count(); ++index) {
    const GridPoint origin{grid.TileX(index), grid.TileY(index)};
    const GridSize tile{grid.TileWidth(origin.x), grid.TileHeight(origin.y)};
    vigra::BasicImage<float> mapped(tile.width, tile.height);
    mapper.apply(mapped, CutRegion(pyramid, options, image, origin, tile));
    // One row of interleaved RGB per buffer, reused for every row of the tile.
    std::vector<float> source(3 * std::size_t(tile.width)), rgb(source.size());
    for (int j = 0; j < tile.height; ++j) {
      const vigra::RGBValue<float>* row = &src(origin.x, origin.y + j);
      for (int i = 0; i < tile.width; ++i)
        for (int k = 0; k < 3; ++k) source[3 * std::size_t(i) + k] = LinearSample(row[i][k]);
      // Row j of mapped is the operator's output for this row of the source.
      MapToOutput(*mapper.curveTable, mapper.saturation, &mapped(0, j), source.data(), rgb.data(), tile.width,
                  mapper.lightFloor);
      vigra::RGBValue<float>* out = &dst(origin.x, origin.y + j);
      for (int i = 0; i < tile.width; ++i)
        for (int k = 0; k < 3; ++k) out[i][k] = rgb[3 * std::size_t(i) + k] / 65535.0f;
    }
  }
}

}  // namespace orv
