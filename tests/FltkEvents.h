#pragma once
// Mouse clicks and close requests delivered to FLTK windows the way the window
// system delivers them, for tests that drive real windows.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <chrono>

/// Runs the event loop until `done()` holds or `seconds` have passed; whether it
/// holds. The deadline is for a machine far busier than any test expects.
template <class Done>
inline bool WaitUntil(Done done, double seconds = 30) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done() && std::chrono::steady_clock::now() < end) Fl::wait(0.02);
  return done();
}

/// A left click at (x, y) of `window`: press, then release.
inline void ClickAt(Fl_Window* window, int x, int y) {
  Fl::e_x = x;
  Fl::e_y = y;
  Fl::e_x_root = window->x() + x;
  Fl::e_y_root = window->y() + y;
  Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
  Fl::e_clicks = 0;
  Fl::e_is_click = 1;
  Fl::e_state = FL_BUTTON1;
  Fl::handle(FL_PUSH, window);
  Fl::e_state = 0;
  Fl::handle(FL_RELEASE, window);
}

/// A click in the middle of `widget`.
inline void ClickOn(Fl_Widget* widget) {
  Fl_Window* window = widget->as_window() ? widget->as_window() : widget->window();
  const int x = widget->as_window() ? 0 : widget->x(), y = widget->as_window() ? 0 : widget->y();
  ClickAt(window, x + widget->w() / 2, y + widget->h() / 2);
}

/// What a window manager sends when the user closes a window through its frame.
inline void RequestClose(Fl_Window* window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = fl_xid(window);
  event.xclient.message_type = XInternAtom(fl_display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(fl_display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(fl_display, fl_xid(window), False, NoEventMask, &event);
  XFlush(fl_display);
}
