/*
 * Builds and fronts the client side of a battle as one object that other code sees through several
 * narrow interfaces. A construction data object is filled by two Setup calls, and the world's
 * constructor reads it; the repositories and the entity listener arrive afterwards through
 * PostConstruct, and until then the pointers to them are null. Player requests such as hero choice
 * are stored as pending intentions or passed to collectors. Tick, topology and dashboard queries
 * go straight to the SharedData the world was given. The shared-world flag decides whether server
 * and game time come from that data or from clocks kept here.
 */
#pragma once

// The client's battle world: the client copies of the battle's units and
// dispatches, the player's intentions and the strategies of its units turned
// into one command block per logic tick, the trusted side's output applied
// as time chunks while view time advances, the client clock kept in step
// with the trusted one, and everything reported through one listener.
//
// Shared world: it lives on the trusted world's state in the same thread
// and applies the trusted messages as they are sent (one empty chunk per
// logic tick, no prediction). Separate world: it owns its state and applies
// each trusted tick when view time reaches it.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "battle/common/selection/AreaSelection.h"
#include "battle/common/tick/BattleTick.h"
#include "client/battle/world/BattleEventListener.h"
#include "client/battle/world/ChunkInterpolator.h"
#include "client/battle/world/ClientEntities.h"
#include "client/battle/world/CommandCollectors.h"
#include "client/battle/world/DataTickHistory.h"
#include "client/battle/world/Interpolators.h"
#include "client/battle/world/ServerMessageApplier.h"
#include "client/battle/world/UnitInformers.h"
#include "client/battle/world/UntrustedInterfaces.h"
#include "client/battle/world/UserStrategy.h"
#include "core/time/DateTimeProviders.h"
#include "log/profiler/RemoteProfiler.h"

namespace Shared::Battle::Common {
class IAbilitySlotUpgradeSettings;
}

namespace Client::Battle::Untrusted {

// Declared ahead because Construct() returns it in a unique_ptr before the class is defined. An
// incomplete type is enough to declare that return, but not to destroy the object.
class UntrustedLogic;

// What the world is built from; read once by its constructor. Nothing here
// is owned except the interpolator, which the world takes.
class UntrustedLogicConstructionData {
 public:
  // Virtual because the builder hands the data out as a unique_ptr to this base, so deletion goes
  // through the base pointer.
  virtual ~UntrustedLogicConstructionData() = default;

  // The listener is asked for through a virtual call because this base has no field for it; the
  // derived data holds it.
  virtual IBattleEventListener* BattleEvetnListener() const = 0;
  virtual std::unique_ptr<UntrustedLogic> Construct() = 0;

  // Does not cover everything: UnitDataConstructor comes from the derived two-argument Setup,
  // while UnitInformers and PlayerInput are in neither overload and stay null unless assigned
  // directly. All of it has to be in place before Construct().
  void Setup(PlayerRole role, Common::SharedData* sharedData, IUntrustedSideTransport* transport, bool isSharedWorld,
             DeltaTime predictionLimit, float predictionErrorLimit, ServerPerfAnalyzer* serverAnalyzer,
             Common::BattleScriptType scriptType, Common::BattleMode battleMode, void* battleTelemetry,
             const Common::Descriptions* descriptions, const Shared::CommonData::ItemsDescriptions* itemsDescriptions,
             const Common::IMissionConstants* missionConstants,
             const Common::IAbilitySlotUpgradeSettings* slotUpgradeSettings,
             const Shared::IDateTimeProvider* dateTimeProvider,
             std::unique_ptr<Interpolators::IInterpolator> interpolator);

