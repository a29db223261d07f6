#pragma once

// The services of the trusted world as entities, algorithms, statuses,
// spawners, scripts and the recording wrappers reach them. The trusted
// world implements it; what it hands out is declared by the parts that
// define it.

#include <cstdint>
#include <memory>
#include <string>

#include "battle/common/entities/IWorld.h"
#include "battle/common/selection/AreaSelection.h"
#include "battle/common/sync/CauseHistory.h"
#include "battle/common/sync/SyncContext.h"
#include "battle/common/sync/SyncKeys.h"
#include "battle/trusted/entities/ImpactRules.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/entities/TrustedLogicInfo.h"
#include "core/ids/ID.h"

namespace Shared::LogicSynchronizer {
template <class TRootKey>
class Synchronizer;
class ByteKey;
}  // namespace Shared::LogicSynchronizer

namespace Shared::Battle::Common {
class AiConfiguration;
}

namespace Shared::Battle::Trusted {

class AbilityParamsEvaluator;
class ClientDB;
class EventManager;
class IEventManager;
class IMessageTransport;
class ITrustedFactoryMap;
class IUnitRepository;
class IDispatchRepository;
class ICastsActionQueue;
class IAIResourcesHandler;

// The world's units (as the object selector of the trusted units) and its
// dispatches, each in repository order.
class IServerObjectSelector : public Common::IObjectSelector<IUnitImpl> {
 public:
  virtual std::span<IDispatchImpl* const> Dispatches() const = 0;
};

class ITrigger;
class IBattleStatisticsTracker;
namespace Statistics {
class IBattleEventList;
}
class IListedTDispatch;
class IListedFDispatch;
class IListedStatus;
class IListedRootStub;
class IAlgorithmId;
class IUnitSpawner;
class ISummonSpawnPointBuildInformer;
using ICastAttempt = Common::ICastAttempt;

class IServerWorld : public virtual Battle::IWorld {
 public:
  virtual IDSource<Battle::IEntity>& EntityIdSource() = 0;
  virtual IDSource<ITrigger>& TriggerIdSource() = 0;
  virtual IDSource<IAlgorithmId>& AlgorithmIdSource() = 0;
  virtual IDSource<Common::IVisualObject>& VisualObjectIdSource() = 0;
  virtual IDSource<IUnitSpawner>& UnitSpawnerSource() = 0;

  virtual bool IsModificationAllowed(PlayerRole modifier, PlayerRole target) const = 0;
  // False when IsModificationAllowed allows everything (a world that is no
  // peer), so that callers need not look up the roles to ask it.
  virtual bool RestrictsModification() const { return true; }
  // The same rule as the world of `peer` applies it: what a replayed call
  // of that peer may change here.
  virtual bool IsModificationAllowedFor(PlayerRole peer, PlayerRole modifier, PlayerRole target) const = 0;
  virtual bool IsObjectOwner(PlayerRole objectRole) const = 0;
  // What the world of `peer` answers to IsObjectOwner.
  virtual bool IsObjectOwnerFor(PlayerRole peer, PlayerRole objectRole) const = 0;
  virtual bool IsEnvironmentObject(PlayerRole casterRole) const = 0;
  virtual PlayerRole GetWorldRole(PlayerRole role) const = 0;

  using EntitiesContext = LogicSynchronizer::SyncContext<LogicSynchronizer::ByteKey, LogicSynchronizer::IDEntityKey>;

  virtual ITrustedFactoryMap& Factory() const = 0;
  // The root context's "Units" child in a peer world; null in a single one.
  virtual EntitiesContext* ContextForEntities() const = 0;
  // Null in a single world.
  virtual LogicSynchronizer::Synchronizer<LogicSynchronizer::ByteKey>* Synchronizer() const = 0;

