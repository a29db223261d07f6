#pragma once

// Byte arrays recycled by power-of-two size class: a request for n bytes is
// served by an array of NextPow2(n) bytes from that length's sub-pool, and a
// returned array finds its sub-pool by its length. Arrays move in and out
// (the caller's vector is left empty by Release) and come back with their
// old contents. The segment pools hand the same arrays out as segments of
// exactly the requested size; AllocatorFromPool lets the serializer's writer
// grow its buffer inside the pool.
//
// The pool framework's Pool<TObject> holds objects by pointer; arrays here
// are values that move, so these pools implement the pool contracts over
// the same stores directly. Size classes are 2^0 .. 2^30, looked up in a
// fixed table: after warm-up a request is one load plus a pop from a store.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/BitMath.h"
#include "core/bytes/ByteArraySegment.h"
#include "core/collections/CycleQueue.h"
#include "core/concurrent/QueueBasedConcurrentUnorderedCollection.h"
#include "core/pools/Pool.h"
#include "core/serialization/Allocators.h"

namespace Shared::Pooling {

using ByteVector = std::vector<uint8_t>;

namespace Pow2Detail {
constexpr int32_t ClassCount = 31;  // 2^0 .. 2^30

// The table slot of a power-of-two length, or -1 for any other length.
inline int32_t SlotOfLength(size_t length) {
  if (length == 0 || (length & (length - 1)) != 0 || length > (size_t(1) << 30)) return -1;
  return BitMath::HiBit(static_cast<uint32_t>(length));
}
}  // namespace Pow2Detail

// Single-threaded.
class Pow2ByteArrayPool final : public virtual IPool<ByteVector, int32_t> {
 public:
  Pow2ByteArrayPool() = default;
  Pow2ByteArrayPool(const Pow2ByteArrayPool&) = delete;
  Pow2ByteArrayPool& operator=(const Pow2ByteArrayPool&) = delete;

  // An idle array of NextPow2(n) bytes, else a new zero-filled one. A
  // negative n gives an empty, unpooled array; beyond 2^30 an unpooled
  // array of exactly n bytes.
  ByteVector Acquire(int32_t n) override;
  // Takes the array (the caller's is left empty); an empty one is ignored,
  // one of a length without a sub-pool is dropped after "Error!!!".
  void Release(ByteVector array) override;
  void Free(ByteVector& array) { Release(std::move(array)); }

  static int32_t Classify(int32_t requiredArrayLength) {
    return BitMath::NextPow2(static_cast<uint32_t>(requiredArrayLength < 0 ? 0 : requiredArrayLength));
  }
  static int32_t Classify(const ByteVector& array) { return static_cast<int32_t>(array.size()); }

  // Idle arrays of one class (for checks).
  int32_t IdleCount(int32_t classLength) const;

 private:
  std::array<std::unique_ptr<CycleQueue<ByteVector>>, Pow2Detail::ClassCount> mTable{};
};

// Thread-safe: the table is read with one atomic load; a sub-pool is made
// by the first request of its class (when two threads race, one sub-pool
// wins and the other is discarded before it serves anything).
class Pow2ByteArrayConcurrentPool final : public virtual IConcurrentPool<ByteVector, int32_t> {
 public:
  // Each class stores its idle arrays in segments of max(capacity, 10).
  explicit Pow2ByteArrayConcurrentPool(int32_t capacity) : mCapacity(capacity) {}
  Pow2ByteArrayConcurrentPool(const Pow2ByteArrayConcurrentPool&) = delete;
  Pow2ByteArrayConcurrentPool& operator=(const Pow2ByteArrayConcurrentPool&) = delete;
  ~Pow2ByteArrayConcurrentPool() override;

  ByteVector Acquire(int32_t n) override;
  void Release(ByteVector array) override;
  void Free(ByteVector& array) { Release(std::move(array)); }

  static int32_t Classify(int32_t requiredArrayLength) { return Pow2ByteArrayPool::Classify(requiredArrayLength); }
  static int32_t Classify(const ByteVector& array) { return static_cast<int32_t>(array.size()); }

  // Whether the class of that length has its sub-pool yet (for checks).
  bool HasClass(int32_t classLength) const;
  // Idle arrays of a class.
  int32_t IdleCount(int32_t classLength) const;

