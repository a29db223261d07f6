#pragma once

// Lifetime contracts of shared and pooled objects, and the two thread-safe
// bases that implement them. Misuse (a reference added to a dead object, one
// release too many, a wrong revival, a leak) goes to an overridable error
// hook that logs a warning by default; nothing here throws.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace Shared {

// Given up by its holder with one call. The interface bases are virtual so
// that a class may implement several of the contracts that extend it.
class IReleasable {
 public:
  virtual ~IReleasable() = default;
  virtual void Release() = 0;
};

// Exactly one owner; its one Release ends the object's life.
class ISingleRef : public virtual IReleasable {};

// Any number of holders; each AddRef is matched by one Release, the last
// Release ends the object's life.
class IMultiRef : public virtual IReleasable {
 public:
  virtual bool IsAlive() const = 0;
  virtual void AddRef() = 0;
};

// An atomic reference count: 0 is released (may be revived), negative is
// released once too often.
struct RefCounter {
  std::atomic<int32_t> mRefCount{0};

  void Init() { mRefCount.store(1, std::memory_order_seq_cst); }
  bool IsValid() const { return mRefCount.load(std::memory_order_seq_cst) > 0; }
  int32_t Value() const { return mRefCount.load(std::memory_order_seq_cst); }

  // The new count, or 0 (count unchanged) when the object was not alive: a
  // count that has reached 0 is never raised again except by Revive.
  int32_t AddRef() {
    int32_t current = mRefCount.load(std::memory_order_seq_cst);
    for (;;) {
      if (current < 1) return 0;
      if (mRefCount.compare_exchange_weak(current, current + 1, std::memory_order_seq_cst)) return current + 1;
    }
  }

  int32_t Release() { return mRefCount.fetch_sub(1, std::memory_order_seq_cst) - 1; }

  // True when the count went from 0 to 1.
  bool Revive() {
    int32_t expected = 0;
    return mRefCount.compare_exchange_strong(expected, 1, std::memory_order_seq_cst);
  }
};

// The multi-reference base: the last Release runs OnReleased once, on the
// releasing thread. A pooled class is built with noInit (count 0) and revived
// each time its pool hands it out.
class MultiRefImpl : public virtual IMultiRef {
 public:
  enum class ErrorType : int32_t {
    AddRefOfReleasedObject = 0,
    ReleaseOfReleasedObject = 1,
    WrongReviveUsage = 2,
    Leak = 3,
    NoUsageAssertionFail = 4,
  };

  MultiRefImpl(const MultiRefImpl&) = delete;
  MultiRefImpl& operator=(const MultiRefImpl&) = delete;
  ~MultiRefImpl() override = default;

  // "RefCount:" and the current count.
  virtual std::string ToString() const;
  bool IsAlive() const override { return mRefCounter.IsValid(); }
  void AddRef() override;
  void Release() override;

  // The current count (for diagnostics; it may change at once on other threads).
  int32_t RefCount() const { return mRefCounter.Value(); }

 protected:
  // noInit false: count 1, the creator holds the first reference; true:
  // count 0, released until revived.
  explicit MultiRefImpl(bool noInit = false);

  virtual bool TraceEnabled() const { return false; }
  virtual void OnReleased() = 0;
  // Default: a warning naming the type and the error.
  virtual void OnRefCountError(ErrorType error);

  bool Revive();
  void AssertNoUsage();

  RefCounter mRefCounter;
};

std::string_view ToString(MultiRefImpl::ErrorType error);

// The single-owner base: valid from construction (or Revive) until its one
// Release. Destroying a valid object reports Leak.
class SingleRefImpl : public virtual ISingleRef {
 public:
  enum class ErrorType : int32_t {
    ReleaseOfReleasedObject = 0,
    Leak = 1,
    WrongReviveUsage = 2,
  };

  SingleRefImpl(const SingleRefImpl&) = delete;
  SingleRefImpl& operator=(const SingleRefImpl&) = delete;
  // The destruction check: still valid means it was never released. The
  // derived part is gone by then, so the base hook reports it.
  ~SingleRefImpl() override;

  void Release() override;
  bool IsValid() const { return mIsValid.load(std::memory_order_seq_cst) != 0; }

 protected:
  SingleRefImpl();

  virtual void OnReleased() = 0;
  virtual void OnRefCountError(ErrorType error);

  void Revive();

  std::atomic<int32_t> mIsValid{1};

 private:
  void ReportError(ErrorType error);
};

std::string_view ToString(SingleRefImpl::ErrorType error);

namespace RefCountingDetail {
void LogNotAlive(const std::string& text);
template <class T>
std::string TextOf(const T& element) {
  if constexpr (requires { std::string(element.ToString()); }) {
    return std::string(element.ToString());
  } else {
    return "object";
  }
}
}  // namespace RefCountingDetail

class Ext_IMultiRef {
 public:
  // Takes a second reference in one expression: `mField = Ext_IMultiRef::Acquire(x);`
  template <class T>
  static T* Acquire(T* element) {
    static_assert(std::is_base_of_v<IMultiRef, T>, "Acquire needs an IMultiRef");
    element->AddRef();
    return element;
  }

  // Logs "Resource {text} is not alive" for a dead element; never throws.
  template <class T>
  static void CheckAlive(const T* element) {
    static_assert(std::is_base_of_v<IMultiRef, T>, "CheckAlive needs an IMultiRef");
    if (element != nullptr && !element->IsAlive()) {
      RefCountingDetail::LogNotAlive(RefCountingDetail::TextOf(*element));
    }
  }
};

// Gives up one reference when it goes out of scope, for code paths that must
// release also when they fail. Holds a reference the caller already owns.
template <class T>
class ScopedRelease {
 public:
  ScopedRelease() = default;
  explicit ScopedRelease(T* object) : mObject(object) {}
  ScopedRelease(const ScopedRelease&) = delete;
  ScopedRelease& operator=(const ScopedRelease&) = delete;
  ScopedRelease(ScopedRelease&& other) noexcept : mObject(std::exchange(other.mObject, nullptr)) {}
  ScopedRelease& operator=(ScopedRelease&& other) noexcept {
    if (this != &other) {
      Reset();
      mObject = std::exchange(other.mObject, nullptr);
    }
    return *this;
  }
  ~ScopedRelease() { Reset(); }

  T* Get() const { return mObject; }
  T* operator->() const { return mObject; }
  T& operator*() const { return *mObject; }
  explicit operator bool() const { return mObject != nullptr; }

  // Hands the reference back to the caller without releasing it.
  T* Detach() { return std::exchange(mObject, nullptr); }
  void Reset(T* object = nullptr) {
    T* old = std::exchange(mObject, object);
    if (old != nullptr) old->Release();
  }

 private:
  T* mObject = nullptr;
};

}  // namespace Shared
