// Temporary folders and environment variables for tests that must not see the real user's files.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orv::test {

/// Removes the folders "PREFIX<pid>-…" under the temporary folder whose
/// process has ended: what a run that crashed or was killed (a ctest timeout)
/// could not remove itself. A live process's folders stay.
inline void RemoveFoldersOfEndedRuns(const std::string& prefix) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = name.substr(prefix.size());
    const size_t digits = rest.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string::npos || rest[digits] != '-') continue;
    const pid_t pid = static_cast<pid_t>(std::stol(rest.substr(0, digits)));
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    fs::remove_all(entry.path(), ignored);
  }
}

/// Removes a folder and everything in it, also what a test left read-only.
inline void RemoveFolder(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (fs::remove_all(path, error) != static_cast<std::uintmax_t>(-1) && !error) return;
  for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error))
    if (it->is_directory(error) && !it->is_symlink(error))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(path, error);
}

/// A fresh folder under the system's temporary folder, removed with everything
/// in it, also when the test fails; folders of runs that ended without removing
/// theirs are removed when the first one is made.
class TempFolder {
 public:
  TempFolder() {
    static const bool swept = (RemoveFoldersOfEndedRuns("orv-test-"), true);
    (void)swept;
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("orv-test-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    fPath = name.data();
  }
  ~TempFolder() { RemoveFolder(fPath); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return fPath; }
  std::string operator/(const std::string& name) const { return fPath + "/" + name; }

 private:
  std::string fPath;
};

/// Sets (or, with nullopt, unsets) an environment variable and restores the old state on destruction.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : fName(name) {
    if (const char* old = std::getenv(name)) fOld = old;
    Apply(value);
  }
  ~ScopedEnv() { Apply(fOld); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Apply(const std::optional<std::string>& value) {
    if (value)
      setenv(fName.c_str(), value->c_str(), 1);
    else
      unsetenv(fName.c_str());
  }
  std::string fName;
  std::optional<std::string> fOld;
};

/// HOME, XDG_CACHE_HOME and XDG_DATA_HOME inside one temporary folder, and no X display.
struct IsolatedUser {
  TempFolder root;
  ScopedEnv home{"HOME", root.path()};
  ScopedEnv cache{"XDG_CACHE_HOME", root / "cache"};
  ScopedEnv data{"XDG_DATA_HOME", root / "data"};
  ScopedEnv display{"DISPLAY", std::nullopt};
};

}  // namespace orv::test
