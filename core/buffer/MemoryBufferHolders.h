#pragma once

// The reference-counted handles by which buffers pass between owners. Each
// owner holds one reference and drops it with Release (or Dispose); the
// buffer goes back to its pool exactly once, cleared, when the count drops
// from 1 to 0. MemoryBufferAsHolder is buffer and holder in one object and
// is reused with its buffer (what the process-wide pool hands out);
// MemoryBufferHolder is a separate handle around some other buffer.
//
// As byte arrays, holders show the buffer's byte form.

#include <cstdint>
#include <string>
#include <vector>

#include "core/buffer/MemoryBuffer.h"
#include "core/pools/MultiRefCollectable.h"
#include "core/pools/Pool.h"
#include "core/refcount/RefCounting.h"

namespace Shared::Buffer {

class IMemoryBufferPool;
class ConcurrentUsageMemoryBufferPool;

namespace HolderDetail {
// A holder's byte count under its own name, so that a buffer that is its
// own holder keeps Count for its elements.
class HolderByteCount : public virtual IMemoryBufferHolder {
 public:
  int32_t Count() const final { return ByteCount(); }

 protected:
  virtual int32_t ByteCount() const = 0;
};

// The byte-array CopyTo of a holder over `buffer`.
bool CopyByteForm(const IMemoryBuffer& buffer, std::vector<uint8_t>& dst, int32_t dstOffset, int32_t srcOffset,
                  int32_t count);
}  // namespace HolderDetail

class MemoryBufferAsHolder final : public MemoryBuffer,
                                   public HolderDetail::HolderByteCount,
                                   public virtual IMemoryBufferAccessor {
 public:
  // Not alive (count 0) until a pool's Wrap revives it.
  MemoryBufferAsHolder();

  // Elements; the byte count is the IByteArray view's.
  using MemoryBuffer::Count;

  // Alive with one reference that returns the buffer to `pool`.
  void Init(IPoolSink<IMemoryBuffer*>* pool);
  // Init with the process pool's typed return path; `sink` is `pool`.
  void InitIn(ConcurrentUsageMemoryBufferPool* pool, IPoolSink<IMemoryBuffer*>* sink) {
    mPool = sink;
    mCachePool = pool;
    mRefHolder.Revive();
  }
  // Clears the buffer and gives it back to its pool (once).
  void DeInit();

  IMemoryBuffer* ShowBufferUnsafe() override { return this; }
  IMemoryBufferHolder* Acquire() override {
    mRefHolder.AddRef();
    return this;
  }
  IMemoryBufferAccessor* ExposeAccessorOnce() override { return this; }
  bool Validate() override { return MemoryBuffer::Validate(); }
  bool IsValid() const override { return true; }
  bool CopyTo(std::vector<uint8_t>& dst, int32_t dstOffset, int32_t srcOffset, int32_t count) const override {
    return HolderDetail::CopyByteForm(*this, dst, dstOffset, srcOffset, count);
  }
  bool IsAlive() const override { return mRefHolder.IsAlive(); }
  void AddRef() override { mRefHolder.AddRef(); }
  void Release() override { mRefHolder.Release(); }
  IMemoryBuffer* Buffer() override { return this; }
  void Dispose() override { Release(); }

  int32_t RefCount() const { return mRefHolder.RefCount(); }
  IPoolSink<IMemoryBuffer*>* Pool() const { return mPool; }

 protected:
  int32_t ByteCount() const override { return Size(); }

 private:
  class MultiRefImpl1 final : public MultiRefImpl {
   public:
    explicit MultiRefImpl1(MemoryBufferAsHolder* owner) : MultiRefImpl(true), mOwner(owner) {}
    // The pool has just handed the buffer out, so no other thread can see
    // it: a released count is set to 1 without a read-modify-write.
    bool Revive() {
      if (mRefCounter.mRefCount.load(std::memory_order_relaxed) == 0) {
        mRefCounter.mRefCount.store(1, std::memory_order_release);
        return true;
      }
      return MultiRefImpl::Revive();  // reports the wrong revival
    }
    // A caller that holds a reference and reads a count of 1 holds the only
    // one: nobody else may add or drop one, so the count goes to 0 without
    // a read-modify-write. The acquire load orders the earlier holders'
    // releases before the clearing. Every other count (a shared buffer, a
    // release too many) takes the counted path with its checks.
    void Release() override {
      if (mRefCounter.mRefCount.load(std::memory_order_acquire) == 1) {
        mRefCounter.mRefCount.store(0, std::memory_order_relaxed);
        OnReleased();
        return;
      }
      MultiRefImpl::Release();
    }

   protected:
    void OnReleased() override { mOwner->DeInit(); }

   private:
    MemoryBufferAsHolder* const mOwner;
  };

  MultiRefImpl1 mRefHolder;
  IPoolSink<IMemoryBuffer*>* mPool = nullptr;
  ConcurrentUsageMemoryBufferPool* mCachePool = nullptr;  // mPool, when set by InitIn
};

class MemoryBufferHolder final : public PoolObjectSafeMultiUser<IMemoryBuffer*>,
                                 public virtual IMemoryBufferAccessor,
                                 public virtual IMemoryBufferHolder {
 public:
  // Alive with one reference; its last release clears `buffer` and gives it
  // to `owner`. The handle itself is not reused: it is freed some time
  // after its last release, so that late misuse is still reported.
  static MemoryBufferHolder* Create(IMemoryBufferPool* owner, IMemoryBuffer* buffer);
  ~MemoryBufferHolder() override;

  // The buffer's text, or "null" without one.
  std::string ToString() const override;

  IMemoryBufferHolder* Acquire() override {
    AddRef();
    return this;
  }
  IMemoryBuffer* Buffer() override { return mObject; }
  void Dispose() override { Release(); }
  IMemoryBuffer* ShowBufferUnsafe() override { return mObject; }
  IMemoryBufferAccessor* ExposeAccessorOnce() override { return this; }
  bool Validate() override;
  int32_t Count() const override { return mObject != nullptr ? mObject->Size() : 0; }
  bool IsValid() const override { return mObject != nullptr; }
  bool CopyTo(std::vector<uint8_t>& dst, int32_t dstOffset, int32_t srcOffset, int32_t count) const override;

 protected:
  void OnReleased() override;
  void OnRefCountError(ErrorType error) override;

 private:
  MemoryBufferHolder(IMemoryBufferPool* owner, IMemoryBuffer* buffer);
};

}  // namespace Shared::Buffer
