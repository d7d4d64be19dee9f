// Colour spaces in and out: a picture saved in another space maps as its sRGB
// (or Rec.709) twin once read through what the file declares, and every output
// says which space its samples are in. The twins are made here with Little CMS
// from one synthetic scene.
#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "cli/RunProgram.h"
#include "files/ImageFiles.h"
#include "generalfiles/FileHeader.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 64, kHeight = 40;

// Linear Rec.709 values inside the gamut: hues across, brightness down, no black.
std::vector<float> Scene() {
  std::vector<float> rgb(size_t(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int k = 0; k < 3; ++k) {
        const double hue = 6.2832 * x / kWidth + 2.0944 * k;
        const double level = 0.02 + 0.9 * std::pow(double(y) / (kHeight - 1), 2.0);
        rgb[(size_t(y) * kWidth + x) * 3 + k] = float(level * (0.55 + 0.45 * std::cos(hue)));
      }
  return rgb;
}

struct Space {
  const char* name;
  double primaries[6];
  double gamma;  // 0: the sRGB curve
};
const Space kSrgb = {"srgb", {0.64, 0.33, 0.30, 0.60, 0.15, 0.06}, 0};
const Space kAdobe = {"adobergb", {0.64, 0.33, 0.21, 0.71, 0.15, 0.06}, 563.0 / 256.0};
const Space kWideD50 = {"wide", {0.7347, 0.2653, 0.1596, 0.8404, 0.0366, 0.0001}, 1.8};

cmsHPROFILE MakeProfile(const Space& space, double whiteX = 0.3127, double whiteY = 0.3290, bool linear = false) {
  const cmsFloat64Number srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* curve = linear            ? cmsBuildGamma(nullptr, 1.0)
                        : space.gamma > 0 ? cmsBuildGamma(nullptr, space.gamma)
                                          : cmsBuildParametricToneCurve(nullptr, 4, srgb);
  const cmsCIExyY white = {whiteX, whiteY, 1};
  const cmsCIExyYTRIPLE p = {{space.primaries[0], space.primaries[1], 1},
                             {space.primaries[2], space.primaries[3], 1},
                             {space.primaries[4], space.primaries[5], 1}};
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &p, curves);
  cmsFreeToneCurve(curve);
  return profile;
}

std::vector<unsigned char> Bytes(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<unsigned char> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  return bytes;
}

