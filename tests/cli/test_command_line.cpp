// orvelline as users meet it: options, exit codes, one-line errors, and files
// that are never written or overwritten when something goes wrong.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <thread>

#include "cli/RunProgram.h"
#include "files/ImageFiles.h"

namespace fs = std::filesystem;

namespace {

void WriteBytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// An 8-bit binary PNM with a smooth pattern.
void WritePnm(const fs::path& path, int width, int height) {
  std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      bytes.push_back(static_cast<char>(x % 256));
      bytes.push_back(static_cast<char>(y % 256));
      bytes.push_back(static_cast<char>((x + y) % 256));
    }
  WriteBytes(path, bytes);
}

int CountLines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

fs::path SharedImage(const char* name) { return fs::path(ORV_SHARED_TESTDATA) / "exr" / name; }

class CommandLine : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    char pattern[] = "/tmp/orvelline-cli-XXXXXX";
    dir = ::mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir); }
  // The folder holds nothing but what the test put there: no output, no temporary leftovers.
  std::vector<std::string> Files() { return FilesIn(dir); }
};

TEST_F(CommandLine, HelpAndVersionAnswerOnStdoutAndSucceed) {
  const ProgramRun help = RunOrvelline({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Usage: orvelline [OPTIONS] [INPUT] OUTPUT"), std::string::npos);
  EXPECT_NE(help.out.find("3 cancelled"), std::string::npos);
  EXPECT_NE(help.out.find("--output-profile srgb|adobergb|displayp3|rec2020|FILE.icc"), std::string::npos);
  EXPECT_TRUE(help.err.empty());
  const ProgramRun version = RunOrvelline({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("orvelline 3.0.1\n", 0), 0u) << version.out;
  for (const char* library : {"OpenEXR 3.", "OpenImageIO 2.", "Little CMS 2.", "FLTK 1.", "libpng 1."})
    EXPECT_NE(version.out.find(library), std::string::npos) << library << " in " << version.out;
}

// With LANGUAGE=de the help, usage errors and run messages are German; the
// English ones stay for everyone else, also under a German LANG with LANGUAGE=C.
TEST_F(CommandLine, SpeaksTheUsersLanguage) {
  if (!fs::exists(std::string(ORV_BINARY_DIR) + "/share/locale/de/LC_MESSAGES/orvelline.mo"))
    GTEST_SKIP() << "the German catalogue is not built";
  const std::map<std::string, std::string> german = {{"LANGUAGE", "de"}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}};
  const ProgramRun help = RunOrvelline({"--help"}, german);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Aufruf: orvelline [OPTIONEN] [EINGABE] AUSGABE"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("--output-profile srgb|adobergb|displayp3|rec2020|DATEI.icc"), std::string::npos);
  EXPECT_EQ(help.out.find("Usage:"), std::string::npos);

  const std::string out = (dir / "out.png").string();
  struct Case {
    std::vector<std::string> args;
    std::string german;
  };
  const Case cases[] = {
      {{"--depth", "12", out},
       "orvelline: --depth muss 8, 16 oder 32 sein, nicht '12'\n"
       "»orvelline --help« gibt weitere Auskunft.\n"},
      {{"--frobnicate", out}, "orvelline: unbekannte Option '--frobnicate'\n"},
      {{(dir / "missing.exr").string(), (dir / "x.unknown").string()},
       "orvelline: " + (dir / "x.unknown").string() + ": das Ausgabeformat geht aus dem Namen nicht hervor"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunOrvelline(c.args, german);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.rfind(c.german, 0), 0u) << run.err;
  }
  const ProgramRun english = RunOrvelline({"--depth", "12", out}, {{"LANGUAGE", "C"}, {"LANG", "de_DE.UTF-8"}});
  EXPECT_EQ(english.err,
            "orvelline: --depth must be 8, 16 or 32, not '12'\nTry 'orvelline --help' for more information.\n");
}

TEST_F(CommandLine, UsageErrorsExitWithTwoAndPointToHelp) {
  const std::string out = (dir / "out.png").string();
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--bogus", out},
      {"--depth", "12", out},
      {"--depth"},
      {"a.exr", "b.exr", out},
      {"--dialog", "--no-dialog", out},
      {"--operator", "receptors", out},
      {"--bits", "12", out},
      {"--bits", "16", (dir / "out.jpg").string()},
      {"--bits", "8", (dir / "out.exr").string()},
      {(dir / "out.xyz").string()},
      {"--output-profile", "adobe", out},
      {"--output-profile=", out},
      {"--output-profile", (dir / "missing.icc").string(), out},
  };
  for (const auto& args : cases) {
    const ProgramRun run = RunOrvelline(args, kHeadless);
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    EXPECT_EQ(run.exitCode, 2) << shown << run.err;
    EXPECT_EQ(run.err.rfind("orvelline: ", 0), 0u) << shown;
    EXPECT_EQ(Files(), std::vector<std::string>{}) << shown;
  }
}

TEST_F(CommandLine, BadInputIsOneLineNamingTheFileAndWritesNothing) {
  WriteBytes(dir / "garbage.exr", std::string(500, 'x'));
  WriteBytes(dir / "empty.png", "");
  WriteBytes(dir / "zero.ppm", "P6\n0 0\n255\n");
  WritePnm(dir / "good.ppm", 8, 8);
  std::string truncated = ReadBytes(dir / "good.ppm");
  WriteBytes(dir / "truncated.ppm", truncated.substr(0, truncated.size() / 2));
  fs::create_directory(dir / "folder.exr");
  WriteBytes(dir / "out.png", "keep me");

  const std::vector<std::string> inputs = {"missing.exr", "garbage.exr",   "empty.png",
                                           "zero.ppm",    "truncated.ppm", "folder.exr"};
  for (const std::string& name : inputs) {
    const std::string input = (dir / name).string();
    const ProgramRun run = RunOrvelline({input, (dir / "out.png").string()}, kHeadless);
    EXPECT_EQ(run.exitCode, 1) << name << ": " << run.err;
    EXPECT_EQ(run.err.rfind("orvelline: " + input + ": ", 0), 0u) << run.err;
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    EXPECT_EQ(ReadBytes(dir / "out.png"), "keep me") << name << ": an existing output stays untouched";
  }
  EXPECT_EQ(Files().size(), inputs.size() + 1) << "no temporary file is left behind";
}

TEST_F(CommandLine, DamagedOpenExrFilesAreRefusedWithoutACrash) {
  const fs::path damaged = fs::path(ORV_SHARED_TESTDATA) / "damaged";
  if (!fs::is_directory(damaged)) GTEST_SKIP() << "no shared test images";
  // Some claim pictures of gigabytes: a budget of 2 GiB refuses those up
  // front, as the budget of a smaller machine would, instead of decoding them
  // (minutes under the sanitizers).
  std::map<std::string, std::string> environment = kHeadless;
  environment["ORVELLINE_MEMORY_BUDGET"] = "2G";
  for (const auto& entry : fs::directory_iterator(damaged)) {
    const std::string input = entry.path().string();
    const ProgramRun run = RunOrvelline({"-q", input, (dir / "out.exr").string()}, environment);
    ASSERT_GE(run.exitCode, 0) << input << " killed the program";
    EXPECT_EQ(run.exitCode, 1) << input << ": " << run.err;
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    EXPECT_EQ(run.err.rfind("orvelline: " + input + ": ", 0), 0u) << run.err;
    EXPECT_FALSE(fs::exists(dir / "out.exr"));
  }
  EXPECT_EQ(Files(), std::vector<std::string>{});
}

// Plain OpenEXR in and PNG out is the program's own work; any other file takes
// the general file library, loaded then. A program moved away from that
// library still does its own work, and refuses the rest in one line up front.
TEST_F(CommandLine, TheFileLibraryIsLoadedOnlyForFilesThatNeedIt) {
  WritePnm(dir / "in.ppm", 40, 30);
  ASSERT_EQ(RunOrvelline({"-q", (dir / "in.ppm").string(), (dir / "plain.exr").string()}, kHeadless).exitCode, 0);
  struct Case {
    std::string input, output;
    bool loads;
  } cases[] = {{"plain.exr", "out.png", false}, {"in.ppm", "out.png", true}, {"plain.exr", "out.tif", true}};
  // The dynamic loader lists what it loads in log/loaded.PID.
  fs::create_directory(dir / "log");
  std::map<std::string, std::string> watched = kHeadless;
  watched["LD_DEBUG"] = "files";
  watched["LD_DEBUG_OUTPUT"] = (dir / "log" / "loaded").string();
  for (const Case& c : cases) {
    const ProgramRun run = RunOrvelline({"-q", (dir / c.input).string(), (dir / c.output).string()}, watched);
    EXPECT_EQ(run.exitCode, 0) << c.input << " to " << c.output << ": " << run.err;
    std::string loaded;
    for (const auto& entry : fs::directory_iterator(dir / "log")) loaded += ReadBytes(entry.path());
    EXPECT_EQ(loaded.find("liborvgeneralfiles.so") != std::string::npos, c.loads) << c.input << " to " << c.output;
    fs::remove_all(dir / "log");
    fs::create_directory(dir / "log");
    fs::remove(dir / c.output);
  }

  fs::create_directory(dir / "alone");
  fs::copy_file(OrvellinePath(), dir / "alone" / "orvelline");
  const auto alone = [&](const std::string& input, const std::string& output) {
    return Program(
               {(dir / "alone" / "orvelline").string(), "-q", "--plugin",
                std::string(ORV_BINARY_DIR) + "/lib/liborvplugin.so", (dir / input).string(), (dir / output).string()},
               kHeadless)
        .Finish();
  };
  const ProgramRun own = alone("plain.exr", "out.png");
  EXPECT_EQ(own.exitCode, 0) << own.err;
  fs::remove(dir / "out.png");
  for (const Case& c : {cases[1], cases[2]}) {
    const ProgramRun run = alone(c.input, c.output);
    EXPECT_EQ(run.exitCode, 1) << c.input << " to " << c.output;
    EXPECT_NE(run.err.find("the file library cannot be loaded"), std::string::npos) << run.err;
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    EXPECT_FALSE(fs::exists(dir / c.output));
  }
}

TEST_F(CommandLine, RefusesToOverwriteTheInputOrToWriteWhereItCannot) {
  WritePnm(dir / "in.ppm", 16, 16);
  const std::string before = ReadBytes(dir / "in.ppm");
  fs::create_directory(dir / "sub");
  struct Case {
    std::string output;
    std::string reason;
  } cases[] = {
      {(dir / "in.ppm").string(), "is the input file"},
      {(dir / "sub" / ".." / "in.ppm").string(), "is the input file"},
      {(dir / "nowhere" / "out.png").string(), "does not exist"},
      {(dir / "sub").string() + "/", "cannot tell the output format"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunOrvelline({(dir / "in.ppm").string(), c.output}, kHeadless);
    EXPECT_NE(run.exitCode, 0) << c.output;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.output << ": " << run.err;
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    EXPECT_EQ(ReadBytes(dir / "in.ppm"), before);
  }
  const ProgramRun folder = RunOrvelline({(dir / "in.ppm").string(), (dir / "sub.png").string()}, kHeadless);
  EXPECT_EQ(folder.exitCode, 0) << folder.err;
  fs::create_directory(dir / "taken.png");
  const ProgramRun ontoFolder = RunOrvelline({(dir / "in.ppm").string(), (dir / "taken.png").string()}, kHeadless);
  EXPECT_EQ(ontoFolder.exitCode, 1);
  EXPECT_NE(ontoFolder.err.find("is a folder"), std::string::npos) << ontoFolder.err;
}

// A lone argument is OUTPUT for the sample scene; when it names an existing
// picture it is far more likely a forgotten OUTPUT, and the picture must survive.
TEST_F(CommandLine, ALoneExistingFileIsNeverOverwrittenWithoutSample) {
  const fs::path source = SharedImage("MtTamWest.exr");
  const fs::path photo = dir / "photo.exr";
  if (fs::exists(source))
    fs::copy_file(source, photo);
  else
    WritePnm(photo, 16, 16);  // the bytes matter, not the format
  fs::create_symlink("photo.exr", dir / "link.exr");
  const std::string before = ReadBytes(photo);
  for (const char* name : {"photo.exr", "link.exr"}) {
    const ProgramRun run = RunOrvelline({(dir / name).string()}, kHeadless);
    EXPECT_EQ(run.exitCode, 2) << name;
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(std::string(name) + " exists: give an OUTPUT to tone-map it (orvelline " +
                           (dir / name).string() + " OUT.png), or --sample to write the sample scene over it"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadBytes(photo), before);
    EXPECT_EQ(Files(), (std::vector<std::string>{"link.exr", "photo.exr"}));
  }

  // --sample names the sample scene as INPUT: OUTPUT is then replaced like any output.
  const ProgramRun replaced = RunOrvelline({"--sample", "-q", photo.string()}, kHeadless);
  ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
  EXPECT_NE(ReadBytes(photo), before);
  EXPECT_EQ(orvhost::DecodeImageFile(photo.string()).width, 1200);
  EXPECT_EQ(Files(), (std::vector<std::string>{"link.exr", "photo.exr"}));

  const ProgramRun both = RunOrvelline({"--sample", photo.string(), (dir / "out.png").string()}, kHeadless);
  EXPECT_EQ(both.exitCode, 2);
  EXPECT_NE(both.err.find("--sample takes no INPUT"), std::string::npos) << both.err;
}

TEST_F(CommandLine, SampleSceneRendersWithoutADisplay) {
  const fs::path out = dir / "sample-out.png";
  const ProgramRun run = RunOrvelline({"--no-dialog", out.string()}, kHeadless);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Files(), std::vector<std::string>{"sample-out.png"});
  const orvhost::DecodedImage image = orvhost::DecodeImageFile(out.string());
  EXPECT_EQ(image.width, 1200);
  EXPECT_EQ(image.height, 800);
  EXPECT_EQ(image.bits, 8) << "a PNG has 8 bits unless asked for 16";
  // A picture, not a flat field: dark room and bright sky both present.
  const auto [low, high] = std::minmax_element(image.rgb.begin(), image.rgb.end());
  EXPECT_LT(*low, 0.05f * 255);
  EXPECT_GT(*high, 0.95f * 255);
}

// Every integer format holds the bits --help promises, and the same samples:
// a PPM equals the TIFF of its depth (within the one code the general
// library's PPM reader loses when it scales 16-bit samples).
TEST_F(CommandLine, IntegerOutputsHoldTheirBitsAndTheSameSamples) {
  struct Case {
    const char* name;
    const char* bits;  // --bits, or null for the format's default
    int expected;
  };
  const Case cases[] = {{"out.ppm", nullptr, 16}, {"out8.ppm", "8", 8},    {"out.tif", nullptr, 16},
                        {"out8.tif", "8", 8},     {"out.png", nullptr, 8}, {"out16.png", "16", 16}};
  std::map<int, std::vector<float>> samples;  // of the .tif at each depth
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-q", "--sample"};
    if (c.bits) args.insert(args.end(), {"--bits", c.bits});
    args.push_back((dir / c.name).string());
    const ProgramRun run = RunOrvelline(args, kHeadless);
    ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
    const orvhost::DecodedImage image = orvhost::DecodeImageFile((dir / c.name).string());
    EXPECT_EQ(image.bits, c.expected) << c.name;
    if (fs::path(c.name).extension() == ".tif") samples[c.expected] = image.rgb;
  }
  for (const char* ppm : {"out.ppm", "out8.ppm"}) {
    const orvhost::DecodedImage image = orvhost::DecodeImageFile((dir / ppm).string());
    const std::vector<float>& tiff = samples[image.bits];
    ASSERT_EQ(image.rgb.size(), tiff.size()) << ppm;
    float most = 0.0f;
    for (size_t i = 0; i < tiff.size(); ++i) most = std::max(most, std::abs(image.rgb[i] - tiff[i]));
    EXPECT_LE(most, 1.0f) << ppm << " and the TIFF of its depth differ";
  }
}

