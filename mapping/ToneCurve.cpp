/*
 * Frames and tabulates the tone curve from an operator's overview output. MeasureOutput finds the
 * output's extremes, and FillLuminanceHistogram counts its samples across that span.
 * FrameToneCurve uses both to move the curve's ends onto the data, optionally letting AutoLevels
 * choose them, then sizes a table with MakeCurveTable and has the curve fill it.
 */
#include "mapping/ToneCurve.h"

#include <algorithm>

#include "image/LogLuminanceHistogram.h"
#include "mapping/AutoLevels.h"
#include "mapping/PostProcessing.h"

namespace orv {

OutputRange MeasureOutput(const vigra::BasicImage<float>& output) {
  vigra_precondition(output.width() > 0 && output.height() > 0,
                     "BasicImage::upperLeft(): image must have non-zero size.");
  const auto [low, high] = std::minmax_element(output.begin(), output.end());
  return {*low, *high};
}

void FillLuminanceHistogram(TH1D& histogram, const vigra::BasicImage<float>& output, const OutputRange& range) {
  histogram.GetXaxis()->SetLimits(range.dataMin, range.dataMax);
  histogram.Reset();
  double* contents = histogram.GetArray();
  const TAxis& axis = *histogram.GetXaxis();
  // FindBin gives 0 or bins+1 for samples outside the axis, and GetArray holds those two bins too,
  // so every sample is counted somewhere.
  for (float sample : output) contents[axis.FindBin(sample)] += 1.0;
}

std::unique_ptr<TH1D> MakeCurveTable(const TH1D& luminanceHistogram, double a, double b) {
  const TAxis& axis = *luminanceHistogram.GetXaxis();
  // For example, a 100-bin histogram over [0, 10] with a = 2 and b = 5 puts a in bin 21 and b in
  // bin 51, giving 31 bins; a b below a still gives one bin.
  const int bins = std::max(1, axis.FindBin(b) - axis.FindBin(a) + 1);
  auto table = std::make_unique<TH1D>("curve_histogram", "", bins, a, b);
  table->SetDirectory(nullptr);
  return table;
}

std::shared_ptr<const TH1D> FrameToneCurve(PostProcessingParameters& p, const vigra::BasicImage<float>& overview,
                                           bool autoLevels) {
  const OutputRange range = MeasureOutput(overview);
  LogLuminanceHistogram histogram;
  FillLuminanceHistogram(*histogram.Histogram(), overview, range);
  Curve& curve = p.curve;
  if (range.dataMax > range.dataMin) {
    curve.Reframe(range.dataMin, curve.yMin, range.dataMax, curve.yMax);
    curve.Stretch(p.black * range.dataMin, curve.yMin, p.white * range.dataMax, curve.yMax);
  }
  // `curve` refers to p.curve, so after AutoLevels replaces p the end points below come from the
  // chosen curve, not the framed one.
  if (autoLevels) p = AutoLevels(*histogram.Histogram(), p);
  const double a = curve.points.empty() ? curve.view.x1 : curve.points.front().x;
  const double b = curve.points.empty() ? curve.view.x2 : curve.points.back().x;
  std::shared_ptr<TH1D> table = MakeCurveTable(*histogram.Histogram(), a, b);
  curve.FillTable(*table);
  return table;
}

}  // namespace orv
