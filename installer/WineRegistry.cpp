/*
 * Parses the text of a Wine system.reg, keeping only the keys asked for and their Wow6432Node
 * twins. They are stored in a map from lower-cased key to lower-cased value name to decoded text.
 * Load scans line by line: a "[key]" line selects or deselects the current key, "#arch=win64"
 * marks the prefix as 64-bit, and value lines under a selected key go through ParseValue.
 * ParseValue decodes escaped text or UTF-16LE hex bytes into UTF-8. Lookups lower-case their input
 * and, in a 64-bit prefix, redirect "software\..." keys to Wow6432Node before searching.
 */
#include "installer/WineRegistry.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

namespace orv {

namespace {

constexpr const char* kHeader = "WINE REGISTRY Version 2";
constexpr const char* kSoftware = "software\\";
constexpr const char* kWow64Software = "software\\wow6432node\\";
// RegQueryValueEx into a 1024-byte buffer fails for longer strings.
constexpr size_t kValueBuffer = 1024;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Returns empty for keys outside "software\", which have no redirected twin; "software\a\b" gives
// "software\wow6432node\a\b". The prefix compare is case-sensitive, so the input must already be
// lower-case.
std::string Wow64Key(const std::string& lowerKey) {
  if (lowerKey.compare(0, std::string(kSoftware).size(), kSoftware) != 0) return {};
  return kWow64Software + lowerKey.substr(std::string(kSoftware).size());
}

// Encodes one code point as 1 to 4 UTF-8 bytes, chosen by range; U+00E9 becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Turns UTF-16 units into UTF-8, pairing surrogates; a lone one becomes U+FFFD.
class Utf16Writer {
 public:
  // Keeps a pending high surrogate between calls; the destructor flushes it, so an unpaired one at
  // the end still becomes U+FFFD.
  explicit Utf16Writer(std::string& out) : out_(out) {}
  ~Utf16Writer() { Flush(); }
  void Unit(char16_t u) {
    if (u >= 0xD800 && u < 0xDC00) {
      Flush();
      high_ = u;
      return;
    }
    if (u >= 0xDC00 && u < 0xE000 && high_) {
      // A high unit followed by a low one makes one code point: 0xD83D then 0xDE00 give 0x10000 +
      // (0x3D << 10) + 0x200 = 0x1F600.
      AppendUtf8(out_, 0x10000 + ((char32_t(high_) - 0xD800) << 10) + (u - 0xDC00));
      high_ = 0;
      return;
    }
    Flush();
    AppendUtf8(out_, (u >= 0xDC00 && u < 0xE000) ? 0xFFFD : u);
  }
  // Raw bytes pass through untouched, so UTF-8 already in the file is kept; a pending surrogate is
  // flushed first so output order matches input.
  void Byte(char c) {
    Flush();
    out_ += c;
  }
  void Flush() {
    if (high_) AppendUtf8(out_, 0xFFFD);
    high_ = 0;
  }

