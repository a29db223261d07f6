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

struct FreeNode {
  FreeNode* next;
};

// Trivially destructible, so that it stays usable while the thread's other
// thread-local objects are being destroyed.
struct ThreadHeap {
  FreeNode* heads[kClasses];
  int32_t counts[kClasses];
  int32_t destroyDepth;
  bool registered;
  bool dead;
  std::vector<const RefObject*>* pending;
};

constinit thread_local ThreadHeap tHeap{};

void FreeAll(ThreadHeap& heap) {
  for (std::size_t c = 0; c < kClasses; ++c) {
    FreeNode* node = heap.heads[c];
    while (node) {
      ASAN_UNPOISON_MEMORY_REGION(node, (c + 1) * kGranule);
      FreeNode* next = node->next;
      ::operator delete(node);
      node = next;
    }
    heap.heads[c] = nullptr;
    heap.counts[c] = 0;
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

[[gnu::noinline]] void* AllocateSlow(ThreadHeap& heap, std::size_t cls) {
  if (!heap.registered && !heap.dead) {
    static thread_local Reaper reaper;
    (void)reaper;
    heap.registered = true;
  }
  return ::operator new((cls + 1) * kGranule);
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
  if (size == 0 || size > kGranule * kClasses) return ::operator new(size);
  const std::size_t cls = (size - 1) / kGranule;
  ThreadHeap& heap = tHeap;
  FreeNode* node = heap.heads[cls];
  if (node == nullptr || heap.dead) [[unlikely]] return AllocateSlow(heap, cls);
  ASAN_UNPOISON_MEMORY_REGION(node, (cls + 1) * kGranule);
  heap.heads[cls] = node->next;
  --heap.counts[cls];
  return node;
}

void RefObject::operator delete(void* p, std::size_t size) noexcept {
  if (p == nullptr) return;
  if (size == 0 || size > kGranule * kClasses) {
    ::operator delete(p);
    return;
  }
  const std::size_t cls = (size - 1) / kGranule;
  ThreadHeap& heap = tHeap;
  if (heap.dead || heap.counts[cls] >= kMaxIdlePerClass) [[unlikely]] {
    ::operator delete(p);
    return;
  }
  // A thread that frees before it ever allocated still gives its storage
  // back when it ends.
  if (!heap.registered) [[unlikely]] {
    static thread_local Reaper reaper;
    (void)reaper;
    heap.registered = true;
  }
  FreeNode* node = static_cast<FreeNode*>(p);
  node->next = heap.heads[cls];
  heap.heads[cls] = node;
  ++heap.counts[cls];
  ASAN_POISON_MEMORY_REGION(node, (cls + 1) * kGranule);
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
}  // namespace Heap

}  // namespace Quill::Core
