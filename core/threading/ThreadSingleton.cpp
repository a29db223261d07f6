#include "core/threading/ThreadSingleton.h"

#include <mutex>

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
  if (static_cast<size_t>(id) >= mSingletons.size()) mSingletons.resize(static_cast<size_t>(id) + 1);
  mSingletons[static_cast<size_t>(id)] = std::move(singleton);
  Restamp();
}

ThreadSingletonContext* ThreadSingletonContext::Activate() {
  ThreadSingletonContext* previous = ThreadSingletonContext::tActiveContext;
  ThreadSingletonContext::tActiveContext = this;
  return previous;
}

void ThreadSingletonContext::Deactivate() { ThreadSingletonContext::tActiveContext = nullptr; }

void ThreadSingletonContext::Free() {
  // Move out first: a singleton's destructor may reach for another singleton.
  std::vector<std::unique_ptr<IThreadSingleton>> dropped(mSingletons.size());
  dropped.swap(mSingletons);
  mSingletons.resize(dropped.size());
  Restamp();
  dropped.clear();
}

}  // namespace Shared
