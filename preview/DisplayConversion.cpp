#include "preview/DisplayConversion.h"

#include <cmath>

namespace orv {

std::uint16_t DisplayLevel(double c, double low, double high) {
  if (!(c > low)) return 0;
  if (c >= high) return 65535;  // also every c > low when high ≤ low: no division by zero
  return static_cast<std::uint16_t>(std::floor((c - low) / (high - low) * 65535.0));
}

void ToDisplayLine(const float* rgb, int n, double low, double high, cmsHTRANSFORM transform,
                   std::vector<std::uint16_t>& scratch, unsigned char* out) {
  if (n <= 0) return;
  const std::size_t count = std::size_t(n) * 3;
  if (scratch.size() < 2 * count) scratch.resize(2 * count);
  std::uint16_t* levels = scratch.data();
  for (std::size_t i = 0; i < count; ++i) levels[i] = DisplayLevel(rgb[i], low, high);
  if (transform) {
    // The whole line in one call: Little CMS converts pixel by pixel either way.
    std::uint16_t* display = levels + count;
    cmsDoTransform(transform, levels, display, cmsUInt32Number(n));
    levels = display;
  }
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<unsigned char>(levels[i] >> 8);
}

}  // namespace orv