// --auto-levels reaches the plug-in: the dim sample scene comes out near
// mid-grey, still with deep shadows and near-white highlights.
TEST_F(CommandLine, AutoLevelsBrightensTheDimSampleScene) {
  double mean[2] = {0, 0};
  for (bool autoLevels : {false, true}) {
    const fs::path out = dir / (autoLevels ? "auto.png" : "plain.png");
    std::vector<std::string> args = {"-q", "--bits", "16", "--sample", out.string()};
    if (autoLevels) args.insert(args.begin(), "--auto-levels");
    const ProgramRun run = RunOrvelline(args, kHeadless);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const orvhost::DecodedImage image = orvhost::DecodeImageFile(out.string());
    double sum = 0;
    for (float v : image.rgb) sum += v / 65535.0;
    mean[autoLevels] = sum / double(image.rgb.size());
    const auto [low, high] = std::minmax_element(image.rgb.begin(), image.rgb.end());
    EXPECT_LT(*low, 0.05f * 65535) << autoLevels;
    EXPECT_GT(*high, 0.95f * 65535) << autoLevels;
  }
  EXPECT_LT(mean[false], 0.3);
  EXPECT_GT(mean[true], 0.38);
  EXPECT_LT(mean[true], 0.55);
  EXPECT_NE(RunOrvelline({"--help"}).out.find("--auto-levels"), std::string::npos);
}

