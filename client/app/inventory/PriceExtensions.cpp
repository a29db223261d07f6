/*
 * Reads a value price as one numbered run of its non-empty elements, with SingleItem first and the
 * entries of Items after it. ForEachElement and ElementAt skip the same empty slots, so a count
 * taken with one gives valid indexes for the other; the editing, scaling and exchange code relies
 * on that agreement. Affordability compares these elements with the inventory mirror. The
 * asynchronous check ends in one of four ways: the exchange window, an alert, an approval dialog
 * or the action itself. The currency part reports counts with caps, where a missing or
 * non-positive cap reads as NoCap.
 */
#include "client/app/inventory/PriceExtensions.h"

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/RulesData.h"
#include "client/app/hooks/MetaWindows.h"
#include "client/app/hooks/Texts.h"
#include "client/app/inventory/ItemWithCountExtensions.h"
#include "client/app/inventory/ItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/config/YALGameConfig.h"
#include "meta/database/ItemsConstants.h"

namespace ArvMeta {

namespace Yal = Shared::CommonData::Yal;
using HardCurrency = Yal::ItemsConstants::ItemDescriptionId::Currency;

namespace {

// Calls `visit(element)` for each element in order until it answers false.
template <class F>
void ForEachElement(const Yal::ValuePrice& price, F&& visit) {
  // A false answer here ends the whole walk, so Items is not visited either.
  if (!price.SingleItem.IsDefault() && !visit(price.SingleItem)) return;
  if (!price.Items) return;
  for (const Yal::ValueItemWithCount& item : *price.Items) {
    if (!item.IsDefault() && !visit(item)) return;
  }
}

// Numbers only the non-empty elements, so the index is not a position in Items. With SingleItem
// empty and Items holding empty, X, Y, index 0 gives X and index 1 gives Y. The pointer leads into
// the price itself and may dangle once Items grows.
Yal::ValueItemWithCount* ElementAt(Yal::ValuePrice& price, int32_t index) {
  if (index < 0) return nullptr;
  if (!price.SingleItem.IsDefault()) {
    if (index == 0) return &price.SingleItem;
    // SingleItem took number 0, so the entries of Items are counted from the next one.
    --index;
  }
  if (!price.Items) return nullptr;
  for (Yal::ValueItemWithCount& item : *price.Items) {
    if (item.IsDefault()) continue;
    // Compares before decrementing: the entry reached with index 0 is the answer, and each earlier
    // non-empty entry uses up one.
    if (index-- == 0) return &item;
  }
  return nullptr;
}

bool AlwaysAskAboutHardCurrency() {
  return Client::YALGameConfig::Data().alwaysAskAboutHardCurrency.Value();
}

}  // namespace

int32_t PriceExtensions::CountElements(const ValuePrice& price) {
  int32_t count = 0;
  ForEachElement(price, [&](const ValueItemWithCount&) {
    ++count;
    return true;
  });
  return count;
}

// The const_cast only lets the one look-up serve const prices too: ElementAt writes nothing, and
// what leaves here is a copy.
Yal::ValueItemWithCount PriceExtensions::TryGetElement(const ValuePrice& price, int32_t index) {
  const ValueItemWithCount* element = ElementAt(const_cast<ValuePrice&>(price), index);
  return element != nullptr ? *element : ValueItemWithCount();
}

// Writing an empty value takes the element out of the numbering, so the elements behind it move
// down by one index.
Yal::ValuePrice& PriceExtensions::TrySetElement(ValuePrice& price, int32_t index, ValueItemWithCount value) {
  if (ValueItemWithCount* element = ElementAt(price, index)) *element = value;
  return price;
}

// Takes the first free place: SingleItem, a new Items list, an empty slot in Items, then the end.
// The new element is therefore not always the last one: with SingleItem empty and Items filled it
// becomes index 0.
Yal::ValuePrice& PriceExtensions::AppendElement(ValuePrice& price, ValueItemWithCount value) {
  if (price.SingleItem.IsDefault()) {
    price.SingleItem = value;
    return price;
  }
  if (!price.Items) {
    price.Items.emplace(1, value);
    return price;
  }
  for (ValueItemWithCount& slot : *price.Items) {
    if (slot.IsDefault()) {
      slot = value;
      return price;
    }
  }
  price.Items->push_back(value);
  return price;
}

// Merges by item id. Adding {id 1: 3, id 2: 4} to {id 1: 5} gives {id 1: 8, id 2: 4}.
Yal::ValuePrice& PriceExtensions::Add(ValuePrice& a, const ValuePrice& b) {
  const int32_t count = CountElements(b);
  for (int32_t i = 0; i < count; ++i) {
    const ValueItemWithCount element = TryGetElement(b, i);
    bool merged = false;
    // Counted again for each element of `b`, because an append makes `a` longer. An id that `b`
    // holds twice, with 2 and 3, is thus appended once and then raised to 5.
    const int32_t own = CountElements(a);
    for (int32_t j = 0; j < own; ++j) {
      ValueItemWithCount* target = ElementAt(a, j);
      if (target->ItemDescId != element.ItemDescId) continue;
      // Wrapping sum: counts come from design data and server replies.
      target->Count = int32_t(uint32_t(target->Count) + uint32_t(element.Count));
      merged = true;
      break;
    }
    if (!merged) AppendElement(a, element);
  }
  return a;
}

Yal::ValuePrice PriceExtensions::ToValue(const Price& price) { return ValuePrice(price); }

bool PriceExtensions::IsEnoughSync(const ValuePrice& price, bool showAlertIfFail) {
  // The inventory once per price: list rows ask this per row.
  const PlayerInventory* inventory = RulesInventory();
  bool enough = true;
  ForEachElement(price, [&](const ValueItemWithCount& element) {
    // Without an inventory the player counts as owning none of the item.
    const int32_t owned = inventory != nullptr ? inventory->GetItemsCount(element.ItemDescId, 0) : 0;
    if (ItemWithCountExtensions::IsEnough(element, owned)) return true;
    enough = false;
    // The walk stops at this element, so at most one alert is shown however many elements are
    // missing.
    if (showAlertIfFail) ItemWithCountExtensions::ForceShowNotEnough(element);
    return false;
  });
  return enough;
}

bool PriceExtensions::IsEnoughSync(Price& price, bool showAlertIfFail) {
  return ItemWithCountExtensions::IsEnough(&price.Items(), showAlertIfFail);
}

// Goes on past the first shortage, since one missing element that cannot be exchanged rules the
// window out. In that case isEnough is false and the result is false too, which tells the caller
// to explain the shortage instead. An empty price is enough and needs no window.
bool PriceExtensions::NeedToShowBuyWindow(const ValuePrice& price, bool& isEnough) {
  isEnough = true;
  bool allExchangeable = true;
  ForEachElement(price, [&](const ValueItemWithCount& element) {
    if (ItemWithCountExtensions::IsEnough(element)) return true;
    isEnough = false;
    // Once one missing element has no exchange, the remaining look-ups are skipped.
    if (allExchangeable) allExchangeable = ItemWithCountExtensions::GetCurrencyExchangeStoreItemDescription(element) != nullptr;
    return true;
  });
  return !isEnough && allExchangeable;
}

// Scales a converted copy, so the caller's price keeps its counts. An element of 50 with count 3
// is checked, shown and approved as 150.
void PriceExtensions::IsEnoughAsync(const Price& price, std::function<void()> callback, int32_t count) {
  ValuePrice value = ToValue(price);
  if (count != 1) {
    const int32_t elements = CountElements(value);
    for (int32_t i = 0; i < elements; ++i) {
      ValueItemWithCount* element = ElementAt(value, i);
      // Multiplied as unsigned because signed overflow is undefined; a product that is too large
      // wraps.
      element->Count = int32_t(uint32_t(element->Count) * uint32_t(count));
    }
  }
  IsEnoughAsync(value, std::move(callback));
}

// The order matters: the exchange offer comes before the plain alert, and approval is asked only
// for a price the player can already pay. The callback goes down one path only, and the alert path
// drops it.
void PriceExtensions::IsEnoughAsync(const ValuePrice& price, std::function<void()> callback) {
  bool isEnough = true;
  if (NeedToShowBuyWindow(price, isEnough)) {
    Client::Hooks::StoreWindows().OpenCurrencyExchange(price, std::move(callback));
    return;
  }
  if (!isEnough) {
    // Called for its alert alone; the answer is already known to be false.
    IsEnoughSync(price, true);
    return;
  }
  const Client::CoreLoop::CoreLoopData* data = RulesData();
  const bool inBattle = data != nullptr && data->CurrentState == Client::CoreLoop::CoreLoopState::Battle;
  // A price of several elements, or one paid during a battle, goes through without asking. Missing
  // core loop data counts as not being in a battle.
  if (CountElements(price) == 1 && !inBattle) {
    const ValueItemWithCount element = TryGetElement(price, 0);
    // The limit itself already asks: with 100, a price of 99 passes and 100 opens the dialog. With
    // the config flag on, a price of 1 is enough to ask.
    const int32_t threshold = AlwaysAskAboutHardCurrency() ? 1 : MAX_HARD_PRICE_WITHOUT_APPROVAL;
    if (element.ItemDescId == HardCurrency::Hard && element.Count >= threshold) {
      Client::Hooks::DialogRequest dialog;
      dialog.Title = Client::Hooks::Localize("window/purchase_approval_title");
      dialog.Text = Client::Hooks::ReplaceArgument(Client::Hooks::Localize("window/purchase_approval_text"), 0,
                                                   std::to_string(element.Count));
      dialog.ConfirmCaption = Client::Hooks::Localize("button/buy");
      dialog.CancelCaption = Client::Hooks::Localize("button/cancel");
      dialog.OnConfirm = std::move(callback);
      Client::Hooks::DialogWindows().ShowDialogWithPrice(dialog, price);
      return;
    }
  }
  if (callback) callback();
}

// The first entry with the id wins. The pointer belongs to the price and must not outlive it.
const Yal::ItemWithCount* PriceExtensions::TryGetItemWithCount(const Price& price, int16_t itemDescriptionId) {
  for (const auto& item : price.Items()) {
    if (item != nullptr && item->ItemDescId == itemDescriptionId) return item.get();
  }
  return nullptr;
}

// Gives the count of the first matching entry, not a sum over several with the same id.
int32_t PriceExtensions::GetItemsCount(const Price& price, int16_t itemDescriptionId) {
  const Yal::ItemWithCount* item = TryGetItemWithCount(price, itemDescriptionId);
  return item != nullptr ? item->Count : 0;
}

// The out parameter is cleared first and set only just before the last return, so each early 0
// comes with a null store item.
int32_t PriceExtensions::GetStoreItemAndCount(const ValuePrice& price, int32_t index,
                                              const Yal::StoreItemDescription*& storeItemDescription) {
  storeItemDescription = nullptr;
  const ValueItemWithCount element = TryGetElement(price, index);
  // Computed in 64 bits so that neither this difference nor the rounding below can overflow.
  const int64_t missing = int64_t(element.Count) - ItemWithCountExtensions::GetCountFromInventory(element);
  if (missing <= 0) return 0;
  const Yal::StoreItemDescription* storeItem = ItemWithCountExtensions::GetCurrencyExchangeStoreItemDescription(element);
  if (storeItem == nullptr) return 0;
  const int64_t perPurchase = ItemWithCountExtensions::GetItemsCount(
      storeItem->DropItems != nullptr ? &storeItem->DropItems->Items : nullptr, element.ItemDescId);
  // A store item that gives nothing of it cannot cover the gap.
  if (perPurchase <= 0) return 0;
  storeItemDescription = storeItem;
  // Rounds up. With 250 needed, 100 owned and 60 per purchase, 150 are missing, and (150 + 59) /
  // 60 gives 3 purchases, where 2 would bring only 120.
  return int32_t((missing + perPurchase - 1) / perPurchase);
}

int32_t PriceExtensions::GetStoreItemAndCount(const Price& price, int32_t index,
                                              const Yal::StoreItemDescription*& storeItemDescription) {
  return GetStoreItemAndCount(price.IsFree() ? ValuePrice() : ToValue(price), index, storeItemDescription);
}

// ---------------------------------------------------------------- currencies

int32_t CurrenciesExtensions::GetStartMaxCount(const Yal::CurrencyItemDescription& description) {
  // The cap comes from the stage whose id is the start stage; unresolved stages or no such stage
  // mean no cap.
  if (!description.ResolvedStages) return NoCap;
  for (const Yal::CurrencyStageDescription* stage : *description.ResolvedStages) {
    if (stage != nullptr && stage->Id == description.StartStageId()) return stage->MaxCount > 0 ? stage->MaxCount : NoCap;
  }
  return NoCap;
}

int32_t CurrenciesExtensions::GetCurrentMaxCount(const Inventory::CurrencyItem& currencyItem) {
  const Yal::CurrencyStageDescription* stage = currencyItem.currentStageDescription;
  return stage != nullptr && stage->MaxCount > 0 ? stage->MaxCount : NoCap;
}

void CurrenciesExtensions::GetCurrentCounts(const Yal::CurrencyItemDescription& description, int32_t& currentCount,
                                            int32_t& maxCount) {
  const Client::CoreLoop::CoreLoopData* data = RulesData();
  const PlayerInventory* inventory = data != nullptr ? data->PlayerInventory() : nullptr;
  const Inventory::CurrencyItem* item =
      inventory != nullptr ? ItemsExtensions::TryGetFirstItem(inventory->Currencies, description.Id) : nullptr;
  // A currency the player does not hold yet has no current stage, so its cap is read from the
  // description's start stage.
  if (item == nullptr) {
    currentCount = 0;
    maxCount = GetStartMaxCount(description);
    return;
  }
  currentCount = item->Count();
  maxCount = GetCurrentMaxCount(*item);
}

// Looks in the map it is given rather than in the inventory mirror; a currency that is absent
// counts as 0.
int32_t CurrenciesExtensions::GetCurrentCount(const Shared::HashDictionary<ItemID, Inventory::CurrencyItem*>& currencies,
                                              int16_t currencyItemDescriptionId) {
  const Inventory::CurrencyItem* item = ItemsExtensions::TryGetFirstItem(currencies, currencyItemDescriptionId);
  return item != nullptr ? item->Count() : 0;
}

}  // namespace ArvMeta
