/*
 * Turns the colour a file declares (an ICC profile, PNG gAMA, cHRM and sRGB chunks, or Radiance
 * primaries) into an InputColour that converts samples to linear Rec.709 working values. It also
 * turns an output name or ICC file into an OutputColour that converts working values back.
 * Matrix-shaper profiles and bare chromaticities become 3×3 matrices with per-channel lookup
 * tables, while profiles with tables and float files with curves go through Little CMS transforms.
 * A null InputColour means the samples are taken as sRGB. Matrices are row-major arrays of nine;
 * chromaticities are eight floats, the x, y of red, green, blue and white.
 */
#include "files/ColourSpaces.h"

#include <lcms2.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "files/Decoding.h"
#include "files/ImageFiles.h"

namespace orvhost {
namespace {

using Mat3 = std::array<double, 9>;

// Row-major 3×3 product: element (i, j) sums row i of a times column j of b.
Mat3 Multiply(const Mat3& a, const Mat3& b) {
  Mat3 c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c[3 * i + j] += a[3 * i + k] * b[3 * k + j];
  return c;
}

// Inverts by the adjugate over the determinant. A determinant that is not finite, or below 1e-12
// in magnitude, counts as singular and leaves inverse untouched.
bool Invert(const Mat3& m, Mat3& inverse) {
  const double det =
      m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
  inverse = {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
             (m[5] * m[6] - m[3] * m[8]) / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
             (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det};
  return true;
}

bool NearIdentity(const Mat3& m, double tolerance) {
  // Indices 0, 4 and 8 (i % 4 == 0) are the diagonal and are compared with 1; all others are
  // compared with 0.
  for (int i = 0; i < 9; ++i)
    if (std::fabs(m[i] - (i % 4 == 0 ? 1.0 : 0.0)) > tolerance) return false;
  return true;
}

// XYZ of a white with luminance 1 from its x, y: 0.3127, 0.3290 gives about 0.9505, 1, 1.0891.
std::array<double, 3> WhiteXyz(double x, double y) { return {x / y, 1.0, (1.0 - x - y) / y}; }

// RGB to XYZ of primaries and white given as x y pairs (red, green, blue, white).
bool RgbToXyz(const std::array<float, 8>& c, Mat3& m) {
  // Columns x, y, z of each primary (y may be 0, as XYZ's blue has it), scaled so that 1, 1, 1 is the white.
  const Mat3 primaries = {c[0], c[2], c[4], c[1], c[3], c[5], 1.0 - c[0] - c[1], 1.0 - c[2] - c[3], 1.0 - c[4] - c[5]};
  Mat3 inverse;
  // A white with y at or below zero has no XYZ, and primaries that give a singular matrix have no
  // inverse; either case fails.
  if (c[7] <= 0 || !Invert(primaries, inverse)) return false;
  const auto w = WhiteXyz(c[6], c[7]);
  for (int j = 0; j < 3; ++j) {
    // s solves primaries × (s0, s1, s2) = white, so scaling each primary's column by its s sends
    // RGB 1, 1, 1 to the white.
    const double s = inverse[3 * j] * w[0] + inverse[3 * j + 1] * w[1] + inverse[3 * j + 2] * w[2];
    for (int i = 0; i < 3; ++i) m[3 * i + j] = primaries[3 * i + j] * s;
  }
  return true;
}

// Bradford adaptation between two whites, as the ICC profiles' colorants are adapted.
Mat3 Bradford(const std::array<double, 3>& from, const std::array<double, 3>& to) {
  const Mat3 cone = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};
  Mat3 back;
  Invert(cone, back);
  const auto response = [&](const std::array<double, 3>& w, int i) {
    return cone[3 * i] * w[0] + cone[3 * i + 1] * w[1] + cone[3 * i + 2] * w[2];
  };
  Mat3 scale{};
  // The ratio of destination to source cone response in each channel, so back × scale × cone maps
  // XYZ under one white to XYZ under the other.
  for (int i = 0; i < 3; ++i) scale[4 * i] = response(to, i) / response(from, i);
  return Multiply(back, Multiply(scale, cone));
}

constexpr std::array<float, 8> kRec709 = {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.3290f};

// Built once on first use (a static local initialises once, even across threads) as the inverse of
// linear Rec.709's RGB-to-XYZ matrix.
const Mat3& XyzToWorking() {
  static const Mat3 m = [] {
    Mat3 toXyz{}, inverse{};
    RgbToXyz(kRec709, toXyz);
    Invert(toXyz, inverse);
    return inverse;
  }();
  return m;
}

// Deleters so that Little CMS handles are released when a Profile, Curve or Transform goes out of
// scope, early returns included.
struct ProfileClose {
  void operator()(void* p) const { cmsCloseProfile(p); }
};
using Profile = std::unique_ptr<void, ProfileClose>;
struct CurveFree {
  void operator()(cmsToneCurve* c) const { cmsFreeToneCurve(c); }
};
using Curve = std::unique_ptr<cmsToneCurve, CurveFree>;
struct TransformDelete {
  void operator()(void* t) const { cmsDeleteTransform(t); }
};
using Transform = std::unique_ptr<void, TransformDelete>;

// A profile's colorants, adapted to the D50 of the profile connection space, as columns.
bool Colorants(cmsHPROFILE profile, Mat3& m) {
  const cmsTagSignature tags[] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
  for (int j = 0; j < 3; ++j) {
    const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tags[j]));
    if (!xyz) return false;
    // Column j holds primary j's X, Y and Z, so the matrix takes RGB to XYZ.
    m[j] = xyz->X, m[3 + j] = xyz->Y, m[6 + j] = xyz->Z;
  }
  return true;
}

