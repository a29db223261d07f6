#pragma once

// What changes the player's items: the multi-part item update push with its
// add, update and delete entries, the drop data that tells what a request or
// notice granted, the generic update list other pushes reuse, two small item
// messages, the declaration kinds that carry them, and the meta server's
// base protocol.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "meta/database/Drops.h"
#include "meta/models/Item.h"
#include "net/models/TickData.h"
#include "net/protocol/Protocol.h"
#include "serializer/extensions/EnumTypesExtensions.h"

// The server has entered the player (no fields).
class EnterPlayerEvent final : public Serializer::IDataStruct {
 public:
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

namespace Shared::ArvMeta::Items {

enum class ItemUpdateType : uint8_t { Add = 0, Update = 1, Delete = 2 };

class ItemUpdateContainer final : public Serializer::IDataStruct {
 public:
  ItemUpdateContainer() = default;
  ItemUpdateContainer(ItemUpdateType updateType, ItemID itemId, std::unique_ptr<Items::Item> item)
      : mUpdateType(updateType), ItemId(itemId), Item(std::move(item)) {}

  static std::unique_ptr<ItemUpdateContainer> Add(std::unique_ptr<Items::Item> item);
  static std::unique_ptr<ItemUpdateContainer> Update(std::unique_ptr<Items::Item> item);
  static std::unique_ptr<ItemUpdateContainer> Delete(ItemID itemId);

  ItemUpdateType UpdateType() const { return mUpdateType; }

 private:
  ItemUpdateType mUpdateType = ItemUpdateType::Add;

 public:
  ItemID ItemId;
  // Null for a deletion.
  std::unique_ptr<Items::Item> Item;

  // The update type, the item id, then the item behind its model index.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ItemsUpdate final : public Serializer::IDataStruct {
 public:
  ItemsUpdate() = default;
  ItemsUpdate(uint8_t partNum, uint8_t maxPartNum, std::vector<std::unique_ptr<ItemUpdateContainer>> items)
      : PartNum(partNum), MaxPartNum(maxPartNum), Items(std::move(items)) {}

  uint8_t PartNum = 0;
  // The number of the last part.
  uint8_t MaxPartNum = 0;
  std::vector<std::unique_ptr<ItemUpdateContainer>> Items;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::ArvMeta::Items

namespace Shared::ArvMeta {

using Items::ItemID;

struct ItemIdWithCount {
  ItemID ItemId;
  int32_t Count = 0;

  ItemIdWithCount() = default;
  ItemIdWithCount(ItemID itemId, int32_t count) : ItemId(itemId), Count(count) {}
  bool operator==(const ItemIdWithCount&) const = default;
  // "[ItemIdWithCount: ItemId={0}, Count={1}]"
  std::string ToString() const;
  bool Serialize(Serializer::IBinarySerializer& dst);
};

struct ItemReplacement {
  ItemIdWithCount Item;
  std::vector<ItemIdWithCount> Replacement;

  bool operator==(const ItemReplacement&) const = default;
  bool Serialize(Serializer::IBinarySerializer& dst);
};

class ItemsDropData final : public Serializer::IDataStruct {
 public:
  ItemsDropData() = default;
  ItemsDropData(std::vector<ItemIdWithCount> items, std::vector<ItemReplacement> replaced)
      : Items(std::move(items)), ReplacedItems(std::move(replaced)) {}
  ItemsDropData(std::vector<ItemIdWithCount> items, std::vector<ItemReplacement> replaced,
                std::unique_ptr<CommonData::Yal::GeneratedDropItems> additionalDropItems)
      : Items(std::move(items)), ReplacedItems(std::move(replaced)), AdditionalDropItems(std::move(additionalDropItems)) {}

  std::vector<ItemIdWithCount> Items;
  std::vector<ItemReplacement> ReplacedItems;
  // Absent when nothing extra was rolled.
  std::unique_ptr<CommonData::Yal::GeneratedDropItems> AdditionalDropItems;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Shared::ArvMeta

namespace Meta::Common::Yal::Updates {

enum class UpdateType : uint8_t { Add = 0, Update = 1, Delete = 2 };

// One entry of a generic update list: the value names itself by its own
// id, so a deletion carries the value too.
template <class T>
struct UpdateContainer {
  Updates::UpdateType UpdateType = Updates::UpdateType::Add;
  std::unique_ptr<T> Value;

