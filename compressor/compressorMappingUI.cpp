/*
 * Builds the Compressor panel: a Compression slider, a foldable Contrast section with Frequency
 * and Luminance curve tabs, a foldable Smoothing section with one curve, and three hidden integer
 * sliders, all stacked in one Fl_Pack. ConnectSignals routes each widget change to paramsChanged,
 * and Border and Radius also to geometryChanged. Parameters() gathers the widgets into
 * CompressorParameters, an overview run in ApplyOperator snapshots that into `applied`, and later
 * runs reuse it. The Contrast and Smoothing sliders remember their last value so each move shifts
 * their curve by the difference, so SetParameters and Reset must keep previousContrast and
 * previousSmoothing in step with the sliders.
 */
#include "compressor/compressorMappingUI.h"

#include <FL/Fl_Box.H>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <tuple>

#include "compressor/CompressorOperator.h"
#include "image/Log2.h"
#include "platform/i18n.h"

namespace {

constexpr int kColumnX = 45;
constexpr int kColumnWidth = 295;
constexpr int kCurveWidth = 275;
constexpr int kCurveHeight = 180;
constexpr int kIconSize = 20;
// Space between the two end icons: 20 + 210 + 20 gives a 250-pixel row under a 275-pixel curve.
constexpr int kIconGap = 210;
constexpr int kLinkageHeight = 20;
constexpr int kTabHeight = 20;

// Hidden sliders keep 14-point input text and are hidden only after their value is set, so they
// still hold a value for Parameters().
void Configure(Orv_Input_Slider* slider, double low, double high, double step, double value, const char* tip,
               bool shown) {
  slider->Configure(low, high, step, tip);
  if (shown) slider->labelsize(12);
  slider->fInput->textsize(shown ? 12 : 14);
  slider->value(value);
  if (!shown) slider->hide();
}

// The sections start folded, their arrows pointing right.
void ShowAsSectionArrow(OrvCollapseButton* button) {
  button->box(FL_DOWN_BOX);
  button->labeltype(FL_NORMAL_LABEL);
  // The arrow on the button itself, where a click toggles it.
  button->align(FL_ALIGN_CENTER);
  button->labelsize(10);
  // Value 1 is the folded state that Parameters() reads as contrastCollapsed or
  // smoothingCollapsed.
  button->value(1);
  button->label("@>");
}

// Opens a group for one slider row; each caller closes it with Fl_Group::current()->end().
Fl_Group* BeginRow(int y) { return OrvMappingBase::BeginSliderRow(kColumnX, y, kColumnWidth); }

// Every curve editor has the same size and look; only the y range differs: -5..10 for frequency,
// -4..0 for luminance, 0..10 for smoothing.
OrvCurves* MakeCurve(int x, int y, double y1, double y2) {
  auto* curve = new OrvCurves(x, y, kCurveWidth, kCurveHeight);
  curve->box(FL_DOWN_BOX);
  curve->color(51);
  curve->selection_color(49);
  curve->SetInsets(5, 20, 5, 5);
  curve->SetCurveYRange(y1, y2);
  return curve;
}

// 20 × 20 grey icons: stripes of the given period (0: plain) at the given level.
std::unique_ptr<Fl_RGB_Image> MakeIcon(int period, unsigned char level) {
  // One grey byte per pixel, matching the depth 1 passed to Fl_RGB_Image below.
  auto* bits = new uchar[kIconSize * kIconSize];
  for (int y = 0; y < kIconSize; ++y)
    for (int x = 0; x < kIconSize; ++x) {
      const bool border = x == 0 || y == 0 || x == kIconSize - 1 || y == kIconSize - 1;
      // With period 8, columns 0–7 and 16–19 are dark and 8–15 take `level`; with period 2 the
      // stripes alternate every two columns; the border test overrides both.
      const bool dark = period > 0 && (x / period) % 2 == 0;
      bits[y * kIconSize + x] = border ? 96 : dark ? 40 : level;
    }
  auto image = std::make_unique<Fl_RGB_Image>(bits, kIconSize, kIconSize, 1);
  // Makes the image free `bits` when it is destroyed; the icons vector owns the images for the
  // panel's lifetime.
  image->alloc_array = 1;
  return image;
}

}  // namespace

