#pragma once

// A thread-safe pool for objects taken and given back at a high rate on any
// thread. A few sub-pools sit in slots; a thread takes a whole sub-pool by an
// atomic exchange for one Acquire or Release and works on its two buckets
// (plain arrays of objects) without further synchronisation. Only when a
// bucket runs empty or full are whole buckets traded with the shared bucket
// source through two lock-free collections. A bucket fetched for acquiring
// is only virtually full: its missing objects are built one at a time when
// taken.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>

#include "core/TypeName.h"
#include "core/Exceptions.h"
#include "core/ScopeExit.h"
#include "core/concurrent/TinyConcurrentQueue.h"
#include "core/pools/Pool.h"
#include "core/diag/LogFront.h"

namespace Shared::Pooling {

namespace ConcurrentBuffered {

// A fixed-capacity stack of idle objects plus a count of objects it may
// still build on demand. Real + virtual never exceeds the capacity.
template <class TObject>
class Bucket {
 public:
  Bucket(int32_t capacity, IConstructor<TObject>* ctor)
      : mCtor(ctor),
        mPool(capacity > 0 ? new TObject[static_cast<size_t>(capacity)]() : nullptr),
        mCapacity(capacity > 0 ? capacity : 0) {}
  Bucket(const Bucket&) = delete;
  Bucket& operator=(const Bucket&) = delete;
  ~Bucket() {
    for (int32_t i = 0; i < mRealObjectsNumber; ++i) DeletePooledObject(mPool[i]);
  }

  void LazyFill() { mVirtualObjectsNumber = mCapacity - mRealObjectsNumber; }

  // The last object put, else a newly built one while virtual ones are left.
  bool TryPop(TObject& value) {
    if (mRealObjectsNumber > 0) {
      --mRealObjectsNumber;
      value = mPool[mRealObjectsNumber];
      mPool[mRealObjectsNumber] = TObject{};
      return true;
    }
    if (mVirtualObjectsNumber > 0) {
      --mVirtualObjectsNumber;
      value = mCtor->Construct();
      return true;
    }
    value = TObject{};
    return false;
  }

  // False when full; a released object takes the place of one not yet built.
  bool Put(TObject value) {
    if (mRealObjectsNumber == mCapacity) return false;
    mPool[mRealObjectsNumber++] = value;
    if (mRealObjectsNumber + mVirtualObjectsNumber > mCapacity) --mVirtualObjectsNumber;
    return true;
  }

  // Frees the idle objects beyond `keep`; the number freed.
  int32_t DropIdle(int32_t keep) {
    int32_t dropped = 0;
    while (mRealObjectsNumber > keep) {
      --mRealObjectsNumber;
      DeletePooledObject(mPool[mRealObjectsNumber]);
      mPool[mRealObjectsNumber] = TObject{};
      ++dropped;
    }
    return dropped;
  }

  int32_t Capacity() const { return mCapacity; }
  int32_t RealObjectsNumber() const { return mRealObjectsNumber; }
  int32_t VirtualObjectsNumber() const { return mVirtualObjectsNumber; }

 private:
  IConstructor<TObject>* const mCtor;
  const std::unique_ptr<TObject[]> mPool;
  const int32_t mCapacity;
  int32_t mRealObjectsNumber = 0;
  int32_t mVirtualObjectsNumber = 0;
};

// The buckets shared by all sub-pools of one pool: parked full ones and
// parked empty ones. Owns the buckets it holds.
template <class TObject>
class BucketSource {
  using Collection = IConcurrentUnorderedCollection<Bucket<TObject>*>;

 public:
  BucketSource(int32_t bucketSize, IConstructor<TObject>* objectCtor, std::unique_ptr<Collection> fullBuckets,
               std::unique_ptr<Collection> emptyBuckets)
      : mBucketSize(bucketSize),
        mObjectCtor(objectCtor),
        mFullBuckets(std::move(fullBuckets)),
        mEmptyBuckets(std::move(emptyBuckets)) {}
  BucketSource(const BucketSource&) = delete;
  BucketSource& operator=(const BucketSource&) = delete;
  ~BucketSource() {
    Bucket<TObject>* bucket = nullptr;
    while (mFullBuckets->TryPop(bucket)) delete bucket;
    while (mEmptyBuckets->TryPop(bucket)) delete bucket;
  }

