// Pixel transfer: sample conversions, the full-resolution read, sampled region
// reads through the host, tile writes, and documents the render must cope with.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>
#include <vigra/error.hxx>

#include "dialog/OrvRunContext.h"
#include "host/HostRecord.h"
#include "host/LinkedPlugin.h"
#include "host/PixelTransfer.h"
#include "host/ResultCodes.h"
#include "hostlayer/SampleCodes.h"
#include "mapping/ColourTables.h"
#include "mapping/OrvMappingStage.h"

namespace {

using orvhost::Document;
using orvhost::FilterHost;
using orvhost::RunMode;

// Calls `entry` once for each of the 65536 indices, so a test table covers every 16-bit value.
std::vector<std::uint16_t> Table(std::uint16_t (*entry)(int)) {
  std::vector<std::uint16_t> table(orv::kColourTableSize);
  for (int v = 0; v < 65536; ++v) table[v] = entry(v);
  return table;
}

TEST(SampleConversion, InputIndicesAndOutputSamplesAtTheEdges) {
  orv::detail::ResetInputTables();  // identity: a linear value is the table index
  const orv::ColourChannelTables& input = orv::InputTables();
  // An 8-bit host sample scales by 257, so 255 reads as 65535 and 1 as 257; the host's 16-bit
  // white is 32768, which reads as 65535.
  EXPECT_EQ(orv::SourceSample(input, 0, std::uint8_t{255}), 65535.0f);
  EXPECT_EQ(orv::SourceSample(input, 1, std::uint8_t{1}), 257.0f);
  EXPECT_EQ(orv::SourceSample(input, 2, std::uint16_t{32768}), 65535.0f);
  EXPECT_EQ(orv::SourceSample(input, 0, std::uint16_t{1}), 1.0f);
  EXPECT_EQ(orv::SourceSample(input, 0, 3.5f), 3.5f) << "32-bit samples bypass the tables";
  EXPECT_EQ(orv::SourceSample(input, 1, -0.012f), 0.0f) << "a negative component would saturate the colour";

  const auto identity = Table([](int v) { return std::uint16_t(v); });
  const auto marked = Table([](int v) { return std::uint16_t(v == 0 ? 4660 : 65535); });
  // Output samples truncate the value to a table index: 255.9 and 254.9 use entries 255 and 254,
  // which give 0 at 8 bits but 128 and 127 on the 16-bit scale where 32768 is white; huge values
  // land on white and NaN or negatives on 0.
  struct Case {
    float value;
    int eight, sixteen;  // through the identity table
  } cases[] = {
      {65535.0f, 255, 32768}, {65535.9f, 255, 32768}, {1e30f, 255, 32768}, {256.0f, 1, 128},      {255.9f, 0, 128},
      {254.9f, 0, 127},       {-0.5f, 0, 0},          {-70000.0f, 0, 0},   {std::nanf(""), 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(orv::OutputSample8(identity, c.value), c.eight) << c.value;
    EXPECT_EQ(orv::OutputSample16(identity, c.value), c.sixteen) << c.value;
  }
  // Below 0 is clamped onto entry 0, never wrapped onto a high entry.
  EXPECT_EQ(orv::OutputSample16(marked, -1.0f), 4660 / 2);
  // Entry 0 holds 4660, so a clamped −1 gives 2330 at 16 bits and 18 at 8 bits, whereas any other
  // entry of this table would give white.
  EXPECT_EQ(orv::OutputSample8(marked, -1.0f), 4660 / 256);
  EXPECT_EQ(orv::OutputSample32(65535.0f), 1.0f);
  EXPECT_EQ(orv::OutputSample32(-65535.0f), -1.0f) << "no table, no clamp at 32 bits";
}

// Through identity tables a host sample comes back as itself, and a 16-bit
// file's code as itself or a neighbour: white stays 65535, black 0, and no
// step is lost beyond the one the host range cannot hold.
TEST(SampleConversion, SixteenBitSamplesSurviveThePlugInWithIdentityTables) {
  orv::detail::ResetInputTables();
  const orv::ColourChannelTables& input = orv::InputTables();
  const auto identity = Table([](int v) { return std::uint16_t(v); });
  // One sample's round trip: read from the host as channel 0, then written back through the
  // identity table.
  const auto through = [&](std::uint16_t host) {
    return orv::OutputSample16(identity, orv::SourceSample(input, 0, host));
  };
  // Every host code from black to the host's white of 32768 must come back unchanged.
  for (int host = 0; host <= 32768; ++host) ASSERT_EQ(through(std::uint16_t(host)), host) << host;
  int odd = 0;
  for (int code = 0; code <= 65535; ++code) {
    // A file code goes into the host's 16-bit range, whose white is 32768, and back, so it may
    // land on a neighbour.
    const int back = orvhost::CodeFromHost16(through(orvhost::HostFromCode16(std::uint16_t(code))));
    ASSERT_LE(std::abs(back - code), 1) << code;
    odd += back % 2;
  }
  EXPECT_EQ(orvhost::CodeFromHost16(through(orvhost::HostFromCode16(65535))), 65535);
  EXPECT_EQ(orvhost::CodeFromHost16(through(orvhost::HostFromCode16(0))), 0);
  // Counting odd results catches a round trip that collapses onto even codes; within an eighth of
  // all codes, half must be odd.
  EXPECT_NEAR(odd, 65536 / 2, 65536 / 8) << "odd and even codes alike, as in the file";
}

// The plug-in's view of a host, as during a start call, without running the filter.
class HostSession : public ::testing::Test {
 protected:
  // The host serves the document by reference: the fixture keeps it.
  void Open(Document served) {
    // The document is stored before the host is built on it, and being declared before `host` it
    // is destroyed after it.
    document = std::move(served);
    host = std::make_unique<FilterHost>(document, orvhost::HostOptions{});
    // The plug-in code reaches the host through these globals, the filter record and the channel
    // ports; TearDown clears both so no later test sees a destroyed host.
    gFilterRecord = host->Record();
    const void* suite = nullptr;
    host->BasicSuite()->acquireSuite(ORV_CHANNEL_PORTS_SUITE, ORV_CHANNEL_PORTS_SUITE_VERSION, &suite);
    orv::SetChannelPorts(static_cast<const OrvChannelPortsSuite*>(suite));
  }
  void TearDown() override {
    orv::SetChannelPorts(nullptr);
    gFilterRecord = nullptr;
  }
  // Input tables start as identity in each test, so host samples read as their scaled codes.
  void SetUp() override { orv::detail::ResetInputTables(); }

  Document document;
  std::unique_ptr<FilterHost> host;
  OrvMappingStage stage;
};

Document Uniform(int width, int height, int depth, float value) {
  Document document(width, height, depth);
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) document.SetValue(k, x, y, value);
  return document;
}

// Levels run coarse to fine, so back() is the full-resolution level; a row is indexed from the
// level's first x as XMap gives it.
float Finest(const OrvMappingStage& stage, int x, int y) {
  const OrvLevelImage& level = stage.Levels().back();
  return level.Row(y)[x - level.XMap()(0, 0)];
}

TEST_F(HostSession, AUniformImageTakesTheLightFloorAsMinimum) {
  // Ten in an 8-bit document reads as 10 × 257 = 2570, the value every statistic below is checked
  // against.
  Open(Uniform(7, 5, 8, 10));
  stage.BuildPyramid(7, 5);
  orv::ReadChannelLevel(stage);
  // The floor lies kStopsBelowDarkest under the darkest pixels, to an eighth of a stop.
  EXPECT_NEAR(std::log2(stage.Minimum()), std::log2(2570.0) - orv::kStopsBelowDarkest, 0.125);
  EXPECT_EQ(stage.Minimum(), stage.Statistics().lightFloor);
  EXPECT_EQ(stage.Maximum(), 2570.0);
  // The finest level holds log2 of each pixel's value.
  EXPECT_FLOAT_EQ(Finest(stage, 6, 4), std::log2(2570.0f));
  EXPECT_NEAR(stage.LogAverage(), 2570.0, 1e-6);
}

TEST_F(HostSession, UnlitPixelsAreFilledFromTheirSurroundingsAndTakeNoPartInTheStatistics) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // Pixel (0, 1) is lit but dimmer, its blue 0.25; every pixel of row 0, and (3, 1), is black or
  // has a non-finite channel.
  Document pixels = Uniform(4, 2, 32, 0.5f);
  // Row 0: black, NaN, −Inf, +Inf in one channel; (3, 1): +Inf beside −Inf.
  pixels.SetValue(0, 0, 0, 0.0f), pixels.SetValue(1, 0, 0, 0.0f), pixels.SetValue(2, 0, 0, 0.0f);
  pixels.SetValue(1, 1, 0, std::nanf(""));
  pixels.SetValue(2, 2, 0, -kInf);
  pixels.SetValue(0, 3, 0, kInf);
  pixels.SetValue(0, 3, 1, kInf), pixels.SetValue(1, 3, 1, -kInf);
  pixels.SetValue(2, 0, 1, 0.25f);
  Open(std::move(pixels));
  stage.BuildPyramid(4, 2);
  orv::ReadChannelLevel(stage);
  // +Inf does not raise the maximum, which stays the lit pixels' 0.5, and the minimum is the 0.25
  // channel.
  EXPECT_EQ(stage.Minimum(), 0.25);
  EXPECT_EQ(stage.Maximum(), 0.5);
  // The three lit pixels of row 1 alone make the log-average.
  const double lit = std::log2(0.5 + 0.5 + 0.25) - std::log2(3.0);
  // Each lit pixel counts by the mean of its channels: (0, 1) gives log2(1.25 / 3) ≈ −1.26 and the
  // other two −1 each, so the log-average is about 2^−1.09 ≈ 0.47.
  EXPECT_NEAR(std::log2(stage.LogAverage()), (lit + 2.0 * std::log2(0.5)) / 3.0, 1e-9);
  // The filled pixels of row 0 must lie, in log2, between the dimmest and brightest lit pixels.
  const float lowest = std::log2(1.25f / 3.0f), highest = std::log2(0.5f);
  for (int x = 0; x < 4; ++x) {
    EXPECT_GE(Finest(stage, x, 0), lowest) << x;
    EXPECT_LE(Finest(stage, x, 0), highest) << x;
  }
  // No level of the pyramid, coarse or fine, may keep a NaN or an infinity.
  for (const OrvLevelImage& level : stage.Levels())
    for (int y = 0; y < level.Height(); ++y)
      for (int x = 0; x < level.Width(); ++x) ASSERT_TRUE(std::isfinite(level.Row(y)[x]));
}

