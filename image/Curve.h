#pragma once
// A response curve as a value: control points (x increasing) joined by a
// natural cubic spline or by straight segments, framed in a rectangle. The
// curve editor shows and edits one, the Compressor's parameters hold three, the
// tone curve of the post-processing is one; each fills its lookup tables
// through FillTable, without any widget.
#include <functional>
#include <vector>

#include "platform/SettingsMembers.h"

class TH1;
class TSpline;

namespace orv {

/// The axis-parallel rectangle (x1, y1)-(x2, y2).
struct CurveFrame {
  double x1 = 0.0;
  double y1 = 0.0;
  double x2 = 1.0;
  double y2 = 1.0;
};

struct Curve {
  struct Point {
    double x;
    double y;
  };
  enum : int { kStraight = 0, kSpline = 1 };

  std::vector<Point> points;
  int linkage = kSpline;  ///< kSpline: natural cubic spline, kStraight: straight segments
  /// The rectangle the owner framed the curve in.
  double xMin = 0.0;
  double xMax = 1.0;
  double yMin = 0.0;
  double yMax = 1.0;
  /// The rectangle shown, which stored point lists are normalised to; the
  /// editor stretches it past the frame when its end points are dragged.
  CurveFrame view;

  /// A flat curve across the whole x range at height y, spline-linked (the
  /// editor's default preset); the view equals the frame.
  static Curve Flat(double xMin, double xMax, double yMin, double yMax, double y);

  /// The curve as a function of x, built once from NewSpline(). One knot
  /// gives a constant, none gives 0.
  std::function<double(double)> Evaluator() const;

  /// A new spline through the points (one at or left of its predecessor gives
  /// way), as the editor draws it and the owners sample it: natural cubic
  /// ("b2e2") with linkage kSpline and two knots or more, otherwise straight
  /// segments. Between the end knots its value stays within the view's y
  /// range, widened to the knots' y so it still goes through every point;
  /// beyond them the spline's own continuation is left as it is.
  TSpline* NewSpline() const;

  /// Bin i of `table` becomes the curve at the bin's centre; underflow copies
  /// bin 1, overflow bin N, so lookups outside clamp to the curve's ends.
  void FillTable(TH1& table) const;

  /// Moves the frame's x range to [x1, x2] (and the view with it); the points
  /// keep their relative positions. Ignored for an empty old range or
  /// non-finite limits.
  void SetXRange(double x1, double x2);

  /// Frames the curve in (x1, y1)-(x2, y2): points and view keep their place
  /// relative to the frame (the editor's SetCurveRange).
  void Reframe(double x1, double y1, double x2, double y2);

  /// Makes (x1, y1)-(x2, y2) the view, the points following it; the end
  /// points' x become x1 and x2. The frame stays (the editor's StretchRange).
  void Stretch(double x1, double y1, double x2, double y2);

  /// Adds d to every point's y and clamps each to [low, high]: how a slider
  /// moves its curve without changing its shape (until points hit a limit).
  void ShiftY(double d, double low, double high);
};

/// p mapped from the rectangle `from` onto `to`; a rectangle without width or
/// height sends that coordinate to the target's lower edge. Every change of a
/// curve's frame or view, in the editor and here, maps its points with this.
Curve::Point MapBetween(const CurveFrame& from, const CurveFrame& to, Curve::Point p);

/// Straight segments through n knots: y_k + (y_k − y_j)(v − x_k)/(x_k − x_j),
/// k the last knot not above v (limited to the knots), j the next knot inside
/// or the previous one at or beyond the last. One knot gives y_0, none 0.
double StraightSegmentValue(const double* x, const double* y, long n, double v);

/// Every lookup table derived from a curve: bin i holds curve(centre of bin i),
/// underflow and overflow repeat the first and last bin.
void FillCurveTable(TH1& table, const std::function<double(double)>& curve);

/// Reads the list under `key` (pairs x, y normalised to the curve's view) into
/// the curve's points, sorted by x (stable); a missing, null or unusable member
/// (an entry that is not a number, fewer than two points) leaves the curve as it is.
void ReadCurvePoints(const SettingsObject& object, const char* key, Curve& curve);
/// Sets member `key` of `object` to the points normalised to the curve's view.
void WriteCurvePoints(SettingsObject& object, const char* key, const Curve& curve);

}  // namespace orv
