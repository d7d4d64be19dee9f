#pragma once
// What the full-resolution read learns about the source, and the step that
// turns the sum of a pixel's three linear channel values into its log2
// luminance. Shared by the plug-in's read through the host and by the
// in-process mapping of a float image.
#include <cfloat>
#include <cmath>
#include <limits>

class OrvLevelImage;

namespace orv {

/// In linear units (65535 = white for 8 and 16 bits, 1.0 for 32 bits): the
/// smallest channel value above the smallest normal float, the largest finite
/// one, and 2 to the mean log2 luminance.
struct SourceStatistics {
  double minimum = 0.0;
  double maximum = 0.0;
  double logAverage = 0.0;
};

/// A linear float channel value as the mapping takes it: finite negative values
/// as 0 (a negative component would enter the colour ratio and saturate the pixel).
inline float LinearSample(float s) { return s < 0.0f && std::isfinite(s) ? 0.0f : s; }

/// The extremes of the channel values as the read meets them.
struct SampleExtremes {
  double minimum = FLT_MAX;
  double maximum = FLT_MIN;

  /// Notes g and returns what the pixel's sum takes: NaN counts as −Inf, so
  /// the log pass clamps the pixel to the minimum.
  float Take(float g) {
    if (std::isnan(g)) g = -std::numeric_limits<float>::infinity();
    if (g > FLT_MIN && g < minimum) minimum = g;
    if (g > maximum && g < FLT_MAX) maximum = g;
    return g;
  }
  /// Takes what another read of other samples met.
  void Merge(const SampleExtremes& other) {
    if (other.minimum < minimum) minimum = other.minimum;
    if (other.maximum > maximum) maximum = other.maximum;
  }
};

/// Replaces the channel sums in the finest level `level` (a whole-image level
/// of a pyramid) by L = sum / 3 clamped to minimum … maximum, stored as log2 L,
/// and returns the statistics. A source with nothing above the smallest normal
/// float counts as uniform at it; a uniform source gets it as minimum. NaN and
/// −Inf sums count as the minimum, +Inf as the maximum, so no non-finite value
/// enters the pyramid.
SourceStatistics SumsToLogLuminance(OrvLevelImage& level, SampleExtremes extremes);

}  // namespace orv
