#pragma once
// How much sensor noise the source carries, as a function of its log2
// luminance: the noise a tone mapper must not lift into grain. Noise in a
// log-luminance image grows towards the shadows (a small linear error is a
// large ratio there), so one figure for the whole picture would not do.
//
// The finest level is cut into 8 × 8 blocks. In each, the residual of every
// sample against the mean of its four neighbours removes any linear slope;
// for white noise of deviation σ its deviation is σ · √(5/4). Blocks are
// sorted into one-stop bins by their mean; a low quantile of the block
// deviations in a bin stands for its flat regions, where only noise varies.
#include <vector>

#include "image/OrvLevelImage.h"

namespace orv {

struct NoiseProfile {
  /// Log2 luminance of the lower edge of bin 0; bins are `step` stops wide.
  double start = 0.0;
  double step = 1.0;
  /// Noise deviation in stops per bin, filled from the nearest measured bin
  /// where a bin holds too few blocks; empty when nothing could be measured.
  std::vector<double> sigma;
  /// Blocks per bin: how much of the picture lies at that luminance.
  std::vector<int> blocks;

  bool Empty() const { return sigma.empty(); }
  /// The deviation at log2 luminance `h`, linear between bin centres and
  /// constant beyond the outer ones; 0 for an empty profile.
  double At(double h) const;
  /// The deviation averaged over the picture's area.
  double Typical() const;
};

/// The noise of a whole-image level of log2 luminance (a pyramid's finest
/// level). Only every `stride`-th block row and column is read, which bounds
/// the cost on large images; a level smaller than a block gives an empty profile.
NoiseProfile EstimateNoise(const OrvLevelImage& level, int stride = 1);

}  // namespace orv
