/*
 * Moves pixels between a GIMP drawable's GEGL buffers and the host's planar document, in bands of
 * kBandRows rows so memory stays bounded. ReadDrawable picks a babl format for the document depth
 * and lets ReadBands split interleaved RGB into the document's three planes. WriteDrawable does
 * the reverse with WriteBands into the shadow buffer, then flushes, merges and redraws. Both
 * forward a done share to the optional BandProgress after each band.
 */
#include "gimp/DrawableDocument.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "hostlayer/SampleCodes.h"

namespace orvgimp {
namespace {

// Rows moved per GEGL call: bounded memory whatever the image size.
constexpr int kBandRows = 64;

// The space comes from the drawable's own format, so floats are linear in the image's primaries
// and the integer formats carry the perceptual curve; asking for RGB also expands grey into three
// equal channels.
const Babl* PixelFormat(gint32 drawable, int depth, bool alpha) {
  const char* name = depth == 32   ? (alpha ? "RGBA float" : "RGB float")
                     : depth == 16 ? (alpha ? "R'G'B'A u16" : "R'G'B' u16")
                                   : (alpha ? "R'G'B'A u8" : "R'G'B' u8");
  return babl_format_with_space(name, gimp_drawable_get_format(drawable));
}

// Only 16-bit samples differ between GEGL and the document, so the 8-bit and float instances
// return the value unchanged.
template <class T>
T ToDocumentSample(T value) {
  if constexpr (sizeof(T) == 2)
    return orvhost::HostFromCode16(value);
  else
    return value;
}

template <class T>
T FromDocumentSample(T value) {
  if constexpr (sizeof(T) == 2)
    return orvhost::CodeFromHost16(value);
  else
    return value;
}

// Requests a three-channel format without alpha, so each pixel is three samples wide; document
// rows count from the top of the area, not from the drawable's origin.
template <class T>
void ReadBands(GeglBuffer* buffer, const Babl* format, const DrawableArea& area, orvhost::Document& document,
               const BandProgress& progress) {
  std::vector<T> band(static_cast<size_t>(area.width) * kBandRows * 3);
  // With a height of 150 the bands are 64, 64 and 22 rows, and progress reports about 0.43, 0.85
  // and then 1.0.
  for (int top = 0; top < area.height; top += kBandRows) {
    const int rows = std::min(kBandRows, area.height - top);
    const GeglRectangle rect{area.x, area.y + top, area.width, rows};
    gegl_buffer_get(buffer, &rect, 1.0, format, band.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    for (int j = 0; j < rows; ++j) {
      const T* in = band.data() + static_cast<size_t>(j) * area.width * 3;
      for (int k = 0; k < 3; ++k) {
        T* out = reinterpret_cast<T*>(document.Sample(k, 0, top + j));
        for (int i = 0; i < area.width; ++i) out[i] = ToDocumentSample(in[3 * i + k]);
      }
    }
    if (progress) progress(double(top + rows) / area.height);
  }
}

// Writes into the shadow buffer and never the live drawable, so nothing changes until
// WriteDrawable merges it.
template <class T>
void WriteBands(GeglBuffer* source, GeglBuffer* shadow, const Babl* format, int channels, const DrawableArea& area,
                const orvhost::Document& result, const BandProgress& progress) {
  std::vector<T> band(static_cast<size_t>(area.width) * kBandRows * channels);
  for (int top = 0; top < area.height; top += kBandRows) {
    const int rows = std::min(kBandRows, area.height - top);
    const GeglRectangle rect{area.x, area.y + top, area.width, rows};
    // The original pixels first, so the alpha goes back as it was.
    if (channels == 4) gegl_buffer_get(source, &rect, 1.0, format, band.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    for (int j = 0; j < rows; ++j) {
      T* out = band.data() + static_cast<size_t>(j) * area.width * channels;
      for (int k = 0; k < 3; ++k) {
        const T* in = reinterpret_cast<const T*>(result.Sample(k, 0, top + j));
        for (int i = 0; i < area.width; ++i) out[channels * i + k] = FromDocumentSample(in[i]);
      }
    }
    gegl_buffer_set(shadow, &rect, 0, format, band.data(), GEGL_AUTO_ROWSTRIDE);
    if (progress) progress(double(top + rows) / area.height);
  }
}

}  // namespace

int DocumentDepthFor(GimpPrecision precision) {
  switch (precision) {
    case GIMP_PRECISION_U8_LINEAR:
    case GIMP_PRECISION_U8_GAMMA:
      return 8;
    case GIMP_PRECISION_U16_LINEAR:
    case GIMP_PRECISION_U16_GAMMA:
      return 16;
    // Every precision that is not 8- or 16-bit integer becomes a float document.
    default:  // half, float, double and 32-bit integers
      return 32;
  }
}

orvhost::Document ReadDrawable(gint32 drawable, const DrawableArea& area, int depth, const BandProgress& progress) {
  orvhost::Document document(area.width, area.height, depth);
  GeglBuffer* buffer = gimp_drawable_get_buffer(drawable);
  const Babl* format = PixelFormat(drawable, depth, false);
  if (depth == 32)
    ReadBands<float>(buffer, format, area, document, progress);
  else if (depth == 16)
    ReadBands<std::uint16_t>(buffer, format, area, document, progress);
  else
    ReadBands<std::uint8_t>(buffer, format, area, document, progress);
  // Releases the buffer reference gimp_drawable_get_buffer handed out.
  g_object_unref(buffer);
  return document;
}

void WriteDrawable(gint32 drawable, const DrawableArea& area, const orvhost::Document& result,
                   const BandProgress& progress) {
  const bool alpha = gimp_drawable_has_alpha(drawable);
  const int channels = alpha ? 4 : 3;
  GeglBuffer* source = gimp_drawable_get_buffer(drawable);
  GeglBuffer* shadow = gimp_drawable_get_shadow_buffer(drawable);
  // The format follows the result's depth and the drawable's alpha, so the bands match the layout
  // WriteBands fills.
  const Babl* format = PixelFormat(drawable, result.Depth(), alpha);
  if (result.Depth() == 32)
    WriteBands<float>(source, shadow, format, channels, area, result, progress);
  else if (result.Depth() == 16)
    WriteBands<std::uint16_t>(source, shadow, format, channels, area, result, progress);
  else
    WriteBands<std::uint8_t>(source, shadow, format, channels, area, result, progress);
  // The flush must come before the merge so every band written reaches the drawable.
  gegl_buffer_flush(shadow);
  g_object_unref(shadow);
  g_object_unref(source);
  // TRUE records the merge as an undo step; the update then redraws only the filtered area.
  gimp_drawable_merge_shadow(drawable, TRUE);
  gimp_drawable_update(drawable, area.x, area.y, area.width, area.height);
}

}  // namespace orvgimp
