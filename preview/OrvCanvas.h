#pragma once
// The geometry every canvas shares: the size of the image it stands for and the
// screen rectangle the image is drawn into (window coordinates).

class OrvCanvas {
 public:
  virtual ~OrvCanvas() = default;

  int ImageWidth() const { return fImageWidth; }
  int ImageHeight() const { return fImageHeight; }
  /// The size of the whole source image; the owner sets it before the first layout.
  void SetImageSize(int width, int height) {
    fImageWidth = width;
    fImageHeight = height;
  }

  int DrawX() const { return fDrawX; }
  int DrawY() const { return fDrawY; }
  int DrawWidth() const { return fDrawWidth; }
  int DrawHeight() const { return fDrawHeight; }
  /// True when (x, y) lies in the drawing rectangle (an empty one contains nothing).
  bool InDrawArea(int x, int y) const {
    return x >= fDrawX && x < fDrawX + fDrawWidth && y >= fDrawY && y < fDrawY + fDrawHeight;
  }

 protected:
  int fImageWidth = 0;
  int fImageHeight = 0;
  int fDrawX = 0;
  int fDrawY = 0;
  int fDrawWidth = 0;
  int fDrawHeight = 0;
};