  Common::IUnitDataConstructor* UnitDataConstructor = nullptr;
  // Starts as InvalidRole, so data that never went through the long Setup carries no usable side.
  PlayerRole Role = PlayerRole::InvalidRole;
  Common::SharedData* SharedData = nullptr;
  IUntrustedSideTransport* Transport = nullptr;
  bool IsSharedWorld = false;
  DeltaTime PredictionLimit = DeltaTime::Zero();
  float PredictionErrorLimit = 0.0f;
  ServerPerfAnalyzer* ServerAnalyzer = nullptr;
  Common::BattleScriptType ScriptType = Common::BattleScriptType::Basic_1x1;
  // The field has the same name as its type, so inside this class the enum has to be written with
  // its Common:: qualifier.
  Common::BattleMode BattleMode = Common::BattleMode::AsyncPVE;
  // Kept, not used by the world.
  void* BattleTelemetry = nullptr;
  const Common::Descriptions* Descriptions = nullptr;
  const Shared::CommonData::ItemsDescriptions* ItemsDescriptions = nullptr;
  const Common::IMissionConstants* MissionConstants = nullptr;
  const Common::IAbilitySlotUpgradeSettings* SlotUpgradeSettings = nullptr;
  const Shared::IDateTimeProvider* DateTimeProvider = nullptr;
  // Holding a unique_ptr makes the data impossible to copy. Once a world has taken the
  // interpolator this is null, so building a second world from the same data needs a new one set
  // first.
  std::unique_ptr<Interpolators::IInterpolator> Interpolator;
  // Where trusted unit information goes; none drops it.
  IUnitInformerUpdates* UnitInformers = nullptr;
  // The session's input store for the player's human input; not owned.
  BattleInput* PlayerInput = nullptr;
};

class UntrustedLogicConstructionDataYal final : public UntrustedLogicConstructionData {
 public:
  IBattleEventListener* BattleEvetnListener() const override { return BattleEvetnListenerYal; }
  // Declaring this overload hides the long Setup of the base by name. The using-declaration below
  // brings it back; without it, the long call would not compile on this type. The two calls write
  // different fields, so their order does not matter.
  void Setup(IBattleEventListener* battleEventListener, Common::IUnitDataConstructor* unitDataConstructor) {
    BattleEvetnListenerYal = battleEventListener;
    UnitDataConstructor = unitDataConstructor;
  }
  using UntrustedLogicConstructionData::Setup;
  // Defined out of line because the world classes are still incomplete here.
  std::unique_ptr<UntrustedLogic> Construct() override;

