#include "formula/core/RefObject.h"

#include <type_traits>

#include <new>
#include <vector>

#include "formula/core/Values.h"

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

namespace {

// Size classes of 16 bytes up to 256; larger objects use the global heap.
constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = 16;
// Past this many idle objects of one class a thread gives storage back.
constexpr int32_t kMaxIdlePerClass = 4096;
// Destructors that release further objects nest at most this deep; deeper
// releases wait in a list that the outermost destruction works through.
constexpr int32_t kMaxDestroyDepth = 32;

// Trivially destructible, so that it stays usable while the thread's other
// thread-local objects are being destroyed. The idle objects of a class are
// kept in an array of their addresses, outside the objects themselves: the
// idle storage stays poisoned as a whole (a use after release is caught) and
// a leak checker, which ignores pointers found in poisoned memory, still
// sees every idle object held by the thread.
struct ThreadHeap {
  void** idle[kClasses];
  int32_t counts[kClasses];
  int32_t capacities[kClasses];
  int32_t destroyDepth;
  // Objects made on this thread less those freed on it.
  int64_t live;
  bool registered;
  bool dead;
  std::vector<const RefObject*>* pending;
};

constinit thread_local ThreadHeap tHeap{};

void FreeAll(ThreadHeap& heap) {
  for (std::size_t c = 0; c < kClasses; ++c) {
    for (int32_t k = 0; k < heap.counts[c]; ++k) {
      ASAN_UNPOISON_MEMORY_REGION(heap.idle[c][k], (c + 1) * kGranule);
      ::operator delete(heap.idle[c][k]);
    }
    ::operator delete(heap.idle[c]);
    heap.idle[c] = nullptr;
    heap.counts[c] = 0;
    heap.capacities[c] = 0;
  }
}

// Gives the thread's idle storage back when the thread ends; afterwards the
// thread allocates and frees directly.
struct Reaper {
  ~Reaper() {
    ThreadHeap& heap = tHeap;
    heap.dead = true;
    FreeAll(heap);
    delete heap.pending;
    heap.pending = nullptr;
  }
};

void Register(ThreadHeap& heap) {
  if (!heap.registered && !heap.dead) {
    static thread_local Reaper reaper;
    (void)reaper;
    heap.registered = true;
  }
}

[[gnu::noinline]] void* AllocateSlow(ThreadHeap& heap, std::size_t cls) {
  Register(heap);
  void* p = ::operator new((cls + 1) * kGranule);
  ++heap.live;
  return p;
}

// Room for one more idle object of the class; false when the class holds
// its most or no memory is left.
[[gnu::noinline]] bool GrowIdle(ThreadHeap& heap, std::size_t cls) noexcept {
  const int32_t capacity = heap.capacities[cls];
  if (capacity >= kMaxIdlePerClass) return false;
  Register(heap);
  const int32_t grown = capacity == 0 ? 16 : capacity * 2 > kMaxIdlePerClass ? kMaxIdlePerClass : capacity * 2;
  void** array = static_cast<void**>(::operator new(sizeof(void*) * std::size_t(grown), std::nothrow));
  if (array == nullptr) return false;
  for (int32_t k = 0; k < heap.counts[cls]; ++k) array[k] = heap.idle[cls][k];
  ::operator delete(heap.idle[cls]);
  heap.idle[cls] = array;
  heap.capacities[cls] = grown;
  return true;
}

}  // namespace

struct RefObjectAccess {
  static void Delete(const RefObject* object) noexcept { delete object; }
  static void DrainPending(ThreadHeap& heap) noexcept {
    while (heap.pending && !heap.pending->empty()) {
      const RefObject* next = heap.pending->back();
      heap.pending->pop_back();
      delete next;
    }
  }
};

void* RefObject::operator new(std::size_t size) {
  ThreadHeap& heap = tHeap;
  if (size == 0 || size > kGranule * kClasses) {
    void* p = ::operator new(size);
    ++heap.live;
    return p;
  }
  const std::size_t cls = (size - 1) / kGranule;
  const int32_t n = heap.counts[cls];
  if (n == 0) [[unlikely]] return AllocateSlow(heap, cls);
  void* p = heap.idle[cls][n - 1];
  heap.counts[cls] = n - 1;
  ++heap.live;
  ASAN_UNPOISON_MEMORY_REGION(p, (cls + 1) * kGranule);
  return p;
}

void RefObject::operator delete(void* p, std::size_t size) noexcept {
  if (p == nullptr) return;
  ThreadHeap& heap = tHeap;
  --heap.live;
  if (size == 0 || size > kGranule * kClasses || heap.dead) [[unlikely]] {
    ::operator delete(p);
    return;
  }
  const std::size_t cls = (size - 1) / kGranule;
  const int32_t n = heap.counts[cls];
  if (n == heap.capacities[cls] && !GrowIdle(heap, cls)) [[unlikely]] {
    ::operator delete(p);
    return;
  }
  heap.idle[cls][n] = p;
  heap.counts[cls] = n + 1;
  ASAN_POISON_MEMORY_REGION(p, (cls + 1) * kGranule);
}

void RefObject::Destroy(const RefObject* object) noexcept {
  // The plain numbers hold nothing: their storage goes back directly.
  switch (object->mTag) {
    case Tag::Int:
      RefObject::operator delete(const_cast<RefObject*>(object), sizeof(IntValue));
      return;
    case Tag::Real:
      RefObject::operator delete(const_cast<RefObject*>(object), sizeof(RealValue));
      return;
    default:
      break;
  }
  ThreadHeap& heap = tHeap;
  if (heap.destroyDepth >= kMaxDestroyDepth) {
    try {
      if (!heap.pending) heap.pending = new std::vector<const RefObject*>();
      heap.pending->push_back(object);
      return;
    } catch (...) {
      // Out of memory: destroy in place, deeper than wished.
    }
  }
  ++heap.destroyDepth;
  RefObjectAccess::Delete(object);
  if (heap.destroyDepth == 1) RefObjectAccess::DrainPending(heap);
  --heap.destroyDepth;
}

namespace Heap {
int32_t IdleCount() {
  int32_t n = 0;
  for (const int32_t c : tHeap.counts) n += c;
  return n;
}
int64_t LiveCount() { return tHeap.live; }
}  // namespace Heap

}  // namespace Quill::Core
