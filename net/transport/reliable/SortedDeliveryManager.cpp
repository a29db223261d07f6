/*
 * Subscribes to a wrapped delivery manager, holds each arriving payload in the sorter and raises
 * Received for the run that has become contiguous. The other events are passed straight through. A
 * broken limit is only noted in OnReceived and turns into an event and a false answer in
 * ProcessIncoming.
 */
#include "net/transport/reliable/SortedDeliveryManager.h"

namespace Transport::Protocols::Reliable::Delivery {

SortedDeliveryManager::SortedDeliveryManager(IDeliveryManager* deliveryMan, const DeliveryLimits& limits)
    : mDeliveryMan(deliveryMan), mSorter(DeliveryId::Zero()), mLimits(limits) {
  mSubscriptions[0] = mDeliveryMan->Received().Add(
      [this](DeliveryId id, IMultiRefByteArray* data, int16_t) { OnReceived(id, data); });
  mSubscriptions[1] = mDeliveryMan->FailedToDeliver().Add([this](DeliveryId id) {
    if (!mFailedToDeliver.Empty()) mFailedToDeliver.Invoke(id);
  });
  mSubscriptions[2] = mDeliveryMan->Delivered().Add([this](DeliveryId id) {
    if (!mDelivered.Empty()) mDelivered.Invoke(id);
  });
  mSubscriptions[3] = mDeliveryMan->LimitExceeded().Add([this](const std::string& text) {
    if (!mLimitExceeded.Empty()) mLimitExceeded.Invoke(text);
  });
  mSorter.OnError = [this](DeliveryId, DeliveryId) {
    Shared::Log::e("Failed to sort");
    mFailedToSort.Invoke();
  };
}

// The wrapped manager outlives this object and its handlers capture `this`, so they are removed
// first. Payloads still waiting for a gap to fill are released here.
SortedDeliveryManager::~SortedDeliveryManager() {
  mDeliveryMan->Received().Remove(mSubscriptions[0]);
  mDeliveryMan->FailedToDeliver().Remove(mSubscriptions[1]);
  mDeliveryMan->Delivered().Remove(mSubscriptions[2]);
  mDeliveryMan->LimitExceeded().Remove(mSubscriptions[3]);
  mSorter.Clear([](IMultiRefByteArray* parcel) { parcel->Release(); });
}

void SortedDeliveryManager::OnReceived(DeliveryId id, IMultiRefByteArray* data) {
  const int64_t bytes = data->Count();
  if (!mOverLimit) {
    // An arriving payload counts against the limits before its place in the order is known. With a
    // limit of 4, one that arrives while four are held is refused.
    if (mSorter.Count() >= mLimits.MaxOutOfOrderPayloads) {
      mOverLimit = true;
      mLimitText = "Too many payloads from the peer held out of order (more than " +
                   std::to_string(mLimits.MaxOutOfOrderPayloads) + ")";
    } else if (mHeldBytes + bytes > mLimits.MaxOutOfOrderBytes) {
      mOverLimit = true;
      mLimitText = "Payloads from the peer held out of order take more than " +
                   std::to_string(mLimits.MaxOutOfOrderBytes) + " bytes";
    }
  }
  if (mOverLimit) {
    data->Release();
    return;
  }
  // A refused parcel still belongs to this method, hence the release.
  if (!mSorter.Push(id, data)) {
    data->Release();
    mFailedToSort.Invoke();
    return;
  }
  mHeldBytes += bytes;
  DeliveryId parcelId;
  IMultiRefByteArray* parcel = nullptr;
  while (mSorter.TryPop(parcelId, parcel)) {
    // The size is read before the listener gets the parcel, since the listener may release it.
    mHeldBytes -= parcel->Count();
    if (!mReceived.Empty()) {
      mReceived.Invoke(parcelId, parcel, int16_t(0));
    } else {
      parcel->Release();
    }
  }
}

bool SortedDeliveryManager::ProcessIncoming(Message message) {
  const bool ok = mDeliveryMan->ProcessIncoming(message);
  if (!mOverLimit) return ok;
  // Reported once; the connection cannot go on.
  if (!mLimitReported) {
    mLimitReported = true;
    if (!mLimitExceeded.Empty()) mLimitExceeded.Invoke(mLimitText);
  }
  return false;
}

// mOverLimit stays as it was, and payloads that arrive later are released.
void SortedDeliveryManager::Clear() {
  mSorter.Clear([](IMultiRefByteArray* parcel) { parcel->Release(); });
  mHeldBytes = 0;
  mDeliveryMan->Clear();
}

}  // namespace Transport::Protocols::Reliable::Delivery
