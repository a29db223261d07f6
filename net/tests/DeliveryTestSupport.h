#pragma once

// Helpers of the delivery tests: byte forms, payloads, the resend policy of
// the reliable protocol over an injected clock, and a pair of delivery
// managers joined by two lossy in-memory links.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/PooledByteSegments.h"
#include "core/time/Stopwatch.h"
#include "log/Log.h"
#include "net/transport/reliable/DeliveryManager.h"
#include "net/transport/reliable/SortedDeliveryManager.h"
#include "testing/LossyDatagramLink.h"
#include "testing/net/ResendPolicy.h"

namespace DeliveryTests {

using namespace Transport;
using namespace Transport::Protocols::Reliable::Delivery;
using Shared::DateTime;
using Shared::IMultiRefByteArray;
using Shared::SystemTimeSpan;

inline std::vector<uint8_t> BytesOf(const Shared::IByteArray* array) {
  if (array == nullptr || !array->IsValid()) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(array->Count()));
  if (!bytes.empty()) array->CopyTo(bytes, 0, 0, array->Count());
  return bytes;
}

// `count` bytes counting up from `seed`, in pooled counted bytes.
inline IMultiRefByteArray* Payload(int32_t count, uint8_t seed = 0) {
  auto* bytes = Shared::CollectableByteArraySegmentWrapper::Construct(count);
  for (int32_t i = 0; i < count; ++i) (*bytes->Array())[static_cast<size_t>(bytes->Offset() + i)] = uint8_t(seed + i);
  return bytes;
}

inline std::vector<uint8_t> PayloadBytes(int32_t count, uint8_t seed = 0) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) bytes[static_cast<size_t>(i)] = uint8_t(seed + i);
  return bytes;
}

inline IMultiRefByteArray* CountedCopy(const std::vector<uint8_t>& bytes) {
  return Shared::CollectableByteArraySegmentWrapper::CopyOf(Shared::ByteArraySegment::OfConst(bytes));
}

// The byte form of an element buffer filled by `fill`.
template <class F>
std::vector<uint8_t> BufferBytes(F&& fill) {
  Shared::Buffer::MemoryBuffer buffer;
  fill(buffer);
  return *Shared::Buffer::Ext_IMemoryBuffer::ToArray(buffer);
}

using Testing::Net::ResendPolicy;

// A manager only to reach its pools and serializer.
struct Codec {
  Codec() : mManager(486, &Shared::Log::StaticLogger(), nullptr), mFactory(&mManager), mSerializer(&mFactory, &Shared::Log::StaticLogger()) {}
  DeliveryManager mManager;
  DeliveryManager::MessageFactory mFactory;
  MessageSerializer mSerializer;

  std::vector<uint8_t> Encode(IMessage& message) {
    IMemoryBufferHolder* holder = mSerializer.Serialize(message);
    std::vector<uint8_t> bytes = BytesOf(holder);
    holder->Release();
    return bytes;
  }
  // The decoded message, or null.
  IMessage* Decode(const std::vector<uint8_t>& bytes) {
    IMultiRefByteArray* counted = CountedCopy(bytes);
    Shared::Buffer::IMemoryBufferHolder* holder = nullptr;
    const bool decoded = Shared::Buffer::MemoryBufferPoolExt::AllocateAndDeserialize(
        Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance(), static_cast<Shared::IByteArray*>(counted), holder);
    counted->Release();
    if (!decoded) return nullptr;
    IMessage* message = mSerializer.Deserialize(*holder->ShowBufferUnsafe());
    holder->Release();
    return message;
  }
  // Datagrams as the peer's manager would send them, with a message id.
  Message Single(uint32_t messageId, uint16_t id, const std::vector<uint8_t>& data) {
    auto* m = dynamic_cast<UserSingleMessage*>(mFactory.CreateDataStruct(1));
    m->Init(DeliveryId(id), CountedCopy(data));
    return Wrap(messageId, *m);
  }
  Message Multi(uint32_t messageId, uint16_t id, uint8_t part, uint8_t parts, const std::vector<uint8_t>& data) {
    auto* m = dynamic_cast<UserMultiMessage*>(mFactory.CreateDataStruct(2));
    m->Init(DeliveryId(id), CountedCopy(data), part, parts);
    return Wrap(messageId, *m);
  }
  Message Acks(uint32_t messageId, const std::vector<DeliveryInfo>& infos) {
    auto* m = dynamic_cast<DeliveryInfoMessage*>(mFactory.CreateDataStruct(0));
    for (const DeliveryInfo& info : infos) m->Append(info);
    return Wrap(messageId, *m);
  }
  static Message Raw(uint32_t messageId, const std::vector<uint8_t>& bytes) {
    return Message{MessageId{messageId}, CountedCopy(bytes)};
  }

