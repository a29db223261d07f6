#pragma once

// What a mission scenario trigger does once its condition holds. Each
// action waits for its own time offset after its trigger started it, then
// steps every logic tick until it completes; the trigger completes when all
// its actions did.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/geometry/Vector.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/messages/BattleMessages.h"
#include "battle/trusted/scripts/ScenarioInterfaces.h"
#include "battle/trusted/world/WorldContracts.h"
#include "core/diag/PositionalFormat.h"
#include "core/storage/StorageFolder.h"
#include "core/time/Time.h"

namespace Shared::Battle::Trusted {

class ScenarioTrigger;

class ScenarioAction {
 public:
  enum class State : int32_t { Inactive = 0, InProgress = 1, Complete = 2 };

  ScenarioAction() = default;
  ScenarioAction(const ScenarioAction&) = delete;
  ScenarioAction& operator=(const ScenarioAction&) = delete;
  virtual ~ScenarioAction() = default;

  // "TimeOffset", "usePureGameTime", "Name", "Type", then the kind's keys.
  void Deserialize(Shared::Storage::StorageFolder& from);
  void SetOwner(ScenarioTrigger* trigger) { mOwner = trigger; }
  virtual void Activate(ITrustedWorldController& world);
  // The kind's step once the start time is reached.
  void Tick(IServerWorld& world);
  void PostTick(IServerWorld& world);
  virtual void Complete();
  // Game time with usePureGameTime, else the tick end.
  Time GetTime(const Battle::IWorldView& world) const;

  IScenarioManager* ScenarioManager() const { return mScenarioManager; }
  void SetScenarioManager(IScenarioManager* manager) { mScenarioManager = manager; }
  State CurrentState() const { return mCurrentState; }
  const std::string& Name() const { return mName; }
  int32_t TypeID() const { return mTypeID; }
  IPVEDebug* Debug() const { return mDebug; }
  void SetDebug(IPVEDebug* debug) { mDebug = debug; }
  ScenarioTrigger* Owner() const { return mOwner; }
  Time StartTime() const { return _startTime; }
  PVEDebugTriggersInfo::ActionInfo FlushDebugInfo() const;
  // "{0}. Action - [{1}, {2}], Owner - [{3}, {4}{5}, {6}]" at error level.
  void LogError(const std::string& info) const;

  // The owning trigger's completion handler; added once per subscription,
  // removed one at a time.
  void AddCompleteHandler(ScenarioTrigger* trigger) { mCompleteHandlers.push_back(trigger); }
  bool RemoveCompleteHandler(ScenarioTrigger* trigger);
  int32_t CompleteHandlerCount() const { return int32_t(mCompleteHandlers.size()); }

 protected:
  virtual void OnTick(IServerWorld& world);
  virtual void OnPostTick(IServerWorld& world);
  virtual void OnDeserialize(Shared::Storage::StorageFolder& from);

  template <class... A>
  void AddDebugChange(std::string_view format, const A&... args) {
    if (mDebug != nullptr) AddChange(Shared::FormatWith(format, args...));
  }
  // The PvE script's view of the manager; none for a basic or co-op script.
  IPVEScenarioManager* PveManager() const { return dynamic_cast<IPVEScenarioManager*>(mScenarioManager); }
  // Queues the event through the PvE script, or reports that there is none.
  void SendPveEvent(std::unique_ptr<PVEBattleScriptEvent> evt);
  std::string OwnerName() const;

  IScenarioManager* mScenarioManager = nullptr;
  State mCurrentState = State::Inactive;
  DeltaTime _timeOffset;
  Time _startTime;
  bool _usePureGameTime = false;
  ScenarioTrigger* mOwner = nullptr;
  std::string mName;
  int32_t mTypeID = 0;
  IPVEDebug* mDebug = nullptr;

 private:
  void AddChange(std::string text);

  std::vector<ScenarioTrigger*> mCompleteHandlers;
};

// An action that does its work in its first step and completes there.
class ScenarioInstantAction : public ScenarioAction {
 protected:
  void OnTick(IServerWorld& world) final {
    Execute(world);
    Complete();
  }
  virtual void Execute(IServerWorld& world) = 0;
};

class ScenarioActionLogMessage final : public ScenarioInstantAction {
 protected:
  void Execute(IServerWorld& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  std::string _message;
};

class ScenarioActionSetDelaySpawner final : public ScenarioInstantAction {
 protected:
  void Execute(IServerWorld& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  ISpawnPoint* _targetSpawner = nullptr;
  ID<Common::SpawnPointData> _targetSpawnerID;
  int32_t _startDelay = 0;
};

class ActionCastAbility final : public ScenarioAction {
 public:
  enum class TargetTypes : int32_t { Tag = 0, Position = 1, PositionDirection = 2 };

