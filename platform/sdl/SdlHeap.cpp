/*
 * Serves SDL's memory calls from power-of-two size classes. A request is rounded up to its class
 * and takes a spare block, or else a new one from the system allocator, which is then registered
 * in a table sorted by address. Freeing and resizing look the pointer up in that table to tell the
 * heap's own blocks from the system's. One mutex guards the tables and counters, and the system's
 * functions have to be fetched before SDL is pointed at this heap.
 */
#include "platform/sdl/SdlHeap.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <vector>

namespace Platform::Sdl {

namespace {

constexpr size_t SMALLEST = 32;
constexpr size_t CLASSES = 19;  // 32 bytes to 8 MiB
static_assert((SMALLEST << (CLASSES - 1)) == SdlHeap::LARGEST_KEPT);

// Up to 32 bytes give class 0, 33 to 64 class 1, and 100 bytes class 2 (128). Allocate has ruled
// out sizes above LARGEST_KEPT, so the result stays below CLASSES.
size_t ClassOf(size_t size) {
  size_t c = 0;
  while ((SMALLEST << c) < size) ++c;
  return c;
}

// One registered block: given is true while a caller holds it and false while it waits in the
// spare list of its class.
struct Kept {
  void* block;
  uint8_t sizeClass;
  bool given;
};

struct Heap {
  std::mutex lock;
  // Every kept block, sorted by address: a freed pointer is ours when it is
  // here, else it came from the system allocator.
  std::vector<Kept> kept;
  std::array<std::vector<void*>, CLASSES> spare;
  // Blocks taken from the system so far, by class; this sets the room a spare list needs.
  std::array<size_t, CLASSES> blocks{};
  uint64_t inUse = 0;
  uint64_t reused = 0;
  SDL_malloc_func systemMalloc = nullptr;
  SDL_calloc_func systemCalloc = nullptr;
  SDL_realloc_func systemRealloc = nullptr;
  SDL_free_func systemFree = nullptr;
  bool installed = false;

  // Before the heap is SDL's, SDL's functions are still the system's.
  void KnowSystem() {
    // Fetched once: after Install SDL would hand back this heap's own functions, and calling those
    // under the lock would try to lock it again.
    if (systemMalloc == nullptr) SDL_GetMemoryFunctions(&systemMalloc, &systemCalloc, &systemRealloc, &systemFree);
  }

  std::vector<Kept>::iterator Find(void* block) {
    auto at = std::lower_bound(kept.begin(), kept.end(), block,
                               [](const Kept& k, void* p) { return std::less<void*>()(k.block, p); });
    return at != kept.end() && at->block == block ? at : kept.end();
  }
};

// Never destroyed: SDL may free blocks while the process exits.
Heap& TheHeap() {
  static Heap* heap = new Heap();
  return *heap;
}

void* CMalloc(size_t size) { return SdlHeap::Allocate(size); }
void* CCalloc(size_t count, size_t size) { return SdlHeap::AllocateZeroed(count, size); }
void* CRealloc(void* block, size_t size) { return SdlHeap::Reallocate(block, size); }
void CFree(void* block) { SdlHeap::Free(block); }

}  // namespace

bool SdlHeap::Install() {
  static const bool installed = [] {
    Heap& heap = TheHeap();
    {
      std::lock_guard<std::mutex> guard(heap.lock);
      heap.KnowSystem();
      heap.kept.reserve(1024);
      for (auto& s : heap.spare) s.reserve(64);
    }
    if (SDL_SetMemoryFunctions(&CMalloc, &CCalloc, &CRealloc, &CFree) != 0) return false;
    std::lock_guard<std::mutex> guard(heap.lock);
    heap.installed = true;
    return true;
  }();
  return installed;
}

bool SdlHeap::Installed() {
  Heap& heap = TheHeap();
  std::lock_guard<std::mutex> guard(heap.lock);
  return heap.installed;
}

void* SdlHeap::Allocate(size_t size) {
  Heap& heap = TheHeap();
  if (size == 0) size = 1;
  std::lock_guard<std::mutex> guard(heap.lock);
  heap.KnowSystem();
  // Larger blocks are not registered, so Free and Reallocate later pass them to the system.
  if (size > LARGEST_KEPT) return heap.systemMalloc(size);
  const size_t c = ClassOf(size);
  std::vector<void*>& spare = heap.spare[c];
  if (!spare.empty()) {
    void* block = spare.back();
    spare.pop_back();
    // A spare block stays registered in kept, so Find succeeds here.
    heap.Find(block)->given = true;
    ++heap.inUse;
    ++heap.reused;
    return block;
  }
  void* block = heap.systemMalloc(SMALLEST << c);
  if (block == nullptr) return nullptr;
  const Kept entry{block, uint8_t(c), true};
  heap.kept.insert(std::upper_bound(heap.kept.begin(), heap.kept.end(), entry,
                                    [](const Kept& a, const Kept& b) { return std::less<void*>()(a.block, b.block); }),
                   entry);
  // Room for the block's return, so freeing never allocates.
  ++heap.blocks[c];
  // With 64 places reserved by Install, the 65th block of a class raises the capacity to 128.
  if (spare.capacity() < heap.blocks[c]) spare.reserve(std::max(heap.blocks[c], spare.capacity() * 2));
  ++heap.inUse;
  return block;
}

void* SdlHeap::AllocateZeroed(size_t count, size_t size) {
  if (count != 0 && size > SIZE_MAX / count) return nullptr;
  const size_t total = count * size;
  void* block = Allocate(total);
  if (block != nullptr) std::memset(block, 0, total == 0 ? 1 : total);
  return block;
}

void* SdlHeap::Reallocate(void* block, size_t size) {
  if (block == nullptr) return Allocate(size);
  if (size == 0) size = 1;
  Heap& heap = TheHeap();
  size_t had = 0;
  {
    std::lock_guard<std::mutex> guard(heap.lock);
    const auto at = heap.Find(block);
    if (at == heap.kept.end()) {
      heap.KnowSystem();
      // Not ours: the system's block grows or shrinks where it is.
      return heap.systemRealloc(block, size);
    }
    // What counts is the class size, not the size once asked for: a 100-byte block grows to 128 in
    // place, and 129 moves it.
    had = SMALLEST << at->sizeClass;
  }
  if (size <= had) return block;
  // The lock is released by now, because Allocate and Free take it themselves. If no larger block
  // can be had, the old one stays valid, as callers of realloc expect.
  void* grown = Allocate(size);
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, block, had);
  Free(block);
  return grown;
}

void SdlHeap::Free(void* block) {
  if (block == nullptr) return;
  Heap& heap = TheHeap();
  std::lock_guard<std::mutex> guard(heap.lock);
  const auto at = heap.Find(block);
  if (at == heap.kept.end()) {
    heap.KnowSystem();
    heap.systemFree(block);
    return;
  }
  // A second free of a block changes nothing.
  if (!at->given) return;
  at->given = false;
  heap.spare[at->sizeClass].push_back(block);
  --heap.inUse;
}

SdlHeap::Stats SdlHeap::Counts() {
  Heap& heap = TheHeap();
  std::lock_guard<std::mutex> guard(heap.lock);
  return Stats{uint64_t(heap.kept.size()), heap.inUse, heap.reused};
}

}  // namespace Platform::Sdl