// The scene encoded in `space` at `bits`, written to `path` with `icc` embedded (none when empty).
void WriteTwin(const fs::path& path, const Space& space, double whiteX, double whiteY, int bits,
               const std::vector<unsigned char>& icc) {
  cmsHPROFILE linear = MakeProfile(kSrgb, 0.3127, 0.3290, true);
  cmsHPROFILE target = MakeProfile(space, whiteX, whiteY);
  cmsHTRANSFORM to = cmsCreateTransform(linear, TYPE_RGB_FLT, target, bits == 8 ? TYPE_RGB_8 : TYPE_RGB_16,
                                        INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
  const std::vector<float> scene = Scene();
  std::vector<unsigned char> samples(scene.size() * (bits / 8));
  cmsDoTransform(to, scene.data(), samples.data(), kWidth * kHeight);
  cmsDeleteTransform(to);
  cmsCloseProfile(linear);
  cmsCloseProfile(target);
  const OIIO::TypeDesc type = bits == 8 ? OIIO::TypeDesc::UINT8 : OIIO::TypeDesc::UINT16;
  orvhost::FileHeader header(kWidth, kHeight, 3, type);
  if (!icc.empty()) header.attribute("ICCProfile", OIIO::TypeDesc(OIIO::TypeDesc::UINT8, int(icc.size())), icc.data());
  if (path.extension() == ".jpg") header.attribute("Compression", "jpeg:100");
  auto out = OIIO::ImageOutput::create(path.string());
  ASSERT_TRUE(out && out->open(path.string(), header) && out->write_image(type, samples.data()) && out->close());
}

// A PNG with colour chunks instead of a profile: gAMA and cHRM.
void WritePngChunks(const fs::path& path, const Space& space) {
  WriteTwin(path, space, 0.3127, 0.3290, 8, {});
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  in.close();
  // Drop chunks the writer put in about colour, then put ours after IHDR.
  const auto chunk = [](const std::string& type, const std::vector<std::uint32_t>& values) {
    std::string data;
    for (std::uint32_t v : values)
      for (int s = 24; s >= 0; s -= 8) data.push_back(char((v >> s) & 0xff));
    std::string body = type + data;
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char c : body) {
      crc ^= c;
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    std::string out;
    for (std::uint32_t v : {std::uint32_t(data.size())})
      for (int s = 24; s >= 0; s -= 8) out.push_back(char((v >> s) & 0xff));
    out += body;
    for (int s = 24; s >= 0; s -= 8) out.push_back(char((crc >> s) & 0xff));
    return out;
  };
  std::string cleaned = bytes.substr(0, 8);
  for (size_t at = 8; at + 12 <= bytes.size();) {
    const std::uint32_t length = (std::uint32_t(std::uint8_t(bytes[at])) << 24) |
                                 (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
                                 (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint8_t(bytes[at + 3]);
    const std::string type = bytes.substr(at + 4, 4);
    if (type != "sRGB" && type != "gAMA" && type != "cHRM" && type != "iCCP") cleaned += bytes.substr(at, 12 + length);
    if (type == "IHDR") {
      const auto v = [](double d) { return std::uint32_t(std::lround(d * 100000)); };
      const double* p = space.primaries;
      cleaned += chunk("gAMA", {v(1 / space.gamma)});
      cleaned += chunk("cHRM", {v(0.3127), v(0.3290), v(p[0]), v(p[1]), v(p[2]), v(p[3]), v(p[4]), v(p[5])});
    }
    at += 12 + length;
  }
  std::ofstream(path, std::ios::binary) << cleaned;
}

// 8-bit samples of an image file as a library that knows nothing of colour reads them.
std::vector<float> Samples(const fs::path& path, orvhost::FileHeader* read = nullptr) {
  auto in = OIIO::ImageInput::open(path.string());
  if (!in) return {};
  orvhost::FileHeader header;
  in->seek_subimage(0, 0, header);
  if (read) *read = header;
  std::vector<float> values(size_t(header.width) * header.height * header.nchannels);
  in->read_image(0, 0, 0, header.nchannels, OIIO::TypeDesc::FLOAT, values.data());
  return values;
}

// Mean difference in steps of 255.
double MeanSteps(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::fabs(a[i] - b[i]);
  return 255.0 * sum / a.size();
}

class ColourSpaces : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    char pattern[] = "/tmp/orvelline-colour-XXXXXX";
    dir = ::mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Tone-maps `input` to a PNG and returns its samples.
  std::vector<float> Mapped(const std::string& input, std::vector<std::string> options = {}) {
    const fs::path output = dir / (input + ".png");
    options.insert(options.end(), {"-q", "--operator", "Compressor", (dir / input).string(), output.string()});
    const ProgramRun run = RunOrvelline(options, kHeadless);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    lastErr = run.err;
    return Samples(output);
  }
  std::string lastErr;
};

// Twins in every format that embeds a profile, in spaces of another white and
// other curves: each maps as the sRGB twin does, and would not without its profile.
TEST_F(ColourSpaces, TwinsInOtherSpacesMapAsTheSrgbTwin) {
  struct Case {
    const char* extension;
    int bits;
    const Space* space;
    double whiteX, whiteY;
  };
  const Case cases[] = {
      {".tif", 16, &kAdobe, 0.3127, 0.3290},   {".tif", 8, &kAdobe, 0.3127, 0.3290},
      {".png", 8, &kAdobe, 0.3127, 0.3290},    {".jpg", 8, &kAdobe, 0.3127, 0.3290},
      {".tif", 16, &kWideD50, 0.3457, 0.3585}, {".png", 8, &kWideD50, 0.3457, 0.3585},
  };
  for (const Case& c : cases) {
    const std::string tag = std::string(c.space->name) + std::to_string(c.bits) + c.extension;
    SCOPED_TRACE(tag);
    cmsHPROFILE profile = MakeProfile(*c.space, c.whiteX, c.whiteY);
    const std::vector<unsigned char> icc = Bytes(profile);
    cmsCloseProfile(profile);
    WriteTwin(dir / ("srgb-" + tag), kSrgb, 0.3127, 0.3290, c.bits, {});
    WriteTwin(dir / ("other-" + tag), *c.space, c.whiteX, c.whiteY, c.bits, icc);
    WriteTwin(dir / ("bare-" + tag), *c.space, c.whiteX, c.whiteY, c.bits, {});
    const std::vector<float> srgb = Mapped("srgb-" + tag);
    EXPECT_LE(MeanSteps(Mapped("other-" + tag), srgb), 2.0);
    EXPECT_TRUE(lastErr.empty()) << lastErr;
    EXPECT_GT(MeanSteps(Mapped("bare-" + tag), srgb), 4.0) << "the fixture does not show the fault";
  }
}

TEST_F(ColourSpaces, PngGammaAndChromaticityChunksAreHonoured) {
  WriteTwin(dir / "srgb.png", kSrgb, 0.3127, 0.3290, 8, {});
  WritePngChunks(dir / "chunks.png", kAdobe);
  EXPECT_LE(MeanSteps(Mapped("chunks.png"), Mapped("srgb.png")), 2.0);
}

// Adds a line to a Radiance file's header, after its first, or replaces the line that begins as it does.
void PutRadianceLine(const fs::path& path, const std::string& line) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  in.close();
  const std::string key = "\n" + line.substr(0, line.find('=') + 1);
  if (const auto at = bytes.find(key); at != std::string::npos && at < bytes.find("\n\n"))
    bytes.erase(at + 1, bytes.find('\n', at + 1) - at);
  bytes.insert(bytes.find('\n') + 1, line + "\n");
  std::ofstream(path, std::ios::binary) << bytes;
}

// OpenEXR files state primaries and white as chromaticities, Radiance files
// in a PRIMARIES line (or XYZ by their format): XYZ itself, and XYZ adapted
// to D50, hold the Rec.709 twin's colours.
TEST_F(ColourSpaces, ChromaticitiesOfOpenExrAndRadianceFilesMapAsTheRec709Twin) {
  const std::vector<float> scene = Scene();
  std::vector<float> hdr(scene.size());
  for (size_t i = 0; i < scene.size(); ++i) hdr[i] = scene[i] * (1.0f + 40.0f * float(i % (kWidth * 3)) / kWidth);
  // XYZ at D50 through the profile connection space, then adapted to the file's white.
  cmsHPROFILE linear = MakeProfile(kSrgb, 0.3127, 0.3290, true);
  cmsHPROFILE xyz = cmsCreateXYZProfile();
  cmsHTRANSFORM to =
      cmsCreateTransform(linear, TYPE_RGB_FLT, xyz, TYPE_XYZ_FLT, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
  std::vector<float> d50(hdr.size());
  cmsDoTransform(to, hdr.data(), d50.data(), kWidth * kHeight);
  cmsDeleteTransform(to);
  cmsCloseProfile(linear);
  cmsCloseProfile(xyz);
  struct Case {
    const char* file;
    float white[2];
    const char* radianceLine;  // what declares the colour in a Radiance header
    float tolerance;           // Radiance samples share one exponent, with 8 bits each
  };
  const Case cases[] = {
      {"xyz-e.exr", {1.0f / 3, 1.0f / 3}, "", 2e-3f},
      {"xyz-d50.exr", {0.3457f, 0.3585f}, "", 2e-3f},
      {"xyz-e.hdr", {1.0f / 3, 1.0f / 3}, "FORMAT=32-bit_rle_xyze", 2e-2f},
      {"xyz-d50.hdr", {0.3457f, 0.3585f}, "PRIMARIES= 1 0 0 1 0 0 0.3457 0.3585", 2e-2f},
      {"bare.hdr", {0.3457f, 0.3585f}, "", 0},  // the fault without the line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    cmsCIEXYZ whiteXyz, d50White = *cmsD50_XYZ();
    const cmsCIExyY whiteXyY = {c.white[0], c.white[1], 1};
    cmsxyY2XYZ(&whiteXyz, &whiteXyY);
    std::vector<float> values(d50.size());
    for (size_t i = 0; i < d50.size(); i += 3) {
      const cmsCIEXYZ v = {d50[i], d50[i + 1], d50[i + 2]};
      cmsCIEXYZ adapted;
      cmsAdaptToIlluminant(&adapted, &d50White, &whiteXyz, &v);
      // RGB = XYZ / white XYZ: (1, 1, 1) is the white the chromaticities name.
      values[i] = float(adapted.X / whiteXyz.X), values[i + 1] = float(adapted.Y),
      values[i + 2] = float(adapted.Z / whiteXyz.Z);
    }
    const float chromaticities[8] = {1, 0, 0, 1, 0, 0, c.white[0], c.white[1]};
    orvhost::FileHeader header(kWidth, kHeight, 3, OIIO::TypeDesc::FLOAT);
    header.attribute("chromaticities", OIIO::TypeDesc(OIIO::TypeDesc::FLOAT, 8), chromaticities);
    auto out = OIIO::ImageOutput::create((dir / c.file).string());
    ASSERT_TRUE(out->open((dir / c.file).string(), header) && out->write_image(OIIO::TypeDesc::FLOAT, values.data()) &&
                out->close());
    if (*c.radianceLine) PutRadianceLine(dir / c.file, c.radianceLine);
    if (c.tolerance == 0) continue;
    const orvhost::DecodedImage decoded = orvhost::DecodeImageFile((dir / c.file).string());
    double worst = 0;
    for (size_t i = 0; i < hdr.size(); ++i) {
      const size_t pixel = i - i % 3;
      const float brightest = std::max({hdr[pixel], hdr[pixel + 1], hdr[pixel + 2]});
      worst = std::max(worst, std::fabs(decoded.rgb[i] - hdr[i]) / (brightest + 0.01));
    }
    EXPECT_LT(worst, c.tolerance);
  }
  orvhost::FileHeader header(kWidth, kHeight, 3, OIIO::TypeDesc::FLOAT);
  auto out = OIIO::ImageOutput::create((dir / "rec709.exr").string());
  ASSERT_TRUE(out->open((dir / "rec709.exr").string(), header) && out->write_image(OIIO::TypeDesc::FLOAT, hdr.data()) &&
              out->close());
  const std::vector<float> rec709 = Mapped("rec709.exr");
  EXPECT_LE(MeanSteps(Mapped("xyz-e.exr"), rec709), 0.5);
  EXPECT_LE(MeanSteps(Mapped("xyz-d50.hdr"), rec709), 1.0);
  EXPECT_GT(MeanSteps(Mapped("bare.hdr"), rec709), 4.0) << "the fixture does not show the fault";
}

// A profile that cannot describe the samples is said on stderr; the file is read as sRGB.
TEST_F(ColourSpaces, UnusableProfilesAreNamedAndTheFileTakenAsSrgb) {
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  std::vector<unsigned char> damaged = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'I', 'C', 'C'};
  struct Case {
    const char* file;
    std::vector<unsigned char> icc;
    const char* said;
  };
  const Case cases[] = {{"lab.tif", Bytes(lab), "is Lab"}, {"damaged.tif", damaged, "damaged"}};
  cmsCloseProfile(lab);
  WriteTwin(dir / "plain.tif", kSrgb, 0.3127, 0.3290, 16, {});
  const std::vector<float> plain = Mapped("plain.tif");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteTwin(dir / c.file, kSrgb, 0.3127, 0.3290, 16, c.icc);
    EXPECT_EQ(MeanSteps(Mapped(c.file), plain), 0.0);
    EXPECT_NE(lastErr.find(c.said), std::string::npos) << lastErr;
    EXPECT_NE(lastErr.find("taken as sRGB"), std::string::npos) << lastErr;
  }
}

