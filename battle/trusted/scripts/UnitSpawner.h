#pragma once

// The spawn point of one map record: a wave clock and its spawn groups.
// A group spawns its record's presets in waves with a delay between units,
// keeps its living units and, per unit kind, a queue of corpses by revive
// time; it revives corpses that are due (or reuses them for later spawns),
// reports when everything is spawned and dead, and then destroys its
// corpses and dies. The spawner kills itself when all its groups died.
// Hero groups (HeroSpawnGroupState.h) replace the hooks.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/descriptions/MapData.h"
#include "battle/trusted/entities/SpawnPoints.h"
#include "core/LocalEvent.h"
#include "core/collections/PriorityQueue.h"
#include "core/pools/Collectable.h"

namespace Shared::Battle::Trusted {

class UnitSpawner;
class HeroSpawnGroupState;

class SpawnGroupState : public Shared::Collectable, public ISpawnGroupState, public ISpawnGroup {
 public:
  static constexpr DeltaTime DEFAULT_DIE_RESPAWN_TIMEOUT = SpawnGroups::DEFAULT_DIE_RESPAWN_TIMEOUT;
  using UnitSpawnedEvent = LocalEvent<SpawnGroupState*, IUnitImpl*>;

  // A corpse: the unit and the preset it was made from.
  struct DeadUnit {
    EntityId Id;
    int32_t PresetIndex = -1;
    friend bool operator==(const DeadUnit& a, const DeadUnit& b) {
      return a.Id == b.Id && a.PresetIndex == b.PresetIndex;
    }
  };
  using DeadQueue = PriorityQueueEx<Time, DeadUnit>;

  // From the pool, set up for the record as group `groupIndex` of `owner`.
  static SpawnGroupState* Construct(const Common::SpawnPointData& data, UnitSpawner& owner,
                                    IWorldControlForSpawnPointExt& worldCtl, int32_t groupIndex);

  // ISpawnGroupState, ISpawnGroup
  int32_t GroupIndex() const override { return mGroupIndex; }
  bool Enable() const override { return mEnable; }
  const std::string& Name() const override { return mData->Name(); }
  bool ContainsPreset(const std::vector<std::string>& tags) const override;
  const std::vector<Geom2d::Vector>* WayPoints() const override { return mWayPoints ? &*mWayPoints : nullptr; }

  // The hooks hero groups replace.
  virtual int32_t WavesCountLimit() const { return mData->WavesCountLimit; }
  virtual bool RandomSpawn() const { return mData->RandomSpawn; }
  virtual bool Respawnable() const { return mData->Respawnable; }
  virtual int32_t PresetsCount() const { return int32_t(mData->Presets.size()); }
  virtual bool LiveWhenAllDead() const { return mData->LiveWhenAllDead; }
  virtual DeltaTime GetReviveTimeout(const IUnitImpl& unit) const;
  virtual bool ConstructStatisticSummary() const { return false; }
  virtual int32_t UnitsInWaveLimit() const { return RandomSpawn() ? 1 : PresetsCount(); }
  virtual void InitConstruct(const Common::SpawnPointData& data, UnitSpawner& owner,
                             IWorldControlForSpawnPointExt& worldCtl, int32_t groupIndex);
  virtual void SetCreated(IUnitImpl* unit, int32_t presetId, bool respawn);
  virtual int32_t GetCompositeKey(const IUnitImpl& unit) const;
  virtual int32_t GetCompositeKey(int32_t presetIndex, const Common::UnitPreset& preset) const;
  virtual void AddToDead(IUnitImpl* unit, int32_t presetId);
  virtual void RestoreSpawn();
  virtual int32_t GetNextPreset();
  virtual void OnRespawnUnits();
  virtual bool GetCreateData(int32_t presetIndex, const Common::UnitPreset& preset, int16_t& descId, int16_t& skinId);
  virtual void ExtraInitStaticProvider(UnitStaticDataConstructor&, int32_t, const Common::UnitPreset&) {}
  virtual void ExtraInitDynamicProvider(UnitDynamicDataConstructor&, int32_t, const Common::UnitPreset&) {}
  virtual PlayerRole GetPresetRole(int32_t presetIndex) const;
  virtual void FinishBattle() {}

