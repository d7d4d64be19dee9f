/*
 * Binds the shared message domain to a locale folder found from the running program's own path.
 */
#include "cli/Translation.h"

#include <filesystem>

namespace orvhost {

void UseUserLanguage() {
  orv::TakeMessageLanguage();
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  // When the program's path cannot be read, the domain is not rebound and keeps the library's
  // default folder.
  if (!error) {
    const std::string folder = (program.parent_path().parent_path() / "share" / "locale").string();
    bindtextdomain(orv::kTextDomain, folder.c_str());
  }
  bind_textdomain_codeset(orv::kTextDomain, "UTF-8");
}

}  // namespace orvhost