// Every output names its space: integer files by an ICC profile, OpenEXR by chromaticities.
TEST_F(ColourSpaces, OutputsCarryTheProfileOrChromaticitiesOfTheirSpace) {
  struct Case {
    const char* profile;
    const char* description;
    float redX, greenX;
  };
  for (const Case& c : {Case{"srgb", "sRGB", 0.64f, 0.30f}, Case{"adobergb", "Adobe RGB", 0.64f, 0.21f},
                        Case{"displayp3", "Display P3", 0.68f, 0.265f}, Case{"rec2020", "Rec.2020", 0.708f, 0.17f}}) {
    for (const char* extension : {".png", ".tif", ".jpg", ".exr"}) {
      const std::string name = std::string(c.profile) + extension;
      SCOPED_TRACE(name);
      const ProgramRun run = RunOrvelline({"-q", "--output-profile", c.profile, (dir / name).string()}, kHeadless);
      ASSERT_EQ(run.exitCode, 0) << run.err;
      orvhost::FileHeader header;
      ASSERT_FALSE(Samples(dir / name, &header).empty());
      if (std::string(extension) == ".exr") {
        const OIIO::ParamValue* chromaticities = header.find_attribute("chromaticities");
        ASSERT_TRUE(chromaticities);
        const auto* values = static_cast<const float*>(chromaticities->data());
        EXPECT_NEAR(values[0], c.redX, 1e-4);
        EXPECT_NEAR(values[2], c.greenX, 1e-4);
      } else {
        EXPECT_NE(header.get_string_attribute("ICCProfile:profile_description").find(c.description), std::string::npos);
      }
    }
  }
}

