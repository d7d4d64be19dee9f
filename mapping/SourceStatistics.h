#pragma once

namespace orv {

/// What the full-resolution read learns about the source, in linear units
/// (65535 = white for 8 and 16 bits, 1.0 for 32 bits): the smallest channel
/// value above the smallest normal float, the largest finite one, and 2 to the
/// mean log2 luminance.
struct SourceStatistics {
  double minimum = 0.0;
  double maximum = 0.0;
  double logAverage = 0.0;
};

}  // namespace orv
