// orvelline --merge as a photographer runs it on a folder of brackets: the
// tone-mapped picture and the merged scene, and the slips it refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "cli/RunProgram.h"
#include "files/ImageFiles.h"
#include "merge/BracketFiles.h"
#include "merge/SyntheticBracket.h"

namespace fs = std::filesystem;

namespace {

// Each case gets its own temporary folder holding three JPEG frames of one synthetic 360 × 240
// scene; TearDown deletes the folder, so no case sees another's files.
class MergeOption : public ::testing::Test {
 protected:
  fs::path dir;
  // The scene is kept so the merged result can be measured against the luminance the frames were
  // exposed from.
  bracket::Scene scene = bracket::SyntheticScene(360, 240);
  std::vector<std::string> frames;  // -2, 0 and +2 stops, hand-held
  void SetUp() override {
    char pattern[] = "/tmp/orvelline-merge-XXXXXX";
    dir = ::mkdtemp(pattern);
    // The verbose log expected below reads frame 0 as -2 stops shifted 3, -2 pixels against frame
    // 1, and frame 2 as +2 stops taken from EXIF.
    const bracket::Shot shots[] = {{-2, 3, -2, 0.001, true}, {0, 0, 0, 0, true}, {2, -4, 1, -0.001, true}};
    for (int i = 0; i < 3; ++i) {
      frames.push_back((dir / ("IMG_" + std::to_string(i) + ".jpg")).string());
      bracket::WriteFrame(bracket::Expose(scene, shots[i], 1.0, 7 + i), frames.back());
    }
  }
  void TearDown() override { fs::remove_all(dir); }
  // Cases compare this listing with an exact list, so any extra or missing file fails them.
  std::vector<std::string> Files() { return FilesIn(dir); }
};

TEST_F(MergeOption, WritesTheToneMappedPictureAndTheMergedScene) {
  const std::string out = (dir / "out.png").string(), merged = (dir / "merged.exr").string();
  // Given in no particular order.
  const ProgramRun run = RunOrvelline(
      {"-v", "-q", "--merge", frames[2], frames[0], frames[1], "-o", out, "--save-hdr", merged}, kHeadless);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("IMG_0.jpg: shifted by 3, -2 pixels against " + frames[1]), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("IMG_2.jpg: +2.00 stops (from EXIF)"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("camera response: recovered"), std::string::npos) << run.err;

  const orvhost::DecodedImage picture = orvhost::DecodeImageFile(out);
  EXPECT_EQ(picture.width, scene.width);
  const orvhost::DecodedImage hdr = orvhost::DecodeImageFile(merged);
  ASSERT_TRUE(hdr.isFloat);
  ASSERT_EQ(hdr.width, scene.width);
  // Marks the pixels the error is measured on; all others stay 0.
  std::vector<char> mask(size_t(scene.width) * scene.height, 0);
  // A 30-pixel border on every side is left out of the measurement.
  for (int y = 30; y < scene.height - 30; ++y)
    for (int x = 30; x < scene.width - 30; ++x) {
      const double l = scene.Luminance(size_t(y) * scene.width + x);
      // Together the three bounds keep luminance between 0.0025 and 2.8: l = 2 passes (2 / 4 = 0.5
      // < 0.7), while l = 3 fails (0.75) and l = 0.002 fails (0.008 ≤ 0.01).
      mask[size_t(y) * scene.width + x] = l < 1000 && l / 4 < 0.7 && l * 4 > 0.01;
    }
  EXPECT_LT(bracket::LogError(scene, hdr.rgb, mask), 0.15);
  // Only the two requested outputs are added to the folder.
  EXPECT_EQ(Files(), (std::vector<std::string>{"IMG_0.jpg", "IMG_1.jpg", "IMG_2.jpg", "merged.exr", "out.png"}));
}

TEST_F(MergeOption, StopsGivenByHandServeFramesWithoutExif) {
  std::vector<std::string> pngs;
  for (int i = 0; i < 3; ++i) {
    pngs.push_back((dir / ("f" + std::to_string(i) + ".png")).string());
    // 2.0 * i - 2 gives -2, 0 and +2 stops. The last Shot field is false here, where the fixture's
    // frames use true, and the log expects these stops to come from --ev.
    bracket::WriteFrame(bracket::Expose(scene, bracket::Shot{2.0 * i - 2, 0, 0, 0, false}, 1.0, 3 + i), pngs.back());
  }
  const ProgramRun run = RunOrvelline(
      {"-v", "-q", "--merge", pngs[0], pngs[1], pngs[2], "--ev", "-2,0,2", "-o", (dir / "o.tif").string()}, kHeadless);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("f0.png: -2.00 stops (from --ev)"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::exists(dir / "o.tif"));
}

// Exit code 2 is for slips in the command line itself; exit code 1 is for bad stop values, a count
// mismatch, or a file that cannot be found.
TEST_F(MergeOption, SlipsAreRefusedBeforeAnythingIsReadOrWritten) {
  const std::string out = (dir / "out.png").string();
  // The extra copy shows that the folder listing checked at 524 counts every file in the folder,
  // not only the frames.
  fs::copy_file(frames[0], dir / "copy.jpg");
  const std::string before = ReadBytes(frames[0]);
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string says;
  } cases[] = {
      {{"--merge", frames[0], frames[1], "-o", frames[0]}, 2, "OUTPUT " + frames[0] + " is one of the exposures"},
      {{"--merge", frames[0], frames[1], "-o", (dir / "." / "IMG_1.jpg").string()}, 2, "is one of the exposures"},
      {{"--merge", frames[0], frames[1], "-o", out, "--save-hdr", frames[1]}, 2, "--save-hdr"},
      {{"--merge", frames[0], frames[1], "-o", (dir / "m.exr").string(), "--save-hdr", (dir / "m.exr").string()},
       2,
       "is OUTPUT too"},
      {{"--merge", frames[0], frames[1], "-o", out, "--save-hdr", (dir / "m.hdr").string()}, 2, "ending in .exr"},
      {{"--merge", frames[0], "-o", out}, 2, "two or more exposures"},
      {{"--merge", frames[0], frames[1], out}, 2, "-o"},
      {{frames[0], out, "--ev", "0,2"}, 2, "belong to --merge"},
      {{frames[0], "-o", out}, 2, "-o names the folder of a batch"},
      {{"--merge", frames[0], frames[1], "--ev", "0,x", "-o", out}, 1, "--ev takes stops"},
      {{"--merge", frames[0], frames[1], "--ev", "0,2,4", "-o", out}, 1, "3 exposures for 2 pictures"},
      {{"--merge", frames[0], (dir / "missing.jpg").string(), "-o", out}, 1, "missing.jpg"},
      {{"--merge", frames[0], (dir / "IMG_0.jpg").string() + "x", "-o", out}, 1, "IMG_0.jpgx"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"-q"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun run = RunOrvelline(args, kHeadless);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.says << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // One line, and for a slip of the command line perhaps the pointer to --help.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), run.err.find("--help") == std::string::npos ? 1 : 2)
        << run.err;
    EXPECT_EQ(Files(), (std::vector<std::string>{"IMG_0.jpg", "IMG_1.jpg", "IMG_2.jpg", "copy.jpg"})) << c.says;
  }
  // The frame named as OUTPUT in the first case must keep its bytes unchanged.
  EXPECT_EQ(ReadBytes(frames[0]), before);
}

TEST_F(MergeOption, BracketsThatCannotBeMergedSayWhyInOneLine) {
  const std::string small = (dir / "small.png").string(), text = (dir / "notes.jpg").string();
  // A frame half the size of the fixture's 360 × 240 frames cannot be merged with them.
  orvmerge::BracketFrame half = bracket::Expose(bracket::SyntheticScene(180, 120), bracket::Shot{}, 1.0, 1);
  bracket::WriteFrame(half, small);
  { std::ofstream(text) << "not a picture\n"; }
  for (const auto& [second, says] :
       std::vector<std::pair<std::string, std::string>>{{small, "small.png is 180 × 120"}, {text, "notes.jpg"}}) {
    const ProgramRun run =
        RunOrvelline({"-q", "--merge", frames[0], second, "-o", (dir / "o.png").string()}, kHeadless);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // A merge that fails must not leave a partial output behind.
    EXPECT_FALSE(fs::exists(dir / "o.png"));
  }
}

}  // namespace
