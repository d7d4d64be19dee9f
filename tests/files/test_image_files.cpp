// Pictures as other programs write them: every layout, depth, colour model,
// layer naming and orientation is read as its RGB original, or refused in one
// line with nothing written.
#include <Imath/half.h>
#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

#include "cli/RunProgram.h"
#include "files/ByteSink.h"
#include "files/FileFormats.h"
#include "files/ImageFiles.h"
#include "generalfiles/FileHeader.h"
#include "hostlayer/Document.h"
#include "hostlayer/SampleCodes.h"

namespace fs = std::filesystem;

namespace {

// Values on the unit scale (code value / maximum for integer files, the value itself for float files).
struct Picture {
  int width = 0, height = 0;
  std::vector<float> rgb;
  float& At(int x, int y, int k) { return rgb[(size_t(y) * width + x) * 3 + k]; }
  float At(int x, int y, int k) const { return rgb[(size_t(y) * width + x) * 3 + k]; }
};

// The original: 24 × 16 pixels in at most 256 colours (so that a palette holds it exactly).
constexpr int kWidth = 24, kHeight = 16;
Picture Original() {
  Picture p{kWidth, kHeight, std::vector<float>(kWidth * kHeight * 3)};
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      p.At(x, y, 0) = (x % 8) * 36 / 255.0f;
      p.At(x, y, 1) = (y % 8) * 36 / 255.0f;
      p.At(x, y, 2) = ((x + y) % 4) * 85 / 255.0f;
    }
  return p;
}

Picture Unit(const orvhost::DecodedImage& image) {
  Picture p{image.width, image.height, image.rgb};
  if (!image.isFloat)
    for (float& v : p.rgb) v /= image.bits == 8 ? 255.0f : 65535.0f;
  return p;
}

// The original as a binary PPM with the given maximum (1 or 2 bytes per sample).
std::string Ppm(const Picture& p, int maxValue) {
  std::string bytes =
      "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n" + std::to_string(maxValue) + "\n";
  for (float v : p.rgb) {
    const int code = static_cast<int>(std::lround(v * maxValue));
    if (maxValue > 255) bytes.push_back(static_cast<char>(code >> 8));
    bytes.push_back(static_cast<char>(code & 0xff));
  }
  return bytes;
}

// A Radiance file whose pixel (x, y) holds (x + 1, y + 1, 0.5), stored in the
// order the resolution line names.
std::string Radiance(const std::string& format, const std::string& resolution, int width, int height) {
  std::string bytes = "#?RADIANCE\n" + format + "\n" + resolution + "\n";
  auto put = [&](int x, int y) {
    // Exact in RGBE: exponent 2 (values below 4), mantissas = value × 64.
    bytes += {static_cast<char>((x + 1) * 64), static_cast<char>((y + 1) * 64), 32, static_cast<char>(128 + 2)};
  };
  if (resolution[0] == '+' && resolution[1] == 'X') {  // columns, left to right, each top to bottom
    for (int x = 0; x < width; ++x)
      for (int y = 0; y < height; ++y) put(x, y);
  } else {
    for (int j = 0; j < height; ++j)
      for (int i = 0; i < width; ++i)
        put(resolution.find("-X") != std::string::npos ? width - 1 - i : i, resolution[0] == '+' ? height - 1 - j : j);
  }
  return bytes;
}

Picture RadianceExpected(int width, int height) {
  Picture p{width, height, std::vector<float>(size_t(width) * height * 3)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.At(x, y, 0) = x + 1.0f, p.At(x, y, 1) = y + 1.0f, p.At(x, y, 2) = 0.5f;
  return p;
}

// A float OpenEXR file with the given channel names; channel c of pixel i holds value(i, c).
// Optionally tiled, or with its data window moved off the origin, or with
// other sample types per channel.
void WriteExr(const fs::path& path, const std::vector<std::string>& names, const std::function<float(int, int)>& value,
              int tile = 0, int origin = 0, const std::vector<OIIO::TypeDesc>& types = {}) {
  orvhost::FileHeader header(kWidth, kHeight, static_cast<int>(names.size()), OIIO::TypeDesc::FLOAT);
  if (!types.empty()) header.set_format(types[0]), header.channelformats = types;
  header.channelnames = names;
  header.alpha_channel = -1;
  header.tile_width = header.tile_height = tile;
  header.x = header.y = origin;
  std::vector<float> pixels(size_t(kWidth) * kHeight * names.size());
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = value(int(i / names.size()), int(i % names.size()));
  auto out = OIIO::ImageOutput::create(path.string());
  ASSERT_TRUE(out && out->open(path.string(), header) && out->write_image(OIIO::TypeDesc::FLOAT, pixels.data()) &&
              out->close());
}

void WriteBytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

bool HaveConvert() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

class ImageFiles : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    char pattern[] = "/tmp/orvelline-files-XXXXXX";
    dir = ::mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir); }
  // convert's status is no guide (it fails on warnings about tags it wrote itself): the file is checked.
  void Convert(const std::string& arguments) {
    const std::string command = "cd '" + dir.string() + "' && convert " + arguments + " 2>/dev/null";
    EXPECT_GE(std::system(command.c_str()), 0);
  }
};

