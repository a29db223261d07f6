#pragma once

// The generic pool contracts and the basic pools built on them: constructors
// that make new objects, the plain pool over a store of idle objects, its
// thread-safe twin, the keyed pool of sub-pools, and the per-thread pool.
//
// TObject is the value a pool hands around, as in the container contracts:
// for a class type it is the pointer (Pool<Foo*>). A pool owns the idle
// objects in its store and deletes them when it is destroyed, and deletes an
// object its store refuses; an acquired object belongs to the caller until
// it is released. No pool here resets, clears or checks an object, nor
// tracks where it came from.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/collections/Contracts.h"
#include "core/collections/CycleQueue.h"
#include "core/concurrent/QueueBasedConcurrentUnorderedCollection.h"
#include "core/pools/PoolCommon.h"
#include "core/diag/LogFront.h"

namespace Shared {

// ---------------------------------------------------------------------------
// Contracts. The bases are virtual: a concurrent pool is both a pool and a
// concurrent sink.

template <class TObject>
class IPoolSink {
 public:
  virtual ~IPoolSink() = default;
  virtual void Release(TObject obj) = 0;
};

// IPool<TObject>: Acquire(); IPool<TObject, TParam0>: Acquire(param0).
template <class TObject, class... TParams>
class IPool;

template <class TObject>
class IPool<TObject> : public virtual IPoolSink<TObject> {
 public:
  // Never fails for want of an object.
  virtual TObject Acquire() = 0;
};

template <class TObject, class TParam0>
class IPool<TObject, TParam0> : public virtual IPoolSink<TObject> {
 public:
  virtual TObject Acquire(TParam0 param0) = 0;
};

// Release may run on any thread, concurrently.
template <class TObject>
class IConcurrentPoolSink : public virtual IPoolSink<TObject> {};

// Acquire and Release may run on any threads at once.
template <class TObject, class... TParams>
class IConcurrentPool : public virtual IPool<TObject, TParams...>, public virtual IConcurrentPoolSink<TObject> {};

template <class TObject>
class IThreadStaticPool : public virtual IPool<TObject> {};

template <class TObject, class... TParams>
class IConstructor;

template <class TObject>
class IConstructor<TObject> {
 public:
  virtual ~IConstructor() = default;
  virtual TObject Construct() = 0;
};

template <class TObject, class TParam1>
class IConstructor<TObject, TParam1> {
 public:
  virtual ~IConstructor() = default;
  virtual TObject Construct(TParam1 param1) = 0;
};

// ---------------------------------------------------------------------------
// Constructors.

// `new` of the pointed-to type; one shared, stateless instance per type.
template <class TObject>
class DefaultConstructor final : public IConstructor<TObject> {
  static_assert(std::is_pointer_v<TObject>, "DefaultConstructor makes objects: TObject is a pointer type");

 public:
  static DefaultConstructor Instance;

  constexpr DefaultConstructor() = default;
  TObject Construct() override { return new std::remove_pointer_t<TObject>(); }
};
template <class TObject>
constinit DefaultConstructor<TObject> DefaultConstructor<TObject>::Instance{};

template <class T>
class LambdaConstructor final : public IConstructor<T> {
 public:
  explicit LambdaConstructor(std::function<T()> constructor) : mCtor(std::move(constructor)) {}
  T Construct() override { return mCtor(); }

 private:
  std::function<T()> mCtor;
};

// A collaborator a pool either owns (given as unique_ptr) or only uses (a
// shared instance such as DefaultConstructor::Instance, given as pointer).
template <class T>
class MaybeOwned {
 public:
  MaybeOwned(T* borrowed) : mPtr(borrowed) {}  // NOLINT: implicit on purpose
  template <class U>
    requires std::is_convertible_v<U*, T*>
  MaybeOwned(std::unique_ptr<U> owned) : mOwned(std::move(owned)), mPtr(mOwned.get()) {}  // NOLINT
  T* operator->() const { return mPtr; }
  T* Get() const { return mPtr; }

 private:
  std::unique_ptr<T> mOwned;
  T* mPtr;
};

namespace Pooling {

// New zero-filled byte arrays of one length, for pools of arrays by size.
class ArrayCtor final : public IConstructor<std::vector<uint8_t>*> {
 public:
  explicit ArrayCtor(int32_t size) : mSize(size > 0 ? size : 0) {}
  std::vector<uint8_t>* Construct() override { return new std::vector<uint8_t>(static_cast<size_t>(mSize)); }
  int32_t Size() const { return mSize; }

