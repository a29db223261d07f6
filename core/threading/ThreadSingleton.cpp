#include "core/threading/ThreadSingleton.h"

#include <algorithm>
#include <mutex>

#include "core/pools/Collectable.h"

namespace Shared {

namespace {
thread_local bool tExited = false;

// The contexts a thread made for itself when it had none active; kept until
// the thread ends, since pooled objects may still point into them. Battle
// contexts are owned by whoever created them.
// At thread exit a singleton's destructor may still ask for a singleton: the
// contexts go one at a time, with none active, and whatever such a call
// creates is destroyed by the same loop.
struct OwnDefaults {
  std::vector<std::unique_ptr<ThreadSingletonContext>> mContexts;
  ~OwnDefaults() {
    while (!mContexts.empty()) {
      std::unique_ptr<ThreadSingletonContext> last = std::move(mContexts.back());
      mContexts.pop_back();
      ThreadSingletonContext::tActiveContext = nullptr;
      last.reset();
    }
    ThreadSingletonContext::tActiveContext = nullptr;
    tExited = true;
  }
};
thread_local OwnDefaults tOwnDefaults;
}  // namespace

ThreadSingletonContext::~ThreadSingletonContext() {
  Free();
  if (ThreadSingletonContext::tActiveContext == this) ThreadSingletonContext::tActiveContext = nullptr;
}

ThreadSingletonContext* ThreadSingletonContext::ActiveInstance() {
  if (ThreadSingletonContext::tActiveContext) return ThreadSingletonContext::tActiveContext;
  if (tExited) {
    // Asked for by a destructor that runs after this thread's contexts are
    // gone: a context kept to the end of the process.
    static std::mutex lock;
    static auto* late = new std::vector<std::unique_ptr<ThreadSingletonContext>>();
    std::lock_guard<std::mutex> guard(lock);
    late->push_back(std::make_unique<ThreadSingletonContext>());
    ThreadSingletonContext::tActiveContext = late->back().get();
    return ThreadSingletonContext::tActiveContext;
  }
  // A fresh context each time the thread has none (also after Deactivate).
  tOwnDefaults.mContexts.push_back(std::make_unique<ThreadSingletonContext>());
  ThreadSingletonContext::tActiveContext = tOwnDefaults.mContexts.back().get();
  return ThreadSingletonContext::tActiveContext;
}

void ThreadSingletonContext::Register(int32_t id, std::unique_ptr<IThreadSingleton> singleton) {
  if (id < 0) return;
  // Before the change: the destructor of a replaced entry may already ask
  // for singletons. And after it, for whatever it resolved meanwhile.
  Restamp();
  if (static_cast<size_t>(id) >= mSingletons.size()) {
    mSingletons.resize(static_cast<size_t>(id) + 1);
    mRegisteredAt.resize(mSingletons.size());
  }
  mRegisteredAt[static_cast<size_t>(id)] = ++mRegistrations;
  mSingletons[static_cast<size_t>(id)] = std::move(singleton);
  Restamp();
}

ThreadSingletonSlowPath::Found ThreadSingletonSlowPath::Resolve(int32_t id, MakeFn make, CastFn cast) {
  ThreadSingletonContext* context = ThreadSingletonContext::ActiveInstance();
  if (IThreadSingleton* entry = context->TryGet(id)) {
    if (void* existing = cast(entry)) return {existing, context->Stamp(), true};
  }
  std::unique_ptr<IThreadSingleton> made(make());
  IThreadSingleton* raw = made.get();
  void* instance = cast(raw);
  // The constructor may have asked for other singletons, or even switched
  // contexts: register in the one active now.
  context = ThreadSingletonContext::ActiveInstance();
  context->Register(id, std::move(made));
  // Unless a destructor run by the registration replaced it again.
  if (context->TryGet(id) == raw) return {instance, context->Stamp(), true};
  return {instance, 0, false};
}

ThreadSingletonContext* ThreadSingletonContext::Activate() {
  ThreadSingletonContext* previous = ThreadSingletonContext::tActiveContext;
  ThreadSingletonContext::tActiveContext = this;
  return previous;
}

void ThreadSingletonContext::Deactivate() { ThreadSingletonContext::tActiveContext = nullptr; }

void ThreadSingletonContext::Free() {
  ThreadSingletonContext* previous = Activate();
  struct Due {
    bool mPool;
    uint64_t mRegisteredAt;
    size_t mId;
  };
  std::vector<Due> due;
  // Rounds until none is left: a destructor may make singletons anew. One
  // that makes them in every round would never let go: what the last round
  // made stays.
  constexpr int ROUNDS = 8;
  for (int round = 0; round < ROUNDS; ++round) {
    due.clear();
    for (size_t id = 0; id < mSingletons.size(); ++id) {
      const IThreadSingleton* entry = mSingletons[id].get();
      if (entry == nullptr) continue;
      due.push_back(Due{dynamic_cast<const IPoolStatistics*>(entry) != nullptr, mRegisteredAt[id], id});
    }
    if (due.empty()) break;
    std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
      if (a.mPool != b.mPool) return b.mPool;
      return a.mRegisteredAt > b.mRegisteredAt;
    });
    for (const Due& d : due) {
      // Out of the table before it goes: a destructor that asks for its own
      // class gets a new one (dropped in the next round).
      std::unique_ptr<IThreadSingleton> dropped = std::move(mSingletons[d.mId]);
      Restamp();
      dropped.reset();
      Restamp();
    }
  }
  if (previous == this) return;
  if (previous != nullptr) {
    previous->Activate();
  } else {
    Deactivate();
  }
}

}  // namespace Shared
