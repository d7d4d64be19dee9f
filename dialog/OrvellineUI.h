#pragma once
// The operator tabs of the main dialog: "Simplex", "Receptor" and
// "Compressor", each with its panel, which is at the same time the operator.
// The selected tab is the operator the previews and the final render run.
#include <FL/Fl_Box.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Tabs.H>
#include <sigc++/sigc++.h>

#include <nlohmann/json.hpp>
#include <vector>
#include <vigra/basicimage.hxx>

#include "compressor/compressorMappingUI.h"
#include "image/OrvLevelImage.h"
#include "mapping/SourceStatistics.h"
#include "mapping/ToneMapper.h"
#include "mapping/receptorMappingUI.h"
#include "mapping/simplexMappingUI.h"
#include "render/RenderParameters.h"

class OrvellineUI : public Fl_Group {
 public:
  /// Operator indices, as the tabs are ordered.
  enum { kSimplex = 0, kReceptor = 1, kCompressor = 2 };

  /// Builds the tabs and panels at the origin, 416 pixels wide, then moves the
  /// group to (x, y) and narrows it to w; the panels narrow with it.
  OrvellineUI(int x, int y, int w, int h, const char* label = nullptr);
  ~OrvellineUI() override;

  /// Forwards the panels' signals and makes a tab change show its panel and
  /// emit paramsChanged; ends with the Simplex tab selected. Once per context.
  void Wire();

  /// 0 Simplex, 1 Receptor, any other value Compressor; shows its panel.
  void SelectOperator(int index);
  void ShowActivePanel();
  /// 2 Compressor, 1 Receptor, otherwise 0, as the last ShowActivePanel() found it.
  int ActiveIndex() const { return active_; }
  OrvMappingBase& ActivePanel();
  const OrvMappingBase& ActivePanel() const;
  /// Every panel to its defaults, then the Simplex tab.
  void ResetAll();
  /// Reads the "Orvelline" member of a settings document: "Active" selects a tab
  /// by its exact name, then each panel reads its own members. Without the
  /// member nothing changes.
  void LoadEnvelope(const nlohmann::ordered_json& document);
  /// Appends "Orvelline" with "Active" and the Simplex, Receptor and
  /// Compressor members to a settings document.
  void AppendEnvelope(nlohmann::ordered_json& document) const;

  /// The selected operator's entry.
  void ApplyActive(vigra::BasicImage<float>& output, const std::vector<OrvLevelImage>& levels, bool overview);

  /// The source statistics the operators scale by, from the full-resolution read.
  void SetSourceStatistics(const orv::SourceStatistics& statistics);

  /// Whether the active operator's analysis (the last overview run) was made
  /// with the parameters its panel shows; only the Compressor keeps one.
  bool AnalysisIsCurrent() const;

  /// What render and preview workers use, taken now on the toolkit's thread:
  /// the active operator with its parameters bound, its curve table and
  /// saturation. The Compressor's tables are shared, as the last overview left them.
  orv::ToneMapper Snapshot();

  /// The active operator with the parameters its panel shows, and its post-processing.
  orv::RenderParameters ActiveParameters() const;
  /// Shows the operator parameters and saturation of `p` in the panel of the
  /// active operator (which `p.kind` must be); emits nothing.
  void ShowParameters(const orv::RenderParameters& p);

  Fl_Tabs* Tabs() { return tabs_; }
  Fl_Group* Tab(int index) { return tab_[index]; }
  simplexMappingUI& Simplex() { return *simplex_; }
  receptorMappingUI& Receptor() { return *receptor_; }
  compressorMappingUI& Compressor() { return *compressor_; }

  sigc::signal<void> paramsChanged;
  sigc::signal<void> geometryChanged;
  sigc::signal<void> mappingChanged;
  /// A page's "Auto" for the whole operator.
  sigc::signal<void> autoRequested;

 private:
  static void TabCallback(Fl_Widget*, void* self);
  /// Children of a panel are built relative to the origin; move them by the panel's.
  static void MoveChildrenBy(Fl_Group* panel, int dx, int dy);

  Fl_Tabs* tabs_;
  Fl_Group* tab_[3];
  simplexMappingUI* simplex_;
  receptorMappingUI* receptor_;
  compressorMappingUI* compressor_;
  Fl_Box* resizeBox_;
  int active_ = kSimplex;
};
