#include "platform/SettingsDocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <set>
#include <sstream>
#include <vector>

#include "platform/UserFolders.h"
#include "platform/i18n.h"

namespace orv {
namespace {

constexpr const char* kVendor = "brannholt";
constexpr const char* kApplication = "orvelline 3.0.1";
constexpr const char* kFileName = "orvelline 3.0.1.prefs";

void Indent(std::ostream& out, int level) {
  for (int i = 0; i < level; ++i) out << "    ";
}

void WriteString(std::ostream& out, const std::string& text) {
  out << '"';
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out << "\\\"";
        break;
      case '\\':
        out << "\\\\";
        break;
      case '\b':
        out << "\\b";
        break;
      case '\f':
        out << "\\f";
        break;
      case '\n':
        out << "\\n";
        break;
      case '\r':
        out << "\\r";
        break;
      case '\t':
        out << "\\t";
        break;
      default:
        if (c < 0x20)
          out << "\\u" << std::hex << std::setw(4) << std::setfill('0') << int(c) << std::dec << std::setfill(' ');
        else
          out << c;
    }
  }
  out << '"';
}

void WriteValue(std::ostream& out, const SettingsObject& value, int level) {
  switch (value.type()) {
    case SettingsObject::value_t::object:
    case SettingsObject::value_t::array: {
      const bool object = value.is_object();
      out << (object ? '{' : '[') << '\n';
      size_t index = 0;
      for (auto it = value.begin(); it != value.end(); ++it, ++index) {
        Indent(out, level + 1);
        if (object) {
          WriteString(out, it.key());
          out << " : ";
        }
        WriteValue(out, *it, level + 1);
        if (index + 1 < value.size()) out << ',';
        out << '\n';
      }
      Indent(out, level);
      out << (object ? '}' : ']');
      break;
    }
    case SettingsObject::value_t::string:
      WriteString(out, value.get_ref<const std::string&>());
      break;
    case SettingsObject::value_t::number_float: {
      std::ostringstream real;
      real << std::showpoint << std::setprecision(16) << value.get<double>();
      out << real.str();
      break;
    }
    case SettingsObject::value_t::number_integer:
      out << value.get<int64_t>();
      break;
    case SettingsObject::value_t::number_unsigned:
      out << value.get<uint64_t>();
      break;
    case SettingsObject::value_t::boolean:
      out << (value.get<bool>() ? "true" : "false");
      break;
    default:
      out << "null";
  }
}

// U+FFFD, the replacement character, in UTF-8.
constexpr const char* kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at `i`, or 0.
size_t Utf8SequenceLength(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (c >= 0xC2 && c <= 0xDF)
    length = 2;
  else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  }
  if (length == 0 || i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return length;
}

// A settings document is a few kilobytes; anything far larger is not one, and
// reading it whole would only cost memory.
constexpr std::uintmax_t kMaxDocumentBytes = 16u << 20;
// The document nests four levels; deeper values are dropped while parsing.
constexpr size_t kMaxDepth = 32;

// Builds the document from the parser's events. A reader takes the first
// member of a key, so later ones are left out; values nested deeper than any
// settings document are left out too, so that nothing that later walks or
// copies the document recurses without bound.
class DocumentBuilder {
 public:
  using Json = SettingsObject;

