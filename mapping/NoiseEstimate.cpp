#include "mapping/NoiseEstimate.h"

#include <algorithm>
#include <cmath>

namespace orv {
namespace {

constexpr int kBlock = 8;
// A bin needs this many blocks before its quantile means anything.
constexpr int kMinimumBlocks = 6;
// The quantile of block deviations that stands for the flat regions, and the
// ratio that quantile bears to the true deviation on pure noise (64 residuals
// per block spread the block estimates by about 10 %).
constexpr double kFlatQuantile = 0.2;
constexpr double kQuantileBias = 0.91;
// Residual deviation over sample deviation: √(1 + 4/16).
const double kResidualGain = std::sqrt(1.25);

struct Block {
  double mean;
  double deviation;
};

}  // namespace

double NoiseProfile::At(double h) const {
  if (sigma.empty()) return 0.0;
  const double position = (h - start) / step - 0.5;
  if (!(position > 0.0)) return sigma.front();
  const std::size_t i = std::size_t(position);
  if (i + 1 >= sigma.size()) return sigma.back();
  const double t = position - double(i);
  return sigma[i] + t * (sigma[i + 1] - sigma[i]);
}

double NoiseProfile::Typical() const {
  double sum = 0.0, count = 0.0;
  for (std::size_t i = 0; i < sigma.size(); ++i) {
    sum += sigma[i] * blocks[i];
    count += blocks[i];
  }
  return count > 0.0 ? sum / count : 0.0;
}

NoiseProfile EstimateNoise(const OrvLevelImage& level, int stride) {
  NoiseProfile profile;
  const int w = level.SourceWidth(), h = level.SourceHeight();
  if (level.Empty() || w < kBlock + 2 || h < kBlock + 2) return profile;
  stride = std::max(stride, 1);
  // Whole-image rows, sample 0 first (the level keeps side columns before it).
  const int left = -level.XMap()(0, 0), top = level.YMap()(0, 0);
  const auto row = [&](int y) { return level.Row(y - top) + left; };

  std::vector<Block> blocks;
  const int across = (w - 2) / kBlock, down = (h - 2) / kBlock;
  blocks.reserve(std::size_t(across / stride + 1) * std::size_t(down / stride + 1));
  for (int by = 0; by < down; by += stride)
    for (int bx = 0; bx < across; bx += stride) {
      const int x0 = 1 + bx * kBlock, y0 = 1 + by * kBlock;
      double sum = 0.0, squares = 0.0;
      for (int y = y0; y < y0 + kBlock; ++y) {
        const float* up = row(y - 1);
        const float* r = row(y);
        const float* below = row(y + 1);
        for (int x = x0; x < x0 + kBlock; ++x) {
          const double residual = r[x] - 0.25 * (double(r[x - 1]) + r[x + 1] + up[x] + below[x]);
          sum += r[x];
          squares += residual * residual;
        }
      }
      const double n = kBlock * kBlock;
      blocks.push_back({sum / n, std::sqrt(squares / n) / kResidualGain});
    }
  if (blocks.empty()) return profile;

  const auto [low, high] =
      std::minmax_element(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.mean < b.mean; });
  profile.start = std::floor(low->mean);
  const std::size_t bins = std::size_t(std::floor(high->mean) - profile.start) + 1;
  std::vector<std::vector<double>> deviations(bins);
  for (const Block& b : blocks) deviations[std::size_t(b.mean - profile.start)].push_back(b.deviation);

  profile.sigma.assign(bins, -1.0);
  profile.blocks.assign(bins, 0);
  bool measured = false;
  for (std::size_t i = 0; i < bins; ++i) {
    std::vector<double>& d = deviations[i];
    profile.blocks[i] = int(d.size());
    if (int(d.size()) < kMinimumBlocks) continue;
    auto q = d.begin() + std::ptrdiff_t(kFlatQuantile * double(d.size() - 1));
    std::nth_element(d.begin(), q, d.end());
    profile.sigma[i] = *q / kQuantileBias;
    measured = true;
  }
  if (!measured) {
    profile.sigma.clear();
    profile.blocks.clear();
    return profile;
  }
  // Sparse bins take the nearest measured bin's value, the darker one on a tie.
  const std::vector<double> known = profile.sigma;
  for (std::size_t i = 0; i < bins; ++i) {
    if (known[i] >= 0.0) continue;
    for (std::size_t d = 1; d < bins; ++d) {
      if (i >= d && known[i - d] >= 0.0) {
        profile.sigma[i] = known[i - d];
        break;
      }
      if (i + d < bins && known[i + d] >= 0.0) {
        profile.sigma[i] = known[i + d];
        break;
      }
    }
  }
  return profile;
}

}  // namespace orv
