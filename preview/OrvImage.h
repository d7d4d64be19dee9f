#pragma once
// The handle through which the navigator image is shared: copies refer to the
// same pixels, which go when the last handle goes.
#include <memory>

#include "image/OrvBasicImage.h"

namespace orv {

class Image {
 public:
  /// A new shared image of 0 × 0 pixels.
  Image();
  virtual ~Image();
  Image(const Image&) = default;
  Image& operator=(const Image&) = default;

  OrvBasicImage& Basic() { return *fBasic; }
  const OrvBasicImage& Basic() const { return *fBasic; }
  int Width() const { return fBasic->Width(); }
  int Height() const { return fBasic->Height(); }
  bool Empty() const { return fBasic->Empty(); }

  /// Unless the size is already width × height, this handle moves to a new shared
  /// image of that size (zero pixels); other handles keep the old one.
  void Resize(int width, int height);

 private:
  std::shared_ptr<OrvSharedImage> fShared;
  OrvBasicImage* fBasic;
};

}  // namespace orv
