/*
 * Holds the one table of image formats and the lookups over it: by a file name's extension, by the
 * general library's type name, and by a file's first bytes. The table is built on the first call
 * and returned by reference, so pointers from the lookups stay valid for the rest of the program.
 * Each lookup returns the first match in table order, or null.
 */
#include "files/FileFormats.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

namespace orvhost {
namespace {

// True only when start has at least n bytes and they equal magic; n is passed explicitly because
// some signatures contain zero bytes.
bool Begins(const std::string& start, const char* magic, size_t n) {
  return start.size() >= n && start.compare(0, n, magic, n) == 0;
}

}  // namespace

const std::vector<FileFormat>& FileFormats() {
  static const std::vector<FileFormat> formats = {
      {"openexr",
       "OpenEXR",
       {".exr"},
       1,
       true,
       32,
       32,
       true,
       true,
       false,
       false,
       nullptr,
       [](const std::string& s) { return Begins(s, "\x76\x2f\x31\x01", 4); }},
      {"hdr",
       "Radiance",
       {".hdr"},
       1,
       true,
       32,
       32,
       false,
       false,
       false,
       false,
       nullptr,
       [](const std::string& s) { return Begins(s, "#?", 2); }},
      // A tone-mapped photograph repeats too little for deflate's string matching
      // to pay: measured on a 24 MP picture, 16-bit TIFF at zip level 1 takes 3 s
      // less than the library's level 6, for a file 0.5 % larger. The TIFF writer
      // would put an sRGB tag into an Exif directory, which it loses when writing
      // through a proxy.
      {"tiff",
       "TIFF",
       {".tif", ".tiff"},
       1,
       false,
       16,
       16,
       true,
       false,
       false,
       false,
       "zip:1",
       [](const std::string& s) {
         return Begins(s, "II*\0", 4) || Begins(s, "MM\0*", 4) || Begins(s, "II+\0", 4) || Begins(s, "MM\0+", 4);
       }},
      {"png",
       "PNG",
       {".png"},
       1,
       false,
       16,
       8,
       true,
       false,
       true,
       true,
       nullptr,
       [](const std::string& s) { return Begins(s, "\x89PNG", 4); }},
      {"pnm",
       "PNM",
       {".ppm", ".pnm"},
       2,
       false,
       16,
       16,
       false,
       false,
       true,
       false,
       nullptr,
       [](const std::string& s) { return s.size() >= 2 && s[0] == 'P' && std::strchr("1234567Ff", s[1]); }},
      {"jpeg",
       "JPEG",
       {".jpg", ".jpeg"},
       1,
       false,
       8,
       8,
       false,
       false,
       false,
       true,
       nullptr,
       [](const std::string& s) { return Begins(s, "\xff\xd8\xff", 3); }},
  };
  return formats;
}

const FileFormat* FormatOfName(const std::string& path) {
  // The extension includes the dot and is lower-cased, so "photo.JPG" finds ".jpg"; a name without
  // an extension gives an empty string, which matches nothing.
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const FileFormat& format : FileFormats())
    if (std::find(format.extensions.begin(), format.extensions.end(), ext) != format.extensions.end()) return &format;
  return nullptr;
}

const FileFormat* FormatOfType(const std::string& type) {
  for (const FileFormat& format : FileFormats())
    if (type == format.type) return &format;
  return nullptr;
}

const FileFormat* FormatAnnouncedBy(const std::string& start) {
  // Formats are tested in table order; the first whose test accepts the bytes wins.
  for (const FileFormat& format : FileFormats())
    if (format.announces(start)) return &format;
  return nullptr;
}

std::string NamedExtensions(bool (*pick)(const FileFormat&), const char* lastJoin) {
  std::vector<std::string> names;
  for (const FileFormat& format : FileFormats())
    if (pick(format)) names.insert(names.end(), format.extensions.begin(), format.extensions.begin() + format.named);
  std::string text;
  // lastJoin goes only before the final name, with single spaces elsewhere: a, b and c joined with
  // " or " give "a b or c".
  for (size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : i + 1 == names.size() ? lastJoin : " ") + names[i];
  return text;
}

}  // namespace orvhost
