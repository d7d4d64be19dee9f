#pragma once
// The main window, with the guard against recomputing the preview at every
// step of an interactive resize. X11 tells neither the start nor the end of a
// drag on the window frame, so a burst of size changes counts as one
// interaction that ends after kQuietTime seconds without another.
#include <FL/Fl_Double_Window.H>

#include <functional>

class OrvMainWindow : public Fl_Double_Window {
 public:
  static constexpr double kQuietTime = 0.3;

  OrvMainWindow(int w, int h, const char* title);
  ~OrvMainWindow() override;

  /// While true, the preview's resize handling waits for the end of the interaction.
  bool LiveResizing() const { return suppressed_; }

  void resize(int x, int y, int w, int h) override;
  void hide() override;
  int handle(int event) override;

  /// Offered every key press, shortcut and release no widget took first;
  /// true when it used the event.
  std::function<bool(int event)> keyPressed;

 private:
  static void EndOfBurst(void* self);
  void Settle();

  bool suppressed_ = false;
  bool settling_ = false;
  int startWidth_ = 0;
  int startHeight_ = 0;
};
