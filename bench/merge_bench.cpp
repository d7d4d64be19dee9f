// Brackets made from a high-dynamic-range picture with a camera of our own, and
// the merges of them scored against that picture.
//   merge_bench make SCENE.exr FOLDER [WIDTH]   five hand-held JPEGs 2 stops apart (EXIF
//                                               included) and truth.exr, the scene as the
//                                               reference frame saw it (WIDTH: upscaled)
//   merge_bench score TRUTH.exr MERGED.exr      RMS of the log2 luminance error over the
//                                               pixels the bracket holds, the global scale taken out
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/ImageFiles.h"
#include "merge/BracketFiles.h"
#include "merge/SyntheticBracket.h"

namespace {

constexpr double kStops[] = {-4, -2, 0, 2, 4};

bracket::Scene Load(const std::string& path, int width) {
  const orvhost::DecodedImage image = orvhost::DecodeImageFile(path, std::uint64_t(16) << 30);
  bracket::Scene scene{image.width, image.height, image.rgb};
  if (width <= 0 || width == image.width) return scene;
  // Bilinear upscale: no more detail, the size of a camera's picture.
  const int height = static_cast<int>(std::lround(double(width) * image.height / image.width));
  bracket::Scene large{width, height, std::vector<float>(size_t(width) * height * 3)};
  for (int y = 0; y < height; ++y) {
    const double fy = std::clamp((y + 0.5) * image.height / height - 0.5, 0.0, image.height - 1.0);
    const int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, image.height - 1);
    for (int x = 0; x < width; ++x) {
      const double fx = std::clamp((x + 0.5) * image.width / width - 0.5, 0.0, image.width - 1.0);
      const int x0 = static_cast<int>(fx), x1 = std::min(x0 + 1, image.width - 1);
      for (int c = 0; c < 3; ++c) {
        const auto at = [&](int px, int py) { return image.rgb[(size_t(py) * image.width + px) * 3 + c]; };
        large.rgb[(size_t(y) * width + x) * 3 + c] =
            static_cast<float>((1 - (fy - y0)) * ((1 - (fx - x0)) * at(x0, y0) + (fx - x0) * at(x1, y0)) +
                               (fy - y0) * ((1 - (fx - x0)) * at(x0, y1) + (fx - x0) * at(x1, y1)));
      }
    }
  }
  return large;
}

void WriteExr(const bracket::Scene& scene, const std::string& path) {
  orvhost::DecodedImage image;
  image.width = scene.width, image.height = scene.height, image.isFloat = true, image.bits = 32;
  image.rgb = scene.rgb;
  const orvhost::Document document = orvhost::ToDocument(image, 32);
  orvhost::MemorySink sink;
  orvhost::WriteDocument(document, {}, orvhost::OutputFormatFor(path), sink, path);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file || std::fwrite(sink.bytes.data(), 1, sink.bytes.size(), file) != sink.bytes.size()) std::exit(1);
  std::fclose(file);
}

int Make(const std::string& scenePath, const std::string& folder, int width) {
  bracket::Scene scene = Load(scenePath, width);
  // The middle exposure puts the scene's median at 18 % grey.
  std::vector<float> luminance(size_t(scene.width) * scene.height);
  for (size_t p = 0; p < luminance.size(); ++p) luminance[p] = scene.Luminance(p);
  std::nth_element(luminance.begin(), luminance.begin() + luminance.size() / 2, luminance.end());
  const double scale = luminance[luminance.size() / 2] / 0.18;
  for (float& v : scene.rgb) v = static_cast<float>(std::max(0.0, v / scale));
  std::filesystem::create_directories(folder);
  WriteExr(scene, folder + "/truth.exr");
  const double side = std::max(scene.width, scene.height);
  for (int i = 0; i < 5; ++i) {
    // Hand-held: a few pixels in 1000 of shift and a turn of a few hundredths of a degree, all but the middle one.
    bracket::Shot shot{kStops[i], 0, 0, 0, true};
    if (i != 2)
      shot.dx = std::round(side * 0.004 * ((i * 7) % 5 - 2)), shot.dy = std::round(side * 0.003 * ((i * 3) % 5 - 2)),
      shot.turn = 0.0004 * (i % 2 ? 1 : -1);
    const std::string path = folder + "/bracket_" + std::to_string(i) + ".jpg";
    bracket::WriteFrame(bracket::Expose(scene, shot, 1.0, 11 + i), path);
    std::printf("%s %+.0f stops, shifted %+.0f %+.0f, turned %+.3f degrees\n", path.c_str(), shot.stops, shot.dx,
                shot.dy, shot.turn * 57.29578);
  }
  return 0;
}

int Score(const std::string& truthPath, const std::string& mergedPath) {
  const bracket::Scene truth = Load(truthPath, 0);
  const orvhost::DecodedImage merged = orvhost::DecodeImageFile(mergedPath, std::uint64_t(16) << 30);
  if (merged.width != truth.width || merged.height != truth.height) {
    std::fprintf(stderr, "%s is not the size of %s\n", mergedPath.c_str(), truthPath.c_str());
    return 1;
  }
  // What the bracket holds: above black in the longest frame, below clipping in the shortest, away from the borders.
  const double lo = std::exp2(kStops[0]), hi = std::exp2(kStops[4]);
  const int margin = std::max(truth.width, truth.height) / 40;
  std::vector<char> mask(size_t(truth.width) * truth.height, 0);
  size_t held = 0;
  for (int y = margin; y < truth.height - margin; ++y)
    for (int x = margin; x < truth.width - margin; ++x) {
      const double l = truth.Luminance(size_t(y) * truth.width + x);
      held += mask[size_t(y) * truth.width + x] = l * lo < 0.7 && l * hi > 0.01;
    }
  std::printf("%.3f stops RMS over %.1f %% of the pixels\n", bracket::LogError(truth, merged.rgb, mask),
              100.0 * held / mask.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc >= 4 && !std::strcmp(argv[1], "make")) return Make(argv[2], argv[3], argc > 4 ? std::atoi(argv[4]) : 0);
  if (argc == 4 && !std::strcmp(argv[1], "score")) return Score(argv[2], argv[3]);
  std::fprintf(stderr, "usage: merge_bench make SCENE.exr FOLDER [WIDTH] | score TRUTH.exr MERGED.exr\n");
  return 2;
} catch (const std::exception& e) {
  std::fprintf(stderr, "merge_bench: %s\n", e.what());
  return 1;
}
