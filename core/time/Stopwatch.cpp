#include "core/time/Stopwatch.h"

#include <chrono>

namespace Shared {

SteadyTickSource& SteadyTickSource::Instance() {
  // Never destroyed: a driver thread that finishes its last tick while the
  // process exits still reads it.
  static SteadyTickSource* const instance = new SteadyTickSource();
  return *instance;
}

int64_t SteadyTickSource::ElapsedTicks() const {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(since).count();
}

}  // namespace Shared
