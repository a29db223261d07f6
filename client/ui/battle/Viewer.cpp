/*
 * Turns the events of a running battle into calls on the view's modules: units, dispatches,
 * camera, HUD, debug and logic shapes. The constructor builds the modules from the environment,
 * ConnectToBattle gives them the world, and the listener calls then fan out to the modules that
 * exist. The HUD and dispatches are optional and Destroy resets the modules, which is why their
 * pointers are tested before use. WatchBattle is a second source of events, read from the trusted
 * logic instead of arriving as listener calls. DisconnectFromBattle drops the world but keeps the
 * modules; Destroy ends them and runs once.
 */
#include "client/ui/battle/Viewer.h"

#include "battle/common/abilitydata/ResourceData.h"
#include "battle/common/entities/IWorld.h"
#include "battle/common/units/AbilitySetComponents.h"
#include "battle/common/units/UnitHealthComponent.h"
#include "battle/common/units/UnitParamSetComponent.h"
#include "battle/common/units/VisualObjects.h"
#include "client/ui/framework/MacroPool.h"
#include "log/Log.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/items/EquipmentDescriptions.h"

namespace Client::Battle::View {

namespace Common = Shared::Battle::Common;
using Common::EntityId;
using Shared::Battle::IUnit;

// The camera module as blueprint messages move it.
class Viewer::CameraBlueprints final : public ICameraBlueprintModule {
 public:
  explicit CameraBlueprints(Viewer& viewer) : mViewer(viewer) {}
  void MoveToCinematicPositionWaitAndReturnToPlayer(Geom2d::Vector position, float distance,
                                                    float moveToTargetDuration, bool returnToPlayer,
                                                    float stayAtTargetDuration, float returnDuration) override {
    // The camera is looked up through the viewer on each call instead of being kept here, so a
    // blueprint that arrives after Destroy has reset it finds null and does nothing.
    if (CameraModule2* c = mViewer.camera.get()) {
      c->MoveToCinematicPositionWaitAndReturnToPlayer(Vector2(position.x, position.y), distance, moveToTargetDuration,
                                                      returnToPlayer, stayAtTargetDuration, returnDuration);
    }
  }
  void PlayAnimationClip(const std::string& clipPath, bool returnToPlayer, float stayAtTargetDuration,
                         float returnDuration, float curtainsOpenDelay) override {
    if (CameraModule2* c = mViewer.camera.get()) {
      c->PlayAnimationClip(clipPath, returnToPlayer, stayAtTargetDuration, returnDuration, curtainsOpenDelay);
    }
  }
  void ReturnToPlayer(float time) override {
    if (CameraModule2* c = mViewer.camera.get()) c->ReturnToPlayer(time);
  }

