#pragma once

// The HUD module as the viewer drives it: the HUDModule over the viewer's
// camera and units module, its target indicator from the view's pool, and
// the set-up of the in-battle windows it opens (HudWindowSetups, filled
// while the module lives). Also the windows' way back to the module
// (IHUDWindowHost). Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/battle/HUDModule.h"
#include "client/ui/battle/IngameAnnounce.h"
#include "client/ui/battle/IngameUserInputWindow.h"
#include "client/ui/battle/UnitBehaviour.h"
#include "client/ui/battle/ViewerModules.h"

namespace Client::UI {
class MacroPool;
}

namespace Client::Battle::View {

// The target indicator of the view's pool as the HUD module moves it.
class HudTargetSelector final : public IHudTargetSelector {
 public:
  HudTargetSelector(IUnitAnchorProvider& units, Client::UI::MacroPool& pool) : mManager(units, pool) {}
  void SetCasterID(Shared::Battle::Common::EntityId casterId) override { mManager.CasterID = casterId; }
  void ShowTargetIndicator(Shared::Battle::IUnit* targetUnit, int32_t decalType) override {
    mManager.ShowTargetIndicator(targetUnit, static_cast<DecalType>(decalType));
  }
  void HideTargetIndicator(int32_t decalType) override {
    mManager.HideTargetIndicator(static_cast<DecalType>(decalType));
  }
  void OnBattleExit() override { mManager.OnBattleExit(); }
  TargetSelectorManager& Manager() { return mManager; }

 private:
  TargetSelectorManager mManager;
};

// The announce window's registrations into the HUD's visibility
// controller; owns the handlers it registers.
class AnnounceVisibility final : public IAnnounceVisibility {
 public:
  AnnounceVisibility(IVisibilityController& controller, IngameAnnounce& window)
      : mController(controller), mWindow(window) {}
  ~AnnounceVisibility() override;
  void RegisterMachine(int32_t identifier, Client::UI::AnimationMachine& machine, bool shown) override;
  void RegisterTransform(int32_t identifier, Client::UI::UIElement& element, bool shown) override;
  void HideElement(int32_t identifier) override { mController.HideElement(identifier); }
  void HightlightOffElement(int32_t identifier) override;

 private:
  IVisibilityController& mController;
  IngameAnnounce& mWindow;
  std::vector<std::unique_ptr<IVisibilityElement>> mHandlers;
};

// The set-up of each in-battle window the HUD module opens, by window id:
// the windows' Init calls with what the module's context carries. The
// entries (and the settings window's) are registered for as long as the
// object lives; the one live object owns what the entries made.
class HudWindowSetups {
 public:
  explicit HudWindowSetups(IHUDWindowHost& host);
  ~HudWindowSetups();
  HudWindowSetups(const HudWindowSetups&) = delete;
  HudWindowSetups& operator=(const HudWindowSetups&) = delete;

  // The window ids that get a set-up.
  static const std::vector<int32_t>& WindowIds();
  // A mission's uid as the tower windows take it (0 when it is no number).
  static int64_t MissionNumber(const std::string& uid);

 private:
  IHUDWindowHost& mHost;
  std::vector<std::unique_ptr<AnnounceVisibility>> mAnnounces;
};

// The viewer's HUD module.
class ViewerHud final : public IViewerHudModule {
 public:
  struct Options {
    // The pool of the target indicator; none: no target indicator.
    Client::UI::MacroPool* pool = nullptr;
    // The per-state scheduler; none: the director's.
    Core::Scheduler* scheduler = nullptr;
    BattleReplayManager* replays = nullptr;
    // The battle session's input store (HUDModule::Services::input).
    BattleInput* input = nullptr;
  };

  ViewerHud(const HudModuleArgs& args, Options options);
  ~ViewerHud() override;
  ViewerHud(const ViewerHud&) = delete;
  ViewerHud& operator=(const ViewerHud&) = delete;

  // ViewerModuleFactories::CreateHud with `options` (whose pool, scheduler
  // and replays outlive every module it makes).
  static std::function<std::unique_ptr<IViewerHudModule>(const HudModuleArgs&)> Factory(Options options);

  HUDModule& Module() { return *mModule; }

