/*
 * Holds an image as three zero-filled sample planes of 8, 16 or 32 bits, where 32-bit planes may
 * store half floats instead of floats. The constructor validates size and depth before allocating.
 * A copy allocates fresh planes and copies their bytes. Value and SetValue convert single samples
 * to and from float. ReadSamples and FullDepthCopy widen half samples into float rows.
 */
#include "hostapp/Document.h"

#include <Imath/half.h>

#include <cstring>
#include <new>
#include <stdexcept>

namespace orvhost {

Document::Document(int width, int height, int depth, bool halfSamples)
    : width_(width), height_(height), depth_(depth), half_(halfSamples) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("the image has no pixels");
  if (depth != 8 && depth != 16 && depth != 32) throw std::invalid_argument("depth must be 8, 16 or 32");
  if (halfSamples && depth != 32) throw std::invalid_argument("only 32-bit documents hold half floats");
  Allocate();
}

void Document::Allocate() {
  for (auto& plane : planes_) {
    // calloc zero-fills the planes, so a new document reads as all zeros until it is written.
    plane.reset(static_cast<unsigned char*>(std::calloc(PlaneBytes(), 1)));
    if (!plane) throw std::bad_alloc();
  }
}

Document::Document(const Document& other)
    : width_(other.width_), height_(other.height_), depth_(other.depth_), half_(other.half_) {
  // A source whose first plane is null yields a copy that has no planes either.
  if (!other.planes_[0]) return;
  Allocate();
  for (int k = 0; k < 3; ++k) std::memcpy(Plane(k), other.Plane(k), PlaneBytes());
}

Document& Document::operator=(const Document& other) {
  if (this != &other) *this = Document(other);
  return *this;
}

void Document::ReadSamples(int k, int x, int y, int count, void* out) const {
  const unsigned char* in = Sample(k, x, y);
  if (!half_) {
    std::memcpy(out, in, static_cast<size_t>(count) * BytesPerSample());
    return;
  }
  const auto* h = reinterpret_cast<const Imath::half*>(in);
  float* f = static_cast<float*>(out);
  for (int i = 0; i < count; ++i) f[i] = h[i];
}

Document Document::FullDepthCopy() const {
  // Only half documents need widening; any other document is returned as a plain copy.
  if (!half_) return *this;
  // The copy has the same depth but no half flag, so ReadSamples writes each row into it as
  // floats.
  Document copy(width_, height_, depth_);
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < height_; ++y) ReadSamples(k, 0, y, width_, copy.Sample(k, 0, y));
  return copy;
}

float Document::Value(int k, int x, int y) const {
  const unsigned char* p = Sample(k, x, y);
  if (half_) {
    Imath::half v;
    // memcpy reads the bytes without assuming that the sample is aligned.
    std::memcpy(&v, p, 2);
    return v;
  }
  switch (depth_) {
    case 8:
      // An 8-bit sample comes back as its code value 0…255, not scaled to 0…1.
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
    const Imath::half v(value);
    std::memcpy(p, &v, 2);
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
