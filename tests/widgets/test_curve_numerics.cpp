// What the owners of the curve editor and the histogram display compute with, without a display:
// straight-segment splines, presets, curve tables, ranges, point lists in the settings, and the
// display's rebinning.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "TH1.h"
#include "TList.h"
#include "image/TSpline1.h"
#include "widgets/OrvCurvePointLinkage.h"
#include "widgets/OrvCurves.h"
#include "widgets/OrvHistogramAxisScaling.h"
#include "widgets/Orv_Histogram_Display.h"

// Last: the X11 headers define macros that clash with the test framework's names.
#include <FL/x.H>

namespace {
using Json = nlohmann::ordered_json;

using XY = orv::Curve::Point;

std::vector<XY> PointsOf(const OrvCurves& curves) { return curves.GetCurve().points; }

// What a panel does when it loads its settings: the list under key read into the editor's curve.
void Load(OrvCurves& curves, const Json& object, const char* key) {
  // Starts from a copy of the editor's own curve, so anything ReadCurvePoints leaves alone reaches
  // SetCurvePoints as it was, and the values it reads are placed in this editor's own range.
  orv::Curve curve = curves.GetCurve();
  orv::ReadCurvePoints(object, key, curve);
  // SetCurvePoints applies the points, which SetPoints ignores when there are fewer than two, and
  // then the linkage.
  curves.SetCurvePoints(curve);
}

// A size mismatch fails through ASSERT_EQ, which returns from this helper only, so the loop never
// indexes past the shorter list; each coordinate must match within an absolute 1e-12, which
// absorbs the rounding of range mapping.
void ExpectPoints(const std::vector<XY>& actual, const std::vector<XY>& expected, const char* what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, 1e-12) << what << " point " << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, 1e-12) << what << " point " << i;
  }
}

// Counts every signal of an editor.
struct SignalCount {
  // All five signals add to the one count, so a test can check that no signal of any kind fired;
  // the slots capture this, so the counter must stay in place while the editor can still emit.
  explicit SignalCount(OrvCurves& c) {
    for (auto* s : {&c.hoverChanged, &c.pointPressed, &c.pointDragged, &c.pointReleased, &c.rangeDragged})
      s->connect([this] { ++n; });
  }
  int n = 0;
};

