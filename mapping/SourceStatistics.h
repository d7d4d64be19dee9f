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

/// In linear units (65535 = white for 8 and 16 bits, 1.0 for 32 bits), of the
/// samples that hold light: the smallest channel value (never below the floor),
/// the largest finite one, 2 to the mean log2 luminance, and the floor.
///
/// A pixel holds light when its luminance is finite, a normal float, and no
/// more than kStopsBelowDarkest stops below the darkest thousandth of the
/// picture's pixels. Anything else (zero, negative, NaN, infinite, denormal, or
/// a value no sensor or renderer measured beside the rest, such as a 1e-9 fill)
/// takes no part in the statistics: a letterbox, a render's empty background or
/// a few broken pixels do not change how the rest is mapped. Such pixels come
/// out black, +Inf white.
struct SourceStatistics {
  double minimum = 0.0;
  double maximum = 0.0;
  double logAverage = 0.0;
  double lightFloor = 0.0;
};

/// How far below the darkest thousandth of a picture a luminance still counts
/// as light: wider than any sensor's or merged bracket's shadows reach.
constexpr int kStopsBelowDarkest = 12;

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
/// and returns the statistics of the pixels that hold light. The others are
/// filled from their lit surroundings (a smooth pull-push fill), so no
/// non-finite value enters the pyramid and an unlit area neither stretches the
/// picture's range nor casts edges. A source with no light at all counts as
/// uniform at the smallest normal float.
SourceStatistics SumsToLogLuminance(OrvLevelImage& level, SampleExtremes extremes);

}  // namespace orv
