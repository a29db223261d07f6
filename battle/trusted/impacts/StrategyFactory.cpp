/*
 * Builds the base strategy for a strategy type and gives types a readable name for diagnostics.
 */
#include "battle/trusted/impacts/StrategyFactory.h"

#include <string>

#include "battle/trusted/impacts/StrategiesSimple.h"
#include "core/diag/Diagnostics.h"

namespace Shared::Battle::Trusted {

using Common::StrategyType;

// The caller owns the result and must be ready for null, which comes back for Undefined and for
// types without a class here. `unit` is used by DebugReturnToOrigin alone, which keeps the raw
// pointer.
std::unique_ptr<Strategy> Factory::CreateStrategy(StrategyType strategyType, IUnitImpl* unit) {
  switch (strategyType) {
    case StrategyType::Undefined:
      return nullptr;
    case StrategyType::NOP:
      return std::make_unique<NOP>();
    case StrategyType::BrownianMotion:
      return std::make_unique<BrownianMotion>();
    case StrategyType::ReturnToOrigin:
      return std::make_unique<ReturnToOrigin>();
    case StrategyType::DebugReturnToOrigin:
      return std::make_unique<DebugReturnToOrigin>(unit);
    // TemplateStrategy ends here too: it has a name below but nothing to build, so it asserts and
    // yields null.
    default:
      DBG::Diagnostics::Assert(false, "Strategy {0} is not implemented", StrategyTypeName(strategyType));
      return nullptr;
  }
}

std::string Factory::StrategyTypeName(StrategyType strategyType) {
  switch (strategyType) {
    case StrategyType::Undefined:
      return "Undefined";
    case StrategyType::NOP:
      return "NOP";
    case StrategyType::BrownianMotion:
      return "BrownianMotion";
    case StrategyType::ReturnToOrigin:
      return "ReturnToOrigin";
    case StrategyType::TemplateStrategy:
      return "TemplateStrategy";
    case StrategyType::DebugReturnToOrigin:
      return "DebugReturnToOrigin";
  }
  // A value outside the named ones is printed as its number, 42 as "42", so the assertion text
  // still identifies it.
  return std::to_string(int32_t(strategyType));
}

}  // namespace Shared::Battle::Trusted
