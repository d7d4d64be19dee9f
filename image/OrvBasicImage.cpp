/*
 * Builds cursor pairs that read a display image flipped, rotated or scaled without copying its
 * pixels. The orientation code decides whether the axes swap and which of them run backwards, and
 * NearestStride turns a display grid into a per-axis step. Corners wraps forward or reverse
 * iterators in a Traverser over the stored pixels, and ScaledCorners then narrows the pair to a
 * window of the grid.
 */
#include "image/OrvBasicImage.h"

#include <algorithm>
#include <vigra/error.hxx>

namespace {

struct AxisStride {
  int step;
  int numerator;
  int denominator;
  int remainder;
};

// Nearest-neighbour stride that puts `samples` display samples on an axis of
// `extent` coordinates with both ends aligned.
AxisStride NearestStride(int extent, int samples, bool reverse) {
  // Example: extent 10 with 5 samples gives span 9 over 4 intervals, so step 2 and fraction 1/4
  // (9/4 per sample), with remainder 3.
  const int span = extent - 1;
  const int intervals = samples - 1;
  if (intervals <= 0) return {1, 0, 1, 0};
  if (span == 0) {
    // Every sample reads coordinate 0; a stride of 1 / samples keeps the
    // positions distinct so the cursors can still be counted and compared.
    return {0, 1, samples, reverse ? 0 : samples - 1};
  }
  const int numerator = span % intervals;
  return {span / intervals, numerator, intervals, numerator != 0 ? intervals - numerator : 0};
}

// Codes 5 to 8 are transposed, 2, 3, 6 and 7 mirror horizontally, and 3, 4, 7 and 8 mirror
// vertically.
bool SwapsAxes(int code) { return code >= 5; }
bool ReversesHorizontal(int code) { return code == 2 || code == 3 || code == 6 || code == 7; }
bool ReversesVertical(int code) { return code == 3 || code == 4 || code == 7 || code == 8; }

}  // namespace

OrvBasicImage::OrvBasicImage(int width, int height) {
  vigra_precondition(width >= 0 && height >= 0, "OrvBasicImage::OrvBasicImage(): width and height must be >= 0.");
  // A zero size leaves pixels_ at 0 × 0, so Empty() holds and the cursor functions throw.
  if (width > 0 && height > 0) pixels_.resize(width, height, Pixel(0, 0, 0, 0));
}

int OrvBasicImage::OrientedWidth() const { return SwapsAxes(orientation_) ? Height() : Width(); }

int OrvBasicImage::OrientedHeight() const { return SwapsAxes(orientation_) ? Width() : Height(); }

LogLuminanceHistogram& OrvBasicImage::Histogram(int channel) {
  vigra_precondition(channel >= 0 && channel < 3, "OrvBasicImage::Histogram(): channel must be 0, 1 or 2.");
  return histograms_[channel];
}

const LogLuminanceHistogram& OrvBasicImage::Histogram(int channel) const {
  vigra_precondition(channel >= 0 && channel < 3, "OrvBasicImage::Histogram(): channel must be 0, 1 or 2.");
  return histograms_[channel];
}

OrvBasicImage::Traverser OrvBasicImage::Begin() {
  vigra_precondition(!Empty(), "OrvBasicImage::Begin(): image has no pixels.");
  return Traverser(StridedIterator(), StridedIterator(), false, pixels_.begin(), Width());
}

OrvBasicImage::CornerPair OrvBasicImage::OrientedCorners() {
  vigra_precondition(!Empty(), "OrvBasicImage::OrientedCorners(): image has no pixels.");
  return Corners(false, 0, 0);
}

OrvBasicImage::CornerPair OrvBasicImage::ScaledCorners(int a, int b, int c, int d, int e, int f) {
  vigra_precondition(!Empty(), "OrvBasicImage::ScaledCorners(): image has no pixels.");
  vigra_precondition(a > 0 && b > 0, "OrvBasicImage::ScaledCorners(): display grid must be at least 1 x 1.");
  CornerPair pair = Corners(true, a, b);
  // An orientation outside 1 … 8 yields an empty pair, which is returned before any cursor moves.
  if (pair.Empty()) return pair;
  // Offsets count display samples, and negatives become 0. For example, a = 100, c = 10 and e = 20
  // put the corners at samples 10 and 30.
  pair.upperLeft.MoveColumns(std::max(c, 0));
  pair.upperLeft.MoveRows(std::max(d, 0));
  pair.lowerRight = pair.upperLeft;
  pair.lowerRight.MoveColumns(std::clamp(e, 0, a));
  pair.lowerRight.MoveRows(std::clamp(f, 0, b));
  return pair;
}

OrvBasicImage::CornerPair OrvBasicImage::Corners(bool scaled, int a, int b) {
  const int code = orientation_;
  if (code < 1 || code > 8) return CornerPair();

  const bool swapped = SwapsAxes(code);
  const bool reverseH = ReversesHorizontal(code);
  const bool reverseV = ReversesVertical(code);
  const int extentH = OrientedWidth();
  const int extentV = OrientedHeight();
  const AxisStride unit{1, 0, 1, 0};
  const AxisStride sh = scaled ? NearestStride(extentH, a, reverseH) : unit;
  const AxisStride sv = scaled ? NearestStride(extentV, b, reverseV) : unit;

  using orv::detail::strided_iterator;
  const StridedIterator forwardH(strided_iterator(0, sh.step, sh.numerator, sh.denominator, sh.remainder));
  // Reverse iterators start on the last coordinate, extent − 1, because the wrapped iterator holds
  // the current coordinate itself.
  const ReverseIterator backwardH(strided_iterator(extentH - 1, sh.step, sh.numerator, sh.denominator, sh.remainder));
  const StridedIterator forwardV(strided_iterator(0, sv.step, sv.numerator, sv.denominator, sv.remainder));
  const ReverseIterator backwardV(strided_iterator(extentV - 1, sv.step, sv.numerator, sv.denominator, sv.remainder));
  // These references may name locals, which is enough because the Traverser constructor copies
  // each iterator.
  const OrientedIterator& h = reverseH ? static_cast<const OrientedIterator&>(backwardH) : forwardH;
  const OrientedIterator& v = reverseV ? static_cast<const OrientedIterator&>(backwardV) : forwardV;

  CornerPair pair;
  // When swapped, the display-vertical iterator walks stored x and the display-horizontal one
  // walks stored y. The row stride is always the stored width.
  pair.upperLeft =
      swapped ? Traverser(v, h, true, pixels_.begin(), Width()) : Traverser(h, v, false, pixels_.begin(), Width());
  // Only the unscaled pair gets its lower-right corner here, one step past the oriented extent.
  // ScaledCorners sets its own.
  if (!scaled) {
    pair.lowerRight = pair.upperLeft;
    pair.lowerRight.MoveColumns(extentH);
    pair.lowerRight.MoveRows(extentV);
  }
  return pair;
}

OrvSharedImage::OrvSharedImage(int width, int height) : image_(std::make_unique<OrvBasicImage>(width, height)) {}
