/*
 * Builds the Simplex operator's panel, which holds only the defaults button and the shared
 * post-processing. It runs ApplySimplex, which takes no parameters or source statistics. Reset,
 * Load and Save touch only the post-processing.
 */
#include "mapping/simplexMappingUI.h"

#include "mapping/SimplexOperator.h"
#include "platform/i18n.h"

simplexMappingUI::simplexMappingUI(int x, int y, int w, int h, const char* label) : OrvMappingBase(x, y, w, h, label) {
  const OperatorPage frame =
      BeginOperatorPage(350, _("Resets all Simplex mapping parameters to their default values."), 40, kAreaTop, 480);
  defaultsButton = frame.defaults;
  parameterArea = frame.area;
  // The page is closed at once because Simplex has no parameter widgets to place between its begin
  // and end.
  EndOperatorPage(frame, 410, 340);
  ConnectDefaults(defaultsButton, [this] {
    Reset();
    paramsChanged.emit();
  });
  Reset();
}

simplexMappingUI::~simplexMappingUI() = default;

void simplexMappingUI::ApplyOperator(vigra::BasicImage<float>& output, const std::vector<OrvLevelImage>& levels,
                                     bool overview) {
  // Only an overview run refreshes the histogram.
  orv::ApplySimplex(output, levels);
  if (overview) UpdateHistogram(output);
}

void simplexMappingUI::resize(int x, int y, int w, int h) { ResizeCentred(x, y, w, h, parameterArea); }

void simplexMappingUI::Reset() { ResetPostProcessing(); }

void simplexMappingUI::Load(const nlohmann::ordered_json& operators) {
  orv::PostProcessingParameters post = PostProcessing();
  orv::ReadSimplex(operators, post);
  SetPostProcessing(post);
}

void simplexMappingUI::Save(nlohmann::ordered_json& operators) const { orv::WriteSimplex(operators, PostProcessing()); }
