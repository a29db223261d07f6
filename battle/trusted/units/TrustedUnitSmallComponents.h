#pragma once

// The small parts of a trusted unit (the first two also of a dispatch):
// the time budget of the current tick, the ready-to-destroy flag, the names
// a spawner gave the unit, its limited lifetime, the link to the unit that
// spawned it and its behaviour strategy.

#include <cstdint>
#include <string>

#include "battle/common/entities/Components.h"
#include "battle/common/entities/EntityData.h"
#include "battle/common/units/UnitData.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/units/UnitParameter.h"
#include "core/LocalEvent.h"

namespace Shared::Battle::Trusted {

// How much of the current tick the entity has spent moving.
class TrustedEntityTimeComponent final : public Common::BaseComponent<Common::IEntityData> {
 public:
  TrustedEntityTimeComponent() = default;
  static TrustedEntityTimeComponent* Construct(Common::IEntityData* owner, const Battle::IWorld* world);
  void Init(Common::IEntityData* owner, const Battle::IWorld* world);

  // Overspending is not refused here: movers check the idle period first.
  void ConsumeTime(DeltaTime deltaTime) { mTimeConsumed += deltaTime; }
  void FinalizeChunk() { mTimeConsumed = DeltaTime::Zero(); }
  // From what is spent to the tick end; empty once the tick is used up.
  TimeSpan CurrentIdlePeriod() const;
  DeltaTime TimeConsumed() const { return mTimeConsumed; }

  void DeInit() override;

 private:
  DeltaTime mTimeConsumed;
  const Battle::IWorld* mWorld = nullptr;
};

// The flag the world's destroy step removes entities by.
class TrustedEntityExistenceComponent final
    : public Common::ComponentWrapper<Common::EntityCoreComponent, Common::IEntityData> {
 public:
  TrustedEntityExistenceComponent() = default;
  static TrustedEntityExistenceComponent* Construct(Common::EntityCoreComponent* core);
  void Init(Common::EntityCoreComponent* core);

  bool IsReadyToDestroy() const { return mIsReadyToDestroy; }
  void MarkForDestroy() { mIsReadyToDestroy = true; }
  void Clear() override;

 private:
  bool mIsReadyToDestroy = false;
};

class ITrustedUnitTag {
 public:
  virtual ~ITrustedUnitTag() = default;
  virtual const std::string& Tag() const = 0;
};

// The names scripts, statistics and triggers find the unit by.
class TrustedUnitTagComponent final : public Common::BaseComponent<Common::IEntityData>, public ITrustedUnitTag {
 public:
  TrustedUnitTagComponent() = default;
  static TrustedUnitTagComponent* Construct(Common::IEntityData* owner);
  // From every (re)spawn's record.
  void Init(const Common::IUnitDataProviderDynamic* unitData);

  const std::string& SpawnerName() const { return mSpawnerName; }
  const std::string& SpawnGroupName() const { return mSpawnGroupName; }
  const std::string& Tag() const override { return mTag; }
  void DeInit() override;

 private:
  std::string mSpawnerName;
  std::string mSpawnGroupName;
  std::string mTag;
};

class ITrustedLifeTime {
 public:
  virtual ~ITrustedLifeTime() = default;
};

// A limited life (summons): once the time is up, OnDieByTimer fires once
// with the death animation the unit dies with.
class TrustedLifeTime final : public Common::BaseComponent<Common::IEntityData>, public ITrustedLifeTime {
 public:
  using DieByTimerEvent = LocalEvent<uint8_t>;

  TrustedLifeTime() = default;
  static TrustedLifeTime* Construct(Common::IEntityData* owner, const IServerWorld* world, DeltaTime lifeTime,
                                    uint8_t timeoutDeathAnim);
  void Init(Common::IEntityData* owner, const IServerWorld* world, DeltaTime lifeTime, uint8_t timeoutDeathAnim);

  // The countdown starts anew from the current tick.
  void Clear() override;
  bool IsTimeToDesintegrate() const;
  void Tick();
  void DeInit() override;

