// What the preview shows is what OK writes: the preview of a region of a real
// photograph against the final render of the same region, with the same
// operator and post-processing, compared in stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "DialogSession.h"
#include "files/ImageFiles.h"
#include "host/TileRender.h"

namespace {

const std::string kPhoto = std::string(ORV_SHARED_TESTDATA) + "/exr/MtTamWest.exr";

// Stops of a linear value on the 0 … 65535 scale; 1 and below count as black.
double Stops(double v) { return std::log2(std::max(v, 1.0)); }

struct Difference {
  double mean = 0;
  double max = 0;
};

class PreviewMatchesRender : public orv::test::DialogSession {
 protected:
  void SetUp() override {
    DialogSession::SetUp();
    if (!std::filesystem::exists(kPhoto)) GTEST_SKIP() << "no test photographs in ../shared/testdata";
    Open(orvhost::ToDocument(orvhost::DecodeImageFile(kPhoto), 32));
  }

  // Shows the preview at `scale` with the navigator frame's corner at (fx, fy).
  void View(int scale, double fx, double fy) {
    context->scaleSlider->value(scale);
    orv::UpdateScaleDisplay(*context);
    context->navigator->SetFrame(fx, fy, context->navigator->FrameWidth(), context->navigator->FrameHeight());
    orv::ViewChange(*context);
  }

  // The preview against the render, each preview pixel against the mean of the
  // final pixels its pyramid sample covers.
  Difference Compare(int scale) const {
    const orv::RgbImage& shown = context->previewDisplay;
    const orvhost::Document& out = host->Output();
    const OrvMappingStage::Point origin = context->previewOrigin;
    Difference d;
    double count = 0;
    for (int j = 0; j < shown.height(); ++j)
      for (int i = 0; i < shown.width(); ++i) {
        const int x0 = (origin.x + i) * scale, y0 = (origin.y + j) * scale;
        for (int k = 0; k < 3; ++k) {
          double sum = 0;
          int n = 0;
          for (int y = y0; y < std::min(y0 + scale, out.Height()); ++y)
            for (int x = x0; x < std::min(x0 + scale, out.Width()); ++x, ++n) sum += out.Value(k, x, y) * 65535.0;
          const double e = std::abs(Stops(shown(i, j)[k]) - Stops(sum / n));
          d.mean += e;
          d.max = std::max(d.max, e);
          ++count;
        }
      }
    d.mean /= count;
    return d;
  }
};

TEST_F(PreviewMatchesRender, AtFullSizeAndAtCoarserScalesForEveryOperator) {
  const char* names[3] = {"Simplex", "Receptor", "Compressor"};
  // At 1:1 every operator agrees to 0.01 stops: the pointwise ones exactly,
  // the Compressor to 0.006 (its preview blocks and the render's tiles cut the
  // image differently, which it notices only near their edges).
  const double fullSizeLimit[3] = {0.01, 0.01, 0.01};
  for (int op : {OrvellineUI::kSimplex, OrvellineUI::kReceptor, OrvellineUI::kCompressor}) {
    context->Operators().SelectOperator(op);
    orv::RecomputeAll(*context);
    View(1, 0.3, 0.1);
    ASSERT_EQ(context->previewDisplay.width(), context->previewSize.width) << "one display pixel per image pixel";
    orv::RenderFinal(*context);
    ASSERT_EQ(*host->ResultWord(), 0);
    const Difference full = Compare(1);
    std::printf("%s: 1:1 mean %.5f max %.5f stops\n", names[op], full.mean, full.max);
    EXPECT_LE(full.max, fullSizeLimit[op]) << names[op];

    for (int scale : {2, 4}) {
      View(scale, 0.0, 0.0);
      const Difference coarse = Compare(scale);
      std::printf("%s: 1:%d mean %.4f max %.4f stops against the render averaged\n", names[op], scale, coarse.mean,
                  coarse.max);
      // A coarser level is the mean of log luminance, the render's average is
      // the mean of light: they part at edges, little on average.
      EXPECT_LE(coarse.mean, 0.15) << names[op] << " at 1:" << scale;
    }
  }
}

}  // namespace
