// The navigator's fit and its frame, driven by real mouse events.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "CanvasEvents.h"
#include "mapping/PostProcessing.h"
#include "preview/OrvPSImageNavigator.h"

namespace {

using orv::test::Click;
using orv::test::SendMouse;

orv::Image GreyImage(int width, int height) {
  orv::Image image;
  image.Resize(width, height);
  const auto grey = orv::PackRGBE(20000, 20000, 20000);
  for (auto& p : image.Basic().Pixels()) p = OrvBasicImage::Pixel(grey[0], grey[1], grey[2], grey[3]);
  return image;
}

// The dialog's navigator: 215 x 130 with a 2-pixel down box, so the inner area is 211 x 126.
class CanvasNavigator : public ::testing::Test {
 protected:
  static constexpr int kX = 10, kY = 10, kLeft = kX + 2, kTop = kY + 2;

  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    window = std::make_unique<Fl_Double_Window>(240, 160, "navigator");
    navigator = new OrvPSImageNavigator(kX, kY, 215, 130);
    navigator->box(FL_DOWN_BOX);
    window->end();
    navigator->frameMoved.connect([this](double x, double y) { moved.push_back({x, y}); });
    navigator->frameOpened.connect([this] { ++opened; });
    navigator->frameClosed.connect([this] { ++closed; });
    navigator->frameMoveDone.connect([this] { ++done; });
    navigator->navigatorResized.connect([this] { ++resized; });
    navigator->SetImage(GreyImage(400, 200));  // drawn 211 x 105 at (kLeft, kTop + 10)
    orv::test::ShowAwayFromPointer(*window);
  }
  void TearDown() override {
    if (window) window->hide();
    Fl::wait(0.01);
  }

  // Window position of a fraction of the drawing rectangle.
  int WinX(double u) const { return navigator->DrawX() + int(u * navigator->DrawWidth()); }
  int WinY(double v) const { return navigator->DrawY() + int(v * navigator->DrawHeight()); }
  double U(int x) const { return double(x - navigator->DrawX()) / navigator->DrawWidth(); }
  double V(int y) const { return double(y - navigator->DrawY()) / navigator->DrawHeight(); }
  void ClearCounts() {
    moved.clear();
    opened = closed = done = resized = 0;
  }

  std::unique_ptr<Fl_Double_Window> window;
  OrvPSImageNavigator* navigator = nullptr;
  std::vector<std::pair<double, double>> moved;
  int opened = 0, closed = 0, done = 0, resized = 0;
};

