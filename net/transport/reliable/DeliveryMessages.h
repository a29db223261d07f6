#pragma once

// What travels inside one datagram of the reliable layer: a model index and
// one of three bodies (a batch of acknowledgements, a whole payload, or one
// chunk of a larger payload), all as elements of one element buffer. The
// message objects are pooled and reference-counted; they belong to the
// logic thread of their connection, only their counts and pools are
// thread-safe.

#include <cstdint>
#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "core/buffer/MemoryBuffer.h"
#include "core/buffer/MemoryBufferHolders.h"
#include "core/bytes/ByteArraySegment.h"
#include "core/pools/MultiRefCollectable.h"
#include "log/ILogger.h"
#include "net/transport/reliable/DeliveryId.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Transport::Protocols::Reliable::Delivery {

using Shared::IMultiRefByteArray;
using Shared::Buffer::IMemoryBuffer;
using Shared::Buffer::IMemoryBufferHolder;

// One chunk of one delivery; a whole delivery is chunk 0.
struct DeliveryInfo {
  DeliveryId mId{};
  uint8_t mChunkId = 0;

  constexpr DeliveryInfo() = default;
  constexpr DeliveryInfo(DeliveryId messageId, uint8_t chunkId) : mId(messageId), mChunkId(chunkId) {}

  constexpr DeliveryId Id() const { return mId; }
  constexpr uint8_t ChunkId() const { return mChunkId; }

  constexpr bool operator==(const DeliveryInfo&) const = default;
  int32_t GetHashCode() const { return (static_cast<int32_t>(mId.mId) << 8) | mChunkId; }
  // "id:chunk".
  std::string ToString() const { return mId.ToString() + ":" + std::to_string(mChunkId); }
  constexpr int32_t CompareTo(const DeliveryInfo& other) const {
    const int32_t byId = mId.CompareTo(other.mId);
    if (byId != 0) return byId;
    return mChunkId == other.mChunkId ? 0 : (mChunkId < other.mChunkId ? -1 : 1);
  }

  bool Serialize(Serializer::IBinarySerializer& serializer) {
    mId.Serialize(serializer);
    serializer.Add(mChunkId);
    return true;
  }
};

// Any message of the layer. WriteTo appends the body (not the model index)
// at the back of the buffer; ReadFrom pops the body from the front and is
// false as soon as an element is missing or of another kind.
class DeliveryInfoMessage;
class IUserMessage;
class UserSingleMessage;
class UserMultiMessage;
class IMessage : public virtual Shared::IMultiRef {
 public:
  virtual void WriteTo(IMemoryBuffer& dst) = 0;
  virtual bool ReadFrom(IMemoryBuffer& dst) = 0;
  // The message as its kind, null when it is another: one call per
  // datagram instead of a cast through the virtual bases.
  virtual DeliveryInfoMessage* AsAcknowledgements() { return nullptr; }
  virtual IUserMessage* AsUser() { return nullptr; }
};

// A message that carries user bytes.
class IUserMessage : public virtual IMessage {
 public:
  virtual DeliveryId Id() const = 0;
  virtual Delivery::DeliveryInfo DeliveryInfo() const = 0;
  virtual int16_t ResponseProcessTime() const = 0;
  // No reference is added.
  virtual IMultiRefByteArray* Data() const = 0;
  IUserMessage* AsUser() override { return this; }
  virtual UserSingleMessage* AsSingle() { return nullptr; }
  virtual UserMultiMessage* AsMulti() { return nullptr; }
};

template <class TSelf>
class UserMessage : public Shared::Pooling::MultiRefCollectable<TSelf>, public virtual IUserMessage {
 public:
  // Stores both without adding a reference: the caller hands its reference
  // of `data` over.
  void Init(DeliveryId id, IMultiRefByteArray* data) {
    mId = id;
    mData = data;
  }
  // Releases the held data, if any.
  virtual void DeInit() {
    if (IMultiRefByteArray* data = mData) {
      mData = nullptr;
      data->Release();
    }
  }

  DeliveryId Id() const override { return mId; }
  int16_t ResponseProcessTime() const override { return mResponseProcessTime; }
  void SetResponseProcessTime(int16_t value) { mResponseProcessTime = value; }
  IMultiRefByteArray* Data() const override { return mData; }

  // The id as UInt16, then the data as a counted array element holding a
  // reference of its own.
  void WriteTo(IMemoryBuffer& dst) override {
    dst.PushUInt16(mId.mId, false);
    if (mData != nullptr) mData->AddRef();
    dst.PushAbstractArray(mData, false);
  }
  bool ReadFrom(IMemoryBuffer& dst) override {
    uint16_t id = 0;
    if (!dst.PopFirst().AsUInt16(id)) return false;
    mId = DeliveryId(id);
    DeInit();
    IMultiRefByteArray* data = nullptr;
    if (!dst.PopFirst().AsAbstractArray(data)) return false;
    mData = data;
    return true;
  }

