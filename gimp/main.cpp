// The Orvelline filter inside GIMP 2.10: a GIMP plug-in program that hosts
// liborvplugin.so on the active drawable through the same host layer as the
// stand-alone orvelline.
#include <libgimp/gimp.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include "gimp/DrawableDocument.h"
#include "host/ResultCodes.h"
#include "hostlayer/FilterHost.h"
#include "hostlayer/PluginLoader.h"
#include "hostlayer/RunProgress.h"

namespace {

using namespace orvgimp;
using namespace orvhost;

constexpr char kProcedure[] = "plug-in-orvelline";

// Set while the filter reads, renders and writes back: GIMP's Cancel arrives
// as a request to quit in the middle of a progress update, perhaps with the
// render threads still running.
std::atomic<bool> gWorking{false};

void Query() {
  static const GimpParamDef arguments[] = {
      {GIMP_PDB_INT32, const_cast<gchar*>("run-mode"),
       const_cast<gchar*>("The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1), RUN-WITH-LAST-VALS (2) }")},
      {GIMP_PDB_IMAGE, const_cast<gchar*>("image"), const_cast<gchar*>("Input image")},
      {GIMP_PDB_DRAWABLE, const_cast<gchar*>("drawable"), const_cast<gchar*>("Input drawable")},
  };
  gimp_install_procedure(
      kProcedure, "Tone-map a high-dynamic-range image with Orvelline",
      "Compresses the brightness range of a high-dynamic-range photograph with one of three operators "
      "(Simplex, Receptor, Compressor), tuned in the filter's dialog with a live preview. Without a dialog "
      "(scripts, Repeat) the settings last confirmed with OK apply; ORVELLINE_SETTINGS names another settings "
      "file. Works on the selection, or on the whole layer; alpha is kept.",
      "Orvelline", "Orvelline", "2026", "_Orvelline...", "RGB*, GRAY*", GIMP_PLUGIN, G_N_ELEMENTS(arguments), 0,
      arguments, nullptr);
  gimp_plugin_menu_register(kProcedure, "<Image>/Colors/Tone Mapping");
}

// The X window the filter's windows belong to: the image window the filter was chosen from.
uintptr_t OwnerWindow() {
  const gint32 display = gimp_default_display();
  gint handle = display > 0 ? gimp_display_get_window_handle(display) : 0;
  if (!handle) handle = gimp_progress_get_window_handle();
  return static_cast<uintptr_t>(handle > 0 ? handle : 0);
}

RunMode ModeFor(GimpRunMode runMode) {
  switch (runMode) {
    case GIMP_RUN_INTERACTIVE:
      return RunMode::Dialog;
    case GIMP_RUN_WITH_LAST_VALS:
      return RunMode::NoDialog;  // Repeat: as when a host repeats the filter
    default:
      return RunMode::Replay;  // scripts: as a recorded action is played back
  }
}

// GIMP's progress bar over the whole run, from the first band of the layer
// read to the result merged back. Reads and writes of the plug-in may arrive on
// render threads; the bar moves on GIMP's thread only (its wire is not
// thread-safe): between bands, on the plug-in's reads made there, and when the
// plug-in checks for Cancel.
class GimpProgress {
 public:
  GimpProgress() { gimp_progress_init("Orvelline"); }
  ~GimpProgress() { gimp_progress_end(); }
  RunProgress& Run() { return run_; }
  void Show() {
    if (std::this_thread::get_id() != gimpThread_) return;
    const double done = run_.Done();
    if (done - shown_ < 0.01) return;
    shown_ = done;
    gimp_progress_update(done);
  }
  /// A progress for the part [from, to] of `phase` that shows itself.
  BandProgress In(RunProgress::Phase phase, double from = 0.0, double to = 1.0) {
    return [this, phase, from, to](double done) {
      run_.Set(phase, from + (to - from) * done);
      Show();
    };
  }
  // Of loading, the layer read through GEGL; the host's copy of it into the
  // document the result goes to takes the rest.
  static constexpr double kLayerOfLoad = 0.66;
  // Of the result's way back, the bands written into the shadow buffer; GIMP
  // merges it into the layer in the rest, reporting nothing meanwhile.
  static constexpr double kBandsOfStore = 0.36;

