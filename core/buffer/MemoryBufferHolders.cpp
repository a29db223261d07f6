/*
 * Implements the two ways a buffer returns to its pool when its last reference goes, and copies
 * part of a buffer's byte form into a caller's array. A self-holding buffer is revived by Init,
 * and its count reaching zero leads to DeInit; a separate holder goes through OnReleased instead.
 * On both paths the buffer is cleared before the pool receives it, so the references its elements
 * hold are dropped first.
 */
#include "core/buffer/MemoryBufferHolders.h"

#include "core/ScopeExit.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/RetiredObjects.h"
#include "core/diag/LogFront.h"

namespace Shared::Buffer {

bool HolderDetail::CopyByteForm(const IMemoryBuffer& buffer, std::vector<uint8_t>& dst, int32_t dstOffset,
                                int32_t srcOffset, int32_t count) {
  // Nothing is written when a range is refused: with a byte form of 10 bytes, srcOffset 8 and
  // count 3 would end at 11 and fail.
  if (dstOffset < 0 || srcOffset < 0 || count < 0) return false;
  if (!ByteRange::Fits(dstOffset, count, static_cast<int64_t>(dst.size()))) return false;
  if (!ByteRange::Fits(srcOffset, count, buffer.Size())) return false;
  RangedByteArraySink& sink = RangedByteArraySink::ThreadInstance(srcOffset, dst, dstOffset, count);
  if (const MemoryBuffer* ours = MemoryBuffer::TryCast(const_cast<IMemoryBuffer*>(&buffer))) {
    return ours->TryWriteToSink(sink);
  }
  return buffer.TryWriteTo(sink);
}

MemoryBufferAsHolder::MemoryBufferAsHolder() : mRefHolder(this) {}

void MemoryBufferAsHolder::Init(IPoolSink<IMemoryBuffer*>* pool) {
  mPool = pool;
  // DeInit prefers mCachePool, so one left from an earlier InitIn would send the buffer to the
  // wrong pool.
  mCachePool = nullptr;
  mRefHolder.Revive();
}

void MemoryBufferAsHolder::DeInit() {
  Clear();
  if (IPoolSink<IMemoryBuffer*>* pool = mPool) {
    // Both pool fields are emptied before the hand-over, because afterwards the buffer may already
    // be reused or gone.
    mPool = nullptr;
    // Either may delete this buffer: nothing after it.
    if (ConcurrentUsageMemoryBufferPool* typed = mCachePool) {
      mCachePool = nullptr;
      typed->ReleaseSelfHolding(this);
    } else {
      pool->Release(this);
    }
  }
}

MemoryBufferHolder::MemoryBufferHolder(IMemoryBufferPool* owner, IMemoryBuffer* buffer)
    : PoolObjectSafeMultiUser<IMemoryBuffer*>(owner, buffer) {
  Revive();
}

MemoryBufferHolder* MemoryBufferHolder::Create(IMemoryBufferPool* owner, IMemoryBuffer* buffer) {
  return new MemoryBufferHolder(owner, buffer);
}

MemoryBufferHolder::~MemoryBufferHolder() {
  if (IsAlive()) OnRefCountError(ErrorType::Leak);
}

std::string MemoryBufferHolder::ToString() const {
  const MemoryBuffer* buffer = MemoryBuffer::TryCast(mObject);
  if (mObject == nullptr) return "null";
  return buffer != nullptr ? buffer->ToString() : std::string("MemoryBuffer");
}

bool MemoryBufferHolder::Validate() {
  // Holds a reference of its own during the check, so another owner's release cannot clear the
  // buffer meanwhile; Dispose drops it on every exit.
  IMemoryBufferAccessor* accessor = Acquire()->ExposeAccessorOnce();
  ScopeExit dispose([accessor] { accessor->Dispose(); });
  IMemoryBuffer* buffer = accessor->Buffer();
  return buffer != nullptr && buffer->Validate();
}

bool MemoryBufferHolder::CopyTo(std::vector<uint8_t>& dst, int32_t dstOffset, int32_t srcOffset, int32_t count) const {
  if (mObject == nullptr) return false;
  return HolderDetail::CopyByteForm(*mObject, dst, dstOffset, srcOffset, count);
}

void MemoryBufferHolder::OnReleased() {
  if (mObject != nullptr) mObject->Clear();
  PoolObjectSafeMultiUser<IMemoryBuffer*>::OnReleased();
  RetiredObjects::Retire(this);
}

void MemoryBufferHolder::OnRefCountError(ErrorType error) {
  // Without a pool or a log the error still reaches the base class.
  auto* pool = dynamic_cast<IMemoryBufferPool*>(mPool);
  ILevelLogger* log = pool != nullptr ? pool->Log() : nullptr;
  if (log != nullptr) {
    if (error == ErrorType::Leak) {
      log->w("MemoryBuffer leak detected");
    } else {
      log->e("Wrong MemoryBuffer usage: '{0}'", Shared::ToString(error));
    }
  }
  PoolObjectSafeMultiUser<IMemoryBuffer*>::OnRefCountError(error);
}

}  // namespace Shared::Buffer
