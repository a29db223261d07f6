#pragma once

// A stack of instances of one template (windows, list items): the one
// released last is handed out first; new ones are cloned from the template
// and told `Awake` once. The pool owns every instance it made, free or
// handed out, for as long as it lives.

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace Client::UI {

class MicroPoolObject {
 public:
  virtual ~MicroPoolObject() = default;
  virtual void OnRetain() {}
  virtual void OnRelease() {}
  // The set-up of a freshly cloned instance.
  virtual void Awake() {}
};

template <class T>
class MicroPool {
  static_assert(std::is_base_of_v<MicroPoolObject, T>, "micro-pooled objects derive MicroPoolObject");

 public:
  using Template = std::function<std::unique_ptr<T>()>;

  explicit MicroPool(Template clone) : mTemplate(std::move(clone)) {}
  MicroPool(const MicroPool&) = delete;
  MicroPool& operator=(const MicroPool&) = delete;

  // A free instance or a new clone; no hook. Null when the template gives none.
  T* GetObject() {
    if (!mPool.empty()) {
      T* object = mPool.back();
      mPool.pop_back();
      return object;
    }
    if (!mTemplate) return nullptr;
    std::unique_ptr<T> made = mTemplate();
    if (!made) return nullptr;
    T* object = made.get();
    mAll.push_back(std::move(made));
    object->Awake();
    return object;
  }
  T* Retain() {
    T* object = GetObject();
    if (object != nullptr) object->OnRetain();
    return object;
  }
  // The object is free before its hook runs, so a result action in the
  // hook that asks for the same template gets it back.
  void Release(T* object) {
    if (object == nullptr) return;
    mPool.push_back(object);
    object->OnRelease();
  }
  // Back on the stack without the release hook (an instance handed out by
  // GetObject and never retained).
  void Return(T* object) {
    if (object != nullptr) mPool.push_back(object);
  }
  // Room for `count` free instances, so that releases allocate nothing.
  void Reserve(size_t count) {
    mPool.reserve(count);
    mAll.reserve(count);
  }

  size_t FreeCount() const { return mPool.size(); }
  size_t CreatedCount() const { return mAll.size(); }
  bool IsFree(const T* object) const {
    for (const T* p : mPool) {
      if (p == object) return true;
    }
    return false;
  }

 private:
  Template mTemplate;
  std::vector<T*> mPool;
  std::vector<std::unique_ptr<T>> mAll;
};

}  // namespace Client::UI
