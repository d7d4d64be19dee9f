/*
 * Builds the log2-luminance pyramid of an image and cuts region level lists from it. LayOutPyramid
 * sizes every level with side columns; the finest level is then filled, by BuildPyramid or a
 * caller, and CompletePyramid walks from finest to coarsest, recording each level's statistics,
 * filling its side columns and resampling the next coarser level from it. A region takes two
 * steps: PrepareRegion makes unset levels mapped onto the destination grid, and FillRegion copies
 * the covered pyramid samples into them, so a list must be filled from the same pyramid it was
 * prepared for.
 */
#include "mapping/Pyramid.h"

#include <algorithm>
#include <cmath>
#include <vigra/error.hxx>

namespace orv {
namespace {

// Extra columns a level keeps on each side, and the margin regions may take.
constexpr int kSideColumns = 10;

// A level's samples by level coordinates: column x of row y is Row(y)[x + Left()].
struct LevelView {
  // left is the number of stored columns before column 0, taken from the first x-map entry, which
  // lies before column 0 when the level has side columns.
  explicit LevelView(OrvLevelImage& level)
      : level(level), left(-level.XMap()(0, 0)), w(level.SourceWidth()), h(level.SourceHeight()) {}
  // The returned pointer is at column 0, so indices −left … −1 reach the left side columns and w …
  // w + Right() − 1 the right ones.
  float* Row(int y) { return level.Row(y - level.YMap()(0, 0)) + left; }
  int Right() const { return level.Width() - left - w; }  // extra columns right of w − 1

