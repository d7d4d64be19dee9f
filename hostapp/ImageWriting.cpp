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

// Dither threshold in [0, 1) at a pixel: interleaved gradient noise, a fixed
// pattern with little low-frequency energy, so the same picture always gives
// the same file and flat areas show no texture of their own.
inline double DitherThreshold(int x, int y) {
  const double a = 0.06711056 * x + 0.00583715 * y;
  const double b = 52.9829189 * (a - std::floor(a));
  return b - std::floor(b);
}

// The thresholds of row y (0.5 everywhere without dither: plain rounding),
// shared by the three colours of a pixel so the dither adds no colour noise.
const float* DitherRow(int y, int width, bool dither) {
  thread_local std::vector<float> row;
  thread_local int filled = -1;
  const int key = dither ? y : -2;
  if (filled != key || int(row.size()) != width) {
    row.resize(width);
    for (int x = 0; x < width; ++x) row[x] = dither ? static_cast<float>(DitherThreshold(x, y)) : 0.5f;
    filled = key;
  }
  return row.data();
}

// sRGB encoding of a linear value looked up at 16-bit resolution of the
// input (0.05 of an 8-bit step at worst): only for 8-bit output.
const std::vector<float>& SrgbEncodeTable() {
  static const std::vector<float> table = [] {
    std::vector<float> t(65536);
    for (int i = 0; i < 65536; ++i) t[i] = SrgbEncode(i / 65535.0f);
    return t;
  }();
  return table;
}

// Linear values of every integer sample of a depth: exact, the same function tabulated.
const std::vector<float>& SrgbDecodeTable(int depth) {
  static const std::vector<float> eight = [] {
    std::vector<float> t(256);
    for (int i = 0; i < 256; ++i) t[i] = SrgbDecode(i / 255.0f);
    return t;
  }();
  static const std::vector<float> sixteen = [] {
    std::vector<float> t(65536);
    for (int i = 0; i < 65536; ++i) t[i] = SrgbDecode(i / kHostMax16);
    return t;
  }();
  return depth == 8 ? eight : sixteen;
}

// One output row (channels per pixel, the three colours first) from row y of
// the document, samples of type S (the document's), written as type T.
template <class T, class S>
void EncodeRow(const Document& document, int y, int channels, bool dither, T* out) {
  const int width = document.Width();
  const size_t offset = size_t(y) * width;
  for (int k = 0; k < 3; ++k) {
    const S* in = reinterpret_cast<const S*>(document.Plane(k)) + offset;
    T* o = out + k;
    if constexpr (std::is_floating_point<T>::value) {
      if constexpr (std::is_floating_point<S>::value) {
        for (int x = 0; x < width; ++x, o += channels) *o = in[x];
      } else {
        const std::vector<float>& linear = SrgbDecodeTable(sizeof(S) * 8);
        for (int x = 0; x < width; ++x, o += channels) *o = linear[std::min<size_t>(in[x], linear.size() - 1)];
      }
    } else if constexpr (sizeof(T) == 2) {
      for (int x = 0; x < width; ++x, o += channels) {
        const float unit = std::is_floating_point<S>::value ? SrgbEncode(float(in[x])) : std::min(in[x] / kHostMax16, 1.0f);
        *o = static_cast<T>(std::lround(unit * 65535.0f));
      }
    } else if constexpr (sizeof(S) == 1) {
      for (int x = 0; x < width; ++x, o += channels) *o = in[x];
    } else {
      const std::vector<float>& encode = SrgbEncodeTable();
      const float* thresholds = DitherRow(y, width, dither);
      for (int x = 0; x < width; ++x, o += channels) {
        float unit;
        if constexpr (std::is_floating_point<S>::value) {
          const float v = in[x];
          unit = v > 0.0f ? encode[static_cast<size_t>(std::min(v, 1.0f) * 65535.0f + 0.5f)] : 0.0f;
        } else {
          unit = std::min(in[x] / kHostMax16, 1.0f);
        }
        *o = static_cast<T>(std::clamp(std::floor(unit * 255.0f + thresholds[x]), 0.0f, 255.0f));
      }
    }
  }
}

