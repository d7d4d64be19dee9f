// What the canvases put on the screen, read back from the shown window.
#include <gtest/gtest.h>
// After gtest: the toolkit's drawing header brings X11's None.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>

#include <array>
#include <cstdlib>
#include <memory>

#include "CanvasEvents.h"
#include "SrgbDisplay.h"
#include "mapping/PostProcessing.h"
#include "preview/OrvPSImageNavigator.h"
#include "preview/OrvPSImageScroll.h"

namespace {

using Rgb = std::array<int, 3>;

// A preview (inner 196 x 196) and a navigator (inner 96 x 76) side by side.
class CanvasDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    window = std::make_unique<Fl_Double_Window>(330, 220, "drawing");
    preview = new OrvPSImageScroll(10, 10, 200, 200);
    preview->box(FL_DOWN_BOX);
    navigator = new OrvPSImageNavigator(220, 10, 100, 80);
    navigator->box(FL_DOWN_BOX);
    window->end();
    preview->SetImageSize(100, 80);
    preview->SetZoom(1);  // drawn 100 x 80 at (60, 70)
    orv::test::ShowAwayFromPointer(*window);
  }
  void TearDown() override {
    if (window) window->hide();
    Fl::wait(0.01);
  }

  Rgb Pixel(int x, int y) {
    window->redraw();
    Fl::flush();
    window->make_current();
    unsigned char p[3];
    fl_read_image(p, x, y, 1, 1);
    return {p[0], p[1], p[2]};
  }
  Rgb PreviewCentre() { return Pixel(preview->DrawX() + 50, preview->DrawY() + 40); }
  Rgb NavigatorCentre() {
    return Pixel(navigator->DrawX() + navigator->DrawWidth() / 2, navigator->DrawY() + navigator->DrawHeight() / 2);
  }

  std::unique_ptr<Fl_Double_Window> window;
  OrvPSImageScroll* preview = nullptr;
  OrvPSImageNavigator* navigator = nullptr;
};

TEST_F(CanvasDrawing, ColoursGoThroughTheDisplayTransform) {
  const float grey = 0.2f * 65535;
  OrvPSImageScroll::DisplayImage display(100, 80, vigra::RGBValue<float>(grey, grey, grey));
  preview->SetDisplayImage(&display);
  orv::Image overview;
  overview.Resize(40, 30);
  const auto packed = orv::PackRGBE(grey, grey, grey);
  for (auto& p : overview.Basic().Pixels()) p = OrvBasicImage::Pixel(packed[0], packed[1], packed[2], packed[3]);
  navigator->SetImage(overview);
  const double stored = orv::UnpackRGBE(packed)[0] / 65535.0;  // what RGBE keeps of the grey

  const Rgb linearPreview = PreviewCentre(), linearNavigator = NavigatorCentre();
  EXPECT_EQ(linearPreview, (Rgb{51, 51, 51}));
  EXPECT_NEAR(linearNavigator[1], int(stored * 65535) >> 8, 1);

  const orv::DisplayTransform srgb = orv::test::SrgbDisplay();
  preview->SetDisplayTransform(&srgb);
  navigator->SetDisplayTransform(&srgb);
  const Rgb screenPreview = PreviewCentre(), screenNavigator = NavigatorCentre();
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(screenPreview[k], orv::test::SrgbByte(0.2), 1);
    EXPECT_NEAR(screenNavigator[k], orv::test::SrgbByte(stored), 1);
  }
  EXPECT_GT(screenPreview[1], linearPreview[1] + 60) << "mid-grey is lifted by the screen's curve";
}

