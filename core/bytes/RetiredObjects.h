#pragma once

// Objects that end their own life at their last release are deleted only
// after a number of later retirements, so that a release too many on a
// dead object is still reported by its reference count instead of touching
// freed memory. Any thread may retire an object.

#include <cstdint>

namespace Shared {

class RetiredObjects {
 public:
  // Objects kept before the oldest is deleted.
  static constexpr int32_t Capacity = 1024;

  template <class T>
  static void Retire(T* object) {
    if (object != nullptr) Retire(object, [](void* p) { delete static_cast<T*>(p); });
  }

 private:
  static void Retire(void* object, void (*deleter)(void*));
};

}  // namespace Shared
