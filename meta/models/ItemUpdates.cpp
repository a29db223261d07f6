/*
 * Builds item change records and passes them, drop results and item messages through the binary
 * serializer. A change comes from one of three container factories, which pair an update type with
 * an id and, for add and update, the item itself. Records with nested parts add them in a fixed
 * order and report failure if one of those fails. The protocol class registers the model names and
 * lists its members for a visitor.
 */
#include "meta/models/ItemUpdates.h"

#include "meta/models/MetaModelNames.h"
#include "serializer/extensions/IdTypesExtensions.h"

bool EnterPlayerEvent::Serialize(Serializer::IBinarySerializer&) { return true; }

namespace Shared::ArvMeta::Items {

using Serializer::Extensions::EnumTypesExtensions;
using Serializer::Extensions::IdTypesExtensions;

std::unique_ptr<ItemUpdateContainer> ItemUpdateContainer::Add(std::unique_ptr<Items::Item> item) {
  // The id is read before ownership moves on, since item is empty after the move. A null item
  // gives a container with a default ItemID.
  const ItemID id = item ? item->ItemId : ItemID();
  return std::make_unique<ItemUpdateContainer>(ItemUpdateType::Add, id, std::move(item));
}

std::unique_ptr<ItemUpdateContainer> ItemUpdateContainer::Update(std::unique_ptr<Items::Item> item) {
  const ItemID id = item ? item->ItemId : ItemID();
  return std::make_unique<ItemUpdateContainer>(ItemUpdateType::Update, id, std::move(item));
}

// A delete carries the id alone, so code that handles containers must allow a null Item.
std::unique_ptr<ItemUpdateContainer> ItemUpdateContainer::Delete(ItemID itemId) {
  return std::make_unique<ItemUpdateContainer>(ItemUpdateType::Delete, itemId, nullptr);
}

bool ItemUpdateContainer::Serialize(Serializer::IBinarySerializer& dst) {
  // With type and id ahead of the item, a delete is still identified although its item is null.
  EnumTypesExtensions::AddEnumByte(dst, mUpdateType);
  IdTypesExtensions::AddId(dst, ItemId);
  return dst.Add(Item);
}

bool ItemsUpdate::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(PartNum);
  dst.Add(MaxPartNum);
  return dst.Add(Items);
}

const std::vector<Serializer::TypeHandle>& DropModelTypes() {
  using namespace Shared::CommonData::Yal;
  // Built once, on the first call; later calls return a reference to the same list.
  static const std::vector<Serializer::TypeHandle> types = {
      Serializer::TypeHandle::Of<DropItems>(),           Serializer::TypeHandle::Of<DropItem>(),
      Serializer::TypeHandle::Of<DropItemWithGradeParams>(), Serializer::TypeHandle::Of<DropItemWithLevelParams>(),
      Serializer::TypeHandle::Of<DropContainerParams>(), Serializer::TypeHandle::Of<Offers::DropOfferParams>(),
      Serializer::TypeHandle::Of<LootTable>(),           Serializer::TypeHandle::Of<LootItem>(),
  };
  return types;
}

}  // namespace Shared::ArvMeta::Items

namespace Shared::ArvMeta {

using Serializer::Extensions::IdTypesExtensions;

std::string ItemIdWithCount::ToString() const {
  return "[ItemIdWithCount: ItemId=" + std::to_string(ItemId.mId) + ", Count=" + std::to_string(Count) + "]";
}

bool ItemIdWithCount::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, ItemId);
  dst.Add(Count);
  return true;
}

bool ItemReplacement::Serialize(Serializer::IBinarySerializer& dst) {
  bool ok = dst.Add(Item);
  ok = dst.Add(Replacement) && ok;
  return ok;
}

bool ItemsDropData::Serialize(Serializer::IBinarySerializer& dst) {
  bool ok = dst.Add(Items);
  // Each Add runs before ok is tested: with results false, true, true all three fields are still
  // added and false is returned.
  ok = dst.Add(ReplacedItems) && ok;
  ok = dst.Add(AdditionalDropItems) && ok;
  return ok;
}

}  // namespace Shared::ArvMeta

namespace MetaServer::Yal::Protocol {

bool ItemMessage::Serialize(Serializer::IBinarySerializer& dst) { return dst.Add(Item); }

bool ItemIdMessage::Serialize(Serializer::IBinarySerializer& dst) {
  Serializer::Extensions::IdTypesExtensions::AddId(dst, ItemId);
  return true;
}

}  // namespace MetaServer::Yal::Protocol

namespace MetaServer::Protocol {

// Registration happens during construction, so it has run before EnumerateMembers can be called on
// the object.
MetaProtocol::MetaProtocol() { Meta::Common::RegisterMetaModelNames(); }

void MetaProtocol::EnumerateMembers(NewProtocol::MemberVisitor& visitor) {
  // This method shows the visitor just the members named here, so a new member needs its own line.
  PROTOCOL_MEMBER(visitor, CloseConnection);
  PROTOCOL_MEMBER(visitor, OnEnterPlayer);
}

}  // namespace MetaServer::Protocol
