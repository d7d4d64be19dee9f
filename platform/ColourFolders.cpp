/*
 * Says where ICC profiles are looked for and lists them. An environment variable can replace the
 * usual user and system folders. Otherwise FindProfileFiles scans each folder and the folders
 * directly inside it for .icc and .icm files, and returns their paths joined with "/".
 */
#include "platform/ColourFolders.h"

#include <cstdlib>
#include <filesystem>

#include "platform/UserFolders.h"

namespace fs = std::filesystem;

namespace orv {

namespace {

bool HasProfileExtension(const std::string& name) {
  // A name needs at least one character before its four-character extension. The extension is
  // compared in ASCII lower case, so .ICC counts.
  if (name.size() < 5) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext == ".icc" || ext == ".icm";
}

// Lists one folder; `subFolders` receives the folders one level down when given.
void ScanFolder(const std::string& folder, std::vector<std::string>& files, std::vector<std::string>* subFolders) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  // A profile folder that vanishes or is unreadable is simply not there.
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code statError;
    // An entry whose type cannot be read counts as neither a file nor a folder and is skipped.
    if (it->is_regular_file(statError)) {
      if (HasProfileExtension(name)) files.push_back(folder + "/" + name);
    } else if (subFolders != nullptr && it->is_directory(statError)) {
      subFolders->push_back(folder + "/" + name);
    }
  }
}

// A lone "/" is kept.
std::string WithoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

std::vector<std::string> ColourFolders() {
  const char* own = std::getenv("ORVELLINE_COLOR_DIR");
  if (own != nullptr && own[0] != '\0') return {WithoutTrailingSlash(own)};

  std::vector<std::string> folders;
  std::string data = UserDataFolder();
  // The user's folder comes first when there is one, then the system folders.
  if (!data.empty()) folders.push_back(data + "/color/icc");
  folders.push_back("/usr/local/share/color/icc");
  folders.push_back("/usr/share/color/icc");
  folders.push_back("/var/lib/color/icc");
  return folders;
}

std::vector<std::string> FindProfileFiles(const std::vector<std::string>& folders) {
  std::vector<std::string> files;
  for (const std::string& folder : folders) {
    std::vector<std::string> subFolders;
    ScanFolder(WithoutTrailingSlash(folder), files, &subFolders);
    // Subfolders get no list of their own, so the search goes exactly one level down.
    for (const std::string& sub : subFolders) ScanFolder(sub, files, nullptr);
  }
  return files;
}

}  // namespace orv
