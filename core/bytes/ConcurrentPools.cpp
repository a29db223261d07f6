/*
 * Creates the two shared byte pools on first use and registers each for idle trimming within the
 * same static initialisation, so registration happens once per pool.
 */
#include "core/bytes/ConcurrentPools.h"

namespace Shared {

Pooling::Pow2ByteArrayConcurrentPool& ConcurrentPools::Pow2ByteArrays() {
  // Never destroyed: arrays may come back while the process ends.
  static auto* const instance = [] {
    auto* made = new Pooling::Pow2ByteArrayConcurrentPool(1000);
    Pooling::IdleTrim::Register([] { Pow2ByteArrays().TrimIdle(); });
    return made;
  }();
  return *instance;
}

Pooling::ByteArraySegmentConcurrentPool& ConcurrentPools::ByteArraySegments() {
  static auto* const instance = [] {
    // Asking for the array pool here creates it first if needed.
    auto* made = new Pooling::ByteArraySegmentConcurrentPool(Pow2ByteArrays());
    Pooling::IdleTrim::Register([] { ByteArraySegments().TrimIdle(); });
    return made;
  }();
  return *instance;
}

}  // namespace Shared
