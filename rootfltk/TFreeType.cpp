/*
 * Wraps the FreeType library to turn a byte string into positioned, rotated glyph images for the
 * graphics back end. Fonts are loaded once per file base name into fixed slots (face, name, char
 * map) and then selected by index. SetTextFont loads or selects a font, while SetTextSize and
 * SetGlyphRotation set the current face size and the rotation matrix. A string is handled in steps
 * that must run in order: ConvertString maps bytes to glyph indices, PlaceGlyphs loads each glyph,
 * applies kerning and rotation and gathers the bounding box, and then the caller reads the glyph
 * images or, through MeasureString, the extent.
 */
#include "TFreeType.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TEnv.h"
#include "TError.h"
#include "TSystem.h"

namespace {
// Points per pixel of the character size: text sizes arrive in pixels, faces want points.
const double kPointsPerPixel = 0.9337607026100159;
} // namespace

TFreeType::TFreeType() { Init(); }

void TFreeType::Init() {
   if (FT_Init_FreeType(&fLibrary)) {
      fLibrary = nullptr;
      Error("TFreeType::Init", "error initializing FreeType");
      return;
   }
   fGlyphs = new TTGlyph[kMaxGlyphs];
   fCharMap = new FT_CharMap[kTTMaxFont]();
   fFontName = new std::string[kTTMaxFont];
   fFace = new FT_Face[kTTMaxFont]();
   // Font number 62 gives family 6, whose table entry is empty, so the first font loaded is
   // "arialbd.ttf"; it takes slot 0, the fallback for later failures.
   SetTextFontNumber(62);
}

TFreeType::~TFreeType() {
   // Each glyph image left by the last placement is owned here and freed one by one.
   if (fGlyphs)
      for (Int_t i = 0; i < kMaxGlyphs; ++i)
         if (fGlyphs[i].fImage)
            FT_Done_Glyph(fGlyphs[i].fImage);
   delete[] fGlyphs;
   delete[] fCharMap;
   delete[] fFontName;
   delete[] fFace;
   delete fRotMatrix;
   // Ending the library releases the faces as well.
   if (fLibrary)
      FT_Done_FreeType(fLibrary);
}

const char *TFreeType::FontFileName(Int_t number) {
   static const char *const kFiles[] = {nullptr,      "timesi.ttf", "timesbd.ttf", "timesbi.ttf", "arial.ttf",
                                        "ariali.ttf", nullptr,      "arialbi.ttf", "cour.ttf",    "couri.ttf",
                                        "courbd.ttf", "courbi.ttf", "symbol.ttf",  "times.ttf",   "wingding.ttf"};
   // The tens digit picks the file: 132 gives family 13, "times.ttf"; families 0, 6 and above 14
   // fall back to "arialbd.ttf".
   const Int_t family = number / 10;
   if (family < 1 || family > 14 || !kFiles[family])
      return "arialbd.ttf";
   return kFiles[family];
}

void TFreeType::SetTextFontNumber(Int_t number) { SetTextFont(FontFileName(number)); }

const char *TFreeType::GetFontName(Int_t i) const { return i >= 0 && i < fFontCount ? fFontName[i].c_str() : nullptr; }

FT_Face TFreeType::GetCurrentFace() const {
   return fCurFontIdx >= 0 && fCurFontIdx < fFontCount ? fFace[fCurFontIdx] : nullptr;
}

Int_t TFreeType::FallBackToDefault() {
   Warning("TFreeType::SetTextFont", "using default font %s", fFontName[0].c_str());
   fCurFontIdx = 0;
   return 0;
}