  Bucket<TObject>* GetEmptyBucket() {
    Bucket<TObject>* bucket = nullptr;
    if (mEmptyBuckets->TryPop(bucket)) return bucket;
    return new Bucket<TObject>(mBucketSize, mObjectCtor);
  }

  Bucket<TObject>* GetFullBucket() {
    Bucket<TObject>* bucket = nullptr;
    if (mFullBuckets->TryPop(bucket)) return bucket;
    bucket = GetEmptyBucket();
    bucket->LazyFill();
    return bucket;
  }

  // False when the collection refused the bucket (the caller drops it).
  bool ReturnFullBucket(Bucket<TObject>* bucket) { return mFullBuckets->Put(bucket); }
  bool ReturnEmptyBucket(Bucket<TObject>* bucket) { return mEmptyBuckets->Put(bucket); }

  // Frees the parked buckets beyond `keepFull` full and `keepEmpty` empty
  // ones, with the objects in them; the objects freed.
  int32_t Trim(int32_t keepFull, int32_t keepEmpty) {
    return TrimList(*mFullBuckets, keepFull) + TrimList(*mEmptyBuckets, keepEmpty);
  }

 private:
  static int32_t TrimList(Collection& list, int32_t keep) {
    std::vector<Bucket<TObject>*> kept;
    Bucket<TObject>* bucket = nullptr;
    int32_t dropped = 0;
    // Bounded, so that buckets parked meanwhile cannot keep it going.
    for (int32_t taken = 0; taken < (1 << 20) && list.TryPop(bucket); ++taken) {
      if (static_cast<int32_t>(kept.size()) < keep) {
        kept.push_back(bucket);
      } else {
        dropped += bucket->RealObjectsNumber();
        delete bucket;
      }
    }
    for (Bucket<TObject>* k : kept) {
      if (!list.Put(k)) {
        dropped += k->RealObjectsNumber();
        delete k;
      }
    }
    return dropped;
  }

  const int32_t mBucketSize;
  IConstructor<TObject>* const mObjectCtor;
  const std::unique_ptr<Collection> mFullBuckets;
  const std::unique_ptr<Collection> mEmptyBuckets;
};

// One sub-pool: used by one thread at a time. Releases go to the full-side
// bucket first, acquires take from the empty-side bucket first.
template <class TObject>
class Pool {
 public:
  Pool(int32_t id, BucketSource<TObject>* bucketSource) : ID(id), mSource(bucketSource) {
    mPart0 = mSource->GetFullBucket();
    mPart1 = mSource->GetEmptyBucket();
  }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  ~Pool() {
    delete mPart0;
    delete mPart1;
  }

  TObject Acquire(bool& failedToReturnEmptyBucket) {
    failedToReturnEmptyBucket = false;
    TObject obj{};
    if (mPart1->TryPop(obj) || mPart0->TryPop(obj)) return obj;
    if (!mSource->ReturnEmptyBucket(mPart0)) {
      failedToReturnEmptyBucket = true;
      delete mPart0;
    }
    mPart0 = nullptr;
    mPart0 = mSource->GetFullBucket();
    if (mPart0->TryPop(obj)) return obj;
    throw InvalidOperationException("Failed to construct object (1)");
  }

  void Release(TObject obj, bool& failedToReturnFullBucket, bool& emptyBucketOverflow) {
    failedToReturnFullBucket = false;
    emptyBucketOverflow = false;
    if (mPart0->Put(obj) || mPart1->Put(obj)) return;
    if (!mSource->ReturnFullBucket(mPart1)) {
      failedToReturnFullBucket = true;
      delete mPart1;  // with its objects
    }
    mPart1 = nullptr;
    mPart1 = mSource->GetEmptyBucket();
    if (!mPart1->Put(obj)) {
      emptyBucketOverflow = true;
      DeletePooledObject(obj);
    }
  }

