#pragma once
// What a picture file says about the picture besides its pixels (owner,
// description, capture date, camera and exposure, place, XMP), carried from
// the input to the output in the general file library's names, so that each
// writer keeps what its format can hold and drops the rest.
#include <string>
#include <vector>

namespace orvhost {

struct MetadataItem {
  std::string name;  // "Copyright", "ImageDescription", "DateTime", "Make", "ExposureTime", "GPS:Latitude", …
  char type = 's';   // 's' text, 'i' integers, 'f' reals
  std::string text;
  std::vector<double> numbers;
};
using ImageMetadata = std::vector<MetadataItem>;

/// The item called `name`, or null.
inline const MetadataItem* FindMetadata(const ImageMetadata& metadata, const std::string& name) {
  for (const MetadataItem& item : metadata)
    if (item.name == name) return &item;
  return nullptr;
}

/// Whether an item of this name describes the picture (and so is carried):
/// not how the file stores it, not its orientation (applied on reading), not
/// the program that wrote it (each output names its own).
inline bool CarriedMetadata(const std::string& name) {
  static const char* const kNames[] = {"Copyright", "Artist",       "ImageDescription", "DateTime",     "Make",
                                       "Model",     "ExposureTime", "FNumber",          "DocumentName", "Keywords"};
  for (const char* known : kNames)
    if (name == known) return true;
  for (const char* prefix : {"Exif:", "GPS:", "IPTC:", "XMP:", "photoshop:", "xmp:", "dc:"})
    if (name.rfind(prefix, 0) == 0) return true;
  return false;
}

}  // namespace orvhost
