#pragma once

// The battle view's HUD owner: it opens the battle's HUD windows for the
// mission type, keeps the ability buttons (cooldowns, clips, reloads,
// enable state) in step with the controlled unit 15 times a second, links
// the player's input handler with the HUD (it is the handler's target
// listener), serves the PvE scenario's dialogs, tooltips, highlights and
// window requests, tracks quests, damage share and hero switches, and
// opens the after-battle window for the mission type. Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/entities/EntityTypes.h"
#include "client/battle/world/BattleEventListener.h"
#include "client/battle/world/UserStrategy.h"
#include "client/ui/battle/BattleHud.h"
#include "client/ui/battle/ElementsVisibilityController.h"
#include "client/ui/battle/HudModuleHooks.h"
#include "core/Event.h"
#include "core/time/Time.h"

namespace Client::Core {
class Scheduler;
}
namespace Client::Battle::Untrusted {
class IUntrustedWorldCtl;
}
namespace Mixed {
class IPVEUserInputHandler;
}
namespace Client::Battle {
class BattleReplayManager;
}

namespace Client::Battle::View {

class CameraModule2;

// The battle camera as the HUD moves it.
class CameraHud final : public IHudCamera {
 public:
  explicit CameraHud(CameraModule2& camera) : mCamera(&camera) {}
  void MoveToPlayer(float duration) override;
  void ResetCameraShake() override;
  int32_t UserVisibility() const override;

 private:
  CameraModule2* mCamera;
};

class HUDModule final : public ITargetListener, public IBattleHudOwner {
 public:
  static constexpr float HUD_UPDATE_FREQUENCY = 15.0f;
  static constexpr int32_t BUTTONS = 16;

  // What the module works with beside the construction arguments; none
  // owned but the target indicator. A null service is one it goes without.
  struct Services {
    // The per-state scheduler; none: the director's.
    Core::Scheduler* scheduler = nullptr;
    std::unique_ptr<IHudTargetSelector> targetSelector;
    // The input replays (dialog closes are recorded, a playing replay
    // closes the after-battle window by itself).
    BattleReplayManager* replays = nullptr;
    // The battle session's input store the HUD's controls write; none:
    // they write nowhere.
    BattleInput* input = nullptr;
  };

  HUDModule(Shared::Battle::Common::PlayerRole clientRole, Shared::Battle::Common::BattleMode battleMode,
            const Shared::Battle::Common::MissionInfo& missionInfo, IHudCamera* cameraModule, IHudUnits* unitsModule,
            const Shared::Battle::Common::PlayerDataSet* playerHeroSet, Services services);
  ~HUDModule() override;
  HUDModule(const HUDModule&) = delete;
  HUDModule& operator=(const HUDModule&) = delete;

  Shared::Event<> OnPlayerSurrender;
  Shared::Event<> OnPlayerSyncCoopLose;
  Mixed::IPVEUserInputHandler* pveUserInput = nullptr;
  int32_t damagePercent = 0;
  int32_t characterSwapCount = 0;

  const Shared::Battle::IWorldView* WorldView() const override { return _world; }
  Shared::Battle::Common::BattleMode BattleMode() const { return _battleMode; }
  Shared::Battle::Common::MissionType CurrentMissionType() const { return _missionType; }
  Shared::Battle::IAbilitySet* AbilitySet() const { return _abilitySet; }
  void SetAbilitySet(Shared::Battle::IAbilitySet* abilitySet);
  IVisibilityController& VisibilityController() { return *_elementsVisibilityController; }
  BattleHud* Hud() const { return _battleHud; }
  Shared::Battle::Common::AbilitySlotId CurrentAttackSlot() const { return _currentAttackSlot; }
  Shared::Time ReplaceTime(int32_t button) const { return _abilitySlotReplaceTime[size_t(button)]; }
  const std::vector<Shared::Battle::Trusted::QuestInfo>& Quests() const { return _quests; }
  Shared::Battle::IUnit* PlayerUnit() const { return playerUnit; }
  // Whether the hero switch row belongs to the mission type.
  static bool IsHeroWindowMission(Shared::Battle::Common::MissionType type);

