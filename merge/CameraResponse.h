#pragma once
// The curve from a camera's codes back to linear light, recovered from a
// bracket (a least-squares fit of the log curve with a smoothness prior), or
// the sRGB curve where the bracket cannot tell it.
#include <optional>
#include <vector>

namespace orvmerge {

class CameraResponse {
 public:
  /// Points of the log curve over codes 0 … 1.
  static constexpr int kLevels = 256;

  static CameraResponse Srgb();
  /// `codes[j][p]`: code (0 … 1) of sample j in frame p, negative where the
  /// frame has none; `logExposure[p]`: ln of frame p's relative exposure.
  /// Nothing when the samples cannot pin down a plausible curve.
  static std::optional<CameraResponse> Recover(const std::vector<std::vector<float>>& codes,
                                               const std::vector<double>& logExposure, double smoothness);

  /// Where the exposures were only measured on the pictures, the fit cannot
  /// tell this curve from its powers (with the exposures' powers): the power
  /// that brings it closest to sRGB over the mid-tones, to raise it and the
  /// exposures to.
  double PowerTowardsSrgb() const;
  /// The curve raised to `power`, mid-grey kept where sRGB has it.
  CameraResponse Raised(double power) const;

  /// Linear light (1 at code 1) of a code 0 … 1.
  float Linear(float code) const;
  /// Linear light of every code 0 … codeMax.
  std::vector<float> Table(int codeMax) const;

 private:
  std::vector<double> logCurve_;  // ln of linear light at kLevels evenly spaced codes
};

/// The weight a code gets in the fit: highest mid-range, none at the ends.
double HatWeight(double code);

}  // namespace orvmerge
