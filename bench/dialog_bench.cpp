// What the user waits for in the main dialog on a 24-megapixel photograph:
// the full recomputation (a tab or parameter change), a view change (the
// navigator frame moved) at every zoom from 1:1 to the fit of a 24 MP picture
// (1:10 in the dialog's preview) and, where a quick picture shows first, the
// time until the faithful one has replaced it, a Compressor parameter edit at each zoom and
// a post-processing edit, per operator. Headless: the window is built but
// never shown.
//   GLIBC_TUNABLES=glibc.malloc.hugetlb=1 dialog_bench [--benchmark_filter=…]
//   (huge pages and the heap as orvelline runs; MtTamWest upscaled when ../shared is there)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "compressor/compressorMappingUI.h"
#include "dialog/OrvRunContext.h"
#include "dialog/OrvellineUI.h"
#include "dialog/OverviewController.h"
#include "files/ImageFiles.h"
#include "files/SampleScene.h"
#include "host/HostRecord.h"
#include "host/Operators.h"
#include "host/PixelTransfer.h"
#include "host/PluginExports.h"
#include "hostlayer/FilterHost.h"
#include "hostlayer/HeapUse.h"

namespace {

constexpr int kWidth = 6312, kHeight = 3806;

// Bilinear upscale, like ../shared/bench/make_large.cpp: timing, not detail.
orvhost::DecodedImage Upscale(const orvhost::DecodedImage& in, int width, int height) {
  orvhost::DecodedImage out = in;
  out.width = width;
  out.height = height;
  out.rgb.assign(std::size_t(width) * height * 3, 0.0f);
  for (int y = 0; y < height; ++y) {
    const float fy = std::clamp((y + 0.5f) * in.height / height - 0.5f, 0.0f, float(in.height - 1));
    const int y0 = int(fy), y1 = std::min(y0 + 1, in.height - 1);
    const float ty = fy - y0;
    for (int x = 0; x < width; ++x) {
      const float fx = std::clamp((x + 0.5f) * in.width / width - 0.5f, 0.0f, float(in.width - 1));
      const int x0 = int(fx), x1 = std::min(x0 + 1, in.width - 1);
      const float tx = fx - x0;
      for (int k = 0; k < 3; ++k) {
        auto at = [&](int xx, int yy) { return in.rgb[(std::size_t(yy) * in.width + xx) * 3 + k]; };
        const float a = at(x0, y0) * (1 - tx) + at(x1, y0) * tx;
        const float b = at(x0, y1) * (1 - tx) + at(x1, y1) * tx;
        out.rgb[(std::size_t(y) * width + x) * 3 + k] = a * (1 - ty) + b * ty;
      }
    }
  }
  return out;
}

// One document and one context for every benchmark: building them takes longer
// than everything measured.
struct Session {
  Session() {
    ::unsetenv("DISPLAY");
    // As orvelline's dialog runs.
    orvhost::UseHeapForOnePass();
    orvhost::UseHeapForTheDialog();
    const std::string photo = std::string(ORV_SHARED_TESTDATA) + "/exr/MtTamWest.exr";
    const orvhost::DecodedImage source = std::filesystem::exists(photo)
                                             ? Upscale(orvhost::DecodeImageFile(photo), kWidth, kHeight)
                                             : orvhost::MakeSampleScene(kWidth, kHeight);
    document = std::make_unique<orvhost::Document>(orvhost::ToDocument(source, 32));
    host = std::make_unique<orvhost::FilterHost>(*document, orvhost::HostOptions{});
    gFilterRecord = host->Record();
    gResult = host->ResultWord();
    const void* suite = nullptr;
    host->BasicSuite()->acquireSuite(ORV_CHANNEL_PORTS_SUITE, ORV_CHANNEL_PORTS_SUITE_VERSION, &suite);
    orv::SetChannelPorts(static_cast<const OrvChannelPortsSuite*>(suite));
    context = std::make_unique<OrvRunContext>();
    context->SetUp(kWidth, kHeight);
    orv::ReadSource(*context);
  }

  void Show(int op, int scale) {
    context->Operators().SelectOperator(op);
    context->scaleSlider->value(scale);
    orv::UpdateScaleDisplay(*context);
    orv::ChoosePreviewRegion(*context);
    orv::RecomputeAll(*context);
  }

