/*
 * Drives one two-slot growable ring through wrapping, growth and draining, each check relying on
 * the state left by the steps before it.
 */
#include "core/collections/CycleQueue.h"

#include "core/ut/UnitTest.h"
#include "core/diag/LogFront.h"

namespace Shared {

void CycleQueueSelfTest(UT::IUTest& test) {
  CycleQueue<int32_t> q(2, true);
  test.Equal(q.Count(), 0);

  q.Put(1);
  test.Equal(q.Count(), 1);
  test.Equal(q.Head(), q.Tail());
  test.Equal(q.Tail(), q[0]);

  int32_t v = 0;
  test.Equal(q.TryPop(v), true);
  test.Equal(v, 1);

  // Full, with the head at storage index 1.
  q.Put(1);
  // Position 2 masked with 1 wraps to storage index 0, behind the head.
  q.Put(2);
  test.Equal(q.Count(), 2);
  test.Equal(q.Head(), 1);
  test.Equal(q.Tail(), 2);
  test.Equal(q[0], 1);
  test.Equal(q[1], 2);

  // Grows to capacity 4 from the wrapped state.
  q.Put(3);

  // Walking removes nothing, so all three elements remain for the checks below.
  LogFront::d("HEAD TO TAIL");
  for (int32_t x : q.Enumerate(QueueEnumerationOrder::HeadToTail)) LogFront::d("{0}", x);
  LogFront::d("TAIL TO HEAD");
  for (int32_t x : q.Enumerate(QueueEnumerationOrder::TailToHead)) LogFront::d("{0}", x);

  // Growth unwrapped 1 and 2 to indices 0 and 1, so 3 went to index 2.
  test.Equal(q[2], 3);
  test.Equal(q.TryPop(v), true);
  test.Equal(v, 1);
  test.Equal(q[0], 2);
  test.Equal(q.TryPop(v), true);
  test.Equal(v, 2);
  test.Equal(q.TryPop(v), true);
  test.Equal(v, 3);
}

}  // namespace Shared