  // Every class keeps a bounded store of idle arrays; what comes back past
  // it goes to the heap, so that a burst of frames, or many connections
  // that each held a few arrays, leaves a small store behind rather than
  // all of it. Classes of LargeClassLength and above keep at most
  // KeptBytesPerLargeClass (at least MinKeptLargeArrays arrays), the others
  // KeptBytesPerSmallClass (at least MinKeptSmallArrays). Under concurrent
  // returns a store may pass its bound by one array per racing thread.
  static constexpr int32_t LargeClassLength = 65536;
  static constexpr int64_t KeptBytesPerLargeClass = int64_t(8) << 20;
  static constexpr int32_t MinKeptLargeArrays = 2;
  static constexpr int64_t KeptBytesPerSmallClass = int64_t(64) << 10;
  static constexpr int32_t MinKeptSmallArrays = 16;
  static constexpr int32_t KeptArrays(int32_t classLength) {
    if (classLength <= 0) return 0;
    if (classLength >= LargeClassLength) {
      const int64_t n = KeptBytesPerLargeClass / classLength;
      return static_cast<int32_t>(n > MinKeptLargeArrays ? n : MinKeptLargeArrays);
    }
    const int64_t n = KeptBytesPerSmallClass / classLength;
    return static_cast<int32_t>(n > MinKeptSmallArrays ? n : MinKeptSmallArrays);
  }
  // What a class keeps after a trim: the bounds above are for a load that
  // goes on; once it has fallen off, a few arrays per class serve the next
  // (RestingBytesPerClass, between MinKeptLargeArrays and MinKeptSmallArrays
  // arrays).
  static constexpr int32_t RestingBytesPerClass = 16 << 10;
  static constexpr int32_t RestingArrays(int32_t classLength) {
    if (classLength <= 0) return 0;
    const int32_t n = RestingBytesPerClass / classLength;
    return n < MinKeptLargeArrays ? MinKeptLargeArrays : (n > MinKeptSmallArrays ? MinKeptSmallArrays : n);
  }
  // Frees every class's idle arrays beyond its resting store, and the store
  // segments they leave empty; the number of arrays freed. Any thread (the
  // process-wide pool trims with every IdleTrim run).
  int32_t TrimIdle();

 private:
  using Store = QueueBasedConcurrentUnorderedCollection<ByteVector>;
  Store* StoreFor(int32_t slot);

  const int32_t mCapacity;
  std::array<std::atomic<Store*>, Pow2Detail::ClassCount> mTable{};
};

// Segments of exactly the requested size over arrays of a base pool. A
// segment's array is a vector object the pool keeps for it; give back only
// segments this pool handed out (Release moves the bytes back into the base
// pool and keeps the vector object for the next segment).
class ByteArraySegmentPool : public virtual IPool<ByteArraySegment, int32_t> {
 public:
  explicit ByteArraySegmentPool(IPool<ByteVector, int32_t>& basePool);
  ByteArraySegmentPool(const ByteArraySegmentPool&) = delete;
  ByteArraySegmentPool& operator=(const ByteArraySegmentPool&) = delete;
  ~ByteArraySegmentPool() override;

  // (array, 0, size) with an array of NextPow2(size) bytes.
  ByteArraySegment Acquire(int32_t size) override;
  // An invalid segment is ignored; a valid one's array goes back to the
  // base pool whatever its offset and count.
  void Release(ByteArraySegment obj) override;

  // Idle vector objects a trim leaves.
  static constexpr int32_t RestingIdleBoxes = 64;
  // Frees the idle vector objects beyond `keep`; the number freed. Any
  // thread.
  int32_t TrimIdle(int32_t keep = RestingIdleBoxes);
  // Vector objects made and not freed, idle or in use.
  size_t BoxCount() const;

 private:
  ByteVector* TakeBox();

  IPool<ByteVector, int32_t>& mBasePool;
  // The vector objects segments point at: idle ones here, all of them owned.
  QueueBasedConcurrentUnorderedCollection<ByteVector*> mIdleBoxes;
  mutable std::mutex mBoxesLock;
  std::vector<std::unique_ptr<ByteVector>> mBoxes;
};

class ByteArraySegmentConcurrentPool final : public ByteArraySegmentPool,
                                             public virtual IConcurrentPool<ByteArraySegment, int32_t> {
 public:
  explicit ByteArraySegmentConcurrentPool(IConcurrentPool<ByteVector, int32_t>& basePool)
      : ByteArraySegmentPool(basePool) {}
};

}  // namespace Shared::Pooling

namespace Shared::Serialization {

// The serializer writer's allocator over a shared power-of-two pool; a value
// without state of its own, so copies share the pool.
class AllocatorFromPool final : public ::Serializer::IAllocator {
 public:
  AllocatorFromPool() = default;
  explicit AllocatorFromPool(IConcurrentPool<Pooling::ByteVector, int32_t>* pool) : mPool(pool) {}

  std::vector<uint8_t> Allocate(int32_t size) override { return mPool->Acquire(size); }
  // A buffer of at least newSize bytes starting with all of `bytes`; the old
  // buffer goes back to the pool.
  std::vector<uint8_t> Reallocate(std::vector<uint8_t>&& bytes, int32_t newSize) override;
  void Deallocate(std::vector<uint8_t>&& bytes) override { mPool->Release(std::move(bytes)); }

 private:
  IConcurrentPool<Pooling::ByteVector, int32_t>* mPool = nullptr;
};

}  // namespace Shared::Serialization
