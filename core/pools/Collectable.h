#pragma once

// Poolable objects: the life-cycle protocol between an object and its
// per-thread pool (ICollectable), and the two bases that check it
// (Collectable, single owner; MultyRefCollectable, reference counted).
//
// The pool drives an object through Initialize (once, with its owner), then
// Collect when it enters the pool and Restore when it is handed out again.
// On Collectable, Collect() and Restore() are the hooks a derived class
// overrides (drop the payload / get ready again); the pool reaches them
// through CollectByPool() and RestoreByPool(), which check the life cycle
// first. Never call the hooks directly.

#include <cstdint>

#include "core/refcount/RefCounting.h"

namespace Shared {

class ICollectable;

class IObjectPool {
 public:
  virtual ~IObjectPool() = default;
  // Takes back an object this pool created.
  virtual void Free(ICollectable* obj) = 0;
};

class ICollectable {
 public:
  virtual ~ICollectable() = default;
  virtual void Initialize(IObjectPool* owner) = 0;
  virtual void Collect() = 0;
  virtual void Restore() = 0;
  virtual IObjectPool* Owner() const = 0;
};

class IPoolStatistics {
 public:
  virtual ~IPoolStatistics() = default;
  virtual int32_t PeakUsedCount() const = 0;
  virtual int32_t UsingCount() const = 0;
  virtual int32_t TotalAllocatedCount() const = 0;
  virtual int32_t FreeObjectsCount() const = 0;
  virtual void ClearStatistics() = 0;
};

class Collectable : public ICollectable, public virtual ISingleRef {
 public:
  enum class State : int32_t { Constructed = 0, Initialized = 1, Collected = 2 };

  Collectable(const Collectable&) = delete;
  Collectable& operator=(const Collectable&) = delete;
  ~Collectable() override = default;

  void Initialize(IObjectPool* owner) final {
    mUseState = State::Initialized;
    mOwner = owner;
  }
  IObjectPool* Owner() const final { return mOwner; }

  // For objects that an owner creates with the constructor and keeps outside
  // any pool: they count as collected and have no owner.
  virtual void MakeFakeCollected() { mUseState = State::Collected; }

  // Back to the owner pool.
  void Release() override {
    if (mOwner != nullptr) {
      mOwner->Free(this);
    } else {
      ReportNoOwner(__PRETTY_FUNCTION__);
    }
  }
  void Dispose() { Release(); }

  bool IsCollected() const { return mUseState == State::Collected; }
  State UseState() const { return mUseState; }

  // The pool's side of the life cycle. CollectByPool answers false, with a
  // warning and without running the hook, for an object that is collected
  // already (a second free): the pool must not store it twice.
  inline bool CollectByPool();
  inline void RestoreByPool();

  // Releases what a field holds and clears the field.
  template <class ReleasableT>
  static void Free(ReleasableT*& obj) {
    if (obj != nullptr) {
      obj->Release();
      obj = nullptr;
    }
  }

  // Stores `from` and adds a reference to it; what `to` held is not released.
  template <class MultiRefT>
  static void Set(MultiRefT*& to, MultiRefT* from) {
    to = from;
    if (from != nullptr) from->AddRef();
  }

 protected:
  Collectable() = default;

  // Hook run when the object enters its pool: drop the payload.
  void Collect() override = 0;
  // Hook run when the pool hands the object out again.
  void Restore() override {}

 private:
  friend class MultyRefCollectable;
  template <class T>
  friend class ObjectPool;

  // The pool steps for a class known to be (or not to be) a
  // MultyRefCollectable: the pool knows it from the type it makes, and
  // mMultiRef always agrees with it. RestoreHook false: the class keeps the
  // empty Restore of this class, there is nothing to call.
  template <bool MultiRef>
  inline bool CollectInPool();
  template <bool MultiRef, bool RestoreHook>
  inline void RestoreInPool();

  // The rare paths, out of line.
  [[gnu::cold]] bool CollectOutOfState();
  [[gnu::cold]] void WarnNotCollected();
  [[gnu::cold]] static void ReportNoOwner(const char* releasingFunction);

  IObjectPool* mOwner = nullptr;
  State mUseState = State::Constructed;
  // Set by MultyRefCollectable: its count is reset and checked by the pool
  // steps before the hooks run.
  bool mMultiRef = false;
};

// Returns to its pool when the last reference is released. Counts are plain
// integers: all holders live on the owner pool's thread.
class MultyRefCollectable : public Collectable, public virtual IMultiRef {
 public:
  int32_t RefCount() const { return mRefCount; }
  bool IsAlive() const override { return mRefCount > 0; }
  void AddRef() override { ++mRefCount; }
  void Release() override {
    if (mRefCount < 1) [[unlikely]] {
      ReportTooManyReleases();
      return;
    }
    if (--mRefCount == 0) Collectable::Release();
  }
  void MakeFakeCollected() override {
    Collectable::MakeFakeCollected();
    mRefCount = 0;
  }

 protected:
  MultyRefCollectable() { mMultiRef = true; }

 private:
  friend class Collectable;
  template <class T>
  friend class ObjectPool;
  [[gnu::cold]] void ReportForcedRelease();
  [[gnu::cold]] void ReportTooManyReleases();
  // A refused free of an object someone else still holds gives up only the
  // caller's reference.
  void DropReferenceWithoutReturn() { --mRefCount; }

  int32_t mRefCount = 1;
};

template <bool MultiRef>
inline bool Collectable::CollectInPool() {
  if (mUseState != State::Initialized && !CollectOutOfState()) [[unlikely]] return false;
  mUseState = State::Collected;
  if constexpr (MultiRef) {
    auto* self = static_cast<MultyRefCollectable*>(this);
    if (self->mRefCount >= 1) [[unlikely]] self->ReportForcedRelease();
  }
  Collect();
  return true;
}

template <bool MultiRef, bool RestoreHook>
inline void Collectable::RestoreInPool() {
  if (mUseState != State::Collected) [[unlikely]] WarnNotCollected();
  mUseState = State::Initialized;
  if constexpr (MultiRef) static_cast<MultyRefCollectable*>(this)->mRefCount = 1;
  if constexpr (RestoreHook) Restore();
}

inline bool Collectable::CollectByPool() { return mMultiRef ? CollectInPool<true>() : CollectInPool<false>(); }

inline void Collectable::RestoreByPool() {
  if (mMultiRef) {
    RestoreInPool<true, true>();
  } else {
    RestoreInPool<false, true>();
  }
}

}  // namespace Shared
