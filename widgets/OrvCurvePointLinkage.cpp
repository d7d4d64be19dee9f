/*
 * Maps between the radio pair's choice index and orv::Curve linkage: choice 1 is kStraight and any
 * other choice kSpline, while SetLinkage passes -1 for a value that is neither. User switches
 * reach linkageChanged through fSwitched.
 */
#include "widgets/OrvCurvePointLinkage.h"

#include "image/Curve.h"
#include "platform/i18n.h"

OrvCurvePointLinkage::OrvCurvePointLinkage(int x, int y, int w, int h)
    : OrvRadioPair(x, y, w, h, _("Curve point linkage:"), _("Spline"), _("Line")) {
  fSwitched.connect(linkageChanged.make_slot());
}

OrvCurvePointLinkage::~OrvCurvePointLinkage() = default;

int OrvCurvePointLinkage::GetLinkage() const { return Choice() == 1 ? orv::Curve::kStraight : orv::Curve::kSpline; }

void OrvCurvePointLinkage::SetLinkage(int linkage) {
  Choose(linkage == orv::Curve::kSpline ? 0 : linkage == orv::Curve::kStraight ? 1 : -1);
}
