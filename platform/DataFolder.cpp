#include "platform/DataFolder.h"

#include <dlfcn.h>
#include <link.h>

#include <filesystem>

namespace orv {

namespace {

// The file this code was loaded from: the plug-in library when it is linked
// into one, else the program.
std::filesystem::path LoadedFrom() {
  namespace fs = std::filesystem;
  Dl_info info{};
  link_map* map = nullptr;
  std::error_code error;
  if (dladdr1(reinterpret_cast<void*>(&DataFolder), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) && map &&
      map->l_name && *map->l_name)
    return fs::absolute(map->l_name, error);
  // The main program's entry in the link map has no name.
  return fs::read_symlink("/proc/self/exe", error);
}

}  // namespace

std::string DataFolder() {
  namespace fs = std::filesystem;
  std::error_code error;
  // An install into one folder (an editor's plug-in folder) keeps "share" beside the library;
  // an installed library in lib/orvelline/ has it two levels up. A link to the library (as in
  // GIMP's plug-in folder) leads to where the library itself lies.
  const fs::path loaded = LoadedFrom();
  for (const fs::path& file : {loaded, fs::weakly_canonical(loaded, error)}) {
    const fs::path folder = file.parent_path();
    for (const fs::path& share :
         {folder.parent_path() / "share", folder / "share", folder.parent_path().parent_path() / "share"})
      if (fs::is_directory(share / "doc" / "orvelline", error)) return share.lexically_normal().string();
  }
  return ORV_DATADIR;
}

}  // namespace orv
