/*
 * Spline of straight segments on the TSpline base: the knots are copied at construction and Eval
 * hands them to StraightSegmentValue, so there are no coefficients to build.
 */
#include "image/TSpline1.h"

#include "TError.h"
#include "image/Curve.h"

TSpline1::TSpline1(const char* title, const Double_t x[], const Double_t y[], Int_t n)
    : TSpline(title, -1, n > 0 ? x[0] : 0, n > 0 ? x[n - 1] : 0, n > 0 ? n : 0, kFALSE) {
  // With no knots an error is reported and the knot vectors stay empty.
  if (n <= 0) {
    Error("TSpline1::TSpline1", "no knots given");
    return;
  }
  fKnotX.assign(x, x + n);
  fKnotY.assign(y, y + n);
}

TSpline1::~TSpline1() = default;

void TSpline1::BuildCoeff() {}

void TSpline1::GetKnot(Int_t i, Double_t& x, Double_t& y) const {
  if (i < 0 || i >= Int_t(fKnotX.size())) return;
  x = fKnotX[i];
  y = fKnotY[i];
}

Double_t TSpline1::Eval(Double_t x) const {
  return orv::StraightSegmentValue(fKnotX.data(), fKnotY.data(), long(fKnotX.size()), x);
}
