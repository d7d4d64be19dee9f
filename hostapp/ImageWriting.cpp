// Encoding a document into an image file through OpenImageIO.
#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "hostapp/ImageFiles.h"

namespace orvhost {
namespace {

using OIIO::ImageOutput;
using OIIO::ImageSpec;
using OIIO::TypeDesc;

// Rows encoded per call: the buffer stays small however large the picture.
constexpr int kBandRows = 64;

std::string FirstLine(std::string text) {
  if (const auto end = text.find_first_of("\r\n"); end != std::string::npos) text.resize(end);
  return text.empty() ? "the encoder failed" : text;
}

// Fills rows [top, top + rows) of samples of type T, `channels` per pixel.
template <class T>
void FillBand(const Document& document, const std::vector<float>& alpha, int channels, float outMax, int top, int rows,
              std::vector<T>& band) {
  const int width = document.Width(), depth = document.Depth();
  band.resize(size_t(width) * rows * channels);
  T* out = band.data();
  const float codeMax = depth == 8 ? 255.0f : kHostMax16;
  for (int y = top; y < top + rows; ++y)
    for (int x = 0; x < width; ++x, out += channels) {
      for (int k = 0; k < 3; ++k) {
        const float v = document.Value(k, x, y);
        if constexpr (std::is_floating_point<T>::value) {
          out[k] = depth == 32 ? v : SrgbDecode(v / codeMax);
        } else {
          const float unit = depth == 32 ? SrgbEncode(v) : depth == 16 ? std::min(v / kHostMax16, 1.0f) : v / 255.0f;
          out[k] = static_cast<T>(std::lround(unit * outMax));
        }
      }
      if (channels == 4) {
        const float a = alpha[size_t(y) * width + x];
        if constexpr (std::is_floating_point<T>::value)
          out[3] = a;
        else
          out[3] = static_cast<T>(std::lround(std::clamp(std::isnan(a) ? 0.0f : a, 0.0f, 1.0f) * outMax));
      }
    }
}

template <class T>
bool WriteBands(ImageOutput& out, const Document& document, const std::vector<float>& alpha, int channels,
                float outMax, TypeDesc type) {
  std::vector<T> band;
  for (int top = 0; top < document.Height(); top += kBandRows) {
    const int rows = std::min(kBandRows, document.Height() - top);
    FillBand(document, alpha, channels, outMax, top, rows, band);
    if (!out.write_scanlines(top, top + rows, 0, type, band.data())) return false;
  }
  return true;
}

}  // namespace

OutputFormat OutputFormatFor(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".exr") return {"openexr", true, false, true};
  if (ext == ".hdr") return {"hdr", true, false, false};
  if (ext == ".tif" || ext == ".tiff") return {"tiff", false, true, true};
  if (ext == ".png") return {"png", false, true, true};
  if (ext == ".pnm" || ext == ".ppm") return {"pnm", false, true, false};
  if (ext == ".jpg" || ext == ".jpeg") return {"jpeg", false, false, false};
  return {};
}

void WriteDocument(const Document& document, const std::vector<float>& alpha, const OutputFormat& format,
                   OIIO::Filesystem::IOProxy& sink, const std::string& name) {
  auto out = ImageOutput::create(format.fileType);
  if (!out) throw ImageFileError("cannot write: no encoder for " + format.fileType);
  const bool withAlpha = format.holdsAlpha && !alpha.empty();
  const int channels = withAlpha ? 4 : 3;
  // 8-bit documents and 8-bit formats write bytes; the rest 16 bits.
  const bool sixteen = format.sixteenBits && document.Depth() != 8;
  const TypeDesc type = format.floatSamples ? TypeDesc::FLOAT : sixteen ? TypeDesc::UINT16 : TypeDesc::UINT8;
  ImageSpec spec(document.Width(), document.Height(), channels, type);
  if (withAlpha) spec.alpha_channel = 3;
  // Integer files are sRGB-encoded; say so where the format has a place for it
  // (the TIFF writer would put it into an Exif directory, which it loses when
  // writing through a proxy).
  if (format.fileType == "png" || format.fileType == "jpeg") spec.attribute("oiio:ColorSpace", "sRGB");
  spec.attribute("oiio:UnassociatedAlpha", 1);  // alpha goes out as it came in
  spec.attribute("Software", "orvelline");
  if (!out->set_ioproxy(&sink) || !out->open(name, spec))
    throw ImageFileError("cannot write: " + FirstLine(out->geterror()));
  bool ok;
  if (format.floatSamples)
    ok = WriteBands<float>(*out, document, alpha, channels, 1.0f, type);
  else if (sixteen)
    ok = WriteBands<std::uint16_t>(*out, document, alpha, channels, 65535.0f, type);
  else
    ok = WriteBands<std::uint8_t>(*out, document, alpha, channels, 255.0f, type);
  ok = out->close() && ok;
  if (!ok) throw ImageFileError("cannot write: " + FirstLine(out->geterror()));
}

}  // namespace orvhost
