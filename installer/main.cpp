// hostprobe: run at the end of setup, copies the plug-in file into the filter
// folders of the Photoshop versions in the user's Wine prefix.
#include "installer/Installer.h"
#include "installer/WinePrefix.h"
#include "platform/i18n.h"

int main() {
  orv::BindTextDomain();
  return orv::RunInstaller(orv::WinePrefix::FromEnvironment());
}
