#pragma once

// The holder of a reference model that may come from a per-thread pool.
//
// A reference model comes into being in one of two ways: made with new (its
// holder deletes it), or taken from a per-thread object pool through a
// pooled constructor (TypedModelConstructorWithPool). A pooled model must
// never be deleted: it goes back to its pool through its own Release(), on
// the thread whose pool made it. A std::unique_ptr field therefore only ever
// receives plain models; a ModelRef field receives whatever the factory's
// constructor makes and gives it up the way it came: Release() for a pooled
// model, delete for a plain one. It is move-only and holds one model (or
// none).

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

#include "core/refcount/RefCounting.h"
#include "core/Exceptions.h"

namespace Serializer {

template <class T>
class ModelRef {
 public:
  ModelRef() = default;
  ModelRef(std::nullptr_t) {}  // NOLINT: null converts implicitly, as for a pointer
  // A plain model.
  explicit ModelRef(std::unique_ptr<T> owned) : mModel(owned.release()) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  explicit ModelRef(std::unique_ptr<U> owned) : mModel(owned.release()) {}

  // A pooled model: takes over the caller's one reference, which Reset (or
  // the destructor) gives back with Release(). `model` must be releasable.
  template <class U>
    requires std::is_convertible_v<U*, T*>
  static ModelRef FromPool(U* model) {
    ModelRef ref;
    if (model == nullptr) return ref;
    Shared::IReleasable* releasable;
    if constexpr (std::is_base_of_v<Shared::IReleasable, U>) {
      releasable = model;
    } else {
      releasable = dynamic_cast<Shared::IReleasable*>(model);
    }
    if (releasable == nullptr) throw Shared::InvalidOperationException("A pooled model must give itself back by Release()");
    ref.mModel = model;
    ref.mPooled = releasable;
    return ref;
  }

  ModelRef(ModelRef&& other) noexcept
      : mModel(std::exchange(other.mModel, nullptr)), mPooled(std::exchange(other.mPooled, nullptr)) {}
  template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
  ModelRef(ModelRef<U>&& other) noexcept {  // NOLINT: a derived model converts like its pointer
    Shared::IReleasable* pooled = nullptr;
    mModel = other.Detach(pooled);
    mPooled = pooled;
  }
  ModelRef& operator=(ModelRef&& other) noexcept {
    if (this != &other) {
      Reset();
      mModel = std::exchange(other.mModel, nullptr);
      mPooled = std::exchange(other.mPooled, nullptr);
    }
    return *this;
  }
  ModelRef& operator=(std::nullptr_t) noexcept {
    Reset();
    return *this;
  }
  ModelRef(const ModelRef&) = delete;
  ModelRef& operator=(const ModelRef&) = delete;
  ~ModelRef() { Reset(); }

  T* get() const { return mModel; }
  T* operator->() const { return mModel; }
  T& operator*() const { return *mModel; }
  explicit operator bool() const { return mModel != nullptr; }
  friend bool operator==(const ModelRef& ref, std::nullptr_t) { return ref.mModel == nullptr; }

  // Whether the model came from a pool (and goes back there).
  bool IsPooled() const { return mPooled != nullptr; }

  // Gives the model up: back to its pool, or deleted.
  void Reset() noexcept {
    T* model = std::exchange(mModel, nullptr);
    Shared::IReleasable* pooled = std::exchange(mPooled, nullptr);
    if (pooled != nullptr) {
      pooled->Release();
    } else {
      delete model;
    }
  }

  // Hands the model out with what the holder owed it: `pooled` receives the
  // interface to Release() it by (null for a plain model, which the caller
  // deletes).
  T* Detach(Shared::IReleasable*& pooled) noexcept {
    pooled = std::exchange(mPooled, nullptr);
    return std::exchange(mModel, nullptr);
  }

  // The plain model as a unique_ptr; a pooled one cannot live there
  // (Shared::InvalidOperationException, the holder unchanged).
  std::unique_ptr<T> TakePlain() {
    if (mPooled != nullptr) throw Shared::InvalidOperationException("A pooled model cannot be held by a unique_ptr");
    return std::unique_ptr<T>(std::exchange(mModel, nullptr));
  }

  // The same model seen as a U: null (the holder unchanged) when it is not
  // one.
  template <class U>
  ModelRef<U> TryCast() {
    U* typed = dynamic_cast<U*>(mModel);
    if (typed == nullptr) return ModelRef<U>();
    Shared::IReleasable* pooled = nullptr;
    Detach(pooled);
    return ModelRef<U>(typed, pooled);
  }

 private:
  template <class U>
  friend class ModelRef;
  ModelRef(T* model, Shared::IReleasable* pooled) : mModel(model), mPooled(pooled) {}

  T* mModel = nullptr;
  Shared::IReleasable* mPooled = nullptr;
};

}  // namespace Serializer
