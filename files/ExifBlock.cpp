// Exif and GPS directories of the TIFF structure, from the metadata's items.
#include "files/ExifBlock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace orvhost {
namespace {

// Field type codes written in each entry's type field. The numbers are the TIFF type codes; a
// reader takes the width of each value from them, 1 byte for kByte, kAscii and kUndefined, 2 for
// kShort, 4 for kLong, 8 for either rational.
enum Type : std::uint16_t {
  kByte = 1,
  kAscii = 2,
  kShort = 3,
  kLong = 4,
  kRational = 5,
  kUndefined = 7,
  kSRational = 10
};
// Tags of the LONG entries in the first directory whose values are the file offsets of the Exif
// and GPS directories.
constexpr std::uint16_t kExifPointer = 34665, kGpsPointer = 34853;

// One row of kTags: the metadata item named `name` becomes entry `tag` of type `type`, in the GPS
// directory when `gps` is set, else in the Exif one.
struct Tag {
  const char* name;  // the general file library's name
  std::uint16_t tag;
  Type type;
  bool gps;
};

// What a camera says of the shot and the place. Left out: the colour space
// and pixel dimensions, which describe the input's pixels, not the output's.
const Tag kTags[] = {
    {"ExposureTime", 0x829A, kRational, false},
    {"FNumber", 0x829D, kRational, false},
    {"Exif:ExposureProgram", 0x8822, kShort, false},
    {"Exif:SpectralSensitivity", 0x8824, kAscii, false},
    {"Exif:PhotographicSensitivity", 0x8827, kShort, false},
    {"Exif:ISOSpeedRatings", 0x8827, kShort, false},
    {"Exif:SensitivityType", 0x8830, kShort, false},
    {"Exif:DateTimeOriginal", 0x9003, kAscii, false},
    {"Exif:DateTimeDigitized", 0x9004, kAscii, false},
    {"Exif:OffsetTime", 0x9010, kAscii, false},
    {"Exif:OffsetTimeOriginal", 0x9011, kAscii, false},
    {"Exif:OffsetTimeDigitized", 0x9012, kAscii, false},
    {"Exif:ShutterSpeedValue", 0x9201, kSRational, false},
    {"Exif:ApertureValue", 0x9202, kRational, false},
    {"Exif:BrightnessValue", 0x9203, kSRational, false},
    {"Exif:ExposureBiasValue", 0x9204, kSRational, false},
    {"Exif:MaxApertureValue", 0x9205, kRational, false},
    {"Exif:SubjectDistance", 0x9206, kRational, false},
    {"Exif:MeteringMode", 0x9207, kShort, false},
    {"Exif:LightSource", 0x9208, kShort, false},
    {"Exif:Flash", 0x9209, kShort, false},
    {"Exif:FocalLength", 0x920A, kRational, false},
    {"Exif:SubsecTime", 0x9290, kAscii, false},
    {"Exif:SubsecTimeOriginal", 0x9291, kAscii, false},
    {"Exif:SubsecTimeDigitized", 0x9292, kAscii, false},
    {"Exif:FocalPlaneXResolution", 0xA20E, kRational, false},
    {"Exif:FocalPlaneYResolution", 0xA20F, kRational, false},
    {"Exif:FocalPlaneResolutionUnit", 0xA210, kShort, false},
    {"Exif:ExposureIndex", 0xA215, kRational, false},
    {"Exif:SensingMethod", 0xA217, kShort, false},
    {"Exif:CustomRendered", 0xA401, kShort, false},
    {"Exif:ExposureMode", 0xA402, kShort, false},
    {"Exif:WhiteBalance", 0xA403, kShort, false},
    {"Exif:DigitalZoomRatio", 0xA404, kRational, false},
    {"Exif:FocalLengthIn35mmFilm", 0xA405, kShort, false},
    {"Exif:SceneCaptureType", 0xA406, kShort, false},
    {"Exif:GainControl", 0xA407, kShort, false},
    {"Exif:Contrast", 0xA408, kShort, false},
    {"Exif:Saturation", 0xA409, kShort, false},
    {"Exif:Sharpness", 0xA40A, kShort, false},
    {"Exif:SubjectDistanceRange", 0xA40C, kShort, false},
    {"Exif:ImageUniqueID", 0xA420, kAscii, false},
    {"Exif:CameraOwnerName", 0xA430, kAscii, false},
    {"Exif:BodySerialNumber", 0xA431, kAscii, false},
    {"Exif:LensSpecification", 0xA432, kRational, false},
    {"Exif:LensMake", 0xA433, kAscii, false},
    {"Exif:LensModel", 0xA434, kAscii, false},
    {"Exif:LensSerialNumber", 0xA435, kAscii, false},
    {"GPS:VersionID", 0, kByte, true},
    {"GPS:LatitudeRef", 1, kAscii, true},
    {"GPS:Latitude", 2, kRational, true},
    {"GPS:LongitudeRef", 3, kAscii, true},
    {"GPS:Longitude", 4, kRational, true},
    {"GPS:AltitudeRef", 5, kByte, true},
    {"GPS:Altitude", 6, kRational, true},
    {"GPS:TimeStamp", 7, kRational, true},
    {"GPS:Satellites", 8, kAscii, true},
    {"GPS:Status", 9, kAscii, true},
    {"GPS:MeasureMode", 10, kAscii, true},
    {"GPS:DOP", 11, kRational, true},
    {"GPS:SpeedRef", 12, kAscii, true},
    {"GPS:Speed", 13, kRational, true},
    {"GPS:TrackRef", 14, kAscii, true},
    {"GPS:Track", 15, kRational, true},
    {"GPS:ImgDirectionRef", 16, kAscii, true},
    {"GPS:ImgDirection", 17, kRational, true},
    {"GPS:MapDatum", 18, kAscii, true},
    {"GPS:DestLatitudeRef", 19, kAscii, true},
    {"GPS:DestLatitude", 20, kRational, true},
    {"GPS:DestLongitudeRef", 21, kAscii, true},
    {"GPS:DestLongitude", 22, kRational, true},
    {"GPS:DestBearingRef", 23, kAscii, true},
    {"GPS:DestBearing", 24, kRational, true},
    {"GPS:DestDistanceRef", 25, kAscii, true},
    {"GPS:DestDistance", 26, kRational, true},
    {"GPS:DateStamp", 29, kAscii, true},
    {"GPS:Differential", 30, kShort, true},
    {"GPS:HPositioningError", 31, kRational, true},
};

using Bytes = std::vector<unsigned char>;

// Numbers in the file's byte order.
struct Order {
  // False means little-endian, the "II" order that ExifBlock writes.
  bool big = false;
  // b[0] is the low byte. For example, 0x1234 is written 34 12 little-endian and 12 34 big-endian.
  void Put16(Bytes& out, std::uint32_t v) const {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    out.push_back(big ? b[1] : b[0]), out.push_back(big ? b[0] : b[1]);
  }
  void Put32(Bytes& out, std::uint32_t v) const {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (big ? 24 - 8 * i : 8 * i)));
  }
  // Reads back what Put16 and Put32 write, in the same order. Used on bytes taken from an existing
  // file.
  std::uint32_t Get16(const unsigned char* p) const { return big ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]); }
  std::uint32_t Get32(const unsigned char* p) const {
    return big ? (std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3])
               : (std::uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0]);
  }
};

