// OpenEXR files in every layout a renderer or compositing tool writes: each
// is read as the same pixels as its plain twin (one part of scanlines, R, G,
// B and A, uncompressed floats), and a damaged one is refused in one line.
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfDeepFrameBuffer.h>
#include <OpenEXR/ImfDeepScanLineOutputFile.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfMultiPartOutputFile.h>
#include <OpenEXR/ImfOutputPart.h>
#include <OpenEXR/ImfPartType.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfTileDescription.h>
#include <OpenEXR/ImfTiledOutputPart.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "cli/RunProgram.h"
#include "files/ImageFiles.h"

namespace fs = std::filesystem;

namespace {

// Odd sizes: the last tiles and chunks are partial.
constexpr int kWidth = 37, kHeight = 29;

// Sample c of channel list entry at (x, y); `level` > 0 for the smaller levels of a tiled file.
using Values = std::function<double(int x, int y, int c, int level)>;

// Colour that a half float holds exactly, different in every channel; alpha 0 … 1.
double Colour(int x, int y, int k) {
  if (k == 3) return (x + y) % 5 / 4.0;
  return double(Imath::half(float(0.01 * (x + 1) * (k + 1) + 0.25 * y)));
}
// Whole numbers for uint channels (alpha stays 0 … 1 in a float channel).
double Count(int x, int y, int k) { return k == 3 ? Colour(x, y, 3) : x + 40 * y + 1000 * k; }

struct PartContents {
  std::string name;                   // a multi-part file's part name
  std::vector<std::string> channels;  // as written; the file sorts them
  Values value;
  Imf::PixelType type = Imf::FLOAT;  // of every channel but one named A, which is float
};

// Alpha is always float: 0 … 1 in a uint channel would be 0 or 1.
Imf::PixelType TypeOf(const PartContents& contents, const std::string& channel) {
  return channel == "A" || (channel.size() > 2 && channel.compare(channel.size() - 2, 2, ".A") == 0) ? Imf::FLOAT
                                                                                                     : contents.type;
}

// The tiling of the parts: none (scanlines), or 16 × 8 tiles in one level, mip- or rip-maps.
struct Tiling {
  bool tiled = false;
  Imf::LevelMode levels = Imf::ONE_LEVEL;
};

// Writes `parts` with OpenEXR (a file of one part when there is one).
void WriteExr(const fs::path& path, const std::vector<PartContents>& parts, Imf::Compression compression,
              Tiling tiling) {
  std::vector<Imf::Header> headers;
  for (const PartContents& contents : parts) {
    Imf::Header header(kWidth, kHeight);
    header.compression() = compression;
    for (const std::string& name : contents.channels)
      header.channels().insert(name, Imf::Channel(TypeOf(contents, name)));
    if (tiling.tiled) header.setTileDescription(Imf::TileDescription(16, 8, tiling.levels));
    header.setType(tiling.tiled ? Imf::TILEDIMAGE : Imf::SCANLINEIMAGE);
    if (parts.size() > 1) header.setName(contents.name);
    headers.push_back(header);
  }
  Imf::MultiPartOutputFile file(path.c_str(), headers.data(), int(headers.size()));
  for (size_t p = 0; p < parts.size(); ++p) {
    const PartContents& contents = parts[p];
    // One level's samples, channel after channel, each in its type.
    std::vector<std::vector<char>> planes(contents.channels.size());
    const auto frameFor = [&](int width, int height, int level) {
      Imf::FrameBuffer frame;
      for (size_t c = 0; c < contents.channels.size(); ++c) {
        const Imf::PixelType type = TypeOf(contents, contents.channels[c]);
        const size_t bytes = type == Imf::HALF ? 2 : 4;
        planes[c].assign(size_t(width) * height * bytes, 0);
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x) {
            const double v = contents.value(x, y, int(c), level);
            char* at = planes[c].data() + (size_t(y) * width + x) * bytes;
            if (type == Imf::HALF)
              *reinterpret_cast<Imath::half*>(at) = Imath::half(float(v));
            else if (type == Imf::FLOAT)
              *reinterpret_cast<float*>(at) = float(v);
            else
              *reinterpret_cast<unsigned*>(at) = unsigned(v);
          }
        frame.insert(contents.channels[c], Imf::Slice(type, planes[c].data(), bytes, bytes * width));
      }
      return frame;
    };
    if (!tiling.tiled) {
      Imf::OutputPart out(file, int(p));
      out.setFrameBuffer(frameFor(kWidth, kHeight, 0));
      out.writePixels(kHeight);
      continue;
    }
    Imf::TiledOutputPart out(file, int(p));
    for (int ly = 0; ly < out.numYLevels(); ++ly)
      for (int lx = 0; lx < out.numXLevels(); ++lx) {
        if (!out.isValidLevel(lx, ly)) continue;
        out.setFrameBuffer(frameFor(out.levelWidth(lx), out.levelHeight(ly), lx + ly));
        out.writeTiles(0, out.numXTiles(lx) - 1, 0, out.numYTiles(ly) - 1, lx, ly);
      }
  }
}

