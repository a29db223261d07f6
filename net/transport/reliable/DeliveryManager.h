#pragma once

// The per-connection engine of the reliable layer: it cuts outgoing payloads
// into at most 255 chunks, sends and resends every chunk until the peer
// confirms it, confirms what it receives in batches, drops duplicate
// datagrams and joins chunks into whole payloads. Whole payloads leave in
// the order their last chunk arrived (the sorted manager restores the
// sending order). Everything runs on the logic thread of one connection;
// only the event subscriptions, the pools and the reference counts are
// thread-safe.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Event.h"
#include "core/collections/Contracts.h"
#include "core/collections/CycleQueue.h"
#include "core/collections/HashDictionary.h"
#include "core/collections/PriorityQueue.h"
#include "core/pools/MultiRefCollectable.h"
#include "core/time/DateTime.h"
#include "log/ILogger.h"
#include "net/transport/Abstractions.h"
#include "net/transport/Message.h"
#include "net/transport/reliable/DeliveryMessages.h"
#include "net/transport/reliable/ReliableInfo.h"
#include "net/transport/reliable/ResendPolicy.h"

namespace Transport::Protocols::Reliable::Delivery {

using Abstractions::IDeliveryControllerSink;
using Abstractions::IMessages;
using Shared::DateTime;
using Shared::SystemTimeSpan;

// What a peer may make the receiving side hold. Honest traffic stays far
// below the defaults; past them the connection fails with a clear reason.
struct DeliveryLimits {
  // Chunked deliveries begun and not complete, and the bytes of their chunks.
  int32_t MaxUnfinishedDeliveries = ReliableInfo::TransportMessageQueueCapacity;
  int64_t MaxUnfinishedBytes = int64_t(64) << 20;
  // Whole payloads held behind a gap until the missing ones arrive. Ids
  // compare on their circle only within half its range, so more could not
  // be put in order anyway.
  int32_t MaxOutOfOrderPayloads = DeliveryId::mHalfRange;
  int64_t MaxOutOfOrderBytes = int64_t(64) << 20;
  // Not a limit but the connection's own resend timing, carried along with
  // the limits from the transport to each connection.
  ResendSettings Resend;
};

class IDeliveryTask {
 public:
  virtual ~IDeliveryTask() = default;
  virtual Delivery::DeliveryInfo Id() const = 0;
  // When the chunk was first scheduled.
  virtual DateTime ScheduleTime() const = 0;
  // Sends so far.
  virtual int32_t DeliveryAttempts() const = 0;
};

// The resend policy: true with the delay before the next send of the chunk,
// false to give it up.
class IDeliveryAttemptScheduler {
 public:
  virtual ~IDeliveryAttemptScheduler() = default;
  virtual bool Reschedule(const IDeliveryTask& task, DateTime now, SystemTimeSpan& retryDeltaTime) = 0;
  // A chunk sent once was confirmed this long after its send (measured up
  // to the next outgoing pass, before any chunk of that pass is due).
  virtual void RoundTripMeasured(SystemTimeSpan roundTrip) { (void)roundTrip; }
};

class IDeliveryManager {
 public:
  using ReceivedEvent = Shared::Event<DeliveryId, IMultiRefByteArray*, int16_t>;
  using IdEvent = Shared::Event<DeliveryId>;
  using LimitEvent = Shared::Event<const std::string&>;

  virtual ~IDeliveryManager() = default;
  // A whole payload: the subscriber receives one reference of the data and
  // releases it.
  virtual ReceivedEvent& Received() = 0;
  virtual IdEvent& FailedToDeliver() = 0;
  virtual IdEvent& Delivered() = 0;
  // The peer made this side hold more than its limits allow; the text says
  // which. ProcessIncoming then answers false.
  virtual LimitEvent& LimitExceeded() = 0;
  virtual int32_t DeliveryMaxByteSize() const = 0;
  // Takes over the caller's reference of `data` (when there is one).
  virtual SendResult ScheduleDelivery(DeliveryId id, IMultiRefByteArray* data, int16_t responseProcessTime) = 0;
  // Takes over the message; false when the connection cannot go on.
  virtual bool ProcessIncoming(Message message) = 0;
  // Whether the datagram would be taken as new: it decodes to a message and
  // its id was not received before. Nothing changes; the message stays the
  // caller's.
  virtual bool IsAcceptable(const Message& message) = 0;
  // The datagrams to send now; the caller owns the batch.
  virtual IMessages* ProcessOutgoing(IDeliveryAttemptScheduler& scheduler, DateTime now) = 0;
  // Drops every queued, in-flight and half-joined message.
  virtual void Clear() = 0;
};

// Recognises repeated datagrams by their 32-bit message id over a window of
// 1024 ids: from the oldest id not received yet to the newest received.
class Deduplicator {
 public:
  enum class Result : int32_t { New = 0, Duplicate = 1, Overflow = 2 };
  static constexpr int32_t Capacity = 1024;

