#include "preview/OrvCanvasScroll.h"

#include <FL/Fl.H>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Virtual sizes stay well inside int so that scroll arithmetic cannot overflow.
constexpr double kLargestVirtualSize = 1 << 30;

// ⌊v⌋ as int for a v already known to lie inside int's range.
int Floor(double v) { return static_cast<int>(std::floor(v)); }

// Keys whose release leaves the text of the key pressed before them: a modifier
// let go after "+" must not zoom a second time.
bool IsModifierKey(int key) {
  switch (key) {
    case FL_Shift_L:
    case FL_Shift_R:
    case FL_Control_L:
    case FL_Control_R:
    case FL_Caps_Lock:
    case FL_Meta_L:
    case FL_Meta_R:
    case FL_Alt_L:
    case FL_Alt_R:
    case FL_Num_Lock:
    case FL_Iso_Key:
      return true;
    default:
      return false;
  }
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

  const double vw = std::floor(fImageWidth * fZoom + 0.5), vh = std::floor(fImageHeight * fZoom + 0.5);
  // Also false for NaN: a zoom that makes no drawable virtual image leaves everything as it is.
  if (!(vw >= 2 && vh >= 2 && vw <= kLargestVirtualSize && vh <= kLargestVirtualSize)) return;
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
  canvas->scrollReleased();
}

void OrvCanvasScroll::VerticalMoved(Fl_Widget* bar, void* self) {
  auto* canvas = static_cast<OrvCanvasScroll*>(self);
  canvas->ScrollToY(std::floor(static_cast<Fl_Scrollbar*>(bar)->value()) / canvas->fVirtualHeight);
  canvas->scrollReleased();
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

int OrvCanvasScroll::handle(int event) {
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
  if (event == FL_FOCUS || event == FL_UNFOCUS) return 1;
  if (OnShownBar()) return Fl_Group::handle(event);
  if (!InDrawArea(Fl::event_x(), Fl::event_y())) return 0;

  switch (event) {
    case FL_PUSH:
      fDragging = false;
      fPressed = true;
      fLastMouseX = Fl::event_x();
      fLastMouseY = Fl::event_y();
      // Clicking the picture gives it the keys, so "+" and "-" reach it.
      Fl::focus(this);
      return 1;
    case FL_ENTER:
    case FL_MOVE:
      pointerMoved(Fl::event_x() + std::max(fScrollX, 0) - fDrawX, Fl::event_y() + std::max(fScrollY, 0) - fDrawY);
      return 1;
    case FL_LEAVE:
      return 1;
    case FL_KEYUP: {
      if (IsModifierKey(Fl::event_key())) return 0;
      const char* text = Fl::event_text() ? Fl::event_text() : "";
      const double factor = std::strcmp(text, "+") == 0 ? 1.25 : std::strcmp(text, "-") == 0 ? 0.8 : 0.0;
      if (factor == 0.0) return 0;
      SetZoom(fZoom * factor);
      EmitView();
      return 1;
    }
    default:
      return 0;
  }
}
