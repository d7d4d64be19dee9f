#pragma once
// Tone-mapping a float RGB image in-process, exactly as the plug-in maps a
// 32-bit document without its dialog: the log2-luminance pyramid of the whole
// image, an overview run that fixes the image-wide data (the Compressor's
// tables, the tone curve's frame), then the 300 × 300 tiles of the final
// render, each mapped by the operator and post-processed.
//
// Units: linear RGB in, any positive scale (the mapping depends on ratios and
// on the image's own statistics); linear RGB out, 1.0 = white.
#include <vigra/basicimage.hxx>
#include <vigra/rgbvalue.hxx>

#include "render/RenderParameters.h"

namespace orv {

/// Everything the mapping takes; the defaults are the plug-in's.
struct ToneMapSettings : RenderParameters {
  /// Threads for the tiles; 0: as many as OpenMP offers.
  int threads = 0;
};

using RgbFloatImage = vigra::BasicImage<vigra::RGBValue<float>>;

/// dst = tone-mapped src (dst is resized to src's size). An empty source gives
/// an empty result. NaN and −Inf samples count as the darkest value, +Inf as
/// the brightest, so every output is finite.
void ToneMapImage(RgbFloatImage& dst, const RgbFloatImage& src, const ToneMapSettings& settings = {});

}  // namespace orv