 private:
  std::string& out_;
  char16_t high_ = 0;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads an escaped string from `pos` up to the unescaped `end` character, which
// is consumed. Returns false when the line ends first.
bool ParseEscaped(const std::string& line, size_t& pos, char end, std::string& out) {
  // The writer's destructor runs on every return, so a half-read surrogate always reaches `out`,
  // even when parsing fails.
  Utf16Writer writer(out);
  while (pos < line.size()) {
    const char c = line[pos++];
    if (c == end) return true;
    if (c != '\\') {
      writer.Byte(c);
      continue;
    }
    if (pos >= line.size()) return false;
    const char e = line[pos++];
    switch (e) {
      case 'a':
        writer.Unit(u'\a');
        break;
      case 'b':
        writer.Unit(u'\b');
        break;
      case 'e':
        writer.Unit(0x1B);
        break;
      case 'f':
        writer.Unit(u'\f');
        break;
      case 'n':
        writer.Unit(u'\n');
        break;
      case 'r':
        writer.Unit(u'\r');
        break;
      case 't':
        writer.Unit(u'\t');
        break;
      case 'v':
        writer.Unit(u'\v');
        break;
      case 'x': {
        unsigned value = 0;
        int digits = 0;
        // Reads up to four hex digits as one UTF-16 unit, so "\x41" and "\x0041" give the same
        // 0x41; zero digits fail the whole string.
        for (int d; digits < 4 && pos < line.size() && (d = HexDigit(line[pos])) >= 0; ++digits, ++pos)
          value = value * 16 + static_cast<unsigned>(d);
        if (digits == 0) return false;
        writer.Unit(static_cast<char16_t>(value));
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          unsigned value = static_cast<unsigned>(e - '0');
          // Up to three octal digits in all, e.g. "\101" is unit 65; the largest, "\777", is 511
          // and still fits one unit.
          for (int digits = 1; digits < 3 && pos < line.size() && line[pos] >= '0' && line[pos] <= '7'; ++digits)
            value = value * 8 + static_cast<unsigned>(line[pos++] - '0');
          writer.Unit(static_cast<char16_t>(value));
        } else {
          writer.Byte(e);  // \\, \", \[, \] and anything else stand for themselves
        }
    }
  }
  return false;
}

// "hex(2):43,00,3a,00" → bytes; false on anything but pairs of hex digits and commas.
bool ParseHexBytes(const std::string& text, std::vector<unsigned char>& bytes) {
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == ',')) ++pos;
    if (pos >= text.size()) break;
    // A single hex digit left at the end fails the whole value.
    if (pos + 1 >= text.size()) return false;
    const int high = HexDigit(text[pos]), low = HexDigit(text[pos + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<unsigned char>(high * 16 + low));
    pos += 2;
  }
  return true;
}

std::string Utf16LeText(const std::vector<unsigned char>& bytes) {
  std::string out;
  Utf16Writer writer(out);
  // An odd trailing byte is ignored, and decoding stops at the first zero unit.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (unit == 0) break;  // the stored terminator
    writer.Unit(unit);
  }
  // Flushed here because the writer is destroyed only after `out` has been returned, so a trailing
  // lone surrogate could otherwise miss the result.
  writer.Flush();
  return out;
}

// Parses `"name"=data` or `@=data`. False for a malformed line; `text` stays
// empty for data that is not a string.
bool ParseValue(const std::string& line, std::string& name, std::optional<std::string>& text) {
  size_t pos = 0;
  // Load passes only non-empty lines starting with '"' or '@', so a named value's parsing begins
  // after its opening quote.
  if (line[0] == '@') {
    pos = 1;
  } else {
    pos = 1;
    if (!ParseEscaped(line, pos, '"', name)) return false;
  }
  if (pos >= line.size() || line[pos] != '=') return false;
  const std::string data = line.substr(pos + 1);
  text.reset();
  size_t at = 0;
  // compare with a count past the end compares only what is there, so short data fails each prefix
  // test and reaches the last branch.
  if (data.compare(0, 1, "\"") == 0) {
    at = 1;
  } else if (data.compare(0, 8, "str(2):\"") == 0 || data.compare(0, 8, "str(1):\"") == 0) {
    at = 8;
  } else if (data.compare(0, 7, "hex(2):") == 0 || data.compare(0, 7, "hex(1):") == 0) {
    std::vector<unsigned char> bytes;
    if (!ParseHexBytes(data.substr(7), bytes)) return false;
    text = Utf16LeText(bytes);
    return true;
  } else {
    // Such values are still stored, as nullopt, so ReadString finds the name but returns nothing.
    return true;  // dword:, hex:, str(7): … exist but are no strings
  }
  std::string value;
  if (!ParseEscaped(data, at, '"', value)) return false;
  text = std::move(value);
  return true;
}

