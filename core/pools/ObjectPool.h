#pragma once

// Per-thread pools of poolable objects. Every thread (every active singleton
// context) has its own ObjectPool<T> for each T; nothing here locks. An
// object goes back to the pool that created it, on that pool's thread.
//
// Objects do not point at their pool but at the pool's token, a small
// control block that outlives the pool while objects it created exist. An
// object released after its pool is gone (its context was freed or its
// thread ended) is therefore logged and deleted instead of touching freed
// memory.

#include <atomic>
#include <concepts>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <typeinfo>

#include "core/TypeName.h"
#include "core/pools/Collectable.h"
#include "core/pools/PoolCommon.h"
#include "core/pools/PoolHelper.h"
#include "core/threading/ThreadSingleton.h"
#include "core/diag/LogFront.h"

namespace Shared {

class ObjectPoolBase;

// The identity a pool gives its objects as their Owner. Kept alive by the
// pool and by every object the pool created that has not been destroyed.
class ObjectPoolToken final : public IObjectPool {
 public:
  ObjectPoolToken(const ObjectPoolToken&) = delete;
  ObjectPoolToken& operator=(const ObjectPoolToken&) = delete;

  // Back to the pool while it lives; afterwards the object is logged and
  // deleted.
  void Free(ICollectable* obj) override;
  bool IsPoolAlive() const { return mPool.load(std::memory_order_acquire) != nullptr; }

