#pragma once
// What the plug-in and the host program share of their messages: one catalogue
// domain, and messages whose file names and numbers fill "%s" places, so that
// the words around them stay whole for the translator.
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

namespace orv {

/// The message catalogue domain of the plug-in and of `orvelline`.
inline constexpr const char* kTextDomain = "orvelline";

/// A program that never called setlocale runs with "C" messages, and glibc
/// ignores LANGUAGE there: only the messages category follows the environment
/// (numbers keep the program's conventions), and with nothing but LANGUAGE set,
/// C.UTF-8 is a messages locale that lets LANGUAGE pick the catalogue. A
/// program that chose its messages locale keeps it.
inline void TakeMessageLanguage() {
  const auto plainC = [](const char* locale) {
    return !locale || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0;
  };
  if (!plainC(std::setlocale(LC_MESSAGES, nullptr))) return;
  const char* chosen = std::setlocale(LC_MESSAGES, "");
  const char* language = std::getenv("LANGUAGE");
  if (plainC(chosen) && language && *language) std::setlocale(LC_MESSAGES, "C.UTF-8");
}

/// `format` with each "%s" replaced by the next of `values`.
inline std::string Formatted(const char* format, std::initializer_list<std::string> values) {
  std::string text;
  auto value = values.begin();
  for (const char* c = format; *c; ++c) {
    if (c[0] == '%' && c[1] == 's' && value != values.end()) {
      text += *value++;
      ++c;
    } else {
      text += *c;
    }
  }
  return text;
}

}  // namespace orv
