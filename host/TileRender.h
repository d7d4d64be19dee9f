#pragma once
// The final render: the filter rectangle in 300 × 300 tiles on (processors + 1)
// threads, while the host's thread watches progress and Cancel.
#include "mapping/TileGrid.h"

class OrvRunContext;

namespace orv {

/// True for documents the filter works on; otherwise says why on stderr.
bool DocumentIsSupported();

/// Renders every tile of the filter rectangle with the given context, or with a
/// context of its own built from the stored settings when none is given, on
/// `threads` threads (0: RenderThreads()). The output does not depend on the
/// number of threads, nor on how many OpenMP actually grants.
void MapFullImage(OrvRunContext* context, int threads = 0);

/// The thread count of renders that name none: processors + 1 unless set;
/// setting 0 restores that.
int RenderThreads();
void SetRenderThreads(int threads);

}  // namespace orv
