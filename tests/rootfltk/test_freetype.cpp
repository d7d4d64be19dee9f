// TrueType text: the font-number table, font loading and its messages, size, conversion,
// placement and rotation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "TEnv.h"
#include "TFreeType.h"
#include "rootcore/error_capture.h"

namespace fs = std::filesystem;

namespace {
// The cases imply lookup by tens, so 43 names the same file as 42. Numbers outside 12 to 142, such
// as 5, -20 and 150, give arialbd.ttf.
TEST(TFreeType, FontNumbersNameFontFiles) {
  const struct {
    int number;
    const char *file;
  } cases[] = {{12, "timesi.ttf"},   {22, "timesbd.ttf"},   {32, "timesbi.ttf"}, {42, "arial.ttf"},
               {52, "ariali.ttf"},   {62, "arialbd.ttf"},   {72, "arialbi.ttf"}, {82, "cour.ttf"},
               {92, "couri.ttf"},    {102, "courbd.ttf"},   {112, "courbi.ttf"}, {122, "symbol.ttf"},
               {132, "times.ttf"},   {142, "wingding.ttf"}, {5, "arialbd.ttf"},  {-20, "arialbd.ttf"},
               {150, "arialbd.ttf"}, {43, "arial.ttf"}};
  for (const auto &c : cases) EXPECT_STREQ(TFreeType::FontFileName(c.number), c.file) << c.number;
}

class FreeTypeFonts : public testing::Test {
 protected:
  TFreeType fText;  // starts with "arialbd.ttf" from the build's font folder
};

TEST_F(FreeTypeFonts, StartsWithTheDefaultFontAndLoadsEachFileOnce) {
  ASSERT_EQ(fText.GetNumFonts(), 1) << "fonts folder: " << gEnv->GetValue("Root.TTFontPath", "");
  EXPECT_STREQ(fText.GetFontName(0), "arialbd.ttf");
  fText.SetTextFontNumber(42);
  EXPECT_STREQ(fText.GetFontName(fText.GetCurrentFont()), "arial.ttf");
  EXPECT_EQ(fText.GetNumFonts(), 2);
  fText.SetTextFontNumber(62);
  // 62 names arialbd.ttf, which already sits in slot 0, so nothing new is loaded.
  EXPECT_EQ(fText.GetCurrentFont(), 0);
  fText.SetTextFontNumber(42);
  EXPECT_EQ(fText.GetCurrentFont(), 1);
  EXPECT_EQ(fText.GetNumFonts(), 2) << "found again by name";
  // A path is reduced to its base name and matches slot 1, which was loaded earlier. A return of 0
  // means some font is current.
  EXPECT_EQ(fText.SetTextFont("/some/where/arial.ttf"), 0) << "only the base name counts";
  EXPECT_EQ(fText.GetNumFonts(), 2);
}

TEST_F(FreeTypeFonts, MissingFontFallsBackToTheDefaultWithMessages) {
  fText.SetTextFontNumber(42);
  ErrorCapture errors;
  // A missing file still returns 0, because the default font is selected instead. This files an
  // error followed by a warning.
  EXPECT_EQ(fText.SetTextFont("nosuch.ttf"), 0);
  EXPECT_EQ(fText.GetCurrentFont(), 0);
  const auto &r = ErrorCapture::Reports();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].level, kError);
  EXPECT_EQ(r[0].location, "TFreeType::SetTextFont");
  EXPECT_EQ(r[0].message,
            std::string("font file nosuch.ttf not found in path ") + gEnv->GetValue("Root.TTFontPath", ""));
  EXPECT_EQ(r[1].level, kWarning);
  EXPECT_EQ(r[1].message, "using default font arialbd.ttf");
}

TEST_F(FreeTypeFonts, SymbolAndWingdingsFallBackWithAWarning) {
  ErrorCapture errors;
  fText.SetTextFontNumber(122);
  fText.SetTextFontNumber(142);
  EXPECT_EQ(fText.GetCurrentFont(), 0);
  // Two failing numbers give four reports, two per font, and the last one is the fallback warning.
  ASSERT_EQ(ErrorCapture::Reports().size(), 4u);
  EXPECT_EQ(ErrorCapture::Reports()[3].message, "using default font arialbd.ttf");
}

TEST_F(FreeTypeFonts, EmptyNameSelectsTheDefault) {
  fText.SetTextFontNumber(42);
  ErrorCapture errors;
  // An empty name and a null name each fall back to slot 0 with one report.
  EXPECT_EQ(fText.SetTextFont(""), 0);
  EXPECT_EQ(fText.SetTextFont(nullptr), 0);
  EXPECT_EQ(fText.GetCurrentFont(), 0);
  ASSERT_EQ(ErrorCapture::Reports().size(), 2u);
  EXPECT_EQ(ErrorCapture::Reports()[0].message, "no font name specified, using default font arialbd.ttf");
}

