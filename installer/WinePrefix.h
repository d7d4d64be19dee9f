#pragma once
// A Wine prefix: where Photoshop runs on Linux. Its drives are folders
// (dosdevices/c: → drive_c, z: → /); the installer shows the Windows paths a
// user knows and copies into the Linux folders behind them.
#include <string>

namespace orv {

class WinePrefix {
 public:
  explicit WinePrefix(std::string folder);
  /// $WINEPREFIX, else ~/.wine.
  static WinePrefix FromEnvironment();

  const std::string& Folder() const { return folder_; }
  std::string RegistryFile() const { return folder_ + "/system.reg"; }

  /// The Linux path of "X:\\dir\\file" (drive letters through dosdevices, C: also
  /// through drive_c; each existing component matched without regard to case).
  /// A path starting with '/' is a Linux path already. Backslashes and slashes
  /// both separate components. Empty for a drive the prefix does not have.
  std::string ToLinux(const std::string& path) const;

  /// "X:\\..." for a Linux path inside one of the prefix's drives (the drive
  /// with the deepest folder wins); otherwise the Linux path unchanged.
  std::string ToWindows(const std::string& linuxPath) const;

 private:
  std::string DriveFolder(char letter) const;
  std::string folder_;
};

}  // namespace orv
