#pragma once

// The screens as the meta rules' tests see them: every call of the hooks
// recorded as a line ("power 10 12", "info <text>", "dialog <title> | <text>
// | <confirm> | <cancel>", "alert ...", "open 87", "equip-select 7 3",
// "building 12", "spinner open", "spinner close", "rewards 2"), the last
// dialog kept so that a test can press its buttons. Installed while it
// lives; main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/app/hooks/MetaScreens.h"

namespace Testing::App {

class MetaScreensRecorder final : public Client::Hooks::IMetaScreens {
 public:
  MetaScreensRecorder();
  ~MetaScreensRecorder() override;
  MetaScreensRecorder(const MetaScreensRecorder&) = delete;
  MetaScreensRecorder& operator=(const MetaScreensRecorder&) = delete;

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

  std::vector<std::string> Lines;
  std::optional<Client::Hooks::DialogRequest> LastDialog;
  // The spinners open now (opens minus closes).
  int32_t OpenSpinners = 0;

 private:
  Client::Hooks::IMetaScreens* mPrevious;
};

// Installs a localizer that gives "<term>" for every term while it lives.
class TermLocalizer {
 public:
  TermLocalizer();
  ~TermLocalizer();
};

}  // namespace Testing::App
