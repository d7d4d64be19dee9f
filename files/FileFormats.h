#pragma once
// What the program knows of each image file format, in one table: the readers,
// the writers, --help and the check for the general file module all ask it.
#include <string>
#include <vector>

namespace orvhost {

struct FileFormat {
  const char* type;  // the general file library's reader and writer name
  const char* kind;  // the name users know, in messages
  /// Lower case, with the dot; the first `named` are the ones messages name.
  std::vector<std::string> extensions;
  size_t named;
  bool floatSamples;  // written as linear 32-bit floats
  int maxBits;        // integer formats: the most a file holds (8 or 16)
  int defaultBits;    // what is written unless --bits says otherwise
  bool holdsAlpha;
  bool ownReader;           // plain files of it are read without the general module
  bool ownWriter;           // written without the general module
  bool srgbTag;             // its header has a place to say the samples are sRGB
  const char* compression;  // the general writer's setting; null: the library's own
  /// Whether a file's first bytes announce the format.
  bool (*announces)(const std::string& start);
};

/// Every format, in the order messages list them.
const std::vector<FileFormat>& FileFormats();
/// The format a file name's extension asks for (any case); null when none.
const FileFormat* FormatOfName(const std::string& path);
/// The format the general file library calls `type`; null when none.
const FileFormat* FormatOfType(const std::string& type);
/// The format a file's first bytes announce; null when none.
const FileFormat* FormatAnnouncedBy(const std::string& start);
/// The extensions messages name for the formats `pick` takes, in table order:
/// ".png .jpg", or with `lastJoin` " or " ".png or .jpg".
std::string NamedExtensions(bool (*pick)(const FileFormat&), const char* lastJoin = " ");

}  // namespace orvhost
