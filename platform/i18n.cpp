#include "platform/i18n.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/DataFolder.h"

namespace orv {

namespace {

bool IsPlainC(const char* locale) {
  return !locale || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0;
}

// A program that never called setlocale runs with "C" messages, and glibc
// ignores LANGUAGE there. The user's language choice should still reach the
// plug-in's windows, so only the messages category follows the environment;
// numbers keep the program's conventions. With nothing but LANGUAGE set, C.UTF-8
// is a messages locale that lets LANGUAGE pick the catalogue.
void TakeMessageLanguage() {
  if (!IsPlainC(std::setlocale(LC_MESSAGES, nullptr))) return;
  const char* chosen = std::setlocale(LC_MESSAGES, "");
  const char* language = std::getenv("LANGUAGE");
  if (IsPlainC(chosen) && language && *language) std::setlocale(LC_MESSAGES, "C.UTF-8");
}

}  // namespace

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
