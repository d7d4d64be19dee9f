#pragma once
// The numerics behind the tone curve: statistics of an overview output, the
// luminance histogram that frames the curve editor, and the curve tabulated
// into a lookup table that the per-pixel post-processing reads.
#include <functional>
#include <memory>
#include <vigra/basicimage.hxx>

#include "TH1.h"
#include "image/Curve.h"

namespace orv {

/// Smallest and largest sample of an operator output (compared as float).
struct OutputRange {
  double dataMin = 0.0;
  double dataMax = 0.0;
};

/// Throws vigra::PreconditionViolation for an image without pixels.
OutputRange MeasureOutput(const vigra::BasicImage<float>& output);

/// Spreads the histogram's bins evenly over [dataMin, dataMax] and counts every
/// sample once; the largest sample lands in the overflow bin.
void FillLuminanceHistogram(TH1D& histogram, const vigra::BasicImage<float>& output, const OutputRange& range);

/// The empty table "curve_histogram" over [a, b] with as many bins as the
/// luminance histogram has between a and b, detached from any directory and
/// owned by the caller; fill it with FillCurveTable.
std::unique_ptr<TH1D> MakeCurveTable(const TH1D& luminanceHistogram, double a, double b);

struct PostProcessingParameters;

/// What an overview run does to the post-processing: the curve framed by the
/// output's range (end points at black · minimum and white · maximum; an
/// output without contrast leaves the curve alone), and the table the render
/// reads, spanning the curve's end points with as many bins as the luminance
/// histogram of the output has between them. With `autoLevels` black, white and
/// curve are then chosen from that histogram ("Auto"). `parameters` is framed
/// (and chosen) in place.
std::shared_ptr<const TH1D> FrameToneCurve(PostProcessingParameters& parameters,
                                           const vigra::BasicImage<float>& overview, bool autoLevels = false);

}  // namespace orv
