// Bin lookup, bin geometry and contents of TAxis and TH1D.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "TH1.h"
#include "TSpline.h"
#include "error_capture.h"

namespace {
// Non-finite inputs check that FindBin puts them in the under- or overflow bin and never inside
// the axis.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Pairs an input with the bin FindBin must return: 0 is the underflow and N + 1 the overflow.
struct LookupCase {
  double x;
  int bin;
};

// gtest finds this overload by argument-dependent lookup and uses it to print a case in failure
// messages.
void PrintTo(const LookupCase &c, std::ostream *os) { *os << "x = " << c.x << " -> bin " << c.bin; }

class FindBinOnFourBins : public testing::TestWithParam<LookupCase> {};

TEST_P(FindBinOnFourBins, GivesBinWithUnderAndOverflow) {
  TAxis axis(4, 0, 1);
  EXPECT_EQ(axis.FindBin(GetParam().x), GetParam().bin) << "x = " << GetParam().x;
}

// The cases straddle each edge of four bins of width 0.25, so bins are half-open [low, up). The
// value just below 0 goes to underflow 0, while 0 itself is bin 1. Just below 1 stays in bin 4,
// while 1.0 goes to overflow 5. NaN is expected in the overflow.
INSTANTIATE_TEST_SUITE_P(Edges, FindBinOnFourBins,
                         testing::Values(LookupCase{-0.1, 0}, LookupCase{-kInf, 0},
                                         LookupCase{std::nextafter(0.0, -1.0), 0}, LookupCase{0.0, 1},
                                         LookupCase{0.2499999, 1}, LookupCase{0.25, 2}, LookupCase{0.5, 3},
                                         LookupCase{0.75, 4}, LookupCase{std::nextafter(1.0, 0.0), 4},
                                         LookupCase{1.0, 5}, LookupCase{1.5, 5}, LookupCase{kInf, 5},
                                         LookupCase{kNaN, 5}));

// With xmin == xmax the bins have zero width. Values below the limit go to underflow 0, and values
// at or above it go to overflow 11, which is N + 1 for N = 10.
TEST(TAxis, DegenerateRangeSendsEverythingOutside) {
  TAxis axis(10, 2, 2);
  EXPECT_EQ(axis.FindBin(1.9), 0);
  EXPECT_EQ(axis.FindBin(2.0), 11);
  EXPECT_EQ(axis.FindBin(3.0), 11);
}

TEST(TAxis, BinGeometry) {
  TAxis axis(4, -1, 1);
  // (1 - (-1)) / 4 = 0.5, so bin 1 spans [-1, -0.5] and has its centre at -0.75.
  EXPECT_DOUBLE_EQ(axis.GetBinWidth(), 0.5);
  EXPECT_DOUBLE_EQ(axis.GetBinLowEdge(1), -1);
  EXPECT_DOUBLE_EQ(axis.GetBinUpEdge(4), 1);
  EXPECT_DOUBLE_EQ(axis.GetBinCenter(1), -0.75);
  EXPECT_DOUBLE_EQ(axis.GetBinCenter(4), 0.75);
  // Under- and overflow continue the equal-width grid.
  EXPECT_DOUBLE_EQ(axis.GetBinCenter(0), -1.25);
  EXPECT_DOUBLE_EQ(axis.GetBinCenter(5), 1.25);
}

// The log-luminance histogram: 4095 bins over +-15.99609375, 128 bins per stop, centres at k/128.
TEST(TH1D, LogLuminanceGridFindsEveryCentreAndEdge) {
  // The full range is 2 * 15.99609375 = 31.9921875, and 31.9921875 / 4095 = 1/128. Bin 2048
  // therefore runs from -1/256 to 1/256 and is centred on 0.
  TH1D h("loglum", "", 4095, -15.99609375, 15.99609375);
  EXPECT_DOUBLE_EQ(h.GetXaxis()->GetBinWidth(1), 1.0 / 128);
  for (int k = -2047; k <= 2047; ++k) {
    // k = -2047 maps to bin 1, k = 0 to bin 2048 and k = 2047 to bin 4095.
    const int bin = 2048 + k;
    // Exact equality, not DOUBLE_EQ: every centre k/128 is a dyadic value, so the computed centres
    // must hit it exactly.
    ASSERT_EQ(h.GetBinCenter(bin), k / 128.0) << "bin " << bin;
    ASSERT_EQ(h.FindBin(k / 128.0), bin) << "k " << k;
    // A low edge must land in its own bin and not the one before, which would happen if rounding
    // dropped it just under the edge.
    ASSERT_EQ(h.FindBin(h.GetXaxis()->GetBinLowEdge(bin)), bin) << "low edge of " << bin;
  }
  // The upper limit is already overflow (N + 1 = 4096), while the lower limit is still bin 1.
  EXPECT_EQ(h.FindBin(15.99609375), 4096);
  EXPECT_EQ(h.FindBin(-15.99609375), 1);
}

TEST(TH1D, ContentArrayHoldsUnderflowBinsAndOverflow) {
  TH1D h("h", "t", 4, 0, 1);
  EXPECT_STREQ(h.GetName(), "h");
  EXPECT_STREQ(h.GetTitle(), "t");
  EXPECT_EQ(h.GetNbinsX(), 4);
  // Four bins plus one underflow and one overflow entry give 6, and array index i is bin i.
  ASSERT_EQ(h.GetSize(), 6);
  ASSERT_EQ(h.GetNcells(), 6);
  // Contents 10 to 15 make each array slot distinguishable.
  for (int i = 0; i < 6; ++i) h.SetBinContent(i, 10 + i);
  const double *array = h.GetArray();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(array[i], 10 + i);
  // Writing outside 0 .. N + 1 changes nothing; reading clamps to the end entries.
  h.SetBinContent(-1, 99);
  h.SetBinContent(6, 99);
  h.AddBinContent(7, 99);
  // Index -3 reads entry 0 (10) and 42 reads entry 5 (15). This also shows that the writes at -1,
  // 6 and 7 did not reach the end entries.
  EXPECT_EQ(h.GetBinContent(-3), 10);
  EXPECT_EQ(h.GetBinContent(42), 15);
}

TEST(TH1D, FillReportsBinOrMinusOneOutside) {
  TH1D h("h", "", 4, 0, 1);
  struct Case {
    double x;
    int returned;
    int bin;
  } cases[] = {{0.3, 2, 2}, {0.0, 1, 1}, {-0.5, -1, 0}, {1.0, -1, 5}, {0.99, 4, 4}};
  for (const Case &c : cases) {
    const double before = h.GetBinContent(c.bin);
    EXPECT_EQ(h.Fill(c.x), c.returned) << "x = " << c.x;
    EXPECT_EQ(h.GetBinContent(c.bin), before + 1) << "x = " << c.x;
  }
  // 0.6 lies in bin 3, [0.5, 0.75), and gets weight 2.5. The entry count becomes 6 (five fills
  // plus this one), so it counts fills, not weights.
  h.Fill(0.6, 2.5);
  EXPECT_EQ(h.GetBinContent(3), 2.5);
  EXPECT_EQ(h.GetEntries(), 6);
  // With no amount, AddBinContent adds 1, taking 2.5 to 3.5.
  h.AddBinContent(3);
  EXPECT_EQ(h.GetBinContent(3), 3.5);
}

TEST(TH1D, ScaleCoversAllEntriesAndMaximumOnlyInnerBins) {
  TH1D h("h", "", 3, 0, 3);
  // Underflow 100 and overflow 200 exceed every inner bin, yet GetMaximum must return the inner 4.
  const double contents[] = {100, 1, 4, 2, 200};
  for (int i = 0; i < 5; ++i) h.SetBinContent(i, contents[i]);
  EXPECT_EQ(h.GetMaximum(), 4);
  // Returns the largest inner content strictly below 4, which is 2.
  EXPECT_EQ(h.GetMaximum(4), 2) << "maxval is an exclusive upper limit";
  // Scale multiplies all five entries, under- and overflow included, by 1/4.
  h.Scale(1 / h.GetMaximum());
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(h.GetBinContent(i), contents[i] / 4) << "entry " << i;
  EXPECT_DOUBLE_EQ(h.GetMaximum(), 1);
}

TEST(TH1D, MaximumOfNegativeContents) {
  TH1D h("h", "", 2, 0, 1);
  h.SetBinContent(1, -3);
  h.SetBinContent(2, -1);
  // A result of -1 shows the maximum does not start from zero.
  EXPECT_EQ(h.GetMaximum(), -1);
}

TEST(TH1D, ResetZeroesEverything) {
  TH1D h("h", "", 3, 0, 1);
  // These fills hit the underflow, bin 2 and the overflow, so Reset must clear every entry.
  h.Fill(-1);
  h.Fill(0.5);
  h.Fill(2);
  h.Reset();
  for (int i = 0; i < h.GetSize(); ++i) EXPECT_EQ(h.GetArray()[i], 0);
  EXPECT_EQ(h.GetEntries(), 0);
}

TEST(TH1D, SetLimitsMovesLookupAndKeepsContents) {
  TH1D h("h", "", 4, 0, 1);
  h.SetBinContent(2, 7);
  // The new width is 8 / 4 = 2, so bin 2 spans [-6, -4] with centre -5. Contents stay indexed by
  // bin.
  h.GetXaxis()->SetLimits(-8, 0);
  EXPECT_EQ(h.GetNbinsX(), 4);
  EXPECT_EQ(h.FindBin(-5), 2);
  EXPECT_DOUBLE_EQ(h.GetBinCenter(2), -5);
  EXPECT_EQ(h.GetBinContent(h.FindBin(-5)), 7);
}

TEST(TH1D, NonPositiveBinCountBecomesOneWithWarning) {
  ErrorCapture capture;
  // A bin count of 0 becomes 1 bin (size 3) and raises exactly one warning report.
  TH1D h("h", "", 0, 0, 1);
  EXPECT_EQ(h.GetNbinsX(), 1);
  EXPECT_EQ(h.GetSize(), 3);
  ASSERT_EQ(ErrorCapture::Reports().size(), 1u);
  EXPECT_EQ(ErrorCapture::Reports()[0].level, kWarning);
}

TEST(TH1D, DisplaySettingsLandOnTheNamedAxes) {
  TH1D h("h", "", 4, 0, 1);
  // The option string names the axes, and upper- or lower-case letters both select them.
  h.SetLabelSize(0.05, "XY");
  h.SetLabelOffset(0.025, "xy");
  EXPECT_FLOAT_EQ(h.GetXaxis()->GetLabelSize(), 0.05f);
  EXPECT_FLOAT_EQ(h.GetYaxis()->GetLabelSize(), 0.05f);
  EXPECT_FLOAT_EQ(h.GetXaxis()->GetLabelOffset(), 0.025f);
  EXPECT_FLOAT_EQ(h.GetYaxis()->GetLabelOffset(), 0.025f);
  // "Y" alone leaves the x axis at 0.05.
  h.SetLabelSize(0.07, "Y");
  EXPECT_FLOAT_EQ(h.GetXaxis()->GetLabelSize(), 0.05f);
  EXPECT_FLOAT_EQ(h.GetYaxis()->GetLabelSize(), 0.07f);

  h.SetStats(kFALSE);
  EXPECT_TRUE(h.TestBit(TH1::kNoStats));
  h.SetStats();
  EXPECT_FALSE(h.TestBit(TH1::kNoStats));
  h.SetDirectory(nullptr);
  EXPECT_EQ(h.GetDirectory(), nullptr);
  // Setting the colour leaves the fill style at its default of 1001.
  h.SetFillColor(18);
  EXPECT_EQ(h.GetFillColor(), 18);
  EXPECT_EQ(h.GetFillStyle(), 1001) << "histograms fill solidly by default";
}

// A lookup table as the tone curve builds it: bins filled at their centres from a curve, bin 1 copied
// into the underflow and bin N into the overflow, so lookups outside the range clamp to the ends.
TEST(TH1D, CurveTableClampsOutsideItsRange) {
  double x[] = {0, 1};
  double y[] = {0, 2};
  // The two knots make a straight line y = 2x, so the centres 0.125, 0.375, 0.625 and 0.875 store
  // 0.25, 0.75, 1.25 and 1.75.
  TSpline3 line("Spline", x, y, 2, "b2e2", 0, 0);
  TH1D table("curve_histogram", "", 4, 0, 1);
  const int n = table.GetNbinsX();
  for (int i = 1; i <= n; ++i) table.SetBinContent(i, line.Eval(table.GetBinCenter(i)));
  // Copying the end bins outward makes underflow and overflow lookups return the nearest inner
  // value.
  table.SetBinContent(0, table.GetBinContent(1));
  table.SetBinContent(n + 1, table.GetBinContent(n));

  struct Case {
    double x;
    double value;
  } cases[] = {{-5, 0.25}, {0.1, 0.25}, {0.3, 0.75}, {0.6, 1.25}, {0.9, 1.75}, {1.0, 1.75}, {40, 1.75}};
  for (const Case &c : cases) EXPECT_DOUBLE_EQ(table.GetBinContent(table.FindBin(c.x)), c.value) << "x = " << c.x;
}

TEST(TH1D, CopyIsIndependent) {
  TH1D a("a", "", 2, 0, 1);
  a.SetBinContent(1, 3);
  // The copy has its own contents, so writing 5 into b leaves a at 3.
  TH1D b(a);
  b.SetBinContent(1, 5);
  EXPECT_EQ(a.GetBinContent(1), 3);
  EXPECT_EQ(b.GetBinContent(1), 5);
  EXPECT_EQ(b.GetNbinsX(), 2);
}
}  // namespace
