// orvelline as users meet it: options, exit codes, one-line errors, and files
// that are never written or overwritten when something goes wrong.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "hostapp/ImageFiles.h"
#include "hostapp/RunProgram.h"

namespace fs = std::filesystem;

namespace {

// Environment override for runs that should see no display: DISPLAY is set to empty. Passing it to
// RunOrvelline keeps each such run from depending on the display of the machine running the tests.
const std::map<std::string, std::string> kHeadless = {{"DISPLAY", ""}};

// Reads the whole file in binary mode. A missing or unreadable file yields an empty string,
// because the failed stream gives an empty iterator range.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  // The temporary stream truncates any existing file and is flushed and closed at the end of the
  // statement, so the bytes are on disk before the next step runs the program.
  std::ofstream(path, std::ios::binary) << bytes;
}

// An 8-bit binary PNM with a smooth pattern.
void WritePnm(const fs::path& path, int width, int height) {
  // The header is "P6\n<width> <height>\n255\n", followed by three bytes per pixel. For 8 × 8 that
  // is an 11-byte header plus 192 bytes, 203 in all.
  std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Each channel wraps modulo 256, so wide images repeat the pattern. Pixel x = 300, y = 10 is
      // stored as bytes 44, 10, 54.
      bytes.push_back(static_cast<char>(x % 256));
      bytes.push_back(static_cast<char>(y % 256));
      bytes.push_back(static_cast<char>((x + y) % 256));
    }
  WriteBytes(path, bytes);
}

// Counts newline characters. A one-line message ending in '\n' counts 1, while a message with no
// trailing newline counts 0.
int CountLines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Tests that use these shared images check that the file exists first and skip when it is absent.
fs::path SharedImage(const char* name) { return fs::path(ORV_SHARED_TESTDATA) / "exr" / name; }

