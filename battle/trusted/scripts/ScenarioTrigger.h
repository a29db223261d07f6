#pragma once

// The mission scenario's triggers: each watches the battle for one kind of
// condition and, when it holds, starts its actions side by side; when every
// action completed the trigger completes, and a trigger that is not
// run-once cools down and watches again. The battle script ticks them in
// creation order and reaches them by id through IScenarioManager.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "battle/trusted/events/BattleEvents.h"
#include "battle/trusted/scripts/ScenarioFunction.h"
#include "battle/trusted/scripts/ScenarioInterfaces.h"
#include "battle/trusted/world/WorldContracts.h"
#include "core/Event.h"
#include "core/diag/PositionalFormat.h"
#include "core/storage/StorageFolder.h"

namespace Shared::Battle::Trusted {

class ScenarioAction;
class PVEQuestTriggerCondition;
class IUnitSpawner;
class ISpawnGroupState;

class ScenarioTrigger {
 public:
  enum class State : int32_t { Inactive = 0, InProgress = 1, Complete = 2, Cooldown = 3 };

  ScenarioTrigger();
  ScenarioTrigger(const ScenarioTrigger&) = delete;
  ScenarioTrigger& operator=(const ScenarioTrigger&) = delete;
  virtual ~ScenarioTrigger();

  // The base keys, the actions through the world's object factory, then the
  // kind's keys; nothing for no folder.
  void Deserialize(ITrustedWorldController& world, Shared::Storage::StorageFolder* from);

  virtual void Activate(IScenarioManager& manager);
  virtual void Deactivate();
  void Tick(ITrustedWorldController& world);
  virtual void PostTick(ITrustedWorldController& world);
  // The restart runs at the next tick.
  void Restart(IScenarioManager& manager);
  // The action at that index when it is in progress; anything else nothing.
  void CompleteAction(int32_t actionId);
  // As if the condition had held.
  void ForceComplete(ITrustedWorldController& world) { ConditionComplete(world); }
  PVEDebugTriggersInfo::TriggerInfo GetDebugInfo() const;
  // A quest's counter for the condition behind the actions, waited for like
  // them; an inactive trigger becomes active. Defined with the quests.
  void addQuestCounterNotifier(PVEQuestTriggerCondition* condition);

  IPVEDebug* Debug() const { return mDebug; }
  // Passed on to every action.
  void SetDebug(IPVEDebug* debug);

  State CurrentState() const { return mCurrentState; }
  Shared::ID<ScenarioTrigger> ID() const { return mID; }
  bool RunOnce() const { return mRunOnce; }
  int32_t TypeID() const { return mTypeID; }
  const std::string& HierarchyPath() const { return mHierarchyPath; }
  const std::string& Name() const { return mName; }
  bool IsConditionCompleted() const { return _conditionCompleted; }
  bool HasActionArray() const { return _actions.has_value(); }
  int32_t ActionsToCompleteCount() const { return _actionsToCompleteCount; }
  double CooldownDuration() const { return _coldownDuration; }
  // Null for an index outside the array.
  ScenarioAction* Action(int32_t index) const;
  int32_t ActionCount() const { return _actions ? int32_t(_actions->size()) : 0; }

  // Raised when a run-once trigger completes.
  Shared::Event<ScenarioTrigger&> OnComplete;

  // Run by an action's completion, once per handler the trigger added.
  virtual void OnActionComplete(ScenarioAction& action);

 protected:
  virtual void OnTick(ITrustedWorldController& world);
  virtual void OnPostTick(ITrustedWorldController& world);
  virtual void ConditionComplete(ITrustedWorldController& world);
  virtual void TriggerComplete();
  virtual void OnRestartTrigger(ITrustedWorldController& world);
  virtual bool IsAutoComplete() const { return true; }
  virtual void OnDeserialize(Shared::Storage::StorageFolder& from);

  void RestartTrigger(ITrustedWorldController& world);
  // With a debug sink: the text with the current Unix time in milliseconds.
  template <class... A>
  void AddDebugChange(std::string_view format, const A&... args) {
    if (mDebug != nullptr) AddChange(Shared::FormatWith(format, args...));
  }
  // A function without formula, until the kind reads its own.
  static std::unique_ptr<ScenarioFunction> NoFunction();
  // A unit counts when the trigger is not local, or the world's own role controls it.
  bool IsValidUnit(const IUnitImpl& unit, const IServerWorld& world) const;

  State mCurrentState = State::Inactive;
  Shared::ID<ScenarioTrigger> mID;
  bool mRunOnce = true;
  IPVEDebug* mDebug = nullptr;
  std::optional<std::vector<std::unique_ptr<ScenarioAction>>> _actions;
  int32_t mTypeID = 0;
  std::string mHierarchyPath;
  std::string mName;
  double _coldownDuration = 0.0;
  double _cooldownElapseTime = 0.0;
  bool _conditionCompleted = false;
  bool _needRestart = false;
  int32_t _actionsToCompleteCount = 0;
  bool _localUnit = false;

 private:
  void AddChange(std::string text);
};

// Fires once the chosen clock passes its activation time; after a restart
// the time counts from the restart.
class ScenarioTriggerTimer final : public ScenarioTrigger {
 protected:
  void OnTick(ITrustedWorldController& world) override;
  void OnRestartTrigger(ITrustedWorldController& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  float Clock(const IServerWorld& world) const;

  float tillTime = 0.0f;
  float activationTime = 0.0f;
  bool isConditionComplete = false;
  bool usePureGameTime = false;
};

// Counts tagged units created and killed; fires when the formula over the
// dead-out victim tags (and the killer tags) holds and the listed spawn
// points are emptied.
class ScenarioTriggerUnitDeath final : public ScenarioTrigger {
 public:
  void Deactivate() override;