// The picture of `colour` in R, G, B, A at level 0; the smaller levels bright, so that reading one shows.
Values Rgba(double (*colour)(int, int, int), double scale = 1) {
  return [colour, scale](int x, int y, int c, int level) { return level ? 1e3 : colour(x, y, c) * scale; };
}

void ExpectSame(const orvhost::DecodedImage& got, const orvhost::DecodedImage& twin, bool lossy) {
  ASSERT_EQ(got.width, twin.width);
  ASSERT_EQ(got.height, twin.height);
  ASSERT_EQ(got.rgb.size(), twin.rgb.size());
  for (size_t i = 0; i < got.rgb.size(); ++i) {
    if (lossy)
      ASSERT_NEAR(got.rgb[i], twin.rgb[i], 0.1 * std::fabs(twin.rgb[i]) + 0.01) << "sample " << i;
    else
      ASSERT_EQ(got.rgb[i], twin.rgb[i]) << "sample " << i;
  }
  EXPECT_EQ(got.alpha, twin.alpha);
}

class ExrLayouts : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    char pattern[] = "/tmp/orvelline-exr-XXXXXX";
    dir = ::mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir); }
  // The plain twin of a picture, decoded.
  orvhost::DecodedImage Twin(const std::vector<std::string>& channels, const Values& value) {
    const fs::path path = dir / "twin.exr";
    WriteExr(path, {{"", channels, value, Imf::FLOAT}}, Imf::NO_COMPRESSION, {});
    return orvhost::DecodeImageFile(path.string());
  }
};

