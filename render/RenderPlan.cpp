/*
 * Turns requested parameters into a ToneMapper: it resolves Auto, runs the chosen operator once
 * over an overview-sized cut of the pyramid, frames the tone curve on that overview, and binds the
 * per-tile operator call to copies of the values it needs. The Compressor's tables are filled by
 * that single overview run and only read by tile calls, so PrepareRender must return before any
 * tile is mapped.
 */
#include "render/RenderPlan.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "compressor/CompressorOperator.h"
#include "mapping/AutoLevels.h"
#include "mapping/NoiseEstimate.h"
#include "mapping/SimplexOperator.h"
#include "mapping/ToneCurve.h"
#include "render/AutoParameters.h"

namespace orv {

namespace {

// Blocks the noise estimate reads at most: enough for every luminance bin of a
// large picture, few enough to keep its cost small beside the render.
constexpr double kNoiseBlocks = 100000.0;

// Reading every stride-th block in each direction divides the count by stride²: 8000 × 6000 pixels
// make 750000 blocks of 64, sqrt(7.5) rounds up to 3, leaving about 83000.
int NoiseStride(GridSize image) {
  const double blocks = double(image.width) * image.height / 64.0;
  return std::max(1, int(std::ceil(std::sqrt(blocks / kNoiseBlocks))));
}

}  // namespace

RenderParameters ResolveAuto(const RenderParameters& parameters, const std::vector<OrvLevelImage>& pyramid,
                             const SourceStatistics& statistics, GridSize image) {
  // Without Auto or without levels the parameters pass through and the noise estimate is skipped.
  if (!parameters.autoOperator || pyramid.empty()) return parameters;
  const NoiseProfile noise = EstimateNoise(FinestLevel(pyramid), NoiseStride(image));
  return AutoParameters(parameters, pyramid, statistics, noise);
}

ToneMapper PrepareRender(const RenderParameters& requested, const std::vector<OrvLevelImage>& pyramid,
                         const SourceStatistics& statistics, GridSize image, int overviewLimit) {
  const RenderParameters parameters = ResolveAuto(requested, pyramid, statistics, image);
  using Levels = std::vector<OrvLevelImage>;
  const GridSize size = OverviewGrid(image, overviewLimit);
  vigra::BasicImage<float> overview(size.width, size.height);
  const Levels overviewLevels = CutRegion(pyramid, parameters.pyramid, size, {0, 0}, size);

  ToneMapper mapper;
  switch (parameters.kind) {
    case OperatorKind::Simplex:
      mapper.apply = [](vigra::BasicImage<float>& output, const Levels& levels) { ApplySimplex(output, levels); };
      break;
    case OperatorKind::Receptor:
      // Captured by value, so the mapper does not depend on parameters or statistics staying
      // alive.
      mapper.apply = [receptor = parameters.receptor, statistics](vigra::BasicImage<float>& output,
                                                                  const Levels& levels) {
        ApplyReceptor(output, levels, receptor, statistics);
      };
      break;
    case OperatorKind::Compressor: {
      CompressorParameters compressor = parameters.compressor;
      compressor.SetLuminanceRange(statistics.minimum, statistics.maximum);
      // The overview fills the tables; the Compressor's pole values are taken
      // there when the panorama closes an edge. The tiles only read them.
      auto tables = std::make_shared<CompressorTables>();
      tables->recomputePoles = parameters.pyramid.BorderMode() != 0;
      ApplyCompressor(overview, overviewLevels, compressor, statistics, *tables, true);
      // Cleared before the tile closure is built, so no tile run rewrites the poles.
      tables->recomputePoles = false;
      mapper.apply = [compressor, statistics, tables](vigra::BasicImage<float>& output, const Levels& levels) {
        ApplyCompressor(output, levels, compressor, statistics, *tables, false);
      };
      break;
    }
  }
  // The Compressor has already run over the overview above; the others run now so the curve below
  // is framed on mapped values.
  if (parameters.kind != OperatorKind::Compressor) mapper.apply(overview, overviewLevels);

  PostProcessingParameters post = parameters.post;
  mapper.curveTable = FrameToneCurve(post, overview, parameters.autoLevels);
  mapper.saturation = post.saturation;
  // Everything the tiles read is now fixed in mapper.
  mapper.lightFloor = statistics.lightFloor;
  return mapper;
}

}  // namespace orv