 private:
  // Shares of the time on an 8000 × 5000 float picture, timed in a headless
  // GIMP 2.10 (13 s in all): loading 5.8 s (the layer read through GEGL 3.8 s,
  // the host's copy 2.0 s), the plug-in's read 0.1 s, the render 2.2 s, the
  // result written back 1.8 s and merged 3.2 s.
  RunProgress run_{{0.44, 0.02, 0.17, 0.37}};
  const std::thread::id gimpThread_ = std::this_thread::get_id();
  double shown_ = -1.0;
};

struct Outcome {
  GimpPDBStatusType status = GIMP_PDB_SUCCESS;
  std::string message;
};

Outcome Run(GimpRunMode runMode, gint32 image, gint32 drawable) {
  if (!gimp_drawable_is_rgb(drawable) && !gimp_drawable_is_gray(drawable))
    return {GIMP_PDB_EXECUTION_ERROR, "Orvelline works on RGB and grey layers only"};
  DrawableArea area;
  if (!gimp_drawable_mask_intersect(drawable, &area.x, &area.y, &area.width, &area.height))
    return {};  // the selection misses the layer: nothing to do

  std::unique_ptr<PluginLibrary> plugin;
  try {
    plugin = std::make_unique<PluginLibrary>(FindPlugin(""));
  } catch (const std::exception& e) {
    return {GIMP_PDB_EXECUTION_ERROR, std::string("Orvelline: ") + e.what()};
  }

  // GIMP's Cancel may come from here on, and leaves the image as it was.
  const struct Working {
    Working() { gWorking = true; }
    ~Working() { gWorking = false; }
  } working;
  GimpProgress progress;
  const Document document = ReadDrawable(drawable, area, DocumentDepthFor(gimp_image_get_precision(image)),
                                         progress.In(RunProgress::kLoad, 0.0, GimpProgress::kLayerOfLoad));
  HostOptions options;
  if (runMode == GIMP_RUN_INTERACTIVE) options.hostWindow = OwnerWindow();
  options.onCopy = progress.In(RunProgress::kLoad, GimpProgress::kLayerOfLoad, 1.0);
  FilterHost host(document, options);
  progress.Run().SetPixels(std::uint64_t(document.Width()) * document.Height());
  host.onRead = [&progress](const OrvRect32& rect) {
    progress.Run().Read(rect);
    progress.Show();
  };
  host.onWrite = [&progress](const OrvRect32& rect) { progress.Run().Wrote(rect); };
  host.onAbortCheck = [&progress] {
    progress.Show();
    return false;
  };

  const RunOutcome outcome = InvokeFilter(plugin->Entries(), host, ModeFor(runMode));
  if (outcome.result == orv::kResultCancelled) return {GIMP_PDB_CANCEL, ""};
  if (outcome.result == orv::kResultUnreadableSettings)
    return {GIMP_PDB_EXECUTION_ERROR,
            "Orvelline: the settings file ORVELLINE_SETTINGS names cannot be read; the image is unchanged"};
  if (outcome.result != 0)
    return {GIMP_PDB_EXECUTION_ERROR,
            "Orvelline: the filter failed (result " + std::to_string(outcome.result) + "); the image is unchanged"};

  WriteDrawable(drawable, area, host.Output(), progress.In(RunProgress::kStore, 0.0, GimpProgress::kBandsOfStore));
  if (runMode != GIMP_RUN_NONINTERACTIVE) gimp_displays_flush();
  return {};
}

void RunProcedure(const gchar*, gint, const GimpParam* params, gint* returnCount, GimpParam** returns) {
  static GimpParam values[2];
  static std::string message;
  gegl_init(nullptr, nullptr);
  const auto runMode = static_cast<GimpRunMode>(params[0].data.d_int32);
  Outcome outcome;
  try {
    outcome = Run(runMode, params[1].data.d_image, params[2].data.d_drawable);
  } catch (const std::exception& e) {
    outcome = {GIMP_PDB_EXECUTION_ERROR, std::string("Orvelline: ") + e.what()};
  }
  message = outcome.message;
  values[0].type = GIMP_PDB_STATUS;
  values[0].data.d_status = outcome.status;
  *returnCount = 1;
  if (!message.empty()) {
    values[1].type = GIMP_PDB_STRING;
    values[1].data.d_string = const_cast<gchar*>(message.c_str());
    *returnCount = 2;
  }
  *returns = values;
}

// GIMP's Cancel ends the plug-in. Mid-run, leave at once: exit()'s clean-up
// would run under the render threads. The image is untouched, as the shadow
// buffer was never merged.
void Quit() {
  if (gWorking) ::_exit(0);
}

}  // namespace

const GimpPlugInInfo PLUG_IN_INFO = {nullptr, Quit, Query, RunProcedure};

MAIN()
