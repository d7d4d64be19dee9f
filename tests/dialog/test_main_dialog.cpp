// The main dialog's run context in-process: its widget tree, what each user
// action recomputes, the preview geometry, and the documents and views that
// must not break it.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Scroll.H>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "DialogSession.h"
#include "FltkEvents.h"
#include "dialog/EditHistory.h"
#include "files/ImageFiles.h"
#include "files/SampleScene.h"
#include "host/LinkedPlugin.h"
#include "mapping/Pyramid.h"
#include "platform/Display.h"
#include "preview/CanvasEvents.h"
#include "preview/ZoomSteps.h"

namespace {

using orv::test::DialogSession;

// Compares size first, so images of different sizes never reach std::equal, which would read past
// the shorter one.
template <class Image>
bool Same(const Image& a, const Image& b) {
  return a.width() == b.width() && a.height() == b.height() && std::equal(a.begin(), a.end(), b.begin());
}

TEST(PreviewGeometry, ScalesLevelsPercentagesAndFit) {
  // The percentage is 100 / s rounded to the nearest integer, halves up: s = 3 gives 33.3 → 33, s
  // = 6 gives 16.7 → 17, s = 8 gives 12.5 → 13.
  const int percent[10] = {100, 50, 33, 25, 20, 17, 14, 13, 11, 10};
  for (int s = 1; s <= 10; ++s) EXPECT_EQ(orv::ScalePercent(s), percent[s - 1]) << s;

  // A scale splits into whole halvings of the pyramid and a leftover factor, with scale =
  // 2^halvings × residual as long as the pyramid is deep enough. For example 3 = 2 × 1.5, and 1000
  // with only 3 levels stays at 3 halvings, leaving 1000 / 8 = 125 for the canvas.
  struct Case {
    double scale;
    int deepest, halvings;
    double residual;
  } levels[] = {
      {1, 8, 0, 1.0},      // full resolution, m = 1
      {3, 8, 1, 1.5},      // one halving, m = 1.5
      {8, 8, 3, 1.0},      //
      {1000, 3, 3, 125},   // beyond the pyramid: its coarsest level, shrunk by the canvas
      {0.25, 8, 0, 0.25},  // below 1: level 0 magnified
      {0, 8, 0, 1.0},      // nonsense scales count as 1
  };
  for (const Case& c : levels) {
    const orv::PreviewLevel level = orv::PreviewLevelFor(c.scale, c.deepest);
    EXPECT_EQ(level.halvings, c.halvings) << c.scale;
    EXPECT_DOUBLE_EQ(level.residual, c.residual) << c.scale;
  }

  // The overview keeps the picture's aspect ratio, 188 / 125 ≈ 6000 / 4000 = 1.5, and a 4 × 4
  // picture keeps its width of 4 instead of being enlarged.
  const orv::GridSize overview = orv::OverviewGrid({6000, 4000}, orv::kOverviewLimit);
  EXPECT_EQ(overview.width, 188);
  EXPECT_EQ(overview.height, 125);
  EXPECT_EQ(orv::OverviewGrid({4, 4}, orv::kOverviewLimit).width, 4);
}

class MainDialog : public DialogSession {};

// Runs without showing the window: it checks only the tree that Open built, with its texts, its
// sizes and the start state of each control.
TEST_F(MainDialog, TheWindowHoldsTheTreeWithItsTextsAndStartsOnTheCompressorTab) {
  Open(PatternDocument(120, 80, 32));
  OrvRunContext& c = *context;
  EXPECT_STREQ(c.window->label(), "Orvelline Plug-In 3.0.1");
  EXPECT_EQ(c.window->w(), 1000);
  EXPECT_EQ(c.window->h(), 665);
  for (auto [widget, label] : {std::pair<Fl_Widget*, const char*>{c.okButton, "OK"},
                               {c.cancelButton, "Cancel"},
                               {c.defaultsButton, "Defaults"},
                               {c.loadToggle, "Load"},
                               {c.fitButton, "Fit"}}) {
    EXPECT_STREQ(widget->label(), label);
    ASSERT_NE(widget->tooltip(), nullptr) << label;
  }
  EXPECT_EQ(c.loadToggle->value(), 1);
  EXPECT_EQ(c.scaleDisplay->value(), 100);
  OrvellineUI& tabs = c.Operators();
  EXPECT_EQ(tabs.ActiveIndex(), OrvellineUI::kCompressor);
  EXPECT_TRUE(tabs.Compressor().visible());
  EXPECT_FALSE(tabs.Simplex().visible());
  const char* names[3] = {"Simplex", "Receptor", "Compressor"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(tabs.Tab(i)->label(), names[i]);
    EXPECT_NE(tabs.Tab(i)->tooltip(), nullptr);
  }
  EXPECT_EQ(tabs.x(), 5);
  EXPECT_EQ(tabs.w(), 330);
  // Every parameter column can be scrolled to its end inside the tab group.
  for (OrvMappingBase* panel :
       {static_cast<OrvMappingBase*>(&tabs.Simplex()), static_cast<OrvMappingBase*>(&tabs.Receptor()),
        static_cast<OrvMappingBase*>(&tabs.Compressor())}) {
    // parameterArea belongs to each concrete panel type, so the base pointer is compared against
    // each panel to reach the right member.
    Fl_Scroll* area = panel == &tabs.Simplex()    ? tabs.Simplex().parameterArea
                      : panel == &tabs.Receptor() ? tabs.Receptor().parameterArea
                                                  : tabs.Compressor().parameterArea;
    // Each column has to lie inside the tab group, or its lower end could not be scrolled into
    // view.
    EXPECT_LE(area->y() + area->h(), tabs.y() + tabs.h());
    EXPECT_GE(area->x(), tabs.x());
    EXPECT_LE(area->x() + area->w(), tabs.x() + tabs.w());
  }
}

TEST_F(MainDialog, SwitchingTabsRecomputesWithTheNewlySelectedOperator) {
  Open(PatternDocument(300, 200, 32));
  OrvellineUI& tabs = context->Operators();
  const vigra::BasicImage<float> before = context->overviewOutput;
  const orv::RgbImage previewBefore = context->previewDisplay;
  // value() only selects the tab; do_callback() delivers the change to the dialog the way a click
  // does.
  tabs.Tabs()->value(tabs.Tab(OrvellineUI::kReceptor));
  tabs.Tabs()->do_callback();
  EXPECT_EQ(tabs.ActiveIndex(), OrvellineUI::kReceptor);
  EXPECT_TRUE(tabs.Receptor().visible());
  EXPECT_FALSE(tabs.Compressor().visible());
  EXPECT_FALSE(Same(before, context->overviewOutput)) << "the overview was computed again with the Receptor";
  EXPECT_FALSE(Same(previewBefore, context->previewDisplay)) << "and the preview";
}

TEST_F(MainDialog, APostProcessingEditRendersAgainWithoutRunningTheOperator) {
  Open(PatternDocument(300, 200, 32));
  // Marks the operator's output: a re-run would overwrite it.
  context->previewOutput.init(-3.0f);
  context->overviewOutput.init(-3.0f);
  // The explicit emit of mappingChanged is what carries the new saturation to the context.
  context->Operators().ActivePanel().SetSaturation(0.5);
  context->Operators().ActivePanel().mappingChanged.emit();
  // ASSERT stops at the first overwritten pixel instead of reporting thousands of failures.
  for (auto it = context->previewOutput.begin(); it != context->previewOutput.end(); ++it) ASSERT_EQ(*it, -3.0f);
  for (auto it = context->overviewOutput.begin(); it != context->overviewOutput.end(); ++it) ASSERT_EQ(*it, -3.0f);
  // …and the display shows the marked output: one grey level everywhere the source is grey.
  const auto first = context->previewDisplay(0, 0);
  // A display that is not black proves post-processing still ran on the marked output.
  EXPECT_GT(first[0] + first[1] + first[2], 0.0f);
}

// Far from 1:1 the Compressor's faithful preview of a large picture takes
// long: a quick picture shows at once, the faithful one replaces it when ready
// (equal to mapping the region at once), and one for a view already left never
// lands. Near 1:1, and for operators that read no finer level, there is
// nothing to refine.
TEST_F(MainDialog, FarFromOneToOneTheCompressorShowsAQuickPictureThenTheFaithfulOne) {
  // A 3000 × 2000 scene is large enough that a 1:4 view leaves a refinement pending.
  Open(orvhost::ToDocument(orvhost::MakeSampleScene(3000, 2000), 32));
  // Moves the view as a user would: slider, percentage, then the navigator frame at its current
  // size, followed by one ViewChange.
  const auto view = [&](double scale, double fx, double fy) {
    context->scaleSlider->value(scale);
    orv::UpdateScaleDisplay(*context);
    context->navigator->SetFrame(fx, fy, context->navigator->FrameWidth(), context->navigator->FrameHeight());
    orv::ViewChange(*context);
  };
  ASSERT_EQ(context->Operators().ActiveIndex(), OrvellineUI::kCompressor);
  view(4, 0.1, 0.1);
  ASSERT_TRUE(context->refinement.Pending())
      << "a region of " << context->previewSize.width << " x " << context->previewSize.height << " at 1:4";
  const orv::RgbImage quick = context->previewDisplay;
  // FinishPreview completes the pending refinement at once, so the faithful picture can be read
  // without waiting for it.
  orv::FinishPreview(*context);
  EXPECT_FALSE(context->refinement.Pending());
  const orv::RgbImage refined = context->previewDisplay;
  // Maps and renders the same region directly, to compare against what the refinement delivered.
  orv::MapPreview(*context);
  orv::RenderPreview(*context);
  EXPECT_TRUE(Same(refined, context->previewDisplay)) << "the refined picture is the faithful one";
  EXPECT_FALSE(Same(quick, refined)) << "the quick one only approximates it";

  // Leaving for another frame and coming back before finishing: only the refinement of the last
  // view may land, so the picture must equal the earlier refined one.
  view(4, 0.5, 0.4);
  view(4, 0.1, 0.1);
  orv::FinishPreview(*context);
  EXPECT_TRUE(Same(refined, context->previewDisplay)) << "the view left at once did not land";

  view(1, 0.1, 0.1);
  EXPECT_FALSE(context->refinement.Pending()) << "1:1 is faithful at once";
  // The Receptor is selected and recomputed first, so the 1:4 view that follows is computed with
  // it.
  context->Operators().SelectOperator(OrvellineUI::kReceptor);
  orv::RecomputeAll(*context);
  view(4, 0.1, 0.1);
  EXPECT_FALSE(context->refinement.Pending()) << "the Receptor reads no finer level";
}

TEST_F(MainDialog, DraggingTheScaleSliderOnlyUpdatesThePercentageUntilTheRelease) {
  Open(PatternDocument(2000, 1500, 32));
  const OrvMappingStage::Size levelBefore = context->previewLevelSize;
  context->scaleSlider->value(4);
  // The slider callback reads the current event type, so setting it here stands in for a drag. It
  // is reset to 0 afterwards so later callbacks do not see a stale event.
  Fl::e_number = FL_DRAG;
  context->scaleSlider->do_callback();
  EXPECT_EQ(context->scaleDisplay->value(), 25);
  EXPECT_EQ(context->previewLevelSize.width, levelBefore.width) << "nothing recomputed while dragging";
  Fl::e_number = FL_RELEASE;
  context->scaleSlider->do_callback();
  Fl::e_number = 0;
  // Scale 4 is two halvings: 2000 / 4 = 500 and 1500 / 4 = 375.
  EXPECT_EQ(context->previewLevelSize.width, 500) << "two halvings on the release";
  EXPECT_EQ(context->previewLevelSize.height, 375);
}

TEST_F(MainDialog, ZoomingTheCanvasWithItsKeysMovesTheScaleAlong) {
  Open(PatternDocument(2000, 1500, 32));
  // The slider holds the inverse of the canvas zoom: zoom 0.5 gives scale 2 and 50 %, and zoom
  // 1.25 gives scale 0.8 and 125 %.
  context->preview->SetZoom(0.5);  // what "-" … does, as the canvas reports it
  EXPECT_DOUBLE_EQ(context->scaleSlider->value(), 2.0);
  EXPECT_EQ(context->scaleDisplay->value(), 50);
  context->preview->SetZoom(1.25);
  EXPECT_DOUBLE_EQ(context->scaleSlider->value(), 0.8);
  EXPECT_EQ(context->scaleDisplay->value(), 125);
  orv::PreviewResized(*context);
  // At scale 0.8 each visible pixel covers 0.8 source pixels, so a 651 pixel wide view spans about
  // 521 source pixels.
  EXPECT_EQ(context->previewLevelSize.width, 2000) << "magnified views come from the full resolution";
  EXPECT_NEAR(context->previewSize.width, 0.8 * context->preview->VisibleWidth(), 1.0)
      << "the source pixels the visible part shows";
}

// The Receptor's brightness and the tab choice are changed first, so Defaults has something to
// undo on both.
TEST_F(MainDialog, DefaultsResetsTheOperatorsAndSelectsTheCompressor) {
  Open(PatternDocument(200, 100, 32));
  OrvellineUI& tabs = context->Operators();
  tabs.Receptor().brightnessControl->value(9.0);
  tabs.SelectOperator(OrvellineUI::kSimplex);
  context->defaultsButton->do_callback();
  EXPECT_EQ(tabs.ActiveIndex(), OrvellineUI::kCompressor);
  EXPECT_DOUBLE_EQ(tabs.Receptor().brightnessControl->value(), 5.0);
  EXPECT_TRUE(context->Ready());
}

// Documents and views at the edges: tiny images, a scale far beyond the
// pyramid, a canvas too small to show a pixel, a frame far outside the image.
TEST_F(MainDialog, TinyDocumentsAndExtremeViewsNeitherCrashNorHang) {
  // Four sizes times three operators make twelve runs; each Open closes the previous session
  // first. Stderr is captured for each run and checked once the run ends.
  for (auto [w, h] : {std::pair{1, 1}, {2, 2}, {1, 7}, {5, 3}})
    for (int op : {OrvellineUI::kSimplex, OrvellineUI::kReceptor, OrvellineUI::kCompressor}) {
      SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + ", operator " + std::to_string(op));
      testing::internal::CaptureStderr();
      Open(PatternDocument(w, h, 32));
      context->Operators().SelectOperator(op);
      orv::RecomputeAll(*context);
      context->fitButton->do_callback();
      // A tiny picture fits only at the largest magnification, so Fit leaves the slider at 1 /
      // kMaxZoom.
      EXPECT_DOUBLE_EQ(context->scaleSlider->value(), 1.0 / orv::kMaxZoom) << "magnified as far as it goes";
      context->scaleSlider->value(1000);
      context->scaleSlider->do_callback();
      // The frame lies wholly outside the picture, and then a 3 × 3 canvas is asked for a
      // magnified view.
      context->navigator->SetFrame(5.0, -3.0, 0.1, 0.1);
      context->navigator->frameMoveDone.emit();
      context->preview->resize(context->preview->x(), context->preview->y(), 3, 3);
      context->scaleSlider->value(0.25);
      context->scaleSlider->do_callback();
      const orv::RgbImage& shown = context->previewDisplay;
      for (int j = 0; j < shown.height(); ++j)
        for (int i = 0; i < shown.width(); ++i)
          for (float v : shown(i, j)) ASSERT_TRUE(std::isfinite(v));
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no handler failed";
    }
}