// Each test gets its own fresh temporary folder, and that folder is deleted afterwards, so Files()
// sees only what this test and the program it ran created.
class CommandLine : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array rather than a
    // string literal. Each call creates a uniquely named folder.
    char pattern[] = "/tmp/orvelline-cli-XXXXXX";
    dir = ::mkdtemp(pattern);
  }
  // Removes the folder together with anything the program left in it.
  void TearDown() override { fs::remove_all(dir); }
  // The folder holds nothing but what the test put there: no output, no temporary leftovers.
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    // Directory iteration order is unspecified; sorting lets tests compare against a fixed vector
    // of names.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(CommandLine, HelpAndVersionAnswerOnStdoutAndSucceed) {
  const ProgramRun help = RunOrvelline({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // The help text must document exit code 3 as "cancelled", the code checked by the interrupt
  // test.
  EXPECT_NE(help.out.find("Usage: orvelline [OPTIONS] [INPUT] OUTPUT"), std::string::npos);
  EXPECT_NE(help.out.find("3 cancelled"), std::string::npos);
  EXPECT_TRUE(help.err.empty());
  const ProgramRun version = RunOrvelline({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "orvelline 3.0.1\n");
}

TEST_F(CommandLine, UsageErrorsExitWithTwoAndPointToHelp) {
  const std::string out = (dir / "out.png").string();
  // Each case must fail as a usage error: no arguments, an unknown option, a --depth value that is
  // refused, --depth with no value, too many positionals, both dialog flags, an unknown operator,
  // and an output extension with no known format.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--bogus", out},
      {"--depth", "12", out},
      {"--depth"},
      {"a.exr", "b.exr", out},
      {"--dialog", "--no-dialog", out},
      {"--operator", "receptor", out},
      {(dir / "out.xyz").string()},
  };
  for (const auto& args : cases) {
    const ProgramRun run = RunOrvelline(args, kHeadless);
    std::string shown;
    // Joins the arguments only to label failure messages.
    for (const auto& a : args) shown += a + " ";
    EXPECT_EQ(run.exitCode, 2) << shown << run.err;
    // rfind with start position 0 can only match at the very beginning, so this checks that stderr
    // begins with "orvelline: ".
    EXPECT_EQ(run.err.rfind("orvelline: ", 0), 0u) << shown;
    // No output file may be created, including out.png and out.xyz.
    EXPECT_EQ(Files(), std::vector<std::string>{}) << shown;
  }
}

TEST_F(CommandLine, BadInputIsOneLineNamingTheFileAndWritesNothing) {
  // The inputs fail in different ways: not an image at all, zero bytes, a header with zero size,
  // pixel data cut short, and a directory. missing.exr is never created.
  WriteBytes(dir / "garbage.exr", std::string(500, 'x'));
  WriteBytes(dir / "empty.png", "");
  WriteBytes(dir / "zero.ppm", "P6\n0 0\n255\n");
  WritePnm(dir / "good.ppm", 8, 8);
  std::string truncated = ReadBytes(dir / "good.ppm");
  // Keeps the first 101 of the 203 bytes, so the header parses but the pixel data ends early.
  WriteBytes(dir / "truncated.ppm", truncated.substr(0, truncated.size() / 2));
  fs::create_directory(dir / "folder.exr");
  // An output that already exists before the run; every failed run must leave its contents exactly
  // as they were.
  WriteBytes(dir / "out.png", "keep me");

  const std::vector<std::string> inputs = {"missing.exr", "garbage.exr", "empty.png", "zero.ppm", "truncated.ppm",
                                           "folder.exr"};
  for (const std::string& name : inputs) {
    const std::string input = (dir / name).string();
    const ProgramRun run = RunOrvelline({input, (dir / "out.png").string()}, kHeadless);
    EXPECT_EQ(run.exitCode, 1) << name << ": " << run.err;
    EXPECT_EQ(run.err.rfind("orvelline: " + input + ": ", 0), 0u) << run.err;
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    EXPECT_EQ(ReadBytes(dir / "out.png"), "keep me") << name << ": an existing output stays untouched";
  }
  // Seven entries exist: six created inputs plus good.ppm, with missing.exr absent, plus out.png.
  // Any additional entry is an output or temporary file left behind.
  EXPECT_EQ(Files().size(), inputs.size() + 1) << "no temporary file is left behind";
}

TEST_F(CommandLine, DamagedOpenExrFilesAreRefusedWithoutACrash) {
  const fs::path damaged = fs::path(ORV_SHARED_TESTDATA) / "damaged";
  if (!fs::is_directory(damaged)) GTEST_SKIP() << "no shared test images";
#if defined(__SANITIZE_ADDRESS__)
  // Under the address sanitizer the whole test is skipped, not just individual files.
  GTEST_SKIP() << "the decoder's memory budget cannot be enforced under the address sanitizer";
#endif
  for (const auto& entry : fs::directory_iterator(damaged)) {
    const std::string input = entry.path().string();
    const ProgramRun run = RunOrvelline({"-q", input, (dir / "out.exr").string()}, kHeadless);
    // A negative exit code counts as the program being killed. ASSERT stops the loop there instead
    // of checking the message.
    ASSERT_GE(run.exitCode, 0) << input << " killed the program";
    EXPECT_EQ(run.exitCode, 1) << input << ": " << run.err;
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    EXPECT_EQ(run.err.rfind("orvelline: " + input + ": ", 0), 0u) << run.err;
    // Every damaged input must leave no output file at all.
    EXPECT_FALSE(fs::exists(dir / "out.exr"));
  }
  EXPECT_EQ(Files(), std::vector<std::string>{});
}

TEST_F(CommandLine, RefusesToOverwriteTheInputOrToWriteWhereItCannot) {
  WritePnm(dir / "in.ppm", 16, 16);
  const std::string before = ReadBytes(dir / "in.ppm");
  fs::create_directory(dir / "sub");
  // Pairs each output path with a phrase its error message must contain.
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
    // Only requires failure, not a particular exit code; the phrase in stderr identifies the
    // reason.
    EXPECT_NE(run.exitCode, 0) << c.output;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.output << ": " << run.err;
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    // Whichever check fails, the input's bytes stay unchanged.
    EXPECT_EQ(ReadBytes(dir / "in.ppm"), before);
  }
  // A folder named "sub" next to the output "sub.png" does not block writing; only a folder at the
  // output path itself does.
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
  // The link's relative target resolves inside dir, so link.exr reaches the same photo bytes under
  // another name.
  fs::create_symlink("photo.exr", dir / "link.exr");
  const std::string before = ReadBytes(photo);
  for (const char* name : {"photo.exr", "link.exr"}) {
    const ProgramRun run = RunOrvelline({(dir / name).string()}, kHeadless);
    EXPECT_EQ(run.exitCode, 2) << name;
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    // The message quotes the name as typed and the full path in its suggested command, so link.exr
    // is reported as itself and not as photo.exr.
    EXPECT_NE(run.err.find(std::string(name) + " exists: give an OUTPUT to tone-map it (orvelline " +
                           (dir / name).string() + " OUT.png), or --sample to write the sample scene over it"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadBytes(photo), before);
    // Neither run may add files or replace the link.
    EXPECT_EQ(Files(), (std::vector<std::string>{"link.exr", "photo.exr"}));
  }

  // --sample names the sample scene as INPUT: OUTPUT is then replaced like any output.
  const ProgramRun replaced = RunOrvelline({"--sample", "-q", photo.string()}, kHeadless);
  ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
  EXPECT_NE(ReadBytes(photo), before);
  // A width of 1200 shows the sample scene now fills the file; 1200 is the sample's width as
  // checked in SampleSceneRendersWithoutADisplay.
  EXPECT_EQ(orvhost::DecodeImageFile(photo.string()).width, 1200);
  // Replacing the output through --sample leaves no temporary file and keeps the symlink.
  EXPECT_EQ(Files(), (std::vector<std::string>{"link.exr", "photo.exr"}));

  const ProgramRun both = RunOrvelline({"--sample", photo.string(), (dir / "out.png").string()}, kHeadless);
  // Giving --sample together with an INPUT is a usage error, exit 2.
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
  // The sample scene is written with 16 bits, so decoded values run from 0 to 65535.
  EXPECT_EQ(image.bits, 16);
  // A picture, not a flat field: dark room and bright sky both present.
  const auto [low, high] = std::minmax_element(image.rgb.begin(), image.rgb.end());
  // The bounds are 3276.75 and 62258.25 on that 0 to 65535 scale.
  EXPECT_LT(*low, 0.05f * 65535);
  EXPECT_GT(*high, 0.95f * 65535);
}

// --auto-levels reaches the plug-in: the dim sample scene comes out near
// mid-grey, still with deep shadows and near-white highlights.
TEST_F(CommandLine, AutoLevelsBrightensTheDimSampleScene) {
  // Indexed by the bool: mean[false] is the plain run and mean[true] is the --auto-levels run.
  double mean[2] = {0, 0};
  for (bool autoLevels : {false, true}) {
    const fs::path out = dir / (autoLevels ? "auto.png" : "plain.png");
    std::vector<std::string> args = {"-q", "--sample", out.string()};
    // Prepends the option, so the argument list becomes --auto-levels -q --sample OUT.
    if (autoLevels) args.insert(args.begin(), "--auto-levels");
    const ProgramRun run = RunOrvelline(args, kHeadless);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const orvhost::DecodedImage image = orvhost::DecodeImageFile(out.string());
    double sum = 0;
    // Divides by 65535 because sample outputs are 16-bit, giving a mean between 0 and 1.
    for (float v : image.rgb) sum += v / 65535.0;
    mean[autoLevels] = sum / double(image.rgb.size());
    const auto [low, high] = std::minmax_element(image.rgb.begin(), image.rgb.end());
    EXPECT_LT(*low, 0.05f * 65535) << autoLevels;
    EXPECT_GT(*high, 0.95f * 65535) << autoLevels;
  }
  EXPECT_LT(mean[false], 0.3);
  EXPECT_GT(mean[true], 0.38);
  EXPECT_LT(mean[true], 0.55);
  // The help text must also list the option.
  EXPECT_NE(RunOrvelline({"--help"}).out.find("--auto-levels"), std::string::npos);
}

// The same picture tone-mapped from documents of every depth keeps its range
// (deep shadows and near-white highlights). 8 and 16 bits hold the same
// clipped picture, so through the linearisation tables their results agree.
TEST_F(CommandLine, MtTamWestTonemapsAlikeAtEveryDepth) {
  const fs::path input = SharedImage("MtTamWest.exr");
  if (!fs::exists(input)) GTEST_SKIP() << "no shared test images";
  const fs::path home = dir / "home";
  // HOME and the cache location point inside the test folder, so whatever the program stores there
  // is removed in TearDown.
  const std::map<std::string, std::string> env = {
      {"DISPLAY", ""}, {"HOME", home.string()}, {"XDG_CACHE_HOME", (home / "cache").string()}};
  std::map<std::string, orvhost::DecodedImage> results;
  for (const char* depth : {"8", "16", "32"}) {
    const fs::path out = dir / (std::string("out") + depth + ".png");
    const ProgramRun run = RunOrvelline({"-q", "--depth", depth, input.string(), out.string()}, env);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    results[depth] = orvhost::DecodeImageFile(out.string());
    // Multiplying by 257 maps 8-bit values onto the 16-bit scale (255 × 257 = 65535), so all
    // depths are compared on one range.
    if (results[depth].bits == 8)  // an 8-bit document is written with 8 bits
      for (float& v : results[depth].rgb) v *= 257.0f;
  }
  for (const auto& [depth, image] : results) {
    const auto [low, high] = std::minmax_element(image.rgb.begin(), image.rgb.end());
    EXPECT_LT(*low, 0.05f * 65535) << depth;
    // The highlight bound here is 0.9, lower than the 0.95 used for the sample scene.
    EXPECT_GT(*high, 0.9f * 65535) << depth;
  }
  const auto& eight = results["8"];
  const auto& sixteen = results["16"];
  ASSERT_EQ(eight.rgb.size(), sixteen.rgb.size());
  double sum = 0;
  for (size_t i = 0; i < eight.rgb.size(); ++i) sum += std::fabs(eight.rgb[i] - sixteen.rgb[i]);
  // Mean absolute difference per channel value, normalised to 0 to 1.
  const double mean = sum / eight.rgb.size() / 65535.0;
  // Stores the measured difference in the test report whether or not the check passes.
  RecordProperty("mean_difference_8_to_16_bits", std::to_string(mean));
  EXPECT_LT(mean, 0.02);
}

TEST_F(CommandLine, InterruptCancelsTheRenderWithExitThreeAndNoFile) {
  // 6000 × 3000 × 3 is 54,000,000 pixel bytes, large enough that the render is still running when
  // the signal arrives.
  WritePnm(dir / "big.ppm", 6000, 3000);
  const fs::path out = dir / "out.png";
  Program program({OrvellinePath(), "--progress", (dir / "big.ppm").string(), out.string()}, kHeadless);
  // Waits for a '%' on stderr, which --progress prints, so SIGINT lands during rendering rather
  // than during startup.
  ASSERT_TRUE(program.WaitForError("%")) << "the render shows progress";
  program.Signal(SIGINT);
  const ProgramRun run = program.Finish();
  EXPECT_EQ(run.exitCode, 3) << run.err;
  EXPECT_NE(run.err.find("cancelled"), std::string::npos);
  EXPECT_FALSE(fs::exists(out));
  // A cancelled render leaves only its input: no output and no partial or temporary file.
  EXPECT_EQ(Files(), std::vector<std::string>{"big.ppm"});
}

}  // namespace
