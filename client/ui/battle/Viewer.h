#pragma once

// The battle view: the one object through which the client battle world's
// events become scene objects, camera moves, HUD changes and debug
// drawings. It owns the view's modules (camera, units, dispatches, HUD and
// the logic-shape presenter) and does nothing itself beyond dispatching to
// them. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "battle/common/descriptions/MapData.h"
#include "client/battle/session/BattleSessionServices.h"
#include "client/battle/world/ClientMessages.h"
#include "client/ui/battle/BattleWatch.h"
#include "client/ui/battle/BattleCamera.h"
#include "client/ui/battle/DebugModule.h"
#include "client/ui/battle/LogicInfoViewer.h"
#include "client/ui/battle/UnitsModule.h"
#include "client/ui/battle/ViewerModules.h"

namespace Client::Battle::View {

class Viewer final : public IBattleView, public IBlueprintViewer {
 public:
  Viewer(Shared::Battle::Common::PlayerRole clientRole, const Shared::Battle::Common::PlayerDataSet& playerHeroSet,
         Shared::Battle::Common::BattleMode battleMode, const Shared::Battle::Common::MissionInfo& missionInfo,
         const Shared::Battle::Common::IMapData& mapData, ViewerEnvironment environment);
  ~Viewer() override;
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  // --- IBattleEventListener ---
  void ConnectToBattle(Untrusted::IUntrustedWorldCtl& worldCtl) override;
  void OnUpdateStatistics(Shared::Battle::Common::StatisticsSummary&) override {}
  void UpdateControlledUnitSet(std::span<const Shared::Battle::Common::EntityId> unitSet) override;
  void ChangeControlledUnit(Shared::Battle::Common::EntityId id) override;
  void OnTimeScaleChanged(float) override {}
  void AddUnit(Untrusted::IUntrustedUnit& unit) override;
  void RemoveUnit(Shared::Battle::Common::EntityId id) override;
  void AddVisualObject(Shared::Battle::IUnit& unit, const Shared::Battle::Common::IVisualObject& visual) override;
  void UpdateVisualObject(Shared::Battle::IUnit&, const Shared::Battle::Common::IVisualObject&) override {}
  void RemoveVisualObject(Shared::Battle::IUnit& unit, Shared::Battle::Common::VisualObjectId id) override;
  void AddDispatch(Untrusted::IUntrustedDispatch& dispatch) override;
  void RemoveDispatch(Shared::Battle::Common::EntityId id) override;
  void ExecuteBlueprint(IBluePrintMessageWrapperBase& blueprint) override;
  void RefreshEntityCoreState(Shared::Battle::IEntity&, bool) override {}
  void RefreshAbilitySet(Shared::Battle::IUnit& unit, Shared::Battle::Common::IAbilitySetComponent& component) override;
  void RefreshDispatchProgress(Shared::Battle::IDispatch& dispatch,
                               Shared::Battle::Common::IDispatchProgressComponent& component) override;
  void RefreshDispatchOrigin(Shared::Battle::IDispatch& dispatch,
                             Shared::Battle::Common::IDispatchOriginComponent& component) override;
  void RefreshPosition(Shared::Battle::IEntity& entity, Untrusted::IInterpolatedPosition* interpolator) override;
  void RefreshHealth(Shared::Battle::IUnit& unit, Shared::Battle::Common::IUnitHealthComponent& component) override;
  void RefreshSpeed(Shared::Battle::IUnit&, Shared::Battle::Common::IUnitSpeedComponent&) override {}
  void RefreshModel(Shared::Battle::IUnit&, Shared::Battle::Common::IUnitModelComponent&) override {}
  void RefreshShape(Shared::Battle::IUnit&, Shared::Battle::Common::IUnitShapeComponent&) override {}
  void RefreshAnimationState(Shared::Battle::IUnit& unit,
                             Shared::Battle::Common::IUnitAnimationStateComponent& component) override;
  void RefreshParamSet(Shared::Battle::IUnit& unit, Shared::Battle::Common::IUnitParamSetComponent& component) override;
  void RefreshClassType(Shared::Battle::IUnit& unit, Shared::Battle::Common::IUnitClassTypeComponent& component) override;
  void RefreshTower(Shared::Battle::IUnit&, Shared::Battle::Common::IAggroComponent&) override {}
  void RefreshResources(Shared::Battle::IUnit&, Shared::Battle::Common::IUnitResourcesComponent&) override {}
  void RefreshProgress(Shared::Battle::IUnit&, Shared::Battle::Common::IUnitProgressComponent&) override {}
  void OnPreparedForBattle(const Shared::Protocol::BattleDescription&) override {}
  void RefreshRespawnTimes(const Shared::Battle::Common::ISpawnTimes&) override {}
  void UpdateUserInputHandler(IUserInputHandler* handler) override;
  void RefreshSelectedActiveSlot(Shared::Battle::IUnit& unit,
                                 Shared::Battle::Common::IUnitSelectedActiveSlotComponent& component) override;
  void PlayerDisconnected(Shared::Battle::Common::PlayerRole role) override;

  // --- ILogicInfoPresenter ---
  void AddLogicVisualizer(const Shared::Battle::ILogicInfo& logic) override;
  void UpdateLogicVisualizer(const Shared::Battle::ILogicInfoUpdate& update) override;
  void RemoveLogicVisualizer(Shared::Battle::LogicInfoId id) override;

