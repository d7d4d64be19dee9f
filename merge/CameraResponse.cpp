/*
 * Turns camera codes into linear light through a 256-point log curve. Recover builds a weighted
 * least-squares system with one equation per usable sample, smoothness rows and a mid-grey anchor
 * taken from Srgb. It solves that system with NormalEquations and SolveCholesky, forces the curve
 * to rise, and rejects implausible spans. PowerTowardsSrgb and Raised reshape a curve about its
 * middle level, and Linear and Table read it back by interpolating the logs.
 */
#include "merge/CameraResponse.h"

#include <algorithm>
#include <cmath>

namespace orvmerge {

namespace {

double SrgbToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

// Solves the symmetric positive definite system m·x = b (m is n × n, row-major) in place; false when singular.
bool SolveCholesky(std::vector<double>& m, std::vector<double>& b, int n) {
  // Factors m into L·Lᵀ, writing L over m's lower triangle; a pivot not above 1e-12, NaN included,
  // counts as singular. The rows below a pivot are independent, so they go to threads only when
  // more than 256 remain.
  for (int j = 0; j < n; ++j) {
    double d = m[size_t(j) * n + j];
    for (int k = 0; k < j; ++k) d -= m[size_t(j) * n + k] * m[size_t(j) * n + k];
    if (!(d > 1e-12)) return false;
    d = std::sqrt(d);
    m[size_t(j) * n + j] = d;
#pragma omp parallel for schedule(static) if (n - j > 256)
    for (int i = j + 1; i < n; ++i) {
      double s = m[size_t(i) * n + j];
      const double* ri = &m[size_t(i) * n];
      const double* rj = &m[size_t(j) * n];
      for (int k = 0; k < j; ++k) s -= ri[k] * rj[k];
      m[size_t(i) * n + j] = s / d;
    }
  }
  for (int i = 0; i < n; ++i) {
    double s = b[i];
    for (int k = 0; k < i; ++k) s -= m[size_t(i) * n + k] * b[k];
    b[i] = s / m[size_t(i) * n + i];
  }
  // Back substitution with Lᵀ, read column by column from the lower triangle, leaves x in b.
  for (int i = n - 1; i >= 0; --i) {
    double s = b[i];
    for (int k = i + 1; k < n; ++k) s -= m[size_t(k) * n + i] * b[k];
    b[i] = s / m[size_t(i) * n + i];
  }
  return true;
}

// Accumulates one equation Σ coefficient·x[index] = rhs into the normal equations.
struct NormalEquations {
  explicit NormalEquations(int n) : n(n), m(size_t(n) * n, 0.0), b(n, 0.0) {}
  // Adds c·cᵀ to m and c·rhs to b, so each equation enters squared.
  void Add(std::initializer_list<std::pair<int, double>> terms, double rhs) {
    for (const auto& [i, ci] : terms) {
      b[i] += ci * rhs;
      for (const auto& [j, cj] : terms) m[size_t(i) * n + j] += ci * cj;
    }
  }
  int n;
  std::vector<double> m, b;
};

}  // namespace

// Code 0.5 gets 0.501 and code 0.1 gets 0.101; the 1e-3 keeps codes just inside the ends from
// counting for nothing.
double HatWeight(double code) {
  if (code <= 0.0 || code >= 0.985) return 0.0;
  return std::min(code, 1.0 - code) + 1e-3;
}

CameraResponse CameraResponse::Srgb() {
  CameraResponse response;
  response.logCurve_.resize(kLevels);
  // Clamping at 1e-7 before the log keeps code 0 finite.
  for (int k = 0; k < kLevels; ++k)
    response.logCurve_[k] = std::log(std::max(SrgbToLinear(double(k) / (kLevels - 1)), 1e-7));
  return response;
}

std::optional<CameraResponse> CameraResponse::Recover(const std::vector<std::vector<float>>& codes,
                                                      const std::vector<double>& logExposure, double smoothness) {
  const int samples = static_cast<int>(codes.size());
  const int n = kLevels + samples;
  NormalEquations equations(n);
  std::vector<int> seen(kLevels, 0);
  for (int j = 0; j < samples; ++j)
    for (size_t p = 0; p < codes[j].size(); ++p) {
      const float z = codes[j][p];
      if (z < 0) continue;
      const double w = HatWeight(z);
      if (w <= 0) continue;
      // Code 0.5 lands on 127.5 and rounds to level 128.
      const int level = std::clamp(static_cast<int>(std::lround(z * (kLevels - 1))), 0, kLevels - 1);
      ++seen[level];
      // Reads g(level) − x_j = ln exposure of frame p, where x_j at index kLevels + j is sample
      // j's unknown log light.
      equations.Add({{level, w}, {kLevels + j, -w}}, w * logExposure[p]);
    }
  // Enough levels seen to say something about the curve's shape.
  if (std::count_if(seen.begin(), seen.end(), [](int s) { return s > 0; }) < kLevels / 3) return std::nullopt;
  // The 0.05 floor keeps smoothing the ends, where the hat weight is almost 0.
  for (int k = 1; k + 1 < kLevels; ++k) {
    const double w = smoothness * HatWeight(double(k) / (kLevels - 1)) + smoothness * 0.05;
    equations.Add({{k - 1, w}, {k, -2 * w}, {k + 1, w}}, 0.0);
  }
  // The curve's scale: mid-grey where sRGB has it.
  const int middle = kLevels / 2;
  const CameraResponse srgb = Srgb();
  // Weight 100 pins level 128 and removes the freedom to add one constant to the curve and to
  // every x_j.
  equations.Add({{middle, 100.0}}, 100.0 * srgb.logCurve_[middle]);
  // The samples without any weight keep a tiny pull to 0, so the system stays definite.
  for (int j = 0; j < samples; ++j) equations.Add({{kLevels + j, 1e-4}}, 0.0);
  if (!SolveCholesky(equations.m, equations.b, n)) return std::nullopt;

  CameraResponse response;
  // Only the curve is kept; the sample unknowns are dropped.
  response.logCurve_.assign(equations.b.begin(), equations.b.begin() + kLevels);
  // A camera's curve only rises; noise in the fit must not fold it.
  for (int k = middle + 1; k < kLevels; ++k)
    response.logCurve_[k] = std::max(response.logCurve_[k], response.logCurve_[k - 1] + 1e-4);
  // Starting beside the anchored middle, neither pass moves it.
  for (int k = middle - 1; k >= 0; --k)
    response.logCurve_[k] = std::min(response.logCurve_[k], response.logCurve_[k + 1] - 1e-4);
  // A plausible camera spans some 2 to 14 stops between its codes 0.1 and 0.9.
  const double span = response.logCurve_[kLevels * 9 / 10] - response.logCurve_[kLevels / 10];
  if (!(span > 1.4 && span < 10.0)) return std::nullopt;
  return response;
}

double CameraResponse::PowerTowardsSrgb() const {
  const CameraResponse srgb = Srgb();
  double sw = 0, sg = 0, ss = 0, sgg = 0, sgs = 0;
  // This is the weighted least-squares slope of sRGB's log curve against this one over levels 12 …
  // 243. A flat curve has no variance and keeps power 1.
  for (int k = kLevels / 20; k <= kLevels * 19 / 20; ++k) {
    const double w = HatWeight(double(k) / (kLevels - 1)), g = logCurve_[k], s = srgb.logCurve_[k];
    sw += w, sg += w * g, ss += w * s, sgg += w * g * g, sgs += w * g * s;
  }
  const double variance = sgg - sg * sg / sw, covariance = sgs - sg * ss / sw;
  return variance > 0 ? covariance / variance : 1.0;
}

CameraResponse CameraResponse::Raised(double power) const {
  CameraResponse raised = *this;
  const int middle = kLevels / 2;
  // The middle level is the fixed point; with power 2, a level 0.5 below it moves to 1.0 below.
  for (double& g : raised.logCurve_) g = logCurve_[middle] + power * (g - logCurve_[middle]);
  return raised;
}

float CameraResponse::Linear(float code) const {
  const double position = std::clamp(double(code), 0.0, 1.0) * (kLevels - 1);
  // Capping k at 254 keeps k + 1 in range, so code 1 reads level 255 with f = 1.
  const int k = std::min(static_cast<int>(position), kLevels - 2);
  const double f = position - k;
  return static_cast<float>(std::exp(logCurve_[k] * (1 - f) + logCurve_[k + 1] * f));
}

std::vector<float> CameraResponse::Table(int codeMax) const {
  std::vector<float> table(size_t(codeMax) + 1);
  for (int c = 0; c <= codeMax; ++c) table[c] = Linear(float(c) / codeMax);
  // Code 0 is black, whatever the fit's lowest level says.
  table[0] = 0.0f;
  return table;
}

}  // namespace orvmerge
