#include "platform/OwnedWindow.h"

#include <FL/Fl.H>
#include <FL/Fl_Tooltip.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include "platform/UserFolders.h"

namespace orv {

void ApplyToolkitLook() {
  KeepToolkitPreferencesAtHome();
  Fl::scheme("gtk+");
  Fl::visual(FL_DOUBLE | FL_INDEX);
  Fl::get_system_colors();
  Fl_Tooltip::delay(1.5f);
  Fl_Tooltip::size(12);
}

// X11 has no owner handle to borrow at creation time as other systems do; the
// window manager takes WM_TRANSIENT_FOR from the mapped window instead.
void ShowTransientFor(Fl_Window* window, unsigned long owner) {
  ApplyToolkitLook();
  window->show();
  if (owner && window->shown()) {
    XSetTransientForHint(fl_display, fl_xid(window), static_cast<Window>(owner));
    XFlush(fl_display);
  }
}

}  // namespace orv
