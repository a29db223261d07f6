#pragma once

// The bytes of one outgoing typed message, as the envelope's counted array.
// They come from a pool of the thread that writes the message: an engine
// that sends and lets go of its buffers on one thread takes and returns them
// without an atomic read-modify-write on a shared store and, once warm,
// without allocating. A release on another thread hands the object back to
// its home thread with one compare-and-swap; once the home thread has ended,
// such a release frees the object.

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/bytes/ByteArraySegment.h"
#include "core/refcount/RefCounting.h"

namespace NewProtocol::Detail {

class ModelBytes final : public Shared::MultiRefImpl, public virtual Shared::IMultiRefLowLevelByteArray {
 public:
  // Idle objects a thread keeps; the most storage an idle object keeps.
  static constexpr size_t KeptIdle = 64;
  static constexpr size_t KeptCapacity = 64 * 1024;

  // A copy of `count` bytes (count >= 0) in an object of the calling
  // thread's pool, alive with one reference.
  static ModelBytes* CopyOf(const uint8_t* bytes, int32_t count);

  ModelBytes(const ModelBytes&) = delete;
  ModelBytes& operator=(const ModelBytes&) = delete;

  int32_t Count() const override { return mCount; }
  bool IsValid() const override { return true; }
  bool CopyTo(std::vector<uint8_t>& dst, int32_t dstOffset, int32_t srcOffset, int32_t count) const override {
    return Shared::ByteArraySegment::OfConst(mBytes, 0, mCount).CopyTo(dst, dstOffset, srcOffset, count);
  }
  std::vector<uint8_t>* Array() const override { return &mBytes; }
  int32_t Offset() const override { return 0; }
  uint8_t Item(int32_t id) const override { return mBytes.at(static_cast<size_t>(id)); }

  // Idle objects of the calling thread's pool (its own list; what other
  // threads handed back is counted once the thread next takes one).
  static size_t IdleOnThisThread();

  // A holder that reads a count of 1 holds the only reference: it drops it
  // without a read-modify-write. Other counts take the checked path.
  void Release() override {
    if (mRefCounter.mRefCount.load(std::memory_order_acquire) == 1) {
      mRefCounter.mRefCount.store(0, std::memory_order_relaxed);
      OnReleased();
      return;
    }
    MultiRefImpl::Release();
  }

  struct Home;

 protected:
  void OnReleased() override;

 private:
  explicit ModelBytes(Home* home);
  ~ModelBytes() override = default;

  Home* const mHome;  // null: not pooled, freed by its last release
  ModelBytes* mNext = nullptr;  // in the home's list of handed-back objects
  mutable std::vector<uint8_t> mBytes;
  int32_t mCount = 0;
};

}  // namespace NewProtocol::Detail
