#pragma once

// Paying in game currency: the elements of a value price and their
// editing, the affordability checks against the inventory mirror, the
// asynchronous check that offers the currency exchange, asks approval of a
// large hard-currency payment or explains what is missing before it runs
// the action, and the current counts and caps of currencies.

#include <cstdint>
#include <functional>

#include "client/app/inventory/InventoryTypes.h"
#include "core/collections/HashDictionary.h"
#include "meta/database/Prices.h"
#include "meta/items/CurrencyDescriptions.h"
#include "meta/items/StoreDescriptions.h"

namespace ArvMeta {

class PriceExtensions {
 public:
  using Price = Shared::CommonData::Yal::Price;
  using ValuePrice = Shared::CommonData::Yal::ValuePrice;
  using ValueItemWithCount = Shared::CommonData::Yal::ValueItemWithCount;

  static constexpr int32_t MAX_HARD_PRICE_WITHOUT_APPROVAL = 100;

  // The elements: SingleItem unless empty, then the non-empty entries of Items.
  static int32_t CountElements(const ValuePrice& price);
  // The empty value when there is no such element.
  static ValueItemWithCount TryGetElement(const ValuePrice& price, int32_t index);
  // Replaced where it lies; an index without an element changes nothing.
  static ValuePrice& TrySetElement(ValuePrice& price, int32_t index, ValueItemWithCount value);
  static ValuePrice& AppendElement(ValuePrice& price, ValueItemWithCount value);
  // Each element of `b` added to the element of `a` with its id, or appended.
  static ValuePrice& Add(ValuePrice& a, const ValuePrice& b);
  static ValuePrice ToValue(const Price& price);

  static bool IsEnoughSync(const ValuePrice& price, bool showAlertIfFail);
  // Every entry enough; on failure, with the flag, the entries are sorted
  // for display and the first missing one is named.
  static bool IsEnoughSync(Price& price, bool showAlertIfFail);
  // Something is missing and every missing element can be exchanged.
  static bool NeedToShowBuyWindow(const ValuePrice& price, bool& isEnough);
  // `callback` runs only once the player can pay and agreed.
  static void IsEnoughAsync(const Price& price, std::function<void()> callback, int32_t count = 1);
  static void IsEnoughAsync(const ValuePrice& price, std::function<void()> callback);

  static const Shared::CommonData::Yal::ItemWithCount* TryGetItemWithCount(const Price& price, int16_t itemDescriptionId);
  static int32_t GetItemsCount(const Price& price, int16_t itemDescriptionId);
  // The exchange purchases that cover the element's shortfall, with the
  // store item; 0 and null when nothing is missing or nothing sells it.
  static int32_t GetStoreItemAndCount(const ValuePrice& price, int32_t index,
                                      const Shared::CommonData::Yal::StoreItemDescription*& storeItemDescription);
  static int32_t GetStoreItemAndCount(const Price& price, int32_t index,
                                      const Shared::CommonData::Yal::StoreItemDescription*& storeItemDescription);
};

class CurrenciesExtensions {
 public:
  // No cap.
  static constexpr int32_t NoCap = 2147483647;

  static int32_t GetStartMaxCount(const Shared::CommonData::Yal::CurrencyItemDescription& description);
  static int32_t GetCurrentMaxCount(const Inventory::CurrencyItem& currencyItem);
  static void GetCurrentCounts(const Shared::CommonData::Yal::CurrencyItemDescription& description, int32_t& currentCount,
                               int32_t& maxCount);
  static int32_t GetCurrentCount(const Shared::HashDictionary<ItemID, Inventory::CurrencyItem*>& currencies,
                                 int16_t currencyItemDescriptionId);
};

}  // namespace ArvMeta
