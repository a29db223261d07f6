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
#include "log/ILogger.h"

namespace Shared::Buffer {

class IMemoryBufferPool : public virtual IPool<IMemoryBuffer*>, public virtual IPoolSink<IMemoryBuffer*> {
 public:
  virtual ILogger* Log() = 0;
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
                                  ILogger* logger);
  // A bounded lock-free store of 2000.
  explicit ConcurrentUsageMemoryBufferPool(ILogger* logger);

  ILogger* Log() override { return mLogger; }
  IMemoryBuffer* Acquire() override;
  void Release(IMemoryBuffer* obj) override;

  // Idle buffers the process-wide pool keeps per thread in front of its
  // shared store, so that a thread that takes and gives back buffers at a
  // high rate needs no atomic operation for it. What does not fit goes to
  // the shared store; a thread's buffers go there when it ends.
  static constexpr int32_t ThreadCacheCapacity = 32;

 private:
  struct ThreadCache;
  static thread_local ThreadCache tCache;
  static ConcurrentUsageMemoryBufferPool* CreateInstance();
  // Set once the process-wide pool exists.
  static inline constinit std::atomic<ConcurrentUsageMemoryBufferPool*> sInstance{nullptr};

  Pooling::ConcurrentPool<IMemoryBuffer*> mPool;
  ILogger* mLogger;
  bool mThreadCached = false;
};

// One buffer in flight at a time. Acquiring while it is out, or releasing
// while one is held, is reported as a violation; the pool still serves.
class SingleUsageMemoryBufferPool final : public IMemoryBufferPool {
 public:
  // Makes its first buffer at once.
  SingleUsageMemoryBufferPool(MaybeOwned<IConstructor<IMemoryBuffer*>> ctor, ILogger* logger);
  SingleUsageMemoryBufferPool(const SingleUsageMemoryBufferPool&) = delete;
  SingleUsageMemoryBufferPool& operator=(const SingleUsageMemoryBufferPool&) = delete;
  ~SingleUsageMemoryBufferPool() override;

  ILogger* Log() override { return mLog; }
  void SetLog(ILogger* log) { mLog = log; }
  IMemoryBuffer* Acquire() override;
  void Release(IMemoryBuffer* buffer) override;

  Event<> OnSingleUsageViolation;

 private:
  void ReportViolation();

  MaybeOwned<IConstructor<IMemoryBuffer*>> mCtor;
  std::atomic<IMemoryBuffer*> mBuffer{nullptr};
  ILogger* mLog;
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
  // Counted low-level bytes are kept by the buffer as its source; others
  // are copied into pooled bytes first.
  static bool AllocateAndDeserialize(IMemoryBufferPool* pool, IByteArray* data, IMemoryBufferHolder*& bufferAccessor);
};

}  // namespace Shared::Buffer
