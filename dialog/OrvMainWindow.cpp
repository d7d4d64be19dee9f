#include "dialog/OrvMainWindow.h"

#include <FL/Fl.H>

OrvMainWindow::OrvMainWindow(int w, int h, const char* title) : Fl_Double_Window(w, h, title) {}

OrvMainWindow::~OrvMainWindow() { Fl::remove_timeout(EndOfBurst, this); }

void OrvMainWindow::resize(int x, int y, int w, int h) {
  const bool sizeChanges = w != this->w() || h != this->h();
  if (shown() && sizeChanges && !settling_) {
    if (!suppressed_) {
      suppressed_ = true;
      startWidth_ = this->w();
      startHeight_ = this->h();
    }
    // Every further step of the burst pushes its end back.
    Fl::remove_timeout(EndOfBurst, this);
    Fl::add_timeout(kQuietTime, EndOfBurst, this);
  }
  Fl_Double_Window::resize(x, y, w, h);
}

void OrvMainWindow::hide() {
  Fl::remove_timeout(EndOfBurst, this);
  suppressed_ = false;
  Fl_Double_Window::hide();
}

int OrvMainWindow::handle(int event) {
  // Keys go to the widgets first: a text field keeps its own editing keys.
  if (const int used = Fl_Double_Window::handle(event)) return used;
  const bool key = event == FL_KEYBOARD || event == FL_SHORTCUT || event == FL_KEYUP;
  return key && keyPressed && keyPressed(event) ? 1 : 0;
}

void OrvMainWindow::EndOfBurst(void* self) { static_cast<OrvMainWindow*>(self)->Settle(); }

void OrvMainWindow::Settle() {
  settling_ = true;
  if (w() != startWidth_ || h() != startHeight_) {
    // One step aside while still suppressed, then the final size with the
    // handling on: the preview sees exactly one resize. The step lays out the
    // children only; a step of the X window would come back later as a
    // configure event and start another burst.
    const int finalWidth = w();
    Fl_Group::resize(x(), y(), finalWidth - 1, h());
    suppressed_ = false;
    Fl_Group::resize(x(), y(), finalWidth, h());
  }
  suppressed_ = false;
  settling_ = false;
}
