// The whole-picture Auto's own cost at 24 MP: the noise estimate and the
// parameter choice beside the render they precede.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "mapping/Pyramid.h"
#include "render/RenderPlan.h"
#include "render/ToneMapImage.h"

namespace {

// 6000 × 4000 is the 24 MP size; both benchmarks use it through Scene().
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// Twelve stops of smooth scene with fine texture and photon-like noise.
orv::RgbFloatImage NoisyScene() {
  // A fixed seed gives the same noisy scene on every run, so timings compare from run to run.
  std::mt19937 random(5);
  std::normal_distribution<float> normal;
  orv::RgbFloatImage image(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // Luminance climbs from 2^-8 at the left edge to 2^4 at the right, twelve stops, with a sine
      // ripple of up to ±0.5 stop; at x = 3000 it is about 2^-2 before the ripple.
      const float l = std::exp2(-8.0f + 12.0f * x / kWidth + 0.5f * std::sin(0.01f * x) * std::sin(0.013f * y));
      // The noise scales with sqrt(l), like photon noise; the 1e-6 floor keeps every sample
      // positive so its log2 below stays finite.
      const float v = std::max(l + 0.01f * std::sqrt(l) * normal(random), 1e-6f);
      image(x, y) = vigra::RGBValue<float>(v, 0.8f * v, 0.6f * v);
    }
  return image;
}

const orv::RgbFloatImage& Scene() {
  // The function-local static builds the scene once, on first use, so neither benchmark times its
  // making.
  static const orv::RgbFloatImage scene = NoisyScene();
  return scene;
}

void BM_AutoChoice(benchmark::State& state) {
  // The pyramid is built from the log2 of the channel mean outside the timed loop, so only
  // ResolveAuto is measured.
  vigra::BasicImage<float> log2(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const auto& p = Scene()(x, y);
      log2(x, y) = std::log2((p[0] + p[1] + p[2]) / 3.0f);
    }
  const auto pyramid = orv::BuildPyramid(log2, {});
  orv::RenderParameters parameters;
  parameters.autoOperator = true;
  // The statistics are fixed constants, so none are gathered inside the timed loop.
  const orv::SourceStatistics statistics{std::exp2(-9.0), std::exp2(4.0), std::exp2(-2.0)};
  for (auto _ : state) {
    const orv::RenderParameters chosen = orv::ResolveAuto(parameters, pyramid, statistics, {kWidth, kHeight});
    // Using a field of the result keeps the call from being dropped as unused.
    benchmark::DoNotOptimize(chosen.compressor.compression);
  }
}
BENCHMARK(BM_AutoChoice)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg 1: with Auto, 0: the same render with the defaults.
void BM_CompressorRender(benchmark::State& state) {
  orv::ToneMapSettings settings;
  // Arg 0 renders without Auto and arg 1 with it; the difference is the Auto's share of a full
  // render.
  settings.autoOperator = state.range(0) != 0;
  orv::RgbFloatImage out;
  for (auto _ : state) {
    orv::ToneMapImage(out, Scene(), settings);
    benchmark::DoNotOptimize(out.data());
  }
}
// Two iterations per argument are enough to time a whole 24 MP render.
BENCHMARK(BM_CompressorRender)
    ->ArgName("auto")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
