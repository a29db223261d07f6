#pragma once

// What the viewer needs of the HUD module and of the dispatches module,
// which are built apart from it: the calls it makes on each, the factories
// it creates them through, and its surroundings (scene, pool, templates,
// texts, configuration switches).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "client/ui/battle/AnchorUnitTransformLike.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/messages/BattleMessages.h"
#include "battle/trusted/scripts/PVEExtTransport.h"
#include "battle/trusted/scripts/ScenarioInterfaces.h"
#include "client/battle/session/PVEExtension.h"
#include "client/battle/world/BattleEventListener.h"
#include "client/battle/world/ClientMessages.h"
#include "client/battle/world/Dashboard.h"
#include "client/ui/battle/BattleCamera.h"
#include "client/ui/battle/UnitBehaviour.h"
#include "client/ui/battle/ViewAssets.h"
#include "core/Event.h"

namespace Shared::Battle::Common {
class MissionInfo;
class PlayerDataSet;
}  // namespace Shared::Battle::Common

namespace Client::Battle::View {

struct LevelDataStorage;
using Utils::AnchorUnitTransformLike;
class UnitsModule;

// The HUD module as the viewer drives it (its blueprint side comes with it).
class IViewerHudModule : public IHudBlueprintModule {
 public:
  using PlayerEvent = Shared::Event<>;

  virtual PlayerEvent& OnPlayerSurrender() = 0;
  virtual PlayerEvent& OnPlayerSyncCoopLose() = 0;
  // None when the scene has no level data.
  virtual void SetLevelData(const LevelDataStorage* levelData) = 0;

  virtual void ConnectToBattle(Untrusted::IUntrustedWorldCtl& worldCtl) = 0;
  virtual void UpdateControlledUnitSet(std::span<const Shared::Battle::Common::EntityId> unitSet) = 0;
  // None: no controlled unit.
  virtual void ChangePlayerUnit(Shared::Battle::IUnit* playerUnit) = 0;
  virtual void RefreshAbilitySlots(Shared::Battle::IUnit& unit, Shared::Battle::Common::IAbilitySetComponent& component) = 0;
  virtual void RefreshClassType(Shared::Battle::IUnit& unit, Shared::Battle::Common::IUnitClassTypeComponent& component) = 0;
  virtual void UpdateUserInputHandler(IUserInputHandler* handler) = 0;
  virtual void SetUnitDied(Shared::Battle::IUnit& unit) = 0;
  virtual void SetAttackSlot(Shared::Battle::Common::AbilitySlotId slotTypeId) = 0;
  // The announce window's low-health display of the controlled unit.
  virtual void ShowLowHealth(int32_t health, int32_t maxHealth) = 0;
  virtual void StopLowHealth() = 0;
  // The info panel's message (a localized text).
  virtual void ShowInfoMessage(const std::string& text) = 0;

  virtual void OnBattleEnter() = 0;
  virtual void FinishBattle(Shared::Battle::Common::PlayerResultType playerResult, std::function<void()> onContinue) = 0;
  // Forgets world, player unit, ability set, world control, input handlers
  // and level data.
  virtual void DisconnectFromBattle() = 0;
  virtual void Destroy() = 0;

  virtual void ManageWindow(const Shared::Battle::Trusted::ManageWindowEvent& eventData) = 0;
  virtual void SetPVEUserInputHandler(Mixed::IPVEUserInputHandler* handler) = 0;
  virtual void ShowDialog(const Shared::Battle::Trusted::PVEDialog& dialog) = 0;
  virtual void UpdateQuestInfo(const Shared::Battle::Trusted::QuestInfo& info) = 0;
  virtual void ChangeElementVisibility(int32_t element, bool value) = 0;
  virtual void HighlightElement(int32_t element, const std::string& actionId) = 0;
  virtual void HighlightOffElement(int32_t element, const std::string& actionId) = 0;
  virtual void TooltipShow(const std::string& id, const std::string& text) = 0;
  virtual void TooltipHide(const std::string& id) = 0;

  virtual int32_t damagePercent() const = 0;
  virtual int32_t characterSwapCount() const = 0;
  // The debug dashboard window's statistics; null without it.
  virtual IDashboardForStatistics* DebugDashboard() = 0;
};

// What the HUD module is made with.
struct HudModuleArgs {
  Shared::Battle::Common::PlayerRole clientRole;
  Shared::Battle::Common::BattleMode battleMode = Shared::Battle::Common::BattleMode::AsyncPVE;
  const Shared::Battle::Common::MissionInfo* mission = nullptr;
  CameraModule2* camera = nullptr;
  UnitsModule* units = nullptr;
  const Shared::Battle::Common::PlayerDataSet* players = nullptr;
};

// The dispatches module as the viewer drives it.
class IViewerDispatchesModule {
 public:
  virtual ~IViewerDispatchesModule() = default;
  virtual void AddDispatch(Untrusted::IUntrustedDispatch& dispatch, const Shared::Battle::IWorldView* world,
                           const AnchorUnitTransformLike& from, const AnchorUnitTransformLike& to) = 0;
  virtual void RemoveDispatch(Shared::Battle::Common::EntityId id, bool immediate) = 0;
  virtual void RefreshDispatchProgress(Shared::Battle::IDispatch& dispatch,
                                       Shared::Battle::Common::IDispatchProgressComponent& component) = 0;
  virtual void RefreshDispatchOrigin(Shared::Battle::IDispatch& dispatch, const AnchorUnitTransformLike& from,
                                     const AnchorUnitTransformLike& to) = 0;
  // Every dispatch back to its pool.
  virtual void DisconnectFromBattle() = 0;
};

// How the viewer makes the two modules; an empty factory, or one that
// makes none, leaves the viewer without that module (its calls are
// skipped).
struct ViewerModuleFactories {
  std::function<std::unique_ptr<IViewerHudModule>(const HudModuleArgs&)> CreateHud;
  std::function<std::unique_ptr<IViewerDispatchesModule>(UnitsModule& units)> CreateDispatches;
};

// The configuration switches the view reads.
struct ViewerConfig {
  bool showDebugInterface = false;
  bool predictionVisualize = false;
  bool visualizeDebugLogic = false;
};

// The viewer's surroundings; none of it owned.
struct ViewerEnvironment {
  // The loaded scene the view's objects hang in.
  Platform::Scene::SceneNode* scene = nullptr;
  Client::UI::MacroPool* pool = nullptr;
  // The scene's level data object; none when the scene has none.
  const LevelDataStorage* levelData = nullptr;
  CameraModule2::RigLoader rigs;
  UnitBehaviour::WeaponLoader weapons;
  // A localization key's text; the key itself without one.
  std::function<std::string(std::string_view key)> localize;
  ViewerConfig config;
  ViewerModuleFactories modules;
  // Told of every quest update the view gets (beside its HUD's showing it).
  std::function<void(const Shared::Battle::Trusted::QuestInfo&)> onQuest;
  // How the abilities are shown (their animation sets, effects, sounds);
  // none: casts show nothing of their own.
  const std::map<std::string, AbilityView, std::less<>>* abilityViews = nullptr;
  // Where the battle's sounds go; none: silent.
  IBattleSounds* sounds = nullptr;
};

}  // namespace Client::Battle::View
