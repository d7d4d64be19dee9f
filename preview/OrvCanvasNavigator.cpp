/*
 * Keeps the navigator frame as fractions of the drawing rectangle that FitImage centres in the
 * inner area, and converts the pointer into the same fractions. Setters store and redraw only
 * changed values; handle turns releases and moves inside the drawing rectangle into frame
 * placement and the frame signals. DrawFrame clamps the stored frame into the image at each paint.
 */
#include "preview/OrvCanvasNavigator.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// v limited to lo … hi, with NaN taken as lo.
double Clamp(double v, double lo, double hi) { return !(v > lo) ? lo : v > hi ? hi : v; }

bool IsPointerEvent(int event) {
  switch (event) {
    case FL_PUSH:
    case FL_RELEASE:
    case FL_DRAG:
    case FL_MOVE:
    case FL_ENTER:
    case FL_LEAVE:
      return true;
    default:
      return false;
  }
}

}  // namespace

OrvCanvasNavigator::OrvCanvasNavigator(int x, int y, int w, int h, const char* label) : Fl_Widget(x, y, w, h, label) {}

OrvCanvasNavigator::~OrvCanvasNavigator() = default;

void OrvCanvasNavigator::SetFrameX(double x) {
  if (x == fFrameX) return;
  fFrameX = x;
  redraw();
}

void OrvCanvasNavigator::SetFrameY(double y) {
  if (y == fFrameY) return;
  fFrameY = y;
  redraw();
}

void OrvCanvasNavigator::SetFrameSize(double w, double h) {
  if (w == fFrameWidth && h == fFrameHeight) return;
  fFrameWidth = w;
  fFrameHeight = h;
  redraw();
}

void OrvCanvasNavigator::SetFrame(double x, double y, double w, double h) {
  if (x == fFrameX && y == fFrameY && w == fFrameWidth && h == fFrameHeight) return;
  fFrameX = x;
  fFrameY = y;
  fFrameWidth = w;
  fFrameHeight = h;
  redraw();
}

void OrvCanvasNavigator::ShowFrame() {
  if (fFrameShown) return;
  fFrameShown = true;
  redraw();
}

void OrvCanvasNavigator::FitImage() {
  // Without an image size the drawing rectangle keeps its last values.
  if (fImageWidth <= 0 || fImageHeight <= 0) return;
  const int iw = w() - Fl::box_dw(box()), ih = h() - Fl::box_dh(box());
  std::int64_t dw = 0, dh = 0;
  if (iw > 0 && ih > 0) {
    dw = iw;
    // Width-first fit, then height if too tall: a 1000×4000 image in 200×150 gives 200×800, too
    // tall, so 37×150.
    dh = std::int64_t(iw) * fImageHeight / fImageWidth;
    if (ih < dh) {
      dh = ih;
      dw = std::int64_t(ih) * fImageWidth / fImageHeight;
    }
    // A strip much longer than wide still shows as a line, and the sampling grid is never empty.
    dw = std::max<std::int64_t>(dw, 1);
    dh = std::max<std::int64_t>(dh, 1);
  }
  // With an empty inner area both sizes are 0 and InDrawArea holds for no point.
  fDrawWidth = int(dw);
  fDrawHeight = int(dh);
  fDrawX = x() + Fl::box_dx(box()) + (iw - fDrawWidth) / 2;
  fDrawY = y() + Fl::box_dy(box()) + (ih - fDrawHeight) / 2;
}

void OrvCanvasNavigator::resize(int x, int y, int w, int h) {
  Fl_Widget::resize(x, y, w, h);
  // Only recentres; the drawing size changes only in FitImage.
  const int iw = w - Fl::box_dw(box()), ih = h - Fl::box_dh(box());
  fDrawX = x + Fl::box_dx(box()) + (iw - fDrawWidth) / 2;
  fDrawY = y + Fl::box_dy(box()) + (ih - fDrawHeight) / 2;
  navigatorResized();
}

// handle uses these only with the pointer inside the drawing rectangle, which is then non-empty,
// so the divisor is never 0.
double OrvCanvasNavigator::PointerU() const { return double(fMouseX - fDrawX) / fDrawWidth; }
double OrvCanvasNavigator::PointerV() const { return double(fMouseY - fDrawY) / fDrawHeight; }