  using SpawnPointsContext =
      LogicSynchronizer::SyncContext<LogicSynchronizer::ByteKey, LogicSynchronizer::IDKey<IUnitSpawner>>;
  using SummonSpawnPointsContext = LogicSynchronizer::SyncContext<LogicSynchronizer::ByteKey, CausePtr>;
  // The root context's "SpawnPoints" and "SummonSpawnPoints" children in a
  // peer world; null in a single one.
  virtual SpawnPointsContext* ContextForSpawnPoints() const { return nullptr; }
  virtual SummonSpawnPointsContext* ContextForSummonSpawnPoints() const { return nullptr; }
  // The recording informer of a peer world; none in a single one.
  virtual ISummonSpawnPointBuildInformer* GetSummonSpawnPointBuildInformer() const { return nullptr; }
  // The causes that built a summon's spawn point lately, with its id: one
  // cause summons once.
  virtual Common::ICauseHistory<int32_t>& SummonSpawnPointCauseHistory() = 0;

  virtual Trusted::ClientDB& ClientDB() = 0;
  // Whether a connected client of the role has that entity as its hero.
  virtual bool IsControlByPlayer(PlayerRole role, EntityId id) const = 0;
  virtual Trusted::EventManager& EventManager() = 0;
  // Where replicated events are raised: the recording wrapper in a peer
  // world, the bus otherwise.
  virtual IEventManager& EventManagerSyncP2p() = 0;

  // The running algorithms the engine hands over: the world starts each and
  // keeps one reference while it lives; false (and released) when it died
  // at once.
  virtual bool AddTDispatch(IListedTDispatch* dispatch) = 0;
  virtual bool AddFDispatch(IListedFDispatch* dispatch) = 0;
  virtual bool AddStatus(IListedStatus* status) = 0;
  virtual bool AddRootStub(IListedRootStub* stub) = 0;
  // Starts the trigger and keeps it in the battle-wide trigger set; false
  // (and released) when it did not start or the set refused it.
  virtual bool AddTrigger(ITrigger* trigger) = 0;
  // The battle's one entry point of statistics: its start and every kill.
  virtual Statistics::IBattleEventList& BattleEvents() = 0;
  // The battle host's tracker; null where no result is wanted.
  virtual IBattleStatisticsTracker* StatisticsTracker() const = 0;

  // The world owns the spawner from now on.
  virtual void AddSpawner(ISpawnPoint* spawner) = 0;
  // Every spawn point, in the order they were added.
  virtual std::span<ISpawnPoint* const> Spawners() const = 0;
  // The first living spawn point of that map record, or none.
  virtual ISpawnPoint* FindSpawner(ID<Common::SpawnPointData> idData) const = 0;
  // The first living spawn point of that id, or none.
  virtual ISpawnPoint* FindSpawnerById(int32_t spawnerId) const = 0;
  // The first spawn point of that name, dead or not, when it is a map
  // spawner (IUnitSpawner); none otherwise.
  virtual ISpawnPoint* FindSpawner(const std::string& name) const = 0;
  virtual IUnitImpl* FindUnitImpl(EntityId id) const = 0;
  virtual IDispatchImpl* FindDispatchImpl(EntityId id) const = 0;
  virtual IUnitRepository& UnitRepository() = 0;
  virtual IServerObjectSelector& Selector() = 0;

  // Sent to the team; answers true.
  virtual bool SendMessage(const Common::BattleTeam& team, Common::LogicMessage* message) = 0;
  // Sent to the role, or to every client for the invalid role.
  virtual bool SendMessage(PlayerRole role, Common::LogicMessage* message) = 0;
  virtual IMessageTransport& MessageTransportSyncP2p() = 0;
  // The debug shapes of area tests: a collector with a presenter, the
  // shared stubs without one.
  virtual ITrustedLogicInfoCollector& LogicInfoCollector() = 0;
  // The debug view channel of the battle's debug triggers.
  virtual Common::Sender& XDebug() = 0;

