// The preview canvas's layout, scrolling, zoom keys and panning, driven by real events.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "CanvasEvents.h"
#include "preview/OrvPSImageScroll.h"

namespace {

using orv::test::Click;
using orv::test::SendKeyUp;
using orv::test::SendMouse;

// The dialog's preview: 655 x 655 with a 2-pixel down box, so the inner area is 651 x 651.
class CanvasScroll : public ::testing::Test {
 protected:
  static constexpr int kX = 20, kY = 20, kInner = 651, kLeft = kX + 2, kTop = kY + 2;

  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    window = std::make_unique<Fl_Double_Window>(700, 700, "preview");
    canvas = new OrvPSImageScroll(kX, kY, 655, 655);
    canvas->box(FL_DOWN_BOX);
    window->end();
    ASSERT_EQ(Fl::box_dx(FL_DOWN_BOX), 2);
    ASSERT_EQ(Fl::box_dw(FL_DOWN_BOX), 4);
    canvas->scrolledX.connect([this](double f) { scrolledX.push_back(f); });
    canvas->visibleChanged.connect([this](double w, double h) { visible = {w, h}; });
    canvas->viewChanged.connect([this](double, double, double, double) { ++views; });
    canvas->zoomChanged.connect([this](double z) { zooms.push_back(z); });
    canvas->scrollReleased.connect([this] { ++released; });
    canvas->pointerMoved.connect([this](int x, int y) { pointer = {x, y}; });
    orv::test::ShowAwayFromPointer(*window);
  }
  void TearDown() override {
    if (window) window->hide();
    Fl::wait(0.01);
  }

  void Show(int width, int height, double zoom) {
    canvas->SetImageSize(width, height);
    canvas->SetZoom(zoom);
    scrolledX.clear();
    zooms.clear();
    views = released = 0;
  }
  // A window position inside the drawing rectangle.
  int MidX() const { return canvas->DrawX() + canvas->DrawWidth() / 2; }
  int MidY() const { return canvas->DrawY() + canvas->DrawHeight() / 2; }

  std::unique_ptr<Fl_Double_Window> window;
  OrvPSImageScroll* canvas = nullptr;
  std::vector<double> scrolledX, zooms;
  std::pair<double, double> visible;
  std::pair<int, int> pointer{-1, -1};
  int views = 0, released = 0;
};

TEST_F(CanvasScroll, LayoutFollowsTheVirtualSize) {
  // Inner area 651: a bar costs 16 pixels of the other direction.
  const struct {
    int width, height;
    double zoom;
    int vw, vh;
    bool horizontal, vertical;
    int visibleW, visibleH, offsetX, offsetY;
  } cases[] = {
      {6000, 4000, 0.25, 1500, 1000, true, true, 635, 635, 0, 0},
      {400, 300, 1, 400, 300, false, false, 400, 300, 125, 175},
      {640, 660, 1, 640, 660, true, true, 635, 635, 0, 0},       // fits only without the vertical bar
      {640, 600, 1, 640, 600, false, false, 640, 600, 5, 25},    // fits in both
      {600, 700, 1, 600, 700, false, true, 600, 651, 17, 0},     // too high only
      {700, 640, 1, 700, 640, true, true, 651 - 16, 635, 0, 0},  // the horizontal bar makes it too high
      {700, 630, 1, 700, 630, true, false, 651, 630, 0, 2},      // too wide only
      {1000, 800, 0.5, 500, 400, false, false, 500, 400, 75, 125},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.zoom);
    Show(c.width, c.height, c.zoom);
    EXPECT_EQ(canvas->VirtualWidth(), c.vw);
    EXPECT_EQ(canvas->VirtualHeight(), c.vh);
    EXPECT_EQ(canvas->HorizontalBar().visible() != 0, c.horizontal);
    EXPECT_EQ(canvas->VerticalBar().visible() != 0, c.vertical);
    EXPECT_EQ(canvas->HorizontalBar().active() != 0, c.horizontal);
    EXPECT_EQ(canvas->VisibleWidth(), c.visibleW);
    EXPECT_EQ(canvas->VisibleHeight(), c.visibleH);
    EXPECT_EQ(canvas->DrawX(), kLeft + c.offsetX);
    EXPECT_EQ(canvas->DrawY(), kTop + c.offsetY);
    EXPECT_EQ(canvas->DrawWidth(), std::min(c.visibleW, c.vw));
    EXPECT_EQ(canvas->DrawHeight(), std::min(c.visibleH, c.vh));
    EXPECT_DOUBLE_EQ(visible.first, double(c.visibleW) / c.vw);
    EXPECT_DOUBLE_EQ(visible.second, double(c.visibleH) / c.vh);
    // The bars lie along the inner edges and leave each other's corner free.
    const Fl_Scrollbar& h = canvas->HorizontalBar();
    const Fl_Scrollbar& v = canvas->VerticalBar();
    EXPECT_EQ(h.x(), kLeft);
    EXPECT_EQ(h.y(), kTop + kInner - 16);
    EXPECT_EQ(h.w(), c.vertical ? kInner - 16 : kInner);
    EXPECT_EQ(h.h(), 16);
    EXPECT_EQ(v.x(), kLeft + kInner - 16);
    EXPECT_EQ(v.y(), kTop);
    EXPECT_EQ(v.w(), 16);
    EXPECT_EQ(v.h(), c.horizontal ? kInner - 16 : kInner);
  }
}

