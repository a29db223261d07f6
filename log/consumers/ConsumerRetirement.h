#pragma once

#include "platform/threading/ThreadPool.h"

namespace LogConsumers::Detail {

// Deletes what a stopped consumer still owns (its drivers, whose
// destruction joins their threads) on a pool thread. The last Release of a
// consumer usually runs inside the facade's lock, and a driver thread that
// logs its own end would wait for that lock while the release waited for
// the thread. When the pool refuses the work (the process is ending) the
// object is left allocated rather than destroyed under the lock.
template <class T>
void RetireOnPool(Platform::Threading::ThreadPool& pool, T* garbage) {
  if (garbage == nullptr) return;
  pool.QueueUserWorkItem([garbage] { delete garbage; });
}

}  // namespace LogConsumers::Detail
