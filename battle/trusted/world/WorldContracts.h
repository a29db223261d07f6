#pragma once

// What the trusted world drives and is driven through besides its entities:
// the battle script, the AI, the statistics tracker, triggers, the world
// controller that commands and cheats act on, the dispatch builder. The
// subsystems that own them implement them; tests bring their own.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "battle/common/data/UnitResourcesType.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/messages/BattleMessages.h"
#include "battle/common/tick/BattleTick.h"
#include "battle/trusted/entities/FatAlgorithms.h"
#include "battle/trusted/entities/IAIResourcesHandler.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/world/TriggerSet.h"

namespace Shared::Battle::Trusted {

class ServerOnlyData;
class AbstractCheat;

// What a battle host holds as the battle's script before the world takes it.
class IBattleScript {
 public:
  virtual ~IBattleScript() = default;
};

// The mission's script: creates its spawn points at set-up (taking spawner
// ids from the world), then ticks at the start and the end of every tick.
class BattleScript : public IBattleScript {
 public:
  virtual void Init(IServerWorld& world, const Common::IMapData* mapData, const Common::PlayerDataSet* playersData) = 0;
  virtual void Tick() = 0;
  virtual void PostTick() = 0;
  virtual const Common::BattleTopology& Topology() const = 0;
};

class IBattleScriptCheatCode {
 public:
  virtual ~IBattleScriptCheatCode() = default;
  virtual void ForceWin() = 0;
};

// What the battle host keeps of a battle besides the world's summary: kills
// per hero and team, idle intervals, the wall-clock start.
class IBattleStatisticsTracker {
 public:
  virtual ~IBattleStatisticsTracker() = default;
  virtual void StartBattle() = 0;
  virtual void AddKillEvent(const Battle::IUnit* killer, const Battle::IUnit* target) = 0;
  virtual void TrackBeginAfkEvent(Common::ClientId client, IUnitImpl* hero) = 0;
  virtual void TrackEndAfkEvent(Common::ClientId client, IUnitImpl* hero) = 0;
  // A change of a unit's health: `amount` is what the target lost
  // (`isDamage`) or gained, never negative; the affector may be gone.
  virtual void AddChangeHPEvent(const Battle::IUnit* affector, const Battle::IUnit* target, int32_t amount,
                                bool isDamage) = 0;
  virtual void AddCastEvent(const Battle::IUnit* caster, int32_t abilityId) = 0;
};

// Battle control, as commands and cheats reach the world.
class ITrustedWorldController {
 public:
  virtual ~ITrustedWorldController() = default;
  // Queued for the next cheats step.
  virtual void AddCheatCode(std::unique_ptr<AbstractCheat> cheat) = 0;
  virtual IServerWorld& ServerWorld() = 0;
  virtual bool PlayerActivateControl(PlayerRole role, int32_t slotID) = 0;
  virtual void PauseStrategies(bool isPause) = 0;
  virtual void PauseGameTime(bool isPause) = 0;
  virtual void PauseSpawners(bool isPause) = 0;
  virtual void ActivateHeroStrategyLocked(bool isLocked) = 0;
  virtual void FinishBattle(std::optional<std::vector<Common::TeamResult>> teamResults,
                            Common::BattleFinishState finishState) = 0;
  virtual bool CompleteAllQuests() = 0;
  virtual void SetTrajectoryTimeScale(float scale) = 0;
  virtual void SetLogicTimeScale(float scale) = 0;
  virtual Trusted::ClientDB& ClientDB() = 0;
  virtual ITrustedFactoryMap& Factory() const = 0;
  // The battle-wide triggers; the set refuses changes while this is walked.
  virtual TriggerSet::Enumeration EnumTriggers() = 0;
};

// A battle-wide trigger that charges every hero a resource now and then,
// whose amount the developer cheats may replace.
class IResourceChargeControl {
 public:
  virtual ~IResourceChargeControl() = default;
  virtual Common::UnitResourcesType ResourceType() const = 0;
  // Negative: the battle data's amount; 0 stops the charges; a positive
  // value is charged instead.
  virtual void SetCustomValue(int32_t value) = 0;
};

// The surrender vote, as the developer cheats start it.
class ISurrenderVoteControl {
 public:
  virtual ~ISurrenderVoteControl() = default;
  virtual void StartVote() = 0;
};

// The developer cheats' way to the debug trigger set, with the requesting
// player's role; a false answer is reported to that player.
class IDebugEventSupport {
 public:
  virtual ~IDebugEventSupport() = default;
  // Starts the trigger and keeps it in the debug set; false (and released)
  // when it did not start or the set refused it.
  virtual bool AddDebugTrigger(ITrigger* trigger) = 0;
  virtual bool SubscribeListener(PlayerRole role) = 0;
  virtual bool UnsubscribeListener(PlayerRole role) = 0;
  virtual bool ResetDpsCounter(PlayerRole role) = 0;
};

// Builds and removes dispatches; in a peer world a recording wrapper stands
// in front of the world.
class IDispatchBuilder {
 public:
  virtual ~IDispatchBuilder() = default;
  virtual IDispatchImpl* BuildDispatchObject(const CausePtr& cause, EntityId dispatchId, EntityId casterId,
                                             PlayerRole casterRole, Common::ResourceID effectId, ITrajectory* trajectory,
                                             bool isMutableTrajectory) = 0;
  virtual void MarkDispatchForDestroy(const CausePtr& cause, EntityId dispatchId) = 0;
};

}  // namespace Shared::Battle::Trusted