// --auto reaches the plug-in: on a noisy picture the Compressor's grain in a
// flat region stays at the level of its --auto-levels picture or below, and
// the picture keeps its range.
TEST_F(CommandLine, AutoHoldsTheCompressorsGrainDown) {
  // A flat grey field with photon-like noise beside a bright square: a range
  // the Compressor compresses, and a flat region where grain shows.
  const int w = 400, h = 300;
  orvhost::Document scene(w, h, 32);
  std::uint32_t seed = 12345;
  auto noise = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / double(1u << 24) - 0.5;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool bright = x > 280 && y > 180;
      const double base = bright ? 40.0 : 0.02;
      for (int k = 0; k < 3; ++k) scene.SetValue(k, x, y, float(base * (1.0 + (bright ? 0.0 : 0.6) * noise())));
    }
  const fs::path in = dir / "noisy.exr";
  orvhost::MemorySink sink;
  orvhost::WriteDocument(scene, {}, orvhost::OutputFormatFor(in.string()), sink, in.string());
  WriteBytes(in, std::string(sink.bytes.begin(), sink.bytes.end()));
  double grain[2] = {0, 0};
  for (bool fullAuto : {false, true}) {
    const fs::path out = dir / (fullAuto ? "auto.png" : "levels.png");
    const ProgramRun run = RunOrvelline({"-q", fullAuto ? "--auto" : "--auto-levels", "--operator", "Compressor",
                                         "--bits", "16", in.string(), out.string()},
                                        kHeadless);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const orvhost::DecodedImage image = orvhost::DecodeImageFile(out.string());
    // Grain: the green channel's fine-scale residual (a sample against the
    // mean of its four neighbours) over the flat region, relative to its mean.
    auto green = [&](int x, int y) { return image.rgb[3 * (std::size_t(y) * w + x) + 1] / 65535.0; };
    double sum = 0, squares = 0;
    int n = 0;
    for (int y = 20; y < 160; ++y)
      for (int x = 20; x < 260; ++x) {
        const double residual =
            green(x, y) - 0.25 * (green(x - 1, y) + green(x + 1, y) + green(x, y - 1) + green(x, y + 1));
        sum += green(x, y);
        squares += residual * residual;
        ++n;
      }
    const double mean = sum / n;
    grain[fullAuto] = std::sqrt(squares / n) / mean;
    std::printf("%s: flat region mean %.3f, relative grain %.4f\n", fullAuto ? "--auto" : "--auto-levels", mean,
                grain[fullAuto]);
    const auto [low, high] = std::minmax_element(image.rgb.begin(), image.rgb.end());
    EXPECT_GT(*high, 0.9f * 65535) << fullAuto;
    EXPECT_GT(mean, 0.02) << "the flat region is not lost in black";
  }
  EXPECT_LT(grain[true], grain[false]) << "with --auto the grain is lower";
  EXPECT_NE(RunOrvelline({"--help"}).out.find("--auto "), std::string::npos);
}

