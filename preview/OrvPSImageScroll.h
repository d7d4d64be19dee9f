#pragma once
// The preview of the main dialog: the display image (linear RGB of the visible
// region, kept at the visible size by its owner) drawn centred in the drawing
// rectangle through the display transform.
#include <vigra/stdimage.hxx>

#include "preview/OrvCanvasScroll.h"
#include "preview/OrvImageBase.h"

class OrvPSImageScroll : public OrvCanvasScroll, public OrvImageBase<OrvPSImageScroll> {
 public:
  /// Three floats per pixel on the 0 … 65535 linear scale.
  using DisplayImage = vigra::FRGBImage;

  OrvPSImageScroll(int x, int y, int w, int h, const char* label = nullptr);
  ~OrvPSImageScroll() override;

  void draw() override;

  /// Lends the display image (owned by the caller, which keeps it alive while the
  /// canvas exists or until another is set). Null or without pixels: only the box
  /// and the scroll bars are drawn.
  void SetDisplayImage(const DisplayImage* image) { fDisplayImage = image; }
  const DisplayImage* GetDisplayImage() const { return fDisplayImage; }

 private:
  friend class OrvImageBase<OrvPSImageScroll>;
  void DrawLine(int x, int y, int n, unsigned char* bytes);

  const DisplayImage* fDisplayImage = nullptr;
};