  // --- IBlueprintViewer ---
  IUnitsBlueprintModule& Units() override { return *units; }
  IHudBlueprintModule& HUD() override;
  IXDebugBlueprintModule& XDebug() override { return xDebug; }
  ICameraBlueprintModule& Camera() override;

  // --- The PvE scenario ---
  void SetPVEUserInputHandler(Mixed::IPVEUserInputHandler* handler) override;
  void ShowDialog(const Shared::Battle::Trusted::PVEDialog& dialog) override;
  void CloseDialog() override {}
  void ChangeHudElementVisibility(int32_t element, bool value) override;
  void HighlightHudElement(int32_t element, const std::string& actionId) override;
  void HighlightOffHudElement(int32_t element, const std::string& actionId) override;
  void TooltipShow(const std::string& id, const std::string& text) override;
  void TooltipHide(const std::string& id) override;
  void CloseBattleHelpWindow() override {}
  void UpdatePVEQuest(const Shared::Battle::Trusted::QuestInfo& info) override;
  void SetSceneMovie(int32_t movieId, int32_t state, bool isActive) override;
  void ManageWindow(const Shared::Battle::Trusted::ManageWindowEvent& eventData) override;

  // --- Lifecycle ---
  void OnBattleEnter() override;
  void FinishBattle(Shared::Battle::Common::PlayerResultType playerResult) override;
  void DisconnectFromBattle() override;
  void Destroy() override;
  void Update(float deltaTime) override;
  // After the frame's other work (the engine loop's step): the camera rig
  // places the camera for what the frame draws.
  void LateUpdate();
  // Once the frame's camera is placed: the units' bars and names over them
  // as it shows them.
  void PlaceWidgets();
  // What the battle is doing, read from the in-process battle's trusted
  // world after a frame of `seconds` (null: a frame without a tick, whose
  // flights carry on): casts animate their casters, flights fly, landings
  // and statuses show their effects.
  void WatchBattle(Shared::Battle::Trusted::TrustedLogic* world, float seconds);
  const BattleWatch& Watch() const { return mWatch; }
  // FinishBattle has come: the after-battle window is up (with the HUD) or
  // the view leaves on its next frame (without: nothing is there to leave).
  bool BattleFinished() const { return mFinished; }
  // How the battle ended for the player (Unknown until it has).
  Shared::Battle::Common::PlayerResultType Result() const { return mResult; }
  // Whole seconds of battle game time as of the view's last frame; -1
  // without a world. Read from the frame, not the world: the battle is
  // left by destroying its nest (and the world) before the time is asked.
  int32_t BattleGameTimeSeconds() const override { return GetWorldTickStart(); }
  int32_t GetWorldTickStart() const;
  int32_t HeroSwitchCount() const override;
  int32_t OwnHeroOutputDamagePercent() const override;
  Shared::Battle::Common::IDashboard* Dashboard() override { return nullptr; }
  IDashboardForStatistics* DashboardForStatistics() override { return GetDashboard(); }
  IDashboardForStatistics* GetDashboard();
  void OnExternalCameraShake(int32_t priority, bool start);

  // The modules (null once destroyed, or when no factory made one).
  CameraModule2* CameraModule() const { return camera.get(); }
  UnitsModule* UnitsView() const { return units.get(); }
  IViewerHudModule* Hud() const { return hud.get(); }
  IViewerDispatchesModule* Dispatches() const { return dispatches.get(); }
  LogicInfoViewer* LogicViewer() const { return mLogicViewer.get(); }
  DebugModule* Debug() const { return debug.get(); }
  Shared::Battle::IUnit* PlayerUnit() const { return playerUnit; }
  const Shared::Battle::IWorldView* World() const { return world; }

 private:
  class CameraBlueprints;
  class NoHudBlueprints;
  void RefreshUnitHealth(Shared::Battle::IUnit& unit);
  void OnControlledBehaviourCreated();
  void OnSurrender();
  void OnSyncCoopLose();

  std::function<void()> _onControlledBehaviourCreated;
  Shared::Battle::IUnit* playerUnit = nullptr;
  const LevelDataStorage* levelDataStorage;
  ViewerEnvironment mEnvironment;
  std::unique_ptr<CameraModule2> camera;
  std::unique_ptr<UnitsModule> units;
  std::unique_ptr<IViewerDispatchesModule> dispatches;
  std::unique_ptr<IViewerHudModule> hud;
  XDebugModule xDebug;
  std::unique_ptr<DebugModule> debug;
  std::unique_ptr<LogicInfoViewer> mLogicViewer;
  std::unique_ptr<CameraBlueprints> mCameraBlueprints;
  std::unique_ptr<NoHudBlueprints> mNoHud;
  const Shared::Battle::IWorldView* world = nullptr;
  int64_t mGameTimeMs = 0;
  BattleWatch mWatch;
  Shared::Event<>::Subscription mSurrenderSubscription{};
  Shared::Event<>::Subscription mCoopLoseSubscription{};
  bool mHudSubscribed = false;
  bool mDestroyed = false;
  bool mFinished = false;
  Shared::Battle::Common::PlayerResultType mResult = Shared::Battle::Common::PlayerResultType::Unknown;
  bool mLeavePending = false;
};

}  // namespace Client::Battle::View