template <class T>
void FillBand(const Document& document, const std::vector<float>& alpha, int channels, bool dither, int top, int rows,
              std::vector<T>& band) {
  const int width = document.Width();
  band.resize(size_t(width) * rows * channels);
  for (int j = 0; j < rows; ++j) {
    T* row = band.data() + size_t(j) * width * channels;
    switch (document.Depth()) {
      case 8: EncodeRow<T, std::uint8_t>(document, top + j, channels, dither, row); break;
      case 16: EncodeRow<T, std::uint16_t>(document, top + j, channels, dither, row); break;
      default: EncodeRow<T, float>(document, top + j, channels, dither, row);
    }
    if (channels == 4) {
      const float* a = alpha.data() + size_t(top + j) * width;
      constexpr float outMax = sizeof(T) == 1 ? 255.0f : 65535.0f;
      for (int x = 0; x < width; ++x) {
        if constexpr (std::is_floating_point<T>::value)
          row[x * 4 + 3] = a[x];
        else
          row[x * 4 + 3] = static_cast<T>(std::lround(std::clamp(std::isnan(a[x]) ? 0.0f : a[x], 0.0f, 1.0f) * outMax));
      }
    }
  }
}

template <class T>
bool WriteBands(ImageOutput& out, const Document& document, const std::vector<float>& alpha, int channels,
                bool dither, TypeDesc type) {
  std::vector<T> band;
  for (int top = 0; top < document.Height(); top += kBandRows) {
    const int rows = std::min(kBandRows, document.Height() - top);
    FillBand(document, alpha, channels, dither, top, rows, band);
    if (!out.write_scanlines(top, top + rows, 0, type, band.data())) return false;
  }
  return true;
}

}  // namespace

OutputFormat OutputFormatFor(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".exr") return {"openexr", true, 32, 32, true};
  if (ext == ".hdr") return {"hdr", true, 32, 32, false};
  if (ext == ".tif" || ext == ".tiff") return {"tiff", false, 16, 16, true};
  if (ext == ".png") return {"png", false, 16, 8, true};
  if (ext == ".pnm" || ext == ".ppm") return {"pnm", false, 16, 16, false};
  if (ext == ".jpg" || ext == ".jpeg") return {"jpeg", false, 8, 8, false};
  return {};
}

void WriteDocument(const Document& document, const std::vector<float>& alpha, const OutputFormat& format,
                   OIIO::Filesystem::IOProxy& sink, const std::string& name) {
  auto out = ImageOutput::create(format.fileType);
  if (!out) throw ImageFileError("cannot write: no encoder for " + format.fileType);
  const bool withAlpha = format.holdsAlpha && !alpha.empty();
  const int channels = withAlpha ? 4 : 3;
  const bool sixteen = !format.floatSamples && format.bits == 16 && document.Depth() != 8;
  const TypeDesc type = format.floatSamples ? TypeDesc::FLOAT : sixteen ? TypeDesc::UINT16 : TypeDesc::UINT8;
  ImageSpec spec(document.Width(), document.Height(), channels, type);
  if (withAlpha) spec.alpha_channel = 3;
  // Integer files are sRGB-encoded; say so where the format has a place for it
  // (the TIFF writer would put it into an Exif directory, which it loses when
  // writing through a proxy).
  if (format.fileType == "png" || format.fileType == "jpeg") spec.attribute("oiio:ColorSpace", "sRGB");
  spec.attribute("oiio:UnassociatedAlpha", 1);  // alpha goes out as it came in
  spec.attribute("Software", "orvelline");
  // Measured on a 24 MP photograph at 8 bits: level 2 with the Up filter writes
  // in 1.6 s a file 13 % larger than the default (level 6, adaptive filters: 7.8 s).
  spec.attribute("png:compressionLevel", 2);
  spec.attribute("png:filter", 32);
  if (!out->set_ioproxy(&sink) || !out->open(name, spec))
    throw ImageFileError("cannot write: " + FirstLine(out->geterror()));
  bool ok;
  if (format.floatSamples)
    ok = WriteBands<float>(*out, document, alpha, channels, format.dither, type);
  else if (sixteen)
    ok = WriteBands<std::uint16_t>(*out, document, alpha, channels, format.dither, type);
  else
    ok = WriteBands<std::uint8_t>(*out, document, alpha, channels, format.dither, type);
  ok = out->close() && ok;
  if (!ok) throw ImageFileError("cannot write: " + FirstLine(out->geterror()));
}

}  // namespace orvhost
