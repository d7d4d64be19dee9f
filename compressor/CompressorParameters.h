#pragma once

// The Compressor's user parameters: three slider values, the two collapse
// states and the three curves (contrast over frequency, contrast over log2
// luminance, smoothing over frequency). The panel owns one and fills it from
// its widgets; the numerics only read it.

#include "image/Curve.h"
#include "mapping/PostProcessing.h"
#include "platform/SettingsMembers.h"

namespace orv {

enum class ContrastPage { Frequency, Luminance };

/// Parameter values of the Compressor with the panel's defaults.
struct CompressorParameters {
  // Slider limits; a slider moves its curve only inside them.
  static constexpr double kContrastMin = -5.0;
  static constexpr double kContrastMax = 10.0;
  static constexpr double kSmoothingMin = 1.0;
  static constexpr double kSmoothingMax = 10.0;

  double compression = 5.0;        ///< 0 … 10: strength of gradient attenuation
  double contrast = 2.0;           ///< −5 … 10: contrast gain per level, (1 + v/10)^k
  double smoothing = 5.0;          ///< 1 … 10: relaxation sweeps per level
  bool contrastCollapsed = true;   ///< true: Contrast slider used, contrast curves ignored
  bool smoothingCollapsed = true;  ///< true: Smoothing slider used, smoothing curve ignored
  ContrastPage contrastPage = ContrastPage::Frequency;

  /// Contrast over pyramid level (0 coarsest … 1 finest), y −5 … 10.
  Curve frequencyCurve = Curve::Flat(0.0, 1.0, -5.0, 10.0, 2.0);
  /// Contrast in stops over log2 luminance (x range set from the source), y −4 … 0.
  Curve intensityCurve = Curve::Flat(0.0, 1.0, -4.0, 0.0, 0.0);
  /// Sweeps over pyramid level, y 0 … 10.
  Curve smoothingCurve = Curve::Flat(0.0, 1.0, 0.0, 10.0, 5.0);

  // Hidden controls; the numerics do not read them.
  int vCycles = 1;
  int border = 10;
  int radius = 1;

  /// Sets Contrast and moves the frequency curve by the change, clamped to
  /// the slider's limits. The value itself is taken as it is.
  void SetContrast(double v);
  /// The same for Smoothing and the smoothing curve.
  void SetSmoothing(double v);
  /// Sets the luminance curve's x range to [log2 smallest, log2 largest];
  /// ignored unless 0 < smallest < largest (both finite).
  void SetLuminanceRange(double smallest, double largest);
};

/// "Compressor" of the settings document: "ToneMapping" then "PostProcessing".
/// Reading: the three slider values count as 0 when absent (each slider moves
/// its curve, and a stored curve read after it wins); everything else that is
/// absent keeps its value.
void ReadCompressor(const SettingsObject& document, CompressorParameters& parameters, PostProcessingParameters& post);
/// Writing replaces the members it knows at the end of an existing
/// "ToneMapping" object, in their fixed order, and keeps any others.
void WriteCompressor(SettingsObject& document, const CompressorParameters& parameters,
                     const PostProcessingParameters& post);

}  // namespace orv
