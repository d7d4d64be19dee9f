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

double StraightSegmentValue(const double* x, const double* y, long n, double v) {
  if (n <= 0) return 0.0;
  if (n == 1) return y[0];  // a single knot has no slope: constant
  long k = long(TMath::BinarySearch(Long64_t(n), x, v));
  k = std::clamp(k, 0L, n - 1);
  const long j = (v > x[k] && k < n - 1) ? k + 1 : (k == 0 ? 1 : k - 1);
  return y[k] + (y[k] - y[j]) * (v - x[k]) / (x[k] - x[j]);
}

namespace {

/// The knots a curve goes through, x strictly increasing: a point at or left
/// of its predecessor's x gives way, except the last point, which takes the
/// place of the one before.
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

/// A new spline through the knots (x strictly increasing) as a curve of this
/// linkage draws and evaluates it: "Spline", natural cubic ("b2e2") with
/// kSpline and two knots or more, otherwise straight segments (TSpline1).
TSpline* NewCurveSpline(std::vector<double>& x, std::vector<double>& y, int linkage) {
  const int n = int(x.size());
  if (linkage != Curve::kStraight && n >= 2) return new TSpline3("Spline", x.data(), y.data(), n, "b2e2", 0.0, 0.0);
  return new TSpline1("Spline", x.data(), y.data(), n);
}

// A natural spline through a steep rise swings past the knots beside it, often out of the chart,
// where nobody sees the values the owners' tables would take from it. Straight segments stay
// within their knots, so the limit leaves them as they are.
class LimitedSpline : public TSpline {
 public:
  LimitedSpline(TSpline* inner, double low, double high)
      : TSpline(inner->GetTitle(), -1, inner->GetXmin(), inner->GetXmax(), inner->GetNp(), kFALSE),
        fInner(inner),
        fLow(low),
        fHigh(high) {}

  void BuildCoeff() override {}
  void GetKnot(Int_t i, Double_t& x, Double_t& y) const override { fInner->GetKnot(i, x, y); }
  Double_t Eval(Double_t x) const override {
    const Double_t v = fInner->Eval(x);
    return x > fXmin && x < fXmax ? std::clamp(v, fLow, fHigh) : v;
  }

 private:
  std::unique_ptr<TSpline> fInner;
  double fLow, fHigh;
};

}  // namespace

TSpline* Curve::NewSpline() const {
  std::vector<double> x, y;
  CurveKnots(points, x, y);
  double low = std::min(view.y1, view.y2), high = std::max(view.y1, view.y2);
  for (double v : y) {
    low = std::min(low, v);
    high = std::max(high, v);
  }
  return new LimitedSpline(NewCurveSpline(x, y, linkage), low, high);
}

std::function<double(double)> Curve::Evaluator() const {
  if (points.empty()) return [](double) { return 0.0; };
  std::shared_ptr<const TSpline> spline(NewSpline());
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

Curve::Point MapBetween(const CurveFrame& from, const CurveFrame& to, Curve::Point p) {
  const double sx = from.x2 != from.x1 ? (to.x2 - to.x1) / (from.x2 - from.x1) : 0;
  const double sy = from.y2 != from.y1 ? (to.y2 - to.y1) / (from.y2 - from.y1) : 0;
  return {to.x1 + sx * (p.x - from.x1), to.y1 + sy * (p.y - from.y1)};
}

void Curve::Reframe(double x1, double y1, double x2, double y2) {
  const CurveFrame from{xMin, yMin, xMax, yMax}, to{x1, y1, x2, y2};
  for (Point& p : points) p = MapBetween(from, to, p);
  const Point low = MapBetween(from, to, {view.x1, view.y1}), high = MapBetween(from, to, {view.x2, view.y2});
  view = {low.x, low.y, high.x, high.y};
  xMin = x1;
  yMin = y1;
  xMax = x2;
  yMax = y2;
}

void Curve::Stretch(double x1, double y1, double x2, double y2) {
  const CurveFrame to{x1, y1, x2, y2};
  for (Point& p : points) p = MapBetween(view, to, p);
  view = to;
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
  // No editor holds more points than this; a longer list is not a curve.
  constexpr std::size_t kMaxPoints = 1000;
  if (member->size() > 2 * kMaxPoints) return;
  std::vector<Curve::Point> points;
  for (std::size_t i = 0; i + 1 < member->size(); i += 2) {
    const auto& x = (*member)[i];
    const auto& y = (*member)[i + 1];
    // A hand-edited file may write 0 for 0.0; any other type makes the list unusable.
    if (!x.is_number() || !y.is_number()) return;
    // The list is normalised to the unit square; points beyond it are brought to its edge.
    points.push_back({std::clamp(x.get<double>(), 0.0, 1.0), std::clamp(y.get<double>(), 0.0, 1.0)});
  }
  if (points.size() < 2) return;
  std::stable_sort(points.begin(), points.end(),
                   [](const Curve::Point& a, const Curve::Point& b) { return a.x < b.x; });
  for (Curve::Point& p : points) p = MapBetween(CurveFrame{}, curve.view, p);  // from the unit square
  curve.points = std::move(points);
}

void WriteCurvePoints(SettingsObject& object, const char* key, const Curve& curve) {
  SettingsObject list = SettingsObject::array();
  for (const Curve::Point& p : curve.points) {
    const Curve::Point q = MapBetween(curve.view, CurveFrame{}, p);  // onto the unit square
    list.push_back(q.x);
    list.push_back(q.y);
  }
  object[key] = std::move(list);
}

}  // namespace orv
