#pragma once
// The step every render takes between the source and its tiles: one run of
// the operator over the overview fixes what all tiles share (the Compressor's
// tables, the tone curve's frame, and with Auto the curve itself), and the
// result binds the operator to those values. The final render, the in-process
// mapping and the GIMP bridge all take their tiles' mapping from here.
#include <vector>

#include "image/OrvLevelImage.h"
#include "mapping/Pyramid.h"
#include "mapping/SourceStatistics.h"
#include "mapping/ToneMapper.h"
#include "render/RenderParameters.h"

namespace orv {

/// `parameters`, or with `autoOperator` the parameters AutoParameters chooses
/// for this source (`image` is the size of the pyramid's finest level).
RenderParameters ResolveAuto(const RenderParameters& parameters, const std::vector<OrvLevelImage>& pyramid,
                             const SourceStatistics& statistics, GridSize image);

/// What the tiles of one render read, from every thread; nothing in it changes
/// once it is made. `pyramid` is the source's log2-luminance pyramid of an
/// image of size `image`, with its `statistics`; the overview is the image
/// reduced to fit `overviewLimit`. With `autoOperator` the parameters are
/// resolved by ResolveAuto first.
ToneMapper PrepareRender(const RenderParameters& parameters, const std::vector<OrvLevelImage>& pyramid,
                         const SourceStatistics& statistics, GridSize image, int overviewLimit = kOverviewLimit);

}  // namespace orv
