#include "core/bytes/RetiredObjects.h"

#include "core/concurrent/LimitedConcurrentQueue.h"

namespace Shared {

namespace {

struct Retired {
  void* mObject = nullptr;
  void (*mDeleter)(void*) = nullptr;
};

LimitedConcurrentQueue<Retired>& Queue() {
  // Never destroyed: what it still holds at exit stays reachable.
  static auto* const queue = new LimitedConcurrentQueue<Retired>(RetiredObjects::Capacity);
  return *queue;
}

}  // namespace

void RetiredObjects::Retire(void* object, void (*deleter)(void*)) {
  LimitedConcurrentQueue<Retired>& queue = Queue();
  const Retired entry{object, deleter};
  while (!queue.Put(entry)) {
    Retired oldest;
    if (queue.TryPop(oldest)) oldest.mDeleter(oldest.mObject);
  }
}

}  // namespace Shared
