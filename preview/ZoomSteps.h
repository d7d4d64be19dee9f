#pragma once
// The zooms the preview steps through: whole magnifications and whole
// reductions on the 1-2-3-4-6-8-12-16 ladder photographers know, with 100 %
// and the zoom at which the whole picture fits always among them.

namespace orv {

/// The strongest magnification, 800 %: a source pixel becomes an 8 x 8 block, and the
/// percentage still fits the dialog's three-digit display.
inline constexpr double kMaxZoom = 8;
/// Zooming out reaches at least the scale slider's 10 %, and fit when that lies further out.
inline constexpr double kMinZoomOut = 0.1;

/// The scale (1 / zoom) at which a width x height picture fits an areaWidth x areaHeight
/// area whole: the smallest whole reduction n of a larger picture, 1 / the largest whole
/// magnification (at most kMaxZoom) of a smaller one. 1 for an empty picture or area.
double FitScale(int width, int height, int areaWidth, int areaHeight);

/// The next zoom on the ladder above `zoom` (direction > 0) or below it (direction < 0),
/// the ladder holding fitZoom too and reaching no lower than smallestZoom (where the
/// picture's longer side is down to a pixel); `zoom` itself where the ladder ends. A zoom
/// that is no zoom (0, negative, NaN) gives 100 %.
double StepZoom(double zoom, int direction, double fitZoom, double smallestZoom = 0);

/// 1 / zoom, snapped to a whole number where rounding left it a hair away, so the
/// reductions of the ladder stay whole scale slider values.
double ScaleOfZoom(double zoom);

}  // namespace orv
