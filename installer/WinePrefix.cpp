/*
 * Maps between the Windows-style paths of a Wine prefix and the Linux paths behind them. Drive
 * letters resolve through the prefix's dosdevices entries, with drive_c as the fallback for C:.
 * Each component that does not exist as written is looked up case-insensitively in its parent.
 * ToWindows goes the other way by finding the drive folder that contains a Linux path.
 */
#include "installer/WinePrefix.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace orv {

namespace fs = std::filesystem;

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Windows finds "Plug-ins" when asked for "Plug-Ins"; so does Wine.
fs::path Resolve(fs::path folder, const std::string& relative) {
  std::error_code error;
  bool exists = fs::is_directory(folder, error);
  // Walks the components one by one; once one is missing even after the case-insensitive search,
  // `exists` stays false and the rest are appended as written, so the result may name a path that
  // does not exist. Empty and "." parts are dropped, ".." is kept.
  size_t start = 0;
  // The `<=` lets the last component after the final separator be handled; e.g. for "a\b" the
  // parts are "a" then "b", and start becomes 4 and stops the loop.
  while (start <= relative.size()) {
    size_t end = relative.find_first_of("\\/", start);
    if (end == std::string::npos) end = relative.size();
    const std::string part = relative.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    fs::path next = folder / part;
    if (exists && !fs::exists(next, error)) {
      // Takes the first case-insensitive match in directory order; with none, `next` keeps the
      // name as written.
      for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (SameIgnoringCase(entry.path().filename().string(), part)) {
          next = entry.path();
          break;
        }
    }
    folder = next;
    exists = exists && fs::is_directory(folder, error);
  }
  return folder;
}

bool IsDrivePath(const std::string& path) {
  return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

}  // namespace

WinePrefix::WinePrefix(std::string folder) : folder_(std::move(folder)) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
}

WinePrefix WinePrefix::FromEnvironment() {
  // An empty WINEPREFIX counts as unset; without HOME, ".wine" in the current folder is used.
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) return WinePrefix(prefix);
  const char* home = std::getenv("HOME");
  return WinePrefix(std::string(home && *home ? home : ".") + "/.wine");
}

std::string WinePrefix::DriveFolder(char letter) const {
  letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  std::error_code error;
  const fs::path device = fs::path(folder_) / "dosdevices" / (std::string(1, letter) + ":");
  // The dosdevices entry is canonicalized, so drive roots compare as real paths in ToWindows.
  if (fs::is_directory(device, error)) return fs::canonical(device, error).string();
  if (letter == 'c') return folder_ + "/drive_c";
  return {};
}

std::string WinePrefix::ToLinux(const std::string& path) const {
  if (path.empty()) return {};
  // Linux paths still pass through Resolve, so their components are matched case-insensitively
  // from the root.
  if (path[0] == '/') return Resolve("/", path).string();
  if (!IsDrivePath(path)) return Resolve(".", path).lexically_normal().string();
  const std::string drive = DriveFolder(path[0]);
  if (drive.empty()) return {};
  return Resolve(drive, path.substr(2)).string();
}

std::string WinePrefix::ToWindows(const std::string& linuxPath) const {
  std::error_code error;
  const fs::path target = fs::weakly_canonical(linuxPath, error).lexically_normal();
  std::string best;
  size_t bestDepth = 0;
  char bestLetter = 0;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const std::string drive = DriveFolder(letter);
    if (drive.empty()) continue;
    const fs::path root = fs::weakly_canonical(drive, error).lexically_normal();
    const fs::path relative = target.lexically_relative(root);
    // Skips drives that do not contain the target: lexically_relative then gives an empty path or
    // one starting with "..".
    if (relative.empty() || *relative.begin() == "..") continue;
    const size_t depth = static_cast<size_t>(std::distance(root.begin(), root.end()));
    // The deeper root wins, so with z: at "/" and c: at ".../drive_c" a file under drive_c maps to
    // C:, not Z:; on equal depth the earlier letter stays.
    if (bestLetter && depth <= bestDepth) continue;
    best = relative == "." ? "" : relative.string();
    bestDepth = depth;
    bestLetter = letter;
  }
  if (!bestLetter) return linuxPath;
  for (char& c : best)
    if (c == '/') c = '\\';
  return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(bestLetter)))) + ":\\" + best;
}

}  // namespace orv
