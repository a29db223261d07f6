/*
 * Payloads go out as numbered datagrams that are resent until confirmed, and datagrams come back
 * in as payloads. ScheduleDelivery serializes a payload's chunks into mQueueToSend;
 * ProcessOutgoing moves them to the DeliveryDispatcher, adds batches of confirmations and collects
 * the chunks that are due. ProcessIncoming asks the Deduplicator, decodes, then either passes
 * confirmations to the dispatcher or notes one to send and gives the chunk to the
 * UnorderedDeliveryRecipient. The message id names a datagram for deduplication, the DeliveryInfo
 * names a chunk for confirmation. No timer runs here: sends, resends and round trip reports happen
 * only inside ProcessOutgoing.
 */
#include "net/transport/reliable/DeliveryManager.h"

#include <algorithm>
#include <span>

#include "core/ScopeExit.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/ConcurrentPools.h"
#include "core/bytes/PooledByteSegments.h"
#include "core/concurrent/SynchronizedConcurrentQueue.h"
#include "net/transport/HeldBytes.h"

namespace Transport::Protocols::Reliable::Delivery {

using Shared::IMultiRefByteArray;
using Shared::VoidByteArray;
using Shared::Buffer::ConcurrentUsageMemoryBufferPool;
using Shared::Buffer::MemoryBufferAsHolder;
using Shared::Buffer::MemoryBufferPoolExt;

// ---------------------------------------------------------------- Deduplicator

Deduplicator::Result Deduplicator::Received(uint32_t id) {
  // The queue holds one flag per id from mFrom to mTill, so slot id - mFrom belongs to id. Ids 1,
  // 2, 5 leave mFrom 3, mTill 5 and the flags false, false, true; a late 3 is then new and moves
  // mFrom to 4.
  if (mQueue.Count() > 0 && id <= mTill) {
    if (id < mFrom) return Result::Duplicate;
    const int32_t slot = static_cast<int32_t>(id - mFrom);
    if (mQueue.At(slot)) return Result::Duplicate;
    mQueue.SetItem(slot, true);
    Trim();
    return Result::New;
  }
  // Slots for every id skipped up to this one; a jump beyond the window
  // fills it and stops.
  for (uint32_t i = mTill + 1;; ++i) {
    if (!mQueue.Put(i == id)) {
      // The slots already put stay, marked as not received: a refused jump still moves the end of
      // the window, to the last id that got a slot.
      mTill = i - 1;
      return Result::Overflow;
    }
    if (i == id) break;
  }
  mTill = id;
  Trim();
  return Result::New;
}

// Mirrors Received by arithmetic instead of filling slots: an id past mTill needs id - mTill free
// ones. With 3 slots used, an id 1021 ahead still fits and one 1022 ahead answers Overflow. A
// change to the rules of Received has to be repeated here.
Deduplicator::Result Deduplicator::Check(uint32_t id) const {
  if (mQueue.Count() > 0 && id <= mTill) {
    if (id < mFrom) return Result::Duplicate;
    return mQueue.At(static_cast<int32_t>(id - mFrom)) ? Result::Duplicate : Result::New;
  }
  // Signed and 64 bits wide, so an id not above mTill, possible here while the queue is empty,
  // gives zero or less and not a huge unsigned distance.
  const int64_t needed = int64_t(id) - int64_t(mTill);
  if (needed <= 0 || needed > int64_t(Capacity - mQueue.Count())) return Result::Overflow;
  return Result::New;
}

// Moves mFrom past the ids received without a gap. It stops at mFrom == mTill, so the newest id
// keeps its slot and the queue is not empty again after the first id; the tests for old ids rely
// on that.
void Deduplicator::Trim() {
  bool head = false;
  while (mFrom < mTill && mQueue.Count() > 0 && mQueue.Head()) {
    mQueue.TryPop(head);
    ++mFrom;
  }
}

// ---------------------------------------------------------------- DeliveryDispatcher

std::string DeliveryDispatcher::DeliveryTask::ToString() const {
  return "DeliverTask[Id=" + mId.ToString() + ", Attempts=" + std::to_string(mDeliveryAttempts) + ", Parcel='" +
         Shared::Ext_IByteArray::DbgToString(mParcel.Data) + "'";
}

DeliveryDispatcher::DeliveryDispatcher(int32_t capacity, IdCallback onDelivered, IdCallback onFailedToDeliver,
                                       IDeliveryControllerSink* deliveryController)
    : mCapacity(capacity),
      mOnDelivered(std::move(onDelivered)),
      mOnFailedToDeliver(std::move(onFailedToDeliver)),
      mDeliveryController(deliveryController) {}

// Clear moves the queued tasks into the pool first, so deleting the pool's tasks frees those too.
DeliveryDispatcher::~DeliveryDispatcher() {
  Clear();
  for (DeliveryTask* task : mDeliveryTasksPool) delete task;
}

DeliveryDispatcher::DeliveryTask* DeliveryDispatcher::TakeTask() {
  if (mDeliveryTasksPool.empty()) return new DeliveryTask();
  DeliveryTask* task = mDeliveryTasksPool.back();
  mDeliveryTasksPool.pop_back();
  return task;
}

// A confirmed task arrives with its parcel already released by Delivered, so Message::Release has
// to accept a second call. mLastSendTicks keeps its old value: it is read only after a send has
// set it.
void DeliveryDispatcher::GiveBack(DeliveryTask* task) {
  task->Release();
  task->mDeliveryAttempts = 0;
  mDeliveryTasksPool.push_back(task);
}

// A parcel gets its message id only once it is accepted, so a refusal uses up no number. Resends
// repeat that id, which lets the peer's Deduplicator recognise them.
DeliveryDispatcher::ScheduleResult DeliveryDispatcher::ScheduleDeliver(Delivery::DeliveryInfo id,
                                                                       IMultiRefByteArray* parcel, DateTime now) {
  // Every chunk not confirmed has its task queued: more tasks than that are
  // confirmed ones.
  if (mDeliveryQueue.Count() >= mCapacity && mDeliveryQueue.Count() > mUnfinishedDeliveries.Count()) DropConfirmed();
  // Whatever is still queued at the bound is unconfirmed, so the new chunk is refused rather than
  // an older one dropped.
  if (mDeliveryQueue.Count() >= mCapacity) {
    if (parcel != nullptr) parcel->Release();
    return ScheduleResult::BufferOverflow;
  }
  if (mUnfinishedDeliveries.ContainsKey(id)) {
    if (parcel != nullptr) parcel->Release();
    return ScheduleResult::IdIsNotUnique;
  }
  DeliveryTask* task = TakeTask();
  mUnfinishedDeliveries.Add(id, task);
  task->mId = id;
  task->mScheduleTime = now;
  task->mParcel = Message{mMessageSource.GenNext(), parcel};
  task->mDeliveryAttempts = 0;
  // Due at once: ProcessOutgoing calls TryToDeliver with the same time right after, so the chunk
  // leaves in that pass.
  mDeliveryQueue.Enqueue(DueKey{now.Ticks(), ++mSequence}, task);
  // Chunks outstanding per delivery; Delivered counts them down to find the last one.
  ++mUnfinishedLogicDeliveries[id.mId];
  return ScheduleResult::Ok;
}

bool DeliveryDispatcher::IsUnfinished(const DeliveryTask* task) const {
  // The chunk's own task: a confirmed one whose id came back for a later
  // delivery is not that delivery's.
  DeliveryTask* const* current = mUnfinishedDeliveries.TryGet(task->mId);
  return current != nullptr && *current == task;
}

void DeliveryDispatcher::DropConfirmed() {
  // Confirmed chunks wait for their due time only to be dropped then; at
  // the bound they go at once, and the rest keep their keys, so they come
  // due in the same order as before.
  DueKey due;
  DeliveryTask* task = nullptr;
  mKeptTasks.clear();
  while (mDeliveryQueue.Pop(due, task)) {
    if (IsUnfinished(task)) {
      mKeptTasks.emplace_back(due, task);
    } else {
      GiveBack(task);
    }
  }
  // Put back only after the loop has emptied the queue; doing it inside the loop would pop the
  // same tasks again without end.
  for (const auto& [key, kept] : mKeptTasks) mDeliveryQueue.Enqueue(key, kept);
  mKeptTasks.clear();
}

void DeliveryDispatcher::TryToDeliver(Shared::IConsumer<Message>& dst, IDeliveryAttemptScheduler& scheduler,
                                      DateTime now) {
  const int64_t nowTicks = now.Ticks();
  // Reported before the loop, so the policy knows the newest round trips when it sets the delays
  // of this pass.
  if (!mConfirmedSends.empty()) {
    for (const int64_t sent : mConfirmedSends) scheduler.RoundTripMeasured(SystemTimeSpan(nowTicks - sent));
    mConfirmedSends.clear();
  }
  while (mDeliveryQueue.Count() > 0 && mDeliveryQueue.TopKeyRef().mTicks <= nowTicks) {
    DueKey due;
    DeliveryTask* task = nullptr;
    mDeliveryQueue.Pop(due, task);
    if (IsUnfinished(task)) {
      // dst gets a reference of its own; the task keeps its own for the next send.
      dst.Put(task->AcquireMessage());
      // Raised before Reschedule is asked, so the policy sees 1 after the first send.
      ++task->mDeliveryAttempts;
      task->mLastSendTicks = nowTicks;
      if (mDeliveryController != nullptr) mDeliveryController->AttemptToDeliver(task->mDeliveryAttempts == 1);
      SystemTimeSpan delta;
      if (scheduler.Reschedule(*task, now, delta)) {
        // The delay counts from the old due time, not from now: due at 100 with a delay of 50
        // gives 150 even when the pass runs at 120. A result not later than now is taken again by
        // this same loop, so the policy's delays must move the chunk past now for the loop to end.
        mDeliveryQueue.Enqueue(DueKey{due.mTicks + delta.Ticks(), ++mSequence}, task);
        continue;
      }
      mUnfinishedDeliveries.Remove(task->mId);
      // The first chunk given up removes the delivery's count and reports the failure. Its other
      // chunks find no count when they are given up and just go back to the pool.
      if (mUnfinishedLogicDeliveries.Remove(task->mId.mId)) {
        // Copied out because GiveBack makes the task available for reuse. The callback runs last,
        // when the maps and the pool are up to date.
        const DeliveryId failed = task->mId.mId;
        GiveBack(task);
        if (mOnFailedToDeliver) mOnFailedToDeliver(failed);
        continue;
      }
    }
    GiveBack(task);
  }
}

void DeliveryDispatcher::Delivered(Delivery::DeliveryInfo id) {
  DeliveryTask* confirmed = nullptr;
  // A repeated confirmation, or one for a chunk already given up, finds no entry and changes
  // nothing.
  if (!mUnfinishedDeliveries.Remove(id, confirmed)) return;
  // A confirmation of a resent chunk may answer any of its sends.
  if (confirmed->mDeliveryAttempts == 1 && mConfirmedSends.size() < 4096) {
    mConfirmedSends.push_back(confirmed->mLastSendTicks);
  }
  // Never sent again: its bytes go now, the task itself when it comes due.
  confirmed->Release();
  // No count means the delivery was already reported failed through another chunk. Otherwise three
  // chunks count 3, 2, 1, and the confirmation that finds 1 reports the delivery. Both outcomes
  // remove the count, which keeps the dispatcher from reporting it twice.
  int32_t* count = mUnfinishedLogicDeliveries.TryGet(id.mId);
  if (count == nullptr) return;
  if (*count == 1) {
    mUnfinishedLogicDeliveries.Remove(id.mId);
    if (mOnDelivered) mOnDelivered(id.mId);
  } else {
    --*count;
  }
}

// Each task in mUnfinishedDeliveries is also queued, so emptying the queue returns them all and
// the map needs only clearing. No callback runs, and message ids continue from where they were.
void DeliveryDispatcher::Clear() {
  DueKey due;
  DeliveryTask* task = nullptr;
  while (mDeliveryQueue.Pop(due, task)) GiveBack(task);
  mConfirmedSends.clear();
  mUnfinishedDeliveries.Clear();
  mUnfinishedLogicDeliveries.Clear();
}

// ---------------------------------------------------------------- UnorderedDeliveryRecipient

void UnorderedDeliveryRecipient::MessageConstructor::Reset(uint8_t chunksNumber) {
  // Releases the chunks of the former use before assign overwrites their pointers.
  Clear();
  mChunksNumber = chunksNumber;
  mData.assign(chunksNumber, nullptr);
}

bool UnorderedDeliveryRecipient::MessageConstructor::AddChunk(uint8_t chunkId, IMultiRefByteArray* data) {
  // Invalid data, a part number past the count and a repeated part are passed over without an
  // error. A slot is counted once, when first filled, so reaching the count means that no slot is
  // empty.
  if (data != nullptr && data->IsValid() && chunkId < mData.size() && mData[chunkId] == nullptr) {
    data->AddRef();
    mData[chunkId] = data;
    mHeldBytes += data->Count();
    ++mChunksReady;
  }
  return mChunksReady == mChunksNumber;
}

IMultiRefByteArray* UnorderedDeliveryRecipient::MessageConstructor::Combine() {
  auto* combined = Shared::ConcurrentPools::Acquire<Shared::CollectableMultiSegmentByteArray>();
  combined->Init(std::span<IMultiRefByteArray* const>(mData.data(), mData.size()));
  // The combined array owns these references now; pointers left here would be released a second
  // time by Clear.
  std::fill(mData.begin(), mData.end(), nullptr);
  mChunksReady = 0;
  mHeldBytes = 0;
  return combined;
}

void UnorderedDeliveryRecipient::MessageConstructor::Clear() {
  for (IMultiRefByteArray*& slot : mData) {
    if (slot != nullptr) {
      slot->Release();
      slot = nullptr;
    }
  }
  mChunksReady = 0;
  mHeldBytes = 0;
}

UnorderedDeliveryRecipient::~UnorderedDeliveryRecipient() { Clear(); }

UnorderedDeliveryRecipient::MessageConstructor* UnorderedDeliveryRecipient::TakeConstructor(uint8_t chunksNumber) {
  if (mFreeConstructors.empty()) return new MessageConstructor(chunksNumber);
  // Ownership leaves the unique_ptr here; the raw pointer in mUnfinishedMultimessages carries it
  // until GiveBack or Clear.
  MessageConstructor* constructor = mFreeConstructors.back().release();
  mFreeConstructors.pop_back();
  constructor->Reset(chunksNumber);
  return constructor;
}

void UnorderedDeliveryRecipient::GiveBack(MessageConstructor* constructor) {
  constructor->Clear();
  // A few idle ones are enough to serve steady traffic without allocating.
  if (mFreeConstructors.size() < 64) {
    mFreeConstructors.emplace_back(constructor);
  } else {
    delete constructor;
  }
}

IMultiRefByteArray* UnorderedDeliveryRecipient::Received(UserMultiMessage& message) {
  MessageConstructor** found = mUnfinishedMultimessages.TryGet(message.Id());
  MessageConstructor* constructor = found != nullptr ? *found : nullptr;
  IMultiRefByteArray* data = message.Data();
  const int64_t bytes = data != nullptr && data->IsValid() ? data->Count() : 0;
  // Only a chunk that would open a new delivery is refused here; chunks of deliveries already
  // begun can still complete them.
  if (constructor == nullptr && mUnfinishedMultimessages.Count() >= mLimits.MaxUnfinishedDeliveries) {
    mLimitText = "Too many unfinished chunked deliveries from the peer (more than " +
                 std::to_string(mLimits.MaxUnfinishedDeliveries) + ")";
    return VoidByteArray::Instance();
  }
  // Both limits are tested before a constructor is taken, so a refused chunk leaves no empty entry
  // in the map.
  if (mHeldBytes + bytes > mLimits.MaxUnfinishedBytes) {
    mLimitText = "Unfinished chunked deliveries from the peer hold more than " +
                 std::to_string(mLimits.MaxUnfinishedBytes) + " bytes";
    return VoidByteArray::Instance();
  }
  if (constructor == nullptr) {
    constructor = TakeConstructor(message.PartsNumber());
    mUnfinishedMultimessages.Add(message.Id(), constructor);
  }
  // AddChunk may pass the chunk over, so the total grows by what the constructor really gained,
  // not by the chunk's size.
  const int64_t before = constructor->HeldBytes();
  const bool complete = constructor->AddChunk(message.PartId(), data);
  mHeldBytes += constructor->HeldBytes() - before;
  if (!complete) return VoidByteArray::Instance();
  // Must come before Combine, which resets the constructor's own count. Chunks of 1000 and 400
  // bytes take the total to 1400, and this line takes all 1400 off again.
  mHeldBytes -= constructor->HeldBytes();
  mUnfinishedMultimessages.Remove(message.Id());
  IMultiRefByteArray* combined = constructor->Combine();
  GiveBack(constructor);
  return combined;
}

IMultiRefByteArray* UnorderedDeliveryRecipient::Received(UserSingleMessage& message) {
  IMultiRefByteArray* data = message.Data();
  if (data == nullptr) return VoidByteArray::Instance();
  // The message gives up its own reference when it is released; this one keeps the payload alive
  // for the subscriber.
  data->AddRef();
  return data;
}

void UnorderedDeliveryRecipient::Clear() {
  // Half-joined deliveries are deleted, not kept for reuse; the idle constructors in
  // mFreeConstructors stay.
  for (auto& entry : mUnfinishedMultimessages) {
    entry.second->Clear();
    delete entry.second;
  }
  mUnfinishedMultimessages.Clear();
  mHeldBytes = 0;
}

// ---------------------------------------------------------------- DeliveryManager

int16_t DeliveryManager::MessageFactory::GetIndexForModel(std::type_index type) const {
  // These numbers and the cases of CreateDataStruct form one table: the index is serialized with
  // the message and selects the pool when it is decoded, so change both together.
  if (type == std::type_index(typeid(DeliveryInfoMessage))) return 0;
  if (type == std::type_index(typeid(UserSingleMessage))) return 1;
  if (type == std::type_index(typeid(UserMultiMessage))) return 2;
  return -1;
}

IMessage* DeliveryManager::MessageFactory::CreateDataStruct(int32_t index) {
  switch (index) {
    case 0: return mOwner->mDeliveryInfoMessagesPool->Acquire();
    case 1: return mOwner->mSingleMessagesPool->Acquire();
    case 2: return mOwner->mMultiMessagesPool->Acquire();
    default: return nullptr;
  }
}

namespace {
template <class T>
std::unique_ptr<Shared::Pooling::CollectableObjectConcurrentPool<T*>> MakePool() {
  return std::make_unique<Shared::Pooling::CollectableObjectConcurrentPool<T*>>(
      // A store that grows with what comes back, up to the capacity: an idle
      // connection keeps no slots it never used.
      std::unique_ptr<Shared::IConcurrentUnorderedCollection<T*>>(
          std::make_unique<Shared::SynchronizedConcurrentStack<T*>>(DeliveryManager::PoolCapacity)));
}
}  // namespace

// The serializer works through mFactory, and the factory through this manager's pools. Members are
// built in the order of their declaration, so pools, factory and serializer have to stay declared
// in that order.
DeliveryManager::DeliveryManager(int32_t messageMaxByteSize, Shared::ILevelLogger* logger,
                                 IDeliveryControllerSink* deliveryController, const DeliveryLimits& limits)
    : mDispatcher(
          ReliableInfo::TransportMessageQueueCapacity,
          [this](DeliveryId id) {
            if (!mDelivered.Empty()) mDelivered.Invoke(id);
          },
          [this](DeliveryId id) {
            if (!mFailedToDeliver.Empty()) mFailedToDeliver.Invoke(id);
          },
          deliveryController),
      mRecipient(limits),
      mMessageMaxByteSize(messageMaxByteSize),
      mDeliveryInfoMessagesPool(MakePool<DeliveryInfoMessage>()),
      mSingleMessagesPool(MakePool<UserSingleMessage>()),
      mMultiMessagesPool(MakePool<UserMultiMessage>()),
      mFactory(this),
      mSerializer(&mFactory, logger),
      mQueueToSend(100, true),
      mLog(logger) {}

// mQueueToSend holds raw pointers, so the buffers of chunks not yet given to the dispatcher are
// released only by this call.
DeliveryManager::~DeliveryManager() { Clear(); }

SendResult DeliveryManager::ScheduleDelivery(DeliveryId id, IMultiRefByteArray* data, int16_t responseProcessTime) {
  if (data == nullptr) return SendResult::InvalidMessage;
  // Gives back the caller's reference on every return from here on.
  auto owned = Shared::Ext_IMultiRefByteArray::Own(data);
  if (!data->IsValid()) return SendResult::InvalidMessage;
  const int32_t count = data->Count();
  // With a datagram limit of 1200, a payload of up to 1186 bytes goes whole and a larger one is
  // cut into chunks of 1182.
  const int32_t single = SignleChunkDeliveryMaxSize(mMessageMaxByteSize);
  const int32_t chunk = MultiChunkDeliveryChunkMaxSize(mMessageMaxByteSize);
  if (count <= single) {
    UserSingleMessage* message = mSingleMessagesPool->Acquire();
    data->AddRef();
    message->Init(id, data);
    message->SetResponseProcessTime(responseProcessTime);
    QueueSerialized(*message);
    return SendResult::Ok;
  }
  // Part numbers and counts travel as one byte, hence 255 chunks at most: 301410 bytes at a limit
  // of 1200. The products are 64-bit so that they cannot overflow.
  if (chunk <= 0 || int64_t(count) > int64_t(chunk) * 255) return SendResult::MessageToBig;
  const int32_t parts = static_cast<int32_t>((int64_t(count) + chunk - 1) / chunk);
  if (parts > 255) {
    mLog->e("Wrong math here. Check it!");
    return SendResult::MessageToBig;
  }
  if (parts < 1) return SendResult::Ok;
  // Every chunk copies its range out of the data when it is written: bytes
  // that are not one flat range (an element buffer's byte form) are
  // flattened once, not once per chunk.
  IMultiRefByteArray* flat = data;
  Shared::ScopedRelease<IMultiRefByteArray> flatOwner;
  if (dynamic_cast<Shared::ILowLevelByteArray*>(data) == nullptr) {
    flat = HeldPayload::CopyOf(data);
    flatOwner = Shared::ScopedRelease<IMultiRefByteArray>(flat);
    // Tested before any chunk is queued, so a payload that could not be copied in full is not sent
    // in part.
    if (!flat->IsValid() || flat->Count() != count) return SendResult::InvalidMessage;
  }
  for (int32_t i = 0; i < parts; ++i) {
    // The last part takes the rest: 3000 bytes in chunks of 1182 start at 0, 1182 and 2364, with
    // lengths 1182, 1182 and 636.
    const int32_t offset = chunk * i;
    IMultiRefByteArray* view = Shared::Ext_IByteArray::Sub(flat, offset, std::min(chunk, count - offset));
    UserMultiMessage* message = mMultiMessagesPool->Acquire();
    message->Init(id, view, static_cast<uint8_t>(i), static_cast<uint8_t>(parts));
    message->SetResponseProcessTime(responseProcessTime);
    QueueSerialized(*message);
  }
  return SendResult::Ok;
}

// What waits in the queue is the finished bytes, not the message, and each resend repeats those
// bytes.
void DeliveryManager::QueueSerialized(IUserMessage& message) {
  // Written at once, so that the message goes back to its pool now rather
  // than with every other chunk cut before the next send.
  Shared::ScopedRelease<IUserMessage> guard(&message);
  mQueueToSend.Put(Cut{message.DeliveryInfo(), mSerializer.Serialize(message)});
}

IMessages* DeliveryManager::ProcessOutgoing(IDeliveryAttemptScheduler& scheduler, DateTime now) {
  auto* batch = Shared::ConcurrentPools::Acquire<Shared::Pooling::CollectableMacroOwner<Message>>();
  Cut cut;
  while (mQueueToSend.TryPop(cut)) {
    // ScheduleDeliver takes the buffer's reference whatever it answers, so the failure branches
    // below must not release it.
    const DeliveryDispatcher::ScheduleResult result = mDispatcher.ScheduleDeliver(cut.Info, cut.Serialized, now);
    if (result == DeliveryDispatcher::ScheduleResult::IdIsNotUnique) {
      mLog->e("Error: message id collision");
    } else if (result == DeliveryDispatcher::ScheduleResult::BufferOverflow) {
      if (!mFailedToDeliver.Empty()) mFailedToDeliver.Invoke(cut.Info.Id());
    }
  }
  if (!mConfirmationList.empty()) {
    // At a limit of 1200 a batch takes 238 entries, so 500 confirmations go out as 238, 238 and
    // 24. The lower bound of 1 keeps the loop below advancing when the limit is tiny.
    const size_t per = static_cast<size_t>(std::max(1, AcknowledgementsPerBatch(mMessageMaxByteSize)));
    for (size_t from = 0; from < mConfirmationList.size(); from += per) {
      DeliveryInfoMessage* acks = mDeliveryInfoMessagesPool->Acquire();
      const size_t till = std::min(mConfirmationList.size(), from + per);
      for (size_t i = from; i < till; ++i) acks->Append(mConfirmationList[i]);
      IMemoryBufferHolder* serialized = mSerializer.Serialize(*acks);
      // Confirmations carry no id of their own and are not resent. When one is lost, the peer
      // sends its chunk again and ProcessIncoming confirms it anew.
      batch->Put(Message{MessageId::Void(), serialized});
      acks->Release();
    }
    mConfirmationList.clear();
  }
  mDispatcher.TryToDeliver(*batch, scheduler, now);
  return batch;
}

// Copies the datagram into a pooled buffer for the serializer; the buffer is released on return,
// also when nothing could be decoded.
IMessage* DeliveryManager::Decode(const Message& message) {
  if (message.Data == nullptr || !message.Data->IsValid()) return nullptr;
  IMemoryBufferHolder* holder = nullptr;
  if (!MemoryBufferPoolExt::AllocateAndDeserialize(ConcurrentUsageMemoryBufferPool::Instance(),
                                                   static_cast<Shared::IByteArray*>(message.Data), holder)) {
    return nullptr;
  }
  Shared::ScopedRelease<IMemoryBufferHolder> buffer(holder);
  return mSerializer.Deserialize(*holder->ShowBufferUnsafe());
}

bool DeliveryManager::IsAcceptable(const Message& message) {
  // A datagram without an id cannot be told from a repeat, so batches of confirmations are never
  // acceptable by this test.
  if (message.Id == MessageId::Void()) return false;
  if (mDeduplicator.Check(message.Id.Id) != Deduplicator::Result::New) return false;
  IMessage* decoded = Decode(message);
  if (decoded == nullptr) return false;
  decoded->Release();
  return true;
}

bool DeliveryManager::ProcessIncoming(Message message) {
  // The message and what was decoded from it go however this ends.
  IMessage* decoded = nullptr;
  // Captures by reference, so a message decoded later is released too. Payloads handed on below
  // therefore need a reference of their own.
  Shared::ScopeExit release([&message, &decoded] {
    message.Release();
    if (decoded != nullptr) decoded->Release();
  });

  // Datagrams without an id skip the window and count as new. The others are recorded before
  // decoding, so an id stays used even when its content cannot be read.
  const Deduplicator::Result result =
      message.Id == MessageId::Void() ? Deduplicator::Result::New : mDeduplicator.Received(message.Id.Id);
  if (result == Deduplicator::Result::Overflow) {
    mLog->e("Deduplicator overflow. Consider increase deduplicator buffer size");
    return false;
  }
  decoded = Decode(message);
  if (decoded == nullptr) return false;

  if (result == Deduplicator::Result::New) {
    if (DeliveryInfoMessage* acks = decoded->AsAcknowledgements()) {
      for (const Delivery::DeliveryInfo& info : acks->ConfirmedDeliveries()) mDispatcher.Delivered(info);
      return true;
    }
  }
  IUserMessage* user = decoded->AsUser();
  if (user == nullptr) return false;
  // Duplicates are confirmed as well: a repeat suggests that the earlier confirmation did not
  // arrive, and without a new one the peer would go on resending. Only the payload is skipped for
  // them.
  mConfirmationList.push_back(user->DeliveryInfo());
  if (result != Deduplicator::Result::New) return true;

  IMultiRefByteArray* payload = nullptr;
  if (UserMultiMessage* multi = user->AsMulti()) {
    payload = mRecipient.Received(*multi);
    // The recipient does not clear this text, so once a limit is passed every later new chunk of a
    // multi-part delivery ends here with false.
    if (!mRecipient.LimitText().empty()) {
      if (!mLimitExceeded.Empty()) mLimitExceeded.Invoke(mRecipient.LimitText());
      return false;
    }
  } else if (UserSingleMessage* single = user->AsSingle()) {
    payload = mRecipient.Received(*single);
  }
  if (payload == nullptr) return true;
  // With no subscriber nobody would take over the reference, so it is released here instead.
  if (payload->IsValid() && !mReceived.Empty()) {
    mReceived.Invoke(user->Id(), payload, user->ResponseProcessTime());
  } else {
    payload->Release();
  }
  return true;
}

// The deduplicator's window and the confirmations waiting to go are left as they are: datagrams
// received earlier still count as duplicates, and the peer still gets its answers.
void DeliveryManager::Clear() {
  mDispatcher.Clear();
  mRecipient.Clear();
  Cut cut;
  while (mQueueToSend.TryPop(cut)) {
    if (cut.Serialized != nullptr) cut.Serialized->Release();
  }
}

}  // namespace Transport::Protocols::Reliable::Delivery