// The preview driven through the toolkit's own event routing in the shown dialog.
class PreviewNavigation : public DialogSession {
 protected:
  // The OK button takes the focus because the dialog run leaves it there, so keys reach the
  // preview through the same routing a user's keys take.
  void OpenShown(orvhost::Document served) {
    Open(std::move(served));
    orv::test::ShowAwayFromPointer(*context->window);
    context->okButton->take_focus();  // as the dialog run leaves it
  }
  // The base SetUp runs first, so the input tables are reset even when the test is then skipped.
  void SetUp() override {
    DialogSession::SetUp();
    if (!orv::DisplayAvailable()) GTEST_SKIP() << "needs a display";
  }

  Fl_Window& Window() { return *context->window; }
  OrvPSImageScroll& Canvas() { return *context->preview; }
  // A window position at fractions (u, v) of the preview's drawing rectangle.
  int PreviewX(double u) { return Canvas().DrawX() + static_cast<int>(u * (Canvas().DrawWidth() - 1)); }
  int PreviewY(double v) { return Canvas().DrawY() + static_cast<int>(v * (Canvas().DrawHeight() - 1)); }
  // Returns what the window's handler returned, 1 when the wheel turn was used; the horizontal
  // step is always 0.
  int Wheel(double u, double v, int dy, int state = 0) {
    return orv::test::SendWheel(Window(), PreviewX(u), PreviewY(v), 0, dy, state);
  }
  // The key is sent with the pointer at the preview's centre.
  int Key(int key, const char* text, int state = 0) {
    return orv::test::TypeKey(Window(), PreviewX(0.5), PreviewY(0.5), key, text, state);
  }
  // The scale slider moved and let go.
  void SetScale(double scale) {
    context->scaleSlider->value(scale);
    Fl::e_number = FL_RELEASE;
    context->scaleSlider->do_callback();
    Fl::e_number = 0;
  }
  // 0 means the Compressor's parameter column has not been scrolled.
  int PanelPosition() { return context->Operators().Compressor().parameterArea->yposition(); }

