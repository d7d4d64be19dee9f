#include "merge/BracketMerge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "merge/CameraResponse.h"
#include "merge/ExposureValues.h"

namespace orvmerge {

namespace {

constexpr double kLuma[3] = {0.2126, 0.7152, 0.0722};
// A code at or above this share of the range on any channel is taken as clipped.
constexpr double kClipped = 0.97;
// At or below this the sample holds no light worth trusting.
constexpr double kBlack = 0.004;
// A generic sensor in units of full scale: shot noise grows with the signal, read noise does not.
constexpr double kShotNoise = 1.0 / 4000.0;
constexpr double kReadNoise = 1.0 / 2000.0;
// What the response and the alignment leave unexplained, as a share of the signal.
constexpr double kModelError = 0.04;

std::string Stops(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.2f", s);
  return text;
}

double SrgbEncode(double v) {
  v = std::clamp(v, 0.0, 1.0);
  return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

// How a frame's codes become linear light, and what a code's noise is.
struct FrameTables {
  std::vector<float> linear;    // code → linear light (full scale 1)
  std::vector<float> variance;  // code → variance of that linear value
};

FrameTables MakeTables(const CameraResponse& response, int codeMax) {
  FrameTables t;
  t.linear = response.Table(codeMax);
  t.variance.resize(t.linear.size());
  for (int c = 0; c <= codeMax; ++c) {
    const int lo = std::max(c - 1, 0), hi = std::min(c + 1, codeMax);
    const double slope = (t.linear[hi] - t.linear[lo]) / std::max(hi - lo, 1);
    const double x = t.linear[c];
    // One code of quantisation and compression error, seen through the curve.
    t.variance[c] = static_cast<float>(kShotNoise * x + kReadNoise * kReadNoise + slope * slope / 3.0 +
                                       kModelError * kModelError * x * x);
  }
  return t;
}

double LinearVariance(double x) {
  return kShotNoise * std::max(x, 0.0) + kReadNoise * kReadNoise + kModelError * kModelError * x * x;
}

// One sample of a frame at a pixel, in its own linear units.
struct Sample {
  double x[3];
  double variance;  // of the luminance
  double taper;     // 1 mid-range, falling to 0 towards clipping
  bool clipped, black;
};

class Reader {
 public:
  Reader(const BracketFrame& frame, const FrameTables& tables, float clipLevel)
      : frame_(frame), tables_(tables), clipLevel_(clipLevel) {}
  Sample At(size_t pixel) const {
    Sample s;
    if (frame_.Linear()) {
      const float* v = &frame_.linear[pixel * 3];
      double top = 0, lum = 0, var = 0;
      for (int c = 0; c < 3; ++c) {
        s.x[c] = std::max(0.0f, v[c]);
        top = std::max(top, s.x[c]);
        lum += kLuma[c] * s.x[c];
        var += kLuma[c] * kLuma[c] * LinearVariance(s.x[c]);
      }
      s.variance = var;
      s.clipped = clipLevel_ > 0 && top >= clipLevel_;
      s.black = lum <= 0;
      s.taper = 1.0;
      return s;
    }
    const std::uint16_t* c = &frame_.codes[pixel * 3];
    const int top = std::max({c[0], c[1], c[2]});
    double var = 0;
    for (int k = 0; k < 3; ++k) {
      s.x[k] = tables_.linear[c[k]];
      var += kLuma[k] * kLuma[k] * tables_.variance[c[k]];
    }
    s.variance = var;
    const double z = double(top) / frame_.codeMax;
    s.clipped = z >= kClipped;
    s.black = z <= kBlack;
    // Near the top the curve is least certain and JPEG rings most.
    s.taper = std::clamp((kClipped - z) / (kClipped - 0.85), 0.05, 1.0);
    return s;
  }

 private:
  const BracketFrame& frame_;
  const FrameTables& tables_;
  float clipLevel_;
};

// A linear frame is clipped where many of its samples stop at one highest value.
float LinearClipLevel(const BracketFrame& frame) {
  float top = 0;
  for (float v : frame.linear) top = std::max(top, v);
  if (!(top > 0)) return 0;
  size_t atTop = 0;
  for (float v : frame.linear) atTop += v >= top * 0.999f;
  return atTop * 2000 >= frame.linear.size() ? top * 0.99f : 0.0f;
}

std::vector<std::uint8_t> GreyOf(const BracketFrame& frame) {
  std::vector<std::uint8_t> grey(frame.Pixels());
  const long long pixels = static_cast<long long>(frame.Pixels());
  if (frame.Linear()) {
#pragma omp parallel for schedule(static)
    for (long long i = 0; i < pixels; ++i) {
      const float* p = &frame.linear[size_t(i) * 3];
      grey[i] =
          static_cast<std::uint8_t>(255.0 * SrgbEncode(kLuma[0] * p[0] + kLuma[1] * p[1] + kLuma[2] * p[2]) + 0.5);
    }
  } else {
    const std::uint64_t scale = 4ull * frame.codeMax;
#pragma omp parallel for schedule(static)
    for (long long i = 0; i < pixels; ++i) {
      const std::uint16_t* p = &frame.codes[size_t(i) * 3];
      grey[i] = static_cast<std::uint8_t>(((p[0] + 2ull * p[1] + p[2]) * 255 + scale / 2) / scale);
    }
  }
  return grey;
}

bool Inside(const BracketFrame& f, int x, int y) { return x >= 0 && y >= 0 && x < f.width && y < f.height; }

// EXIF that gives every frame one exposure while the pictures plainly differ
// (a phone's burst, an edited copy) says nothing about the bracket.
bool SameExposureForDifferentPictures(const std::vector<double>& exposures, const std::vector<double>& meanGrey,
                                      std::string& why) {
  const auto [lo, hi] = std::minmax_element(exposures.begin(), exposures.end());
  const auto [dark, bright] = std::minmax_element(meanGrey.begin(), meanGrey.end());
  if (*hi > *lo * 1.25 || *bright < *dark * 1.5 + 8) return false;
  why = "EXIF gives every frame the same exposure, yet they differ in brightness";
  return true;
}

// The first frame's exposure over the second's, from the pixels both show well.
double EstimateRatio(const BracketFrame& a, const Shift& sa, const FrameTables& ta, const BracketFrame& b,
                     const Shift& sb, const FrameTables& tb, const std::string& names) {
  const Reader ra(a, ta, a.Linear() ? LinearClipLevel(a) : 0), rb(b, tb, b.Linear() ? LinearClipLevel(b) : 0);
  std::vector<float> logRatios;
  const int step = std::max(1, static_cast<int>(std::sqrt(double(a.Pixels()) / 400000.0)));
  for (int y = 0; y < a.height; y += step)
    for (int x = 0; x < a.width; x += step) {
      if (!Inside(a, x + sa.dx, y + sa.dy) || !Inside(b, x + sb.dx, y + sb.dy)) continue;
      const Sample p = ra.At(size_t(y + sa.dy) * a.width + x + sa.dx);
      const Sample q = rb.At(size_t(y + sb.dy) * b.width + x + sb.dx);
      if (p.clipped || q.clipped || p.taper < 1 || q.taper < 1) continue;
      const double lp = kLuma[0] * p.x[0] + kLuma[1] * p.x[1] + kLuma[2] * p.x[2];
      const double lq = kLuma[0] * q.x[0] + kLuma[1] * q.x[1] + kLuma[2] * q.x[2];
      // Well above the noise in both.
      if (lp < 0.01 || lq < 0.01) continue;
      logRatios.push_back(static_cast<float>(std::log(lp / lq)));
    }
  if (logRatios.size() < 200)
    throw MergeError("cannot tell the exposures of " + names +
                     " apart: they share too few well-exposed pixels and say nothing in EXIF; give them with --ev "
                     "(stops, one a frame, such as --ev 0,2,4)");
  auto middle = logRatios.begin() + logRatios.size() / 2;
  std::nth_element(logRatios.begin(), middle, logRatios.end());
  return std::exp(*middle);
}

// Samples for the response fit: smooth places spread over the scene's whole range.
std::vector<std::vector<float>> ResponseSamples(const std::vector<BracketFrame>& frames,
                                                const std::vector<Shift>& shifts, const std::vector<double>& exposure,
                                                const std::vector<float>& srgb) {
  const BracketFrame& f0 = frames[0];
  const int n = static_cast<int>(frames.size());
  constexpr int kBuckets = 40, kPerBucket = 6;
  struct Candidate {
    int x, y;
    double logE;
  };
  std::vector<std::vector<Candidate>> buckets(kBuckets);
  std::vector<Candidate> all;
  const int step = std::max(2, static_cast<int>(std::sqrt(double(f0.Pixels()) / 60000.0)));
  for (int y = step; y + step < f0.height; y += step)
    for (int x = step; x + step < f0.width; x += step) {
      double sum = 0, weight = 0;
      bool smooth = true, inside = true;
      for (int i = 0; i < n && inside && smooth; ++i) {
        const int fx = x + shifts[i].dx, fy = y + shifts[i].dy;
        if (!Inside(frames[i], fx - 1, fy - 1) || !Inside(frames[i], fx + 1, fy + 1)) {
          inside = false;
          break;
        }
        const std::uint16_t* c = &frames[i].codes[(size_t(fy) * f0.width + fx) * 3];
        // Flat neighbourhood: a shift of a pixel changes little.
        for (int k = 0; k < 3; ++k) {
          const int v = c[k];
          const int right = c[3 + k], down = c[size_t(f0.width) * 3 + k];
          if (std::abs(v - right) + std::abs(v - down) > frames[i].codeMax / 50) smooth = false;
        }
        const double z = double(c[1]) / frames[i].codeMax;
        const double w = HatWeight(z);
        sum += w * std::log(std::max(srgb[std::lround(z * 255)], 1e-6f) / exposure[i]);
        weight += w;
      }
      if (!inside || !smooth || weight <= 0) continue;
      all.push_back({x, y, sum / weight});
    }
  if (all.empty()) return {};
  double lo = all[0].logE, hi = lo;
  for (const Candidate& c : all) lo = std::min(lo, c.logE), hi = std::max(hi, c.logE);
  // Spread over the buckets: every kth candidate of a bucket, not the first few of one region.
  std::vector<std::vector<Candidate>> byBucket(kBuckets);
  for (const Candidate& c : all) {
    const int b = std::clamp(static_cast<int>((c.logE - lo) / (hi - lo + 1e-9) * kBuckets), 0, kBuckets - 1);
    byBucket[b].push_back(c);
  }
  std::vector<std::vector<float>> codes;
  for (const auto& bucket : byBucket) {
    const size_t stride = std::max<size_t>(1, bucket.size() / kPerBucket);
    for (size_t k = 0; k < bucket.size() && k / stride < kPerBucket; k += stride)
      for (int channel = 0; channel < 3; ++channel) {
        std::vector<float> z(n);
        for (int i = 0; i < n; ++i) {
          const size_t p = size_t(bucket[k].y + shifts[i].dy) * f0.width + bucket[k].x + shifts[i].dx;
          z[i] = float(frames[i].codes[p * 3 + channel]) / frames[i].codeMax;
        }
        codes.push_back(std::move(z));
      }
  }
  return codes;
}

}  // namespace

MergedScene MergeBrackets(std::vector<BracketFrame>& frames, const MergeOptions& options,
                          const MergeObserver& observer) {
  const auto say = [&observer](const std::string& line) {
    if (observer.say) observer.say(line);
  };
  const auto progress = [&observer](double done) {
    if (observer.progress) observer.progress(done);
  };
  const int n = static_cast<int>(frames.size());
  if (n < 2) throw MergeError("--merge needs two or more exposures of the scene");
  for (const BracketFrame& f : frames) {
    if (f.width != frames[0].width || f.height != frames[0].height)
      throw MergeError(f.name + " is " + std::to_string(f.width) + " × " + std::to_string(f.height) + ", " +
                       frames[0].name + " " + std::to_string(frames[0].width) + " × " +
                       std::to_string(frames[0].height) + ": the exposures of a bracket have one size");
    if (f.Linear() != frames[0].Linear())
      throw MergeError(f.name + " and " + frames[0].name +
                       " differ in kind (one holds linear floats, the other camera codes); merge one kind");
  }
  if (options.stops && static_cast<int>(options.stops->size()) != n)
    throw MergeError("--ev gives " + std::to_string(options.stops->size()) + " exposures for " + std::to_string(n) +
                     " pictures");
  const int width = frames[0].width, height = frames[0].height;
  const bool linear = frames[0].Linear();

  // Brightness order; the middle one is the reference everything aligns to.
  std::vector<std::vector<std::uint8_t>> grey(n);
  std::vector<double> meanGrey(n);
  for (int i = 0; i < n; ++i) {
    grey[i] = GreyOf(frames[i]);
    meanGrey[i] = std::accumulate(grey[i].begin(), grey[i].end(), 0.0) / grey[i].size();
  }
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return meanGrey[a] < meanGrey[b]; });
  if (options.stops)
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return (*options.stops)[a] < (*options.stops)[b]; });
  const int middle = n / 2, reference = order[middle];
  progress(0.05);

  // Each frame against its neighbour in exposure, which it resembles most.
  std::vector<Shift> shifts(n);
  const int maxShift = options.maxShift > 0 ? options.maxShift : std::max(4, std::min(width, height) / 20);
  const auto align = [&](int from, int to) {
    const Shift s = AlignFrames(grey[from], grey[to], width, height, maxShift);
    shifts[to] = {shifts[from].dx + s.dx, shifts[from].dy + s.dy};
  };
  for (int k = middle + 1; k < n; ++k) {
    align(order[k - 1], order[k]);
    progress(0.05 + 0.3 * k / n);
  }
  for (int k = middle - 1; k >= 0; --k) {
    align(order[k + 1], order[k]);
    progress(0.05 + 0.3 * (n - k) / n);
  }
  grey.clear();
  grey.shrink_to_fit();
  for (int i = 0; i < n; ++i)
    if (i != reference)
      say(frames[i].name + ": shifted by " + std::to_string(shifts[i].dx) + ", " + std::to_string(shifts[i].dy) +
          " pixels against " + frames[reference].name);
  progress(0.35);

  // Exposures: by hand, from EXIF, or measured on the pixels.
  CameraResponse response = CameraResponse::Srgb();
  std::vector<FrameTables> tables(n);
  const auto makeTables = [&] {
    for (int i = 0; i < n; ++i)
      if (!linear) tables[i] = MakeTables(response, frames[i].codeMax);
  };
  makeTables();
  MergedScene scene;
  std::vector<double> exposure(n, 1.0);
  std::vector<ExposureTags> tags;
  std::vector<std::string> names;
  for (const BracketFrame& f : frames) tags.push_back(f.tags), names.push_back(f.name);
  std::string why;
  if (options.stops) {
    for (int i = 0; i < n; ++i) exposure[i] = std::exp2((*options.stops)[i]);
    scene.exposureSource = "--ev";
  } else if (auto fromTags = ExposuresFromTags(tags, names, why);
             fromTags && !SameExposureForDifferentPictures(*fromTags, meanGrey, why)) {
    exposure = *fromTags;
    scene.exposureSource = "EXIF";
  } else {
    say(why + "; exposures measured on the pictures");
    exposure[order[0]] = 1.0;
    for (int k = 1; k < n; ++k) {
      const int a = order[k], b = order[k - 1];
      exposure[a] = exposure[b] * EstimateRatio(frames[a], shifts[a], tables[a], frames[b], shifts[b], tables[b],
                                                frames[b].name + " and " + frames[a].name);
    }
    scene.exposureSource = "the pictures";
  }
  const double referenceExposure = exposure[reference];
  for (double& e : exposure) e /= referenceExposure;

  // The camera's curve, where the bracket is rich enough to show it.
  if (linear) {
    scene.response = "linear";
  } else {
    const auto [lo, hi] = std::minmax_element(exposure.begin(), exposure.end());
    std::optional<CameraResponse> recovered;
    if (n >= 3 && *hi / *lo >= 2.8) {
      const std::vector<float> srgb = CameraResponse::Srgb().Table(255);
      const auto samples = ResponseSamples(frames, shifts, exposure, srgb);
      std::vector<double> logExposure(n);
      for (int i = 0; i < n; ++i) logExposure[i] = std::log(exposure[i]);
      if (samples.size() >= 60) recovered = CameraResponse::Recover(samples, logExposure, 4.0 * samples.size() / 60.0);
    }
    if (recovered && scene.exposureSource == "the pictures") {
      const double power = recovered->PowerTowardsSrgb();
      if (power > 0.5 && power < 2.0) {
        *recovered = recovered->Raised(power);
        for (double& e : exposure) e = std::pow(e, power);
      }
    }
    if (recovered) {
      response = *recovered;
      scene.response = "recovered";
    } else {
      scene.response = "sRGB";
    }
    makeTables();
    say("camera response: " + scene.response +
        (scene.response == "sRGB" ? " (the bracket is too small to tell it)" : ""));
  }
  for (int i = 0; i < n; ++i) {
    scene.frames.push_back({std::log2(exposure[i]), shifts[i]});
    say(frames[i].name + ": " + Stops(std::log2(exposure[i])) + " stops (from " + scene.exposureSource + ")");
  }
  scene.reference = reference;
  progress(0.4);

  // The merge, row by row.
  std::vector<Reader> readers;
  for (int i = 0; i < n; ++i) readers.emplace_back(frames[i], tables[i], linear ? LinearClipLevel(frames[i]) : 0.0f);
  scene.width = width, scene.height = height;
  scene.rgb.resize(size_t(width) * height * 3);
  constexpr int kChunks = 32;
  for (int chunk = 0; chunk < kChunks; ++chunk) {
    const int y0 = height * chunk / kChunks, y1 = height * (chunk + 1) / kChunks;
#pragma omp parallel for schedule(dynamic, 4)
    for (int y = y0; y < y1; ++y) {
      std::vector<Sample> s(n);
      std::vector<char> here(n);
      for (int x = 0; x < width; ++x) {
        for (int k = 0; k < n; ++k) {
          const int i = order[k];
          // Where a shifted frame falls short of the edge, its own edge pixel stands in
          // (a few pixels off): left to the frames that reach, an edge of bright sky
          // would have only the clipped ones, and come out dark and off-colour.
          const int fx = std::clamp(x + shifts[i].dx, 0, frames[i].width - 1);
          const int fy = std::clamp(y + shifts[i].dy, 0, frames[i].height - 1);
          here[k] = 1;
          s[k] = readers[i].At(size_t(fy) * width + fx);
        }
        const auto usable = [&](int k) { return here[k] && !s[k].clipped && !s[k].black; };
        // The anchor: the reference where it sees the pixel, else the nearest exposure that does.
        int anchor = -1;
        if (usable(middle)) {
          anchor = middle;
        } else if (here[middle] && s[middle].clipped) {
          for (int k = middle - 1; k >= 0 && anchor < 0; --k)
            if (usable(k)) anchor = k;
        } else {
          for (int k = middle + 1; k < n && anchor < 0; ++k)
            if (usable(k)) anchor = k;
        }
        for (int k = 0; k < n && anchor < 0; ++k)
          if (usable(k)) anchor = k;
        float* out = &scene.rgb[(size_t(y) * width + x) * 3];
        const auto luminance = [&](int k) {
          return (kLuma[0] * s[k].x[0] + kLuma[1] * s[k].x[1] + kLuma[2] * s[k].x[2]) / exposure[order[k]];
        };
        // A clipped reference still says the light is at least its clip level: a shorter
        // frame showing less is out of place there (an edge it does not quite meet).
        if (anchor >= 0 && anchor != middle && here[middle] && s[middle].clipped) {
          const double floor = 0.8 * luminance(middle);
          if (luminance(anchor) < floor) {
            anchor = -1;
            for (int k = middle - 1; k >= 0 && anchor < 0; --k)
              if (usable(k) && luminance(k) >= floor) anchor = k;
            if (anchor < 0) {
              for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(s[middle].x[c] / exposure[reference]);
              continue;
            }
          }
        }
        if (anchor < 0) {
          // Clipped (or black) in every frame: the brightest reading, never a hole.
          int pick = -1;
          const bool anyClipped = [&] {
            for (int k = 0; k < n; ++k)
              if (here[k] && s[k].clipped) return true;
            return false;
          }();
          for (int k = 0; k < n; ++k)
            if (here[k] && (pick < 0 || (anyClipped ? s[k].clipped && exposure[order[k]] < exposure[order[pick]]
                                                    : exposure[order[k]] > exposure[order[pick]])))
              pick = k;
          for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(s[pick].x[c] / exposure[order[pick]]);
          continue;
        }
        const double ta = exposure[order[anchor]];
        const double la = luminance(anchor);
        const double va = s[anchor].variance / (ta * ta);
        double sum[3] = {0, 0, 0}, weights = 0;
        for (int k = 0; k < n; ++k) {
          if (!usable(k)) continue;
          const double t = exposure[order[k]];
          const double v = s[k].variance / (t * t);
          if (k != anchor) {
            const double l = luminance(k);
            // Further apart than their noise allows: something moved.
            if (std::fabs(l - la) > 3.0 * std::sqrt(v + va) + 0.1 * la) continue;
          }
          const double w = s[k].taper / v;
          for (int c = 0; c < 3; ++c) sum[c] += w * s[k].x[c] / t;
          weights += w;
        }
        for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(sum[c] / weights);
      }
    }
    progress(0.4 + 0.6 * (chunk + 1) / kChunks);
  }
  for (BracketFrame& f : frames) {
    f.codes = std::vector<std::uint16_t>();
    f.linear = std::vector<float>();
  }
  return scene;
}

}  // namespace orvmerge