  std::unique_ptr<orvhost::Document> document;
  std::unique_ptr<orvhost::FilterHost> host;
  std::unique_ptr<OrvRunContext> context;
};

Session& TheSession() {
  static Session session;
  return session;
}

void BM_RecomputeAll(benchmark::State& state) {
  Session& s = TheSession();
  s.Show(static_cast<int>(state.range(0)), 1);
  for (auto _ : state) orv::RecomputeAll(*s.context);
  state.SetLabel(orv::kOperatorNames[state.range(0)]);
}
BENCHMARK(BM_RecomputeAll)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The navigator frame moved between two places, and released.
void BM_ViewChange(benchmark::State& state) {
  Session& s = TheSession();
  s.Show(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  OrvPSImageNavigator& navigator = *s.context->navigator;
  bool left = false;
  for (auto _ : state) {
    navigator.SetFrame(left ? 0.1 : 0.5, left ? 0.1 : 0.4, navigator.FrameWidth(), navigator.FrameHeight());
    orv::ViewChange(*s.context);
    left = !left;
  }
  state.SetLabel(std::string(orv::kOperatorNames[state.range(0)]) + " 1:" + std::to_string(state.range(1)));
}
BENCHMARK(BM_ViewChange)->ArgsProduct({{0, 1, 2}, {1, 2, 4, 10}})->Unit(benchmark::kMillisecond)->UseRealTime();

// The same, until the faithful picture has replaced a quick one (the Compressor
// far from 1:1; elsewhere the view change shows the faithful picture at once).
void BM_ViewChangeRefined(benchmark::State& state) {
  Session& s = TheSession();
  s.Show(2, static_cast<int>(state.range(0)));
  OrvPSImageNavigator& navigator = *s.context->navigator;
  bool left = false;
  for (auto _ : state) {
    navigator.SetFrame(left ? 0.1 : 0.5, left ? 0.1 : 0.4, navigator.FrameWidth(), navigator.FrameHeight());
    orv::ViewChange(*s.context);
    orv::FinishPreview(*s.context);
    left = !left;
  }
  state.SetLabel("Compressor 1:" + std::to_string(state.range(0)) + " faithful");
}
BENCHMARK(BM_ViewChangeRefined)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// The Compressor's compression changed, as its slider does: everything recomputed.
void BM_CompressorEdit(benchmark::State& state) {
  Session& s = TheSession();
  s.Show(2, static_cast<int>(state.range(0)));
  compressorMappingUI& compressor = s.context->Operators().Compressor();
  bool low = false;
  for (auto _ : state) {
    compressor.compressionControl->value(low ? 4.0 : 6.0);
    compressor.paramsChanged.emit();
    low = !low;
  }
  state.SetLabel("Compressor 1:" + std::to_string(state.range(0)));
}
BENCHMARK(BM_CompressorEdit)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Where a view change spends its time: reading the region's source through
// the host (0), running the operator on it (1), post-processing and scaling
// (2), choosing and laying out the region (3).
void BM_ViewChangePhase(benchmark::State& state) {
  Session& s = TheSession();
  s.Show(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  OrvRunContext& c = *s.context;
  const int phase = static_cast<int>(state.range(2));
  for (auto _ : state) {
    if (phase == 0) orv::ReadLevelRegion(c.previewLevels, c.previewSource);
    if (phase == 1) orv::MapPreview(c);
    if (phase == 2) orv::RenderPreview(c);
    if (phase == 3) orv::ChoosePreviewRegion(c);
  }
  static const char* const kPhases[] = {"read", "operator", "post-processing", "region"};
  state.SetLabel(std::string(orv::kOperatorNames[state.range(0)]) + " 1:" + std::to_string(state.range(1)) + " " +
                 kPhases[phase]);
}
BENCHMARK(BM_ViewChangePhase)
    ->ArgsProduct({{0, 2}, {1, 4, 10}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A post-processing edit: saturation changed, overview and preview rendered.
void BM_PostProcessingEdit(benchmark::State& state) {
  Session& s = TheSession();
  s.Show(static_cast<int>(state.range(0)), 1);
  OrvMappingBase& panel = s.context->Operators().ActivePanel();
  bool low = false;
  for (auto _ : state) {
    panel.saturationControl->value(low ? 0.8 : 1.2);
    orv::RenderPostProcessing(*s.context);
    low = !low;
  }
  state.SetLabel(orv::kOperatorNames[state.range(0)]);
}
BENCHMARK(BM_PostProcessingEdit)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