compressorMappingUI::compressorMappingUI(int x, int y, int w, int h, const char* label)
    : OrvMappingBase(x, y, w, h, label) {
  // The order is used by index below: 0 and 1 frame the frequency and smoothing curves, 2 and 3
  // the luminance curve.
  icons.push_back(MakeIcon(8, 200));  // coarse structure: low frequencies
  icons.push_back(MakeIcon(2, 200));  // fine structure: high frequencies
  icons.push_back(MakeIcon(0, 40));   // dark
  icons.push_back(MakeIcon(0, 235));  // bright

  const OperatorPage frame =
      BeginOperatorPage(430, _("Resets all Compressor mapping parameters to their default values."), 40, kAreaTop, 480);
  defaultsButton = frame.defaults;
  parameterArea = frame.area;
  // Fl_Pack stacks its children vertically, so the y values given to the sections below are only
  // starting places; folding a section moves everything under it.
  auto* toneMapping = new Fl_Pack(kColumnX, 75, kColumnWidth, 373, _("Tonemapping"));
  toneMapping->labelsize(14);
  toneMapping->align(FL_ALIGN_TOP_LEFT);

  BeginRow(110);
  compressionControl = new Orv_Input_Slider(68, 110, 170, 20, _("Compression "));
  Configure(compressionControl, 0.0, 10.0, 0.1, 5.0,
            _("Regulates the strength of gradient compression. Particularly affects local contrast."), true);
  Fl_Group::current()->end();

  // Each section has its own pack so removing its curves shrinks the section and the column closes
  // up.
  contrastSection = new Fl_Pack(kColumnX, 130, kColumnWidth, 20);
  BeginRow(130);
  contrastCollapse = new OrvCollapseButton(70, 130, 20, 20, "@>");
  ShowAsSectionArrow(contrastCollapse);
  contrastControl = new Orv_Input_Slider(90, 130, 150, 20, _("Contrast "));
  Configure(contrastControl, orv::CompressorParameters::kContrastMin, orv::CompressorParameters::kContrastMax, 0.1, 2.0,
            _("Substantially affects the contrast of the image. Low values result in smooth transitions - the image "
              "will look blurred. High values yield strong local contrasts - the image will look sharp."),
            true);
  Fl_Group::current()->end();
  // 180 + 20 + 20 = 220 pixels per page: curve, icon row, linkage strip; the tabs add a 20-pixel
  // tab row on top.
  const int pageHeight = kCurveHeight + kIconSize + kLinkageHeight;
  contrastTabs = new Fl_Tabs(70, 150, kCurveWidth, kTabHeight + pageHeight);
  const int pageY = 150 + kTabHeight;
  frequencyPage = new Fl_Group(70, pageY, kCurveWidth, pageHeight, _("Frequency"));
  frequencyCurve = MakeCurve(70, pageY, -5.0, 10.0);
  AddEndIcons(70, pageY + kCurveHeight, icons[0].get(), icons[1].get());
  frequencyLinkage = new OrvCurvePointLinkage(70, pageY + kCurveHeight + kIconSize, kCurveWidth, kLinkageHeight);
  frequencyPage->end();
  luminancePage = new Fl_Group(70, pageY, kCurveWidth, pageHeight, _("Luminance"));
  luminanceCurve = MakeCurve(70, pageY, -4.0, 0.0);
  AddEndIcons(70, pageY + kCurveHeight, icons[2].get(), icons[3].get());
  luminanceLinkage = new OrvCurvePointLinkage(70, pageY + kCurveHeight + kIconSize, kCurveWidth, kLinkageHeight);
  luminancePage->end();
  // Fl_Tabs shows one child at a time; Frequency is the page visible at first.
  luminancePage->hide();
  contrastTabs->end();
  contrastSection->end();

  smoothingSection = new Fl_Pack(kColumnX, 150, kColumnWidth, 20);
  BeginRow(150);
  smoothingCollapse = new OrvCollapseButton(68, 150, 20, 20, "@>");
  ShowAsSectionArrow(smoothingCollapse);
  smoothingControl = new Orv_Input_Slider(88, 150, 100, 20, _("Smoothing"));
  Configure(smoothingControl, orv::CompressorParameters::kSmoothingMin, orv::CompressorParameters::kSmoothingMax, 1.0,
            5.0,
            _("Regulates the definition of image details. Low values yield less defined details, especially low "
              "frequency parts are less defined. High values result in well defined image details."),
            true);
  Fl_Group::current()->end();
  // Unlike the contrast curves, the smoothing curve has no tabs, so this plain group is what
  // folding removes and restores.
  smoothingGroup = new Fl_Group(70, 170, kCurveWidth, pageHeight);
  smoothingCurve = MakeCurve(70, 170, 0.0, 10.0);
  AddEndIcons(70, 170 + kCurveHeight, icons[0].get(), icons[1].get());
  smoothingLinkage = new OrvCurvePointLinkage(70, 170 + kCurveHeight + kIconSize, kCurveWidth, kLinkageHeight);
  smoothingGroup->end();
  smoothingSection->end();

  // Hidden: the result does not depend on them; Border and Radius only report geometry changes.
  vCyclesControl = new Orv_Input_Slider(69, 170, 140, 20, "VCycles");
  Configure(vCyclesControl, 1.0, 10.0, 1.0, 1.0, nullptr, false);
  borderControl = new Orv_Input_Slider(68, 190, 140, 20, "Border");
  Configure(borderControl, 0.0, 15.0, 1.0, 10.0, nullptr, false);
  radiusControl = new Orv_Input_Slider(68, 210, 90, 20, "Radius");
  Configure(radiusControl, 1.0, 5.0, 1.0, 1.0, nullptr, false);
  // Closes the pack that holds the Compression row, both sections and the hidden sliders.
  toneMapping->end();

  EndOperatorPage(frame, 411, 424);

  // Signals are connected before Reset, which folds both sections: that removes the curve groups
  // from their packs, so they must already be built and parented.
  ConnectSignals();
  Reset();
}

