#include "image/Curve.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "TH1.h"
#include "TMath.h"
#include "TSpline.h"
#include "image/TSpline1.h"

namespace orv {

Curve Curve::Flat(double xMin, double xMax, double yMin, double yMax, double y) {
  Curve curve;
  curve.xMin = xMin;
  curve.xMax = xMax;
  curve.yMin = yMin;
  curve.yMax = yMax;
  curve.view = {xMin, yMin, xMax, yMax};
  curve.points = {{xMin, y}, {xMax, y}};
  curve.linkage = kSpline;
  return curve;
}

void CurveKnots(const std::vector<Curve::Point>& points, std::vector<double>& x, std::vector<double>& y) {
  x.clear();
  y.clear();
  x.reserve(points.size());
  y.reserve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double px = points[i].x, py = points[i].y;
    if (!x.empty() && !(px > x.back())) {
      if (i + 1 < points.size()) continue;
      x.pop_back();
      y.pop_back();
      if (!x.empty() && !(px > x.back())) continue;
    }
    x.push_back(px);
    y.push_back(py);
  }
}

double StraightSegmentValue(const double* x, const double* y, long n, double v) {
  if (n <= 0) return 0.0;
  if (n == 1) return y[0];  // a single knot has no slope: constant
  long k = long(TMath::BinarySearch(Long64_t(n), x, v));
  k = std::clamp(k, 0L, n - 1);
  const long j = (v > x[k] && k < n - 1) ? k + 1 : (k == 0 ? 1 : k - 1);
  return y[k] + (y[k] - y[j]) * (v - x[k]) / (x[k] - x[j]);
}

TSpline* NewCurveSpline(std::vector<double>& x, std::vector<double>& y, int linkage) {
  const int n = int(x.size());
  if (linkage != Curve::kStraight && n >= 2) return new TSpline3("Spline", x.data(), y.data(), n, "b2e2", 0.0, 0.0);
  return new TSpline1("Spline", x.data(), y.data(), n);
}

std::function<double(double)> Curve::Evaluator() const {
  std::vector<double> x, y;
  CurveKnots(points, x, y);
  if (x.empty()) return [](double) { return 0.0; };
  std::shared_ptr<const TSpline> spline(NewCurveSpline(x, y, linkage));
  return [spline](double v) { return spline->Eval(v); };
}

void FillCurveTable(TH1& table, const std::function<double(double)>& curve) {
  const int n = table.GetNbinsX();
  for (int i = 1; i <= n; ++i) table.SetBinContent(i, curve(table.GetBinCenter(i)));
  table.SetBinContent(0, table.GetBinContent(1));
  table.SetBinContent(n + 1, table.GetBinContent(n));
}

void Curve::FillTable(TH1& table) const { FillCurveTable(table, Evaluator()); }

void Curve::SetXRange(double x1, double x2) {
  if (!std::isfinite(x1) || !std::isfinite(x2) || !(xMax != xMin)) return;
  const double scale = (x2 - x1) / (xMax - xMin);
  for (Point& p : points) p.x = x1 + scale * (p.x - xMin);
  view.x1 = x1 + scale * (view.x1 - xMin);
  view.x2 = x1 + scale * (view.x2 - xMin);
  xMin = x1;
  xMax = x2;
}

namespace {

// v mapped from [a1, a2] onto [c1, c2]; an empty source range sends it to c1.
struct AxisMap {
  AxisMap(double a1, double a2, double c1, double c2) : a1(a1), c1(c1), s(a2 != a1 ? (c2 - c1) / (a2 - a1) : 0) {}
  double operator()(double v) const { return c1 + s * (v - a1); }
  double a1, c1, s;
};

}  // namespace

void Curve::Reframe(double x1, double y1, double x2, double y2) {
  const AxisMap mx(xMin, xMax, x1, x2), my(yMin, yMax, y1, y2);
  for (Point& p : points) p = {mx(p.x), my(p.y)};
  view = {mx(view.x1), my(view.y1), mx(view.x2), my(view.y2)};
  xMin = x1;
  yMin = y1;
  xMax = x2;
  yMax = y2;
}

void Curve::Stretch(double x1, double y1, double x2, double y2) {
  const AxisMap mx(view.x1, view.x2, x1, x2), my(view.y1, view.y2, y1, y2);
  for (Point& p : points) p = {mx(p.x), my(p.y)};
  view = {x1, y1, x2, y2};
  if (!points.empty()) {
    points.front().x = x1;
    points.back().x = x2;
  }
}

void Curve::ShiftY(double d, double low, double high) {
  for (Point& p : points) p.y = std::clamp(p.y + d, low, high);
}

void ReadCurvePoints(const SettingsObject& object, const char* key, Curve& curve) {
  if (!object.is_object()) return;
  const auto member = object.find(key);
  if (member == object.end() || !member->is_array()) return;
  std::vector<Curve::Point> points;
  for (std::size_t i = 0; i + 1 < member->size(); i += 2) {
    const auto& x = (*member)[i];
    const auto& y = (*member)[i + 1];
    // A hand-edited file may write 0 for 0.0; any other type makes the list unusable.
    if (!x.is_number() || !y.is_number()) return;
    points.push_back({x.get<double>(), y.get<double>()});
  }
  if (points.size() < 2) return;
  std::stable_sort(points.begin(), points.end(),
                   [](const Curve::Point& a, const Curve::Point& b) { return a.x < b.x; });
  // From the unit square onto the view; a view without width or height sends
  // that coordinate to its lower edge.
  const CurveFrame& v = curve.view;
  const double sx = (v.x2 - v.x1) / (1.0 - 0.0), sy = (v.y2 - v.y1) / (1.0 - 0.0);
  for (Curve::Point& p : points) p = {v.x1 + sx * (p.x - 0.0), v.y1 + sy * (p.y - 0.0)};
  curve.points = std::move(points);
}

void WriteCurvePoints(SettingsObject& object, const char* key, const Curve& curve) {
  const CurveFrame& v = curve.view;
  const double sx = v.x2 != v.x1 ? (1.0 - 0.0) / (v.x2 - v.x1) : 0;
  const double sy = v.y2 != v.y1 ? (1.0 - 0.0) / (v.y2 - v.y1) : 0;
  SettingsObject list = SettingsObject::array();
  for (const Curve::Point& p : curve.points) {
    list.push_back(0.0 + sx * (p.x - v.x1));
    list.push_back(0.0 + sy * (p.y - v.y1));
  }
  object[key] = std::move(list);
}

}  // namespace orv
