#pragma once

// Builds the mission scenario's triggers and actions from their storage
// folders by the folder's "Type" number. It has no state.

#include <memory>
#include <vector>

#include "battle/trusted/scripts/PVEQuest.h"
#include "battle/trusted/scripts/ScenarioAction.h"
#include "battle/trusted/scripts/ScenarioTrigger.h"

namespace Shared::Battle::Trusted {

class PVEObjectFactory {
 public:
  // The kind of the folder's "Type", read from the folder; none (logged
  // "Cant create trigger of type {0}") for a number without a kind.
  std::unique_ptr<ScenarioTrigger> CreateTrigger(ITrustedWorldController& world, Shared::Storage::StorageFolder& folder);
  // The kind of the folder's "Type", read and given its owner; none (logged
  // "Can't create action of type {0}") for a number without a kind or a
  // folder the kind cannot read.
  std::unique_ptr<ScenarioAction> CreateAction(ScenarioTrigger* owner, Shared::Storage::StorageFolder& folder);
  // A quest reporting to `manager`, read from `item`; its conditions count
  // the triggers at their indices of `triggers` (the script's list).
  std::unique_ptr<PVEQuest> CreateQuest(Shared::Storage::StorageFolder& item,
                                        const std::vector<std::unique_ptr<ScenarioTrigger>>& triggers,
                                        ITrustedWorldController& world, IPVEScenarioManager* manager);
};

}  // namespace Shared::Battle::Trusted
