#include "render/AutoParameters.h"

#include <algorithm>
#include <cmath>

#include "image/Log2.h"

namespace orv {
namespace {

// Chosen with the quality index and the flat-region noise on real pictures.
// The growth stops, but never turns into a loss, where noise takes over a
// level: a loss on the fine levels made the middle ones a peak, which drew a
// wide halo round dark shapes against the sky and blurred the distance. A
// stronger growth or compression lifted the grain of flat regions.
constexpr double kContrast = 1.5;
constexpr double kNoiseShare = 0.02;
// Noise in stops tolerated before the contrast over luminance drops, and
// the stops of contrast given up per stop of noise above it.
constexpr double kToleratedNoise = 0.15;
constexpr double kNoiseSlope = 0.25;
// Below the default: large edges flattened harder came back as halos and
// haze once the levels stretched the result, whatever the scene's range.
constexpr double kCompression = 3.0;
// The levels stretch the compressed output, which leaves the Compressor's
// pictures a little less colourful than a global curve's.
constexpr double kCompressorSaturation = 1.2;

// Whole-image rows of a pyramid level, sample 0 first.
std::vector<float> LevelSamples(const OrvLevelImage& level) {
  const int w = level.SourceWidth(), h = level.SourceHeight();
  const int left = -level.XMap()(0, 0), top = level.YMap()(0, 0);
  std::vector<float> samples;
  samples.reserve(std::size_t(w) * std::size_t(h));
  for (int y = 0; y < h; ++y) {
    const float* row = level.Row(y - top) + left;
    samples.insert(samples.end(), row, row + w);
  }
  return samples;
}

double Quantile(std::vector<float>& samples, double p) {
  auto q = samples.begin() + std::ptrdiff_t(p * double(samples.size() - 1));
  std::nth_element(samples.begin(), q, samples.end());
  return *q;
}

// The frequency curve whose table gives level k the factor factors[k]: one
// point per bin centre, joined by straight segments.
void SetFrequencyFactors(CompressorParameters& p, const std::vector<double>& factors) {
  const int n = int(factors.size());
  Curve& curve = p.frequencyCurve;
  curve.points.clear();
  curve.linkage = Curve::kStraight;
  for (int k = 1; k < n; ++k) {
    const double v = 10.0 * (std::pow(factors[std::size_t(k)], 1.0 / k) - 1.0);
    curve.points.push_back({(k - 0.5) / n, std::clamp(v, p.kContrastMin, p.kContrastMax)});
  }
  if (curve.points.empty()) curve.points.push_back({0.5, p.contrast});
  curve.points.insert(curve.points.begin(), {0.0, curve.points.front().y});
  curve.points.push_back({1.0, curve.points.back().y});
}

// Lowers the contrast in stops where the noise exceeds `tolerated`, by the
// ratio's stops times `slope`, down to the curve's floor.
void SetIntensityCurve(CompressorParameters& p, const NoiseProfile& noise, double low, double high, double tolerated,
                       double slope) {
  Curve& curve = p.intensityCurve;
  curve.SetXRange(low, high);
  curve.points.clear();
  curve.linkage = Curve::kStraight;
  constexpr int kPoints = 17;
  for (int i = 0; i < kPoints; ++i) {
    const double h = low + (high - low) * i / (kPoints - 1);
    const double excess = std::log2(std::max(noise.At(h), 1e-9) / tolerated);
    curve.points.push_back({h, std::clamp(-slope * excess, curve.yMin, 0.0)});
  }
}

}  // namespace

SceneRange MeasureScene(const std::vector<OrvLevelImage>& pyramid) {
  SceneRange range;
  if (pyramid.empty()) return range;
  std::size_t chosen = 0;
  for (std::size_t k = 0; k < pyramid.size(); ++k)
    if (double(pyramid[k].SourceWidth()) * pyramid[k].SourceHeight() <= 65536.0) chosen = k;
  std::vector<float> samples = LevelSamples(pyramid[chosen]);
  if (samples.empty()) return range;
  double sum = 0.0;
  for (float s : samples) sum += s;
  range.mean = sum / double(samples.size());
  range.low = Quantile(samples, 0.005);
  range.high = Quantile(samples, 0.995);
  return range;
}

std::vector<double> NoiseAwareFactors(const std::vector<OrvLevelImage>& pyramid, const NoiseProfile& noise) {
  const int n = int(pyramid.size());
  const double growth = 1.0 + kContrast / 10.0;
  const double sigma = noise.Typical();
  std::vector<double> factors;
  double factor = 1.0;
  for (int k = 0; k < n; ++k) {
    // White noise halves with every coarser level; its mean gradient
    // (central differences) is √π σ.
    const double noiseGradient = std::sqrt(M_PI) * sigma * std::ldexp(1.0, -(n - 1 - k));
    const double signal = pyramid[std::size_t(k)].MeanGradient();
    const double share = signal > 0.0 ? noiseGradient / signal : 1.0;
    // Each level grows by the contrast's step while its gradients are mostly
    // scene, and keeps the level before's factor as noise takes them over.
    const double weight = 1.0 / (1.0 + std::pow(share / kNoiseShare, 2.0));
    if (k > 0) factor *= std::pow(growth, weight);
    factors.push_back(factor);
  }
  return factors;
}

RenderParameters AutoParameters(const RenderParameters& current, const std::vector<OrvLevelImage>& pyramid,
                                const SourceStatistics& statistics, const NoiseProfile& noise) {
  RenderParameters chosen = current;
  chosen.autoLevels = true;

  switch (current.kind) {
    case OperatorKind::Compressor: {
      CompressorParameters& p = chosen.compressor;
      p.contrastCollapsed = false;
      p.compression = kCompression;
      SetFrequencyFactors(p, NoiseAwareFactors(pyramid, noise));
      if (statistics.minimum > 0.0 && statistics.maximum > statistics.minimum)
        SetIntensityCurve(p, noise, Stops(statistics.minimum), Stops(statistics.maximum), kToleratedNoise, kNoiseSlope);
      chosen.post.saturation = kCompressorSaturation;
      break;
    }
    case OperatorKind::Receptor:
    case OperatorKind::Simplex:
      // Their defaults held up on every picture tried; a global curve lifts
      // no noise the levels would not, so only the levels are chosen.
      break;
  }
  return chosen;
}

}  // namespace orv