  // Null until the two-argument Setup has run, and BattleEvetnListener() returns it as it is.
  IBattleEventListener* BattleEvetnListenerYal = nullptr;
};

// Lets a caller obtain construction data, fill it with the long Setup and call Construct() without
// naming the concrete data type. The caller owns what Build() returns.
class IUntrustedLogicConstructionDataBuilder {
 public:
  virtual ~IUntrustedLogicConstructionDataBuilder() = default;
  virtual std::unique_ptr<UntrustedLogicConstructionData> Build() = 0;
};

class UntrustedLogic : public Common::IUntrustedLogic,
                       public virtual IUntrustedWorld,
                       public IUntrustedWorldCtl,
                       public IUntrustedWorldBattleItemsControl,
                       public Shared::IDateTimeProvider,
                       public IUntrustedLogicHandler,
                       public ITrustedTickProcessor {
 public:
  // Has to be defined where UnitsEnumerator and DispatchesEnumerator are complete, since the
  // unique_ptr members delete them. An inline or defaulted destructor here would not compile.
  ~UntrustedLogic() override;
  // World(), WorldView(), Ctl() and UntrustedWorld() all hand out this very object, so its address
  // must stay the same for its whole life. Deleting the copy operations also leaves the class
  // without move operations.
  UntrustedLogic(const UntrustedLogic&) = delete;
  UntrustedLogic& operator=(const UntrustedLogic&) = delete;

  // IUntrustedLogic
  const Shared::Battle::IWorldView* World() const override { return this; }
  void Destroy() override;
  void SyncFromServer() override;
  void ProcessStrategies() override;
  void SendCommands() override;
  void DestroyEntities() override;
  void NotifyEnvironment() override;
  void PrepareInterpolation(DeltaTime dTime) override;

  // IUntrustedWorld
  bool IsSharedTransport() const override { return mIsSharedWorld; }
  IUnitImpl* ActiveUnit() const override { return mControllableUnitSet->ActiveUnit(); }
  IUnitImpl* ControlledUnit() const override { return mControllableUnitSet->ControlledUnit(); }
  PlayerRole Role() const override { return mUserRole; }
  // Dereferences mUnits without a check, so it must not be called before PostConstruct has
  // supplied the repository. DispatchRepository() has the same precondition.
  IUnitRepository& UnitRepository() const override { return *mUnits; }
  IDispatchRepository& DispatchRepository() const override { return *mDispatches; }
  Common::IObjectSelector<IUnitImpl>* Selector() const override { return mSelector.get(); }
  Common::IGeometryManager* GeometrySelectorCore() const override { return mGeometryManager.get(); }
  IUnitImpl* FindUnitImpl(EntityId unitId) const override;
  IDispatchImpl* FindDispatchImpl(EntityId dispatchId) const override;
  // Invalid until a first tick has been confirmed, so callers must be ready for that value early
  // in a battle.
  Shared::ID<Common::LogicTick> LastConfirmedTickId() const override { return mLastConfirmedTick; }
  DeltaTime UnconfirmedClientTime() const override;
  DeltaTime MaxPredictionLength() const override { return mMaxPredictionLength; }
  float MaxPredictionError() const override { return mMaxPredictionError; }
  IInterpolatorProvider& InterpolatorProvider() const override { return *mChunkInterpolator; }
  Time VisualTime() const override { return mVisualTime; }
  BattleInput* PlayerInput() const override { return mPlayerInput; }

  // IWorld
  Common::IRandomShared* Random() const override { return mSharedData->Random(); }
  // Selects over the common IUnit interface, while Selector() works on the client's IUnitImpl.
  // They are two separate objects, so a change to one does not reach the other.
  Common::IObjectSelector<Shared::Battle::IUnit>* BaseSelector() const override { return mBaseSelector.get(); }
  Common::IStatisticsSummary* StatSummary() const override { return &mSharedData->StatSummary(); }
  // Returns the same object as GeometrySelectorCore().
  Common::IGeometryManager* GeometryManager() const override { return mGeometryManager.get(); }
  // Cast ids are drawn from a source this world owns, not from SharedData.
  Shared::IDSource<Common::ICastAttempt>* CastIdSource() const override { return mCastIdSource.get(); }

  // IWorldView
  PlayerRole WorldRole() const override { return mUserRole; }
  // Untrusted even when the state is shared with the trusted world. Code that needs to tell the
  // two setups apart has to ask IsSharedTransport().
  Common::WorldType Type() const override { return Common::WorldType::Untrusted; }
  const Common::BattleTopology* Topology() const override { return mSharedData->Topology(); }
  Shared::ID<Common::LogicTick> TickId() const override { return mSharedData->TickId(); }
  TimeSpan TickSpan() const override { return mSharedData->TickTime(); }
  Time TickStart() const override { return mSharedData->TickTime().Start(); }
  Time TickEnd() const override { return mSharedData->TickTime().End(); }
  // A shared world has no separate server clock to follow, so the end of the current tick is the
  // answer. With a tick span from 100 to 150 and mServerTime at 170, a shared world returns 150
  // and a separate one returns 170.
  Time ServerTime() const override { return mIsSharedWorld ? TickEnd() : mServerTime; }
  // Chooses its source the same way as ServerTime(): mGameTime is read only for a separate world,
  // so writing it has no effect on what a shared world reports.
  Time GameTime() const override { return mIsSharedWorld ? mSharedData->GameTime() : mGameTime; }
  const Common::Descriptions* Descriptions() const override { return mDescriptions; }
  const Common::IMissionConstants* MissionConstants() const override { return mMissionConstants; }
  const Common::IAbilitySlotUpgradeSettings* AbilitySlotUpgradeSettings() const override {
    return mAbilitySlotUpgradeSettings;
  }
  const Shared::CommonData::ItemsDescriptions* ItemsDescriptions() const override { return mItemsDescriptions; }
  Common::IDashboard* Dashboard() const override { return &mSharedData->Dashboard(); }
  // Same lookup as FindUnitImpl, with the result converted to the common interface.
  Shared::Battle::IUnit* FindUnit(EntityId id) const override { return FindUnitImpl(id); }
  Shared::Battle::IDispatch* FindDispatch(EntityId id) const override { return FindDispatchImpl(id); }
  Common::SpawnTimes* SpawnTimes() const override { return &mSharedData->SpawnTimes(); }
  Common::BattleScriptType BattleScriptType() const override { return mScriptType; }
  Common::BattleMode BattleMode() const override { return mBattleMode; }
  Common::IMovement* Movement() const override { return mSharedData->Movement; }

  // IUntrustedWorldCtl
  const Shared::Battle::IWorldView& WorldView() const override { return *this; }
  // Stores the request and sends nothing itself. There is a single slot, so a later call
  // overwrites an earlier one: hero 3 followed by hero 5 leaves only 5 pending. Passing -1 puts
  // the slot back to its initial, empty value.
  void SelectActiveHero(int32_t heroId) override { mIntentionToChangeActiveHeroId = heroId; }
  // Also a single slot where the last call wins; passing Invalid clears a pending upgrade.
  void TryUpgradeActiveAbility(Common::AbilitySlotId slotTypeId) override {
    mIntentionToUpgradeActiveSlotId = slotTypeId;
  }
  void PushCheat(const std::string& text) override;
  // Goes to a collector instead of an intention slot, so this class does not overwrite an earlier
  // ping itself.
  void PushPing(Common::PingNotification ping, Geom2d::Vector position) override { mPingCollectors->PushPing(ping, position); }
  void PushChatMessage(Common::ChatMessageGroup group, int16_t id) override {
    mBattleChatCollector->PushChatMessage(group, id);
  }
  void PushSurrender(Common::SurrenderMessageGroup group) override { mSurrenderCollector->PushSurrender(group); }
  void Respawn() override;

  // IUntrustedWorldBattleItemsControl
  void TryActivateBattleItem(EntityId unit, int16_t id) override;
  void TrySaleBattleItem(EntityId unit, int16_t id) override;
  void PreorderBattleItem(EntityId unit, int16_t id) override;

  // IDateTimeProvider
  Shared::DateTime Now() const override;

  // IUntrustedLogicHandler
  Common::IUnitRepositorySource& UnitSharedSource() const override { return mSharedData->Units(); }
  // The underlying entity data, as opposed to DispatchRepository(), which gives the client's own
  // dispatch objects.
  Common::IDispatchRepositorySource& DispatchSharedSource() const override { return mSharedData->Dispatches(); }
  IUntrustedSideTransport* Transport() const override { return mTransport; }
  void AdjustTime(const Common::SyncTimeMessage& sync) override;
  void SetTimeScale(const Common::TimeScaleMessage& scaleData) override;
  // Dereferenced without a check; the pointer starts null, so a listener must be set before
  // anything is reported.
  IBattleEventListener& ClientEventListener() const override { return *mClientEventListener; }
  // Only sets a flag in SharedData. In a shared world that is the same state the trusted side
  // works on, so the flag is visible there too.
  void PauseAllStrategies(bool isPause) override { mSharedData->mPauseAllStrategies = isPause; }
  // The span does not own its ids. They must stay valid for the duration of the call, and anything
  // needed later has to be copied out.
  void UpdateControlledUnitStates(std::span<const EntityId> controlledUnits) override;
  void SetActiveUnit(int32_t id) override;
  void SetControlledUnit(int32_t id) override;
  // An absent teamResults is different from an empty list, so test the optional before reading it.
  void ProcessBattleFinished(const std::optional<std::vector<Common::TeamResult>>& teamResults,
                             Common::BattleFinishState state) override;
  void UpdateUnitInformerData(const Common::TrustedUnitInfoMessage& message) override;
  IUntrustedWorld& UntrustedWorld() override { return *this; }

  // ITrustedTickProcessor: one trusted tick applied.
  void ProcessTrustedLogicTick(Shared::Protocol::TrustedLogicTickData& tickData) override;

  // A trusted message: a client message is processed, anything else logged
  // and dropped; the caller still owns it.
  void OnReceiveEvent(Serializer::IDataStruct* msg);
  // Moves the client clock (the tick span, visual time and every unit).
  void BurnTime(DeltaTime dTime);

  IUntrustedWorldCtl& Ctl() { return *this; }
  // The unit informers the UI asks; their requests leave with the next
  // tick's block.
  Client::Battle::IUnitInformerManager& UnitInformers() { return *mUnitInformerManager; }
  // The manager held by value in this world. UnitInformers() goes through mUnitInformerManager
  // instead, which is a separate object behind an interface.
  UnitInformerManager& OwnUnitInformers() { return mOwnUnitInformers; }
  ChunkInterpolator& Chunks() const { return *mChunkInterpolator; }
  ServerMessageApplier& Applier() const { return *mServerMessageApplier; }
  const ControllableUnitSet& ControllableUnits() const { return *mControllableUnitSet; }
  Common::SharedData& SharedData() const { return *mSharedData; }
  const ValueDataTickHistory<DeltaTime>& UnconfirmedTicks() const { return mUnconfirmedTicks; }
  bool Destroyed() const { return mDestroyed; }

 protected:
  // Takes no repositories because a derived class's members do not exist yet while this
  // constructor runs. They are handed over by PostConstruct, so nothing called from here may touch
  // mUnits, mDispatches or mEntityEventListener.
  explicit UntrustedLogic(UntrustedLogicConstructionData& data);
  // The game's repositories and the entity listener, once built.
  void PostConstruct(Common::IEntityEventListener* entityEventListener, IUnitRepository* unitRepository,
                     IDispatchRepository* dispatchRepository);
  // The base's handlers of the dispatch repository.
  void OnDispatchAdded(IDispatchImpl*) {}
  void OnDispatchBeforeRemove(IDispatchImpl* dispatch, bool);
  // Subscribed by the concrete world to its unit repository.
  void RaiseUnitRemoval(IUnitImpl& unit);

  // The tick, topology, dashboard and selector-independent state getters dereference this without
  // a check, so it has to stay valid for as long as the world is in use.
  Common::SharedData* mSharedData;
  PlayerRole mUserRole;
  // Not owned here: the derived world holds the repository and this is a plain pointer to it, null
  // until PostConstruct.
  IUnitRepository* mUnits = nullptr;
  IDispatchRepository* mDispatches = nullptr;
  IBattleEventListener* mClientEventListener = nullptr;
  Common::IEntityEventListener* mEntityEventListener = nullptr;

 private:
  // Either repository as the selectors walk it.
  class UnitsEnumerator;
  class DispatchesEnumerator;
  class WorldUnitInformers;

  void Notifications();
  // Takes the common entity base, so one signature fits both units and dispatches.
  void OnSharedEntityAdded(Common::IEntityData* data);
  void OnSharedEntityBeforeRemove(Common::IEntityData* data);
  void ClearDestroyedEntities(bool removeSource);

  // -1 means no request is waiting, so a real hero id must never be -1.
  int32_t mIntentionToChangeActiveHeroId = -1;
  Common::AbilitySlotId mIntentionToUpgradeActiveSlotId = Common::AbilitySlotId::Invalid;
  // The unit id and the item id below form one request and must be set and cleared together, or an
  // item would be paired with the wrong unit. Buying, selling and preordering each have their own
  // pair, so one of each can be pending at once.
  EntityId mIntentionToBuyBattleItemUnitID = EntityId::Invalid;
  int16_t mIntentionToBuyBattleItem = -1;
  EntityId mIntentionToSellBattleItemUnitID = EntityId::Invalid;
  int16_t mIntentionToSellBattleItem = -1;
  EntityId mIntentionToPreorderBattleItemUnitID = EntityId::Invalid;
  int16_t mIntentionToPreorderBattleItem = -1;
  std::unique_ptr<CheatsCollector> mCheatsColllector;
  std::unique_ptr<PingCollectors> mPingCollectors;
  std::unique_ptr<BattleChatCollector> mBattleChatCollector;
  std::unique_ptr<SurrenderCollector> mSurrenderCollector;
  std::unique_ptr<ControllableUnitSet> mControllableUnitSet;
  IUntrustedSideTransport* mTransport;
  bool mIsSharedWorld;
  CommandQueueCtl mCommonCommands;
  CommandQueueCtl mGlobalCommandQueue;
  Shared::ID<Common::LogicTick> mLastConfirmedTick = Shared::ID<Common::LogicTick>::Invalid;
  ValueDataTickHistory<DeltaTime> mUnconfirmedTicks;
  DeltaTime mMaxPredictionLength = DeltaTime::Zero();
  float mMaxPredictionError = 0.0f;
  // Read by ServerTime() only in a separate world; a shared world answers from the tick span.
  Time mServerTime = Time::Zero();
  Time mGameTime = Time::Zero();
  Time mVisualTime = Time::Zero();
  ServerPerfAnalyzer* mServerAnalyzer = nullptr;
  // A handle that has meaning only together with mServerAnalyzer, which may be null; 0 is its
  // value before any subscription.
  ServerPerfAnalyzer::TickProcessEvent::Subscription mAnalyzerSubscription = 0;
  std::shared_ptr<RemoteProfiler::Monitor> mMonitor1;
  std::shared_ptr<RemoteProfiler::Monitor> mMonitor2;
  IUnitInformerUpdates* mUnitsInfoManager = nullptr;
  BattleInput* mPlayerInput = nullptr;
  // Declared before mUnitInformerManager, so it is built earlier and destroyed later. Keep that
  // order, so that the manager never outlives these informers.
  UnitInformerManager mOwnUnitInformers;
  std::unique_ptr<Client::Battle::IUnitInformerManager> mUnitInformerManager;
  Common::IUnitDataConstructor* mUnitDataConstructor = nullptr;
  const Shared::IDateTimeProvider* mDateTimeProvider = nullptr;
  const Common::Descriptions* mDescriptions = nullptr;
  const Shared::CommonData::ItemsDescriptions* mItemsDescriptions = nullptr;
  const Common::IMissionConstants* mMissionConstants = nullptr;
  const Common::IAbilitySlotUpgradeSettings* mAbilitySlotUpgradeSettings = nullptr;
  Common::BattleScriptType mScriptType;
  Common::BattleMode mBattleMode;
  std::unique_ptr<ChunkInterpolator> mChunkInterpolator;
  std::unique_ptr<ServerMessageApplier> mServerMessageApplier;
  std::unique_ptr<Shared::IDSource<Common::ICastAttempt>> mCastIdSource;
  // The enumerators stand before the selectors that walk them. Members are destroyed in reverse
  // order, so the selectors go first; moving the enumerators below would leave the selectors
  // briefly holding dead ones.
  std::unique_ptr<UnitsEnumerator> mUnitsEnumerator;
  std::unique_ptr<DispatchesEnumerator> mDispatchesEnumerator;
  std::unique_ptr<Common::IObjectSelector<Shared::Battle::IUnit>> mBaseSelector;
  std::unique_ptr<Common::IObjectSelector<IUnitImpl>> mSelector;
  // Built over the client's own unit and dispatch types, but handed out only as IGeometryManager.
  std::unique_ptr<Common::GeometryManager<IUnitImpl, IDispatchImpl>> mGeometryManager;
  // One handle for each event of the shared unit and dispatch sources. Those sources belong to
  // SharedData and can outlive this world, so the handlers have to be released before it goes, or
  // the next added or removed entity would call into a dead object.
  Common::IEntityRepositorySource<Common::IUnitData>::EntityEvent::Subscription mUnitAdded = 0;
  Common::IEntityRepositorySource<Common::IUnitData>::EntityEvent::Subscription mUnitRemoved = 0;
  Common::IEntityRepositorySource<Common::IDispatchData>::EntityEvent::Subscription mDispatchAdded = 0;
  Common::IEntityRepositorySource<Common::IDispatchData>::EntityEvent::Subscription mDispatchRemoved = 0;
  bool mDestroyed = false;
};

// The world every driver builds: the game's repositories, the entity
// listener and the hand-over of the steered unit's input handler.
class UntrustedLogicYal final : public UntrustedLogic {
 public:
  // The base constructor runs before the repositories below are built, so PostConstruct can be
  // called only once they exist, in this constructor's body.
  explicit UntrustedLogicYal(UntrustedLogicConstructionDataYal& data);
  // The repositories and the entity listener owned here are destroyed before the base destructor
  // starts, while the base still has plain pointers to them. Cleanup that needs entities therefore
  // has to happen no later than in this destructor's body.
  ~UntrustedLogicYal() override;

