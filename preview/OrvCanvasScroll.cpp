#include "preview/OrvCanvasScroll.h"

#include <FL/Fl.H>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "preview/ZoomSteps.h"

namespace {

// Virtual sizes stay well inside int so that scroll arithmetic cannot overflow.
constexpr double kLargestVirtualSize = 1 << 30;

// ⌊v⌋ as int for a v already known to lie inside int's range.
int Floor(double v) { return static_cast<int>(std::floor(v)); }

// Whether the key event typed `text` or came from one of `keys`: keyboard layouts
// differ in which of the two a zoom key shows up as.
bool KeyIs(const char* text, std::initializer_list<int> keys) {
  const char* typed = Fl::event_text() ? Fl::event_text() : "";
  if (std::strcmp(typed, text) == 0) return true;
  return std::find(keys.begin(), keys.end(), Fl::event_key()) != keys.end();
}

}  // namespace

OrvCanvasScroll::OrvCanvasScroll(int x, int y, int w, int h, const char* label)
    : Fl_Group(x, y, w, h, label),
      fHorizontalBar(x, y + h - kBarSize, w, kBarSize),
      fVerticalBar(x + w - kBarSize, y, kBarSize, h) {
  end();
  fHorizontalBar.type(FL_HORIZONTAL);
  fHorizontalBar.callback(HorizontalMoved, this);
  fVerticalBar.callback(VerticalMoved, this);
  // Every move while held, and the release even when it moved nothing more:
  // the release is when the view settles.
  for (Fl_Scrollbar* bar : {&fHorizontalBar, &fVerticalBar}) bar->when(FL_WHEN_CHANGED | FL_WHEN_RELEASE_ALWAYS);
  fHorizontalBar.hide();
  fVerticalBar.hide();
  fHorizontalBar.deactivate();
  fVerticalBar.deactivate();
}

OrvCanvasScroll::~OrvCanvasScroll() = default;

void OrvCanvasScroll::SetZoom(double z) {
  fZoom = z;
  zoomChanged(z);
  ApplyZoom();
}

void OrvCanvasScroll::ZoomAround(double z, int x, int y) {
  // The picture point under (x, y), as a fraction of the picture, is put back under it.
  const double u = std::clamp((x - fDrawX + std::max(fScrollX, 0) + 0.5) / fVirtualWidth, 0.0, 1.0);
  const double v = std::clamp((y - fDrawY + std::max(fScrollY, 0) + 0.5) / fVirtualHeight, 0.0, 1.0);
  SetZoom(z);
  const int vw = fVirtualWidth, vh = fVirtualHeight;
  const int scrollX = std::clamp(Floor(u * vw - (x - fDrawX + 0.5) + 0.5), 0, std::max(0, vw - fVisibleWidth));
  const int scrollY = std::clamp(Floor(v * vh - (y - fDrawY + 0.5) + 0.5), 0, std::max(0, vh - fVisibleHeight));
  ScrollToX(double(scrollX) / vw);
  ScrollToY(double(scrollY) / vh);
}

double OrvCanvasScroll::FitZoom() const {
  return 1.0 / orv::FitScale(fImageWidth, fImageHeight, w() - Fl::box_dw(box()), h() - Fl::box_dh(box()));
}

double OrvCanvasScroll::NextZoom(int direction) const {
  const int longest = std::max(fImageWidth, fImageHeight);
  return orv::StepZoom(fZoom, direction, FitZoom(), longest > 0 ? 1.0 / longest : 0.0);
}

void OrvCanvasScroll::UpdateLayout() {
  const int iw = w() - Fl::box_dw(box()), ih = h() - Fl::box_dh(box());
  const int vw = fVirtualWidth, vh = fVirtualHeight;
  bool horizontal = false, vertical = false;
  if (iw < vw) {
    horizontal = true;
    vertical = ih < vh + kBarSize;
  } else if (iw < vw + kBarSize) {
    horizontal = vertical = ih < vh;
  } else {
    vertical = ih < vh;
  }
  for (auto [bar, shown] : {std::pair{&fHorizontalBar, horizontal}, std::pair{&fVerticalBar, vertical}}) {
    if (shown) {
      bar->show();
      bar->activate();
    } else {
      bar->hide();
      bar->deactivate();
    }
  }

  // A canvas smaller than its bars shows nothing rather than a negative extent.
  fVisibleWidth = std::max(0, vertical ? iw - kBarSize : iw);
  fDrawX = x() + Fl::box_dx(box());
  if (vw < fVisibleWidth) {
    fDrawX += (fVisibleWidth - vw) / 2;
    fVisibleWidth = vw;
  }
  fVisibleHeight = std::max(0, horizontal ? ih - kBarSize : ih);
  fDrawY = y() + Fl::box_dy(box());
  if (vh < fVisibleHeight) {
    fDrawY += (fVisibleHeight - vh) / 2;
    fVisibleHeight = vh;
  }
  fDrawWidth = std::min(fVisibleWidth, vw);
  fDrawHeight = std::min(fVisibleHeight, vh);
  visibleChanged(double(fVisibleWidth) / vw, double(fVisibleHeight) / vh);
}

