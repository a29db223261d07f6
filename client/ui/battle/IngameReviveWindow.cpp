/*
 * Runs the paid revive popup in two variants, one for the Halloween event and one for the co-op
 * event. A variant's Initialize takes the price from the current event and then calls the shared
 * one, which declines if the price can neither be paid nor made up from the store. Confirming
 * leads to StartRevive when the balance suffices, otherwise to a purchase offer, and a completed
 * purchase goes on to StartRevive too. The answer to the revive request ends in OnSuccess or
 * OnCancelClick, which set _result and close the window.
 */
#include "client/ui/battle/IngameReviveWindow.h"

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaScreens.h"
#include "client/app/hooks/RequestsExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/MissionsSubService.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/inventory/StorePurchase.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/text/StringBuilder.h"
#include "client/ui/battle/WindowParts.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/UIColors.h"
#include "core/text/Utf16.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/events/CoopEventDescriptions.h"
#include "meta/events/HalloweenEventDescriptions.h"
#include "meta/items/StoreDescriptions.h"
#include "meta/models/CoopModels.h"
#include "meta/models/HalloweenModels.h"

namespace Client::Battle::View {

using namespace Client::UI;
using Shared::CommonData::Yal::StoreItemDescription;
using Shared::CommonData::Yal::ValueItemWithCount;
using Shared::CommonData::Yal::ValuePrice;

namespace {
::ArvMeta::PlayerInventory* Inventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}
int32_t OwnedCount(int16_t currency) {
  ::ArvMeta::PlayerInventory* inventory = Inventory();
  return inventory != nullptr ? ::ArvMeta::CurrenciesExtensions::GetCurrentCount(inventory->Currencies, currency) : 0;
}
// The store item selling the price's first currency and how many of it
// cover the shortfall; 0 when none.
int32_t StoreOffer(const ValuePrice& price, const StoreItemDescription*& storeItem, ValueItemWithCount& cost) {
  storeItem = nullptr;
  const int32_t count = ::ArvMeta::PriceExtensions::GetStoreItemAndCount(price, 0, storeItem);
  // A store item without a price also gives 0 while storeItem stays set, so callers have to test
  // the returned count and not the pointer.
  if (count <= 0 || storeItem == nullptr || storeItem->Price == nullptr || storeItem->Price->Items().empty()) return 0;
  const auto& first = *storeItem->Price->Items().front();
  cost.ItemDescId = first.ItemDescId;
  // Only the first entry of the store item's price is used: 3 pieces at 20 each make a cost of 60.
  cost.Count = static_cast<int32_t>(static_cast<int64_t>(first.Count) * count);
  return count;
}
}  // namespace

IngameReviveWindow::IngameReviveWindow(std::string rootName) : IngameUserInputWindow(rootName) {
  WindowParts::Build(*this, rootName.c_str());
  UIElement& r = root();
  title = WindowLayouts::Bind(r, "panel/title");
  label = WindowLayouts::Bind(r, "panel/label");
  if (UIElement* panel = WindowLayouts::Bind(r, "panel")) {
    confirm = &PriceDialogs::Button(*this, *panel, "confirm", Vec2{0.3f, 0.82f}, UIColors::buttonGreen);
    UIElement& owned = panel->AddChild("owned");
    owned.SetFixed(Vec2{0.5f, 0.65f}, Vec2{300.0f, 44.0f});
    UIElement& icon = owned.AddChild("icon");
    icon.SetFixed(Vec2{0.2f, 0.5f}, Vec2{36.0f, 36.0f});
    icon.hasImage = true;
    UIElement& value = owned.AddChild("value");
    value.SetFixed(Vec2{0.6f, 0.5f}, Vec2{180.0f, 40.0f});
    value.hasLabel = true;
    value.fontSize = 26;
    // The widget just points at these two elements of the window's tree. Initialize fills them
    // with the player's balance, while the price itself stands on the confirm button.
    priceWidget.currencyImage = &icon;
    priceWidget.priceLabel = &value;
  }
  cancel = WindowParts::ButtonAt(*this, r, "panel/cancel");
}

