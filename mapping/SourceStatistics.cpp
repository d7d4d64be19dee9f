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
  // The logarithms of a band of rows are taken side by side while the first
  // thread sums the band before it in row order (two buffers in turn), so the
  // log-average does not depend on the threads.
  constexpr int kBandRows = 64;
  const int bands = (height + kBandRows - 1) / kBandRows;
  const std::size_t bandSamples = static_cast<std::size_t>(width) * std::min(height, kBandRows);
  std::vector<double> stops(2 * bandSamples);
  double total = 0.0;
#pragma omp parallel if (std::size_t(width) * height >= (1 << 16))
  for (int band = 0; band <= bands; ++band) {
#pragma omp master
    if (band > 0) {
      const double* done = stops.data() + ((band - 1) % 2) * bandSamples;
      const std::size_t count = static_cast<std::size_t>(std::min(kBandRows, height - (band - 1) * kBandRows)) * width;
      for (std::size_t i = 0; i < count; ++i) total += done[i];
    }
    if (band == bands) break;
    const int top = band * kBandRows, rows = std::min(kBandRows, height - top);
    double* buffer = stops.data() + (band % 2) * bandSamples;
#pragma omp for schedule(dynamic, 4)
    for (int j = 0; j < rows; ++j) {
      float* row = LevelRow(level, top + j);
      double* out = buffer + static_cast<std::size_t>(j) * width;
      for (int x = 0; x < width; ++x) {
        double luminance = row[x] / 3.0;
        if (luminance > extremes.maximum) luminance = extremes.maximum;
        if (!(luminance >= extremes.minimum)) luminance = extremes.minimum;  // also NaN (+Inf and −Inf met)
        out[x] = std::log2(luminance);
        row[x] = static_cast<float>(out[x]);
      }
    }
  }
  return {extremes.minimum, extremes.maximum, std::exp2(total / (double(width) * height))};
}

}  // namespace orv
