#include "host/RunLifecycle.h"

#include <FL/Fl.H>
#include <lcms2.h>

#include <cstdio>
#include <iostream>
#include <memory>

#include "dialog/EditHistory.h"
#include "dialog/OrvRunContext.h"
#include "dialog/OutputChooser.h"
#include "dialog/OverviewController.h"
#include "dialog/StoredSettings.h"
#include "host/HostRecord.h"
#include "host/OwnedByHost.h"
#include "host/PixelTransfer.h"
#include "host/RenderMonitor.h"
#include "host/ResultCodes.h"
#include "host/TileRender.h"
#include "platform/Display.h"
#include "platform/i18n.h"

namespace orv {
namespace {
char* gFlag = nullptr;
}

char* LockDataHandle() {
  if (!gDataHandle || *gDataHandle == nullptr) {
    SetResult(kResultNoDataHandle);
    gFlag = nullptr;
    return nullptr;
  }
  OrvHandleProcs* procs = gFilterRecord ? gFilterRecord->handleProcs : nullptr;
  gFlag = procs ? procs->lockHandle(*gDataHandle, 1) : nullptr;
  if (!gFlag) SetResult(kResultOutOfMemory);
  return gFlag;
}

bool ReadDescriptor() {
  bool show = gFlag && *gFlag == 1;
  OrvDescriptorParameters* params = gFilterRecord->descriptorParameters;
  if (!params || !params->readDescriptorProcs) return show;
  if (!params->descriptor) return show;

  static const uint32_t kNoKeys[] = {0};
  OrvReadDescriptorToken token = params->readDescriptorProcs->openReadDescriptor(params->descriptor, kNoKeys);
  if (token) {
    params->readDescriptorProcs->closeReadDescriptor(token);
    gFilterRecord->handleProcs->disposeHandle(params->descriptor);
    params->descriptor = nullptr;
  }
  // Playback decides: the dialog shows exactly when the host asks for it.
  return params->playInfo == kOrvDialogDisplay;
}

int32_t WriteDescriptor() {
  if (!gFilterRecord) return 0;
  OrvDescriptorParameters* params = gFilterRecord->descriptorParameters;
  if (!params || !params->writeDescriptorProcs) return 0;
  OrvWriteDescriptorToken token = params->writeDescriptorProcs->openWriteDescriptor();
  if (!token) return kStatusNoWriteToken;
  gFilterRecord->handleProcs->disposeHandle(params->descriptor);
  params->descriptor = nullptr;
  params->writeDescriptorProcs->closeWriteDescriptor(token, &params->descriptor);
  params->recordInfo = kOrvDialogOptional;
  return 0;
}

namespace {

enum class Answer { None, Ok, Cancel };

// The first OK or Cancel in the toolkit's read queue; the window's close
// request arrives as Cancel.
Answer NextAnswer(const OrvRunContext& context) {
  Answer answer = Answer::None;
  while (Fl_Widget* widget = Fl::readqueue()) {
    if (answer != Answer::None) continue;
    if (widget == context.okButton) answer = Answer::Ok;
    if (widget == context.cancelButton) answer = Answer::Cancel;
  }
  // A window hidden by other means than our buttons ends the run as Cancel.
  if (answer == Answer::None && !context.window->shown()) answer = Answer::Cancel;
  return answer;
}

// Where the user left the window last time, as long as a good part of it
// stays on the work area; otherwise, and on a first run, centred horizontally
// at a third of the height left.
void PlaceMainWindow(Fl_Window& window, bool stored) {
  int areaX, areaY, areaW, areaH;
  Fl::screen_work_area(areaX, areaY, areaW, areaH);
  constexpr int kVisible = 100;
  const bool reachable = window.x() + kVisible <= areaX + areaW && window.x() + window.w() - kVisible >= areaX &&
                         window.y() >= areaY && window.y() + kVisible <= areaY + areaH;
  if (stored && reachable) return;
  window.position(areaX + (areaW - window.w()) / 2, areaY + (areaH - window.h()) / 3);
}

// The render takes exactly what the dialog shows and stores: a value still in
// an edit field counts, and an edit that reached no handler is caught up with.
void TakeWhatIsShown(OrvRunContext& context) {
  ShowOpeningState(context, false);
  Fl::focus(nullptr);
  if (!context.Operators().AnalysisIsCurrent()) AnalyseOverview(context);
  RenderOverview(context);
}

// Of the time before the dialog shows, the part the source read takes; the
// first computation of the overview and preview takes the rest.
constexpr double kOpeningReadShare = 0.7;

}  // namespace

void RunDialog() {
  SetResult(kResultOk);
  cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) {});
  if (!DocumentIsSupported()) {
    SetResult(kResultBadMode);
    return;
  }
  // The toolkit would end the process when it cannot open its display.
  if (!DisplayAvailable()) {
    std::fprintf(stderr, "%s\n", _("Orvelline: the dialog needs a display, and none can be opened."));
    SetResult(kResultFailed);
    return;
  }
  try {
    auto context = std::make_unique<OrvRunContext>();
    const OrvRect32 rect = FilterRect();
    context->SetUp(rect.right - rect.left, rect.bottom - rect.top);
    {
      // A large picture takes seconds to read and compute: the bar shows it, and Cancel ends the run.
      const std::unique_ptr<RenderMonitor> monitor = MakeRenderMonitor();
      ReadSource(*context, WatchingRead(*monitor, kOpeningReadShare));
      RecomputeAll(*context);
      monitor->Finish();
    }
    StartEditing(*context);
    PlaceMainWindow(*context->window, context->placedBySettings);
    ShowOwnedByHost(context->window, gFilterRecord->platformData);
    context->okButton->take_focus();
    for (;;) {
      Fl::wait();
      const Answer answer = NextAnswer(*context);
      if (answer == Answer::None) continue;
      if (answer == Answer::Cancel) {
        context->window->hide();
        SetResult(kResultCancelled);
        return;
      }
      // Asked here, so that cancelling the chooser returns to the dialog.
      if (!OutputNameSettled()) continue;
      TakeWhatIsShown(*context);
      context->window->hide();
      // A failed save is reported and keeps the old file; the render still runs.
      SaveSettings(*context);
      RenderFinal(*context);
      return;
    }
  } catch (const ReadCancelled&) {
    SetResult(kResultCancelled);
  } catch (...) {
    std::cout << "exception." << std::endl;
    SetResult(kResultFailed);
  }
}

}  // namespace orv
