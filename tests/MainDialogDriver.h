#pragma once
// Answers the main dialog from inside its own event loop, as a user would:
// once the window is shown, OK or Cancel is pressed or the window is closed.
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Window.H>

#include <cstring>
#include <functional>

namespace orv::test {

enum class DialogAnswer { Ok, Cancel, CloseWindow };

inline Fl_Window* ShownMainDialog() {
  for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window))
    if (window->label() && std::strcmp(window->label(), "Orvelline Plug-In 3.0.1") == 0) return window;
  return nullptr;
}

inline Fl_Button* FindButton(Fl_Group* group, const char* label) {
  for (int i = 0; i < group->children(); ++i) {
    Fl_Widget* child = group->child(i);
    auto* button = dynamic_cast<Fl_Button*>(child);
    if (button && button->label() && std::strcmp(button->label(), label) == 0) return button;
    if (Fl_Group* inner = child->as_group())
      if (Fl_Button* found = FindButton(inner, label)) return found;
  }
  return nullptr;
}

namespace detail {
inline std::function<void(Fl_Window&)>& PendingAction() {
  static std::function<void(Fl_Window&)> action;
  return action;
}
inline void PollForMainDialog(void*) {
  Fl_Window* window = ShownMainDialog();
  if (!window) return Fl::repeat_timeout(0.05, PollForMainDialog);
  auto action = std::move(detail::PendingAction());
  detail::PendingAction() = nullptr;
  if (action) action(*window);
}
}  // namespace detail

/// Runs `action` on the main dialog once it is shown (polled every 50 ms).
inline void WhenMainDialogShown(std::function<void(Fl_Window&)> action) {
  detail::PendingAction() = std::move(action);
  Fl::add_timeout(0.05, detail::PollForMainDialog);
}

/// Presses OK or Cancel, or closes the window by its frame, once it is shown.
inline void AnswerMainDialog(DialogAnswer answer) {
  WhenMainDialogShown([answer](Fl_Window& window) {
    if (answer == DialogAnswer::CloseWindow) return window.do_callback();
    if (Fl_Button* button = FindButton(&window, answer == DialogAnswer::Ok ? "OK" : "Cancel")) button->do_callback();
  });
}

}  // namespace orv::test
