/*
 * Edits an orv::Curve on a ROOT pad: its points, their linkage, a stored range, and a visible
 * range, the view, that stretching can narrow. Every change runs UpdateSpline, which rebuilds the
 * owned spline from GetCurve, a copy without any point being dragged out, and draw paints the
 * axis, that spline and a marker per point. handle turns pointer events into hover, press, drag
 * and release, which share fSelected and fPointerOutside, and only these paths emit signals; range
 * setters, presets and SetPoints are silent. Pixel and world conversions depend on ShowView having
 * set the pad range to the view.
 */
#include "widgets/OrvCurves.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstdlib>

#include "TSpline.h"

namespace {
// Marker size of each drawn point.
constexpr Size_t kPointSize = 0.8f;

struct Preset {
  std::vector<orv::Curve::Point> points;
  int linkage;
};

// Points in the unit square. The owners' settings refer to these kinds by number.
Preset PresetFor(int kind) {
  // Each kind gives points in the unit square and a linkage; kinds not listed, such as 0, 1 or a
  // negative, get a flat spline at the top, the same points a new editor has.
  switch (kind) {
    case 2:
      return {{{0, 0}, {1, 1}}, orv::Curve::kSpline};
    case 3:
      return {{{0, 0}, {0.5, 1}, {1, 0}}, orv::Curve::kStraight};
    case 4:
    case 7:
    case 10:
    case 13:
      return {{{0, 0}, {1, 1}}, orv::Curve::kStraight};
    case 5:
    case 8:
    case 11:
    case 14:
      return {{{0, 1}, {1, 0}}, orv::Curve::kStraight};
    case 6:
      return {{{0, 0}, {0.2, 1}, {1, 0}}, orv::Curve::kStraight};
    case 9:
      return {{{0, 0}, {0.05, 1}, {1, 0}}, orv::Curve::kStraight};
    case 12:
      return {{{0, 0}, {0.01, 1}, {1, 0}}, orv::Curve::kStraight};
    default:
      return {{{0, 1}, {1, 1}}, orv::Curve::kSpline};
  }
}
}  // namespace

OrvCurves::OrvCurves(int x, int y, int w, int h, const char* label) : Fl_TPad(x, y, w, h, label) {
  TPad::SetFillStyle(0);  // transparent: a histogram under the editor shows through
  box(FL_FLAT_BOX);
  // The pad range must be the view before UpdateSpline, and the spline must exist before the first
  // draw.
  ShowView();
  UpdateSpline();
  fAxis.SetNdivisions(510);
  fAxis.SetOption("+C");
  fAxis.SetLabelSize(0.05f);
  fAxis.SetLabelOffset(0.035f);
}

// The editor owns fSpline; UpdateSpline replaces it and this deletes the last one.
OrvCurves::~OrvCurves() {
  delete fSpline;
  fSpline = nullptr;
}

// Pad coordinates follow the view, so XtoPixel, PixeltoX and the rest map against the visible
// range, not the stored one.
void OrvCurves::ShowView() { TPad::Range(fCurve.view.x1, fCurve.view.y1, fCurve.view.x2, fCurve.view.y2); }

void OrvCurves::GetVisibleRange(double& x1, double& y1, double& x2, double& y2) const {
  x1 = fCurve.view.x1;
  y1 = fCurve.view.y1;
  x2 = fCurve.view.x2;
  y2 = fCurve.view.y2;
}

void OrvCurves::GetCurveRange(double& x1, double& y1, double& x2, double& y2) const {
  x1 = fCurve.xMin;
  y1 = fCurve.yMin;
  x2 = fCurve.xMax;
  y2 = fCurve.yMax;
}

void OrvCurves::SetCurveRange(double x1, double y1, double x2, double y2) {
  // Reframe maps the points and the view into the new range by their fractions of the old one: x
  // 0.25 of 0..1 goes to -4 in -6..2.
  fCurve.Reframe(x1, y1, x2, y2);
  ShowView();
  const orv::CurveFrame& view = fCurve.view;
  // The axis is vertical at the view's right edge, spanning and labelled with the view's y range.
  fAxis.SetX1(view.x2);
  fAxis.SetY1(view.y1);
  fAxis.SetX2(view.x2);
  fAxis.SetY2(view.y2);
  fAxis.SetWmin(view.y1);
  fAxis.SetWmax(view.y2);
  UpdateSpline();
}