 private:
  Viewer& mViewer;
};

// Blueprint messages for a view without a HUD module.
class Viewer::NoHudBlueprints final : public IHudBlueprintModule {
 public:
  // HUD() returns a reference, so blueprints call these without testing for a HUD; the message is
  // simply dropped.
  void OnChangeHp(const Common::HPChange&) override {}
  void ProcessTryCastResult(const Common::TryCastResult&) override {}
  void EndBattleMessage() override {}
};

namespace {
// Copies field by field between two separate structs: a setting added to both has to be added here
// too, or the client keeps its own default for it.
Client::CameraSettings ToCameraSettings(const Common::CameraSettings& s) {
  Client::CameraSettings c;
  c.Alpha = s.Alpha;
  c.Beta = s.Beta;
  c.Distance = s.Distance;
  c.FOV = s.FOV;
  return c;
}
}  // namespace

// Creation order follows the pointers handed on: units takes the camera, dispatches is made from
// units, and the HUD receives both. Destroy resets them the other way round. The environment's
// scene and pool are dereferenced here, so neither may be null.
Viewer::Viewer(Common::PlayerRole clientRole, const Common::PlayerDataSet& playerHeroSet, Common::BattleMode battleMode,
               const Common::MissionInfo& missionInfo, const Common::IMapData& mapData, ViewerEnvironment environment)
    : levelDataStorage(environment.levelData), mEnvironment(std::move(environment)) {
  // Kept as a member because ChangeControlledUnit passes it on at each change of unit. It captures
  // this, and Destroy clears it.
  _onControlledBehaviourCreated = [this] { OnControlledBehaviourCreated(); };
  camera = std::make_unique<CameraModule2>(ToCameraSettings(mapData.Camera()), levelDataStorage, mEnvironment.rigs);
  // The player's pans stay over the level.
  Vector2 levelMin, levelMax;
  // When the map yields no extent the two vectors are not used and the camera is left without
  // level bounds.
  if (CameraModule2::LevelExtent(mapData, levelMin, levelMax)) camera->SetLevelBounds(levelMin, levelMax);
  units = std::make_unique<UnitsModule>(camera.get(), *mEnvironment.scene, *mEnvironment.pool, mEnvironment.weapons);
  units->missionType = missionInfo.Type;
  units->visualizePrediction = mEnvironment.config.predictionVisualize;
  units->SetAbilityViews(mEnvironment.abilityViews);
  units->SetSounds(mEnvironment.sounds);
  // Without this factory the module stays null, and the dispatch methods below return early or
  // skip it.
  if (mEnvironment.modules.CreateDispatches) dispatches = mEnvironment.modules.CreateDispatches(*units);
  if (mEnvironment.modules.CreateHud) {
    HudModuleArgs args;
    args.clientRole = clientRole;
    args.battleMode = battleMode;
    // The mission and the players are passed as pointers to the constructor's own arguments, so a
    // HUD that reads them later needs the caller to keep them alive.
    args.mission = &missionInfo;
    args.camera = camera.get();
    args.units = units.get();
    args.players = &playerHeroSet;
    hud = mEnvironment.modules.CreateHud(args);
  }
  if (hud != nullptr) {
    hud->SetLevelData(levelDataStorage);
    // The HUD's two events are relayed through the viewer's own, so outside listeners subscribe to
    // the viewer whether or not a HUD exists.
    mSurrenderSubscription = hud->OnPlayerSurrender().Add([this] { OnSurrender(); });
    mCoopLoseSubscription = hud->OnPlayerSyncCoopLose().Add([this] { OnSyncCoopLose(); });
    mHudSubscribed = true;
  }
  debug = std::make_unique<DebugModule>(*mEnvironment.scene);
  // GUI debug blueprints reach this view's stats texts.
  Untrusted::SetGuiDebugExecutorFactory(GUIDebug::Factory());
  mLogicViewer = std::make_unique<LogicInfoViewer>(*mEnvironment.scene, *mEnvironment.pool);
  mCameraBlueprints = std::make_unique<CameraBlueprints>(*this);
  mNoHud = std::make_unique<NoHudBlueprints>();
}

Viewer::~Viewer() { Destroy(); }

void Viewer::OnSurrender() { OnPlayerSurrender.Invoke(); }
void Viewer::OnSyncCoopLose() { OnPlayerSyncCoopLose.Invoke(); }

IHudBlueprintModule& Viewer::HUD() {
  if (hud != nullptr) return *hud;
  return *mNoHud;
}

ICameraBlueprintModule& Viewer::Camera() { return *mCameraBlueprints; }

// --- Listener ------------------------------------------------------------------------

void Viewer::ConnectToBattle(Untrusted::IUntrustedWorldCtl& worldCtl) {
  world = &worldCtl.WorldView();
  // Read at once so that GetWorldTickStart has this battle's time before the first Update.
  mGameTimeMs = world->GameTime().MilliSeconds();
  if (units != nullptr) units->ConnectToBattle(world);
  if (hud != nullptr) hud->ConnectToBattle(worldCtl);
}

void Viewer::UpdateControlledUnitSet(std::span<const EntityId> unitSet) {
  if (hud != nullptr) hud->UpdateControlledUnitSet(unitSet);
}

// An id the world does not know gives a null unit, which the modules are still told about. Units
// has to switch first: the health refresh at the end asks it whether this is the controlled unit
// before it sets the HUD's low health warning.
void Viewer::ChangeControlledUnit(EntityId id) {
  playerUnit = world != nullptr ? world->FindUnit(id) : nullptr;
  if (units != nullptr) units->ChangePlayerUnit(playerUnit, _onControlledBehaviourCreated);
  if (hud != nullptr) hud->ChangePlayerUnit(playerUnit);
  if (debug != nullptr) debug->ChangePlayerUnit(playerUnit);
  if (playerUnit != nullptr) RefreshUnitHealth(*playerUnit);
}

void Viewer::AddUnit(Untrusted::IUntrustedUnit& unit) {
  // The scene object comes with the unit's first health refresh.
  if (debug != nullptr) debug->AddUnit(unit);
}

void Viewer::RemoveUnit(EntityId id) {
  if (units != nullptr) units->RemoveUnit(id);
  if (debug != nullptr) debug->RemoveUnit(id);
}

// Units gets every visual object; one of the camera type may also shake the camera. The shake is
// started under the visual's serialized id, which is how RemoveVisualObject can stop it later.
void Viewer::AddVisualObject(IUnit& unit, const Common::IVisualObject& visual) {
  if (units != nullptr) units->AddFX(unit, visual);
  if (visual.ObjectType() != Common::VisualType::Camera || camera == nullptr) return;
  const auto* cameraObject = dynamic_cast<const Common::CameraObjectData*>(&visual);
  const Common::ICameraResData* data = cameraObject != nullptr ? cameraObject->EffectData() : nullptr;
  if (data != nullptr && data->GetEffectType() == Common::CameraEffectType::Shake) {
    camera->PlayCameraShake(data->GetData(), visual.Id().SerializeTo());
  }
}

void Viewer::RemoveVisualObject(IUnit& unit, Common::VisualObjectId id) {
  if (units != nullptr) units->RemoveFX(unit, id);
  // The kind of visual is not known here, so the stop is asked for with any id, including those
  // that never started a shake.
  if (camera != nullptr) camera->StopCameraShake(id.SerializeTo());
}

void Viewer::AddDispatch(Untrusted::IUntrustedDispatch& dispatch) {
  // A listener dispatch without effect data is logged as an error, whereas WatchBattle passes over
  // such flights silently.
  if (dispatch.EffectData() == nullptr) {
    Shared::Log::e("Can't find DispatchResData for Dispatch ID {0}", dispatch.Id().ToString());
    return;
  }
  if (units == nullptr || dispatches == nullptr) return;
  AnchorUnitTransformLike from, to;
  units->FillTransformLikesForDispatch(dispatch, from, to);
  dispatches->AddDispatch(dispatch, world, from, to);
}

void Viewer::RemoveDispatch(EntityId id) {
  if (dispatches != nullptr) dispatches->RemoveDispatch(id, false);
}

void Viewer::ExecuteBlueprint(IBluePrintMessageWrapperBase& blueprint) {
  // Once destroyed there are no modules to act on.
  if (units != nullptr) blueprint.Process(*this);
}

// The two modules filter differently: units takes heroes only, the HUD takes only the player's own
// unit, whatever its class. Units are compared by id, not by address.
void Viewer::RefreshAbilitySet(IUnit& unit, Common::IAbilitySetComponent& component) {
  if (units != nullptr && unit.ClassType().Matches(Common::UnitClassType::Hero, false)) {
    units->RefreshAbilitySet(unit, component);
  }
  if (hud != nullptr && playerUnit != nullptr && unit.Id() == playerUnit->Id()) hud->RefreshAbilitySlots(unit, component);
}

void Viewer::RefreshDispatchProgress(Shared::Battle::IDispatch& dispatch, Common::IDispatchProgressComponent& component) {
  if (dispatches != nullptr) dispatches->RefreshDispatchProgress(dispatch, component);
}

void Viewer::RefreshDispatchOrigin(Shared::Battle::IDispatch& dispatch, Common::IDispatchOriginComponent&) {
  if (dispatch.EffectData() == nullptr || units == nullptr || dispatches == nullptr) return;
  AnchorUnitTransformLike from, to;
  // Both ends are worked out again from the units, not just the origin, since the module takes
  // them as a pair.
  units->FillTransformLikesForDispatch(dispatch, from, to);
  dispatches->RefreshDispatchOrigin(dispatch, from, to);
}

void Viewer::RefreshPosition(Shared::Battle::IEntity& entity, Untrusted::IInterpolatedPosition* interpolator) {
  // Dispatches and other entities have no position handled here; only units are moved through this
  // call.
  if (entity.EntityType() != Common::EntityType::Unit || units == nullptr) return;
  units->RefreshPosition(entity.Id(), interpolator);
}

void Viewer::RefreshHealth(IUnit& unit, Common::IUnitHealthComponent&) { RefreshUnitHealth(unit); }

// Reached from RefreshHealth and from ChangeControlledUnit, so it reads the health from the unit
// itself and needs no component.
void Viewer::RefreshUnitHealth(IUnit& unit) {
  if (units == nullptr) return;
  units->RefreshHealth(unit);
  if (units->IsControlledUnit(&unit) && hud != nullptr) {
    if (unit.IsAlive()) {
      hud->ShowLowHealth(unit.Health(), unit.MaxHealth());
    } else {
      hud->StopLowHealth();
    }
  }
  // Applies to any unit, not just the controlled one, and repeats with each refresh of a dead
  // unit, so the HUD has to accept the same death more than once.
  if (!unit.IsAlive() && hud != nullptr) hud->SetUnitDied(unit);
}

void Viewer::RefreshAnimationState(IUnit& unit, Common::IUnitAnimationStateComponent& component) {
  if (units != nullptr) units->RefreshAnimationState(unit, component);
}

void Viewer::RefreshParamSet(IUnit& unit, Common::IUnitParamSetComponent&) {
  if (units != nullptr) units->RefreshParamSet(unit);
}

void Viewer::RefreshClassType(IUnit& unit, Common::IUnitClassTypeComponent& component) {
  if (hud != nullptr) hud->RefreshClassType(unit, component);
}

void Viewer::UpdateUserInputHandler(IUserInputHandler* handler) {
  if (hud != nullptr) hud->UpdateUserInputHandler(handler);
}

void Viewer::RefreshSelectedActiveSlot(IUnit& unit, Common::IUnitSelectedActiveSlotComponent& component) {
  std::string path;
  const Shared::CommonData::ItemsDescriptions* items = world != nullptr ? world->ItemsDescriptions() : nullptr;
  const int32_t weaponId = component.SelectedWeaponId();
  // The weapon table is keyed by 16 bits. Without the range check an id such as 40000 would narrow
  // to -25536 and could find another weapon.
  if (items != nullptr && weaponId >= INT16_MIN && weaponId <= INT16_MAX) {
    const Shared::CommonData::Yal::WeaponItemDescription* const* weapon =
        items->Weapons.TryGet(static_cast<int16_t>(weaponId));
    // TryGet yields a pointer to a stored pointer, so a missing entry and a null entry are tested
    // separately. Either way the path stays empty and the slot is still refreshed.
    if (weapon != nullptr && *weapon != nullptr) path = (*weapon)->WeaponAsset;
  }
  const Shared::Battle::IAbilitySet* set = unit.AbilitySet();
  const Common::IAbilitySlotInfo* slot =
      set != nullptr ? set->GetSlotInfo(Common::AbilitySlotType::Active, component.SlotTypeId()) : nullptr;
  // A missing slot, unlike a missing weapon, ends the refresh: neither units nor the HUD hears of
  // the change.
  if (slot == nullptr) return;
  if (units != nullptr) units->RefreshSelectedSlot(unit, slot, component.SlotTypeId(), path);
  if (hud != nullptr && playerUnit != nullptr && unit.Id() == playerUnit->Id()) hud->SetAttackSlot(component.SlotTypeId());
}

void Viewer::PlayerDisconnected(Common::PlayerRole) {
  if (hud == nullptr) return;
  const std::string key = "window/player_left";
  // With no localizer in the environment the key itself is shown as the message.
  hud->ShowInfoMessage(mEnvironment.localize ? mEnvironment.localize(key) : key);
}

// --- Logic shapes --------------------------------------------------------------------

void Viewer::AddLogicVisualizer(const Shared::Battle::ILogicInfo& logic) {
  if (mLogicViewer != nullptr) mLogicViewer->AddLogicVisualizer(logic);
}

void Viewer::UpdateLogicVisualizer(const Shared::Battle::ILogicInfoUpdate& update) {
  if (mLogicViewer != nullptr) mLogicViewer->UpdateLogicVisualizer(update);
}

void Viewer::RemoveLogicVisualizer(Shared::Battle::LogicInfoId id) {
  if (mLogicViewer != nullptr) mLogicViewer->RemoveLogicVisualizer(id);
}

// --- PvE -----------------------------------------------------------------------------

void Viewer::SetPVEUserInputHandler(Mixed::IPVEUserInputHandler* handler) {
  if (hud != nullptr) hud->SetPVEUserInputHandler(handler);
}
void Viewer::ShowDialog(const Shared::Battle::Trusted::PVEDialog& dialog) {
  if (hud != nullptr) hud->ShowDialog(dialog);
}
void Viewer::ChangeHudElementVisibility(int32_t element, bool value) {
  if (hud != nullptr) hud->ChangeElementVisibility(element, value);
}
void Viewer::HighlightHudElement(int32_t element, const std::string& actionId) {
  if (hud != nullptr) hud->HighlightElement(element, actionId);
}
void Viewer::HighlightOffHudElement(int32_t element, const std::string& actionId) {
  if (hud != nullptr) hud->HighlightOffElement(element, actionId);
}
void Viewer::TooltipShow(const std::string& id, const std::string& text) {
  if (hud != nullptr) hud->TooltipShow(id, text);
}
void Viewer::TooltipHide(const std::string& id) {
  if (hud != nullptr) hud->TooltipHide(id);
}
void Viewer::UpdatePVEQuest(const Shared::Battle::Trusted::QuestInfo& info) {
  // The environment's callback runs first and does not depend on a HUD, so quest progress reaches
  // it in a view without one.
  if (mEnvironment.onQuest) mEnvironment.onQuest(info);
  if (hud != nullptr) hud->UpdateQuestInfo(info);
}
// ManageSceneAnimation takes the active flag before the state, the reverse of the order here.
void Viewer::SetSceneMovie(int32_t movieId, int32_t state, bool isActive) {
  // The script names the movie by its place in the level's machines; a
  // scene without a level data object has none.
  if (levelDataStorage != nullptr) levelDataStorage->ManageSceneAnimation(movieId, isActive, state);
}
void Viewer::ManageWindow(const Shared::Battle::Trusted::ManageWindowEvent& eventData) {
  if (hud != nullptr) hud->ManageWindow(eventData);
}

// --- Lifecycle -----------------------------------------------------------------------

void Viewer::OnBattleEnter() {
  if (hud != nullptr) hud->OnBattleEnter();
  if (levelDataStorage != nullptr && camera != nullptr) {
    const Vector2 p = levelDataStorage->CameraInitialPosition();
    camera->SetInitialPosition(Vector3(p.x, p.y, 0.0f));
  }
}

// With a HUD, the continue callback is handed over for it to call. Without one, the leave is only
// marked here and carried out by the next Update, so the view is not ended from inside this call.
void Viewer::FinishBattle(Common::PlayerResultType playerResult) {
  mFinished = true;
  mResult = playerResult;
  if (hud != nullptr) {
    hud->FinishBattle(playerResult, OnContinueAfterBattleResults);
  } else {
    mLeavePending = true;
  }
}

void Viewer::Update(float) {
  if (mLeavePending) {
    // Cleared before the callback runs, so the leave happens once even if the callback leads back
    // into Update.
    mLeavePending = false;
    if (OnContinueAfterBattleResults) {
      // Leaving may end the view: nothing of it is touched after.
      auto leave = OnContinueAfterBattleResults;
      // The local copy is what runs, because Destroy sets the member to null and would otherwise
      // destroy the callable in the middle of its own call.
      leave();
      return;
    }
  }
  if (world != nullptr) mGameTimeMs = world->GameTime().MilliSeconds();
  if (mLogicViewer != nullptr) mLogicViewer->Update();
}

// Without trusted logic or a world, or once the battle is finished, the watch only advances its
// time and no new events are shown. Otherwise one read fills its lists, and they are played in a
// fixed order.
void Viewer::WatchBattle(Shared::Battle::Trusted::TrustedLogic* trusted, float seconds) {
  if (trusted == nullptr || world == nullptr || mFinished) {
    mWatch.Advance(seconds);
    return;
  }
  mWatch.Read(*trusted, seconds);
  if (units == nullptr) return;
  for (const BattleWatch::Cast& c : mWatch.NewCasts()) units->OnCast(c.caster, c.abilityName, c.start);
  for (WatchedFlight* f : mWatch.NewFlights()) {
    // The melee reaches fly unseen: no record, nothing shown.
    if (f->EffectData() == nullptr || dispatches == nullptr) continue;
    AnchorUnitTransformLike from, to;
    units->FillTransformLikesForDispatch(*f, from, to);
    dispatches->AddDispatch(*f, world, from, to);
  }
  // Ends are handled after beginnings, so a flight found in both lists of one read is added and
  // then removed instead of staying behind. Statuses follow the same order below.
  for (EntityId id : mWatch.EndedFlights()) {
    if (dispatches != nullptr) dispatches->RemoveDispatch(id, false);
  }
  for (const BattleWatch::Landing& l : mWatch.Landings()) units->OnLanding(l.target, l.abilityName, l.at);
  for (const BattleWatch::Status& st : mWatch.NewStatuses()) units->OnStatus(st.key, st.target, st.abilityName);
  for (uint64_t key : mWatch.EndedStatuses()) units->OnStatusEnd(key);
}

void Viewer::LateUpdate() {
  if (camera != nullptr) camera->LateUpdate();
}

void Viewer::PlaceWidgets() {
  if (units != nullptr) units->PlaceWidgets();
}

// Gives whole seconds of game time, cut down: 12999 ms gives 12. It is -1 while no world is
// connected, and between updates it keeps the time last read.
int32_t Viewer::GetWorldTickStart() const {
  if (world == nullptr) return -1;
  return static_cast<int32_t>(mGameTimeMs / 1000);
}

int32_t Viewer::HeroSwitchCount() const { return hud != nullptr ? hud->characterSwapCount() : 0; }
int32_t Viewer::OwnHeroOutputDamagePercent() const { return hud != nullptr ? hud->damagePercent() : 0; }

// Null unless the debug interface is switched on in the config and a HUD exists, so callers have
// to test the result.
IDashboardForStatistics* Viewer::GetDashboard() {
  if (!mEnvironment.config.showDebugInterface || hud == nullptr) return nullptr;
  return hud->DebugDashboard();
}

// External shakes carry no id of their own and share INVALID_SHAKE_ID, so a stop cannot single out
// one of several.
void Viewer::OnExternalCameraShake(int32_t priority, bool start) {
  if (camera == nullptr) return;
  if (start) {
    camera->PlayCameraShake(priority, INVALID_SHAKE_ID);
  } else {
    camera->StopCameraShake(INVALID_SHAKE_ID);
  }
}

// Ties the camera to the controlled unit's scene node and moves it there with a duration of zero.
// It runs through the callback given to units, since the behaviour may not exist yet when the unit
// is chosen.
void Viewer::OnControlledBehaviourCreated() {
  if (camera == nullptr || units == nullptr || units->controlledUnitBehaviour == nullptr) return;
  camera->SetPlayerTransform(&units->controlledUnitBehaviour->node());
  camera->MoveToPlayer(0.0f);
}

void Viewer::DisconnectFromBattle() {
  // The camera holds a pointer to a node of the controlled behaviour, so it is frozen and lets go
  // of it before units disconnects.
  if (camera != nullptr) {
    camera->Freeze();
    camera->SetPlayerTransform(nullptr);
  }
  world = nullptr;
  playerUnit = nullptr;
  if (dispatches != nullptr) {
    for (EntityId id : mWatch.EndedFlights()) dispatches->RemoveDispatch(id, false);
  }
  if (units != nullptr) units->DisconnectFromBattle();
  if (dispatches != nullptr) dispatches->DisconnectFromBattle();
  // Cleared only after dispatches has disconnected, because some of its entries were made from
  // flights that came out of the watch.
  mWatch.Clear();
  if (hud != nullptr) hud->DisconnectFromBattle();
  if (debug != nullptr) debug->DisconnectFromBattle();
  if (mLogicViewer != nullptr) mLogicViewer->DisconnectFromBattle();
}

// The destructor calls this too, so an owner may call it early and the second call returns at
// once.
void Viewer::Destroy() {
  if (mDestroyed) return;
  mDestroyed = true;
  // The HUD's handlers capture this viewer, so they are removed while the HUD still exists.
  if (hud != nullptr && mHudSubscribed) {
    hud->OnPlayerSurrender().Remove(mSurrenderSubscription);
    hud->OnPlayerSyncCoopLose().Remove(mCoopLoseSubscription);
    mHudSubscribed = false;
  }
  if (hud != nullptr) hud->Destroy();
  if (camera != nullptr) {
    camera->SetPlayerTransform(nullptr);
    camera->Destroy();
  }
  _onControlledBehaviourCreated = nullptr;
  OnContinueAfterBattleResults = nullptr;
  OnPlayerSurrender.Clear();
  OnPlayerSyncCoopLose.Clear();
  // Every module gives its objects back before the pools forget them.
  hud.reset();
  dispatches.reset();
  Untrusted::SetGuiDebugExecutorFactory(nullptr);
  xDebug.Forget();
  debug.reset();
  mLogicViewer.reset();
  // Units was built with the camera's raw pointer, so it goes first and the camera after it.
  units.reset();
  camera.reset();
  if (mEnvironment.pool != nullptr) mEnvironment.pool->Clear();
}

}  // namespace Client::Battle::View