cmsHPROFILE MakeRgbProfile(const std::array<float, 8>& c, cmsToneCurve* curve) {
  const cmsCIExyY white = {c[6], c[7], 1.0};
  const cmsCIExyYTRIPLE primaries = {{c[0], c[1], 1.0}, {c[2], c[3], 1.0}, {c[4], c[5], 1.0}};
  cmsToneCurve* curves[3] = {curve, curve, curve};
  return cmsCreateRGBProfile(&white, &primaries, curves);
}

// Linear Rec.709 as a profile, for conversions the profile connection space does.
cmsHPROFILE MakeWorkingProfile() {
  const Curve linear(cmsBuildGamma(nullptr, 1.0));
  return MakeRgbProfile(kRec709, linear.get());
}

// sRGB's colorants at D50: the working space as the profile connection space sees it.
const Mat3& WorkingColorants() {
  static const Mat3 m = [] {
    Mat3 colorants{};
    const Profile profile(MakeWorkingProfile());
    Colorants(profile.get(), colorants);
    return colorants;
  }();
  return m;
}

// Any A2B or D2B tag means the profile converts through tables, which the matrix path cannot
// reproduce.
bool HasLut(cmsHPROFILE profile) {
  for (cmsTagSignature tag : {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag, cmsSigDToB0Tag, cmsSigDToB1Tag})
    if (cmsIsTag(profile, tag)) return true;
  return false;
}

// Integer files stay integer documents: their samples come back as sRGB code
// values, so that a picture quantised as the sRGB one is maps as it does.
void EncodeCodes(float* rgb, int width, float codeMax) {
  if (codeMax <= 0) return;
  // With 8-bit codes each linear value is looked up at its 1/65535 step: 0.5 reads entry 32768.
  // Values at or below zero give 0, and values above 1 read the last entry.
  if (codeMax == 255.0f) {
    const std::vector<float>& encode = SrgbEncodeTable();
    for (float* v = rgb; v < rgb + size_t(width) * 3; ++v)
      *v = *v > 0.0f ? encode[static_cast<size_t>(std::min(*v, 1.0f) * 65535.0f + 0.5f)] * codeMax : 0.0f;
  } else {
    // Other depths encode each value directly with SrgbEncode.
    for (float* v = rgb; v < rgb + size_t(width) * 3; ++v) *v = SrgbEncode(*v) * codeMax;
  }
}

