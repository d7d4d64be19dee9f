#pragma once
// The Receptor panel and operator: adaptive logarithmic mapping with
// Compression and Brightness, followed by the shared post-processing.
#include <FL/Fl_Button.H>
#include <FL/Fl_Pack.H>
#include <FL/Fl_Scroll.H>

#include "mapping/OrvMappingBase.h"
#include "mapping/ReceptorOperator.h"

class receptorMappingUI : public OrvMappingBase {
 public:
  receptorMappingUI(int x, int y, int w, int h, const char* label = nullptr);
  ~receptorMappingUI() override;

  void ApplyOperator(vigra::BasicImage<float>& output, const std::vector<OrvLevelImage>& levels,
                     bool overview) override;
  void resize(int x, int y, int w, int h) override;

  void SetStatistics(const orv::SourceStatistics& value) { statistics = value; }
  void SetLogAverage(double value) { statistics.logAverage = value; }
  void SetMaximum(double value) { statistics.maximum = value; }
  const orv::SourceStatistics& Statistics() const { return statistics; }
  /// The values shown in the number fields.
  orv::ReceptorParameters Parameters() const;
  /// Shows `parameters`; emits nothing.
  void SetParameters(const orv::ReceptorParameters& parameters);

  void Reset();
  void Load(const nlohmann::ordered_json& operators);
  void Save(nlohmann::ordered_json& operators) const;

  sigc::signal<void> paramsChanged;

  Fl_Button* defaultsButton;
  Fl_Scroll* parameterArea;
  Orv_Input_Slider* compressionControl;
  Orv_Input_Slider* brightnessControl;

 private:
  orv::SourceStatistics statistics;
};