void IngameReviveWindow::Awake() {
  IngameUserInputWindow::Awake();
  if (confirm != nullptr) confirm->onClick = [this] { OnConfirmClick(); };
  if (cancel != nullptr) cancel->onClick = [this] { OnCancelClick(); };
}

void IngameReviveWindow::OnRetain() {
  IngameUserInputWindow::OnRetain();
  priceWidget.OnRetain();
}

void IngameReviveWindow::Initialize(IHUDWindowHost* hudModule,
                                    const Shared::Battle::Trusted::ManageWindowEvent& eventData) {
  // Runs ahead of every early exit below, so the base window has its host and event data even when
  // the popup is declined at once.
  IngameUserInputWindow::Initialize(hudModule, eventData);
  if (hudModule == nullptr) {
    OnCancelClick();
    return;
  }
  // Offline, or no price yet: the popup waits, and can still be declined.
  if (!Client::Network::MetaProtocol::IsConnected() || !revivePrice.has_value()) return;
  const StoreItemDescription* storeItem = nullptr;
  const bool canPay = ::ArvMeta::PriceExtensions::IsEnoughSync(*revivePrice, false);
  // Looser than StoreOffer, which also wants the store item to have a price; if only that is
  // lacking, the popup stays open and ShowPurchaseOffer declines later.
  const bool sold = ::ArvMeta::PriceExtensions::GetStoreItemAndCount(*revivePrice, 0, storeItem) > 0 && storeItem != nullptr;
  if (!canPay && !sold) {
    OnCancelClick();
    return;
  }
  if (confirm != nullptr) confirm->SetValuePrice(*revivePrice, false);
  // Only the first entry of the price gets a balance display; without an inventory it shows 0.
  const ValueItemWithCount first = ::ArvMeta::PriceExtensions::TryGetElement(*revivePrice, 0);
  priceWidget.SetItemWithCount(first.ItemDescId, OwnedCount(first.ItemDescId), false, false);
}

void IngameReviveWindow::OnConfirmClick() {
  // Without a price the click is ignored and the popup stays open, which still leaves the cancel
  // button.
  if (!revivePrice.has_value()) return;
  // Asked again at the click, because the balance may have changed since Initialize.
  if (::ArvMeta::PriceExtensions::IsEnoughSync(*revivePrice, false)) {
    StartRevive();
    return;
  }
  ShowPurchaseOffer();
}

void IngameReviveWindow::ShowPurchaseOffer() {
  const StoreItemDescription* storeItem = nullptr;
  ValueItemWithCount cost;
  // Nothing in the store covers the shortfall, so the revive is declined rather than left with a
  // confirm button that leads nowhere.
  if (!revivePrice.has_value() || StoreOffer(*revivePrice, storeItem, cost) <= 0) {
    OnCancelClick();
    return;
  }
  Arv::StringBuilder* text = Arv::StringBuildersPool::Retain();
  text->Append(HelperExtension::Localize(notEnoughText));
  // The price shown is the cost in the store item's currency, not the revive price. Cancelling
  // this offer declines the revive as a whole and does not lead back to the popup.
  BasePopupWindow::ShowDialogWithPrice(HelperExtension::Localize(notEnoughTitle), *text,
                                       HelperExtension::Localize("button/buy"), ValuePrice(cost),
                                       HelperExtension::Localize("button/cancel"), [this] { OnPurchaseSubmit(); },
                                       [this] { OnCancelClick(); });
  Arv::StringBuildersPool::Release(text);
}

