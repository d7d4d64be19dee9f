#pragma once
// "Auto" for a whole picture: the operator's own parameters chosen from the
// source, before the levels are chosen from the overview as the Auto button
// does. The Compressor boosts fine pyramid levels most, and in the shadows the
// log luminance turns small sensor noise into large gradients; so its
// contrast over frequency stops growing where a level's gradients would be
// mostly noise (it never falls towards the fine levels: that drew halos), its
// contrast over luminance is lowered where the noise is large, and its
// compression is kept mild. The global operators keep their parameters: only
// their levels are chosen.
#include <vector>

#include "image/OrvLevelImage.h"
#include "mapping/NoiseEstimate.h"
#include "mapping/SourceStatistics.h"
#include "render/RenderParameters.h"

namespace orv {

/// The source's range and key, read off a coarse pyramid level.
struct SceneRange {
  /// Log2 luminance of the darkest and brightest 0.5 % (robust ends), and the mean.
  double low = 0.0;
  double high = 0.0;
  double mean = 0.0;
  double Stops() const { return high - low; }
};

/// The range of the level of `pyramid` closest to 256 × 256 samples.
SceneRange MeasureScene(const std::vector<OrvLevelImage>& pyramid);

/// Contrast factor per level, coarsest first, never falling towards the fine
/// levels: each grows less the more `noise` would make up its gradients.
std::vector<double> NoiseAwareFactors(const std::vector<OrvLevelImage>& pyramid, const NoiseProfile& noise);

/// `current` with the parameters of its operator, its saturation and Auto
/// levels chosen for this source. The panorama switches and the operator stay.
RenderParameters AutoParameters(const RenderParameters& current, const std::vector<OrvLevelImage>& pyramid,
                                const SourceStatistics& statistics, const NoiseProfile& noise);

}  // namespace orv
