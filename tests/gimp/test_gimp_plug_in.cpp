// The GIMP plug-in as GIMP runs it: installed into a temporary GIMP folder and
// called from a Script-Fu batch of the headless gimp-console, its result
// exported and set beside what orvelline writes for the same file and settings.
#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "cli/RunProgram.h"
#include "files/ImageFiles.h"
#include "generalfiles/FileHeader.h"
#include "platform/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

std::string GimpConsole() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin"})
    if (fs::exists(std::string(dir) + "/gimp-console-2.10")) return std::string(dir) + "/gimp-console-2.10";
  return {};
}

// Settings as OK in the dialog stores them: the Receptor, brighter than its default.
constexpr char kStoredSettings[] =
    "{\n    \"load\" : 1,\n    \"Orvelline\" : {\n        \"Active\" : \"Receptor\",\n        \"Receptor\" : {\n"
    "            \"ToneMapping\" : {\n                \"Brightness\" : 6.0\n            }\n        }\n    }\n}";

// Writes a PNG of `channels` channels (1 grey, 3 RGB, 4 RGBA) from a function of x, y and channel giving 0 … 1.
void WritePng(const std::string& path, int width, int height, int channels, int bits,
              const std::function<float(int, int, int)>& value) {
  std::vector<float> pixels(size_t(width) * height * channels);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) pixels[(size_t(y) * width + x) * channels + c] = value(x, y, c);
  auto out = OIIO::ImageOutput::create(path);
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->open(
      path, orvhost::FileHeader(width, height, channels, bits == 8 ? OIIO::TypeDesc::UINT8 : OIIO::TypeDesc::UINT16)));
  ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, pixels.data()));
  ASSERT_TRUE(out->close());
}

// A window-lit room in miniature: a dark gradient with a bright patch and fine texture.
float Scene(int x, int y, int c) {
  const bool window = x > 100 && x < 140 && y > 20 && y < 60;
  const float base = window ? 0.95f : 0.05f + 0.4f * x / 160.0f + 0.1f * ((x * 7 + y * 3 + c * 5) % 11) / 11.0f;
  return std::min(1.0f, base * (c == 0 ? 1.0f : c == 1 ? 0.9f : 0.75f));
}
float Alpha(int x, int y) { return ((x / 16 + y / 16) % 3) / 2.0f; }

// The largest difference between two decoded pictures, over the colour channels, in code values.
float LargestDifference(const orvhost::DecodedImage& a, const orvhost::DecodedImage& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  if (a.rgb.size() != b.rgb.size()) return INFINITY;
  float largest = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) largest = std::max(largest, std::abs(a.rgb[i] - b.rgb[i]));
  return largest;
}

class GimpPlugIn : public ::testing::Test {
 protected:
  orv::test::TempFolder folder;
  const std::string gimpFolder = folder / "gimp";

  void SetUp() override {
    gimp_ = GimpConsole();
    if (gimp_.empty()) GTEST_SKIP() << "gimp-console-2.10 is not installed (scripts/install-deps.sh installs GIMP)";
#ifndef ORV_GIMP_PLUG_IN_BUILT
    GTEST_SKIP() << "the GIMP plug-in is not built: libgimp2.0-dev was missing when the tree was configured";
#endif
    const ProgramRun install =
        Program({std::string(ORV_SOURCE_DIR) + "/scripts/install-gimp-plug-in.sh", ORV_BINARY_DIR},
                {{"GIMP2_DIRECTORY", gimpFolder}})
            .Finish();
    ASSERT_EQ(install.exitCode, 0) << install.err;
    fs::create_directories(folder / ".fltk/brannholt");
    std::ofstream(folder / ".fltk/brannholt/orvelline 3.0.1.prefs") << kStoredSettings;
  }

  const std::map<std::string, std::string> Environment() const {
    return {{"DISPLAY", ""},
            {"HOME", folder.path()},
            {"XDG_CACHE_HOME", folder / "cache"},
            {"GIMP2_DIRECTORY", gimpFolder},
            {"ORVELLINE_SETTINGS", ""}};
  }

  // Runs a Script-Fu expression in a headless GIMP; false when it failed.
  bool Batch(const std::string& script, std::string* messages = nullptr) {
    const ProgramRun run =
        Program({gimp_, "-i", "-d", "-f", "-b", script, "-b", "(gimp-quit 0)"}, Environment()).Finish();
    if (messages) *messages = run.err + run.out;
    const bool ok = run.exitCode == 0 && run.err.find("batch command executed successfully") != std::string::npos;
    EXPECT_TRUE(ok) << "gimp-console said:\n" << run.err << run.out;
    return ok;
  }

  // The batch's pieces: load into `img`/`drw`, run the filter, export to a PNG at the image's precision.
  static std::string Load(const std::string& path) {
    return "(img (car (gimp-file-load RUN-NONINTERACTIVE \"" + path +
           "\" \"in\"))) (drw (car (gimp-image-get-active-drawable img)))";
  }
  static std::string Export(const std::string& path) {
    return "(file-png-save2 RUN-NONINTERACTIVE img (car (gimp-image-get-active-drawable img)) \"" + path +
           "\" \"out.png\" 0 9 0 0 0 0 0 0 1)";
  }

  ProgramRun Orvelline(const std::vector<std::string>& args) { return RunOrvelline(args, Environment()); }

 private:
  std::string gimp_;
};

