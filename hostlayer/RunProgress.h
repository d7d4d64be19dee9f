#pragma once
// One bar for a whole run of a host program: the file or layer read, the
// plug-in reading its source, the render, the result written back. Each phase
// fills the share of the bar it usually takes of the time, so the bar moves
// from the first moment to the last. Any thread may report; the bar never
// goes back.
#include <array>
#include <atomic>
#include <cstdint>

#include "host/HostInterface.h"

namespace orvhost {

class RunProgress {
 public:
  enum Phase { kLoad, kSource, kRender, kStore, kPhaseCount };
  /// The phases' shares of the bar; they need not add up to 1.
  using Shares = std::array<double, kPhaseCount>;

  explicit RunProgress(const Shares& shares) {
    double sum = 0.0, begun = 0.0;
    for (double share : shares) sum += share;
    for (int p = 0; p < kPhaseCount; ++p) {
      start_[p] = sum > 0.0 ? begun / sum : 0.0;
      share_[p] = sum > 0.0 ? shares[p] / sum : 0.0;
      begun += shares[p];
    }
  }

  /// `done` (0 … 1) of `phase`; earlier phases count as finished.
  void Set(Phase phase, double done) {
    const double at = start_[phase] + share_[phase] * (done < 0.0 ? 0.0 : done > 1.0 ? 1.0 : done);
    double shown = done_.load();
    while (at > shown && !done_.compare_exchange_weak(shown, at)) {
    }
  }
  /// The pixels of the picture the plug-in reads and writes.
  void SetPixels(std::uint64_t pixels) { planeSamples_ = 3.0 * double(pixels); }
  /// A rectangle of one plane the plug-in read from its source, or wrote.
  void Read(const OrvRect32& rect) { Set(kSource, Count(read_, rect)); }
  void Wrote(const OrvRect32& rect) { Set(kRender, Count(written_, rect)); }

  /// The share of the run done, 0 … 1.
  double Done() const { return done_.load(); }

 private:
  double Count(std::atomic<std::int64_t>& samples, const OrvRect32& rect) const {
    const std::int64_t added = std::int64_t(rect.right - rect.left) * (rect.bottom - rect.top);
    return planeSamples_ > 0.0 ? double(samples += added) / planeSamples_ : 0.0;
  }

  std::array<double, kPhaseCount> start_{}, share_{};
  double planeSamples_ = 0.0;
  std::atomic<std::int64_t> read_{0}, written_{0};
  std::atomic<double> done_{0.0};
};

}  // namespace orvhost