  OrvLevelImage& level;
  int left;
  int w, h;
};

// Mean magnitude of the central differences (not halved) over the interior;
// a level without interior has none, so 0.
double MeanGradient(LevelView& v) {
  // Central differences need a neighbour on each side, so a level narrower or shorter than 3 has
  // no interior; a 3 × 3 level has exactly one interior sample.
  if (v.w < 3 || v.h < 3) return 0.0;
  double sum = 0.0;
  for (int y = 1; y < v.h - 1; ++y) {
    const float* up = v.Row(y - 1);
    const float* row = v.Row(y);
    const float* down = v.Row(y + 1);
    for (int x = 1; x < v.w - 1; ++x) {
      const double dy = double(down[x]) - up[x];
      const double dx = double(row[x + 1]) - row[x - 1];
      sum += std::sqrt(dy * dy + dx * dx);
    }
  }
  // Divides by the interior count, (w − 2)(h − 2).
  return sum / (double(v.w - 2) * double(v.h - 2));
}

double RowMean(const float* row, int w) {
  double sum = 0.0;
  for (int x = 0; x < w; ++x) sum += row[x];
  return sum / w;
}

void FillSideColumns(LevelView& v, bool wrap) {
  const int left = v.left, right = v.Right();
  for (int y = 0; y < v.h; ++y) {
    float* row = v.Row(y);
    // With wrap, column −k takes column w − k (so −1 gets w − 1); this stays inside the row
    // because left is at most min(w, 10). Without wrap, column 0 repeats.
    for (int k = 1; k <= left; ++k) row[-k] = wrap ? row[v.w - k] : row[0];
    // With wrap, column w − 1 + k takes column k − 1 (so w gets 0); without it, column w − 1
    // repeats.
    for (int k = 1; k <= right; ++k) row[v.w - 1 + k] = wrap ? row[k - 1] : row[v.w - 1];
  }
}

}  // namespace

std::uint32_t PyramidOptions::BorderMode() const {
  // Zenith and nadir have no effect unless panorama is on.
  if (!panorama) return 0;
  return (zenith ? OrvLevelImage::ZenithFlag : 0u) | (nadir ? OrvLevelImage::NadirFlag : 0u);
}

std::vector<GridSize> PyramidSizes(GridSize source) {
  vigra_precondition(source.width >= 0 && source.height >= 0, "PyramidSizes(): sizes must be >= 0.");
  std::vector<GridSize> sizes;  // finest first
  // Example: 20 × 9 gives 20 × 9, 10 × 5, 5 × 3 and stops there because 3 ≤ 4; a 0 × 0 source
  // gives a single 0 × 0 level.
  for (GridSize size = source;; size = HalfSize(size)) {
    sizes.push_back(size);
    if (std::min(size.width, size.height) <= 4) break;
  }
  // Reversed so that index 0 is the coarsest level and back() the finest.
  std::reverse(sizes.begin(), sizes.end());
  return sizes;
}

void LayOutPyramid(std::vector<OrvLevelImage>& pyramid, GridSize source, const PyramidOptions& options) {
  vigra_precondition(source.width >= 0 && source.height >= 0, "LayOutPyramid(): sizes must be >= 0.");
  const std::vector<GridSize> sizes = PyramidSizes(source);
  pyramid.clear();
  pyramid.reserve(sizes.size());
  for (const GridSize& size : sizes) {
    OrvLevelImage::Geometry g;
    // Capping the side columns at the level's width keeps the wrap in FillSideColumns from reading
    // past the row.
    const int mx = std::min(size.width, kSideColumns), my = std::min(size.height, kSideColumns);
    g.destinationWidth = g.columnCount = g.sourceWidth = size.width;
    g.destinationHeight = g.rowCount = g.sourceHeight = size.height;
    g.marginBeforeX = -mx;
    g.marginBeforeY = -my;
    g.marginAfterX = mx;
    g.marginAfterY = my;
    // Only x gets clip bounds here, matching the side columns that FillSideColumns writes.
    g.clipLowX = -mx;
    g.clipHighX = mx;
    g.flags = options.BorderMode();
    // Built in place: moving a level would copy its samples.
    pyramid.emplace_back(g);
  }
}

// Gives the same pointer as LevelView::Row: column 0 of row y, with the side columns at negative
// and past-width indices.
float* LevelRow(OrvLevelImage& level, int y) { return level.Row(y - level.YMap()(0, 0)) - level.XMap()(0, 0); }

GridSize OverviewGrid(GridSize size, int limit) {
  while (std::min(size.width, size.height) > limit) size = HalfSize(size);
  return size;
}

OrvLevelImage& FinestLevel(std::vector<OrvLevelImage>& pyramid) {
  vigra_precondition(!pyramid.empty(), "FinestLevel(): there is no pyramid.");
  // back() is the finest level because the layout is coarsest first.
  return pyramid.back();
}

const OrvLevelImage& FinestLevel(const std::vector<OrvLevelImage>& pyramid) {
  vigra_precondition(!pyramid.empty(), "FinestLevel(): there is no pyramid.");
  return pyramid.back();
}

void CompletePyramid(std::vector<OrvLevelImage>& pyramid, const PyramidOptions& options) {
  if (pyramid.empty() || pyramid.back().Empty()) return;
  // Counts i down from the finest index to 0; the post-decrement test stops before the unsigned
  // index wraps.
  for (std::size_t i = pyramid.size(); i-- > 0;) {
    OrvLevelImage& level = pyramid[i];
    LevelView view(level);
    level.SetMeanGradient(MeanGradient(view));
    level.SetZenithValue(RowMean(view.Row(0), view.w));
    level.SetNadirValue(RowMean(view.Row(view.h - 1), view.w));
    // Side columns before resampling: the coarser level's edge samples read them.
    FillSideColumns(view, options.panorama);
    if (i > 0) pyramid[i - 1].Resample(level);
  }
}

std::vector<OrvLevelImage> BuildPyramid(const vigra::BasicImage<float>& log2, const PyramidOptions& options) {
  std::vector<OrvLevelImage> pyramid;
  LayOutPyramid(pyramid, {int(log2.width()), int(log2.height())}, options);
  OrvLevelImage& finest = FinestLevel(pyramid);
  // An empty source leaves the finest level empty, and the laid-out pyramid is returned without
  // samples.
  if (finest.Empty()) return pyramid;
  LevelView view(finest);
  // Copies only columns 0 … w − 1; CompletePyramid fills the side columns afterwards.
  for (int y = 0; y < log2.height(); ++y) std::copy_n(&log2(0, y), log2.width(), view.Row(y));
  CompletePyramid(pyramid, options);
  return pyramid;
}

void PrepareRegion(std::vector<OrvLevelImage>& list, const std::vector<OrvLevelImage>& pyramid,
                   const PyramidOptions& options, GridSize destination, GridPoint origin, GridSize region) {
  list.clear();
  list.reserve(pyramid.size());
  const bool wrap = options.panorama;
  for (const OrvLevelImage& level : pyramid) {
    OrvLevelImage::Geometry g = level.GetGeometry();
    g.destinationWidth = destination.width;
    g.destinationHeight = destination.height;
    g.firstColumn = origin.x;
    g.firstRow = origin.y;
    g.columnCount = region.width;
    g.rowCount = region.height;
    // With panorama off the clip bounds are 0, so regions stay within the image columns; with it
    // on they keep the level's bounds and can reach the wrapped side columns.
    g.clipLowX = wrap ? level.ClipLowX() : 0;
    g.clipLowY = 0;
    g.clipHighX = wrap ? level.ClipHighX() : 0;
    g.clipHighY = 0;
    g.flags = options.BorderMode();
    // Unset leaves the samples unwritten; FillRegion supplies them.
    list.emplace_back(g, OrvLevelImage::Samples::Unset);
  }
}

void FillRegion(std::vector<OrvLevelImage>& list, const std::vector<OrvLevelImage>& pyramid) {
  // A list may stop short of the finest levels (DropFinerLevels), never go past them.
  vigra_precondition(list.size() <= pyramid.size(), "FillRegion(): the list must be prepared for this pyramid.");
  for (std::size_t n = 0; n < list.size(); ++n) {
    OrvLevelImage& region = list[n];
    const OrvLevelImage& level = pyramid[n];
    if (region.Empty()) continue;
    // x0 and y0 are the level's first mapped coordinates; subtracting them turns level coordinates
    // into storage offsets.
    const int x0 = level.XMap()(0, 0), y0 = level.YMap()(0, 0);
    const int* xmap = region.XMap().data();
    const int* ymap = region.YMap().data();
    // Checks only the first and last entry of each map against the level's stored extent.
    vigra_precondition(xmap[0] >= x0 && xmap[region.Width() - 1] < x0 + level.Width() && ymap[0] >= y0 &&
                           ymap[region.Height() - 1] < y0 + level.Height(),
                       "FillRegion(): region reaches outside its pyramid level.");
    for (int j = 0; j < region.Height(); ++j) {
      // source is offset so that source[x] is level column x, side columns included.
      const float* source = level.Row(ymap[j] - y0) - x0;
      float* out = region.Row(j);
      // Within a run the coordinates are consecutive: one block copy each.
      for (const OrvLevelImage::Run& run : region.XRuns())
        std::copy_n(source + xmap[run.start], run.Length(), out + run.start);
    }
  }
}

std::vector<OrvLevelImage> CutRegion(const std::vector<OrvLevelImage>& pyramid, const PyramidOptions& options,
                                     GridSize destination, GridPoint origin, GridSize region) {
  std::vector<OrvLevelImage> list;
  PrepareRegion(list, pyramid, options, destination, origin, region);
  FillRegion(list, pyramid);
  return list;
}

}  // namespace orv
