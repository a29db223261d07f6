/*
 * Gives items their identity record, their text form and their link to the item database. An item
 * knows its description only by DescId until OnUpdate looks it up and keeps a non-owning pointer,
 * so the description object must outlive that use. The two kinds defined here run the base update
 * first and then narrow the pointer to their own class.
 */
#include "meta/models/Item.h"

#include "core/TypeName.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/items/CurrencyDescriptions.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/extensions/NullableTypesExtensions.h"

namespace Shared::ArvMeta::Items {

using Serializer::Extensions::IdTypesExtensions;
using Shared::CommonData::ItemType;

// Kind 7, id 42, value 300 and "no description" give "Item kind 7, id 42: no description 300".
ItemUpdateException::ItemUpdateException(uint8_t kind, ItemID itemId, int64_t value, const std::string& what)
    : std::runtime_error("Item kind " + std::to_string(kind) + ", id " + std::to_string(itemId.mId) + ": " + what +
                         " " + std::to_string(value)),
      mKind(kind),
      mItemId(itemId),
      mValue(value) {}

std::string Item::ToString() const {
  return "Type: '" + Shared::TypeNameOfObject(*this) + "', ID: " + std::to_string(ItemId.mId) +
         ", DescId: " + std::to_string(DescId);
}

bool Item::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, ItemId);
  dst.Add(DescId);
  return true;
}

void Item::Fail(int64_t value, const std::string& what) const {
  throw ItemUpdateException(ItemDescType(), ItemId, value, what);
}

const ItemBaseDescription& Item::FindDescription(const ItemsDescriptions& itemsDescriptions) const {
  const ItemBaseDescription* found = nullptr;
  // A missing key and a stored null fail alike. Fail never returns, so the dereference below has a
  // non-null pointer.
  if (!itemsDescriptions.Items.TryGetValue(DescId, found) || found == nullptr) Fail(DescId, "no description");
  return *found;
}

void Item::OnUpdate(const ItemsDescriptions& itemsDescriptions) {
  const ItemBaseDescription& description = FindDescription(itemsDescriptions);
  itemDescription = &description;
  // The flags follow the virtual kind, not the description's class, and are computed afresh on
  // each successful update.
  const uint8_t kind = ItemDescType();
  isEquipment = kind == ItemType::WeaponId || kind == ItemType::EquipmentId;
  isEvent = kind == ItemType::CoopGameEventId || kind == ItemType::QuestGameEventId ||
            kind == ItemType::StoreGameEventId || kind == ItemType::QuestsListId;
}

}  // namespace Shared::ArvMeta::Items

namespace Meta::Common::Yal {

using Shared::CommonData::ItemType;

uint8_t DummyClientItem::ItemDescType() const { return ItemType::DummyId; }

void DummyClientItem::OnUpdate(const Shared::CommonData::Yal::ItemsDescriptions& itemsDescriptions) {
  Item::OnUpdate(itemsDescriptions);
  // A description of another class gives null here rather than an exception, so readers of this
  // pointer must check it.
  dummyItemDescription = dynamic_cast<const Shared::CommonData::Yal::DummyItemDescription*>(itemDescription);
}

uint8_t RedDiamondClientItem::ItemDescType() const { return ItemType::RedDiamondId; }

bool RedDiamondClientItem::Serialize(Serializer::IBinarySerializer& dst) {
  Serializer::Extensions::EnumTypesExtensions::AddEnumByte(dst, Status);
  Serializer::Extensions::NullableTypesExtensions::AddNullable(dst, ExpireTime);
  return Item::Serialize(dst);
}

void RedDiamondClientItem::OnUpdate(const Shared::CommonData::Yal::ItemsDescriptions& itemsDescriptions) {
  // Has to come first, since it sets the itemDescription that the cast reads; if it throws, the
  // old typed pointer stays.
  Item::OnUpdate(itemsDescriptions);
  redDiamondItemDescription = dynamic_cast<const Shared::CommonData::Yal::RedDiamond::RedDiamondItemDescription*>(itemDescription);
}

}  // namespace Meta::Common::Yal