TEST(TSpline1, InterpolatesOnKnotsBetweenThemAndContinuesTheEndSegments) {
  double x[] = {0, 1, 3};
  double y[] = {0, 2, 0};
  TSpline1 spline("line", x, y, 3);
  // The name given to the constructor is not kept: the spline reports "Spline".
  EXPECT_STREQ(spline.GetName(), "Spline");
  EXPECT_EQ(spline.GetNp(), 3);
  EXPECT_EQ(spline.GetXmin(), 0);
  EXPECT_EQ(spline.GetXmax(), 3);
  // Expected values follow the straight segments: (0,0)-(1,2) has slope 2, so 0.5 gives 1 and -1
  // continues it to -2; (1,2)-(3,0) has slope -1, so 2 gives 1, 4 gives -1 and 10 gives 0 - 7 =
  // -7.
  const struct {
    double x, expected;
  } cases[] = {
      {0.5, 1}, {0, 0},   {1, 2},  {3, 0},   // between and on knots
      {2, 1},   {-1, -2}, {4, -1}, {10, -7}  // second segment; extrapolated at both ends
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(spline.Eval(c.x), c.expected) << "x = " << c.x;

  // Two knots make one segment of slope 2, which extends both ways: 2 gives 4 and -1 gives -2.
  double x2[] = {0, 1};
  double y2[] = {0, 2};
  TSpline1 two("two", x2, y2, 2);
  EXPECT_DOUBLE_EQ(two.Eval(0.5), 1);
  EXPECT_DOUBLE_EQ(two.Eval(2), 4);
  EXPECT_DOUBLE_EQ(two.Eval(-1), -2);
  // Both outputs start at -1 so the checks show GetKnot wrote them; index 1 is the second knot.
  double kx = -1, ky = -1;
  two.GetKnot(1, kx, ky);
  EXPECT_EQ(kx, 1);
  EXPECT_EQ(ky, 2);
}

TEST(OrvCurves, NewEditorIsAFlatSplineAtOneOverTheUnitSquare) {
  OrvCurves curves(0, 0, 275, 200);
  // A flat curve at y = 1 across x from 0 to 1, the same points the preset kinds without a shape
  // of their own give; linkage 1 is kSpline.
  ExpectPoints(PointsOf(curves), {{0, 1}, {1, 1}}, "points");
  EXPECT_EQ(curves.GetLinkage(), 1);
  EXPECT_TRUE(curves.GetFixedEnds());
  EXPECT_EQ(curves.GetSelected(), OrvCurves::kNone);
  // The flat spline also stays at 1 beyond its end points, at -1 and 2.
  for (double x : {-1.0, 0.0, 0.3, 1.0, 2.0}) EXPECT_DOUBLE_EQ(curves.GetSpline()->Eval(x), 1) << x;
  EXPECT_EQ(curves.GetSpline()->GetNpx(), 275) << "one drawing point per pixel column";
  EXPECT_EQ(curves.GetAxis().GetNdiv(), 510);
  EXPECT_STREQ(curves.GetAxis().GetOption(), "+C");
}

TEST(OrvCurves, PresetsPlaceTheirPointsInTheStoredRangeWithTheirLinkage) {
  const std::vector<XY> rising = {{0, 0}, {1, 1}}, falling = {{0, 1}, {1, 0}}, flat = {{0, 1}, {1, 1}};
  // Kinds 0, 1, 15 and -3 have no preset of their own and get the flat spline.
  const struct {
    int kind;
    std::vector<XY> unit;
    int linkage;
  } cases[] = {
      {2, rising, 1},
      {3, {{0, 0}, {0.5, 1}, {1, 0}}, 0},
      {4, rising, 0},
      {7, rising, 0},
      {10, rising, 0},
      {13, rising, 0},
      {5, falling, 0},
      {8, falling, 0},
      {11, falling, 0},
      {14, falling, 0},
      {6, {{0, 0}, {0.2, 1}, {1, 0}}, 0},
      {9, {{0, 0}, {0.05, 1}, {1, 0}}, 0},
      {12, {{0, 0}, {0.01, 1}, {1, 0}}, 0},
      {0, flat, 1},
      {1, flat, 1},
      {15, flat, 1},
      {-3, flat, 1},
  };
  OrvCurves curves(0, 0, 275, 200);
  // Stored range x from -4 to 4 and y from -8 to 2, so a unit point (u, v) lands at (-4 + 8u, -8 +
  // 10v).
  curves.SetCurveRange(-4, -8, 4, 2);
  curves.StretchRange(-2, -8, 3, 2);  // the preset ignores a stretched view: it frames in the stored range
  // Connected after the range calls, so only SetPreset and SetLinkage in the loop could add to the
  // count.
  SignalCount signals(curves);
  for (const auto& c : cases) {
    // Setting the opposite linkage first shows that SetPreset itself sets the preset's linkage.
    curves.SetLinkage(1 - c.linkage);
    curves.SetPreset(c.kind);
    std::vector<XY> expected;
    // For kind 3 the peak (0.5, 1) becomes (-4 + 4, -8 + 10) = (0, 2).
    for (const XY& u : c.unit) expected.push_back({-4 + 8 * u.x, -8 + 10 * u.y});
    ExpectPoints(PointsOf(curves), expected, ("kind " + std::to_string(c.kind)).c_str());
    EXPECT_EQ(curves.GetLinkage(), c.linkage) << "kind " << c.kind;
    double x1, y1, x2, y2;
    // The visible range back at -4..4 shows the preset dropped the stretch to -2..3.
    curves.GetVisibleRange(x1, y1, x2, y2);
    EXPECT_EQ(x1, -4);
    EXPECT_EQ(x2, 4);
  }
  EXPECT_EQ(signals.n, 0) << "presets are programmatic";
}

TEST(OrvCurves, CurveTableSamplesTheTentAtBinCentresAndCopiesTheEdges) {
  OrvCurves curves(0, 0, 275, 200);
  // Kind 3 in the new editor's range, the unit square, is a straight-segment tent.
  curves.SetPreset(3);
  // Four bins over 0..1 have centres 0.125, 0.375, 0.625 and 0.875; the tent (0,0), (0.5,1), (1,0)
  // is 0.25, 0.75, 0.75 and 0.25 there.
  TH1D table("table", "", 4, 0, 1);
  // SetDirectory(nullptr) keeps the table out of ROOT's current directory, so this stack object is
  // its only owner.
  table.SetDirectory(nullptr);
  curves.GetCurve().FillTable(table);
  const double expected[] = {0.25, 0.25, 0.75, 0.75, 0.25, 0.25};  // underflow, bins 1..4, overflow
  // Bin 0 repeats bin 1 and bin 5 repeats bin 4, rather than sampling the curve beyond the range.
  for (int bin = 0; bin <= 5; ++bin) EXPECT_DOUBLE_EQ(table.GetBinContent(bin), expected[bin]) << "bin " << bin;
}

TEST(OrvCurves, CurveTableOutsideTheEndPointsFollowsTheLinkage) {
  OrvCurves curves(0, 0, 275, 200);
  // The last segment, (0.5,1) to (1,1.5), has slope 1, so straight continuation gives 1.5 + 1 =
  // 2.5 at centre 2 and 3.5 at centre 3.
  curves.SetPoints({{0, 0}, {0.5, 1}, {1, 1.5}});
  TH1D table("table", "", 2, 1.5, 3.5);  // centres 2 and 3, beyond the last point
  table.SetDirectory(nullptr);
  // The linkage is set before FillTable, which reads it from the copy GetCurve returns.
  curves.SetLinkage(0);
  curves.GetCurve().FillTable(table);
  EXPECT_DOUBLE_EQ(table.GetBinContent(1), 2.5) << "the last segment continued";
  EXPECT_DOUBLE_EQ(table.GetBinContent(2), 3.5);
  curves.SetLinkage(1);
  curves.GetCurve().FillTable(table);
  // With the spline, the table holds exactly what the drawn spline gives at the bin centre.
  EXPECT_DOUBLE_EQ(table.GetBinContent(1), curves.GetSpline()->Eval(2)) << "the last cubic continued";
  // Straight continuation steps by 1 between the two centres; a step over 1.5 shows the cubic end
  // piece curving upward.
  EXPECT_GT(table.GetBinContent(2) - table.GetBinContent(1), 1.5) << "bending away from the chord";
}

// A natural spline through a steep rise swings past the points beside it. Drawn and sampled, the
// curve stays inside its chart's y range, or the range its points span where they lie beyond it.
TEST(OrvCurves, CurveStaysInsideItsChartBetweenTheEndPoints) {
  // Each case gives the chart's y range, the points, and whether their x values are all different.
  const struct {
    const char* what;
    double y1, y2;  // the chart's y range
    std::vector<XY> points;
    bool distinctX;
  } cases[] = {
      {"a step across the tone curve's range", -8, 2, {{0, -8}, {0.45, -8}, {0.55, 2}, {1, 2}}, true},
      {"a narrow peak", -4, 0, {{0, -4}, {0.4, -4}, {0.45, 0}, {0.5, -4}, {1, -4}}, true},
      {"points beyond the chart are still passed through", 0, 1, {{0, 0}, {0.5, 1.5}, {0.6, -0.5}, {1, 1}}, true},
      {"two points at one x", 0, 1, {{0, 0}, {0.5, 0}, {0.5, 1}, {1, 1}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OrvCurves curves(0, 0, 275, 200);
    curves.SetCurveRange(0, c.y1, 1, c.y2);
    curves.SetPoints(c.points);
    // The allowed band is the chart's y range widened to every point's y; in the third case it
    // becomes -0.5 to 1.5.
    double low = c.y1, high = c.y2;
    for (const XY& p : c.points) {
      low = std::min(low, p.y);
      high = std::max(high, p.y);
    }
    TH1D table("table", "", 200, 0, 1);
    table.SetDirectory(nullptr);
    curves.GetCurve().FillTable(table);
    // 401 samples over 0..1, both ends included, check the drawn spline between the end points.
    for (int i = 0; i <= 400; ++i) {
      const double x = i / 400.0, drawn = curves.GetSpline()->Eval(x);
      ASSERT_TRUE(drawn >= low && drawn <= high) << "drawn at " << x << ": " << drawn;
    }
    // Bins 0 and 201 are the under- and overflow, which FillTable fills too.
    for (int bin = 0; bin <= 201; ++bin) {
      const double used = table.GetBinContent(bin);
      ASSERT_TRUE(used >= low && used <= high) << "bin " << bin << ": " << used;
    }
    // With two points at x = 0.5 the curve cannot pass through both, so only the band checks
    // apply.
    if (!c.distinctX) continue;
    for (const XY& p : c.points) EXPECT_DOUBLE_EQ(curves.GetSpline()->Eval(p.x), p.y) << "at " << p.x;
  }
}

TEST(OrvCurves, RangesMoveThePointsAndTheAxis) {
  OrvCurves curves(0, 0, 275, 200);
  // The new editor's flat curve sits at the top of its range, so it moves to the new top, 2.
  curves.SetCurveYRange(-8, 2);
  ExpectPoints(PointsOf(curves), {{0, 2}, {1, 2}}, "flat curve at the top");
  // SetCurveRange places the vertical axis at the view's right x, spanning and labelled with the
  // view's y range.
  EXPECT_EQ(curves.GetAxis().GetWmin(), -8);
  EXPECT_EQ(curves.GetAxis().GetWmax(), 2);
  EXPECT_EQ(curves.GetAxis().GetX1(), 1) << "at the right edge";
  EXPECT_EQ(curves.GetAxis().GetY1(), -8);
  EXPECT_EQ(curves.GetAxis().GetY2(), 2);

  // SetPoints takes the points as given, in the current x range 0..1.
  curves.SetPoints({{0, -8}, {0.25, -3}, {1, 0}});
  // Each x keeps its fraction of the range: 0.25 of 0..1 becomes -6 + 0.25 * 8 = -4.
  curves.SetCurveXRange(-6, 2);
  ExpectPoints(PointsOf(curves), {{-6, -8}, {-4, -3}, {2, 0}}, "relative positions kept");

  // Stretching shows a part of the stored range: the ends go to its edges, the rest follows.
  curves.StretchRange(-4, -8, 0, 2);
  // The middle point was at -4, a quarter of the stored -6..2, so it goes to a quarter of -4..0,
  // which is -3.
  ExpectPoints(PointsOf(curves), {{-4, -8}, {-3, -3}, {0, 0}}, "stretched");
  double x1, y1, x2, y2;
  // The stored range is unchanged; only the view moved.
  curves.GetCurveRange(x1, y1, x2, y2);
  EXPECT_EQ(x1, -6);
  EXPECT_EQ(x2, 2);
  curves.GetVisibleRange(x1, y1, x2, y2);
  EXPECT_EQ(x1, -4);
  EXPECT_EQ(x2, 0);
  // StretchRange puts the axis 0.0001 beyond the new right edge, 0.
  EXPECT_NEAR(curves.GetAxis().GetX1(), 0.0001, 1e-12);
  EXPECT_EQ(curves.GetAxis().GetWmin(), -8) << "the axis keeps its values";

  // A new frame maps the stretched view along with the points.
  curves.SetCurveXRange(-12, 4);
  // Stored -6..2 becomes -12..4, twice as wide, so x maps as -12 + 2 (x + 6): the view -4..0
  // becomes -8..0.
  curves.GetVisibleRange(x1, y1, x2, y2);
  EXPECT_EQ(x1, -8);
  EXPECT_EQ(x2, 0);
  // The points -4, -3 and 0 map the same way to -8, -6 and 0.
  ExpectPoints(PointsOf(curves), {{-8, -8}, {-6, -3}, {0, 0}}, "reframed");
}

TEST(OrvCurves, WrittenListsAreNormalisedToTheVisibleRange) {
  OrvCurves curves(0, 0, 275, 200);
  // No stretch, so the stored and visible ranges are both x -6..2 and y -8..2.
  curves.SetCurveRange(-6, -8, 2, 2);
  curves.SetPoints({{-6, -8}, {0, -3}, {2, 2}});
  Json settings = {{"Other", 1}};
  orv::WriteCurvePoints(settings, "Curve", curves.GetCurve());
  ASSERT_TRUE(settings["Curve"].is_array());
  // Flat x, y pairs: (0, -3) becomes ((0 + 6) / 8, (-3 + 8) / 10) = (0.75, 0.5), and the ends
  // become (0, 0) and (1, 1).
  const std::vector<double> expected = {0, 0, 0.75, 0.5, 1, 1};
  ASSERT_EQ(settings["Curve"].size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(settings["Curve"][i].is_number_float()) << "reals, even for 0 and 1";
    EXPECT_DOUBLE_EQ(settings["Curve"][i].get<double>(), expected[i]) << i;
  }
  // ordered_json keeps insertion order, so the key already in the object stays first.
  EXPECT_EQ(settings.begin().key(), "Other") << "appended after what was there";
}

TEST(OrvCurves, WriteThenReadReproducesThePointsWithoutASignal) {
  OrvCurves writer(0, 0, 275, 200);
  // Writer and reader share the stored range and the stretch, so normalised values map back to the
  // same coordinates.
  writer.SetCurveRange(-5.5, -8, 1.25, 2);
  writer.StretchRange(-4, -8, 0.5, 2);
  // The end points lie on the view's edges, -4 and 0.5.
  writer.SetPoints({{-4, -8}, {-3.3, -6.1}, {-1.7, -2.2}, {0.5, 0}});
  Json settings = Json::object();
  orv::WriteCurvePoints(settings, "ContrastIntensityCurve", writer.GetCurve());

  OrvCurves reader(0, 0, 275, 200);
  reader.SetCurveRange(-5.5, -8, 1.25, 2);
  reader.StretchRange(-4, -8, 0.5, 2);
  // Connected after the setup, so only Load could add to the count.
  SignalCount signals(reader);
  Load(reader, settings, "ContrastIntensityCurve");
  ExpectPoints(PointsOf(reader), PointsOf(writer), "read back");
  EXPECT_EQ(signals.n, 0);
  EXPECT_EQ(reader.GetSelected(), OrvCurves::kNone);
  // The rebuilt spline passes through each point it was read with.
  EXPECT_DOUBLE_EQ(reader.GetSpline()->Eval(-1.7), -2.2) << "the curve follows the read points";
}

TEST(OrvCurves, UnusableListsLeaveTheCurveAlone) {
  const std::vector<XY> before = {{0, 0}, {0.5, 0.2}, {1, 1}};
  // Each case has the key absent or null, a value that is no list, three values that make only one
  // pair, a string among the numbers, or an array where an object is expected.
  const struct {
    const char* what;
    Json object;
  } cases[] = {
      {"missing", Json{{"Other", Json::array({0.0, 0.0, 1.0, 1.0})}}},
      {"null", Json{{"Curve", nullptr}}},
      {"not a list", Json{{"Curve", 0.5}}},
      {"one pair", Json{{"Curve", Json::array({0.0, 0.0, 0.5})}}},
      {"a string inside", Json{{"Curve", Json::array({0.0, 0.0, "1", 1.0})}}},
      {"not an object", Json::array({0.0, 1.0})},
  };
  for (const auto& c : cases) {
    OrvCurves curves(0, 0, 275, 200);
    // Set first so the check compares against a curve that differs from the new editor's default.
    curves.SetPoints(before);
    Load(curves, c.object, "Curve");
    ExpectPoints(PointsOf(curves), before, c.what);
  }
}

TEST(OrvCurves, ReadingIgnoresATrailingValueAcceptsIntegersAndSortsByX) {
  OrvCurves curves(0, 0, 275, 200);
  curves.SetCurveRange(0, -8, 4, 2);
  // The values pair up as (0,0), (1,1) and (0.5,0.5) with 0.25 left over; sorted by x and mapped
  // into x 0..4, y -8..2, (0.5,0.5) becomes (2, -3); the integers 1, 1 are read like reals.
  Load(curves, Json{{"Curve", Json::array({0.0, 0.0, 1, 1, 0.5, 0.5, 0.25})}}, "Curve");
  ExpectPoints(PointsOf(curves), {{0, -8}, {2, -3}, {4, 2}}, "pairs, in increasing x");
}

TEST(OrvCurves, LinkageMemberDrivesTheCurveAndTheRadioGroup) {
  OrvCurves curves(0, 0, 275, 200);
  OrvCurvePointLinkage linkage(0, 0, 275, 10);
  EXPECT_EQ(linkage.GetLinkage(), 1);
  EXPECT_TRUE(linkage.fFirst->value());
  // A tent, so straight and spline linkage give different values at 0.25.
  curves.SetPoints({{0, 0}, {0.5, 1}, {1, 0}});
  const Json settings = {{"CurvePL", 0}};
  // The stored value is read as a 64-bit integer and narrowed to int.
  const int value = int(settings["CurvePL"].get<int64_t>());
  // The editor and the radio group are each set from the stored value; neither passes it to the
  // other.
  curves.SetLinkage(value);
  linkage.SetLinkage(value);
  EXPECT_EQ(curves.GetLinkage(), 0);
  // With linkage 0, kStraight, the middle of (0,0)-(0.5,1) is 0.5.
  EXPECT_DOUBLE_EQ(curves.GetSpline()->Eval(0.25), 0.5) << "straight segments";
  EXPECT_TRUE(linkage.fSecond->value()) << "\"Line\" on";
  EXPECT_FALSE(linkage.fFirst->value());
  EXPECT_EQ(linkage.GetLinkage(), 0);
  EXPECT_STREQ(linkage.fSecond->label(), "Line");
  // Turning linkage 1 on turns "Line" off, so the pair holds one choice at a time.
  linkage.SetLinkage(1);
  EXPECT_EQ(linkage.GetLinkage(), 1);
  EXPECT_FALSE(linkage.fSecond->value());
}

TEST(OrvHistogramAxisScaling, SetAndGetFollowTheButtons) {
  OrvHistogramAxisScaling scaling(0, 0, 275, 10);
  // Starts at 0, linear.
  EXPECT_EQ(scaling.GetScaling(), 0);
  EXPECT_STREQ(scaling.fCaption->label(), "Left axis scaling:");
  EXPECT_STREQ(scaling.fSecond->label(), "Logarithmic");
  // Setting 1 turns the first button off, and setting 0 turns the second off.
  scaling.SetScaling(1);
  EXPECT_EQ(scaling.GetScaling(), 1);
  EXPECT_FALSE(scaling.fFirst->value());
  scaling.SetScaling(0);
  EXPECT_EQ(scaling.GetScaling(), 0);
  EXPECT_FALSE(scaling.fSecond->value());
}

TEST(OrvRadioPair, BuildingTheGroupsLeavesTheDisplayClosed) {
  OrvCurvePointLinkage linkage(0, 0, 275, 10);
  OrvHistogramAxisScaling scaling(0, 0, 275, 10);
  OrvCurves curves(0, 0, 275, 200);
  Orv_Histogram_Display display(0, 0, 275, 200);
  // Constructing the widgets opened no connection to the X server; fl_display comes from the X11
  // header included last.
  EXPECT_EQ(fl_display, nullptr);
}

TEST(RebinForDisplay, SumsSourceBinsByCentreWithUnderAndOverflowAndNormalises) {
  TH1D source("source", "", 8, -1, 3);  // centres -0.75, -0.25, 0.25, ..., 2.75
  source.SetDirectory(nullptr);
  const double contents[] = {5, 1, 2, 4, 8, 6, 3, 7};
  for (int i = 0; i < 8; ++i) source.SetBinContent(i + 1, contents[i]);
  source.SetBinContent(0, 100);  // the source's own under- and overflow are not shown
  source.SetBinContent(9, 100);
  // Two bins over 0..2 put edges at 0, 1 and 2; each source bin goes where its centre falls, so
  // -0.75 and -0.25 go to the underflow and 2.25 and 2.75 to the overflow.
  std::unique_ptr<TH1D> shown(RebinForDisplay(source, 2, 0, 2));
  EXPECT_STREQ(shown->GetName(), "Orv_Histogram_Display");
  EXPECT_EQ(shown->GetNbinsX(), 2);
  // The result is attached to no ROOT directory, so the unique_ptr is its only owner.
  EXPECT_EQ(shown->GetDirectory(), nullptr);
  // Raw sums: underflow 5 + 1, [0, 1) 2 + 4, [1, 2) 8 + 6, overflow 3 + 7; scaled by 1 / 14.
  const double expected[] = {6, 6, 14, 10};
  // The highest shown bin, 14, becomes 1, and every other bin, under- and overflow included, is
  // divided by the same 14.
  for (int bin = 0; bin <= 3; ++bin) EXPECT_DOUBLE_EQ(shown->GetBinContent(bin), expected[bin] / 14) << bin;

  TH1D empty("empty", "", 4, 0, 1);
  empty.SetDirectory(nullptr);
  std::unique_ptr<TH1D> none(RebinForDisplay(empty, 3, 0, 1));
  // With every bin zero there is no maximum to divide by, and every bin stays 0.
  for (int bin = 0; bin <= 4; ++bin) EXPECT_EQ(none->GetBinContent(bin), 0) << "no NaN from an empty source";
}

TEST(Orv_Histogram_Display, ShowsTheSourceInHalfTheWidthOverTheDisplayRange) {
  Orv_Histogram_Display display(0, 0, 275, 200);
  // Before SetHistogram there is no source and no display histogram; the range starts at 0..1 with
  // a linear y axis.
  EXPECT_EQ(display.fSource, nullptr);
  EXPECT_EQ(display.GetDisplayMin(), 0);
  EXPECT_EQ(display.GetDisplayMax(), 1);
  EXPECT_EQ(display.GetLogY(), 0);
  EXPECT_EQ(display.GetDisplayHistogram(), nullptr);
  EXPECT_EQ(display.GetLeftMargin(), 0);
  EXPECT_EQ(display.GetTopMargin(), 0);

  TH1D source("source", "", 10, 0, 2);  // one filled bin inside the range, one beyond it
  source.SetDirectory(nullptr);
  source.SetBinContent(3, 40);  // centre 0.5
  source.SetBinContent(7, 90);  // centre 1.3: past the display range
  display.SetHistogram(&source);
  EXPECT_EQ(display.fSource, &source);
  TH1D* shown = display.GetDisplayHistogram();
  ASSERT_NE(shown, nullptr);
  // 137 bins: the width 275 halved with integer division.
  EXPECT_EQ(shown->GetNbinsX(), 137);
  EXPECT_EQ(shown->GetXaxis()->GetXmin(), 0);
  EXPECT_EQ(shown->GetXaxis()->GetXmax(), 1);
  EXPECT_TRUE(shown->TestBit(TObject::kCanDelete)) << "the pad owns it";
  // The highest shown bin, 40, becomes 1.
  EXPECT_DOUBLE_EQ(shown->GetMaximum(), 1);
  EXPECT_DOUBLE_EQ(shown->GetBinContent(shown->FindBin(0.5)), 1) << "one bin of height 1";
  // Bin 138 is the overflow of 137 bins; it keeps 90 divided by 40 even though that exceeds 1.
  EXPECT_DOUBLE_EQ(shown->GetBinContent(138), 90.0 / 40) << "beyond the range: overflow, not shown";
  EXPECT_EQ(shown->GetFillColor(), 18);

  // The range and the log scale take effect at the next SetHistogram, which rebuilds the display
  // histogram.
  display.SetDisplayRange(0.4, 1.4);
  display.SetLogY(1);
  display.SetHistogram(&source);
  EXPECT_EQ(display.GetListOfPrimitives()->GetSize(), 1) << "the previous histogram is gone";
  EXPECT_EQ(display.GetLogy(), 1);
  shown = display.GetDisplayHistogram();
  EXPECT_EQ(shown->GetXaxis()->GetXmin(), 0.4);
  // Now 0.4..1.4 holds centre 1.3, and 90 is the highest shown bin, so it becomes 1 and 40 becomes
  // 40 / 90.
  EXPECT_DOUBLE_EQ(shown->GetBinContent(shown->FindBin(1.3)), 1) << "now inside and the highest";

  display.SetLogY(0);
  // A null source leaves the pad with no primitives; SetLogY(0) before it brings the pad back to a
  // linear y axis.
  display.SetHistogram(nullptr);
  EXPECT_EQ(display.GetListOfPrimitives()->GetSize(), 0);
  EXPECT_EQ(display.GetLogy(), 0);
}
}  // namespace