  // What the user sees agrees with the view: the slider and the percentage give the
  // canvas's zoom, the display image fills the visible part and is what a fresh
  // computation of that view gives, and the navigator frame outlines it.
  void ExpectViewShownEverywhere() {
    // After FinishPreview, the view is computed afresh with PreviewResized and compared with what
    // was shown. A difference means the preview belonged to some other view.
    OrvPSImageScroll& canvas = Canvas();
    EXPECT_DOUBLE_EQ(context->scaleSlider->value(), orv::ScaleOfZoom(canvas.Zoom()));
    EXPECT_EQ(context->scaleDisplay->value(), orv::ScalePercent(orv::ScaleOfZoom(canvas.Zoom())));
    ASSERT_GT(canvas.VisibleWidth(), 0);
    ASSERT_GT(canvas.VisibleHeight(), 0);
    EXPECT_EQ(context->previewDisplay.width(), canvas.VisibleWidth());
    EXPECT_EQ(context->previewDisplay.height(), canvas.VisibleHeight());
    // Far from 1:1 a quick picture may show first: the faithful ones are compared.
    orv::FinishPreview(*context);
    const orv::RgbImage shown = context->previewDisplay;
    orv::PreviewResized(*context);
    orv::FinishPreview(*context);
    EXPECT_TRUE(Same(shown, context->previewDisplay)) << "the preview was not computed for this view";
    ExpectFrameOnView();
  }
  void ExpectFrameOnView() {
    const OrvPSImageScroll& canvas = Canvas();
    const OrvPSImageNavigator& navigator = *context->navigator;
    // The frame is measured in fractions of the picture as the canvas draws it: ScrollX 500 of a
    // virtual width of 2000 puts it at 0.25.
    const double vw = canvas.VirtualWidth(), vh = canvas.VirtualHeight();
    // Drawing clamps the frame into the picture, which may move it by a rounding step.
    const double rounding = 1e-12;
    EXPECT_TRUE(navigator.FrameShown());
    EXPECT_NEAR(navigator.FrameX(), canvas.ScrollX() / vw, rounding);
    EXPECT_NEAR(navigator.FrameY(), canvas.ScrollY() / vh, rounding);
    EXPECT_NEAR(navigator.FrameWidth(), canvas.VisibleWidth() / vw, rounding);
    EXPECT_NEAR(navigator.FrameHeight(), canvas.VisibleHeight() / vh, rounding);
  }
};

