#include "mapping/SourceStatistics.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "image/OrvLevelImage.h"
#include "mapping/Pyramid.h"

namespace orv {
namespace {

constexpr std::size_t kParallelSamples = std::size_t(1) << 16;

// A histogram of the luminance of every finite normal pixel by the top bits of
// its float: exponent and three mantissa bits, an eighth of a stop a bin.
constexpr int kMantissaBits = 3;
constexpr int kBins = 256 << kMantissaBits;
constexpr int kBinShift = 23 - kMantissaBits;

// kStopsBelowDarkest below the luminance under which a thousandth of the
// measurable pixels lie.
double LightFloor(OrvLevelImage& level, int width, int height) {
  std::vector<std::array<std::uint64_t, kBins>> counts(static_cast<std::size_t>(omp_get_max_threads()));
#pragma omp parallel num_threads(static_cast <int>(counts.size())) if (std::size_t(width) * height >= kParallelSamples)
  {
    auto& mine = counts[static_cast<std::size_t>(omp_get_thread_num())];
    mine.fill(0);
#pragma omp for schedule(static)
    for (int y = 0; y < height; ++y) {
      const float* row = LevelRow(level, y);
      for (int x = 0; x < width; ++x) {
        const float luminance = row[x] / 3.0f;
        if (!(luminance >= FLT_MIN && luminance <= FLT_MAX)) continue;
        std::uint32_t bits;
        std::memcpy(&bits, &luminance, sizeof bits);
        ++mine[bits >> kBinShift];
      }
    }
  }
  std::uint64_t total = 0;
  for (const auto& c : counts)
    for (std::uint64_t n : c) total += n;
  if (total == 0) return FLT_MIN;
  const std::uint64_t darkest = std::max<std::uint64_t>(1, total / 1000);
  std::uint64_t seen = 0;
  std::uint32_t bin = 0;
  for (; bin < kBins; ++bin) {
    for (const auto& c : counts) seen += c[bin];
    if (seen >= darkest) break;
  }
  const std::uint32_t edgeBits = bin << kBinShift;
  float edge;
  std::memcpy(&edge, &edgeBits, sizeof edge);
  return std::max(double(FLT_MIN), std::ldexp(double(edge), -kStopsBelowDarkest));
}

// Half-resolution means of the lit samples (NaN where a block has none).
std::vector<float> Pull(const std::vector<float>& fine, int width, int height, int coarseWidth, int coarseHeight) {
  std::vector<float> coarse(static_cast<std::size_t>(coarseWidth) * coarseHeight);
#pragma omp parallel for schedule(static) if (fine.size() >= kParallelSamples)
  for (int y = 0; y < coarseHeight; ++y)
    for (int x = 0; x < coarseWidth; ++x) {
      double sum = 0.0;
      int n = 0;
      for (int j = 2 * y; j < std::min(2 * y + 2, height); ++j)
        for (int i = 2 * x; i < std::min(2 * x + 2, width); ++i) {
          const float v = fine[static_cast<std::size_t>(j) * width + i];
          if (!std::isnan(v)) sum += v, ++n;
        }
      coarse[static_cast<std::size_t>(y) * coarseWidth + x] = n ? float(sum / n) : NAN;
    }
  return coarse;
}

// Bilinear value of a complete grid at the centre of fine sample (x, y).
float Push(const std::vector<float>& coarse, int coarseWidth, int coarseHeight, int x, int y) {
  const double cx = std::clamp((x + 0.5) / 2.0 - 0.5, 0.0, double(coarseWidth - 1));
  const double cy = std::clamp((y + 0.5) / 2.0 - 0.5, 0.0, double(coarseHeight - 1));
  const int x0 = int(cx), y0 = int(cy);
  const int x1 = std::min(x0 + 1, coarseWidth - 1), y1 = std::min(y0 + 1, coarseHeight - 1);
  const double fx = cx - x0, fy = cy - y0;
  const auto at = [&](int i, int j) { return double(coarse[static_cast<std::size_t>(j) * coarseWidth + i]); };
  return float((1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x1, y0)) + fy * ((1 - fx) * at(x0, y1) + fx * at(x1, y1)));
}

// Fills the NaN samples of the level from the lit ones around them: means of
// ever coarser blocks until every block has light, then bilinear back down,
// touching only the unlit samples. Needs at least one lit sample.
void FillUnlit(OrvLevelImage& level, int width, int height) {
  struct Grid {
    std::vector<float> values;
    int width, height;
  };
  std::vector<Grid> grids;
  grids.push_back({std::vector<float>(static_cast<std::size_t>(width) * height), width, height});
  for (int y = 0; y < height; ++y) std::copy_n(LevelRow(level, y), width, &grids[0].values[std::size_t(y) * width]);
  const auto hasHoles = [](const Grid& g) {
    return std::any_of(g.values.begin(), g.values.end(), [](float v) { return std::isnan(v); });
  };
  while (hasHoles(grids.back()) && (grids.back().width > 1 || grids.back().height > 1)) {
    const Grid& fine = grids.back();
    const int w = (fine.width + 1) / 2, h = (fine.height + 1) / 2;
    Grid coarse{Pull(fine.values, fine.width, fine.height, w, h), w, h};
    grids.push_back(std::move(coarse));
  }
  for (std::size_t k = grids.size() - 1; k-- > 0;) {
    Grid& fine = grids[k];
    const Grid& coarse = grids[k + 1];
#pragma omp parallel for schedule(static) if (fine.values.size() >= kParallelSamples)
    for (int y = 0; y < fine.height; ++y)
      for (int x = 0; x < fine.width; ++x) {
        float& v = fine.values[static_cast<std::size_t>(y) * fine.width + x];
        if (std::isnan(v)) v = Push(coarse.values, coarse.width, coarse.height, x, y);
      }
  }
  for (int y = 0; y < height; ++y) std::copy_n(&grids[0].values[std::size_t(y) * width], width, LevelRow(level, y));
}

}  // namespace

