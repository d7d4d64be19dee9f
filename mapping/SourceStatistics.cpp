#include "mapping/SourceStatistics.h"

#include "image/OrvLevelImage.h"
#include "mapping/Pyramid.h"

namespace orv {

SourceStatistics SumsToLogLuminance(OrvLevelImage& level, SampleExtremes extremes) {
  if (extremes.minimum > extremes.maximum) extremes.minimum = extremes.maximum = FLT_MIN;
  if (extremes.maximum == extremes.minimum) extremes.minimum = FLT_MIN;
  const int width = level.SourceWidth(), height = level.SourceHeight();
  double total = 0.0;
  for (int y = 0; y < height; ++y) {
    float* row = LevelRow(level, y);
    for (int x = 0; x < width; ++x) {
      double luminance = row[x] / 3.0;
      if (luminance > extremes.maximum) luminance = extremes.maximum;
      if (!(luminance >= extremes.minimum)) luminance = extremes.minimum;  // also NaN (+Inf and −Inf met)
      const double stops = std::log2(luminance);
      row[x] = static_cast<float>(stops);
      total += stops;
    }
  }
  return {extremes.minimum, extremes.maximum, std::exp2(total / (double(width) * height))};
}

}  // namespace orv