TEST_F(HostSession, AllBlackDocumentStaysFinite) {
  Open(Uniform(3, 3, 16, 0));
  stage.BuildPyramid(3, 3);
  orv::ReadChannelLevel(stage);
  // Zero is raised to FLT_MIN, the smallest normal float, so its logarithm is a finite −126.
  EXPECT_EQ(Finest(stage, 1, 1), std::log2(FLT_MIN));
  EXPECT_EQ(stage.Minimum(), double(FLT_MIN));
}

// A 32-bit document whose box means are exact in float.
Document Ramp(int width, int height) {
  // Samples are integers below 2^14, and the box counts below are powers of two, so every box sum
  // and mean stays exact.
  Document document(width, height, 32);
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) document.SetValue(k, x, y, float(x + 64 * y + 4096 * k));
  return document;
}

TEST_F(HostSession, RegionsAreReadAtTheRateOfTheirLevelAsBoxMeans) {
  const int width = 41, height = 37;  // odd: the last reduced samples cover fewer pixels
  Open(Ramp(width, height));
  stage.BuildPyramid(width, height);  // levels 41, 21, 11, 6, 3 wide
  struct Case {
    int levelFromFinest, rate;
  } cases[] = {{0, 1}, {1, 2}, {2, 4}};
  for (const Case& c : cases) {
    // Levels are stored coarsest first, so counting from the end picks the finest level and the
    // two above it.
    const OrvLevelImage& level = stage.Levels()[stage.Levels().size() - 1 - c.levelFromFinest];
    const int w = level.SourceWidth(), h = level.SourceHeight();
    // The whole level, sampled one to one: the preview's kind of list.
    std::vector<OrvLevelImage> list;
    stage.PrepareRegion(list, {w, h}, {0, 0}, {w, h});
    orv::RgbImage rgb(w, h);
    orv::ReadLevelRegion(list, rgb);
    // The host's input rate is fixed point with 16 fraction bits: rate 2 is 131072.
    EXPECT_EQ(host->Record()->inputRate, c.rate << 16);
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
          double sum = 0;
          int count = 0;
          // Each box is clipped at the image edge: at rate 4 the last column of boxes, i = 10,
          // covers x = 40 alone, and the last row, j = 9, covers y = 36 alone.
          for (int y = j * c.rate; y < std::min(height, (j + 1) * c.rate); ++y)
            for (int x = i * c.rate; x < std::min(width, (i + 1) * c.rate); ++x, ++count)
              sum += document.Value(k, x, y);
          ASSERT_FLOAT_EQ(rgb(i, j)[k], float(sum / count)) << "rate " << c.rate << ", " << i << "," << j;
        }
  }
}