void OrvCanvasScroll::ApplyZoom() {
  const int oldVisibleWidth = fVisibleWidth, oldVisibleHeight = fVisibleHeight;
  const int oldScrollX = fScrollX, oldScrollY = fScrollY;
  const int oldVirtualWidth = fVirtualWidth, oldVirtualHeight = fVirtualHeight;

  // Also false for NaN: without an image, or with a zoom that is no zoom or too large to lay
  // out, everything stays as it is.
  if (!(fImageWidth > 0 && fImageHeight > 0 && fZoom > 0 && fImageWidth * fZoom <= kLargestVirtualSize &&
        fImageHeight * fZoom <= kLargestVirtualSize))
    return;
  // A side that rounds to nothing keeps one pixel: a strip zoomed far out is still seen.
  const double vw = std::max(1.0, std::floor(fImageWidth * fZoom + 0.5));
  const double vh = std::max(1.0, std::floor(fImageHeight * fZoom + 0.5));
  fVirtualWidth = int(vw);
  fVirtualHeight = int(vh);
  UpdateLayout();

  // The image point at the old view centre stays at the centre.
  const int scrollX = Floor(vw * ((oldVisibleWidth * 0.5 + oldScrollX) / oldVirtualWidth) - fVisibleWidth * 0.5 + 0.5);
  const int scrollY =
      Floor(vh * ((oldVisibleHeight * 0.5 + oldScrollY) / oldVirtualHeight) - fVisibleHeight * 0.5 + 0.5);
  ScrollToX(scrollX / vw);
  ScrollToY(scrollY / vh);

  const int left = x() + Fl::box_dx(box()), top = y() + Fl::box_dy(box());
  const int iw = w() - Fl::box_dw(box()), ih = h() - Fl::box_dh(box());
  const bool horizontal = fHorizontalBar.visible(), vertical = fVerticalBar.visible();
  fHorizontalBar.resize(left, top + ih - kBarSize, std::max(0, vertical ? iw - kBarSize : iw), kBarSize);
  fVerticalBar.resize(left + iw - kBarSize, top, kBarSize, std::max(0, horizontal ? ih - kBarSize : ih));
}

namespace {

// Scrolls `bar` to fraction f of virtual extent `extent` when `visible` of it show, and returns
// the position: at most the last full view, centred from the end on, 0 without the bar.
int ScrollBarTo(Fl_Scrollbar& bar, double f, int extent, int visible) {
  if (!bar.visible()) return 0;
  double p = std::floor(extent * f + 0.5);
  if (!(p > 0)) p = 0;  // also NaN
  if (p > extent - visible) p = p < extent ? extent - visible : (extent - visible) / 2;
  bar.value(int(p), visible, 0, extent);
  return int(p);
}

}  // namespace

void OrvCanvasScroll::ScrollToX(double fraction) {
  fScrollX = ScrollBarTo(fHorizontalBar, fraction, fVirtualWidth, fVisibleWidth);
  redraw();
  scrolledX(double(fScrollX) / fVirtualWidth);
}

void OrvCanvasScroll::ScrollToY(double fraction) {
  fScrollY = ScrollBarTo(fVerticalBar, fraction, fVirtualHeight, fVisibleHeight);
  redraw();
  scrolledY(double(fScrollY) / fVirtualHeight);
}

void OrvCanvasScroll::resize(int x, int y, int w, int h) {
  // Only the widget: the bars are placed by the layout, not moved along.
  Fl_Widget::resize(x, y, w, h);
  ApplyZoom();
  EmitView();
}

void OrvCanvasScroll::EmitView() {
  const double vw = fVirtualWidth, vh = fVirtualHeight;
  viewChanged(fScrollX / vw, fScrollY / vh, fVisibleWidth / vw, fVisibleHeight / vh);
}

void OrvCanvasScroll::HorizontalMoved(Fl_Widget* bar, void* self) {
  auto* canvas = static_cast<OrvCanvasScroll*>(self);
  canvas->ScrollToX(std::floor(static_cast<Fl_Scrollbar*>(bar)->value()) / canvas->fVirtualWidth);
  canvas->BarMoved();
}

void OrvCanvasScroll::VerticalMoved(Fl_Widget* bar, void* self) {
  auto* canvas = static_cast<OrvCanvasScroll*>(self);
  canvas->ScrollToY(std::floor(static_cast<Fl_Scrollbar*>(bar)->value()) / canvas->fVirtualHeight);
  canvas->BarMoved();
}

void OrvCanvasScroll::BarMoved() {
  const int event = Fl::event();
  if (event == FL_PUSH || event == FL_DRAG)
    scrollDragged();
  else
    scrollReleased();
}

void OrvCanvasScroll::PanToPointer() {
  const int ex = Fl::event_x(), ey = Fl::event_y();
  ScrollToX((std::floor(fHorizontalBar.value()) + fLastMouseX - ex) / fVirtualWidth);
  ScrollToY((std::floor(fVerticalBar.value()) + fLastMouseY - ey) / fVirtualHeight);
  scrolledX(double(fScrollX) / fVirtualWidth);
  scrolledY(double(fScrollY) / fVirtualHeight);
  fLastMouseX = ex;
  fLastMouseY = ey;
}