void IngameReviveWindow::OnPurchaseSubmit() {
  const StoreItemDescription* storeItem = nullptr;
  ValueItemWithCount cost;
  // The offer is worked out afresh, since the shortfall may have changed while the dialog was up;
  // a count of 0 now means there is nothing left to buy.
  const int32_t count = revivePrice.has_value() ? StoreOffer(*revivePrice, storeItem, cost) : 0;
  if (count <= 0) {
    OnCancelClick();
    return;
  }
  if (!::ArvMeta::PriceExtensions::IsEnoughSync(ValuePrice(cost), false)) {
    // The store currency is short as well. The submitted offer is put up again before the
    // not-enough window opens, so the player still has an offer to accept or cancel afterwards. If
    // the currency's description cannot be found, only the offer appears.
    ShowPurchaseOffer();
    const auto* data = Client::CoreLoop::CoreLoopData::Current();
    const auto* db = data != nullptr ? data->ItemsDescriptions() : nullptr;
    const Shared::CommonData::ItemBaseDescription* currency = nullptr;
    if (db != nullptr && db->Items.TryGetValue(cost.ItemDescId, currency) && currency != nullptr) {
      ::ArvMeta::ItemsExtensions::OpenDefaultNotEnoughWindow(*currency, OwnedCount(cost.ItemDescId), cost.Count);
    }
    return;
  }
  ::ArvMeta::PlayerInventory* inventory = Inventory();
  if (inventory == nullptr) {
    OnCancelClick();
    return;
  }
  ::ArvMeta::StorePurchase::ForcePurchase(
      storeItem->Id, count,
      [this](const Shared::ArvMeta::ItemsDropData&) {
        Client::Hooks::MetaScreens().CloseSpinner();
        // The purchase was made for this revive, so it goes ahead without a second confirmation.
        StartRevive();
      },
      [this](const NewProtocol::IRequestFail* fail) {
        // A failed purchase is reported first and then counts as declining the revive.
        Client::Hooks::RequestsExtensions::OnErrorResponse(fail);
        OnCancelClick();
      });
}

void IngameReviveWindow::CloseSelf() {
  // Server answers and clicks can both end up here; mIsClosing lets only the first of them close
  // the window.
  if (windowManager != nullptr && !mIsClosing) windowManager->Close(this, false);
}

void IngameReviveWindow::OnSuccess() {
  // Set before closing, so that anything reading the result while the window closes finds the
  // final answer.
  _result = true;
  CloseSelf();
}

void IngameReviveWindow::OnCancelClick() {
  _result = false;
  CloseSelf();
}

void IngameReviveWindow::OnRelease() {
  priceWidget.OnRelease();
  // The window object is reused. A price left over from the last battle would pass the has_value
  // checks in Initialize and OnConfirmClick, so it is dropped together with the texts.
  revivePrice.reset();
  notEnoughText.clear();
  notEnoughTitle.clear();
  IngameUserInputWindow::OnRelease();
}

// Gives null when the inventory, the missions service or an event with the current id is lacking.
// The event is returned by its base type, and each variant casts it to the kind it needs.
const Shared::ArvMeta::Items::Item* IngameReviveWindow::CurrentEvent() {
  ::ArvMeta::PlayerInventory* inventory = Inventory();
  if (inventory == nullptr) return nullptr;
  ::ArvMeta::Items::MissionsSubService* missions = inventory->ItemsService().Missions();
  if (missions == nullptr) return nullptr;
  ::ArvMeta::Inventory::GameEventClientItem* event = nullptr;
  if (!inventory->GameEvents.TryGetValue(missions->CurrentEventId(), event)) return nullptr;
  return event;
}

IngameHalloweenPopupWindow::IngameHalloweenPopupWindow() : IngameReviveWindow("IngameHalloweenPopupWindow") {}

void IngameHalloweenPopupWindow::OnRetain() {
  IngameReviveWindow::OnRetain();
  // Captions are set each time the window is taken from the pool, so they follow the language in
  // use at that moment.
  if (confirm != nullptr) confirm->SetCaption(HelperExtension::Localize("window/halloween_revive"));
  if (cancel != nullptr) cancel->SetCaption(HelperExtension::Localize("button/cancel"));
  WindowParts::Localized(title, "window/halloween_popup_title");
  WindowParts::Localized(label, "window/halloween_popup_label");
}

