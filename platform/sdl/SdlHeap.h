#pragma once

// SDL's heap: the blocks SDL (and SDL_ttf) allocate, kept by size class
// once freed and handed out again. SDL's software renderer makes and frees
// a scratch surface for every blended triangle it fills; through this heap
// a warm frame takes those from blocks it already holds instead of the
// system allocator. Blocks above the largest class, and blocks SDL took
// before the heap was installed, go back to the allocator they came from.

#include <cstddef>
#include <cstdint>

namespace Platform::Sdl {

class SdlHeap {
 public:
  // The largest block kept for reuse; larger ones go to the system.
  static constexpr size_t LARGEST_KEPT = size_t(8) << 20;

  // Makes this heap SDL's, once per process, before SDL's first allocation
  // that SdlSystem makes (later calls do nothing). False when SDL refused.
  static bool Install();
  static bool Installed();

  // The heap's own entry points (what SDL calls once installed).
  static void* Allocate(size_t size);
  static void* AllocateZeroed(size_t count, size_t size);
  static void* Reallocate(void* block, size_t size);
  static void Free(void* block);

  struct Stats {
    // Blocks taken from the system and kept by the heap.
    uint64_t Kept = 0;
    // Of those, the ones given out now.
    uint64_t InUse = 0;
    // Allocations served from a kept block.
    uint64_t Reused = 0;
  };
  static Stats Counts();
};

}  // namespace Platform::Sdl
