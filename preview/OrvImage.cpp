/*
 * Keeps each handle's raw pointer fBasic aimed at its own shared image, reseating both together on
 * construction and on resize.
 */
#include "preview/OrvImage.h"

namespace orv {

Image::Image() : fShared(std::make_shared<OrvSharedImage>(0, 0)), fBasic(&fShared->Image()) {}

Image::~Image() = default;

void Image::Resize(int width, int height) {
  if (width == Width() && height == Height()) return;
  fShared = std::make_shared<OrvSharedImage>(width, height);
  fBasic = &fShared->Image();
}

}  // namespace orv
