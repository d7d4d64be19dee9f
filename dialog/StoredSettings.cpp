#include "dialog/StoredSettings.h"

#include <FL/fl_ask.H>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "dialog/OrvRunContext.h"
#include "dialog/OverviewController.h"
#include "platform/Display.h"
#include "platform/i18n.h"

namespace orv {
namespace {

// X11 coordinates are 16-bit; a window beyond this is none a screen shows.
constexpr int64_t kMaxCoordinate = 32767;
// Scales the canvas can still draw: 64 × magnified to 1/1024 of the image.
constexpr double kMinScale = 1.0 / 64;
constexpr double kMaxScale = 1024;

int Clamped(int64_t value, int64_t low, int64_t high) { return static_cast<int>(std::clamp(value, low, high)); }

// A file is there but holds no settings document (edited by hand, cut short).
bool Unreadable(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && !ReadSettingsDocument(path);
}

}  // namespace

void LoadSettings(OrvRunContext& context) {
  context.ApplyDefaults();
  // The defaults as they are saved tell which type each member must have.
  const SettingsObject defaults = CollectSettings(context);
  if (const auto document = ReadStoredSettings(SettingsReader::Dialog, nullptr, &defaults))
    ApplySettings(context, *document);
}

void ApplySettings(OrvRunContext& context, const SettingsObject& document) {
  if (const auto load = IntegerMember(document, "load")) context.loadToggle->value(*load != 0);
  if (!context.loadToggle->value()) return;

  // A missing coordinate keeps the default one.
  OrvMainWindow& window = *context.window;
  const auto x = IntegerMember(document, "dialog_x");
  const auto y = IntegerMember(document, "dialog_y");
  const auto w = IntegerMember(document, "dialog_w");
  const auto h = IntegerMember(document, "dialog_h");
  window.resize(x ? Clamped(*x, -kMaxCoordinate, kMaxCoordinate) : window.x(),
                y ? Clamped(*y, -kMaxCoordinate, kMaxCoordinate) : window.y(),
                w ? Clamped(*w, window.w(), kMaxCoordinate) : window.w(),
                h ? Clamped(*h, window.h(), kMaxCoordinate) : window.h());
  context.placedBySettings = x || y;

  if (const auto scale = RealMember(document, "scale")) {
    if (std::isfinite(*scale) && *scale > 0.0) {
      const double value = std::clamp(*scale, kMinScale, kMaxScale);
      // A scale that Fit once chose beyond the slider's range widens it, as Fit does.
      if (value > context.scaleSlider->maximum()) context.scaleSlider->maximum(std::ceil(value));
      context.scaleSlider->value(value);
      UpdateScaleDisplay(context);
    }
  }
  context.stage.LoadStage(document);
  context.operatorTabs->LoadEnvelope(document);
}

void RestoreEditState(OrvRunContext& context, const SettingsObject& state) {
  if (const auto load = IntegerMember(state, "load")) context.loadToggle->value(*load != 0);
  context.stage.LoadStage(state);
  context.operatorTabs->LoadEnvelope(state);
}

SettingsObject CollectSettings(const OrvRunContext& context) {
  SettingsObject document = SettingsObject::object();
  const OrvMainWindow& window = *context.window;
  document["dialog_x"] = window.x();
  document["dialog_y"] = window.y();
  document["dialog_w"] = window.w();
  document["dialog_h"] = window.h();
  document["load"] = context.loadToggle->value() ? 1 : 0;
  document["scale"] = static_cast<double>(context.scaleSlider->value());
  context.stage.SaveStage(document);
  context.operatorTabs->AppendEnvelope(document);
  return document;
}

namespace {

// In the dialog when there is a display, and always on stderr.
void Tell(const std::string& message) {
  std::fprintf(stderr, "Orvelline: %s\n", message.c_str());
  if (DisplayAvailable()) fl_alert("%s", message.c_str());
}

}  // namespace

bool SaveSettings(const OrvRunContext& context) {
  const std::string path = SettingsPath();
  // A hand-edited file that failed to parse is kept for the user to mend;
  // without that copy nothing is written over it.
  if (Unreadable(path)) {
    std::string copy, why;
    if (!KeepUnreadableCopy(path, copy, why)) {
      Tell(KeepFailureMessage(path, copy, why));
      return false;
    }
  }
  if (WriteSettingsDocument(path, CollectSettings(context))) return true;
  Tell(WriteFailureMessage(path));
  return false;
}

}  // namespace orv
