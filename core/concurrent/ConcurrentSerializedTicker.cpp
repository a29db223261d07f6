/*
 * One counter serves as both lock and backlog: the tick that raises it from 0 runs the action for
 * all.
 */
#include "core/concurrent/ConcurrentSerializedTicker.h"

#include <exception>
#include <stdexcept>

#include "core/diag/Diagnostics.h"
#include "core/diag/LogFront.h"

namespace Shared::Concurrent {

ConcurrentSerializedTicker::ConcurrentSerializedTicker(std::function<void()> onTick)
    : mOnTick(std::move(onTick)) {
  DBG::Diagnostics::Assert(static_cast<bool>(mOnTick), "ConcurrentSerializedTicker needs a tick action");
}

void ConcurrentSerializedTicker::Tick() {
  // A Tick made from inside the action also returns here; the loop below runs it afterwards.
  if (mCount.fetch_add(1, std::memory_order_acq_rel) + 1 != 1) return;
  std::exception_ptr first;
  do {
    try {
      if (mOnTick) mOnTick();
    } catch (const std::exception& e) {
      if (!first) {
        first = std::current_exception();
      } else {
        LogFront::wtf(e);
      }
    } catch (...) {
      if (!first) {
        first = std::current_exception();
      } else {
        LogFront::wtf(std::runtime_error("non-standard exception in a ticker action"));
      }
    }
  } while (mCount.fetch_sub(1, std::memory_order_acq_rel) - 1 != 0);
  // Thrown only once the count is back to 0; leaving earlier would make later ticks return without
  // a run.
  if (first) std::rethrow_exception(first);
}

}  // namespace Shared::Concurrent
