#pragma once
// A GIMP drawable as the host's document, and the filter's result back into it.
// Float precisions become a 32-bit document of linear RGB in the image's own
// primaries; 8- and 16-bit integer precisions become 8/16-bit documents of the
// image's perceptual (sRGB-curve) code values, 16 bits in the host range. Grey
// drawables are read into three equal planes; alpha is never touched.
#include <libgimp/gimp.h>

#include <functional>

#include "hostlayer/Document.h"

namespace orvgimp {

/// The part of a drawable the filter works on, in drawable coordinates.
struct DrawableArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

/// The document depth (8, 16 or 32) for an image precision.
int DocumentDepthFor(GimpPrecision precision);

/// Told after every band with the share done (0 … 1).
using BandProgress = std::function<void(double done)>;

orvhost::Document ReadDrawable(gint32 drawable, const DrawableArea& area, int depth, const BandProgress& progress = {});

/// Writes the colour planes of `result` into the drawable's shadow buffer with the
/// drawable's own alpha, then merges it as one undo step (the selection masks it).
void WriteDrawable(gint32 drawable, const DrawableArea& area, const orvhost::Document& result,
                   const BandProgress& progress = {});

}  // namespace orvgimp
