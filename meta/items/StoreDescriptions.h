#pragma once

// The in-game store priced in game currencies, file "StoreDb": store items,
// shelves with their cards, and the images offers and shelves show.

#include <cstdint>
#include <string>
#include <vector>

#include "meta/buildings/ShelfDescriptions.h"
#include "meta/database/Items.h"
#include "meta/database/Prices.h"

namespace Shared::CommonData::Yal {

// What a purchase gives and costs (type id 466).
class StoreItemDescription final : public DescriptionBase {
 public:
  StoreItemDescription() = default;
  std::unique_ptr<Yal::DropItems> DropItems;
  std::unique_ptr<Yal::Price> Price;
  // Bought without a player request.
  bool AutoPurchase = false;
  RecordList<Requirement> Requirements;
  // DropItems, Price, AutoPurchase, Requirements, then the base block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A shelf card that sells a store item (type id 598, shelf type Store).
class StoreShelfItemDescription : public ShelfItemDescription {
 public:
  StoreShelfItemDescription() : ShelfItemDescription(Types::Store) {}
  // Key into StoreItems.
  int16_t StoreItem = 0;
  // StoreItem, then the card block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  explicit StoreShelfItemDescription(uint8_t type) : ShelfItemDescription(type) {}
};

// A store card that shows its possible contents (type id 681).
class StoreShelfItemWithListDescription final : public StoreShelfItemDescription {
 public:
  StoreShelfItemWithListDescription() : StoreShelfItemDescription(Types::StoreWithList) {}
  // The item the purchase always contains.
  std::unique_ptr<ItemWithCount> GuaranteedItem;
  std::vector<int16_t> FakeItemIdsList;
  // GuaranteedItem, FakeItemIdsList, then the store card wire.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A picture of offers and shelves (type id 504).
class OfferImageDescription final : public DescriptionBase {
 public:
  OfferImageDescription() = default;
  std::string image;
  // "[{0} image={1}]"
  std::string ToString() const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The top model of "StoreDb" (type id 465).
class StoreDataContainer final : public Serializer::IDataStruct {
 public:
  RecordList<StoreItemDescription> StoreItems;
  RecordList<ShelfDescription> Shelfs;
  RecordList<OfferImageDescription> Images;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The store database, file "StoreDb".
class StoreDescriptions final : public TolvaneDataContainerDescriptions<StoreDataContainer> {
 public:
  StoreDescriptions() = default;
  HashDictionary<int16_t, const StoreItemDescription*> StoreItems;
  HashDictionary<int16_t, const ShelfDescription*> Shelfs;
  HashDictionary<int16_t, const OfferImageDescription*> Images;

  std::string FileName() const override { return "StoreDb"; }

 protected:
  void InitFromContainer(ContainerField container) override;
  void Clear() override;
};

}  // namespace Shared::CommonData::Yal
