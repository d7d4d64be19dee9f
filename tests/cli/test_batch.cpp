// orvelline -o FOLDER IN1 IN2 ...: many files in one run with the same
// settings, a failed file said and skipped, outputs that exist left alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/RunProgram.h"

namespace fs = std::filesystem;

namespace {

// std::ofstream raises no exception when the file cannot be opened, so a failed write shows up
// only in the later byte checks.
void WriteBytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// An 8-bit binary PNM with a pattern that differs with `seed`.
void WritePnm(const fs::path& path, int seed, int width = 48, int height = 32) {
  // The header is followed by width × height × 3 one-byte samples. For example, with seed 5 the
  // green sample (c = 1) at x = 2, y = 3 is (2·2 + 3·5) % 256 = 19.
  std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) bytes.push_back(static_cast<char>((x * (c + 1) + y * seed) % 256));
  WriteBytes(path, bytes);
}

// Each test gets a fresh folder under /tmp holding two readable pictures with a damaged input
// between them, so batch order is a, broken, c.
class Batch : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    // mkdtemp fills in the six X characters inside the array itself, so the pattern must be a
    // writable array.
    char pattern[] = "/tmp/orvelline-batch-XXXXXX";
    dir = ::mkdtemp(pattern);
    WritePnm(dir / "a.ppm", 1);
    // Fixed leading bytes plus 300 filler bytes: the file exists and has content, and the tests
    // expect it to fail as a picture.
    WriteBytes(dir / "broken.exr", std::string("v/1\x01") + std::string(300, 'x'));
    WritePnm(dir / "c.ppm", 5);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string In(const char* name) const { return (dir / name).string(); }
  // The names are sorted so they compare directly with expected vectors. directory_iterator throws
  // when the folder does not exist.
  std::vector<std::string> Files(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(Batch, ADamagedFileIsReportedAndTheRestGoOnWithoutOverwriting) {
  // The trailing '/' makes -o name a folder that does not exist yet and that the run creates.
  const std::string out = (dir / "out").string() + "/";
  const std::vector<std::string> args = {"-o", out, In("a.ppm"), In("broken.exr"), In("c.ppm")};

  const ProgramRun first = RunOrvelline(args, kHeadless);
  // Exit code 1 reports the one failed file, while a.png and c.png are still written.
  EXPECT_EQ(first.exitCode, 1) << first.err;
  EXPECT_EQ(Files(out), (std::vector<std::string>{"a.png", "c.png"})) << "no temporary file is left behind";
  EXPECT_NE(first.err.find("[1/3] " + In("a.ppm") + " -> " + out + "a.png"), std::string::npos) << first.err;
  EXPECT_NE(first.err.find("[2/3] " + In("broken.exr") + ": "), std::string::npos) << first.err;
  EXPECT_NE(first.err.find("2 done, 1 failed, 0 skipped (output exists) of 3 files"), std::string::npos) << first.err;

  // Again over the outputs: nothing is replaced without --overwrite.
  WriteBytes(out + "a.png", "keep me");
  // The bytes of c.png are kept so the skip run and the --overwrite run can both be checked
  // against them.
  const std::string c = ReadBytes(out + "c.png");
  const ProgramRun again = RunOrvelline(args, kHeadless);
  EXPECT_EQ(again.exitCode, 1) << again.err;
  // a.png now holds junk, yet it is still skipped: only the existence of an output is looked at.
  EXPECT_NE(again.err.find("0 done, 1 failed, 2 skipped (output exists) of 3 files"), std::string::npos) << again.err;
  EXPECT_EQ(ReadBytes(out + "a.png"), "keep me");
  EXPECT_EQ(ReadBytes(out + "c.png"), c);

  std::vector<std::string> replacing = {"--overwrite", "-o", out, In("a.ppm"), In("c.ppm")};
  const ProgramRun overwrite = RunOrvelline(replacing, kHeadless);
  EXPECT_EQ(overwrite.exitCode, 0) << overwrite.err;
  // rfind(prefix, 0) == 0 is a starts-with test, so a.png is a PNG again.
  EXPECT_EQ(ReadBytes(out + "a.png").rfind("\x89PNG", 0), 0u);
  EXPECT_EQ(ReadBytes(out + "c.png"), c) << "the same input and settings give the same file";
}

TEST_F(Batch, EachFileComesOutAsFromARunOfItsOwn) {
  // The plug-in stays loaded between files: nothing of one file may reach the next.
  const ProgramRun alone = RunOrvelline({"--operator", "Receptor", In("c.ppm"), In("c-alone.tif")}, kHeadless);
  ASSERT_EQ(alone.exitCode, 0) << alone.err;
  const std::string out = (dir / "out").string();
  fs::create_directory(out);
  // Options may come after an input; each input gets the same settings.
  const ProgramRun batch = RunOrvelline(
      {In("a.ppm"), "--format", "tif", "-o", out, "--suffix", "_tm", "--operator", "receptor", In("c.ppm")}, kHeadless);
  EXPECT_EQ(batch.exitCode, 0) << batch.err;
  // Output names are the input's stem, then the suffix, then the extension of --format.
  EXPECT_EQ(Files(out), (std::vector<std::string>{"a_tm.tif", "c_tm.tif"}));
  EXPECT_EQ(ReadBytes(out + "/c_tm.tif"), ReadBytes(In("c-alone.tif")));
  EXPECT_NE(batch.err.find("2 done, 0 failed, 0 skipped (output exists) of 2 files"), std::string::npos) << batch.err;
}

TEST_F(Batch, InterruptEndsTheBatchWithThreeAndLeavesOnlyFinishedFiles) {
  std::vector<std::string> args = {"-o", (dir / "out").string() + "/"};
  // All 40 copies map to one output name.
  for (int i = 0; i < 40; ++i) args.push_back(In("c.ppm"));  // one output, the rest fail as duplicates
  // Large enough that the interrupt meets a file under way.
  WritePnm(dir / "large.ppm", 3, 1200, 900);
  for (int i = 0; i < 40; ++i) {
    const std::string name = "p" + std::to_string(i) + ".ppm";
    fs::copy_file(dir / "large.ppm", dir / name);
    args.push_back(In(name.c_str()));
  }
  // Program, unlike RunOrvelline, does not insert the binary itself.
  args.insert(args.begin(), OrvellinePath());
  Program program(args, kHeadless);
  // Input 41 is the first large file, so the interrupt arrives while the large files are
  // processed.
  ASSERT_TRUE(program.WaitForError("[41/80] ")) << "the batch ended before its 41st file";
  program.Signal(SIGINT);
  const ProgramRun run = program.Finish();
  EXPECT_EQ(run.exitCode, 3) << run.err;
  EXPECT_NE(run.err.find("cancelled; "), std::string::npos)
      << run.err.substr(run.err.size() - std::min<size_t>(run.err.size(), 600));
  const std::vector<std::string> written = Files(dir / "out");
  // 80 inputs give at most 41 distinct outputs, so fewer than 41 means the interrupt stopped the
  // batch early.
  EXPECT_LT(written.size(), 41u);
  // A name starting with '.' is taken as a left-over temporary file.
  for (const std::string& name : written) EXPECT_EQ(name.rfind(".", 0), std::string::npos) << "a temporary file";
}

TEST_F(Batch, WrongBatchesAreRefusedBeforeAnythingIsWritten) {
  WriteBytes(dir / "plain-file", "");
  const std::string folder = (dir / "out").string() + "/";
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  };
  // Usage errors exit with 2. Only the missing settings file exits with 1, and it too must leave
  // the folder empty.
  const std::vector<Case> cases = {
      {{"-o", (dir / "missing").string(), In("a.ppm")}, 2},  // a new folder's name ends in '/'
      {{"-o", In("plain-file"), In("a.ppm")}, 2},
      {{"-o", folder}, 2},
      {{"-o", folder, "--sample"}, 2},
      {{"-o", folder, "--dialog", In("a.ppm")}, 2},
      {{"-o", folder, "--replay", "--dialog", In("a.ppm")}, 2},
      {{In("a.ppm"), "-o", In("out.png")}, 2},  // -o names a folder, not the output file
      {{"-o", folder, "--format", "bmp", In("a.ppm")}, 2},
      {{"-o", folder, "--format", "jpg", "--bits", "16", In("a.ppm")}, 2},
      {{"-o", folder, "--suffix", "a/b", In("a.ppm")}, 2},
      {{"--suffix", "_tm", In("a.ppm"), In("out.png")}, 2},
      {{"--overwrite", In("a.ppm"), In("out.png")}, 2},
      {{"-o", folder, "--settings", In("a.ppm"), In("c.ppm")}, 2},
      {{"-o", folder, "--settings", In("missing.prefs"), In("a.ppm"), In("c.ppm")}, 1},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunOrvelline(c.args, kHeadless);
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    EXPECT_EQ(run.exitCode, c.exitCode) << shown << run.err;
    EXPECT_EQ(run.err.rfind("orvelline: ", 0), 0u) << shown << run.err;
    EXPECT_FALSE(fs::exists(In("out.png"))) << shown;
    // The output folder either was never created or is still empty.
    EXPECT_TRUE(!fs::exists(folder) || fs::is_empty(folder)) << shown;
  }
  // A folder named without a trailing '/' is not created.
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

}  // namespace
