// The preview canvas's layout, scrolling, zoom keys, wheel and panning, driven by real events.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Scroll.H>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "CanvasEvents.h"
#include "preview/OrvPSImageScroll.h"
#include "preview/ZoomSteps.h"

namespace {

using orv::test::Click;
using orv::test::SendKey;
using orv::test::SendKeyEvent;
using orv::test::SendMouse;
using orv::test::SendWheel;
using orv::test::TypeKey;

// The dialog's preview: 655 x 655 with a 2-pixel down box, so the inner area is 651 x 651.
// Beside it, as in the dialog, a scrolled panel, a text field and a button.
class CanvasScroll : public ::testing::Test {
 protected:
  static constexpr int kX = 20, kY = 20, kInner = 651, kLeft = kX + 2, kTop = kY + 2;

  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    window = std::make_unique<Fl_Double_Window>(900, 700, "preview");
    canvas = new OrvPSImageScroll(kX, kY, 655, 655);
    canvas->box(FL_DOWN_BOX);
    panel = new Fl_Scroll(690, 20, 200, 300);
    new Fl_Box(690, 20, 180, 1000);
    panel->end();
    field = new Fl_Input(690, 340, 200, 20);
    button = new Fl_Button(690, 370, 200, 20, "OK");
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

  // The picture point under window position (x, y), as fractions of the picture.
  std::pair<double, double> PictureAt(int x, int y) const {
    return {(x - canvas->DrawX() + canvas->ScrollX() + 0.5) / canvas->VirtualWidth(),
            (y - canvas->DrawY() + canvas->ScrollY() + 0.5) / canvas->VirtualHeight()};
  }

  std::unique_ptr<Fl_Double_Window> window;
  OrvPSImageScroll* canvas = nullptr;
  Fl_Scroll* panel = nullptr;
  Fl_Input* field = nullptr;
  Fl_Button* button = nullptr;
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

TEST_F(CanvasScroll, ZoomKeysStepTheLadderAroundTheViewCentre) {
  // 6000 x 4000 fits the inner 651 x 651 at 1/10.
  const struct {
    double from;
    int key;
    const char* text;
    int state;
    double to;
  } cases[] = {
      {1, '=', "+", FL_SHIFT, 2},
      {2, FL_KP + '+', "+", 0, 3},
      {1, '=', "=", FL_CTRL, 2},
      {1, '-', "-", 0, 0.5},
      {0.5, '-', "-", FL_CTRL, 1.0 / 3},
      {0.625, '=', "+", FL_SHIFT, 1},  // from 63 %, where 1.25-fold steps once left the view, to 100 %
      {0.8, '-', "-", 0, 0.5},
      {0.125, '-', "-", 0, 0.1},  // fit is a step
      {0.25, '1', "1", 0, 1},     // 1:1
      {3, '1', "1", FL_CTRL, 1},
      {0.3, '&', "1", FL_SHIFT, 1},  // a layout whose digits need Shift
      {4, '0', "0", 0, 0.1},         // fit
      {1, '0', "0", FL_CTRL, 0.1},
      {8, '=', "+", FL_SHIFT, 8},  // the ladder's top: taken, nothing changes
  };
  Click(*window, MidX(), MidY());  // the click gives the picture the keys
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " with \"" << c.text << "\" state " << c.state);
    Show(6000, 4000, c.from);
    EXPECT_EQ(TypeKey(*window, MidX(), MidY(), c.key, c.text, c.state), 1);
    EXPECT_DOUBLE_EQ(canvas->Zoom(), c.to);
    EXPECT_EQ(views, c.to == c.from ? 0 : 1) << "a zoom that changed reports the view";
    EXPECT_EQ(zooms.size(), c.to == c.from ? 0u : 1u);
  }

  // The view centre stays where it is.
  Show(6000, 4000, 0.25);
  canvas->ScrollToX(0.3);
  canvas->ScrollToY(0.4);
  auto centreX = [&] { return (canvas->ScrollX() + canvas->VisibleWidth() * 0.5) / canvas->VirtualWidth(); };
  auto centreY = [&] { return (canvas->ScrollY() + canvas->VisibleHeight() * 0.5) / canvas->VirtualHeight(); };
  const double cx = centreX(), cy = centreY();
  for (int i = 0; i < 3; ++i) TypeKey(*window, MidX(), MidY(), '=', "+", FL_SHIFT);
  EXPECT_DOUBLE_EQ(canvas->Zoom(), 1);
  EXPECT_NEAR(centreX(), cx, 2.0 / 1500);
  EXPECT_NEAR(centreY(), cy, 2.0 / 1000);

  // Releases do not zoom a second time; other keys and Alt combinations are not the canvas's.
  EXPECT_EQ(SendKeyEvent(*window, FL_KEYUP, MidX(), MidY(), '=', "+"), 0);
  EXPECT_EQ(SendKeyEvent(*window, FL_KEYUP, MidX(), MidY(), FL_Shift_L, "+"), 0);
  EXPECT_EQ(SendKey(*window, MidX(), MidY(), 'a', "a"), 0);
  EXPECT_EQ(SendKey(*window, MidX(), MidY(), '1', "1", FL_ALT), 0);
  EXPECT_DOUBLE_EQ(canvas->Zoom(), 1);
}

