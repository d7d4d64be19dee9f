#pragma once
// The navigator of the main dialog: the post-processed overview (RGBE pixels)
// fitted into the widget, drawn through the display transform, with the frame.
#include "preview/OrvCanvasNavigator.h"
#include "preview/OrvImage.h"
#include "preview/OrvImageBase.h"

class OrvPSImageNavigator : public OrvCanvasNavigator, public OrvImageBase<OrvPSImageNavigator> {
 public:
  OrvPSImageNavigator(int x, int y, int w, int h, const char* label = nullptr);
  ~OrvPSImageNavigator() override;

  void draw() override;

  /// Shares `image`; the image size becomes its oriented size (0 × 0 without
  /// pixels), then the image is fitted.
  void SetImage(const orv::Image& image);
  const orv::Image& GetImage() const { return fImage; }

 private:
  friend class OrvImageBase<OrvPSImageNavigator>;
  /// Line y of the drawing rectangle from column x: the image sampled on a grid of
  /// the drawing rectangle's size in the image's orientation.
  void DrawLine(int x, int y, int n, unsigned char* bytes);

  orv::Image fImage;
  std::vector<float> fLine;
};