TEST_F(HostSession, AnEmptyOrMisSizedImageIsRefusedWithoutHoldingTheHost) {
  // A 5 × 5 region is prepared, so both an empty image and a 6 × 5 one fail to match it.
  Open(Ramp(20, 20));
  stage.BuildPyramid(20, 20);
  std::vector<OrvLevelImage> list;
  stage.PrepareRegion(list, {20, 20}, {0, 0}, {5, 5});
  orv::RgbImage empty, wrong(6, 5);
  EXPECT_THROW(orv::ReadLevelRegion(list, empty), vigra::PreconditionViolation);
  EXPECT_THROW(orv::ReadLevelRegion(list, wrong), vigra::PreconditionViolation);
  // try_lock succeeds only if the throwing reads left the host's lock free; the unlock gives it
  // back.
  ASSERT_TRUE(orv::HostCriticalSection().try_lock()) << "the lock was released";
  orv::HostCriticalSection().unlock();
}

TEST_F(HostSession, ATileIsWrittenThroughTheOutputTablesAtItsOwnSize) {
  Open(Uniform(10, 4, 8, 0));
  OrvRunContext context;  // identity tables until a profile is applied
  std::vector<OrvRect32> writes;
  host->onWrite = [&](const OrvRect32& r) { writes.push_back(r); };
  orv::RgbImage tile(3, 2);
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) tile(i, j) = vigra::RGBValue<float>(65535.0f, 256.0f * i, -1.0f);
  // A 3 × 2 tile at row 1, column 7 covers rows 1–2 and columns 7–9, reported as top 1, left 7,
  // bottom 3, right 10 with exclusive ends, once per channel.
  orv::WriteTile(context.Colours(), 1, 7, tile);
  ASSERT_EQ(writes.size(), 3u);
  for (const OrvRect32& r : writes)
    EXPECT_EQ((std::tuple{r.top, r.left, r.bottom, r.right}), (std::tuple{1, 7, 3, 10}));
  for (int i = 0; i < 3; ++i) {
    // Through identity tables 65535 becomes 8-bit 255 and 256 × i becomes i.
    EXPECT_EQ(host->Output().Value(0, 7 + i, 2), 255);
    EXPECT_EQ(host->Output().Value(1, 7 + i, 2), i);
    EXPECT_EQ(host->Output().Value(2, 7 + i, 2), 0) << "a negative value stays black";
  }
  EXPECT_EQ(host->Output().Value(0, 6, 2), 0) << "left of the tile untouched";
}

