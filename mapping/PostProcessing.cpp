#include "mapping/PostProcessing.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "TH1.h"

namespace orv {
namespace {

constexpr float kWhite = 65535.0f;

// One pixel of the mapping; returns false for a pixel without a colour ratio.
struct PixelMapper {
  const TAxis& axis;
  const double* contents;
  double saturation;
  bool plain;  // saturation exactly 1: multiply, no powers
  float saturationF;
  float lightFloor;

  PixelMapper(const TH1D& table, double s, double floor)
      : axis(*table.GetXaxis()),
        contents(table.GetArray()),
        saturation(s),
        plain(s == 1.0),
        saturationF(static_cast<float>(s)),
        lightFloor(std::max(static_cast<float>(floor), FLT_MIN)) {}

  void Map(float log2, const float* rgb, float* out) const {
    const float c = static_cast<float>(contents[axis.FindBin(log2)]);
    float f = std::exp2(c);
    f = static_cast<float>((f - 0.00390625) / 0.99609375 * 65535.0);
    const float m = static_cast<float>(0.3333 * rgb[0] + 0.3334 * rgb[1] + 0.3333 * rgb[2]);
    // Unlit pixels: black below the floor (and NaN), white beyond any float.
    if (!(m >= lightFloor) || m > FLT_MAX) {
      out[0] = out[1] = out[2] = m > FLT_MAX ? kWhite : 0.0f;
      return;
    }
    for (int k = 0; k < 3; ++k) {
      const float ratio = rgb[k] / m;
      const float x = plain ? rgb[k] * (f / m) : std::pow(ratio, saturationF) * f;
      out[k] = std::min(x, kWhite);
    }
  }
};

}  // namespace

void MapToOutput(const TH1D& curveTable, double saturation, const float* log2, const float* sourceRgb, float* outputRgb,
                 int count, double lightFloor) {
  const PixelMapper mapper(curveTable, saturation, lightFloor);
  for (int i = 0; i < count; ++i, sourceRgb += 3, outputRgb += 3) mapper.Map(log2[i], sourceRgb, outputRgb);
}

void MapToRGBE(const TH1D& curveTable, double saturation, const float* log2, const float* sourceRgb,
               std::array<uint8_t, 4>* output, int count, double lightFloor) {
  const PixelMapper mapper(curveTable, saturation, lightFloor);
  float rgb[3];
  for (int i = 0; i < count; ++i, sourceRgb += 3) {
    mapper.Map(log2[i], sourceRgb, rgb);
    output[i] = PackRGBE(rgb[0], rgb[1], rgb[2]);
  }
}

Curve PostProcessingParameters::DefaultToneCurve(double x1, double x2) {
  // The editor's preset from (0, 0) to (1, 1) mapped onto the frame, then
  // white lowered to 0: the same arithmetic, so the points match exactly.
  constexpr double y1 = -8.0, y2 = 2.0;
  Curve curve = Curve::Flat(x1, x2, y1, y2, y1);
  curve.points = {MapBetween(CurveFrame{}, curve.view, {0.0, 0.0}), MapBetween(CurveFrame{}, curve.view, {1.0, 1.0})};
  curve.points.back().y = 0.0;
  return curve;
}

void ReadPostProcessing(const SettingsObject& operatorObject, const char* member, PostProcessingParameters& p) {
  const SettingsObject* post = ObjectMember(operatorObject, member);
  if (!post) return;
  // Black and white are factors on the data range; far beyond any range a
  // curve can show they would only overflow.
  constexpr double kFactorLimit = 1e6;
  if (const auto black = RealMemberIn(*post, "Black", -kFactorLimit, kFactorLimit)) p.black = *black;
  if (const auto white = RealMemberIn(*post, "White", -kFactorLimit, kFactorLimit)) p.white = *white;
  ReadCurvePoints(*post, "Curve", p.curve);
  if (const auto scaling = IntegerMember(*post, "LeftAxisScaling")) p.axisScaling = static_cast<int>(*scaling);
  if (const auto linkage = IntegerMember(*post, "CurvePL")) p.curve.linkage = static_cast<int>(*linkage);
  // Always written; a document without it keeps the current saturation.
  if (const auto saturation = RealMemberIn(*post, "Saturation", 0.0, 2.0)) p.saturation = *saturation;
}

void WritePostProcessing(SettingsObject& operatorObject, const PostProcessingParameters& p) {
  SettingsObject post = SettingsObject::object();
  post["Black"] = p.black;
  post["White"] = p.white;
  WriteCurvePoints(post, "Curve", p.curve);
  post["LeftAxisScaling"] = p.axisScaling;
  post["CurvePL"] = p.curve.linkage;
  post["Saturation"] = p.saturation;
  operatorObject["PostProcessing"] = std::move(post);
}

std::array<uint8_t, 4> PackRGBE(float r, float g, float b) {
  const float v = std::max({r, g, b});
  if (!(v >= 1e-32f)) return {0, 0, 0, 0};
  int exponent = 0;
  const float mantissa = std::frexp(v, &exponent);
  const float scale = mantissa * 256.0f / v;
  auto quantise = [scale](float x) -> uint8_t {
    const float t = x * scale;
    if (!(t >= 0.0f)) return 1;  // 0 is stored as 1, like every zero mantissa
    if (t > 255.0f) return 255;
    const auto q = static_cast<uint8_t>(t + 0.5f);
    return q == 0 ? 1 : q;
  };
  return {quantise(r), quantise(g), quantise(b), static_cast<uint8_t>((exponent + 128) & 0xff)};
}

std::array<float, 3> UnpackRGBE(const std::array<uint8_t, 4>& pixel) {
  if (pixel[3] == 0) return {0.0f, 0.0f, 0.0f};
  const float f = std::ldexp(1.0f, pixel[3] - 136);
  return {f * pixel[0], f * pixel[1], f * pixel[2]};
}

}  // namespace orv