Int_t TFreeType::SetTextFont(const char *name) {
   if (!fLibrary)
      return 1;
   if (!name || !*name) {
      // With nothing loaded there is no font 0 to name or select.
      if (fFontCount == 0)
         return 1;
      Warning("TFreeType::SetTextFont", "no font name specified, using default font %s", fFontName[0].c_str());
      fCurFontIdx = 0;
      return 0;
   }
   // Fonts are keyed by base name, so "/a/arial.ttf" and "arial.ttf" share one slot.
   const char *base = gSystem->BaseName(name);
   for (Int_t i = 0; i < fFontCount; ++i) {
      if (fFontName[i] == base) {
         fCurFontIdx = i;
         return 0;
      }
   }
   if (fFontCount >= kTTMaxFont) {
      Error("TFreeType::SetTextFont", "too many fonts opened (increase kTTMaxFont = %d)", kTTMaxFont);
      return FallBackToDefault();
   }

   // Which expands the folder list, so the default "$(ROOTSYS)/fonts" resolves without ROOTSYS
   // set, and an absolute font name skips the search.
   const char *folder = gEnv->GetValue("Root.TTFontPath", "$(ROOTSYS)/fonts");
   char *path = gSystem->Which(folder, name, kReadPermission);
   if (!path) {
      Error("TFreeType::SetTextFont", "font file %s not found in path %s", name, folder);
      // Returns 1 only while no font is loaded; otherwise slot 0 is selected and 0 is returned.
      return fFontCount == 0 ? 1 : FallBackToDefault();
   }

   FT_Face face = nullptr;
   if (FT_New_Face(fLibrary, path, 0, &face)) {
      Error("TFreeType::SetTextFont", "error loading font %s", path);
      delete[] path;
      if (face)
         FT_Done_Face(face);
      return fFontCount == 0 ? 1 : FallBackToDefault();
   }
   delete[] path;
   fFontName[fFontCount] = base;
   fFace[fFontCount] = face;
   // The char map for this face is chosen lazily, by CharToUnicode on first use.
   fCharMap[fFontCount] = nullptr;
   fCurFontIdx = fFontCount++;
   return 0;
}

void TFreeType::SetTextSize(Float_t size) {
   if (size < 0)
      return;
   if (fCurFontIdx < 0 || fCurFontIdx >= fFontCount) {
      Error("TFreeType::SetTextSize", "current font index out of bounds");
      // Index 0 is only valid once a font exists; otherwise text stays without a font.
      fCurFontIdx = fFontCount > 0 ? 0 : -1;
      return;
   }
   // The pixel size becomes whole points in FreeType's 26.6 fixed point at 72 dpi, where a point
   // equals a pixel. Size 20 gives 20 * 0.9338 + 0.5 = 19.18, so 19 points, and t = 19 << 6 =
   // 1216.
   const FT_F26Dot6 t = FT_F26Dot6(int(size * kPointsPerPixel + 0.5)) << 6;
   if (FT_Set_Char_Size(fFace[fCurFontIdx], t, t, 72, 72))
      Error("TFreeType::SetTextSize", "error in FT_Set_Char_Size");
}

void TFreeType::SetGlyphRotation(Float_t angle) {
   if (!fRotMatrix)
      fRotMatrix = new FT_Matrix;
   // The matrix is in 16.16 fixed point (65536 is 1.0) and rotates by the negated angle; for 90
   // degrees s = -1 and c is about 0, so xx = yy = 0, xy = -65536 and yx = 65536.
   const float a = -(angle * float(M_PI) / 180.f);
   const float s = std::sin(a), c = std::cos(a);
   fRotMatrix->xx = FT_Fixed(c * 65536);
   fRotMatrix->xy = FT_Fixed(s * 65536);
   fRotMatrix->yx = -fRotMatrix->xy;
   fRotMatrix->yy = fRotMatrix->xx;
}

// Returns FreeType's glyph index for code in the current face; the result is 0 when the face has
// no glyph for it or no font is current.
UInt_t TFreeType::CharToUnicode(UInt_t code) {
   FT_Face face = GetCurrentFace();
   if (!face)
      return 0;
   // Once a char map is stored for this font, lookups skip the scan.
   if (fCharMap[fCurFontIdx])
      return FT_Get_Char_Index(face, code);

   const bool symbol = fFontName[fCurFontIdx] == "symbol.ttf";
   FT_CharMap chosen = nullptr;
   // The first char map that matches one of the listed platform/encoding pairs is taken, and the
   // third pair is accepted only for symbol.ttf. With no match nothing is stored, so the scan
   // repeats on every call and the face's current map is used.
   for (FT_Int i = 0; i < face->num_charmaps && !chosen; ++i) {
      FT_CharMap map = face->charmaps[i];
      const FT_UShort platform = map->platform_id, encoding = map->encoding_id;
      if ((platform == 3 && encoding == 1) || (platform == 0 && encoding == 0) ||
          (symbol && platform == 1 && encoding == 0))
         chosen = map;
   }
   if (chosen) {
      fCharMap[fCurFontIdx] = chosen;
      if (FT_Set_Charmap(face, chosen))
         Error("TFreeType::CharToUnicode", "error in FT_Set_CharMap");
   }
   return FT_Get_Char_Index(face, code);
}

