#pragma once
// Colour spaces of files: what an input declares, brought into the working
// space (linear, Rec.709 primaries, D65 white) as it is read, and the space an
// output is encoded in, with the profile or chromaticities that say so.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvhost {

/// What a file says about the colour of its samples; empty: nothing (sRGB, or Rec.709 for float files).
struct DeclaredColour {
  std::vector<unsigned char> icc;                      // an embedded ICC profile
  std::optional<std::array<float, 8>> chromaticities;  // red, green, blue, white x y
  std::optional<std::array<float, 2>> adoptedNeutral;  // the white the viewer adapts to
  float gamma = 0;                                     // PNG gAMA as an exponent (2.2); 0: none
  bool srgb = false;                                   // PNG sRGB chunk
  bool Empty() const { return icc.empty() && !chromaticities && gamma == 0 && !srgb; }
};

/// The PNG chunks that describe colour (iCCP, sRGB, gAMA, cHRM), from the file itself.
DeclaredColour PngChunksColour(const std::string& path);

/// What a Radiance header says of colour: its PRIMARIES line, or XYZ for the XYZE format.
DeclaredColour RadianceHeaderColour(const std::string& path);

/// Rows of a file's samples into the working space.
class InputColour {
 public:
  virtual ~InputColour() = default;
  /// Null when the samples are in the working space already (integer files
  /// sRGB-encoded, float files linear Rec.709), or when the declaration cannot
  /// be used: `warning` then says why, and the samples are taken as sRGB.
  static std::shared_ptr<const InputColour> For(const DeclaredColour& declared, bool isFloat, int bits,
                                                std::string& warning);
  /// `width` pixels of three values into the working space: linear floats stay
  /// linear floats, integer code values become sRGB code values (unrounded).
  virtual void Convert(const float* in, float* out, int width) const = 0;
};

/// The colour space an output is encoded in.
class OutputColour {
 public:
  virtual ~OutputColour() = default;
  /// "srgb", "adobergb", "displayp3", "rec2020" or an ICC profile file; throws
  /// std::runtime_error with a message fit for the user when it cannot be used.
  static std::shared_ptr<const OutputColour> Named(const std::string& nameOrFile);
  /// Names --output-profile takes besides a file.
  static const char* const* KnownNames();
  /// The profile to embed in integer files.
  const std::vector<unsigned char>& Icc() const { return icc_; }
  /// The primaries and white of linear float outputs (OpenEXR's chromaticities).
  const std::array<float, 8>& Chromaticities() const { return chromaticities_; }
  bool IsSrgb() const { return srgb_; }
  /// Whether linear float outputs can be written in it (a matrix-shaper profile).
  bool HoldsLinear() const { return linear_; }
  /// `width` interleaved pixels, linear working space, in place: into the space's
  /// linear values (`encode` false) or its encoded values in [0, 1].
  virtual void FromWorking(float* rgb, int width, bool encode) const = 0;

 protected:
  std::vector<unsigned char> icc_;
  std::array<float, 8> chromaticities_{};
  bool srgb_ = false, linear_ = true;
};

/// The sRGB space every output is in unless another is asked for.
const std::shared_ptr<const OutputColour>& SrgbOutput();

}  // namespace orvhost
