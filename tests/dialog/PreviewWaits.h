#pragma once
// Waits on what the real dialog shows: polled screen grabs with a generous
// deadline, so a loaded machine is slower but not wrong.
#include <chrono>
#include <string>
#include <thread>
#include <vigra/stdimage.hxx>

#include "dialog/DialogProgram.h"

namespace orv::test::dialog {

inline constexpr std::chrono::seconds kScreenDeadline{60};

inline bool SamePixels(const vigra::BRGBImage& a, const vigra::BRGBImage& b) {
  return a.width() == b.width() && a.height() == b.height() && std::equal(a.begin(), a.end(), b.begin());
}

// The box once it differs from `before` and two grabs in a row agree (the
// picture has been drawn whole); `before` itself when the deadline passes.
inline vigra::BRGBImage AwaitChanged(DialogScreen& screen, Window window, Box box, const vigra::BRGBImage& before) {
  const auto end = Clock::now() + kScreenDeadline;
  vigra::BRGBImage last = screen.Grab(window, box);
  while (Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    vigra::BRGBImage now = screen.Grab(window, box);
    if (!SamePixels(now, before) && SamePixels(now, last)) return now;
    last = std::move(now);
  }
  return before;
}

// True once the box shows exactly `expected`.
inline bool AwaitShowing(DialogScreen& screen, Window window, Box box, const vigra::BRGBImage& expected) {
  const auto end = Clock::now() + kScreenDeadline;
  while (Clock::now() < end) {
    if (SamePixels(screen.Grab(window, box), expected)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

inline void Xdotool(const std::string& words) { Shell("xdotool " + words); }

}  // namespace orv::test::dialog