compressorMappingUI::~compressorMappingUI() {
  // A collapsed section's curves are outside the widget tree and not deleted with it.
  if (!contrastTabs->parent()) delete contrastTabs;
  if (!smoothingGroup->parent()) delete smoothingGroup;
}

// The row is fixed-size (no resizable child), so the icons keep their 20 × 20 size when the page
// is resized.
void compressorMappingUI::AddEndIcons(int x, int y, const Fl_RGB_Image* left, const Fl_RGB_Image* right) {
  auto* row = new Fl_Group(x, y, kIconSize + kIconGap + kIconSize, kIconSize);
  row->resizable(nullptr);
  auto* first = new Fl_Box(x, y, kIconSize, kIconSize);
  // Fl_Box::image takes a non-const pointer; the images stay owned by the icons vector.
  first->image(const_cast<Fl_RGB_Image*>(left));
  auto* last = new Fl_Box(x + kIconSize + kIconGap, y, kIconSize, kIconSize);
  last->image(const_cast<Fl_RGB_Image*>(right));
  row->end();
}

void compressorMappingUI::ConnectSignals() {
  // Reset itself emits nothing, so the defaults button emits once after it.
  ConnectDefaults(defaultsButton, [this] {
    Reset();
    paramsChanged.emit();
  });
  compressionControl->valueChanged.connect(sigc::mem_fun(*this, &compressorMappingUI::SetCompression));
  // A nonzero button value means folded, matching Parameters().
  contrastCollapse->toggled.connect([this](int value) {
    SetContrastCollapsed(value != 0);
    paramsChanged.emit();
  });
  contrastControl->valueChanged.connect(sigc::mem_fun(*this, &compressorMappingUI::SetContrast));
  // Curves report only on pointReleased.
  for (OrvCurves* curve : {frequencyCurve, luminanceCurve, smoothingCurve})
    curve->pointReleased.connect([this] { paramsChanged.emit(); });
  smoothingCollapse->toggled.connect([this](int value) {
    SetSmoothingCollapsed(value != 0);
    paramsChanged.emit();
  });
  smoothingControl->valueChanged.connect(sigc::mem_fun(*this, &compressorMappingUI::SetSmoothing));
  // Each linkage strip is paired with the curve it drives; a linkage change is copied into the
  // curve before paramsChanged is emitted.
  const std::pair<OrvCurvePointLinkage*, OrvCurves*> linkages[] = {
      {frequencyLinkage, frequencyCurve}, {luminanceLinkage, luminanceCurve}, {smoothingLinkage, smoothingCurve}};
  for (const auto& [linkage, curve] : linkages)
    linkage->linkageChanged.connect([this, linkage = linkage, curve = curve] {
      curve->SetLinkage(linkage->GetLinkage());
      paramsChanged.emit();
    });
  vCyclesControl->valueChanged.connect([this](double value) {
    vCyclesControl->value(value);
    paramsChanged.emit();
  });
  // Border and Radius emit geometryChanged before paramsChanged.
  for (Orv_Input_Slider* control : {radiusControl, borderControl})
    control->valueChanged.connect([this, control](double value) {
      control->value(value);
      geometryChanged.emit();
      paramsChanged.emit();
    });
}

void compressorMappingUI::ApplyOperator(vigra::BasicImage<float>& output, const std::vector<OrvLevelImage>& levels,
                                        bool overview) {
  // Only an overview run refreshes `applied` from the widgets; other runs use the last snapshot.
  if (overview) applied = Parameters();
  orv::ApplyCompressor(output, levels, applied, statistics, tables, overview);
  if (overview) UpdateHistogram(output);
}

