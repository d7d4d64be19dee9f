/*
 * Shows a window owned by the host's window, or unowned (0) without platform data.
 */
#include "host/OwnedByHost.h"

#include "host/HostInterface.h"
#include "platform/OwnedWindow.h"

namespace orv {

void ShowOwnedByHost(Fl_Window* window, const OrvPlatformData* platform) {
  ShowTransientFor(window, platform ? static_cast<unsigned long>(platform->hostWindow) : 0);
}

}  // namespace orv
