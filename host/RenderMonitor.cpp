/*
 * Chooses how the host's thread watches a run: a modal progress window when a display is
 * available, otherwise a monitor that only sleeps and asks the host. Both count the host's abort
 * request as Cancel, and WatchingRead scales a read's progress into its share of the bar.
 */
#include "host/RenderMonitor.h"

#include <FL/Fl.H>

#include <algorithm>
#include <chrono>
#include <thread>

#include "dialog/ProgressWindow.h"
#include "host/HostRecord.h"
#include "host/OwnedByHost.h"
#include "platform/Display.h"
#include "platform/i18n.h"

namespace orv {
namespace {

// False without a record or an abort procedure.
bool HostAskedToStop() { return gFilterRecord && gFilterRecord->abortProc && gFilterRecord->abortProc(); }

class HeadlessMonitor : public RenderMonitor {
 public:
  void Report(double) override {}
  bool WaitForCancel(double seconds) override {
    if (seconds > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return HostAskedToStop();
  }
  void Finish() override {}
};

class WindowMonitor : public RenderMonitor {
 public:
  WindowMonitor() {
    int areaX, areaY, areaW, areaH;
    Fl::screen_work_area(areaX, areaY, areaW, areaH);
    // Centred horizontally and a third of the way down the work area's height.
    window_ = std::make_unique<ProgressWindow>((areaW - kWidth) / 2, (areaH - kHeight) / 3, kWidth, kHeight);
    window_->set_modal();
    window_->SetShowAllowed(true);
    window_->SetText(_("Filter: Orvelline"));
    window_->SetTotal(kUnits);
    window_->SetSteps(20);
    ShowOwnedByHost(window_.get(), gFilterRecord ? gFilterRecord->platformData : nullptr);
    window_->Start();
  }

  // The bar counts 1000 units: done 0.42 shows as 420, and values outside 0 … 1 are clamped.
  void Report(double done) override { window_->Report(static_cast<int>(std::clamp(done, 0.0, 1.0) * kUnits)); }

  bool WaitForCancel(double seconds) override {
    Fl::wait(seconds);
    bool cancel = false;
    // The whole read queue is drained, even after Cancel is found.
    while (Fl_Widget* widget = Fl::readqueue())
      if (widget == window_->CancelButton()) cancel = true;
    if (cancel || HostAskedToStop()) {
      window_->hide();
      return true;
    }
    return false;
  }

  void Finish() override {
    window_->Finish();
    window_.reset();
  }

 private:
  static constexpr int kWidth = 295;
  static constexpr int kHeight = 50;
  static constexpr int kUnits = 1000;
  std::unique_ptr<ProgressWindow> window_;
};

}  // namespace

std::unique_ptr<RenderMonitor> MakeRenderMonitor() {
  if (DisplayAvailable()) return std::make_unique<WindowMonitor>();
  return std::make_unique<HeadlessMonitor>();
}

std::function<bool(double)> WatchingRead(RenderMonitor& monitor, double share) {
  // The monitor is captured by reference and must outlive the watch.
  return [&monitor, share](double done) {
    monitor.Report(share * done);
    return monitor.WaitForCancel(0.0);
  };
}

}  // namespace orv