 private:
  Message Wrap(uint32_t messageId, IMessage& m) {
    Message message = Raw(messageId, Encode(m));
    m.Release();
    return message;
  }
};

// One end of a pair: a delivery manager behind the sorter, the payloads it
// passed on and the events it raised.
struct End {
  End(int32_t limit, const DeliveryLimits& limits)
      : mManager(limit, &Shared::Log::StaticLogger(), nullptr, limits), mSorted(&mManager, limits) {
    mSorted.Received().Add([this](DeliveryId id, IMultiRefByteArray* data, int16_t) {
      mReceivedIds.push_back(id.mId);
      mReceived.push_back(BytesOf(data));
      data->Release();
    });
    mSorted.Delivered().Add([this](DeliveryId id) { mDelivered.push_back(id.mId); });
    mSorted.FailedToDeliver().Add([this](DeliveryId id) { mFailed.push_back(id.mId); });
    mSorted.FailedToSort().Add([this] { ++mFailedToSort; });
    mSorted.LimitExceeded().Add([this](const std::string& text) { mLimits.push_back(text); });
  }

  DeliveryManager mManager;
  SortedDeliveryManager mSorted;
  ResendPolicy mPolicy;
  uint16_t mLastId = 0;
  std::vector<uint16_t> mReceivedIds;
  std::vector<std::vector<uint8_t>> mReceived;
  std::vector<uint16_t> mDelivered;
  std::vector<uint16_t> mFailed;
  int32_t mFailedToSort = 0;
  std::vector<std::string> mLimits;
  bool mBroken = false;
};

// Two ends over two lossy links and one manual clock.
class Pair {
 public:
  Pair(int32_t limit, const Testing::LossyDatagramLink::Settings& aToB,
       const Testing::LossyDatagramLink::Settings& bToA, const DeliveryLimits& limits = DeliveryLimits())
      : mA(limit, limits), mB(limit, limits), mAToB(aToB), mBToA(bToA) {}

  SendResult Send(End& from, IMultiRefByteArray* data) {
    from.mLastId = DeliveryId(from.mLastId).Next().mId;
    return from.mSorted.ScheduleDelivery(DeliveryId(from.mLastId), data, 0);
  }

  // One tick of both ends `stepMs` after the previous one: each end takes
  // what arrived, then sends what is due.
  void Step(int32_t stepMs) {
    mClock.AdvanceMilliseconds(stepMs);
    Deliver(mAToB, mB);
    Deliver(mBToA, mA);
    mAToB.Send(mA.mSorted.ProcessOutgoing(mA.mPolicy, mClock.Now()));
    mBToA.Send(mB.mSorted.ProcessOutgoing(mB.mPolicy, mClock.Now()));
  }

  End mA;
  End mB;
  Testing::LossyDatagramLink mAToB;
  Testing::LossyDatagramLink mBToA;
  Shared::ManualTickSource mClock;

 private:
  static void Deliver(Testing::LossyDatagramLink& link, End& to) {
    Message message;
    while (link.TryReceive(message)) {
      if (to.mBroken) {
        message.Release();
        continue;
      }
      if (!to.mSorted.ProcessIncoming(message)) to.mBroken = true;
    }
  }
};

}  // namespace DeliveryTests
