#pragma once
// Post-processing shared by every operator: the operator's log2 output goes
// through the tabulated tone curve to a display luminance, which scales the
// pixel's linear source colour.
//
//   c = curve(L)                    log2 display luminance, −8 black … 0 white
//   f = (2^c − 2^−8) / (1 − 2^−8) · 65535
//   m = 0.3333 R + 0.3334 G + 0.3333 B
//   X' = f · X / m                  saturation s = 1
//   X' = f · (X / m)^s              otherwise
// and each component is limited to 65535. Output is linear RGB, 65535 = white.
#include <array>
#include <cstdint>

#include "image/Curve.h"
#include "platform/SettingsMembers.h"

class TH1D;

namespace orv {

/// What the user sets and saves for the post-processing of any operator.
struct PostProcessingParameters {
  /// The curve's first and last x relative to the overview's smallest and
  /// largest output (1: at the data's end); "Black" and "White".
  double black = 1.0;
  double white = 1.0;
  /// The tone curve: log2 operator output to log2 display luminance, −8 … 0
  /// between its end points ("Curve", normalised to its view; "CurvePL").
  Curve curve = DefaultToneCurve();
  /// 0 linear, otherwise logarithmic vertical axis of the histogram shown
  /// under the curve ("LeftAxisScaling"); the mapping does not read it.
  int axisScaling = 0;
  /// 0 … 2, 1 keeps the source's colour ratios ("Saturation").
  double saturation = 1.0;

  /// The default curve in a frame spanning [x1, x2] × [−8, 2]: a spline from
  /// black (x1, −8) to white (x2, 0).
  static Curve DefaultToneCurve(double x1 = 0.0, double x2 = 1.0);
};

/// Reads member `member` of an operator's settings object into `parameters`;
/// members that are absent or of another type keep their value.
void ReadPostProcessing(const SettingsObject& operatorObject, const char* member, PostProcessingParameters& parameters);
/// Sets "PostProcessing" of an operator's settings object: "Black", "White",
/// "Curve", "LeftAxisScaling", "CurvePL", "Saturation", in that order.
void WritePostProcessing(SettingsObject& operatorObject, const PostProcessingParameters& parameters);

/// Maps `count` pixels: log2 operator output, interleaved source RGB in,
/// interleaved output RGB out. A pixel whose weighted sum m is below
/// `lightFloor` (the source's SourceStatistics::lightFloor: black, components
/// that cancel, values too small to be light) or NaN maps to black, one beyond
/// the float range to white.
void MapToOutput(const TH1D& curveTable, double saturation, const float* log2, const float* sourceRgb, float* outputRgb,
                 int count, double lightFloor = 0.0);

/// The same mapping packed into shared-exponent pixels (R, G, B mantissas, exponent).
void MapToRGBE(const TH1D& curveTable, double saturation, const float* log2, const float* sourceRgb,
               std::array<uint8_t, 4>* output, int count, double lightFloor = 0.0);

/// Three mantissa bytes and a shared exponent byte; exponent 0 is black.
std::array<uint8_t, 4> PackRGBE(float r, float g, float b);
std::array<float, 3> UnpackRGBE(const std::array<uint8_t, 4>& pixel);

}  // namespace orv
