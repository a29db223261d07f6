#pragma once

// The player's item as the meta server sends it: the abstract Item with its
// 32-bit item id and 16-bit description id (always the last two fields of
// an item's record), the state flag sets that item kinds keep in an int32,
// the operations over them, the one failure of resolving server data
// against the item database, and the two small kinds of the base.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/ids/ID.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::CommonData {
class ItemBaseDescription;
}
namespace Shared::CommonData::Yal {
class ItemsDescriptions;
class DummyItemDescription;
}  // namespace Shared::CommonData::Yal
namespace Shared::CommonData::Yal::RedDiamond {
class RedDiamondItemDescription;
}

namespace Shared::ArvMeta::Items {

class Item;
using ItemID = Shared::ID<Item>;
using Shared::CommonData::ItemBaseDescription;
using Shared::CommonData::Yal::ItemsDescriptions;

// Server data that does not fit the item database: a description id the
// database lacks, a description of another class where the kind needs its
// own, an index past the end of a description's list. The item keeps the
// references it had.
class ItemUpdateException : public std::runtime_error {
 public:
  ItemUpdateException(uint8_t kind, ItemID itemId, int64_t value, const std::string& what);
  uint8_t Kind() const { return mKind; }
  ItemID ItemId() const { return mItemId; }
  int64_t Value() const { return mValue; }

 private:
  uint8_t mKind;
  ItemID mItemId;
  int64_t mValue;
};

class ItemStateExtensions {
 public:
  // Every bit of `state` is set in `self` (true for 0).
  static constexpr bool HasState(int32_t self, int32_t state) { return (state & ~self) == 0; }
  static constexpr int32_t AddState(int32_t self, int32_t state) { return self | state; }
  // Clears the bits only when all of them are set.
  static constexpr int32_t RemoveState(int32_t self, int32_t state) {
    return HasState(self, state) ? (self & ~state) : self;
  }
  static std::string AsString(int32_t self) { return std::to_string(self); }
};

class HeroItemState {
 public:
  static constexpr int32_t None = 0;
  static constexpr int32_t HeroTaskExecuting = 1;
  static constexpr int32_t GradingUp = 2;
  static constexpr int32_t LevelingUp = 4;
  static constexpr int32_t WaitingForCollectGradeUp = 8;
  static constexpr int32_t WaitingForCollectLevelUp = 16;
  static constexpr int32_t WaitingForCollectHeroTask = 32;
  static constexpr int32_t HoldingSlot = 64;
  static constexpr int32_t Mining = 128;
  static constexpr int32_t Crafting = 256;
};

class BuildingItemState {
 public:
  static constexpr int32_t None = 0;
  static constexpr int32_t GradingUp = 1;
  static constexpr int32_t WaitingForCollectGradeUp = 2;
  static constexpr int32_t WorkInProgress = 4;
};

class EquipmentItemStateRaw {
 public:
  static constexpr int32_t None = 0;
  static constexpr int32_t GradingUp = 2;
  static constexpr int32_t LevelingUp = 4;
  static constexpr int32_t WaitingForCollectGradeUp = 8;
  static constexpr int32_t WaitingForCollectLevelUp = 16;
};

class RuneItemStateRaw {
 public:
  static constexpr int32_t None = 0;
  static constexpr int32_t GradingUp = 2;
  static constexpr int32_t LevelingUp = 4;
  static constexpr int32_t WaitingForCollectGradeUp = 8;
  static constexpr int32_t WaitingForCollectLevelUp = 16;
};

class ICanBeActive {
 public:
  virtual ~ICanBeActive() = default;
  virtual bool IsActive() const = 0;
};

class Item : public Serializer::IDataStruct {
 public:
  Item() = default;
  Item(ItemID itemId, int16_t descId) : ItemId(itemId), DescId(descId) {}

  ItemID ItemId;
  int16_t DescId = 0;

  // Filled by OnUpdate: the description under DescId and the kind's flags.
  const ItemBaseDescription* itemDescription = nullptr;
  bool isEquipment = false;
  bool isEvent = false;

  // "Type: '{0}', ID: {1}, DescId: {2}" with the class name.
  virtual std::string ToString() const;
  virtual uint8_t ItemDescType() const = 0;
  // ItemId, then DescId (a kind's own fields come before them).
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // Resolves the description; a DescId the database lacks raises
  // ItemUpdateException and changes nothing.
  virtual void OnUpdate(const ItemsDescriptions& itemsDescriptions);

 protected:
  // The database's entry under DescId, or ItemUpdateException.
  const ItemBaseDescription& FindDescription(const ItemsDescriptions& itemsDescriptions) const;
  [[noreturn]] void Fail(int64_t value, const std::string& what) const;
};

// An index the server sent into a description's list: the entry, or
// ItemUpdateException naming the item and the index.
template <class List>
auto DescriptionAt(const Item& item, const List& list, int64_t index, const char* what) -> decltype(list[0]) {
  if (index < 0 || uint64_t(index) >= uint64_t(list.size())) {
    throw ItemUpdateException(item.ItemDescType(), item.ItemId, index, std::string(what) + " index out of range");
  }
  return list[size_t(index)];
}

// The same in a list of pointers, where a hole is "empty {what}".
template <class List>
auto FilledDescriptionAt(const Item& item, const List& list, int64_t index, const char* what) -> decltype(*list[0]) {
  const auto* entry = DescriptionAt(item, list, index, what);
  if (entry == nullptr) throw ItemUpdateException(item.ItemDescType(), item.ItemId, index, std::string("empty ") + what);
  return *entry;
}

}  // namespace Shared::ArvMeta::Items

namespace Meta::Common::Yal {

using Shared::ArvMeta::Items::Item;
using Shared::ArvMeta::Items::ItemID;

class DummyClientItem final : public Item {
 public:
  DummyClientItem() = default;
  DummyClientItem(ItemID itemId, int16_t descId) : Item(itemId, descId) {}

  const Shared::CommonData::Yal::DummyItemDescription* dummyItemDescription = nullptr;

  uint8_t ItemDescType() const override;
  void OnUpdate(const Shared::CommonData::Yal::ItemsDescriptions& itemsDescriptions) override;
};

enum class RedDiamondStatus : uint8_t { Active = 0, Expired = 1 };

class RedDiamondClientItem final : public Item, public Shared::ArvMeta::Items::ICanBeActive {
 public:
  RedDiamondClientItem() = default;
  RedDiamondClientItem(ItemID itemId, int16_t descId, RedDiamondStatus status, std::optional<int32_t> expireTime)
      : Item(itemId, descId), Status(status), ExpireTime(expireTime) {}

  RedDiamondStatus Status = RedDiamondStatus::Active;
  std::optional<int32_t> ExpireTime;
  const Shared::CommonData::Yal::RedDiamond::RedDiamondItemDescription* redDiamondItemDescription = nullptr;

  bool IsActive() const override { return Status == RedDiamondStatus::Active; }
  uint8_t ItemDescType() const override;
  // Status, ExpireTime, then the item block.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void OnUpdate(const Shared::CommonData::Yal::ItemsDescriptions& itemsDescriptions) override;
};

}  // namespace Meta::Common::Yal