  // The world's own casts queue, and the one replicated casts go through
  // (the recording wrapper in a peer world, the world otherwise).
  virtual ICastsActionQueue& CastsActionQueue() = 0;
  virtual ICastsActionQueue& CastsActionQueueWrapper() = 0;
  // The unit's live abilities of the slot: finished when `done`, else cancelled.
  virtual bool CompleteAbilities(EntityId unitId, Common::AbilitySlotType slotType, Common::AbilitySlotId slotTypeId,
                                 bool done) = 0;

  // Cancels the unit's live interruptible abilities of active slots whose
  // attack flag is isAttack; true when any ended. A world that runs no
  // abilities has none to end.
  virtual bool CompleteActiveAbilities(EntityId unitId, bool isAttack) {
    (void)unitId;
    (void)isAttack;
    return false;
  }

  // Cancels every live interruptible active ability of the unit; true when
  // any ended.
  virtual bool CompleteActiveAbilities(EntityId unitId) {
    (void)unitId;
    return false;
  }
  // Sends the named signal to the unit's live abilities of the slot.
  virtual void EmitAbilitiesSignal(EntityId unitId, Common::AbilitySlotType slotType, Common::AbilitySlotId slotTypeId,
                                   const std::string& signal) {
    (void)unitId;
    (void)slotType;
    (void)slotTypeId;
    (void)signal;
  }
  // Terminates every ability and root stub of the unit (only those of the
  // slot unless the slot type is Invalid); true when any ended. A world that
  // runs no abilities has none to end.
  virtual bool TerminateAbilities(EntityId unitId, Common::AbilitySlotType slotType, Common::AbilitySlotId slotTypeId) {
    (void)unitId;
    (void)slotType;
    (void)slotTypeId;
    return false;
  }
  // Terminates every status whose target is the unit.
  virtual bool TerminateTargetStatuses(EntityId unitId) {
    (void)unitId;
    return false;
  }
  // Every targeted dispatch drops the unit from its targets.
  virtual bool RemoveFromTargets(EntityId unitId) {
    (void)unitId;
    return false;
  }
  // The battle's evaluator of the numbers the ability shows outside a cast,
  // made on first request and kept; null (logged once) for an ability that
  // cannot be evaluated.
  virtual AbilityParamsEvaluator* GetAbilityParamsEvaluator(int32_t abilityId) = 0;
  // Whether the ability's effects are made only by the peer that started it.
  virtual bool IsAbilityWithCauseFullyQualified(int32_t abilityId) const {
    (void)abilityId;
    return false;
  }

  // The command queue itself, not the recording writer.
  virtual CommandWriter& CommandSet() = 0;
  virtual bool IsFinished() const = 0;
  virtual float TrajectoryTimeScale() const = 0;
  virtual float LogicTimeScale() const = 0;
  // The client world reads the shared entity data directly.
  virtual bool IsSharedData() const = 0;
  // The battle's AI object.
  virtual IAIResourcesHandler* AiTrustedResources() const = 0;
  // The unit's new base strategy, built by the AI object; nothing for no unit.
  // The owner is not used.
  virtual void SetStrategy(Common::StrategyType strategyType, int32_t strategyTemplateId,
                           const Common::AiConfiguration* aiConfig, IUnitImpl* owner, IUnitImpl* unit) = 0;
  // The world keeps the strategy as the unit's base strategy while the unit lives.
  virtual void SetStrategy(IUnitImpl* unit, std::unique_ptr<Strategy> strategy) = 0;

  // The interaction grid of logic impacts: one fixed table for every battle.
  virtual const IImpactInteractionTable& ImmutableRules() const { return ImmutableRulesTable::Instance(); }
};

// What every peer sends to every client.
class IMessageTransport {
 public:
  virtual ~IMessageTransport() = default;
  virtual bool SendMessage(Common::LogicMessage* message) = 0;
};

}  // namespace Shared::Battle::Trusted