// The same picture tone-mapped from documents of every depth keeps its range
// (deep shadows and near-white highlights). 8 and 16 bits hold the same
// clipped picture, so through the linearisation tables their results agree.
TEST_F(CommandLine, MtTamWestTonemapsAlikeAtEveryDepth) {
  const fs::path input = SharedImage("MtTamWest.exr");
  if (!fs::exists(input)) GTEST_SKIP() << "no shared test images";
  const fs::path home = dir / "home";
  const std::map<std::string, std::string> env = {
      {"DISPLAY", ""}, {"HOME", home.string()}, {"XDG_CACHE_HOME", (home / "cache").string()}};
  std::map<std::string, orvhost::DecodedImage> results;
  for (const char* depth : {"8", "16", "32"}) {
    const fs::path out = dir / (std::string("out") + depth + ".png");
    const ProgramRun run = RunOrvelline({"-q", "--bits", "16", "--depth", depth, input.string(), out.string()}, env);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    results[depth] = orvhost::DecodeImageFile(out.string());
    if (results[depth].bits == 8)  // an 8-bit document is written with 8 bits
      for (float& v : results[depth].rgb) v *= 257.0f;
  }
  for (const auto& [depth, image] : results) {
    const auto [low, high] = std::minmax_element(image.rgb.begin(), image.rgb.end());
    EXPECT_LT(*low, 0.05f * 65535) << depth;
    EXPECT_GT(*high, 0.9f * 65535) << depth;
  }
  const auto& eight = results["8"];
  const auto& sixteen = results["16"];
  ASSERT_EQ(eight.rgb.size(), sixteen.rgb.size());
  double sum = 0;
  for (size_t i = 0; i < eight.rgb.size(); ++i) sum += std::fabs(eight.rgb[i] - sixteen.rgb[i]);
  const double mean = sum / eight.rgb.size() / 65535.0;
  RecordProperty("mean_difference_8_to_16_bits", std::to_string(mean));
  EXPECT_LT(mean, 0.02);
}