void TFreeType::ConvertString(const char *text) {
   fNumGlyphs = 0;
   fTBlankW = 0;
   FT_Face face = GetCurrentFace();
   if (!text || !face)
      return;
   Int_t blanks = 0;
   // Bytes without a glyph are dropped, and at most kMaxGlyphs glyphs are kept; the rest of the
   // string is ignored.
   for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p && fNumGlyphs < kMaxGlyphs; ++p) {
      const UInt_t index = CharToUnicode(*p);
      if (index)
         fGlyphs[fNumGlyphs++].fIndex = index;
      // Glyph 3 is the blank of TrueType fonts.
      blanks = index == 3 ? blanks + 1 : 0;
   }
   // blanks counts only the run at the end: "ab  " gives 2, so fTBlankW is twice the blank's
   // advance in whole pixels. MeasureString adds it because blanks leave no ink in the box.
   if (blanks > 0 && FT_Load_Glyph(face, 3, LoadFlags()) == 0)
      fTBlankW = blanks * Int_t(face->glyph->advance.x >> 6);
}

void TFreeType::PlaceGlyphs() {
   fWidth = 0;
   fAscent = 0;
   // These sentinels are replaced by the first glyph box. If no glyph is placed, xMax stays below
   // xMin, which MeasureString reads as an empty string.
   fCBox.xMin = fCBox.yMin = 32000;
   fCBox.xMax = fCBox.yMax = -32000;
   FT_Face face = GetCurrentFace();
   if (!face)
      return;
   if (!fRotMatrix)
      SetGlyphRotation(0);

   const FT_Int32 flags = LoadFlags();
   const FT_UInt kerningMode = fHinting ? FT_KERNING_DEFAULT : FT_KERNING_UNFITTED;
   UInt_t previous = 0;
   for (Int_t n = 0; n < fNumGlyphs; ++n) {
      TTGlyph &glyph = fGlyphs[n];
      // Kerning uses the previous glyph index only while kerning is on, and the adjustment is
      // added in 26.6 units, like the advances.
      if (fKerning) {
         if (previous) {
            FT_Vector kern;
            if (FT_Get_Kerning(face, previous, glyph.fIndex, kerningMode, &kern) == 0)
               fWidth += Int_t(kern.x);
         }
         previous = glyph.fIndex;
      }
      // The pen position is taken before the glyph's own advance, so fWidth ends as the total
      // advance of the string in 26.6 units.
      FT_Vector origin = {fWidth, 0};
      if (FT_Load_Glyph(face, glyph.fIndex, flags))
         continue;
      FT_Glyph image = nullptr;
      if (FT_Get_Glyph(face->glyph, &image))
         continue;
      // The image of the string placed before is not needed any more.
      if (glyph.fImage)
         FT_Done_Glyph(glyph.fImage);
      glyph.fImage = image;
      glyph.fPos = origin;
      fWidth += Int_t(face->glyph->advance.x);
      fAscent = std::max(fAscent, Int_t(face->glyph->metrics.horiBearingY));

      // The pen position is rotated first and then passed as the delta that moves the rotated
      // image into place.
      FT_Vector_Transform(&glyph.fPos, fRotMatrix);
      if (FT_Glyph_Transform(glyph.fImage, fRotMatrix, &glyph.fPos))
         continue;
      FT_BBox box;
      // The box is the rotated extent, in whole pixels.
      FT_Glyph_Get_CBox(glyph.fImage, FT_GLYPH_BBOX_PIXELS, &box);
      fCBox.xMin = std::min(fCBox.xMin, box.xMin);
      fCBox.yMin = std::min(fCBox.yMin, box.yMin);
      fCBox.xMax = std::max(fCBox.xMax, box.xMax);
      fCBox.yMax = std::max(fCBox.yMax, box.yMax);
   }
}

void TFreeType::MeasureString(UInt_t &w, UInt_t &h, const char *text) {
   // Measurement is always unrotated, and the matrix stays at 0 degrees until the next
   // SetGlyphRotation.
   SetGlyphRotation(0);
   ConvertString(text);
   PlaceGlyphs();
   if (fNumGlyphs == 0 || fCBox.xMax < fCBox.xMin) {
      // An empty (or all-blank) string is as wide as its blanks and has no height.
      w = UInt_t(std::max(fTBlankW, 0));
      h = 0;
      return;
   }
   // A negative xMin or yMin (ink left of the origin or below the baseline) is added on; with xMin
   // = -1, xMax = 40 and 5 blank pixels the width is 40 + 5 + 1 = 46.
   w = UInt_t(fCBox.xMax + fTBlankW + (fCBox.xMin < 0 ? -fCBox.xMin : 0));
   h = UInt_t(fCBox.yMax + (fCBox.yMin < 0 ? -fCBox.yMin : 0));
}
