#pragma once

// One logic tick of a battle: the steps the trusted and the client world
// offer, the fixed orders that interleave them (the sixteen-step mixed order
// and the trusted-only order), the battle clock and battle-wide state both
// worlds read (SharedData, SharedLogic), the description a battle is built
// from, and the forwarding, profiling and empty forms of the step interfaces.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "battle/common/debug/IDashboard.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/dispatches/DispatchData.h"
#include "battle/common/entities/EntityTypes.h"
#include "battle/common/messages/BattleMessages.h"
#include "battle/common/statistics/StatisticsSummary.h"
#include "battle/common/units/UnitRepositorySource.h"
#include "core/ids/ID.h"
#include "core/time/Time.h"

namespace Shared::CommonData {
namespace Yal {
class ItemsDescriptions;
}
using Yal::ItemsDescriptions;
}  // namespace Shared::CommonData

namespace Shared::Battle {
class IUnit;
class IWorld;
class IWorldView;
}  // namespace Shared::Battle

namespace Shared::Battle::Common {

class Descriptions;
class IMapData;
class IMovement;
class IRandomShared;
class AiTemplateDescData;

enum class MatchMakerBasketType : int32_t {
  Common = 0, FirstBattle = 1, BeginnerCoop = 2, BeginnerVersus = 3, RankedMatch = 4, Max = 5,
};

// Asks an object for one of the interfaces it implements; the template
// form is what callers use.
class IBaseUnknown {
 public:
  virtual ~IBaseUnknown() = default;
  // The object as the interface of `type`, or null.
  virtual void* QueryImplementator(std::type_index type) = 0;
};

template <class T>
T* QueryImplementator(IBaseUnknown& object) {
  return static_cast<T*>(object.QueryImplementator(typeid(T)));
}

class ISharedDataHandler : public virtual IBaseUnknown {};

class IBattleLogic {
 public:
  virtual ~IBattleLogic() = default;
  virtual void Tick(DeltaTime deltaTime) = 0;
};

// The trusted world's steps, in slot order (not the calling order).
class IBattleTrusted {
 public:
  virtual ~IBattleTrusted() = default;
  virtual void ProcessBattleScript() = 0;
  virtual void ProcessAbilities() = 0;
  virtual void CollectCommands() = 0;
  virtual void ProcessStrategies() = 0;
  virtual void ProcessCommands() = 0;
  virtual void RefreshEntities() = 0;
  virtual void DestroyEntities() = 0;
  virtual void PostProcessBattleScript() = 0;
  virtual void SendSyncWorld() = 0;
  virtual void ResetEvents() = 0;
  virtual void ProcessCheats() = 0;
};

class IBattleUntrusted {
 public:
  virtual ~IBattleUntrusted() = default;
  virtual void SyncFromServer() = 0;
  virtual void ProcessStrategies() = 0;
  virtual void SendCommands() = 0;
  virtual void DestroyEntities() = 0;
  virtual void NotifyEnvironment() = 0;
};

class ITrustedLogic : public virtual IBattleTrusted {
 public:
  virtual const IWorldView* World() const = 0;
  virtual void Destroy() = 0;
};

class IUntrustedLogic : public IBattleUntrusted {
 public:
  virtual const IWorldView* World() const = 0;
  virtual void Destroy() = 0;
  // Once per rendered frame, outside the logic tick.
  virtual void PrepareInterpolation(DeltaTime dTime) = 0;
};

class IClientDbInfo {
 public:
  virtual ~IClientDbInfo() = default;
  virtual bool IsConnected(PlayerRole clientRole) const = 0;
};

// The battle-wide state and clock; both worlds of a local battle hold the
// same instance.
class SharedData final : public ISharedDataHandler {
 public:
  SharedData(const BattleTopology* battleTopology, IRandomShared* random, IMovement* movement,
             IUnitDataConstructor& unitDataConstructor);
  SharedData(const SharedData&) = delete;
  SharedData& operator=(const SharedData&) = delete;
  ~SharedData() override;

  void* QueryImplementator(std::type_index type) override;

  ID<LogicTick> TickId() const { return mTickId; }
  const TimeSpan& TickTime() const { return mTickTime; }
  Time GameTime() const { return mGameTime; }
  const BattleTopology* Topology() const { return mBattleTopology; }
  IRandomShared* Random() const { return mRandom; }
  IUnitRepositorySource& Units() { return *mUnits; }
  UnitRepositorySource& UnitsSource() { return *mUnits; }
  IDispatchRepositorySource& Dispatches() { return *mDispatches; }
  DispatchRepositorySource& DispatchesSource() { return *mDispatches; }
  Common::StatisticsSummary& StatSummary() { return mStatSummary; }
  Common::SpawnTimes& SpawnTimes() { return mSpawnTimes; }
  IDashboard& Dashboard() const { return *mDashboard; }
  // A null dashboard falls back to a new do-nothing one.
  void SetDashboard(std::unique_ptr<IDashboard> dashboard);

