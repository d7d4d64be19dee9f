/*
 * Binds the plug-in's gettext domain once per process, taking the message language before binding
 * the catalogue folder.
 */
#include "platform/i18n.h"

#include <mutex>
#include <string>

#include "platform/DataFolder.h"

namespace orv {

void BindTextDomain() {
  static std::once_flag bound;
  std::call_once(bound, [] {
    TakeMessageLanguage();
    const std::string folder = DataFolder() + "/locale";
    bindtextdomain(kTextDomain, folder.c_str());
    bind_textdomain_codeset(kTextDomain, "UTF-8");
  });
}

}  // namespace orv
