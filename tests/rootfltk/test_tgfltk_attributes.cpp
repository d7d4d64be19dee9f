// How the FLTK back end translates ROOT's attributes: line, fill, text and marker settings,
// the text direction, and what it leaves behind when it goes away.
#include <gtest/gtest.h>
// After the test framework: X11's macros (None, Bool, Status) clash with its names.
#include <FL/fl_draw.H>

#include <cmath>
#include <memory>

#include "TGFltk.h"
#include "TROOT.h"

namespace {
class Attributes : public testing::Test {
 protected:
  // ~TGFltk installs the batch back end and turns batch mode on, as TGFltkLifetime shows. So both
  // settings are saved before reset and put back after it.
  ~Attributes() override {
    // The back end's destructor installs the batch back end; keep the one that was current.
    TVirtualX *saved = gVirtualX;
    const bool batch = gROOT->IsBatch();
    fOwned.reset();
    gVirtualX = saved;
    gROOT->SetBatch(batch);
  }
  std::unique_ptr<TGFltk> fOwned = std::make_unique<TGFltk>("Fltk", "ROOT interface to Fltk");
  // Members are initialised in declaration order, so fOwned already holds the object when fX binds
  // to it.
  TGFltk &fX = *fOwned;
};

// The angle of an up vector that is not a quarter turn, with 3.14159 for pi.
float SlantedAngle(double x, double y) {
  // The angle is measured from the x axis minus 90, and mirrored when y < 0. For (0.7071, 0.7071),
  // acos gives 45, and 45 − 90 = −45. For (−0.5, −0.866), acos gives 120, then 30, then 180 − 30 =
  // 150.
  double angle = std::acos(x / std::sqrt(x * x + y * y)) * 180 / 3.14159 - 90;
  if (y < 0) angle = 180 - angle;
  return float(angle);
}

TEST_F(Attributes, LineStyleAndWidthBecomeFltkValues) {
  const struct {
    Style_t root;
    int fltk;
  } styles[] = {{1, FL_SOLID}, {2, FL_DASH}, {3, FL_DOT}, {4, FL_DASHDOT}, {7, FL_SOLID}, {0, FL_SOLID}};
  for (const auto &s : styles) {
    fX.SetLineStyle(s.root);
    EXPECT_EQ(fX.GetLineStyle(), s.fltk) << s.root;
  }
  // Width 1 is stored as 0. A negative width keeps the previous value, as −5 after 2 shows.
  const struct { Width_t set, stored; } widths[] = {{1, 0}, {3, 3}, {0, 0}, {-1, 0}, {2, 2}, {-5, 2}};
  for (const auto &w : widths) {
    fX.SetLineWidth(w.set);
    EXPECT_EQ(fX.GetLineWidth(), w.stored) << w.set;
  }
}

TEST_F(Attributes, FillStyleDecidesBetweenFillingAndOutlining) {
  const struct {
    Style_t style;
    int hollow;
  } cases[] = {{1001, 0}, {0, 1}, {3004, 0}, {2001, 1}, {4000, 1}, {1000, 0}};
  EXPECT_EQ(fX.GetFillHollow(), 0) << "solid at construction";
  for (const auto &c : cases) {
    fX.SetFillStyle(c.style);
    EXPECT_EQ(fX.GetFillHollow(), c.hollow) << c.style;
    EXPECT_EQ(fX.GetFillStyle(), c.style);
  }
}

TEST_F(Attributes, NegativeColourIndicesAreIgnoredExceptForText) {
  fX.SetLineColor(2);
  fX.SetFillColor(3);
  fX.SetMarkerColor(4);
  fX.SetLineColor(-1);
  fX.SetFillColor(-1);
  fX.SetMarkerColor(-1);
  EXPECT_EQ(fX.GetLineColor(), 2);
  EXPECT_EQ(fX.GetFillColor(), 3);
  EXPECT_EQ(fX.GetMarkerColor(), 4);
  fX.SetTextColor(-1);
  EXPECT_EQ(fX.GetTextColor(), -1);
}

TEST_F(Attributes, TextAlignmentBecomesACodeOneToNine) {
  const struct {
    Short_t align, code;
  } cases[] = {{11, 7}, {12, 4}, {13, 1}, {21, 8}, {22, 5}, {23, 2},
               {31, 9}, {32, 6}, {33, 3}, {1, 7},  {3, 1},  {42, 1},  // horizontal part above 3: unchanged
               {20, 1},                                               // no vertical part: unchanged
               {-5, 1}};                                              // unchanged
  for (const auto &c : cases) {
    fX.SetTextAlign(c.align);
    EXPECT_EQ(fX.GetTextAlign(), c.code) << c.align;
  }
}

TEST_F(Attributes, CharacterUpVectorSetsTheTextAngle) {
  const struct {
    Float_t x, y, angle;
  } cases[] = {{-1, 0, 90},
               {0, -1, 180},
               {1, 0, 270},
               {0, 1, 0},
               {0.7071f, 0.7071f, SlantedAngle(0.7071, 0.7071)},      // about -45
               {-0.5f, 0.8660254f, SlantedAngle(-0.5, 0.8660254)},    // about 30
               {-0.5f, -0.8660254f, SlantedAngle(-0.5, -0.8660254)},  // about 150
               {0, 0, 0}};
  // This checks the helper itself against the expected −45 degrees.
  EXPECT_NEAR(SlantedAngle(0.7071, 0.7071), -45, 0.01);
  EXPECT_FLOAT_EQ(fX.GetTextAngle(), 0);
  for (const auto &c : cases) {
    fX.SetCharacterUp(c.x, c.y);
    EXPECT_NEAR(fX.GetTextAngle(), c.angle, 1e-3) << c.x << ", " << c.y;
    Float_t x, y;
    fX.GetCharacterUp(x, y);
    // The up vector is stored exactly as given, even (0, 0).
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
  EXPECT_NEAR(fX.GetTextAngle(), 0, 0) << "(0, 0) is upright";

  // The same vector again leaves an angle changed elsewhere alone.
  fX.SetTextAngle(33);
  // (0, 0) was the last vector set, so this call repeats it and the angle 33 stays.
  fX.SetCharacterUp(0, 0);
  EXPECT_FLOAT_EQ(fX.GetTextAngle(), 33);
}

TEST_F(Attributes, MarkerStylesBuildShapesFromTheSize) {
  fX.SetMarkerSize(0.8f);  // m = 3, a = 2, b = 1, c = 2, d = 2, e = 1
  const struct {
    Style_t style;
    int kind, count;
    TPoint first;
  } cases[] = {{25, 2, 5, {-3, -3}}, {21, 3, 5, {-3, -3}}, {2, 4, 4, {-3, 0}},  {3, 4, 8, {-3, 0}},
               {4, 0, 6, {0, 0}},    {24, 0, 6, {0, 0}},   {5, 4, 4, {-2, -2}}, {6, 4, 4, {-1, 0}},
               {7, 4, 6, {-1, 1}},   {8, 1, 6, {0, 0}},    {20, 1, 6, {0, 0}},  {22, 3, 4, {-3, 3}},
               {23, 3, 4, {0, 3}},   {26, 2, 4, {-3, 3}},  {27, 2, 5, {-2, 0}}, {28, 2, 13, {-3, -1}},
               {29, 3, 11, {-3, 1}}, {30, 2, 11, {-3, 1}}, {1, 0, 0, {0, 0}},   {15, 0, 0, {0, 0}}};
  for (const auto &c : cases) {
    fX.SetMarkerStyle(c.style);
    const TGFltk::MarkerShape &shape = fX.GetMarkerShape();
    EXPECT_EQ(shape.kind, c.kind) << c.style;
    EXPECT_EQ(shape.count, c.count) << c.style;
    if (c.kind >= 2) {
      EXPECT_EQ(shape.points[0].fX, c.first.fX) << c.style;
      EXPECT_EQ(shape.points[0].fY, c.first.fY) << c.style;
    }
  }
  fX.SetMarkerStyle(25);
  const TGFltk::MarkerShape &square = fX.GetMarkerShape();
  // The square is closed, so its fifth point repeats the first. Its half side is m = 3.
  const int corners[5][2] = {{-3, -3}, {3, -3}, {3, 3}, {-3, 3}, {-3, -3}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(square.points[i].fX, corners[i][0]);
    EXPECT_EQ(square.points[i].fY, corners[i][1]);
  }
}

TEST_F(Attributes, MarkerStyleChangesOnlyWhenItDiffersAndIsBelow31) {
  fX.SetMarkerSize(0.8f);
  fX.SetMarkerStyle(-25);
  EXPECT_EQ(fX.GetMarkerStyle(), 25) << "negative styles are mirrored";
  EXPECT_EQ(fX.GetMarkerShape().kind, 2);

  fX.SetMarkerSize(2);
  fX.SetMarkerStyle(25);
  // The style did not change, so the shape keeps its corners from size 0.8.
  EXPECT_EQ(fX.GetMarkerShape().points[0].fX, -3) << "same style: the shape keeps the old size";
  fX.SetMarkerStyle(31);
  EXPECT_EQ(fX.GetMarkerStyle(), 25) << "31 and above are not stored";
  fX.SetMarkerStyle(21);
  // The new style is built at size 2, which moves the corner from −3 to −8.
  EXPECT_EQ(fX.GetMarkerShape().points[0].fX, -8) << "a new style takes the new size";
  fX.SetMarkerSize(-1);
  // A negative size is ignored, and the stored size stays 2.
  EXPECT_FLOAT_EQ(fX.GetMarkerSize(), 2);
}

TEST_F(Attributes, MarkerShapeKeepsAtMostAHundredPoints) {
  TPoint points[120];
  for (int i = 0; i < 120; ++i) points[i] = TPoint(SCoord_t(i), SCoord_t(-i));
  // The count is capped at 100, so the first hundred points are kept and point 99 is (99, −99).
  fX.SetMarkerShape(2, 120, points);
  EXPECT_EQ(fX.GetMarkerShape().count, 100);
  EXPECT_EQ(fX.GetMarkerShape().points[99].fY, -99);
  // Kind 0 copies no points, so points[5] still holds 5 from the call before, while count follows
  // the argument.
  fX.SetMarkerShape(0, 12, points);
  EXPECT_EQ(fX.GetMarkerShape().points[5].fX, 5) << "circles copy no points";
  EXPECT_EQ(fX.GetMarkerShape().count, 12);
}

TEST_F(Attributes, TextSettingsAndMeasuring) {
  fX.SetTextMagnitude(2.5f);
  EXPECT_FLOAT_EQ(fX.GetTextMagnitude(), 2.5f);
  char arial[] = "arial.ttf";
  EXPECT_EQ(fX.SetTextFont(arial, TVirtualX::kLoad), 0);
  // Setting a font by number only stores the number. Loading happens through the name overload.
  fX.SetTextFont(Font_t(132));
  EXPECT_EQ(fX.GetTextFont(), 132) << "the number is only stored";
  fX.SetTextSize(20);
  EXPECT_FLOAT_EQ(fX.GetTextSize(), 20);
  UInt_t w = 0, h = 0;
  char text[] = "Hello";
  fX.GetTextExtent(w, h, text);
  EXPECT_GT(w, 30u);
  EXPECT_GT(h, 10u);
  EXPECT_LT(h, 25u);

  Int_t x = 7, y = 8;
  UInt_t gw = 9, gh = 10;
  // The out-parameters are left alone: 7 + 8 + 9 + 10 = 34.
  fX.GetGeometry(0, x, y, gw, gh);
  EXPECT_EQ(x + y + int(gw) + int(gh), 34) << "out-parameters untouched";
}

TEST(TGFltkLifetime, DestructionInstallsTheBatchBackEnd) {
  TVirtualX *saved = gVirtualX;
  auto *x = new TGFltk("Fltk", "ROOT interface to Fltk");
  gVirtualX = x;
  const bool batch = gROOT->IsBatch();
  // Deleting the back end that is gVirtualX switches it to gGXBatch and turns batch mode on. The
  // test then restores both.
  delete x;
  EXPECT_EQ(gVirtualX, gGXBatch);
  EXPECT_TRUE(gROOT->IsBatch());
  gROOT->SetBatch(batch);
  gVirtualX = saved;
}
}  // namespace
