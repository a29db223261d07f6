#pragma once

// Builds the mission scenario's triggers and actions from their storage
// folders by the folder's "Type" number. It has no state.

#include <memory>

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
};

}  // namespace Shared::Battle::Trusted
