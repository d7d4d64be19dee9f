// What orvelline's output files keep of the input and add of their own: the
// same input always gives the same bytes, and nothing of the run (its time)
// goes into them.
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenImageIO/imageio.h>
#include <OpenImageIO/tiffutils.h>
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

// A small gradient with a bright patch, `channels` 3 or 4, as `type` samples.
void WritePicture(const fs::path& path, int width, int height, int channels, OIIO::TypeDesc type,
                  const orvhost::FileHeader* like = nullptr) {
  orvhost::FileHeader header = like ? *like : orvhost::FileHeader(width, height, channels, type);
  header.width = width, header.height = height, header.nchannels = channels, header.set_format(type);
  header.default_channel_names();
  if (channels == 4) header.alpha_channel = 3;
  // The library stamps a file without a date with the time it is written.
  if (!header.find_attribute("DateTime")) header.attribute("DateTime", 0);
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
  orvhost::FileHeader header;
  if (in) in->seek_subimage(0, 0, header);
  return header;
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

// A picture of `data` within the frame `display`, written by OpenEXR itself.
void WriteFramedExr(const fs::path& path, const Imath::Box2i& display, const Imath::Box2i& data) {
  const int width = data.max.x - data.min.x + 1, height = data.max.y - data.min.y + 1;
  std::vector<Imf::Rgba> pixels(size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float v = 0.2f + 2.0f * x / width;
      pixels[size_t(y) * width + x] = Imf::Rgba(v, 0.8f * v, 0.6f * v, 1.0f);
    }
  Imf::RgbaOutputFile file(path.c_str(), display, data, Imf::WRITE_RGB);
  file.setFrameBuffer(pixels.data() - data.min.x - std::ptrdiff_t(data.min.y) * width, 1, width);
  file.writePixels(height);
}

// Pixel (x, y) of a file as floats, every channel.
std::vector<float> Pixel(const fs::path& path, int x, int y) {
  auto in = OIIO::ImageInput::open(path.string());
  orvhost::FileHeader header;
  in->seek_subimage(0, 0, header);
  std::vector<float> all(size_t(header.width) * header.height * header.nchannels);
  in->read_image(0, 0, 0, header.nchannels, OIIO::TypeDesc::FLOAT, all.data());
  const size_t at = (size_t(y - header.y) * header.width + (x - header.x)) * header.nchannels;
  return std::vector<float>(all.begin() + at, all.begin() + at + header.nchannels);
}

}  // namespace

