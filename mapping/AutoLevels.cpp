#include "mapping/AutoLevels.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "TH1.h"

namespace orv {
namespace {

constexpr double kBlack = -8.0, kWhite = 0.0;

// The histogram as masses at positions: the underflow at the lower limit, each
// bin spread evenly over its width, the overflow at the upper limit. Counts
// that are negative or not finite count as none.
struct Masses {
  double low = 0.0, high = 0.0;  // axis limits
  std::vector<double> counts;    // underflow, bins 1 … n, overflow
  double total = 0.0;

  explicit Masses(const TH1& histogram) {
    const TAxis& axis = *histogram.GetXaxis();
    low = axis.GetXmin();
    high = axis.GetXmax();
    const int n = histogram.GetNbinsX();
    counts.resize(std::size_t(n) + 2);
    for (int i = 0; i <= n + 1; ++i) {
      const double c = histogram.GetBinContent(i);
      counts[std::size_t(i)] = std::isfinite(c) && c > 0.0 ? c : 0.0;
      total += counts[std::size_t(i)];
    }
  }
  int Bins() const { return int(counts.size()) - 2; }
  double Width() const { return (high - low) / Bins(); }
  bool Usable() const {
    return total > 0.0 && std::isfinite(total) && std::isfinite(low) && std::isfinite(high) && high > low;
  }

  // The x below which a share p of the samples lies.
  double Quantile(double p) const {
    const double wanted = std::clamp(p, 0.0, 1.0) * total;
    double below = counts.front();
    if (wanted <= below) return low;
    for (int i = 1; i <= Bins(); ++i) {
      const double c = counts[std::size_t(i)];
      if (c > 0.0 && below + c >= wanted) return low + Width() * (i - 1 + (wanted - below) / c);
      below += c;
    }
    return high;
  }

  // Sum of weight(x) over every sample, bins taken at their centres.
  template <class Weight>
  double Mean(const Weight& weight) const {
    double sum = counts.front() * weight(low) + counts.back() * weight(high);
    for (int i = 1; i <= Bins(); ++i)
      if (counts[std::size_t(i)] > 0.0) sum += counts[std::size_t(i)] * weight(low + Width() * (i - 0.5));
    return sum / total;
  }
};

double SrgbEncode(double linear) {
  if (linear <= 0.0031308) return 12.92 * std::max(linear, 0.0);
  return 1.055 * std::pow(std::min(linear, 1.0), 1.0 / 2.4) - 0.055;
}

// The display value of a curve output, as the post-processing scales it.
double DisplayValue(double y) {
  const double f = (std::exp2(std::clamp(y, kBlack, kWhite)) - 0.00390625) / 0.99609375;
  return SrgbEncode(f);
}

double MeanValue(const Masses& masses, const Curve& curve) {
  if (curve.points.empty()) return 0.0;
  const auto y = curve.Evaluator();
  const double x0 = curve.points.front().x, x1 = curve.points.back().x;
  const double y0 = curve.points.front().y, y1 = curve.points.back().y;
  return masses.Mean([&](double x) { return DisplayValue(x <= x0 ? y0 : x >= x1 ? y1 : y(x)); });
}

// The curve's points between (x0, black) and (x1, white) for bend a.
void SetBentPoints(Curve& curve, double x0, double x1, double a, int count) {
  count = std::max(count, 2);
  curve.points.resize(std::size_t(count));
  for (int k = 0; k < count; ++k) {
    const double t = double(k) / (count - 1);
    const double g = t / (a * (1.0 - t) + 1.0);
    curve.points[std::size_t(k)] = {x0 + (x1 - x0) * t, kBlack + (kWhite - kBlack) * g};
  }
  curve.points.front().x = x0;
  curve.points.back() = {x1, kWhite};
}

// A factor relative to a range end; an end at 0 has no ratio and keeps factor 1.
double Factor(double x, double end) { return end != 0.0 ? x / end : 1.0; }

}  // namespace

double PredictedMeanValue(const TH1& histogram, const PostProcessingParameters& parameters) {
  const Masses masses(histogram);
  return masses.Usable() ? MeanValue(masses, parameters.curve) : 0.0;
}

PostProcessingParameters AutoLevels(const TH1& histogram, const PostProcessingParameters& current,
                                    const AutoLevelsOptions& options) {
  const Masses masses(histogram);
  if (!masses.Usable()) return current;
  const double dataMin = masses.low, dataMax = masses.high;

  double x0 = masses.Quantile(options.blackQuantile);
  double x1 = masses.Quantile(options.whiteQuantile);
  // Too narrow a range would blow noise up to full contrast: widen it about
  // its middle, within the data.
  const double span = std::min(options.minimumSpan, dataMax - dataMin);
  if (!(x1 - x0 >= span)) {
    const double middle = std::clamp(0.5 * (x0 + x1), dataMin + 0.5 * span, dataMax - 0.5 * span);
    x0 = middle - 0.5 * span;
    x1 = middle + 0.5 * span;
  }
  PostProcessingParameters result = current;
  result.black = Factor(x0, dataMin);
  result.white = Factor(x1, dataMax);
  // What the factors give back is what the overview framing will place.
  x0 = result.black * dataMin;
  x1 = result.white * dataMax;
  if (!std::isfinite(result.black) || !std::isfinite(result.white) || !(x1 > x0)) return current;

  Curve& curve = result.curve;
  curve.Reframe(dataMin, curve.yMin, dataMax, curve.yMax);
  curve.Stretch(x0, curve.view.y1, x1, curve.view.y2);
  SetBentPoints(curve, x0, x1, 0.0, options.curvePoints);
  const double straightMean = MeanValue(masses, curve);
  const double target = std::clamp(straightMean, options.meanLow, options.meanHigh);
  // The mean falls as a grows: bisect for the target.
  double lowBend = options.bendMin, highBend = options.bendMax;
  if (target != straightMean) {
    (target < straightMean ? lowBend : highBend) = 0.0;
    for (int step = 0; step < 40; ++step) {
      const double a = 0.5 * (lowBend + highBend);
      SetBentPoints(curve, x0, x1, a, options.curvePoints);
      (MeanValue(masses, curve) > target ? lowBend : highBend) = a;
    }
  } else {
    lowBend = highBend = 0.0;
  }
  SetBentPoints(curve, x0, x1, 0.5 * (lowBend + highBend), options.curvePoints);
  return result;
}

}  // namespace orv
