#pragma once

// The spawn point of the God team's one supervisor unit, made on its first
// tick, and the decoy every peer that does not spawn holds in place of a
// real spawn point: the same identity, so that replayed calls find it, and
// nothing of its own.

#include <memory>
#include <string>

#include "battle/common/descriptions/UnitDescriptionData.h"
#include "battle/trusted/entities/SpawnPoints.h"
#include "core/LocalEvent.h"

namespace Shared::Battle::Trusted {

class SupervisorSpawner final : public SpawnPoint {
 public:
  static constexpr const char* SupervisorSpawnerName = "SupervisorSpawner";
  using UnitSpawnedEvent = LocalEvent<SupervisorSpawner*, IUnitImpl*>;

  // From the pool; the spawner owns the control.
  static SupervisorSpawner* Construct(std::unique_ptr<IWorldControlForSpawnPointExt> worldCtl,
                                      const Common::UnitDescription* unitDescription);

  // The supervisor is never respawned: its corpse is destroyed.
  void PushCorpse(EntityId unitId) override;
  UnitSpawnedEvent& UnitSpawned() { return mUnitSpawned; }
  const Common::InitRestrictions& Restrictions() const { return mRestrictions; }

 protected:
  void OnTick() override;
  void Collect() override;

 private:
  bool mFirstTick = false;
  const Common::UnitDescription* mUnitDescription = nullptr;
  std::unique_ptr<IWorldControlForSpawnPointExt> mWorldCtl;
  Battle::IWorldView* mWorld = nullptr;
  Common::InitRestrictions mRestrictions;
  UnitSpawnedEvent mUnitSpawned;
};

class DecoySpawnPoint final : public SpawnPoint {
 public:
  // From the map record: its type, data id, the first role of its team,
  // name and position, with the control's id.
  static DecoySpawnPoint* Construct(const Common::SpawnPointData& data, const IWorldControlForSpawnPoint& worldCtl,
                                    const Common::BattleTopology& topology);
  // The same keeping the control, whose replayed calls the decoy's peer
  // receives through it.
  static DecoySpawnPoint* Construct(const Common::SpawnPointData& data,
                                    std::unique_ptr<IWorldControlForSpawnPointExt> worldCtl,
                                    const Common::BattleTopology& topology);
  static DecoySpawnPoint* Construct(Type spawnPointType, ID<Common::SpawnPointData> idData, PlayerRole role,
                                    std::string name, int32_t id, Geom2d::Vector position);

  void PushCorpse(EntityId) override {}
  // Reports success without any effect.
  bool UpdateStartSpawnDelayTime(Time, bool) override { return true; }
  void KeepWorldControl(std::unique_ptr<IWorldControlForSpawnPointExt> worldCtl) { mWorldCtl = std::move(worldCtl); }
  IWorldControlForSpawnPointExt* WorldCtl() const { return mWorldCtl.get(); }

 protected:
  void OnTick() override {}
  void Collect() override {
    SpawnPoint::Collect();
    mWorldCtl.reset();
  }

 private:
  std::unique_ptr<IWorldControlForSpawnPointExt> mWorldCtl;
};

}  // namespace Shared::Battle::Trusted