// Drops a trailing carriage return too, so files with CRLF line endings parse the same way.
std::string Trimmed(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
  size_t start = 0;
  while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
  return line.substr(start);
}

}  // namespace

WineRegistry WineRegistry::Load(const std::string& path, const std::vector<std::string>& keys,
                                std::uintmax_t sizeLimit) {
  namespace fs = std::filesystem;
  std::error_code error;
  // File, size, size limit and open are checked in turn, each failure with its own message naming
  // the file.
  if (!fs::is_regular_file(path, error)) throw std::runtime_error(path + " is not a file");
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) throw std::runtime_error(path + ": " + error.message());
  if (size > sizeLimit)
    throw std::runtime_error(path + " is too large for a Wine registry (" + std::to_string(size >> 20) + " MiB)");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + " cannot be opened");

  std::string line;
  std::getline(in, line);
  if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
  // Only the first line is checked; a wrong header throws before any key is read.
  if (Trimmed(line) != kHeader) throw std::runtime_error(path + " is not a Wine registry file");

  // Each key is stored lower-cased together with its Wow6432Node twin, so both views are kept
  // before the file shows whether it is 64-bit.
  std::set<std::string> wanted;
  for (const std::string& key : keys) {
    wanted.insert(Lower(key));
    if (std::string wow = Wow64Key(Lower(key)); !wow.empty()) wanted.insert(wow);
  }

  WineRegistry registry;
  std::map<std::string, std::optional<std::string>>* current = nullptr;
  while (std::getline(in, line)) {
    line = Trimmed(line);
    if (line.empty()) continue;
    if (line[0] == '[') {
      size_t pos = 1;
      std::string key;
      current = nullptr;
      // Every "[" line clears `current` first, so values under unwanted or malformed keys are
      // skipped. The key ends at the first unescaped ']' and the rest of the line is ignored; a
      // repeated key reuses its map entry.
      if (ParseEscaped(line, pos, ']', key) && wanted.count(Lower(key))) current = &registry.keys_[Lower(key)];
    } else if (line == "#arch=win64") {
      // May appear anywhere in the file; it only sets the flag used at lookup time.
      registry.wow64_ = true;
    } else if (current && (line[0] == '"' || line[0] == '@')) {
      // Long binary data continues on the next lines after a trailing backslash.
      bool cut = false;
      // Continuation lines are trimmed and joined; when the file ends inside a value, `cut` makes
      // that value be dropped.
      while (!cut && !line.empty() && line.back() == '\\') {
        line.pop_back();
        std::string next;
        cut = !std::getline(in, next);
        line += Trimmed(next);
      }
      std::string name;
      std::optional<std::string> text;
      // Malformed values are skipped silently; a repeated name replaces the earlier value.
      if (!cut && ParseValue(line, name, text)) (*current)[Lower(name)] = std::move(text);
    }
  }
  // Only a hard read error throws; reaching the end sets eof and fail, which are expected here.
  if (in.bad()) throw std::runtime_error(path + " cannot be read");
  return registry;
}

std::string WineRegistry::Lookup(const std::string& key) const {
  const std::string lowerKey = Lower(key);
  if (wow64_) {
    // In a 64-bit prefix only the redirected key is searched, with no fallback to the plain one.
    if (std::string wow = Wow64Key(lowerKey); !wow.empty()) return wow;
  }
  return lowerKey;
}

bool WineRegistry::HasKey(const std::string& key) const { return keys_.count(Lookup(key)) != 0; }

std::optional<std::string> WineRegistry::ReadString(const std::string& key, const std::string& name) const {
  const auto k = keys_.find(Lookup(key));
  if (k == keys_.end()) return std::nullopt;
  const auto v = k->second.find(Lower(name));
  // A string needing more than 1024 bytes with its terminator is refused: 1023 UTF-8 bytes pass,
  // 1024 do not.
  if (v == k->second.end() || !v->second || v->second->size() + 1 > kValueBuffer) return std::nullopt;
  return v->second;
}

}  // namespace orv
