#include "merge/FrameAlignment.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace orvmerge {

namespace {

struct Grey {
  int width = 0, height = 0;
  std::vector<std::uint8_t> v;
};

Grey Halve(const Grey& in) {
  Grey out;
  out.width = in.width / 2, out.height = in.height / 2;
  out.v.resize(size_t(out.width) * out.height);
#pragma omp parallel for schedule(static)
  for (int y = 0; y < out.height; ++y) {
    const std::uint8_t* a = &in.v[size_t(2 * y) * in.width];
    const std::uint8_t* b = a + in.width;
    for (int x = 0; x < out.width; ++x)
      out.v[size_t(y) * out.width + x] =
          static_cast<std::uint8_t>((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) / 4);
  }
  return out;
}

std::array<std::uint64_t, 256> Histogram(const Grey& g) {
  std::array<std::uint64_t, 256> h{};
  for (std::uint8_t v : g.v) ++h[v];
  return h;
}

int Percentile(const std::array<std::uint64_t, 256>& h, std::uint64_t total, int percent) {
  std::uint64_t sum = 0;
  for (int v = 0; v < 256; ++v)
    if ((sum += h[v]) * 100 >= total * std::uint64_t(percent)) return v;
  return 255;
}

// Up to three percentiles, the same for both frames, that split both in their
// textured range (a dark frame's median is often black): each adds its own
// contours, so a shift along one contour still shows on another.
std::vector<std::pair<int, int>> Thresholds(const Grey& a, const Grey& b) {
  const auto ha = Histogram(a), hb = Histogram(b);
  std::vector<std::pair<int, int>> found;
  for (int percent : {50, 30, 70, 40, 60, 20, 80, 10, 90}) {
    const int ta = Percentile(ha, a.v.size(), percent), tb = Percentile(hb, b.v.size(), percent);
    if (ta >= 12 && ta <= 243 && tb >= 12 && tb <= 243) found.push_back({ta, tb});
    if (found.size() == 3) break;
  }
  if (found.empty()) found.push_back({Percentile(ha, a.v.size(), 50), Percentile(hb, b.v.size(), 50)});
  return found;
}

// Per threshold k, bit 2k: above it; bit 2k + 1: far enough from it to count.
std::vector<std::uint8_t> Bitmap(const Grey& g, const std::vector<std::pair<int, int>>& thresholds, bool second) {
  // One table from grey level to all the bits at once.
  constexpr int kNoise = 4;
  std::uint8_t bitsOf[256] = {};
  for (int v = 0; v < 256; ++v)
    for (size_t k = 0; k < thresholds.size(); ++k) {
      const int threshold = second ? thresholds[k].second : thresholds[k].first;
      bitsOf[v] |=
          static_cast<std::uint8_t>(((v > threshold ? 1 : 0) | (std::abs(v - threshold) > kNoise ? 2 : 0)) << (2 * k));
    }
  std::vector<std::uint8_t> bits(g.v.size());
  const long long count = static_cast<long long>(g.v.size());
#pragma omp parallel for schedule(static)
  for (long long i = 0; i < count; ++i) bits[i] = bitsOf[g.v[i]];
  return bits;
}

// Disagreeing bits over the overlap, per pixel of overlap.
double Difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width, int height, int dx,
                  int dy) {
  const int x0 = std::max(0, -dx), x1 = std::min(width, width - dx);
  const int y0 = std::max(0, -dy), y1 = std::min(height, height - dy);
  if (x1 - x0 < 8 || y1 - y0 < 8) return 1e30;
  std::uint64_t wrong = 0;
#pragma omp parallel for reduction(+ : wrong) schedule(static)
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* ra = &a[size_t(y) * width];
    const std::uint8_t* rb = &b[size_t(y + dy) * width + dx];
    std::uint64_t rowWrong = 0;
    // Eight pixels a step: the disagreeing, counted bits of each byte summed in its own byte.
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    int x = x0;
    while (x + 8 <= x1) {
      std::uint64_t counts = 0;
      for (int word = 0; word < 64 && x + 8 <= x1; ++word, x += 8) {
        std::uint64_t p, q;
        std::memcpy(&p, ra + x, 8);
        std::memcpy(&q, rb + x, 8);
        const std::uint64_t v = (p ^ q) & (p >> 1) & (q >> 1) & (0x15 * kOnes);
        counts += (v & kOnes) + ((v >> 2) & kOnes) + ((v >> 4) & kOnes);
      }
      for (int k = 0; k < 8; ++k) rowWrong += (counts >> (8 * k)) & 0xFF;
    }
    for (; x < x1; ++x) {
      const unsigned p = ra[x], q = rb[x], v = (p ^ q) & (p >> 1) & (q >> 1);
      rowWrong += (v & 1) + ((v >> 2) & 1) + ((v >> 4) & 1);
    }
    wrong += rowWrong;
  }
  return double(wrong) / (double(x1 - x0) * (y1 - y0));
}

}  // namespace

Shift AlignFrames(const std::vector<std::uint8_t>& fixed, const std::vector<std::uint8_t>& moving, int width,
                  int height, int maxShift) {
  std::vector<Grey> a{{width, height, fixed}}, b{{width, height, moving}};
  // Each level doubles the reach of the search of ±1 pixel.
  while ((1 << a.size()) - 1 < maxShift && std::min(a.back().width, a.back().height) >= 64) {
    a.push_back(Halve(a.back()));
    b.push_back(Halve(b.back()));
  }
  Shift shift;
  for (int level = static_cast<int>(a.size()) - 1; level >= 0; --level) {
    const auto thresholds = Thresholds(a[level], b[level]);
    const auto ba = Bitmap(a[level], thresholds, false), bb = Bitmap(b[level], thresholds, true);
    const Shift centre{shift.dx * 2, shift.dy * 2};
    Shift best = centre;
    double least = 1e30;
    for (int sy = -1; sy <= 1; ++sy)
      for (int sx = -1; sx <= 1; ++sx) {
        const double d = Difference(ba, bb, a[level].width, a[level].height, centre.dx + sx, centre.dy + sy) +
                         1e-9 * (sx * sx + sy * sy);
        if (d < least) least = d, best = {centre.dx + sx, centre.dy + sy};
      }
    shift = best;
  }
  shift.dx = std::clamp(shift.dx, -maxShift, maxShift);
  shift.dy = std::clamp(shift.dy, -maxShift, maxShift);
  return shift;
}

}  // namespace orvmerge