bool compressorMappingUI::AppliedIsShown() const {
  // Compared in the form they are stored in, which holds every value the operator reads.
  nlohmann::ordered_json shown, used;
  // Both forms get the same post-processing, so only the compressor parameters can make them
  // differ.
  const orv::PostProcessingParameters post = PostProcessing();
  orv::WriteCompressor(shown, Parameters(), post);
  orv::WriteCompressor(used, applied, post);
  return shown == used;
}

void compressorMappingUI::resize(int x, int y, int w, int h) { ResizeCentred(x, y, w, h, parameterArea); }

void compressorMappingUI::SetStatistics(const orv::SourceStatistics& value) {
  // logAverage is copied apart from the range; the range also frames the luminance curve.
  SetSourceRange(value.minimum, value.maximum);
  statistics.logAverage = value.logAverage;
}

void compressorMappingUI::SetSourceRange(double minimum, double maximum) {
  statistics.minimum = minimum;
  statistics.maximum = maximum;
  // The luminance x range changes only for a positive minimum, a larger finite maximum; otherwise
  // the previous range stays. For 0.25 and 16 the curve spans -2 to 4 stops.
  if (minimum > 0.0 && maximum > minimum && std::isfinite(maximum))
    luminanceCurve->SetCurveXRange(orv::Stops(minimum), orv::Stops(maximum));
}

void compressorMappingUI::SetCompression(double v) {
  compressionControl->value(v);
  // paramsChanged follows only when the control reports changed().
  if (compressionControl->changed()) paramsChanged.emit();
}

void compressorMappingUI::ShiftCurve(OrvCurves* curve, double d, const Orv_Input_Slider* limits) {
  orv::Curve value = curve->GetCurve();
  // The clamp uses the inner slider's own minimum and maximum.
  value.ShiftY(d, limits->fSlider->minimum(), limits->fSlider->maximum());
  curve->SetPoints(value.points);
}

void compressorMappingUI::SetContrast(double v) {
  contrastControl->value(v);
  // Moving from 2.0 to 2.5 gives d = 0.5, so every frequency point rises by 0.5 within the
  // contrast limits; previousContrast must be updated here or the next move would shift by the
  // wrong amount.
  const double d = v - previousContrast;
  previousContrast = v;
  ShiftCurve(frequencyCurve, d, contrastControl);
  if (contrastControl->changed()) paramsChanged.emit();
}

void compressorMappingUI::SetSmoothing(double v) {
  smoothingControl->value(v);
  const double d = v - previousSmoothing;
  previousSmoothing = v;
  // Same scheme as SetContrast, with the smoothing curve and limits.
  ShiftCurve(smoothingCurve, d, smoothingControl);
  if (smoothingControl->changed()) paramsChanged.emit();
}

void compressorMappingUI::SetSectionCollapsed(OrvCollapseButton* button, Fl_Pack* section, Fl_Group* curves,
                                              bool collapsed) {
  button->value(collapsed ? 1 : 0);
  // The button's value is set before its label is toggled.
  button->ToggleLabel();
  if (collapsed) {
    // Removing the folded curves lets the pack shrink; the group then has no parent, which the
    // destructor checks to delete it itself.
    if (curves->parent() == section) section->remove(curves);
    curves->hide();
  } else {
    // Unfolding appends the curves to the end of the section pack, under the slider row.
    if (!curves->parent()) section->add(curves);
    curves->show();
  }
  // Resizing the area to its own geometry re-lays out the packs so the column takes the section's
  // new height.
  parameterArea->resize(parameterArea->x(), parameterArea->y(), parameterArea->w(), parameterArea->h());
  parameterArea->redraw();
}

void compressorMappingUI::SetContrastCollapsed(bool collapsed) {
  SetSectionCollapsed(contrastCollapse, contrastSection, contrastTabs, collapsed);
}

void compressorMappingUI::SetSmoothingCollapsed(bool collapsed) {
  SetSectionCollapsed(smoothingCollapse, smoothingSection, smoothingGroup, collapsed);
}

void compressorMappingUI::SelectContrastPage(orv::ContrastPage page) {
  // Any page other than Luminance selects Frequency.
  contrastTabs->value(page == orv::ContrastPage::Luminance ? luminancePage : frequencyPage);
}

orv::ContrastPage compressorMappingUI::ContrastPage() const {
  return contrastTabs->value() == luminancePage ? orv::ContrastPage::Luminance : orv::ContrastPage::Frequency;
}