TEST_F(CanvasDrawing, PreviewWithoutPixelsDrawsOnlyItsBox) {
  const Rgb box = Pixel(15, 15);
  OrvPSImageScroll::DisplayImage empty;
  OrvPSImageScroll::DisplayImage large(300, 300, vigra::RGBValue<float>(65535, 0, 0));
  OrvPSImageScroll::DisplayImage small(20, 10, vigra::RGBValue<float>(65535, 0, 0));
  const struct {
    const OrvPSImageScroll::DisplayImage* image;
    bool drawn;
  } cases[] = {{nullptr, false}, {&empty, false}, {&large, true}, {&small, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image ? c.image->width() : -1);
    preview->SetDisplayImage(c.image);
    EXPECT_EQ(PreviewCentre(), c.drawn ? Rgb({255, 0, 0}) : box);
    // Clipped to the drawing rectangle: the picture never covers the box around it.
    EXPECT_EQ(Pixel(preview->DrawX() - 1, preview->DrawY() - 1), box);
    EXPECT_EQ(Pixel(preview->DrawX() + 100, preview->DrawY() + 80), box);
  }
  // The small image sits centred: (40, 35) … (59, 44) of the drawing rectangle.
  preview->SetDisplayImage(&small);
  EXPECT_EQ(Pixel(preview->DrawX() + 40, preview->DrawY() + 35), (Rgb{255, 0, 0}));
  EXPECT_EQ(Pixel(preview->DrawX() + 39, preview->DrawY() + 35), box);
}

TEST_F(CanvasDrawing, OneByOneNavigatorImageFillsThePicture) {
  orv::Image dot;
  dot.Resize(1, 1);
  const auto packed = orv::PackRGBE(1e5f, 1e5f, 1e5f);  // beyond white: RGBE holds 65535 only approximately
  dot.Basic().Pixels()(0, 0) = OrvBasicImage::Pixel(packed[0], packed[1], packed[2], packed[3]);
  navigator->SetImage(dot);
  ASSERT_EQ(navigator->DrawWidth(), 76);
  for (auto [u, v] : {std::pair{0, 0}, std::pair{75, 75}, std::pair{38, 20}})
    EXPECT_EQ(Pixel(navigator->DrawX() + u, navigator->DrawY() + v), (Rgb{255, 255, 255}));
  // An orientation code outside 1 … 8 has no sampling order: black, not a crash.
  dot.Basic().SetOrientation(9);
  EXPECT_EQ(NavigatorCentre(), (Rgb{0, 0, 0}));
}

TEST_F(CanvasDrawing, FrameIsDrawnOverThePictureAndKeptInsideIt) {
  orv::Image overview;
  overview.Resize(40, 30);  // drawn 96 x 72
  const auto packed = orv::PackRGBE(13107, 13107, 13107);
  for (auto& p : overview.Basic().Pixels()) p = OrvBasicImage::Pixel(packed[0], packed[1], packed[2], packed[3]);
  navigator->SetImage(overview);
  navigator->SetFrameSize(0.5, 0.5);
  const int left = navigator->DrawX(), top = navigator->DrawY();
  const Rgb grey = Pixel(left + 48, top + 36);
  auto isFrame = [](Rgb p) { return p == Rgb{255, 255, 255} || p == Rgb{0, 0, 0}; };

  orv::test::Click(*window, left + 48, top + 36);  // frame (24, 18) .. (71, 53) of the picture
  EXPECT_TRUE(isFrame(Pixel(left + 24, top + 30)));
  EXPECT_TRUE(isFrame(Pixel(left + 71, top + 30)));
  EXPECT_EQ(Pixel(left + 23, top + 30), grey);
  EXPECT_EQ(Pixel(left + 48, top + 36), grey) << "the inside stays visible";

  // Centred on the bottom-right corner, the frame is drawn against the picture's edges.
  orv::test::Click(*window, left + 95, top + 71);
  EXPECT_TRUE(isFrame(Pixel(left + 95, top + 60)));
  EXPECT_TRUE(isFrame(Pixel(left + 60, top + 71)));
  EXPECT_EQ(Pixel(left + 30, top + 30), grey) << "the old frame is gone";

  // A frame without area still shows where it is.
  navigator->SetFrame(0.5, 0.5, 0, 0);
  EXPECT_TRUE(isFrame(Pixel(left + 48, top + 36)));
}

}  // namespace
