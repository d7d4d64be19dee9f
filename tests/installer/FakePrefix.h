#pragma once
// A Wine prefix written by the test: system.reg naming the chosen Photoshop
// versions and the product, drive_c with their folders and the plug-in file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "installer/WinePrefix.h"

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "orvinstaller-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code error;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
    for (auto& entry : fs::recursive_directory_iterator(path_, error))
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(path_, error);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

class FakePrefix {
 public:
  static constexpr const char* kContent = "Orvelline plug-in 3.0.1";
  static constexpr const char* kPhotoshop[3] = {"9.0", "10.0", "11.0"};
  static constexpr const char* kFolder[3] = {"Adobe Photoshop CS2", "Adobe Photoshop CS3", "Adobe Photoshop CS4"};

  /// `versions`: 0 CS2, 1 CS3, 2 CS4. CS4's folder is spelt "Plug-ins" on disk,
  /// as Windows does not care about case. `separator`: whether the folder
  /// values in the registry end with a backslash, as setup programs write them.
  explicit FakePrefix(const std::set<int>& versions, bool product = true, bool separator = true) {
    const char* end = separator ? "\\\\" : "";
    std::ostringstream reg;
    reg << "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n\n";
    for (int v : versions) {
      reg << "[Software\\\\Adobe\\\\Photoshop\\\\" << kPhotoshop[v] << "] 1291234567\n#time=1cb8a8e5c3f2a10\n"
          << "\"ApplicationPath\"=\"C:\\\\Program Files\\\\Adobe\\\\" << kFolder[v] << end << "\"\n"
          << "\"Version\"=dword:0000000a\n\n";
      fs::create_directories(FiltersFolder(v));
    }
    if (product) {
      reg << "[Software\\\\Brannholt\\\\Orvelline Plug-In 3.0.1] 1291234599\n"
          << "\"TargetDir\"=\"C:\\\\Program Files\\\\Brannholt\\\\Orvelline" << end << "\"\n\n";
      WriteFile(Source(), kContent);
    }
    WriteFile(folder_.Path() / "system.reg", reg.str());
  }

  fs::path Root() const { return folder_.Path(); }
  fs::path DriveC() const { return Root() / "drive_c"; }
  fs::path FiltersFolder(int v) const {
    return DriveC() / "Program Files" / "Adobe" / kFolder[v] / (v == 2 ? "Plug-ins" : "Plug-Ins") / "Filters";
  }
  fs::path Source() const { return DriveC() / "Program Files" / "Brannholt" / "Orvelline" / "Orvelline.8bf"; }
  orv::WinePrefix Prefix() const { return orv::WinePrefix(Root().string()); }
  /// What the installer shows for version v.
  static std::string ShownFolder(int v) {
    return std::string("C:\\Program Files\\Adobe\\") + kFolder[v] + "\\Plug-Ins\\Filters";
  }

 private:
  TempFolder folder_;
};
