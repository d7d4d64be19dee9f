#include "host/RenderWithoutDialog.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "host/HostRecord.h"
#include "host/PixelTransfer.h"
#include "host/RenderMonitor.h"
#include "host/ResultCodes.h"
#include "host/TileRender.h"
#include "mapping/ColourTables.h"
#include "mapping/OrvMappingStage.h"
#include "platform/SettingsDocument.h"
#include "render/RenderPlan.h"

namespace orv {
namespace {

// The defaults, then the stored document when its Load toggle is on: the
// stage takes the profile and panorama switches, the operators their
// parameters. An operator the host asks for outranks the stored one.
// A settings file the host named but that cannot be read leaves nothing: the
// result is kResultUnreadableSettings.
std::optional<RenderParameters> StoredParameters(OrvMappingStage& stage) {
  stage.ResetStage();
  StoredOperators operators;
  bool unreadable = false;
  const char* named = std::getenv("ORVELLINE_SETTINGS");
  const bool chosen = named && *named;
  // The defaults as the dialog saves them tell which type each member must have.
  SettingsObject defaults = SettingsObject::object();
  defaults["load"] = 1;
  stage.SaveStage(defaults);
  WriteStoredOperators(defaults, operators);
  const auto document = ReadStoredSettings(SettingsReader::Run, chosen ? &unreadable : nullptr, &defaults);
  if (unreadable) return std::nullopt;
  if (document) {
    const auto load = IntegerMember(*document, "load");
    if (!load || *load != 0) {
      stage.LoadStage(*document);
      ReadStoredOperators(*document, operators);
    }
  }
  const int requested = HostOperatorRequest();
  RenderParameters parameters = operators.For(requested >= 0 ? OperatorKind(requested) : operators.active);
  parameters.pyramid = stage.Options();
  const char* autoLevels = std::getenv("ORVELLINE_AUTO_LEVELS");
  parameters.autoLevels = autoLevels && std::string(autoLevels) == "1";
  const char* autoOperator = std::getenv("ORVELLINE_AUTO");
  parameters.autoOperator = autoOperator && std::string(autoOperator) == "1";
  return parameters;
}

}  // namespace

void RenderWithoutDialog(int threads) {
  ReportingFailures([threads] {
    if (!DocumentIsSupported()) {
      SetResult(kResultBadMode);
      return;
    }
    const OrvRect32 rect = FilterRect();
    const GridSize image{rect.right - rect.left, rect.bottom - rect.top};
    // Declared before the stage, whose profile signal rebuilds them.
    ColourTables colours;
    OrvMappingStage stage;
    stage.profileChanged.connect([&colours](const std::string& path) { RebuildColourTables(path, colours); });
    const std::optional<RenderParameters> parameters = StoredParameters(stage);
    if (!parameters) {
      SetResult(kResultUnreadableSettings);
      return;
    }
    stage.BuildPyramid(image.width, image.height);
    // One bar from the first row read to the last tile, and Cancel all along.
    const std::unique_ptr<RenderMonitor> monitor = MakeRenderMonitor();
    ReadChannelLevel(stage, WatchingRead(*monitor, kSourceReadShare));
    const ToneMapper mapper = PrepareRender(*parameters, stage.Levels(), stage.Statistics(), image);
    MapFullImage(stage, colours, mapper, threads, monitor.get(), kSourceReadShare);
    monitor->Finish();
  });
}

}  // namespace orv
