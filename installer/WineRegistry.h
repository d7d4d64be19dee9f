#pragma once
// The registry of a Wine prefix as the installer reads it: HKEY_LOCAL_MACHINE
// from the prefix's system.reg text file.
//
// The file starts with "WINE REGISTRY Version 2"; keys are "[Path\\To\\Key] stamp"
// lines relative to HKEY_LOCAL_MACHINE, values "name"=data lines below them.
// Strings use C-like escapes (\\, \", \n, \ooo, \xhhhh for UTF-16 units); data
// is "text", str(2):"text" or hex(1)/hex(2): bytes of UTF-16LE text (lines may
// continue after a trailing backslash). Other types are kept as unreadable.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orv {

class WineRegistry {
 public:
  /// Larger files are refused: a real system.reg is a few tens of megabytes.
  static constexpr std::uintmax_t kDefaultSizeLimit = 256u << 20;

  /// An empty registry (no prefix, or no system.reg in it).
  WineRegistry() = default;

  /// Reads `path`, keeping only the values under `keys` (case-insensitive,
  /// relative to HKEY_LOCAL_MACHINE). Throws std::runtime_error with a sentence
  /// naming the file when it cannot be read, is too large or is not a Wine
  /// registry. Malformed lines are skipped.
  static WineRegistry Load(const std::string& path, const std::vector<std::string>& keys,
                           std::uintmax_t sizeLimit = kDefaultSizeLimit);

  /// The string value `name` of `key`, as a 32-bit program sees it: in a 64-bit
  /// prefix "Software\\..." is looked up under "Software\\Wow6432Node\\..." first.
  /// Empty when the key or value is missing, not a string, or longer than a
  /// 1024-byte buffer holds.
  std::optional<std::string> ReadString(const std::string& key, const std::string& name) const;

  /// Whether `key` exists (seen the same way as by ReadString).
  bool HasKey(const std::string& key) const;

 private:
  // Lower-case key → lower-case value name → UTF-8 text (nullopt: not a string).
  std::map<std::string, std::map<std::string, std::optional<std::string>>> keys_;
  bool wow64_ = false;

  std::string Lookup(const std::string& key) const;
};

}  // namespace orv
