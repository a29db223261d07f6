#pragma once

// The world control of the map and supervisor spawn points: what a spawn
// point may change in the world, with its own spawner id, and the reports
// of hero creation and death to the owning player's controllable heroes.

#include <cstdint>
#include <memory>

#include "battle/trusted/entities/SpawnPoints.h"

namespace Shared::Battle::Trusted {

// Construct (recipe form), DynamicInit, Kill, both SetStrategy and
// InformAboutCreate replayed from a peer without the God role do nothing.
class WorldControlForSpawnPointExt final : public IWorldControlForSpawnPointExt {
 public:
  // A fresh id from the world's spawner id source.
  explicit WorldControlForSpawnPointExt(IServerWorld& world);
  WorldControlForSpawnPointExt(int32_t id, IServerWorld& world) : mWorld(world), mId(id) {}

  IServerWorld& ServerWorld() override { return mWorld; }
  Battle::IWorld& World() override { return mWorld; }
  int32_t Id() const override { return mId; }
  IUnitImpl* FindUnit(EntityId id) override;
  // "Spawner is null!!!!" when no living spawn point has the data id; the
  // unit is made without one.
  IUnitImpl* Construct(EntityId id, const UnitStaticDataConstructor& staticCtor,
                       const UnitDynamicDataConstructor& dynamicCtor, ID<Common::SpawnPointData> spawnerId,
                       DeltaTime lifeTime, uint8_t timeoutDeathAnim) override;
  IUnitImpl* Construct(EntityId id, Common::UnitDataStatic* staticData, Common::IUnitDataProviderDynamic* dynamicData,
                       ISpawnPoint* spawner, ISpawnOwner* owner, DeltaTime lifeTime,
                       uint8_t timeoutDeathAnim) override;
  // "Something wrong with spawner logic" and zero for a unit that is gone.
  Geom2d::Vector GetUnitPosition(EntityId id) override;
  void DynamicInit(EntityId id, const UnitDynamicDataConstructor& dynamicCtor) override;
  void MarkForDestroy(EntityId id) override;
  float UnitHealthCoef(EntityId id, int32_t& totalDamage, int32_t& totalHeal) override;
  void SetStrategy(EntityId id, Common::StrategyType strategyType, int32_t strategyTemplateId) override;
  void SetStrategy(EntityId id, Common::StrategyType strategyType, int32_t strategyTemplateId,
                   const std::shared_ptr<const Common::AiConfiguration>& aiConfig, PlayerRole owner) override;
  Common::IRandomShared& Random() override;
  void SetInvulnerable(EntityId id) override;
  void RemoveInvulnerabilityForAll(ID<Common::SpawnPointData> idData) override;
  void Kill() override;
  // A new hero is registered with its player's controllable heroes; both
  // new and revived heroes are reported as revived.
  void InformAboutCreate(EntityId id, bool respawn) override;
  void InformAboutDeath(IUnitImpl* unit) override;

 private:
  // A replayed call counts only from the God role's peer, the one peer
  // that runs real spawn points; any other is logged and dropped.
  bool IsReplayAllowed(const char* call) const;

  IServerWorld& mWorld;
  int32_t mId;
};

}  // namespace Shared::Battle::Trusted
