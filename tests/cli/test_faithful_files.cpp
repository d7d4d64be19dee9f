// What orvelline's output files keep of the input and add of their own: the
// same input always gives the same bytes, and nothing of the run (its time)
// goes into them.
#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "cli/RunProgram.h"
#include "files/FileFormats.h"
#include "generalfiles/FileHeader.h"

namespace fs = std::filesystem;

namespace {

const std::map<std::string, std::string> kHeadless = {{"DISPLAY", ""}};

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A small gradient with a bright patch, `channels` 3 or 4, as `type` samples.
void WritePicture(const fs::path& path, int width, int height, int channels, OIIO::TypeDesc type,
                  const orvhost::FileHeader* like = nullptr) {
  orvhost::FileHeader header = like ? *like : orvhost::FileHeader(width, height, channels, type);
  header.width = width, header.height = height, header.nchannels = channels, header.set_format(type);
  header.default_channel_names();
  if (channels == 4) header.alpha_channel = 3;
  std::vector<float> pixels(size_t(width) * height * channels);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c)
        pixels[(size_t(y) * width + x) * channels + c] =
            c == 3 ? 1.0f : (x > width / 2 && y < height / 3 ? 0.95f : 0.05f + 0.5f * x / width) * (1.0f - 0.2f * c);
  auto out = OIIO::ImageOutput::create(path.string());
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->open(path.string(), header)) << out->geterror();
  ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, pixels.data())) << out->geterror();
  ASSERT_TRUE(out->close());
}

orvhost::FileHeader ReadHeader(const fs::path& path) {
  auto in = OIIO::ImageInput::open(path.string());
  EXPECT_TRUE(in) << path;
  return in ? in->spec() : orvhost::FileHeader();
}

class WrittenFiles : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    char pattern[] = "/tmp/orvelline-files-XXXXXX";
    dir = ::mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Runs orvelline quietly; the output's path.
  fs::path Run(const fs::path& input, const std::string& outputName, std::vector<std::string> options = {}) {
    const fs::path output = dir / outputName;
    options.insert(options.begin(), "-q");
    options.push_back(input.string());
    options.push_back(output.string());
    const ProgramRun run = RunOrvelline(options, kHeadless);
    EXPECT_EQ(run.exitCode, 0) << outputName << ": " << run.err;
    return output;
  }
};

// Two runs a second apart give the same bytes in every output format, and no
// format is stamped with the time of the run.
TEST_F(WrittenFiles, TheSameInputGivesTheSameBytesInEveryFormat) {
  const fs::path input = dir / "in.tif";
  WritePicture(input, 96, 64, 3, OIIO::TypeDesc::UINT16);
  std::vector<std::string> names;
  for (const orvhost::FileFormat& format : orvhost::FileFormats()) names.push_back(format.extensions.front());
  for (const std::string& ext : names) Run(input, "first" + ext);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  for (const std::string& ext : names) {
    SCOPED_TRACE(ext);
    const std::string first = ReadBytes(dir / ("first" + ext));
    EXPECT_FALSE(first.empty());
    EXPECT_TRUE(first == ReadBytes(Run(input, "second" + ext))) << "the two runs' files differ";
    const orvhost::FileHeader header = ReadHeader(dir / ("first" + ext));
    EXPECT_EQ(header.find_attribute("DateTime"), nullptr) << header.get_string_attribute("DateTime");
  }
}

}  // namespace
