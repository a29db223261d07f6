#pragma once

// The catalogue entries of the framework's own windows (alerts, dialogs,
// prompts, the rename window, the spinner), and the screens the meta rules
// ask for, installed over the window framework.

#include <memory>

#include "client/app/hooks/MetaScreens.h"
#include "client/ui/framework/ArvWindowSettings.h"

namespace Client::UI {

struct FrameworkWindows {
  // Appends the framework's entries to `settings` (ids already there stay).
  static void AddTo(ArvWindowSettings& settings);
};

// IMetaScreens through the window manager: dialogs and alerts open their
// windows, the spinner is the waiting spinner, other windows open by id.
class UIScreens final : public Client::Hooks::IMetaScreens {
 public:
  void ShowPowerUp(float oldPower, float newPower) override;
  void ShowInfoMessage(const std::string& text) override;
  void ShowDialog(const Client::Hooks::DialogRequest& dialog) override;
  void ShowAlert(const std::string& title, const std::string& text, const std::string& button) override;
  void OpenWindow(int32_t windowId) override;
  void OpenEquipmentSelection(const Shared::ArvMeta::Items::HeroItem& hero, int16_t equipmentTypeId) override;
  void OpenBuildingWindow(const Shared::ArvMeta::Items::BuildingItem& building) override;
  void OpenSpinner() override;
  void CloseSpinner() override;
  void ShowRewards(const Shared::ArvMeta::ItemsDropData& drop) override;

  // Installs one for the whole run (idempotent); Uninstall restores the
  // silent one.
  static void Install();
  static void Uninstall();
};

}  // namespace Client::UI