// `count` is the number of values of `type`, not a byte count; for ASCII it includes the
// terminating zero.
struct Entry {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t count;
  Bytes value;  // in the file's order; inline when 4 bytes or fewer
};

// The closest fraction with 32-bit terms (continued fractions): 0.004 is 1/250, 5.6 is 28/5.
void Fraction(double v, bool isSigned, std::uint32_t& numerator, std::uint32_t& denominator) {
  // The largest numerator or denominator the type can hold: 2^31 − 1 for SRATIONAL, 2^32 − 1 for
  // RATIONAL.
  const double limit = isSigned ? 2147483647.0 : 4294967295.0;
  const double magnitude = std::fabs(v);
  // Magnitudes at or past the limit saturate to limit/1. NaN also fails this test and becomes 0/0.
  if (!(magnitude < limit)) {
    numerator = std::uint32_t(std::isnan(v) ? 0 : limit), denominator = std::isnan(v) ? 0 : 1;
  } else {
    // h1/k1 is the latest convergent of the continued fraction, starting at 1/0; h0/k0 is the one
    // before it.
    double h0 = 0, h1 = 1, k0 = 1, k1 = 0, rest = magnitude;
    // At most 40 terms are taken.
    for (int i = 0; i < 40; ++i) {
      const double a = std::floor(rest);
      const double h = a * h1 + h0, k = a * k1 + k0;
      // A convergent whose terms would pass 32 bits is dropped, and the previous one is kept.
      if (h > limit || k > limit) break;
      h0 = h1, h1 = h, k0 = k1, k1 = k;
      // Stops once the result is within a relative 1e-7. Trace for 5.6: 5/1, then 6/1, then 11/2,
      // then 28/5. For 0 it stops at once with 0/1.
      if (std::fabs(h1 / k1 - magnitude) <= 1e-7 * magnitude || rest - a < 1e-12) break;
      rest = 1.0 / (rest - a);
    }
    numerator = std::uint32_t(h1), denominator = std::uint32_t(k1);
  }
  // The magnitude was used above, so the sign goes on the numerator as two's complement and the
  // denominator stays positive.
  if (isSigned && v < 0) numerator = std::uint32_t(-std::int64_t(numerator));
}