  UpdateContainer() = default;
  UpdateContainer(Updates::UpdateType updateType, std::unique_ptr<T> value)
      : UpdateType(updateType), Value(std::move(value)) {}

  bool Serialize(Serializer::IBinarySerializer& dst) {
    Serializer::Extensions::EnumTypesExtensions::AddEnumByte(dst, UpdateType);
    return dst.Add(Value);
  }
};

template <class T>
class Updates : public Serializer::IDataStruct {
 public:
  Updates() = default;
  explicit Updates(std::vector<UpdateContainer<T>> list) : List(std::move(list)) {}

  std::vector<UpdateContainer<T>> List;

  bool Serialize(Serializer::IBinarySerializer& dst) override { return dst.Add(List); }
};

}  // namespace Meta::Common::Yal::Updates

namespace MetaServer::Yal::Protocol {

class ItemMessage final : public Serializer::IDataStruct {
 public:
  std::unique_ptr<Shared::ArvMeta::Items::Item> Item;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class ItemIdMessage final : public Serializer::IDataStruct {
 public:
  Shared::ArvMeta::Items::ItemID ItemId;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace MetaServer::Yal::Protocol

namespace Shared::ArvMeta::Items {

// The item update push (server to client).
class ItemsUpdateS2CMessageDecl final : public NewProtocol::MessageDecl<ItemsUpdate> {
 public:
  ItemsUpdateS2CMessageDecl() = default;
};

// A request whose answer carries drop data: ItemsDropData is a factory
// model of every protocol that holds one.
template <class TRequest, class TResponse>
class ItemWithCountRRDecl : public NewProtocol::RRDecl<TRequest, TResponse> {
 public:
  ItemWithCountRRDecl() : NewProtocol::RRDecl<TRequest, TResponse>(std::vector<Serializer::TypeHandle>{}) {}
  explicit ItemWithCountRRDecl(std::vector<Serializer::TypeHandle> types)
      : NewProtocol::RRDecl<TRequest, TResponse>(std::move(types)) {}

  void FillFactoryModels(NewProtocol::ModelTypeSet& types) override {
    NewProtocol::RRDecl<TRequest, TResponse>::FillFactoryModels(types);
    types.Add<Shared::ArvMeta::ItemsDropData>();
  }
};

// The 79 item and drop models an item message may carry, in their fixed
// order (two of them listed twice).
const std::vector<Serializer::TypeHandle>& ItemMessageModelTypes();

// A server-to-client message of one item.
class ItemS2CMessageDecl final : public NewProtocol::MessageDecl<MetaServer::Yal::Protocol::ItemMessage> {
 public:
  ItemS2CMessageDecl() = default;

  void FillFactoryModels(NewProtocol::ModelTypeSet& types) override {
    NewProtocol::MessageDecl<MetaServer::Yal::Protocol::ItemMessage>::FillFactoryModels(types);
    types.AddAll(ItemMessageModelTypes());
  }
};

// The eight drop models of the item database, in their fixed order.
const std::vector<Serializer::TypeHandle>& DropModelTypes();

// A server-to-client message that carries drops.
template <class TMessage>
class DropS2CMessageDecl final : public NewProtocol::MessageDecl<TMessage> {
 public:
  explicit DropS2CMessageDecl(std::vector<Serializer::TypeHandle> types = {})
      : NewProtocol::MessageDecl<TMessage>(std::move(types)) {}

  void FillFactoryModels(NewProtocol::ModelTypeSet& types) override {
    NewProtocol::MessageDecl<TMessage>::FillFactoryModels(types);
    types.AddAll(DropModelTypes());
  }
};

}  // namespace Shared::ArvMeta::Items

namespace MetaServer::Protocol {

// The base of the meta protocol's declaration set: the server closes the
// connection with a reason, or tells that it has entered the player.
class MetaProtocol : public NewProtocol::Protocol {
 public:
  MetaProtocol();

  NewProtocol::S2CMessageDecl<Shared::Protocol::CloseConnection> CloseConnection;
  NewProtocol::S2CMessageDecl<EnterPlayerEvent> OnEnterPlayer;

  void EnumerateMembers(NewProtocol::MemberVisitor& visitor) override;
};

}  // namespace MetaServer::Protocol
