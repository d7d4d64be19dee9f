#include "render/ToneMapImage.h"

#include <omp.h>

#include <functional>
#include <memory>
#include <vector>

#include "compressor/CompressorOperator.h"
#include "host/Operators.h"
#include "mapping/SimplexOperator.h"
#include "mapping/SourceStatistics.h"
#include "mapping/TileGrid.h"
#include "mapping/ToneCurve.h"

namespace orv {

const char* OperatorName(OperatorKind kind) {
  const int index = static_cast<int>(kind);
  return index >= 0 && index < kOperatorCount ? kOperatorNames[index] : "";
}

namespace {

using Apply = std::function<void(vigra::BasicImage<float>&, const std::vector<OrvLevelImage>&, bool overview)>;

// The pyramid of the source's log2 luminance, and its statistics.
std::vector<OrvLevelImage> SourcePyramid(const RgbFloatImage& src, const PyramidOptions& options,
                                         SourceStatistics& statistics) {
  std::vector<OrvLevelImage> pyramid;
  LayOutPyramid(pyramid, {int(src.width()), int(src.height())}, options);
  OrvLevelImage& finest = FinestLevel(pyramid);
  finest.FillValue(0.0f);
  SampleExtremes extremes;
  // Channel by channel, as the read through the host sums them.
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < src.height(); ++y) {
      float* sums = LevelRow(finest, y);
      for (int x = 0; x < src.width(); ++x) sums[x] += extremes.Take(LinearSample(src(x, y)[k]));
    }
  statistics = SumsToLogLuminance(finest, extremes);
  CompletePyramid(pyramid, options);
  return pyramid;
}

}  // namespace

void ToneMapImage(RgbFloatImage& dst, const RgbFloatImage& src, const ToneMapSettings& settings) {
  dst.resize(src.width(), src.height());
  if (src.width() == 0 || src.height() == 0) return;
  const PyramidOptions& options = settings.pyramid;
  SourceStatistics statistics;
  const std::vector<OrvLevelImage> pyramid = SourcePyramid(src, options, statistics);
  const GridSize image{int(src.width()), int(src.height())};

  CompressorParameters compressor = settings.compressor;
  compressor.SetLuminanceRange(statistics.minimum, statistics.maximum);
  CompressorTables tables;
  Apply apply;
  switch (settings.kind) {
    case OperatorKind::Simplex:
      apply = [](auto& output, const auto& levels, bool) { ApplySimplex(output, levels); };
      break;
    case OperatorKind::Receptor:
      apply = [&](auto& output, const auto& levels, bool) {
        ApplyReceptor(output, levels, settings.receptor, statistics);
      };
      break;
    case OperatorKind::Compressor:
      apply = [&](auto& output, const auto& levels, bool overview) {
        ApplyCompressor(output, levels, compressor, statistics, tables, overview);
      };
      break;
  }

  // The overview fixes what every tile shares; the Compressor's pole values
  // are taken there when the panorama closes an edge.
  const GridSize size = OverviewGrid(image, kOverviewLimit);
  vigra::BasicImage<float> overview(size.width, size.height);
  tables.recomputePoles = options.BorderMode() != 0;
  apply(overview, CutRegion(pyramid, options, size, {0, 0}, size), true);
  tables.recomputePoles = false;
  PostProcessingParameters post = settings.post;
  const std::shared_ptr<const TH1D> curveTable = FrameToneCurve(post, overview);

  const TileGrid grid{image.width, image.height};
  const int threads = settings.threads > 0 ? settings.threads : omp_get_max_threads();
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
  for (int index = 0; index < grid.Count(); ++index) {
    const GridPoint origin{grid.TileX(index), grid.TileY(index)};
    const GridSize tile{grid.TileWidth(origin.x), grid.TileHeight(origin.y)};
    vigra::BasicImage<float> mapped(tile.width, tile.height);
    apply(mapped, CutRegion(pyramid, options, image, origin, tile), false);
    std::vector<float> source(3 * std::size_t(tile.width)), rgb(source.size());
    for (int j = 0; j < tile.height; ++j) {
      const vigra::RGBValue<float>* row = &src(origin.x, origin.y + j);
      for (int i = 0; i < tile.width; ++i)
        for (int k = 0; k < 3; ++k) source[3 * std::size_t(i) + k] = LinearSample(row[i][k]);
      MapToOutput(*curveTable, post.saturation, &mapped(0, j), source.data(), rgb.data(), tile.width);
      vigra::RGBValue<float>* out = &dst(origin.x, origin.y + j);
      for (int i = 0; i < tile.width; ++i)
        for (int k = 0; k < 3; ++k) out[i][k] = rgb[3 * std::size_t(i) + k] / 65535.0f;
    }
  }
}

}  // namespace orv
