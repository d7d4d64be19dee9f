// One bar over the phases of a host's run.
#include <gtest/gtest.h>

#include <functional>

#include "hostlayer/RunProgress.h"

namespace {

using orvhost::RunProgress;

// Each phase fills its share; a later phase counts the earlier ones as done;
// the bar never goes back, whatever order reports come in.
TEST(RunProgress, PhasesFillTheirSharesInOrderAndNeverGoBack) {
  RunProgress run({0.25, 0.25, 0.5, 0.0});
  run.SetPixels(10 * 10);
  const struct Step {
    const char* what;
    std::function<void()> report;
    double done;
  } steps[] = {
      {"half the file read", [&] { run.Set(RunProgress::kLoad, 0.5); }, 0.125},
      {"the file read", [&] { run.Set(RunProgress::kLoad, 1.0); }, 0.25},
      {"one plane of three read by the plug-in",
       [&] {
         run.Read({0, 0, 10, 10});
       },
       0.25 + 0.25 / 3},
      {"a late report of the file", [&] { run.Set(RunProgress::kLoad, 0.2); }, 0.25 + 0.25 / 3},
      {"half a plane written",
       [&] {
         run.Wrote({0, 0, 10, 5});
       },
       0.5 + 0.5 * 50 / 300},
      {"more than all", [&] { run.Set(RunProgress::kRender, 7.0); }, 1.0},
  };
  for (const Step& step : steps) {
    step.report();
    EXPECT_NEAR(run.Done(), step.done, 1e-12) << step.what;
  }
}

}  // namespace
