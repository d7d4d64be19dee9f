#pragma once
// A group that shows a virtual image (the source image times the zoom) through a
// window with two scroll bars, pans it by grab-and-move, zooms it around the view
// centre with the "+" and "-" keys, and reports its view as fractions of the
// virtual size. Subclasses draw the image into the drawing rectangle.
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
  /// A pan drag ended, or a scroll bar was moved.
  sigc::signal<void> scrollReleased;

 protected:
  /// Recomputes the virtual size from image size and zoom and lays out bars and
  /// drawing rectangle keeping the view centre. A virtual size below 2 (or beyond
  /// what the screen arithmetic holds) changes nothing.
  void ApplyZoom();
  /// Shows or hides the bars for the current virtual size and places the drawing rectangle.
  void UpdateLayout();

 private:
  static void HorizontalMoved(Fl_Widget* bar, void* self);
  static void VerticalMoved(Fl_Widget* bar, void* self);
  void EmitView();
  /// Pans by the pointer's offset since the last event.
  void PanToPointer();
  bool OnShownBar() const;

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