// Turns start at 100 %; a turn of -1 zooms in and +1 zooms out. Zoom 2 and 1 compute at full
// width, while 0.5 and 1/3 use one halving (scale 3 = 2 × 1.5), hence width 1000.
TEST_F(PreviewNavigation, TheWheelZoomsAroundThePointerAndTheWholeDialogFollows) {
  OpenShown(PatternDocument(2000, 1500, 32));
  const struct {
    double u, v;
    int dy;
    double zoom;
    int levelWidth;  // the pyramid level the preview is computed at
  } turns[] = {
      {0.3, 0.6, -1, 2, 2000},      {0.8, 0.2, 1, 1, 2000},    {0.5, 0.5, 1, 0.5, 1000},
      {0.1, 0.9, 1, 1.0 / 3, 1000}, {0.5, 0.5, -1, 0.5, 1000},
  };
  for (const auto& t : turns) {
    SCOPED_TRACE(testing::Message() << "to " << t.zoom);
    const int x = PreviewX(t.u);
    // The picture fraction under the pointer is taken at the pixel centre (+0.5), before the turn.
    const double pictureX = (x - Canvas().DrawX() + Canvas().ScrollX() + 0.5) / Canvas().VirtualWidth();
    EXPECT_EQ(Wheel(t.u, t.v, t.dy), 1);
    EXPECT_DOUBLE_EQ(Canvas().Zoom(), t.zoom);
    EXPECT_EQ(context->previewLevelSize.width, t.levelWidth);
    ExpectViewShownEverywhere();
    // Unless the view reached an end of its range.
    if (Canvas().ScrollX() > 0 && Canvas().ScrollX() < Canvas().VirtualWidth() - Canvas().VisibleWidth()) {
      // Two virtual pixels of tolerance allow for rounding the new scroll position.
      EXPECT_NEAR((x - Canvas().DrawX() + Canvas().ScrollX() + 0.5) / Canvas().VirtualWidth(), pictureX,
                  2.0 / Canvas().VirtualWidth())
          << "the picture point under the pointer stays there";
    }
    EXPECT_EQ(PanelPosition(), 0) << "the parameter panel scrolled";
  }
}

