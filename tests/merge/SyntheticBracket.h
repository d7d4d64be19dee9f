#pragma once
// A camera of our own that turns a known linear scene into a hand-held
// bracket: shifted and slightly turned frames (all but the reference), shot
// and read noise, a tone curve unlike sRGB, 8-bit codes. The merge is scored
// against the scene it started from.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "merge/BracketFrame.h"

namespace bracket {

struct Scene {
  int width = 0, height = 0;
  std::vector<float> rgb;  // linear
  float Luminance(size_t p) const { return 0.2126f * rgb[3 * p] + 0.7152f * rgb[3 * p + 1] + 0.0722f * rgb[3 * p + 2]; }
};

/// Smooth random texture around 1 (octaves of interpolated lattice noise): nothing
/// repeats, so a frame matches the scene at one shift only.
inline std::vector<float> Texture(int width, int height, unsigned seed) {
  std::vector<float> t(size_t(width) * height, 1.0f);
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  for (int cell : {48, 16, 5}) {
    const int gw = width / cell + 2, gh = height / cell + 2;
    std::vector<float> grid(size_t(gw) * gh);
    for (float& g : grid) g = uniform(random);
    const float amplitude = cell == 48 ? 0.3f : cell == 16 ? 0.2f : 0.12f;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const float gx = float(x) / cell, gy = float(y) / cell;
        const int ix = static_cast<int>(gx), iy = static_cast<int>(gy);
        const float fx = gx - ix, fy = gy - iy;
        const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
        const float* row = &grid[size_t(iy) * gw + ix];
        const float v = (1 - sy) * ((1 - sx) * row[0] + sx * row[1]) + sy * ((1 - sx) * row[gw] + sx * row[gw + 1]);
        t[size_t(y) * width + x] *= 1.0f + amplitude * v;
      }
  }
  return t;
}

/// A room with a window, a lamp and a sun far brighter than any frame holds; textured everywhere.
inline Scene SyntheticScene(int width, int height) {
  Scene s{width, height, std::vector<float>(size_t(width) * height * 3)};
  const std::vector<float> texture = Texture(width, height, 5);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double u = double(x) / width, v = double(y) / height;
      double level = 0.02 + 0.05 * u;  // the room
      const bool window = u > 0.55 && u < 0.9 && v > 0.15 && v < 0.6;
      if (window) level = 2.0 + 6.0 * (0.6 - v);
      level *= texture[size_t(y) * width + x];
      if (std::hypot(u - 0.25, v - 0.3) < 0.05) level = 0.6 * texture[size_t(y) * width + x];  // the lamp
      if (std::hypot(u - 0.7, v - 0.3) < 0.03) level = 5000.0;                                 // the sun
      const double tint[3] = {1.0 + 0.2 * u, 1.0, 1.1 - 0.2 * v};
      for (int c = 0; c < 3; ++c) s.rgb[(size_t(y) * width + x) * 3 + c] = static_cast<float>(level * tint[c]);
    }
  return s;
}

/// The camera's tone curve: sRGB with an S of contrast on top.
inline double CameraCurve(double x) {
  x = std::clamp(x, 0.0, 1.0);
  const double u = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
  return 0.6 * u + 0.4 * (3 * u * u - 2 * u * u * u);
}

struct Shot {
  double stops = 0;       // exposure, relative to the reference
  double dx = 0, dy = 0;  // where the camera moved (pixels)
  double turn = 0;        // radians about the centre
  bool withExif = true;
};

struct Object {  // something that moves between frames: a square of another light
  int size = 0;
  float level = 0;
  std::vector<std::pair<int, int>> corners;  // one a frame
};

/// `scale`: linear light that reaches full scale at 0 stops. `codeMax`: 255 or
/// 65535 for codes through the camera's curve, 0 for the sensor's linear values.
inline orvmerge::BracketFrame Expose(const Scene& scene, const Shot& shot, double scale, unsigned seed,
                                     const Object* object = nullptr, int frameIndex = 0, int codeMax = 255) {
  orvmerge::BracketFrame f;
  f.name = "frame" + std::to_string(frameIndex);
  f.width = scene.width, f.height = scene.height, f.codeMax = codeMax;
  if (codeMax)
    f.codes.resize(size_t(f.width) * f.height * 3);
  else
    f.linear.resize(size_t(f.width) * f.height * 3);
  if (shot.withExif) f.tags.time = std::exp2(shot.stops) / 60.0, f.tags.fNumber = 8, f.tags.iso = 100;
  std::mt19937 random(seed);
  std::normal_distribution<double> gauss;
  const double gain = std::exp2(shot.stops) / scale, cx = f.width / 2.0, cy = f.height / 2.0;
  const double c = std::cos(shot.turn), s = std::sin(shot.turn);
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      // The frame's pixel (x, y) saw the scene at this place.
      const double sx = c * (x - cx) - s * (y - cy) + cx - shot.dx, sy = s * (x - cx) + c * (y - cy) + cy - shot.dy;
      const int x0 = std::clamp(static_cast<int>(std::floor(sx)), 0, f.width - 2);
      const int y0 = std::clamp(static_cast<int>(std::floor(sy)), 0, f.height - 2);
      const double fx = std::clamp(sx - x0, 0.0, 1.0), fy = std::clamp(sy - y0, 0.0, 1.0);
      for (int k = 0; k < 3; ++k) {
        const auto at = [&](int px, int py) {
          if (object) {
            const auto [ox, oy] = object->corners[frameIndex];
            if (px >= ox && px < ox + object->size && py >= oy && py < oy + object->size) return double(object->level);
          }
          return double(scene.rgb[(size_t(py) * f.width + px) * 3 + k]);
        };
        const double e = (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
                         fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
        double v = e * gain;
        // Shot noise of a 4000-electron well and read noise.
        v += gauss(random) * std::sqrt(std::min(v, 2.0) / 4000.0 + 1e-6);
        const size_t sample = (size_t(y) * f.width + x) * 3 + k;
        if (!codeMax) {
          f.linear[sample] = static_cast<float>(std::clamp(v, 0.0, 1.0));
          continue;
        }
        const double code = std::round(codeMax * CameraCurve(v));
        f.codes[sample] = static_cast<std::uint16_t>(std::clamp(code, 0.0, double(codeMax)));
      }
    }
  return f;
}

/// RMS of the log2 luminance error over `mask`, after the mean (the global scale) is taken out.
inline double LogError(const Scene& truth, const std::vector<float>& merged, const std::vector<char>& mask) {
  double sum = 0, sum2 = 0;
  size_t count = 0;
  for (size_t p = 0; p < mask.size(); ++p) {
    if (!mask[p]) continue;
    const double m = 0.2126 * merged[3 * p] + 0.7152 * merged[3 * p + 1] + 0.0722 * merged[3 * p + 2];
    const double d = std::log2(std::max(m, 1e-9)) - std::log2(std::max<double>(truth.Luminance(p), 1e-9));
    sum += d, sum2 += d * d, ++count;
  }
  const double mean = sum / count;
  return std::sqrt(std::max(0.0, sum2 / count - mean * mean));
}

}  // namespace bracket
