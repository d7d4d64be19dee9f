/*
 * Locates, reads and writes the settings file as a JSON document. SettingsFilePath derives the
 * file from the toolkit's per-user data directory. ReadSettingsDocument yields nullopt for a
 * missing or malformed file instead of throwing. WriteSettingsDocument truncates the file and
 * prints the document through WriteValue, which indents four spaces a level and escapes strings
 * itself.
 */
#include "dialog/SettingsDocument.h"

#include <FL/Fl_Preferences.H>

#include <fstream>
#include <iomanip>
#include <sstream>

namespace orv {
namespace {

constexpr const char* kVendor = "orvelline";
constexpr const char* kApplication = "orvelline 3.0.1";
constexpr const char* kFileName = "orvelline 3.0.1.prefs";

void Indent(std::ostream& out, int level) {
  for (int i = 0; i < level; ++i) out << "    ";
}

void WriteString(std::ostream& out, const std::string& text) {
  out << '"';
  for (unsigned char c : text) {
    switch (c) {
      case '"': out << "\\\""; break;
      case '\\': out << "\\\\"; break;
      case '\b': out << "\\b"; break;
      case '\f': out << "\\f"; break;
      case '\n': out << "\\n"; break;
      case '\r': out << "\\r"; break;
      case '\t': out << "\\t"; break;
      default:
        // setw covers only the next field, but hex and the zero fill stay on the stream, so both
        // are reset for whatever is printed after this string.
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
      // An empty container prints as its opening bracket, a newline, the indent and its closing
      // bracket, because the loop body never runs.
      for (auto it = value.begin(); it != value.end(); ++it, ++index) {
        Indent(out, level + 1);
        if (object) {
          WriteString(out, it.key());
          out << " : ";
        }
        WriteValue(out, *it, level + 1);
        // Every element but the last gets a comma: with three members, indices 0 and 1 get one.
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
      // showpoint keeps the decimal point on whole values, so 2.0 prints as 2.000000000000000 and
      // parses back as a float rather than an integer; 16 significant digits are printed.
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

}  // namespace

std::string SettingsFilePath() {
  Fl_Preferences preferences(Fl_Preferences::USER, kVendor, kApplication);
  char buffer[1024] = {};
  preferences.getUserdataPath(buffer, sizeof buffer);
  // ROOT/VENDOR/APPLICATION/ → ROOT/VENDOR/
  std::string path(buffer);
  // "ROOT/VENDOR/APPLICATION/" loses its trailing slash, rfind finds the slash before APPLICATION,
  // and substr keeps "ROOT/VENDOR/", to which the file name is appended. A path with no slash
  // leaves only the bare file name.
  if (!path.empty() && path.back() == '/') path.pop_back();
  const auto slash = path.rfind('/');
  path = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  return path + kFileName;
}

std::optional<SettingsObject> ReadSettingsDocument(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  // With exceptions turned off, malformed input yields a discarded value instead of throwing.
  SettingsObject document = SettingsObject::parse(in, nullptr, false);
  if (document.is_discarded()) return std::nullopt;
  return document;
}

bool WriteSettingsDocument(const std::string& path, const SettingsObject& document) {
  std::ofstream out(path, std::ios::trunc);
  if (!out) return false;
  WriteFormatted(out, document);
  // The flush comes before the state test so that a failed buffered write is reported. The file
  // was already truncated on opening, so its old contents are gone when writing fails.
  out.flush();
  return static_cast<bool>(out);
}

void WriteFormatted(std::ostream& out, const SettingsObject& value) { WriteValue(out, value, 0); }

}  // namespace orv