  const int32_t ID;
  const Bucket<TObject>* Part0() const { return mPart0; }
  const Bucket<TObject>* Part1() const { return mPart1; }

  // Frees the idle objects of both buckets beyond `keep` each.
  int32_t DropIdle(int32_t keep) { return mPart0->DropIdle(keep) + mPart1->DropIdle(keep); }

 private:
  BucketSource<TObject>* const mSource;
  Bucket<TObject>* mPart0 = nullptr;
  Bucket<TObject>* mPart1 = nullptr;
};

// The slots through which threads take sub-pools: a slot is empty while a
// thread holds its sub-pool. Owns the sub-pools.
template <class TObject>
class PoolAccessor {
 public:
  PoolAccessor(BucketSource<TObject>* bucketSource, int32_t distributionLevel)
      : mDistribution(distributionLevel > 2 ? distributionLevel : 2),
        mPools(new std::atomic<Pool<TObject>*>[static_cast<size_t>(mDistribution)]) {
    for (int32_t i = 0; i < mDistribution; ++i) {
      mPools[i].store(new Pool<TObject>(i, bucketSource), std::memory_order_release);
    }
  }
  PoolAccessor(const PoolAccessor&) = delete;
  PoolAccessor& operator=(const PoolAccessor&) = delete;
  ~PoolAccessor() {
    for (int32_t i = 0; i < mDistribution; ++i) delete mPools[i].exchange(nullptr, std::memory_order_acq_rel);
  }

  // The first free sub-pool from slot 0 on; when every slot is taken, logs,
  // yields and scans again until one is given back.
  Pool<TObject>* Get() {
    for (;;) {
      for (int32_t i = 0; i < mDistribution; ++i) {
        if (Pool<TObject>* pool = mPools[i].exchange(nullptr, std::memory_order_acquire)) return pool;
      }
      LogAllTaken();
      std::this_thread::yield();
    }
  }

  void Return(Pool<TObject>* pool) { mPools[pool->ID].store(pool, std::memory_order_release); }

  // Runs `f` on every sub-pool that no thread holds now, taking it for the
  // call as Get does.
  template <class F>
  void ForEachFree(F&& f) {
    for (int32_t i = 0; i < mDistribution; ++i) {
      if (Pool<TObject>* pool = mPools[i].exchange(nullptr, std::memory_order_acquire)) {
        ScopeExit back([this, pool] { Return(pool); });
        f(*pool);
      }
    }
  }

  int32_t Distribution() const { return mDistribution; }

 private:
  static void LogAllTaken() {
    char name[64] = "";
    pthread_getname_np(pthread_self(), name, sizeof(name));
    const auto id = static_cast<uint64_t>(std::hash<std::thread::id>()(std::this_thread::get_id()));
    LogFront::e("LOCK on LOAD from thread {0}#{1} in {2}", std::string(name), id, TypeName<PoolAccessor>());
  }

  const int32_t mDistribution;
  const std::unique_ptr<std::atomic<Pool<TObject>*>[]> mPools;
};

}  // namespace ConcurrentBuffered

template <class TObject>
class BufferedPool : public virtual IConcurrentPool<TObject> {
  static_assert(std::is_pointer_v<TObject>, "BufferedPool holds objects: TObject is a pointer type");
  using BucketCollection = IConcurrentUnorderedCollection<ConcurrentBuffered::Bucket<TObject>*>;

 public:
  BufferedPool(int32_t bucketSize, int32_t distributionLevel, MaybeOwned<IConstructor<TObject>> objectConstructor,
               IConstructor<std::unique_ptr<BucketCollection>>& collectionConstructor)
      : mObjectConstructor(std::move(objectConstructor)),
        mSource(bucketSize, mObjectConstructor.Get(), collectionConstructor.Construct(),
                collectionConstructor.Construct()),
        mBucketPairSource(&mSource, distributionLevel) {}