 protected:
  void OnPostTick(ITrustedWorldController& world) override;
  void OnRestartTrigger(ITrustedWorldController& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  bool SpawnPointPasses(const IUnitImpl& unit) const;
  void Check(ITrustedWorldController& world);
  void ClearCounts();

  std::unique_ptr<ScenarioFunction> _killerFunction = NoFunction();
  std::unique_ptr<ScenarioFunction> _targetFunction = NoFunction();
  std::optional<std::vector<Shared::ID<Common::SpawnPointData>>> _targetSpawnPointsIDs;
  // The emptied spawn points of one check; kept, so that a check allocates none.
  std::optional<std::vector<int32_t>> _targetSpawnPointsFunction;
  // Ordered maps: the checks walk them and must see the same order on every peer.
  std::map<std::string, int32_t> targetTagCounts;
  std::set<std::string> killerTags;
  std::map<int32_t, int32_t> spawnerIDCounts;
};

// Fires when the formula over the tags of watched units that entered the
// level area holds; a unit that fired must leave and come back to count again.
class ScenarioTriggerAreaReached final : public ScenarioTrigger {
 public:
  void Activate(IScenarioManager& manager) override;
  void Deactivate() override;

 protected:
  void OnTick(ITrustedWorldController& world) override;
  void OnPostTick(ITrustedWorldController& world) override;
  void OnRestartTrigger(ITrustedWorldController& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  bool IsWatchedTag(const std::string& tag) const;
  bool IsWatched(EntityId id) const;
  void Watch(IUnitImpl* unit);

  int32_t mTargetAreaId = -1;
  // By id: a watched unit may be destroyed between ticks.
  std::vector<EntityId> mUnitsWithTag;
  std::set<int32_t> unitsFiredTriggerIDs;
  std::set<int32_t> unitsInAreaNowIDs;
  IServerWorld* mWorld = nullptr;
  std::unique_ptr<ScenarioFunction> _targetFunction = NoFunction();
};

// Fires for every matching status applied in the tick.
class ScenarioTriggerStatusAdded final : public ScenarioTrigger {
 protected:
  void OnPostTick(ITrustedWorldController& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  bool Matches(IServerWorld& world, const Events::ApplyStatusEvent& evt) const;

  std::string casterTag;
  std::set<std::string> targetsTagSet;
  std::string statusName;
  uint16_t statusNameId = 0;
  std::string abilityName;
  uint16_t abilityNameId = 0;
  int32_t minStatusStacks = 0;
  int32_t statusFlags = 0;
};

// Fires when the formula over the tags of units created since it last fired holds.
class ScenarioTriggerUnitSpawned final : public ScenarioTrigger {
 protected:
  void OnPostTick(ITrustedWorldController& world) override;
  void OnRestartTrigger(ITrustedWorldController& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  std::vector<std::pair<EntityId, std::string>> _spawnedUnits;
  std::vector<std::pair<EntityId, std::string>> _currentTickUnits;
  std::unique_ptr<ScenarioFunction> _targetFunction = NoFunction();
};

// Fires when a unit with the tag reached the waypoint index.
class ScenarioTriggerUnitReachWp final : public ScenarioTrigger {
 protected:
  void OnPostTick(ITrustedWorldController& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  std::string mTargetTag;
  int32_t mWpIndex = 0;
};

// Fires when its spawn point reports an activation (its next wave was
// moved). It finds the spawn point in its first step; one the world does
// not know, or that is no map spawner, leaves it waiting for ever.
class ScenarioTriggerSpawnerActivated final : public ScenarioTrigger {
 protected:
  void OnTick(ITrustedWorldController& world) override;
  void OnRestartTrigger(ITrustedWorldController& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  void OnSpawnerActivated(IUnitSpawner* spawner);

  Shared::ID<Common::SpawnPointData> _targetSpawnerID;
  // Only tells whether the spawn point was found: the world may release
  // it, so it is never reached through this.
  IUnitSpawner* _targetSpawner = nullptr;
  ITrustedWorldController* _world = nullptr;
  bool _inited = false;
  uint64_t mSubscription = 0;
};

// Fires once every listed spawn point completed its group 0; an id listed
// twice needs two such completions. With none listed it fires at once.
// The subscriptions last for the battle; a restart only forgets what
// completed.
class ScenarioTriggerSpawnerComplete final : public ScenarioTrigger {
 public:
  class CompleteState {
   public:
    Shared::ID<Common::SpawnPointData> SpawnerId = Shared::ID<Common::SpawnPointData>::Invalid;
    int32_t GroupIndex = 0;
    bool IsComplete = false;
  };

 protected:
  void OnTick(ITrustedWorldController& world) override;
  void OnPostTick(ITrustedWorldController& world) override;
  void OnRestartTrigger(ITrustedWorldController& world) override;
  void OnDeserialize(Shared::Storage::StorageFolder& from) override;

 private:
  void OnSpawnerComplete(IUnitSpawner* spawner, ISpawnGroupState* group);

  bool mInited = false;
  // Ordered: every peer subscribes in the same order.
  std::map<Shared::ID<Common::SpawnPointData>, std::vector<CompleteState>> mStates;
};

// Fires in a tick with an active-hero change.
class ScenarioTriggerActiveHeroChange final : public ScenarioTrigger {
 protected:
  void OnPostTick(ITrustedWorldController& world) override;
};

}  // namespace Shared::Battle::Trusted