  // The slot id of a cast action's folder, 0 when missing.
  static int32_t GetSlotTypeId(Shared::Storage::StorageFolder& from);
  // False after reading a target type outside the three.
  bool IsReadable() const { return mReadable; }

 protected:
  void OnTick(IServerWorld& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  Common::AbilitySlotId AbilitySlotId;
  TargetTypes TargetType = TargetTypes::Tag;
  Geom2d::Vector TargetPosition;
  float TargetRotation = 0.0f;
  std::string TargetTag;
  bool mReadable = true;
};

enum class ScenarioActionSetPassabilityAction : int32_t { DoNotChange = 0, Passable = 1, NotPassable = 2 };

class ScenarioActionSetPassability final : public ScenarioInstantAction {
 protected:
  void Execute(IServerWorld& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  int32_t colliderID = -1;
  ScenarioActionSetPassabilityAction playerAction = ScenarioActionSetPassabilityAction::DoNotChange;
  ScenarioActionSetPassabilityAction enemiesAction = ScenarioActionSetPassabilityAction::DoNotChange;
  ScenarioActionSetPassabilityAction projectilesAction = ScenarioActionSetPassabilityAction::DoNotChange;
};

enum class EndBattleResult : int32_t { Win = 0, LoseHeroDeath = 1, LoseTimeout = 2 };

class ScenarioActionEndBattle : public ScenarioAction {
 public:
  void Activate(ITrustedWorldController& world) override;
  virtual std::vector<Common::TeamResult> FormTeamResults(IServerWorld& world);
  // Every unit stops, the heroes play "Win" or "Defeat" by their team and
  // the clients hear that the battle ends.
  static void ShowWinners(IServerWorld& world, int32_t winnerTeam);

 protected:
  void OnTick(IServerWorld& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;
  Common::TeamResult TeamOneResult(IServerWorld& world) const;

  EndBattleResult result = EndBattleResult::Win;
  ITrustedWorldController* trustedWorldController = nullptr;
  Time _battleEndTime = Time::Zero();
  bool shouldSetStrategies = false;
  double animationOffset = 0.0;
  bool bInited = false;

};

// Runs only on the peer that plays the God team's first role.
class ScenarioActionEndCoopBattle final : public ScenarioActionEndBattle {
 public:
  void Activate(ITrustedWorldController& world) override;
  std::vector<Common::TeamResult> FormTeamResults(IServerWorld& world) override;
};

// The camera's moves: each sends its message in its first step, may hold
// the world (with a PvE script) and completes when its time is over.
class ScenarioCameraAction : public ScenarioAction {
 public:
  void Activate(ITrustedWorldController& world) override;
  // Also when completed from outside: a held world is always resumed.
  void Complete() override;

 protected:
  void OnTick(IServerWorld& world) override;
  // The message of the first step and its length from the tick start, in seconds.
  virtual void Start(IServerWorld& world, float now) = 0;
  // Completes right after the message was sent.
  virtual bool CompletesAtStart() const { return false; }
  void ReadReturn(Shared::Storage::StorageFolder& from);

  bool mHoldWorld = false;
  bool mIsReturnToPlayer = false;
  float mStayAtTargetTime = 0.0f;
  float mReturnTime = 0.0f;
  float mTillTime = 0.0f;
  bool mIsMoveStarted = false;

 private:
  // This action holds the world's pauses.
  bool mHolding = false;
};

class ScenarioActionMoveCameraToPoint : public ScenarioCameraAction {
 protected:
  void Start(IServerWorld& world, float now) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