TEST_F(FreeTypeFonts, TextSizeIsPixelsScaledToPointsAt72Dpi) {
  fText.SetTextSize(12);  // int(12 * 0.93376 + 0.5) = 11 points, 704 in 26.6
  FT_Face face = fText.GetCurrentFace();
  EXPECT_EQ(face->size->metrics.x_ppem, 11);
  EXPECT_EQ(face->size->metrics.y_ppem, 11);
  fText.SetTextSize(-3);
  // The face object stays the same, so the unchanged ppem shows that the negative size was
  // ignored.
  EXPECT_EQ(face->size->metrics.x_ppem, 11) << "negative sizes are ignored";
}

TEST_F(FreeTypeFonts, ConvertingMeasuresTrailingBlanks) {
  fText.SetTextSize(20);
  fText.ConvertString("ab  ");
  EXPECT_EQ(fText.GetNumGlyphs(), 4);
  FT_Face face = fText.GetCurrentFace();
  ASSERT_EQ(FT_Load_Glyph(face, 3, FT_LOAD_NO_HINTING), 0);
  // The advance is in 26.6 fixed point, so shifting right by 6 gives whole pixels.
  const int blank = int(face->glyph->advance.x >> 6);
  EXPECT_GT(blank, 0);
  // Only the two blanks after the last letter count. "a b" has none at its end, so it gives 0.
  EXPECT_EQ(fText.GetTrailingBlanksWidth(), 2 * blank);

  fText.ConvertString("a b");
  EXPECT_EQ(fText.GetNumGlyphs(), 3);
  EXPECT_EQ(fText.GetTrailingBlanksWidth(), 0);

  fText.ConvertString(std::string(2000, 'x').c_str());
  // The 2000 characters are cut to 1024 glyphs, and placing a full buffer must still work.
  EXPECT_EQ(fText.GetNumGlyphs(), 1024);
  fText.PlaceGlyphs();
}

TEST_F(FreeTypeFonts, RotationMatrixIsSixteenDotSixteen) {
  // In 16.16 fixed point, 65536 is 1.0. At 90° cos is 0 and sin is 1, so xx = yy = 0, xy = −1 and
  // yx = +1.
  fText.SetGlyphRotation(90);
  const FT_Matrix *m = fText.GetRotMatrix();
  EXPECT_EQ(m->xx, 0);
  EXPECT_EQ(m->xy, -65536);
  EXPECT_EQ(m->yx, 65536);
  EXPECT_EQ(m->yy, 0);
  fText.SetGlyphRotation(0);
  EXPECT_EQ(m, fText.GetRotMatrix()) << "the matrix is made once and reused";
  EXPECT_EQ(m->xx, 65536);
  EXPECT_EQ(m->xy, 0);
}

TEST_F(FreeTypeFonts, PlacementGivesAscentAdvanceAndBox) {
  fText.SetTextSize(20);
  UInt_t w1, h1, w4, h4;
  // GetAscent and GetWidth are in 26.6 units, so 10 * 64 is ten pixels and advance >> 6 is pixels.
  fText.MeasureString(w1, h1, "H");
  const int ascent = fText.GetAscent(), advance = fText.GetWidth();
  fText.MeasureString(w4, h4, "HHHH");
  EXPECT_GT(ascent, 10 * 64);
  EXPECT_EQ(fText.GetAscent(), ascent);
  EXPECT_EQ(fText.GetWidth(), 4 * advance) << "no kerning between equal letters";
  EXPECT_EQ(h1, h4);
  EXPECT_EQ(int(h1), fText.GetBox().yMax) << "capitals sit on the baseline";
  // The 3-pixel tolerance allows for rounding across the four advances.
  EXPECT_NEAR(int(w4), 4 * (advance >> 6), 3);

  UInt_t wb, hb;
  fText.MeasureString(wb, hb, "H  ");
  EXPECT_GT(wb, w1) << "trailing blanks count in the width";
  EXPECT_EQ(hb, h1);
}

TEST_F(FreeTypeFonts, RotatedPlacementTurnsTheBox) {
  fText.SetTextSize(20);
  fText.SetGlyphRotation(90);
  fText.ConvertString("HHHH");
  fText.PlaceGlyphs();
  const FT_BBox &box = fText.GetBox();
  // Rotated by 90°, the four-letter run is expected to be tall and narrow.
  EXPECT_GT(box.yMax - box.yMin, 2 * (box.xMax - box.xMin)) << "text reads upwards";
  EXPECT_GT(box.yMax, 40);
}

