/*
 * Keeps each slider value and its curve in step, and moves the parameters to and from the settings
 * document. Each slider setter shifts its curve by the change from the old value before it stores
 * the new value. Reading applies each slider through its setter before it reads that slider's
 * stored curve, so a curve present in the document replaces the shifted one. Writing erases each
 * curve and the post-processing object before it writes them again.
 */
#include "compressor/CompressorParameters.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "image/Log2.h"

namespace orv {

void CompressorParameters::SetContrast(double v) {
  // The shift uses the old value, so contrast must be updated only after it. For example, going
  // from the default 2 to 5 moves the whole curve up by 3, within the limits passed here.
  frequencyCurve.ShiftY(v - contrast, kContrastMin, kContrastMax);
  contrast = v;
}

void CompressorParameters::SetSmoothing(double v) {
  smoothingCurve.ShiftY(v - smoothing, kSmoothingMin, kSmoothingMax);
  smoothing = v;
}

void CompressorParameters::SetLuminanceRange(double smallest, double largest) {
  // The negated comparisons also make NaN in either bound return early, which leaves the previous
  // x range in place.
  if (!(smallest > 0.0) || !(largest > smallest) || !std::isfinite(largest)) return;
  intensityCurve.SetXRange(Stops(smallest), Stops(largest));
}

void ReadCompressor(const SettingsObject& document, CompressorParameters& p, PostProcessingParameters& post) {
  const SettingsObject* compressor = ObjectMember(document, "Compressor");
  if (!compressor) return;
  if (const SettingsObject* toneMapping = ObjectMember(*compressor, "ToneMapping")) {
    const SettingsObject& t = *toneMapping;
    // Compression has no curve and no setter, so it is assigned directly; an absent value counts
    // as 0.
    p.compression = RealMemberIn(t, "Compression", 0.0, 10.0).value_or(0.0);
    // The collapse state and page are read only when ContrastExpand is present; any other
    // ContrastActive string keeps the current page.
    if (const auto expand = IntegerMember(t, "ContrastExpand")) {
      p.contrastCollapsed = *expand != 0;
      const std::string active = StringMember(t, "ContrastActive").value_or("");
      if (active == "Frequency") p.contrastPage = ContrastPage::Frequency;
      if (active == "Luminance") p.contrastPage = ContrastPage::Luminance;
    }
    // A missing Contrast sets 0 and shifts the curve by minus the current value (−2 from the
    // default). A ContrastFrequencyCurve read next overrides that shift.
    p.SetContrast(RealMemberIn(t, "Contrast", p.kContrastMin, p.kContrastMax).value_or(0.0));
    ReadCurvePoints(t, "ContrastFrequencyCurve", p.frequencyCurve);
    if (const auto linkage = IntegerMember(t, "ContrastFrequencyCurvePL")) p.frequencyCurve.linkage = int(*linkage);
    ReadCurvePoints(t, "ContrastIntensityCurve", p.intensityCurve);
    if (const auto linkage = IntegerMember(t, "ContrastIntensityCurvePL")) p.intensityCurve.linkage = int(*linkage);
    if (const auto expand = IntegerMember(t, "SmoothingExpand")) p.smoothingCollapsed = *expand != 0;
    p.SetSmoothing(RealMemberIn(t, "Smoothing", p.kSmoothingMin, p.kSmoothingMax).value_or(0.0));
    ReadCurvePoints(t, "SmoothingCurve", p.smoothingCurve);
    if (const auto linkage = IntegerMember(t, "SmoothingCurvePL")) p.smoothingCurve.linkage = int(*linkage);
  }
  // Read even when ToneMapping is absent.
  ReadPostProcessing(*compressor, "PostProcessing", post);
}

void WriteCompressor(SettingsObject& document, const CompressorParameters& p, const PostProcessingParameters& post) {
  SettingsObject& compressor = document["Compressor"];
  // A non-object member is replaced so the keyed writes below have an object to go into.
  if (!compressor.is_object()) compressor = SettingsObject::object();
  SettingsObject& t = compressor["ToneMapping"];
  if (!t.is_object()) t = SettingsObject::object();
  AppendMember(t, "Compression", p.compression);
  AppendMember(t, "Contrast", p.contrast);
  AppendMember(t, "ContrastExpand", p.contrastCollapsed ? 1 : 0);
  AppendMember(t, "ContrastActive", p.contrastPage == ContrastPage::Luminance ? "Luminance" : "Frequency");
  // Removing the old curve first leaves only the points written now under this name.
  t.erase("ContrastFrequencyCurve");
  WriteCurvePoints(t, "ContrastFrequencyCurve", p.frequencyCurve);
  AppendMember(t, "ContrastFrequencyCurvePL", p.frequencyCurve.linkage);
  t.erase("ContrastIntensityCurve");
  WriteCurvePoints(t, "ContrastIntensityCurve", p.intensityCurve);
  AppendMember(t, "ContrastIntensityCurvePL", p.intensityCurve.linkage);
  AppendMember(t, "Smoothing", p.smoothing);
  AppendMember(t, "SmoothingExpand", p.smoothingCollapsed ? 1 : 0);
  t.erase("SmoothingCurve");
  WriteCurvePoints(t, "SmoothingCurve", p.smoothingCurve);
  AppendMember(t, "SmoothingCurvePL", p.smoothingCurve.linkage);
  compressor.erase("PostProcessing");
  WritePostProcessing(compressor, post);
}

}  // namespace orv
