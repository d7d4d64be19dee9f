// Between decoded files and documents: depths and sample encodings.
#include "hostapp/ImageFiles.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace orvhost {
namespace {

float Clamp01(float v) { return std::isfinite(v) ? std::min(std::max(v, 0.0f), 1.0f) : (v > 0 ? 1.0f : 0.0f); }

}  // namespace

std::string ErrorText(int errorNumber) {
  std::string text = std::strerror(errorNumber);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

float SrgbEncode(float linear) {
  const float v = Clamp01(linear);
  return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

float SrgbDecode(float encoded) {
  const float v = Clamp01(encoded);
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

int NaturalDepth(const DecodedImage& image) { return image.isFloat ? 32 : image.bits; }

Document ToDocument(const DecodedImage& image, int depth) {
  Document document(image.width, image.height, depth);
  const float codeMax = image.bits == 8 ? 255.0f : 65535.0f;
  const float* p = image.rgb.data();
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      for (int k = 0; k < 3; ++k, ++p) {
        float v = *p;
        if (depth == 32) {
          v = image.isFloat ? v : SrgbDecode(v / codeMax);
        } else {
          const float unit = image.isFloat ? SrgbEncode(v) : Clamp01(v / codeMax);
          v = std::round(unit * (depth == 8 ? 255.0f : kHostMax16));
        }
        document.SetValue(k, x, y, v);
      }
  return document;
}

}  // namespace orvhost