  DieByTimerEvent::Subscription AddOnDieByTimer(DieByTimerEvent::Handler handler) {
    return OnDieByTimer.Add(std::move(handler));
  }
  bool RemoveOnDieByTimer(DieByTimerEvent::Subscription subscription) { return OnDieByTimer.Remove(subscription); }

  DeltaTime TimeToLife;
  Time TimeToDesintegrate;
  DieByTimerEvent OnDieByTimer;

 private:
  const IServerWorld* mWorld = nullptr;
  bool mTimed = false;
  uint8_t mTimeoutDeathAnim = 0;
};

// Who spawned a summon; the owner is looked up at every call.
class TrustedSpawnerControllerComponent final : public Common::BaseComponent<Common::IEntityData>,
                                                public ITrustedSpawnerController {
 public:
  // Chains of summons deeper than this are cut; a chain is never that long
  // in a battle, and a cycle of ids cannot hang the walk.
  static constexpr int32_t MAX_CHAIN = 64;

  TrustedSpawnerControllerComponent() = default;
  static TrustedSpawnerControllerComponent* Construct(Common::IEntityData* owner, const IServerWorld* world,
                                                      const ISpawnOwner& spawnOwner);
  void Init(Common::IEntityData* owner, const IServerWorld* world, const ISpawnOwner& spawnOwner);

  EntityId SpawnOwnerId() const override { return mOwnerId; }
  IUnitImpl* SpawnOwner() const override;
  IUnitImpl* GetRootSpawnOwner() const override;
  bool SkinDependent() const override { return mSkinDependent; }
  bool RpgDependent() const override { return mRpgDependent; }
  void DeInit() override;

 private:
  EntityId mOwnerId = EntityId::Invalid;
  bool mSkinDependent = false;
  bool mRpgDependent = false;
  const IServerWorld* mWorld = nullptr;
};

// The unit's controller: a base strategy, strategies impacts push over it,
// paused or disabled by the world. Without an active strategy the unit is
// steered by its player's commands.
class TrustedStrategyComponent final
    : public Common::BaseStrategyComponent<Trusted::Strategy, Common::IUnitData, Battle::IUnit>,
      public ITrustedUnitParamsProvider,
      public ITrustedStrategyComponent {
 public:
  TrustedStrategyComponent();
  static TrustedStrategyComponent* Construct(IUnitImpl* owner, Common::UnitData* ownerData);
  void Init(IUnitImpl* owner, Common::UnitData* ownerData);

  void FillParameters(UnitParameterList& list) override { list.push_back(&mOverridenStrategyStack); }

  void OnNewTick(IServerWorld& world) override;
  void ProcessStep(IServerWorld& world, CommandWriter& commandSet) override;
  void SetBaseStrategy(Trusted::Strategy* strategy) override;
  void PushImpactStrategy(Trusted::Strategy* strategy, ID<LogicImpact> impactId) override;
  void SendCommand(const std::string& cmd) override;
  bool Paused() const override { return mPaused; }
  void SetPaused(bool paused) override;
  bool Enabled() const override { return mEnabled; }
  void SetEnabled(bool enabled) override;

  // The unit is destroyed: no strategy at all.
  void Free();
  Trusted::Strategy* Current() const { return this->Strategy(); }
  void DeInit() override;

 private:
  // In a peer battle: a forced strategy held for another peer's status that
  // gave up has its impact ended here, the owner, for every peer; the
  // status, which runs on that peer, hears of it through the removal.
  void EndGivenUpAskedStrategies(IServerWorld& world);
  void UpdateStrategy();

  NOP mNopStrategy;
  UnitParameter<Trusted::Strategy*> mOverridenStrategyStack;
  Trusted::Strategy* mBaseStrategy = nullptr;
  bool mPaused = false;
  bool mEnabled = true;
  IUnitImpl* mOwner = nullptr;
  Common::UnitData* mOwnerData = nullptr;
  Common::IAbilitySetComponent::SetChangedEvent::Subscription mAbilitySetSubscription{};
  bool mSubscribed = false;
};

}  // namespace Shared::Battle::Trusted
