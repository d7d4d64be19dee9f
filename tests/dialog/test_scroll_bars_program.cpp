// The preview's scroll bars in the real program: dragging a thumb with the
// mouse brings the new region into the preview while the button is held, and
// the region shown is the one OK renders.
#include <gtest/gtest.h>

#include <cstdio>
#include <vigra/impex.hxx>
#include <vigra/multi_array.hxx>

#include "dialog/PreviewWaits.h"

using namespace orv::test::dialog;

namespace {

// Thumb centres of the two bars with the view centred on the photograph
// (1214 × 732 at 100 %: both bars show), and how far a pull takes a thumb to its end.
constexpr int kHorizontalThumbX = 659, kHorizontalBarY = 650;
constexpr int kVerticalBarX = 985, kVerticalThumbY = 324;
constexpr int kPull = 400;

// The mean difference, in 8-bit codes, between the preview and the written
// picture's region with its top left corner at (left, top), at the best of
// a few pixels' shift either way.
double DifferenceToRegion(const vigra::MultiArray<2, vigra::TinyVector<float, 3>>& written, int shift, int left,
                          int top, const vigra::BRGBImage& preview) {
  double best = 1e9;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const int x0 = left + dx, y0 = top + dy;
      if (x0 < 0 || y0 < 0 || x0 + kPreview.w > written.width() || y0 + kPreview.h > written.height()) continue;
      vigra::BRGBImage crop(kPreview.w, kPreview.h);
      for (int j = 0; j < kPreview.h; ++j)
        for (int i = 0; i < kPreview.w; ++i) {
          const auto& p = written(x0 + i, y0 + j);
          crop(i, j) = vigra::RGBValue<unsigned char>(int(p[0]) >> shift, int(p[1]) >> shift, int(p[2]) >> shift);
        }
      best = std::min(best, MeanDifference(crop, preview));
    }
  return best;
}

TEST_F(MainDialogProgram, DraggingAScrollBarThumbShowsTheNewRegionWhileHeldAndOnRelease) {
  const std::string out = folder / "scrolled.png";
  Program program({OrvellinePath(), "--dialog", "--operator", "Simplex", kPhoto, out}, Environment());
  const Window window = screen.FindDialog(60);
  ASSERT_NE(window, 0u) << "the main window never appeared";
  const vigra::BRGBImage centred = AwaitChanged(screen, window, kPreview, vigra::BRGBImage(kPreview.w, kPreview.h));

  // A thumb pressed, pulled in two moves to the end of its bar and held
  // there: the preview once it shows the new region.
  auto pull = [&](int x0, int y0, int x1, int y1, const vigra::BRGBImage& before) {
    Xdotool(At(window, x0, y0) + " mousedown 1 sleep 0.1 " + At(window, (x0 + x1) / 2, (y0 + y1) / 2) + " sleep 0.1 " +
            At(window, x1, y1));
    return AwaitChanged(screen, window, kPreview, before);
  };
  const vigra::BRGBImage held =
      pull(kHorizontalThumbX, kHorizontalBarY, kHorizontalThumbX + kPull, kHorizontalBarY, centred);
  SaveShot(screen, window, "scroll-bar-held.png");
  Xdotool("mouseup 1");
  EXPECT_FALSE(SamePixels(held, centred)) << "the preview follows the horizontal thumb while the button is held";
  const vigra::BRGBImage heldDown = pull(kVerticalBarX, kVerticalThumbY, kVerticalBarX, kVerticalThumbY + kPull, held);
  EXPECT_FALSE(SamePixels(heldDown, held)) << "the preview follows the vertical thumb while the button is held";
  Xdotool("mouseup 1");
  // The release computes the view once more; it is the one already shown.
  const vigra::BRGBImage released = AwaitChanged(screen, window, kPreview, vigra::BRGBImage(kPreview.w, kPreview.h));
  SaveShot(screen, window, "scroll-bar-released.png");

  Click(window, kOkX, kOkY);
  const ProgramRun run = program.Finish();
  ASSERT_EQ(run.exitCode, 0) << run.err;
  vigra::ImageImportInfo info(out.c_str());
  vigra::MultiArray<2, vigra::TinyVector<float, 3>> written(vigra::Shape2(info.width(), info.height()));
  vigra::importImage(info, written);
  const int shift = std::string(info.getPixelType()) == "UINT8" ? 0 : 8;

  // At 100 % the preview is the render's region one to one: the right edge at
  // the middle height while held, the bottom right corner after both pulls.
  const int right = info.width() - kPreview.w, bottom = info.height() - kPreview.h, middle = (bottom + 1) / 2;
  const struct {
    const char* what;
    const vigra::BRGBImage& shown;
    int left, top;
  } regions[] = {
      {"centred at the start", centred, (right + 1) / 2, middle},
      {"held at the right end", held, right, middle},
      {"held in the bottom right corner", heldDown, right, bottom},
      {"let go there", released, right, bottom},
  };
  for (const auto& region : regions) {
    SCOPED_TRACE(region.what);
    const double same = DifferenceToRegion(written, shift, region.left, region.top, region.shown);
    std::printf("%s: mean difference %.3f 8-bit codes to its region of the render\n", region.what, same);
    EXPECT_LT(same, 1.5) << "the preview shows the region of the render it should";
    for (const auto& other : regions) {
      if (other.left == region.left && other.top == region.top) continue;
      EXPECT_GT(DifferenceToRegion(written, shift, other.left, other.top, region.shown), 3 * same + 1.0)
          << "and not that of " << other.what;
    }
  }
}

}  // namespace
