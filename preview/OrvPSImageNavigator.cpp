/*
 * Holds a shared handle on the overview, records its oriented size and refits, then draws it
 * through fl_draw_image, which calls back one line at a time; each line samples the image in its
 * orientation, unpacks RGBE to linear RGB and converts it to screen bytes.
 */
#include "preview/OrvPSImageNavigator.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cstring>

#include "mapping/PostProcessing.h"

OrvPSImageNavigator::OrvPSImageNavigator(int x, int y, int w, int h, const char* label)
    : OrvCanvasNavigator(x, y, w, h, label) {}

OrvPSImageNavigator::~OrvPSImageNavigator() = default;

void OrvPSImageNavigator::SetImage(const orv::Image& image) {
  // Reset first, so an image without pixels leaves the size at 0 × 0.
  fImageWidth = fImageHeight = 0;
  fImage = image;
  if (!fImage.Empty()) {
    fImageWidth = fImage.Basic().OrientedWidth();
    fImageHeight = fImage.Basic().OrientedHeight();
  }
  FitImage();
}

void OrvPSImageNavigator::draw() {
  draw_box();
  draw_label();
  if (fImage.Empty()) return;
  fl_push_clip(x() + Fl::box_dx(box()), y() + Fl::box_dy(box()), w() - Fl::box_dw(box()), h() - Fl::box_dh(box()));
  // With a zero drawing size the image is skipped, but the frame still draws.
  if (fDrawWidth > 0 && fDrawHeight > 0) fl_draw_image(LineSlot, this, fDrawX, fDrawY, fDrawWidth, fDrawHeight, 3);
  fl_pop_clip();
  if (FrameShown()) DrawFrame();
}

void OrvPSImageNavigator::DrawLine(int x, int y, int n, unsigned char* bytes) {
  OrvBasicImage::CornerPair corners = fImage.Basic().ScaledCorners(fDrawWidth, fDrawHeight, x, y, n, 1);
  if (corners.Empty()) {  // an orientation code outside 1 … 8
    std::memset(bytes, 0, std::size_t(n) * 3);
    return;
  }
  // Reused across lines: n RGB triples of floats for ConvertLine.
  fLine.resize(std::size_t(n) * 3);
  OrvBasicImage::Traverser cursor = corners.upperLeft;
  for (int i = 0; i < n; ++i, cursor.MoveColumns(1)) {
    const OrvBasicImage::Pixel& p = *cursor;
    const std::array<float, 3> rgb = orv::UnpackRGBE({p[0], p[1], p[2], p[3]});
    std::memcpy(&fLine[std::size_t(i) * 3], rgb.data(), sizeof rgb);
  }
  ConvertLine(fLine.data(), n, bytes);
}