// Ctrl+C ends a run with one status and one message, whether it comes while
// the picture is read or while it is rendered.
TEST_F(CommandLine, InterruptCancelsTheRunWithExitThreeAndNoFile) {
  WritePnm(dir / "big.ppm", 6000, 3000);
  const fs::path out = dir / "out.png";
  for (const char* waitFor : {"memory budget", " 60%"}) {
    Program program({OrvellinePath(), "-v", "--progress", (dir / "big.ppm").string(), out.string()}, kHeadless);
    ASSERT_TRUE(program.WaitForError(waitFor)) << "the run says " << waitFor;
    program.Signal(SIGINT);
    const ProgramRun run = program.Finish();
    EXPECT_EQ(run.exitCode, 3) << waitFor << ": " << run.err;
    EXPECT_NE(run.err.find("cancelled; " + out.string() + " was not written"), std::string::npos) << run.err;
    EXPECT_EQ(Files(), std::vector<std::string>{"big.ppm"});
  }
}

// `orvelline --progress … 2>&1 | head -c 10`: the reader goes away, the picture is still made.
TEST_F(CommandLine, AClosedProgressPipeStillGivesThePicture) {
  WritePnm(dir / "big.ppm", 3000, 2000);
  const fs::path out = dir / "out.png";
  Program program({OrvellinePath(), "--progress", (dir / "big.ppm").string(), out.string()}, kHeadless);
  ASSERT_TRUE(program.WaitForError("%"));
  program.CloseError();
  const ProgramRun run = program.Finish();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(orvhost::DecodeImageFile(out.string()).width, 3000);
  EXPECT_EQ(Files(), (std::vector<std::string>{"big.ppm", "out.png"}));
}

