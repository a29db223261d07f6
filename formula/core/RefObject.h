#pragma once

// One ownership model for everything a formula shares: values, run-time
// tokens and the compile-time tokens are intrusively counted. The creator
// holds the first reference; whoever drops the last one destroys the object.
// Counting is plain arithmetic: a formula object is used by one thread at a
// time (an expression is never evaluated on two threads at once), and the
// process-wide shared instances (NaV, the booleans) are immortal and never
// counted, so every thread may read them.
//
// Storage of small objects is kept per thread by size class, so that
// evaluating a numeric formula allocates nothing once warm. An object freed
// on another thread joins that thread's idle storage. Idle storage is
// poisoned for the address sanitizer and stays visible to the leak checker. Destruction never
// nests deeper than a fixed number of levels: a long chain of values holding
// values is taken apart iteratively.

#include <cstddef>
#include <cstdint>
#include <utility>

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace Quill::Core {

class RefObject {
 public:
  // What the evaluation's fast paths need to know of an object without a
  // virtual call. Outside value kinds are Other.
  enum class Tag : uint8_t { Other, Token, NaV, Bool, Int, Real, String, Array, Var, TypeProperty, TypeFunction };

  // Marks the process-wide shared instances, which are never counted.
  struct ImmortalTag {};

  RefObject(const RefObject&) = delete;
  RefObject& operator=(const RefObject&) = delete;

  void AddRef() const noexcept {
    if (mRefCount > 0) ++mRefCount;
  }
  void Release() const noexcept {
    if (mRefCount > 0 && --mRefCount == 0) Destroy(this);
  }
  // The current count; negative for an immortal object.
  int32_t RefCount() const noexcept { return mRefCount; }
  Tag ObjectTag() const noexcept { return mTag; }

  static inline void* operator new(std::size_t size);
  static inline void operator delete(void* p, std::size_t size) noexcept;

  // The size of the plain number values (integers and reals), whose storage
  // goes back without a virtual call.
  static constexpr std::size_t PLAIN_NUMBER_SIZE = 32;

 protected:
  static constexpr int32_t IMMORTAL = INT32_MIN;

  constexpr explicit RefObject(Tag tag) noexcept : mTag(tag) {}
  constexpr RefObject(Tag tag, ImmortalTag) noexcept : mRefCount(IMMORTAL), mTag(tag) {}
  virtual ~RefObject() = default;

 private:
  friend struct RefObjectAccess;
  static inline void Destroy(const RefObject* object) noexcept;
  static void DestroyObject(const RefObject* object) noexcept;

  mutable int32_t mRefCount = 1;
  Tag mTag;
};

// Storage for the process-wide shared instances: constant-initialised and
// never destroyed, so that they can be used during static initialisation and
// destruction alike.
template <class T>
union Immortal {
  template <class... A>
  constexpr explicit Immortal(A&&... args) : value(std::forward<A>(args)...) {}
  constexpr ~Immortal() {}
  T value;
};

// A counted reference: copying adds one, destruction gives one back.
template <class T>
class Ref {
 public:
  constexpr Ref() noexcept = default;
  constexpr Ref(std::nullptr_t) noexcept {}
  Ref(const Ref& other) noexcept : mPtr(other.mPtr) {
    if (mPtr) mPtr->AddRef();
  }
  Ref(Ref&& other) noexcept : mPtr(std::exchange(other.mPtr, nullptr)) {}
  template <class U>
  Ref(const Ref<U>& other) noexcept : mPtr(other.Get()) {
    if (mPtr) mPtr->AddRef();
  }
  template <class U>
  Ref(Ref<U>&& other) noexcept : mPtr(other.Detach()) {}
  ~Ref() {
    if (mPtr) mPtr->Release();
  }
  Ref& operator=(const Ref& other) noexcept {
    T* p = other.mPtr;
    if (p) p->AddRef();
    T* old = std::exchange(mPtr, p);
    if (old) old->Release();
    return *this;
  }
  Ref& operator=(Ref&& other) noexcept {
    if (this != &other) {
      T* old = std::exchange(mPtr, std::exchange(other.mPtr, nullptr));
      if (old) old->Release();
    }
    return *this;
  }
  Ref& operator=(std::nullptr_t) noexcept {
    Reset();
    return *this;
  }

  // Takes over a reference the caller owns.
  static Ref Adopt(T* p) noexcept {
    Ref r;
    r.mPtr = p;
    return r;
  }
  // Adds a reference of its own.
  static Ref Share(T* p) noexcept {
    if (p) p->AddRef();
    return Adopt(p);
  }

  T* Get() const noexcept { return mPtr; }
  T* operator->() const noexcept { return mPtr; }
  T& operator*() const noexcept { return *mPtr; }
  explicit operator bool() const noexcept { return mPtr != nullptr; }
  // Hands the reference to the caller.
  T* Detach() noexcept { return std::exchange(mPtr, nullptr); }
  void Reset() noexcept {
    T* old = std::exchange(mPtr, nullptr);
    if (old) old->Release();
  }

  friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.mPtr == b.mPtr; }
  friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.mPtr == nullptr; }

 private:
  T* mPtr = nullptr;
};

