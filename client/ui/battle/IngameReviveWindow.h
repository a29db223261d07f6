#pragma once

// The revive popups a PvE script opens when the player's hero falls in a
// seasonal-event or a co-operative battle: revive for game currency, or buy
// the missing currency first; the script hears true (revived) or false
// (declined or failed) when the popup goes back to its pool.

#include <cstdint>
#include <optional>
#include <string>

#include "client/ui/battle/IngameUserInputWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/PriceDialogs.h"
#include "meta/database/Prices.h"
#include "meta/models/Item.h"

namespace Client::Battle::View {

class IngameReviveWindow : public IngameUserInputWindow {
 public:
  explicit IngameReviveWindow(std::string rootName);

  Client::UI::ArvButtonWithPrices* confirm = nullptr;
  Client::UI::ArvButton* cancel = nullptr;
  Client::UI::UIElement* title = nullptr;
  Client::UI::UIElement* label = nullptr;
  Client::UI::ArvButtonWithPrices::PriceWidget priceWidget;
  std::optional<Shared::CommonData::Yal::ValuePrice> revivePrice;
  std::string notEnoughText;
  std::string notEnoughTitle;

  void Awake() override;
  void OnRetain() override;
  void Initialize(IHUDWindowHost* hudModule, const Shared::Battle::Trusted::ManageWindowEvent& eventData) override;
  virtual void StartRevive() {}
  virtual void OnSuccess();
  virtual void OnCancelClick();
  void OnConfirmClick();
  void OnRelease() override;

 protected:
  // The game event of the mission being played; null without one.
  static const Shared::ArvMeta::Items::Item* CurrentEvent();
  void CloseSelf();

 private:
  void ShowPurchaseOffer();
  void OnPurchaseSubmit();
};

class IngameHalloweenPopupWindow final : public IngameReviveWindow {
 public:
  IngameHalloweenPopupWindow();
  void OnRetain() override;
  void Initialize(IHUDWindowHost* hudModule, const Shared::Battle::Trusted::ManageWindowEvent& eventData) override;
  void StartRevive() override;
};

class IngameSyncPvePopupWindow final : public IngameReviveWindow {
 public:
  IngameSyncPvePopupWindow();
  void OnRetain() override;
  void Initialize(IHUDWindowHost* hudModule, const Shared::Battle::Trusted::ManageWindowEvent& eventData) override;
  void StartRevive() override;
  void OnSuccess() override;
  void OnCancelClick() override;
};

}  // namespace Client::Battle::View