// Keeps the view's y bounds, which go to Reframe as the new stored y range.
void OrvCurves::SetCurveXRange(double x1, double x2) { SetCurveRange(x1, fCurve.view.y1, x2, fCurve.view.y2); }

void OrvCurves::SetCurveYRange(double y1, double y2) { SetCurveRange(fCurve.view.x1, y1, fCurve.view.x2, y2); }

void OrvCurves::StretchRange(double x1, double y1, double x2, double y2) {
  // Stretch moves only the view; the stored range and the axis's labelled values stay as they
  // were.
  fCurve.Stretch(x1, y1, x2, y2);
  ShowView();
  // Just inside the right edge rather than on it, so the axis line is not cut off.
  fAxis.SetX1(x2 + 0.0001);
  fAxis.SetX2(x2 + 0.0001);
  UpdateSpline();
}

void OrvCurves::SetPreset(int kind) {
  const Preset preset = PresetFor(kind);
  // The preset is framed in the stored range, not in a stretched view.
  const orv::CurveFrame frame{fCurve.xMin, fCurve.yMin, fCurve.xMax, fCurve.yMax};
  fCurve.points.clear();
  // MapBetween takes each point from a default frame into that range; with x -4..4 and y -8..2,
  // (0.5, 1) goes to (0, 2).
  for (const orv::Curve::Point& p : preset.points) fCurve.points.push_back(orv::MapBetween({}, frame, p));
  fCurve.linkage = preset.linkage;
  // Resetting the view drops any stretch; no signal is emitted.
  fCurve.view = frame;
  fSelected = kNone;
  ShowView();
  UpdateSpline();
}

void OrvCurves::SetPoints(const std::vector<orv::Curve::Point>& points) {
  // Fewer than two points are ignored; the points are taken in the order given, without sorting.
  if (points.size() < 2) return;
  fCurve.points = points;
  fSelected = kNone;
  UpdateSpline();
}

// Points first, then linkage; each step rebuilds the spline.
void OrvCurves::SetCurvePoints(const orv::Curve& curve) {
  SetPoints(curve.points);
  SetLinkage(curve.linkage);
}

orv::Curve OrvCurves::GetCurve() const {
  orv::Curve curve = fCurve;
  // A point being dragged out is left out of the copy, so the spline and anything saved lose it
  // before the release deletes it.
  if (DraggedOut(fSelected)) curve.points.erase(curve.points.begin() + std::ptrdiff_t(fSelected));
  return curve;
}

void OrvCurves::SetLinkage(int linkage) {
  fCurve.linkage = linkage;
  UpdateSpline();
}

void OrvCurves::SetFixedEnds(bool fixed) {
  fFixedEnds = fixed;
  redraw();
}

bool OrvCurves::DraggedOut(std::size_t i) const {
  // Only the pressed point counts, while the pointer is beyond the margin, and only an interior
  // one: end points never leave the curve.
  return fPointerOutside && fSelected != kNone && i == fSelected && i > 0 && i + 1 < fCurve.points.size();
}

void OrvCurves::UpdateSpline() {
  // The pad is made current so Clear acts on it, and the old spline leaves its primitive list
  // before being deleted; the canvas is made current again afterwards.
  cd();
  TPad::Clear("");  // no primitive list may still refer to the old spline
  delete fSpline;
  // Built from GetCurve, so a dragged-out point is already missing from the drawn curve.
  fSpline = GetCurve().NewSpline();
  if (TVirtualPad* canvas = GetCanvas()) canvas->cd();

  fSpline->SetYRange(fCurve.view.y1, fCurve.view.y2);
  fSpline->SetNpx(w());
  redraw();
}

