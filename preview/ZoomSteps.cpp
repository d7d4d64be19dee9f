/*
 * Computes the fit scale of a picture in an area, steps a zoom to the nearest ladder value or fit
 * zoom in one direction, and snaps scales to whole numbers; comparisons allow the kSameStep
 * relative tolerance.
 */
#include "preview/ZoomSteps.h"

#include <algorithm>
#include <cmath>

namespace orv {
namespace {

// Zooms closer than this ratio are one step: 1 / (1 / 3) need not give 3 back exactly.
constexpr double kSameStep = 1e-9;

// visit(n) for the factors 1, 2, 3, 4, 6, 8, 12, 16, ... up to `limit`.
template <class Visit>
void ForEachLadderFactor(double limit, Visit visit) {
  visit(1.0);
  for (double power = 2; power <= limit; power *= 2) {
    visit(power);
    if (power * 1.5 <= limit) visit(power * 1.5);
  }
}

}  // namespace

double FitScale(int width, int height, int areaWidth, int areaHeight) {
  if (width <= 0 || height <= 0 || areaWidth <= 0 || areaHeight <= 0) return 1.0;
  if (width <= areaWidth && height <= areaHeight)
    return 1.0 / std::min({areaWidth / width, areaHeight / height, static_cast<int>(kMaxZoom)});
  // Ceiling division: 1000 × 500 in 300 × 300 gives max(4, 2) = 4.
  const auto reduction = [](long long size, long long area) { return (size + area - 1) / area; };
  return static_cast<double>(std::max(reduction(width, areaWidth), reduction(height, areaHeight)));
}

double StepZoom(double zoom, int direction, double fitZoom, double smallestZoom) {
  if (!(zoom > 0.0) || !std::isfinite(zoom)) return 1.0;
  if (!(fitZoom > 0.0) || !std::isfinite(fitZoom)) fitZoom = 1.0;
  fitZoom = std::min(fitZoom, kMaxZoom);
  // The lower of fit and the greater of 10 % and smallestZoom, so it never exceeds fit.
  const double lowest = std::max(std::min(fitZoom, kMinZoomOut), std::min(smallestZoom, fitZoom));
  double best = zoom;
  const auto consider = [&](double z) {
    if (z < lowest * (1 - kSameStep) || z > kMaxZoom * (1 + kSameStep)) return;
    const bool beyond = direction > 0 ? z > zoom * (1 + kSameStep) : direction < 0 && z < zoom * (1 - kSameStep);
    // best == zoom means no candidate yet; after that only one closer to zoom replaces it.
    const bool nearer = best == zoom || (direction > 0 ? z < best : z > best);
    if (beyond && nearer) best = z;
  };
  consider(fitZoom);
  // A limit of 1 / lowest lets the reductions 1 / n reach down to lowest.
  ForEachLadderFactor(std::max(kMaxZoom, 1.0 / lowest), [&](double n) {
    consider(n);
    consider(1.0 / n);
  });
  return best;
}

double ScaleOfZoom(double zoom) {
  const double scale = 1.0 / zoom;
  const double whole = std::round(scale);
  return std::abs(scale - whole) < kSameStep * whole ? whole : scale;
}

}  // namespace orv
