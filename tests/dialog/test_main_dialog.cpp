// The main dialog's run context in-process: its widget tree, what each user
// action recomputes, the preview geometry, and the documents and views that
// must not break it.
#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "DialogSession.h"
#include "host/LinkedPlugin.h"
#include "platform/Display.h"

namespace {

using orv::test::DialogSession;

template <class Image>
bool Same(const Image& a, const Image& b) {
  return a.width() == b.width() && a.height() == b.height() && std::equal(a.begin(), a.end(), b.begin());
}

TEST(PreviewGeometry, ScalesLevelsPercentagesAndFit) {
  const int percent[10] = {100, 50, 33, 25, 20, 17, 14, 13, 11, 10};
  for (int s = 1; s <= 10; ++s) EXPECT_EQ(orv::ScalePercent(s), percent[s - 1]) << s;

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

  EXPECT_EQ(orv::FitScale(6000, 4000, 655, 655), 10);
  EXPECT_EQ(orv::FitScale(7000, 4000, 655, 655), 11);
  EXPECT_EQ(orv::FitScale(1, 1, 655, 655), 1);
  const orv::OverviewSize overview = orv::OverviewSizeFor(6000, 4000, 211);
  EXPECT_EQ(overview.width, 188);
  EXPECT_EQ(overview.height, 125);
  EXPECT_EQ(orv::OverviewSizeFor(4, 4, 211).width, 4);
}

class MainDialog : public DialogSession {};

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
    Fl_Scroll* area = panel == &tabs.Simplex()    ? tabs.Simplex().parameterArea
                      : panel == &tabs.Receptor() ? tabs.Receptor().parameterArea
                                                  : tabs.Compressor().parameterArea;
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
  context->Operators().ActivePanel().SetSaturation(0.5);
  context->Operators().ActivePanel().mappingChanged.emit();
  for (auto it = context->previewOutput.begin(); it != context->previewOutput.end(); ++it) ASSERT_EQ(*it, -3.0f);
  for (auto it = context->overviewOutput.begin(); it != context->overviewOutput.end(); ++it) ASSERT_EQ(*it, -3.0f);
  // …and the display shows the marked output: one grey level everywhere the source is grey.
  const auto first = context->previewDisplay(0, 0);
  EXPECT_GT(first[0] + first[1] + first[2], 0.0f);
}

TEST_F(MainDialog, DraggingTheScaleSliderOnlyUpdatesThePercentageUntilTheRelease) {
  Open(PatternDocument(2000, 1500, 32));
  const OrvMappingStage::Size levelBefore = context->previewLevelSize;
  context->scaleSlider->value(4);
  Fl::e_number = FL_DRAG;
  context->scaleSlider->do_callback();
  EXPECT_EQ(context->scaleDisplay->value(), 25);
  EXPECT_EQ(context->previewLevelSize.width, levelBefore.width) << "nothing recomputed while dragging";
  Fl::e_number = FL_RELEASE;
  context->scaleSlider->do_callback();
  Fl::e_number = 0;
  EXPECT_EQ(context->previewLevelSize.width, 500) << "two halvings on the release";
  EXPECT_EQ(context->previewLevelSize.height, 375);
}

TEST_F(MainDialog, ZoomingTheCanvasWithItsKeysMovesTheScaleAlong) {
  Open(PatternDocument(2000, 1500, 32));
  context->preview->SetZoom(0.5);  // what "-" … does, as the canvas reports it
  EXPECT_DOUBLE_EQ(context->scaleSlider->value(), 2.0);
  EXPECT_EQ(context->scaleDisplay->value(), 50);
  context->preview->SetZoom(1.25);
  EXPECT_DOUBLE_EQ(context->scaleSlider->value(), 0.8);
  EXPECT_EQ(context->scaleDisplay->value(), 125);
  orv::PreviewResized(*context);
  EXPECT_EQ(context->previewLevelSize.width, 2000) << "magnified views come from the full resolution";
  EXPECT_EQ(context->previewSize.width, static_cast<int>(0.8 * context->preview->VisibleWidth()));
}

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
  for (auto [w, h] : {std::pair{1, 1}, {2, 2}, {1, 7}, {5, 3}})
    for (int op : {OrvellineUI::kSimplex, OrvellineUI::kReceptor, OrvellineUI::kCompressor}) {
      SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + ", operator " + std::to_string(op));
      testing::internal::CaptureStderr();
      Open(PatternDocument(w, h, 32));
      context->Operators().SelectOperator(op);
      orv::RecomputeAll(*context);
      context->fitButton->do_callback();
      EXPECT_EQ(context->scaleSlider->value(), 1);
      context->scaleSlider->value(1000);
      context->scaleSlider->do_callback();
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
    context->window->resize(context->window->x(), context->window->y(), 1000 + 20 * step, 665 + 10 * step);
    Fl::wait(0.05);
  }
  EXPECT_EQ(handled, 0) << "nothing while the frame is dragged";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < end) Fl::wait(0.05);
  EXPECT_EQ(handled, 1) << "once, after " << OrvMainWindow::kQuietTime << " s without resizing";
  EXPECT_GT(seen, 6);
  EXPECT_EQ(context->previewDisplay.width(), context->preview->VisibleWidth()) << "the preview fills the new size";
  context->window->hide();
}

}  // namespace