 private:
  int32_t mSize;
};

template <class TObject>
void DeletePooledObject(TObject obj) {
  if constexpr (std::is_pointer_v<TObject>) delete obj;
}

// Pool<TObject>: a store of idle objects over a constructor.
// Pool<TObject, TParam1>: a keyed pool of sub-pools (abstract).
template <class TObject, class... TParams>
class Pool;

template <class TObject>
class Pool<TObject> : public virtual IPool<TObject> {
  static_assert(std::is_pointer_v<TObject>, "Pool<TObject> holds objects: TObject is a pointer type");

 public:
  // Its own store: a growable ring, so idle objects are reused oldest first.
  explicit Pool(MaybeOwned<IConstructor<TObject>> constructor)
      : mConstructor(std::move(constructor)), mPool(std::make_unique<CycleQueue<TObject>>()) {}
  Pool(MaybeOwned<IConstructor<TObject>> constructor, std::unique_ptr<IUnorderedCollection<TObject>> pool)
      : mConstructor(std::move(constructor)), mPool(std::move(pool)) {}
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  ~Pool() override {
    TObject obj{};
    while (mPool->TryPop(obj)) DeletePooledObject(obj);
  }

  // An idle object, else a new one (a constructor's exception passes on).
  TObject Acquire() override {
    TObject obj{};
    if (mPool->TryPop(obj)) return obj;
    return mConstructor->Construct();
  }

  // A bounded store that is full refuses the object: it is dropped.
  void Release(TObject obj) override {
    if (obj == nullptr) return;
    if (!mPool->Put(obj)) DeletePooledObject(obj);
  }

  // Drops the idle objects beyond `keep` (those kept go back to the store);
  // objects that come back meanwhile may be taken into the count. The
  // number dropped.
  int32_t Trim(int32_t keep) {
    std::vector<TObject> kept;
    TObject obj{};
    int32_t dropped = 0;
    // Bounded, so that releases racing the trim cannot keep it going.
    for (int32_t taken = 0; taken < TrimPopLimit && mPool->TryPop(obj); ++taken) {
      if (static_cast<int32_t>(kept.size()) < keep) {
        kept.push_back(obj);
      } else {
        DeletePooledObject(obj);
        ++dropped;
      }
    }
    for (TObject k : kept) {
      if (!mPool->Put(k)) DeletePooledObject(k);
    }
    return dropped;
  }
  static constexpr int32_t TrimPopLimit = 1 << 20;

 protected:
  IUnorderedCollection<TObject>& Store() const { return *mPool; }

 private:
  MaybeOwned<IConstructor<TObject>> mConstructor;
  const std::unique_ptr<IUnorderedCollection<TObject>> mPool;
};

template <class TObject>
class DefaultPool : public Pool<TObject> {
 public:
  DefaultPool() : Pool<TObject>(&DefaultConstructor<TObject>::Instance) {}
};

// ConcurrentPool<TObject>: the plain pool over a concurrent store.
// ConcurrentPool<TObject, TParam1>: the keyed pool over concurrent parts.
template <class TObject, class... TParams>
class ConcurrentPool;

// As thread-safe as its store (and its constructor, which may run on several
// threads at once).
template <class TObject>
class ConcurrentPool<TObject> : public Pool<TObject>, public virtual IConcurrentPool<TObject> {
 public:
  ConcurrentPool(MaybeOwned<IConstructor<TObject>> constructor, int32_t chunkCapacity)
      : Pool<TObject>(std::move(constructor),
                      std::make_unique<QueueBasedConcurrentUnorderedCollection<TObject>>(chunkCapacity)) {}
  ConcurrentPool(MaybeOwned<IConstructor<TObject>> constructor,
                 std::unique_ptr<IConcurrentUnorderedCollection<TObject>> pool)
      : Pool<TObject>(std::move(constructor), std::unique_ptr<IUnorderedCollection<TObject>>(std::move(pool))) {}
};

template <class TObject>
class DefaultConcurrentPool : public ConcurrentPool<TObject> {
 public:
  explicit DefaultConcurrentPool(std::unique_ptr<IConcurrentUnorderedCollection<TObject>> pool)
      : ConcurrentPool<TObject>(&DefaultConstructor<TObject>::Instance, std::move(pool)) {}
};

// One sub-pool per classification key, made on the first request of a key
// and kept for the life of the keyed pool.
template <class TObject, class TParam1>
class Pool<TObject, TParam1> : public virtual IPool<TObject, TParam1> {
 public:
  Pool(MaybeOwned<IConstructor<IPool<TObject>*, int32_t>> constructor,
       std::unique_ptr<IMap<int32_t, IPool<TObject>*>> table)
      : mConstructor(std::move(constructor)), mTable(std::move(table)) {}
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  TObject Acquire(TParam1 param1) override {
    const int32_t key = Classify(param1);
    IPool<TObject>* pool = nullptr;
    if (!mTable->TryGetValue(key, pool) || pool == nullptr) {
      pool = mConstructor->Construct(key);
      Keep(pool);
      // A concurrent twin may win the add: this one serves this request and
      // its object goes back, by key, to the winner.
      mTable->Add(key, pool);
    }
    return pool->Acquire();
  }

