#pragma once

// The authoritative world of one battle: it owns the trusted-only state
// (repositories of trusted units and dispatches, running algorithms,
// spawners, triggers, the players' register, the event bus), shares the
// battle-wide SharedData with the client world, hands out every id, decides
// which peer may change which object, and is ticked by a host through the
// eleven steps of IBattleTrusted. At the end of each tick it tells every
// client role what changed (unless the client world reads the shared data
// itself).
//
// A single world answers yes to every ownership test and records nothing.
// A world built with a peer synchronizer is a peer world: it owns what its
// role's peer owns (PeerOwnership), records the calls that change shared
// state through the wrappers of PeerWorldSync, applies the other peers'
// frames in its abilities step and sends its own in the send step.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/commands/Commands.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/messages/BattleMessages.h"
#include "battle/common/messages/EntityMessages.h"
#include "battle/common/sync/CauseHistory.h"
#include "battle/common/tick/BattleTick.h"
#include "battle/common/tick/TrustedSideTransport.h"
#include "battle/trusted/entities/CastAction.h"
#include "battle/trusted/entities/FatAlgorithms.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/TrustedRepositories.h"
#include "battle/trusted/algorithms/ResourceActions.h"
#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/impacts/StatusSchedule.h"
#include "battle/trusted/units/TrustedUnitSpeedComponent.h"
#include "battle/trusted/world/BattleCheats.h"
#include "battle/trusted/world/BattleEventList.h"
#include "battle/trusted/world/ClientDB.h"
#include "battle/trusted/world/PeerWorldSync.h"
#include "battle/trusted/world/LogicInfoCollector.h"
#include "battle/trusted/world/WorldContracts.h"
#include "core/time/DateTimeProviders.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/binary/IDataStructFactory.h"

namespace Shared::Battle::Trusted {

class TrustedLogic;

// Applies every queued command through the factory map and releases it.
class Implementator {
 public:
  void Process(ITrustedWorldController& world, Common::ICommandQueue<Common::Commands::CommandData*>& commands);
};

// The trusted-only state of a battle.
class ServerOnlyData {
 public:
  ServerOnlyData(TrustedLogic& world, std::unique_ptr<BattleScript> battleScript, Common::SharedData& sharedData);
  ServerOnlyData(const ServerOnlyData&) = delete;
  ServerOnlyData& operator=(const ServerOnlyData&) = delete;
  ~ServerOnlyData();

  // Battle end: the event bus cleared completely, dispatches then units
  // removed, spawners, cheats and running algorithms released.
  void Cleanup();

  std::unique_ptr<Trusted::ClientDB> mClients;
  std::vector<ISpawnPoint*> mSpawners;
  std::unique_ptr<UnitRepository> mUnits;
  std::unique_ptr<DispatchRepository> mDispatches;
  std::unique_ptr<ServerObjectSelector> mSelector;
  // Area queries over the trusted units (which register in its selector)
  // and dispatches.
  std::unique_ptr<Common::GeometryManager<IUnitImpl, IDispatchImpl>> mGeometryManager;
  std::vector<IListedAbility*> mAbilities;
  std::vector<IListedTDispatch*> mTDispatches;
  std::vector<IListedFDispatch*> mFDispatches;
  std::vector<IListedStatus*> mStatuses;
  TriggerSet mGlobalTriggers;
  TriggerDebugSet mDebugTriggers;
  std::unique_ptr<Statistics::IBattleEventList> mBattleEvents;
  std::vector<IListedRootStub*> mRootStubs;
  // By ability id, empty entries included, so a failed construction is
  // logged once; released at teardown.
  std::map<int32_t, AbilityParamsEvaluator*> mAbilityParamsEvaluators;
  std::vector<std::unique_ptr<AbstractCheat>> mCheatCodes;
  std::unique_ptr<BattleScript> mBattleScript;
  Implementator mImplementator;
  Trusted::EventManager mEventManager;
  // The debug channel: its one consumer sends each role's messages as one
  // debug message when that role is flushed.
  std::unique_ptr<Common::GUIDebugSendMessageConsumer> SendMessageConsumer;
  Common::Sender mXDebug;
  IAIResourcesHandler* aiResources = nullptr;
  // Ticks mStatuses, skipping those that rest.
  StatusSchedule mStatusSchedule;
};

// One role's update of the tick: full entity states in a writer, change
// events in the message.
class RoleFullSendData final : public IComponentsEventsQueue {
 public:
  RoleFullSendData();
  RoleFullSendData(const RoleFullSendData&) = delete;
  RoleFullSendData& operator=(const RoleFullSendData&) = delete;
  ~RoleFullSendData() override { Destroy(); }

