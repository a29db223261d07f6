/*
 * Reads the same bytes once as a step and once as settings, and gathers broken rules in one flag,
 * so a failed step check still lets the settings half run.
 */
#include "fuzz/bodies/TutorialAssetsFuzz.h"

#include <cmath>
#include <memory>
#include <string_view>

#include "client/ui/tutorial/TutorialAssets.h"
#include "client/ui/tutorial/TutorialSteps.h"

namespace Client::UI::Fuzz {

bool LoadTutorialAssets(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<BaseTutorialStep> step = TutorialAssets::LoadStep(text, "fuzz.asset");
  bool ok = true;
  if (step != nullptr) {
    if (auto* close = dynamic_cast<CloseAllWindowsTutorialStep*>(step.get())) {
      ok = std::isfinite(close->delay) && close->delay >= 0.0f && close->delay <= 3600.0f;
    }
    // Building the routine touches no window and no runner.
    TutorialRoutine routine = step->Execute();
    ok = ok && !routine.Finished();
  }
  GeneralTutorialConfig config;
  config.missclickOnRoom = "kept";
  // The marker set before the load shows whether a refused text left the config untouched; an
  // accepted one may replace it.
  if (!TutorialAssets::LoadConfig(text, "fuzz.asset", config)) ok = ok && config.missclickOnRoom == "kept";
  return ok;
}

}  // namespace Client::UI::Fuzz
