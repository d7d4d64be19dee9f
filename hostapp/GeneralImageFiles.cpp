/*
 * Gives access to the general file module's table of decode and writer functions, whether the
 * module is linked in or loaded at run time. GeneralFiles resolves the table once. A weak symbol
 * is non-null when the module's objects are linked in; otherwise LoadModule searches the
 * executable's folder and ../lib for the shared library and calls its entry point. A failure is
 * remembered and rethrown as an ImageFileError on every call.
 */
#include "hostapp/GeneralImageFiles.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>

#include "hostapp/ImageFiles.h"

// Defined when the module's objects are linked in.
extern "C" const orvhost::GeneralImageFiles* OrvGeneralImageFiles() __attribute__((weak));

namespace orvhost {

namespace {

namespace fs = std::filesystem;

// Beside the program, or in the library folder next to its own (the build tree's bin/ and lib/).
const GeneralImageFiles* LoadModule(std::string& error) {
  char self[PATH_MAX + 1] = {};
  // readlink does not null-terminate, so only n bytes are used; if it fails, the current directory
  // is searched.
  const ssize_t n = ::readlink("/proc/self/exe", self, PATH_MAX);
  const fs::path folder = n > 0 ? fs::path(std::string(self, size_t(n))).parent_path() : fs::path(".");
  const char* const kName = "liborvgeneralfiles.so";
  // The first existing candidate decides the outcome: if it fails to load, the second path is not
  // tried.
  for (const fs::path& candidate : {folder / kName, folder.parent_path() / "lib" / kName}) {
    std::error_code missing;
    if (!fs::exists(candidate, missing)) continue;
    void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      const char* why = ::dlerror();
      error = why ? why : "it does not load";
      return nullptr;
    }
    using Entry = const GeneralImageFiles* (*)();
    if (auto entry = reinterpret_cast<Entry>(::dlsym(module, "OrvGeneralImageFiles"))) return entry();
    error = candidate.string() + " has no entry point";
    return nullptr;
  }
  error = std::string(kName) + " is not beside the program nor in ../lib";
  return nullptr;
}

}  // namespace

const GeneralImageFiles& GeneralFiles() {
  static std::once_flag once;
  static const GeneralImageFiles* files = nullptr;
  static std::string error;
  // call_once makes concurrent first calls load the module only once; the error text is kept for
  // every later call.
  std::call_once(once, [] { files = OrvGeneralImageFiles ? OrvGeneralImageFiles() : LoadModule(error); });
  if (!files) throw ImageFileError("the file library cannot be loaded: " + error);
  return *files;
}

}  // namespace orvhost
