#pragma once

// Where the mission scenario meets its battle script: the manager actions
// reach other triggers and the supervisor through, the PvE script's view of
// client-facing actions and quests, the debug change sink, and the type
// numbers of the scenario's storage folders.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/data/UniversalTarget.h"
#include "battle/common/descriptions/AbilityData.h"
#include "core/ids/ID.h"

namespace Shared::Battle::Trusted {

class ScenarioTrigger;

// The empty base of everything the PvE script queues for its client.
class PVEBattleScriptEvent {
 public:
  virtual ~PVEBattleScriptEvent() = default;
};

// The client-facing events the scenario's actions queue.
class ChangeHudVisibility final : public PVEBattleScriptEvent {
 public:
  int32_t Element = 0;
  bool Value = false;
};

class ChangeHudInteraction final : public PVEBattleScriptEvent {
 public:
  int32_t Element = 0;
  bool Value = false;
};

class ManageWindowEvent final : public PVEBattleScriptEvent {
 public:
  int32_t WindowId = 0;
  bool Close = false;
  bool Exclusive = false;
  int32_t Param = 0;
  std::string StringParam;
};

class NotifyFunnelStep final : public PVEBattleScriptEvent {
 public:
  std::string FunnelStepId;
};

class IScenarioManager {
 public:
  virtual ~IScenarioManager() = default;
  // An id that matches no trigger does nothing.
  virtual void ActivateTrigger(Shared::ID<ScenarioTrigger> id) = 0;
  virtual void DeactivateTrigger(Shared::ID<ScenarioTrigger> id) = 0;
  // The restart runs at the trigger's next tick.
  virtual void RestartTrigger(Shared::ID<ScenarioTrigger> id) = 0;
  virtual void CompleteTriggerAction(Shared::ID<ScenarioTrigger> id, int32_t actionId) = 0;
  // The supervisor casts the ability of its active slot at the target; true
  // when the caller may consider the cast done.
  virtual bool CastAbility(Common::AbilitySlotId slotId, const Common::UniversalTarget& universalTarget) = 0;
};

// What a client-facing action or quest sees of a PvE script; a basic or
// co-op script is none.
class IPVEScenarioManager {
 public:
  virtual ~IPVEScenarioManager() = default;
  virtual void SendPVEEvent(std::unique_ptr<PVEBattleScriptEvent> evt) = 0;
  // `target` holds the strategy pause and/or the game-time pause until it
  // resumes them.
  virtual void FreezeWorld(const void* target, bool strategies, bool timer) = 0;
  virtual void ResumeWorld(const void* target, bool strategies, bool timer) = 0;
  virtual void ChooseHero(int16_t heroID) = 0;
};

// The trigger report of the PvE script: trigger snapshots and the changes
// since the last report.
class PVEDebugTriggersInfo final : public PVEBattleScriptEvent {
 public:
  struct Change {
    std::string Description;
    // Unix time in milliseconds.
    int64_t TimeMS = 0;
    // "{0}: {1}": the time of day as "hh:mm:ss.ff" (UTC) and the description.
    std::string ToString() const;
  };
  struct ActionInfo {
    std::string Name;
    int32_t TypeID = 0;
    int32_t State = 0;
  };
  struct TriggerInfo {
    std::string HierarchyPath;
    std::string Name;
    Shared::ID<ScenarioTrigger> ID;
    int32_t TypeID = 0;
    int32_t State = 0;
    // Absent when the trigger has no action array.
    std::unique_ptr<std::vector<ActionInfo>> Actions;
  };

  void AddTriggerInfo(TriggerInfo info) { Triggers.push_back(std::move(info)); }

  std::vector<TriggerInfo> Triggers;
  std::unique_ptr<std::vector<Change>> Changes;
};

class IPVEDebug {
 public:
  virtual ~IPVEDebug() = default;
  virtual void AddChange(PVEDebugTriggersInfo::Change change) = 0;
};

// The "Type" numbers of trigger folders.
struct PVETriggerType {
  static constexpr int32_t Timer = 0;
  static constexpr int32_t UnitDeath = 1;
  static constexpr int32_t AreaReached = 2;
  static constexpr int32_t DialogEnded = 3;
  static constexpr int32_t PVPBattleEnd = 4;
  static constexpr int32_t StatusAdded = 5;
  static constexpr int32_t SpawnerActivated = 6;
  static constexpr int32_t UnitSpawned = 7;
  static constexpr int32_t ElementHighlightEnded = 8;
  static constexpr int32_t SpawnerComplete = 10;
  static constexpr int32_t ActiveHeroChange = 11;
  static constexpr int32_t UnitReachWp = 50;
  static constexpr int32_t WindowState = 51;

  // The display name of ids 0 to 11 (9 and anything else: "Unknown").
  static std::string ConvertIDToType(int32_t id);
};

// The "Type" numbers of action folders.
struct PVEActionType {
  static constexpr int32_t LogMessage = 0;
  static constexpr int32_t SetDelaySpawner = 1;
  static constexpr int32_t CastAbility = 2;
  static constexpr int32_t SetPassability = 3;
  static constexpr int32_t EndBattle = 6;
  static constexpr int32_t ShowDialog = 7;
  static constexpr int32_t MoveCameraToPoint = 8;
  static constexpr int32_t ReturnCameraToPlayer = 9;
  static constexpr int32_t ChangeStrategy = 10;
  static constexpr int32_t ActivateTrigger = 11;
  static constexpr int32_t ActivateSpawner = 12;
  static constexpr int32_t HudElementChangeVisibility = 13;
  static constexpr int32_t HudElementHighlight = 14;
  static constexpr int32_t ChooseHero = 15;
  static constexpr int32_t HudTooltipShow = 16;
  static constexpr int32_t HudTooltipHide = 17;
  static constexpr int32_t HudElementHighlightOff = 18;
  static constexpr int32_t NotifyFunnelStep = 20;
  static constexpr int32_t HudElementChangeInteraction = 21;
  static constexpr int32_t ActivateSpawnGroup = 22;
  static constexpr int32_t PlayAnimationOnCamera = 23;
  static constexpr int32_t CommandToStrategyNotWork = 24;
  static constexpr int32_t FreezeWorld = 25;
  static constexpr int32_t ResumeWorld = 26;
  static constexpr int32_t CompleteAction = 27;
  static constexpr int32_t RestoreSpawner = 28;
  static constexpr int32_t RestartTrigger = 29;
  static constexpr int32_t EndCoopBattle = 30;
  static constexpr int32_t SetSceneMovie = 50;
  static constexpr int32_t PlayUnitAnimation = 51;
  static constexpr int32_t ManageWindows = 52;
  static constexpr int32_t SpecialRuntimeOnlyActions = 125;
  static constexpr int32_t QuestCounterNotificator = 126;
};

}  // namespace Shared::Battle::Trusted
