/*
 * Lays out one level region and resamples into it. The constructor walks each axis with a
 * window_iterator from the first and last destination samples out into the margins. It keeps the
 * visited level coordinates as a one-dimensional map split into runs of consecutive values, and
 * allocates one float per column and row of those maps. The net margin shifts are stored, so
 * XBegin and XEnd can rebuild the column iterators and the pole flags can be decided. Resample
 * needs both levels laid out and applies separable taps: y first into a scratch row, then x.
 */
#include "image/OrvLevelImage.h"

#include <algorithm>
#include <vigra/error.hxx>

#include "image/ResampleTaps.h"

using orv::detail::window_iterator;

namespace {

// Result of walking one axis: net steps taken into each margin (begin ≤ 0, end ≥ 0), every level
// coordinate visited in increasing order, and runs of consecutive coordinates given as positions
// in that list.
struct Axis {
  int beginShift = 0;
  int endShift = 0;
  std::vector<OrvLevelImage::Run> runs;
  std::vector<int> coordinates;
};

// Steps are counted in iterator steps, not coordinates: a step may jump a gap
// between windows, and then it is undone if it crossed the clip limit.
Axis BuildAxis(int destination, int source, int first, int count, int marginBefore, int marginAfter, int clipLow,
               int clipHigh, int window) {
  Axis axis;
  window_iterator begin(destination, source, first, window);
  // The loop stops when the margin is used up, or when the coordinate reaches clipLow exactly or
  // jumps below it across a gap.
  while (axis.beginShift > marginBefore && *begin > clipLow) {
    --begin;
    --axis.beginShift;
  }
  // The beginShift < 0 test means only a margin step is undone; a first sample that itself lies
  // below clipLow stays.
  if (*begin < clipLow && axis.beginShift < 0) {
    ++begin;
    ++axis.beginShift;
  }

  // clipHigh is an offset from the last level coordinate: with source 100 and clipHigh 2 the walk
  // may reach coordinate 101.
  const int limit = source - 1 + clipHigh;
  window_iterator end(destination, source, first + count - 1, window);
  while (axis.endShift < marginAfter && *end < limit) {
    ++end;
    ++axis.endShift;
  }
  if (*end > limit && axis.endShift > 0) {
    --end;
    --axis.endShift;
  }

  // Values strictly increase, so the walk meets the end value exactly.
  window_iterator it = begin;
  axis.coordinates.push_back(*it);
  while (*it < *end) {
    ++it;
    axis.coordinates.push_back(*it);
  }
  int start = 0;
  const int n = int(axis.coordinates.size());
  for (int i = 0; i + 1 < n; ++i) {
    // A jump of more than one coordinate starts a new run: coordinates 3 4 5 9 10 give runs [0, 3)
    // and [3, 5).
    if (axis.coordinates[i + 1] > axis.coordinates[i] + 1) {
      axis.runs.push_back({start, i + 1});
      start = i + 1;
    }
  }
  axis.runs.push_back({start, n});
  return axis;
}

// Rebuilds the iterator at a destination sample and replays a stored net shift one step at a time
// through operator+=.
window_iterator Shifted(int destination, int source, int sample, int window, int shift) {
  window_iterator it(destination, source, sample, window);
  it += shift;
  return it;
}

}  // namespace

OrvLevelImage::OrvLevelImage() = default;

OrvLevelImage::OrvLevelImage(const Geometry& g, Samples samples)
    : OrvLevelImage(g.destinationWidth, g.destinationHeight, g.firstColumn, g.firstRow, g.columnCount, g.rowCount,
                    g.sourceWidth, g.sourceHeight, g.marginBeforeX, g.marginBeforeY, g.marginAfterX, g.marginAfterY,
                    g.clipLowX, g.clipLowY, g.clipHighX, g.clipHighY, g.windowX, g.windowY, g.flags, g.zenithValue,
                    g.nadirValue, g.meanGradient, samples) {}

