#include "dialog/OverviewController.h"

#include <algorithm>
#include <vector>

#include "dialog/OrvRunContext.h"
#include "host/HostRecord.h"
#include "host/PixelTransfer.h"
#include "mapping/Pyramid.h"
#include "mapping/ToneMapImage.h"

namespace orv {
void ReadSource(OrvRunContext& context) {
  const OrvRect32 rect = FilterRect();
  OrvMappingStage& stage = context.Stage();
  stage.BuildPyramid(rect.right - rect.left, rect.bottom - rect.top);
  if (!stage.FinestLevel().Empty()) ReadChannelLevel(stage);
  context.Operators().SetSourceStatistics(stage.Statistics());
}

OverviewSize ChooseOverviewSize(int width, int height, int navigatorInnerSize) {
  const GridSize size = orv::OverviewGrid(GridSize{width, height}, navigatorInnerSize);
  return {size.width, size.height};
}

void AnalyseOverview(OrvRunContext& context) {
  const OrvMappingStage& stage = context.Stage();
  if (stage.Levels().empty() || stage.Levels().back().Empty()) return;
  const OrvLevelImage& finest = stage.Levels().back();
  // The overview fits the navigator's inner size, 215 × 130 less a 2-pixel frame.
  const GridSize size = orv::OverviewGrid(GridSize{finest.SourceWidth(), finest.SourceHeight()}, kOverviewLimit);
  std::vector<OrvLevelImage> levels;
  stage.PrepareRegion(levels, size, {0, 0}, size);
  stage.FillRegion(levels);
  vigra::BasicImage<float> output(size.width, size.height);
  context.Operators().ApplyOverview(output, levels, stage.BorderMode() != 0);
}

void RenderOverview(OrvRunContext& context) { context.Operators().RebuildCurveTable(); }

}  // namespace orv