struct Expectation {
  Picture picture;
  float maxError;   // largest difference of one value
  float meanError;  // mean difference over all values
  int bits;         // expected depth: 8, 16 or 32 (float)
};

void ExpectMatches(const fs::path& file, const Expectation& expected) {
  SCOPED_TRACE(file.filename().string());
  orvhost::DecodedImage image;
  ASSERT_NO_THROW(image = orvhost::DecodeImageFile(file.string())) << file;
  EXPECT_EQ(orvhost::NaturalDepth(image), expected.bits);
  const Picture got = Unit(image);
  ASSERT_EQ(got.width, expected.picture.width);
  ASSERT_EQ(got.height, expected.picture.height);
  double sum = 0, worst = 0;
  for (size_t i = 0; i < got.rgb.size(); ++i) {
    const double e = std::fabs(got.rgb[i] - expected.picture.rgb[i]);
    sum += e;
    worst = std::max(worst, e);
  }
  EXPECT_LE(worst, expected.maxError);
  EXPECT_LE(sum / got.rgb.size(), expected.meanError);
}

// Integer and colour-model variants made by ImageMagick from one RGB original.
TEST_F(ImageFiles, VariantsOfOneRgbOriginalReadAsTheOriginal) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const Picture original = Original();
  WriteBytes(dir / "original.ppm", Ppm(original, 255));
  const float exact = 0.5f / 255;  // within half an 8-bit step
  struct Case {
    const char* name;
    std::string arguments;
    float maxError, meanError;
    int bits;
  } cases[] = {
      {"interlaced.png", "original.ppm -interlace PNG interlaced.png", exact, exact, 8},
      {"interlaced16.png", "original.ppm -depth 16 -interlace PNG PNG48:interlaced16.png", exact, exact, 16},
      {"planar.tif", "original.ppm -interlace Plane -define tiff:planar-configuration=separate planar.tif", exact,
       exact, 8},
      {"palette.tif", "original.ppm -type Palette palette.tif", exact, exact, 8},
      {"half.tif", "original.ppm -define quantum:format=floating-point -depth 16 half.tif", 1e-3f, 1e-3f, 32},
      {"cmyk.tif", "original.ppm -colorspace CMYK cmyk.tif", 1.5f / 255, exact, 8},
      // JPEG is lossy and this pattern all edges: a loose bound that false colours break.
      {"cmyk.jpg", "original.ppm -colorspace CMYK -quality 100 cmyk.jpg", 0.2f, 0.03f, 8},
  };
  for (const Case& c : cases) {
    Convert(c.arguments);
    ExpectMatches(dir / c.name, {original, c.maxError, c.meanError, c.bits});
  }

  // An orientation tag turns the picture upright: stored right-top, shown as the original.
  Convert("original.ppm -rotate -90 -orient right-top turned.tif");
  ExpectMatches(dir / "turned.tif", {original, exact, exact, 8});
}

TEST_F(ImageFiles, PnmMaximaAndBinaryBitmapsKeepTheirScale) {
  const Picture original = Original();
  for (int maxValue : {4095, 1000, 100}) {
    const std::string name = "max" + std::to_string(maxValue) + ".ppm";
    WriteBytes(dir / name, Ppm(original, maxValue));
    // Compared with the values the file holds, within one step of the depth they are read at.
    Picture held = original;
    for (float& v : held.rgb) v = std::lround(v * maxValue) / float(maxValue);
    const float step = 1.0f / (maxValue > 255 ? 65535 : 255) + 1e-6f;
    ExpectMatches(dir / name, {held, step, step, maxValue > 255 ? 16 : 8});
  }
  // P4: one bit per pixel, 1 is black, rows padded to whole bytes (here 3 bytes for 24 pixels).
  Picture bits{kWidth, kHeight, std::vector<float>(kWidth * kHeight * 3)};
  std::string bytes = "P4\n24 16\n";
  for (int y = 0; y < kHeight; ++y)
    for (int byte = 0; byte < 3; ++byte) {
      const int pattern = (y * 37 + byte * 101) & 0xff;
      bytes.push_back(static_cast<char>(pattern));
      for (int b = 0; b < 8; ++b)
        for (int k = 0; k < 3; ++k) bits.At(byte * 8 + b, y, k) = (pattern >> (7 - b)) & 1 ? 0.0f : 1.0f;
    }
  WriteBytes(dir / "bitmap.pbm", bytes);
  ExpectMatches(dir / "bitmap.pbm", {bits, 0, 0, 8});
}

