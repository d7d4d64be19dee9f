/*
 * Keeps the dialog's two images current through a fixed pipeline. The source is read into the
 * stage and its region pyramids, and the active operator maps the overview or the preview region
 * to log2 output. The active panel's curve table then post-processes that output into the
 * navigator image or the display image. The preview region follows the scale slider and the canvas
 * scroll: the scale splits into pyramid halvings and a residual factor, which nearest-neighbour
 * sampling applies. All state lives in the run context, and a background refinement is dropped
 * whenever the region it was mapping changes.
 */
#include "dialog/OverviewController.h"

#include <FL/Fl.H>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "dialog/Guarded.h"
#include "dialog/OrvRunContext.h"
#include "dialog/PreviewBlocks.h"
#include "host/PixelTransfer.h"
#include "host/TileRender.h"
#include "mapping/PostProcessing.h"
#include "mapping/Pyramid.h"
#include "mapping/ToneMapper.h"
#include "preview/ZoomSteps.h"
#include "render/RenderPlan.h"

namespace orv {
namespace {

// The wait cursor while the operator runs, on a shown window only.
class WaitCursor {
 public:
  // Only a shown window gets the cursor, and Fl::flush makes it appear before the blocking work
  // starts. The destructor restores the cursor also when that work throws.
  explicit WaitCursor(OrvRunContext& context) : window_(context.window->shown() ? context.window : nullptr) {
    if (!window_) return;
    window_->cursor(FL_CURSOR_WAIT, FL_BLACK, FL_WHITE);
    Fl::flush();
  }
  ~WaitCursor() {
    if (window_) window_->cursor(FL_CURSOR_DEFAULT);
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  Fl_Window* window_;
};

template <class Image>
void ResizeIfNeeded(Image& image, int width, int height) {
  if (image.width() != width || image.height() != height) image.resize(width, height);
}

// Rounds up at each halving: 1001 halved twice gives 501, then 251.
int HalveUp(int n, int times) {
  for (int i = 0; i < times; ++i) n = (n + 1) / 2;
  return n;
}

// Skipped when the region is empty, because ChoosePreviewRegion has then cleared the preview
// levels.
void ReadPreviewSource(OrvRunContext& context) {
  if (context.previewSource.width() > 0 && context.previewSource.height() > 0 && !context.previewLevels.empty())
    ReadLevelRegion(context.previewLevels, context.previewSource);
}

// Display pixel p of the virtual image shows level pixel ⌊p × m⌋ (m the residual factor).
int LevelPixel(long long display, double m) {
  // The nudge keeps products such as 3 × (1/3) from landing a hair below the whole number.
  return static_cast<int>(std::floor(static_cast<double>(display) * m + 1e-9));
}

// The level pixels that `visible` display pixels from `scroll` on show.
struct Span {
  int origin = 0;
  int size = 0;
};
// Both ends are clamped into the level, and last never comes before first. Worked: with m = 1.5,
// scroll 10 and 4 visible pixels on a 100-pixel level, first is ⌊15⌋ = 15 and last is ⌊19.5⌋ = 19,
// so the origin is 15 and the size 5.
Span ShownSpan(double m, int scroll, int visible, int levelSize) {
  if (visible <= 0 || levelSize <= 0) return {};
  const int first = std::clamp(LevelPixel(scroll, m), 0, levelSize - 1);
  const int last = std::clamp(LevelPixel(static_cast<long long>(scroll) + visible - 1, m), first, levelSize - 1);
  return {first, last - first + 1};
}

PreviewRegion PreviewPlace(const OrvRunContext& context) {
  return {context.previewLevelSize, context.previewOrigin, context.previewSize};
}

// The preview region again, from the source up, after the view moved.
void RecomputePreview(OrvRunContext& context) {
  ChoosePreviewRegion(context);
  // The region is recorded in the context even when the context is not ready, and later maps read
  // it from there.
  if (!context.Ready()) return;
  ReadPreviewSource(context);
  MapPreviewQuickThenFaithful(context);
  RenderPreview(context);
  context.preview->redraw();
}

// Whether the user is still holding or moving the pointer: expensive work
// waits for the release.
bool UserStillMoving() {
  switch (Fl::event()) {
    case FL_PUSH:
    case FL_DRAG:
    case FL_MOVE:
    case FL_ENTER:
      return true;
  }
  // Any other event, such as a release, a key or the wheel, lets the work go on.
  return false;
}

}  // namespace

PreviewLevel PreviewLevelFor(double scale, int deepest) {
  // A zero, negative, NaN or infinite scale is taken as 1. Scale 6 gives k = ⌊log2 6⌋ = 2 and
  // residual 1.5; with deepest 1 it gives k = 1 and residual 3; scale 0.5 gives k = 0 and residual
  // 0.5.
  if (!(scale > 0.0) || !std::isfinite(scale)) scale = 1.0;
  // Below 1 the canvas magnifies level 0; above the pyramid's depth the
  // coarsest level is shrunk further by the canvas.
  const int k = std::clamp(static_cast<int>(std::floor(std::log2(scale))), 0, std::max(0, deepest));
  return {k, scale / std::ldexp(1.0, k)};
}

// Scale 3 shows ⌊33.33 + 0.5⌋ = 33; scale 0.5 shows 200.
int ScalePercent(double scale) { return static_cast<int>(std::floor(100.0 / scale + 0.5)); }

void ReadSource(OrvRunContext& context, const std::function<bool(double done)>& watch) {
  if (!context.Ready()) return;
  OrvMappingStage& stage = context.stage;
  // Nothing is read when the stage has no pyramid or its finest level is empty.
  if (stage.Levels().empty() || stage.FinestLevel().Empty()) return;
  ReadChannelLevel(stage, watch);
  OrvellineUI& operators = context.Operators();
  // The statistics and the Compressor's level count are taken after the full-resolution read has
  // filled the stage.
  operators.SetSourceStatistics(stage.Statistics());
  operators.Compressor().SetLevelCount(static_cast<std::uint8_t>(stage.Levels().size()));
  if (context.overviewSource.width() > 0 && !context.overviewLevels.empty())
    ReadLevelRegion(context.overviewLevels, context.overviewSource);
  ReadPreviewSource(context);
}

void ChooseOverviewSize(OrvRunContext& context) {
  // The navigator shows the overview; its size takes no part in the numbers.
  const GridSize size = OverviewGrid({context.Width(), context.Height()}, kOverviewLimit);
  // Output and source are resized together here, so RenderOverview finds them the same size.
  if (context.overviewOutput.width() != size.width || context.overviewOutput.height() != size.height) {
    context.overviewOutput.resize(size.width, size.height);
    context.overviewSource.resize(size.width, size.height);
  }
  if (context.navigatorImage.Basic().Width() != size.width || context.navigatorImage.Basic().Height() != size.height)
    context.navigatorImage.Resize(size.width, size.height);
  context.navigator->SetImage(context.navigatorImage);
  // The overview region is the whole level at the overview's size, from origin (0, 0); an empty
  // size clears its levels instead.
  if (size.width > 0 && size.height > 0)
    context.stage.PrepareRegion(context.overviewLevels, {size.width, size.height}, {0, 0}, {size.width, size.height});
  else
    context.overviewLevels.clear();
}

void ChoosePreviewRegion(OrvRunContext& context) {
  const OrvPSImageScroll& canvas = *context.preview;
  const int visibleWidth = std::max(0, canvas.VisibleWidth()), visibleHeight = std::max(0, canvas.VisibleHeight());
  ResizeIfNeeded(context.previewVisible, visibleWidth, visibleHeight);

  // The pyramid's depth in halvings; a stage without levels counts as 0.
  const int deepest = std::max(0, static_cast<int>(context.stage.Levels().size()) - 1);
  const PreviewLevel level = PreviewLevelFor(context.scaleSlider->value(), deepest);
  const int levelWidth = HalveUp(context.Width(), level.halvings);
  const int levelHeight = HalveUp(context.Height(), level.halvings);
  const double m = level.residual;
  // A negative scroll position is taken as 0.
  const GridPoint scroll{std::max(0, canvas.ScrollX()), std::max(0, canvas.ScrollY())};
  const Span columns = ShownSpan(m, scroll.x, visibleWidth, levelWidth);
  const Span rows = ShownSpan(m, scroll.y, visibleHeight, levelHeight);
  const int regionWidth = columns.size, regionHeight = rows.size;
  const int originX = columns.origin, originY = rows.origin;

  // A refinement in flight is for the old region.
  context.refinement.Drop();
  // PreviewPlace, RenderPreview and the refinement read these fields later, so they are set before
  // any mapping.
  context.previewHalvings = level.halvings;
  context.previewResidual = m;
  context.previewScroll = scroll;
  context.previewLevelSize = {levelWidth, levelHeight};
  context.previewOrigin = {originX, originY};
  context.previewSize = {regionWidth, regionHeight};
  // A region without pixels (a canvas too small to show any) computes nothing.
  if (regionWidth > 0 && regionHeight > 0)
    context.stage.PrepareRegion(context.previewLevels, context.previewLevelSize, context.previewOrigin,
                                context.previewSize);
  else
    context.previewLevels.clear();
  // Source and output keep the region's size; RenderPreview shows nothing when the two differ.
  ResizeIfNeeded(context.previewSource, regionWidth, regionHeight);
  ResizeIfNeeded(context.previewOutput, regionWidth, regionHeight);
}

void AnalyseOverview(OrvRunContext& context) {
  vigra::BasicImage<float>& output = context.overviewOutput;
  if (output.width() == 0 || output.height() == 0 || context.stage.Levels().empty()) return;
  WaitCursor wait(context);
  const OrvMappingStage& stage = context.stage;
  const OrvMappingStage::Size size{static_cast<int>(output.width()), static_cast<int>(output.height())};
  // The overview levels are prepared and filled afresh on each run, from the stage's current
  // levels.
  stage.PrepareRegion(context.overviewLevels, size, {0, 0}, size);
  stage.FillRegion(context.overviewLevels);
  compressorMappingUI& compressor = context.Operators().Compressor();
  // Pole recomputation is on only during this overview run, and only for a nonzero border mode. It
  // is switched off again on both the normal and the exception path, so no other run inherits it.
  compressor.SetRecomputePoles(stage.BorderMode() != 0);
  try {
    context.Operators().ApplyActive(output, context.overviewLevels, true);
  } catch (...) {
    compressor.SetRecomputePoles(false);
    throw;
  }
  compressor.SetRecomputePoles(false);
}

void RenderOverview(OrvRunContext& context) {
  OrvMappingBase& panel = context.Operators().ActivePanel();
  // The curve table is rebuilt even when the navigator's size does not match and nothing is drawn.
  panel.RebuildCurveTable();
  const vigra::BasicImage<float>& output = context.overviewOutput;
  OrvBasicImage& navigator = context.navigatorImage.Basic();
  if (output.width() == 0 || output.height() == 0 || navigator.Width() != output.width() ||
      navigator.Height() != output.height())
    return;
  std::vector<std::array<uint8_t, 4>> row(static_cast<std::size_t>(output.width()));
  for (int j = 0; j < output.height(); ++j) {
    // MapToRGBE turns one row of log2 output and its source colours into four bytes per pixel,
    // which become the navigator pixels.
    MapToRGBE(*panel.CurveTable(), panel.Saturation(), &output(0, j), context.overviewSource[j][0].data(), row.data(),
              output.width(), context.stage.Statistics().lightFloor);
    for (int i = 0; i < output.width(); ++i)
      navigator.Pixels()(i, j) = OrvBasicImage::Pixel(row[i][0], row[i][1], row[i][2], row[i][3]);
  }
}

void MapPreview(OrvRunContext& context, int finerLevels) {
  context.refinement.Drop();
  vigra::BasicImage<float>& output = context.previewOutput;
  if (output.width() == 0 || output.height() == 0) return;
  WaitCursor wait(context);
  // The mapper is taken here, on the toolkit's thread: the blocks touch no widget.
  MapRegion(context.stage.Levels(), context.stage.Options(), context.Operators().Snapshot(), PreviewPlace(context),
            finerLevels, output);
}

namespace {

void PollRefinement(void* data) {
  OrvRunContext& context = *static_cast<OrvRunContext*>(data);
  Guarded("preview", [&] {
    // Take succeeds once the refinement has finished and its picture is in previewOutput. While
    // the refinement is still pending, the timeout re-arms itself; when neither holds, polling
    // stops.
    if (context.refinement.Take(context.previewOutput)) {
      RenderPreview(context);
      context.preview->redraw();
    } else if (context.refinement.Pending()) {
      Fl::repeat_timeout(kRefinementPollSeconds, PollRefinement, data);
    }
  });
}

}  // namespace

void MapPreviewQuickThenFaithful(OrvRunContext& context) {
  // These are the region's samples at its own level. Example: 500 × 400 = 200 000 at 3 halvings.
  // Only 1 finer level fits 2.5 million (the next would need 3.2 million), so the quick map keeps
  // 1 finer level (800 000 ≤ 1.6 million) and the refinement maps all of them.
  const long long samples = static_cast<long long>(context.previewSize.width) * context.previewSize.height;
  const int halvings = context.previewHalvings;
  ToneMapper mapper = context.Operators().Snapshot();
  // An operator that reads no finer levels, or a region whose finer levels all fit the budget, is
  // mapped once, with no refinement.
  if (!mapper.readsFinerLevels || FinerLevelsWithin(samples, halvings, kFaithfulAtOnce) == halvings) {
    MapPreview(context);
    return;
  }
  MapPreview(context, FinerLevelsWithin(samples, halvings, kQuickSamples));
  // The refinement gets the same mapper snapshot, so the quick and the faithful picture come from
  // the same parameters.
  context.refinement.Start(context.stage.Levels(), context.stage.Options(), std::move(mapper), PreviewPlace(context));
  // One poll timeout per context serves; an existing one is not added a second time.
  if (!Fl::has_timeout(PollRefinement, &context)) Fl::add_timeout(kRefinementPollSeconds, PollRefinement, &context);
}

void FinishPreview(OrvRunContext& context) {
  // Waiting and then polling directly takes the finished picture at once, rather than at the next
  // timeout.
  context.refinement.Wait();
  Fl::remove_timeout(PollRefinement, &context);
  PollRefinement(&context);
}

void StopPreviewRefinement(OrvRunContext& context) {
  Fl::remove_timeout(PollRefinement, &context);
  context.refinement.Drop();
}

void RenderPreview(OrvRunContext& context) {
  const vigra::BasicImage<float>& output = context.previewOutput;
  RgbImage& visible = context.previewVisible;
  // The last render left the previous display image here.
  ResizeIfNeeded(visible, std::max(0, context.preview->VisibleWidth()), std::max(0, context.preview->VisibleHeight()));
  // An empty output or visible area, or a source that no longer matches the output, empties the
  // display image.
  if (output.width() == 0 || output.height() == 0 || visible.width() == 0 || visible.height() == 0 ||
      context.previewSource.width() != output.width() || context.previewSource.height() != output.height()) {
    context.previewDisplay.resize(0, 0);
    return;
  }
  const OrvMappingBase& panel = context.Operators().ActivePanel();
  const std::shared_ptr<const TH1D> table = panel.SharedCurveTable();
  const double saturation = panel.Saturation();
  RgbImage region(output.width(), output.height());
  // Post-processing runs in blocks, each block row through MapToOutput. The shared_ptr holds the
  // panel's curve table for the whole loop.
  ForEachBlock(output.width(), output.height(), [&](int x, int y, int w, int h) {
    for (int j = y; j < y + h; ++j)
      MapToOutput(*table, saturation, &output(x, j), context.previewSource[j][x].data(), region[j][x].data(), w,
                  context.stage.Statistics().lightFloor);
  });
  // Nearest neighbour onto the visible size; the residual factor of the scale
  // lives here. Each display pixel takes the region pixel it lies on, so a
  // magnified picture shows whole pixels in their places.
  const int vw = visible.width(), vh = visible.height();
  const double m = context.previewResidual;
  // Display pixel scroll + i goes through the residual factor to a level pixel. Subtracting the
  // region's origin gives the region pixel, clamped into the region.
  const auto regionPixel = [m](int scroll, int i, int origin, int size) {
    return std::clamp(LevelPixel(scroll + i, m) - origin, 0, size - 1);
  };
  // The column lookups are computed once, because every row uses the same ones.
  std::vector<int> columns(static_cast<std::size_t>(vw));
  for (int i = 0; i < vw; ++i)
    columns[i] = regionPixel(context.previewScroll.x, i, context.previewOrigin.x, region.width());
  for (int j = 0; j < vh; ++j) {
    const vigra::RGBValue<float>* source =
        region[regionPixel(context.previewScroll.y, j, context.previewOrigin.y, region.height())];
    vigra::RGBValue<float>* target = visible[j];
    for (int i = 0; i < vw; ++i) target[i] = source[columns[i]];
  }
  // The new picture becomes the display image, and the old buffer stays in previewVisible for the
  // next render.
  std::swap(context.previewVisible, context.previewDisplay);
}

void RecomputeAll(OrvRunContext& context) {
  if (!context.Ready()) return;
  // The analysis comes first because the Compressor's tables, which the preview's snapshot shares,
  // are as the last overview left them.
  AnalyseOverview(context);
  MapPreview(context);
  RenderOverview(context);
  RenderPreview(context);
  context.navigator->redraw();
  context.preview->redraw();
}

void RenderPostProcessing(OrvRunContext& context) {
  if (!context.Ready()) return;
  // Only the renders run; the operator output from the last maps is reused.
  RenderOverview(context);
  RenderPreview(context);
  context.navigator->redraw();
  context.preview->redraw();
}

void UpdateScaleDisplay(OrvRunContext& context) {
  double scale = context.scaleSlider->value();
  // A bad slider value is also reset to 1 on the slider itself, so later readers see the same
  // scale.
  if (!(scale > 0.0) || !std::isfinite(scale)) {
    scale = 1.0;
    context.scaleSlider->value(scale);
  }
  context.scaleDisplay->value(ScalePercent(scale));
  OrvPSImageScroll& canvas = *context.preview;
  // The canvas zoom is the reciprocal of the scale: scale 2 shows the picture at zoom 0.5.
  canvas.SetZoom(1.0 / scale);
  if (context.Ready()) return;
  canvas.ScrollToX(0.5 - 0.5 * canvas.VisibleWidth() / canvas.VirtualWidth());
  canvas.ScrollToY(0.5 - 0.5 * canvas.VisibleHeight() / canvas.VirtualHeight());
  SyncNavigatorFrame(context);
}

void Fit(OrvRunContext& context) {
  const double f = ScaleOfZoom(context.preview->FitZoom());
  // A magnifying fit lies above the slider's top; its range stays.
  if (f >= 1.0) context.scaleSlider->maximum(f);
  context.scaleSlider->value(f);
  context.scaleSlider->redraw();
  UpdateScaleDisplay(context);
}

void ViewChange(OrvRunContext& context) {
  if (UserStillMoving()) return;
  OrvPSImageNavigator& navigator = *context.navigator;
  // The frame is clamped inside the picture: a frame 0.3 wide at x 0.8 moves to 0.7.
  const double x = std::clamp(navigator.FrameX(), 0.0, std::max(0.0, 1.0 - navigator.FrameWidth()));
  const double y = std::clamp(navigator.FrameY(), 0.0, std::max(0.0, 1.0 - navigator.FrameHeight()));
  context.preview->ScrollToX(x);
  context.preview->ScrollToY(y);
  RecomputePreview(context);
}

namespace {

void DragRefresh(void* context) {
  Guarded("view", [&] { RecomputePreview(*static_cast<OrvRunContext*>(context)); });
}

}  // namespace

void FollowScrollDrag(OrvRunContext& context) {
  // Only one refresh is pending at a time. DragRefresh does not re-arm itself, so the next drag
  // event schedules the following refresh.
  if (!Fl::has_timeout(DragRefresh, &context)) Fl::add_timeout(kDragRefreshSeconds, DragRefresh, &context);
}

void CancelScrollDrag(OrvRunContext& context) { Fl::remove_timeout(DragRefresh, &context); }

void PreviewResized(OrvRunContext& context) {
  if (context.window->LiveResizing()) return;
  RecomputePreview(context);
}

void FollowCanvasZoom(OrvRunContext& context, double zoom) {
  if (!(zoom > 0.0)) return;
  const double scale = ScaleOfZoom(zoom);
  // A scale within 1e-9 of the slider's value counts as unchanged, and nothing is updated.
  if (std::abs(scale - context.scaleSlider->value()) < 1e-9) return;
  // Zoomed out past the slider's end: the slider reaches that far, as after Fit.
  if (scale > context.scaleSlider->maximum()) context.scaleSlider->maximum(std::ceil(scale));
  context.scaleSlider->value(scale);
  UpdateScaleDisplay(context);
}

void SyncNavigatorFrame(OrvRunContext& context) {
  const OrvPSImageScroll& canvas = *context.preview;
  const double vw = canvas.VirtualWidth(), vh = canvas.VirtualHeight();
  OrvPSImageNavigator& navigator = *context.navigator;
  // The frame's position and size are the scroll offset and the visible size, as fractions of the
  // virtual size.
  navigator.SetFrame(canvas.ScrollX() / vw, canvas.ScrollY() / vh, canvas.VisibleWidth() / vw,
                     canvas.VisibleHeight() / vh);
  navigator.ShowFrame();
}

void RenderFinal(OrvRunContext& context, int threads) {
  // The snapshot is taken here, on the toolkit's thread, as the previews take theirs.
  MapFullImage(context.Stage(), context.Colours(), context.Operators().Snapshot(), threads);
}

void ApplyWholeAuto(OrvRunContext& context) {
  if (!context.Ready()) return;
  OrvellineUI& operators = context.Operators();
  RenderParameters current = operators.ActiveParameters();
  // The stage's pyramid options go into the request, so ResolveAuto chooses for the pyramid
  // actually built.
  current.pyramid = context.stage.Options();
  current.autoOperator = true;
  const RenderParameters chosen =
      ResolveAuto(current, context.stage.Levels(), context.stage.Statistics(), {context.Width(), context.Height()});
  operators.ShowParameters(chosen);
  // The levels are chosen from the overview the chosen parameters give.
  AnalyseOverview(context);
  // Auto levels run only after the overview has been analysed with the chosen parameters.
  if (chosen.autoLevels) operators.ActivePanel().ApplyAutoLevels();
  RecomputeAll(context);
}

void ResetToDefaults(OrvRunContext& context) {
  // The ready flag is cleared while the defaults apply and the region is chosen. It is set again
  // before the source is read and everything is recomputed.
  context.ready = 0;
  context.ApplyDefaults();
  ChoosePreviewRegion(context);
  context.ready = 1;
  ReadSource(context);
  RecomputeAll(context);
}

}  // namespace orv