TEST_F(PreviewNavigation, TheWheelNeverReachesTheParameterPanel) {
  OpenShown(PatternDocument(2000, 1500, 32));
  // A parameter column longer than the panel, whatever the operator holds, so the panel scrolls.
  Fl_Scroll& area = *context->Operators().Compressor().parameterArea;
  // A box three times the area's height forces its scroll bar to appear. The group owns the added
  // box and deletes it with itself.
  area.add(new Fl_Box(area.x(), area.y(), 10, 3 * area.h()));
  Window().redraw();
  Fl::flush();
  ASSERT_TRUE(area.scrollbar.visible());
  // The canvas's own vertical bar lies inside the preview, so wheel turns over it must stay there
  // too.
  const Fl_Scrollbar& bar = Canvas().VerticalBar();
  const struct {
    const char* where;
    int x, y, dy, state;
  } turns[] = {
      {"picture", PreviewX(0.5), PreviewY(0.5), 1, 0},
      {"picture with Shift", PreviewX(0.2), PreviewY(0.2), 1, FL_SHIFT},
      {"vertical scroll bar", bar.x() + 8, bar.y() + 100, 1, 0},
      {"preview at the ladder's end", PreviewX(0.5), PreviewY(0.5), 1, 0},
  };
  for (const auto& t : turns) {
    // Ten turns per place; the last entry repeats the first after thirty turns outwards, so the
    // zoom range may already have reached its end.
    for (int i = 0; i < 10; ++i) orv::test::SendWheel(Window(), t.x, t.y, 0, t.dy, t.state);
    EXPECT_EQ(PanelPosition(), 0) << t.where;
  }
  // Over the panel the wheel scrolls it, and leaves the preview as it is.
  const double zoom = Canvas().Zoom();
  // Turns over the panel's own scroll bar scroll the panel.
  for (int i = 0; i < 5; ++i) orv::test::SendWheel(Window(), area.scrollbar.x() + 5, area.scrollbar.y() + 50, 0, 1);
  EXPECT_GT(PanelPosition(), 0);
  EXPECT_DOUBLE_EQ(Canvas().Zoom(), zoom);
}

TEST_F(PreviewNavigation, TheNavigatorFrameOutlinesTheViewFromStartToEveryChange) {
  OpenShown(PatternDocument(2000, 1500, 32));
  {
    SCOPED_TRACE("start-up");
    ExpectFrameOnView();
  }
  // Applied one after another in this order, each change starting from the view the one before
  // left.
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"wheel zoom", [&] { Wheel(0.7, 0.3, -1); }},
      {"Shift+wheel pan", [&] { Wheel(0.5, 0.5, 1, FL_SHIFT); }},
      {"grab and move",
       [&] {
         orv::test::SendMouse(Window(), FL_PUSH, PreviewX(0.5), PreviewY(0.5));
         orv::test::SendMouse(Window(), FL_DRAG, PreviewX(0.3), PreviewY(0.4));
         orv::test::SendMouse(Window(), FL_RELEASE, PreviewX(0.3), PreviewY(0.4));
       }},
      {"1:1 key", [&] { Key('1', "1"); }},
      {"scale slider", [&] { SetScale(3); }},
      {"Fit button", [&] { context->fitButton->do_callback(); }},
      {"zoom in by key", [&] { Key('=', "+", FL_SHIFT); }},
      {"window resize", [&] { Window().resize(Window().x(), Window().y(), 1200, 800); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    change();
    ExpectFrameOnView();
  }
}

