/*
 * Builds the post-processing panel that every operator shares: histogram and curve editor stacked
 * in one rectangle, the scaling and linkage choices, the saturation slider and an Auto button. It
 * wires their signals so that a finished curve edit updates the black and white factors and emits
 * mappingChanged. An overview output fed to UpdateHistogram fills the histogram and frames the
 * curve. ShowEndPoints copies the curve's end points into the display range, which
 * RebuildCurveTable spans. Operator pages call BeginOperatorPage, add their sections, then
 * EndOperatorPage, which moves postPack into the page's column.
 */
#include "mapping/OrvMappingBase.h"

#include <FL/Fl_Box.H>

#include <algorithm>

#include "mapping/AutoLevels.h"
#include "mapping/ToneCurve.h"
#include "platform/i18n.h"

OrvMappingBase::OrvMappingBase(int x, int y, int w, int h, const char* label) : Fl_Group(x, y, w, h, label) {
  postPack = new Fl_Pack(68, 255, 292, 235, _("Postprocessing"));
  postPack->labelsize(14);
  postPack->align(FL_ALIGN_TOP_LEFT);
  // A pack with a box of its own paints it over children it has just moved;
  // the panel's background shows through instead.
  postPack->box(FL_NO_BOX);
  // The widgets that follow land in layoutPack because FLTK adds each new widget to the group that
  // is currently open.
  layoutPack = new Fl_Pack(68, 255, 292, 235);
  auto* plotArea = new Fl_Group(70, 260, 275, kPlotHeight);
  histogramDisplay = new Orv_Histogram_Display(70, 260, 275, kPlotHeight);
  histogramDisplay->box(FL_DOWN_BOX);
  histogramDisplay->color(51);
  histogramDisplay->selection_color(49);
  histogramDisplay->SetInsets(10, 20, 20, 20);
  // The editor is created after the histogram in the same rectangle, so it draws over it. Its
  // FL_NO_BOX leaves the histogram visible beneath the curve, and the matching insets keep both
  // plots' axes aligned.
  curveEditor = new OrvCurves(70, 260, 275, kPlotHeight);
  curveEditor->box(FL_NO_BOX);
  curveEditor->selection_color(49);
  curveEditor->SetInsets(10, 20, 20, 20);
  curveEditor->SetCurveYRange(-8.0, 2.0);
  plotArea->end();
  // The two choices are one line each; the pack stacks them under the plots.
  axisScaling = new OrvHistogramAxisScaling(70, 260 + kPlotHeight, 275, kChoiceHeight);
  pointLinkage = new OrvCurvePointLinkage(70, 260 + kPlotHeight + kChoiceHeight, 275, kChoiceHeight);
  // The row is left open, so the slider and the Auto button become its children.
  BeginSliderRow(70, 500, 275);
  saturationControl = new Orv_Input_Slider(75, 500, 150, 20, _("Saturation "));
  saturationControl->align(FL_ALIGN_TOP_LEFT);
  saturationControl->labelsize(12);
  saturationControl->Configure(0.0, 2.0, 0.02, _("Regulates the color saturation."));
  saturationControl->value(1.0);
  // In the free space right of the saturation slider, so nothing moves.
  autoLevelsButton = new Fl_Button(280, 500, 65, 20, _("Auto"));
  autoLevelsButton->labelsize(12);
  autoLevelsButton->tooltip(_("Sets the black point, the white point and the tone curve from the histogram."));
  // The panel travels as the callback's user data and is cast back, since a plain FLTK callback
  // cannot capture.
  autoLevelsButton->callback([](Fl_Widget*, void* self) { static_cast<OrvMappingBase*>(self)->ApplyAutoLevels(); },
                             this);
  // Closes the slider row, which is still the current group. The ends run innermost first, so each
  // group keeps only its own children.
  Fl_Group::current()->end();
  layoutPack->end();
  postPack->end();

  // Hover, press and drag only repaint. The release alone recomputes black and white and announces
  // the mapping, so one drag emits mappingChanged once.
  auto redrawHistogram = [this] { histogramDisplay->redraw(); };
  curveEditor->hoverChanged.connect(redrawHistogram);
  curveEditor->pointPressed.connect(redrawHistogram);
  curveEditor->pointDragged.connect(redrawHistogram);
  curveEditor->pointReleased.connect(redrawHistogram);
  curveEditor->pointReleased.connect([this] {
    UpdateBlackWhite();
    mappingChanged.emit();
  });
  curveEditor->rangeDragged.connect(sigc::mem_fun(*this, &OrvMappingBase::ShowEndPoints));
  axisScaling->scalingChanged.connect([this] {
    // After SetLogY the histogram is handed over again, so the display redraws its bars on the new
    // scale.
    axisScalingValue = axisScaling->GetScaling();
    histogramDisplay->SetLogY(axisScalingValue);
    histogramDisplay->SetHistogram(luminanceHistogram);
    postPack->redraw();
  });
  pointLinkage->linkageChanged.connect([this] {
    curveEditor->SetLinkage(pointLinkage->GetLinkage());
    mappingChanged.emit();
  });
  saturationControl->valueChanged.connect(sigc::mem_fun(*this, &OrvMappingBase::SetSaturation));

  // Needs every widget above to exist, since it writes into all of them.
  ResetPostProcessing();
}

