#include "dialog/OrvRunContext.h"

#include <FL/Fl.H>

#include <string>

#include "dialog/EditHistory.h"
#include "dialog/Guarded.h"
#include "dialog/OverviewController.h"
#include "dialog/StoredSettings.h"
#include "host/HostRecord.h"
#include "platform/i18n.h"

namespace {

constexpr int kWindowWidth = 1000;
constexpr int kWindowHeight = 665;

Fl_Button* SmallButton(Fl_Button* button, const char* tooltip) {
  button->labelsize(12);
  button->tooltip(tooltip);
  return button;
}

}  // namespace

OrvRunContext::OrvRunContext() {
  // Tables change only here, on the host's thread, while no render runs.
  stage.profileChanged.connect([this](const std::string& path) {
    orv::RebuildColourTables(path, colours);
    ShowDisplayTransform();
  });
  BuildWidgets();
}

OrvRunContext::~OrvRunContext() {
  ready = 0;
  orv::CancelScrollDrag(*this);
  orv::StopPreviewRefinement(*this);
  // The widgets go first: their connections reach into the members below.
  delete window;
}

void OrvRunContext::BuildWidgets() {
  Fl_Group* open = Fl_Group::current();
  Fl_Group::current(nullptr);
  window = new OrvMainWindow(kWindowWidth, kWindowHeight, _("Orvelline Plug-In 3.0.1"));

  // A vertical top pack: the controls above the profile chooser, so the left
  // column stays clear of the preview.
  topPack = new Fl_Pack(5, 5, 330, 190);
  topPack->spacing(10);
  auto* controlPack = new Fl_Pack(5, 5, 330, 135);
  controlPack->type(Fl_Pack::HORIZONTAL);
  controlPack->spacing(5);
  auto* buttonColumn = new Fl_Pack(5, 5, 80, 120);
  buttonColumn->spacing(5);
  okButton = static_cast<Fl_Return_Button*>(
      SmallButton(new Fl_Return_Button(5, 5, 80, 20, _("OK")),
                  _("Execute the active tone mapping operator. Save parameter settings.")));
  cancelButton =
      SmallButton(new Fl_Button(5, 30, 80, 20, _("Cancel")),
                  _("Quit. Do not execute the active tone mapping operator. Do not save parameter settings."));
  defaultsButton =
      SmallButton(new Fl_Button(5, 55, 80, 20, _("Defaults")), _("Resets all parameters to their default values."));
  loadToggle = static_cast<Fl_Light_Button*>(
      SmallButton(new Fl_Light_Button(5, 80, 80, 20, _("Load")),
                  _("If switched on use saved parameter settings on next plug-in invocation. Otherwise use default "
                    "settings.")));
  compareButton = SmallButton(new Fl_Button(5, 105, 80, 20, _("Compare")),
                              _("Hold to see the preview as it was when the dialog opened (or hold the \\ key)."));
  // Called on the press and again on the release.
  compareButton->when(FL_WHEN_CHANGED);
  buttonColumn->end();

  navigator = new OrvPSImageNavigator(95, 5, 215, 130);
  navigator->box(FL_DOWN_BOX);

  auto* scalePack = new Fl_Pack(315, 5, 25, 130);
  scaleDisplay = new Fl_Value_Output(315, 5, 25, 20);
  scaleDisplay->range(10, 100);
  scaleDisplay->step(1);
  scaleDisplay->value(100);
  scaleDisplay->box(FL_DOWN_BOX);
  scaleDisplay->textsize(11);
  scaleDisplay->tooltip(_("Image scaling factor in percent."));
  scaleSlider = new Fl_Slider(315, 25, 25, 90);
  scaleSlider->type(FL_VERT_NICE_SLIDER);
  scaleSlider->range(1, 10);
  scaleSlider->step(1);
  scaleSlider->value(1);
  scaleSlider->labelsize(12);
  scaleSlider->tooltip(_("Scale image."));
  // Called while dragging (display only) and once more on the release.
  scaleSlider->when(FL_WHEN_CHANGED | FL_WHEN_RELEASE);
  fitButton = SmallButton(new Fl_Button(315, 115, 25, 20, _("Fit")), _("Fit image to Preview."));
  scalePack->end();
  controlPack->end();

  auto* profilePack = new Fl_Pack(5, 150, 330, 45);
  profilePack->type(Fl_Pack::HORIZONTAL);
  auto* spacer = new Fl_Box(5, 150, 1, 16);
  spacer->deactivate();
  profileChooser = new OrvPSImageUI(5, 150, 240, 45);
  profilePack->end();
  topPack->end();

  operatorTabs = new OrvellineUI(5, 200, 330, 460);
  new Fl_Box(FL_DOWN_FRAME, 5, 225, 330, 435, nullptr);

  preview = new OrvPSImageScroll(340, 5, 655, 655);
  preview->box(FL_DOWN_BOX);
  preview->SetDisplayImage(&previewDisplay);

  auto* anchor = new Fl_Box(988, 653, 1, 1);
  anchor->hide();
  anchor->deactivate();
  window->resizable(anchor);
  window->end();

  // Closing the window is a press of Cancel: the button's default callback
  // queues it for the dialog's loop.
  window->callback([](Fl_Widget*, void* cancel) { static_cast<Fl_Button*>(cancel)->do_callback(); }, cancelButton);
  // OK takes the keyboard focus when the window is shown: asking for it opens
  // the display, which the run without dialog must never do.
  window->size_range(kWindowWidth, kWindowHeight);
  Fl_Group::current(open);
}

