#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>

#include "core/collections/Contracts.h"

namespace Shared {

namespace Concurrent {
// One step of a short busy wait: a pause instruction, and a yield once the
// wait gets long (the thread waited for may have been descheduled).
inline void SpinPause(uint32_t& spins) {
  if (++spins < 64) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
  } else {
    std::this_thread::yield();
  }
}
}  // namespace Concurrent

// Bounded lock-free ring of exactly `capacity` slots for any number of
// producers and consumers. Values carry 64-bit sequence numbers from 1 on;
// the value of sequence s lives in slot s mod capacity, and values are taken
// strictly in sequence order. Put fails while `capacity` values are held; a
// consumer waits (spinning) for a producer that has drawn the next sequence
// number but not yet published its value.
//
// Admission is decided per slot rather than by a shared count: each slot's
// flag says whether it is free for sequence s (2s - 1) or holds the published
// value s (2s), so producers touch only mEnd and the slot, consumers only
// mStart and the slot, and a value that is being taken keeps its slot busy
// until it is out. The encoding tells the states apart for every capacity,
// 1 included.
template <class T>
class LimitedConcurrentQueue : public virtual IConcurrentQueue<T> {
 public:
  // A negative capacity cannot make the slot array.
  explicit LimitedConcurrentQueue(int32_t capacity)
      : mCapacity(capacity >= 0 ? capacity
                                : throw std::invalid_argument("LimitedConcurrentQueue: negative capacity")),
        mMask((capacity > 0 && (capacity & (capacity - 1)) == 0) ? capacity - 1 : -1),
        mData(std::make_unique<Element[]>(static_cast<size_t>(capacity))) {
    // Slot i is first free for the smallest sequence number that maps to it.
    for (int32_t i = 0; i < capacity; ++i) {
      const int64_t first = i == 0 ? capacity : i;
      mData[static_cast<size_t>(i)].Flag.store(FreeFor(first), std::memory_order_relaxed);
    }
  }
  LimitedConcurrentQueue(const LimitedConcurrentQueue&) = delete;
  LimitedConcurrentQueue& operator=(const LimitedConcurrentQueue&) = delete;
  ~LimitedConcurrentQueue() override = default;

  // False when `capacity` values are already held; the caller keeps it.
  bool Put(T value) final { return TryPut(value); }

  // Put that moves from `value` only when it is admitted.
  bool TryPut(T& value) {
    if (mCapacity == 0) return false;
    Element* slot;
    int64_t s;
    int64_t e = mEnd.load(std::memory_order_relaxed);
    for (;;) {
      s = e + 1;
      slot = &mData[Index(s)];
      const int64_t f = slot->Flag.load(std::memory_order_acquire);
      if (f == FreeFor(s)) {
        // Draws sequence number s.
        if (mEnd.compare_exchange_weak(e, s, std::memory_order_acq_rel, std::memory_order_relaxed)) break;
      } else if (f < FreeFor(s)) {
        // The slot still holds value s - capacity, or it is being taken.
        return false;
      } else {
        e = mEnd.load(std::memory_order_relaxed);  // another producer drew s
      }
    }
    slot->Data = std::move(value);
    slot->Flag.store(Published(s), std::memory_order_release);
    return true;
  }

  // The value of the next sequence number; false with the default value when
  // no sequence number beyond the last taken one has been handed out.
  bool TryPop(T& value) final {
    Element* slot;
    int64_t s = mStart.load(std::memory_order_relaxed);
    uint32_t spins = 0;
    for (;;) {
      if (mCapacity == 0) {
        value = T{};
        return false;
      }
      slot = &mData[Index(s)];
      const int64_t f = slot->Flag.load(std::memory_order_acquire);
      if (f == Published(s)) {
        // Claims sequence number s.
        if (mStart.compare_exchange_weak(s, s + 1, std::memory_order_acq_rel, std::memory_order_relaxed)) break;
      } else if (f < Published(s)) {
        if (mEnd.load(std::memory_order_acquire) < s) {
          value = T{};
          return false;
        }
        // s is drawn but its producer has not published it yet.
        Concurrent::SpinPause(spins);
        s = mStart.load(std::memory_order_relaxed);
      } else {
        s = mStart.load(std::memory_order_relaxed);  // another consumer took s
      }
    }
    value = std::move(slot->Data);
    slot->Data = T{};
    slot->Flag.store(FreeFor(s + mCapacity), std::memory_order_release);
    return true;
  }

  int32_t Capacity() const { return mCapacity; }

  // For inspection: what slot `index` holds now. Not synchronized.
  T _DebugSlot(int32_t index) const { return mData[static_cast<size_t>(index)].Data; }

 private:
  struct alignas(64) Element {
    T Data{};
    std::atomic<int64_t> Flag{0};
  };

  static constexpr int64_t FreeFor(int64_t s) { return 2 * s - 1; }
  static constexpr int64_t Published(int64_t s) { return 2 * s; }

  size_t Index(int64_t s) const {
    const uint64_t u = static_cast<uint64_t>(s);
    return mMask >= 0 ? static_cast<size_t>(u & static_cast<uint64_t>(mMask))
                      : static_cast<size_t>(u % static_cast<uint64_t>(mCapacity));
  }

  const int32_t mCapacity;
  const int32_t mMask;  // capacity - 1 for a power of two, else -1
  const std::unique_ptr<Element[]> mData;
  alignas(64) std::atomic<int64_t> mStart{1};  // the next sequence number to take
  alignas(64) std::atomic<int64_t> mEnd{0};    // the highest sequence number drawn so far
};

}  // namespace Shared
