// The pictures orvelline writes, held to their pixels: the sample scene and
// three photographs through each operator at 8 and 16 bits, decoded and
// hashed, against the lines of tests/files/pixel-checksums.txt.
//
// A mismatch means a change moved pixels. To look at them, set
// ORV_KEEP_PIXELS=DIR: every picture that differs is kept there under its case
// name, to compare with one written by the last good build. Only when a change
// is meant to move pixels, regenerate the file deliberately:
//   ORV_WRITE_CHECKSUMS=1 ctest -L pixels
// which stores the checksums of this build instead of comparing (cases that
// skip keep their lines).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "cli/RunProgram.h"
#include "files/ImageFiles.h"
#include "files/SampleScene.h"
#include "platform/TestEnvironment.h"
#include "render/ToneMapImage.h"

namespace fs = std::filesystem;

namespace {

const char* const kHeader =
    "# Checksums (FNV-1a 64) of the decoded pictures orvelline writes, checked by test_written_pixels.cpp.\n"
    "# Regenerate deliberately, only for a change meant to move pixels: ORV_WRITE_CHECKSUMS=1 ctest -L pixels\n";

const char* const kOperators[] = {"Simplex", "Receptor", "Compressor"};

bool WritingChecksums() {
  const char* value = std::getenv("ORV_WRITE_CHECKSUMS");
  return value && std::string(value) == "1";
}

// FNV-1a over the size, the layout and every sample as a 16-bit code value.
class Fnv1a {
 public:
  void Add(std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      hash_ ^= (value >> (8 * i)) & 0xff;
      hash_ *= 0x100000001b3ull;
    }
  }
  std::string Hex() const {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, hash_);
    return text;
  }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

std::string PixelChecksum(const orvhost::DecodedImage& image) {
  Fnv1a hash;
  hash.Add(image.width, 4);
  hash.Add(image.height, 4);
  hash.Add(image.alpha.empty() ? 3 : 4, 4);
  hash.Add(image.bits, 4);
  for (float v : image.rgb) hash.Add(static_cast<std::uint32_t>(v), 2);  // integer code values
  const float alphaMax = image.bits == 8 ? 255.0f : 65535.0f;
  for (float a : image.alpha) hash.Add(static_cast<std::uint32_t>(std::lround(a * alphaMax)), 2);
  return hash.Hex();
}

// "name hash" lines; lines starting with '#' are comments.
std::map<std::string, std::string> ReadChecksums() {
  std::map<std::string, std::string> sums;
  std::ifstream in(ORV_PIXEL_CHECKSUMS);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name, hash;
    if (line.empty() || line[0] == '#' || !(fields >> name >> hash)) continue;
    sums[name] = hash;
  }
  return sums;
}

