// What one full redraw of the dialog's preview costs in display conversion: 635 lines of 635
// pixels of linear RGB to screen bytes, the way the toolkit asks for them line by line.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "mapping/ColourTables.h"
#include "preview/DisplayConversion.h"
#include "tests/preview/SrgbDisplay.h"

namespace {

constexpr int kSide = 635;

void PreviewFrame(benchmark::State& state) {
  const orv::DisplayTransform transform = state.range(0) ? orv::test::SrgbDisplay() : orv::DisplayTransform();
  std::vector<float> rgb(std::size_t(kSide) * kSide * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = float((i * 7919) % 65536);
  std::vector<std::uint16_t> scratch;
  std::vector<unsigned char> line(kSide * 3);
  for (auto _ : state) {
    for (int y = 0; y < kSide; ++y)
      orv::ToDisplayLine(&rgb[std::size_t(y) * kSide * 3], kSide, 1, 65535, transform.get(), scratch, line.data());
    benchmark::DoNotOptimize(line.data());
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(PreviewFrame)->ArgName("transform")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
