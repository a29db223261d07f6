#pragma once

// Puts the payloads of a delivery manager back into their sending order: a
// sorter behind the manager's Received event passes each payload on only
// after every earlier one. Logic thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "core/collections/PriorityQueue.h"
#include "log/Log.h"
#include "net/transport/reliable/DeliveryManager.h"

namespace Transport::Protocols::Reliable::Delivery {

class ISortedDeliveryManager : public virtual IDeliveryManager {
 public:
  using SortEvent = Shared::Event<>;
  // Order can no longer be restored.
  virtual SortEvent& FailedToSort() = 0;
};

template <class TParcel>
class DeliverySorter {
 public:
  using UnexpectedIdCallback = std::function<void(DeliveryId expectedId, DeliveryId unexpectedId)>;

  // The expected id starts as startId.Next. Both ends number their
  // deliveries from the same start, so the sequence is known before the
  // first payload: taking whatever arrives first as the start would make an
  // earlier payload that arrives late (its datagram lost once) unorderable.
  explicit DeliverySorter(DeliveryId startId) : mId(startId.Next()) {}

  // False when the parcel is refused (the caller keeps it).
  bool Push(DeliveryId id, TParcel parcel) {
    if (mHasError) return false;
    mFirstMessageReceived = true;
    if (mId.CompareTo(id) == 1) return false;
    mParcels.Enqueue(id, std::move(parcel));
    return true;
  }

  bool TryPop(DeliveryId& parcelId, TParcel& parcel) {
    parcelId = DeliveryId::Zero();
    if (mHasError || mParcels.Count() == 0) return false;
    const DeliveryId top = mParcels.TopKeyRef();
    if (top == mId) {
      mId = mId.Next();
      mParcels.Pop(parcelId, parcel);
      return true;
    }
    if (top.CompareTo(mId) < 0) {
      mHasError = true;
      if (OnError) OnError(mId, top);
    }
    return false;
  }

  // Hands every parcel to the destructor; the sorter accepts nothing more.
  void Clear(const std::function<void(TParcel)>& parcelDestructor) {
    DeliveryId id;
    TParcel parcel{};
    while (mParcels.Pop(id, parcel)) parcelDestructor(std::move(parcel));
    mHasError = true;
  }

  int32_t Count() const { return mParcels.Count(); }
  DeliveryId Expected() const { return mId; }
  bool HasError() const { return mHasError; }

  UnexpectedIdCallback OnError;

 private:
  DeliveryId mId;
  Shared::PriorityQueue<DeliveryId, TParcel> mParcels;
  bool mHasError = false;
  bool mFirstMessageReceived = false;
};

class SortedDeliveryManager final : public ISortedDeliveryManager {
 public:
  // `deliveryMan` is not owned and must outlive this wrapper.
  explicit SortedDeliveryManager(IDeliveryManager* deliveryMan, const DeliveryLimits& limits = DeliveryLimits());
  SortedDeliveryManager(const SortedDeliveryManager&) = delete;
  SortedDeliveryManager& operator=(const SortedDeliveryManager&) = delete;
  ~SortedDeliveryManager() override;

  ReceivedEvent& Received() override { return mReceived; }
  IdEvent& FailedToDeliver() override { return mFailedToDeliver; }
  IdEvent& Delivered() override { return mDelivered; }
  LimitEvent& LimitExceeded() override { return mLimitExceeded; }
  SortEvent& FailedToSort() override { return mFailedToSort; }

  int32_t DeliveryMaxByteSize() const override { return mDeliveryMan->DeliveryMaxByteSize(); }
  SendResult ScheduleDelivery(DeliveryId id, IMultiRefByteArray* data, int16_t responseProcessTime) override {
    return mDeliveryMan->ScheduleDelivery(id, data, responseProcessTime);
  }
  // A payload that would take the held ones past the limits is refused:
  // the limit is reported and the answer is false.
  bool ProcessIncoming(Message message) override;
  bool IsAcceptable(const Message& message) override { return mDeliveryMan->IsAcceptable(message); }
  IMessages* ProcessOutgoing(IDeliveryAttemptScheduler& scheduler, DateTime now) override {
    return mDeliveryMan->ProcessOutgoing(scheduler, now);
  }
  // Empties the sorter (it accepts nothing afterwards), then the manager.
  void Clear() override;

  int32_t HeldPayloads() const { return mSorter.Count(); }
  int64_t HeldBytes() const { return mHeldBytes; }

 private:
  void OnReceived(DeliveryId id, IMultiRefByteArray* data);

  ReceivedEvent mReceived;
  IdEvent mFailedToDeliver;
  IdEvent mDelivered;
  LimitEvent mLimitExceeded;
  SortEvent mFailedToSort;
  IDeliveryManager* mDeliveryMan;
  DeliverySorter<IMultiRefByteArray*> mSorter;
  DeliveryLimits mLimits;
  int64_t mHeldBytes = 0;
  std::string mLimitText;
  bool mOverLimit = false;
  bool mLimitReported = false;
  Shared::Event<>::Subscription mSubscriptions[4] = {};
};

}  // namespace Transport::Protocols::Reliable::Delivery