// Replaces the given lines and keeps the others; the lock serialises cases that run side by side.
void StoreChecksums(const std::map<std::string, std::string>& fresh) {
  const int fd = ::open(ORV_PIXEL_CHECKSUMS, O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0) << ORV_PIXEL_CHECKSUMS;
  ::flock(fd, LOCK_EX);
  std::map<std::string, std::string> all = ReadChecksums();
  for (const auto& [name, hash] : fresh) all[name] = hash;
  {
    std::ofstream out(ORV_PIXEL_CHECKSUMS, std::ios::trunc);
    out << kHeader;
    for (const auto& [name, hash] : all) out << name << ' ' << hash << '\n';
  }
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

// Runs the program without a display, stored settings, a chosen plug-in or
// any of its variables, so the plug-in's defaults alone decide; then decodes
// what it wrote. Null when the run failed (reported).
std::optional<orvhost::DecodedImage> WriteAndDecode(const std::string& input, const char* op, int bits,
                                                    const std::string& out) {
  orv::test::TempFolder home;
  const std::map<std::string, std::string> pristine = {{"HOME", home.path()},
                                                       {"XDG_CONFIG_HOME", home / "config"},
                                                       {"XDG_CACHE_HOME", home / "cache"},
                                                       {"XDG_DATA_HOME", home / "data"},
                                                       {"DISPLAY", ""},
                                                       {"ORVELLINE_PLUGIN", ""},
                                                       {"ORVELLINE_SETTINGS", ""},
                                                       {"ORVELLINE_AUTO_LEVELS", ""},
                                                       {"ORVELLINE_COLOR_DIR", ""},
                                                       {"ORVELLINE_MEMORY_BUDGET", ""}};
  std::vector<std::string> args = {"-q", "--no-dialog", "--operator", op, "--bits", std::to_string(bits)};
  args.push_back(input.empty() ? "--sample" : input);
  args.push_back(out);
  const ProgramRun run = RunOrvelline(args, pristine);
  if (run.exitCode != 0) {
    ADD_FAILURE() << out << ": orvelline exited with " << run.exitCode << ": " << run.err;
    return std::nullopt;
  }
  orvhost::DecodedImage image = orvhost::DecodeImageFile(out);
  EXPECT_EQ(image.bits, bits) << out;
  return image;
}

// `input` empty: the sample scene.
void CheckEveryOperator(const std::string& picture, const std::string& input) {
  const std::map<std::string, std::string> stored = ReadChecksums();
  std::map<std::string, std::string> fresh;
  orv::test::TempFolder outputs;
  for (const char* op : kOperators)
    for (int bits : {8, 16}) {
      const std::string name = picture + "-" + op + "-" + std::to_string(bits);
      const std::string out = outputs / (name + ".png");
      const std::optional<orvhost::DecodedImage> image = WriteAndDecode(input, op, bits, out);
      if (!image) continue;
      const std::string hash = PixelChecksum(*image);
      fresh[name] = hash;
      const auto line = stored.find(name);
      if (WritingChecksums() || (line != stored.end() && line->second == hash)) continue;

      std::string look = "set ORV_KEEP_PIXELS=DIR to keep the written picture";
      if (const char* keep = std::getenv("ORV_KEEP_PIXELS"); keep && *keep) {
        const fs::path kept = fs::path(keep) / (name + ".png");
        fs::create_directories(kept.parent_path());
        fs::copy_file(out, kept, fs::copy_options::overwrite_existing);
        look = "the written picture is kept as " + kept.string();
      }
      ADD_FAILURE() << name << ": the written pixels give checksum " << hash << ", " << ORV_PIXEL_CHECKSUMS
                    << (line == stored.end() ? " has no line for them" : " holds " + line->second) << "; " << look
                    << ". Regenerate the file (ORV_WRITE_CHECKSUMS=1) only for a change meant to move pixels.";
    }
  if (WritingChecksums()) StoreChecksums(fresh);
}

// A photograph of the shared test images; empty (and the test skipped) when they are absent.
std::string SharedPhoto(const std::string& file) {
  const fs::path photo = fs::path(ORV_SHARED_TESTDATA) / "exr" / file;
  return fs::exists(photo) ? photo.string() : std::string();
}

TEST(WrittenPixels, SampleScene) { CheckEveryOperator("sample", ""); }

TEST(WrittenPixels, Photographs) {
  bool any = false;
  for (const char* name : {"MtTamWest", "StageEnvLatLong", "Desk"}) {
    const std::string photo = SharedPhoto(std::string(name) + ".exr");
    if (photo.empty()) continue;
    any = true;
    CheckEveryOperator(name, photo);
  }
  if (!any) GTEST_SKIP() << "no shared test images in " << ORV_SHARED_TESTDATA;
}

// The library path of "Tone-mapping in your own program", sRGB-encoded as the
// program writes 16 bits, gives the very pixels of the command line; Desk.exr
// has negative samples, which both take as 0.
TEST(WrittenPixels, InProcessMappingGivesTheCommandLinesSixteenBits) {
  struct Case {
    const char* photo;  // null: the sample scene
    orv::OperatorKind kind;
  };
  const Case cases[] = {{nullptr, orv::OperatorKind::Simplex},
                        {nullptr, orv::OperatorKind::Receptor},
                        {nullptr, orv::OperatorKind::Compressor},
                        {"StageEnvLatLong.exr", orv::OperatorKind::Compressor},
                        {"Desk.exr", orv::OperatorKind::Receptor}};
  orv::test::TempFolder outputs;
  for (const Case& c : cases) {
    const std::string input = c.photo ? SharedPhoto(c.photo) : std::string();
    if (c.photo && input.empty()) continue;
    const std::string name = std::string(c.photo ? c.photo : "sample") + " " + orv::OperatorName(c.kind);
    const std::optional<orvhost::DecodedImage> written =
        WriteAndDecode(input, orv::OperatorName(c.kind), 16, outputs / "out.png");
    if (!written) continue;

    const orvhost::DecodedImage source = c.photo ? orvhost::DecodeImageFile(input) : orvhost::MakeSampleScene();
    orv::RgbFloatImage image(source.width, source.height);
    for (size_t i = 0; i < source.rgb.size(); ++i) image.begin()[i / 3][i % 3] = source.rgb[i];
    orv::ToneMapSettings settings;
    settings.kind = c.kind;
    orv::RgbFloatImage mapped;
    orv::ToneMapImage(mapped, image, settings);

    ASSERT_EQ(written->rgb.size(), source.rgb.size()) << name;
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < written->rgb.size(); ++i) {
      const float code = float(std::lround(orvhost::SrgbEncode(mapped.data()[i / 3][i % 3]) * 65535.0f));
      if (code != written->rgb[i] && differing++ == 0) first = i;
    }
    const size_t pixel = first / 3;
    EXPECT_EQ(differing, 0u) << name << ": " << differing << " samples differ, the first at (" << pixel % source.width
                             << ", " << pixel / source.width << ") channel " << first % 3;
  }
}

}  // namespace