bool OrvCanvasScroll::OnShownBar() const {
  for (const Fl_Scrollbar* bar : {&fHorizontalBar, &fVerticalBar})
    if (bar->visible() && Fl::event_inside(bar)) return true;
  return false;
}

bool OrvCanvasScroll::ScrollBy(int dx, int dy) {
  const int oldX = fScrollX, oldY = fScrollY;
  // Held at the last full view: a position past the end would centre it.
  const int x = std::clamp(fScrollX + dx, 0, std::max(0, fVirtualWidth - fVisibleWidth));
  const int y = std::clamp(fScrollY + dy, 0, std::max(0, fVirtualHeight - fVisibleHeight));
  if (dx != 0) ScrollToX(double(x) / fVirtualWidth);
  if (dy != 0) ScrollToY(double(y) / fVirtualHeight);
  return fScrollX != oldX || fScrollY != oldY;
}

// The wheel zooms, as in photo viewers; Shift+wheel, a sideways wheel and the
// wheel over a scroll bar pan.
void OrvCanvasScroll::HandleWheel() {
  const int dx = Fl::event_dx(), dy = Fl::event_dy();
  const bool overVertical = fVerticalBar.visible() && Fl::event_inside(&fVerticalBar);
  const bool overHorizontal = fHorizontalBar.visible() && Fl::event_inside(&fHorizontalBar);
  // A notch moves an eighth of the view.
  const int stepX = std::max(1, fVisibleWidth / 8), stepY = std::max(1, fVisibleHeight / 8);
  bool moved = false;
  if (overVertical) {
    moved = ScrollBy(0, (dy != 0 ? dy : dx) * stepY);
  } else if (overHorizontal || dx != 0 || Fl::event_shift()) {
    moved = ScrollBy((dx != 0 ? dx : dy) * stepX, 0);
  } else if (dy != 0) {
    const double z = NextZoom(dy < 0 ? 1 : -1);
    if (z == fZoom) return;
    ZoomAround(z, Fl::event_x(), Fl::event_y());
    EmitView();
    return;
  }
  if (moved) scrollReleased();
}

int OrvCanvasScroll::HandleZoomKey() {
  // Alt combinations belong to the window manager and menus.
  if (Fl::event_state(FL_ALT)) return 0;
  double z;
  if (KeyIs("1", {'1', FL_KP + '1'})) {
    z = 1.0;
  } else if (KeyIs("0", {'0', FL_KP + '0'})) {
    z = FitZoom();
  } else if (KeyIs("+", {'+', '=', FL_KP + '+'})) {
    z = NextZoom(1);
  } else if (KeyIs("-", {'-', FL_KP + '-'})) {
    z = NextZoom(-1);
  } else {
    return 0;
  }
  if (z != fZoom) {
    SetZoom(z);
    EmitView();
  }
  return 1;
}

int OrvCanvasScroll::handle(int event) {
  // Anywhere over the canvas the wheel is the canvas's, with or without an image: the
  // toolkit offers a wheel nobody took to every other widget, and a panel beside would scroll.
  if (event == FL_MOUSEWHEEL) {
    if (!Fl::event_inside(this)) return 0;
    if (fImageWidth > 0) HandleWheel();
    return 1;
  }
  if (fImageWidth == 0) return 0;
  // A pan that began in the picture goes on, and ends, wherever the pointer goes.
  if (fPressed && (event == FL_DRAG || event == FL_RELEASE)) {
    if (event == FL_DRAG) {
      fDragging = true;
      PanToPointer();
      return 1;
    }
    fPressed = false;
    if (!fDragging) return 0;
    fDragging = false;
    PanToPointer();
    scrollReleased();
    return 1;
  }
  switch (event) {
    case FL_FOCUS:
    case FL_UNFOCUS:
      return 1;
    // Keys reach the canvas as keystrokes when it has the focus, as shortcuts when the
    // focused widget left them: a text field keeps its digits.
    case FL_KEYBOARD:
      return HandleZoomKey();
    case FL_SHORTCUT:
      return Fl::event_inside(this) ? HandleZoomKey() : 0;
  }
  if (OnShownBar()) return Fl_Group::handle(event);
  if (!InDrawArea(Fl::event_x(), Fl::event_y())) return 0;

  switch (event) {
    case FL_PUSH:
      fDragging = false;
      fPressed = true;
      fLastMouseX = Fl::event_x();
      fLastMouseY = Fl::event_y();
      // Clicking the picture gives it the keys.
      Fl::focus(this);
      return 1;
    case FL_ENTER:
    case FL_MOVE:
      pointerMoved(Fl::event_x() + std::max(fScrollX, 0) - fDrawX, Fl::event_y() + std::max(fScrollY, 0) - fDrawY);
      return 1;
    case FL_LEAVE:
      return 1;
    default:
      return 0;
  }
}
