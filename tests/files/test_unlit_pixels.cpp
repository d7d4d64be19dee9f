// Pixels that hold no light — a letterbox, a render's empty background, a few
// broken samples — take no part in how the rest of the picture is mapped.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "files/ImageFiles.h"
#include "render/ToneMapImage.h"

namespace fs = std::filesystem;

namespace {

struct Area {
  int x, y, width, height;
};

// Copies the interleaved decoded samples into the float image, sample i going to pixel i / 3 and
// channel i % 3, then sets all three channels of each pixel in `area` to `value`; an area of zero
// width leaves the photograph as decoded.
orv::RgbFloatImage Painted(const orvhost::DecodedImage& source, Area area, float value) {
  orv::RgbFloatImage image(source.width, source.height);
  for (size_t i = 0; i < source.rgb.size(); ++i) image.begin()[i / 3][i % 3] = source.rgb[i];
  for (int y = area.y; y < area.y + area.height; ++y)
    for (int x = area.x; x < area.x + area.width; ++x) image(x, y) = vigra::RGBValue<float>(value);
  return image;
}

// Every setting keeps its default except the operator, so a case differs from the reference only
// in its painted pixels.
orv::RgbFloatImage Mapped(const orv::RgbFloatImage& source, orv::OperatorKind kind) {
  orv::ToneMapSettings settings;
  settings.kind = kind;
  orv::RgbFloatImage result;
  orv::ToneMapImage(result, source, settings);
  return result;
}

// Mean sRGB code (of 255) of rows `top` and below.
double MeanBelow(const orv::RgbFloatImage& image, int top) {
  double sum = 0.0;
  for (int y = top; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      for (int k = 0; k < 3; ++k) sum += orvhost::SrgbEncode(image(x, y)[k]) * 255.0;
  // Divides by the number of samples summed, three per pixel, so `top` must lie above the last row
  // or the count is zero or negative.
  return sum / (3.0 * image.width() * (image.height() - top));
}

// Unlike MeanBelow this averages linear output values, not sRGB codes, so it compares directly
// with a case's brightness of 0 … 1.
double MeanOf(const orv::RgbFloatImage& image, Area area) {
  double sum = 0.0;
  for (int y = area.y; y < area.y + area.height; ++y)
    for (int x = area.x; x < area.x + area.width; ++x)
      for (int k = 0; k < 3; ++k) sum += image(x, y)[k];
  return sum / (3.0 * area.width * area.height);
}

TEST(UnlitPixels, LeaveTheRestOfThePhotographAsItIs) {
  const fs::path photo = fs::path(ORV_SHARED_TESTDATA) / "exr" / "MtTamWest.exr";
  if (!fs::exists(photo)) GTEST_SKIP() << "no shared test images in " << ORV_SHARED_TESTDATA;
  const orvhost::DecodedImage source = orvhost::DecodeImageFile(photo.string());
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // The bar covers rows 0 to 19 and the block rows 100 to 109, so rows from kTop = 120 down hold
  // only untouched photograph.
  const Area bar{0, 0, source.width, 20}, block{600, 100, 10, 10};
  struct Case {
    const char* name;
    Area area;
    float value;
    double brightness;  // of the area itself in the output, 0 … 1
  };
  // Zero, negative, NaN and tiny positive samples must all come out black; +Inf alone must come
  // out white.
  const Case cases[] = {{"black bar", bar, 0.0f, 0.0},   {"zeros", block, 0.0f, 0.0},
                        {"negative", block, -1.0f, 0.0}, {"NaN", block, std::nanf(""), 0.0},
                        {"1e-9", block, 1e-9f, 0.0},     {"denormal", block, 1e-42f, 0.0},
                        {"+Inf", block, kInf, 1.0}};
  constexpr int kTop = 120;  // below both areas
  for (const orv::OperatorKind kind :
       {orv::OperatorKind::Simplex, orv::OperatorKind::Receptor, orv::OperatorKind::Compressor}) {
    // The reference is the same photograph mapped with nothing painted.
    const double clean = MeanBelow(Mapped(Painted(source, {0, 0, 0, 0}, 0.0f), kind), kTop);
    for (const Case& c : cases) {
      const orv::RgbFloatImage result = Mapped(Painted(source, c.area, c.value), kind);
      const std::string name = std::string(orv::OperatorName(kind)) + ", " + c.name;
      // The mean of the rest may move by at most one sRGB code of 255.
      EXPECT_NEAR(MeanBelow(result, kTop), clean, 1.0) << name;
      EXPECT_NEAR(MeanOf(result, c.area), c.brightness, 1e-6) << name;
    }
  }
}

}  // namespace