OrvMappingBase::~OrvMappingBase() = default;

void OrvMappingBase::ResetPostProcessing() {
  // A default-constructed parameter set supplies each reset value.
  const orv::PostProcessingParameters defaults;
  blackFactor = defaults.black;
  whiteFactor = defaults.white;
  axisScalingValue = defaults.axisScaling;
  histogramDisplay->SetLogY(axisScalingValue);
  axisScaling->SetScaling(axisScalingValue);
  // The default curve in the frame the curve has now.
  double x1, y1, x2, y2;
  curveEditor->GetCurveRange(x1, y1, x2, y2);
  // The default curve is built for the x range the editor currently frames.
  const orv::Curve curve = orv::PostProcessingParameters::DefaultToneCurve(x1, x2);
  // The preset frames the view and sets the spline; the points follow.
  curveEditor->SetPreset(2);
  curveEditor->SetCurvePoints(curve);
  pointLinkage->SetLinkage(curveEditor->GetLinkage());
  saturationControl->value(defaults.saturation);
}

orv::PostProcessingParameters OrvMappingBase::PostProcessing() const {
  orv::PostProcessingParameters p;
  p.black = blackFactor;
  p.white = whiteFactor;
  p.curve = curveEditor->GetCurve();
  p.axisScaling = axisScalingValue;
  p.saturation = Saturation();
  return p;
}

void OrvMappingBase::SetPostProcessing(const orv::PostProcessingParameters& p) {
  blackFactor = p.black;
  whiteFactor = p.white;
  curveEditor->SetCurvePoints(p.curve);
  // Scaling and linkage are pushed to their widgets only when they differ from what is shown.
  if (p.axisScaling != axisScalingValue) {
    axisScalingValue = p.axisScaling;
    histogramDisplay->SetLogY(axisScalingValue);
    axisScaling->SetScaling(axisScalingValue);
  }
  if (p.curve.linkage != pointLinkage->GetLinkage()) pointLinkage->SetLinkage(p.curve.linkage);
  SetSaturation(p.saturation);
}

void OrvMappingBase::UpdateHistogram(const vigra::BasicImage<float>& output) {
  // The measured range and the histogram are kept even when the output is flat.
  const orv::OutputRange range = orv::MeasureOutput(output);
  dataMin = range.dataMin;
  dataMax = range.dataMax;
  orv::FillLuminanceHistogram(*luminanceHistogram.Histogram(), output, range);
  // An overview without contrast keeps the curve where it was.
  if (dataMax > dataMin) {
    double x1, y1, x2, y2;
    curveEditor->GetCurveRange(x1, y1, x2, y2);
    // First frames the curve on the data, then stretches it by the factors. For example, with
    // dataMin = -6, dataMax = 1, black 1.2 and white 0.9, the curve spans -7.2 to 0.9.
    curveEditor->SetCurveRange(dataMin, y1, dataMax, y2);
    curveEditor->StretchRange(blackFactor * dataMin, y1, whiteFactor * dataMax, y2);
    ShowEndPoints();
  }
  postPack->redraw();
}

