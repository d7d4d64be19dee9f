/*
 * Checks that the document can be filtered, then renders the filter rectangle tile by tile on an
 * OpenMP team and turns any exception into the host's result word. MapFullImage fills one
 * TileRenderInputs from the stage and hands out tile indices through an atomic counter. With more
 * than one thread, thread 0 only reports progress and polls Cancel while the others render; a team
 * of one does both between tiles. A shared stop flag ends the work on Cancel or on the first tile
 * failure, whose exception is kept and rethrown after the region. The default thread count comes
 * from one process-wide atomic setting.
 */
#include "host/TileRender.h"

#include <omp.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <new>

#include "host/HostRecord.h"
#include "host/PixelTransfer.h"
#include "host/RenderMonitor.h"
#include "host/ResultCodes.h"
#include "mapping/OrvMappingStage.h"
#include "platform/i18n.h"

namespace orv {

// The readers and writers handle three colour channels at 8, 16 or 32 bits;
// further channels (transparency, spot colours) are left alone.
bool DocumentIsSupported() {
  const int channels = ColourChannelCount();
  const int depth = gFilterRecord->depth;
  // More than three channels is accepted; only the first three are read and written.
  if (channels >= 3 && (depth == 8 || depth == 16 || depth == 32)) return true;
  std::fprintf(stderr,
               _("Orvelline filters RGB documents of 8, 16 or 32 bits per channel; this one has %d colour "
                 "channels of %d bits.\n"),
               channels, depth);
  return false;
}

namespace {

// Zero means "not set"; SetRenderThreads stores zero for any non-positive value, so the value is
// never negative.
std::atomic<int> gRenderThreads{0};

}  // namespace

int RenderThreads() {
  const int threads = gRenderThreads.load();
  // For example, on 8 processors with nothing set this gives 9: eight renderers plus thread 0,
  // which only watches.
  return threads > 0 ? threads : omp_get_num_procs() + 1;
}

void SetRenderThreads(int threads) { gRenderThreads.store(threads > 0 ? threads : 0); }

// ReadCancelled is caught first, so a cancelled read sets the cancelled result and prints nothing.
void ReportingFailures(const std::function<void()>& work) {
  try {
    work();
  } catch (const ReadCancelled&) {
    SetResult(kResultCancelled);
  } catch (const std::bad_alloc&) {
    std::cout << "exception." << std::endl;
    SetResult(kResultOutOfMemory);
  } catch (...) {
    std::cout << "exception." << std::endl;
    SetResult(kResultFailed);
  }
}

void MapFullImage(const OrvMappingStage& stage, const ColourTables& colours, const ToneMapper& mapper, int threads,
                  RenderMonitor* shared, double from) {
  ReportingFailures([&] {
    if (!DocumentIsSupported()) {
      SetResult(kResultBadMode);
      return;
    }
    // The result is set to OK before rendering, so a later Cancel or failure can overwrite it.
    SetResult(kResultOk);

    const OrvRect32 rect = FilterRect();
    const TileGrid grid{rect.right - rect.left, rect.bottom - rect.top};
    const int total = grid.Count();
    TileRenderInputs inputs;
    inputs.pyramid = &stage.Levels();
    inputs.options = stage.Options();
    inputs.image = {grid.width, grid.height};
    inputs.mapper = mapper;
    inputs.colours = &colours;
    // A monitor is created only when the caller passes none, and only that one is finished at the
    // end; a shared monitor is left to its owner.
    std::unique_ptr<RenderMonitor> own = shared ? nullptr : MakeRenderMonitor();
    RenderMonitor* monitor = shared ? shared : own.get();

    std::atomic<int> next{0};
    // The counter also counts tiles that threw, so the watcher loop still ends.
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    if (threads <= 0) threads = RenderThreads();

    auto renderTile = [&](int index) {
      const int x = grid.TileX(index), y = grid.TileY(index);
      try {
        ProcessTile(inputs, {x, y}, {grid.TileWidth(x), grid.TileHeight(y)});
      } catch (...) {
#pragma omp critical(orv_render_failure)
        // Only the first exception is kept; the named critical section serialises access to
        // `failure`.
        if (!failure) failure = std::current_exception();
        stop.store(true);
      }
      done.fetch_add(1);
    };
    // Progress runs from `from` to 1. For example, with from = 0.25 and 50 of 100 tiles done: 0.25
    // + 0.75 × 0.5 = 0.625. max(total, 1) avoids a division by zero for an empty grid.
    auto report = [&] { monitor->Report(from + (1.0 - from) * done.load() / std::max(total, 1)); };
    auto cancel = [&] {
      SetResult(kResultCancelled);
      stop.store(true);
    };

#pragma omp parallel num_threads(threads) shared(next, done, stop, failure, inputs, monitor, report)
    {
      // OpenMP may grant fewer threads than asked for (a loaded machine, a
      // thread limit, a caller's own parallel region): with a team of one the
      // host's thread renders and watches between tiles; otherwise it only
      // watches progress and Cancel while the others render.
      const bool alone = omp_get_num_threads() == 1;
      if (omp_get_thread_num() == 0 && !alone) {
        while (done.load() < total && !stop.load()) {
          report();
          if (monitor->WaitForCancel(RenderMonitor::kWatchInterval)) cancel();
        }
      } else {
        // fetch_add gives each index to exactly one thread. After a stop, unclaimed tiles stay
        // unrendered.
        for (int index = next.fetch_add(1); index < total && !stop.load(); index = next.fetch_add(1)) {
          renderTile(index);
          if (alone) {
            report();
            if (monitor->WaitForCancel(0.0)) cancel();
          }
        }
      }
    }

    if (own) own->Finish();
    // An exception cannot leave an OpenMP region, so it is carried out here and rethrown for
    // ReportingFailures to map to a result.
    if (failure) std::rethrow_exception(failure);
  });
}

}  // namespace orv