TEST_F(GimpPlugIn, AScriptRunOnAnHdrPictureMatchesTheStandAloneHostWithTheStoredSettings) {
  const std::string input = std::string(ORV_SHARED_TESTDATA) + "/exr/MtTamWest.exr";
  if (!fs::exists(input)) GTEST_SKIP() << input << " is absent (../shared holds the test pictures)";
  // GIMP keeps the half-float file at its precision: the filter gets a 32-bit
  // document; the result goes to 16-bit sRGB code values on export.
  ASSERT_TRUE(Batch("(let* (" + Load(input) + ") (plug-in-orvelline RUN-NONINTERACTIVE img drw)" +
                    " (gimp-image-convert-precision img PRECISION-U16-GAMMA) " + Export(folder / "gimp.png") + ")"));
  const ProgramRun run = Orvelline({"-q", "--no-dialog", "--bits", "16", input, folder / "orvelline.png"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const orvhost::DecodedImage fromGimp = orvhost::DecodeImageFile(folder / "gimp.png");
  const orvhost::DecodedImage fromHost = orvhost::DecodeImageFile(folder / "orvelline.png");
  const float largest = LargestDifference(fromGimp, fromHost);
  RecordProperty("LargestDifferenceIn16BitCodes", std::to_string(largest));
  EXPECT_LE(largest, 257.0f) << "more than one 8-bit step apart";

  // The stored settings took effect: the defaults give another picture.
  fs::remove(folder / ".fltk/brannholt/orvelline 3.0.1.prefs");
  ASSERT_EQ(Orvelline({"-q", "--no-dialog", "--bits", "16", input, folder / "defaults.png"}).exitCode, 0);
  EXPECT_GT(LargestDifference(fromGimp, orvhost::DecodeImageFile(folder / "defaults.png")), 257.0f);
}

// 8- and 16-bit integer images become documents of that depth; grey ones are
// read into three planes and go back as grey; alpha stays as it was.
TEST_F(GimpPlugIn, IntegerAndGreyImagesMatchTheStandAloneHostAndKeepTheirAlpha) {
  struct Case {
    const char* name;
    int channels, bits;
  };
  for (const Case c : {Case{"rgba8", 4, 8}, Case{"rgb16", 3, 16}, Case{"greyalpha8", 2, 8}}) {
    SCOPED_TRACE(c.name);
    const std::string input = folder / (std::string(c.name) + ".png");
    WritePng(input, 160, 120, c.channels, c.bits, [&](int x, int y, int k) {
      const bool alpha = c.channels % 2 == 0 && k == c.channels - 1;
      return alpha ? Alpha(x, y) : Scene(x, y, c.channels < 3 ? 1 : k);
    });
    const std::string fromGimp = folder / (std::string(c.name) + "-gimp.png");
    const std::string fromHost = folder / (std::string(c.name) + "-orvelline.png");
    ASSERT_TRUE(
        Batch("(let* (" + Load(input) + ") (plug-in-orvelline RUN-NONINTERACTIVE img drw) " + Export(fromGimp) + ")"));
    const ProgramRun run = Orvelline({"-q", "--no-dialog", "--bits", std::to_string(c.bits), input, fromHost});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const orvhost::DecodedImage gimp = orvhost::DecodeImageFile(fromGimp);
    const orvhost::DecodedImage host = orvhost::DecodeImageFile(fromHost);
    const orvhost::DecodedImage original = orvhost::DecodeImageFile(input);
    // Grey goes back through GIMP's RGB-to-grey conversion of equal planes: one code value at most.
    EXPECT_LE(LargestDifference(gimp, host), c.channels < 3 ? 1.0f : 0.0f);
    EXPECT_GT(LargestDifference(gimp, original), 10.0f) << "the filter changed the picture";
    EXPECT_EQ(gimp.alpha, original.alpha);
  }
}

// A selection bounds what the filter changes; a run that fails (the dialog
// cannot open without a display) changes nothing and says why.
TEST_F(GimpPlugIn, TheImageChangesOnlyInsideTheSelectionAndNotAtAllWhenTheRunFails) {
  const std::string input = folder / "in.png";
  WritePng(input, 160, 120, 3, 8, Scene);
  std::string messages;
  ASSERT_TRUE(Batch("(let* (" + Load(input) + ")" +
                        " (gimp-image-select-rectangle img CHANNEL-OP-REPLACE 40 30 64 48)"
                        " (plug-in-orvelline RUN-NONINTERACTIVE img drw) " +
                        Export(folder / "selected.png") + ")" + " (let* (" + Load(input) + ")" +
                        " (catch #f (plug-in-orvelline RUN-INTERACTIVE img drw)) " + Export(folder / "failed.png") +
                        ")",
                    &messages));
  const orvhost::DecodedImage original = orvhost::DecodeImageFile(input);
  EXPECT_EQ(orvhost::DecodeImageFile(folder / "failed.png").rgb, original.rgb);
  EXPECT_NE(messages.find("the image is unchanged"), std::string::npos) << messages;

  const orvhost::DecodedImage selected = orvhost::DecodeImageFile(folder / "selected.png");
  ASSERT_EQ(selected.rgb.size(), original.rgb.size());
  int changedInside = 0, changedOutside = 0;
  for (int y = 0; y < original.height; ++y)
    for (int x = 0; x < original.width; ++x) {
      const bool inside = x >= 40 && x < 104 && y >= 30 && y < 78;
      for (int k = 0; k < 3; ++k) {
        const size_t i = (size_t(y) * original.width + x) * 3 + k;
        (inside ? changedInside : changedOutside) += selected.rgb[i] != original.rgb[i];
      }
    }
  EXPECT_EQ(changedOutside, 0);
  EXPECT_GT(changedInside, 64 * 48);
}

}  // namespace