// The item as an entry of the tag's type; false when the item holds something else.
bool MakeEntry(const Tag& tag, const MetadataItem& item, const Order& order, Entry& entry) {
  // The entry is reset first, so a false return leaves an empty entry.
  entry = Entry{tag.tag, tag.type, 0, {}};
  if (tag.type == kAscii) {
    // ASCII tags take only a non-empty text item. The zero terminator is stored and counted.
    if (item.type != 's' || item.text.empty()) return false;
    entry.value.assign(item.text.begin(), item.text.end());
    entry.value.push_back(0);
    entry.count = static_cast<std::uint32_t>(entry.value.size());
    return true;
  }
  // Numeric tags refuse text items, empty lists and lists of more than 64 numbers.
  if (item.type == 's' || item.numbers.empty() || item.numbers.size() > 64) return false;
  entry.count = static_cast<std::uint32_t>(item.numbers.size());
  for (double v : item.numbers) {
    if (tag.type == kByte) {
      // Each number is rounded and clamped into the type's range: 0 to 255 for BYTE and 0 to 65535
      // for SHORT.
      entry.value.push_back(static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L)));
    } else if (tag.type == kShort) {
      order.Put16(entry.value, static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 65535L)));
    } else {
      // Each rational takes 8 bytes, the numerator and then the denominator.
      std::uint32_t numerator = 0, denominator = 1;
      Fraction(v, tag.type == kSRational, numerator, denominator);
      order.Put32(entry.value, numerator), order.Put32(entry.value, denominator);
    }
  }
  return true;
}

// A directory at offset `at` and, after it, the values too long to sit in their entries.
Bytes LayDirectory(std::vector<Entry> entries, std::uint32_t at, std::uint32_t next, const Order& order) {
  // Entries go in ascending tag order, as TIFF directories require. The copy taken by value is
  // what gets sorted.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
  Bytes out, values;
  // Long values follow the count (2 bytes), the entries (12 each) and the next-directory offset
  // (4). For example, 3 entries at offset 8 put the values at 8 + 2 + 36 + 4 = 50.
  std::uint32_t valuesAt = at + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
  order.Put16(out, static_cast<std::uint32_t>(entries.size()));
  for (const Entry& entry : entries) {
    order.Put16(out, entry.tag), order.Put16(out, entry.type), order.Put32(out, entry.count);
    // Values of 4 bytes or fewer sit in the entry itself, padded with zeros to 4 bytes.
    if (entry.value.size() <= 4) {
      out.insert(out.end(), entry.value.begin(), entry.value.end());
      out.resize(out.size() + 4 - entry.value.size(), 0);
    } else {
      // Larger values are replaced by their absolute offset in the values area.
      order.Put32(out, valuesAt + static_cast<std::uint32_t>(values.size()));
      values.insert(values.end(), entry.value.begin(), entry.value.end());
      if (values.size() % 2) values.push_back(0);  // values start on a word
    }
  }
  // `next` chains to a following directory; 0 ends the chain.
  order.Put32(out, next);
  out.insert(out.end(), values.begin(), values.end());
  return out;
}

