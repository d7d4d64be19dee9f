/*
 * Draws the lent display image centred in the drawing rectangle and clipped to it, each line
 * converted from linear RGB to screen bytes.
 */
#include "preview/OrvPSImageScroll.h"

#include <FL/fl_draw.H>

OrvPSImageScroll::OrvPSImageScroll(int x, int y, int w, int h, const char* label)
    : OrvCanvasScroll(x, y, w, h, label) {}

OrvPSImageScroll::~OrvPSImageScroll() = default;

void OrvPSImageScroll::draw() {
  OrvCanvasScroll::draw();
  if (!fDisplayImage || fDisplayImage->width() == 0 || fDisplayImage->height() == 0) return;
  const int iw = fDisplayImage->width(), ih = fDisplayImage->height();
  fl_push_clip(fDrawX, fDrawY, fDrawWidth, fDrawHeight);
  fl_draw_image(LineSlot, this, fDrawX + (fDrawWidth - iw) / 2, fDrawY + (fDrawHeight - ih) / 2, iw, ih, 3);
  fl_pop_clip();
}

void OrvPSImageScroll::DrawLine(int x, int y, int n, unsigned char* bytes) {
  // The pixels of row y from column x lie next to each other as float triples, so the row is
  // passed as it is.
  ConvertLine((*fDisplayImage)(x, y).data(), n, bytes);
}