// Code values through one curve per channel, then a matrix.
class MatrixInput : public InputColour {
 public:
  // codeMax_ is one less than the table length: a 256-entry table gives 255, and an empty one
  // gives 0, which turns re-encoding off.
  MatrixInput(const Mat3& m, std::array<std::vector<float>, 3> tables)
      : m_(m), tables_(std::move(tables)), codeMax_(tables_[0].empty() ? 0.0f : float(tables_[0].size() - 1)) {}
  void Convert(const float* in, float* out, int width) const override {
    const float m[9] = {float(m_[0]), float(m_[1]), float(m_[2]), float(m_[3]), float(m_[4]),
                        float(m_[5]), float(m_[6]), float(m_[7]), float(m_[8])};
    for (int x = 0; x < width; ++x, in += 3, out += 3) {
      float v[3];
      for (int k = 0; k < 3; ++k) {
        if (tables_[k].empty()) {
          v[k] = in[k];
        } else {
          // Non-finite codes read entry 0, and codes are rounded and clamped to the table, so 300
          // in a 256-entry table reads entry 255.
          const float code = std::isfinite(in[k]) ? in[k] : 0.0f;
          const long last = long(tables_[k].size()) - 1;
          v[k] = tables_[k][size_t(std::clamp(std::lround(code), 0L, last))];
        }
      }
      // The matrix is applied row by row to the decoded linear values.
      for (int i = 0; i < 3; ++i) out[i] = m[3 * i] * v[0] + m[3 * i + 1] * v[1] + m[3 * i + 2] * v[2];
    }
    // out has advanced past the whole row, so stepping back width × 3 re-encodes the row in place
    // from its start.
    EncodeCodes(out - size_t(width) * 3, width, codeMax_);
  }

 private:
  Mat3 m_;
  std::array<std::vector<float>, 3> tables_;  // empty: the values are linear already
  float codeMax_;
};

// Everything else the colour engine converts: LUT profiles, float files with curves.
class EngineInput : public InputColour {
 public:
  EngineInput(Transform transform, float codeMax) : transform_(std::move(transform)), codeMax_(codeMax) {}
  void Convert(const float* in, float* out, int width) const override {
    if (codeMax_ > 0) {
      // Integer codes are scaled to 0..1 in a copy before the float transform: code 128 of 255
      // becomes about 0.502.
      std::vector<float> unit(in, in + size_t(width) * 3);
      for (float& v : unit) v /= codeMax_;
      cmsDoTransform(transform_.get(), unit.data(), out, cmsUInt32Number(width));
      EncodeCodes(out, width, codeMax_);
    } else {
      cmsDoTransform(transform_.get(), in, out, cmsUInt32Number(width));
    }
  }

 private:
  Transform transform_;
  float codeMax_;  // 0: float samples
};

// Whether curves and matrix leave integer samples as sRGB would: within half an 8-bit step.
bool LooksLikeSrgb(const Mat3& m, const std::array<std::vector<float>, 3>& tables) {
  // Each matrix element may be off by up to 2e-3. Each table entry, re-encoded with sRGB, must
  // come within 0.5/255 of its code's unit value: entry 128 of 255 must land within about 0.00196
  // of 0.50196.
  if (!NearIdentity(m, 2e-3)) return false;
  for (const auto& table : tables) {
    const float codeMax = float(table.size() - 1);
    for (size_t c = 0; c < table.size(); ++c)
      if (std::fabs(SrgbEncode(table[c]) - c / codeMax) > 0.5f / 255.0f) return false;
  }
  return true;
}

