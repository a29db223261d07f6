#pragma once

#include <cstddef>
#include <vector>

namespace JsonFactory {

// A free list per thread. New() hands out the calling thread's most recently
// returned object or makes one; Free() puts an object, already reset by its
// owner, on the calling thread's list (an object freed on another thread than
// the one that made it simply joins that thread's list). Lists are unbounded;
// what a thread holds is deleted when the thread ends.
template <class T>
class Pool {
 public:
  static T* New() {
    if (tDead) return new T();
    std::vector<T*>& items = List().mItems;
    if (items.empty()) return new T();
    T* obj = items.back();
    items.pop_back();
    return obj;
  }

  static void Free(T* obj) {
    if (!obj) return;
    if (tDead) {
      delete obj;
      return;
    }
    List().mItems.push_back(obj);
  }

  // Objects waiting on the calling thread's list.
  static size_t FreeCount() { return tDead ? 0 : List().mItems.size(); }

  // Deletes what the calling thread holds.
  static void Trim() {
    if (tDead) return;
    std::vector<T*>& items = List().mItems;
    for (T* obj : items) delete obj;
    items.clear();
  }

 private:
  struct FreeList {
    std::vector<T*> mItems;
    ~FreeList() {
      tDead = true;
      for (T* obj : mItems) delete obj;
    }
  };
  static FreeList& List() {
    thread_local FreeList list;
    return list;
  }
  // Set once the thread's list is gone (thread exit): objects then come from
  // and go back to the heap directly.
  static inline thread_local bool tDead = false;
};

}  // namespace JsonFactory
