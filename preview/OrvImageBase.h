#pragma once
// The display side shared by the concrete canvases: the linear range shown from
// black to white, the display colour transform, and the line callback through
// which the toolkit's image drawing asks canvas T for one line at a time
// (T::DrawLine(x, y, n, bytes)), so no 8-bit copy of an image exists.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "mapping/ColourTables.h"
#include "preview/DisplayConversion.h"

template <class T>
class OrvImageBase {
 public:
  double RangeLow() const { return fRangeLow; }
  double RangeHigh() const { return fRangeHigh; }
  void SetRange(double low, double high) {
    fRangeLow = low;
    fRangeHigh = high;
  }

  /// The run's display transform; the canvases read its current handle at every
  /// draw, so replacing the transform in place needs only a redraw. Null: none.
  void SetDisplayTransform(const orv::DisplayTransform* transform) { fTransform = transform; }
  const orv::DisplayTransform* GetDisplayTransform() const { return fTransform; }

  /// One pixel of linear RGB as screen bytes.
  std::array<unsigned char, 3> ToDisplay(float r, float g, float b) {
    const float rgb[3] = {r, g, b};
    std::array<unsigned char, 3> out{};
    ConvertLine(rgb, 1, out.data());
    return out;
  }

 protected:
  void ConvertLine(const float* rgb, int n, unsigned char* out) {
    orv::ToDisplayLine(rgb, n, fRangeLow, fRangeHigh, fTransform ? fTransform->get() : nullptr, fScratch, out);
  }

  /// For fl_draw_image: line y from column x, n pixels of three bytes. Nothing may
  /// unwind through the toolkit's C drawing code: a failing line is drawn black.
  static void LineSlot(void* canvas, int x, int y, int n, unsigned char* bytes) {
    try {
      static_cast<T*>(canvas)->DrawLine(x, y, n, bytes);
    } catch (...) {
      std::memset(bytes, 0, std::size_t(n) * 3);
    }
  }

 private:
  double fRangeLow = 1.0;
  double fRangeHigh = 65535.0;
  const orv::DisplayTransform* fTransform = nullptr;
  std::vector<std::uint16_t> fScratch;
};