  TObject Acquire() override {
    ConcurrentBuffered::Pool<TObject>* pool = mBucketPairSource.Get();
    bool failedToReturnEmptyBucket = false;
    TObject obj{};
    {
      // The sub-pool goes back to its slot also when the call throws.
      ScopeExit back([this, pool] { mBucketPairSource.Return(pool); });
      obj = pool->Acquire(failedToReturnEmptyBucket);
    }
    if (failedToReturnEmptyBucket) LogFront::e("Free buckets pool overflow in {0}", TypeName<BufferedPool>());
    return obj;
  }

  void Release(TObject obj) override {
    if (obj == nullptr) return;
    ConcurrentBuffered::Pool<TObject>* pool = mBucketPairSource.Get();
    bool failedToReturnFullBucket = false;
    bool emptyBucketOverflow = false;
    {
      ScopeExit back([this, pool] { mBucketPairSource.Return(pool); });
      pool->Release(obj, failedToReturnFullBucket, emptyBucketOverflow);
    }
    if (failedToReturnFullBucket) LogFront::e("Full buckets overflow in {0}", TypeName<BufferedPool>());
    if (emptyBucketOverflow) LogFront::e("Empty bucket overflow in {0}. Wtf!", TypeName<BufferedPool>());
  }

  // For inspection.
  const ConcurrentBuffered::PoolAccessor<TObject>& Accessor() const { return mBucketPairSource; }

  // Idle objects a trim leaves in each bucket a sub-pool holds.
  static constexpr int32_t RestingPerBucket = 8;

  // Frees the idle objects beyond a small resting store: those of parked
  // buckets (one empty bucket stays parked) and those past RestingPerBucket
  // in the buckets of sub-pools no thread holds now. The number freed. Any
  // thread.
  int32_t TrimIdle() {
    int32_t dropped = 0;
    mBucketPairSource.ForEachFree([&](ConcurrentBuffered::Pool<TObject>& pool) { dropped += pool.DropIdle(RestingPerBucket); });
    dropped += mSource.Trim(0, 1);
    return dropped;
  }

 private:
  MaybeOwned<IConstructor<TObject>> mObjectConstructor;
  ConcurrentBuffered::BucketSource<TObject> mSource;
  ConcurrentBuffered::PoolAccessor<TObject> mBucketPairSource;  // destroyed first
};

namespace BufferedPoolDetail {
template <class TObject>
class TinyQueueConstructor final
    : public IConstructor<std::unique_ptr<IConcurrentUnorderedCollection<ConcurrentBuffered::Bucket<TObject>*>>> {
 public:
  std::unique_ptr<IConcurrentUnorderedCollection<ConcurrentBuffered::Bucket<TObject>*>> Construct() override {
    return std::make_unique<TinyConcurrentQueue<ConcurrentBuffered::Bucket<TObject>*>>();
  }
};
}  // namespace BufferedPoolDetail

// Buckets of 100, 10 sub-pools: small, frequent objects.
template <class TObject>
class SmallObjectBufferedPool : public BufferedPool<TObject> {
 public:
  explicit SmallObjectBufferedPool(MaybeOwned<IConstructor<TObject>> objectConstructor)
      : BufferedPool<TObject>(100, 10, std::move(objectConstructor), TConstructor()) {}

 private:
  static IConstructor<std::unique_ptr<IConcurrentUnorderedCollection<ConcurrentBuffered::Bucket<TObject>*>>>&
  TConstructor() {
    static BufferedPoolDetail::TinyQueueConstructor<TObject> ctor;
    return ctor;
  }
};

// Buckets of 20, 3 sub-pools: large objects such as compressors.
template <class TObject>
class LargeObjectBufferedPool : public BufferedPool<TObject> {
 public:
  explicit LargeObjectBufferedPool(MaybeOwned<IConstructor<TObject>> objectConstructor)
      : BufferedPool<TObject>(20, 3, std::move(objectConstructor), TConstructor()) {}

 private:
  static IConstructor<std::unique_ptr<IConcurrentUnorderedCollection<ConcurrentBuffered::Bucket<TObject>*>>>&
  TConstructor() {
    static BufferedPoolDetail::TinyQueueConstructor<TObject> ctor;
    return ctor;
  }
};

}  // namespace Shared::Pooling