  void ConnectToBattle(Untrusted::IUntrustedWorldCtl* worldCtl);
  void DisconnectFromBattle();
  void OnBattleEnter();
  void SelectHero(int32_t index);
  void OnCheatEntered(const std::string& cheat);
  void OnRespawn();
  void UpdateUserInputHandler(IUserInputHandler* handler);
  void SetAttackSlot(Shared::Battle::Common::AbilitySlotId slotId);
  void ChangePlayerUnit(Shared::Battle::IUnit* unit);
  void RefreshClassType(Shared::Battle::IUnit* unit);
  void SetUnitDied(Shared::Battle::IUnit* unit);
  void OnChangeHp(const Shared::Battle::Common::HPChange& hpChange);
  void UpdateQuestInfo(const Shared::Battle::Trusted::QuestInfo& questInfo);
  void ShowDialog(const Shared::Battle::Trusted::PVEDialog& dialog);
  void OnDialogWasHidden(const std::optional<std::string>& dialogID);
  void ChangeElementVisibility(int32_t element, bool value);
  void HighlightElement(int32_t element, const std::string& actionId);
  void HighlightOffElement(int32_t element, const std::string& actionId);
  void TooltipShow(const std::string& id, const std::string& text);
  void TooltipHide(const std::string& id);
  void ManageWindow(const Shared::Battle::Trusted::ManageWindowEvent& eventData);
  void FinishBattle(Shared::Battle::Common::PlayerResultType result, std::function<void()> onContinueAfterBattleResults);
  void ResetCameraShake() override;
  BattleInput* PlayerInput() const override { return mServices.input; }
  void EndBattleMessage();
  void Destroy();

  // The periodic update (every 1/15 s from the scheduler).
  void Update();

  // --- ITargetListener ---
  std::span<Shared::Battle::IUnit* const> Units() const override;
  void TargetToAttackChanged(Shared::Battle::IUnit* target) override;
  void OnAbilityAim(const Shared::Battle::Common::IAbilitySlotInfo* slotInfo) override;
  void OnAbilityShot() override;
  Geom2d::Vector ClampInputByCamera(Geom2d::Vector rawInput) override;

 private:
  template <class T>
  T* OpenWindow(int32_t id, bool exclusive, const HudWindowContext* context);
  HudWindowContext Context(int32_t windowId);
  void UpdateJumpState();
  void RefreshSlot(Shared::Battle::IAbilitySet& abilitySet, JoystickButtonType buttonType);
  void UpdateButton(JoystickButtonType button, ArvJoystick* joystick);
  void UpdateOwnWidget();
  void OnHighlightStop(const std::string& highlightId);
  void ShowNonDialogUI(bool show);
  int16_t HeroIdOf(const Shared::Battle::IUnit& unit) const;
  std::vector<const Shared::Battle::Common::PlayerHero*> TeamHeroes() const;
  // A relay battle with players of another team than the client's: PvP.
  bool PlayersOfOtherTeams() const;
  Core::Scheduler& Scheduler();

  Services mServices;
  Shared::Battle::Common::PlayerRole _clientRole;
  Shared::Battle::Common::BattleMode _battleMode;
  const Shared::Battle::Common::MissionInfo* _missionInfo;
  Shared::Battle::Common::MissionType _missionType;
  IHudCamera* cameraModule = nullptr;
  IHudUnits* _unitsModule = nullptr;
  const Shared::Battle::Common::PlayerDataSet* _playerHeroSet = nullptr;
  std::unique_ptr<ElementsVisibilityController> _elementsVisibilityController;
  std::unique_ptr<IHudTargetSelector> _targetSelectorManager;
  BattleHud* _battleHud = nullptr;
  UI::ArvBaseWindow* ingameAnnounce = nullptr;
  UI::ArvBaseWindow* _baseQuestWindow = nullptr;
  UI::ArvBaseWindow* _ingameSyncPvpWindow = nullptr;
  UI::ArvBaseWindow* _ingameAsyncPVPWindow = nullptr;
  UI::ArvBaseWindow* mCharacterWindow = nullptr;
  const Shared::Battle::IWorldView* _world = nullptr;
  Untrusted::IUntrustedWorldCtl* _worldCtl = nullptr;
  IUserInputHandler* _userInputHandler = nullptr;
  Shared::Battle::IUnit* playerUnit = nullptr;
  Shared::Battle::IAbilitySet* _abilitySet = nullptr;
  Shared::Battle::Common::AbilitySlotId _currentAttackSlot = Shared::Battle::Common::AbilitySlotId::Invalid;
  std::array<Shared::Time, BUTTONS> _abilitySlotReplaceTime{};
  std::vector<Shared::Battle::Trusted::QuestInfo> _quests;
  Shared::Battle::Common::PlayerRole _selfRole = Shared::Battle::Common::PlayerRole::InvalidRole;
  Shared::Battle::Common::PlayerRole _enemyRole = Shared::Battle::Common::PlayerRole::InvalidRole;
  bool mScheduled = false;
  bool mDestroyed = false;
};

}  // namespace Client::Battle::View