template <class T, class... A>
Ref<T> MakeRef(A&&... args) {
  return Ref<T>::Adopt(new T(std::forward<A>(args)...));
}

namespace Heap {

// Storage of one thread: size classes of 16 bytes up to 256 (larger objects
// use the global heap). Trivially destructible, so that it stays usable
// while the thread's other thread-local objects are being destroyed. The
// idle objects of a class are kept in an array of their addresses, outside
// the objects themselves: idle storage stays poisoned as a whole (a use
// after release is caught) and a leak checker, which ignores pointers found
// in poisoned memory, still sees every idle object the thread holds.
inline constexpr std::size_t GRANULE = 16;
inline constexpr std::size_t CLASSES = 16;

struct ThreadHeap {
  void** idle[CLASSES];
  int32_t counts[CLASSES];
  int32_t capacities[CLASSES];
  int32_t destroyDepth;
  // Objects made on this thread less those freed on it.
  int64_t live;
  bool registered;
  bool dead;
  void* pending;
};

extern constinit thread_local ThreadHeap tHeap;

// The paths off the common case: a class without idle storage, a large
// object, a full class, a thread that has ended.
void* AllocateSlow(std::size_t size);
void FreeSlow(void* p, std::size_t size) noexcept;

// Objects of the calling thread waiting in its idle storage (for tests).
int32_t IdleCount();
// Objects made on the calling thread and not yet freed on it: the same
// before and after a piece of work that gives back everything it made.
int64_t LiveCount();
}  // namespace Heap

inline void* RefObject::operator new(std::size_t size) {
  Heap::ThreadHeap& heap = Heap::tHeap;
  const std::size_t cls = (size - 1) / Heap::GRANULE;
  if (cls < Heap::CLASSES) [[likely]] {
    const int32_t n = heap.counts[cls];
    if (n > 0) [[likely]] {
      void* p = heap.idle[cls][n - 1];
      heap.counts[cls] = n - 1;
      ++heap.live;
      ASAN_UNPOISON_MEMORY_REGION(p, (cls + 1) * Heap::GRANULE);
      return p;
    }
  }
  return Heap::AllocateSlow(size);
}

inline void RefObject::operator delete(void* p, std::size_t size) noexcept {
  Heap::ThreadHeap& heap = Heap::tHeap;
  const std::size_t cls = (size - 1) / Heap::GRANULE;
  // A size of 0 gives no class; a thread that has ended keeps no idle
  // storage (no capacity).
  if (p != nullptr && cls < Heap::CLASSES) [[likely]] {
    const int32_t n = heap.counts[cls];
    if (n < heap.capacities[cls]) [[likely]] {
      heap.idle[cls][n] = p;
      heap.counts[cls] = n + 1;
      --heap.live;
      ASAN_POISON_MEMORY_REGION(p, (cls + 1) * Heap::GRANULE);
      return;
    }
  }
  Heap::FreeSlow(p, size);
}

inline void RefObject::Destroy(const RefObject* object) noexcept {
  // The plain numbers hold nothing: their storage goes back directly.
  if (object->mTag == Tag::Int || object->mTag == Tag::Real) {
    // Inlined into a token's Release, GCC takes the object for a member at an
    // offset and warns that it is not a heap pointer; a plain number is always
    // a whole object of this heap.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
#endif
    RefObject::operator delete(const_cast<RefObject*>(object), PLAIN_NUMBER_SIZE);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    return;
  }
  DestroyObject(object);
}

}  // namespace Quill::Core
