#pragma once

// Makes a unit's base strategy from its strategy type. Template bots are the
// AI engine's; every other type is made here.

#include <memory>
#include <string>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/trusted/entities/TrustedEntities.h"

namespace Shared::Battle::Trusted {

class Factory {
 public:
  // A new strategy; none for Undefined, and none after the assertion
  // "Strategy {0} is not implemented" for any type made elsewhere or unknown.
  static std::unique_ptr<Strategy> CreateStrategy(Common::StrategyType strategyType, IUnitImpl* unit);
  // The type's name as the assertion prints it; its number when unknown.
  static std::string StrategyTypeName(Common::StrategyType strategyType);
};

}  // namespace Shared::Battle::Trusted
