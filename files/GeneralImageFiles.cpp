#include "files/GeneralImageFiles.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "files/ImageFiles.h"
#include "hostlayer/PluginLoader.h"

// Defined when the module's objects are linked in.
extern "C" const orvhost::GeneralImageFiles* OrvGeneralImageFiles() __attribute__((weak));

namespace orvhost {

namespace {

// The module's libraries start threads while they load and end the program
// when one cannot get its stack. Under an address-space or data limit the
// load is tried first in a child process, so a short limit is an error.
bool LoadsWithinLimits(const std::string& path) {
  rlimit space{}, data{};
  if (::getrlimit(RLIMIT_AS, &space) != 0 || ::getrlimit(RLIMIT_DATA, &data) != 0) return true;
  if (space.rlim_cur == RLIM_INFINITY && data.rlim_cur == RLIM_INFINITY) return true;
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    // What the libraries say as they fail is the parent's to put in one line.
    const int quiet = ::open("/dev/null", O_WRONLY);
    if (quiet >= 0) ::dup2(quiet, STDERR_FILENO);
    ::_exit(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) ? 0 : 1);
  }
  // Some libraries hang rather than fail when a thread cannot start; a load takes well under a second.
  int status = 0;
  for (int waited = 0; waited < 30000; waited += 10) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status);  // a load that fails by itself says why when done here
    if (done < 0 && errno != EINTR) return true;
    ::usleep(10000);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  return false;
}

bool LackOfMemory(const std::string& why) {
  return why.find("failed to map segment") != std::string::npos ||
         why.find("annot allocate memory") != std::string::npos;
}

// Found where the plug-in would be: beside the program, or in its ../lib.
const GeneralImageFiles* LoadModule(std::string& error) {
  const char* const kName = "liborvgeneralfiles.so";
  const std::string path = FindBesideProgram(kName);
  if (path.empty()) {
    error = std::string(kName) + " is not beside the program nor in its ../lib";
    return nullptr;
  }
  if (!LoadsWithinLimits(path)) {
    error = MemoryShortText(0);
    return nullptr;
  }
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = ::dlerror();
    error = why ? why : "it does not load";
    if (LackOfMemory(error)) error = MemoryShortText(0);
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
