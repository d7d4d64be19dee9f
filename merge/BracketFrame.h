#pragma once
// One exposure of a bracket as the merge takes it: the samples as the file
// holds them and what the file says of its exposure.
#include <cstdint>
#include <string>
#include <vector>

namespace orvmerge {

/// What a frame's EXIF says of its exposure; 0 (or no bias) where it says nothing.
struct ExposureTags {
  double time = 0;     // seconds
  double fNumber = 0;  // f/N
  double iso = 0;
  double bias = 0;  // stops, as the camera was told to shift its metering
  bool hasBias = false;
};

struct BracketFrame {
  std::string name;  // for messages
  int width = 0, height = 0;
  /// Integer frames: 255 or 65535, codes in `codes`; 0: a linear float frame, values in `linear`.
  int codeMax = 255;
  std::vector<std::uint16_t> codes;  // RGB interleaved
  std::vector<float> linear;         // RGB interleaved
  ExposureTags tags;

  bool Linear() const { return codeMax == 0; }
  size_t Pixels() const { return size_t(width) * height; }
};

}  // namespace orvmerge