  // Gives the concrete repository, where UnitRepository() gives only its interface.
  UnitRepositoryYal& Units() const { return *mUnitRepository; }
  EntityDomainImpl::DispatchRepository& Dispatches() const { return *mDispatchRepository; }
  // Tracked separately from ControlledUnit(), which asks the ControllableUnitSet, so the two can
  // differ while control passes from one unit to another.
  IUnitImplYal* CurrentlyControlledUnit() const { return mCurrentlyControlledUnit; }

 private:
  void OnUnitAdded(IUnitImplYal* unit);
  void OnUnitBeforeRemove(IUnitImplYal* unit, bool notifyChanged);
  void OnActiveStrategyChanged(IUnitImplYal* unit);

  IBattleEventListener* mBattleEventListener;
  std::unique_ptr<UntrustedEntityEventListener> mUntrustedEntityEventListener;
  std::unique_ptr<UnitRepositoryYal> mUnitRepository;
  std::unique_ptr<EntityDomainImpl::DispatchRepository> mDispatchRepository;
  // Not owned. It has to be reset when that unit is removed, or a later hand-over would reach a
  // destroyed unit; null means no unit is steered.
  IUnitImplYal* mCurrentlyControlledUnit = nullptr;
  // Keyed by the unit's address. An entry must go before its unit is destroyed, because a new unit
  // could be allocated at the same address and would find the old subscription.
  std::unordered_map<IUnitImplYal*, uint64_t> mStrategySubscriptions;
};

}  // namespace Client::Battle::Untrusted
