// The final render: tile geometry, every pixel written exactly once, and Cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "host/LinkedPlugin.h"
#include "host/ResultCodes.h"
#include "host/TileRender.h"

namespace {

using orvhost::Document;
using orvhost::FilterHost;
using orvhost::RunMode;

// Tiles are 300×300, and the last column and row take whatever is left. For example, 599×601 gives
// 2 columns × 3 rows = 6 tiles, the last one 299 wide and 1 high. A zero-width document has no
// tiles, so its last-tile checks are skipped. TileWidth and TileHeight take a tile's pixel origin,
// hence (Columns() - 1) * 300.
TEST(TileGrid, SplitsIntoTilesOf300WithNarrowLastOnes) {
  struct Case {
    int width, height, count, lastWidth, lastHeight;
  } cases[] = {
      {301, 300, 2, 1, 300},      {300, 300, 1, 300, 300}, {1, 1, 1, 1, 1},
      {2700, 1500, 45, 300, 300}, {0, 300, 0, 0, 300},     {599, 601, 6, 299, 1},
  };
  for (const Case& c : cases) {
    const orv::TileGrid grid{c.width, c.height};
    EXPECT_EQ(grid.Count(), c.count) << c.width << " x " << c.height;
    if (c.count == 0) continue;
    EXPECT_EQ(grid.TileWidth((grid.Columns() - 1) * 300), c.lastWidth);
    EXPECT_EQ(grid.TileHeight((grid.Rows() - 1) * 300), c.lastHeight);
  }
}

// Records every channel write of a run.
struct WriteLog {
  // Channel writes can come from render threads, so every push into rects goes through this lock.
  std::mutex lock;
  std::vector<OrvRect32> rects;
  void Attach(FilterHost& host) {
    host.onWrite = [this](const OrvRect32& r) {
      std::lock_guard<std::mutex> guard(lock);
      rects.push_back(r);
    };
  }
};

// A pointwise operator maps equal source pixels to equal output pixels,
// whichever tile they fall in; outputs stay on the document's scale.
void ExpectPointwiseAndInRange(const Document& input, const Document& output) {
  // White is the top of each depth's scale: 255 for 8 bits, 32768 for 16 bits and 1 for floats.
  // Every output sample must lie in [0, white].
  const float white = input.Depth() == 8 ? 255.0f : input.Depth() == 16 ? 32768.0f : 1.0f;
  // Each source triple maps to the first output seen for it. emplace keeps that first entry, so
  // any later pixel with the same input must produce the same output, whichever tile it is in.
  std::map<std::array<float, 3>, std::array<float, 3>> seen;
  for (int y = 0; y < input.Height(); ++y)
    for (int x = 0; x < input.Width(); ++x) {
      const std::array<float, 3> in{input.Value(0, x, y), input.Value(1, x, y), input.Value(2, x, y)};
      const std::array<float, 3> out{output.Value(0, x, y), output.Value(1, x, y), output.Value(2, x, y)};
      for (float v : out) ASSERT_TRUE(v >= 0.0f && v <= white) << v << " at " << x << "," << y;
      const auto [it, fresh] = seen.emplace(in, out);
      ASSERT_EQ(it->second, out) << "at " << x << "," << y;
    }
}

// In every case each pixel must be covered exactly three times, once per plane, with no overlaps,
// and there must be three write rectangles per tile. For example, 650×320 gives 3×2 = 6 tiles and
// 18 writes. The cases include a 1×1 document, a 3×601 strip and a big-document host.
TEST(TileRender, EveryPixelOfEveryPlaneIsWrittenOnceAndMappedAlike) {
  struct Case {
    int width, height, depth;
    bool big;
    const char* op;
  } cases[] = {{301, 300, 8, false, "Receptor"}, {301, 300, 16, false, "Simplex"}, {301, 300, 32, false, "Receptor"},
               {650, 320, 16, true, "Receptor"}, {1, 1, 8, false, "Simplex"},      {3, 601, 32, false, "Receptor"}};
  for (const Case& c : cases) {
    const Document input = PatternDocument(c.width, c.height, c.depth);
    orvhost::HostOptions options;
    options.bigDocument = c.big;
    FilterHost host(input, options);
    host.SupplyOperator(OperatorCode(c.op));
    WriteLog log;
    log.Attach(host);
    const auto outcome = orvhost::InvokeFilter(LinkedPlugin(), host, RunMode::NoDialog);
    ASSERT_EQ(outcome.result, 0);

    std::vector<int> coverage(static_cast<size_t>(c.width) * c.height, 0);
    for (const OrvRect32& r : log.rects)
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) ++coverage[static_cast<size_t>(y) * c.width + x];
    for (int count : coverage) ASSERT_EQ(count, 3) << c.width << " x " << c.height << ": one write per plane";
    const orv::TileGrid grid{c.width, c.height};
    EXPECT_EQ(log.rects.size(), 3u * grid.Count());
    ExpectPointwiseAndInRange(input, host.Output());
  }
}

