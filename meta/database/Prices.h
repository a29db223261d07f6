#pragma once

// What things cost: the price record, its value form in protocol models, the
// named-price database "PricesDb" and the force-complete rule that client and
// server apply alike.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/time/DateTime.h"
#include "meta/database/Drops.h"

namespace Shared::CommonData::Yal {

// A list of item descriptions with counts (type id 406).
class Price final : public Serializer::IDataStruct {
 public:
  Price() = default;
  explicit Price(RecordList<ItemWithCount> items) : mItems(std::move(items)) {}

  // The shared price without entries.
  static const Price& Free();

  // The entries; a price read without a list has an empty one.
  const RecordList<ItemWithCount>& Items() const { return mItems; }
  RecordList<ItemWithCount>& Items() { return mItems; }
  // Appends an entry (tools and tests).
  Price& Add(int16_t itemDescId, int32_t count);

  // No entries, or every entry with count 0.
  bool IsFree() const;
  // PriceExtensions::AsString.
  std::string ToString() const;
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  RecordList<ItemWithCount> mItems;
};

// The value form of a price: either one item (Items absent) or a list
// (SingleItem left at its default).
struct ValuePrice {
  ValueItemWithCount SingleItem;
  std::optional<std::vector<ValueItemWithCount>> Items;

  ValuePrice() = default;
  explicit ValuePrice(ValueItemWithCount single) : SingleItem(single) {}
  // Free: the default; one entry: the single-item form; else the list form.
  ValuePrice(const Price& price);  // NOLINT(google-explicit-constructor): the conversion of the records
  static ValuePrice FromPrice(const Price* price);

  // SingleItem is the default and Items is absent.
  bool IsFree() const { return SingleItem.IsDefault() && !Items; }
  bool IsSingleItem() const { return !Items; }
  // The single item (unless it is the default), then the list entries.
  Price ToPrice() const;

  bool Serialize(Serializer::IBinarySerializer& dst);
};

class PriceExtensions {
 public:
  // "Free" for none or a free price; else "Id = " id ", Count = " count per
  // entry, joined by "; ".
  static std::string AsString(const Price* price);
  // The summed counts of the hard currency (51); 0 for none or free.
  static int32_t GetHardPrice(const Price* price);
  // The same entries in order, each count times `value`.
  static Price Multiply(const Price& price, int32_t value);
  // One drop item per entry (empty parameters), no action list.
  static GeneratedDropItems ToDropItems(const Price& price);
};

// A named price of the price database (type id 491).
class PriceDescription final : public DescriptionBase {
 public:
  PriceDescription() = default;
  std::unique_ptr<Yal::Price> Price;
  // Price, then the description base block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The top model of "PricesDb" (type id 492).
class PriceDataContainer final : public Serializer::IDataStruct {
 public:
  RecordList<PriceDescription> Prices;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class IPriceDescriptions {
 public:
  virtual ~IPriceDescriptions() = default;
  virtual const HashDictionary<int16_t, const PriceDescription*>& Prices() const = 0;
};

// The named-price database, file "PricesDb".
class PriceDescriptions final : public TolvaneDataContainerDescriptions<PriceDataContainer>,
                                public IPriceDescriptions {
 public:
  PriceDescriptions() = default;
  const HashDictionary<int16_t, const PriceDescription*>& Prices() const override { return mPrices; }

 protected:
  std::string FileName() const override { return "PricesDb"; }
  void InitFromContainer(ContainerField container) override;
  void Clear() override { mPrices = {}; }

 private:
  HashDictionary<int16_t, const PriceDescription*> mPrices;
};

// The hard-currency cost of finishing a running timer at once.
class ForceCompletePriceCalculator {
 public:
  static constexpr int32_t FREE_SKIP_MAX_SECONDS = 300;
  static constexpr double HARD_COUNT_PER_MINUTE = 0.22222;
  static constexpr int32_t CONSTANTA = 1;

  // 0 up to 300 s, else truncate((seconds div 60) x 0.22222) + 1, as a
  // single-item price of the hard currency.
  static ValuePrice Calculate(int32_t seconds);
  // The whole seconds of endTime - now, truncated toward zero.
  static ValuePrice Calculate(DateTime now, DateTime endTime);
  static ValuePrice Calculate(SystemTimeSpan remainingTime);
  // Server seconds: endTime - now while now < endTime, else 0.
  static ValuePrice Calculate(int32_t now, int32_t endTime);

  static int32_t Count(int32_t seconds);
};

}  // namespace Shared::CommonData::Yal