// The real scroll bars, thumb dragged with the mouse: the preview follows while
// the button is held and shows the view the thumb lands on once let go.
TEST_F(PreviewNavigation, DraggingAScrollBarRefreshesThePreviewWhileHeldAndOnRelease) {
  OpenShown(PatternDocument(2000, 1500, 32));
  // At 1:1 a 2000 × 1500 picture is larger than the preview, so both bars show.
  SetScale(1);
  // The drag's refresh comes from a timer: events are handled until the picture
  // changes, within a deadline a loaded machine keeps.
  auto awaitNewPicture = [&](const orv::RgbImage& before) {
    // Events are handled in 20 ms waits until the display changes or 30 s pass.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Same(context->previewDisplay, before) && std::chrono::steady_clock::now() < end) Fl::wait(0.02);
  };
  for (Fl_Scrollbar* bar : {&Canvas().HorizontalBar(), &Canvas().VerticalBar()}) {
    const bool horizontal = bar->type() == FL_HORIZONTAL;
    SCOPED_TRACE(horizontal ? "horizontal bar" : "vertical bar");
    ASSERT_TRUE(bar->visible());
    // The thumb's centre: the track lies between the two arrow buttons.
    const int length = horizontal ? bar->w() : bar->h(), across = horizontal ? bar->h() : bar->w();
    const double track = length - 2 * across, thumb = std::max<double>(across, bar->slider_size() * track);
    const double along =
        across + (bar->value() - bar->minimum()) / (bar->maximum() - bar->minimum()) * (track - thumb) + thumb / 2;
    const int x0 = horizontal ? bar->x() + int(along) : bar->x() + across / 2;
    const int y0 = horizontal ? bar->y() + across / 2 : bar->y() + int(along);
    const int step = 60;
    const int scrollBefore = horizontal ? Canvas().ScrollX() : Canvas().ScrollY();
    const orv::RgbImage before = context->previewDisplay;
    orv::test::SendMouse(Window(), FL_PUSH, x0, y0);
    // A drag without a release: the refresh that follows comes from the timer while the button is
    // still held.
    orv::test::SendMouse(Window(), FL_DRAG, x0 + (horizontal ? step : 0), y0 + (horizontal ? 0 : step));
    awaitNewPicture(before);
    {
      SCOPED_TRACE("held");
      EXPECT_NE(horizontal ? Canvas().ScrollX() : Canvas().ScrollY(), scrollBefore) << "the thumb moved the view";
      ExpectViewShownEverywhere();
    }
    // A second, longer drag moves the thumb again before the release, so the view after letting go
    // differs from the held one.
    orv::test::SendMouse(Window(), FL_DRAG, x0 + (horizontal ? 2 * step : 0), y0 + (horizontal ? 0 : 2 * step));
    orv::test::SendMouse(Window(), FL_RELEASE, x0 + (horizontal ? 2 * step : 0), y0 + (horizontal ? 0 : 2 * step));
    SCOPED_TRACE("let go");
    ExpectViewShownEverywhere();
  }
}

TEST_F(PreviewNavigation, ZoomKeysPassThroughOneHundredPercentAndGiveOneToOneAndFit) {
  // The test rests on fit being 1:4, scale 4, for this picture, as the fit cases expect.
  OpenShown(PatternDocument(2000, 1500, 32));  // fits the 651-pixel preview at 1:4
  // Scale is 1 / zoom. '+' comes as '=' with Shift. '1' and '0' give 1:1 and fit with or without
  // Ctrl, and a '-' from scale 3 lands on fit at 4 because fit sits on the zoom ladder.
  const struct {
    double fromScale;
    int key;
    const char* text;
    int state;
    double scale;
  } cases[] = {
      {2, '=', "+", FL_SHIFT, 1},  // from 50 % up: 100 %, not 63 %
      {1.6, '=', "+", FL_SHIFT, 1}, {0.8, '-', "-", 0, 1},      {1.0 / 3, '-', "-", 0, 0.5},
      {3, '=', "+", FL_SHIFT, 2},   {7, '=', "+", FL_SHIFT, 6}, {4, '1', "1", 0, 1},  // 1:1
      {0.5, '1', "1", FL_CTRL, 1},  {1, '0', "0", 0, 4},                              // fit
      {0.25, '0', "0", FL_CTRL, 4}, {3, '-', "-", 0, 4},                              // fit is a step
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "from scale " << c.fromScale << " key \"" << c.text << "\" state " << c.state);
    SetScale(c.fromScale);
    EXPECT_EQ(Key(c.key, c.text, c.state), 1);
    EXPECT_DOUBLE_EQ(context->scaleSlider->value(), c.scale);
    ExpectViewShownEverywhere();
  }
}