void OrvMappingBase::UpdateBlackWhite() {
  const std::vector<orv::Curve::Point> points = curveEditor->GetCurve().points;
  if (points.size() < 2) return;
  // Relative to the data range; a range end at exactly 0 has no ratio, so the
  // factor keeps its value there.
  if (dataMin != 0.0) blackFactor = (points.front().x - dataMin) / dataMin + 1.0;
  if (dataMax != 0.0) whiteFactor = (points.back().x - dataMax) / dataMax + 1.0;
}

void OrvMappingBase::ShowEndPoints() {
  const std::vector<orv::Curve::Point> points = curveEditor->GetCurve().points;
  // With fewer than two points the previous display range stays.
  if (points.size() < 2) return;
  displayMin = points.front().x;
  displayMax = points.back().x;
  histogramDisplay->SetDisplayRange(displayMin, displayMax);
  histogramDisplay->SetHistogram(luminanceHistogram);
}

void OrvMappingBase::RebuildCurveTable() {
  // The table is filled before it is stored, so curveTable never holds a half-filled table, and a
  // shared_ptr already handed out keeps the previous one.
  std::unique_ptr<TH1D> table = orv::MakeCurveTable(*luminanceHistogram.Histogram(), displayMin, displayMax);
  curveEditor->GetCurve().FillTable(*table);
  curveTable = std::move(table);
}

void OrvMappingBase::SetSaturation(double value) {
  saturationControl->value(value);
  // Also reached from the slider's own valueChanged. Only a reported change announces the mapping.
  if (saturationControl->changed()) mappingChanged.emit();
}

void OrvMappingBase::ApplyAutoLevels() {
  const orv::PostProcessingParameters before = PostProcessing();
  const orv::PostProcessingParameters p = orv::AutoLevels(*luminanceHistogram.Histogram(), before);
  const auto samePoint = [](const orv::Curve::Point& a, const orv::Curve::Point& b) {
    return a.x == b.x && a.y == b.y;
  };
  // The four-iterator std::equal also compares lengths. An unchanged result returns early, so
  // nothing is redrawn or announced.
  if (p.black == before.black && p.white == before.white &&
      std::equal(p.curve.points.begin(), p.curve.points.end(), before.curve.points.begin(), before.curve.points.end(),
                 samePoint))
    return;
  double x1, y1, x2, y2;
  curveEditor->GetVisibleRange(x1, y1, x2, y2);
  // Widens the view to the new curve's x frame before the points are set, keeping the current y
  // range.
  curveEditor->StretchRange(p.curve.view.x1, y1, p.curve.view.x2, y2);
  SetPostProcessing(p);
  ShowEndPoints();
  postPack->redraw();
  mappingChanged.emit();
}

void OrvMappingBase::LoadPostProcessing(const nlohmann::ordered_json& operatorObject, const char* member) {
  // Starts from the shown values rather than the defaults before reading the member.
  orv::PostProcessingParameters p = PostProcessing();
  orv::ReadPostProcessing(operatorObject, member, p);
  SetPostProcessing(p);
}

void OrvMappingBase::SavePostProcessing(nlohmann::ordered_json& operatorObject) const {
  orv::WritePostProcessing(operatorObject, PostProcessing());
}

void OrvMappingBase::ResizeCentred(int x, int y, int w, int h, Fl_Widget* parameterArea) {
  // The area's width is read before Fl_Group::resize can rescale children. Then the area is
  // re-centred: with w = 500 and a width of 320, it starts at x + 90.
  const int areaWidth = parameterArea->w();
  Fl_Group::resize(x, y, w, h);
  parameterArea->resize(x + (w - areaWidth) / 2, parameterArea->y(), areaWidth, parameterArea->h());
}

