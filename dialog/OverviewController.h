#pragma once
// Keeping the two images of the main dialog up to date: the overview, which
// covers the whole image at a reduced size in the navigator and fixes the
// image-wide statistics the final render relies on, and the preview of the
// visible region of the zoomable canvas. Every operation runs on the toolkit's
// thread; the preview's block loops fork and join inside, and only the
// refinement of a quick preview (dialog/PreviewRefinement.h) runs on a thread
// of its own, handing its picture over through a timeout.
#include <functional>

#include "dialog/PreviewBlocks.h"

class OrvRunContext;

namespace orv {

// The geometry, as plain functions.

/// The pyramid level k (halvings) a scale s is computed at, and the residual
/// factor m = s / 2^k left to the canvas. k never exceeds `deepest`, the
/// number of halvings the pyramid has, and is 0 for scales below 1.
struct PreviewLevel {
  int halvings = 0;
  double residual = 1.0;
};
PreviewLevel PreviewLevelFor(double scale, int deepest);

/// The percentage shown for scale s: ⌊100 / s + 0.5⌋.
int ScalePercent(double scale);

// The operations of the run context.

/// Reads the source at full resolution into the stage, hands the statistics
/// to the panels, then reads the overview's and the preview's source colours.
/// `watch` follows the full-resolution read (see ReadChannelLevel).
void ReadSource(OrvRunContext& context, const std::function<bool(double done)>& watch = {});
void ChooseOverviewSize(OrvRunContext& context);
void ChoosePreviewRegion(OrvRunContext& context);
/// The active operator over the whole overview with the overview flag.
void AnalyseOverview(OrvRunContext& context);
/// Post-processes the overview into the navigator image.
void RenderOverview(OrvRunContext& context);
/// The active operator over the preview region, in blocks on every processor,
/// with `finerLevels` of the levels finer than the region's (PreviewBlocks.h).
/// Drops a refinement in flight: its picture would be older.
void MapPreview(OrvRunContext& context, int finerLevels = kEveryFinerLevel);
/// The preview region mapped after a view change. Where the faithful picture
/// takes long (the Compressor far from 1:1), a quick one is mapped and the
/// faithful one follows from another thread and replaces it when ready.
void MapPreviewQuickThenFaithful(OrvRunContext& context);
/// Waits for a refinement in flight and shows it (tests and benchmarks).
void FinishPreview(OrvRunContext& context);
/// Drops a refinement in flight and stops looking for it (the end of the run).
void StopPreviewRefinement(OrvRunContext& context);
/// Regions whose finest level holds more samples than kFaithfulAtOnce are
/// mapped quick first, with at most kQuickSamples on the finest level kept.
constexpr long long kFaithfulAtOnce = 2'500'000;
constexpr long long kQuickSamples = 1'600'000;
/// How often the toolkit's thread looks for a finished refinement.
constexpr double kRefinementPollSeconds = 0.02;
/// Post-processes the preview region and scales it into the display image.
void RenderPreview(OrvRunContext& context);
void RecomputeAll(OrvRunContext& context);
/// A post-processing edit: overview and preview rendered again, the operator not run.
void RenderPostProcessing(OrvRunContext& context);
void UpdateScaleDisplay(OrvRunContext& context);
/// The scale at which the whole picture fits the preview (magnifying a small one).
void Fit(OrvRunContext& context);
/// Acts only when the user let go (mouse release, key, wheel); moves the canvas
/// to the navigator frame and recomputes the preview region.
void ViewChange(OrvRunContext& context);
/// A scroll bar is being dragged: the preview follows at the pace the machine
/// holds, a refresh at most every kDragRefreshSeconds after the last one ended.
void FollowScrollDrag(OrvRunContext& context);
/// Drops a refresh FollowScrollDrag left pending (the release or the end of the run).
void CancelScrollDrag(OrvRunContext& context);
constexpr double kDragRefreshSeconds = 0.1;
/// The canvas's size changed; waits while the window frame is being dragged.
void PreviewResized(OrvRunContext& context);
/// The canvas zoomed by itself (keys, wheel): the scale slider and display follow.
void FollowCanvasZoom(OrvRunContext& context, double zoom);
/// The navigator frame shown on the part of the picture the preview shows.
void SyncNavigatorFrame(OrvRunContext& context);
/// The final render of what the dialog shows, with the operators as the
/// previews ran them.
void RenderFinal(OrvRunContext& context, int threads = 0);
/// A page's "Auto": the active operator's parameters and saturation chosen for
/// the picture (its noise held down), then its levels, shown in the panel and
/// computed.
void ApplyWholeAuto(OrvRunContext& context);
/// The Defaults button.
void ResetToDefaults(OrvRunContext& context);

}  // namespace orv