// The same result written in Adobe RGB, read through its own profile by the
// colour engine, is the sRGB file.
TEST_F(ColourSpaces, AnOutputInAnotherSpaceIsTheSrgbOutputSeenThroughItsProfile) {
  for (const char* extension : {".tif", ".png"}) {
    SCOPED_TRACE(extension);
    const fs::path srgb = dir / (std::string("srgb") + extension), adobe = dir / (std::string("adobe") + extension);
    ASSERT_EQ(RunOrvelline({"-q", "--bits", "16", srgb.string()}, kHeadless).exitCode, 0);
    ASSERT_EQ(RunOrvelline({"-q", "--bits", "16", "--output-profile", "adobergb", adobe.string()}, kHeadless).exitCode,
              0);
    orvhost::FileHeader header;
    std::vector<float> values = Samples(adobe, &header);
    const OIIO::ParamValue* icc = header.find_attribute("ICCProfile");
    ASSERT_TRUE(icc);
    cmsHPROFILE embedded = cmsOpenProfileFromMem(icc->data(), icc->type().size());
    cmsHPROFILE target = cmsCreate_sRGBProfile();
    cmsHTRANSFORM to =
        cmsCreateTransform(embedded, TYPE_RGB_FLT, target, TYPE_RGB_FLT, INTENT_RELATIVE_COLORIMETRIC, 0);
    ASSERT_TRUE(to);
    cmsDoTransform(to, values.data(), values.data(), cmsUInt32Number(values.size() / 3));
    cmsDeleteTransform(to);
    cmsCloseProfile(embedded);
    cmsCloseProfile(target);
    EXPECT_LE(MeanSteps(values, Samples(srgb)), 0.5);
    EXPECT_GT(MeanSteps(Samples(adobe), Samples(srgb)), 2.0);  // not sRGB in disguise
  }
}

}  // namespace
