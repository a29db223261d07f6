#pragma once

// Memory for the items the readers build. A storage file becomes tens of
// thousands of small items at once, and a tree is usually dropped as a
// whole, so they are cut from 64 KB slabs one after another: a slab goes back
// when the last item in it is gone, whichever thread releases it. A kept
// sub-folder keeps only the slabs its own items were cut from, since a
// reader builds a folder's items one after another.

#include <cstddef>
#include <memory>
#include <new>

namespace Shared::Storage::Detail {

inline constexpr size_t SLAB_OBJECT_MAX = 1024;

// `bytes` (at most SLAB_OBJECT_MAX) aligned to 16.
void* SlabAllocate(size_t bytes);
void SlabFree(void* p, size_t bytes) noexcept;

template <class T>
struct SlabAllocator {
  using value_type = T;
  static constexpr bool kFits(size_t n) { return n <= SLAB_OBJECT_MAX / sizeof(T) && alignof(T) <= 16; }

  SlabAllocator() = default;
  template <class U>
  SlabAllocator(const SlabAllocator<U>&) {}

  T* allocate(size_t n) {
    if (!kFits(n)) return static_cast<T*>(::operator new(n * sizeof(T)));
    return static_cast<T*>(SlabAllocate(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept {
    if (!kFits(n)) {
      ::operator delete(p);
      return;
    }
    SlabFree(p, n * sizeof(T));
  }
  template <class U>
  bool operator==(const SlabAllocator<U>&) const {
    return true;
  }
};

template <class T>
std::shared_ptr<T> MakeSlabItem() {
  return std::allocate_shared<T>(SlabAllocator<T>());
}

}  // namespace Shared::Storage::Detail