OrvLevelImage::Geometry OrvLevelImage::GetGeometry() const {
  Geometry g;
  g.destinationWidth = DestinationWidth();
  g.destinationHeight = DestinationHeight();
  g.firstColumn = FirstColumn();
  g.firstRow = FirstRow();
  g.columnCount = ColumnCount();
  g.rowCount = RowCount();
  g.sourceWidth = SourceWidth();
  g.sourceHeight = SourceHeight();
  g.marginBeforeX = MarginBeforeX();
  g.marginBeforeY = MarginBeforeY();
  g.marginAfterX = MarginAfterX();
  g.marginAfterY = MarginAfterY();
  g.clipLowX = ClipLowX();
  g.clipLowY = ClipLowY();
  g.clipHighX = ClipHighX();
  g.clipHighY = ClipHighY();
  g.windowX = WindowX();
  g.windowY = WindowY();
  g.flags = Flags();
  g.zenithValue = ZenithValue();
  g.nadirValue = NadirValue();
  g.meanGradient = MeanGradient();
  return g;
}

OrvLevelImage::OrvLevelImage(int destinationWidth, int destinationHeight, int firstColumn, int firstRow,
                             int columnCount, int rowCount, int sourceWidth, int sourceHeight, int marginBeforeX,
                             int marginBeforeY, int marginAfterX, int marginAfterY, int clipLowX, int clipLowY,
                             int clipHighX, int clipHighY, int windowX, int windowY, std::uint32_t flags,
                             double zenithValue, double nadirValue, double meanGradient, Samples samples)
    : destinationWidth1_(destinationWidth - 1),
      destinationHeight1_(destinationHeight - 1),
      firstColumn_(firstColumn),
      firstRow_(firstRow),
      columnCount1_(columnCount - 1),
      rowCount1_(rowCount - 1),
      sourceWidth1_(sourceWidth - 1),
      sourceHeight1_(sourceHeight - 1),
      marginBeforeX_(marginBeforeX),
      marginBeforeY_(marginBeforeY),
      marginAfterX_(marginAfterX),
      marginAfterY_(marginAfterY),
      clipLowX_(clipLowX),
      clipLowY_(clipLowY),
      clipHighX_(clipHighX),
      clipHighY_(clipHighY),
      windowX_(windowX),
      windowY_(windowY),
      flags_(flags),
      zenithValue_(zenithValue),
      nadirValue_(nadirValue),
      meanGradient_(meanGradient) {
  vigra_precondition(destinationWidth >= 0 && destinationHeight >= 0 && columnCount >= 0 && rowCount >= 0 &&
                         sourceWidth >= 0 && sourceHeight >= 0,
                     "OrvLevelImage::OrvLevelImage(): extents and counts must be >= 0.");
  vigra_precondition(windowX >= 0 && windowY >= 0, "OrvLevelImage::OrvLevelImage(): windows must be >= 0.");
  vigra_precondition(marginBeforeX <= 0 && marginBeforeY <= 0 && marginAfterX >= 0 && marginAfterY >= 0,
                     "OrvLevelImage::OrvLevelImage(): margins before must be <= 0, "
                     "margins after >= 0.");

  // Any zero size returns with empty maps, runs and pixels, zero shifts and both pole flags
  // cleared; the accessors still report the zero sizes.
  if (destinationWidth == 0 || destinationHeight == 0 || columnCount == 0 || rowCount == 0 || sourceWidth == 0 ||
      sourceHeight == 0) {
    flags_ = 0;
    return;
  }

  const Axis y = BuildAxis(destinationHeight, sourceHeight, firstRow, rowCount, marginBeforeY, marginAfterY, clipLowY,
                           clipHighY, windowY);
  const Axis x = BuildAxis(destinationWidth, sourceWidth, firstColumn, columnCount, marginBeforeX, marginAfterX,
                           clipLowX, clipHighX, windowX);
  yBeginShift_ = y.beginShift;
  yEndShift_ = y.endShift;
  xBeginShift_ = x.beginShift;
  xEndShift_ = x.endShift;
  // A margin that fitted completely means the region stops short of that edge.
  if (yBeginShift_ == marginBeforeY) flags_ &= ~std::uint32_t(ZenithFlag);
  if (yEndShift_ == marginAfterY) flags_ &= ~std::uint32_t(NadirFlag);

  xRuns_ = x.runs;
  yRuns_ = y.runs;
  // Pixel extents are the numbers of coordinates visited, not columnCount and rowCount: margins
  // and the ±window around each sample add to them.
  const int width = int(x.coordinates.size());
  const int height = int(y.coordinates.size());
  // xmap_ is one row of width entries and ymap_ one column, so XMap()(i, 0) and YMap()(0, j) read
  // them.
  xmap_.resize(width, 1);
  std::copy(x.coordinates.begin(), x.coordinates.end(), xmap_.begin());
  ymap_.resize(1, height);
  std::copy(y.coordinates.begin(), y.coordinates.end(), ymap_.begin());
  AllocatePixels(width, height, samples);
}

