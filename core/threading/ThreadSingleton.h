#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

namespace Shared {

// Marker base of per-thread singletons held by a ThreadSingletonContext.
class IThreadSingleton {
 public:
  virtual ~IThreadSingleton() = default;
};

class ThreadSingletonIdsManager {
 public:
  static int32_t GenNew() { return mLastId.fetch_add(1, std::memory_order_acq_rel) + 1; }

 private:
  static inline std::atomic<int32_t> mLastId{0};
};

// A table of singletons by id. Each thread has an active one; a battle keeps
// its own and activates it on the thread that runs it, so its pools and
// factories are separate and dropped together. A context owns its singletons.
class ThreadSingletonContext {
 public:
  ThreadSingletonContext() = default;
  // Leaves the calling thread without an active context when it was this one.
  ~ThreadSingletonContext();
  ThreadSingletonContext(const ThreadSingletonContext&) = delete;
  ThreadSingletonContext& operator=(const ThreadSingletonContext&) = delete;

  // The calling thread's active context; a new empty one, owned by the
  // thread, when there is none.
  static ThreadSingletonContext* ActiveInstance();
  // The same, with the common case inline (for the per-thread pools' hot
  // paths): the active pointer is read directly, the rest is ActiveInstance.
  static ThreadSingletonContext* ActiveInstanceFast() {
    if (ThreadSingletonContext* active = tActiveContext) return active;
    return ActiveInstance();
  }
  // The calling thread's active context, or null; written only by this
  // class's own code. Public for the inline read above.
  static inline constinit thread_local ThreadSingletonContext* tActiveContext = nullptr;

  IThreadSingleton* TryGet(int32_t id) const {
    if (id < 0 || static_cast<size_t>(id) >= mSingletons.size()) return nullptr;
    return mSingletons[static_cast<size_t>(id)].get();
  }
  void Register(int32_t id, std::unique_ptr<IThreadSingleton> singleton);

  // Makes this context active on the calling thread; returns the previous one.
  ThreadSingletonContext* Activate();
  // Leaves the calling thread without an active context.
  void Deactivate();
  // Drops every singleton, keeping the table's length.
  void Free();

  size_t Size() const { return mSingletons.size(); }
  // Entries in id order, empty ones included.
  auto begin() const { return mSingletons.begin(); }
  auto end() const { return mSingletons.end(); }

 private:
  std::vector<std::unique_ptr<IThreadSingleton>> mSingletons;
};

// Base of per-thread singletons: `Instance()` gives the calling thread's
// object (in its active context), made with TSelf's default constructor on
// first use. Not thread-safe by design: each thread has its own.
template <class TSelf>
class ThreadSingleton : public IThreadSingleton {
 public:
  static TSelf& Instance() {
    if (TSelf* existing = TryGetInstance()) return *existing;
    auto made = std::make_unique<TSelf>();
    TSelf* raw = made.get();
    ThreadSingletonContext::ActiveInstance()->Register(Id(), std::move(made));
    return *raw;
  }

  // The active context's entry when it is a TSelf; null when it is absent or
  // of another class.
  static TSelf* TryGetInstance() {
    IThreadSingleton* entry = ThreadSingletonContext::ActiveInstance()->TryGet(Id());
    if (!entry) return nullptr;
    // Pools ask on every allocation: the exact-type test avoids a full
    // dynamic_cast in the common case.
    if (typeid(*entry) == typeid(TSelf)) return static_cast<TSelf*>(entry);
    return dynamic_cast<TSelf*>(entry);
  }

  static void SetInstance(std::unique_ptr<TSelf> instance) {
    ThreadSingletonContext::ActiveInstance()->Register(Id(), std::move(instance));
  }

  static int32_t Id() {
    static const int32_t id = ThreadSingletonIdsManager::GenNew();
    return id;
  }

 protected:
  ThreadSingleton() = default;
};

}  // namespace Shared
