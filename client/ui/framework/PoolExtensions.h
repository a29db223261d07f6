#pragma once

// Releasing pooled objects held in references and lists: a reference is
// released at most once and nulled, a list is emptied as its elements go
// back. Works over any pool with Retain and Release (NanoPool, MicroPool);
// the shared pool of a plain pooled type is its own `Pool()` when it has
// one, else one pool per type for the whole run (main thread only).

#include <algorithm>
#include <cstddef>
#include <vector>

#include "client/app/collections/NanoPool.h"

namespace Client::UI {

struct NanoPoolObjectExtensions {
  template <class T>
  static Client::Collections::NanoPool<T>& SharedPool() {
    if constexpr (requires { T::Pool(); }) {
      return T::Pool();
    } else {
      static Client::Collections::NanoPool<T> pool;
      return pool;
    }
  }

  template <class T>
  static void Release(T* instance) {
    SharedPool<T>().Release(instance);
  }

  // Releases the object and nulls the reference; nothing for null.
  template <class Pool, class T>
  static void TryRelease(Pool& pool, T*& reference) {
    if (reference == nullptr) return;
    T* object = reference;
    reference = nullptr;
    pool.Release(object);
  }
  template <class T>
  static void TryRelease(T*& reference) {
    TryRelease(SharedPool<T>(), reference);
  }

  // TryRelease, then a freshly retained object in the reference.
  template <class Pool, class T>
  static void TryReleaseAndRetain(Pool& pool, T*& reference) {
    TryRelease(pool, reference);
    reference = pool.Retain();
  }
  template <class T>
  static void TryReleaseAndRetain(T*& reference) {
    TryReleaseAndRetain(SharedPool<T>(), reference);
  }

  // Every element in index order, then an empty list.
  template <class Pool, class T>
  static void ReleaseAndClear(Pool& pool, std::vector<T*>& list) {
    for (T* item : list) pool.Release(item);
    list.clear();
  }
  template <class T>
  static void ReleaseAndClear(std::vector<T*>& list) {
    ReleaseAndClear(SharedPool<T>(), list);
  }

  // The element at `index` released and removed; an index outside the list
  // does nothing.
  template <class Pool, class T>
  static void ReleaseAndRemoveAt(Pool& pool, std::vector<T*>& list, size_t index) {
    if (index >= list.size()) return;
    T* item = list[index];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    pool.Release(item);
  }
  template <class T>
  static void ReleaseAndRemoveAt(std::vector<T*>& list, size_t index) {
    ReleaseAndRemoveAt(SharedPool<T>(), list, index);
  }

  // `count` elements from `index` on (as many as there are) released and
  // removed.
  template <class Pool, class T>
  static void ReleaseAndRemoveRange(Pool& pool, std::vector<T*>& list, size_t index, size_t count) {
    if (index >= list.size()) return;
    const size_t end = index + std::min(count, list.size() - index);
    for (size_t i = index; i < end; ++i) pool.Release(list[i]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index), list.begin() + static_cast<std::ptrdiff_t>(end));
  }
  template <class T>
  static void ReleaseAndRemoveRange(std::vector<T*>& list, size_t index, size_t count) {
    ReleaseAndRemoveRange(SharedPool<T>(), list, index, count);
  }
};

}  // namespace Client::UI