// The tuple order is top, left, bottom, right. The second tile starts at x = 300 and is one pixel
// wide.
TEST(TileRender, A301By300DocumentWritesTwoTilesAtTheirOwnWidth) {
  const Document input = PatternDocument(301, 300, 8);
  FilterHost host(input, {});
  WriteLog log;
  log.Attach(host);
  ASSERT_EQ(orvhost::InvokeFilter(LinkedPlugin(), host, RunMode::NoDialog).result, 0);
  std::set<std::tuple<int, int, int, int>> tiles;
  for (const OrvRect32& r : log.rects) tiles.insert({r.top, r.left, r.bottom, r.right});
  const std::set<std::tuple<int, int, int, int>> expected{{0, 0, 300, 300}, {0, 300, 300, 301}};
  EXPECT_EQ(tiles, expected);
}

// 6000×600 is 20 columns × 2 rows = 40 tiles. The run must end cancelled and touch fewer than 40
// tiles, and each tile it touched must have all three planes written.
TEST(TileRender, CancelStartsNoNewTileAndFinishesTheRunningOnes) {
  // 20 × 2 tiles; the host asks to stop as soon as the first channel is written,
  // and is slow enough that the watcher sees it while tiles remain.
  const Document input = PatternDocument(6000, 600, 8);
  FilterHost host(input, {});
  WriteLog log;
  // This handler replaces log.Attach, so it takes the log's lock itself before asking for the
  // abort.
  host.onWrite = [&](const OrvRect32& r) {
    std::lock_guard<std::mutex> guard(log.lock);
    log.rects.push_back(r);
    host.RequestAbort();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  };
  const auto outcome = orvhost::InvokeFilter(LinkedPlugin(), host, RunMode::NoDialog);
  EXPECT_EQ(outcome.result, orv::kResultCancelled);

  std::map<std::pair<int, int>, int> planesPerTile;
  for (const OrvRect32& r : log.rects) ++planesPerTile[{r.top, r.left}];
  EXPECT_LT(planesPerTile.size(), 40u) << "tiles after the cancel were skipped";
  for (const auto& [origin, planes] : planesPerTile)
    EXPECT_EQ(planes, 3) << "a tile that was running is written whole, at " << origin.second << "," << origin.first;
}

// The host hears from the plug-in from its first read: progress can be shown
// and Cancel asked for while the source is read, long before the first tile.
// Cancelled there, the run writes nothing.
TEST(TileRender, TheSourceReadReportsAndCancelsBeforeAnyTile) {
  // Each pass counts the samples read and the writes, and at every abort check it records how many
  // samples have been read so far. planeSamples is the total across all three planes, 3 × 2400 ×
  // 1200.
  const Document input = PatternDocument(2400, 1200, 32);
  for (const bool cancel : {false, true}) {
    FilterHost host(input, {});
    std::atomic<std::int64_t> samplesRead{0};
    std::vector<std::int64_t> readAtCheck;
    bool wroteBeforeCheck = false;
    std::atomic<int> writes{0};
    host.onRead = [&](const OrvRect32& r) { samplesRead += std::int64_t(r.right - r.left) * (r.bottom - r.top); };
    host.onWrite = [&](const OrvRect32&) { ++writes; };
    host.onAbortCheck = [&] {
      // Only the first check records whether anything was written before it.
      if (readAtCheck.empty()) wroteBeforeCheck = writes > 0;
      readAtCheck.push_back(samplesRead);
      return cancel;
    };
    const auto outcome = orvhost::InvokeFilter(LinkedPlugin(), host, RunMode::NoDialog);
    const std::int64_t planeSamples = 3LL * input.Width() * input.Height();
    ASSERT_FALSE(readAtCheck.empty()) << "cancel " << cancel;
    EXPECT_FALSE(wroteBeforeCheck);
    EXPECT_LT(readAtCheck.front(), planeSamples) << "the first check comes while the source is read";
    // When cancelled, the read stops short and nothing is written. Otherwise the whole source is
    // read, and more than three checks fall before the read ends.
    if (cancel) {
      EXPECT_EQ(outcome.result, orv::kResultCancelled);
      EXPECT_EQ(writes.load(), 0);
      EXPECT_LT(samplesRead, planeSamples) << "the read stops";
    } else {
      EXPECT_EQ(outcome.result, 0);
      EXPECT_EQ(samplesRead, planeSamples);
      EXPECT_GT(std::count_if(readAtCheck.begin(), readAtCheck.end(), [&](auto n) { return n < planeSamples; }), 3)
          << "the read is checked band by band";
    }
  }
}

}  // namespace

