// Windows paths of a Wine prefix and the Linux folders behind them.
#include <gtest/gtest.h>

#include "FakePrefix.h"

namespace {

// A prefix as Wine lays it out: dosdevices/c: → ../drive_c, z: → /, and a
// d: drive for a data disk.
struct Drives {
  TempFolder folder;
  fs::path root = folder.Path();
  Drives() {
    fs::create_directories(root / "drive_c" / "Program Files" / "Adobe" / "Plug-ins" / "Filters");
    fs::create_directories(root / "data");
    fs::create_directories(root / "dosdevices");
    fs::create_directory_symlink("../drive_c", root / "dosdevices" / "c:");
    fs::create_directory_symlink("/", root / "dosdevices" / "z:");
    fs::create_directory_symlink(root / "data", root / "dosdevices" / "d:");
  }
};

TEST(WinePrefix, WindowsPathsMapIntoTheDrives) {
  Drives drives;
  const orv::WinePrefix prefix(drives.root.string());
  const std::string c = fs::canonical(drives.root / "drive_c").string();
  struct Case {
    std::string path, linux;
  };
  const Case cases[] = {
      {"C:\\Program Files\\Adobe\\Plug-Ins\\Filters", c + "/Program Files/Adobe/Plug-ins/Filters"},
      {"c:\\program files\\ADOBE\\plug-ins\\filters\\Orvelline.8bf",
       c + "/Program Files/Adobe/Plug-ins/Filters/Orvelline.8bf"},
      {"C:\\Program Files\\\\Adobe\\Plug-Ins\\Filters\\", c + "/Program Files/Adobe/Plug-ins/Filters"},
      {"C:\\New Folder\\Filters", c + "/New Folder/Filters"},  // not there yet: as typed
      {"D:\\x", fs::canonical(drives.root / "data").string() + "/x"},
      {"Z:\\tmp", "/tmp"},
      {"Q:\\x", ""},  // no such drive
      {"/srv/filters\\Orvelline.8bf", "/srv/filters/Orvelline.8bf"},
  };
  for (const Case& k : cases) EXPECT_EQ(prefix.ToLinux(k.path), k.linux) << k.path;

  // Back to what a user knows: the deepest drive folder wins over z: (/).
  EXPECT_EQ(prefix.ToWindows(c + "/Program Files/Adobe"), "C:\\Program Files\\Adobe");
  EXPECT_EQ(prefix.ToWindows((drives.root / "drive_c").string()), "C:\\");
  EXPECT_EQ(prefix.ToWindows((drives.root / "data" / "f").string()), "D:\\f");
  EXPECT_EQ(prefix.ToWindows("/usr/share"), "Z:\\usr\\share");
}

TEST(WinePrefix, APrefixWithoutDosdevicesStillHasDriveC) {
  TempFolder folder;
  fs::create_directories(folder.Path() / "drive_c" / "x");
  const orv::WinePrefix prefix(folder.Path().string());
  EXPECT_EQ(prefix.ToLinux("C:\\X"), (folder.Path() / "drive_c" / "x").string());
  EXPECT_EQ(prefix.ToWindows((folder.Path() / "drive_c" / "x").string()), "C:\\x");
  EXPECT_EQ(prefix.ToWindows("/usr/share"), "/usr/share") << "outside every drive";
}

}  // namespace