  Deduplicator() : mQueue(Capacity, false) {}

  Result Received(uint32_t id);
  // What Received would answer, without changing anything.
  Result Check(uint32_t id) const;
  void Trim();

  uint32_t From() const { return mFrom; }
  uint32_t Till() const { return mTill; }
  int32_t Count() const { return mQueue.Count(); }

 private:
  Shared::CycleQueue<bool> mQueue;
  uint32_t mFrom = 1;
  uint32_t mTill = 0;
};

// Hash of a chunk's place that spreads whole deliveries (chunk 0) over the
// low bits the dictionaries index by.
struct DeliveryInfoHasher {
  size_t operator()(const Delivery::DeliveryInfo& info) const noexcept {
    return static_cast<size_t>(info.mId.mId) + static_cast<size_t>(info.mChunkId) * 65537u;
  }
};

// The resend engine: every scheduled chunk is sent when due and rescheduled
// by the policy until it is confirmed or given up.
class DeliveryDispatcher {
 public:
  enum class ScheduleResult : int32_t { Ok = 0, BufferOverflow = 1, IdIsNotUnique = 2 };
  using IdCallback = std::function<void(DeliveryId)>;

  class DeliveryTask final : public IDeliveryTask, public Shared::IReleasable {
   public:
    Delivery::DeliveryInfo Id() const override { return mId; }
    DateTime ScheduleTime() const override { return mScheduleTime; }
    int32_t DeliveryAttempts() const override { return mDeliveryAttempts; }
    // Releases the parcel.
    void Release() override { mParcel.Release(); }
    // The parcel with one more reference of its bytes.
    Message AcquireMessage() const { return mParcel.Acquire(); }
    // "DeliverTask[Id={0}, Attempts={1}, Parcel='{2}'".
    std::string ToString() const;

    Delivery::DeliveryInfo mId{};
    DateTime mScheduleTime{};
    Message mParcel{};
    int32_t mDeliveryAttempts = 0;
    // When it was last sent.
    int64_t mLastSendTicks = 0;
  };

  DeliveryDispatcher(int32_t capacity, IdCallback onDelivered, IdCallback onFailedToDeliver,
                     IDeliveryControllerSink* deliveryController);
  DeliveryDispatcher(const DeliveryDispatcher&) = delete;
  DeliveryDispatcher& operator=(const DeliveryDispatcher&) = delete;
  ~DeliveryDispatcher();

  // Takes over the parcel's reference in every case.
  ScheduleResult ScheduleDeliver(Delivery::DeliveryInfo id, IMultiRefByteArray* parcel, DateTime now);
  // Puts every chunk due at `now` into `dst` (one reference each).
  void TryToDeliver(Shared::IConsumer<Message>& dst, IDeliveryAttemptScheduler& scheduler, DateTime now);
  void Delivered(Delivery::DeliveryInfo id);
  void Clear();

  // Tasks queued, confirmed ones included until they come due (or until the
  // queue reaches its capacity).
  int32_t QueuedTasks() const { return mDeliveryQueue.Count(); }
  // When the next queued chunk comes due (a confirmed one too: it is
  // dropped then), INT64_MAX with none queued.
  int64_t NextDueTicks() const {
    return mDeliveryQueue.Count() > 0 ? mDeliveryQueue.TopKeyRef().mTicks : INT64_MAX;
  }
  int32_t UnfinishedChunks() const { return mUnfinishedDeliveries.Count(); }
  int32_t UnfinishedDeliveries() const { return mUnfinishedLogicDeliveries.Count(); }

 private:
  DeliveryTask* TakeTask();
  void GiveBack(DeliveryTask* task);
  // Takes the confirmed chunks out of the queue (they are counted against
  // the capacity until they come due otherwise).
  void DropConfirmed();
  bool IsUnfinished(const DeliveryTask* task) const;

