#pragma once
// Everything one run owns: the main window with its widgets (the operator
// panels are widgets and also the operators), the overview and preview images
// and level lists, the output tables and display transform, and the mapping
// stage with the source pyramid. Created at the start of the dialog run and
// destroyed before it returns; the run without dialog needs none of it.
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Light_Button.H>
#include <FL/Fl_Pack.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Value_Output.H>

#include <functional>
#include <list>
#include <vector>
#include <vigra/basicimage.hxx>

#include "dialog/EditHistory.h"
#include "dialog/OrvMainWindow.h"
#include "dialog/OrvellineUI.h"
#include "dialog/PreviewRefinement.h"
#include "host/PixelTransfer.h"
#include "image/OrvLevelImage.h"
#include "mapping/ColourTables.h"
#include "mapping/OrvMappingStage.h"
#include "mapping/OrvPSImageUI.h"
#include "preview/OrvImage.h"
#include "preview/OrvPSImageNavigator.h"
#include "preview/OrvPSImageScroll.h"

class OrvRunContext {
 public:
  /// Builds the widget tree; the context is not ready and nothing is computed.
  OrvRunContext();
  ~OrvRunContext();
  OrvRunContext(const OrvRunContext&) = delete;
  OrvRunContext& operator=(const OrvRunContext&) = delete;

  /// Set-up for a W × H filter rectangle: wires the tabs, applies the
  /// defaults and the stored settings (LoadSettings), wires the handlers
  /// of the dialog, lays out the pyramid, chooses overview and preview and
  /// marks the context ready. The caller then reads the source.
  void SetUp(int width, int height);

  /// The defaults of a fresh run: window size (also its minimum), Load on,
  /// scale 1, stage and operator defaults, the Compressor tab.
  void ApplyDefaults();

  OrvMappingStage& Stage() { return stage; }
  const OrvMappingStage& Stage() const { return stage; }
  const orv::ColourTables& Colours() const { return colours; }
  /// The operator tabs: the active one maps the previews and the render.
  OrvellineUI& Operators() { return *operatorTabs; }
  const OrvellineUI& Operators() const { return *operatorTabs; }
  bool Ready() const { return ready != 0; }
  /// The filter rectangle's size.
  int Width() const { return width_; }
  int Height() const { return height_; }

  // The members below are the run's state, shared with the controller
  // operations (dialog/OverviewController.h), in the order a run fills them.
  int ready = 0;
  // The stored settings placed the window; the dialog then opens there
  // rather than centred.
  bool placedBySettings = false;
  std::vector<OrvLevelImage> overviewLevels;
  vigra::BasicImage<float> overviewOutput;
  orv::RgbImage overviewSource;
  orv::Image navigatorImage;
  std::vector<OrvLevelImage> previewLevels;
  vigra::BasicImage<float> previewOutput;
  orv::RgbImage previewSource;
  orv::RgbImage previewVisible;
  // Declared before the stage, whose profile signal rebuilds them.
  orv::ColourTables colours;
  OrvMappingStage stage;

  // Where the preview region lies: its pyramid level's size, origin and size.
  OrvMappingStage::Size previewLevelSize;
  OrvMappingStage::Point previewOrigin;
  OrvMappingStage::Size previewSize;
  // How the display image samples the region: display pixel p (from the canvas's
  // scroll position) shows level pixel ⌊p × residual⌋.
  double previewResidual = 1.0;
  OrvMappingStage::Point previewScroll;

  OrvMainWindow* window = nullptr;
  Fl_Pack* topPack = nullptr;
  Fl_Return_Button* okButton = nullptr;
  Fl_Button* cancelButton = nullptr;
  Fl_Button* defaultsButton = nullptr;
  Fl_Light_Button* loadToggle = nullptr;
  /// Held: the previews show the state the dialog opened with.
  Fl_Button* compareButton = nullptr;
  OrvPSImageNavigator* navigator = nullptr;
  Fl_Value_Output* scaleDisplay = nullptr;
  Fl_Slider* scaleSlider = nullptr;
  Fl_Button* fitButton = nullptr;
  OrvPSImageUI* profileChooser = nullptr;
  OrvellineUI* operatorTabs = nullptr;
  OrvPSImageScroll* preview = nullptr;

  orv::RgbImage previewDisplay;

  // Undo and redo (dialog/EditHistory.h): the states; while a state is being
  // put back or an edit of several steps runs, or the opening state is shown,
  // edits record nothing.
  orv::EditHistory history;
  bool recordingHeld = false;
  bool comparing = false;
  // The preview's pyramid level above the finest.
  int previewHalvings = 0;
  // The faithful preview computed off the toolkit's thread after a quick one
  // (dialog/OverviewController.h). Declared after the stage, whose pyramid
  // its job reads: destroyed (the job stopped and joined) before it.
  orv::PreviewRefinement refinement;

 private:
  void BuildWidgets();
  /// The handlers of the trigger table, connected once.
  void WireHandlers();
  /// A tab the host asked for through the parameters handle, if any.
  void ApplyHostOperatorRequest();
  void ShowDisplayTransform();
  /// Makes `work` the widget's callback, failures reported rather than thrown.
  void OnPress(Fl_Widget* widget, const char* what, std::function<void()> work);

  struct PressHandler {
    const char* what;
    std::function<void()> work;
  };
  // A list: callbacks hold pointers to its elements.
  std::list<PressHandler> pressHandlers_;

  int width_ = 0;
  int height_ = 0;
};