// The bar moves from the first rows read to the last tile: it starts near
// zero, moves while the file is read, never goes back, and ends full.
TEST_F(CommandLine, TheProgressBarCoversReadingAsWellAsRendering) {
  WritePnm(dir / "big.ppm", 3000, 2000);
  const ProgramRun run =
      RunOrvelline({"--progress", (dir / "big.ppm").string(), (dir / "out.png").string()}, kHeadless);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<int> shown;
  const std::regex percent(R"((\d+)%)");
  for (auto it = std::sregex_iterator(run.err.begin(), run.err.end(), percent); it != std::sregex_iterator(); ++it)
    shown.push_back(std::stoi((*it)[1]));
  ASSERT_FALSE(shown.empty()) << run.err;
  EXPECT_LE(shown.front(), 2);
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << run.err;
  EXPECT_EQ(shown.back(), 100);
  EXPECT_GE(std::count_if(shown.begin(), shown.end(), [](int p) { return p > 0 && p < 25; }), 10)
      << "the bar moves while the file is read: " << run.err;
}

// Short of memory at any step (loading the file library, reading, rendering,
// encoding) the run ends with one line that says so, exit 1 and no file.
TEST_F(CommandLine, ShortOfMemoryIsOneLineAndLeavesNothing) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve more address space than any limit here";
#endif
  WritePnm(dir / "in.ppm", 2400, 1600);
  const fs::path out = dir / "out.tif";
  int refused = 0;
  for (std::uint64_t mib = 100; mib <= 900; mib += 50) {
    Launch launch;
    launch.addressSpace = mib << 20;
    const ProgramRun run = RunOrvelline({"-q", (dir / "in.ppm").string(), out.string()}, kHeadless, launch);
    const std::string limit = std::to_string(mib) + " MiB: ";
    if (run.exitCode == 0) {
      EXPECT_TRUE(fs::exists(out)) << limit << run.err;
      fs::remove(out);
      continue;
    }
    ++refused;
    EXPECT_EQ(run.exitCode, 1) << limit << run.err;
    EXPECT_EQ(CountLines(run.err), 1) << limit << run.err;
    EXPECT_NE(run.err.find("memory is short"), std::string::npos) << limit << run.err;
    EXPECT_EQ(run.err.find("damaged"), std::string::npos) << limit << run.err;
    EXPECT_EQ(run.out, "") << limit;
    EXPECT_EQ(Files(), std::vector<std::string>{"in.ppm"}) << limit;
  }
  EXPECT_GT(refused, 0) << "some limit is too short for the run";
}

