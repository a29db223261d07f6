#pragma once

#include <atomic>
#include <cstdint>

namespace Shared::Concurrent {

// Intrusive header of objects that lock-free structures free through the
// epoch reclaimer: the link of its garbage list and the deleter to call.
struct EpochRetired {
  EpochRetired* mRetireNext = nullptr;
  void (*mRetireDelete)(EpochRetired*) = nullptr;
};

// Process-wide epoch-based reclamation. A thread that reads nodes of a
// lock-free structure stays inside a Guard while it holds pointers to them; a
// node unlinked from the structure is handed to Retire and deleted only once
// every thread that was inside a Guard when it was unlinked has left it.
//
// Threads take a record from a shared list on first use and give it back when
// they end; the garbage a record still holds then waits for the record's next
// thread. Records are never freed, so the list stays valid for every thread.
class EpochReclaimer {
 public:
  struct Record;

  class Guard {
   public:
    Guard() : mRecord(Enter()) {}
    ~Guard() { Leave(mRecord); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    friend class EpochReclaimer;
    Record* mRecord;
  };

  // Hands over an object that no thread can newly reach; `deleter` frees it
  // later, on some thread that retires or collects. Call inside a Guard.
  static void Retire(const Guard& guard, EpochRetired* object, void (*deleter)(EpochRetired*));

  // Seals the calling thread's pending garbage, tries to advance the epoch and
  // frees what no thread can hold any more. Call outside a Guard to let the
  // calling thread's own garbage go as well.
  static void Collect();

  // Objects retired by the calling thread and not yet freed.
  static uint64_t PendingOnThisThread();

  struct Bucket {
    EpochRetired* mHead = nullptr;
    EpochRetired* mTail = nullptr;
    uint64_t mEpoch = 0;
    uint64_t mCount = 0;
  };

  struct alignas(64) Record {
    // Epoch << 1 | 1 while the thread is inside a Guard, 0 outside.
    std::atomic<uint64_t> mLocal{0};
    uint32_t mNest = 0;
    std::atomic<bool> mInUse{false};
    Record* mNextRecord = nullptr;  // immutable once the record is published
    Bucket mOpen;                   // retired, not yet stamped with an epoch
    Bucket mSealed[3];              // by stamped epoch mod 3
  };

 private:
  static Record* Enter() {
    Record* r = tRecord;
    if (r == nullptr) r = AcquireRecord();
    if (r->mNest++ == 0) {
      // Acquire: the structure's pointers are read after the epoch.
      const uint64_t e = sEpoch.load(std::memory_order_acquire);
      r->mLocal.store((e << 1) | 1, std::memory_order_release);
      // The announcement must be seen before the pointers are read. Where
      // the kernel can make every thread of the process fence on request,
      // the reclaimer does so before it scans, and a guard costs no fence.
      if (sLightGuards.load(std::memory_order_relaxed)) {
        std::atomic_signal_fence(std::memory_order_seq_cst);
      } else {
        std::atomic_thread_fence(std::memory_order_seq_cst);
      }
    }
    return r;
  }
  static void Leave(Record* r) {
    if (--r->mNest == 0) r->mLocal.store(0, std::memory_order_release);
  }

  static Record* AcquireRecord();
  // The fence of the reclaimer that pairs with the guards' (a process-wide
  // one when guards are light).
  static void HeavyFence();
  static void Seal(Record* r);
  static bool TryAdvance();
  static void FreeEligible(Record* r);
  static void FreeBucket(Bucket& b);

  static constexpr uint64_t SEAL_EVERY = 64;

  static constinit thread_local Record* tRecord;
  static std::atomic<uint64_t> sEpoch;
  static std::atomic<Record*> sRecords;
  // Decided once, before any thread takes its record, so every thread with a
  // record sees the final value.
  static std::atomic<bool> sLightGuards;

  friend struct EpochRecordOwner;
};

}  // namespace Shared::Concurrent