void IngameHalloweenPopupWindow::Initialize(IHUDWindowHost* hudModule,
                                            const Shared::Battle::Trusted::ManageWindowEvent& eventData) {
  // The cast gives null for a missing event and for one of another kind, and the null passes down
  // the chain, so a single test of data covers all these cases.
  const auto* event = dynamic_cast<const Shared::Meta::Common::HalloweenGameEventClientItem*>(CurrentEvent());
  const auto* description = event != nullptr ? event->halloweenGameEventDescription : nullptr;
  const auto* data = description != nullptr ? description->TypedData : nullptr;
  if (data == nullptr || data->Revives == nullptr) {
    // Calls the input window's Initialize directly and skips the revive one, which without a price
    // would leave the popup waiting instead of declining.
    IngameUserInputWindow::Initialize(hudModule, eventData);
    OnCancelClick();
    return;
  }
  revivePrice = ValuePrice(ValueItemWithCount{data->Revives->ReviveItemDescId, data->Revives->RevivePrice});
  // These are localization keys; ShowPurchaseOffer looks them up when it needs them.
  notEnoughText = "window/halloween_revive_not_enough_text";
  notEnoughTitle = "window/halloween_revive_not_enough_title";
  // Has to come last, as it reads revivePrice to decide whether the popup can stay and what the
  // confirm button shows.
  IngameReviveWindow::Initialize(hudModule, eventData);
}

void IngameHalloweenPopupWindow::StartRevive() {
  ::ArvMeta::PlayerInventory* inventory = Inventory();
  ::ArvMeta::Items::MissionsSubService* missions = inventory != nullptr ? inventory->ItemsService().Missions() : nullptr;
  if (missions == nullptr) {
    OnCancelClick();
    return;
  }
  // The window stays open until one of the two callbacks arrives.
  missions->ReviveHeroHalloween([this] { OnSuccess(); }, [this] { OnCancelClick(); });
}

IngameSyncPvePopupWindow::IngameSyncPvePopupWindow() : IngameReviveWindow("IngameSyncPvePopupWindow") {}

void IngameSyncPvePopupWindow::OnRetain() {
  IngameReviveWindow::OnRetain();
  if (confirm != nullptr) confirm->SetCaption(HelperExtension::Localize("window/sync_pve_revive"));
  if (cancel != nullptr) cancel->SetCaption(HelperExtension::Localize("button/cancel"));
  WindowParts::Localized(title, "window/sync_pve_popup_title");
  WindowParts::Localized(label, "window/sync_pve_popup_label");
}

void IngameSyncPvePopupWindow::Initialize(IHUDWindowHost* hudModule,
                                          const Shared::Battle::Trusted::ManageWindowEvent& eventData) {
  notEnoughText = "window/sync_pve_revive_not_enough_text";
  notEnoughTitle = "window/sync_pve_revive_not_enough_title";
  const auto* event = dynamic_cast<const Shared::Meta::Common::CoopGameEventClientItem*>(CurrentEvent());
  if (event != nullptr && event->RevivePrice != nullptr) {
    revivePrice = ::ArvMeta::PriceExtensions::ToValue(*event->RevivePrice);
  } else {
    // Explains, and declines once the alert is dismissed.
    BasePopupWindow::ShowAlert(HelperExtension::Localize("window/alert_no_event_found_title"),
                               HelperExtension::Localize("window/alert_no_event_found_text"),
                               HelperExtension::Localize("button/ok"), [this] { OnCancelClick(); });
    // With no price, the shared Initialize returns early and leaves the popup open behind the
    // alert, whose button then declines.
    revivePrice.reset();
  }
  IngameReviveWindow::Initialize(hudModule, eventData);
}

void IngameSyncPvePopupWindow::StartRevive() {
  ::ArvMeta::PlayerInventory* inventory = Inventory();
  ::ArvMeta::Items::MissionsSubService* missions = inventory != nullptr ? inventory->ItemsService().Missions() : nullptr;
  if (missions == nullptr) {
    OnCancelClick();
    return;
  }
  missions->ReviveHero([this] { OnSuccess(); }, [this] { OnCancelClick(); });
}

void IngameSyncPvePopupWindow::OnSuccess() {
  // The HUD module is told of the respawn before the window starts to close.
  if (_hudModule != nullptr) _hudModule->OnRespawn();
  IngameReviveWindow::OnSuccess();
}

void IngameSyncPvePopupWindow::OnCancelClick() {
  if (_hudModule != nullptr) {
    // The HUD module returns a function that may be empty. Holding it in a local keeps it alive
    // during the call, even if the module replaces its own meanwhile. It runs before the window
    // closes.
    if (std::function<void()> lose = _hudModule->OnPlayerSyncCoopLose()) lose();
  }
  IngameReviveWindow::OnCancelClick();
}

}  // namespace Client::Battle::View
