#pragma once

// The item-and-count pair of prices and drops, its value form, the kinds of
// where-to-find hints and the dummy item.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/DescriptionBase.h"
#include "meta/database/DatabaseSupport.h"

namespace Shared::CommonData::Yal {

// A description id with a count (type id 409).
class ItemWithCount : public Serializer::IDataStruct {
 public:
  ItemWithCount() = default;
  ItemWithCount(int16_t itemDescId, int32_t count) : ItemDescId(itemDescId), Count(count) {}

  int16_t ItemDescId = 0;
  int32_t Count = 0;

  // "[ItemWithCount: ItemDescId={0}, Count={1}]"
  virtual std::string ToString() const;
  // ItemDescId, then Count.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The value form of ItemWithCount, as protocol models carry it.
struct ValueItemWithCount {
  int16_t ItemDescId = 0;
  int32_t Count = 0;

  ValueItemWithCount() = default;
  ValueItemWithCount(int16_t itemDescId, int32_t count) : ItemDescId(itemDescId), Count(count) {}
  explicit ValueItemWithCount(const ItemWithCount& item) : ItemDescId(item.ItemDescId), Count(item.Count) {}

  ItemWithCount ToItemWithCount() const { return ItemWithCount(ItemDescId, Count); }
  // (Count << 32) | ItemDescId as an unsigned 16-bit number.
  int64_t Pack() const {
    return int64_t((uint64_t(uint32_t(Count)) << 32) | uint64_t(uint16_t(ItemDescId)));
  }
  bool IsDefault() const { return ItemDescId == 0 && Count == 0; }
  bool operator==(const ValueItemWithCount&) const = default;

  bool Serialize(Serializer::IBinarySerializer& dst) {
    dst.Add(ItemDescId);
    dst.Add(Count);
    return true;
  }
};

class ItemWithCountExtensions {
 public:
  // "[ItemDescId: " id ", Count: " count "]" per entry, joined by ", ".
  static std::string AsString(const RecordList<ItemWithCount>* items);
  static std::string AsString(const RecordList<ItemWithCount>& items) { return AsString(&items); }
};

// A hint that points at a game event (type id 584).
class WhereToFindItemAtEvent final : public WhereToFindItem {
 public:
  WhereToFindItemAtEvent() : WhereToFindItem(WhereToFindItemTypes::Event) {}
  // Game event description id.
  int16_t Event = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A hint that points at a store shelf (type id 589).
class WhereToFindItemOnShelf final : public WhereToFindItem {
 public:
  WhereToFindItemOnShelf() : WhereToFindItem(WhereToFindItemTypes::Shelf) {}
  std::string Title;
  // Store shelf id.
  int16_t Shelf = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A hint that points at an offer (type id 627).
class WhereToFindItemInOffer final : public WhereToFindItem {
 public:
  WhereToFindItemInOffer() : WhereToFindItem(WhereToFindItemTypes::Offer) {}
  std::string OfferTag;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A hint that the item comes later (type id 633).
class WhereToFindItemComingSoon final : public WhereToFindItem {
 public:
  WhereToFindItemComingSoon() : WhereToFindItem(WhereToFindItemTypes::ComingSoon) {}
};

// A placeholder item that carries display texts only (type id 626).
class DummyItemDescription final : public ItemBaseDescription {
 public:
  DummyItemDescription() = default;
  std::vector<std::string> TextLines;

  ItemType ItemDescType2() const override { return ItemType::Dummy; }
  // TextLines, then the item base block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// Test and tool access to the protected texts of an item description.
class ItemBaseDescriptionAccess {
 public:
  static void SetTexts(ItemBaseDescription& item, std::optional<std::string> name, std::optional<std::string> description);
  static void AddWhereToFind(ItemBaseDescription& item, std::unique_ptr<WhereToFindItem> hint);
  static void SetHidden(ItemBaseDescription& item, bool hideInDrop, bool hideInRewardPreview);
};

}  // namespace Shared::CommonData::Yal
