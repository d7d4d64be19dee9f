/*
 * Builds the Receptor operator's panel: two 0–10 sliders, for Compression and Brightness, inside a
 * Tonemapping pack. Every change from a slider or from the defaults button emits paramsChanged.
 * ApplyOperator runs ApplyReceptor on the shown values and the statistics handed in through
 * SetStatistics. Load and Save move those values and the post-processing to and from JSON.
 */
#include "mapping/receptorMappingUI.h"

#include <FL/Fl_Box.H>

#include "platform/i18n.h"

namespace {

// The slider joins whatever FLTK group is current, labelled above its field, stepping by 0.1 and
// showing 5 until the constructor's Reset sets the defaults.
Orv_Input_Slider* ParameterSlider(int y, const char* label, const char* tip) {
  auto* slider = new Orv_Input_Slider(80, y, 170, 20, label);
  slider->labelsize(12);
  slider->align(FL_ALIGN_TOP_LEFT);
  slider->Configure(0.0, 10.0, 0.1, tip);
  slider->value(5.0);
  return slider;
}

}  // namespace

receptorMappingUI::receptorMappingUI(int x, int y, int w, int h, const char* label)
    : OrvMappingBase(x, y, w, h, label) {
  const OperatorPage frame =
      BeginOperatorPage(470, _("Resets all Receptor mapping parameters to their default values."), 50, kAreaTop, 480);
  defaultsButton = frame.defaults;
  parameterArea = frame.area;
  auto* toneMapping = new Fl_Pack(55, 85, 295, 373, _("Tonemapping"));
  toneMapping->labelsize(14);
  toneMapping->align(FL_ALIGN_TOP_LEFT);
  auto* inner = new Fl_Pack(55, 85, 295, 373);
  BeginSliderRow(55, 95, 295);
  compressionControl = ParameterSlider(95, _("Compression "), _("Controls dynamic range compression."));
  // Ends the group that is current after the slider, so the next row is not built inside this one.
  Fl_Group::current()->end();
  BeginSliderRow(55, 130, 295);
  brightnessControl = ParameterSlider(130, _("Brightness"), _("Regulates image brightness."));
  Fl_Group::current()->end();
  inner->end();
  toneMapping->end();
  EndOperatorPage(frame, 411, 465);
  // Reset only shows the defaults, so the emit here is what tells listeners the parameters
  // changed.
  ConnectDefaults(defaultsButton, [this] {
    Reset();
    paramsChanged.emit();
  });
  for (Orv_Input_Slider* control : {compressionControl, brightnessControl})
    control->valueChanged.connect([this, control](double value) {
      control->value(value);
      paramsChanged.emit();
    });
  // Replaces the sliders' starting value of 5 with the defaults of a value-initialised
  // ReceptorParameters.
  Reset();
}

receptorMappingUI::~receptorMappingUI() = default;

orv::ReceptorParameters receptorMappingUI::Parameters() const {
  return {compressionControl->fInput->value(), brightnessControl->fInput->value()};
}

void receptorMappingUI::ApplyOperator(vigra::BasicImage<float>& output, const std::vector<OrvLevelImage>& levels,
                                      bool overview) {
  orv::ApplyReceptor(output, levels, Parameters(), statistics);
  if (overview) UpdateHistogram(output);
}

void receptorMappingUI::SetParameters(const orv::ReceptorParameters& parameters) {
  compressionControl->value(parameters.compression);
  brightnessControl->value(parameters.brightness);
}

void receptorMappingUI::resize(int x, int y, int w, int h) { ResizeCentred(x, y, w, h, parameterArea); }

void receptorMappingUI::Reset() {
  SetParameters({});
  ResetPostProcessing();
}

void receptorMappingUI::Load(const nlohmann::ordered_json& operators) {
  // ReadReceptor gets the shown values and post-processing as its starting point; nothing here
  // emits paramsChanged.
  orv::ReceptorParameters parameters = Parameters();
  orv::PostProcessingParameters post = PostProcessing();
  orv::ReadReceptor(operators, parameters, post);
  SetParameters(parameters);
  SetPostProcessing(post);
}

void receptorMappingUI::Save(nlohmann::ordered_json& operators) const {
  orv::WriteReceptor(operators, Parameters(), PostProcessing());
}
