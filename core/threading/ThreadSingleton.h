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
  // Drops the singletons as Free does, then leaves the calling thread without
  // an active context when it was this one.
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

  // Changes whenever an entry of this context may have changed; no two
  // contexts ever have the same stamp (0 is none). The per-thread look-up
  // caches of ThreadSingleton compare it to know whether what they resolved
  // for this context still holds.
  uint64_t Stamp() const { return mStamp; }

  IThreadSingleton* TryGet(int32_t id) const {
    if (id < 0 || static_cast<size_t>(id) >= mSingletons.size()) return nullptr;
    return mSingletons[static_cast<size_t>(id)].get();
  }
  void Register(int32_t id, std::unique_ptr<IThreadSingleton> singleton);

  // Makes this context active on the calling thread; returns the previous one.
  ThreadSingletonContext* Activate();
  // Leaves the calling thread without an active context.
  void Deactivate();
  // Drops every singleton, keeping the table's length. Pools go last: a
  // singleton may hold items of a pool it first asked for after it was
  // made. Within each group, the last registered goes first. The context is
  // active while they go and the rest stay in it, so that what a destructor
  // gives back reaches its own pool; whatever a destructor makes is dropped
  // as well.
  void Free();

  size_t Size() const { return mSingletons.size(); }
  // Entries in id order, empty ones included.
  auto begin() const { return mSingletons.begin(); }
  auto end() const { return mSingletons.end(); }

 private:
  static uint64_t NewStamp() { return sLastStamp.fetch_add(1, std::memory_order_relaxed) + 1; }
  void Restamp() { mStamp = NewStamp(); }

  static inline std::atomic<uint64_t> sLastStamp{0};

  std::vector<std::unique_ptr<IThreadSingleton>> mSingletons;
  // Per entry, when it was registered (a count of this context's
  // registrations).
  std::vector<uint64_t> mRegisteredAt;
  uint64_t mRegistrations = 0;
  uint64_t mStamp = NewStamp();
};

// The first look-up of a singleton on a thread (or after its context
// changed), without the singleton's type: every ThreadSingleton<T> shares
// this one body, so that a file using many pools compiles only two small
// functions per pool for it. `cast` gives the entry as the caller's type
// (null when it is of another class); `make` makes a new one.
class ThreadSingletonSlowPath {
 public:
  using MakeFn = IThreadSingleton* (*)();
  using CastFn = void* (*)(IThreadSingleton* entry);
  struct Found {
    void* mInstance;   // the caller's type, as `cast` gave it
    uint64_t mStamp;   // the context's stamp to remember it under
    bool mRemember;    // false when a destructor run by the registration replaced it
  };
  // The active context's entry `id` when `cast` takes it; otherwise a new
  // one, registered in the context active once it is made.
  static Found Resolve(int32_t id, MakeFn make, CastFn cast);
};

// Base of per-thread singletons: `Instance()` gives the calling thread's
// object (in its active context), made with TSelf's default constructor on
// first use. Not thread-safe by design: each thread has its own.
template <class TSelf>
class ThreadSingleton : public IThreadSingleton {
 public:
  static TSelf& Instance() {
    // Pools ask on every operation: what this thread resolved last holds as
    // long as the active context's stamp is the one it was resolved under.
    const ThreadSingletonContext* active = ThreadSingletonContext::tActiveContext;
    if (active != nullptr && active->Stamp() == tLast.mStamp) [[likely]] {
      return *tLast.mInstance;
    }
    return InstanceSlow();
  }

  // The active context's entry when it is a TSelf; null when it is absent or
  // of another class.
  static TSelf* TryGetInstance() {
    ThreadSingletonContext* context = ThreadSingletonContext::ActiveInstance();
    if (context->Stamp() == tLast.mStamp) return tLast.mInstance;
    TSelf* found = Find(context);
    if (found != nullptr) Remember(context, found);
    return found;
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

 private:
  struct Resolved {
    uint64_t mStamp = 0;  // no context has stamp 0
    TSelf* mInstance = nullptr;
  };

  [[gnu::noinline]] static TSelf& InstanceSlow() {
    const ThreadSingletonSlowPath::Found found = ThreadSingletonSlowPath::Resolve(Id(), &MakeErased, &CastErased);
    auto* instance = static_cast<TSelf*>(found.mInstance);
    if (found.mRemember) {
      tLast.mStamp = found.mStamp;
      tLast.mInstance = instance;
    }
    return *instance;
  }

  static IThreadSingleton* MakeErased() { return new TSelf(); }

  static void* CastErased(IThreadSingleton* entry) {
    if (typeid(*entry) == typeid(TSelf)) return static_cast<TSelf*>(entry);
    return dynamic_cast<TSelf*>(entry);
  }

  static TSelf* Find(const ThreadSingletonContext* context) {
    IThreadSingleton* entry = context->TryGet(Id());
    if (!entry) return nullptr;
    return static_cast<TSelf*>(CastErased(entry));
  }

  static void Remember(const ThreadSingletonContext* context, TSelf* instance) {
    tLast.mStamp = context->Stamp();
    tLast.mInstance = instance;
  }

  static inline constinit thread_local Resolved tLast{};
};

}  // namespace Shared