  float LogicTimeScale() const { return mLogicTimeScale; }
  void SetLogicTimeScale(float scale);
  bool LogicTimeScaleChanged() const { return mLogicTimeScaleChanged; }
  void SetLogicTimeScaleChanged(bool changed) { mLogicTimeScaleChanged = changed; }

  void TickGameTime(DeltaTime delta);
  // Moves the tick span by `delta`, its length kept (the client world's
  // clock follows the trusted one this way).
  void ShiftTickTime(DeltaTime delta) { mTickTime = mTickTime + delta; }
  void SetWorld(const IWorldView* world) { mStatSummary.SetWorld(world); }
  void Destroy();

  bool mPauseAllStrategies = false;
  bool mPauseSpawners = false;
  bool mActivateHeroStrategyLocked = false;
  bool mGameTimePaused = false;
  bool mBattleFinished = false;
  IMovement* Movement = nullptr;

 private:
  friend class SharedLogic;

  ID<LogicTick> mTickId = ID<LogicTick>(-1);
  const BattleTopology* mBattleTopology;
  std::unique_ptr<UnitRepositorySource> mUnits;
  std::unique_ptr<DispatchRepositorySource> mDispatches;
  Common::StatisticsSummary mStatSummary;
  float mLogicTimeScale = 1.0f;
  bool mLogicTimeScaleChanged = false;
  TimeSpan mTickTime = TimeSpan::ZeroFromZero();
  Time mGameTime = Time::Zero();
  IRandomShared* mRandom;
  std::unique_ptr<IDashboard> mDashboard;
  Common::SpawnTimes mSpawnTimes;
};

// The one entry of a logic tick; the battle kinds compose their worlds in
// OnTick.
class SharedLogic : public IBattleLogic {
 public:
  SharedLogic() = default;
  void Construct(SharedData* sharedData) { mSharedData = sharedData; }

  // Nothing after the battle finished; otherwise the next id, the next
  // interval back to back, game time unless paused, the movement
  // diagnostics cleared, then OnTick.
  void Tick(DeltaTime deltaTime) override;
  virtual void OnTick(DeltaTime deltaTime) = 0;

  TimeSpan LogicTime() const { return mSharedData->mTickTime; }
  Shared::Time Time() const { return mSharedData->mTickTime.End(); }
  Shared::Time GameTime() const { return mSharedData->mGameTime; }
  float LogicTimeScale() const { return mSharedData->mLogicTimeScale; }
  bool IsFinished() const { return mSharedData->mBattleFinished; }
  IStatisticsSummary* StatisticsSummary() const { return &mSharedData->mStatSummary; }
  SharedData* Data() const { return mSharedData; }

 protected:
  SharedData* mSharedData = nullptr;
};

// The sixteen steps of one tick, trusted (T) and client (C) interleaved.
class BattleMixed final : public IBattleLogic {
 public:
  BattleMixed(IBattleTrusted& battleTrusted, IBattleUntrusted& battleUntrusted)
      : mBattleTrusted(battleTrusted), mBattleUntrusted(battleUntrusted) {}
  void Tick(DeltaTime deltaTime) override;

 private:
  IBattleTrusted& mBattleTrusted;
  IBattleUntrusted& mBattleUntrusted;
};

// The trusted world alone (the local battle server): strategies step
// before commands are collected, and the host's time controller is waited
// on between them.
class BattleTrustedOnly final : public IBattleLogic {
 public:
  explicit BattleTrustedOnly(IBattleTrusted& battleTrusted, std::function<void()> waitOnTimeController = {})
      : mBattleTrusted(battleTrusted), mWait(std::move(waitOnTimeController)) {}
  void Tick(DeltaTime deltaTime) override;

 private:
  IBattleTrusted& mBattleTrusted;
  std::function<void()> mWait;
};

// Told around every step of the profiling forms; the step's name is its
// interface operation.
class IBattleStepProfiler {
 public:
  virtual ~IBattleStepProfiler() = default;
  virtual void BeginStep(const char* step) = 0;
  virtual void EndStep(const char* step) = 0;
};

class BattleTrustedWrapper : public IBattleTrusted {
 public:
  explicit BattleTrustedWrapper(IBattleTrusted& battleTrusted) : mBattleTrusted(battleTrusted) {}
  void ProcessBattleScript() override { mBattleTrusted.ProcessBattleScript(); }
  void ProcessAbilities() override { mBattleTrusted.ProcessAbilities(); }
  void CollectCommands() override { mBattleTrusted.CollectCommands(); }
  void ProcessStrategies() override { mBattleTrusted.ProcessStrategies(); }
  void ProcessCommands() override { mBattleTrusted.ProcessCommands(); }
  void RefreshEntities() override { mBattleTrusted.RefreshEntities(); }
  void DestroyEntities() override { mBattleTrusted.DestroyEntities(); }
  void PostProcessBattleScript() override { mBattleTrusted.PostProcessBattleScript(); }
  void SendSyncWorld() override { mBattleTrusted.SendSyncWorld(); }
  void ResetEvents() override { mBattleTrusted.ResetEvents(); }
  void ProcessCheats() override { mBattleTrusted.ProcessCheats(); }