  // False when the state is that already.
  bool SetEnabledState(bool value);
  // Always true: the corpse stays in the world.
  bool PushCorpse(IUnitImpl* unit);
  bool UpdateReviveTime(IUnitImpl* unit, Time time);
  void Tick();
  void FillWayPoints(std::optional<ISpawnPointExt::GroupWayPoints>& wayPoints) const {
    SpawnGroups::FillWayPoints(Name(), WayPoints(), wayPoints);
  }
  UnitSpawnedEvent& UnitSpawned() { return mUnitSpawned; }
  bool IsDead() const { return mIsDead; }
  int32_t Wave() const { return mWave; }
  int32_t UnitsSpawnedCount() const { return mUnitsSpawnedCount; }
  Time TimeToDie() const { return mTimeToDie; }
  const std::vector<std::pair<EntityId, int32_t>>& AliveUnits() const { return mAliveUnits; }
  // Corpses waiting, over every kind.
  int32_t DeadUnitsCount() const;

 protected:
  void Collect() override;
  // Whether a unit was made or revived.
  bool CreateUnit(int32_t presetIndex);
  bool Respawn(EntityId unitId, int32_t presetIndex);
  const Common::UnitPreset* PresetAt(int32_t presetIndex) const;
  DeadQueue* FindDeadQueue(int32_t key) const;
  Geom2d::Vector SpawnPosition(const Common::UnitPreset& preset) const;
  void SetUpDynamic(UnitDynamicDataConstructor& ctor, int32_t presetIndex, const Common::UnitPreset& preset);
  Time Now() const;

  IWorldControlForSpawnPointExt* mWorldCtl = nullptr;
  Battle::IWorldView* mWorld = nullptr;
  UnitSpawner* mOwner = nullptr;
  const Common::SpawnPointData* mData = nullptr;
  Geom2d::Vector mLastDeadUnitPosition;
  bool mSpawnInSomePlace = false;
  bool mEnable = false;
  int32_t mGroupIndex = -1;
  bool mIsDead = false;
  int32_t mLastGlobalWave = 0;
  int32_t mUnitsSpawnedCount = 0;
  int32_t mUnitSpawnedIndex = -1;
  int32_t mWave = 0;
  Time mNextUnitSpawnTime;
  DeltaTime mUnitSpawnDelay;
  int16_t mGeneration = 0;
  DeltaTime mUnitLifeTime;
  uint8_t mTimeoutDeathAnim = 0;
  bool mSetStrategyOnRespawn = false;
  bool mNotifyRespawnTime = false;
  UnitSpawnedEvent mUnitSpawned;
  std::vector<std::pair<EntityId, int32_t>> mAliveUnits;
  // Keys in the order they were first added.
  std::vector<std::pair<int32_t, std::unique_ptr<DeadQueue>>> mDeadUnits;
  // Empty queues with room, made when the group is set up (one per kind of
  // unit its presets make) and kept by the pooled group when it goes, so
  // that the first corpse of a kind mid-battle takes one instead of the heap.
  std::vector<std::unique_ptr<DeadQueue>> mSpareQueues;
  Time mTimeToDie = Time::Infinity();
  std::optional<std::vector<Geom2d::Vector>> mWayPoints;