OrvMappingBase::OperatorPage OrvMappingBase::BeginOperatorPage(int pageHeight, const char* defaultsTooltip, int areaX,
                                                               int areaY, int areaHeight) {
  OperatorPage frame;
  // Every group opened here stays open: page, scroll area and column receive the operator's
  // sections until EndOperatorPage ends them.
  frame.page = new Fl_Group(0, 0, 416, pageHeight);
  AddDivider(0, 416, false);
  frame.defaults = new Fl_Button(10, 10, 70, 20, _("Defaults"));
  frame.defaults->tooltip(defaultsTooltip);
  frame.defaults->labelsize(12);
  frame.autoAll = new Fl_Button(85, 10, 70, 20, _("Auto"));
  frame.autoAll->tooltip(
      _("Chooses this operator's parameters and the levels for the picture, its noise held "
        "down. The result is an ordinary edit: refine it, or undo it with Ctrl+Z."));
  frame.autoAll->labelsize(12);
  AddDivider(38, 416, true);
  frame.area = new Fl_Scroll(areaX, areaY, 320, areaHeight);
  frame.area->type(Fl_Scroll::VERTICAL);
  frame.column = new Fl_Pack(areaX + 5, areaY, 299, areaHeight);
  // Section titles are drawn above their packs: keep room between sections and above the first.
  frame.column->spacing(kSectionGap);
  // A 1-pixel first child, so the pack's spacing also leaves room for the first section's title.
  new Fl_Box(areaX + 5, areaY, 299, 1);
  return frame;
}

void OrvMappingBase::EndOperatorPage(const OperatorPage& frame, int resizeX, int resizeY) {
  wholeAutoButton = frame.autoAll;
  wholeAutoButton->callback([](Fl_Widget*, void* self) { static_cast<OrvMappingBase*>(self)->autoRequested.emit(); },
                            this);
  // Adding to the column takes postPack out of this panel, where the constructor created it.
  frame.column->add(postPack);
  frame.column->end();
  frame.area->end();
  // The hidden box makes only the region around (resizeX, resizeY) stretch when the page resizes.
  auto* resizeBox = new Fl_Box(resizeX, resizeY, 1, 1, "resizable");
  resizeBox->labeltype(FL_NO_LABEL);
  resizeBox->hide();
  frame.page->resizable(resizeBox);
  frame.page->end();
  // Ends the panel group itself, which the Fl_Group constructor left open.
  end();
  resizable(this);
}

void OrvMappingBase::ConnectDefaults(Fl_Button* button, std::function<void()> reaction) {
  // One reaction per panel; a second call replaces the first for every button connected.
  defaultsReaction = std::move(reaction);
  button->callback([](Fl_Widget*, void* self) { static_cast<OrvMappingBase*>(self)->defaultsReaction(); }, this);
}

Fl_Group* OrvMappingBase::BeginSliderRow(int x, int y, int width) {
  // The group starts kLabelRoom above y to hold the label drawn above the slider. With y = 500 it
  // spans 484 to 520. Without a resizable, its children keep their size.
  auto* row = new Fl_Group(x, y - kLabelRoom, width, 20 + kLabelRoom);
  row->resizable(nullptr);
  return row;
}

void OrvMappingBase::AddDivider(int y, int width, bool shown) {
  // Two 1-pixel boxes, a raised one above a sunken one, form the line. Their names are only object
  // labels and are never drawn.
  auto* divider = new Fl_Group(0, y, width, 2, "divider");
  divider->labeltype(FL_NO_LABEL);
  auto* down = new Fl_Box(FL_THIN_UP_BOX, 0, y, width, 1, "down");
  auto* up = new Fl_Box(FL_THIN_DOWN_BOX, 0, y + 1, width, 1, "up");
  down->labeltype(FL_NO_LABEL);
  up->labeltype(FL_NO_LABEL);
  divider->end();
  if (!shown) divider->hide();
}
