#pragma once

// Where buffers come from: the constructors that make them, the process-wide
// concurrent pool every transport uses, a one-slot pool for a single buffer
// in flight, and the operations that hand out wrapped, pushed, cloned and
// decoded buffers.

#include <atomic>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "core/Event.h"
#include "core/buffer/MemoryBuffer.h"
#include "core/buffer/MemoryBufferHolders.h"
#include "core/bytes/ByteArraySegment.h"
#include "core/concurrent/LimitedConcurrentQueue.h"
#include "core/pools/Pool.h"
#include "core/diag/LogFront.h"

namespace Shared::Buffer {

class IMemoryBufferPool : public virtual IPool<IMemoryBuffer*>, public virtual IPoolSink<IMemoryBuffer*> {
 public:
  virtual ILevelLogger* Log() = 0;
};

class MemoryBufferWithHolderConstructor final : public IConstructor<IMemoryBuffer*> {
 public:
  IMemoryBuffer* Construct() override { return new MemoryBufferAsHolder(); }
};

class MemoryBufferNoHolderConstructor final : public IConstructor<IMemoryBuffer*> {
 public:
  IMemoryBuffer* Construct() override { return new MemoryBuffer(); }
};

class MemoryBufferConstructor {
 public:
  // Self-holding buffers: wrapping one needs no separate handle.
  static IConstructor<IMemoryBuffer*>& Instance();
};

// Usable from any thread; a buffer taken on one thread may come back on
// another. Idle buffers are stored while the store has room.
class ConcurrentUsageMemoryBufferPool final : public IMemoryBufferPool {
 public:
  // The process-wide pool (2000 idle buffers at most), logging through the
  // facade. Never destroyed.
  static ConcurrentUsageMemoryBufferPool* Instance() {
    ConcurrentUsageMemoryBufferPool* pool = sInstance.load(std::memory_order_acquire);
    return pool != nullptr ? pool : CreateInstance();
  }

  ConcurrentUsageMemoryBufferPool(std::unique_ptr<IConcurrentUnorderedCollection<IMemoryBuffer*>> storage,
                                  ILevelLogger* logger);
  // A bounded lock-free store of 2000.
  explicit ConcurrentUsageMemoryBufferPool(ILevelLogger* logger);

  ILevelLogger* Log() override { return mLogger; }
  IPoolSink<IMemoryBuffer*>* Sink() const { return mSink; }
  // The thread's cache is tried inline; the rest is out of line.
  IMemoryBuffer* Acquire() override {
    if (mThreadCached) {
      CacheSlots& slots = tSlots;
      if (slots.mCount > 0) return slots.mItems[--slots.mCount];
    }
    return AcquireShared();
  }
  void Release(IMemoryBuffer* obj) override { ReleaseShared(obj); }

  // A self-holding buffer of this pool, alive with one reference, without
  // the type tests and virtual calls of Allocate: what a transport fills. A
  // buffer of another type found in the store is left there for Acquire.
  MemoryBufferAsHolder* AllocateSelfHolding() {
    MemoryBufferAsHolder* buffer = TakeSelfHolding();
    buffer->InitIn(this, mSink);
    return buffer;
  }
  // An idle self-holding buffer (count 0), for a caller that revives it
  // with InitIn or gives it back with ReleaseSelfHolding.
  MemoryBufferAsHolder* TakeSelfHolding() {
    if (mThreadCached) {
      CacheSlots& slots = tSlots;
      if (slots.mCount > 0) return slots.mItems[--slots.mCount];
    }
    return TakeSelfHoldingShared();
  }
  // The return of an idle self-holding buffer (cleared) to this pool.
  void ReleaseSelfHolding(MemoryBufferAsHolder* buffer) {
    if (mThreadCached) {
      CacheSlots& slots = tSlots;
      if (slots.mState == 1 && slots.mCount < ThreadCacheCapacity) {
        slots.mItems[slots.mCount++] = buffer;
        return;
      }
    }
    ReleaseShared(buffer);
  }

  // Idle buffers the process-wide pool keeps per thread in front of its
  // shared store, so that a thread that takes and gives back buffers at a
  // high rate needs no atomic operation for it. What does not fit goes to
  // the shared store; a thread's buffers go there when it ends.
  static constexpr int32_t ThreadCacheCapacity = 32;
  // Idle buffers of the shared store a trim leaves (the process-wide pool
  // trims with every IdleTrim run).
  static constexpr int32_t RestingIdleBuffers = 64;

  // Frees the shared store's idle buffers beyond `keep`, with their element
  // storage; the number freed. Any thread.
  int32_t TrimIdle(int32_t keep = RestingIdleBuffers) { return mPool.Trim(keep); }

