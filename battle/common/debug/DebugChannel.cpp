/*
 * Carries debug messages from the sender's calls to a serialized blueprint and back. Messages
 * gather per role until a flush moves them into one handler, which a pooled blueprint then owns
 * and the send callback receives. On reading, the type number in the stream selects the
 * constructor that rebuilds the handler. The order of the Add calls is the stream format of each
 * message, shared by both directions.
 */
#include "battle/common/debug/DebugChannel.h"

#include "battle/common/debug/IDashboard.h"
#include "core/pools/ObjectPool.h"
#include "log/Log.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/IdTypesExtensions.h"

namespace XDebug {

using Serializer::Extensions::IdTypesExtensions;

bool InstantiateTemplateMessage::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(GUID);
  dst.Add(Path);
  dst.Add(Position);
  dst.Add(Duration);
  return true;
}

bool DestroyInstance::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(GUID);
  return true;
}

bool SetTextMessage::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(ID);
  dst.Add(TextPath);
  dst.Add(Text);
  return true;
}

bool SetEntityProperty::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, ID);
  dst.Add(Property);
  dst.Add(Value);
  return true;
}

// The invalid id is written like any other id, so the "every entity" meaning survives the stream.
bool RemoveEntityProperty::Serialize(Serializer::IBinarySerializer& dst) {
  IdTypesExtensions::AddId(dst, ID);
  dst.Add(Property);
  return true;
}

}  // namespace XDebug