// Every layout, every compression, every sample type.
TEST_F(ExrLayouts, EveryLayoutCompressionAndSampleTypeReadsAsItsPlainTwin) {
  const std::vector<std::string> rgba = {"R", "G", "B", "A"};
  const orvhost::DecodedImage colourTwin = Twin(rgba, Rgba(Colour));
  const orvhost::DecodedImage countTwin = Twin(rgba, Rgba(Count));
  // Luminance alone is grey: the twin's R, G and B are the luminance.
  const orvhost::DecodedImage greyTwin =
      Twin({"R", "G", "B"}, [](int x, int y, int, int level) { return level ? 1e3 : Colour(x, y, 1); });
  // Beside the picture, layers and parts a reader must pass over.
  const Values other = [](int, int, int, int) { return 7.0; };

  struct Layout {
    const char* name;
    Tiling tiling;
    std::function<std::vector<PartContents>(Imf::PixelType, const Values&)> parts;
    bool grey = false;
  };
  const auto plain = [](Imf::PixelType t, const Values& v) {
    return std::vector<PartContents>{{"", {"R", "G", "B", "A"}, v, t}};
  };
  const Layout layouts[] = {
      {"scanlines", {}, plain},
      {"tiles", {true, Imf::ONE_LEVEL}, plain},
      {"mip-maps", {true, Imf::MIPMAP_LEVELS}, plain},
      {"rip-maps", {true, Imf::RIPMAP_LEVELS}, plain},
      // The first part without colour: the second is the picture.
      {"parts",
       {},
       [&](Imf::PixelType t, const Values& v) {
         return std::vector<PartContents>{
             {"depth", {"Z"}, other, t}, {"beauty", {"R", "G", "B", "A"}, v, t}, {"spare", {"R", "G", "B"}, other, t}};
       }},
      {"tiled parts",
       {true, Imf::MIPMAP_LEVELS},
       [&](Imf::PixelType t, const Values& v) {
         return std::vector<PartContents>{{"depth", {"Z"}, other, t}, {"beauty", {"R", "G", "B", "A"}, v, t}};
       }},
      // Layers only: the first with R, G and B ("beauty" sorts before "specular").
      {"layers",
       {},
       [&](Imf::PixelType t, const Values& v) {
         const Values mapped = [v, other](int x, int y, int c, int level) {
           return c < 4 ? v(x, y, c, level) : c == 4 ? 7.0 : other(x, y, c, level);
         };
         return std::vector<PartContents>{
             {"",
              {"beauty.R", "beauty.G", "beauty.B", "beauty.A", "depth.Z", "specular.R", "specular.G", "specular.B"},
              mapped,
              t}};
       }},
      {"luminance",
       {true, Imf::ONE_LEVEL},
       [](Imf::PixelType t, const Values& v) {
         return std::vector<PartContents>{
             {"", {"Y"}, [v](int x, int y, int, int level) { return v(x, y, 1, level); }, t}};
       },
       true},
  };
  const struct {
    Imf::PixelType type;
    const char* name;
  } types[] = {{Imf::HALF, "half"}, {Imf::FLOAT, "float"}, {Imf::UINT, "uint"}};
  const struct {
    Imf::Compression compression;
    const char* name;
  } compressions[] = {{Imf::NO_COMPRESSION, "none"},   {Imf::RLE_COMPRESSION, "rle"},
                      {Imf::ZIPS_COMPRESSION, "zips"}, {Imf::ZIP_COMPRESSION, "zip"},
                      {Imf::PIZ_COMPRESSION, "piz"},   {Imf::PXR24_COMPRESSION, "pxr24"},
                      {Imf::B44_COMPRESSION, "b44"},   {Imf::B44A_COMPRESSION, "b44a"},
                      {Imf::DWAA_COMPRESSION, "dwaa"}, {Imf::DWAB_COMPRESSION, "dwab"}};
  for (const Layout& layout : layouts)
    for (const auto& type : types)
      for (const auto& compression : compressions) {
        const std::string name = std::string(layout.name) + "-" + type.name + "-" + compression.name;
        SCOPED_TRACE(name);
        const bool counts = type.type == Imf::UINT;
        const fs::path path = dir / (name + ".exr");
        WriteExr(path, layout.parts(type.type, Rgba(counts ? Count : Colour)), compression.compression, layout.tiling);
        orvhost::DecodedImage image;
        ASSERT_NO_THROW(image = orvhost::DecodeImageFile(path.string()));
        // Decoded straight into a document's planes (half ones for half files), the same samples.
        const orvhost::DecodedDocument decoded = orvhost::DecodeDocument(path.string(), 0);
        ASSERT_EQ(decoded.document.HalfSamples(), type.type == Imf::HALF);
        std::vector<float> row(kWidth);
        for (int k = 0; k < 3; ++k)
          for (int y = 0; y < kHeight; ++y) {
            decoded.document.ReadSamples(k, 0, y, kWidth, row.data());
            for (int x = 0; x < kWidth; ++x) {
              // Colour divided by alpha is held at the document's precision.
              const float straight = image.rgb[(size_t(y) * kWidth + x) * 3 + k];
              const float held = decoded.document.HalfSamples() ? float(Imath::half(straight)) : straight;
              ASSERT_EQ(row[size_t(x)], held) << k << " " << x << ", " << y;
            }
          }
        EXPECT_EQ(decoded.alpha, image.alpha);
        const std::string c = compression.name;
        // B44 rounds half colour, DWA half and float colour; PXR24 keeps 24 bits of a float.
        const bool lossy = (type.type == Imf::HALF && (c == "b44" || c == "b44a")) ||
                           (!counts && (c == "dwaa" || c == "dwab")) || (type.type == Imf::FLOAT && c == "pxr24");
        if (layout.grey) {
          if (counts) continue;  // grey counts: covered by the colour cases
          ExpectSame(image, greyTwin, lossy);
        } else {
          ExpectSame(image, counts ? countTwin : colourTwin, lossy);
        }
      }
}

