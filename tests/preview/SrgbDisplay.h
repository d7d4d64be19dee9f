#pragma once
// A display transform from linear RGB with sRGB primaries to an sRGB screen, made the way the
// run makes its own (16-bit RGB both sides, relative colorimetric, no optimisation).
#include <lcms2.h>

#include <cmath>

#include "mapping/ColourTables.h"

namespace orv::test {

inline orv::DisplayTransform SrgbDisplay() {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve* curves[3] = {linear, linear, linear};
  cmsHPROFILE source = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(linear);
  cmsHPROFILE screen = cmsCreate_sRGBProfile();
  cmsHTRANSFORM transform =
      cmsCreateTransform(source, TYPE_RGB_16, screen, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
  cmsCloseProfile(source);
  cmsCloseProfile(screen);
  return orv::DisplayTransform(transform);
}

/// The sRGB screen byte of a linear fraction, from the sRGB encoding formula.
inline int SrgbByte(double linear) {
  const double e = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return int(e * 65535) >> 8;
}

}  // namespace orv::test
