#include "core/buffer/MemoryBufferPools.h"

#include <typeinfo>

#include "core/bytes/PooledByteSegments.h"
#include "log/Log.h"

namespace Shared::Buffer {

IConstructor<IMemoryBuffer*>& MemoryBufferConstructor::Instance() {
  static MemoryBufferWithHolderConstructor instance;
  return instance;
}

ConcurrentUsageMemoryBufferPool* ConcurrentUsageMemoryBufferPool::Instance() {
  // Never destroyed: buffers may come back while the process ends.
  static ConcurrentUsageMemoryBufferPool* const instance = [] {
    auto* pool = new ConcurrentUsageMemoryBufferPool(&::Shared::Log::StaticLogger());
    pool->mThreadCached = true;
    return pool;
  }();
  return instance;
}

// This thread's idle buffers of the process-wide pool.
struct ConcurrentUsageMemoryBufferPool::ThreadCache {
  IMemoryBuffer* mItems[ThreadCacheCapacity] = {};
  int32_t mCount = 0;

  ~ThreadCache();
};

namespace {
// Set once the thread's cache is gone: releases that happen later in the
// thread's end go straight to the shared store.
constinit thread_local bool tCacheGone = false;
}  // namespace

thread_local ConcurrentUsageMemoryBufferPool::ThreadCache ConcurrentUsageMemoryBufferPool::tCache;

ConcurrentUsageMemoryBufferPool::ThreadCache::~ThreadCache() {
  tCacheGone = true;
  if (mCount == 0) return;
  ConcurrentUsageMemoryBufferPool* pool = Instance();
  while (mCount > 0) pool->mPool.Release(mItems[--mCount]);
}

IMemoryBuffer* ConcurrentUsageMemoryBufferPool::Acquire() {
  if (mThreadCached && !tCacheGone) {
    ThreadCache& cache = tCache;
    if (cache.mCount > 0) return cache.mItems[--cache.mCount];
  }
  return mPool.Acquire();
}

void ConcurrentUsageMemoryBufferPool::Release(IMemoryBuffer* obj) {
  if (obj == nullptr) return;
  if (mThreadCached && !tCacheGone) {
    ThreadCache& cache = tCache;
    if (cache.mCount < ThreadCacheCapacity) {
      cache.mItems[cache.mCount++] = obj;
      return;
    }
  }
  mPool.Release(obj);
}

ConcurrentUsageMemoryBufferPool::ConcurrentUsageMemoryBufferPool(
    std::unique_ptr<IConcurrentUnorderedCollection<IMemoryBuffer*>> storage, ILogger* logger)
    : mPool(&MemoryBufferConstructor::Instance(), std::move(storage)), mLogger(logger) {}

ConcurrentUsageMemoryBufferPool::ConcurrentUsageMemoryBufferPool(ILogger* logger)
    : ConcurrentUsageMemoryBufferPool(std::make_unique<LimitedConcurrentQueue<IMemoryBuffer*>>(2000), logger) {}

SingleUsageMemoryBufferPool::SingleUsageMemoryBufferPool(MaybeOwned<IConstructor<IMemoryBuffer*>> ctor,
                                                         ILogger* logger)
    : mCtor(std::move(ctor)), mLog(logger) {
  mBuffer.store(mCtor->Construct(), std::memory_order_release);
}

SingleUsageMemoryBufferPool::~SingleUsageMemoryBufferPool() { delete mBuffer.exchange(nullptr); }

IMemoryBuffer* SingleUsageMemoryBufferPool::Acquire() {
  if (IMemoryBuffer* buffer = mBuffer.exchange(nullptr, std::memory_order_acq_rel)) return buffer;
  IMemoryBuffer* fresh = mCtor->Construct();
  ReportViolation();
  return fresh;
}

void SingleUsageMemoryBufferPool::Release(IMemoryBuffer* buffer) {
  if (buffer == nullptr) return;
  buffer->Clear();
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

IMemoryBufferHolder* MemoryBufferPoolExt::Wrap(IMemoryBufferPool* pool, IMemoryBuffer* buffer) {
  if (buffer != nullptr && typeid(*buffer) == typeid(MemoryBufferAsHolder)) {
    auto* self = static_cast<MemoryBufferAsHolder*>(MemoryBuffer::TryCast(buffer));
    self->Init(pool);
    return self;
  }
  return MemoryBufferHolder::Create(pool, buffer);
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
  AllocateAndClone(pool, srcBuffer, copy);
  return copy;
}

bool MemoryBufferPoolExt::AllocateAndDeserialize(IMemoryBufferPool* pool, const ByteArraySegment& data,
                                                 IMemoryBufferHolder*& bufferAccessor) {
  return AllocateAndDeserializeGeneric<const ByteArraySegment&>(pool, data, bufferAccessor);
}

bool MemoryBufferPoolExt::AllocateAndDeserialize(IMemoryBufferPool* pool, IByteArray* data,
                                                 IMemoryBufferHolder*& bufferAccessor) {
  auto owned = Ext_IMultiRefByteArray::Own(Ext_IByteArray::ToLowLevelByteArray(data));
  return AllocateAndDeserializeGeneric<IMultiRefLowLevelByteArray*>(pool, owned.Array(), bufferAccessor);
}

}  // namespace Shared::Buffer