void OrvCurves::draw() {
  draw_label();
  draw_box();

  cd();
  // The primitives are rebuilt on every draw: axis, spline, then markers.
  TPad::Clear("");
  fAxis.Draw("");
  if (fSpline) fSpline->Draw("same");
  fMarkers.clear();
  fMarkers.reserve(fCurve.points.size());  // the pad keeps pointers to them: no reallocation below
  for (std::size_t i = 0; i < fCurve.points.size(); ++i) {
    if (DraggedOut(i)) continue;
    // The selected point, whether hovered or pressed, gets the hovered style.
    fMarkers.emplace_back(fCurve.points[i].x, fCurve.points[i].y, i == fSelected ? kHoveredStyle : kPointStyle);
    fMarkers.back().SetMarkerSize(kPointSize);
    fMarkers.back().Draw("");
  }
  Fl_TPad::draw();
  if (TVirtualPad* canvas = GetCanvas()) canvas->cd();

  // With free ends, horizontal lines carry the first point's height to the left inset and the last
  // point's height to the right edge, in pixels offset by the widget's origin and insets.
  if (!fFixedEnds && active_r()) {
    const int ax = x() + fInsetLeft, ay = y() + fInsetTop;
    const int right = x() + w() - fInsetRight;
    const orv::Curve::Point &first = fCurve.points.front(), &last = fCurve.points.back();
    fl_color(56);
    fl_line(ax, ay + YtoPixel(first.y), ax + XtoPixel(first.x), ay + YtoPixel(first.y));
    fl_line(ax + XtoPixel(last.x), ay + YtoPixel(last.y), right, ay + YtoPixel(last.y));
  }
}

int OrvCurves::handle(int event) {
  Fl_TPad::handle(event);
  const int ax = x() + fInsetLeft, ay = y() + fInsetTop;
  const int aw = w() - fInsetLeft - fInsetRight, ah = h() - fInsetTop - fInsetBottom;
  const int px = Fl::event_x() - ax, py = Fl::event_y() - ay;
  double xmin, ymin, xmax, ymax;
  GetVisibleRange(xmin, ymin, xmax, ymax);
  // The pointer is converted to world coordinates and clamped to the view, so a press or drag
  // beyond the chart acts at its edge.
  const double X = std::clamp(PixeltoX(px), std::min(xmin, xmax), std::max(xmin, xmax));
  const double Y = std::clamp(PixeltoY(py - Int_t(GetWh())), std::min(ymin, ymax), std::max(ymin, ymax));
  // The active area widened by kDragOutMargin on every side; beyond it, a pressed interior point
  // counts as dragged out.
  const bool inside = Fl::event_inside(ax - kDragOutMargin, ay - kDragOutMargin, aw + 2 * kDragOutMargin + 1,
                                       ah + 2 * kDragOutMargin + 1);
  fl_cursor(inside ? FL_CURSOR_CROSS : FL_CURSOR_DEFAULT, FL_BLACK, FL_WHITE);

  switch (event) {
    case FL_MOVE:
      // Only a pressed point is dragged out; a hovered one near the edge stays in the curve.
      fPointerOutside = false;
      return HandleMove(px, py);
    case FL_PUSH:
      fPointerOutside = !inside;
      HandlePush(px, py, X, Y);
      return 1;
    case FL_DRAG:
      fPointerOutside = !inside;
      if (fSelected != kNone) HandleDrag(px, X, Y);
      return 1;
    case FL_RELEASE:
      fPointerOutside = !inside;
      // Release deletes a point dragged out and clears the selection; pointReleased is emitted
      // even when no point was pressed.
      if (DraggedOut(fSelected)) {
        fCurve.points.erase(fCurve.points.begin() + std::ptrdiff_t(fSelected));
        fSelected = kNone;
      }
      fPointerOutside = false;
      UpdateSpline();
      pointReleased.emit();
      return 1;
    case FL_LEAVE:
      // Leaving drops the hover so no point stays highlighted.
      if (fSelected != kNone) {
        fSelected = kNone;
        redraw();
      }
      return 1;
    case FL_ENTER:
      return 1;
    default:
      return 0;
  }
}

std::size_t OrvCurves::PointNear(int px, int py) const {
  // Only points within kHoverDistance pixels on both axes are candidates; the nearest by squared
  // distance wins, the lower index on a tie, and kNone comes back when none is close.
  std::size_t nearest = kNone;
  int best = 0;
  for (std::size_t i = 0; i < fCurve.points.size(); ++i) {
    const int dx = XtoPixel(fCurve.points[i].x) - px, dy = YtoPixel(fCurve.points[i].y) - py;
    if (std::abs(dx) > kHoverDistance || std::abs(dy) > kHoverDistance) continue;
    const int d = dx * dx + dy * dy;
    if (nearest == kNone || d < best) {
      nearest = i;
      best = d;
    }
  }
  return nearest;
}