// A LONG entry holding one offset. Its 4 bytes always fit inline.
Entry Pointer(std::uint16_t tag, std::uint32_t offset, const Order& order) {
  Entry entry{tag, kLong, 1, {}};
  order.Put32(entry.value, offset);
  return entry;
}

// The Exif and GPS directories laid from offset `at`, and where each begins (0: none).
struct Directories {
  Bytes bytes;
  std::uint32_t exif = 0, gps = 0;
};

// Walks kTags in table order, so the first name in the table that yields an entry wins a shared
// tag.
Directories LayDirectories(const ImageMetadata& metadata, std::uint32_t at, const Order& order) {
  std::vector<Entry> exif, gps;
  for (const Tag& tag : kTags) {
    std::vector<Entry>& directory = tag.gps ? gps : exif;
    const MetadataItem* item = FindMetadata(metadata, tag.name);
    Entry entry;
    // 0x8827 has two names. A later name is skipped once an earlier one has produced the entry.
    const bool taken =
        std::any_of(directory.begin(), directory.end(), [&](const Entry& e) { return e.tag == tag.tag; });
    if (item && !taken && MakeEntry(tag, *item, order, entry)) directory.push_back(std::move(entry));
  }
  Directories laid;
  if (!exif.empty()) {
    // Added only when the directory has other entries. Its 4 bytes stay inline.
    exif.push_back(Entry{0x9000, kUndefined, 4, {'0', '2', '3', '2'}});  // the version every Exif directory names
    laid.exif = at;
    laid.bytes = LayDirectory(exif, at, 0, order);
  }
  if (!gps.empty()) {
    if (gps.front().tag != 0) gps.push_back(Entry{0, kByte, 4, {2, 2, 0, 0}});
    // The GPS directory follows the Exif bytes directly. Offsets count from the start of the TIFF
    // header, as `at` does.
    laid.gps = at + static_cast<std::uint32_t>(laid.bytes.size());
    const Bytes bytes = LayDirectory(gps, laid.gps, 0, order);
    laid.bytes.insert(laid.bytes.end(), bytes.begin(), bytes.end());
  }
  return laid;
}

// The Exif pointer comes first. LayDirectory sorts the entries by tag regardless.
std::vector<Entry> PointersTo(const Directories& laid, const Order& order) {
  std::vector<Entry> pointers;
  if (laid.exif) pointers.push_back(Pointer(kExifPointer, laid.exif, order));
  if (laid.gps) pointers.push_back(Pointer(kGpsPointer, laid.gps, order));
  return pointers;
}

}  // namespace

// Builds a standalone little-endian TIFF structure holding only the Exif and GPS directories.
// Returns empty when no item makes an entry.
std::vector<unsigned char> ExifBlock(const ImageMetadata& metadata) {
  const Order order;
  // Header (8 bytes), then a first directory of at most two pointers (2 + 2 × 12 + 4 bytes).
  Directories laid = LayDirectories(metadata, 8, order);
  const std::uint32_t pointers = (laid.exif ? 1 : 0) + (laid.gps ? 1 : 0);
  if (!pointers) return {};
  // Laid again at the true start. With both directories that is 8 + 2 + 24 + 4 = 38.
  laid = LayDirectories(metadata, 8 + 2 + 12 * pointers + 4, order);
  // Header: byte order "II", the number 42, then the offset (8) of the first directory.
  Bytes out = {'I', 'I', 42, 0};
  order.Put32(out, 8);
  // The first directory ends the chain with a next-directory offset of 0.
  const Bytes first = LayDirectory(PointersTo(laid, order), 8, 0, order);
  out.insert(out.end(), first.begin(), first.end());
  out.insert(out.end(), laid.bytes.begin(), laid.bytes.end());
  return out;
}

