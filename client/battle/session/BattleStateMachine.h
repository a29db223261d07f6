/*
 * Holds the whole state of one client battle in one object, on which the nested state classes, its
 * friends, work directly. Battle events come in by two roads: as listener overrides, and as nest
 * events whose subscription handles are kept in members. The nest, the view and the result are
 * owned through unique_ptr, while mission, topology and description data are borrowed raw pointers
 * that start null, so what a getter returns depends on how far the battle has come. The owner
 * steers with Update, Disconnect and Destroy and learns of the end through OnExit.
 */
#pragma once

// The client's side of one battle, from the lobby's battle context to the
// exit callback: the nest is made and started, the battle prepared, the
// mission scene loaded, the logic warmed up and the view made, the battle
// run and finished, then everything torn down and the exit reason handed
// back with the finish data. The machine is also the nest's battle event
// listener, the PvE listener and the logic-info proxy; it forwards to the
// view. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/battle/session/BattleNest.h"
#include "client/battle/session/BattleSessionServices.h"
#include "core/fsm/FiniteStateMachine.h"
#include "battle/common/protocol/BattleDescription.h"
#include "battle/common/protocol/BattleResults.h"

namespace Client::Battle {

namespace Trusted = Shared::Battle::Trusted;

// The numbers are written out, so a state keeps its value when another is added or the list is
// reordered.
enum class BattleStateType : int32_t {
  Init = 0,
  WaitingPrepareForBattle = 1,
  LoadBattle = 2,
  Battle = 3,
  BattleFinished = 4,
  Disconnect = 5,
  Exit = 6,
};

// Both overloads return a view, not a string: the text behind it must outlive the call, so a
// literal fits and a locally built string would dangle.
std::string_view ToString(BattleStateType type);
std::string_view ToString(ExitReason reason);

// The narrow face of a running load: whoever holds it can read the progress but has no way to
// steer the load.
class ILoadBattleInfo {
 public:
  virtual ~ILoadBattleInfo() = default;
  virtual float Progress() const = 0;
};

class BattleStateMachine final : public Shared::FiniteStateMachine<BattleStateType>,
                                 public IBattleEventListener,
                                 public Mixed::IPVEBattleEventListener,
                                 public Shared::Battle::ILogicInfoPresenterProxy {
 public:
  using ExitCallback = std::function<void(ExitReason, const Common::MissionInfo*, const PlayerFinishBattleInfo*)>;

  // Binds the generic state template to this machine and its enum once and inherits its
  // constructors, so that a state class need not repeat the two arguments.
  class BaseState : public Shared::BaseState<BattleStateMachine, BattleStateType> {
   public:
    using Shared::BaseState<BattleStateMachine, BattleStateType>::BaseState;
  };
  // Only declared here, which keeps their definitions out of every file that includes this header.
  // Init has a value in the enum but no class in this list.
  class StateWaitingPrepareForBattle;
  class StateLoadBattle;
  class StateBattle;
  class StateBattleFinished;
  class StateDisconnect;
  class StateExit;

  // The nest is made and started before this returns.
  BattleStateMachine(IBattleSessionContext& battleContext, BattleSessionServices services);
  ~BattleStateMachine() override;

  void Update(float deltaTime);
  void Disconnect(ExitReason reason);
  void Destroy();

  // Assigned, not added: one handler each.
  std::function<void()> OnStartBattle;
  // Both pointers are const and carry no ownership. A handler that wants the data after it returns
  // has to copy it, and should test for null first.
  ExitCallback OnExit;

  // Starts at -1, which no real duration can be, so an unset time can be told from a battle of
  // length zero.
  int32_t PlayTime = -1;

  // Borrowed, and null until the mission is known; the topology and the hero set below follow the
  // same rule.
  const Common::MissionInfo* MissionInfo() const { return missionInfo; }
  const Common::BattleTopology* Topology() const { return topology; }
  Common::PlayerRole ClientRole() const { return clientRole; }
  const Common::Descriptions* AllDescriptions() const { return mAllDescriptions; }
  // Stores the pointer only. The descriptions must stay alive as long as the machine may read
  // them, and a second call replaces the first.
  void SetAllDescriptions(const Common::Descriptions* v) { mAllDescriptions = v; }
  const Common::PlayerDataSet* PlayerHeroSet() const { return playerHeroSet; }
  const Shared::CommonData::Yal::ItemsDescriptions* ItemsDescriptions() const { return mItemsDescriptions; }
  void SetItemsDescriptions(const Shared::CommonData::Yal::ItemsDescriptions* v) { mItemsDescriptions = v; }
  // The machine keeps ownership; null as long as no result has been stored.
  const Shared::Meta::BattleResult* BattleResult() const { return battleResult.get(); }
  // Asked of the context on each call, not cached, so the context has to outlive the machine.
  Common::BattleMode BattleMode() const { return battleContext.Mode(); }
  // Reads Manual until another reason is stored, so that value alone does not show that the
  // session has ended.
  ExitReason LastExitReason() const { return exitReason; }
  // While loading, else null.
  const ILoadBattleInfo* LoadBattleInfo() const;
  // Gives the live nest only; one that has been retired is not reachable through this getter.
  Shared::Battle::IBattleNest* Nest() const { return battleNest.get(); }
  // Null while there is no view, so test it before use.
  IBattleView* View() const { return viewer.get(); }
  int32_t GetAchievedStarsCount() const;

  // IBattleEventListener
  void ConnectToBattle(Untrusted::IUntrustedWorldCtl& world) override;
  void OnUpdateStatistics(Common::StatisticsSummary& statistics) override;
  // The span only points at the caller's storage. To keep the set beyond this call, copy the ids
  // out of it.
  void UpdateControlledUnitSet(std::span<const EntityId> unitSet) override;
  void ChangeControlledUnit(EntityId controlledUnit) override;
  void OnTimeScaleChanged(float timeScale) override;
  void AddUnit(Untrusted::IUntrustedUnit& unit) override;
  void RemoveUnit(EntityId id) override;
  void AddVisualObject(Shared::Battle::IUnit& unit, const Common::IVisualObject& visual) override;
  void UpdateVisualObject(Shared::Battle::IUnit& unit, const Common::IVisualObject& visual) override;
  void RemoveVisualObject(Shared::Battle::IUnit& unit, Common::VisualObjectId id) override;
  void AddDispatch(Untrusted::IUntrustedDispatch& dispatch) override;
  void RemoveDispatch(EntityId id) override;
  void ExecuteBlueprint(IBluePrintMessageWrapperBase& blueprint) override;
  void RefreshEntityCoreState(Shared::Battle::IEntity& entity, bool readyForDestroy) override;
  void RefreshAbilitySet(Shared::Battle::IUnit& unit, Common::IAbilitySetComponent& component) override;
  void RefreshDispatchProgress(Shared::Battle::IDispatch& dispatch,
                               Common::IDispatchProgressComponent& component) override;
  void RefreshDispatchOrigin(Shared::Battle::IDispatch& dispatch, Common::IDispatchOriginComponent& component) override;
  // The interpolator comes as a pointer while the entity is a reference, so only the interpolator
  // can be null.
  void RefreshPosition(Shared::Battle::IEntity& entity, Untrusted::IInterpolatedPosition* interpolator) override;
  void RefreshHealth(Shared::Battle::IUnit& unit, Common::IUnitHealthComponent& component) override;
  void RefreshSpeed(Shared::Battle::IUnit& unit, Common::IUnitSpeedComponent& component) override;
  void RefreshModel(Shared::Battle::IUnit& unit, Common::IUnitModelComponent& component) override;
  void RefreshShape(Shared::Battle::IUnit& unit, Common::IUnitShapeComponent& component) override;
  void RefreshAnimationState(Shared::Battle::IUnit& unit, Common::IUnitAnimationStateComponent& component) override;
  void RefreshParamSet(Shared::Battle::IUnit& unit, Common::IUnitParamSetComponent& component) override;
  void RefreshClassType(Shared::Battle::IUnit& unit, Common::IUnitClassTypeComponent& component) override;
  void RefreshTower(Shared::Battle::IUnit& tower, Common::IAggroComponent& component) override;
  void RefreshResources(Shared::Battle::IUnit& unit, Common::IUnitResourcesComponent& component) override;
  void RefreshProgress(Shared::Battle::IUnit& unit, Common::IUnitProgressComponent& component) override;
  void OnPreparedForBattle(const Shared::Protocol::BattleDescription& description) override;
  void RefreshRespawnTimes(const Common::ISpawnTimes& times) override;
  void UpdateUserInputHandler(IUserInputHandler* handler) override;
  void RefreshSelectedActiveSlot(Shared::Battle::IUnit& unit,
                                 Common::IUnitSelectedActiveSlotComponent& component) override;
  void PlayerDisconnected(Common::PlayerRole role) override;

  // IPVEBattleEventListener
  void SetPVEUserInputHandler(Mixed::IPVEUserInputHandler* pveUserInput) override;
  void ShowDialog(const Trusted::PVEDialog& dialog) override;
  void CloseDialog() override;
  void ChangeHudElementVisibility(int32_t element, bool value) override;
  void HighlightElement(int32_t element, const std::string& actionId) override;
  void HighlightOffElement(int32_t element, const std::string& actionId) override;
  void TooltipShow(const std::string& id, const std::string& text) override;
  void TooltipHide(const std::string& id) override;
  void CloseBattleHelpWindow() override;
  void UpdatePVEQuest(const Trusted::QuestInfo& info) override;
  void FireFunnelEvent(const std::string& funnelId) override;
  void SetSceneMovie(int32_t movieId, int32_t state, bool isActive) override;
  void ManageWindow(const Trusted::ManageWindowEvent& eventData) override;
  Mixed::IPVEDebugEventListener* DebugListener() override;

  // ILogicInfoPresenterProxy
  Shared::Battle::ILogicInfoPresenter& Presenter() override;
  // Read from the flags on each call; it says nothing about whether a view exists to draw the
  // info.
  bool IsEnabled() const override { return mServices.Flags.visualizeDebugLogic; }

  // Nest events.
  void OnBattleFinished(const Shared::Meta::BattleResult* result);
  void OnBattleFailed(const BattleRelayServer::Protocol::BattleFailedMessage& message);
  void OnDisconnected(const std::string& message, const Transport::StopReasonPtr& stopReason);
  void OnLogicHung(const Shared::Battle::Trusted::LogicStuckException& exception);

 private:
  friend class StateWaitingPrepareForBattle;
  friend class StateLoadBattle;
  friend class StateBattle;
  friend class StateBattleFinished;
  friend class StateDisconnect;
  friend class StateExit;

  // Runs a forward to the view; what the view raises is logged and dropped.
  template <class F>
  void Forward(F&& call);
  void CreateView();
  void DestroyView();
  void UpdateQuestState(const Trusted::QuestInfo& info);
  void FillFinishHeroesData(PlayerFinishBattleInfo& info) const;
  void SendStatistics(int32_t kind) const;
  Common::ClientId ClientId() const;

  // A reference cannot be bound anew, so one machine serves one context for its whole life.
  IBattleSessionContext& battleContext;
  BattleSessionServices mServices;
  const Common::MissionInfo* missionInfo = nullptr;
  const Common::BattleTopology* topology = nullptr;
  Common::PlayerRole clientRole = Common::PlayerRole::InvalidRole;
  // Not owned: the description has to stay in memory for as long as this pointer may be followed.
  const Shared::Protocol::BattleDescription* mBattleDescription = nullptr;
  std::unique_ptr<Shared::Meta::BattleResult> battleResult;
  ExitReason exitReason = ExitReason::Manual;
  std::unique_ptr<Shared::Battle::IBattleNest> battleNest;
  // Destroyed and kept until the exit callback has run.
  std::unique_ptr<Shared::Battle::IBattleNest> mRetiredNest;
  const Common::IMapData* mapData = nullptr;
  const Common::Descriptions* mAllDescriptions = nullptr;
  const Common::PlayerDataSet* playerHeroSet = nullptr;
  const Shared::CommonData::Yal::ItemsDescriptions* mItemsDescriptions = nullptr;
  // Declared after both nest pointers, and members are destroyed in reverse order, so a view still
  // held when the machine dies goes before either nest. Keep that order when moving members.
  std::unique_ptr<IBattleView> viewer;
  // Gone with the machine: what a window keeps of it (the after-battle
  // window's continue) does nothing once the session is torn down.
  std::shared_ptr<const bool> mLife = std::make_shared<const bool>(true);
  // Not owned, unlike the view above; it has to be cleared before the listener it points to dies.
  IBattleEventListener* visualEventListener = nullptr;
  // The last state of each quest, as much of it as the stars need: kept
  // without the quest's texts so that a quest update costs no allocation.
  struct QuestStars {
    int32_t ID = 0;
    Trusted::PVEQuestState State = Trusted::PVEQuestState::InProgress;
    // A new record is a quest in progress with no stars, so one made before its first real update
    // adds nothing to a sum.
    int32_t Stars = 0;
  };
  // The records hold no strings, so overwriting one in place touches no heap; only a quest seen
  // for the first time can make the vector grow.
  std::vector<QuestStars> _pveQuestsInfo;
  std::unique_ptr<Mixed::PVEDebugEventListener> mPVEDebugListener;
  // These handles, all zero at first, are kept so that the subscriptions can be undone. That has
  // to happen before the machine dies, or an event could call into a dead object.
  Shared::Event<>::Subscription mSurrenderSubscription = 0;
  Shared::Event<>::Subscription mCoopLoseSubscription = 0;
  Shared::Battle::DisconnectedEvent::Subscription mDisconnectedSubscription = 0;
  Shared::Battle::BattleFinishedEvent::Subscription mFinishedSubscription = 0;
  Shared::Battle::BattleFailedEvent::Subscription mFailedSubscription = 0;
  Shared::Battle::LogicHungEvent::Subscription mHungSubscription = 0;
  int32_t mStatisticsSchedule = -1;
  // Not owned, and null at first; it must not be followed after the load state is gone.
  StateLoadBattle* mLoadState = nullptr;
  // Stands in as presenter while there is no view.
  class VoidPresenter final : public Shared::Battle::ILogicInfoPresenter {
   public:
    // Presenter() returns a reference and so needs an object at all times. The empty bodies mean
    // that info sent while no view is up is discarded, not stored for a later one.
    void AddLogicVisualizer(const Shared::Battle::ILogicInfo&) override {}
    void UpdateLogicVisualizer(const Shared::Battle::ILogicInfoUpdate&) override {}
    void RemoveLogicVisualizer(Shared::Battle::LogicInfoId) override {}
  } mVoidPresenter;
};

}  // namespace Client::Battle