// Whole runs through the linked entry points.
struct Render {
  // The host keeps a reference to `input`, so a Render must not outlive the document it was made
  // from.
  explicit Render(const Document& input) : host(input, {}) {}
  int16_t Invoke() { return orvhost::InvokeFilter(LinkedPlugin(), host, RunMode::NoDialog).result; }
  FilterHost host;
};

// Documents of one pixel, one column or a few pixels must render at each depth with each operator
// and stay within the depth's range.
TEST(SmallDocuments, RenderAtEveryDepthWithEveryOperator) {
  for (const char* op : {"Simplex", "Receptor", "Compressor"})
    for (auto [w, h] : {std::pair{1, 1}, {2, 2}, {1, 7}, {3, 2}})
      for (int depth : {8, 16, 32}) {
        const Document input = PatternDocument(w, h, depth);
        Render run(input);
        run.host.SupplyOperator(OperatorCode(op));
        ASSERT_EQ(run.Invoke(), 0) << op << " " << w << " x " << h << " at " << depth;
        // White is 255 at 8 bits, 32768 on the host's 16-bit scale and 1.0 at 32 bits.
        const float white = depth == 8 ? 255.0f : depth == 16 ? 32768.0f : 1.0f;
        for (int k = 0; k < 3; ++k)
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
              const float v = run.host.Output().Value(k, x, y);
              EXPECT_TRUE(v >= 0.0f && v <= white) << op << " " << w << " x " << h << " at " << depth << ": " << v;
            }
      }
}

TEST(ChannelCount, OnlyTheFirstThreeChannelsAreUsedAndFewerAreRefused) {
  const Document input = PatternDocument(12, 9, 8);
  {
    // A fourth channel whose ports the host would not serve: never touched.
    Render run(input);
    // Channel descriptors form a linked list; the third, blue, gets a fourth appended after it.
    OrvChannelDesc* blue = run.host.Record()->documentInfo->targetCompositeChannels->next->next;
    // Its ports are a bare number rather than functions, so a clean result with three writes shows
    // they went unused.
    OrvChannelDesc alpha{8, reinterpret_cast<OrvChannelReadPort>(uintptr_t{99}),
                         reinterpret_cast<OrvChannelWritePort>(uintptr_t{99}), "Alpha", nullptr};
    blue->next = &alpha;
    int writes = 0;
    run.host.onWrite = [&](const OrvRect32&) { ++writes; };
    EXPECT_EQ(run.Invoke(), 0);
    EXPECT_EQ(writes, 3);
    // Unlinked before `alpha` goes out of scope, since the host's list would otherwise still point
    // at it.
    blue->next = nullptr;
  }
  {
    Render run(input);
    // Cutting the list after the second channel leaves two colour channels, which must be refused
    // with a message and no writes.
    run.host.Record()->documentInfo->targetCompositeChannels->next->next = nullptr;
    int writes = 0;
    run.host.onWrite = [&](const OrvRect32&) { ++writes; };
    testing::internal::CaptureStderr();
    EXPECT_EQ(run.Invoke(), orv::kResultBadMode);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("2 colour channels"), std::string::npos);
    EXPECT_EQ(writes, 0);
  }
}

}  // namespace
