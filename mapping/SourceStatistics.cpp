#include "mapping/SourceStatistics.h"

#include <algorithm>
#include <vector>

#include "image/OrvLevelImage.h"
#include "mapping/Pyramid.h"

namespace orv {

SourceStatistics SumsToLogLuminance(OrvLevelImage& level, SampleExtremes extremes) {
  if (extremes.minimum > extremes.maximum) extremes.minimum = extremes.maximum = FLT_MIN;
  if (extremes.maximum == extremes.minimum) extremes.minimum = FLT_MIN;
  const int width = level.SourceWidth(), height = level.SourceHeight();
  // The logarithms of a band of rows are taken side by side; the total is then
  // summed in row order, so the log-average does not depend on the threads.
  constexpr int kBandRows = 64;
  std::vector<double> stops(static_cast<std::size_t>(width) * std::min(height, kBandRows));
  double total = 0.0;
  for (int top = 0; top < height; top += kBandRows) {
    const int rows = std::min(kBandRows, height - top);
#pragma omp parallel for schedule(static) if (rows * width >= (1 << 16))
    for (int j = 0; j < rows; ++j) {
      float* row = LevelRow(level, top + j);
      double* out = stops.data() + static_cast<std::size_t>(j) * width;
      for (int x = 0; x < width; ++x) {
        double luminance = row[x] / 3.0;
        if (luminance > extremes.maximum) luminance = extremes.maximum;
        if (!(luminance >= extremes.minimum)) luminance = extremes.minimum;  // also NaN (+Inf and −Inf met)
        out[x] = std::log2(luminance);
        row[x] = static_cast<float>(out[x]);
      }
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(rows) * width; ++i) total += stops[i];
  }
  return {extremes.minimum, extremes.maximum, std::exp2(total / (double(width) * height))};
}

}  // namespace orv