 protected:
  IBattleTrusted& mBattleTrusted;
};

class BattleTrustedProfileable final : public IBattleTrusted {
 public:
  explicit BattleTrustedProfileable(IBattleTrusted& battleTrusted, IBattleStepProfiler* profiler = nullptr)
      : mBattleTrusted(battleTrusted), mProfiler(profiler) {}
  void ProcessBattleScript() override;
  void ProcessAbilities() override;
  void CollectCommands() override;
  void ProcessStrategies() override;
  void ProcessCommands() override;
  void RefreshEntities() override;
  void DestroyEntities() override;
  void PostProcessBattleScript() override;
  void SendSyncWorld() override;
  void ResetEvents() override;
  void ProcessCheats() override;

 private:
  IBattleTrusted& mBattleTrusted;
  IBattleStepProfiler* mProfiler;
};

class BattleUntrustedProfileable final : public IBattleUntrusted {
 public:
  explicit BattleUntrustedProfileable(IBattleUntrusted& battleUntrusted, IBattleStepProfiler* profiler = nullptr)
      : mBattleUntrusted(battleUntrusted), mProfiler(profiler) {}
  void SyncFromServer() override;
  void ProcessStrategies() override;
  void SendCommands() override;
  void DestroyEntities() override;
  void NotifyEnvironment() override;

 private:
  IBattleUntrusted& mBattleUntrusted;
  IBattleStepProfiler* mProfiler;
};

class BattleLogicProfileable final : public IBattleLogic {
 public:
  explicit BattleLogicProfileable(IBattleLogic& battleLogic, IBattleStepProfiler* profiler = nullptr)
      : mBattleLogic(battleLogic), mProfiler(profiler) {}
  void Tick(DeltaTime deltaTime) override;

 private:
  IBattleLogic& mBattleLogic;
  IBattleStepProfiler* mProfiler;
};

// The trusted world runs elsewhere.
class TrustedLogicRemote final : public ITrustedLogic {
 public:
  const IWorldView* World() const override { return nullptr; }
  void Destroy() override {}
  void ProcessBattleScript() override {}
  void ProcessAbilities() override {}
  void CollectCommands() override {}
  void ProcessStrategies() override {}
  void ProcessCommands() override {}
  void RefreshEntities() override {}
  void DestroyEntities() override {}
  void PostProcessBattleScript() override {}
  void SendSyncWorld() override {}
  void ResetEvents() override {}
  void ProcessCheats() override {}
};

// No client world runs here.
class UntrustedLogicRemote final : public IUntrustedLogic {
 public:
  const IWorldView* World() const override { return nullptr; }
  void Destroy() override {}
  void SyncFromServer() override {}
  void ProcessStrategies() override {}
  void SendCommands() override {}
  void DestroyEntities() override {}
  void NotifyEnvironment() override {}
  void PrepareInterpolation(DeltaTime) override {}
};

// The base of every unit controller.
class Strategy {
 public:
  virtual ~Strategy() = default;
  // Stores the unit, then Attaching(unit), or Detaching() for none.
  virtual void AttachTo(IUnit* unit);
  virtual void UpdateAbilitySet() {}
  virtual void Attaching(IUnit*) {}
  virtual void Detaching() {}
  virtual void OnDie() {}
  virtual void OnRevive() {}
  virtual void OnNewTick(IWorld&) {}
  IUnit* ControlledUnit() const { return mControlledUnit; }

 protected:
  IUnit* mControlledUnit = nullptr;
};

// What a battle is built from; read-only after construction. The AI
// templates and the item descriptions are held for the layers that use them.
class BattleData final {
 public:
  BattleData(Common::BattleScriptType battleScriptType, Common::MatchMakerBasketType basketType,
             Common::BattleMode battleMode,
             const MissionInfo& missionInfo, const IMapData* mapData, const Descriptions* descriptions,
             std::vector<const AiTemplateDescData*> templateDescriptions,
             const CommonData::ItemsDescriptions* itemsDescriptions)
      : MissionUid(missionInfo.Uid),
        MissionName(missionInfo.Name),
        BattleScriptType(battleScriptType),
        BattleMode(battleMode),
        BasketType(basketType),
        MapData(mapData),
        UnitDescriptions(descriptions),
        TemplateDescriptions(std::move(templateDescriptions)),
        ItemsDescriptions(itemsDescriptions),
        MissionType(missionInfo.Type) {}

  const std::string MissionUid;
  const std::string MissionName;
  const Common::BattleScriptType BattleScriptType;
  const Common::BattleMode BattleMode;
  const Common::MatchMakerBasketType BasketType;
  const IMapData* const MapData;
  const Descriptions* const UnitDescriptions;
  const std::vector<const AiTemplateDescData*> TemplateDescriptions;
  const CommonData::ItemsDescriptions* const ItemsDescriptions;
  const Common::MissionType MissionType;
};

}  // namespace Shared::Battle::Common
