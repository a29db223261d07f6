#pragma once

// The battle script of PvE battles: the basic script's spawn points and
// scenario, plus the channel to the client, the world pause by holders,
// the mission's quests and the trigger report.

#include <cstdint>
#include <vector>

#include "battle/trusted/scripts/ScenarioInterfaces.h"
#include "battle/trusted/world/WorldContracts.h"

namespace Shared::Battle::Trusted {

// Pauses the strategies and the game time while any holder holds them. A
// holder is any object; requests without one share the controller as
// their holder and count one entry each.
class PVEWorldPauseController {
 public:
  PVEWorldPauseController(ITrustedWorldController& trustedWorld, IPVEScenarioManager& scenarioManager)
      : world(&trustedWorld), manager(&scenarioManager) {}

  void PauseWorld(const void* target, bool strategies, bool timer);
  // One entry of the holder goes; the part resumes once no holder is left,
  // also when this holder held none.
  void ResumeWorld(const void* target, bool strategies, bool timer);

  int32_t StrategyHolderCount() const { return int32_t(_targetsStrategy.size()); }
  int32_t TimerHolderCount() const { return int32_t(_targetsTimer.size()); }
  IPVEScenarioManager& Manager() const { return *manager; }

 private:
  ITrustedWorldController* world;
  IPVEScenarioManager* manager;
  std::vector<const void*> _targetsStrategy;
  std::vector<const void*> _targetsTimer;
};

}  // namespace Shared::Battle::Trusted
