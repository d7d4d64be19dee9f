#pragma once
// OpenEXR files read by OpenEXR's own decoders, whatever their layout:
// scanlines or tiles (the full-resolution level of mip-maps and rip-maps),
// one part or several, layered channel names, RGB, Y or luminance/chroma,
// half, float or uint samples, every compression. Chunks are decoded on
// every core straight into the planes the plug-in reads.
#include <cstdint>
#include <string>

#include "files/Decoding.h"

namespace orvhost {

enum class ExrRead {
  Decoded,    // the picture is in the sink
  NotOpened,  // the header did not read: nothing was put, the general reader explains
};

/// Decodes the picture `choice` names (by default the first part with
/// colour, its unnamed or first RGB layer) into `sink`. Damage, a part or
/// layer that is not there, a file without colour and a picture over the
/// budget are refused here (ImageFileError).
ExrRead DecodeExr(const std::string& path, const PictureChoice& choice, std::uint64_t budget, RowSink& sink);

/// True when a part of the OpenEXR file has a compression (DWA, B44) that
/// the library's newer decoder gets wrong in the version at hand: the file
/// must go through its older one.
bool ExrNeedsClassicDecoder(const std::string& path);

}  // namespace orvhost