TEST_F(CanvasNavigator, FitsTheImageCentredKeepingItsAspect) {
  const struct {
    int width, height;
    int drawW, drawH, offsetX, offsetY;
  } cases[] = {
      {400, 200, 211, 105, 0, 10}, {200, 400, 63, 126, 74, 0}, {422, 252, 211, 126, 0, 0},
      {1, 1, 126, 126, 42, 0},     {10000, 1, 211, 1, 0, 62},  // the integer fit gives 0 rows: one is kept
      {1, 10000, 1, 126, 105, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    navigator->SetImage(GreyImage(c.width, c.height));
    EXPECT_EQ(navigator->ImageWidth(), c.width);
    EXPECT_EQ(navigator->DrawWidth(), c.drawW);
    EXPECT_EQ(navigator->DrawHeight(), c.drawH);
    EXPECT_EQ(navigator->DrawX(), kLeft + c.offsetX);
    EXPECT_EQ(navigator->DrawY(), kTop + c.offsetY);
    navigator->redraw();
    Fl::flush();  // draws without reading outside the image
  }
  // An image without pixels takes the navigator's image size back to 0 and draws only the box.
  navigator->SetImage(orv::Image());
  EXPECT_EQ(navigator->ImageWidth(), 0);
  navigator->redraw();
  Fl::flush();
}

TEST_F(CanvasNavigator, OrientationSwapsTheFittedSides) {
  orv::Image image = GreyImage(400, 200);
  image.Basic().SetOrientation(6);  // shown turned: 200 wide, 400 high
  navigator->SetImage(image);
  EXPECT_EQ(navigator->ImageWidth(), 200);
  EXPECT_EQ(navigator->ImageHeight(), 400);
  EXPECT_EQ(navigator->DrawWidth(), 63);
}

TEST_F(CanvasNavigator, LeftClickCentresTheFrameAndTheNextDrawingClampsIt) {
  navigator->SetFrameSize(0.5, 0.5);
  ClearCounts();
  const int x = WinX(0.9), y = WinY(0.1);
  Click(*window, x, y);
  EXPECT_TRUE(navigator->FrameShown());
  EXPECT_DOUBLE_EQ(navigator->FrameX(), U(x) - 0.25);
  EXPECT_DOUBLE_EQ(navigator->FrameY(), V(y) - 0.25);
  EXPECT_LT(navigator->FrameY(), 0);
  EXPECT_GT(navigator->FrameX() + navigator->FrameWidth(), 1);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(done, 1);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_DOUBLE_EQ(moved[0].first, U(x) - 0.25);
  Fl::flush();
  EXPECT_DOUBLE_EQ(navigator->FrameX(), 0.5);
  EXPECT_DOUBLE_EQ(navigator->FrameY(), 0.0);
}

TEST_F(CanvasNavigator, RightClickShowsHidesOrTogglesFollowing) {
  navigator->SetFrameSize(0.4, 0.4);
  // Hidden: a right click opens the frame like a left click.
  Click(*window, WinX(0.5), WinY(0.5), FL_RIGHT_MOUSE);
  EXPECT_TRUE(navigator->FrameShown());
  EXPECT_FALSE(navigator->Following());
  EXPECT_NEAR(navigator->FrameX(), 0.3, 0.01);

  // Inside: following starts, nothing is reported yet; the frame tracks the pointer with no button held.
  ClearCounts();
  Click(*window, WinX(0.5), WinY(0.5), FL_RIGHT_MOUSE);
  EXPECT_TRUE(navigator->Following());
  EXPECT_TRUE(moved.empty());
  SendMouse(*window, FL_MOVE, WinX(0.6), WinY(0.7));
  EXPECT_DOUBLE_EQ(navigator->FrameX(), U(WinX(0.6)) - 0.2);
  EXPECT_DOUBLE_EQ(navigator->FrameY(), V(WinY(0.7)) - 0.2);
  EXPECT_EQ(moved.size(), 1u);
  EXPECT_EQ(done, 0);

  // Inside again: following ends and the move is done.
  Click(*window, WinX(0.6), WinY(0.7), FL_RIGHT_MOUSE);
  EXPECT_FALSE(navigator->Following());
  EXPECT_EQ(moved.size(), 2u);
  EXPECT_EQ(done, 1);
  SendMouse(*window, FL_MOVE, WinX(0.2), WinY(0.2));
  EXPECT_EQ(moved.size(), 2u) << "no longer following";

  // The middle button changes nothing.
  Click(*window, WinX(0.05), WinY(0.05), FL_MIDDLE_MOUSE);
  EXPECT_TRUE(navigator->FrameShown());

  // Outside the shown frame: hidden.
  Click(*window, WinX(0.05), WinY(0.05), FL_RIGHT_MOUSE);
  EXPECT_FALSE(navigator->FrameShown());
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(opened, 0);
}

TEST_F(CanvasNavigator, ClicksOutsideThePictureChangeNothing) {
  navigator->SetFrameSize(0.5, 0.5);
  ClearCounts();
  Click(*window, kLeft + 100, kTop + 3);  // above the letterboxed picture
  Click(*window, kLeft + 100, kTop + 3, FL_RIGHT_MOUSE);
  EXPECT_FALSE(navigator->FrameShown());
  EXPECT_EQ(opened + closed + done, 0);
  EXPECT_TRUE(moved.empty());
}

TEST_F(CanvasNavigator, FrameWithoutWidthDrawsAndNeverContainsThePointer) {
  navigator->SetFrameSize(0, 0);
  Click(*window, WinX(0.5), WinY(0.5));
  ASSERT_TRUE(navigator->FrameShown());
  Fl::flush();
  navigator->SetFrame(2.0, -1.0, 0, 0);  // clamped to the image's right edge and top on drawing
  Fl::flush();
  EXPECT_DOUBLE_EQ(navigator->FrameX(), 1.0);
  EXPECT_DOUBLE_EQ(navigator->FrameY(), 0.0);
  ClearCounts();
  Click(*window, WinX(0.99), WinY(0.01), FL_RIGHT_MOUSE);
  EXPECT_FALSE(navigator->FrameShown()) << "a frame without area has no inside";
  EXPECT_EQ(closed, 1);
}

TEST_F(CanvasNavigator, ResizeCentresThePictureAgainAndReports) {
  window->size(400, 300);
  navigator->resize(kX, kY, 315, 230);  // inner 311 x 226
  EXPECT_EQ(resized, 1);
  EXPECT_EQ(navigator->DrawWidth(), 211);
  EXPECT_EQ(navigator->DrawHeight(), 105);
  EXPECT_EQ(navigator->DrawX(), kLeft + 50);
  EXPECT_EQ(navigator->DrawY(), kTop + 60);
}

TEST(NavigatorImage, CopiesShareThePixelsAndOutliveAResize) {
  orv::Image owner = GreyImage(4, 3);
  orv::Image held = owner;
  EXPECT_EQ(&held.Basic(), &owner.Basic());
  owner.Resize(4, 3);
  EXPECT_EQ(&held.Basic(), &owner.Basic()) << "same size: same image";
  owner.Resize(8, 6);
  EXPECT_NE(&held.Basic(), &owner.Basic());
  EXPECT_EQ(held.Width(), 4);  // the old pixels stay with the remaining handle
  EXPECT_EQ(owner.Width(), 8);
}

}  // namespace
