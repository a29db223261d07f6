#pragma once

// The currency exchange (window 106): opened by the price check when a
// price lacks currencies that the exchange shelf sells. It lists each
// missing currency with the missing amount, buys just enough exchange packs
// for hard currency, and once the asked price is affordable it closes and
// runs the action that asked (once). Cancelling drops that action.

#include <cstdint>
#include <functional>
#include <vector>

#include "client/app/inventory/PlayerInventory.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/PriceDialogs.h"
#include "client/ui/rewards/RewardWindows.h"
#include "core/Event.h"
#include "meta/database/Prices.h"
#include "meta/items/StoreDescriptions.h"

namespace Client::UI {

class CurrencyExchangeWindow final : public ArvBaseWindow {
 public:
  struct ItemDescriptionWithCount {
    const Shared::CommonData::ItemBaseDescription* itemDescription = nullptr;
    int32_t count = 0;
    const Shared::CommonData::Yal::StoreItemDescription* storeItemDescription = nullptr;
    int32_t storeItemCount = 0;
  };
  // By the currency's description id, ascending.
  struct ItemDescriptionWithCountComparer {
    bool operator()(const ItemDescriptionWithCount& a, const ItemDescriptionWithCount& b) const;
  };

  CurrencyExchangeWindow();
  ~CurrencyExchangeWindow() override;

  UIElement* headerLabel = nullptr;
  UIElement* textLabel = nullptr;
  ArvButton* cancelButton = nullptr;
  ArvButtonWithPrices* buyButton = nullptr;
  RewardList* resourcesScroll = nullptr;

  void Init(const Shared::CommonData::Yal::ValuePrice& price, std::function<void()> callback);
  Shared::CommonData::Yal::ValuePrice GetPrice() const;
  void OnBuyClick();
  void OnCancelClick() { OnCloseClick(); }
  void ForceBuy();
  void OnBuySuccess(const Shared::ArvMeta::ItemsDropData& drop);

  const std::vector<ItemDescriptionWithCount>& Rows() const { return _scrollElements; }
  bool IsWaitingForResult() const { return _isWaitingForResult; }

  void Awake() override;
  void OnRetain() override;
  void OnRelease() override;
  void OnShow() override;
  void OnHide() override;

 private:
  void RefreshCell(RewardElement& cell, int32_t index);
  // Completes when the asked price has become affordable.
  void TryComplete();
  void Unsubscribe();
  void OnReply();

  std::vector<ItemDescriptionWithCount> _scrollElements;
  std::function<void()> _callback;
  Shared::CommonData::Yal::ValuePrice _originalPrice;
  Shared::CommonData::Yal::ValuePrice _price;
  bool _isWaitingForResult = false;
  int32_t mPendingReplies = 0;
  ArvMeta::PlayerInventory* mInventory = nullptr;
  Shared::Event<const std::vector<ArvMeta::UpdatedItem>&>::Subscription mUpdates = 0;
};

}  // namespace Client::UI
