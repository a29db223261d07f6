#pragma once

// The plain object pool of the interface: a stack of released objects;
// Retain pops one (or makes a new one) and calls its retain hook, Release
// pushes it back. Not synchronized: one thread (the main thread) uses it.
// The pool owns the idle objects; a retained one belongs to its user until
// released.

#include <memory>
#include <type_traits>
#include <vector>

namespace Client::Collections {

class NanoPoolObject {
 public:
  virtual ~NanoPoolObject() = default;
  // Called when the object leaves the pool.
  virtual void OnRetain() {}
  // Called when the object goes back.
  virtual void OnRelease() {}
};

template <class T>
class NanoPool {
  static_assert(std::is_base_of_v<NanoPoolObject, T>, "pooled objects derive NanoPoolObject");

 public:
  NanoPool() = default;
  NanoPool(const NanoPool&) = delete;
  NanoPool& operator=(const NanoPool&) = delete;

  T* Retain() {
    T* object;
    if (mIdle.empty()) {
      object = new T();
      ++mCreated;
    } else {
      object = mIdle.back().release();
      mIdle.pop_back();
    }
    object->OnRetain();
    return object;
  }
  void Release(T* object) {
    if (object == nullptr) return;
    object->OnRelease();
    mIdle.emplace_back(object);
  }
  size_t IdleCount() const { return mIdle.size(); }
  size_t CreatedCount() const { return mCreated; }

 private:
  std::vector<std::unique_ptr<T>> mIdle;
  size_t mCreated = 0;
};

}  // namespace Client::Collections