// A font folder of the test's own.
class FontFolder : public testing::Test {
 protected:
  void SetUp() override {
    // The global font path is saved, pointed at an empty temp folder, and restored in TearDown so
    // later tests see the build's fonts again.
    fSaved = gEnv->GetValue("Root.TTFontPath", "");
    char pattern[] = "/tmp/orv-fonts-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fDir = pattern;
    gEnv->SetValue("Root.TTFontPath", fDir.c_str());
  }
  void TearDown() override {
    gEnv->SetValue("Root.TTFontPath", fSaved.c_str());
    fs::remove_all(fDir);
  }
  // Each link points at the real arial.ttf, so it loads as a valid font under a new name.
  void Link(const std::string &name) { fs::create_symlink(fs::path(fSaved) / "arial.ttf", fs::path(fDir) / name); }
  std::string fSaved;
  std::string fDir;
};

TEST_F(FontFolder, WithoutAnyFontOnlyTheMissingFileIsReported) {
  ErrorCapture errors;
  // Constructing TFreeType tries the default font. With an empty folder this files one error and
  // no fallback warning.
  TFreeType text;
  ASSERT_EQ(ErrorCapture::Reports().size(), 1u);
  EXPECT_EQ(ErrorCapture::Reports()[0].message, "font file arialbd.ttf not found in path " + fDir);
  // -1 marks that no font is current. SetTextFont then returns 1, because it has nothing to fall
  // back to.
  EXPECT_EQ(text.GetCurrentFont(), -1);
  EXPECT_EQ(text.SetTextFont("other.ttf"), 1);

  // Text operations without a font stay harmless.
  ErrorCapture::Reports().clear();
  text.SetTextSize(12);
  ASSERT_EQ(ErrorCapture::Reports().size(), 1u);
  EXPECT_EQ(ErrorCapture::Reports()[0].location, "TFreeType::SetTextSize");
  EXPECT_EQ(ErrorCapture::Reports()[0].message, "current font index out of bounds");
  UInt_t w = 1, h = 1;
  // Without a font, measuring makes no glyphs and sets h to 0.
  text.MeasureString(w, h, "abc");
  EXPECT_EQ(text.GetNumGlyphs(), 0);
  EXPECT_EQ(h, 0u);
}

TEST_F(FontFolder, AFileThatIsNoFontIsReportedAsALoadError) {
  Link("arialbd.ttf");
  std::FILE *f = std::fopen((fDir + "/broken.ttf").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("not a font", f);
  std::fclose(f);
  TFreeType text;
  // The capture starts after construction, so loading the default font is not counted.
  ErrorCapture errors;
  EXPECT_EQ(text.SetTextFont("broken.ttf"), 0);
  ASSERT_EQ(ErrorCapture::Reports().size(), 2u);
  EXPECT_EQ(ErrorCapture::Reports()[0].message, "error loading font " + fDir + "/broken.ttf");
  EXPECT_EQ(ErrorCapture::Reports()[1].message, "using default font arialbd.ttf");
  EXPECT_EQ(text.GetNumFonts(), 1);
}

TEST_F(FontFolder, TheThirtyThirdFontFallsBackToTheDefault) {
  Link("arialbd.ttf");
  for (int i = 0; i < 32; ++i) Link("f" + std::to_string(i) + ".ttf");
  TFreeType text;
  // Slot 0 holds the default, and f0 to f30 fill slots 1 to 31, which makes 32 fonts. f31 would be
  // the 33rd.
  for (int i = 0; i < 31; ++i) ASSERT_EQ(text.SetTextFont(("f" + std::to_string(i) + ".ttf").c_str()), 0);
  ASSERT_EQ(text.GetNumFonts(), 32);
  EXPECT_EQ(text.GetCurrentFont(), 31);
  ErrorCapture errors;
  EXPECT_EQ(text.SetTextFont("f31.ttf"), 0);
  EXPECT_EQ(text.GetCurrentFont(), 0);
  EXPECT_EQ(text.GetNumFonts(), 32);
  ASSERT_EQ(ErrorCapture::Reports().size(), 2u);
  EXPECT_EQ(ErrorCapture::Reports()[0].message, "too many fonts opened (increase kTTMaxFont = 32)");
  EXPECT_EQ(ErrorCapture::Reports()[1].message, "using default font arialbd.ttf");
}
}  // namespace
