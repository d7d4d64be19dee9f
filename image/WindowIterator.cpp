/*
 * Moves a window_iterator over the union of windows. The base follows the destination grid with an
 * exact rational stride, and the offset moves within ±window around it, handing over to the next
 * base when it runs out.
 */
#include "image/WindowIterator.h"

#include <algorithm>

#include "image/FloorDiv.h"

namespace orv {
namespace detail {

window_iterator::window_iterator(int destinationExtent, int sourceExtent, int sample, int window) : window_(window) {
  const int span = sourceExtent - 1;
  const int intervals = destinationExtent - 1;
  if (span <= 0) {
    base_ = 0;  // all samples collapse onto the single coordinate
  } else if (intervals <= 0) {
    base_ = sample;
  } else {
    // S = 11, D = 4 gives step 3 plus 1/3; sample 2 gets base 6 and remainder 1, matching floor(2
    // · 10 / 3) = 6.
    step_ = span / intervals;
    numerator_ = span % intervals;
    denominator_ = intervals;
    // Closed form of `sample` base steps from remainder = denominator.
    const std::int64_t scaled = std::int64_t(sample) * numerator_;
    const std::int64_t carries = FloorDiv(scaled, denominator_);
    base_ = int(std::int64_t(sample) * step_ + carries);
    remainder_ = int(denominator_ - (scaled - carries * denominator_));
  }
  value_ = base_;
}

void window_iterator::NextBase() {
  base_ += step_;
  remainder_ -= numerator_;
  // The remainder stays in 1 … denominator, so carrying at ≤ 0 adds the extra coordinate exactly
  // when the quotient is whole: from base 6 the next base is 10.
  if (remainder_ <= 0) {
    remainder_ += denominator_;
    base_ += 1;
  }
}

void window_iterator::PreviousBase() {
  base_ -= step_;
  remainder_ += numerator_;
  if (remainder_ > denominator_) {
    remainder_ -= denominator_;
    base_ -= 1;
  }
}

window_iterator& window_iterator::operator++() {
  ++offset_;
  ++steps_;
  if (offset_ > window_) {
    const int old = value_;
    do NextBase();
    while (base_ <= old);
    // Continues at old + 1 when the new window overlaps, else jumps to base − window: with window
    // 0 and bases 0, 3, 6 the values run 0, 3, 6.
    offset_ = std::max(old - base_ + 1, -window_);
  }
  value_ = base_ + offset_;
  return *this;
}

window_iterator& window_iterator::operator--() {
  --offset_;
  --steps_;
  if (offset_ < -window_) {
    const int old = value_;
    do PreviousBase();
    while (base_ >= old);
    offset_ = std::min(old - base_ - 1, window_);
  }
  value_ = base_ + offset_;
  return *this;
}

window_iterator& window_iterator::operator+=(std::int64_t n) {
  for (; n > 0; --n) ++*this;
  for (; n < 0; ++n) --*this;
  return *this;
}

}  // namespace detail
}  // namespace orv