std::shared_ptr<const InputColour> FromProfile(cmsHPROFILE profile, bool isFloat, int bits, std::string& warning,
                                               const std::string& what) {
  const cmsColorSpaceSignature space = cmsGetColorSpace(profile);
  // A space that is neither RGB nor grey leaves a warning and null, so the samples stay sRGB.
  if (space != cmsSigRgbData && space != cmsSigGrayData) {
    const char* name = space == cmsSigCmykData ? "CMYK" : space == cmsSigLabData ? "Lab" : "not RGB";
    warning = what + " is " + name + " and cannot describe the RGB samples; taken as sRGB";
    return nullptr;
  }
  // 8-bit samples top out at code 255; every other integer depth uses 65535.
  const float codeMax = isFloat ? 0.0f : bits == 8 ? 255.0f : 65535.0f;
  const bool grey = space == cmsSigGrayData;
  Mat3 colorants{}, inverse{};
  // The matrix path needs integer samples and a profile without tables. That profile must either
  // be grey with a grey curve, or be a matrix-shaper whose colorants can be read.
  if (!HasLut(profile) && !isFloat &&
      (grey ? cmsIsTag(profile, cmsSigGrayTRCTag) : cmsIsMatrixShaper(profile) && Colorants(profile, colorants))) {
    Mat3 m = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (!grey) {
      if (!Invert(WorkingColorants(), inverse)) return nullptr;
      // Both colorant sets are at D50, so inverse(working) × file maps the file's RGB through D50
      // XYZ into working RGB.
      m = Multiply(inverse, colorants);
    }
    const cmsTagSignature curveTags[] = {grey ? cmsSigGrayTRCTag : cmsSigRedTRCTag,
                                         grey ? cmsSigGrayTRCTag : cmsSigGreenTRCTag,
                                         grey ? cmsSigGrayTRCTag : cmsSigBlueTRCTag};
    std::array<std::vector<float>, 3> tables;
    for (int k = 0; k < 3; ++k) {
      const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(profile, curveTags[k]));
      if (!curve) {
        warning = what + " has no usable tone curves; taken as sRGB";
        return nullptr;
      }
      // One entry per code, 256 for 8-bit and 65536 otherwise, each holding the curve's linear
      // value at code / codeMax.
      tables[k].resize(size_t(codeMax) + 1);
      for (size_t c = 0; c < tables[k].size(); ++c)
        tables[k][c] = cmsEvalToneCurveFloat(curve, cmsFloat32Number(c / codeMax));
    }
    // A profile that behaves as sRGB within tolerance returns null, which sends the samples down
    // the ordinary sRGB path.
    if (LooksLikeSrgb(m, tables)) return nullptr;
    return std::make_shared<MatrixInput>(m, std::move(tables));
  }
  const Profile working(MakeWorkingProfile());
  // Float files and profiles with tables get a relative colorimetric transform into linear
  // Rec.709.
  Transform transform(cmsCreateTransform(profile, grey ? TYPE_GRAY_FLT : TYPE_RGB_FLT, working.get(), TYPE_RGB_FLT,
                                         INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE));
  if (!transform) {
    warning = what + " cannot be used by the colour engine; taken as sRGB";
    return nullptr;
  }
  if (grey) {  // grey files arrive as three equal channels
    warning = what + " is a grey profile with tables, which is not supported; taken as sRGB";
    return nullptr;
  }
  return std::make_shared<EngineInput>(std::move(transform), codeMax);
}

}  // namespace

DeclaredColour RadianceHeaderColour(const std::string& path) {
  DeclaredColour declared;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  // xyz records the XYZ FORMAT line, which overrides any PRIMARIES wherever it appears. The header
  // loop reads at most 4096 lines.
  bool xyz = false;
  // Text lines up to the first empty one; the resolution line and the pixels follow.
  for (int lines = 0; lines < 4096 && std::getline(in, line) && !line.empty(); ++lines) {
    if (line.rfind("PRIMARIES=", 0) == 0) {
      std::istringstream words(line.substr(10));
      // The classic locale makes '.' the decimal point whatever the global locale is.
      words.imbue(std::locale::classic());
      std::array<float, 8> c{};
      bool read = true;
      // All eight numbers must read and be finite, or the line is ignored; a later PRIMARIES line
      // replaces an earlier one.
      for (float& v : c) read = read && static_cast<bool>(words >> v) && std::isfinite(v);
      if (read) declared.chromaticities = c;
    }
    if (line == "FORMAT=32-bit_rle_xyze") xyz = true;
  }
  // XYZ samples: (1, 1, 1) is the equal-energy white.
  if (xyz) declared.chromaticities = std::array<float, 8>{1, 0, 0, 1, 0, 0, 1.0f / 3, 1.0f / 3};
  return declared;
}