SourceStatistics SumsToLogLuminance(OrvLevelImage& level, SampleExtremes extremes) {
  const int width = level.SourceWidth(), height = level.SourceHeight();
  const double floor = LightFloor(level, width, height);
  if (extremes.minimum > extremes.maximum) extremes.minimum = extremes.maximum = FLT_MIN;
  if (extremes.maximum == extremes.minimum) extremes.minimum = FLT_MIN;
  extremes.minimum = std::min(std::max(extremes.minimum, floor), extremes.maximum);
  // The logarithms of a band of rows are taken side by side while the first
  // thread sums the band before it in row order (two buffers in turn), so the
  // log-average does not depend on the threads. Unlit samples are NaN there.
  constexpr int kBandRows = 64;
  const int bands = (height + kBandRows - 1) / kBandRows;
  const std::size_t bandSamples = static_cast<std::size_t>(width) * std::min(height, kBandRows);
  std::vector<double> stops(2 * bandSamples);
  double total = 0.0;
  std::size_t lit = 0;
#pragma omp parallel if (std::size_t(width) * height >= kParallelSamples)
  for (int band = 0; band <= bands; ++band) {
#pragma omp master
    if (band > 0) {
      const double* done = stops.data() + ((band - 1) % 2) * bandSamples;
      const std::size_t count = static_cast<std::size_t>(std::min(kBandRows, height - (band - 1) * kBandRows)) * width;
      for (std::size_t i = 0; i < count; ++i)
        if (!std::isnan(done[i])) total += done[i], ++lit;
    }
    if (band == bands) break;
    const int top = band * kBandRows, rows = std::min(kBandRows, height - top);
    double* buffer = stops.data() + (band % 2) * bandSamples;
#pragma omp for schedule(dynamic, 4)
    for (int j = 0; j < rows; ++j) {
      float* row = LevelRow(level, top + j);
      double* out = buffer + static_cast<std::size_t>(j) * width;
      for (int x = 0; x < width; ++x) {
        const double luminance = row[x] / 3.0;
        if (luminance >= floor && luminance <= FLT_MAX)
          out[x] = std::log2(std::clamp(luminance, extremes.minimum, extremes.maximum));
        else
          out[x] = NAN;
        row[x] = static_cast<float>(out[x]);
      }
    }
  }
  if (lit == 0) {
    level.FillValue(float(std::log2(FLT_MIN)));
    return {FLT_MIN, FLT_MIN, FLT_MIN, floor};
  }
  if (lit < std::size_t(width) * height) FillUnlit(level, width, height);
  return {extremes.minimum, extremes.maximum, std::exp2(total / double(lit)), floor};
}

}  // namespace orv
