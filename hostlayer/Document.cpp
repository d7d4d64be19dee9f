/*
 * Keeps a picture as three colour planes of 8-bit, 16-bit or 32-bit samples, where a 32-bit
 * document may store half floats in two bytes each. Samples are read through Value or, a run at a
 * time, through ReadSamples, both of which widen halves through one shared 65536-entry table;
 * SetValue narrows floats with FloatToHalf. Copies allocate fresh zeroed planes and copy the
 * bytes, and FullDepthCopy copies through ReadSamples with progress reports.
 */
#include "hostlayer/Document.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>

namespace orvhost {

// Built once, on the first call, and indexed by the 16 bits of a half.
const float* HalfToFloatTable() {
  static const std::unique_ptr<float[]> table = [] {
    std::unique_ptr<float[]> t(new float[65536]);
    for (std::uint32_t h = 0; h < 65536; ++h) {
      const std::uint32_t sign = (h & 0x8000u) << 16, exponent = (h >> 10) & 0x1fu, mantissa = h & 0x3ffu;
      std::uint32_t bits;
      if (exponent == 0) {
        // Zero or subnormal: mantissa · 2^−24, exact in a float.
        const float magnitude = std::ldexp(float(mantissa), -24);
        std::memcpy(&bits, &magnitude, 4);
        bits |= sign;
      } else if (exponent == 31) {
        bits = sign | 0x7f800000u | (mantissa << 13);  // infinity, or NaN with its payload
      } else {
        // Half exponent bias 15 becomes float bias 127 by adding 112; e.g. 1.0 (0x3C00, exponent
        // 15) gives exponent 127, bits 0x3F800000.
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
      }
      std::memcpy(&t[h], &bits, 4);
    }
    return t;
  }();
  return table.get();
}

std::uint16_t FloatToHalf(float v) {
  std::uint32_t f;
  std::memcpy(&f, &v, 4);
  const std::uint32_t sign = (f >> 16) & 0x8000u, magnitude = f & 0x7fffffffu;
  // Any NaN becomes a quiet NaN with its sign; the payload is dropped.
  if (magnitude > 0x7f800000u) return static_cast<std::uint16_t>(sign | 0x7e00u);   // NaN
  // 0x477ff000 is 65520, halfway between 65504 and the next step, so it and larger values round to
  // infinity.
  if (magnitude >= 0x477ff000u) return static_cast<std::uint16_t>(sign | 0x7c00u);  // rounds past 65504
  // 0x38800000 is 2^−14, the smallest normal half.
  if (magnitude < 0x38800000u) {
    // Below the smallest normal half: a multiple of 2^−24, rounded to even.
    float a;
    std::memcpy(&a, &magnitude, 4);
    // nearbyint follows the current rounding mode; a result of 1024 is exactly the smallest normal
    // half's bits.
    return static_cast<std::uint16_t>(sign | static_cast<std::uint32_t>(std::nearbyint(a * 16777216.0f)));
  }
  // Subtracting 112 << 23 rebiases the exponent and the shift drops 13 mantissa bits.
  std::uint32_t h = (magnitude - 0x38000000u) >> 13;
  const std::uint32_t rest = magnitude & 0x1fffu;
  // Rounds to nearest even: a remainder above half (0x1000) rounds up, one exactly half only when
  // h is odd.
  if (rest > 0x1000u || (rest == 0x1000u && (h & 1u))) ++h;  // a carry moves into the exponent, as it should
  return static_cast<std::uint16_t>(sign | h);
}

Document::Document(int width, int height, int depth, bool halfSamples)
    : width_(width), height_(height), depth_(depth), half_(halfSamples) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("the image has no pixels");
  if (depth != 8 && depth != 16 && depth != 32) throw std::invalid_argument("depth must be 8, 16 or 32");
  if (halfSamples && depth != 32) throw std::invalid_argument("only 32-bit documents hold half floats");
  Allocate();
}

void Document::Allocate() {
  for (auto& plane : planes_) {
    // calloc gives zeroed planes, so a new document starts black.
    plane.reset(static_cast<unsigned char*>(std::calloc(PlaneBytes(), 1)));
    if (!plane) throw std::bad_alloc();
  }
}

Document::Document(const Document& other)
    : width_(other.width_), height_(other.height_), depth_(other.depth_), half_(other.half_) {
  // A source with no planes gives a copy with no planes.
  if (!other.planes_[0]) return;
  Allocate();
  for (int k = 0; k < 3; ++k) std::memcpy(Plane(k), other.Plane(k), PlaneBytes());
}

Document& Document::operator=(const Document& other) {
  // The full copy is built first, so a failed allocation throws before this document changes.
  if (this != &other) *this = Document(other);
  return *this;
}

void Document::ReadSamples(int k, int x, int y, int count, void* out) const {
  const unsigned char* in = Sample(k, x, y);
  if (!half_) {
    std::memcpy(out, in, static_cast<size_t>(count) * BytesPerSample());
    return;
  }
  const float* widen = HalfToFloatTable();
  std::uint16_t bits;
  float* f = static_cast<float*>(out);
  for (int i = 0; i < count; ++i) {
    // memcpy reads the two bytes without assuming any alignment.
    std::memcpy(&bits, in + 2 * i, 2);
    f[i] = widen[bits];
  }
}

Document Document::FullDepthCopy(const std::function<void(double done)>& progress) const {
  if (!planes_[0]) return *this;
  Document copy(width_, height_, depth_);
  // Row by row: a large picture's copy takes seconds (its pages are first
  // touched here), which the progress shows.
  const double rows = 3.0 * height_;
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < height_; ++y) {
      ReadSamples(k, 0, y, width_, copy.Sample(k, 0, y));
      // Reported every 64 rows and at each plane's last row, as a share of all three planes; e.g.
      // height 100, k 1, y 63 gives 164/300 ≈ 0.55.
      if (progress && (y % 64 == 63 || y + 1 == height_)) progress((k * height_ + y + 1) / rows);
    }
  return copy;
}

// Returns the raw sample, unscaled: 0–255 or 0–65535 for integer depths.
float Document::Value(int k, int x, int y) const {
  const unsigned char* p = Sample(k, x, y);
  if (half_) {
    std::uint16_t bits;
    std::memcpy(&bits, p, 2);
    return HalfToFloatTable()[bits];
  }
  switch (depth_) {
    case 8:
      return *p;
    case 16: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    default: {
      float v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

void Document::SetValue(int k, int x, int y, float value) {
  unsigned char* p = Sample(k, x, y);
  if (half_) {
    const std::uint16_t bits = FloatToHalf(value);
    std::memcpy(p, &bits, 2);
    return;
  }
  switch (depth_) {
    case 8:
      *p = static_cast<unsigned char>(value);
      break;
    case 16: {
      const uint16_t v = static_cast<uint16_t>(value);
      std::memcpy(p, &v, 2);
      break;
    }
    default:
      std::memcpy(p, &value, 4);
  }
}

}  // namespace orvhost