  // Settings documents hold no null: one here stood for a value the mending
  // took out (NaN, infinity).
  bool null() {
    Unreadable();
    return Put(Json(nullptr));
  }
  bool boolean(bool value) { return Put(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return Put(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return Put(Json(value)); }
  bool number_float(Json::number_float_t value, const Json::string_t&) { return Put(Json(value)); }
  bool string(Json::string_t& value) {
    if (value.find(kReplacement) != std::string::npos) Unreadable();
    return Put(Json(std::move(value)));
  }
  bool binary(Json::binary_t&) { return Put(Json(nullptr)); }
  bool key(Json::string_t& name) {
    key_ = std::move(name);
    return true;
  }
  bool start_object(std::size_t) { return Open(Json::object()); }
  bool start_array(std::size_t) { return Open(Json::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  bool Complete() const { return hasRoot_ && open_.empty() && skipped_ == 0; }
  Json Document() && { return std::move(root_); }
  const std::vector<std::string>& UnreadableKeys() const { return unreadable_; }

 private:
  struct Level {
    Json* value;
    std::set<std::string> keys;  // objects only
    std::string name;            // the member's key path, "a/b"
  };

  // The key path of the value being placed.
  std::string Path() const {
    std::string path = open_.empty() ? std::string() : open_.back().name;
    if (!open_.empty() && open_.back().value->is_object()) path += (path.empty() ? "" : "/") + key_;
    return path;
  }
  void Unreadable() {
    if (skipped_ == 0) unreadable_.push_back(Path());
  }

  // Where a new value goes; null when it is left out.
  Json* Place(Json&& value) {
    if (open_.empty()) {
      root_ = std::move(value);
      hasRoot_ = true;
      return &root_;
    }
    Level& parent = open_.back();
    if (parent.value->is_array()) {
      parent.value->push_back(std::move(value));
      return &parent.value->back();
    }
    if (!parent.keys.insert(key_).second) return nullptr;
    Json& member = (*parent.value)[key_];
    member = std::move(value);
    return &member;
  }
  bool Put(Json&& value) {
    if (skipped_ == 0) Place(std::move(value));
    return true;
  }
  bool Open(Json&& container) {
    const std::string name = Path();
    Json* placed = skipped_ == 0 && open_.size() < kMaxDepth ? Place(std::move(container)) : nullptr;
    if (placed)
      open_.push_back({placed, {}, name});
    else
      ++skipped_;
    return true;
  }
  bool Close() {
    if (skipped_ > 0)
      --skipped_;
    else if (!open_.empty())
      open_.pop_back();
    return true;
  }

  Json root_;
  bool hasRoot_ = false;
  std::vector<Level> open_;
  size_t skipped_ = 0;
  std::string key_;
  std::vector<std::string> unreadable_;
};

// What a hand edit can leave that no JSON parser takes, mended so that it
// costs only the value it is in: a byte that is no UTF-8 becomes U+FFFD, a
// bare NaN or infinity (outside strings) becomes null.
std::string Mended(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const size_t length = Utf8SequenceLength(text, i);
      if (length == 0) {
        out += kReplacement;
        ++i;
      } else {
        out.append(text, i, length);
        i += length;
      }
      continue;
    }
    if (inString) {
      if (c == '\\' && i + 1 < text.size()) {
        out.append(text, i, 2);
        i += 2;
        continue;
      }
      if (c == '"') inString = false;
      out += char(c);
      ++i;
      continue;
    }
    if (c == '"') inString = true;
    if (std::isalpha(c) ||
        ((c == '-' || c == '+') && i + 1 < text.size() && std::isalpha((unsigned char)text[i + 1]))) {
      size_t end = i + 1;
      while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
      std::string word = text.substr(i, end - i);
      std::string bare = word[0] == '-' || word[0] == '+' ? word.substr(1) : word;
      for (char& letter : bare) letter = char(std::tolower(static_cast<unsigned char>(letter)));
      out += bare == "nan" || bare == "inf" || bare == "infinity" ? "null" : word;
      i = end;
      continue;
    }
    out += char(c);
    ++i;
  }
  return out;
}

bool WriteAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A folder the user may not write into can still hold a settings file the
// user may write: that file is then rewritten where it is, as it always was.
bool WriteInPlace(const std::filesystem::path& target, const std::string& text) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

// The file is written beside its final place and renamed over it, so a crash,
// a full disk or a kill mid-write leaves the old document whole.
bool WriteAtomically(const std::string& path, const std::string& text) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path target(path);
  // A settings file kept as a link elsewhere stays a link.
  if (fs::symlink_status(target, error).type() == fs::file_type::symlink) {
    target = fs::weakly_canonical(target, error);
    if (error) return false;
  }
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string pattern = (folder / (target.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return WriteInPlace(target, text);
  struct stat old {};
  mode_t mode;
  if (::stat(target.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(name.data(), target.c_str()) == 0;
  if (!ok) ::unlink(name.data());
  return ok;
}

// Takes the member at key path "a/b/c" out of the document, if it is there.
void EraseKeyPath(SettingsObject& document, const std::string& path) {
  SettingsObject* object = &document;
  size_t start = 0;
  for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1) {
    if (!object->is_object()) return;
    const auto it = object->find(path.substr(start, slash - start));
    if (it == object->end()) return;
    object = &*it;
  }
  if (object->is_object()) object->erase(path.substr(start));
}

// Whether `value` has the type the readers take for a member written as `model`.
bool SameType(const SettingsObject& value, const SettingsObject& model) {
  if (model.is_number_float()) return value.is_number_float();
  if (model.is_number_integer()) return value.is_number_integer();
  if (model.is_array()) {
    if (!value.is_array()) return false;
    const bool numbers =
        !model.empty() && std::all_of(model.begin(), model.end(), [](auto& v) { return v.is_number(); });
    return !numbers || std::all_of(value.begin(), value.end(), [](auto& v) { return v.is_number(); });
  }
  return value.type() == model.type();
}

void DropMistyped(SettingsObject& document, const SettingsObject& reference, const std::string& prefix,
                  std::vector<std::string>& dropped) {
  if (!document.is_object() || !reference.is_object()) return;
  for (auto it = document.begin(); it != document.end();) {
    const auto model = reference.find(it.key());
    const std::string path = prefix + it.key();
    // A null stands for a value the parser already reported.
    if (model == reference.end() || it->is_null()) {
      ++it;
    } else if (!SameType(*it, *model)) {
      dropped.push_back(path);
      it = document.erase(it);
    } else {
      if (it->is_object()) DropMistyped(*it, *model, path + "/", dropped);
      ++it;
    }
  }
}

// Writes a copy of `source` to `copy`, which must not exist yet. errno tells why not.
bool CopyExclusively(const std::string& source, const std::string& copy) {
  std::ifstream in(source, std::ios::binary);
  if (!in) return false;
  const std::string text(std::istreambuf_iterator<char>(in), {});
  if (in.bad()) {
    errno = EIO;
    return false;
  }
  const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
  const int saved = errno;
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(copy.c_str());
    errno = saved ? saved : EIO;
  }
  return ok;
}

}  // namespace

std::string SettingsPath() {
  const char* chosen = std::getenv("ORVELLINE_SETTINGS");
  return chosen && *chosen ? std::string(chosen) : SettingsFilePath();
}

std::string SettingsFilePath() {
  // Where the toolkit keeps a user's preferences for our vendor. Asked from
  // the home folder itself: the toolkit turns to the system's folder (/etc)
  // when $HOME is unset, as it often is for root.
  const std::string home = HomeFolder();
  const std::string vendor = (home.empty() ? std::string(".") : home) + "/.fltk/" + kVendor + "/";
  std::error_code error;
  std::filesystem::create_directories(vendor + kApplication, error);
  return vendor + kFileName;
}

std::optional<SettingsObject> ReadSettingsDocument(const std::string& path, std::vector<std::string>* unreadableKeys) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  const auto size = std::filesystem::file_size(path, error);
  if (error || size > kMaxDocumentBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return ParseSettingsDocument(std::string(std::istreambuf_iterator<char>(in), {}), unreadableKeys);
}

std::optional<SettingsObject> ParseSettingsDocument(const std::string& text, std::vector<std::string>* unreadableKeys) {
  DocumentBuilder builder;
  if (!SettingsObject::sax_parse(Mended(text), &builder) || !builder.Complete()) return std::nullopt;
  const std::vector<std::string> keys = builder.UnreadableKeys();
  SettingsObject document = std::move(builder).Document();
  // A mended value is a stand-in, not what the user wrote: its default holds.
  for (const std::string& key : keys) EraseKeyPath(document, key);
  if (unreadableKeys) *unreadableKeys = keys;
  return document;
}

std::vector<std::string> DropMistypedMembers(SettingsObject& document, const SettingsObject& reference) {
  std::vector<std::string> dropped;
  DropMistyped(document, reference, "", dropped);
  return dropped;
}

bool WriteSettingsDocument(const std::string& path, const SettingsObject& document) {
  std::ostringstream out;
  WriteFormatted(out, document);
  return WriteAtomically(path, out.str());
}

std::optional<SettingsObject> ReadStoredSettings(SettingsReader reader, bool* unreadable,
                                                 const SettingsObject* reference) {
  const std::string path = SettingsPath();
  std::vector<std::string> unreadableKeys;
  std::optional<SettingsObject> document = ReadSettingsDocument(path, &unreadableKeys);
  if (document && reference) {
    const std::vector<std::string> mistyped = DropMistypedMembers(*document, *reference);
    unreadableKeys.insert(unreadableKeys.end(), mistyped.begin(), mistyped.end());
  }
  std::error_code error;
  // The program's own name, as every other message of the run begins.
  const char* program = program_invocation_short_name;
  if (unreadable) *unreadable = !document && std::filesystem::exists(path, error);
  if (!document && !unreadable && std::filesystem::is_regular_file(path, error))
    std::fprintf(stderr, "%s: %s\n", program, UnreadableMessage(path, reader).c_str());
  for (const std::string& key : unreadableKeys)
    std::fprintf(stderr, "%s: %s\n", program, UnreadableValueMessage(path, key).c_str());
  return document;
}

std::string UnreadableMessage(const std::string& path, SettingsReader reader) {
  if (reader == SettingsReader::Run)
    return Formatted(_("The settings in \"%s\" cannot be read: the defaults are used."), {path});
  return Formatted(_("The settings in \"%s\" cannot be read: the defaults are used, and OK keeps a copy of the file "
                     "as \"%s\"."),
                   {path, UnreadableCopyPath(path)});
}

std::string UnreadableValueMessage(const std::string& path, const std::string& key) {
  return Formatted(_("The settings in \"%s\": the value of \"%s\" cannot be read; its default is used."), {path, key});
}

std::string UnreadableCopyPath(const std::string& path) {
  // Each broken file gets a copy of its own: an older one may hold edits too.
  const std::string first = path + ".unreadable";
  // A link counts as taken even when it leads nowhere: the copy is never made through one.
  const auto taken = [](const std::string& name) {
    // A name that cannot be looked at (too long, say) is left for the copy to fail on.
    std::error_code error;
    const auto type = std::filesystem::symlink_status(name, error).type();
    return !error && type != std::filesystem::file_type::not_found;
  };
  if (!taken(first)) return first;
  for (int n = 2;; ++n) {
    const std::string next = first + "-" + std::to_string(n);
    if (!taken(next)) return next;
  }
}

bool KeepUnreadableCopy(const std::string& path, std::string& copy, std::string& why) {
  // Another run may take the free name first: then the next one is tried.
  for (int attempt = 0; attempt < 100; ++attempt) {
    copy = UnreadableCopyPath(path);
    errno = 0;
    if (CopyExclusively(path, copy)) return true;
    if (errno != EEXIST) break;
  }
  why = std::strerror(errno ? errno : EIO);
  return false;
}

std::string KeepFailureMessage(const std::string& path, const std::string& copy, const std::string& why) {
  return Formatted(_("The settings were not saved: \"%s\" cannot be read, and its copy \"%s\" cannot be made (%s). "
                     "Move the file away to save new settings."),
                   {path, copy, why});
}

std::string WriteFailureMessage(const std::string& path) {
  return Formatted(_("Can't write to file \"%s\".\nDoes the file exist?\nDo you have permission to write to the file?"),
                   {path});
}

void WriteFormatted(std::ostream& out, const SettingsObject& value) { WriteValue(out, value, 0); }

}  // namespace orv
