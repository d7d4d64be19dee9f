#pragma once

// Scenes as functions of level coordinates, and region level lists cut from
// their pyramids by the functions the render uses. Shared by the tests and the
// benchmark.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "image/OrvLevelImage.h"
#include "mapping/Pyramid.h"

namespace orv {
namespace testing {

/// value(x, y, w, h): log2 luminance at coordinates (x, y) of a w × h level.
using LevelFunction = std::function<float(int x, int y, int w, int h)>;

/// The w × h log2 image with sample (x, y) = value(x, y, w, h).
inline vigra::BasicImage<float> SceneImage(int w, int h, const LevelFunction& value) {
  vigra::BasicImage<float> image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image(x, y) = value(x, y, w, h);
  return image;
}

/// Pyramid options for a set of pole bits: panorama with them, plain without.
inline PyramidOptions OptionsFor(std::uint32_t poles) {
  return {poles != 0, (poles & OrvLevelImage::ZenithFlag) != 0, (poles & OrvLevelImage::NadirFlag) != 0};
}

/// The region level list, as the render cuts it, for destination grid
/// destW × destH, destination samples [x0, x0 + columns) × [y0, y0 + rows), of
/// the W × H scene `value`; `poles` are the pole bits of the border mode.
inline std::vector<OrvLevelImage> RegionList(int W, int H, int destW, int destH, int x0, int y0, int columns, int rows,
                                             std::uint32_t poles, const LevelFunction& value) {
  const PyramidOptions options = OptionsFor(poles);
  return CutRegion(BuildPyramid(SceneImage(W, H, value), options), options, {destW, destH}, {x0, y0}, {columns, rows});
}

/// A whole w × h level, one block, rows filled from `rows`
/// (row-major, w · h values) or with 0.
inline OrvLevelImage PlainLevel(int w, int h, const std::vector<float>& rows = {}, std::uint32_t flags = 0,
                                double zenith = 0, double nadir = 0, double meanGradient = 0) {
  // Margins as the stage gives them, clipped at the edges: the samples are
  // exactly the level, and the pole bits survive because the margin is cut short.
  const int mx = std::min(w, 10), my = std::min(h, 10);
  OrvLevelImage::Geometry g;
  g.destinationWidth = g.columnCount = g.sourceWidth = w;
  g.destinationHeight = g.rowCount = g.sourceHeight = h;
  g.marginBeforeX = -mx;
  g.marginBeforeY = -my;
  g.marginAfterX = mx;
  g.marginAfterY = my;
  g.flags = flags;
  g.zenithValue = zenith;
  g.nadirValue = nadir;
  g.meanGradient = meanGradient;
  OrvLevelImage level(g);
  level.FillValue(0.0f);
  if (!rows.empty())
    for (int y = 0; y < h; ++y)
      std::copy(rows.begin() + std::ptrdiff_t(y) * w, rows.begin() + std::ptrdiff_t(y + 1) * w, level.Row(y));
  return level;
}

/// The whole image at full resolution.
inline std::vector<OrvLevelImage> WholeImage(int W, int H, std::uint32_t poles, const LevelFunction& value) {
  return RegionList(W, H, W, H, 0, 0, W, H, poles, value);
}

/// A dim room with a bright window, textured everywhere: about 12 stops.
inline float RoomScene(int x, int y, int w, int h) {
  const double u = (x + 0.5) / w, v = (y + 0.5) / h;
  const double window = 1.0 / (1.0 + std::exp(-60.0 * (0.15 - std::max(std::abs(u - 0.65), std::abs(v - 0.35)))));
  const double texture = 0.4 * std::sin(90.0 * u) * std::sin(70.0 * v) + 0.2 * std::sin(400.0 * u + 300.0 * v);
  return float(-4.0 + 3.0 * u + 9.0 * window + texture);
}

}  // namespace testing
}  // namespace orv
