/*
 * Runs the heap beside an ordered map and checks each dequeued value against the map's smallest
 * entry.
 */
#include "core/collections/PriorityQueue.h"

#include <map>

#include "core/ut/UnitTest.h"

namespace Shared {

void PriorityQueueSelfTest(UT::IUTest& test) {
  PriorityQueue<int32_t, int32_t> queue;
  test.Equal(queue.Count(), 0);

  std::map<int32_t, int32_t> reference;
  for (int32_t k = 1; k < 10000; ++k) {
    queue.Enqueue(k, k);
    reference.emplace(k, k);
    queue.Enqueue(-k, -k);
    reference.emplace(-k, -k);
    // Round k takes out -k, just added, so 1 to k stay queued.
    const int32_t a = queue.Dequeue();
    const auto first = reference.begin();
    const int32_t expected = first->second;
    reference.erase(first);
    test.Equal(a, expected);
  }
}

}  // namespace Shared
