// Between decoded files and documents: depths and sample encodings.
#include "files/ImageFiles.h"

#include <Imath/half.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "hostlayer/SampleCodes.h"

namespace orvhost {
namespace {

// Non-finite input never reaches min/max: NaN and negative infinity give 0, positive infinity
// gives 1.
float Clamp01(float v) { return std::isfinite(v) ? std::min(std::max(v, 0.0f), 1.0f) : (v > 0 ? 1.0f : 0.0f); }

}  // namespace

std::string ErrorText(int errorNumber) {
  std::string text = std::strerror(errorNumber);
  // Only the first character is lowered, so "No space left on device" reads "no space left on
  // device"; an empty text stays empty.
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

float SrgbEncode(float linear) {
  const float v = Clamp01(linear);
  // Input is clamped to 0…1 first, so the result is too; for example, 0.5 encodes to about 0.735.
  return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

float SrgbDecode(float encoded) {
  const float v = Clamp01(encoded);
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

namespace {

// Entry c holds f(c / codeMax), giving codeMax + 1 entries; for 255 that is 256 entries covering
// codes 0 through 255 inclusive.
std::vector<float> Tabulated(float (*f)(float), int codeMax) {
  std::vector<float> t(static_cast<size_t>(codeMax) + 1);
  for (size_t c = 0; c < t.size(); ++c) t[c] = f(c / float(codeMax));
  return t;
}

}  // namespace

// Each table is built once, on its first request, as a function-local static. Any codeMax other
// than 255 or 65535 gets the kHostMax16 table.
const std::vector<float>& SrgbDecodeTable(int codeMax) {
  if (codeMax == 255) {
    static const std::vector<float> eight = Tabulated(SrgbDecode, 255);
    return eight;
  }
  if (codeMax == 65535) {
    static const std::vector<float> file16 = Tabulated(SrgbDecode, 65535);
    return file16;
  }
  static const std::vector<float> host16 = Tabulated(SrgbDecode, static_cast<int>(kHostMax16));
  return host16;
}

const std::vector<float>& SrgbEncodeTable() {
  static const std::vector<float> table = Tabulated(SrgbEncode, 65535);
  return table;
}

int NaturalDepth(const DecodedImage& image) { return image.isFloat ? 32 : image.bits; }

namespace {

// Channel k of a row of decoded values into samples of type T.
template <class T>
void PutRow(const float* rgb, int width, bool isFloat, int bits, int k, T* out) {
  // The input is interleaved three to a pixel, so channel k starts at offset k and steps by 3.
  const float* in = rgb + k;
  const float codeMax = bits == 8 ? 255.0f : 65535.0f;
  if constexpr (std::is_floating_point<T>::value) {
    if (isFloat) {
      for (int i = 0; i < width; ++i) out[i] = in[3 * i];
    } else {
      // Whole codes inside 0…codeMax come from the table; fractional or out-of-range values are
      // decoded directly. For example, 8-bit code 128 reads table entry 128.
      const std::vector<float>& linear = SrgbDecodeTable(bits == 8 ? 255 : 65535);
      for (int i = 0; i < width; ++i) {
        const float v = in[3 * i];
        out[i] =
            v >= 0 && v <= codeMax && v == std::floor(v) ? linear[static_cast<size_t>(v)] : SrgbDecode(v / codeMax);
      }
    }
  } else {
    for (int i = 0; i < width; ++i) {
      const float v = in[3 * i];
      // A float source is sRGB-encoded; an integer source is rescaled. For example, 16-bit code
      // 65535 gives unit 1, written to an 8-bit sample as 255.
      const float unit = isFloat ? SrgbEncode(v) : Clamp01(v / codeMax);
      out[i] = sizeof(T) == 1 ? static_cast<T>(std::lround(unit * 255.0f)) : Host16FromUnit(unit);
    }
  }
}

}  // namespace

void PutDocumentRow(Document& document, int y, const float* rgb, bool isFloat, int bits) {
  const int width = document.Width();
  const size_t offset = size_t(y) * width;
  // Half-sample documents take a float row per channel, then narrow each value to half at the row
  // start Sample(k, 0, y).
  if (document.HalfSamples()) {
    std::vector<float> row(static_cast<size_t>(width));
    for (int k = 0; k < 3; ++k) {
      PutRow(rgb, width, isFloat, bits, k, row.data());
      auto* out = reinterpret_cast<Imath::half*>(document.Sample(k, 0, y));
      for (int x = 0; x < width; ++x) out[x] = row[size_t(x)];
    }
    return;
  }
  for (int k = 0; k < 3; ++k) {
    // Depth 8 writes bytes and 16 writes uint16; every other depth writes floats.
    switch (document.Depth()) {
      case 8:
        PutRow(rgb, width, isFloat, bits, k, document.Plane(k) + offset);
        break;
      case 16:
        PutRow(rgb, width, isFloat, bits, k, reinterpret_cast<std::uint16_t*>(document.Plane(k)) + offset);
        break;
      default:
        PutRow(rgb, width, isFloat, bits, k, reinterpret_cast<float*>(document.Plane(k)) + offset);
    }
  }
}

Document ToDocument(const DecodedImage& image, int depth) {
  Document document(image.width, image.height, depth);
  for (int y = 0; y < image.height; ++y)
    PutDocumentRow(document, y, image.rgb.data() + size_t(y) * image.width * 3, image.isFloat, image.bits);
  return document;
}

}  // namespace orvhost
