#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/collections/Contracts.h"
#include "core/concurrent/EpochReclaimer.h"
#include "core/concurrent/NodeRecycler.h"

namespace Shared {

// Unbounded lock-free FIFO for any number of producers and consumers, kept in
// a chain of array segments of SLOTS slots each.
//
// Put claims the next slot of the tail segment by a fetch_add of the
// segment's claim count, constructs the value there and marks the slot
// ready; a producer that finds the segment full links (or helps link) the
// next one. TryPop takes the slot at the segment's take count by a
// compare-exchange of that count, and only once the slot is ready: a slot
// whose producer has claimed it but not yet stored its value ends the queue
// for the moment, as a node not yet linked did, so no consumer waits for a
// producer. Each producer's values come out in the order it put them.
//
// Segments are reclaimed whole: the consumer that moves the head past a
// drained segment retires it to the epoch reclaimer (after moving the tail
// off it), and both sides read segments inside an epoch guard. A segment's
// storage is recycled per value type, so a warm queue allocates nothing.
template <class T>
class TinyConcurrentQueue : public virtual IConcurrentQueue<T> {
 public:
  static constexpr uint32_t SLOTS = 64;

  TinyConcurrentQueue() {
    Segment* s = MakeSegment();
    _head.store(s, std::memory_order_relaxed);
    _tail.store(s, std::memory_order_relaxed);
  }
  TinyConcurrentQueue(const TinyConcurrentQueue&) = delete;
  TinyConcurrentQueue& operator=(const TinyConcurrentQueue&) = delete;

  // Nobody may use the queue any more; segments that consumers retired
  // earlier are the reclaimer's and are not reachable from the head.
  ~TinyConcurrentQueue() override {
    Segment* s = _head.load(std::memory_order_acquire);
    while (s != nullptr) {
      Segment* next = s->Next.load(std::memory_order_acquire);
      DestroySegment(s);
      s = next;
    }
  }

  // Appends the value; always true. Waits for nobody: a full segment costs
  // one more claim on the next.
  bool Put(T value) final {
    Concurrent::EpochReclaimer::Guard guard;
    for (;;) {
      Segment* s = _tail.load(std::memory_order_acquire);
      const uint64_t i = s->Claimed.fetch_add(1, std::memory_order_relaxed);
      if (i < SLOTS) {
        Slot& slot = s->Slots[Place(i)];
        try {
          ::new (static_cast<void*>(slot.Storage)) T(std::move(value));
        } catch (...) {
          // Consumers step over the slot.
          slot.State.store(SLOT_DEAD, std::memory_order_release);
          throw;
        }
        slot.State.store(READY, std::memory_order_release);
        return true;
      }
      Segment* next = s->Next.load(std::memory_order_acquire);
      if (next == nullptr) {
        Segment* fresh = MakeSegment();
        if (!s->Next.compare_exchange_strong(next, fresh, std::memory_order_acq_rel,
                                             std::memory_order_acquire)) {
          DestroySegment(fresh);
        } else {
          next = fresh;
        }
      }
      _tail.compare_exchange_strong(s, next, std::memory_order_acq_rel, std::memory_order_relaxed);
    }
  }

  // The oldest value not yet taken; false with the default value when none
  // is ready to take.
  bool TryPop(T& value) final {
    Concurrent::EpochReclaimer::Guard guard;
    Segment* s = _head.load(std::memory_order_acquire);
    for (;;) {
      uint64_t d = s->Taken.load(std::memory_order_acquire);
      if (d >= SLOTS) {
        s = NextHead(guard, s);
        if (s == nullptr) break;
        continue;
      }
      Slot& slot = s->Slots[Place(d)];
      const uint8_t state = slot.State.load(std::memory_order_acquire);
      if (state == SLOT_EMPTY) break;
      if (!s->Taken.compare_exchange_weak(d, d + 1, std::memory_order_acq_rel, std::memory_order_relaxed)) {
        continue;
      }
      if (state == SLOT_DEAD) continue;
      if constexpr (std::is_trivially_copyable_v<T>) {
        value = *slot.Value();
      } else {
        value = std::move(*slot.Value());
      }
      return true;
    }
    value = T{};
    return false;
  }

