#pragma once
// The final render: the filter rectangle in 300 × 300 tiles on (processors + 1)
// threads, while the host's thread watches progress and Cancel.
#include <functional>

#include "mapping/ColourTables.h"
#include "mapping/TileGrid.h"
#include "mapping/ToneMapper.h"

class OrvMappingStage;

namespace orv {

class RenderMonitor;

/// True for documents the filter works on; otherwise says why on stderr.
bool DocumentIsSupported();

/// Renders every tile of the filter rectangle from the source pyramid of
/// `stage` with `mapper`, written through the output tables of `colours`, on
/// `threads` threads (0: RenderThreads()), while the host's thread shows
/// progress and watches Cancel. The output does not depend on the number of
/// threads, nor on how many OpenMP actually grants. Failures end up in the
/// host's result word. The tiles fill the bar of `monitor` from `from` to the
/// end; without one, a monitor of their own shows them.
void MapFullImage(const OrvMappingStage& stage, const ColourTables& colours, const ToneMapper& mapper, int threads = 0,
                  RenderMonitor* monitor = nullptr, double from = 0.0);

/// Runs `work`; a failure it throws becomes the host's result word (out of
/// memory, or failed) instead of leaving the plug-in.
void ReportingFailures(const std::function<void()>& work);

/// The thread count of renders that name none: processors + 1 unless set;
/// setting 0 restores that.
int RenderThreads();
void SetRenderThreads(int threads);

}  // namespace orv
