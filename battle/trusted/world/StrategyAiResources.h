#pragma once

// The AI object of a world whose battle host brings none: base strategies
// by type, no template bots (those need the AI engine) and nothing to do
// per tick.

#include "battle/trusted/world/WorldContracts.h"

namespace Shared::Battle::Trusted {

class StrategyAiResources final : public IAIResourcesHandler {
 public:
  std::unique_ptr<Strategy> BuildStrategy(Common::StrategyType strategyType, IUnitImpl* unit, IServerWorld& world,
                                          const Common::AiConfiguration* aiConfig, int32_t templateId) override;
  void Init(IServerWorld&, const Common::BattleData&, Common::SharedData&, ServerOnlyData&) override {}
  void Tick(IServerWorld&) override {}
};

}  // namespace Shared::Battle::Trusted
