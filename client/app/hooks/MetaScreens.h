#pragma once

// What the inventory and the item rules ask of the screens: the power
// popup, info-panel messages, dialogs and alerts, opening windows by id,
// the equipment selection popup, a building's window, the waiting spinner
// and the reward windows. The window layer installs its implementation at
// start-up; until then (and in a headless run) a silent one answers, which
// shows nothing and runs no dialog action.

#include <cstdint>
#include <functional>
#include <string>

namespace Shared::ArvMeta {
class ItemsDropData;
}
namespace Shared::ArvMeta::Items {
class HeroItem;
class BuildingItem;
}  // namespace Shared::ArvMeta::Items

namespace Client::Hooks {

// The window ids these rules open (WindowList).
struct WindowIds {
  static constexpr int32_t AlertWindow = 15;
  static constexpr int32_t WaitingSpinnerWindow = 16;
  static constexpr int32_t DialogWindow = 17;
  static constexpr int32_t InfoPanelWindow = 26;
  static constexpr int32_t PowerUpWindow = 34;
  static constexpr int32_t DeconstructEffect = 52;
  static constexpr int32_t EquipmentWindow = 87;
  static constexpr int32_t EquipmentSelectionPopup = 89;
};

// A two-button dialog: texts already localized, actions optional.
struct DialogRequest {
  int32_t WindowId = WindowIds::DialogWindow;
  std::string Title;
  std::string Text;
  std::string ConfirmCaption;
  std::string CancelCaption;
  std::function<void()> OnConfirm;
  std::function<void()> OnCancel;
};

class IMetaScreens {
 public:
  virtual ~IMetaScreens() = default;
  // BasePopupWindow.ShowPowerUp: the power popup for a changed hero power.
  virtual void ShowPowerUp(float oldPower, float newPower) = 0;
  // InfoPanelWindow.ShowMessage.
  virtual void ShowInfoMessage(const std::string& text) = 0;
  // BasePopupWindow.ShowDialog.
  virtual void ShowDialog(const DialogRequest& dialog) = 0;
  // BasePopupWindow.ShowAlert: one button, no action.
  virtual void ShowAlert(const std::string& title, const std::string& text, const std::string& button) = 0;
  // ArvWindowManager.Open.
  virtual void OpenWindow(int32_t windowId) = 0;
  // Window 89 prepared for the hero and the equipment type, then opened.
  virtual void OpenEquipmentSelection(const Shared::ArvMeta::Items::HeroItem& hero, int16_t equipmentTypeId) = 0;
  // The building's window, closing the current one first.
  virtual void OpenBuildingWindow(const Shared::ArvMeta::Items::BuildingItem& building) = 0;
  // WaitingSpinnerWindow.OpenSpinner and CloseSpinner.
  virtual void OpenSpinner() = 0;
  virtual void CloseSpinner() = 0;
  // The reward windows for the visible items of a drop.
  virtual void ShowRewards(const Shared::ArvMeta::ItemsDropData& drop) = 0;
};

// The one installed, or the silent one.
IMetaScreens& MetaScreens();
// Installs `screens` (not owned; null restores the silent one) and returns
// the one installed before.
IMetaScreens* SetMetaScreens(IMetaScreens* screens);

}  // namespace Client::Hooks