// A data window inside a larger display window: the output has the display
// window's size with the picture in its place, transparent around it where
// the format holds alpha and black where not; OpenEXR keeps both windows, and
// --crop-to-data writes the data window alone.
TEST_F(WrittenFiles, ADataWindowIsPlacedInItsDisplayWindow) {
  const Imath::Box2i display({-4, 2}, {75, 61}), data({16, 12}, {55, 41});  // 80 × 60 around 40 × 30
  const fs::path input = dir / "frame-in.exr";
  WriteFramedExr(input, display, data);
  struct Case {
    const char* output;
    std::vector<std::string> options;
    int width, height;
    int channels;       // 4: transparent around the picture
    bool keepsWindows;  // the file's own data and display windows
  } cases[] = {
      {"framed.png", {}, 80, 60, 4, false},
      {"framed.tif", {}, 80, 60, 4, false},
      {"framed.jpg", {}, 80, 60, 3, false},
      {"framed.ppm", {}, 80, 60, 3, false},
      {"framed.exr", {}, 40, 30, 3, true},
      {"cropped.png", {"--crop-to-data"}, 40, 30, 3, false},
      {"cropped.exr", {"--crop-to-data"}, 40, 30, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const fs::path output = Run(input, c.output, c.options);
    const orvhost::FileHeader header = ReadHeader(output);
    EXPECT_EQ(header.width, c.width);
    EXPECT_EQ(header.height, c.height);
    EXPECT_EQ(header.nchannels, c.channels);
    if (c.keepsWindows) {
      EXPECT_EQ(
          std::vector<int>({header.x, header.y, header.full_x, header.full_y, header.full_width, header.full_height}),
          std::vector<int>({16, 12, -4, 2, 80, 60}));
      continue;
    }
    EXPECT_EQ(header.x, 0);
    EXPECT_EQ(header.y, 0);
    EXPECT_EQ(header.full_width, c.width);
    if (c.width == 40) continue;
    // Inside, at the picture's bright right end; outside, above and left of it.
    const std::vector<float> inside = Pixel(output, 20 + 38, 10 + 15), outside = Pixel(output, 5, 5);
    const std::vector<float> left = Pixel(output, 18, 10 + 15), right = Pixel(output, 20 + 40 + 2, 10 + 15);
    EXPECT_GT(inside[0], 0.3f);
    for (const auto& around : {outside, left, right})
      for (int k = 0; k < 3; ++k) EXPECT_LT(around[k], 0.03f);
    if (c.channels == 4) {
      EXPECT_EQ(inside[3], 1.0f);
      EXPECT_EQ(outside[3], 0.0f);
      EXPECT_EQ(right[3], 0.0f);
    }
  }
}

// What the input says of the picture reaches every output that can hold it,
// read back as the general file library reads it; the orientation is applied
// (the picture turned upright) and not carried; the program names itself.
TEST_F(WrittenFiles, MetadataTravelsFromTheInputToTheOutput) {
  orvhost::FileHeader described(40, 24, 3, OIIO::TypeDesc::UINT8);
  described.attribute("Copyright", "© 2021 Ilse Varga");
  described.attribute("Artist", "Ilse Varga");
  described.attribute("ImageDescription", "Harbour at dusk");
  described.attribute("DateTime", "2021:06:14 21:03:07");
  described.attribute("Make", "Kestrel");
  described.attribute("Model", "K7 Mark II");
  described.attribute("ExposureTime", 0.004f);
  described.attribute("FNumber", 5.6f);
  described.attribute("Exif:PhotographicSensitivity", 400);
  described.attribute("Exif:LensModel", "Wide 24mm");
  const float latitude[3] = {59, 19, 30};
  described.attribute("GPS:Latitude", OIIO::TypeDesc(OIIO::TypeDesc::FLOAT, 3), latitude);
  described.attribute("GPS:LatitudeRef", "N");
  described.attribute("Orientation", 6);            // stored lying on its side
  const fs::path input = dir / "described-in.jpg";  // the library writes a whole Exif block here
  WritePicture(input, 40, 24, 3, OIIO::TypeDesc::UINT8, &described);

  const std::vector<std::string> text = {"Copyright", "ImageDescription"};
  const std::vector<std::string> camera = {"Artist", "Make", "Model", "Exif:LensModel", "GPS:LatitudeRef"};
  struct Case {
    const char* output;
    std::vector<std::string> texts;  // beyond `text`
    bool numbers;                    // exposure, aperture, sensitivity, place
    const char* date = "DateTime";   // where the capture date is read back
  } cases[] = {
      {"described.tif", camera, true},
      {"described.jpg", camera, true},
      {"described.exr", camera, true},
      {"described.png", {"Artist", "Exif:LensModel", "GPS:LatitudeRef"}, true, "Creation Time"},  // numbers in eXIf
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const fs::path output = Run(input, c.output);
    orvhost::FileHeader header = ReadHeader(output);
    // The library's TIFF reader skips the GPS directory and the sensitivity;
    // its Exif decoder reads a whole TIFF file as the structure it is.
    if (fs::path(c.output).extension() == ".tif") {
      std::ifstream file(output, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      ASSERT_TRUE(OIIO::decode_exif(bytes, header));
    }
    EXPECT_EQ(header.width, 24) << "turned upright";
    EXPECT_EQ(header.height, 40);
    EXPECT_EQ(header.get_int_attribute("Orientation", 1), 1);
    std::vector<std::string> names = text;
    names.insert(names.end(), c.texts.begin(), c.texts.end());
    for (const std::string& name : names)
      EXPECT_EQ(header.get_string_attribute(name), described.get_string_attribute(name)) << name;
    EXPECT_EQ(header.get_string_attribute(c.date), "2021:06:14 21:03:07");
    EXPECT_EQ(header.get_string_attribute("Software"), "orvelline 3.0.1");
    if (!c.numbers) continue;
    EXPECT_NEAR(header.get_float_attribute("ExposureTime"), 0.004f, 1e-6f);
    EXPECT_NEAR(header.get_float_attribute("FNumber"), 5.6f, 1e-4f);
    EXPECT_EQ(header.get_int_attribute("Exif:PhotographicSensitivity"), 400);
    const OIIO::ParamValue* place = header.find_attribute("GPS:Latitude");
    ASSERT_NE(place, nullptr);
    std::vector<float> degrees(3);
    ASSERT_EQ(place->type().basevalues(), 3u);
    ASSERT_TRUE(OIIO::convert_type(OIIO::TypeDesc(OIIO::TypeDesc::BASETYPE(place->type().basetype)), place->data(),
                                   OIIO::TypeDesc::FLOAT, degrees.data(), 3));
    EXPECT_EQ(degrees, std::vector<float>({59, 19, 30}));
  }

  // An input that says nothing gets nothing made up.
  const fs::path plain = dir / "plain-in.tif";
  WritePicture(plain, 40, 24, 3, OIIO::TypeDesc::UINT16);
  for (const char* output : {"plain.tif", "plain.jpg", "plain.exr", "plain.png"}) {
    SCOPED_TRACE(output);
    const orvhost::FileHeader header = ReadHeader(Run(plain, output));
    for (const char* name : {"Copyright", "ImageDescription", "DateTime", "Creation Time", "Make", "ExposureTime"})
      EXPECT_EQ(header.find_attribute(name), nullptr) << name;
  }
}

namespace {

// A 64 × 48 OpenEXR scene; its right half covered by `coverage` (colour
// premultiplied, as OpenEXR holds it).
void WriteCoveredExr(const fs::path& path, float coverage) {
  const int width = 64, height = 48;
  std::vector<Imf::Rgba> pixels(size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float light = 0.02f * std::exp2(0.2f * x) * (1.0f + 0.01f * y);
      const float a = x >= width / 2 ? coverage : 1.0f;
      pixels[size_t(y) * width + x] = Imf::Rgba(light * a, 0.6f * light * a, 0.3f * light * a, a);
    }
  Imf::RgbaOutputFile file(path.c_str(), width, height, Imf::WRITE_RGBA);
  file.setFrameBuffer(pixels.data(), 1, width);
  file.writePixels(height);
}

// Samples as the file stores them (alpha not applied), as floats.
std::vector<float> StoredSamples(const fs::path& path, int* unassociated = nullptr) {
  orvhost::FileHeader config;
  config.attribute("oiio:UnassociatedAlpha", 1);
  auto in = OIIO::ImageInput::open(path.string(), &config);
  EXPECT_TRUE(in) << path;
  if (!in) return {};
  orvhost::FileHeader header;
  EXPECT_TRUE(in->seek_subimage(0, 0, header));
  if (unassociated) *unassociated = header.get_int_attribute("oiio:UnassociatedAlpha", 0);
  std::vector<float> samples(size_t(header.width) * header.height * header.nchannels);
  EXPECT_TRUE(in->read_image(0, 0, 0, header.nchannels, OIIO::TypeDesc::FLOAT, samples.data()));
  return samples;
}

}  // namespace

// A quarter-covered area of a premultiplied OpenEXR file is tone-mapped as the
// same scene uncovered, and each output holds it as its format expects:
// straight in PNG and TIFF (the TIFF says so), multiplied again in OpenEXR.
TEST_F(WrittenFiles, PremultipliedAlphaIsTakenAndGivenAsEachFormatHoldsIt) {
  const fs::path opaque = dir / "opaque-in.exr", covered = dir / "covered-in.exr";
  WriteCoveredExr(opaque, 1.0f);
  WriteCoveredExr(covered, 0.25f);
  for (const char* extension : {".png", ".tif", ".exr"}) {
    SCOPED_TRACE(extension);
    const std::vector<float> plain = StoredSamples(Run(opaque, std::string("opaque") + extension));
    int unassociated = 0;
    const std::vector<float> taken = StoredSamples(Run(covered, std::string("covered") + extension), &unassociated);
    ASSERT_EQ(taken.size(), size_t(64) * 48 * 4) << "the alpha is kept";
    ASSERT_EQ(plain.size(), size_t(64) * 48 * 3) << "an opaque picture gets no alpha";
    const bool exr = std::string(extension) == ".exr";
    if (!exr) {
      EXPECT_EQ(unassociated, 1) << "the file says its alpha is straight";
    }
    double worst = 0.0;
    for (int y = 0; y < 48; ++y)
      for (int x = 32; x < 64; ++x)
        for (int k = 0; k < 3; ++k) {
          const float a = taken[(size_t(y) * 64 + x) * 4 + 3];
          ASSERT_NEAR(a, 0.25f, 0.5f / 255);
          const float colour = taken[(size_t(y) * 64 + x) * 4 + k] / (exr ? a : 1.0f);
          const float expected = plain[(size_t(y) * 64 + x) * 3 + k];
          worst = std::max(worst, std::fabs(double(colour) - expected) / std::max(expected, 1.0f / 255));
        }
    EXPECT_LT(worst, 0.02) << "largest relative difference from the uncovered scene";
  }
}