 private:
  // This thread's idle self-holding buffers of the process-wide pool.
  // Trivially destructible and constant-initialised, so that a hand-out or a
  // return is a plain access of the thread's storage; the owner below
  // empties it when the thread ends.
  struct CacheSlots {
    MemoryBufferAsHolder* mItems[ThreadCacheCapacity];
    int32_t mCount;
    // 0 until the thread's first return, 1 while in use, 2 once the thread's
    // end emptied it: later returns go straight to the shared store.
    int32_t mState;
  };
  static inline constinit thread_local CacheSlots tSlots{};
  struct ThreadCache;
  static thread_local ThreadCache tCache;
  IMemoryBuffer* AcquireShared();
  MemoryBufferAsHolder* TakeSelfHoldingShared();
  void ReleaseShared(IMemoryBuffer* obj);
  static ConcurrentUsageMemoryBufferPool* CreateInstance();
  // Set once the process-wide pool exists.
  static inline constinit std::atomic<ConcurrentUsageMemoryBufferPool*> sInstance{nullptr};

  Pooling::ConcurrentPool<IMemoryBuffer*> mPool;
  ILevelLogger* mLogger;
  IPoolSink<IMemoryBuffer*>* const mSink;  // this pool as its buffers' sink
  bool mThreadCached = false;
};

// One buffer in flight at a time. Acquiring while it is out, or releasing
// while one is held, is reported as a violation; the pool still serves.
class SingleUsageMemoryBufferPool final : public IMemoryBufferPool {
 public:
  // Makes its first buffer at once.
  SingleUsageMemoryBufferPool(MaybeOwned<IConstructor<IMemoryBuffer*>> ctor, ILevelLogger* logger);
  SingleUsageMemoryBufferPool(const SingleUsageMemoryBufferPool&) = delete;
  SingleUsageMemoryBufferPool& operator=(const SingleUsageMemoryBufferPool&) = delete;
  ~SingleUsageMemoryBufferPool() override;

  ILevelLogger* Log() override { return mLog; }
  void SetLog(ILevelLogger* log) { mLog = log; }
  IMemoryBuffer* Acquire() override;
  void Release(IMemoryBuffer* buffer) override;

  Event<> OnSingleUsageViolation;

 private:
  void ReportViolation();

  MaybeOwned<IConstructor<IMemoryBuffer*>> mCtor;
  std::atomic<IMemoryBuffer*> mBuffer{nullptr};
  ILevelLogger* mLog;
};

class MemoryBufferPoolExt {
 public:
  // A self-holding buffer is revived with `pool` as its sink; another
  // buffer gets a separate handle. Count 1 either way.
  static IMemoryBufferHolder* Wrap(IMemoryBufferPool* pool, IMemoryBuffer* buffer) {
    if (buffer != nullptr && typeid(*buffer) == typeid(MemoryBufferAsHolder)) {
      auto* self = static_cast<MemoryBufferAsHolder*>(static_cast<MemoryBuffer*>(buffer));
      self->Init(pool);
      return self;
    }
    return MemoryBufferHolder::Create(pool, buffer);
  }
  static IMemoryBufferHolder* Allocate(IMemoryBufferPool* pool) { return Wrap(pool, pool->Acquire()); }
  // One Array element over all of `data`, without a copy: `data` must stay
  // alive and unchanged while the buffer is in use.
  static IMemoryBufferHolder* AllocateAndPush(IMemoryBufferPool* pool, std::vector<uint8_t>& data);
  static bool AllocateAndClone(IMemoryBufferPool* pool, IMemoryBufferHolder* srcBuffer,
                               IMemoryBufferHolder*& bufferAccessor);
  // Null when the copy failed.
  static IMemoryBufferHolder* SnapshotOf(IMemoryBufferPool* pool, IMemoryBufferHolder* srcBuffer);

  // Decodes into a new buffer of `pool`; false (the buffer back in the pool,
  // no holder) when the bytes do not decode.
  template <class TBytes>
  static bool AllocateAndDeserializeGeneric(IMemoryBufferPool* pool, TBytes data, IMemoryBufferHolder*& bufferAccessor) {
    IMemoryBuffer* buffer = pool->Acquire();
    if (buffer->ReadFrom(data)) {
      bufferAccessor = Wrap(pool, buffer);
      return true;
    }
    pool->Release(buffer);
    bufferAccessor = nullptr;
    return false;
  }
  // The caller's array must outlive the buffer and what is popped from it.
  static bool AllocateAndDeserialize(IMemoryBufferPool* pool, const ByteArraySegment& data,
                                     IMemoryBufferHolder*& bufferAccessor);
  // The same into a self-holding buffer of the pool (see AllocateSelfHolding).
  static bool AllocateAndDeserialize(ConcurrentUsageMemoryBufferPool* pool, const ByteArraySegment& data,
                                     MemoryBufferAsHolder*& bufferAccessor) {
    MemoryBufferAsHolder* buffer = pool->TakeSelfHolding();
    if (buffer->ReadFrom(data)) {
      buffer->InitIn(pool, pool->Sink());
      bufferAccessor = buffer;
      return true;
    }
    pool->ReleaseSelfHolding(buffer);
    bufferAccessor = nullptr;
    return false;
  }
  // Counted low-level bytes are kept by the buffer as its source; others
  // are copied into pooled bytes first.
  static bool AllocateAndDeserialize(IMemoryBufferPool* pool, IByteArray* data, IMemoryBufferHolder*& bufferAccessor);
};

}  // namespace Shared::Buffer