orv::CompressorParameters compressorMappingUI::Parameters() const {
  orv::CompressorParameters p;
  p.compression = compressionControl->value();
  p.contrast = contrastControl->value();
  p.smoothing = smoothingControl->value();
  p.contrastCollapsed = contrastCollapse->value() != 0;
  p.smoothingCollapsed = smoothingCollapse->value() != 0;
  p.contrastPage = ContrastPage();
  p.frequencyCurve = frequencyCurve->GetCurve();
  // The luminance curve is stored as intensityCurve.
  p.intensityCurve = luminanceCurve->GetCurve();
  p.smoothingCurve = smoothingCurve->GetCurve();
  // The hidden sliders' values are truncated to integers.
  p.vCycles = static_cast<int>(vCyclesControl->value());
  p.border = static_cast<int>(borderControl->value());
  p.radius = static_cast<int>(radiusControl->value());
  return p;
}

void compressorMappingUI::SetParameters(const orv::CompressorParameters& p) {
  compressionControl->value(p.compression);
  // A section goes through SetContrastCollapsed only when its state differs, since that call also
  // toggles the label and re-lays out the panel.
  if (p.contrastCollapsed != (contrastCollapse->value() != 0)) SetContrastCollapsed(p.contrastCollapsed);
  if (p.contrastPage != ContrastPage()) SelectContrastPage(p.contrastPage);
  // The slider is set directly, not through SetContrast, so the loaded curve is not shifted;
  // previousContrast is synced so the next slider move shifts from the loaded value.
  contrastControl->value(p.contrast);
  previousContrast = p.contrast;
  if (p.smoothingCollapsed != (smoothingCollapse->value() != 0)) SetSmoothingCollapsed(p.smoothingCollapsed);
  smoothingControl->value(p.smoothing);
  previousSmoothing = p.smoothing;
  const std::tuple<OrvCurves*, OrvCurvePointLinkage*, const orv::Curve*> curves[] = {
      {frequencyCurve, frequencyLinkage, &p.frequencyCurve},
      {luminanceCurve, luminanceLinkage, &p.intensityCurve},
      {smoothingCurve, smoothingLinkage, &p.smoothingCurve}};
  for (const auto& [editor, linkage, curve] : curves) {
    editor->SetCurvePoints(*curve);
    // A linkage strip is updated only when its linkage differs from the loaded curve's.
    if (linkage->GetLinkage() != curve->linkage) linkage->SetLinkage(curve->linkage);
  }
  vCyclesControl->value(p.vCycles);
  borderControl->value(p.border);
  radiusControl->value(p.radius);
}

void compressorMappingUI::ResetCurve(OrvCurves* curve, OrvCurvePointLinkage* linkage, double y1, double y2,
                                     double endY) {
  // Starts from preset 1, then pins both end points at endY: frequency ends at 2.0 and smoothing
  // at 5.0, the sliders' defaults; luminance at 0.0.
  curve->SetPreset(1);
  curve->SetCurveYRange(y1, y2);
  std::vector<orv::Curve::Point> points = curve->GetCurve().points;
  // A preset with no points is left as it is.
  if (!points.empty()) {
    points.front().y = endY;
    points.back().y = endY;
    curve->SetPoints(points);
  }
  // The linkage strip copies the curve's linkage so both agree after a reset.
  linkage->SetLinkage(curve->GetLinkage());
}

void compressorMappingUI::Reset() {
  compressionControl->value(5.0);
  // Frequency is selected before folding, so the shown page is the default.
  SelectContrastPage(orv::ContrastPage::Frequency);
  SetContrastCollapsed(true);
  ResetCurve(frequencyCurve, frequencyLinkage, -5.0, 10.0, 2.0);
  // As in SetParameters, the slider is set directly so the curve just reset is not shifted again.
  contrastControl->value(2.0);
  previousContrast = 2.0;
  ResetCurve(luminanceCurve, luminanceLinkage, -4.0, 0.0, 0.0);
  SetSmoothingCollapsed(true);
  ResetCurve(smoothingCurve, smoothingLinkage, 0.0, 10.0, 5.0);
  smoothingControl->value(5.0);
  previousSmoothing = 5.0;
  ResetPostProcessing();
}

void compressorMappingUI::Load(const nlohmann::ordered_json& document) {
  // Starts from the current widgets, so members ReadCompressor does not find keep their present
  // values.
  orv::CompressorParameters parameters = Parameters();
  orv::PostProcessingParameters post = PostProcessing();
  orv::ReadCompressor(document, parameters, post);
  SetParameters(parameters);
  SetPostProcessing(post);
}

void compressorMappingUI::Save(nlohmann::ordered_json& document) const {
  orv::WriteCompressor(document, Parameters(), PostProcessing());
}