namespace Shared::Battle::Common {

// Created on the first call and shared by all callers; the language makes that first
// initialisation thread-safe.
VoidEventHistoryCollector& VoidEventHistoryCollector::Instance() {
  static VoidEventHistoryCollector instance;
  return instance;
}

std::unique_ptr<IDebugDataHandler> GUIDebugDataHandler::Constructor::Construct(
    Serializer::IBinarySerializer& serializer) const {
  return std::make_unique<GUIDebugDataHandler>(serializer);
}

bool GUIDebugDataHandler::Serialize(Serializer::IBinarySerializer& dst) {
  if (dst.isReader()) {
    // The reader hands out sole ownership, while mData holds shared records, so each one is
    // converted. The old content is replaced by what was read even when Add reports a failure.
    std::vector<std::unique_ptr<Serializer::IDataStruct>> read;
    const bool ok = dst.Add(read);
    mData.clear();
    mData.reserve(read.size());
    for (auto& m : read) mData.emplace_back(std::move(m));
    return ok;
  }
  // The count and the elements are written by hand, because the array call takes unique_ptr
  // elements and these records are shared. The result must stay in the layout that the reading
  // branch expects.
  if (!dst.WriteCollectionCount(int32_t(mData.size()))) return false;
  for (const auto& m : mData) {
    // The shared record is lent to the writer, which only reads it.
    struct Lent {
      std::unique_ptr<Serializer::IDataStruct> ptr;
      // Without the release, the unique_ptr would delete a record that shared pointers still own.
      // Doing it in the destructor covers the early return below as well.
      ~Lent() { (void)ptr.release(); }
    } lent{std::unique_ptr<Serializer::IDataStruct>(m.get())};
    if (!dst.Add(lent.ptr)) return false;
  }
  return true;
}

// The table is built once, on first use. It is filled by emplace because an initializer list would
// have to copy the unique_ptr values. A new payload type needs an entry here to be readable.
const std::map<DebugBlueprintType, std::unique_ptr<AbstractDebugUniversalBlueprintConstructor>>&
DebugUniversalBlueprint::Constructors() {
  static const auto table = [] {
    std::map<DebugBlueprintType, std::unique_ptr<AbstractDebugUniversalBlueprintConstructor>> t;
    t.emplace(DebugBlueprintType::GUI, std::make_unique<GUIDebugDataHandler::Constructor>());
    return t;
  }();
  return table;
}

DebugUniversalBlueprint* DebugUniversalBlueprint::Construct(std::unique_ptr<IDebugDataHandler> handler) {
  DebugUniversalBlueprint* msg = Shared::ObjectPool<DebugUniversalBlueprint>::Allocate();
  // The type has to be taken before the move, which leaves handler null. With a null handler the
  // blueprint keeps the type it came with and has no payload.
  if (handler != nullptr) msg->mType = handler->Type();
  msg->mHandler = std::move(handler);
  return msg;
}

bool DebugUniversalBlueprint::Serialize(Serializer::IBinarySerializer& saver) {
  BlueprintMessage::Serialize(saver);
  int32_t type = int32_t(mType);
  saver.Add(type);
  if (saver.isReader()) {
    mType = DebugBlueprintType(type);
    // Dropped before the lookup, so an unknown type leaves no payload instead of the previous one.
    mHandler.reset();
    const auto& table = Constructors();
    const auto it = table.find(mType);
    if (it == table.end()) {
      Shared::Log::e("Cant find type constructor for type {0}", type);
      return true;
    }
    mHandler = it->second->Construct(saver);
    return true;
  }
  // A blueprint without a handler writes only the base part and the type, and that counts as
  // success.
  return mHandler == nullptr || mHandler->Serialize(saver);
}

// Clears what this class adds, so that a reused blueprint starts with no payload and the initial
// type. Pointers got from SafeHandler end here.
void DebugUniversalBlueprint::Collect() {
  mHandler.reset();
  mType = DebugBlueprintType::UnitSpawned;
  BlueprintMessage::Collect();
}

void Sender::InstantiateTemplate(PlayerRole role, std::string id, std::string path, Geom3d::Vector3 pos,
                                 float duration) {
  SendMessage(role, std::make_shared<XDebug::InstantiateTemplateMessage>(std::move(id), std::move(path), pos, duration));
}
void Sender::DestroyInstance(PlayerRole role, std::string id) {
  SendMessage(role, std::make_shared<XDebug::DestroyInstance>(std::move(id)));
}
void Sender::SetText(PlayerRole role, std::string id, std::string labelPath, std::string text) {
  SendMessage(role, std::make_shared<XDebug::SetTextMessage>(std::move(id), std::move(labelPath), std::move(text)));
}
void Sender::SetEntityProperty(PlayerRole role, EntityId entityID, std::string property, std::string value) {
  SendMessage(role, std::make_shared<XDebug::SetEntityProperty>(entityID, std::move(property), std::move(value)));
}
void Sender::RemoveEntityProperty(PlayerRole role, EntityId entityID, std::string property) {
  SendMessage(role, std::make_shared<XDebug::RemoveEntityProperty>(entityID, std::move(property)));
}
void Sender::RemoveAllEntitiesProperty(PlayerRole role, std::string property) {
  RemoveEntityProperty(role, EntityId::Invalid, std::move(property));
}

// A role's first message appends its entry, later ones join it: messages for roles A, B, A leave A
// with two and B with one, in that order.
void GUIDebugSendMessageConsumer::ProcessMessage(PlayerRole role, DebugRecord message) {
  for (auto& [r, list] : mPending) {
    if (r == role) {
      list.push_back(std::move(message));
      return;
    }
  }
  mPending.emplace_back(role, std::vector<DebugRecord>{std::move(message)});
}

void GUIDebugSendMessageConsumer::Send(PlayerRole role, std::vector<DebugRecord>& list) {
  // No blueprint goes out for a role that has nothing to say.
  if (list.empty()) return;
  auto handler = std::make_unique<GUIDebugDataHandler>(std::move(list));
  list.clear();
  // With no callback the messages are dropped together with the handler, and no blueprint is taken
  // from the pool.
  if (mSend) {
    mSend(role, DebugUniversalBlueprint::Construct(std::move(handler)));
  }
}

void GUIDebugSendMessageConsumer::Flush(PlayerRole role) {
  for (auto it = mPending.begin(); it != mPending.end(); ++it) {
    if (it->first == role) {
      // The entry leaves mPending before Send runs, so a callback that queues another message for
      // this role starts a new entry and cannot disturb the list being sent. The erase invalidates
      // the iterator, hence the return right after.
      std::vector<DebugRecord> list = std::move(it->second);
      mPending.erase(it);
      Send(role, list);
      return;
    }
  }
}

void GUIDebugSendMessageConsumer::FlushAll() {
  // Detached first for the same reason: messages queued by the callback during the loop wait for
  // the next flush.
  auto pending = std::move(mPending);
  mPending.clear();
  for (auto& [role, list] : pending) Send(role, list);
}

}  // namespace Shared::Battle::Common