namespace {

// A constant 350×40 document (90 at 8 bits, 0.2 as floats) spans two tiles across. For every
// operator each output sample must equal the first one exactly, and that value must be finite.
TEST(TileRender, AUniformDocumentRendersUniformAndFiniteWithEveryOperator) {
  for (const char* op : {"Simplex", "Receptor", "Compressor"})
    for (int depth : {8, 32}) {
      Document input(350, 40, depth);
      for (int k = 0; k < 3; ++k)
        for (int y = 0; y < 40; ++y)
          for (int x = 0; x < 350; ++x) input.SetValue(k, x, y, depth == 8 ? 90.0f : 0.2f);
      FilterHost host(input, {});
      host.SupplyOperator(OperatorCode(op));
      ASSERT_EQ(orvhost::InvokeFilter(LinkedPlugin(), host, RunMode::NoDialog).result, 0) << op;
      const float first = host.Output().Value(0, 0, 0);
      EXPECT_TRUE(std::isfinite(first)) << op << " at " << depth;
      for (int k = 0; k < 3; ++k)
        for (int y = 0; y < 40; ++y)
          for (int x = 0; x < 350; ++x) ASSERT_EQ(host.Output().Value(k, x, y), first) << op << " at " << depth;
    }
}

}  // namespace

namespace {

// Restores the default thread count however the test ends.
struct ThreadScope {
  explicit ThreadScope(int threads) { orv::SetRenderThreads(threads); }
  ~ThreadScope() { orv::SetRenderThreads(0); }
};

// ThreadScope lives until the function returns, so the thread count covers the whole InvokeFilter.
// EXPECT is used rather than ASSERT because ASSERT can only be used in functions returning void.
Document RenderWithThreads(const char* op, const Document& input, int threads) {
  const ThreadScope threadScope(threads);
  FilterHost host(input, {});
  host.SupplyOperator(OperatorCode(op));
  EXPECT_EQ(orvhost::InvokeFilter(LinkedPlugin(), host, RunMode::NoDialog).result, 0) << op << ", " << threads;
  return host.Output();
}

// ASSERT stops at the first differing sample instead of reporting every later one.
void ExpectSameSamples(const Document& a, const Document& b, const std::string& what) {
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x)
        ASSERT_EQ(a.Value(k, x, y), b.Value(k, x, y)) << what << " at " << x << "," << y << " plane " << k;
}

// One thread is also the team OpenMP grants under a thread limit or inside a
// caller's parallel region: the host's thread must then render the tiles itself.
TEST(TileRender, OneTwoAndFourThreadsGiveTheSameOutputBitForBit) {
  // The one-thread render of the 650×320, 16-bit document is the reference. The 2-thread and
  // 4-thread renders of each operator must match it bit for bit.
  const Document input = PatternDocument(650, 320, 16);
  for (const char* op : {"Simplex", "Receptor", "Compressor"}) {
    const Document one = RenderWithThreads(op, input, 1);
    for (int threads : {2, 4})
      ExpectSameSamples(one, RenderWithThreads(op, input, threads), std::string(op) + " on " + std::to_string(threads));
  }
}

// The reference is rendered with two threads at the top level. The same render is then started
// from inside an outer team and must finish with result 0 and identical samples. result starts at
// -1, so a render that never ran fails the assertion.
TEST(TileRender, ARenderCalledFromInsideAParallelRegionFinishes) {
  const Document input = PatternDocument(650, 320, 8);
  const Document reference = RenderWithThreads("Compressor", input, 2);
  FilterHost host(input, {});
  host.SupplyOperator(OperatorCode("Compressor"));
  int result = -1;
  // Nested regions are inactive by default: the render's team has one thread.
#pragma omp parallel num_threads(2)
  {
#pragma omp single
    // Under single, one team member calls InvokeFilter and the other waits at the implicit barrier
    // at the end of the block.
    result = orvhost::InvokeFilter(LinkedPlugin(), host, RunMode::NoDialog).result;
  }
  ASSERT_EQ(result, 0);
  ExpectSameSamples(reference, host.Output(), "nested");
}

}  // namespace
