/*
 * Finds the per-user folders: HomeFolder takes a non-empty $HOME, else the password database entry
 * of the real user. The data and cache folders take their XDG variable only when it is absolute,
 * else a fixed path under HomeFolder, and are empty when no home is known.
 */
#include "platform/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace orv {

namespace {

// Relative values of the XDG variables are invalid and must be ignored.
std::string AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

std::string UnderHome(const char* relative) {
  std::string home = HomeFolder();
  return home.empty() ? std::string() : home + relative;
}

}  // namespace

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return home;
  // 16384 bytes hold the entry's strings; an entry needing more makes getpwuid_r fail, and the
  // result is then empty.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr)
    return found->pw_dir;
  return {};
}

void KeepToolkitPreferencesAtHome() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return;
  const std::string folder = HomeFolder();
  if (!folder.empty()) ::setenv("HOME", folder.c_str(), 1);
}

std::string UserDataFolder() {
  std::string folder = AbsoluteEnv("XDG_DATA_HOME");
  return folder.empty() ? UnderHome("/.local/share") : folder;
}

std::string UserCacheFolder() {
  std::string folder = AbsoluteEnv("XDG_CACHE_HOME");
  return folder.empty() ? UnderHome("/.cache") : folder;
}

}  // namespace orv