// Luminance with chroma at a quarter of the pixels, as cameras' and older
// tools' files hold it (scanlines only: tiles may not be subsampled): the
// colour comes back close to the RGB original.
TEST_F(ExrLayouts, LuminanceAndChromaComeBackAsTheirColour) {
  constexpr int width = 38, height = 30;  // chroma takes every second pixel and row
  for (const Imf::Compression compression : {Imf::PIZ_COMPRESSION, Imf::B44_COMPRESSION}) {
    SCOPED_TRACE(compression);
    Imf::Header header(width, height);
    header.compression() = compression;
    std::vector<Imf::Rgba> pixels(size_t(width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        Imf::Rgba& p = pixels[size_t(y) * width + x];
        p.r = float(Colour(x, y, 0)), p.g = float(Colour(x, y, 1)), p.b = float(Colour(x, y, 2));
        p.a = float(Colour(x, y, 3));
      }
    const fs::path path = dir / "yca.exr";
    {
      Imf::RgbaOutputFile out(path.c_str(), header, Imf::WRITE_YCA);
      out.setFrameBuffer(pixels.data(), 1, width);
      out.writePixels(height);
    }
    orvhost::DecodedImage image;
    ASSERT_NO_THROW(image = orvhost::DecodeImageFile(path.string()));
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    double error = 0, sum = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int k = 0; k < 3; ++k) {
          // The colour comes back divided by the alpha the file multiplied it by.
          const double a = float(Imath::half(float(Colour(x, y, 3))));
          const double expected = a > 0 ? Colour(x, y, k) / a : Colour(x, y, k);
          error += std::fabs(image.rgb[(size_t(y) * width + x) * 3 + k] - expected), sum += expected;
        }
    EXPECT_LT(error / sum, 0.03) << "the mean difference, relative to the mean value";
    ASSERT_EQ(image.alpha.size(), pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(image.alpha[i], float(pixels[i].a));
  }
}

// --part and --layer choose another picture than the default one; a name
// that is not there is refused with the ones that are.
TEST_F(ExrLayouts, PartsAndLayersAreChosenByNameOrNumber) {
  const orvhost::DecodedImage twin = Twin({"R", "G", "B", "A"}, Rgba(Colour));
  const orvhost::DecodedImage doubled = Twin({"R", "G", "B", "A"}, Rgba(Colour, 2));
  const Values z = [](int, int, int, int) { return 7.0; };
  WriteExr(dir / "parts.exr",
           {{"depth", {"Z"}, z},
            {"beauty", {"R", "G", "B", "A"}, Rgba(Colour)},
            {"bright", {"R", "G", "B", "A"}, Rgba(Colour, 2)}},
           Imf::ZIP_COMPRESSION, {true, Imf::MIPMAP_LEVELS});
  // Layers sort by name: "bright" comes before "plain", yet the unnamed layer is the default.
  const Values layered = [](int x, int y, int c, int level) {
    return c < 4 ? Rgba(Colour, 2)(x, y, c, level) : Rgba(Colour)(x, y, c % 4, level);
  };
  WriteExr(dir / "layers.exr", {{"", {"bright.R", "bright.G", "bright.B", "bright.A", "R", "G", "B", "A"}, layered}},
           Imf::PIZ_COMPRESSION, {});
  const auto read = [&](const char* file, const orvhost::PictureChoice& choice) {
    return orvhost::DecodeImageFile((dir / file).string(), orvhost::kDefaultMemoryBudget, choice);
  };
  struct Case {
    const char* file;
    orvhost::PictureChoice choice;
    const orvhost::DecodedImage& expected;
  } cases[] = {{"parts.exr", {}, twin},
               {"parts.exr", {"bright", ""}, doubled},
               {"parts.exr", {"2", ""}, doubled},
               {"parts.exr", {"1", ""}, twin},
               {"layers.exr", {}, twin},
               {"layers.exr", {"", "bright"}, doubled},
               {"layers.exr", {"0", "bright"}, doubled}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " part '" + c.choice.part + "' layer '" + c.choice.layer + "'");
    orvhost::DecodedImage image;
    ASSERT_NO_THROW(image = read(c.file, c.choice));
    ExpectSame(image, c.expected, false);
  }

  // Deep pixels (a list of samples each) have colour, but no picture to tone-map.
  {
    Imf::Header header(4, 3);
    header.setType(Imf::DEEPSCANLINE);
    header.compression() = Imf::ZIPS_COMPRESSION;
    for (const char* name : {"R", "G", "B"}) header.channels().insert(name, Imf::Channel(Imf::FLOAT));
    std::vector<unsigned> counts(12, 1);
    std::vector<float> values(12, 0.5f);
    std::vector<float*> samples;
    for (float& v : values) samples.push_back(&v);
    Imf::DeepFrameBuffer frame;
    frame.insertSampleCountSlice(
        Imf::Slice(Imf::UINT, reinterpret_cast<char*>(counts.data()), sizeof(unsigned), 4 * sizeof(unsigned)));
    for (const char* name : {"R", "G", "B"})
      frame.insert(name, Imf::DeepSlice(Imf::FLOAT, reinterpret_cast<char*>(samples.data()), sizeof(float*),
                                        4 * sizeof(float*), sizeof(float)));
    Imf::DeepScanLineOutputFile out((dir / "deep.exr").c_str(), header);
    out.setFrameBuffer(frame);
    out.writePixels(3);
  }
  const struct {
    const char* file;
    orvhost::PictureChoice choice;
    const char* message;
  } refused[] = {
      {"deep.exr", {}, "deep images (a varying number of samples per pixel) are not supported"},

      {"parts.exr", {"3", ""}, "no part \"3\" in the file; its parts are 0 \"depth\", 1 \"beauty\", 2 \"bright\""},
      {"parts.exr", {"depth", ""}, "no colour channels (R, G, B or Y) in part 0 \"depth\"; it holds Z"},
      {"layers.exr",
       {"", "diffuse"},
       "no layer \"diffuse\" with R, G and B (or Y); the layers with colour are (unnamed), bright"}};
  for (const auto& c : refused) {
    try {
      read(c.file, c.choice);
      ADD_FAILURE() << c.message;
    } catch (const orvhost::ImageFileError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }

  // The program says which it took.
  const ProgramRun run = RunOrvelline({"-q", "-v", "--operator", "Simplex", "--part", "bright",
                                       (dir / "parts.exr").string(), (dir / "out.png").string()},
                                      kHeadless);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("read part 2 \"bright\" of 3, the unnamed layer (R, G, B, A), tiles of 16 × 8 with mip-maps"),
            std::string::npos)
      << run.err;
  // Only OpenEXR files have parts and layers.
  std::ofstream(dir / "grey.pgm", std::ios::binary) << std::string("P5\n1 1\n255\n\x80", 13);
  const ProgramRun elsewhere =
      RunOrvelline({"-q", "--layer", "bright", (dir / "grey.pgm").string(), (dir / "out2.png").string()}, kHeadless);
  EXPECT_EQ(elsewhere.exitCode, 1);
  EXPECT_NE(elsewhere.err.find("--part and --layer choose within OpenEXR files; this is a "), std::string::npos)
      << elsewhere.err;
  const ProgramRun noInput = RunOrvelline({"-q", "--part", "1", (dir / "out3.png").string()}, kHeadless);
  EXPECT_EQ(noInput.exitCode, 2) << noInput.err;
}

