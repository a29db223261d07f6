#pragma once

// The purchase of a store item for game currency, the one rule every screen
// buys through: the price check (which may offer the exchange or ask for
// approval first), then the request behind the spinner. Only the item's id
// is kept across the check, and the inventory is read again once it passes,
// since either may have been replaced meanwhile.

#include <cstdint>
#include <functional>

#include "meta/items/StoreDescriptions.h"
#include "meta/models/ItemUpdates.h"
#include "net/protocol/Declarations.h"

namespace ArvMeta {

class StorePurchase {
 public:
  using StoreItem = Shared::CommonData::Yal::StoreItemDescription;
  using OnSuccess = std::function<void(const Shared::ArvMeta::ItemsDropData&)>;
  // The failure, or none when there was no player to buy for. Either way
  // the spinner is still open: the handler closes it (without a handler
  // the rule does).
  using OnError = std::function<void(const NewProtocol::IRequestFail*)>;

  // `count` units: the price is checked `count` times over; an item
  // without a price is bought at once.
  static void TryPurchase(const StoreItem& storeItem, int32_t count, OnSuccess onSuccess, OnError onError);
  // The request without the price check, behind the spinner. Without a
  // success handler the spinner closes on the answer.
  static void ForcePurchase(int16_t storeItemId, int32_t count, OnSuccess onSuccess, OnError onError);
};

}  // namespace ArvMeta