TEST_F(ImageFiles, FloatOpenExrKeepsItsRangeAndFindsItsColourChannels) {
  const Picture original = Original();
  // Beyond half precision both ways: a light at 1e5 and ramps scaled by 1e-12 and 1e9.
  for (const float scale : {1e-12f, 1e9f, 1e5f}) {
    const fs::path file = dir / "scaled.exr";
    WriteExr(file, {"R", "G", "B"}, [&](int i, int c) { return (original.rgb[size_t(i) * 3 + c] + 0.01f) * scale; });
    Picture expected = original;
    for (float& v : expected.rgb) v = (v + 0.01f) * scale;
    ExpectMatches(file, {expected, 1e-6f * scale, 1e-6f * scale, 32});
  }

  const auto rgb = [&](int i, int c) { return original.rgb[size_t(i) * 3 + c]; };
  WriteExr(dir / "lower.exr", {"r", "g", "b"}, rgb);
  ExpectMatches(dir / "lower.exr", {original, 0, 0, 32});
  WriteExr(dir / "tiled.exr", {"R", "G", "B"}, rgb, 16);
  ExpectMatches(dir / "tiled.exr", {original, 0, 0, 32});
  WriteExr(dir / "moved.exr", {"R", "G", "B"}, rgb, 0, -7);
  ExpectMatches(dir / "moved.exr", {original, 0, 0, 32});
  // Layers only: the first with R, G and B is taken, and the user is told which.
  WriteExr(dir / "layers.exr", {"depth.Z", "diffuse.R", "diffuse.G", "diffuse.B", "diffuse.A"}, [&](int i, int c) {
    return c == 0 ? 7.0f : c == 4 ? 1.0f : rgb(i, c - 1);
  });
  ExpectMatches(dir / "layers.exr", {original, 0, 0, 32});
  EXPECT_NE(orvhost::DecodeImageFile((dir / "layers.exr").string()).note.find("layer \"diffuse\""), std::string::npos);
  // Luminance only is grey.
  WriteExr(dir / "grey.exr", {"Y"}, [&](int i, int) { return rgb(i, 1); });
  Picture grey = original;
  for (size_t i = 0; i < grey.rgb.size(); ++i) grey.rgb[i] = original.rgb[i / 3 * 3 + 1];
  ExpectMatches(dir / "grey.exr", {grey, 0, 0, 32});
}

TEST_F(ImageFiles, RadianceFilesInEveryStorageOrderReadUpright) {
  const Picture expected = RadianceExpected(3, 2);
  const std::string format = "FORMAT=32-bit_rle_rgbe\n";
  WriteBytes(dir / "standard.hdr", Radiance(format, "-Y 2 +X 3", 3, 2));
  WriteBytes(dir / "bottom-up.hdr", Radiance(format, "+Y 2 +X 3", 3, 2));
  WriteBytes(dir / "mirrored.hdr", Radiance(format, "-Y 2 -X 3", 3, 2));
  WriteBytes(dir / "columns.hdr", Radiance(format, "+X 3 -Y 2", 3, 2));
  WriteBytes(dir / "no-format.hdr", Radiance("", "-Y 2 +X 3", 3, 2));
  for (const char* name : {"standard.hdr", "bottom-up.hdr", "mirrored.hdr", "columns.hdr", "no-format.hdr"})
    ExpectMatches(dir / name, {expected, 0, 0, 32});
}

// Every output format reads back; alpha goes from input to output where the
// output holds it, and an opaque one counts as none.
TEST_F(ImageFiles, EveryOutputFormatReadsBackAndCarriesAlphaWhereItCan) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  WriteBytes(dir / "original.ppm", Ppm(Original(), 255));
  Convert("original.ppm -alpha set -channel A -fx '(i+j)/(w+h)' +channel PNG32:alpha.png");
  const orvhost::DecodedImage input = orvhost::DecodeImageFile((dir / "alpha.png").string());
  ASSERT_EQ(input.alpha.size(), size_t(kWidth * kHeight));
  for (const std::string output : {"out.png", "out.tif", "out.exr", "out.jpg", "out.ppm", "out.hdr"}) {
    const ProgramRun run = RunOrvelline({"-q", (dir / "alpha.png").string(), (dir / output).string()}, kHeadless);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const orvhost::DecodedImage written = orvhost::DecodeImageFile((dir / output).string());
    EXPECT_EQ(written.width, kWidth);
    if (!orvhost::OutputFormatFor(output).holdsAlpha) {
      EXPECT_TRUE(written.alpha.empty()) << output;
      continue;
    }
    ASSERT_EQ(written.alpha.size(), input.alpha.size()) << output;
    for (size_t i = 0; i < input.alpha.size(); ++i) ASSERT_NEAR(written.alpha[i], input.alpha[i], 1e-6f) << output;
  }
  Convert("original.ppm -alpha opaque PNG32:opaque.png");
  EXPECT_TRUE(orvhost::DecodeImageFile((dir / "opaque.png").string()).alpha.empty());
}

