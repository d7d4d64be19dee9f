#pragma once
// Translation between two exposures of one scene, found on median-threshold
// bitmaps: each frame split at the same percentile of its own brightness is
// much the same picture whatever its exposure. Coarse to fine over a pyramid.
#include <cstdint>
#include <vector>

namespace orvmerge {

/// moving(x + dx, y + dy) shows what fixed(x, y) shows.
struct Shift {
  int dx = 0, dy = 0;
};

/// 8-bit grey pictures of equal size; `maxShift` bounds the search (pixels).
Shift AlignFrames(const std::vector<std::uint8_t>& fixed, const std::vector<std::uint8_t>& moving, int width,
                  int height, int maxShift);

}  // namespace orvmerge
