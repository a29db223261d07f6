#pragma once

// What the HUD module needs of its neighbours, as narrow interfaces: the
// units module (managed units, the controlled unit's behaviour and
// widget), the target indicator and the camera; and the windows it opens
// that others build, by window id: a registration table of what each
// window's set-up takes from the module (the context), and the calls it
// makes on them during the battle.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/entities/EntityData.h"
#include "battle/common/messages/BattleMessages.h"
#include "battle/trusted/scripts/PVEExtTransport.h"
#include "battle/trusted/scripts/ScenarioInterfaces.h"

namespace Shared::Battle {
class IUnit;
}
namespace Shared::Battle::Common {
class IAbilitySlotInfo;
class PlayerHero;
class PlayerData;
}  // namespace Shared::Battle::Common
namespace Client::UI {
class ArvBaseWindow;
}

namespace Client::Battle::View {

class HUDModule;
class IVisibilityController;

// The overhead widget of the controlled unit, as the HUD feeds it.
class IHudUnitWidget {
 public:
  virtual ~IHudUnitWidget() = default;
  virtual void SetReload(float progress) = 0;
  virtual void SetAmmo(int32_t current, int32_t total) = 0;
};

// The units module, as the HUD reads it.
class IHudUnits {
 public:
  virtual ~IHudUnits() = default;
  // The units that have a behaviour, in creation order.
  virtual std::span<Shared::Battle::IUnit* const> ManagedUnits() const = 0;
  virtual void SetMissionType(Shared::Battle::Common::MissionType missionType) = 0;
  // Whether the controlled unit's behaviour exists.
  virtual bool HasControlledBehaviour() const = 0;
  // The behaviour's aim animation (none: the shot is done).
  virtual void RefreshAbilityAnimation(const Shared::Battle::Common::IAbilitySlotInfo* slotInfo) = 0;
  // The behaviour's overhead widget; none without one.
  virtual IHudUnitWidget* ControlledWidget() = 0;
  // The behaviour's skeletal controller's reload; nothing without one.
  virtual void UpdateControlledReload(float progress) = 0;
};

// The target indicator (TargetSelectorManager).
class IHudTargetSelector {
 public:
  virtual ~IHudTargetSelector() = default;
  static constexpr int32_t TargetIndicator = 3;
  virtual void SetCasterID(Shared::Battle::Common::EntityId casterId) = 0;
  virtual void ShowTargetIndicator(Shared::Battle::IUnit* targetUnit, int32_t decalType) = 0;
  virtual void HideTargetIndicator(int32_t decalType) = 0;
  virtual void OnBattleExit() = 0;
};

// The battle camera, as the HUD moves it.
class IHudCamera {
 public:
  virtual ~IHudCamera() = default;
  virtual void MoveToPlayer(float duration) = 0;
  virtual void ResetCameraShake() = 0;
  // 0 visible, 1 at the left edge, 2 at the right edge.
  virtual int32_t UserVisibility() const = 0;
};

// What a window's set-up takes from the module when the module opens it.
// Only the members of the occasion are set; the rest stay empty.
struct HudWindowContext {
  HUDModule* hud = nullptr;
  IVisibilityController* visibility = nullptr;
  int32_t windowId = 0;
  const Shared::Battle::Common::MissionInfo* mission = nullptr;
  Shared::Battle::Common::MissionType missionType = Shared::Battle::Common::MissionType::BasePVE;
  // Heroes of the player's team (and of the other team in asynchronous PvP).
  std::vector<const Shared::Battle::Common::PlayerHero*> allyHeroes;
  std::vector<const Shared::Battle::Common::PlayerHero*> enemyHeroes;
  std::string allyName;
  std::string enemyName;
  // Synchronous PvE: the local player's data and an ally's.
  const Shared::Battle::Common::PlayerData* own = nullptr;
  const Shared::Battle::Common::PlayerData* ally = nullptr;
  // A PvE dialog and what runs when it is hidden.
  const Shared::Battle::Trusted::PVEDialog* dialog = nullptr;
  std::function<void(const std::optional<std::string>&)> onDialogHidden;
  // A scenario's window request.
  const Shared::Battle::Trusted::ManageWindowEvent* eventData = nullptr;
  // The end of the battle.
  std::optional<Shared::Battle::Common::PlayerResultType> result;
  const std::vector<Shared::Battle::Trusted::QuestInfo>* quests = nullptr;
  std::function<void()> onContinue;
};

// The set-up of the windows the module opens, by window id (the windows'
// own code fills it). A window without an entry opens without set-up.
class HudWindowRegistry {
 public:
  using Init = std::function<void(UI::ArvBaseWindow& window, const HudWindowContext& context)>;
  static void Register(int32_t windowId, Init init);
  static void Unregister(int32_t windowId);
  static void Clear();
  // Runs the entry of the window id on the window; false without one.
  static bool Run(int32_t windowId, UI::ArvBaseWindow& window, const HudWindowContext& context);
};

// The calls the module makes on those windows during the battle; a window
// implements the ones of its kind.
class IHudQuestWindow {
 public:
  virtual ~IHudQuestWindow() = default;
  virtual void UpdateQuest(const Shared::Battle::Trusted::QuestInfo& questInfo) = 0;
};
class IHudAnnounceWindow {
 public:
  virtual ~IHudAnnounceWindow() = default;
  virtual void ShowTooltip(const std::string& id, const std::string& text) = 0;
  virtual void HideTooltip(const std::string& id) = 0;
  virtual void ShowStageWidget(const std::string& missionUid) = 0;
  // The start banner alone ("Start!"), for its set time.
  virtual void ShowStartBanner() {}
};
class IHudTowerWindow {
 public:
  virtual ~IHudTowerWindow() = default;
  virtual void UpdateHero(int16_t descriptionId, int16_t skinId) = 0;
};
class IHudAsyncPvpWindow {
 public:
  virtual ~IHudAsyncPvpWindow() = default;
  virtual void UpdateAlly(Shared::Battle::IUnit* unit) = 0;
  virtual void UpdateEnemy(Shared::Battle::IUnit* unit) = 0;
};
class IHudDamageWindow {
 public:
  virtual ~IHudDamageWindow() = default;
  // Updates `damagePercent`, the player's share of the team's damage.
  virtual void AddDamage(int32_t delta, bool allyDamage, int32_t& damagePercent) = 0;
};
class IHudForceClose {
 public:
  virtual ~IHudForceClose() = default;
  virtual void ForceClose() = 0;
};

}  // namespace Client::Battle::View