  void Release(TObject obj) override {
    if (obj == nullptr) return;
    const int32_t key = Classify(obj);
    IPool<TObject>* pool = nullptr;
    if (mTable->TryGetValue(key, pool) && pool != nullptr) {
      pool->Release(obj);
      return;
    }
    LogFront::e("Error!!!");
    DeletePooledObject(obj);
  }

 protected:
  // The key for a request.
  virtual int32_t Classify(TParam1 param) = 0;
  // The key of an object being given back.
  virtual int32_t Classify(TObject obj) = 0;

 private:
  void Keep(IPool<TObject>* pool) {
    std::lock_guard<std::mutex> lock(mOwnedLock);
    mOwned.emplace_back(pool);
  }

  MaybeOwned<IConstructor<IPool<TObject>*, int32_t>> mConstructor;
  const std::unique_ptr<IMap<int32_t, IPool<TObject>*>> mTable;
  std::mutex mOwnedLock;  // sub-pools are made rarely
  std::vector<std::unique_ptr<IPool<TObject>>> mOwned;
};

// The keyed pool over a concurrent table and concurrent sub-pools.
template <class TObject, class TParam1>
class ConcurrentPool<TObject, TParam1> : public Pool<TObject, TParam1>, public virtual IConcurrentPool<TObject, TParam1> {
 public:
  ConcurrentPool(MaybeOwned<IConstructor<IConcurrentPool<TObject>*, int32_t>> constructor,
                 std::unique_ptr<IConcurrentMap<int32_t, IPool<TObject>*>> table)
      : Pool<TObject, TParam1>(std::make_unique<ConcurrentConstructorObscure>(std::move(constructor)),
                               std::unique_ptr<IMap<int32_t, IPool<TObject>*>>(std::move(table))) {}

 private:
  // Keeps the table typed on IPool while every sub-pool is concurrent.
  class ConcurrentConstructorObscure final : public IConstructor<IPool<TObject>*, int32_t> {
   public:
    explicit ConcurrentConstructorObscure(MaybeOwned<IConstructor<IConcurrentPool<TObject>*, int32_t>> ctor)
        : mCtor(std::move(ctor)) {}
    IPool<TObject>* Construct(int32_t param1) override { return mCtor->Construct(param1); }

   private:
    MaybeOwned<IConstructor<IConcurrentPool<TObject>*, int32_t>> mCtor;
  };
};

// The calling thread's pool of TObject, with no locks. An object released on
// another thread than the one that acquired it joins the releasing thread's
// pool. `Instance` is a shareable IPool handle that always means the calling
// thread's pool.
template <class TObject>
class ThreadStaticPool final : public ThreadSingleton<ThreadStaticPool<TObject>> {
 public:
  class Handle final : public IThreadStaticPool<TObject> {
   public:
    TObject Acquire() override { return ThreadStaticPool::Acquire(); }
    void Release(TObject obj) override { ThreadStaticPool::Release(obj); }
  };

  static Handle Instance;

  ThreadStaticPool() : mPool(&DefaultConstructor<TObject>::Instance) {}

  static TObject Acquire() { return CurrentThreadInstance<ThreadStaticPool>::Get().mPool.Acquire(); }
  static void Release(TObject obj) {
    if (obj == nullptr) return;
    CurrentThreadInstance<ThreadStaticPool>::Get().mPool.Release(obj);
  }

 private:
  Pool<TObject> mPool;
};
template <class TObject>
typename ThreadStaticPool<TObject>::Handle ThreadStaticPool<TObject>::Instance{};

}  // namespace Pooling

class ThreadStaticPools {
 public:
  template <class TObject>
  static TObject ConstructRaw() {
    return Pooling::ThreadStaticPool<TObject>::Acquire();
  }
  template <class TObject>
  static void ReleaseRaw(TObject obj) {
    if (obj == nullptr) return;
    Pooling::ThreadStaticPool<TObject>::Release(obj);
  }
};

}  // namespace Shared