// Small faults of the command line and of the program's surroundings.
TEST_F(CommandLine, StartsSoundlyWhereverItIsStarted) {
  WritePnm(dir / "in.ppm", 16, 16);
  const std::string in = (dir / "in.ppm").string(), out = (dir / "out.png").string();

  const ProgramRun empty = RunOrvelline({"", out}, kHeadless);
  EXPECT_EQ(empty.exitCode, 2);
  EXPECT_NE(empty.err.find("INPUT is an empty name"), std::string::npos) << empty.err;
  EXPECT_FALSE(fs::exists(out)) << "an empty INPUT is no sample scene";

  // Started with stdin, stdout and stderr closed.
  const ProgramRun closed = RunOrvelline({"-q", in, out}, kHeadless, {"", "", {0, 1, 2}});
  EXPECT_EQ(closed.exitCode, 0);
  EXPECT_TRUE(fs::exists(out));
  fs::remove(out);

  // A bare plug-in name is a file in the current folder.
  fs::copy_file(fs::path(ORV_BINARY_DIR) / "lib" / "liborvplugin.so", dir / "orv.so");
  const ProgramRun named = RunOrvelline({"--plugin", "orv.so", "-q", "in.ppm", "out.png"},
                                        {{"DISPLAY", ""}, {"ORVELLINE_PLUGIN", ""}}, {dir.string(), "", {}});
  EXPECT_EQ(named.exitCode, 0) << named.err;
  EXPECT_TRUE(fs::exists(out));

  const ProgramRun about = RunOrvelline({"--about"}, kHeadless);
  EXPECT_EQ(about.exitCode, 1);
  EXPECT_EQ(CountLines(about.err), 1) << about.err;
  EXPECT_NE(about.err.find("needs a display"), std::string::npos) << about.err;

  for (const char* option : {"--help", "--version"}) {
    const ProgramRun full = RunOrvelline({option}, kHeadless, {"", "/dev/full", {}});
    EXPECT_EQ(full.exitCode, 1) << option;
    EXPECT_NE(full.err.find("no space left on device"), std::string::npos) << full.err;
  }
}

