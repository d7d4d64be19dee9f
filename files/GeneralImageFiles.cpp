#include "files/GeneralImageFiles.h"

#include <dlfcn.h>

#include <mutex>

#include "files/ImageFiles.h"
#include "hostlayer/PluginLoader.h"

// Defined when the module's objects are linked in.
extern "C" const orvhost::GeneralImageFiles* OrvGeneralImageFiles() __attribute__((weak));

namespace orvhost {

namespace {

// Found where the plug-in would be: beside the program, or in its ../lib.
const GeneralImageFiles* LoadModule(std::string& error) {
  const char* const kName = "liborvgeneralfiles.so";
  const std::string path = FindBesideProgram(kName);
  if (path.empty()) {
    error = std::string(kName) + " is not beside the program nor in its ../lib";
    return nullptr;
  }
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = ::dlerror();
    error = why ? why : "it does not load";
    return nullptr;
  }
  using Entry = const GeneralImageFiles* (*)();
  const auto entry = reinterpret_cast<Entry>(::dlsym(module, "OrvGeneralImageFiles"));
  const GeneralImageFiles* files = entry ? entry() : nullptr;
  if (!files || files->version != GeneralImageFiles::kVersion || files->size != sizeof(GeneralImageFiles)) {
    error = path + " is from another build of the program";
    return nullptr;
  }
  return files;
}

}  // namespace

const GeneralImageFiles& GeneralFiles() {
  static std::once_flag once;
  static const GeneralImageFiles* files = nullptr;
  static std::string error;
  std::call_once(once, [] { files = OrvGeneralImageFiles ? OrvGeneralImageFiles() : LoadModule(error); });
  if (!files) throw ImageFileError("the file library cannot be loaded: " + error);
  return *files;
}

}  // namespace orvhost
