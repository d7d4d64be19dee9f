#include "compressor/CompressorSolver.h"

#include <algorithm>
#include <numeric>
#include <vigra/error.hxx>

#include "compressor/LevelGeometry.h"
#include "mapping/OperatorLevel.h"

namespace orv {

namespace {

// Weight by neighbour count; one third is the single-precision value.
constexpr double kWeight[5] = {0.0, 0.0, 0.5, 0.3333333432674408, 0.25};

// One row of a block during a sweep. A row without a neighbour above (below)
// reads a row of zeros there, which adds exactly nothing to the sum.
struct SweepRow {
  float* u;
  const float* above;
  const float* below;
  const float* f;
  double pole;   // sum of the virtual pole neighbours
  double edge;   // weight of the first and last sample
  double inner;  // weight of the others
};

inline double VerticalSum(const SweepRow& r, int x) {
  double sum = 0.0;
  sum += r.above[x];
  sum += r.below[x];
  return sum + r.pole;
}

inline void RelaxFirst(const SweepRow& r, int x) {
  r.u[x] = float((double(r.u[x + 1]) + VerticalSum(r, x) - r.f[x]) * r.edge);
}

// The left neighbour is added last: it is the only term that waits for the
// previous sample, so the loop-carried chain is one add, one multiply.
inline void RelaxInner(const SweepRow& r, int x) {
  const double rest = double(r.u[x + 1]) + VerticalSum(r, x) - r.f[x];
  r.u[x] = float((rest + r.u[x - 1]) * r.inner);
}

inline void RelaxLast(const SweepRow& r, int x) { r.u[x] = float((VerticalSum(r, x) - r.f[x] + r.u[x - 1]) * r.edge); }

// Relaxes R consecutive rows of a block, [x0, x1) with x1 − x0 ≥ 2, in a
// wavefront: row r runs one column behind row r − 1, so it reads the finished
// sample above and the not yet touched sample below, exactly as row after row
// would, while the R loop-carried chains overlap.
template <int R>
void RelaxRows(const SweepRow* rows, int x0, int x1) {
  const int n = x1 - x0;
  auto step = [&](int r, int c) {
    if (c < 0 || c >= n) return;
    if (c == 0)
      RelaxFirst(rows[r], x0);
    else if (c == n - 1)
      RelaxLast(rows[r], x1 - 1);
    else
      RelaxInner(rows[r], x0 + c);
  };
  // Every row is inside its row for t in [R, n − 2].
  const int steadyBegin = std::min(R, n - 1), steadyEnd = std::max(steadyBegin, n - 1);
  for (int t = 0; t < steadyBegin; ++t)
    for (int r = 0; r < R; ++r) step(r, t - r);
  for (int t = steadyBegin; t < steadyEnd; ++t)
    for (int r = 0; r < R; ++r) RelaxInner(rows[r], x0 + t - r);
  for (int t = steadyEnd; t < n + R - 1; ++t)
    for (int r = 0; r < R; ++r) step(r, t - r);
}

void RelaxRowGroup(const SweepRow* rows, int count, int x0, int x1) {
  switch (count) {
    case 1:
      return RelaxRows<1>(rows, x0, x1);
    case 2:
      return RelaxRows<2>(rows, x0, x1);
    case 3:
      return RelaxRows<3>(rows, x0, x1);
    default:
      return RelaxRows<4>(rows, x0, x1);
  }
}

double RowSum(const float* row, int width) { return std::accumulate(row, row + width, 0.0); }

}  // namespace

void RelaxSweep(OrvLevelImage& solution, const OrvLevelImage& divergence, std::size_t k, std::size_t s,
                PoleTable& poles, bool recomputePoles) {
  vigra_precondition(solution.Width() == divergence.Width() && solution.Height() == divergence.Height(),
                     "RelaxSweep(): solution and divergence differ in size.");
  if (solution.Empty()) return;

  double zenith = poles.Zenith(k, s);
  double nadir = poles.Nadir(k, s);
  if (recomputePoles) {
    const int width = solution.Width();
    zenith = (zenith + RowSum(solution.Row(0), width)) / width;
    nadir = (nadir + RowSum(solution.Row(solution.Height() - 1), width)) / width;
    poles.Store(k, s, zenith, nadir);
  }

  const bool zenithPole = solution.Flags() & OrvLevelImage::ZenithFlag;
  const bool nadirPole = solution.Flags() & OrvLevelImage::NadirFlag;
  const std::vector<float> zeros(static_cast<std::size_t>(solution.Width()), 0.0f);
  const auto& yRuns = solution.YRuns();
  std::vector<SweepRow> rows;
  for (std::size_t yi = 0; yi < yRuns.size(); ++yi) {
    const int y0 = yRuns[yi].start, y1 = yRuns[yi].end;
    if (y1 - y0 < 2) continue;
    const bool top = yi == 0 && zenithPole;
    const bool bottom = yi + 1 == yRuns.size() && nadirPole;
    rows.clear();
    for (int y = y0; y < y1; ++y) {
      const bool first = y == y0, last = y == y1 - 1;
      const bool pole = (first && top) || (last && bottom);
      const int vertical = int(!first) + int(!last) + int(pole);
      rows.push_back({solution.Row(y), first ? zeros.data() : solution.Row(y - 1),
                      last ? zeros.data() : solution.Row(y + 1), divergence.Row(y),
                      pole ? (first ? zenith : nadir) : 0.0, kWeight[1 + vertical], kWeight[2 + vertical]});
    }
    for (const auto& run : solution.XRuns()) {
      if (run.end - run.start < 2) continue;
      for (int g = 0; g < y1 - y0; g += 4) RelaxRowGroup(rows.data() + g, std::min(4, y1 - y0 - g), run.start, run.end);
    }
  }
}

void CascadeSolve(const std::vector<OrvLevelImage>& divergence, std::vector<OrvLevelImage>& solution,
                  const std::vector<std::int32_t>& sweepCounts, PoleTable& poles, bool recomputePoles) {
  solution.clear();
  if (divergence.empty()) return;
  solution.reserve(divergence.size());
  for (const OrvLevelImage& level : divergence) AppendSameGeometry(solution, level);
  for (std::size_t k = 0; k < solution.size(); ++k) {
    if (k == 0)
      solution[k].FillValue(0.0f);
    else
      solution[k].Resample(solution[k - 1]);
    const std::int32_t sweeps = sweepCounts.empty() ? 0 : sweepCounts[std::min(k, sweepCounts.size() - 1)];
    for (std::int32_t s = 0; s < sweeps; ++s)
      RelaxSweep(solution[k], divergence[k], k, std::size_t(s), poles, recomputePoles);
  }
}

void ExtractSolution(const std::vector<OrvLevelImage>& solution, vigra::BasicImage<float>& output) {
  const int k = OutputLevelIndex(solution);
  vigra_precondition(k >= 0, "ExtractSolution(): no level at output resolution.");

  // The output level itself when it is the finest, else resampled from the finest.
  std::vector<OrvLevelImage> resampled;
  const OrvLevelImage* level = &solution.back();
  if (std::size_t(k) + 1 < solution.size()) {
    level = &AppendSameGeometry(resampled, solution[std::size_t(k)]);
    resampled.back().Resample(solution.back());
  }

  const int x0 = -level->XBeginShift();
  const int y0 = -level->YBeginShift();
  const int width = level->Width() - level->XEndShift() - x0;
  const int height = level->Height() - level->YEndShift() - y0;
  vigra_precondition(output.width() == width && output.height() == height,
                     "ExtractSolution(): output must have the size of the destination region.");
  for (int y = 0; y < height; ++y) {
    const float* in = level->Row(y0 + y) + x0;
    std::copy(in, in + width, output[y]);
  }
}

}  // namespace orv
