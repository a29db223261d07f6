/*
 * Runs a purchase in two stages: the price check, then the request through the inventory's store
 * service. The check receives the second stage as a callback, so the request starts only when the
 * check runs it. A caller's handler takes over the open spinner; where a handler is missing, the
 * spinner is closed here.
 */
#include "client/app/inventory/StorePurchase.h"

#include <utility>

#include "client/app/core/CoreLoopData.h"
#include "client/app/hooks/MetaScreens.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/PriceExtensions.h"
#include "log/Log.h"
#include "meta/database/Prices.h"

namespace ArvMeta {

namespace {

PlayerInventory* PurchaseInventory() {
  return Client::CoreLoop::CoreLoopData::CurrentInventory();
}

}  // namespace

void StorePurchase::TryPurchase(const StoreItem& storeItem, int32_t count, OnSuccess onSuccess, OnError onError) {
  const int16_t id = storeItem.Id;
  // The closure holds the id and both handlers by value, so it can outlive this call and the store
  // item.
  auto run = [id, count, onSuccess = std::move(onSuccess), onError = std::move(onError)]() {
    ForcePurchase(id, count, onSuccess, onError);
  };
  if (storeItem.Price == nullptr) {
    run();
    return;
  }
  PriceExtensions::IsEnoughAsync(*storeItem.Price, std::move(run), count);
}

void StorePurchase::ForcePurchase(int16_t storeItemId, int32_t count, OnSuccess onSuccess, OnError onError) {
  // Opened before the inventory check, so an error handler finds the spinner open on either
  // failure path.
  Client::Hooks::MetaScreens().OpenSpinner();
  PlayerInventory* inventory = PurchaseInventory();
  if (inventory == nullptr) {
    // No player to buy for: the spinner must not stay.
    Shared::Log::e("StorePurchase: no inventory for store item {0}", storeItemId);
    if (onError) {
      onError(nullptr);
    } else {
      Client::Hooks::MetaScreens().CloseSpinner();
    }
    return;
  }
  inventory->StoreService().Purchase(
      storeItemId, count,
      [onSuccess = std::move(onSuccess)](const Shared::ArvMeta::ItemsDropData& drop) {
        if (onSuccess) {
          onSuccess(drop);
        } else {
          Client::Hooks::MetaScreens().CloseSpinner();
        }
      },
      [onError = std::move(onError)](const NewProtocol::IRequestFail& fail) {
        if (onError) {
          onError(&fail);
        } else {
          Client::Hooks::MetaScreens().CloseSpinner();
        }
      });
}

}  // namespace ArvMeta