  int32_t mCapacity;
  // Due time in ticks; equal times leave in the order they were queued, so
  // the chunks of a payload go out in part order.
  struct DueKey {
    int64_t mTicks = 0;
    uint64_t mSequence = 0;
    int32_t CompareTo(const DueKey& other) const {
      if (mTicks != other.mTicks) return mTicks < other.mTicks ? -1 : 1;
      return mSequence == other.mSequence ? 0 : (mSequence < other.mSequence ? -1 : 1);
    }
  };
  Shared::PriorityQueue<DueKey, DeliveryTask*> mDeliveryQueue;
  std::vector<std::pair<DueKey, DeliveryTask*>> mKeptTasks;  // DropConfirmed's
  uint64_t mSequence = 0;
  std::vector<DeliveryTask*> mDeliveryTasksPool;
  // Send times of the chunks confirmed after their only send, measured at
  // the next outgoing pass.
  std::vector<int64_t> mConfirmedSends;
  // The task of every chunk not confirmed yet.
  Shared::HashDictionary<Delivery::DeliveryInfo, DeliveryTask*, DeliveryInfoHasher> mUnfinishedDeliveries;
  Shared::HashDictionary<DeliveryId, int32_t> mUnfinishedLogicDeliveries;
  MessageIdSource mMessageSource;
  IdCallback mOnDelivered;
  IdCallback mOnFailedToDeliver;
  IDeliveryControllerSink* mDeliveryController;
};

// Joins the chunks of each delivery; whole payloads pass straight through.
class UnorderedDeliveryRecipient {
 public:
  class MessageConstructor {
   public:
    explicit MessageConstructor(uint8_t chunksNumber) { Reset(chunksNumber); }
    MessageConstructor(const MessageConstructor&) = delete;
    MessageConstructor& operator=(const MessageConstructor&) = delete;
    ~MessageConstructor() { Clear(); }

    void Reset(uint8_t chunksNumber);
    // Stores a new reference of valid data in an empty slot below the count;
    // whether every chunk is in.
    bool AddChunk(uint8_t chunkId, IMultiRefByteArray* data);
    // The slots in part order as one pooled array that takes over their
    // references; the constructor is empty afterwards.
    IMultiRefByteArray* Combine();
    void Clear();

    uint8_t ChunksNumber() const { return mChunksNumber; }
    uint8_t ChunksReady() const { return mChunksReady; }
    int64_t HeldBytes() const { return mHeldBytes; }

   private:
    uint8_t mChunksNumber = 0;
    uint8_t mChunksReady = 0;
    std::vector<IMultiRefByteArray*> mData;
    int64_t mHeldBytes = 0;
  };

  explicit UnorderedDeliveryRecipient(const DeliveryLimits& limits) : mLimits(limits) {}
  UnorderedDeliveryRecipient(const UnorderedDeliveryRecipient&) = delete;
  UnorderedDeliveryRecipient& operator=(const UnorderedDeliveryRecipient&) = delete;
  ~UnorderedDeliveryRecipient();

  // A complete payload (the caller owns it), or VoidByteArray while the
  // delivery is incomplete. A chunk that would take the held deliveries or
  // bytes past the limits is not kept and sets LimitText.
  IMultiRefByteArray* Received(UserMultiMessage& message);
  IMultiRefByteArray* Received(UserSingleMessage& message);
  void Clear();

  int32_t UnfinishedDeliveries() const { return mUnfinishedMultimessages.Count(); }
  int64_t HeldBytes() const { return mHeldBytes; }
  // Empty until a limit was passed.
  const std::string& LimitText() const { return mLimitText; }

 private:
  MessageConstructor* TakeConstructor(uint8_t chunksNumber);
  void GiveBack(MessageConstructor* constructor);

  DeliveryLimits mLimits;
  Shared::HashDictionary<DeliveryId, MessageConstructor*> mUnfinishedMultimessages;
  std::vector<std::unique_ptr<MessageConstructor>> mFreeConstructors;
  int64_t mHeldBytes = 0;
  std::string mLimitText;
};

class DeliveryManager final : public IDeliveryManager {
 public:
  // Largest encoded sizes of the elements of a datagram.
  static constexpr int32_t mModelTypeOverhead = 3;
  static constexpr int32_t mUserMessageOverhead = 10;
  static constexpr int32_t mDeliveryInfoMessageOverhead = 6;
  static constexpr int32_t mUserSingleMessageOverhead = 10;
  static constexpr int32_t mUserMultiMessageOverhead = 14;
  static constexpr int32_t mDeliveryInfoMessageElementOverhead = 5;
  // Reserved beyond the listed elements.
  static constexpr int32_t mReserve = 4;

