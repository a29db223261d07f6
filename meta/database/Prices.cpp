/*
 * Builds, converts and serializes prices, which are lists of item ids with counts. A Price owns
 * heap entries that may be null, and the loops here skip those. ValuePrice holds the same data by
 * value, as one item or as a list, and converts both ways. The named-price database indexes its
 * records by id once the container is stored. The force-complete overloads all end in Count, which
 * turns seconds into an amount of hard currency.
 */
#include "meta/database/Prices.h"

#include "meta/database/ItemsConstants.h"

namespace Shared::CommonData::Yal {

// The static is built on the first call and shared by all callers; the const reference keeps them
// from adding entries to it.
const Price& Price::Free() {
  static const Price free;
  return free;
}

Price& Price::Add(int16_t itemDescId, int32_t count) {
  mItems.push_back(std::make_unique<ItemWithCount>(itemDescId, count));
  return *this;
}

// Null entries are ignored, so a list of nulls is free too. Only a count of exactly 0 is free: a
// negative count makes the price not free.
bool Price::IsFree() const {
  for (const auto& item : mItems) {
    if (item && item->Count != 0) return false;
  }
  return true;
}

std::string Price::ToString() const { return PriceExtensions::AsString(this); }

bool Price::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mItems);
  return true;
}

ValuePrice::ValuePrice(const Price& price) {
  // A free price leaves both members at their defaults, so its zero-count entries are dropped and
  // ToPrice gives back an empty list.
  if (price.IsFree()) return;
  const auto& items = price.Items();
  if (items.size() == 1 && items[0]) {
    SingleItem = ValueItemWithCount(*items[0]);
    return;
  }
  Items.emplace();
  Items->reserve(items.size());
  for (const auto& item : items) {
    // Zero counts stay in the list form: counts 5 and 0 give two entries here.
    if (item) Items->emplace_back(*item);
  }
}

ValuePrice ValuePrice::FromPrice(const Price* price) { return price ? ValuePrice(*price) : ValuePrice(); }

Price ValuePrice::ToPrice() const {
  Price price;
  if (!SingleItem.IsDefault()) price.Add(SingleItem.ItemDescId, SingleItem.Count);
  if (Items) {
    for (const ValueItemWithCount& item : *Items) price.Add(item.ItemDescId, item.Count);
  }
  return price;
}

bool ValuePrice::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(SingleItem);
  dst.Add(Items);
  return true;
}

std::string PriceExtensions::AsString(const Price* price) {
  if (!price || price->IsFree()) return "Free";
  std::string text;
  bool first = true;
  for (const auto& item : price->Items()) {
    if (!item) continue;
    if (!first) text += "; ";
    first = false;
    text += "Id = " + std::to_string(item->ItemDescId) + ", Count = " + std::to_string(item->Count);
  }
  return text;
}

int32_t PriceExtensions::GetHardPrice(const Price* price) {
  if (!price || price->IsFree()) return 0;
  int32_t hard = 0;
  for (const auto& item : price->Items()) {
    if (item && item->ItemDescId == ItemsConstants::ItemDescriptionId::Currency::Hard) {
      // Several hard-currency entries add up: counts 10 and 5 give 15.
      hard = Numeric::WrapAdd(hard, item->Count);
    }
  }
  return hard;
}

Price PriceExtensions::Multiply(const Price& price, int32_t value) {
  Price multiplied;
  for (const auto& item : price.Items()) {
    if (item) multiplied.Add(item->ItemDescId, Numeric::WrapMul(item->Count, value));
  }
  return multiplied;
}

GeneratedDropItems PriceExtensions::ToDropItems(const Price& price) {
  GeneratedDropItems drop;
  // Creating the list before the loop means a price without entries yields an empty list, not an
  // absent one.
  drop.DropItems.emplace();
  drop.DropItems->reserve(price.Items().size());
  for (const auto& item : price.Items()) {
    if (item) drop.DropItems->push_back(std::make_unique<DropItem>(item->ItemDescId, item->Count));
  }
  return drop;
}

bool PriceDescription::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Price);
  return DescriptionBase::Serialize(dst);
}

bool PriceDataContainer::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Prices);
  return true;
}

void PriceDescriptions::InitFromContainer(ContainerField container) {
  // The container must be stored first: the next line reads it back through Container(), and
  // mPrices holds plain pointers to its records.
  SetContainer(std::move(container));
  GetIdDictionary(mPrices, Container()->Prices, "Prices");
}

int32_t ForceCompletePriceCalculator::Count(int32_t seconds) {
  if (seconds <= FREE_SKIP_MAX_SECONDS) return 0;
  // The integer division drops part minutes before scaling. 301 s gives 5 minutes, 1.1111,
  // truncated to 1, plus 1 = 2; 3600 s gives 60 minutes, 13.3332, 13 + 1 = 14.
  return Numeric::TruncToInt32(double(seconds / 60) * HARD_COUNT_PER_MINUTE) + CONSTANTA;
}

ValuePrice ForceCompletePriceCalculator::Calculate(int32_t seconds) {
  // Up to the free limit the item still carries the hard currency's id, with count 0.
  return ValuePrice(ValueItemWithCount(ItemsConstants::ItemDescriptionId::Currency::Hard, Count(seconds)));
}

ValuePrice ForceCompletePriceCalculator::Calculate(DateTime now, DateTime endTime) {
  return Calculate(endTime - now);
}

ValuePrice ForceCompletePriceCalculator::Calculate(SystemTimeSpan remainingTime) {
  return Calculate(Numeric::TruncToInt32(remainingTime.TotalSeconds()));
}

ValuePrice ForceCompletePriceCalculator::Calculate(int32_t now, int32_t endTime) {
  const int32_t seconds = now < endTime ? Numeric::WrapSub(endTime, now) : 0;
  return Calculate(seconds);
}

}  // namespace Shared::CommonData::Yal
