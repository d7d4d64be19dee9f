#pragma once
// The camera's Exif and GPS items in the directories TIFF and PNG's eXIf
// chunk keep them in, written by us: the general file library's TIFF writer
// cannot go back to its first directory through a sink it only writes to,
// and it has no GPS directory at all.
#include <vector>

#include "files/ByteSink.h"
#include "files/ImageMetadata.h"

namespace orvhost {

/// The Exif and GPS items of `metadata` as a little-endian TIFF structure
/// whose first directory points to an Exif and a GPS directory (PNG's eXIf
/// chunk); empty when there are none.
std::vector<unsigned char> ExifBlock(const ImageMetadata& metadata);

/// Adds the Exif and GPS directories of `metadata` to the classic TIFF file
/// in `sink`: they and a copy of the first directory that points to them are
/// appended, and the header points to that copy. False, the file untouched,
/// when there is nothing to add or the file is not a classic TIFF.
bool AddExifToTiff(ByteSink& sink, const ImageMetadata& metadata);

}  // namespace orvhost
