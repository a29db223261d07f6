#pragma once

// The panel at the bottom of the lobby (window 20) for the building chosen
// in the player base: its name and grade and up to four buttons (video
// speed-up, build, action, process) with price, back colour, icon and
// mark. It keeps itself beneath every other window; a second selection
// plays the deselect state and swaps the content only when it ends.

#include <cstdint>
#include <string>

#include "client/app/inventory/InventoryTypes.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/PriceDialogs.h"
#include "client/ui/framework/UITime.h"
#include "core/Event.h"

namespace Client::UI {

class PlayerBaseWindow final : public ArvBaseWindow,
                               public ArvWindowManager::IEventReciever,
                               public IUIUpdate {
public:
  static constexpr const char *SPEEDUP_PLACEMENT = "building_gradeup_speedup";
  static constexpr int32_t SPEEDUP_PLACEMENT_INDEX = 2;
  // Seconds of the select, deselect and hide states.
  static constexpr float STATE_SECONDS = 0.2f;

  struct ButtonWrapper {
    ArvButtonWithPrices *button = nullptr;
    UIElement *backImage = nullptr;
    UIElement *iconImage = nullptr;
    UIElement *indicatorGroup = nullptr;
    // Shows the button and takes it into the row, or takes it out, so the
    // visible ones close up.
    void SetVisible(bool visible);
    bool IsVisible() const;
  };

  PlayerBaseWindow();

  void OnSelectCell(ArvMeta::Inventory::ItemID itemId);
  void OnDeselectCell();
  bool IsActButtonVisible() const { return isActButtonVisible; }
  void OnActClick();
  bool CanClickButton() const { return !mPlaying; }
  // The shown building, looked up again.
  const ArvMeta::Inventory::BuildingItem *SelectedItem() const {
    return Fresh(_selectedItem);
  }

  UIElement *headerLabel = nullptr;
  UIElement *buttonsPanel = nullptr;
  ButtonWrapper rewardedVideoButton;
  ButtonWrapper buildButton;
  ButtonWrapper actButton;
  ButtonWrapper processButton;

  bool isRewardedVideoButtonVisible = false;
  bool isBuildButtonVisible = false;
  bool isActButtonVisible = false;
  bool isProcessButtonVisible = false;

  void Awake() override;
  void OnShow() override;
  void OnHide() override;
  void Hide(bool close, bool force) override;
  void OnRelease() override;
  void UIUpdate() override;

  int32_t priority() const override { return -1; }
  void OnWindowAdd() override;
  void OnWindowRemove() override {}

private:
  void Play(int32_t tag);
  void OnStateFinished(int32_t tag);
  void OnItemWasUpdated(const ArvMeta::Inventory::Item *oldItem,
                        const ArvMeta::Inventory::Item *newItem);
  void UpdateCellUI();
  void RefreshRewardedVideoButton();
  void RefreshBuildButton();
  void RefreshActButton();
  void RefreshProcessButton();
  void RefreshPanel();
  void LayoutButtons();
  void OnBuildClick();
  void OnBuildDisabledClick();
  void OnActDisabledClick();
  void OnRewardedVideoClick();
  void OpenUpgradeWindow(const ArvMeta::Inventory::BuildingItem &building);
  const ArvMeta::Inventory::BuildingItem *
  Fresh(ArvMeta::Inventory::ItemID id) const;

  // Item ids, looked up again at each use: an update replaces the
  // inventory's objects.
  ArvMeta::Inventory::ItemID _selectedItem =
      ArvMeta::Inventory::ItemID::Invalid;
  ArvMeta::Inventory::ItemID _nextSelectedItem =
      ArvMeta::Inventory::ItemID::Invalid;
  std::string _rewardedVideoText;
  std::string _buildText;
  std::string _upgradeText;
  std::string _completeText;
  std::string _speedUpText;
  bool _isRewardedVideoSpeedUpAvailable = false;
  bool mPlaying = false;
  bool mRegistered = false;
  Shared::Event<int32_t>::Subscription mFinish = 0;
  Shared::Event<const ArvMeta::Inventory::Item *,
                const ArvMeta::Inventory::Item *>::Subscription mUpdates = 0;
  bool mSubscribed = false;
};

} // namespace Client::UI