  // For inspection: the value taken last (or the default when none was),
  // then every value ready to take, oldest first. Meant for a queue that no
  // consumer is using at the moment.
  std::vector<T> _DebugElements() const {
    Concurrent::EpochReclaimer::Guard guard;
    std::vector<T> list;
    const Segment* s = _head.load(std::memory_order_acquire);
    uint64_t d = s->Taken.load(std::memory_order_acquire);
    if (d > 0 && d <= SLOTS && s->Slots[Place(d - 1)].State.load(std::memory_order_acquire) == READY) {
      list.push_back(*s->Slots[Place(d - 1)].Value());
    } else {
      list.push_back(T{});
    }
    for (; s != nullptr; s = s->Next.load(std::memory_order_acquire), d = 0) {
      for (; d < SLOTS; ++d) {
        const uint8_t state = s->Slots[Place(d)].State.load(std::memory_order_acquire);
        if (state == SLOT_EMPTY) return list;
        if (state == READY) list.push_back(*s->Slots[Place(d)].Value());
      }
    }
    return list;
  }

 private:
  static constexpr uint8_t SLOT_EMPTY = 0;
  static constexpr uint8_t READY = 1;
  // Claimed, but its value could not be made: nothing to take.
  static constexpr uint8_t SLOT_DEAD = 2;

  struct Slot {
    std::atomic<uint8_t> State{SLOT_EMPTY};
    alignas(T) unsigned char Storage[sizeof(T)];
    T* Value() { return std::launder(reinterpret_cast<T*>(Storage)); }
    const T* Value() const { return std::launder(reinterpret_cast<const T*>(Storage)); }
  };

  // Consecutive claims land on different cache lines, so that producers
  // writing neighbouring slots at the same moment do not share a line (a
  // power of two per line, so that the placement is one to one).
  static constexpr uint32_t PER_LINE = sizeof(Slot) >= 64 ? 1 : std::bit_floor(uint32_t(64 / sizeof(Slot)));
  static constexpr uint32_t LINES = SLOTS / PER_LINE;
  static_assert(SLOTS % PER_LINE == 0);
  static constexpr uint64_t Place(uint64_t i) { return (i % LINES) * PER_LINE + i / LINES; }

  struct alignas(64) Segment : Concurrent::EpochRetired {
    // Claims by producers (may run past SLOTS) and takes by consumers
    // (never past SLOTS), each on a line of its own.
    alignas(64) std::atomic<uint64_t> Claimed{0};
    alignas(64) std::atomic<uint64_t> Taken{0};
    std::atomic<Segment*> Next{nullptr};
    alignas(64) Slot Slots[SLOTS];
  };

  // A few segments per batch: they are large next to a node.
  using Recycler = Concurrent::NodeRecycler<Segment, 16, 4096>;

  static Segment* MakeSegment() {
    void* storage = Recycler::Allocate();
    return new (storage) Segment();
  }
  // Destroys the values that were made in the segment (taken ones are
  // moved-from, or trivially copied).
  static void DestroySegment(Segment* s) {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (Slot& slot : s->Slots) {
        if (slot.State.load(std::memory_order_relaxed) == READY) slot.Value()->~T();
      }
    }
    s->~Segment();
    Recycler::Free(s);
  }
  static void DeleteSegment(Concurrent::EpochRetired* s) { DestroySegment(static_cast<Segment*>(s)); }

  // The head after the drained segment `s`: moves the head on once the next
  // segment holds a ready value, so that a resting queue keeps the value
  // taken last in its head segment. The tail is moved off `s` first, so that
  // the retired segment is reachable from nowhere. Null when there is
  // nothing to take.
  Segment* NextHead(const Concurrent::EpochReclaimer::Guard& guard, Segment* s) {
    Segment* next = s->Next.load(std::memory_order_acquire);
    if (next == nullptr || next->Slots[0].State.load(std::memory_order_acquire) == SLOT_EMPTY) return nullptr;
    Segment* tail = s;
    _tail.compare_exchange_strong(tail, next, std::memory_order_acq_rel, std::memory_order_relaxed);
    Segment* expected = s;
    if (_head.compare_exchange_strong(expected, next, std::memory_order_acq_rel, std::memory_order_acquire)) {
      Concurrent::EpochReclaimer::Retire(guard, s, &DeleteSegment);
      return next;
    }
    return expected;
  }

  alignas(64) std::atomic<Segment*> _head;
  alignas(64) std::atomic<Segment*> _tail;
};

}  // namespace Shared