// Replacing keeps the permissions; a link keeps pointing at the new file; a
// FIFO is written directly; a name at the length limit still gets a temporary.
TEST_F(CommandLine, OutputsOfEveryKindAreWrittenWhereTheyPoint) {
  WritePnm(dir / "in.ppm", 16, 16);
  const std::string in = (dir / "in.ppm").string();
  auto run = [&](const fs::path& output) {
    const ProgramRun result = RunOrvelline({"-q", in, output.string()}, kHeadless);
    EXPECT_EQ(result.exitCode, 0) << output << ": " << result.err;
  };
  auto isPicture = [](const fs::path& file) { return orvhost::DecodeImageFile(file.string()).width == 16; };

  WriteBytes(dir / "private.png", "old");
  fs::permissions(dir / "private.png", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  run(dir / "private.png");
  EXPECT_TRUE(isPicture(dir / "private.png"));
  EXPECT_EQ(fs::status(dir / "private.png").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  fs::create_directory(dir / "real");
  WriteBytes(dir / "real" / "photo.png", "old");
  fs::create_symlink("real/photo.png", dir / "link.png");
  fs::create_symlink("real/new.png", dir / "dangling.png");
  run(dir / "link.png");
  run(dir / "dangling.png");
  EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
  EXPECT_TRUE(isPicture(dir / "real" / "photo.png"));
  EXPECT_TRUE(isPicture(dir / "real" / "new.png"));

  const std::string longName = std::string(251, 'n') + ".png";
  run(dir / longName);
  EXPECT_TRUE(isPicture(dir / longName));

  ASSERT_EQ(::mkfifo((dir / "pipe.ppm").c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = ReadBytes(dir / "pipe.ppm"); });
  run(dir / "pipe.ppm");
  reader.join();
  WriteBytes(dir / "received.ppm", received);
  EXPECT_TRUE(isPicture(dir / "received.ppm"));
  EXPECT_TRUE(fs::is_fifo(dir / "pipe.ppm"));

  EXPECT_EQ(Files(), (std::vector<std::string>{"dangling.png", "in.ppm", "link.png", longName, "pipe.ppm",
                                               "private.png", "real", "received.ppm"}));
}

// On a full disk every format fails with the reason, removes its temporary
// file and leaves the existing output as it was.
TEST_F(CommandLine, AFullDiskIsAnErrorThatLeavesTheOldOutput) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  const fs::path disk = dir / "disk";
  fs::create_directory(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=512k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  // Noise does not compress: every format needs far more room than is left.
  std::string noise = "P6\n96 96\n255\n";
  std::mt19937 random(5);
  for (int i = 0; i < 96 * 96 * 3; ++i) noise.push_back(static_cast<char>(random() & 0xff));
  WriteBytes(dir / "noise.ppm", noise);
  for (const char* name : {"out.ppm", "out.tif", "out.png", "out.exr", "out.hdr", "out.jpg"}) {
    WriteBytes(disk / name, "keep me");
    // Fill the disk, then give back a few kilobytes so the first writes succeed.
    {
      std::ofstream filler(disk / "filler", std::ios::binary);
      const std::string block(4096, 'x');
      while (filler.write(block.data(), block.size())) {
      }
    }
    fs::resize_file(disk / "filler", fs::file_size(disk / "filler") - 8192);
    const ProgramRun run = RunOrvelline({"-q", (dir / "noise.ppm").string(), (disk / name).string()}, kHeadless);
    EXPECT_EQ(run.exitCode, 1) << name;
    EXPECT_NE(run.err.find("no space left on device"), std::string::npos) << name << ": " << run.err;
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    EXPECT_EQ(ReadBytes(disk / name), "keep me") << name;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(disk)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"filler", name})) << "the temporary file is removed";
    fs::remove(disk / "filler");
    fs::remove(disk / name);
  }
  ::umount(disk.c_str());
}

// SIGTERM and SIGKILL while the output is written and SIGHUP while the
// picture is rendered end the program and leave the folder as it was.
TEST_F(CommandLine, TerminatingSignalsLeaveTheFolderAsItWas) {
  WritePnm(dir / "big.ppm", 3000, 2000);
  WriteBytes(dir / "out.png", "keep me");
  struct Case {
    int signal;
    const char* waitFor;                                            // on stderr
  } cases[] = {{SIGTERM, "50%"}, {SIGKILL, "50%"}, {SIGHUP, "%"}};  // the file is written while tiles arrive
  for (const Case& c : cases) {
    Program program({OrvellinePath(), "--progress", (dir / "big.ppm").string(), (dir / "out.png").string()}, kHeadless);
    ASSERT_TRUE(program.WaitForError(c.waitFor));
    program.Signal(c.signal);
    const ProgramRun run = program.Finish();
    EXPECT_EQ(run.exitCode, -c.signal) << run.err;
    EXPECT_EQ(ReadBytes(dir / "out.png"), "keep me");
    EXPECT_EQ(Files(), (std::vector<std::string>{"big.ppm", "out.png"}));
  }
}

}  // namespace