  bool IsFullSerialize() const override { return mIsFullSerialize; }
  void SetNeedFullSerialize() { mIsFullSerialize = true; }
  Serializer::IBinarySerializer& FullWriter() override { return mProtocolWriter; }
  void Enqueue(EntityId entityId, Common::ComponentId componentId, Common::EventUnion* eventData) override;
  // The message of the tick, owned by the caller; a fresh one takes its place.
  Common::EntitiesUpdateMessage* ExtractMessage();
  void Destroy();

 private:
  Serializer::DataWriter mProtocolWriter;
  Common::EntitiesUpdateMessage* mUpdateMessage;
  bool mIsFullSerialize = false;
};

class TrustedLogic final : public Common::ITrustedLogic,
                           public ITrustedWorldController,
                           public IServerWorld,
                           public IMessageTransport,
                           public IUnitEventNotifier,
                           public IDispatchBuilder,
                           public Actions::IDispatchResourceWorld,
                           public ICastsActionQueue,
                           public IDebugEventSupport {
 public:
  static constexpr int32_t BATTLE_FINISH_DELAY_MS = 15000;

  // `factory`, `battleData`, `sharedData`, `transport`, `clock` and the
  // presenter proxy outlive the world; the tracker, the AI handler and the
  // proxy may be null.
  TrustedLogic(PlayerRole role, ITrustedFactoryMap& factory, const Common::BattleData& battleData,
               Common::SharedData& sharedData, std::unique_ptr<BattleScript> battleScript,
               Common::ITrustedSideTransport& transport, const Common::PlayerDataSet* playersData,
               IBattleStatisticsTracker* statisticsTracker, IAIResourcesHandler* aiResourcesHandler,
               const Shared::IDateTimeProvider& clock, ILogicInfoPresenterProxy* lipProxy = nullptr,
               IP2PSynchronizer* p2pSynchronizer = nullptr);
  TrustedLogic(const TrustedLogic&) = delete;
  TrustedLogic& operator=(const TrustedLogic&) = delete;
  ~TrustedLogic() override;

  // ITrustedLogic
  const Battle::IWorldView* World() const override { return this; }
  void Destroy() override;

  // IBattleTrusted, in slot order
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

  // IWorldView
  PlayerRole WorldRole() const override { return mRole; }
  Common::WorldType Type() const override { return Common::WorldType::Trusted; }
  const Common::BattleTopology* Topology() const override;
  ID<Common::LogicTick> TickId() const override { return mSharedData.TickId(); }
  TimeSpan TickSpan() const override { return mSharedData.TickTime(); }
  Time TickStart() const override { return mSharedData.TickTime().Start(); }
  Time TickEnd() const override { return mSharedData.TickTime().End(); }
  Time ServerTime() const override { return TickEnd(); }
  Time GameTime() const override { return mSharedData.GameTime(); }
  const Common::Descriptions* Descriptions() const override { return mDescriptions; }
  const Common::IMissionConstants* MissionConstants() const override { return mMissionConstants; }
  const Common::IAbilitySlotUpgradeSettings* AbilitySlotUpgradeSettings() const override {
    return mAbilitySlotUpgradeSettings;
  }
  const CommonData::ItemsDescriptions* ItemsDescriptions() const override { return mItemsDescriptions; }
  Common::IDashboard* Dashboard() const override { return &mSharedData.Dashboard(); }
  Battle::IUnit* FindUnit(EntityId id) const override { return FindUnitImpl(id); }
  Battle::IDispatch* FindDispatch(EntityId id) const override;
  Common::SpawnTimes* SpawnTimes() const override { return &mSharedData.SpawnTimes(); }
  Common::BattleScriptType BattleScriptType() const override { return mBattleScriptType; }
  Common::BattleMode BattleMode() const override { return mBattleMode; }
  Common::IMovement* Movement() const override { return mSharedData.Movement; }

  // IWorld
  Common::IRandomShared* Random() const override { return mSharedData.Random(); }
  Common::IObjectSelector<Battle::IUnit>* BaseSelector() const override { return nullptr; }
  Common::IStatisticsSummary* StatSummary() const override { return &mSharedData.StatSummary(); }
  Common::IGeometryManager* GeometryManager() const override { return mServerData->mGeometryManager.get(); }
  Common::CircleObjectSortedSet<IUnitImpl*>& GeometrySelectorCore() {
    return mServerData->mGeometryManager->GeomSelector();
  }
  IDSource<ICastAttempt>* CastIdSource() const override { return mCastIdSource.get(); }

  // IServerWorld
  IDSource<Battle::IEntity>& EntityIdSource() override { return *mEntityIdSource; }
  IDSource<ITrigger>& TriggerIdSource() override { return *mTriggerIdSource; }
  IDSource<IAlgorithmId>& AlgorithmIdSource() override { return *mAlgorithmIdSource; }
  IDSource<Common::IVisualObject>& VisualObjectIdSource() override { return *mVisualObjectIdSource; }
  IDSource<IUnitSpawner>& UnitSpawnerSource() override { return *mUnitSpawnerSource; }
  bool IsModificationAllowed(PlayerRole modifier, PlayerRole target) const override;
  bool RestrictsModification() const override { return mPeer != nullptr; }
  bool IsModificationAllowedFor(PlayerRole peer, PlayerRole modifier, PlayerRole target) const override;
  bool IsObjectOwner(PlayerRole objectRole) const override;
  bool IsObjectOwnerFor(PlayerRole peer, PlayerRole objectRole) const override;
  bool IsEnvironmentObject(PlayerRole casterRole) const override;
  // The pick-up abilities, whose effects only the peer that started them makes.
  bool IsAbilityWithCauseFullyQualified(int32_t abilityId) const override;
  AbilityParamsEvaluator* GetAbilityParamsEvaluator(int32_t abilityId) override;
  IBattleStatisticsTracker* StatisticsTracker() const override { return mStatisticsTracker; }
  Statistics::IBattleEventList& BattleEvents() override { return *mServerData->mBattleEvents; }
  PlayerRole GetWorldRole(PlayerRole role) const override;
  ITrustedFactoryMap& Factory() const override { return mFactory; }
  EntitiesContext* ContextForEntities() const override { return mPeer ? mPeer->Units() : nullptr; }
  LogicSynchronizer::Synchronizer<LogicSynchronizer::ByteKey>* Synchronizer() const override {
    return mPeer ? &mPeer->Sync() : nullptr;
  }
  SpawnPointsContext* ContextForSpawnPoints() const override { return mPeer ? mPeer->SpawnPoints() : nullptr; }
  SummonSpawnPointsContext* ContextForSummonSpawnPoints() const override {
    return mPeer ? mPeer->SummonSpawnPoints() : nullptr;
  }
  ISummonSpawnPointBuildInformer* GetSummonSpawnPointBuildInformer() const override {
    return mPeer ? mPeer->SummonSpawnPointBuildInformer() : nullptr;
  }
  // The peer world's replication; null in a single world.
  PeerWorldSync* Peer() const { return mPeer.get(); }
  Trusted::ClientDB& ClientDB() override { return *mServerData->mClients; }
  bool IsControlByPlayer(PlayerRole role, EntityId id) const override;
  Trusted::EventManager& EventManager() override { return mServerData->mEventManager; }
  IEventManager& EventManagerSyncP2p() override {
    return mPeer ? mPeer->Events() : static_cast<IEventManager&>(mServerData->mEventManager);
  }
  IUnitImpl* FindUnitImpl(EntityId id) const override;
  IDispatchImpl* FindDispatchImpl(EntityId id) const override;
  Trusted::IUnitRepository& UnitRepository() override { return *mServerData->mUnits; }
  IServerObjectSelector& Selector() override { return *mServerData->mSelector; }
  IDispatchRepository& DispatchRepository() { return *mServerData->mDispatches; }
  bool SendMessage(const Common::BattleTeam& team, Common::LogicMessage* message) override;
  bool SendMessage(PlayerRole role, Common::LogicMessage* message) override;
  IMessageTransport& MessageTransportSyncP2p() override {
    return mPeer ? mPeer->Messages() : static_cast<IMessageTransport&>(*this);
  }
  ITrustedLogicInfoCollector& LogicInfoCollector() override { return *mLogicInfoCollector; }
  Common::Sender& XDebug() override { return mServerData->mXDebug; }
  ITrustedLogicInformer& LogicInformer() { return *mLogicInformer; }
  // The command writer of players and bots: in a peer world moves and casts
  // go to the queue, the rest is recorded first.
  CommandWriter& CommandSet() override { return mPeer ? mPeer->CommandSet() : static_cast<CommandWriter&>(mCommandQueue); }
  // The queue itself.
  CommandWriter& CommandQueueWriter() { return mCommandQueue; }
  bool IsFinished() const override { return mSharedData.mBattleFinished; }
  float TrajectoryTimeScale() const override { return mTrajectoryTimeScale; }
  float LogicTimeScale() const override { return mSharedData.LogicTimeScale(); }
  bool IsSharedData() const override { return mTransport.IsSharedTransport(); }

  // World services of the running algorithms and spawners.
  bool AddAbility(IListedAbility* ability) { return TryAddFatAlgorithm(ability, mServerData->mAbilities, false); }
  bool AddTDispatch(IListedTDispatch* dispatch) override { return TryAddFatAlgorithm(dispatch, mServerData->mTDispatches, false); }
  bool AddFDispatch(IListedFDispatch* dispatch) override { return TryAddFatAlgorithm(dispatch, mServerData->mFDispatches, true); }
  bool AddStatus(IListedStatus* status) override { return TryAddFatAlgorithm(status, mServerData->mStatuses, false); }
  bool AddRootStub(IListedRootStub* stub) override { return TryAddFatAlgorithm(stub, mServerData->mRootStubs, false); }
  bool AddTrigger(ITrigger* trigger) override;
  // The global set's triggers; the set refuses changes while this is walked.
  TriggerSet::Enumeration EnumTriggers() override { return mServerData->mGlobalTriggers.Enumerate(); }
  void AddSpawner(ISpawnPoint* spawner) override;
  std::span<ISpawnPoint* const> Spawners() const override { return mServerData->mSpawners; }
  ISpawnPoint* FindSpawner(ID<Common::SpawnPointData> idData) const override;
  ISpawnPoint* FindSpawnerById(int32_t spawnerId) const override;
  ISpawnPoint* FindSpawner(const std::string& name) const override;
  // The unit's live abilities of the slot: finished when `done`, else cancelled.
  bool CompleteAbilities(EntityId unitId, Common::AbilitySlotType slotType, Common::AbilitySlotId slotTypeId,
                         bool done) override;
  ICastsActionQueue& CastsActionQueue() override { return *this; }
  ICastsActionQueue& CastsActionQueueWrapper() override {
    return mPeer ? mPeer->Casts() : static_cast<ICastsActionQueue&>(*this);
  }
  // The cast's ability, built and listed; false when none was built.
  bool ApplyCast(CastAction& castAction, bool isWorldOwnerInitiated, CausePtr cause) override;
  bool TerminateAbilities(EntityId unitId, Common::AbilitySlotType slotType, Common::AbilitySlotId slotTypeId) override;
  bool TerminateTargetStatuses(EntityId unitId) override;
  bool RemoveFromTargets(EntityId unitId) override;
  void EmitAbilitiesSignal(EntityId unitId, Common::AbilitySlotType slotType, Common::AbilitySlotId slotTypeId,
                           const std::string& signal) override;
  bool CompleteActiveAbilities(EntityId unitId) override;
  bool CompleteActiveAbilities(EntityId unitId, bool isAttack) override;
  IDispatchImpl* CreateDispatchObject(EntityId dispatchId, EntityId casterId, Common::ResourceID effectId,
                                      ITrajectory* trajectory, bool isMutableTrajectory) override;
  IDispatchBuilder& GetDispatchBuilderWrapper() {
    return mPeer ? mPeer->Dispatches() : static_cast<IDispatchBuilder&>(*this);
  }
  Common::CauseHistory<int32_t>& SummonSpawnPointCauseHistory() override { return mSummonSpawnPointCauseHistory; }
  Common::CauseHistory<EntityId>& DispatchCreateCauseHistory() override { return mDispatchCreateCauseHistory; }
  // Dispatch resources: through the dispatch builder wrapper.
  IDispatchImpl* BuildSyncedDispatchObject(const CausePtr& cause, EntityId dispatchId, EntityId casterId,
                                           PlayerRole casterRole, Common::ResourceID effectId, ITrajectory* trajectory,
                                           bool isMutableTrajectory) override {
    return GetDispatchBuilderWrapper().BuildDispatchObject(cause, dispatchId, casterId, casterRole, effectId,
                                                           trajectory, isMutableTrajectory);
  }
  void MarkSyncedDispatchForDestroy(const CausePtr& cause, EntityId dispatchId) override {
    GetDispatchBuilderWrapper().MarkDispatchForDestroy(cause, dispatchId);
  }

  IAIResourcesHandler* AiTrustedResources() const override { return mServerData->aiResources; }
  void SetStrategy(Common::StrategyType strategyType, int32_t strategyTemplateId,
                   const Common::AiConfiguration* aiConfig, IUnitImpl* owner, IUnitImpl* unit) override;
  void SetStrategy(IUnitImpl* unit, std::unique_ptr<Strategy> strategy) override;

  // ITrustedWorldController
  IServerWorld& ServerWorld() override { return *this; }
  void AddCheatCode(std::unique_ptr<AbstractCheat> cheat) override;
  bool PlayerActivateControl(PlayerRole role, int32_t slotID) override;
  void PauseStrategies(bool isPause) override;
  void PauseGameTime(bool isPause) override;
  void PauseSpawners(bool isPause) override { mSharedData.mPauseSpawners = isPause; }
  void ActivateHeroStrategyLocked(bool isLocked) override { mSharedData.mActivateHeroStrategyLocked = isLocked; }
  void FinishBattle(std::optional<std::vector<Common::TeamResult>> teamResults,
                    Common::BattleFinishState finishState) override;
  // Ends the battle on every peer: a peer world records the end for the
  // other peers first (they accept it from a God peer only); a single world
  // just finishes.
  void FinishBattleSyncP2p(std::optional<std::vector<Common::TeamResult>> teamResults,
                           Common::BattleFinishState finishState);
  // A peer world sends what it recorded since its last send step now: the
  // host's way out for a change made between ticks of a world that ticks
  // no more (a forced finish). Nothing in a single world.
  void SendPeerFrame();
  // The start of a tick of peer `owner` as its replica here sees it: the
  // movement chunks of the units it owns end, as its own tick ended them
  // before anything else it recorded. A peer replays each frame (one tick
  // of its sender) after this, so two frames replayed within one tick here
  // leave those units as their owner had them.
  void FinalizeChunksOf(PlayerRole owner);
  bool CompleteAllQuests() override;
  void SetTrajectoryTimeScale(float scale) override { mTrajectoryTimeScale = scale; }
  void SetLogicTimeScale(float scale) override { mSharedData.SetLogicTimeScale(scale); }

  // IMessageTransport
  bool SendMessage(Common::LogicMessage* message) override;

  // IDebugEventSupport
  bool AddDebugTrigger(ITrigger* trigger) override;
  bool SubscribeListener(PlayerRole role) override { return mServerData->mDebugTriggers.Subscribe(role); }
  bool UnsubscribeListener(PlayerRole role) override { return mServerData->mDebugTriggers.Unsubscribe(role); }
  bool ResetDpsCounter(PlayerRole role) override {
    return mServerData->mDebugTriggers.RefreshSubscription<IDebugDpsCounter>(role);
  }
  TriggerDebugSet& DebugTriggers() { return mServerData->mDebugTriggers; }

  // IUnitEventNotifier
  void OnCreated(IUnitImpl*) override {}
  void OnDie(IUnitImpl* unit, bool byTimer) override;
  void OnRevived(IUnitImpl*) override {}

  // IDispatchBuilder
  IDispatchImpl* BuildDispatchObject(const CausePtr& cause, EntityId dispatchId, EntityId casterId, PlayerRole casterRole,
                                     Common::ResourceID effectId, ITrajectory* trajectory,
                                     bool isMutableTrajectory) override;
  void MarkDispatchForDestroy(const CausePtr& cause, EntityId dispatchId) override;

  // Per-player updates, joining and leaving.
  RoleFullSendData& GetRoleSendData(PlayerRole role);
  Shared::ByteArray* GetEntityFullData(ITrustedEntity& entityImpl);
  void SendUnitCreateEvent(PlayerRole receiver, IUnitImpl& unit);
  bool SendEntityCreateEvent(PlayerRole receiver, IDispatchImpl& dispatchData);
  void SendEvent(PlayerRole receiver, Common::LogicMessage* data);
  void SendSharedStates();
  bool SendSpawnTimesEvent(PlayerRole receiver, Common::SpawnTimes& times);
  bool SendControlledEntitySet(PlayerRole receiver, const ControllableHeroes& heroes);
  bool SendBattleFinishedEvent(PlayerRole receiver, const std::optional<std::vector<Common::TeamResult>>& teamResults,
                               Common::BattleFinishState finishState);
  void OnControllableHeroesChanged(PlayerRole role);

  ServerOnlyData& ServerData() { return *mServerData; }
  Common::ICommandQueue<Common::Commands::CommandData*>& CommandQueue() { return mCommandQueue; }
  DeltaTime BattleFinishDelayTime() const { return mBattleFinishDelayTime; }
  bool IsFirstPlayerConnected() const { return mIsFirftPlayerConnected; }

  // The generic list driver of running algorithms.
  template <class T>
  void TickFatAlgorithm(std::vector<T*>& list);
  template <class T>
  bool TryAddFatAlgorithm(T* alg, std::vector<T*>& container, bool needTick);
  template <class T>
  bool TerminateFat(std::vector<T*>& list, EntityId unitId, Common::AbilitySlotType slotType,
                    Common::AbilitySlotId slotTypeId);
  // `predicate` answers whether an ability is selected and sets needDone
  // when it is to be finished rather than cancelled.
  using AbilsSelector = std::function<bool(IListedAbility&, bool& needDone)>;
  bool CompleteAbilities(EntityId unitId, const AbilsSelector& predicate);
  bool CompleteAbilitiesByDeath(EntityId unitId, bool passivesDone);

 private:
  // The shared repositories' hooks.
  void OnAddUnit(Common::IUnitData* unitData);
  void OnBeforeRemoveUnit(Common::IUnitData* unitData);
  void OnAddDispatch(Common::IDispatchData* dispatchData);
  void OnBeforeRemoveDispatch(Common::IDispatchData* dispatchData);
  void OnConnect(PlayerRole role);
  void OnDisconnect(PlayerRole role);
  void OnActiveHeroChanged(PlayerRole role, IUnitImpl* prev, IUnitImpl* next);
  void OnAddUnitImpl(IUnitImpl* unit);
  void OnRemovingUnitImpl(IUnitImpl* unit, bool notifyChangedComponents);
  void OnAddDispatchImpl(IDispatchImpl* dispatch);
  void OnRemovingDispatchImpl(IDispatchImpl* dispatch, bool notifyChanged);
  void OnRemovingEntity(ITrustedEntity& entity, ITrustedSynchronizerComponent* synchronizer, bool notify);
  void onSetAreaPassability(int32_t areaId, Common::CollisionMask mask);
  void ProcessBattleEnd();
  // Queued when every unit the command addresses has the client's role and
  // the source role it names is the client's.
  bool IsAdmitted(PlayerRole client, const Common::Commands::CommandData& command) const;
  bool AddressesOtherRole(EntityId id, PlayerRole client) const;

  PlayerRole mRole;
  ITrustedFactoryMap& mFactory;
  Common::SharedData& mSharedData;
  std::unique_ptr<ServerOnlyData> mServerData;
  IBattleStatisticsTracker* mStatisticsTracker;
  Common::CommandQueue<Common::Commands::CommandData*> mCommandQueue;
  CommandWriter* mCommandQueueWrapper;
  Common::ITrustedSideTransport& mTransport;
  const Common::Descriptions* mDescriptions;
  const Common::IMissionConstants* mMissionConstants;
  const Common::IAbilitySlotUpgradeSettings* mAbilitySlotUpgradeSettings;
  Common::BattleScriptType mBattleScriptType;
  Common::BattleMode mBattleMode;
  const CommonData::ItemsDescriptions* mItemsDescriptions;
  [[maybe_unused]] const Common::PlayerDataSet* mHeroes;  // read by the player set-up that comes
  DeltaTime mBattleFinishDelayTime = DeltaTime(BATTLE_FINISH_DELAY_MS);
  // Heals damaged units once per second of server time.
  HealthRegenerationSystem mHealthRegeneration;
  // Ordered by role; the last AI pause applied per role.
  std::map<PlayerRole, bool, RoleLess> mAiPaused;
  // The AI object when the battle host brought none.
  std::unique_ptr<IAIResourcesHandler> mOwnAiResources;
  // The base strategies the world gave units, by unit id, until the unit
  // goes: sorted by id in room reserved at the start for the units the
  // spawn points will make, so that a unit spawned mid-battle adds no node.
  std::vector<std::pair<int32_t, std::unique_ptr<Strategy>>> mBaseStrategies;
  std::vector<std::pair<int32_t, std::unique_ptr<Strategy>>>::iterator BaseStrategyAt(int32_t key);
  // The units the strategies step walks, kept so that a tick allocates none.
  std::vector<IUnitImpl*> mStrategyUnits;
  // A collector of its own on an enabled presenter, else the shared stub.
  std::unique_ptr<TrustedLogicInfoCollector> mOwnLogicInfoCollector;
  ITrustedLogicInformer* mLogicInformer = nullptr;
  ITrustedLogicInfoCollector* mLogicInfoCollector = nullptr;
  bool mIsFirftPlayerConnected = false;
  float mTrajectoryTimeScale = 1.0f;
  std::map<PlayerRole, std::unique_ptr<RoleFullSendData>, RoleLess> mSendDatas;
  Common::MissionType mMissionType;
  Common::CauseHistory<int32_t> mSummonSpawnPointCauseHistory{DeltaTime::FromSeconds(10)};
  Common::CauseHistory<EntityId> mDispatchCreateCauseHistory{DeltaTime::FromSeconds(10)};
  std::unique_ptr<IDSource<ICastAttempt>> mCastIdSource;
  std::unique_ptr<IDSource<Battle::IEntity>> mEntityIdSource;
  std::unique_ptr<IDSource<ITrigger>> mTriggerIdSource;
  std::unique_ptr<IDSource<IAlgorithmId>> mAlgorithmIdSource;
  std::unique_ptr<IDSource<Common::IVisualObject>> mVisualObjectIdSource;
  std::unique_ptr<IDSource<IUnitSpawner>> mUnitSpawnerSource;
  const Shared::IDateTimeProvider& mClock;
  std::vector<uint64_t> mSubscriptions;
  Common::ITrustedSideTransport::ConnectEvent::Subscription mConnectSubscription = 0;
  Common::ITrustedSideTransport::ConnectEvent::Subscription mDisconnectSubscription = 0;
  bool mDestroyed = false;
  // Declared last: ended first, after Destroy has removed the entities
  // whose contexts it holds.
  std::unique_ptr<PeerWorldSync> mPeer;
};

template <class T>
void TrustedLogic::TickFatAlgorithm(std::vector<T*>& list) {
  for (size_t i = 0; i < list.size();) {
    T* alg = list[i];
    alg->Tick();
    if (alg->IsDead()) {
      list.erase(list.begin() + std::ptrdiff_t(i));
      alg->Release();
    } else {
      ++i;
    }
  }
}

template <class T>
bool TrustedLogic::TryAddFatAlgorithm(T* alg, std::vector<T*>& container, bool needTick) {
  if (alg == nullptr) return false;
  if (alg->Start() && needTick) alg->Tick();
  if (!alg->IsDead()) {
    container.push_back(alg);
    return true;
  }
  alg->Release();
  return false;
}

template <class T>
bool TrustedLogic::TerminateFat(std::vector<T*>& list, EntityId unitId, Common::AbilitySlotType slotType,
                                Common::AbilitySlotId slotTypeId) {
  bool any = false;
  for (size_t i = 0; i < list.size(); ++i) {
    T* root = list[i];
    if (root->CasterId() != unitId) continue;
    if (slotType != Common::AbilitySlotType::Invalid &&
        (root->SlotType() != slotType || root->SlotTypeId() != slotTypeId)) {
      continue;
    }
    root->Terminate();
    any = true;
  }
  return any;
}

}  // namespace Shared::Battle::Trusted