 private:
  void OnSpawnUnits();
  bool WaveMayStart() const;
  void PrepareDeadQueues();
};

class UnitSpawner final : public SpawnPoint, public IUnitSpawner, public ISpawnPointExt {
 public:
  // A spawner with one group of the record, index 0; it owns the control.
  static UnitSpawner* ConstructSpawner(const Common::SpawnPointData& data,
                                       std::unique_ptr<IWorldControlForSpawnPointExt> worldCtl);
  // The same with a hero group, handed back in `state` for the heroes.
  static UnitSpawner* ConstructHeroSpawner(const Common::SpawnPointData& data,
                                           std::unique_ptr<IWorldControlForSpawnPointExt> worldCtl,
                                           HeroSpawnGroupState*& state);

  // IUnitSpawner
  Common::HeroSpawnSubType SubType() const override { return mData->SubType; }
  ISpawnGroupState* GetGroupsState(const std::string& groupName) override { return FindGroup(groupName); }
  bool IsGroupEnabled(const std::string& groupName) const override;
  // "Group {0} not found" for a name of no group.
  void RestoreSpawn(const std::string& groupName) override;
  const std::vector<Geom2d::Vector>* GetWayPoints(const std::string& groupName) const override;
  void SetGroupEnabledState(const std::string& groupName, bool enable, bool waitActiveWaveComplete) override;
  UnitSpawnedEvent& UnitSpawned() override { return mUnitSpawned; }
  SpawnerActivatedEvent& SpawnerActivated() override { return mSpawnerActivated; }
  SpawnerCompleteEvent& SpawnerComplete() override { return mSpawnerComplete; }

  // ISpawnPointExt
  void FillWayPoints(std::optional<GroupWayPoints>& wayPoints) override;
  ISpawnGroupState* GetPresetGroup(const std::vector<std::string>& tags) override;

  // ISpawnPoint
  void PushCorpse(EntityId unitId) override;
  bool UpdateReviveTime(IUnitImpl* unit, Time time) override;
  bool UpdateStartSpawnDelayTime(Time time, bool forceLevelUp) override;
  void FinishBattle() override;

  const Common::SpawnPointData& Data() const { return *mData; }
  IWorldControlForSpawnPointExt& WorldCtl() const { return *mWorldCtl; }
  Battle::IWorldView& World() const { return *mWorld; }
  DeltaTime WaveDelay() const { return mWaveDelay; }
  int32_t Wave() const { return mWave; }
  int32_t AliveUnitsCount() const { return mAliveUnitsCount; }
  Time NextWaveStartSpawnTime() const { return mNextWaveStartSpawnTime; }
  const std::vector<SpawnGroupState*>& Groups() const { return mState; }
  // A group reports its completion through the spawner.
  void RaiseSpawnerComplete(SpawnGroupState* group) { mSpawnerComplete.Invoke(this, group); }

 protected:
  bool OnEnabled() override;
  bool OnDisabled() override;
  void OnTick() override;
  void Collect() override;

 private:
  static UnitSpawner* Take(const Common::SpawnPointData& data, std::unique_ptr<IWorldControlForSpawnPointExt> worldCtl);
 public:
  // The spawner counts the group's units and owns it from now on.
  void AddGroup(SpawnGroupState* group);

 private:
  SpawnGroupState* FindGroup(const std::string& name) const;
  void ApplyGroupActivation(int32_t groupIndex, bool enable);

  const Common::SpawnPointData* mData = nullptr;
  Battle::IWorldView* mWorld = nullptr;
  std::unique_ptr<IWorldControlForSpawnPointExt> mWorldCtl;
  DeltaTime mStartWaveDelay;
  DeltaTime mWaveDelay;
  Time mNextWaveStartSpawnTime;
  Time mStartDisableTime;
  int32_t mWave = 0;
  int32_t mAliveUnitsCount = 0;
  UnitSpawnedEvent mUnitSpawned;
  SpawnerActivatedEvent mSpawnerActivated;
  SpawnerCompleteEvent mSpawnerComplete;
  std::vector<SpawnGroupState*> mState;
  int32_t mDelayedActivatorGroupIndex = -1;
  bool mDelayedActivatorGroupState = false;
};

}  // namespace Shared::Battle::Trusted
