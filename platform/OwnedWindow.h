#pragma once
// Owned (transient) windows: they stay above their owner and follow it when it
// is minimised.
class Fl_Window;

namespace orv {

/// Applies the plug-in's look and shows `window` owned by the X11 window
/// `owner` (a plain top-level window when `owner` is 0).
void ShowTransientFor(Fl_Window* window, unsigned long owner);

/// The toolkit look of every plug-in window: scheme, colours, tooltips.
void ApplyToolkitLook();

}  // namespace orv