// Large levels are zeroed on every thread: a single thread filling the finest
// level of a 24 MP picture spent 0.4 s in first-touch page faults.
void OrvLevelImage::AllocatePixels(int width, int height, Samples samples) {
  // Samples::Unset leaves the samples as allocated; the caller must then write every one.
  pixels_.resize(width, height, vigra::SkipInitialization);
  if (samples == Samples::Zeroed) FillValue(0.0f);
}

float* OrvLevelImage::Row(int j) {
  // Only emptiness is checked; j must lie in [0, Height()).
  vigra_precondition(!Empty(), "OrvLevelImage::Row(): level has no samples.");
  return pixels_[j];
}

const float* OrvLevelImage::Row(int j) const {
  vigra_precondition(!Empty(), "OrvLevelImage::Row(): level has no samples.");
  return pixels_[j];
}

window_iterator OrvLevelImage::XBegin() const {
  // Starts at the first destination column and replays xBeginShift_, landing on the first
  // coordinate held.
  return Shifted(DestinationWidth(), SourceWidth(), firstColumn_, windowX_, xBeginShift_);
}

window_iterator OrvLevelImage::XEnd() const {
  return Shifted(DestinationWidth(), SourceWidth(), firstColumn_ + columnCount1_, windowX_, xEndShift_);
}

void OrvLevelImage::FillValue(float v) {
  const int width = pixels_.width(), height = pixels_.height();
  // The fill goes parallel from 2^18 samples on; for example, a 512 × 512 level qualifies.
  if (width <= 0) return;
#pragma omp parallel for schedule(static) if (std::ptrdiff_t(width) * height >= (1 << 18))
  for (int y = 0; y < height; ++y) std::fill_n(pixels_[y], width, v);
}

namespace {

// out[i] = Σ weight · rows[index][i] / divisor over one row of `width` samples.
void ApplyTapToRow(const orv::detail::ResampleTap& tap, const float* const* rows, int width, float* out) {
  // Sums in double and rounds to float once; tap.index picks rows by position in the source's row
  // list, not by level coordinate.
  for (int i = 0; i < width; ++i) {
    double sum = 0;
    for (int k = 0; k < tap.count; ++k) sum += tap.weight[k] * rows[tap.index[k]][i];
    out[i] = float(sum / tap.divisor);
  }
}

}  // namespace

void OrvLevelImage::Resample(const OrvLevelImage& source) {
  vigra_precondition(!Empty() && !source.Empty(), "OrvLevelImage::Resample(): both levels must have samples.");

  // The extents passed are the pyramid-level extents, not pixel counts. With source level height
  // 100 and target 200, target coordinate 10 maps to 5.25 and reads 0.75 of coordinate 5 and 0.25
  // of 4.
  const auto yTaps = orv::detail::ResampleTaps(source.ymap_.data(), source.Height(), source.SourceHeight(),
                                               ymap_.data(), Height(), SourceHeight());
  const auto xTaps = orv::detail::ResampleTaps(source.xmap_.data(), source.Width(), source.SourceWidth(), xmap_.data(),
                                               Width(), SourceWidth());

  // Row by row: along y into one row of source columns, then along x from it
  // (each x tap reads single samples of that row). Large levels share the rows
  // out among threads.
  const int sourceWidth = source.Width();
  std::vector<const float*> sourceRows(std::size_t(source.Height()));
  for (int j = 0; j < source.Height(); ++j) sourceRows[j] = source.pixels_[j];
#pragma omp parallel if (Height() * sourceWidth >= (1 << 18))
  {
    // Each thread owns its scratch row, so output rows are independent.
    std::vector<float> row(static_cast<std::size_t>(sourceWidth));
#pragma omp for schedule(static)
    for (int j = 0; j < Height(); ++j) {
      // The y tap first collapses the source rows into one row holding every source column; the x
      // taps then read that row.
      ApplyTapToRow(yTaps[j], sourceRows.data(), sourceWidth, row.data());
      const float* in = row.data();
      float* out = pixels_[j];
      for (int i = 0; i < Width(); ++i) {
        const auto& tap = xTaps[i];
        double sum = 0;
        for (int k = 0; k < tap.count; ++k) sum += tap.weight[k] * in[tap.index[k]];
        out[i] = float(sum / tap.divisor);
      }
    }
  }
}
