#pragma once
// "Auto": post-processing settings read off the luminance histogram of an
// overview output, a first picture the user then refines.
//
// With x the operator's log2 output and Q(p) its p-quantile:
//   black point  x0 = Q(blackQuantile)            display −8 (black)
//   white point  x1 = Q(whiteQuantile)            display  0 (white)
//   tone curve   y = −8 + 8 g(t),  t = (x − x0) / (x1 − x0),
//                g(t) = t / (a (1 − t) + 1)       a > −1: monotone, g(0) = 0, g(1) = 1
// a lifts (a < 0) or lowers (a > 0) the mid-tones when the mean of the
// picture's sRGB values, predicted from the histogram, would leave a band
// around mid-grey; inside it the curve stays straight (a = 0). The
// curve is handed over as a few points of g joined by the usual spline, so it
// stays an ordinary, editable curve.
//
// Quantiles, not the extremes: one sun or specular highlight then no longer
// decides the white point and darkens the rest.
#include "mapping/PostProcessing.h"

class TH1;

namespace orv {

// The defaults were chosen with the quality index on real pictures: harder
// clipping added contrast to pictures that were already fine, a lower band
// left colourful ones dark (the mean is predicted for grey).
struct AutoLevelsOptions {
  /// Quantiles of the black and white point: 0.05 % of the samples go black, 0.3 % white.
  double blackQuantile = 0.0005;
  double whiteQuantile = 0.997;
  /// Band of mean sRGB values (0 … 1) the mid-tones are kept in: a picture
  /// whose straight curve gives a mean inside keeps that curve, others are
  /// bent until the mean reaches the nearer edge.
  double meanLow = 0.44;
  double meanHigh = 0.50;
  /// Range of the bend a; the slope at black is 1/(1 + a) of the line's: 5 at −0.8, 1/4 at 3.
  double bendMin = -0.8;
  double bendMax = 3.0;
  /// The black and white points stay at least this far apart (log2), within the data.
  double minimumSpan = 2.0;
  /// Points of the curve handed over, ends included.
  int curvePoints = 5;
};

/// The post-processing `current` with black, white and the curve chosen from
/// `histogram`: the luminance histogram of an overview output, its axis
/// spanning [dataMin, dataMax] and its overflow bin holding samples at
/// dataMax. Saturation and axis scaling stay. An empty histogram, one without
/// range or with non-finite limits returns `current` unchanged; every result
/// is finite.
PostProcessingParameters AutoLevels(const TH1& histogram, const PostProcessingParameters& current,
                                    const AutoLevelsOptions& options = {});

/// Mean sRGB value (0 … 1) of a picture whose operator output has `histogram`,
/// under the curve of `parameters` (framed to the histogram's range): how the
/// mid-tone placement predicts brightness.
double PredictedMeanValue(const TH1& histogram, const PostProcessingParameters& parameters);

}  // namespace orv
