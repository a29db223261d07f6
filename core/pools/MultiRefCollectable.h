#pragma once

// Reference-counted objects that return themselves to the sink they came
// from when their last reference is released, the pools that drive them, and
// small pooled holders on top (one value, a list of values released
// together, a guard that gives one pooled object back when its users are
// done). Code never returns such an object to a pool directly: it only drops
// its references.
//
// A pooled object keeps a plain pointer to its sink: the sink (and so the
// pool) must outlive every object it handed out. The process-wide pools live
// for the whole run.

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Exceptions.h"
#include "core/collections/Contracts.h"
#include "core/concurrent/QueueBasedConcurrentUnorderedCollection.h"
#include "core/pools/Pool.h"
#include "core/refcount/RefCounting.h"

namespace Shared {

namespace Pooling {

// The protocol between a pooled object and the pool that stores it.
template <class TObject>
class INewCollectable {
 public:
  virtual ~INewCollectable() = default;
  // The object comes back: it cleans up and forgets its sink. False would
  // make the pool drop it.
  virtual bool Collected() = 0;
  // The object is handed out: it remembers `pool` and becomes alive.
  virtual void Restored(IPoolSink<TObject>* pool) = 0;
};

// The pooled life over a reference-counting base: restored by its pool,
// given back to it on the last Release, on the releasing thread.
template <class TSelf, class TRefBase>
class RefCountedCollectable : public TRefBase, public INewCollectable<TSelf*> {
 public:
  bool Collected() override {
    OnCollected();
    mOwner = nullptr;
    return true;
  }
  void Restored(IPoolSink<TSelf*>* pool) override {
    mOwner = pool;
    this->Revive();
    OnRestored();
  }

 protected:
  template <class... TArgs>
  explicit RefCountedCollectable(TArgs&&... args) : TRefBase(std::forward<TArgs>(args)...) {}

  void OnReleased() override {
    if (mOwner != nullptr) mOwner->Release(static_cast<TSelf*>(this));
  }
  // Drop what the object holds; it goes back to its pool.
  virtual void OnCollected() = 0;
  // It is handed out again.
  virtual void OnRestored() = 0;

  IPoolSink<TSelf*>* mOwner = nullptr;
};

// Built with reference count 0 (not alive) until a pool restores it.
template <class TSelf>
class MultiRefCollectable : public RefCountedCollectable<TSelf, MultiRefImpl> {
 protected:
  MultiRefCollectable() : RefCountedCollectable<TSelf, MultiRefImpl>(true) {}
};

// The same over the single-owner base. Its constructor leaves it valid, so
// the first restore of a new object reports WrongReviveUsage.
template <class TSelf>
class SingleRefCollectable : public RefCountedCollectable<TSelf, SingleRefImpl> {
 protected:
  SingleRefCollectable() = default;
};

// A pool of self-returning objects over a store pool that holds the idle
// ones and builds new ones. The objects' sink is this pool.
template <class TObject>
class CollectableObjectPool : public virtual IPool<TObject> {
  static_assert(std::is_pointer_v<TObject>, "TObject is a pointer type");

 public:
  explicit CollectableObjectPool(MaybeOwned<IConstructor<TObject>> constructor)
      : mPool(std::make_unique<Pool<TObject>>(std::move(constructor))) {}
  explicit CollectableObjectPool(std::unique_ptr<IPool<TObject>> pool) : mPool(std::move(pool)) {}
  CollectableObjectPool(const CollectableObjectPool&) = delete;
  CollectableObjectPool& operator=(const CollectableObjectPool&) = delete;

  // Alive, with reference count 1.
  TObject Acquire() override {
    TObject obj = mPool->Acquire();
    obj->Restored(this);
    return obj;
  }

  void Release(TObject obj) override {
    if (obj == nullptr) return;
    if (obj->Collected()) {
      mPool->Release(obj);
    } else {
      DeletePooledObject(obj);
    }
  }

