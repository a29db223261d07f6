/*
 * Moves buffers between callers, per-thread slots and a shared store. In the process-wide pool a
 * return goes to the thread's slots while they have room and to the shared store otherwise; takes
 * try the slots inline and reach the functions here once those are empty. The one-slot pool swaps
 * a single atomic pointer instead. The helper operations at the end take a buffer from the pool
 * they are given, fill it and wrap it in a holder; where a clone or decode fails, the buffer goes
 * back to the pool.
 */
#include "core/buffer/MemoryBufferPools.h"

#include <typeinfo>

#include "core/bytes/PooledByteSegments.h"
#include "core/diag/LogFront.h"
#include "core/pools/IdleTrim.h"

namespace Shared::Buffer {

IConstructor<IMemoryBuffer*>& MemoryBufferConstructor::Instance() {
  static MemoryBufferWithHolderConstructor instance;
  return instance;
}

ConcurrentUsageMemoryBufferPool* ConcurrentUsageMemoryBufferPool::CreateInstance() {
  // Never destroyed: buffers may come back while the process ends.
  static ConcurrentUsageMemoryBufferPool* const instance = [] {
    auto* pool = new ConcurrentUsageMemoryBufferPool(&::Shared::FrontLogger());
    // The slots are static per thread, not per pool, so only this instance may turn the cache on:
    // a second caching pool would hand out this one's buffers.
    pool->mThreadCached = true;
    Pooling::IdleTrim::Register([] { Instance()->TrimIdle(); });
    return pool;
  }();
  // The release store pairs with the acquire load in Instance(), so a thread that sees the pointer
  // also sees the finished pool, with mThreadCached already set.
  sInstance.store(instance, std::memory_order_release);
  return instance;
}

// Registered with the thread on its first return to the cache; gives the
// cached buffers to the shared store when the thread ends.
struct ConcurrentUsageMemoryBufferPool::ThreadCache {
  int32_t mRegistered = 0;