DeclaredColour PngChunksColour(const std::string& path) {
  DeclaredColour declared;
  std::ifstream in(path, std::ios::binary);
  char signature[8];
  // The eight-byte signature is skipped, not checked.
  if (!in.read(signature, 8)) return declared;
  const auto be32 = [](const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
  };
  std::optional<std::array<float, 8>> chromaticities;
  float gamma = 0;
  // Each chunk is a big-endian length, a four-byte type, its data and a CRC. Reading stops at
  // image data, at the end chunk, at a length over 16 MiB (1 << 24), at a short read, or after
  // 1000 chunks.
  for (int chunks = 0; chunks < 1000; ++chunks) {
    unsigned char head[8];
    if (!in.read(reinterpret_cast<char*>(head), 8)) break;
    const std::uint32_t length = be32(head);
    const std::string type(reinterpret_cast<char*>(head) + 4, 4);
    if (type == "IDAT" || type == "IEND" || length > (1u << 24)) break;
    std::vector<unsigned char> data(length);
    if (!in.read(reinterpret_cast<char*>(data.data()), length)) break;
    in.ignore(4);  // the CRC
    if (type == "sRGB" && length == 1) declared.srgb = true;
    // gAMA stores the encoding exponent times 100000, so 45455 gives a decoding gamma of about
    // 2.19998.
    if (type == "gAMA" && length == 4 && be32(data.data()) > 0) gamma = 100000.0f / be32(data.data());
    if (type == "cHRM" && length == 32) {
      // White first in the file; red, green, blue, white in ours.
      std::array<float, 8> c{};
      // (i + 6) % 8 sends file values 0 and 1, the white, to slots 6 and 7, and file values 2 to 7
      // to slots 0 to 5.
      for (int i = 0; i < 8; ++i) c[(i + 6) % 8] = be32(data.data() + 4 * i) / 100000.0f;
      chromaticities = c;
    }
  }
  if (declared.srgb) return declared;  // it outranks gAMA and cHRM
  // Writers put gAMA 1/2.2 (with or without sRGB's primaries) to mean sRGB.
  bool srgbPrimaries = true;
  // A missing cHRM counts as sRGB primaries; otherwise each value must lie within 0.002 of
  // Rec.709's.
  for (int i = 0; chromaticities && i < 8; ++i)
    srgbPrimaries = srgbPrimaries && std::fabs((*chromaticities)[i] - kRec709[i]) < 0.002f;
  // No gAMA, or one within 0.02 of 2.2, together with sRGB primaries or none, declares nothing:
  // 2.19998 passes this test.
  if ((gamma == 0 || std::fabs(gamma - 2.2f) < 0.02f) && srgbPrimaries) return declared;
  // Otherwise gamma (0 when absent) and the chromaticities are kept. A cHRM without gAMA therefore
  // reaches For with gamma 0, and its integer codes are decoded with the sRGB curve there.
  declared.gamma = gamma;
  declared.chromaticities = chromaticities;
  return declared;
}