 private:
  const std::unique_ptr<IPool<TObject>> mPool;
};

// The thread-safe form: the last release may happen on any thread.
template <class TObject>
class CollectableObjectConcurrentPool : public CollectableObjectPool<TObject>, public virtual IConcurrentPool<TObject> {
 public:
  explicit CollectableObjectConcurrentPool(int32_t chunkCapacity)
      : CollectableObjectPool<TObject>(std::make_unique<DefaultConcurrentPool<TObject>>(
            std::make_unique<QueueBasedConcurrentUnorderedCollection<TObject>>(chunkCapacity))) {}
  explicit CollectableObjectConcurrentPool(std::unique_ptr<IConcurrentUnorderedCollection<TObject>> pool)
      : CollectableObjectPool<TObject>(std::make_unique<DefaultConcurrentPool<TObject>>(std::move(pool))) {}
  explicit CollectableObjectConcurrentPool(std::unique_ptr<IConcurrentPool<TObject>> pool)
      : CollectableObjectPool<TObject>(std::unique_ptr<IPool<TObject>>(std::move(pool))) {}
};

namespace HolderDetail {
// Gives up a held element: a pointer's object, or a value's own resources.
template <class TObject>
void ReleaseElement(TObject& element) {
  if constexpr (std::is_pointer_v<TObject>) {
    if (element != nullptr) element->Release();
  } else {
    element.Release();
  }
}
template <class TObject>
bool IsNull(const TObject& element) {
  if constexpr (std::is_pointer_v<TObject>) {
    return element == nullptr;
  } else {
    return false;
  }
}
}  // namespace HolderDetail

}  // namespace Pooling

template <class TObject>
class IOwner : public virtual IMultiRef {
 public:
  virtual TObject Value() const = 0;
};

template <class TObject>
class IMacroOwner : public virtual IMultiRef, public virtual IROArray<TObject>, public virtual ICountable {};

namespace Pooling {

// Owns its value: releases it when it is replaced and when the owner goes
// back to its pool.
template <class TObject>
class CollectableOwner final : public MultiRefCollectable<CollectableOwner<TObject>>, public virtual IOwner<TObject> {
 public:
  // Takes over the caller's reference in every case; false (with `value`
  // released) when the owner is not alive.
  bool SetValue(TObject value) {
    if (!this->IsAlive()) {
      HolderDetail::ReleaseElement(value);
      return false;
    }
    HolderDetail::ReleaseElement(mValue);
    mValue = value;
    return true;
  }
  // No reference is added.
  TObject Value() const override { return mValue; }

 protected:
  void OnCollected() override {
    HolderDetail::ReleaseElement(mValue);
    mValue = TObject{};
  }
  void OnRestored() override {}

 private:
  TObject mValue{};
};

// Holds a value it does not own: never releases or clears it, so an idle
// wrapper keeps its last value until the next SetValue.
template <class TObject>
class CollectableWrapper final : public MultiRefCollectable<CollectableWrapper<TObject>>, public virtual IOwner<TObject> {
 public:
  void SetValue(TObject value) { mValue = std::move(value); }
  TObject Value() const override { return mValue; }

 protected:
  void OnCollected() override {}
  void OnRestored() override {}

 private:
  TObject mValue{};
};

// Owns every element it holds and releases them all, in insertion order,
// when it goes back to its pool. TObject is a pointer to a releasable, or a
// value with a Release() of its own.
template <class TObject>
class CollectableMacroOwner final : public MultiRefCollectable<CollectableMacroOwner<TObject>>,
                                    public virtual IMacroOwner<TObject>,
                                    public virtual IConsumer<TObject> {
 public:
  // Takes over the caller's reference: false for a null pointer, and false
  // (with the element released) when the owner is not alive.
  bool Put(TObject inObj) override {
    if (HolderDetail::IsNull(inObj)) return false;
    if (this->IsAlive()) {
      mObjects.push_back(std::move(inObj));
      return true;
    }
    HolderDetail::ReleaseElement(inObj);
    return false;
  }
  int32_t Count() const override { return static_cast<int32_t>(mObjects.size()); }
  // Without adding a reference.
  TObject Item(int32_t id) const override {
    if (id < 0 || id >= Count()) throw ArgumentOutOfRangeException("index");
    return mObjects[static_cast<size_t>(id)];
  }
  TObject operator[](int32_t id) const { return Item(id); }

 protected:
  void OnCollected() override {
    for (TObject& element : mObjects) HolderDetail::ReleaseElement(element);
    mObjects.clear();
  }
  void OnRestored() override {}

 private:
  std::vector<TObject> mObjects;
};

}  // namespace Pooling

// Gives one pooled object back to its pool when the last of its users
// releases. Built with reference count 0: the subclass makes it alive.
template <class TPoolObject>
class PoolObjectSafeMultiUser : public MultiRefImpl {
 public:
  const TPoolObject& Object() const { return mObject; }

 protected:
  PoolObjectSafeMultiUser(IPoolSink<TPoolObject>* pool, TPoolObject objectFromPool)
      : MultiRefImpl(true), mPool(pool), mObject(std::move(objectFromPool)) {}

  void OnReleased() override {
    mPool->Release(std::move(mObject));
    mObject = TPoolObject{};
  }

  IPoolSink<TPoolObject>* const mPool;
  TPoolObject mObject;
};

}  // namespace Shared
