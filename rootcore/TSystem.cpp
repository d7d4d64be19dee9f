/*
 * Implements the Unix system services declared for TSystem: base names, expansion of '~', '~user',
 * '$VAR' and '$(VAR)', and searching a ':'-separated folder list for a file. Which runs both the
 * file name and the folder list through ExpandPathName before it probes each candidate with
 * access(). The char* variants return new[] copies made by Duplicate. Getenv supplies a built-in
 * folder for ROOTSYS, so $(ROOTSYS) expands even when the environment lacks it, and GetSystem
 * holds one process-wide instance.
 */
#include "TSystem.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#include "TError.h"

#ifndef ORV_ROOTSYS
#define ORV_ROOTSYS "/usr/local/share/orvelline/root"
#endif

namespace {
// Copies text together with its terminating null into a new[] array; every char* this file hands
// out comes from here, and the caller frees it with delete[].
char *Duplicate(const std::string &text) {
   char *copy = new char[text.size() + 1];
   std::memcpy(copy, text.c_str(), text.size() + 1);
   return copy;
}

// Home folder of user, or of the current user when user is empty; false when unknown.
bool HomeOf(const std::string &user, std::string &home) {
   if (user.empty()) {
      if (const char *env = std::getenv("HOME")) {
         home = env;
         return true;
      }
   }
   // sysconf returns -1 when the system sets no limit, and a 16384-byte buffer is used in that
   // case.
   long size = sysconf(_SC_GETPW_R_SIZE_MAX);
   std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
   passwd entry{};
   passwd *found = nullptr;
   // An empty user means the current user, looked up by uid when HOME is unset.
   const int rc = user.empty() ? getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)
                               : getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found);
   if (rc != 0 || !found || !found->pw_dir)
      return false;
   home = found->pw_dir;
   return true;
}

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
} // namespace

TSystem::TSystem(const char *name, const char *title) : TNamed(name, title) {}

TSystem::~TSystem() = default;

const char *TSystem::BaseName(const char *pathname) {
   if (!pathname) {
      Error("TSystem::BaseName", "name = 0");
      return nullptr;
   }
   // Only the exact string "/" is returned whole; "/usr/" has its last '/' at the end and yields
   // the empty string after it.
   if (pathname[0] == '/' && pathname[1] == '\0')
      return pathname;
   const char *slash = std::strrchr(pathname, '/');
   return slash ? slash + 1 : pathname;
}

const char *TSystem::Getenv(const char *env) {
   if (!env)
      return nullptr;
   const char *value = std::getenv(env);
   // Without ROOTSYS in the environment the built-in folder stands in.
   if (!value && std::strcmp(env, "ROOTSYS") == 0)
      return ORV_ROOTSYS;
   return value;
}

Bool_t TSystem::ExpandPathName(std::string &path) {
   std::string out;
   size_t i = 0;
   if (!path.empty() && path[0] == '~') {
      const size_t end = path.find('/');
      // For "~bob/x" user is "bob" and copying resumes at the '/'; for a bare "~" user is empty
      // and the whole string is consumed.
      const std::string user = path.substr(1, end == std::string::npos ? std::string::npos : end - 1);
      std::string home;
      if (!HomeOf(user, home)) {
         Error("TSystem::ExpandPathName", "cannot expand %s: unknown user %s", path.c_str(), user.c_str());
         return kTRUE;
      }
      out = home;
      i = end == std::string::npos ? path.size() : end;
   }
   while (i < path.size()) {
      if (path[i] != '$') {
         out += path[i++];
         continue;
      }
      std::string name;
      size_t next;
      // In "$(A)b" the name is "A" and scanning resumes at 'b'; a "$(" with no later ')' keeps the
      // '$' literally and goes on.
      if (i + 1 < path.size() && path[i + 1] == '(') {
         const size_t close = path.find(')', i + 2);
         if (close == std::string::npos) {
            out += path[i++];
            continue;
         }
         name = path.substr(i + 2, close - i - 2);
         next = close + 1;
      } else {
         next = i + 1;
         // A bare name runs over letters, digits and '_', so "$HOME_DIR/x" looks up HOME_DIR, not
         // HOME.
         while (next < path.size() && IsNameChar(path[next]))
            ++next;
         name = path.substr(i + 1, next - i - 1);
      }
      if (name.empty()) {
         // A lone '$' is an ordinary character.
         out += path[i++];
         continue;
      }
      // Going through Getenv lets $(ROOTSYS) fall back to the built-in folder.
      const char *value = Getenv(name.c_str());
      if (!value) {
         Error("TSystem::ExpandPathName", "cannot expand %s: %s is not defined", path.c_str(), name.c_str());
         return kTRUE;
      }
      out += value;
      i = next;
   }
   path = out;
   return kFALSE;
}

char *TSystem::ExpandPathName(const char *path) {
   // A null path expands like an empty one and yields a new empty string.
   std::string expanded(path ? path : "");
   if (ExpandPathName(expanded))
      return nullptr;
   return Duplicate(expanded);
}

char *TSystem::Which(const char *search, const char *file, EAccessMode mode) {
   if (!file || !*file)
      return nullptr;
   std::string name(file);
   if (ExpandPathName(name))
      return nullptr;
   if (name[0] == '/')
      return access(name.c_str(), mode) == 0 ? Duplicate(name) : nullptr;

   std::string folders(search ? search : "");
   if (ExpandPathName(folders))
      return nullptr;
   size_t start = 0;
   // The <= visits the entry after a trailing ':'. An empty entry means ".", so "a::b:" probes a,
   // ., b and . in that order, and a null or empty search probes only ".".
   while (start <= folders.size()) {
      size_t end = folders.find(':', start);
      if (end == std::string::npos)
         end = folders.size();
      std::string candidate = folders.substr(start, end - start);
      if (candidate.empty())
         candidate = ".";
      if (candidate.back() != '/')
         candidate += '/';
      candidate += name;
      if (access(candidate.c_str(), mode) == 0)
         return Duplicate(candidate);
      start = end + 1;
   }
   return nullptr;
}

namespace ROOT {
// Created on the first call; C++ performs this initialisation once, even with concurrent callers.
TSystem *GetSystem() {
   // Never destroyed, like gROOT.
   static TSystem *system = new TSystem("Unix", "Unix System");
   return system;
}
} // namespace ROOT