void OrvRunContext::SetUp(int width, int height) {
  ready = 0;
  width_ = width;
  height_ = height;
  operatorTabs->Wire();
  preview->SetImageSize(width, height);
  navigator->redraw();

  // The profile chooser is linked to the stage before the settings arrive, so
  // a stored profile already rebuilds the tables.
  profileChooser->Connect(stage);
  orv::LoadSettings(*this);
  // An operator the host asks for outranks the stored one, for this run only.
  ApplyHostOperatorRequest();

  WireHandlers();
  stage.BuildPyramid(width, height);
  orv::ChooseOverviewSize(*this);
  orv::ChoosePreviewRegion(*this);
  // The stored window size may have changed the view after the scale placed the frame.
  orv::SyncNavigatorFrame(*this);
  ready = 1;
}

void OrvRunContext::ApplyDefaults() {
  window->resize(window->x(), window->y(), kWindowWidth, kWindowHeight);
  placedBySettings = false;
  window->size_range(kWindowWidth, kWindowHeight);
  loadToggle->value(1);
  // Fit may have narrowed the slider's range; the defaults give the whole of it back.
  scaleSlider->bounds(1, 10);
  scaleSlider->value(1);
  orv::UpdateScaleDisplay(*this);
  stage.ResetStage();
  operatorTabs->ResetAll();
  operatorTabs->SelectOperator(OrvellineUI::kCompressor);
}

void OrvRunContext::ApplyHostOperatorRequest() {
  const int requested = orv::HostOperatorRequest();
  if (requested >= 0) operatorTabs->SelectOperator(requested);
}

void OrvRunContext::ShowDisplayTransform() {
  preview->SetDisplayTransform(&colours.display);
  navigator->SetDisplayTransform(&colours.display);
  preview->redraw();
  navigator->redraw();
}

void OrvRunContext::OnPress(Fl_Widget* widget, const char* what, std::function<void()> work) {
  pressHandlers_.push_back({what, std::move(work)});
  widget->callback(
      [](Fl_Widget*, void* handler) {
        auto& press = *static_cast<PressHandler*>(handler);
        orv::Guarded(press.what, press.work);
      },
      &pressHandlers_.back());
}

void OrvRunContext::WireHandlers() {
  using namespace orv;
  // Each edit is one step to undo, taken once its handler has run.
  OnPress(defaultsButton, "defaults", [this] {
    ResetToDefaults(*this);
    RecordEdit(*this);
  });
  OnPress(loadToggle, "load", [this] { RecordEdit(*this); });
  operatorTabs->paramsChanged.connect([this] {
    Guarded("recompute", [&] {
      RecomputeAll(*this);
      RecordEdit(*this);
    });
  });
  operatorTabs->mappingChanged.connect([this] {
    Guarded("post-processing", [&] {
      RenderPostProcessing(*this);
      RecordEdit(*this);
    });
  });
  operatorTabs->autoRequested.connect(
      [this] { Guarded("auto", [&] { RecordAsOneEdit(*this, [&] { ApplyWholeAuto(*this); }); }); });
  OnPress(compareButton, "compare", [this] { ShowOpeningState(*this, compareButton->value() != 0); });
  window->keyPressed = [this](int event) {
    bool used = false;
    Guarded("key", [&] { used = HandleEditKey(*this, event); });
    return used;
  };
  OnPress(scaleSlider, "scale", [this] {
    UpdateScaleDisplay(*this);
    ViewChange(*this);
  });
  OnPress(fitButton, "fit", [this] {
    Fit(*this);
    ViewChange(*this);
  });
  // Every user move of the frame ends with frameMoveDone; acting on frameMoved
  // as well would compute the same view twice.
  navigator->frameMoveDone.connect([this] { Guarded("view", [&] { ViewChange(*this); }); });
  // The frame shows what the preview shows after every pan, zoom and resize.
  preview->scrolledX.connect([this](double) { SyncNavigatorFrame(*this); });
  preview->scrolledY.connect([this](double) { SyncNavigatorFrame(*this); });
  preview->visibleChanged.connect([this](double, double) { SyncNavigatorFrame(*this); });
  preview->viewChanged.connect(
      [this](double, double, double, double) { Guarded("preview size", [&] { PreviewResized(*this); }); });
  preview->scrollReleased.connect([this] {
    CancelScrollDrag(*this);
    Guarded("view", [&] { ViewChange(*this); });
  });
  preview->scrollDragged.connect([this] { FollowScrollDrag(*this); });
  preview->zoomChanged.connect([this](double zoom) { Guarded("zoom", [&] { FollowCanvasZoom(*this, zoom); }); });

  stage.profileChanged.connect([this](const std::string&) {
    Guarded("profile", [&] {
      if (!Ready()) return;
      ReadSource(*this);
      RecomputeAll(*this);
      RecordEdit(*this);
    });
  });
  auto panorama = [this](bool) {
    Guarded("panorama", [&] {
      RecomputeAll(*this);
      RecordEdit(*this);
    });
  };
  stage.panoramaChanged.connect(panorama);
  stage.zenithChanged.connect(panorama);
  stage.nadirChanged.connect(panorama);
}
