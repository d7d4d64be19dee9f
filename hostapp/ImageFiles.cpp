// Between decoded files and documents: depths and sample encodings.
#include "hostapp/ImageFiles.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace orvhost {
namespace {

// NaN maps to 0, +infinity to 1 and −infinity to 0.
float Clamp01(float v) { return std::isfinite(v) ? std::min(std::max(v, 0.0f), 1.0f) : (v > 0 ? 1.0f : 0.0f); }

}  // namespace

std::string ErrorText(int errorNumber) {
  std::string text = std::strerror(errorNumber);
  // The first letter is lowercased so the text reads inside a sentence, e.g. "No such file or
  // directory" becomes "no such file or directory".
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

float SrgbEncode(float linear) {
  const float v = Clamp01(linear);
  // The sRGB transfer curve on a value clamped to 0…1. For example, 0.5 encodes to about 0.735.
  return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

float SrgbDecode(float encoded) {
  const float v = Clamp01(encoded);
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

// Float images count as 32 bits; integer images keep their bit count.
int NaturalDepth(const DecodedImage& image) { return image.isFloat ? 32 : image.bits; }

namespace {

// Plane k of the document from channel k of the decoded pixels, samples of type T.
template <class T>
void FillPlane(const DecodedImage& image, int k, T* plane) {
  const size_t count = size_t(image.width) * image.height;
  // The decoded pixels are interleaved RGB, so channel k is read with a stride of 3 starting at
  // offset k.
  const float* in = image.rgb.data() + k;
  // 8-bit files hold codes 0…255; all other integer files hold codes 0…65535.
  const float codeMax = image.bits == 8 ? 255.0f : 65535.0f;
  if constexpr (std::is_floating_point<T>::value) {
    if (image.isFloat) {
      for (size_t i = 0; i < count; ++i) plane[i] = in[3 * i];
    } else {
      // Every code value's linear value, computed once (the same function, so the same numbers).
      std::vector<float> linear(static_cast<size_t>(codeMax) + 1);
      for (size_t c = 0; c < linear.size(); ++c) linear[c] = SrgbDecode(c / codeMax);
      for (size_t i = 0; i < count; ++i) {
        const float v = in[3 * i];
        // Whole codes in range use the table; any other value is computed directly with the same
        // function.
        plane[i] = v >= 0 && v <= codeMax && v == std::floor(v) ? linear[static_cast<size_t>(v)] : SrgbDecode(v / codeMax);
      }
    }
  } else {
    const float outMax = sizeof(T) == 1 ? 255.0f : kHostMax16;
    for (size_t i = 0; i < count; ++i) {
      const float v = in[3 * i];
      // Float samples are sRGB-encoded; integer codes are rescaled linearly. For example, 8-bit
      // code 255 becomes full scale (255 or kHostMax16).
      const float unit = image.isFloat ? SrgbEncode(v) : Clamp01(v / codeMax);
      plane[i] = static_cast<T>(std::round(unit * outMax));
    }
  }
}

}  // namespace

Document ToDocument(const DecodedImage& image, int depth) {
  Document document(image.width, image.height, depth);
  for (int k = 0; k < 3; ++k) {
    switch (depth) {
      case 8: FillPlane(image, k, document.Plane(k)); break;
      case 16: FillPlane(image, k, reinterpret_cast<std::uint16_t*>(document.Plane(k))); break;
      // The constructor above throws for depths other than 8, 16 and 32, so only 32 reaches this
      // branch.
      default: FillPlane(image, k, reinterpret_cast<float*>(document.Plane(k)));
    }
  }
  return document;
}

}  // namespace orvhost