bool OrvCanvasNavigator::PointerInFrame() const {
  const double u = PointerU(), v = PointerV();
  return u > fFrameX && u < fFrameX + fFrameWidth && v > fFrameY && v < fFrameY + fFrameHeight;
}

void OrvCanvasNavigator::PlaceFrameAtPointer() {
  // Unclamped: frameMoved may carry a frame past the image edge until the next DrawFrame stores it
  // pulled back.
  fFrameX = PointerU() - fFrameWidth / 2;
  fFrameY = PointerV() - fFrameHeight / 2;
}

void OrvCanvasNavigator::SetCursor(Fl_Cursor cursor) {
  if (Fl_Window* win = window()) win->cursor(cursor);
}

int OrvCanvasNavigator::handle(int event) {
  // Events outside the drawing rectangle return the base handler's result; the stored pointer
  // feeds PointerU and PointerV.
  const int result = Fl_Widget::handle(event);
  fMouseX = Fl::event_x();
  fMouseY = Fl::event_y();
  if (!InDrawArea(fMouseX, fMouseY)) {
    if (IsPointerEvent(event)) SetCursor(FL_CURSOR_DEFAULT);
    return result;
  }

  switch (event) {
    case FL_PUSH:
      fPressedButton = Fl::event_button();
      return 1;
    case FL_RELEASE: {
      const int button = Fl::event_button();
      // E.g. a 0.2×0.2 frame and the pointer at u 0.5, v 0.3 place the frame at (0.4, 0.2).
      if (button == FL_LEFT_MOUSE || (button == FL_RIGHT_MOUSE && !fFrameShown)) {
        fFrameShown = true;
        PlaceFrameAtPointer();
        frameOpened();
        frameMoved(fFrameX, fFrameY);
        frameMoveDone();
      } else if (button == FL_RIGHT_MOUSE && PointerInFrame()) {
        // Stopping reports the current place as a finished move; starting reports nothing until
        // the pointer moves.
        fFollowing = !fFollowing;
        if (!fFollowing) {
          frameMoved(fFrameX, fFrameY);
          frameMoveDone();
        }
      } else if (button == FL_RIGHT_MOUSE) {
        // A hidden frame has nothing to follow the pointer with.
        fFrameShown = false;
        fFollowing = false;
        frameClosed();
      }
      redraw();
      return 1;
    }
    case FL_ENTER:
    case FL_MOVE:
      SetCursor(FL_CURSOR_HAND);
      // Each move emits frameMoved but not frameMoveDone, which comes when a right click stops
      // following or a click places the frame.
      if (fFollowing) {
        PlaceFrameAtPointer();
        frameMoved(fFrameX, fFrameY);
        redraw();
      }
      return 1;
    case FL_LEAVE:
      SetCursor(FL_CURSOR_DEFAULT);
      return 1;
    default:
      return result;
  }
}

void OrvCanvasNavigator::DrawFrame() {
  const int left = x() + Fl::box_dx(box()), top = y() + Fl::box_dy(box());
  fl_push_clip(left, top, w() - Fl::box_dw(box()), h() - Fl::box_dh(box()));
  // Width first so that 1 − width stays in 0…1 and the position's range never inverts; NaN becomes
  // 0.
  fFrameWidth = Clamp(fFrameWidth, 0, 1);
  fFrameHeight = Clamp(fFrameHeight, 0, 1);
  fFrameX = Clamp(fFrameX, 0, 1 - fFrameWidth);
  fFrameY = Clamp(fFrameY, 0, 1 - fFrameHeight);
  // Rounded to nearest: draw width 200 at x 10 with frame x 0.25 gives 60.
  const int fx = int(std::floor(fDrawWidth * fFrameX + fDrawX + 0.5));
  const int fy = int(std::floor(fDrawHeight * fFrameY + fDrawY + 0.5));
  // A frame narrower than a pixel still shows as a line.
  const int fw = std::max(1, int(std::floor(fDrawWidth * fFrameWidth + 0.5)));
  const int fh = std::max(1, int(std::floor(fDrawHeight * fFrameHeight + 0.5)));
  // Black dots on white: visible on light and dark parts of the picture alike.
  fl_color(FL_WHITE);
  fl_line_style(FL_SOLID);
  fl_rect(fx, fy, fw, fh);
  fl_color(FL_BLACK);
  fl_line_style(FL_DOT);
  fl_rect(fx, fy, fw, fh);
  fl_line_style(FL_SOLID);
  fl_pop_clip();
}
