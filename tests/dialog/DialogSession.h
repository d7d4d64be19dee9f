#pragma once
// A run context set up on a document served by the host, as the dialog run
// sets it up, but driven by the test instead of the user.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "dialog/EditHistory.h"
#include "dialog/OrvRunContext.h"
#include "dialog/OverviewController.h"
#include "host/HostRecord.h"
#include "host/PluginExports.h"
#include "hostlayer/FilterHost.h"
#include "mapping/ColourTables.h"
#include "platform/TestEnvironment.h"

namespace orv::test {

/// HOME and the XDG folders in a temporary folder; the display stays.
struct TemporaryHome {
  TempFolder root;
  ScopedEnv home{"HOME", root.path()};
  ScopedEnv cache{"XDG_CACHE_HOME", root / "cache"};
  ScopedEnv data{"XDG_DATA_HOME", root / "data"};
};

class DialogSession : public ::testing::Test {
 protected:
  /// Serves `served` and sets a context up on it: defaults, the source read,
  /// overview and preview computed.
  void Open(orvhost::Document served) {
    Close();
    document = std::make_unique<orvhost::Document>(std::move(served));
    host = std::make_unique<orvhost::FilterHost>(*document, orvhost::HostOptions{});
    gFilterRecord = host->Record();
    gResult = host->ResultWord();
    gDataHandle = host->DataWord();
    const void* suite = nullptr;
    host->BasicSuite()->acquireSuite(ORV_CHANNEL_PORTS_SUITE, ORV_CHANNEL_PORTS_SUITE_VERSION, &suite);
    orv::SetChannelPorts(static_cast<const OrvChannelPortsSuite*>(suite));
    context = std::make_unique<OrvRunContext>();
    context->SetUp(document->Width(), document->Height());
    orv::ReadSource(*context);
    orv::RecomputeAll(*context);
    orv::StartEditing(*context);
  }
  void Close() {
    context.reset();
    if (host) host->BasicSuite()->releaseSuite(ORV_CHANNEL_PORTS_SUITE, ORV_CHANNEL_PORTS_SUITE_VERSION);
    orv::SetChannelPorts(nullptr);
    host.reset();
    gFilterRecord = nullptr;
    gResult = nullptr;
    gDataHandle = nullptr;
  }
  void SetUp() override { orv::detail::ResetInputTables(); }
  void TearDown() override { Close(); }

  TemporaryHome home;
  std::unique_ptr<orvhost::Document> document;
  std::unique_ptr<orvhost::FilterHost> host;
  std::unique_ptr<OrvRunContext> context;
};

}  // namespace orv::test