  static constexpr int32_t SignleChunkDeliveryMaxSize(int32_t max) { return max - mReserve - mUserSingleMessageOverhead; }
  static constexpr int32_t MultiChunkDeliveryChunkMaxSize(int32_t max) {
    return max - mReserve - mUserMultiMessageOverhead;
  }
  static constexpr int32_t DeliveryMaxByteSize(int32_t max) { return MultiChunkDeliveryChunkMaxSize(max) * 255; }
  static constexpr int32_t AcknowledgementsPerBatch(int32_t max) {
    return (max - mReserve - mDeliveryInfoMessageOverhead) / mDeliveryInfoMessageElementOverhead;
  }

  // Messages each pool keeps idle at most.
  static constexpr int32_t PoolCapacity = 100;

  // The model index table; its pools are the manager's.
  class MessageFactory final : public IMessageFactory {
   public:
    explicit MessageFactory(DeliveryManager* owner) : mOwner(owner) {}
    bool SerializeModelIndex() const override { return true; }
    int16_t GetIndexForModel(std::type_index type) const override;
    IMessage* CreateDataStruct(int32_t index) override;

   private:
    DeliveryManager* mOwner;
  };

  DeliveryManager(int32_t messageMaxByteSize, Shared::ILevelLogger* logger, IDeliveryControllerSink* deliveryController,
                  const DeliveryLimits& limits = DeliveryLimits());
  DeliveryManager(const DeliveryManager&) = delete;
  DeliveryManager& operator=(const DeliveryManager&) = delete;
  ~DeliveryManager() override;

  ReceivedEvent& Received() override { return mReceived; }
  IdEvent& FailedToDeliver() override { return mFailedToDeliver; }
  IdEvent& Delivered() override { return mDelivered; }
  LimitEvent& LimitExceeded() override { return mLimitExceeded; }
  int32_t DeliveryMaxByteSize() const override { return DeliveryMaxByteSize(mMessageMaxByteSize); }
  SendResult ScheduleDelivery(DeliveryId id, IMultiRefByteArray* data, int16_t responseProcessTime) override;
  bool ProcessIncoming(Message message) override;
  bool IsAcceptable(const Message& message) override;
  IMessages* ProcessOutgoing(IDeliveryAttemptScheduler& scheduler, DateTime now) override;
  void Clear() override;

  int32_t MessageMaxByteSize() const { return mMessageMaxByteSize; }
  const DeliveryDispatcher& Dispatcher() const { return mDispatcher; }
  const UnorderedDeliveryRecipient& Recipient() const { return mRecipient; }
  const Deduplicator& Dedup() const { return mDeduplicator; }
  int32_t QueuedToSend() const { return mQueueToSend.Count(); }
  int32_t PendingConfirmations() const { return static_cast<int32_t>(mConfirmationList.size()); }
  // When ProcessOutgoing next has something to do: INT64_MIN while chunks
  // or acknowledgements wait to go, else the dispatcher's next due chunk.
  int64_t NextDueTicks() const {
    if (mQueueToSend.Count() > 0 || !mConfirmationList.empty()) return INT64_MIN;
    return mDispatcher.NextDueTicks();
  }

 private:
  template <class T>
  using MessagePool = Shared::Pooling::CollectableObjectConcurrentPool<T*>;

  // The decoded message of a datagram, or null.
  IMessage* Decode(const Message& message);

  ReceivedEvent mReceived;
  IdEvent mFailedToDeliver;
  IdEvent mDelivered;
  LimitEvent mLimitExceeded;
  Deduplicator mDeduplicator;
  DeliveryDispatcher mDispatcher;
  UnorderedDeliveryRecipient mRecipient;
  int32_t mMessageMaxByteSize;
  std::unique_ptr<MessagePool<DeliveryInfoMessage>> mDeliveryInfoMessagesPool;
  std::unique_ptr<MessagePool<UserSingleMessage>> mSingleMessagesPool;
  std::unique_ptr<MessagePool<UserMultiMessage>> mMultiMessagesPool;
  MessageFactory mFactory;
  MessageSerializer mSerializer;
  // A chunk cut by ScheduleDelivery, written and not yet handed to the
  // dispatcher; the same thread writes and reads the queue.
  struct Cut {
    Delivery::DeliveryInfo Info{};
    IMemoryBufferHolder* Serialized = nullptr;
  };
  // Writes the message into the queue and releases it.
  void QueueSerialized(IUserMessage& message);
  Shared::CycleQueue<Cut> mQueueToSend;
  std::vector<Delivery::DeliveryInfo> mConfirmationList;
  Shared::ILevelLogger* mLog;
};

}  // namespace Transport::Protocols::Reliable::Delivery
