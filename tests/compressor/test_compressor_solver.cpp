/*
 * Checks the relaxation sweep, the cascade solve and solution extraction, mostly against exact
 * single-precision values. The helpers build a one-level pole table with equal values for every
 * sweep, run numbered sweeps of level 0 in order, and flatten a level row by row. PlainSweep
 * restates the sweep as a plain row-by-row Gauss-Seidel loop, so RelaxSweep can be compared with
 * it bit for bit. The extraction tests cover three cases: copying the output-resolution level,
 * resampling the finest level for a coarser output, and a size or level mismatch throwing
 * vigra::PreconditionViolation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>
#include <vigra/error.hxx>

#include "compressor/CompressorSolver.h"
#include "compressor/LevelGeometry.h"
#include "mapping/OperatorLevel.h"
#include "tests/compressor/TestScenes.h"

using orv::PoleTable;
using orv::testing::PlainLevel;

namespace {

// Asks for both pole rows, so the top row is tied to the zenith value and the bottom row to the
// nadir value.
constexpr std::uint32_t kBothPoles = OrvLevelImage::ZenithFlag | OrvLevelImage::NadirFlag;

// A table whose every sweep of level 0 holds the same pole values.
PoleTable ConstantPoles(int sweeps, double zenith, double nadir) {
  PoleTable poles;
  // Rebuild takes one sweep count per level, so this makes a single level 0 with `sweeps` entries
  // and every Store below lands inside it.
  poles.Rebuild({sweeps});
  for (int s = 0; s < sweeps; ++s) poles.Store(0, std::size_t(s), zenith, nadir);
  return poles;
}

void Sweeps(OrvLevelImage& u, const OrvLevelImage& f, int count, PoleTable& poles) {
  // The sweep index picks the pole-table entry that is read, and false keeps the stored pole
  // values instead of recomputing them.
  for (int s = 0; s < count; ++s) orv::RelaxSweep(u, f, 0, std::size_t(s), poles, false);
}

std::vector<float> Samples(const OrvLevelImage& level) {
  std::vector<float> v;
  // Rows are concatenated in order, so two levels of the same shape compare sample by sample.
  for (int y = 0; y < level.Height(); ++y) v.insert(v.end(), level.Row(y), level.Row(y) + level.Width());
  return v;
}

}  // namespace

TEST(CompressorSolver, SweepWeightsAreTheSinglePrecisionValues) {
  // Top middle of a 3 × 2 block has 3 neighbours: 5 · float(1/3) rounds
  // differently from 5 / 3.
  OrvLevelImage u = PlainLevel(3, 2);
  // u starts at zero and f is −5 only at the top middle, so that sample becomes (0 − (−5)) ·
  // float(1/3).
  const OrvLevelImage f = PlainLevel(3, 2, {0, -5, 0, 0, 0, 0});
  PoleTable poles;
  Sweeps(u, f, 1, poles);
  // The left corner is visited first, while all its neighbours and its f are still zero.
  EXPECT_EQ(u.Row(0)[0], 0.0f);
  EXPECT_EQ(u.Row(0)[1], 1.6666667461395264f);
  // Gauss-Seidel: the corner to its right already sees the new value (2 neighbours).
  EXPECT_EQ(u.Row(0)[2], float(1.6666667461395264 * 0.5));
}

TEST(CompressorSolver, SolutionStaysZero) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> sweeps;
    float divergence;
    int levels;
  };
  // Each case must leave the solution at zero: one level with zero sweeps, an empty sweep list, or
  // sweeps over a zero divergence.
  for (const Case& c : {Case{"one level, no sweeps", {0}, 3.0f, 1}, Case{"no sweep counts at all", {}, 3.0f, 2},
                        Case{"zero divergence", {5, 5}, 0.0f, 2}}) {
    SCOPED_TRACE(c.what);
    std::vector<OrvLevelImage> divergence;
    for (int k = 0; k < c.levels; ++k) {
      // Level k doubles both sides of the one before: 4 × 3, then 8 × 6.
      divergence.push_back(PlainLevel(4 << k, 3 << k));
      divergence.back().FillValue(c.divergence);
    }
    std::vector<OrvLevelImage> solution;
    PoleTable poles;
    orv::CascadeSolve(divergence, solution, c.sweeps, poles, false);
    ASSERT_EQ(solution.size(), divergence.size());
    // Every level here is whole, so the coarsest is the output level.
    vigra::BasicImage<float> output(4, 3);
    // Prefilled with 1, so any sample that extraction fails to write shows up.
    output = 1.0f;
    orv::ExtractSolution(solution, output);
    for (float v : std::vector<float>(output.begin(), output.end())) ASSERT_EQ(v, 0.0f);
  }
}

TEST(CompressorSolver, PoleRowsArePulledToThePoleValues) {
  const OrvLevelImage f = PlainLevel(6, 5);
  struct Case {
    std::uint32_t flags;
    int row;
  };
  for (const Case& c : {Case{OrvLevelImage::ZenithFlag, 0}, Case{OrvLevelImage::NadirFlag, 4}}) {
    SCOPED_TRACE(c.flags);
    OrvLevelImage u = PlainLevel(6, 5, {}, c.flags);
    // Sweep indices 0 … 399 are used below, and all of them find the value 4 in the table.
    PoleTable poles = ConstantPoles(400, 4.0, 4.0);
    Sweeps(u, f, 1, poles);
    if (c.row == 0) {
      // Corner: right, below, pole.
      const float corner = float(4.0 * 0.3333333432674408);
      EXPECT_EQ(u.Row(0)[0], corner);
      // Four neighbours: the corner just updated on the left, the right and the sample below (both
      // still 0), and the pole (4).
      EXPECT_EQ(u.Row(0)[1], float((double(corner) + 4.0) * 0.25));
    }
    // For the nadir row the last sample is reached after the rows above have moved, so only its
    // sign is checked.
    EXPECT_GT(u.Row(c.row)[5], 0.0f);

    // Zero flux elsewhere: in the end the whole block settles at the pole value.
    Sweeps(u, f, 400, poles);
    for (float v : Samples(u)) EXPECT_NEAR(v, 4.0f, 1e-3f);
  }
}

TEST(CompressorSolver, PoleValuesAreRecomputedOrReadFromTheTable) {
  // Top row sums to 12, bottom row to −8, width 4; stored values 2 and 1.
  struct Case {
    bool recompute;
    double zenith, nadir;  // used by the sweep and left in the table
  };
  // With recompute, each pole value is (stored + row sum) / width: (2 + 12) / 4 = 3.5 and (1 − 8)
  // / 4 = −1.75. Without recompute, the stored 2 and 1 are used.
  for (const Case& c : {Case{true, (2 + 12) / 4.0, (1 - 8) / 4.0}, Case{false, 2, 1}}) {
    SCOPED_TRACE(c.recompute);
    OrvLevelImage u = PlainLevel(4, 3, {1, 2, 3, 6, 0, 0, 0, 0, 0, 0, 0, -8}, kBothPoles);
    const OrvLevelImage f = PlainLevel(4, 3);
    PoleTable poles = ConstantPoles(1, 2, 1);
    // Entry 0 of level 0 is both read and, with recompute, overwritten by this sweep.
    orv::RelaxSweep(u, f, 0, 0, poles, c.recompute);
    EXPECT_EQ(poles.Zenith(0, 0), c.zenith);
    EXPECT_EQ(poles.Nadir(0, 0), c.nadir);
    // Top left corner: right (2), below (0), zenith.
    EXPECT_EQ(u.Row(0)[0], float((2.0 + c.zenith) * 0.3333333432674408));
  }
}

TEST(CompressorSolver, BlocksNarrowerThanTwoSamplesKeepTheirValues) {
  struct Case {
    const char* what;
    OrvLevelImage level;
  };
  // Each case is a block under two samples along some axis, which the sweep must leave unchanged
  // despite nonzero f and poles.
  Case cases[] = {
      {"1 x 5", PlainLevel(1, 5, {}, kBothPoles)},
      {"5 x 1", PlainLevel(5, 1, {}, kBothPoles)},
      {"1 x 1", PlainLevel(1, 1, {}, kBothPoles)},
      // Every fourth coordinate without a window: blocks of one column.
      {"single-column blocks", OrvLevelImage(5, 3, 0, 0, 5, 3, 17, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    OrvLevelImage& u = c.level;
    // Distinct values, so that any change to any sample shows in the comparison.
    for (int y = 0; y < u.Height(); ++y)
      for (int x = 0; x < u.Width(); ++x) u.Row(y)[x] = float(10 * y + x + 1);
    const std::vector<float> before = Samples(u);
    OrvLevelImage f = u;
    f.FillValue(-7.0f);
    PoleTable poles = ConstantPoles(3, 50, -50);
    Sweeps(u, f, 3, poles);
    EXPECT_EQ(Samples(u), before);
  }
}

namespace {

// Gauss-Seidel row after row, sample after sample, in the sweep's arithmetic.
void PlainSweep(OrvLevelImage& u, const OrvLevelImage& f, double zenith, double nadir) {
  // Indexed by neighbour count. Counts 0 and 1 are never used because blocks under two samples per
  // side are skipped, and 1/3 is the float value widened to double.
  const double weight[5] = {0.0, 0.0, 0.5, 0.3333333432674408, 0.25};
  const auto& yRuns = u.YRuns();
  for (std::size_t yi = 0; yi < yRuns.size(); ++yi)
    for (int y = yRuns[yi].start; y < yRuns[yi].end; ++y)
      for (const auto& run : u.XRuns()) {
        const int y0 = yRuns[yi].start, y1 = yRuns[yi].end, x0 = run.start, x1 = run.end;
        // Thin blocks keep their values, as the previous test expects of RelaxSweep.
        if (y1 - y0 < 2 || x1 - x0 < 2) continue;
        // Only the top row of the first block row meets the zenith, and only the bottom row of the
        // last block row meets the nadir.
        const bool top = y == y0 && yi == 0 && (u.Flags() & OrvLevelImage::ZenithFlag);
        const bool bottom = y == y1 - 1 && yi + 1 == yRuns.size() && (u.Flags() & OrvLevelImage::NadirFlag);
        // Vertical neighbours: the rows above and below inside the block, plus a pole where one
        // applies.
        const int vertical = (y > y0) + (y < y1 - 1) + top + bottom;
        float* row = u.Row(y);
        for (int x = x0; x < x1; ++x) {
          double sum = 0.0;
          if (y > y0) sum += u.Row(y - 1)[x];
          if (y < y1 - 1) sum += u.Row(y + 1)[x];
          sum += top ? zenith : bottom ? nadir : 0.0;
          const int count = vertical + (x > x0) + (x < x1 - 1);
          // The order of the terms is kept per case because the test compares bits, and a
          // different order can round differently.
          if (x == x0)
            row[x] = float((double(row[x + 1]) + sum - f.Row(y)[x]) * weight[count]);
          else if (x == x1 - 1)
            row[x] = float((sum - f.Row(y)[x] + row[x - 1]) * weight[count]);
          else
            row[x] = float((double(row[x + 1]) + sum - f.Row(y)[x] + row[x - 1]) * weight[count]);
        }
      }
}

}  // namespace

TEST(CompressorSolver, SweepGivesTheBitsOfARowAfterRowSweep) {
  // Whole levels of 2 … 9 rows and 2, 3 or 7 columns, and a sparsely sampled region
  // whose blocks are 2 or 3 samples wide; with and without poles.
  std::vector<OrvLevelImage> levels;
  for (int h = 2; h <= 9; ++h)
    for (int w : {2, 3, 7}) levels.push_back(PlainLevel(w, h, {}, h % 2 ? kBothPoles : 0));
  levels.push_back(OrvLevelImage(6, 5, 0, 0, 6, 5, 41, 31, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, kBothPoles));
  // More than two runs on each axis guarantee the sparse level has blocks that touch neither pole
  // side.
  ASSERT_GT(levels.back().XRuns().size(), 2u);
  ASSERT_GT(levels.back().YRuns().size(), 2u);
  for (OrvLevelImage& expected : levels) {
    SCOPED_TRACE(testing::Message() << expected.Width() << " x " << expected.Height());
    OrvLevelImage f = expected;
    for (int y = 0; y < f.Height(); ++y)
      for (int x = 0; x < f.Width(); ++x) {
        // Uneven starting values and divergence, so every neighbour and f term affects the result.
        expected.Row(y)[x] = std::sin(1.7f * x + 0.3f * y);
        f.Row(y)[x] = std::cos(0.9f * x * y + 0.1f);
      }
    OrvLevelImage u = expected;
    PoleTable poles = ConstantPoles(3, 0.7, -1.3);
    // Both run sweeps 0 … 2 with the same pole values 0.7 and −1.3.
    for (int s = 0; s < 3; ++s) {
      PlainSweep(expected, f, 0.7, -1.3);
      orv::RelaxSweep(u, f, 0, std::size_t(s), poles, false);
    }
    EXPECT_EQ(Samples(u), Samples(expected));
  }
}

TEST(CompressorSolver, ExtractionCopiesTheCoreOfTheOutputResolutionLevel) {
  // Region of 6 × 4 destination samples at (3, 2) of a 20 × 10 level with
  // margins; sample value 1000 · y + x of its level coordinates.
  OrvLevelImage level(20, 10, 3, 2, 6, 4, 20, 10, -2, -2, 2, 2, 0, 0, 0, 0, 1, 1, 0);
  for (int j = 0; j < level.Height(); ++j)
    for (int i = 0; i < level.Width(); ++i) level.Row(j)[i] = float(1000 * level.YMap()(0, j) + level.XMap()(i, 0));
  // The level is wider than the output, so only a crop at the region's offset can match.
  ASSERT_GT(level.Width(), 6);

  vigra::BasicImage<float> output(6, 4);
  orv::ExtractSolution({level}, output);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(output(x, y), float(1000 * (2 + y) + 3 + x));

  vigra::BasicImage<float> wrongSize(5, 4);
  // A width of 5 against a region of 6 must throw.
  EXPECT_THROW(orv::ExtractSolution({level}, wrongSize), vigra::PreconditionViolation);
}

TEST(CompressorSolver, ExtractionResamplesTheFinestSolutionForACoarserOutput) {
  // A preview of the 8 × 6 level of a pyramid whose finest level is 16 × 12.
  std::vector<OrvLevelImage> solution = {OrvLevelImage(8, 6, 0, 0, 8, 6, 4, 3, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0),
                                         OrvLevelImage(8, 6, 0, 0, 8, 6, 8, 6, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0),
                                         OrvLevelImage(8, 6, 0, 0, 8, 6, 16, 12, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0)};
  // The level whose full size is 8 × 6 matches the output, and it has index 1.
  EXPECT_EQ(orv::OutputLevelIndex(solution), 1);
  solution[0].FillValue(-1.0f);
  solution[1].FillValue(-1.0f);
  // Only the finest level holds 2.5, so an output of 2.5 everywhere shows the finest level was
  // resampled instead of level 1 being copied.
  solution[2].FillValue(2.5f);
  vigra::BasicImage<float> output(8, 6);
  orv::ExtractSolution(solution, output);
  for (float v : std::vector<float>(output.begin(), output.end())) EXPECT_FLOAT_EQ(v, 2.5f);

  solution.erase(solution.begin() + 1);
  // Without an 8 × 6 level there is no output level, and extraction throws.
  EXPECT_EQ(orv::OutputLevelIndex(solution), -1);
  EXPECT_THROW(orv::ExtractSolution(solution, output), vigra::PreconditionViolation);
}

TEST(LevelGeometry, SameGeometryMatchesTheLevelButNotItsSamples) {
  // A quarter-sampled region at the top with margins and both pole bits asked for.
  OrvLevelImage level(30, 20, 4, 0, 12, 6, 117, 77, -3, -3, 3, 3, -2, 0, 2, 0, 1, 1, kBothPoles, 1.5, -2.5, 0.75);
  // Filled with 7 only on the source; the checks below compare geometry and stored values, not
  // samples.
  level.FillValue(7.0f);
  const OrvLevelImage same = orv::SameGeometry(level);
  EXPECT_EQ(same.Width(), level.Width());
  EXPECT_EQ(same.Height(), level.Height());
  EXPECT_EQ(same.Flags(), level.Flags());
  EXPECT_EQ(same.XRuns().size(), level.XRuns().size());
  EXPECT_EQ(same.YRuns().size(), level.YRuns().size());
  EXPECT_TRUE(std::equal(level.XMap().begin(), level.XMap().end(), same.XMap().begin()));
  EXPECT_TRUE(std::equal(level.YMap().begin(), level.YMap().end(), same.YMap().begin()));
  EXPECT_EQ(same.XBeginShift(), level.XBeginShift());
  EXPECT_EQ(same.YEndShift(), level.YEndShift());
  EXPECT_EQ(same.ZenithValue(), 1.5);
  EXPECT_EQ(same.NadirValue(), -2.5);
  EXPECT_EQ(same.MeanGradient(), 0.75);
}
