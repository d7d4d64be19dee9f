#pragma once
// What the host's thread does while the plug-in works: show progress and notice
// Cancel, from the first row read to the last tile. With a display it is the
// progress window; without one, a quiet wait. Either way the host's own abort
// request counts as Cancel.
#include <functional>
#include <memory>

namespace orv {

class RenderMonitor {
 public:
  virtual ~RenderMonitor() = default;
  static constexpr double kWatchInterval = 0.1;

  /// How much of the whole run is done, 0 … 1.
  virtual void Report(double done) = 0;
  /// Waits at most `seconds` (0: only looks); true when the user asked to cancel.
  virtual bool WaitForCancel(double seconds) = 0;
  virtual void Finish() = 0;
};

/// The monitor of one run, shown from now on.
std::unique_ptr<RenderMonitor> MakeRenderMonitor();

/// The share of a run's time the full-resolution source read takes before the
/// tiles render (measured at 24 MP: about a fifth for every operator).
constexpr double kSourceReadShare = 0.2;

/// A watch for ReadChannelLevel that fills the bar of `monitor` up to `share`
/// and stops the read when the user cancels.
std::function<bool(double)> WatchingRead(RenderMonitor& monitor, double share);

}  // namespace orv