 protected:
  void OnCollected() override { DeInit(); }
  void OnRestored() override {}

  DeliveryId mId{};
  IMultiRefByteArray* mData = nullptr;
  // Kept in memory only, never written.
  int16_t mResponseProcessTime = 0;
};

// A delivery that fits in one datagram.
class UserSingleMessage final : public UserMessage<UserSingleMessage> {
 public:
  bool Init(DeliveryId id, IMultiRefByteArray* data) {
    UserMessage::Init(id, data);
    return true;
  }
  Delivery::DeliveryInfo DeliveryInfo() const override { return Delivery::DeliveryInfo(mId, 0); }
  UserSingleMessage* AsSingle() override { return this; }
};

// One chunk of a delivery split over several datagrams.
class UserMultiMessage final : public UserMessage<UserMultiMessage> {
 public:
  bool Init(DeliveryId id, IMultiRefByteArray* data, uint8_t partId, uint8_t partsNumber) {
    UserMessage::Init(id, data);
    mPartId = partId;
    mPartsNumber = partsNumber;
    return true;
  }
  Delivery::DeliveryInfo DeliveryInfo() const override { return Delivery::DeliveryInfo(mId, mPartId); }
  uint8_t PartId() const { return mPartId; }
  uint8_t PartsNumber() const { return mPartsNumber; }
  UserMultiMessage* AsMulti() override { return this; }

  void WriteTo(IMemoryBuffer& dst) override {
    dst.PushByte(mPartId, false);
    dst.PushByte(mPartsNumber, false);
    UserMessage::WriteTo(dst);
  }
  bool ReadFrom(IMemoryBuffer& dst) override {
    if (!dst.PopFirst().AsByte(mPartId)) return false;
    if (!dst.PopFirst().AsByte(mPartsNumber)) return false;
    return UserMessage::ReadFrom(dst);
  }

 private:
  uint8_t mPartId = 0;
  uint8_t mPartsNumber = 0;
};

// A batch of acknowledgements.
class DeliveryInfoMessage final : public Shared::Pooling::MultiRefCollectable<DeliveryInfoMessage>,
                                  public virtual IMessage {
 public:
  void Append(Delivery::DeliveryInfo info) { mConfirmedDeliveries.push_back(info); }
  const std::vector<Delivery::DeliveryInfo>& ConfirmedDeliveries() const { return mConfirmedDeliveries; }
  DeliveryInfoMessage* AsAcknowledgements() override { return this; }

  // The count reduced to 16 bits, then that many entries.
  void WriteTo(IMemoryBuffer& dst) override;
  bool ReadFrom(IMemoryBuffer& dst) override;

 protected:
  void OnCollected() override { mConfirmedDeliveries.clear(); }
  void OnRestored() override {}

 private:
  std::vector<Delivery::DeliveryInfo> mConfirmedDeliveries;
};

// The model index table of the layer (0 acknowledgements, 1 whole payload,
// 2 chunk). Messages come from pools, so this is a table of its own rather
// than a serializer model factory, whose models are plain owned objects.
class IMessageFactory {
 public:
  virtual ~IMessageFactory() = default;
  virtual bool SerializeModelIndex() const = 0;
  // -1 for a type that has no index.
  virtual int16_t GetIndexForModel(std::type_index type) const = 0;
  // A message from its pool with one reference, or null for another index.
  virtual IMessage* CreateDataStruct(int32_t index) = 0;
};

// Messages to element buffers and back.
class MessageSerializer {
 public:
  MessageSerializer(IMessageFactory* factory, Shared::ILevelLogger* logger) : mFactory(factory), mLog(logger) {}

  // A new buffer of the process-wide pool holding the model index and the
  // body; the caller owns it. Null for a message of no index.
  IMemoryBufferHolder* Serialize(IMessage& message);
  // The message decoded from the buffer (with one reference), or null.
  IMessage* Deserialize(IMemoryBuffer& buffer);

 private:
  IMessageFactory* mFactory;
  Shared::ILevelLogger* mLog;
};

}  // namespace Transport::Protocols::Reliable::Delivery

template <>
struct std::hash<Transport::Protocols::Reliable::Delivery::DeliveryInfo> {
  size_t operator()(const Transport::Protocols::Reliable::Delivery::DeliveryInfo& info) const noexcept {
    return static_cast<size_t>(static_cast<uint32_t>(info.GetHashCode()));
  }
};