TEST_F(ImageFiles, PicturesThatCannotBeReadFaithfullyAreRefusedInOneLine) {
  struct Case {
    std::string name;
    std::string reason;
    std::vector<std::string> options = {};
  };
  std::vector<Case> cases = {
      {"depth.exr", "no colour channels (R, G, B or Y) in the file; it holds Z"},
      {"truncated.hdr", "damaged"},
      {"wide.exr", "the image (100000 × 100000 pixels) needs", {"--memory-budget", "1G"}},
      {"wide.exr", "more than the memory budget of 1.0 GiB", {"--memory-budget", "1G"}},
      {"small.ppm", "more than the memory budget of 1 MiB", {"--memory-budget=1M"}},
  };
  WriteExr(dir / "depth.exr", {"Z"}, [](int, int) { return 1.0f; });
  const std::string hdr = Radiance("FORMAT=32-bit_rle_rgbe\n", "-Y 2 +X 3", 3, 2);
  WriteBytes(dir / "truncated.hdr", hdr.substr(0, hdr.size() - 7));
  WriteBytes(dir / "small.ppm", "P6\n1000 1000\n255\n" + std::string(3000000, '\x40'));
  // A header that asks for 100000 × 100000 pixels, as a damaged one might.
  WriteExr(dir / "wide.exr", {"R", "G", "B"}, [](int, int) { return 1.0f; });
  std::string exr = ReadBytes(dir / "wide.exr");
  const auto window = exr.find(std::string("dataWindow\0box2i\0", 17));
  ASSERT_NE(window, std::string::npos);
  const std::int32_t corner[2] = {99999, 99999};
  exr.replace(window + 17 + 4 + 8, 8, reinterpret_cast<const char*>(corner), 8);
  WriteBytes(dir / "wide.exr", exr);
  if (HaveConvert()) {
    WriteBytes(dir / "original.ppm", Ppm(Original(), 255));
    Convert("original.ppm -colorspace Lab lab.tif");
    cases.push_back({"lab.tif", "CIELab colour is not supported"});
    // The PNG library reports this on stderr itself; the user still sees one line.
    Convert("original.ppm truncated.png");
    const std::string png = ReadBytes(dir / "truncated.png");
    WriteBytes(dir / "truncated.png", png.substr(0, png.size() * 2 / 3));
    cases.push_back({"truncated.png", "damaged file"});
  }
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-q", (dir / c.name).string(), (dir / "out.png").string()});
    const ProgramRun run = RunOrvelline(args, kHeadless);
    EXPECT_EQ(run.exitCode, 1) << c.name << ": " << run.err;
    EXPECT_EQ(run.err.rfind("orvelline: " + (dir / c.name).string() + ": ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(fs::exists(dir / "out.png")) << c.name;
  }
}

// Reading holds the alpha; the run holds it only where it stays (neither
// opaque nor zero everywhere): a budget that fits an opaque picture's run
// refuses the same picture with real coverage, once it is read.
TEST_F(ImageFiles, AnAlphaLetGoAfterReadingIsNotCountedWithTheRun) {
  const int size = 2000;
  const auto write = [&](const char* name, float alpha) {
    orvhost::FileHeader header(size, size, 4, OIIO::TypeDesc::HALF);
    header.alpha_channel = 3;
    std::vector<float> pixels(size_t(size) * size * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 4 == 3 ? alpha : 0.2f + 0.1f * (i % 4);
    auto out = OIIO::ImageOutput::create((dir / name).string());
    ASSERT_TRUE(out && out->open((dir / name).string(), header) &&
                out->write_image(OIIO::TypeDesc::FLOAT, pixels.data()) && out->close());
  };
  write("opaque.exr", 1.0f);
  write("covered.exr", 0.5f);
  const auto run = [&](const char* name, const std::string& budget) {
    return RunOrvelline({"-q", "--memory-budget", budget, (dir / name).string(), (dir / "out.png").string()},
                        kHeadless);
  };
  const ProgramRun estimate = run("opaque.exr", "1M");
  const auto at = estimate.err.find("needs ");
  ASSERT_NE(at, std::string::npos) << estimate.err;
  ASSERT_NE(estimate.err.find(" MiB,", at), std::string::npos) << estimate.err;
  const std::string budget = std::to_string(std::stoi(estimate.err.substr(at + 6)) + 2) + "M";
  EXPECT_EQ(run("opaque.exr", budget).exitCode, 0);
  fs::remove(dir / "out.png");
  const ProgramRun covered = run("covered.exr", budget);
  EXPECT_EQ(covered.exitCode, 1) << covered.err;
  EXPECT_NE(covered.err.find("the image (2000 × 2000 pixels) needs"), std::string::npos) << covered.err;
  EXPECT_EQ(std::count(covered.err.begin(), covered.err.end(), '\n'), 1) << covered.err;
  EXPECT_FALSE(fs::exists(dir / "out.png"));
}

// Without a budget given, the run may take half the memory the machine has available.
TEST_F(ImageFiles, TheDefaultMemoryBudgetFollowsTheMachine) {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  double availableKib = 0;
  while (meminfo >> key >> availableKib && key != "MemAvailable:") meminfo.ignore(1024, '\n');
  if (key != "MemAvailable:") GTEST_SKIP() << "/proc/meminfo has no MemAvailable";
  WriteExr(dir / "wide.exr", {"R", "G", "B"}, [](int, int) { return 1.0f; });
  std::string exr = ReadBytes(dir / "wide.exr");
  const auto window = exr.find(std::string("dataWindow\0box2i\0", 17));
  ASSERT_NE(window, std::string::npos);
  const std::int32_t corner[2] = {99999, 99999};
  exr.replace(window + 17 + 4 + 8, 8, reinterpret_cast<const char*>(corner), 8);
  WriteBytes(dir / "wide.exr", exr);
  const ProgramRun run = RunOrvelline({"-q", (dir / "wide.exr").string(), (dir / "out.png").string()},
                                      {{"DISPLAY", ""}, {"ORVELLINE_MEMORY_BUDGET", ""}});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const auto at = run.err.find("memory budget of ");
  ASSERT_NE(at, std::string::npos) << run.err;
  const double gib = std::stod(run.err.substr(at + 17));
  const double expected = std::max(availableKib / 2 / (1 << 20), 1.0);
  EXPECT_NEAR(gib, expected, 0.2 * expected + 0.1) << run.err;
}

TEST(MemorySize, UnitsArePowersOf1024AndOtherFormsAreRefused) {
  constexpr std::uint64_t K = 1024, M = K * K, G = K * M, T = K * G;
  const std::pair<const char*, std::uint64_t> cases[] = {
      {"4G", 4 * G},   {"1.5G", 3 * G / 2}, {"3000M", 3000 * M}, {"300", 300 * M}, {"1k", K},
      {"2KiB", 2 * K}, {"0.5M", M / 2},     {"1t", T},           {"8gb", 8 * G},   {"1e3M", 0},
      {"0x10M", 0},    {"-1G", 0},          {"5X", 0},           {"", 0},          {"G", 0},
      {"1.G", 0},      {".5G", 0},          {"1 G", 0},          {"99999999T", 0}, {"0", 0}};
  for (const auto& [text, bytes] : cases) EXPECT_EQ(orvhost::ParseMemorySize(text), bytes) << text;
  EXPECT_EQ(orvhost::MemorySizeText(M / 2), "512 KiB");
  EXPECT_EQ(orvhost::MemorySizeText(3000 * M), "2.9 GiB");
}

// Taller files than the fixtures above: many chunks of rows, the last one
// short, decoded on several threads in any order; each compression has its own
// chunk height. Cut short, such a file is refused like any damaged file.
TEST_F(ImageFiles, OpenExrScanlinesArriveWholeInEveryCompression) {
  constexpr int width = 37;
  const auto value = [](int x, int y, int c) { return float(Imath::half(0.01f * (x + 1) * (c + 1) + 0.25f * y)); };
  const OIIO::TypeDesc half = OIIO::TypeDesc::HALF, single = OIIO::TypeDesc::FLOAT;
  struct Case {
    const char* compression;
    OIIO::TypeDesc colour;
    bool alpha;
    int height;
  };
  for (const Case& c : {Case{"none", half, false, 203}, Case{"zip", half, true, 203}, Case{"piz", single, true, 203},
                        Case{"dwab", half, false, 203}, Case{"rle", single, false, 203}, Case{"b44", single, true, 203},
                        Case{"b44", half, false, 1}}) {
    const int height = c.height;
    SCOPED_TRACE(std::string(c.compression) + " × " + std::to_string(height));
    const int channels = c.alpha ? 4 : 3;
    orvhost::FileHeader header(width, height, channels, c.colour);
    header.channelformats.assign(size_t(channels), c.colour);
    if (c.alpha) header.channelformats[3] = half;
    header.alpha_channel = c.alpha ? 3 : -1;
    header.attribute("compression", c.compression);
    std::vector<float> pixels(size_t(width) * height * channels);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int k = 0; k < channels; ++k)
          pixels[(size_t(y) * width + x) * channels + k] =
              k == 3 ? float(Imath::half((x + y) % 5 / 4.0f)) : value(x, y, k);
    const fs::path file = dir / (std::string(c.compression) + "-" + std::to_string(height) + ".exr");
    auto out = OIIO::ImageOutput::create(file.string());
    ASSERT_TRUE(out && out->open(file.string(), header) && out->write_image(single, pixels.data()) && out->close());

    orvhost::DecodedImage image;
    ASSERT_NO_THROW(image = orvhost::DecodeImageFile(file.string()));
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    ASSERT_EQ(image.alpha.size(), c.alpha ? size_t(width) * height : 0u);
    // DWA and B44 are lossy for half channels: their values are only near.
    const bool lossy =
        c.colour == half && (std::string(c.compression) == "dwab" || std::string(c.compression) == "b44");
    bool exact = true;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // The colour arrives straight: divided by the alpha the file multiplied it by.
        const float a = c.alpha ? (x + y) % 5 / 4.0f : 1.0f;
        for (int k = 0; k < 3; ++k) {
          const float got = image.rgb[(size_t(y) * width + x) * 3 + k];
          const float stored = value(x, y, k), expected = a > 0.0f ? stored / a : stored;
          if (lossy)
            ASSERT_NEAR(got, expected, 0.03f * expected + 0.002f) << x << ", " << y;
          else
            exact = exact && got == expected;
        }
        if (c.alpha) exact = exact && image.alpha[size_t(y) * width + x] == (x + y) % 5 / 4.0f;
      }
    EXPECT_TRUE(exact);

    const std::string bytes = ReadBytes(file);
    WriteBytes(dir / "cut.exr", bytes.substr(0, bytes.size() * 2 / 3));
    const ProgramRun run = RunOrvelline({"-q", (dir / "cut.exr").string(), (dir / "out.png").string()}, kHeadless);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("damaged"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(fs::exists(dir / "out.png"));
  }

  // A DWA file the general reader takes: a layer to choose.
  constexpr int height = 203;
  orvhost::FileHeader header(width, height, 4, single);
  header.channelnames = {"depth.Z", "diffuse.B", "diffuse.G", "diffuse.R"};
  header.attribute("compression", "dwaa");
  std::vector<float> pixels(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int k = 0; k < 4; ++k) pixels[(size_t(y) * width + x) * 4 + k] = k == 0 ? 7.0f : value(x, y, 3 - k);
  const fs::path layered = dir / "layered-dwaa.exr";
  auto out = OIIO::ImageOutput::create(layered.string());
  ASSERT_TRUE(out && out->open(layered.string(), header) && out->write_image(single, pixels.data()) && out->close());
  orvhost::DecodedImage image;
  ASSERT_NO_THROW(image = orvhost::DecodeImageFile(layered.string()));
  EXPECT_NE(image.note.find("layer \"diffuse\""), std::string::npos);
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(image.rgb[(size_t(9) * width + 5) * 3 + k], value(5, 9, k), 0.03f * value(5, 9, k));
}

// Written with 8 bits, a deeper picture is dithered: the column means of a
// smooth ramp follow the 16-bit file within a fraction of a step (rounding
// alone is off by up to half a step, in bands), and the dither is fixed.
TEST_F(ImageFiles, EightBitOutputIsDitheredRepeatably) {
  constexpr int width = 512, height = 128;
  orvhost::FileHeader header(width, height, 3, OIIO::TypeDesc::FLOAT);
  std::vector<float> ramp(size_t(width) * height * 3);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = 0.02f + 0.3f * float(i / 3 % width) / width;
  auto out = OIIO::ImageOutput::create("exr");
  ASSERT_TRUE(out && out->open((dir / "ramp.exr").string(), header) &&
              out->write_image(OIIO::TypeDesc::FLOAT, ramp.data()) && out->close());
  auto render = [&](const std::string& name, std::vector<std::string> options) {
    options.insert(options.end(), {"-q", "--operator", "Simplex", (dir / "ramp.exr").string(), (dir / name).string()});
    const ProgramRun run = RunOrvelline(options, kHeadless);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return orvhost::DecodeImageFile((dir / name).string());
  };
  const orvhost::DecodedImage deep = render("16.png", {"--bits", "16"});
  const orvhost::DecodedImage dithered = render("8.png", {});
  const orvhost::DecodedImage rounded = render("8-rounded.png", {"--no-dither"});
  ASSERT_EQ(dithered.bits, 8);
  auto worstColumn = [&](const orvhost::DecodedImage& eight) {
    double worst = 0;
    for (int x = 0; x < width; ++x)
      for (int k = 0; k < 3; ++k) {
        double sum = 0;
        for (int y = 0; y < height; ++y) {
          const size_t i = (size_t(y) * width + x) * 3 + k;
          sum += eight.rgb[i] - deep.rgb[i] / 257.0;
        }
        worst = std::max(worst, std::fabs(sum / height));
      }
    return worst;  // in 8-bit steps
  };
  EXPECT_LT(worstColumn(dithered), 0.1);
  EXPECT_GT(worstColumn(rounded), 0.3) << "the ramp is smooth enough to band without dither";
  render("8-again.png", {});
  EXPECT_EQ(ReadBytes(dir / "8.png"), ReadBytes(dir / "8-again.png"));
}

// A half-float file is held as it is stored and handed to the plug-in widened:
// it maps to the same picture as a float file of the same values.
TEST_F(ImageFiles, HalfFloatFilesMapAsTheirFloatCopies) {
  const Picture original = Original();
  // Values a half float holds exactly, bright and dark.
  const auto value = [&](int i, int c) {
    return float(Imath::half(std::exp2(12.0f * original.rgb[size_t(i) * 3 + c] - 6.0f)));
  };
  const OIIO::TypeDesc half = OIIO::TypeDesc::HALF, single = OIIO::TypeDesc::FLOAT;
  WriteExr(dir / "float.exr", {"R", "G", "B"}, value);
  WriteExr(dir / "half.exr", {"R", "G", "B"}, value, 0, 0, {half, half, half});
  WriteExr(dir / "half-tiled.exr", {"R", "G", "B"}, value, 16, 0, {half, half, half});
  WriteExr(dir / "mixed.exr", {"R", "G", "B"}, value, 0, 0, {half, half, single});

  struct Case {
    const char* file;
    bool heldAsHalf;
  };
  for (const Case& c : {Case{"half.exr", true}, Case{"half-tiled.exr", true}, Case{"mixed.exr", false}}) {
    SCOPED_TRACE(c.file);
    const orvhost::DecodedDocument decoded = orvhost::DecodeDocument((dir / c.file).string(), 0);
    EXPECT_EQ(decoded.document.HalfSamples(), c.heldAsHalf);
    EXPECT_EQ(decoded.document.Depth(), 32);
    std::vector<float> row(kWidth);
    for (int k = 0; k < 3; ++k)
      for (int y = 0; y < kHeight; ++y) {
        decoded.document.ReadSamples(k, 0, y, kWidth, row.data());
        for (int x = 0; x < kWidth; ++x) ASSERT_EQ(row[size_t(x)], value(y * kWidth + x, k)) << x << ", " << y;
      }
  }

  for (const std::string file : {"float.exr", "half.exr", "half-tiled.exr"}) {
    const ProgramRun run = RunOrvelline(
        {"-q", "--operator", "Compressor", "--bits", "16", (dir / file).string(), (dir / (file + ".png")).string()},
        kHeadless);
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  EXPECT_EQ(ReadBytes(dir / "half.exr.png"), ReadBytes(dir / "float.exr.png"));
  EXPECT_EQ(ReadBytes(dir / "half-tiled.exr.png"), ReadBytes(dir / "float.exr.png"));
}

// The format table agrees with itself: a name's extension, in any case, picks
// the format whose first bytes the written file then starts with.
TEST(FileFormats, AFileWrittenForAnExtensionIsAnnouncedAsItsFormat) {
  const orvhost::Document document(4, 3, 16);
  for (const orvhost::FileFormat& format : orvhost::FileFormats())
    for (const std::string& ext : format.extensions) {
      std::string upper = ext;
      std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
      for (const std::string& name : {"out" + ext, "OUT" + upper}) {
        SCOPED_TRACE(name);
        const orvhost::OutputFormat output = orvhost::OutputFormatFor(name);
        ASSERT_EQ(output.fileType, format.type);
        EXPECT_EQ(orvhost::FormatOfName(name), &format);
        orvhost::MemorySink sink;
        orvhost::WriteDocument(document, {}, output, sink, name);
        const std::string start(sink.bytes.begin(), sink.bytes.begin() + std::min<size_t>(16, sink.bytes.size()));
        EXPECT_EQ(orvhost::FormatAnnouncedBy(start), &format);
      }
    }
  EXPECT_EQ(orvhost::OutputFormatFor("out.bmp").fileType, "");
  EXPECT_EQ(orvhost::FormatAnnouncedBy("BM"), nullptr);
}

// 16-bit file codes are finer than the host range: a host sample written to a
// file and read back is itself, and the ends stay the ends.
TEST(SampleCodes, HostSamplesSurviveTheRoundTripThroughFileCodes) {
  for (int host = 0; host <= static_cast<int>(orvhost::kHostMax16); ++host)
    ASSERT_EQ(orvhost::HostFromCode16(orvhost::CodeFromHost16(static_cast<std::uint16_t>(host))), host) << host;
  EXPECT_EQ(orvhost::CodeFromHost16(32768), 65535);
  EXPECT_EQ(orvhost::CodeFromHost16(65535), 65535);  // beyond white: white
  EXPECT_EQ(orvhost::HostFromCode16(65535), 32768);
  EXPECT_EQ(orvhost::Code16FromUnit(0.0f), 0);
}

// The document's own half-float conversions agree with the file library's
// half type on every bit pattern, and round to even in between.
TEST(Document, HalfFloatsWidenAndNarrowAsTheFileLibraryDoes) {
  const float* widen = orvhost::HalfToFloatTable();
  for (std::uint32_t bits = 0; bits < 65536; ++bits) {
    Imath::half h;
    h.setBits(static_cast<std::uint16_t>(bits));
    if (h.isNan()) {
      ASSERT_TRUE(std::isnan(widen[bits])) << bits;
      continue;
    }
    ASSERT_EQ(widen[bits], float(h)) << bits;
    ASSERT_EQ(orvhost::FloatToHalf(widen[bits]), bits) << bits;
    // Halfway to the next pattern of the same sign, and a little beyond.
    if ((bits & 0x7fff) < 0x7bff) {
      const float next = widen[bits + 1], mid = (widen[bits] + next) / 2;
      ASSERT_EQ(orvhost::FloatToHalf(mid), Imath::half(mid).bits()) << bits;
      ASSERT_EQ(orvhost::FloatToHalf(std::nextafter(mid, next)), bits + 1) << bits;
    }
  }
  EXPECT_EQ(orvhost::FloatToHalf(1e6f), 0x7c00);
  EXPECT_EQ(orvhost::FloatToHalf(-1e-10f), 0x8000);
}

// The PNG writer stores exactly the encoded samples, in the file's byte
// order, with the alpha beside them.
TEST(EncodedImage, PngFilesHoldTheEncodedSamples) {
  constexpr int width = 61, height = 7;
  for (const int bits : {8, 16})
    for (const bool withAlpha : {false, true}) {
      SCOPED_TRACE(std::to_string(bits) + (withAlpha ? " bits with alpha" : " bits"));
      orvhost::OutputFormat format = orvhost::OutputFormatFor("out.png");
      format.bits = bits;
      format.dither = false;
      orvhost::EncodedImage image(width, height, 16, format);
      std::vector<std::uint16_t> row(width);
      for (int y = 0; y < height; ++y)
        for (int k = 0; k < 3; ++k) {
          for (int x = 0; x < width; ++x) row[size_t(x)] = std::uint16_t((x * 1031 + y * 257 + k * 99) & 0xffff);
          image.Put(k, 0, y, row.data(), width);
        }
      std::vector<float> alpha(withAlpha ? size_t(width) * height : 0);
      for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = float(i % 5) / 4.0f;
      orvhost::MemorySink sink;
      orvhost::WriteEncoded(image, alpha, format, sink, "out.png");

      OIIO::Filesystem::IOMemReader memory(sink.bytes.data(), sink.bytes.size());
      orvhost::FileHeader config, header;
      config.attribute("oiio:UnassociatedAlpha", 1);
      auto in = OIIO::ImageInput::create("png");
      ASSERT_TRUE(in && in->set_ioproxy(&memory) && in->open("out.png", header, config)) << OIIO::geterror();
      const int channels = withAlpha ? 4 : 3;
      ASSERT_EQ(header.nchannels, channels);
      std::vector<std::uint16_t> read(size_t(width) * height * channels);
      ASSERT_TRUE(in->read_image(0, 0, 0, channels, OIIO::TypeDesc::UINT16, read.data()));
      const int scale = bits == 8 ? 257 : 1;  // 8-bit codes widen by 257
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          for (int k = 0; k < 3; ++k) {
            const unsigned char* stored = image.Row(k, y) + size_t(x) * image.SampleBytes();
            const int expected = bits == 8 ? stored[0] : *reinterpret_cast<const std::uint16_t*>(stored);
            ASSERT_EQ(read[(size_t(y) * width + x) * channels + k], expected * scale) << x << ", " << y;
          }
          if (withAlpha) {
            ASSERT_EQ(read[(size_t(y) * width + x) * channels + 3],
                      std::lround(alpha[size_t(y) * width + x] * (bits == 8 ? 255 : 65535)) * scale);
          }
        }
    }
}

// The file is written while the picture arrives: a band goes out once every
// sample of it is there, whatever the order the tiles come in, and the bytes
// are those of a file written at the end.
TEST(EncodedImage, BandsAreWrittenOnceCompleteAndLateWritesAreNoticed) {
  constexpr int width = 200, height = 300;  // bands of whole pages, given back as written
  const orvhost::OutputFormat format = orvhost::OutputFormatFor("out.png");
  auto fill = [&](orvhost::EncodedImage& image, int y) {
    std::vector<float> row(width);
    for (int k = 0; k < 3; ++k) {
      for (int x = 0; x < width; ++x) row[size_t(x)] = float(x + y + k) / (width + height);
      image.Put(k, 0, y, row.data(), width);
    }
  };
  orvhost::EncodedImage whole(width, height, 32, format);
  for (int y = 0; y < height; ++y) fill(whole, y);
  orvhost::MemorySink atEnd;
  orvhost::WriteEncoded(whole, {}, format, atEnd, "out.png");

  orvhost::EncodedImage arriving(width, height, 32, format);
  orvhost::MemorySink streamed;
  auto writer =
      std::async(std::launch::async, [&] { orvhost::StreamEncoded(arriving, {}, format, streamed, "out.png"); });
  for (int y = height - 1; y > 0; --y) fill(arriving, y);
  EXPECT_EQ(writer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "row 0 is still missing";
  fill(arriving, 0);
  arriving.Finish();
  writer.get();
  EXPECT_EQ(streamed.bytes, atEnd.bytes);
  EXPECT_FALSE(arriving.Overwritten());
  fill(arriving, 5);
  EXPECT_TRUE(arriving.Overwritten());

  // A failed run: the waiting writer gives up.
  orvhost::EncodedImage abandoned(width, height, 32, format);
  orvhost::MemorySink partial;
  auto giveUp =
      std::async(std::launch::async, [&] { orvhost::StreamEncoded(abandoned, {}, format, partial, "out.png"); });
  fill(abandoned, 0);
  abandoned.Abandon();
  EXPECT_THROW(giveUp.get(), orvhost::ImageFileError);
}

}  // namespace
