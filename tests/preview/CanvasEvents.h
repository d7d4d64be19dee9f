#pragma once
// Real toolkit events for the canvas tests: they go through Fl::handle into a shown window.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <cstring>

namespace orv::test {

/// Shows the window with the real pointer parked in the screen's far corner. A real
/// pointer over the window makes the toolkit follow every synthetic release with a
/// move of its own at the pointer, which would reach the widget under test.
inline void ShowAwayFromPointer(Fl_Window& window) {
  fl_open_display();
  const Window root = RootWindow(fl_display, fl_screen);
  XWarpPointer(fl_display, 0, root, 0, 0, 0, 0, DisplayWidth(fl_display, fl_screen) - 1,
               DisplayHeight(fl_display, fl_screen) - 1);
  XSync(fl_display, False);
  window.show();
  window.wait_for_expose();
  Fl::flush();
}

/// A mouse event at window position (x, y); push and drag hold `button`.
inline int SendMouse(Fl_Window& window, int event, int x, int y, int button = FL_LEFT_MOUSE) {
  Fl::e_x = x;
  Fl::e_y = y;
  Fl::e_x_root = window.x() + x;
  Fl::e_y_root = window.y() + y;
  Fl::e_state = (event == FL_PUSH || event == FL_DRAG) ? FL_BUTTON(button) : 0;
  Fl::e_keysym = (event == FL_PUSH || event == FL_RELEASE) ? FL_Button + button : 0;
  Fl::e_is_click = 0;
  return Fl::handle(event, &window);
}

/// A click: push and release at the same place.
inline void Click(Fl_Window& window, int x, int y, int button = FL_LEFT_MOUSE) {
  SendMouse(window, FL_PUSH, x, y, button);
  SendMouse(window, FL_RELEASE, x, y, button);
}

/// A key release with the pointer at (x, y): `key` is the released key, `text` what the
/// key press before it typed (the toolkit leaves that text in place on release).
inline int SendKeyUp(Fl_Window& window, int x, int y, int key, const char* text) {
  static char buffer[8];
  std::strncpy(buffer, text, sizeof buffer - 1);
  Fl::e_x = x;
  Fl::e_y = y;
  Fl::e_x_root = window.x() + x;
  Fl::e_y_root = window.y() + y;
  Fl::e_state = 0;
  Fl::e_keysym = key;
  Fl::e_text = buffer;
  Fl::e_length = int(std::strlen(buffer));
  return Fl::handle(FL_KEYUP, &window);
}

}  // namespace orv::test