int OrvCurves::HandleMove(int px, int py) {
  const std::size_t hovered = PointNear(px, py);
  // Nothing happens while the hovered point stays the same, so hoverChanged fires only on a
  // change, to or from kNone included.
  if (hovered == fSelected) return 1;
  fSelected = hovered;
  redraw();
  hoverChanged.emit();
  return 1;
}

void OrvCurves::HandlePush(int px, int py, double x, double y) {
  // The pointer may arrive without any FL_MOVE (a jump, or a point still selected from the last
  // press), so the point taken is the one under it now, not the one hovered before.
  fSelected = PointNear(px, py);
  std::vector<orv::Curve::Point>& points = fCurve.points;
  // A press away from any point finds the first point whose x is not below the pointer's: an equal
  // x takes the new y, otherwise a new point is inserted before it, and either is selected; with
  // points at x 0 and 1, a press at 0.4 inserts at index 1.
  if (fSelected == kNone) {
    // Nothing is added at or left of the first point.
    if (!(x > points.front().x)) return;
    for (std::size_t i = 1; i < points.size(); ++i) {
      if (x > points[i].x) continue;
      if (x == points[i].x)
        points[i].y = y;
      else
        points.insert(points.begin() + std::ptrdiff_t(i), {x, y});
      fSelected = i;
      break;
    }
  } else {
    orv::Curve::Point& p = points[fSelected];
    const bool first = fSelected == 0, last = fSelected + 1 == points.size();
    // The view's x range at the press is kept for end drags, which measure the stretch from it.
    if (first || last) {
      fPressXmin = fCurve.view.x1;
      fPressXmax = fCurve.view.x2;
    }
    // Fixed ends keep their x; any other point jumps to the pointer's x, clamped between its
    // neighbours.
    if (!((first || last) && fFixedEnds)) {
      // The jump ignores how close the neighbours are, but never passes them: the points stay in order.
      double lo = first ? x : points[fSelected - 1].x;
      double hi = last ? x : points[fSelected + 1].x;
      p.x = std::clamp(x, std::min(lo, hi), std::max(lo, hi));
    }
    // The y follows the pointer whether or not the x moved.
    p.y = y;
  }
  UpdateSpline();
  pointPressed.emit();
}

void OrvCurves::HandleDrag(int px, double x, double y) {
  std::vector<orv::Curve::Point>& points = fCurve.points;
  orv::Curve::Point& p = points[fSelected];
  const bool first = fSelected == 0, last = fSelected + 1 == points.size();
  // The y follows the pointer in every case.
  p.y = y;
  const double xmin = fCurve.view.x1, ymin = fCurve.view.y1, xmax = fCurve.view.x2, ymax = fCurve.view.y2;
  const double aw = w() - fInsetLeft - fInsetRight;
  if (first && fFixedEnds) {
    // The new left edge comes from the press-time range, so successive drag events do not
    // compound: with 0..1 at the press, aw 200 and px 50, s = 0.25.
    const double s = fPressXmin + px / aw * (fPressXmax - fPressXmin);
    // Stretched only while the left edge stays below the right one; otherwise only the spline is
    // rebuilt.
    if (fPressXmax > s) {
      StretchRange(s, ymin, fPressXmax, ymax);
      rangeDragged.emit();
    } else {
      UpdateSpline();
    }
    return;
  }
  if (last && fFixedEnds) {
    // With 0..1 at the press and aw 200, px 150 gives s = 1 + (0.75 - 1) = 0.75.
    const double s = fPressXmax + (px / aw - 1) * (fPressXmax - fPressXmin);
    if (s > fPressXmin) {
      StretchRange(fPressXmin, ymin, s, ymax);
      rangeDragged.emit();
    } else {
      UpdateSpline();
    }
    return;
  }
  // A free end has the view's edge widened by 1 as its outer bound.
  const double left = first ? xmin - 1 : points[fSelected - 1].x;
  const double right = last ? xmax + 1 : points[fSelected + 1].x;
  // The x moves only strictly between the neighbours, otherwise it stays while y still changes, so
  // the points keep increasing x.
  if (left < x && x < right) p.x = x;
  UpdateSpline();
  pointDragged.emit();
}
