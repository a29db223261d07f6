#include "formula/core/RefObject.h"

#include <new>
#include <vector>

#include "formula/core/Values.h"

namespace Quill::Core {

namespace Heap {
constinit thread_local ThreadHeap tHeap{};
}  // namespace Heap

namespace {

using Heap::CLASSES;
using Heap::GRANULE;
using Heap::ThreadHeap;
using Heap::tHeap;

// Past this many idle objects of one class a thread gives storage back.
constexpr int32_t MAX_IDLE_PER_CLASS = 4096;
// Destructors that release further objects nest at most this deep; deeper
// releases wait in a list that the outermost destruction works through.
constexpr int32_t MAX_DESTROY_DEPTH = 32;

using PendingList = std::vector<const RefObject*>;

void FreeAll(ThreadHeap& heap) {
  for (std::size_t c = 0; c < CLASSES; ++c) {
    for (int32_t k = 0; k < heap.counts[c]; ++k) {
      ASAN_UNPOISON_MEMORY_REGION(heap.idle[c][k], (c + 1) * GRANULE);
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
    delete static_cast<PendingList*>(heap.pending);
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

// Room for one more idle object of the class; false when the class holds
// its most or no memory is left.
[[gnu::noinline]] bool GrowIdle(ThreadHeap& heap, std::size_t cls) noexcept {
  const int32_t capacity = heap.capacities[cls];
  if (capacity >= MAX_IDLE_PER_CLASS) return false;
  Register(heap);
  const int32_t grown = capacity == 0 ? 16 : capacity * 2 > MAX_IDLE_PER_CLASS ? MAX_IDLE_PER_CLASS : capacity * 2;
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
    auto* pending = static_cast<PendingList*>(heap.pending);
    while (pending && !pending->empty()) {
      const RefObject* next = pending->back();
      pending->pop_back();
      delete next;
    }
  }
};

namespace Heap {

void* AllocateSlow(std::size_t size) {
  ThreadHeap& heap = tHeap;
  if (size == 0 || size > GRANULE * CLASSES) {
    void* p = ::operator new(size);
    ++heap.live;
    return p;
  }
  Register(heap);
  void* p = ::operator new(((size - 1) / GRANULE + 1) * GRANULE);
  ++heap.live;
  return p;
}

void FreeSlow(void* p, std::size_t size) noexcept {
  if (p == nullptr) return;
  ThreadHeap& heap = tHeap;
  --heap.live;
  if (size == 0 || size > GRANULE * CLASSES || heap.dead) {
    ::operator delete(p);
    return;
  }
  const std::size_t cls = (size - 1) / GRANULE;
  if (heap.counts[cls] == heap.capacities[cls] && !GrowIdle(heap, cls)) {
    ::operator delete(p);
    return;
  }
  heap.idle[cls][heap.counts[cls]++] = p;
  ASAN_POISON_MEMORY_REGION(p, (cls + 1) * GRANULE);
}

}  // namespace Heap

static_assert(sizeof(IntValue) == RefObject::PLAIN_NUMBER_SIZE && sizeof(RealValue) == RefObject::PLAIN_NUMBER_SIZE,
              "the plain numbers go back by their common size");

void RefObject::DestroyObject(const RefObject* object) noexcept {
  ThreadHeap& heap = tHeap;
  if (heap.destroyDepth >= MAX_DESTROY_DEPTH) {
    try {
      if (!heap.pending) heap.pending = new PendingList();
      static_cast<PendingList*>(heap.pending)->push_back(object);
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
