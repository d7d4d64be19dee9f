#pragma once
// The host's document: three colour planes at 8, 16 or 32 bits per sample.
// 16-bit samples use the host range 0 … 32768; 32-bit samples are linear floats
// with 1.0 as white. A 32-bit document read from a half-float file may keep
// its samples as half floats (half the memory); everything handed out is
// widened to 32 bits.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

namespace orvhost {

/// The float of every half-float bit pattern (IEEE binary16), built on first use.
const float* HalfToFloatTable();
/// The half float nearest to v (ties to even; beyond the range infinity).
std::uint16_t FloatToHalf(float v);

class Document {
 public:
  Document() = default;
  /// Samples start at 0; the planes' pages are zeroed by the system as they
  /// are first written, so a decoder filling them does not pay twice.
  /// `halfSamples` (32 bits only) stores half floats.
  Document(int width, int height, int depth, bool halfSamples = false);
  Document(const Document& other);
  Document& operator=(const Document& other);
  Document(Document&&) noexcept = default;
  Document& operator=(Document&&) noexcept = default;

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Depth() const { return depth_; }
  /// Bytes of a sample at the document's depth, as the plug-in sees it.
  int BytesPerSample() const { return depth_ / 8; }
  bool HalfSamples() const { return half_; }
  /// Bytes of a sample as stored: 2 for half floats, else BytesPerSample().
  int StoredBytes() const { return half_ ? 2 : BytesPerSample(); }
  size_t PlaneBytes() const { return static_cast<size_t>(width_) * height_ * StoredBytes(); }

  /// The stored samples (half-float bit patterns in a half document).
  unsigned char* Plane(int k) { return planes_[k].get(); }
  const unsigned char* Plane(int k) const { return planes_[k].get(); }
  unsigned char* Sample(int k, int x, int y) {
    return Plane(k) + (static_cast<size_t>(y) * width_ + x) * StoredBytes();
  }
  const unsigned char* Sample(int k, int x, int y) const {
    return Plane(k) + (static_cast<size_t>(y) * width_ + x) * StoredBytes();
  }

  /// `count` samples of plane k from (x, y) at the document's depth into `out`
  /// (half floats widened).
  void ReadSamples(int k, int x, int y, int count, void* out) const;

  /// A copy that stores samples at the document's depth; `progress` is told
  /// the share copied (0 … 1) as it goes.
  Document FullDepthCopy(const std::function<void(double done)>& progress = {}) const;

  /// A sample of plane k as a linear-scale float: 8 bits 0 … 255, 16 bits 0 … 32768.
  float Value(int k, int x, int y) const;
  void SetValue(int k, int x, int y, float value);

 private:
  struct Free {
    void operator()(unsigned char* p) const { std::free(p); }
  };
  using PlaneMemory = std::unique_ptr<unsigned char[], Free>;
  void Allocate();

  int width_ = 0;
  int height_ = 0;
  int depth_ = 8;
  bool half_ = false;
  std::array<PlaneMemory, 3> planes_;
};

constexpr float kHostMax16 = 32768.0f;

}  // namespace orvhost