std::shared_ptr<const InputColour> InputColour::For(const DeclaredColour& declared, bool isFloat, int bits,
                                                    std::string& warning) {
  // Null means sRGB: nothing was declared, or the file carries an sRGB chunk.
  if (declared.Empty() || declared.srgb) return nullptr;
  // An embedded profile outranks both gamma and chromaticities.
  if (!declared.icc.empty()) {
    const Profile profile(cmsOpenProfileFromMem(declared.icc.data(), cmsUInt32Number(declared.icc.size())));
    if (!profile) {
      warning = "its embedded ICC profile is damaged; taken as sRGB";
      return nullptr;
    }
    return FromProfile(profile.get(), isFloat, bits, warning, "its embedded ICC profile");
  }
  // Float samples skip gAMA and fall through to the chromaticities, if there are any.
  if (declared.gamma > 0 && !isFloat) {  // PNG gAMA (and cHRM)
    const std::array<float, 8> c = declared.chromaticities.value_or(kRec709);
    // The gamma is used as the decoding exponent of a plain power curve, with Rec.709 primaries
    // when cHRM is absent.
    const Curve curve(cmsBuildGamma(nullptr, declared.gamma));
    const Profile profile(MakeRgbProfile(c, curve.get()));
    if (!profile) {
      warning = "its gAMA and cHRM chunks describe no colour space; taken as sRGB";
      return nullptr;
    }
    return FromProfile(profile.get(), isFloat, bits, warning, "its gAMA and cHRM chunks");
  }
  if (!declared.chromaticities) return nullptr;
  // Linear values in the file's primaries, seen by a viewer adapted to its white.
  const std::array<float, 8>& c = *declared.chromaticities;
  Mat3 toXyz{};
  if (!RgbToXyz(c, toXyz)) {
    warning = "its chromaticities describe no colour space; taken as Rec.709";
    return nullptr;
  }
  // The white the viewer adapted to is the declared neutral when there is one, else the file's own
  // white; it is adapted to D65, the working white.
  const auto neutral = declared.adoptedNeutral.value_or(std::array<float, 2>{c[6], c[7]});
  const auto d65 = WhiteXyz(kRec709[6], kRec709[7]);
  // Read right to left: file RGB to XYZ, Bradford from the neutral to D65, then XYZ to linear
  // Rec.709.
  Mat3 m = Multiply(XyzToWorking(), Multiply(Bradford(WhiteXyz(neutral[0], neutral[1]), d65), toXyz));
  // A matrix within 1e-3 of identity means the file is already Rec.709, so null is returned.
  if (NearIdentity(m, 1e-3)) return nullptr;
  if (!isFloat) {  // integer files with chromaticities: sRGB's curve
    std::array<std::vector<float>, 3> tables;
    // Integer codes are decoded with the sRGB curve before the matrix, through 256 or 65536
    // entries.
    for (auto& table : tables) table = SrgbDecodeTable(bits == 8 ? 255 : 65535);
    return std::make_shared<MatrixInput>(m, std::move(tables));
  }
  // Float samples are linear, so empty tables pass them straight to the matrix.
  return std::make_shared<MatrixInput>(m, std::array<std::vector<float>, 3>{});
}

namespace {

// A fixed date keeps the same output the same file.
std::vector<unsigned char> Saved(cmsHPROFILE profile) {
  // The first call asks for the size and the second fills the buffer; if either fails, no bytes
  // are returned.
  cmsUInt32Number size = 0;
  if (!cmsSaveProfileToMem(profile, nullptr, &size)) return {};
  std::vector<unsigned char> bytes(size);
  if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) return {};
  const unsigned char date[12] = {0x07, 0xe8, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};  // 2024-01-01
  // Header bytes 24 to 35 are the ICC creation date field; the size test keeps the copy inside the
  // buffer.
  if (bytes.size() >= 36) std::memcpy(bytes.data() + 24, date, sizeof date);
  return bytes;
}

void Describe(cmsHPROFILE profile, const char* description) {
  for (const auto& [tag, words] : {std::pair(cmsSigProfileDescriptionTag, description),
                                   std::pair(cmsSigCopyrightTag, "No copyright, use freely")}) {
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", words);
    cmsWriteTag(profile, tag, text);
    cmsMLUfree(text);
  }
}

// Encoded values looked up in steps of the square root of the linear value:
// fine in the darks, where power curves are steep.
constexpr int kEncodeSteps = 16384;