// Strips and a single pixel: at every zoom the preview shows the picture, computed for
// that zoom, and scroll bars only where there is something to scroll.
TEST_F(PreviewNavigation, StripsAndDotsShowAtEveryZoom) {
  // Each size is fitted, zoomed in to kMaxZoom with at most 40 presses, then zoomed out one '-' at
  // a time, and the checks run at every step.
  for (auto [width, height] : {std::pair{1, 1}, {4000, 10}, {10, 4000}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    OpenShown(PatternDocument(width, height, 32));
    context->fitButton->do_callback();
    EXPECT_DOUBLE_EQ(Canvas().Zoom(), Canvas().FitZoom());
    EXPECT_EQ(context->scaleDisplay->value(), orv::ScalePercent(1 / Canvas().FitZoom())) << "the zoom used after Fit";
    for (int step = 0; step < 40 && Canvas().Zoom() < orv::kMaxZoom; ++step) Key('=', "+", FL_SHIFT);
    EXPECT_DOUBLE_EQ(Canvas().Zoom(), orv::kMaxZoom);
    for (;;) {
      OrvPSImageScroll& canvas = Canvas();
      SCOPED_TRACE(testing::Message() << "at " << canvas.Zoom());
      // The virtual size is the picture size times the zoom, rounded, but never below 1: a 10
      // pixel side at zoom 0.01 gives 0.1 + 0.5, floored to 0, so 1.
      EXPECT_EQ(canvas.VirtualWidth(), std::max(1.0, std::floor(width * canvas.Zoom() + 0.5)));
      EXPECT_EQ(canvas.VirtualHeight(), std::max(1.0, std::floor(height * canvas.Zoom() + 0.5)));
      EXPECT_LE(
          std::abs(std::max(canvas.VirtualWidth(), canvas.VirtualHeight()) - std::max(width, height) * canvas.Zoom()),
          0.5)
          << "the percentage shown is the zoom the picture is drawn at";
      // A scroll bar shows exactly when the virtual size exceeds the visible size along its axis.
      EXPECT_EQ(canvas.HorizontalBar().visible() != 0, canvas.VirtualWidth() > canvas.VisibleWidth());
      EXPECT_EQ(canvas.VerticalBar().visible() != 0, canvas.VirtualHeight() > canvas.VisibleHeight());
      ExpectViewShownEverywhere();
      const double zoom = canvas.Zoom();
      Key('-', "-");
      // A '-' that leaves the zoom unchanged means the lower end of the ladder was reached.
      if (canvas.Zoom() == zoom) break;
    }
    // The pending drawing is flushed before the next Open replaces the session.
    Fl::flush();
  }
}

// Undo, redo and the look at the opening state, through the keys of the shown dialog.
class Editing : public PreviewNavigation {
 protected:
  // The settings and the picture are kept together, so undo is checked on both.
  struct Shown {
    orv::SettingsObject state;
    orv::RgbImage preview;
  };
  Shown Now() { return {orv::EditState(*context), context->previewDisplay}; }
  void ExpectShowing(const Shown& expected) {
    EXPECT_TRUE(orv::SameEditState(orv::EditState(*context), expected.state)) << orv::EditState(*context) << "\n"
                                                                              << expected.state;
    EXPECT_TRUE(Same(context->previewDisplay, expected.preview)) << "the picture of that state";
  }
  void Press(int key, const char* text, int state = 0) { Key(key, text, state); }
};

TEST_F(Editing, EveryEditIsOneStepBackAndForthAndUndoingAllGivesTheOpeningPicture) {
  OpenShown(PatternDocument(400, 300, 32));
  OrvellineUI& tabs = context->Operators();
  // Marks the slider changed, emits its valueChanged signal and clears the mark again, in that
  // order.
  auto setSlider = [](Orv_Input_Slider* slider, double v) {
    slider->value(v);
    slider->set_changed();
    slider->valueChanged.emit(v);
    slider->clear_changed();
  };
  // Eight edits of different kinds, each checked below to change the edit state.
  const std::pair<const char*, std::function<void()>> edits[] = {
      {"Compression slider", [&] { setSlider(tabs.Compressor().compressionControl, 8.0); }},
      {"Auto", [&] { tabs.ActivePanel().ApplyAutoLevels(); }},
      {"Auto for the operator", [&] { tabs.ActivePanel().wholeAutoButton->do_callback(); }},
      {"Saturation", [&] { setSlider(tabs.ActivePanel().saturationControl, 1.6); }},
      {"Receptor tab",
       [&] {
         tabs.Tabs()->value(tabs.Tab(OrvellineUI::kReceptor));
         tabs.Tabs()->do_callback();
       }},
      {"Brightness slider", [&] { setSlider(tabs.Receptor().brightnessControl, 2.0); }},
      {"Load off",
       [&] {
         context->loadToggle->value(0);
         context->loadToggle->do_callback();
       }},
      {"Defaults", [&] { context->defaultsButton->do_callback(); }},
  };
  // shown[0] is the opening state; after the eight edits it holds nine entries.
  std::vector<Shown> shown = {Now()};
  for (const auto& [what, edit] : edits) {
    SCOPED_TRACE(what);
    edit();
    shown.push_back(Now());
    EXPECT_FALSE(orv::SameEditState(shown.back().state, shown[shown.size() - 2].state)) << "the edit changed the state";
  }
  // i starts at size - 1 and is decremented after the test, so the body sees size - 2 down to 0
  // and each Ctrl+Z steps back one entry.
  for (std::size_t i = shown.size() - 1; i-- > 0;) {
    SCOPED_TRACE("undo to step " + std::to_string(i));
    Press('z', "z", FL_CTRL);
    ExpectShowing(shown[i]);
  }
  // One Ctrl+Z more than there are edits leaves the opening state in place.
  Press('z', "z", FL_CTRL);
  ExpectShowing(shown.front());
  for (std::size_t i = 1; i < shown.size(); ++i) {
    SCOPED_TRACE("redo to step " + std::to_string(i));
    // Odd steps redo with Ctrl+Shift+Z and even steps with Ctrl+Y, so both keys are exercised.
    if (i % 2)
      Press('z', "Z", FL_CTRL | FL_SHIFT);
    else
      Press('y', "y", FL_CTRL);
    ExpectShowing(shown[i]);
  }
  // A new edit after an undo ends what could be redone.
  Press('z', "z", FL_CTRL);
  // An edit made right after one undo; the Ctrl+Y that follows has nothing left to redo.
  setSlider(tabs.Compressor().compressionControl, 2.0);
  const Shown edited = Now();
  Press('y', "y", FL_CTRL);
  ExpectShowing(edited);
}

TEST_F(Editing, HoldingBackslashOrCompareShowsTheOpeningPictureUntilLetGo) {
  OpenShown(PatternDocument(400, 300, 32));
  const Shown opening = Now();
  context->Operators().ActivePanel().ApplyAutoLevels();
  const Shown edited = Now();
  ASSERT_FALSE(orv::SameEditState(edited.state, opening.state));
  const std::pair<const char*, std::function<void(bool)>> holds[] = {
      {"backslash key",
       [&](bool down) {
         // A key press is sent for down and a key release for up, both with the pointer over the
         // preview.
         orv::test::SendKeyEvent(Window(), down ? FL_KEYBOARD : FL_KEYUP, PreviewX(0.5), PreviewY(0.5), '\\', "\\");
       }},
      {"Compare button",
       [&](bool down) {
         context->compareButton->value(down ? 1 : 0);
         context->compareButton->do_callback();
       }},
  };
  for (const auto& [what, hold] : holds) {
    SCOPED_TRACE(what);
    hold(true);
    EXPECT_TRUE(Same(context->previewDisplay, opening.preview)) << "held: the opening picture";
    // A second press with no release in between stands in for key repeat and must leave the
    // opening picture.
    hold(true);  // the key repeats while held
    EXPECT_TRUE(Same(context->previewDisplay, opening.preview));
    hold(false);
    // Letting go returns to the edited state, which shows the look back is not counted as an edit.
    ExpectShowing(edited);
  }
  // Undo still has the one edit to take back.
  Press('z', "z", FL_CTRL);
  ExpectShowing(opening);
}

// Runs the context in a shown window and counts viewChanged calls, counting as handled only those
// that come when the window is not live resizing.
TEST_F(MainDialog, ABurstOfWindowResizesRecomputesThePreviewOnce) {
  if (!orv::DisplayAvailable()) GTEST_SKIP() << "needs a display";
  Open(PatternDocument(1500, 1000, 32));
  int handled = 0, seen = 0;
  context->preview->viewChanged.connect([&](double, double, double, double) {
    ++seen;
    if (!context->window->LiveResizing()) ++handled;
  });
  context->window->show();
  Fl::flush();
  for (int step = 1; step <= 6; ++step) {
    // Six resizes 50 ms apart, from 1020 × 675 to 1120 × 725.
    context->window->resize(context->window->x(), context->window->y(), 1000 + 20 * step, 665 + 10 * step);
    Fl::wait(0.05);
  }
  EXPECT_EQ(handled, 0) << "nothing while the frame is dragged";
  EXPECT_TRUE(WaitUntil([&] { return handled > 0; })) << "after " << OrvMainWindow::kQuietTime << " s without resizing";
  // No second one follows: the quiet time passes again with nothing to handle.
  WaitUntil([] { return false; }, 3 * OrvMainWindow::kQuietTime);
  EXPECT_EQ(handled, 1) << "once";
  // Every resize reached the canvas, more than six in all, while only one was handled.
  EXPECT_GT(seen, 6);
  EXPECT_EQ(context->previewDisplay.width(), context->preview->VisibleWidth()) << "the preview fills the new size";
  context->window->hide();
}

}  // namespace
