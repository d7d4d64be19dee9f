#pragma once
// The common HDR file, read by OpenEXR's own decoder on several threads: one part
// of scanlines holding R, G and B (and A), half or float, nothing else. The
// general reader decodes such a file in bands through a layer that copies
// every band, at a third of this speed.
#include <cstdint>
#include <string>

#include "files/Decoding.h"

namespace orvhost {

enum class ExrScanlines {
  Decoded,   // the picture is in the sink
  NotPlain,  // another kind of file: nothing was put
  Failed,    // a plain file the decoders gave up on: the next Start() forgets its rows
};

/// Decodes the file into `sink` when it is such a file. For the other
/// outcomes the general reader reads the file, or says in its own words what
/// is wrong with it. A picture over the budget is refused here
/// (ImageFileError), as the general reader would.
ExrScanlines DecodeExrScanlines(const std::string& path, std::uint64_t budget, RowSink& sink);

/// True when a part of the OpenEXR file has a compression (DWA, B44) that
/// the library's newer decoder gets wrong in the version at hand: the file
/// must go through its older one.
bool ExrNeedsClassicDecoder(const std::string& path);

}  // namespace orvhost