TEST_F(CanvasScroll, KeysGoToTheFocusedWidgetFirst) {
  Show(6000, 4000, 0.25);
  const struct {
    const char* what;
    Fl_Widget* focus;
    bool overCanvas;
    int key;
    const char* text;
    double zoom;
  } cases[] = {
      {"a text field keeps its digits", field, true, '1', "1", 0.25},
      {"a button leaves them to the canvas under the pointer", button, true, '1', "1", 1},
      {"with the pointer elsewhere they are no one's", button, false, '0', "0", 1},
      {"the focused canvas takes them wherever the pointer is", canvas, false, '0', "0", 0.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fl::focus(c.focus);
    const int x = c.overCanvas ? MidX() : 800, y = c.overCanvas ? MidY() : 600;
    TypeKey(*window, x, y, c.key, c.text);
    EXPECT_DOUBLE_EQ(canvas->Zoom(), c.zoom);
  }
  EXPECT_STREQ(field->value(), "1");
}

TEST_F(CanvasScroll, TheWheelZoomsAroundThePointer) {
  const struct {
    int width, height;
    double from;
    double u, v;  // the pointer as a fraction of the drawing rectangle
    int dy;
    double to;
    bool anchored;  // the new view scrolls far enough to keep the point under the pointer
  } cases[] = {
      {6000, 4000, 0.25, 0.2, 0.7, -1, 1.0 / 3, true}, {6000, 4000, 0.5, 0.9, 0.1, 1, 1.0 / 3, true},
      {1214, 732, 1, 0.5, 0.5, -1, 2, true},           {1214, 732, 1, 0.95, 0.02, -1, 2, true},
      {400, 300, 1, 0.45, 0.5, -1, 2, false},         // smaller than the canvas: it grows from its place
      {1214, 732, 0.5, 0.3, 0.3, 1, 1.0 / 3, false},  // all of it shows either way
      {6000, 4000, 0.1, 0.5, 0.5, 1, 0.1, false},     // fit is as far out as the wheel goes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.from << ", dy " << c.dy);
    Show(c.width, c.height, c.from);
    canvas->ScrollToX(0.3);
    canvas->ScrollToY(0.3);
    views = 0;
    const int x = canvas->DrawX() + int(c.u * canvas->DrawWidth());
    const int y = canvas->DrawY() + int(c.v * canvas->DrawHeight());
    const auto before = PictureAt(x, y);
    EXPECT_EQ(SendWheel(*window, x, y, 0, c.dy), 1);
    EXPECT_DOUBLE_EQ(canvas->Zoom(), c.to);
    EXPECT_EQ(views, c.to == c.from ? 0 : 1) << "a zoom that changed reports the view";
    if (!c.anchored) continue;
    const auto after = PictureAt(x, y);
    // Within a display pixel, before or after.
    const double toleranceX = 1.0 / canvas->VirtualWidth() + 1.0 / (c.width * c.from);
    const double toleranceY = 1.0 / canvas->VirtualHeight() + 1.0 / (c.height * c.from);
    EXPECT_NEAR(after.first, before.first, toleranceX);
    EXPECT_NEAR(after.second, before.second, toleranceY);
  }
}

TEST_F(CanvasScroll, ShiftSidewaysAndOverTheBarsTheWheelPans) {
  const struct {
    const char* where;
    int dx, dy, state;
    int moveX, moveY;  // in steps of an eighth of the view
  } cases[] = {
      {"picture", 0, 1, FL_SHIFT, 1, 0}, {"picture", 0, -1, FL_SHIFT, -1, 0}, {"picture", 1, 0, 0, 1, 0},
      {"picture", -1, 0, 0, -1, 0},      {"vertical bar", 0, 1, 0, 0, 1},     {"vertical bar", 0, -1, 0, 0, -1},
      {"horizontal bar", 0, 1, 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.where << " dx " << c.dx << " dy " << c.dy << " state " << c.state);
    Show(6000, 4000, 0.25);  // 1500 x 1000, 635 x 635 visible: a step is 79 pixels
    canvas->ScrollToX(0.2);
    canvas->ScrollToY(0.2);
    const int x0 = canvas->ScrollX(), y0 = canvas->ScrollY();
    const Fl_Scrollbar& h = canvas->HorizontalBar();
    const Fl_Scrollbar& v = canvas->VerticalBar();
    const int x = c.where[0] == 'v' ? v.x() + 8 : c.where[0] == 'h' ? h.x() + 200 : MidX();
    const int y = c.where[0] == 'v' ? v.y() + 200 : c.where[0] == 'h' ? h.y() + 8 : MidY();
    EXPECT_EQ(SendWheel(*window, x, y, c.dx, c.dy, c.state), 1);
    EXPECT_EQ(canvas->ScrollX(), x0 + 79 * c.moveX);
    EXPECT_EQ(canvas->ScrollY(), y0 + 79 * c.moveY);
    EXPECT_DOUBLE_EQ(canvas->Zoom(), 0.25);
    EXPECT_EQ(released, 1) << "a pan by the wheel is a finished move";
  }
  // At the end of the range nothing moves and nothing is reported.
  canvas->ScrollToX(0.9);
  released = 0;
  const int end = canvas->ScrollX();
  SendWheel(*window, MidX(), MidY(), 0, 1, FL_SHIFT);
  EXPECT_EQ(canvas->ScrollX(), end);
  EXPECT_EQ(released, 0);
}

TEST_F(CanvasScroll, TheWheelOverTheCanvasNeverReachesTheWidgetsBesideIt) {
  Show(400, 300, 1);  // small: the canvas has a margin around the picture
  const int positions[][2] = {{MidX(), MidY()}, {kLeft + 5, kTop + 5}, {kLeft + 640, kTop + 640}};
  for (const auto& p : positions)
    for (int dy : {1, -1, 1, 1}) {
      SCOPED_TRACE(testing::Message() << "at " << p[0] << ", " << p[1] << " dy " << dy);
      EXPECT_EQ(SendWheel(*window, p[0], p[1], 0, dy), 1);
      EXPECT_EQ(panel->yposition(), 0) << "the panel beside the canvas scrolled";
    }
  // The panel itself still scrolls under the wheel, and the canvas does not zoom then.
  const double zoom = canvas->Zoom();
  SendWheel(*window, 750, 100, 0, 1);
  EXPECT_GT(panel->yposition(), 0);
  EXPECT_DOUBLE_EQ(canvas->Zoom(), zoom);
}

TEST_F(CanvasScroll, ZoomThatIsNoZoomChangesNoLayout) {
  Show(6000, 4000, 0.25);
  canvas->ScrollToX(0.4);
  const int scrollX = canvas->ScrollX();
  for (double zoom : {0.0, -1.0, 1e12, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(zoom);
    canvas->SetZoom(zoom);
    EXPECT_EQ(canvas->VirtualWidth(), 1500);
    EXPECT_EQ(canvas->VirtualHeight(), 1000);
    EXPECT_EQ(canvas->ScrollX(), scrollX);
    EXPECT_EQ(canvas->VisibleWidth(), 635);
    Fl::flush();  // and it still draws
  }
  EXPECT_EQ(zooms.size(), 4u) << "the zoom value itself is taken";
  canvas->SetZoom(0.25);
  EXPECT_EQ(canvas->ScrollX(), scrollX);
}

TEST_F(CanvasScroll, StripsAndDotsShowAtEveryZoomWithBarsOnlyWhereTheyScroll) {
  const std::pair<int, int> sizes[] = {{4000, 10}, {10, 4000}, {1, 1}, {6000, 4000}, {1214, 732}};
  for (auto [width, height] : sizes) {
    canvas->SetImageSize(width, height);
    // Every step of the ladder, from its top down to its bottom.
    canvas->SetZoom(orv::kMaxZoom);
    for (;;) {
      const double zoom = canvas->Zoom();
      SCOPED_TRACE(testing::Message() << width << " x " << height << " at " << zoom);
      EXPECT_EQ(canvas->VirtualWidth(), std::max(1.0, std::floor(width * zoom + 0.5)));
      EXPECT_EQ(canvas->VirtualHeight(), std::max(1.0, std::floor(height * zoom + 0.5)));
      EXPECT_LE(std::abs(std::max(canvas->VirtualWidth(), canvas->VirtualHeight()) - std::max(width, height) * zoom),
                0.5)
          << "the longer side is drawn at the zoom reported";
      EXPECT_GE(canvas->DrawWidth(), 1);
      EXPECT_GE(canvas->DrawHeight(), 1);
      EXPECT_EQ(canvas->HorizontalBar().visible() != 0, canvas->VirtualWidth() > canvas->VisibleWidth());
      EXPECT_EQ(canvas->VerticalBar().visible() != 0, canvas->VirtualHeight() > canvas->VisibleHeight());
      const double next = canvas->NextZoom(-1);
      if (next == zoom) break;
      canvas->SetZoom(next);
    }
    canvas->redraw();
    Fl::flush();
  }
}

TEST_F(CanvasScroll, WithoutAnImageNothingIsTaken) {
  canvas->SetZoom(2);
  EXPECT_EQ(canvas->VirtualWidth(), 2);
  EXPECT_EQ(canvas->VisibleWidth(), 0);
  SendMouse(*window, FL_PUSH, kLeft + 300, kTop + 300);
  EXPECT_NE(Fl::pushed(), canvas);
  EXPECT_NE(Fl::focus(), canvas);
  SendMouse(*window, FL_RELEASE, kLeft + 300, kTop + 300);
  EXPECT_EQ(SendKey(*window, kLeft + 300, kTop + 300, '=', "+"), 0);
  SendWheel(*window, kLeft + 300, kTop + 300, 0, -1);
  EXPECT_EQ(panel->yposition(), 0) << "the wheel over the canvas is still the canvas's";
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