  ~ThreadCache() {
    CacheSlots& slots = tSlots;
    // Set before the slots are emptied, so that a buffer returned later in the thread's shutdown
    // goes to the shared store and not into slots that nobody will empty again.
    slots.mState = 2;
    if (slots.mCount == 0) return;
    ConcurrentUsageMemoryBufferPool* pool = Instance();
    while (slots.mCount > 0) pool->mPool.Release(slots.mItems[--slots.mCount]);
  }
};

thread_local ConcurrentUsageMemoryBufferPool::ThreadCache ConcurrentUsageMemoryBufferPool::tCache;

IMemoryBuffer* ConcurrentUsageMemoryBufferPool::AcquireShared() { return mPool.Acquire(); }

MemoryBufferAsHolder* ConcurrentUsageMemoryBufferPool::TakeSelfHoldingShared() {
  IMemoryBuffer* buffer = mPool.Acquire();
  // The exact type match is what makes the two static casts valid; a class derived from
  // MemoryBufferAsHolder would not pass.
  if (buffer != nullptr && typeid(*buffer) == typeid(MemoryBufferAsHolder)) {
    return static_cast<MemoryBufferAsHolder*>(static_cast<MemoryBuffer*>(buffer));
  }
  mPool.Release(buffer);  // not self-holding: left for Acquire
  // Builds a new buffer instead of searching the store further, so a take costs at most one look
  // there. The cast holds because this constructor makes MemoryBufferAsHolder objects.
  return static_cast<MemoryBufferAsHolder*>(static_cast<MemoryBuffer*>(MemoryBufferConstructor::Instance().Construct()));
}

void ConcurrentUsageMemoryBufferPool::ReleaseShared(IMemoryBuffer* obj) {
  if (obj == nullptr) return;
  // Only self-holding buffers are cached: the typed hand-out relies on it.
  if (mThreadCached && typeid(*obj) == typeid(MemoryBufferAsHolder)) {
    CacheSlots& slots = tSlots;
    if (slots.mState == 0) {
      tCache.mRegistered = 1;  // the first use registers its end
      slots.mState = 1;
    }
    // With 31 buffers cached, the next return fills the last slot and the one after it goes to the
    // shared store. State 2 fails this test too, whatever the count.
    if (slots.mState == 1 && slots.mCount < ThreadCacheCapacity) {
      slots.mItems[slots.mCount++] = static_cast<MemoryBufferAsHolder*>(static_cast<MemoryBuffer*>(obj));
      return;
    }
  }
  mPool.Release(obj);
}

ConcurrentUsageMemoryBufferPool::ConcurrentUsageMemoryBufferPool(
    std::unique_ptr<IConcurrentUnorderedCollection<IMemoryBuffer*>> storage, ILevelLogger* logger)
    : mPool(&MemoryBufferConstructor::Instance(), std::move(storage)), mLogger(logger), mSink(this) {}

ConcurrentUsageMemoryBufferPool::ConcurrentUsageMemoryBufferPool(ILevelLogger* logger)
    : ConcurrentUsageMemoryBufferPool(std::make_unique<LimitedConcurrentQueue<IMemoryBuffer*>>(2000), logger) {}

SingleUsageMemoryBufferPool::SingleUsageMemoryBufferPool(MaybeOwned<IConstructor<IMemoryBuffer*>> ctor,
                                                         ILevelLogger* logger)
    : mCtor(std::move(ctor)), mLog(logger) {
  // Fills the slot up front, so that the first Acquire finds a buffer and is no violation.
  mBuffer.store(mCtor->Construct(), std::memory_order_release);
}

SingleUsageMemoryBufferPool::~SingleUsageMemoryBufferPool() { delete mBuffer.exchange(nullptr); }

IMemoryBuffer* SingleUsageMemoryBufferPool::Acquire() {
  // The exchange empties the slot in one step: of two threads racing here, one gets the buffer and
  // the other sees null and builds its own.
  if (IMemoryBuffer* buffer = mBuffer.exchange(nullptr, std::memory_order_acq_rel)) return buffer;
  IMemoryBuffer* fresh = mCtor->Construct();
  ReportViolation();
  return fresh;
}

void SingleUsageMemoryBufferPool::Release(IMemoryBuffer* buffer) {
  if (buffer == nullptr) return;
  // Cleared before the exchange, because another thread may take the buffer as soon as it is in
  // the slot.
  buffer->Clear();
  // The newest return stays and the older one is deleted. After two Acquires (A, then a fresh B),
  // releasing A fills the slot; releasing B pushes A out, reports a violation and deletes A.
  if (IMemoryBuffer* pushedOut = mBuffer.exchange(buffer, std::memory_order_acq_rel)) {
    ReportViolation();
    pushedOut->Clear();
    delete pushedOut;
  }
}

void SingleUsageMemoryBufferPool::ReportViolation() {
  if (mLog != nullptr) mLog->w("Invalid SingleUsageMemoryBufferPool usage");
  OnSingleUsageViolation.Invoke();
}

IMemoryBufferHolder* MemoryBufferPoolExt::AllocateAndPush(IMemoryBufferPool* pool, std::vector<uint8_t>& data) {
  IMemoryBuffer* buffer = pool->Acquire();
  buffer->PushArray(ByteArraySegment(data), true);
  return Wrap(pool, buffer);
}

bool MemoryBufferPoolExt::AllocateAndClone(IMemoryBufferPool* pool, IMemoryBufferHolder* srcBuffer,
                                           IMemoryBufferHolder*& bufferAccessor) {
  IMemoryBuffer* buffer = pool->Acquire();
  bool cloned = false;
  try {
    cloned = buffer->CloneFrom(srcBuffer);
  } catch (...) {
    // A copy that threw may have left some elements behind; they are dropped before the buffer
    // becomes available to others.
    buffer->Clear();
    pool->Release(buffer);
    bufferAccessor = nullptr;
    throw;
  }
  if (cloned) {
    bufferAccessor = Wrap(pool, buffer);
    return true;
  }
  buffer->Clear();
  pool->Release(buffer);
  bufferAccessor = nullptr;
  return false;
}

IMemoryBufferHolder* MemoryBufferPoolExt::SnapshotOf(IMemoryBufferPool* pool, IMemoryBufferHolder* srcBuffer) {
  IMemoryBufferHolder* copy = nullptr;
  // The result can be ignored: on false, `copy` has been set to null. An exception from the copy
  // passes through to the caller.
  AllocateAndClone(pool, srcBuffer, copy);
  return copy;
}

bool MemoryBufferPoolExt::AllocateAndDeserialize(IMemoryBufferPool* pool, const ByteArraySegment& data,
                                                 IMemoryBufferHolder*& bufferAccessor) {
  // Naming the reference type keeps the template from deducing a by-value copy of the segment.
  return AllocateAndDeserializeGeneric<const ByteArraySegment&>(pool, data, bufferAccessor);
}

bool MemoryBufferPoolExt::AllocateAndDeserialize(IMemoryBufferPool* pool, IByteArray* data,
                                                 IMemoryBufferHolder*& bufferAccessor) {
  // `owned` has to stay in scope across the decode, which works on the raw pointer it holds.
  auto owned = Ext_IMultiRefByteArray::Own(Ext_IByteArray::ToLowLevelByteArray(data));
  return AllocateAndDeserializeGeneric<IMultiRefLowLevelByteArray*>(pool, owned.Array(), bufferAccessor);
}

}  // namespace Shared::Buffer
