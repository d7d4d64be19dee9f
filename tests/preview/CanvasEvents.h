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
  // On a loaded machine the server's answers to the warp and the mapping
  // (enter, motion, configure) may still be queued: taken later they would
  // move the pointer the test's own events set. They are all taken here.
  XSync(fl_display, False);
  while (Fl::ready()) Fl::check();
  Fl::flush();
}

/// Puts the event's pointer at window position (x, y).
inline void PointerAt(Fl_Window& window, int x, int y) {
  Fl::e_x = x;
  Fl::e_y = y;
  Fl::e_x_root = window.x() + x;
  Fl::e_y_root = window.y() + y;
}

/// A mouse event at window position (x, y); push and drag hold `button`.
inline int SendMouse(Fl_Window& window, int event, int x, int y, int button = FL_LEFT_MOUSE) {
  PointerAt(window, x, y);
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

/// A wheel turn at window position (x, y): dy < 0 away from the user, dx sideways;
/// `state` holds the modifiers (FL_SHIFT, FL_CTRL).
inline int SendWheel(Fl_Window& window, int x, int y, int dx, int dy, int state = 0) {
  PointerAt(window, x, y);
  Fl::e_dx = dx;
  Fl::e_dy = dy;
  Fl::e_state = state;
  return Fl::handle(FL_MOUSEWHEEL, &window);
}

/// A key event (FL_KEYBOARD for a press, FL_KEYUP for a release) with the pointer at (x, y):
/// `key` is the key, `text` what its press typed (the toolkit leaves that text in place on
/// release). A press goes where the toolkit sends typing: the focused widget first, then
/// the widgets as a shortcut.
inline int SendKeyEvent(Fl_Window& window, int event, int x, int y, int key, const char* text, int state = 0) {
  static char buffer[8];
  std::strncpy(buffer, text, sizeof buffer - 1);
  PointerAt(window, x, y);
  Fl::e_state = state;
  Fl::e_keysym = key;
  Fl::e_text = buffer;
  Fl::e_length = int(std::strlen(buffer));
  return Fl::handle(event, &window);
}

inline int SendKey(Fl_Window& window, int x, int y, int key, const char* text, int state = 0) {
  return SendKeyEvent(window, FL_KEYBOARD, x, y, key, text, state);
}

/// A keystroke as the user makes it: press, then release. Whether the press was taken.
inline int TypeKey(Fl_Window& window, int x, int y, int key, const char* text, int state = 0) {
  const int taken = SendKey(window, x, y, key, text, state);
  SendKeyEvent(window, FL_KEYUP, x, y, key, text, state);
  return taken;
}

}  // namespace orv::test