// A tiled and a multi-part file, cut short or with a chunk overwritten, are
// refused in one line, with nothing written.
TEST_F(ExrLayouts, DamagedTiledAndMultiPartFilesAreRefusedInOneLine) {
  const Values z = [](int, int, int, int) { return 7.0; };
  WriteExr(dir / "tiled.exr", {{"", {"R", "G", "B", "A"}, Rgba(Colour), Imf::HALF}}, Imf::ZIP_COMPRESSION,
           {true, Imf::MIPMAP_LEVELS});
  WriteExr(dir / "parts.exr", {{"depth", {"Z"}, z}, {"beauty", {"R", "G", "B", "A"}, Rgba(Colour), Imf::HALF}},
           Imf::PIZ_COMPRESSION, {});
  for (const char* file : {"tiled.exr", "parts.exr"})
    for (const bool cut : {true, false}) {
      SCOPED_TRACE(std::string(file) + (cut ? " cut short" : " overwritten"));
      std::string bytes = ReadBytes(dir / file);
      if (cut)
        bytes.resize(bytes.size() * 2 / 3);
      else
        std::fill(bytes.begin() + std::ptrdiff_t(bytes.size() * 45 / 100),
                  bytes.begin() + std::ptrdiff_t(bytes.size() * 60 / 100), '\x5a');
      const fs::path damaged = dir / "damaged.exr";
      std::ofstream(damaged, std::ios::binary | std::ios::trunc) << bytes;
      const ProgramRun run = RunOrvelline({"-q", damaged.string(), (dir / "out.png").string()}, kHeadless);
      EXPECT_EQ(run.exitCode, 1) << run.err;
      EXPECT_EQ(run.err.rfind("orvelline: " + damaged.string() + ": damaged", 0), 0u) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_FALSE(fs::exists(dir / "out.png"));
    }
}

}  // namespace