TEST_F(CanvasScroll, ScrollingStopsAtTheLastFullViewAndCentresFromTheEnd) {
  Show(6000, 4000, 0.25);  // virtual width 1500, visible 635
  const struct {
    double fraction;
    int scrollX;
  } cases[] = {{0.9, 865},
               {1.0, 432},
               {1.7, 432},
               {0.5, 750},
               {0.2, 300},
               {-0.1, 0},
               {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& c : cases) {
    scrolledX.clear();
    canvas->ScrollToX(c.fraction);
    EXPECT_EQ(canvas->ScrollX(), c.scrollX) << c.fraction;
    EXPECT_EQ(int(canvas->HorizontalBar().value()), c.scrollX) << c.fraction;
    ASSERT_EQ(scrolledX.size(), 1u);
    EXPECT_DOUBLE_EQ(scrolledX[0], c.scrollX / 1500.0);
  }
  Show(400, 300, 1);  // no bar: the view stays at 0
  canvas->ScrollToX(0.5);
  EXPECT_EQ(canvas->ScrollX(), 0);
}

TEST_F(CanvasScroll, PlusAndMinusZoomAroundTheViewCentre) {
  Show(6000, 4000, 0.25);
  canvas->ScrollToX(0.3);
  canvas->ScrollToY(0.4);
  auto centreX = [&] { return (canvas->ScrollX() + canvas->VisibleWidth() * 0.5) / canvas->VirtualWidth(); };
  auto centreY = [&] { return (canvas->ScrollY() + canvas->VisibleHeight() * 0.5) / canvas->VirtualHeight(); };
  const double cx = centreX(), cy = centreY();
  Click(*window, MidX(), MidY());  // the click gives the picture the keys
  Show(6000, 4000, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(SendKeyUp(*window, MidX(), MidY(), '=', "+"), 1);
  EXPECT_DOUBLE_EQ(canvas->Zoom(), 1.953125);
  EXPECT_EQ(SendKeyUp(*window, MidX(), MidY(), '-', "-"), 1);
  EXPECT_DOUBLE_EQ(canvas->Zoom(), 1.5625);
  EXPECT_EQ(zooms, (std::vector<double>{1.25, 1.5625, 1.953125, 1.5625}));
  EXPECT_EQ(views, 4);
  EXPECT_EQ(canvas->VirtualWidth(), 9375);
  // Each step rounds to whole display pixels; the centre drifts by less than a pixel of the coarsest step.
  EXPECT_NEAR(centreX(), cx, 2.0 / 1500);
  EXPECT_NEAR(centreY(), cy, 2.0 / 1000);

  // Letting go of Shift after "+" leaves the old text in place; it must not zoom again.
  EXPECT_EQ(SendKeyUp(*window, MidX(), MidY(), FL_Shift_L, "+"), 0);
  // Other keys, and keys while the pointer is off the picture, are not the canvas's.
  EXPECT_EQ(SendKeyUp(*window, MidX(), MidY(), 'a', "a"), 0);
  EXPECT_EQ(SendKeyUp(*window, 5, 5, '=', "+"), 0);
  EXPECT_DOUBLE_EQ(canvas->Zoom(), 1.5625);
}

TEST_F(CanvasScroll, ZoomThatLeavesNoDrawableImageChangesNoLayout) {
  Show(6000, 4000, 0.25);
  canvas->ScrollToX(0.4);
  const int scrollX = canvas->ScrollX();
  for (double zoom : {1e-4, 0.0, -1.0, 1e12, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(zoom);
    canvas->SetZoom(zoom);
    EXPECT_EQ(canvas->VirtualWidth(), 1500);
    EXPECT_EQ(canvas->VirtualHeight(), 1000);
    EXPECT_EQ(canvas->ScrollX(), scrollX);
    EXPECT_EQ(canvas->VisibleWidth(), 635);
    Fl::flush();  // and it still draws
  }
  EXPECT_EQ(zooms.size(), 5u) << "the zoom value itself is taken";
  canvas->SetZoom(0.25);
  EXPECT_EQ(canvas->ScrollX(), scrollX);
}

TEST_F(CanvasScroll, WithoutAnImageNothingIsTaken) {
  canvas->SetZoom(2);
  EXPECT_EQ(canvas->VirtualWidth(), 2);
  EXPECT_EQ(canvas->VisibleWidth(), 0);
  SendMouse(*window, FL_PUSH, kLeft + 300, kTop + 300);
  EXPECT_NE(Fl::pushed(), canvas);
  EXPECT_NE(Fl::focus(), canvas);
  SendMouse(*window, FL_RELEASE, kLeft + 300, kTop + 300);
  EXPECT_EQ(SendKeyUp(*window, kLeft + 300, kTop + 300, '=', "+"), 0);
  EXPECT_EQ(canvas->Zoom(), 2);
  Fl::flush();
}

TEST_F(CanvasScroll, DraggingPansWithThePointerAndReleaseReportsOnce) {
  Show(6000, 4000, 0.25);
  canvas->ScrollToX(0.2);  // 300
  canvas->ScrollToY(0.2);  // 200
  const int x0 = MidX(), y0 = MidY();
  EXPECT_EQ(SendMouse(*window, FL_PUSH, x0, y0), 1);
  SendMouse(*window, FL_DRAG, x0 - 40, y0 - 30);
  EXPECT_EQ(canvas->ScrollX(), 340);
  EXPECT_EQ(canvas->ScrollY(), 230);
  // The pan goes on when the pointer leaves the canvas, and ends there.
  SendMouse(*window, FL_DRAG, x0 - 60, 695);
  EXPECT_EQ(canvas->ScrollX(), 360);
  EXPECT_EQ(canvas->ScrollY(), 0) << "pulled past the top";
  EXPECT_EQ(released, 0);
  SendMouse(*window, FL_RELEASE, 699, 695);
  EXPECT_EQ(canvas->ScrollX(), 0) << "pulled past the left edge";
  EXPECT_EQ(released, 1);

  // A click without a drag reports nothing.
  released = 0;
  Click(*window, x0, y0);
  EXPECT_EQ(released, 0);
}

TEST_F(CanvasScroll, PointerIsReportedInVirtualPixels) {
  Show(6000, 4000, 0.25);
  canvas->ScrollToX(100.0 / 1500);
  canvas->ScrollToY(50.0 / 1000);
  SendMouse(*window, FL_MOVE, canvas->DrawX() + 10, canvas->DrawY() + 20);
  EXPECT_EQ(pointer, std::make_pair(110, 70));
  pointer = {-1, -1};
  SendMouse(*window, FL_MOVE, 5, 5);  // outside the canvas
  EXPECT_EQ(pointer, std::make_pair(-1, -1));
}

TEST_F(CanvasScroll, ScrollBarClickScrollsAndReports) {
  Show(6000, 4000, 0.25);
  const Fl_Scrollbar& bar = canvas->HorizontalBar();
  // In the trough right of the knob: one page on.
  const int x = bar.x() + bar.w() - 30, y = bar.y() + 8;
  SendMouse(*window, FL_PUSH, x, y);
  SendMouse(*window, FL_RELEASE, x, y);
  EXPECT_GT(canvas->ScrollX(), 0);
  EXPECT_EQ(canvas->ScrollX(), int(bar.value()));
  EXPECT_GE(released, 1);
}

TEST_F(CanvasScroll, ResizeKeepsTheBarsOnTheEdgesAndReportsTheView) {
  Show(6000, 4000, 0.25);
  window->size(1100, 1000);
  canvas->resize(kX, kY, 1055, 955);  // inner 1051 x 951
  EXPECT_EQ(views, 1);
  EXPECT_EQ(canvas->VisibleWidth(), 1051 - 16);
  EXPECT_EQ(canvas->VisibleHeight(), 951 - 16);
  EXPECT_EQ(canvas->HorizontalBar().y(), kTop + 951 - 16);
  EXPECT_EQ(canvas->VerticalBar().x(), kLeft + 1051 - 16);
  EXPECT_EQ(canvas->VerticalBar().h(), 951 - 16);

  // Smaller than its own bars: nothing to see, nothing negative, and it still draws.
  canvas->resize(kX, kY, 12, 12);
  EXPECT_EQ(canvas->VisibleWidth(), 0);
  EXPECT_EQ(canvas->VisibleHeight(), 0);
  EXPECT_EQ(canvas->DrawWidth(), 0);
  EXPECT_GE(canvas->HorizontalBar().w(), 0);
  window->redraw();
  Fl::flush();
}

}  // namespace