 private:
  friend class ObjectPoolBase;
  explicit ObjectPoolToken(ObjectPoolBase* pool) : mPool(pool) {}
  // Out of line, so that the common path of Free needs no stack frame.
  [[gnu::cold, gnu::noinline]] static void DropOrphan(ICollectable* obj);
  ~ObjectPoolToken() override = default;
  void AddRef() { mRefs.fetch_add(1, std::memory_order_relaxed); }
  void Unref() {
    if (mRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  std::atomic<ObjectPoolBase*> mPool;
  std::atomic<int32_t> mRefs{1};
};

// What every ObjectPool<T> shares: statistics and the token of its objects.
class ObjectPoolBase : public PoolStatistics {
 public:
  ObjectPoolBase(const ObjectPoolBase&) = delete;
  ObjectPoolBase& operator=(const ObjectPoolBase&) = delete;

  // The IObjectPool that this pool's objects have as their Owner.
  IObjectPool* AsOwner() const { return mToken; }

  // Deletes an object that no pool takes back (refused, or its pool is gone).
  // Objects that no pool created are left to whoever owns them.
  static void DropObject(ICollectable* obj);

 protected:
  ObjectPoolBase() : mToken(new ObjectPoolToken(this)) {}
  ~ObjectPoolBase() override;

  // IObjectPool.Free of the pool: an object of this pool comes back.
  virtual void TakeBack(ICollectable* obj) = 0;

  // Book-keeping of objects this pool creates and deletes.
  ObjectPoolToken* Token() const { return mToken; }
  void NoteObjectMade() { mToken->AddRef(); }
  void DeleteOwned(ICollectable* obj) {
    delete obj;
    mToken->Unref();
  }
  static void LogIncorrectUsage(const std::string& typeName);
  // The cold lines of every ObjectPool<T>, by the type's name, out of line:
  // a template body per pool type would be compiled again in every file
  // that uses the pool.
  [[gnu::cold, gnu::noinline]] static void LogIncorrectUsageOfType(const std::type_info& type);
  [[gnu::cold, gnu::noinline]] static void LogPrecacheCatch(const std::type_info& type, int32_t caught);
  // The same for an object given back to the wrong pool, named by its class.
  [[gnu::cold, gnu::noinline]] static void LogIncorrectUsageOf(ICollectable* obj);

 private:
  friend class ObjectPoolToken;
  ObjectPoolToken* mToken;
};

template <class T>
concept PoolableObject = std::derived_from<T, ICollectable> && std::default_initializable<T> && !std::is_abstract_v<T>;

template <class T>
// ObjectPoolBase first: the token's calls to TakeBack need no this-adjusting
// thunk.
class ObjectPool final : public ObjectPoolBase, public ThreadSingleton<ObjectPool<T>> {
  static_assert(PoolableObject<T>, "ObjectPool<T> needs a concrete ICollectable with a default constructor");
  static constexpr bool IsCollectable = std::is_base_of_v<Collectable, T>;
  static constexpr bool IsMultiRef = std::is_base_of_v<MultyRefCollectable, T>;

 public:
  static constexpr int32_t N = 128;

  ObjectPool() : mFreeObjects(N) { (void)sRegistered; }
  ~ObjectPool() override {
    while (mFreeObjects.Count() > 0) DeleteOwned(mFreeObjects.Pop());
  }

  // The calling thread's pool, created on first use.
  static ObjectPool& Current() { return CurrentThreadInstance<ObjectPool>::Get(); }

  // A reused free object (the most recently freed) or a new one.
  static T* Allocate() { return Current().AllocateImpl(); }

  // Back to the calling thread's pool, which must be the object's owner;
  // another pool's object is refused with an error line. The reference is
  // cleared in either case.
  static void Free(T*& obj) {
    if (obj == nullptr) return;
    ObjectPool& pool = Current();
    if (OwnerOf(obj) == pool.Token()) [[likely]] {
      pool.FreeImpl(obj);
    } else {
      RefuseForeign(obj);
    }
    obj = nullptr;
  }

  // Makes the calling thread's pool hold at least `count` free objects.
  static void Precache(int32_t count) { Current().PrecacheInternal(count); }

  int32_t FreeObjectsCount() const override { return mFreeObjects.Count(); }
  // Length of the free array (grows by doubling from N).
  int32_t FreeArrayLength() const { return mFreeObjects.Length(); }

 private:
  // Whether T leaves Collectable's empty Restore hook as it is, so that a
  // hand-out has nothing to call. Any override, visible here or not, makes
  // it false: &T::Restore then names another class's member, or cannot be
  // formed here at all.
  static consteval bool KeepsEmptyRestore() {
    if constexpr (requires { &T::Restore; }) {
      return std::is_same_v<decltype(&T::Restore), void (Collectable::*)()>;
    } else {
      return false;
    }
  }

  static IObjectPool* OwnerOf(T* obj) {
    if constexpr (IsCollectable) {
      return static_cast<Collectable*>(obj)->Owner();  // final: no virtual call
    } else {
      return static_cast<ICollectable*>(obj)->Owner();
    }
  }

  [[gnu::cold, gnu::noinline]] static void RefuseForeign(T* obj) {
    LogIncorrectUsageOfType(typeid(T));
    Refuse(obj);
  }

  static void Refuse(T* obj) {
    if constexpr (IsMultiRef) {
      // Others still hold it: give up the caller's reference only.
      if (obj->RefCount() > 1) {
        obj->DropReferenceWithoutReturn();
        return;
      }
    }
    DropObject(obj);
  }

  T* Create() {
    T* obj = new T();
    NoteObjectMade();
    static_cast<ICollectable*>(obj)->Initialize(Token());
    return obj;
  }

  T* AllocateImpl() {
    if (mFreeObjects.Count() < 1) [[unlikely]] return AllocateNew();
    T* obj = mFreeObjects.Pop();
    if constexpr (IsCollectable) {
      static_cast<Collectable*>(obj)->template RestoreInPool<IsMultiRef, !KeepsEmptyRestore()>();
    } else {
      static_cast<ICollectable*>(obj)->Restore();
    }
    NoteHandedOut();
    return obj;
  }

  [[gnu::noinline]] T* AllocateNew() {
    T* obj = Create();
    NoteCreated();
    NoteHandedOut();
    return obj;
  }

  void FreeImpl(T* obj) {
    if constexpr (IsCollectable) {
      // A second free: stored once only.
      if (!static_cast<Collectable*>(obj)->template CollectInPool<IsMultiRef>()) return;
    } else {
      static_cast<ICollectable*>(obj)->Collect();
    }
    mFreeObjects.Push(obj);
    NoteTakenBack();
  }

  void TakeBack(ICollectable* obj) override {
    if (obj == nullptr) return;
    if (obj->Owner() != Token()) [[unlikely]] {
      LogIncorrectUsageOf(obj);
      return;
    }
    if constexpr (requires { static_cast<T*>(obj); }) {
      FreeImpl(static_cast<T*>(obj));
    } else {
      if (T* typed = dynamic_cast<T*>(obj)) FreeImpl(typed);
    }
  }

  void PrecacheInternal(int32_t count) {
    const int32_t k = count - mFreeObjects.Count();
    if (k < 1) return;
    const int32_t u = mUsingCount;
    for (int32_t i = 0; i < k; ++i) {
      T* obj = AllocateNew();
      if constexpr (std::is_base_of_v<ISingleRef, T>) {
        obj->Release();  // comes back through its owner
      } else {
        FreeImpl(obj);
      }
    }
    if (mUsingCount != u) LogPrecacheCatch(typeid(T), mUsingCount - u);
  }

  FreeStack<T*> mFreeObjects;

  static inline const bool sRegistered = PoolHelper::RegisterPoolType(typeid(ObjectPool<T>), &ObjectPool<T>::Precache);
};

}  // namespace Shared
