#pragma once
// The log2-luminance pyramid of a whole image and the region level lists cut
// from it, as free functions over std::vector<OrvLevelImage> (coarsest first).
//
// Level sizes halve with rounding up, W × H, ⌊(W + 1)/2⌋ × ⌊(H + 1)/2⌋, …,
// until the smaller side is 4 or less. Every level stores its whole area plus
// m = min(w, 10) extra columns on each side (no extra rows), so a region's
// horizontal margin can run past the image's left and right edges: with
// panorama on the extra columns wrap around, with it off they repeat the edge
// column. Units: log2 luminance.
#include <cstdint>
#include <vector>
#include <vigra/basicimage.hxx>

#include "image/OrvLevelImage.h"

namespace orv {

struct GridSize {
  int width = 0;
  int height = 0;
};
struct GridPoint {
  int x = 0;
  int y = 0;
};

/// How the image closes at its edges: panorama wraps left and right; zenith and
/// nadir (only with panorama) close the top and bottom edge with a pole.
struct PyramidOptions {
  bool panorama = false;
  bool zenith = false;
  bool nadir = false;

  /// OrvLevelImage flags for regions: 0 with panorama off, otherwise
  /// ZenithFlag and NadirFlag as switched on.
  std::uint32_t BorderMode() const;
};

/// Discards `pyramid` and lays out the levels for a width × height source; their
/// samples are unset until the finest level is filled and CompletePyramid() runs.
void LayOutPyramid(std::vector<OrvLevelImage>& pyramid, GridSize source, const PyramidOptions& options);

/// From the finest level to the coarsest: mean gradient, zenith and nadir values,
/// side columns, then the next coarser level resampled from this one. Does
/// nothing while the pyramid has no samples.
void CompletePyramid(std::vector<OrvLevelImage>& pyramid, const PyramidOptions& options);

/// Sample (0, y) of a level of a pyramid (not of a region list): the level's
/// own row y, with its side columns before and after.
float* LevelRow(OrvLevelImage& level, int y);

/// The size of the overview: the image halved (rounding up) until its
/// smaller side fits `limit`.
GridSize OverviewGrid(GridSize image, int limit);

/// The limit every overview run takes: the image-wide data an overview fixes
/// (the Compressor's tables, the tone curve's frame) must not depend on the
/// size of a window.
constexpr int kOverviewLimit = 211;

/// The finest level; throws vigra::PreconditionViolation for an empty pyramid.
OrvLevelImage& FinestLevel(std::vector<OrvLevelImage>& pyramid);
const OrvLevelImage& FinestLevel(const std::vector<OrvLevelImage>& pyramid);

/// Lays out, copies `log2` into the finest level and completes: the whole
/// pyramid of a log2-luminance image.
std::vector<OrvLevelImage> BuildPyramid(const vigra::BasicImage<float>& log2, const PyramidOptions& options);

/// Clears `list` and appends one region level per pyramid level, coarsest first:
/// each maps the destination grid `destination` onto its pyramid level and holds
/// the samples `region` (counts) at `origin` needs, plus the level's margins.
/// The samples are left unset until FillRegion() writes every one of them.
void PrepareRegion(std::vector<OrvLevelImage>& list, const std::vector<OrvLevelImage>& pyramid,
                   const PyramidOptions& options, GridSize destination, GridPoint origin, GridSize region);

/// Copies into every region level of `list` the pyramid samples it covers.
/// `list` must come from PrepareRegion() on this pyramid, its finer levels
/// possibly dropped.
void FillRegion(std::vector<OrvLevelImage>& list, const std::vector<OrvLevelImage>& pyramid);

/// PrepareRegion() then FillRegion(): a region ready for an operator.
std::vector<OrvLevelImage> CutRegion(const std::vector<OrvLevelImage>& pyramid, const PyramidOptions& options,
                                     GridSize destination, GridPoint origin, GridSize region);

/// The next coarser level's size: each side halved, rounding up.
inline GridSize HalfSize(GridSize size) { return {(size.width + 1) / 2, (size.height + 1) / 2}; }

/// Level sizes of a W × H source, coarsest first: halved until the smaller
/// side is 4 or less.
std::vector<GridSize> PyramidSizes(GridSize source);

}  // namespace orv
