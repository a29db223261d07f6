#include "core/storage/ItemSlabs.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define STORAGE_SLABS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STORAGE_SLABS_ASAN 1
#endif
#endif
#ifdef STORAGE_SLABS_ASAN
#include <sanitizer/asan_interface.h>
#define SLAB_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define SLAB_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define SLAB_POISON(p, n) ((void)(p), (void)(n))
#define SLAB_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace Shared::Storage::Detail {

namespace {

constexpr size_t SLAB_SIZE = 64 * 1024;

// At the start of every slab. `live` counts the items cut from it and, while
// a thread still cuts from it, one more for that thread.
struct alignas(16) SlabHeader {
  std::atomic<int64_t> live;
};
static_assert(sizeof(SlabHeader) == 16);

char* NewSlab(int64_t live) {
  void* memory = std::aligned_alloc(SLAB_SIZE, SLAB_SIZE);
  if (!memory) throw std::bad_alloc();
  new (memory) SlabHeader{live};
  char* slab = static_cast<char*>(memory);
  SLAB_POISON(slab + sizeof(SlabHeader), SLAB_SIZE - sizeof(SlabHeader));
  return slab;
}

void Release(char* slab) noexcept {
  auto* header = reinterpret_cast<SlabHeader*>(slab);
  if (header->live.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    header->~SlabHeader();
    SLAB_UNPOISON(slab, SLAB_SIZE);
    std::free(slab);
  }
}

// The slab the calling thread cuts from.
struct Cutter {
  char* slab = nullptr;
  size_t used = 0;
  ~Cutter() {
    if (slab) Release(slab);
    slab = nullptr;
    gone = true;
  }
  static constinit thread_local bool gone;
};
constinit thread_local bool Cutter::gone = false;
thread_local Cutter tCutter;

}  // namespace

void* SlabAllocate(size_t bytes) {
  bytes = (bytes + 15) & ~size_t(15);
  if (Cutter::gone) {
    // Items made while the thread ends get a slab each, which goes with them.
    char* slab = NewSlab(1);
    SLAB_UNPOISON(slab + sizeof(SlabHeader), bytes);
    return slab + sizeof(SlabHeader);
  }
  Cutter& cutter = tCutter;
  if (!cutter.slab || cutter.used + bytes > SLAB_SIZE) {
    char* fresh = NewSlab(1);
    if (cutter.slab) Release(cutter.slab);
    cutter.slab = fresh;
    cutter.used = sizeof(SlabHeader);
  }
  reinterpret_cast<SlabHeader*>(cutter.slab)->live.fetch_add(1, std::memory_order_relaxed);
  char* p = cutter.slab + cutter.used;
  cutter.used += bytes;
  SLAB_UNPOISON(p, bytes);
  return p;
}

void SlabFree(void* p, size_t bytes) noexcept {
  bytes = (bytes + 15) & ~size_t(15);
  SLAB_POISON(p, bytes);
  char* slab = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(SLAB_SIZE - 1));
  Release(slab);
}

}  // namespace Shared::Storage::Detail
