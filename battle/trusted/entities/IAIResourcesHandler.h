#pragma once

// The battle's AI object as the trusted world drives it: asked for a unit's
// strategy whenever one is set, initialised once when the world is built
// (after its script, so spawn points exist) and ticked first in every
// strategies step. The AI engine implements it.

#include <cstdint>
#include <memory>
#include <span>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/tick/BattleTick.h"
#include "battle/trusted/entities/TrustedEntities.h"

namespace Shared::Battle::Common {
class AiConfiguration;
}

namespace Shared::Battle::Trusted {

class IServerWorld;
class ServerOnlyData;

class IAIResourcesHandler {
 public:
  virtual ~IAIResourcesHandler() = default;
  // A new strategy for the unit, or none.
  virtual std::unique_ptr<Strategy> BuildStrategy(Common::StrategyType strategyType, IUnitImpl* unit,
                                                  IServerWorld& world, const Common::AiConfiguration* aiConfig,
                                                  int32_t templateId) = 0;
  virtual void Init(IServerWorld& world, const Common::BattleData& battleData, Common::SharedData& sharedData,
                    ServerOnlyData& serverData) = 0;
  virtual void Tick(IServerWorld& world) = 0;
};

// The spawn points of the world's trusted-only data, in the order the
// script made them (the trusted world, which owns that data, defines it).
std::span<ISpawnPoint* const> SpawnPointsOf(ServerOnlyData& serverData);

}  // namespace Shared::Battle::Trusted
