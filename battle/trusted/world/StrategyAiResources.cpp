#include "battle/trusted/world/StrategyAiResources.h"

#include "battle/trusted/impacts/StrategyFactory.h"

namespace Shared::Battle::Trusted {

std::unique_ptr<Strategy> StrategyAiResources::BuildStrategy(Common::StrategyType strategyType, IUnitImpl* unit,
                                                             IServerWorld&, const Common::AiConfiguration*, int32_t) {
  // A template bot is the AI engine's: without it the unit gets none.
  if (strategyType == Common::StrategyType::TemplateStrategy) return nullptr;
  return Trusted::Factory::CreateStrategy(strategyType, unit);
}

}  // namespace Shared::Battle::Trusted