class MatrixOutput : public OutputColour {
 public:
  // m_ = inverse(output colorants) × working colorants takes working RGB through D50 XYZ into the
  // output's RGB. Each channel's curve is inverted on 4096 samples and tabulated at kEncodeSteps +
  // 1 points. Entry i holds the encoded value of the linear value (i / 16384)², clamped to 0..1,
  // and a missing or non-invertible curve throws.
  MatrixOutput(cmsHPROFILE profile, const Mat3& colorants) {
    Mat3 inverse{};
    Invert(colorants, inverse);
    m_ = Multiply(inverse, WorkingColorants());
    const cmsTagSignature tags[] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (int k = 0; k < 3; ++k) {
      const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(profile, tags[k]));
      const Curve reversed(curve ? cmsReverseToneCurveEx(4096, curve) : nullptr);
      if (!reversed) throw std::runtime_error("the profile's tone curves cannot be inverted");
      tables_[k].resize(kEncodeSteps + 1);
      for (int i = 0; i <= kEncodeSteps; ++i) {
        const float t = float(i) / kEncodeSteps;
        tables_[k][size_t(i)] = std::clamp(cmsEvalToneCurveFloat(reversed.get(), t * t), 0.0f, 1.0f);
      }
    }
  }
  void FromWorking(float* rgb, int width, bool encode) const override {
    for (int x = 0; x < width; ++x, rgb += 3) {
      const float r = rgb[0], g = rgb[1], b = rgb[2];
      for (int i = 0; i < 3; ++i) {
        float v = float(m_[3 * i] * r + m_[3 * i + 1] * g + m_[3 * i + 2] * b);
        if (encode) {
          // The square root picks the step: linear 0.25 gives at = 8192, so j = 8192 and f = 0.
          // NaN becomes 0 and values outside 0..1 are clamped first. j stops at 16383, so linear 1
          // gives f = 1 and reads entry 16384.
          const float at = std::sqrt(std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f)) * kEncodeSteps;
          const int j = std::min(int(at), kEncodeSteps - 1);
          const float f = at - j;
          v = tables_[i][size_t(j)] * (1 - f) + tables_[i][size_t(j) + 1] * f;
        }
        // Without encode, the matrixed values stay linear and unclamped.
        rgb[i] = v;
      }
    }
  }

 protected:
  Mat3 m_{};
  std::array<std::vector<float>, 3> tables_;
};

// A named space: our own matrix-shaper profile of it.
class NamedOutput : public MatrixOutput {
 public:
  // Delegates so that the profile is built once, read for colorants and tone curves by
  // MatrixOutput, and then saved as the ICC bytes.
  NamedOutput(const std::array<float, 8>& c, const cmsFloat64Number curve[5], const char* description, bool srgb)
      : NamedOutput(Build(c, curve, description), c, srgb) {}

 private:
  NamedOutput(Profile profile, const std::array<float, 8>& c, bool srgb)
      : MatrixOutput(profile.get(), ColorantsOf(profile.get())) {
    icc_ = Saved(profile.get());
    chromaticities_ = c;
    srgb_ = srgb;
  }
  static Mat3 ColorantsOf(cmsHPROFILE profile) {
    Mat3 m{};
    Colorants(profile, m);
    return m;
  }
  static Profile Build(const std::array<float, 8>& c, const cmsFloat64Number params[5], const char* description) {
    // Parametric type 4: Y = (aX + b)^g for X at or above d, and cX below it, with params {g, a,
    // b, c, d}.
    const Curve curve(cmsBuildParametricToneCurve(nullptr, 4, params));
    Profile profile(MakeRgbProfile(c, curve.get()));
    cmsSetProfileVersion(profile.get(), 2.1);  // read by every colour-managed program
    cmsSetDeviceClass(profile.get(), cmsSigDisplayClass);
    Describe(profile.get(), description);
    return profile;
  }
};

// An RGB profile with tables: linear values go through the colour engine.
class EngineOutput : public OutputColour {
 public:
  // Builds a transform from linear Rec.709 into the profile; if the engine cannot build one, the
  // constructor throws.
  EngineOutput(cmsHPROFILE profile, std::vector<unsigned char> bytes) {
    const Profile working(MakeWorkingProfile());
    transform_.reset(cmsCreateTransform(working.get(), TYPE_RGB_FLT, profile, TYPE_RGB_FLT,
                                        INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE));
    if (!transform_) throw std::runtime_error("the colour engine cannot convert into this profile");
    icc_ = std::move(bytes);
    linear_ = false;
  }
  void FromWorking(float* rgb, int width, bool) const override {
    // NaN becomes 0, and values are clamped to 0..1 before and after the in-place transform. The
    // encode flag is ignored, so output is always encoded (linear_ is false).
    for (float* v = rgb; v < rgb + size_t(width) * 3; ++v) *v = std::isnan(*v) ? 0.0f : std::clamp(*v, 0.0f, 1.0f);
    cmsDoTransform(transform_.get(), rgb, rgb, cmsUInt32Number(width));
    for (float* v = rgb; v < rgb + size_t(width) * 3; ++v) *v = std::clamp(*v, 0.0f, 1.0f);
  }

