#pragma once
// A widget that fits a whole image into itself and carries the navigator frame:
// the part of the image the preview shows, as fractions of the image. A left
// click centres the frame on the pointer; a right click inside the frame toggles
// following (the frame tracks the pointer without a button held), outside a
// shown frame it hides the frame. Subclasses draw the image.
#include <FL/Fl_Widget.H>
#include <sigc++/sigc++.h>

#include "preview/OrvCanvas.h"

class OrvCanvasNavigator : public Fl_Widget, public OrvCanvas, public sigc::trackable {
 public:
  OrvCanvasNavigator(int x, int y, int w, int h, const char* label = nullptr);
  ~OrvCanvasNavigator() override;

  int handle(int event) override;
  void resize(int x, int y, int w, int h) override;

  /// Each stores only a changed value and then redraws.
  void SetFrameX(double x);
  void SetFrameY(double y);
  void SetFrameSize(double w, double h);
  void SetFrame(double x, double y, double w, double h);
  /// Shows the frame, also after a right click hid it; the owner calls it as its view changes.
  void ShowFrame();

  double FrameX() const { return fFrameX; }
  double FrameY() const { return fFrameY; }
  double FrameWidth() const { return fFrameWidth; }
  double FrameHeight() const { return fFrameHeight; }
  bool FrameShown() const { return fFrameShown; }
  bool Following() const { return fFollowing; }

  /// Fits the image into the inner area, centred, keeping its aspect. A side the
  /// integer fit would make 0 pixels long keeps 1 pixel.
  void FitImage();

  /// The frame's x and y changed by user action.
  sigc::signal<void, double, double> frameMoved;
  sigc::signal<void> frameOpened;
  sigc::signal<void> frameClosed;
  sigc::signal<void> navigatorResized;
  /// A user action that moves the frame finished.
  sigc::signal<void> frameMoveDone;

 protected:
  /// Clamps the frame into the image (storing the clamped values) and draws it, clipped
  /// to the inner area. Subclasses call it after painting the whole picture, which is
  /// what removes the frame drawn before.
  void DrawFrame();

 private:
  /// The pointer as a fraction of the drawing rectangle.
  double PointerU() const;
  double PointerV() const;
  bool PointerInFrame() const;
  void PlaceFrameAtPointer();
  void SetCursor(Fl_Cursor cursor);

  bool fFollowing = false;
  int fPressedButton = 0;
  int fMouseX = 0;
  int fMouseY = 0;
  double fFrameX = 0;
  double fFrameY = 0;
  double fFrameWidth = 0;
  double fFrameHeight = 0;
  bool fFrameShown = false;
};
