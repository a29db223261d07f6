#include "core/concurrent/EpochReclaimer.h"

#include <mutex>

#if defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace Shared::Concurrent {

constinit thread_local EpochReclaimer::Record* EpochReclaimer::tRecord = nullptr;
std::atomic<uint64_t> EpochReclaimer::sEpoch{1};
std::atomic<EpochReclaimer::Record*> EpochReclaimer::sRecords{nullptr};
std::atomic<bool> EpochReclaimer::sLightGuards{false};

namespace {
constinit thread_local bool tOwnerGone = false;

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define EPOCH_RECLAIMER_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define EPOCH_RECLAIMER_TSAN 1
#endif

// Light guards need the kernel's process-wide barrier (Linux membarrier,
// private expedited). ThreadSanitizer does not see that barrier, so its
// builds keep a fence in every guard.
bool RegisterProcessBarrier() {
#if defined(__linux__) && !defined(EPOCH_RECLAIMER_TSAN) && defined(__NR_membarrier)
  const long commands = syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
  if (commands < 0 || (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) return false;
  return syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
#else
  return false;
#endif
}

// Garbage left by threads that ended before it could be freed; any thread
// frees it once its epoch allows.
struct Orphan {
  EpochReclaimer::Bucket mBucket;
  Orphan* mNext = nullptr;
};
std::mutex sOrphanLock;
Orphan* sOrphans = nullptr;
std::atomic<int32_t> sOrphanCount{0};

void AdoptOrphans(EpochReclaimer::Bucket* buckets, size_t n) {
  std::lock_guard<std::mutex> lock(sOrphanLock);
  for (size_t i = 0; i < n; ++i) {
    if (buckets[i].mHead == nullptr) continue;
    Orphan* o = new Orphan{buckets[i], sOrphans};
    sOrphans = o;
    sOrphanCount.fetch_add(1, std::memory_order_relaxed);
    buckets[i] = EpochReclaimer::Bucket{};
  }
}
}  // namespace

// Gives the thread's record back when the thread ends.
struct EpochRecordOwner {
  EpochReclaimer::Record* mRecord = nullptr;
  ~EpochRecordOwner() {
    tOwnerGone = true;
    EpochReclaimer::Record* r = mRecord;
    if (r == nullptr) return;
    if (r->mNest != 0) return;  // still inside a Guard: keep the record
    EpochReclaimer::Seal(r);
    EpochReclaimer::TryAdvance();
    EpochReclaimer::FreeEligible(r);
    AdoptOrphans(r->mSealed, 3);
    EpochReclaimer::tRecord = nullptr;
    r->mLocal.store(0, std::memory_order_release);
    r->mInUse.store(false, std::memory_order_release);
  }
};

void EpochReclaimer::HeavyFence() {
  std::atomic_thread_fence(std::memory_order_seq_cst);
#if defined(__linux__) && !defined(EPOCH_RECLAIMER_TSAN) && defined(__NR_membarrier)
  // Every thread of the process has fenced once this returns: a guard
  // entered before it is seen by the scan that follows, one entered after
  // it reads what was unlinked before. Once registered, the call fails only
  // on a kernel fault.
  if (sLightGuards.load(std::memory_order_relaxed)) {
    syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
  }
#endif
}

EpochReclaimer::Record* EpochReclaimer::AcquireRecord() {
  static const bool registered = [] {
    const bool light = RegisterProcessBarrier();
    sLightGuards.store(light, std::memory_order_relaxed);
    return light;
  }();
  (void)registered;
  Record* found = nullptr;
  for (Record* r = sRecords.load(std::memory_order_acquire); r != nullptr; r = r->mNextRecord) {
    bool expected = false;
    if (!r->mInUse.load(std::memory_order_relaxed) &&
        r->mInUse.compare_exchange_strong(expected, true, std::memory_order_acquire)) {
      found = r;
      break;
    }
  }
  if (found == nullptr) {
    found = new Record();
    found->mInUse.store(true, std::memory_order_relaxed);
    Record* head = sRecords.load(std::memory_order_relaxed);
    do {
      found->mNextRecord = head;
    } while (!sRecords.compare_exchange_weak(head, found, std::memory_order_release,
                                             std::memory_order_relaxed));
  }
  tRecord = found;
  if (!tOwnerGone) {
    static thread_local EpochRecordOwner owner;
    owner.mRecord = found;
  }
  return found;
}

void EpochReclaimer::Retire(const Guard& guard, EpochRetired* object, void (*deleter)(EpochRetired*)) {
  Record* r = guard.mRecord;
  object->mRetireNext = nullptr;
  object->mRetireDelete = deleter;
  Bucket& open = r->mOpen;
  if (open.mTail == nullptr) {
    open.mHead = object;
  } else {
    open.mTail->mRetireNext = object;
  }
  open.mTail = object;
  if (++open.mCount >= SEAL_EVERY) {
    Seal(r);
    TryAdvance();
    FreeEligible(r);
  }
}

void EpochReclaimer::Seal(Record* r) {
  Bucket& open = r->mOpen;
  if (open.mHead == nullptr) return;
  // Stamp after the unlinks: every thread that could still reach these
  // objects entered its Guard at this epoch or before.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  const uint64_t e = sEpoch.load(std::memory_order_acquire);
  Bucket& b = r->mSealed[e % 3];
  if (b.mHead != nullptr && b.mEpoch != e) {
    // Same residue, older stamp: at least three epochs old, so free.
    FreeBucket(b);
  }
  if (b.mHead == nullptr) {
    b.mHead = open.mHead;
  } else {
    b.mTail->mRetireNext = open.mHead;
  }
  b.mTail = open.mTail;
  b.mCount += open.mCount;
  b.mEpoch = e;
  open = Bucket{};
}

bool EpochReclaimer::TryAdvance() {
  uint64_t g = sEpoch.load(std::memory_order_relaxed);
  HeavyFence();
  for (Record* r = sRecords.load(std::memory_order_acquire); r != nullptr; r = r->mNextRecord) {
    const uint64_t l = r->mLocal.load(std::memory_order_acquire);
    if ((l & 1) != 0 && (l >> 1) != g) return false;
  }
  return sEpoch.compare_exchange_strong(g, g + 1, std::memory_order_acq_rel,
                                        std::memory_order_relaxed);
}

void EpochReclaimer::FreeEligible(Record* r) {
  const uint64_t g = sEpoch.load(std::memory_order_acquire);
  for (Bucket& b : r->mSealed) {
    if (b.mHead != nullptr && b.mEpoch + 2 <= g) FreeBucket(b);
  }
  if (sOrphanCount.load(std::memory_order_relaxed) == 0) return;
  Orphan* ready = nullptr;
  {
    std::unique_lock<std::mutex> lock(sOrphanLock, std::try_to_lock);
    if (!lock.owns_lock()) return;
    for (Orphan** link = &sOrphans; *link != nullptr;) {
      Orphan* o = *link;
      if (o->mBucket.mEpoch + 2 <= g) {
        *link = o->mNext;
        o->mNext = ready;
        ready = o;
        sOrphanCount.fetch_sub(1, std::memory_order_relaxed);
      } else {
        link = &o->mNext;
      }
    }
  }
  // Deleters run outside the lock: they may retire objects themselves.
  while (ready != nullptr) {
    Orphan* next = ready->mNext;
    FreeBucket(ready->mBucket);
    delete ready;
    ready = next;
  }
}

void EpochReclaimer::FreeBucket(Bucket& b) {
  EpochRetired* n = b.mHead;
  b = Bucket{};
  while (n != nullptr) {
    EpochRetired* next = n->mRetireNext;
    n->mRetireDelete(n);
    n = next;
  }
}

void EpochReclaimer::Collect() {
  Record* r = tRecord;
  if (r == nullptr) r = AcquireRecord();
  Seal(r);
  for (int i = 0; i < 3; ++i) {
    if (!TryAdvance()) break;
  }
  FreeEligible(r);
}

uint64_t EpochReclaimer::PendingOnThisThread() {
  const Record* r = tRecord;
  if (r == nullptr) return 0;
  uint64_t n = r->mOpen.mCount;
  for (const Bucket& b : r->mSealed) n += b.mCount;
  return n;
}

}  // namespace Shared::Concurrent