 private:
  Transform transform_;
};

// Parametric curve type 4: the sRGB curve and the Rec.709 one.
constexpr cmsFloat64Number kSrgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
constexpr cmsFloat64Number kRec709Curve[5] = {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081};
// With a = 1 and b, c and d at 0, type 4 reduces to the pure power X^(563/256).
constexpr cmsFloat64Number kAdobeCurve[5] = {563.0 / 256.0, 1, 0, 0, 0};

// Null-terminated so that KnownNames callers can stop at the end.
const char* const kNames[] = {"srgb", "adobergb", "displayp3", "rec2020", nullptr};

std::shared_ptr<const OutputColour> FromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The message carries errno's text from the failed open.
  if (!in)
    throw std::runtime_error("'" + path + "' is neither srgb, adobergb, displayp3, rec2020 nor a readable ICC file (" +
                             ErrorText(errno) + ")");
  std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const Profile profile(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
  if (!profile) throw std::runtime_error(path + " is not an ICC profile");
  if (cmsGetColorSpace(profile.get()) != cmsSigRgbData)
    throw std::runtime_error(path + " is not an RGB profile; outputs are RGB");
  Mat3 colorants{};
  // Profiles with tables, profiles that are not matrix-shapers, and profiles whose colorants
  // cannot be read go to the engine. The rest use MatrixOutput and keep the file's own bytes.
  if (HasLut(profile.get()) || !cmsIsMatrixShaper(profile.get()) || !Colorants(profile.get(), colorants))
    return std::make_shared<EngineOutput>(profile.get(), std::move(bytes));

  struct FileOutput : MatrixOutput {
    FileOutput(cmsHPROFILE p, const Mat3& colorants, std::vector<unsigned char> icc) : MatrixOutput(p, colorants) {
      icc_ = std::move(icc);
      // The primaries seen from D65, as linear float files state them.
      const Mat3 xyz = Multiply(Bradford(WhiteXyz(0.3457, 0.3585), WhiteXyz(kRec709[6], kRec709[7])), colorants);
      for (int j = 0; j < 3; ++j) {
        const double sum = xyz[j] + xyz[3 + j] + xyz[6 + j];
        chromaticities_[2 * j] = float(xyz[j] / sum), chromaticities_[2 * j + 1] = float(xyz[3 + j] / sum);
      }
      chromaticities_[6] = kRec709[6], chromaticities_[7] = kRec709[7];
    }
  };
  return std::make_shared<FileOutput>(profile.get(), colorants, std::move(bytes));
}

}  // namespace

const char* const* OutputColour::KnownNames() { return kNames; }

const std::shared_ptr<const OutputColour>& SrgbOutput() {
  // Built once and shared by every caller.
  static const std::shared_ptr<const OutputColour> srgb =
      std::make_shared<NamedOutput>(kRec709, kSrgbCurve, "sRGB", true);
  return srgb;
}

std::shared_ptr<const OutputColour> OutputColour::Named(const std::string& nameOrFile) {
  // Names match in any case; anything else is opened as a path with its original spelling.
  const std::string name = Lower(nameOrFile);
  if (name == "srgb") return SrgbOutput();
  if (name == "adobergb")
    return std::make_shared<NamedOutput>(
        std::array<float, 8>{0.64f, 0.33f, 0.21f, 0.71f, 0.15f, 0.06f, 0.3127f, 0.3290f}, kAdobeCurve,
        "Adobe RGB (1998) compatible", false);
  if (name == "displayp3")
    return std::make_shared<NamedOutput>(
        std::array<float, 8>{0.680f, 0.320f, 0.265f, 0.690f, 0.150f, 0.060f, 0.3127f, 0.3290f}, kSrgbCurve,
        "Display P3", false);
  if (name == "rec2020")
    return std::make_shared<NamedOutput>(
        std::array<float, 8>{0.708f, 0.292f, 0.170f, 0.797f, 0.131f, 0.046f, 0.3127f, 0.3290f}, kRec709Curve,
        "Rec.2020", false);
  return FromFile(nameOrFile);
}

}  // namespace orvhost