  // --- IHudBlueprintModule ---
  void OnChangeHp(const Shared::Battle::Common::HPChange& message) override { mModule->OnChangeHp(message); }
  void ProcessTryCastResult(const Shared::Battle::Common::TryCastResult&) override {}
  void EndBattleMessage() override { mModule->EndBattleMessage(); }

  // --- IViewerHudModule ---
  PlayerEvent& OnPlayerSurrender() override { return mModule->OnPlayerSurrender; }
  PlayerEvent& OnPlayerSyncCoopLose() override { return mModule->OnPlayerSyncCoopLose; }
  void SetLevelData(const LevelDataStorage* levelData) override { mLevelData = levelData; }
  void ConnectToBattle(Untrusted::IUntrustedWorldCtl& worldCtl) override { mModule->ConnectToBattle(&worldCtl); }
  void UpdateControlledUnitSet(std::span<const Shared::Battle::Common::EntityId>) override {}
  void ChangePlayerUnit(Shared::Battle::IUnit* playerUnit) override { mModule->ChangePlayerUnit(playerUnit); }
  void RefreshAbilitySlots(Shared::Battle::IUnit& unit, Shared::Battle::Common::IAbilitySetComponent& component) override;
  void RefreshClassType(Shared::Battle::IUnit& unit, Shared::Battle::Common::IUnitClassTypeComponent&) override {
    mModule->RefreshClassType(&unit);
  }
  void UpdateUserInputHandler(IUserInputHandler* handler) override { mModule->UpdateUserInputHandler(handler); }
  void SetUnitDied(Shared::Battle::IUnit& unit) override { mModule->SetUnitDied(&unit); }
  void SetAttackSlot(Shared::Battle::Common::AbilitySlotId slotTypeId) override { mModule->SetAttackSlot(slotTypeId); }
  void ShowLowHealth(int32_t health, int32_t maxHealth) override;
  void StopLowHealth() override;
  void ShowInfoMessage(const std::string& text) override;
  void OnBattleEnter() override { mModule->OnBattleEnter(); }
  void FinishBattle(Shared::Battle::Common::PlayerResultType playerResult, std::function<void()> onContinue) override {
    mModule->FinishBattle(playerResult, std::move(onContinue));
  }
  void DisconnectFromBattle() override;
  void Destroy() override;
  void ManageWindow(const Shared::Battle::Trusted::ManageWindowEvent& eventData) override {
    mModule->ManageWindow(eventData);
  }
  void SetPVEUserInputHandler(Mixed::IPVEUserInputHandler* handler) override { mModule->pveUserInput = handler; }
  void ShowDialog(const Shared::Battle::Trusted::PVEDialog& dialog) override { mModule->ShowDialog(dialog); }
  void UpdateQuestInfo(const Shared::Battle::Trusted::QuestInfo& info) override { mModule->UpdateQuestInfo(info); }
  void ChangeElementVisibility(int32_t element, bool value) override { mModule->ChangeElementVisibility(element, value); }
  void HighlightElement(int32_t element, const std::string& actionId) override {
    mModule->HighlightElement(element, actionId);
  }
  void HighlightOffElement(int32_t element, const std::string& actionId) override {
    mModule->HighlightOffElement(element, actionId);
  }
  void TooltipShow(const std::string& id, const std::string& text) override { mModule->TooltipShow(id, text); }
  void TooltipHide(const std::string& id) override { mModule->TooltipHide(id); }
  int32_t damagePercent() const override { return mModule->damagePercent; }
  int32_t characterSwapCount() const override { return mModule->characterSwapCount; }
  IDashboardForStatistics* DebugDashboard() override;

  // The windows' way back to the module.
  IHUDWindowHost& WindowHost();

 private:
  class Host;
  IngameAnnounce* Announce() const;

  // Declared first so that the module (which closes over them) goes first.
  std::unique_ptr<Host> mHost;
  std::unique_ptr<HudWindowSetups> mSetups;
  std::unique_ptr<CameraHud> mCamera;
  std::unique_ptr<HUDModule> mModule;
  const LevelDataStorage* mLevelData = nullptr;
};

}  // namespace Client::Battle::View
