// The in-process mapping of a float image (the README's example) against the
// plug-in run through the host on the same image.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "files/ImageFiles.h"
#include "files/SampleScene.h"
#include "host/LinkedPlugin.h"
#include "render/ToneMapImage.h"

// The host decodes files in a forked child, which the thread sanitizer's
// runtime does not survive; that build maps the generated scene only.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORV_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define ORV_THREAD_SANITIZER 1
#endif

namespace {

orv::RgbFloatImage ToImage(const orvhost::DecodedImage& decoded) {
  orv::RgbFloatImage image(decoded.width, decoded.height);
  for (int y = 0; y < decoded.height; ++y)
    for (int x = 0; x < decoded.width; ++x)
      for (int k = 0; k < 3; ++k) image(x, y)[k] = decoded.rgb[3 * (std::size_t(y) * decoded.width + x) + k];
  return image;
}

// Largest difference between the two results, in 16-bit code values (65535 = white).
double LargestDifference(const orvhost::DecodedImage& decoded, orv::OperatorKind kind) {
  const orvhost::Document document = orvhost::ToDocument(decoded, 32);  // the host keeps a reference
  orvhost::FilterHost host(document, {});
  host.SupplyOperator(OperatorCode(orv::OperatorName(kind)));
  EXPECT_EQ(orvhost::InvokeFilter(LinkedPlugin(), host, orvhost::RunMode::NoDialog).result, 0);

  orv::ToneMapSettings settings;
  settings.kind = kind;
  orv::RgbFloatImage mapped;
  orv::ToneMapImage(mapped, ToImage(decoded), settings);

  double worst = 0.0;
  for (int y = 0; y < decoded.height; ++y)
    for (int x = 0; x < decoded.width; ++x)
      for (int k = 0; k < 3; ++k)
        worst = std::max(worst, 65535.0 * std::fabs(double(host.Output().Value(k, x, y)) - mapped(x, y)[k]));
  return worst;
}

TEST(InProcessMapping, EqualsThePluginThroughTheHostWithinOneCodeValue) {
  std::vector<std::pair<std::string, orvhost::DecodedImage>> images{
      {"sample scene", orvhost::MakeSampleScene(650, 420)}};
#ifndef ORV_THREAD_SANITIZER
  const std::string photo = std::string(ORV_SHARED_TESTDATA) + "/exr/MtTamWest.exr";
  if (std::filesystem::exists(photo)) images.emplace_back("MtTamWest.exr", orvhost::DecodeImageFile(photo));
#endif
  for (const auto& [name, decoded] : images)
    for (orv::OperatorKind kind :
         {orv::OperatorKind::Simplex, orv::OperatorKind::Receptor, orv::OperatorKind::Compressor}) {
      const double worst = LargestDifference(decoded, kind);
      RecordProperty(name + " " + orv::OperatorName(kind), std::to_string(worst));
      EXPECT_LE(worst, 1.0) << name << ", " << orv::OperatorName(kind);
    }
}

}  // namespace
