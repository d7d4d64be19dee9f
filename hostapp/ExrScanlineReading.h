#pragma once
// The common HDR file, read by OpenEXR's own decoder on several threads: one part
// of scanlines holding R, G and B (and A), half or float, nothing else. The
// general reader decodes such a file in bands through a layer that copies
// every band, at a third of this speed.
#include <cstdint>
#include <string>

#include "hostapp/Decoding.h"

namespace orvhost {

/// Decodes the file into `sink` when it is such a file, and returns true.
/// Returns false, having put nothing or rows the next Start() forgets, for
/// any other file and for any failure: the general reader then reads it,
/// or says in its own words what is wrong with it. A picture over the
/// budget is refused here (ImageFileError), as the general reader would.
bool DecodeExrScanlines(const std::string& path, std::uint64_t budget, RowSink& sink);

/// True when the file is one DecodeExrScanlines takes (its header says so).
bool IsPlainExr(const std::string& path);

/// True when a part of the OpenEXR file has a compression (DWA, B44) that
/// the library's newer decoder gets wrong in the version at hand: the file
/// must go through its older one.
bool ExrNeedsClassicDecoder(const std::string& path);

}  // namespace orvhost