  Geom2d::Vector mPosition;
  float mDistance = 0.0f;
  float mMoveToTargetTime = 0.0f;
};

// The camera move that, without returning to the player, completes as soon as it is sent.
class ScenarioMoveCameraToPoint final : public ScenarioActionMoveCameraToPoint {
 protected:
  bool CompletesAtStart() const override { return !mIsReturnToPlayer; }
};

class ScenarioActionReturnCameraToPlayer final : public ScenarioCameraAction {
 protected:
  void Start(IServerWorld& world, float now) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  float mTimeToReturn = 0.0f;
};

class ScenarioActionPlayAnimationOnCamera final : public ScenarioCameraAction {
 protected:
  void Start(IServerWorld& world, float now) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  std::string mClipPath;
  float mAnimationDuration = 0.0f;
  float mCurtainsOpenDelay = 0.0f;
};

class ScenarioActionActivateTrigger final : public ScenarioInstantAction {
 protected:
  void Execute(IServerWorld& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  int32_t triggerID = 0;
  bool value = false;
};

class ScenarioActionActivateSpawner final : public ScenarioInstantAction {
 protected:
  void Execute(IServerWorld& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  ID<Common::SpawnPointData> _targetSpawnerID;
  bool _isActivate = false;
};

// Switches one spawn group of a map spawner; no data type builds it.
class ScenarioActionActivateSpawnGroup final : public ScenarioInstantAction {
 protected:
  void Execute(IServerWorld& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  ID<Common::SpawnPointData> _targetSpawnerID;
  std::string _targetSpawnGroup;
  bool _isActivate = false;
  bool _waitWaveComplete = false;
};

// Brings a map spawner's group (every group for an empty name) back to its start.
class ScenarioActionRestoreSpawner final : public ScenarioInstantAction {
 protected:
  void Execute(IServerWorld& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  ID<Common::SpawnPointData> _targetSpawnerID;
  std::string _targetSpawnGroup;
};

// Gives every unit with the tag a strategy: for good as its base strategy,
// or, when overriding, as a custom-strategy impact that lasts until the
// action is completed from outside. Waypoints make it a template strategy
// over them.
class ScenarioActionChangeStrategy final : public ScenarioAction {
 public:
  void Activate(ITrustedWorldController& world) override;
  // The impacts go, in the order they came, before the base completion.
  void Complete() override;
  Common::StrategyType StrategyType() const { return mStrategyType; }

 protected:
  void OnTick(IServerWorld& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  std::string mTag;
  int32_t mStrategyTemplate = 0;
  Common::StrategyType mStrategyType = Common::StrategyType::Undefined;
  std::optional<std::vector<std::unique_ptr<Common::WayPointData>>> mWayPoints;
  bool mIsOverrided = false;
  // By unit id: a unit may be gone when the action completes.
  std::optional<std::vector<std::pair<EntityId, ID<LogicImpact>>>> mStrategyImpacts;
  bool bApplied = false;
  IServerWorld* mWorld = nullptr;
};

class ScenarioActionHudElementChangeVisibility final : public ScenarioInstantAction {
 protected:
  void Execute(IServerWorld& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  int32_t _hudElement = 0;
  bool _isActive = false;
};

class ScenarioActionNotifyFunnelStep final : public ScenarioInstantAction {
 protected:
  void Execute(IServerWorld& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  std::string _funnelStepId;
};

class ScenarioActionHudElementChangeInteraction final : public ScenarioInstantAction {
 protected:
  void Execute(IServerWorld& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  int32_t _hudElement = 0;
  bool _isInteractable = false;
};

class ScenarioActionCompleteAction final : public ScenarioInstantAction {
 protected:
  void Execute(IServerWorld& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  int32_t triggerID = 0;
  int32_t actionID = 0;
};

class ScenarioActionRestartTrigger final : public ScenarioInstantAction {
 protected:
  void Execute(IServerWorld& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  int32_t triggerID = 0;
};

class SceneMovieEvent final : public PVEBattleScriptEvent {
 public:
  int32_t SceneMovieId = 0;
  int32_t SceneMovieState = 0;
  bool IsActive = false;
};

class ScenarioActionSetSceneMovie final : public ScenarioInstantAction {
 protected:
  void Execute(IServerWorld& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  int32_t _id = 0;
  int32_t _state = 0;
  bool _isActive = false;
};

class ScenarioActionPlayUnitAnimation final : public ScenarioAction {
 public:
  void Activate(ITrustedWorldController& world) override;

 protected:
  void OnTick(IServerWorld& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  std::string mTag;
  std::string mAnimationName;
  bool mIsLoop = false;
  float mPlayTime = 0.0f;
  float mTillTime = 0.0f;
  bool mNeedStartAnimation = true;
};

class ScenarioActionManageWindow final : public ScenarioInstantAction {
 protected:
  void Execute(IServerWorld& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  int32_t _windowId = 0;
  bool _close = false;
  bool _exclusive = false;
  int32_t _param = 0;
  std::string _stringParam;
};

}  // namespace Shared::Battle::Trusted