// Adds to a classic TIFF already in `sink`. The new directories and a rewritten copy of the first
// directory are appended, and the header is pointed at the copy. The old first directory stays in
// the file unreferenced. Returns false, writing nothing, when the file cannot take it.
bool AddExifToTiff(ByteSink& sink, const ImageMetadata& metadata) {
  unsigned char header[8];
  // A file shorter than a header is refused.
  if (sink.ReadAt(header, 8, 0) != 8) return false;
  Order order;
  // "MM" means big-endian. Everything read and written from here on uses the file's own order.
  if (std::memcmp(header, "MM\0*", 4) == 0)
    order.big = true;
  else if (std::memcmp(header, "II*\0", 4) != 0)
    return false;  // BigTIFF has 8-byte offsets
  // The offset of the file's first directory.
  const std::uint32_t firstAt = order.Get32(header + 4);
  unsigned char countBytes[2];
  if (sink.ReadAt(countBytes, 2, firstAt) != 2) return false;
  const std::uint32_t count = order.Get16(countBytes);
  // The entries plus the 4-byte offset of the next directory.
  Bytes first(12 * size_t(count) + 4);
  if (sink.ReadAt(first.data(), first.size(), firstAt + 2) != first.size()) return false;

  // Rounded up to an even offset. For example, a 1001-byte file puts the directories at 1002.
  const std::uint64_t end = sink.Size() + sink.Size() % 2;  // directories start on a word
  // Refused when the end plus 1 MiB of room would pass what 32-bit offsets reach.
  if (end + (std::uint64_t(1) << 20) > 0xFFFFFFFFu) return false;
  const Directories laid = LayDirectories(metadata, static_cast<std::uint32_t>(end), order);
  // Nothing to add.
  if (laid.bytes.empty()) return false;
  // The first directory again, its entries (their values stay where they are) and the pointers.
  std::vector<Entry> entries = PointersTo(laid, order);
  for (std::uint32_t i = 0; i < count; ++i) {
    const unsigned char* raw = first.data() + 12 * size_t(i);
    const auto tag = static_cast<std::uint16_t>(order.Get16(raw));
    // Existing Exif and GPS pointers are dropped, so the new directories take their place.
    if (tag != kExifPointer && tag != kGpsPointer)
      entries.push_back(
          Entry{tag, static_cast<std::uint16_t>(order.Get16(raw + 2)), order.Get32(raw + 4), Bytes(raw + 8, raw + 12)});
  }
  // Inline values were copied as their four bytes; LayDirectory keeps four-byte values inline.
  const std::uint32_t copyAt = static_cast<std::uint32_t>(end + laid.bytes.size());
  // The copy keeps the original's next-directory offset, so any directories chained after the
  // first stay reachable.
  const Bytes copy = LayDirectory(entries, copyAt, order.Get32(first.data() + 12 * size_t(count)), order);
  const unsigned char pad = 0;
  // The zero byte fills the gap when the file's size is odd.
  if (end != sink.Size() && sink.WriteAt(&pad, 1, sink.Size()) != 1) return false;
  // Written in this order: the new directories at `end`, then the copy right after them at
  // `copyAt`.
  if (sink.WriteAt(laid.bytes.data(), laid.bytes.size(), end) != laid.bytes.size()) return false;
  if (sink.WriteAt(copy.data(), copy.size(), copyAt) != copy.size()) return false;
  Bytes pointer;
  order.Put32(pointer, copyAt);
  // Finally the header's first-directory offset, at bytes 4 to 7, is pointed at the copy.
  return sink.WriteAt(pointer.data(), 4, 4) == 4;
}

}  // namespace orvhost
