#pragma once

// Test support: one direction of an in-memory datagram link that loses,
// duplicates and reorders datagrams by a seeded generator, so a run is the
// same every time. Sent datagrams are copied into fresh pooled bytes, as a
// wire would; the sender's references are released at once.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/bytes/PooledByteSegments.h"
#include "core/collections/CycleQueue.h"
#include "net/transport/Abstractions.h"
#include "net/transport/Message.h"

namespace Testing {

// splitmix64: small, fast and the same on every platform.
class SeededRandom {
 public:
  explicit SeededRandom(uint64_t seed) : mState(seed) {}
  uint64_t Next() {
    uint64_t z = (mState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double NextDouble() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
  // Uniform in [0, bound).
  uint64_t NextBelow(uint64_t bound) { return bound == 0 ? 0 : Next() % bound; }
  bool Chance(double probability) { return probability > 0 && NextDouble() < probability; }

 private:
  uint64_t mState;
};

class LossyDatagramLink {
 public:
  struct Settings {
    double Loss = 0;       // a datagram is dropped
    double Duplicate = 0;  // a datagram arrives twice
    double Reorder = 0;    // a datagram overtakes up to ReorderDepth earlier ones still in flight
    int32_t ReorderDepth = 3;
    uint64_t Seed = 1;
  };

  explicit LossyDatagramLink(const Settings& settings) : mSettings(settings), mRandom(settings.Seed) {}
  LossyDatagramLink(const LossyDatagramLink&) = delete;
  LossyDatagramLink& operator=(const LossyDatagramLink&) = delete;
  ~LossyDatagramLink() { Clear(); }

  // Takes over the message.
  void Send(Transport::Message message) {
    ++mSent;
    if (mRandom.Chance(mSettings.Loss)) {
      ++mLost;
      message.Release();
      return;
    }
    const bool twice = mRandom.Chance(mSettings.Duplicate);
    Enqueue(Copy(message));
    if (twice) {
      ++mDuplicated;
      Enqueue(Copy(message));
    }
    message.Release();
  }
  // Takes over the batch (releases it).
  void Send(Transport::Abstractions::IMessages* batch) {
    for (int32_t i = 0; i < batch->Count(); ++i) Send(batch->Item(i).Acquire());
    batch->Release();
  }

  // The next datagram to arrive; the caller owns it.
  bool TryReceive(Transport::Message& message) {
    return mInFlight.TryPop(message);
  }

  void Clear() {
    Transport::Message message;
    while (mInFlight.TryPop(message)) message.Release();
  }

  int32_t InFlight() const { return mInFlight.Count(); }
  uint64_t Sent() const { return mSent; }
  uint64_t Lost() const { return mLost; }
  uint64_t Duplicated() const { return mDuplicated; }
  uint64_t Reordered() const { return mReordered; }
  SeededRandom& Random() { return mRandom; }

 private:
  static Transport::Message Copy(const Transport::Message& message) {
    Transport::Message copy{message.Id, nullptr};
    if (message.Data == nullptr || !message.Data->IsValid()) return copy;
    const int32_t count = message.Data->Count();
    auto* bytes = Shared::CollectableByteArraySegmentWrapper::Construct(count);
    if (count > 0) message.Data->CopyTo(*bytes->Array(), bytes->Offset(), 0, count);
    copy.Data = bytes;
    return copy;
  }

  void Enqueue(Transport::Message message) {
    mInFlight.Put(message);
    const int32_t count = mInFlight.Count();
    if (count > 1 && mRandom.Chance(mSettings.Reorder)) {
      ++mReordered;
      const int32_t depth = std::min(count - 1, mSettings.ReorderDepth);
      const int32_t ahead = 1 + static_cast<int32_t>(mRandom.NextBelow(static_cast<uint64_t>(depth)));
      // The new datagram moves in front of the last `ahead` ones.
      for (int32_t i = count - 1; i > count - 1 - ahead; --i) {
        const Transport::Message earlier = mInFlight.At(i - 1);
        mInFlight.SetItem(i - 1, mInFlight.At(i));
        mInFlight.SetItem(i, earlier);
      }
    }
  }

  Settings mSettings;
  SeededRandom mRandom;
  Shared::CycleQueue<Transport::Message> mInFlight{64, true};
  uint64_t mSent = 0;
  uint64_t mLost = 0;
  uint64_t mDuplicated = 0;
  uint64_t mReordered = 0;
};

}  // namespace Testing
