#pragma once
// A group that shows a virtual image (the source image times the zoom) through a
// window with two scroll bars and reports its view as fractions of the virtual
// size. Grab-and-move pans; the wheel zooms around the pointer and, with Shift or
// sideways, pans; keys zoom around the view centre: "+" and "-" step along the
// zoom ladder, "1" shows 100 %, "0" fits the picture (also with Ctrl). Subclasses
// draw the image into the drawing rectangle.
#include <FL/Fl_Group.H>
#include <FL/Fl_Scrollbar.H>
#include <sigc++/sigc++.h>

#include "preview/OrvCanvas.h"

class OrvCanvasScroll : public Fl_Group, public OrvCanvas, public sigc::trackable {
 public:
  /// Thickness of the scroll bars.
  static constexpr int kBarSize = 16;

  OrvCanvasScroll(int x, int y, int w, int h, const char* label = nullptr);
  ~OrvCanvasScroll() override;

  int handle(int event) override;
  void resize(int x, int y, int w, int h) override;

  /// zoom = z, emits zoomChanged, then lays the view out again around its centre.
  void SetZoom(double z);
  /// SetZoom(z), then scrolls so that the picture point under window position (x, y)
  /// stays there (as near as the scroll range allows).
  void ZoomAround(double z, int x, int y);
  /// The zoom at which the whole picture fits the inner area without scroll bars.
  double FitZoom() const;
  /// The next zoom step in `direction` (> 0 in, < 0 out): on the ladder through 100 % and
  /// fit, no further out than the picture's longer side being a pixel.
  double NextZoom(int direction) const;
  /// Scrolls to a fraction of the virtual width (height): at most to the last full view, and a
  /// fraction of 1 or more centres the view. Without the matching scroll bar the view stays at 0.
  void ScrollToX(double fraction);
  void ScrollToY(double fraction);

  double Zoom() const { return fZoom; }
  int VirtualWidth() const { return fVirtualWidth; }
  int VirtualHeight() const { return fVirtualHeight; }
  int ScrollX() const { return fScrollX; }
  int ScrollY() const { return fScrollY; }
  int VisibleWidth() const { return fVisibleWidth; }
  int VisibleHeight() const { return fVisibleHeight; }
  Fl_Scrollbar& HorizontalBar() { return fHorizontalBar; }
  Fl_Scrollbar& VerticalBar() { return fVerticalBar; }

  /// Pointer position in virtual-image pixels.
  sigc::signal<void, int, int> pointerMoved;
  /// Scroll position as a fraction of the virtual width / height.
  sigc::signal<void, double> scrolledX;
  sigc::signal<void, double> scrolledY;
  /// Visible size as fractions of the virtual size.
  sigc::signal<void, double, double> visibleChanged;
  /// The visible rectangle (x, y, width, height) as fractions of the virtual size.
  sigc::signal<void, double, double, double, double> viewChanged;
  sigc::signal<void, double> zoomChanged;
  /// A pan drag ended, or a scroll bar was moved and let go (or moved by a key).
  sigc::signal<void> scrollReleased;
  /// A scroll bar's thumb or arrow moved the view while the button is held.
  sigc::signal<void> scrollDragged;

 protected:
  /// Recomputes the virtual size from image size and zoom and lays out bars and
  /// drawing rectangle keeping the view centre. A virtual size below 2 (or beyond
  /// what the screen arithmetic holds) changes nothing.
  void ApplyZoom();
  /// Shows or hides the bars for the current virtual size and places the drawing rectangle.
  void UpdateLayout();

 private:
  static void HorizontalMoved(Fl_Widget* bar, void* self);
  /// scrollDragged while the bar is held, scrollReleased otherwise.
  void BarMoved();
  static void VerticalMoved(Fl_Widget* bar, void* self);
  void EmitView();
  /// Pans by the pointer's offset since the last event.
  void PanToPointer();
  bool OnShownBar() const;
  void HandleWheel();
  /// 1 when the key event is one of the zoom keys (and was acted on).
  int HandleZoomKey();
  /// Scrolls by (dx, dy) display pixels; true when the view moved.
  bool ScrollBy(int dx, int dy);

  Fl_Scrollbar fHorizontalBar;
  Fl_Scrollbar fVerticalBar;
  double fZoom = 1.0;
  int fLastMouseX = 0;
  int fLastMouseY = 0;
  bool fDragging = false;
  // A press in the drawing rectangle was taken: its drag and release follow the pointer anywhere.
  bool fPressed = false;
  int fVirtualWidth = 2;
  int fVirtualHeight = 2;
  int fScrollX = 0;
  int fScrollY = 0;
  int fVisibleWidth = 0;
  int fVisibleHeight = 0;
};
