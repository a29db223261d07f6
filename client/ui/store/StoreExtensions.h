#pragma once

// The rules of a store shelf entry: the store item behind it, its
// requirements, the one item it shows (its drop) and whether it wants the
// attention mark; and the purchase of a store item for game currency (the
// price check, which may offer the exchange, then the request behind the
// spinner). Everything is read from the current data root; nothing is kept.

#include <cstdint>
#include <functional>

#include "meta/buildings/ShelfDescriptions.h"
#include "meta/items/StoreDescriptions.h"
#include "meta/models/ContainerModels.h"
#include "meta/models/ItemUpdates.h"
#include "net/protocol/Declarations.h"

namespace Shared::CommonData {
class ItemBaseDescription;
}

namespace Client::UI {

class StoreExtensions {
 public:
  using ShelfItem = Shared::CommonData::Yal::ShelfItemDescription;
  using StoreShelfItem = Shared::CommonData::Yal::StoreShelfItemDescription;
  using AdsShelfItem = Shared::CommonData::Yal::AdsShelfItemDescription;
  using FreeShelfItem = Shared::CommonData::Yal::FreeShelfItemDescription;
  using StoreItem = Shared::CommonData::Yal::StoreItemDescription;
  using Requirements = Shared::CommonData::Yal::RecordList<Shared::CommonData::Yal::Requirement>;
  using SteppedItem = Shared::ArvMeta::Items::SteppedContainerClientItem;
  using SteppedDescription = Shared::CommonData::Yal::SteppedContainerItemDescription;
  using OnSuccess = std::function<void(const Shared::ArvMeta::ItemsDropData&)>;
  using OnError = std::function<void(const NewProtocol::IRequestFail*)>;

  // The derived card of an entry, checked against its kind code (a class
  // that does not match its code gives none).
  static const FreeShelfItem* AsFree(const ShelfItem& item);
  static const AdsShelfItem* AsAds(const ShelfItem& item);
  static const StoreShelfItem* AsStore(const ShelfItem& item);

  static const Requirements* GetRequirements(const ShelfItem& item);
  static const StoreItem* GetStoreItemDescription(const StoreShelfItem& item);
  static const StoreItem* GetStoreItemDescription(const ShelfItem& item);
  static const SteppedItem* TryGetSteppedContainerItem(const ShelfItem& item);
  static const SteppedItem* TryGetSteppedContainerItem(const AdsShelfItem& item);
  static const SteppedDescription* TryGetSteppedContainerItemDescription(const AdsShelfItem& item);
  static bool GetDrop(const ShelfItem& item, const Shared::CommonData::ItemBaseDescription*& description,
                      int32_t& count);
  static bool IsNeedToShowIndicator(const ShelfItem& item);
  // The entry's requirements pass (silently; an absent list passes).
  static bool IsAvailable(const ShelfItem& item);
  // Any entry of any shelf wants the mark, outside a running tutorial.
  static bool IsNeedToShowStoreIndicator();

  // The purchase for game currency (ArvMeta::StorePurchase, which the
  // screens below the store share).
  static void TryPurchase(const StoreItem& storeItem, int32_t count, OnSuccess onSuccess, OnError onError);
  // The purchase without the price check, behind the spinner.
  static void ForcePurchase(const StoreItem& storeItem, int32_t count, OnSuccess onSuccess, OnError onError);
};

struct StoreWrapper {
  // The address the game's application-store page is opened at.
  static constexpr const char* STORE_PAGE_PREFIX = "https://play.google.com/store/apps/details?id=";
  static void OpenStorePage();
};

}  // namespace Client::UI
