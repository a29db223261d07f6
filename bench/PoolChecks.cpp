// The check of the values pool pair of bench_pools.

#include <vector>

#include "core/pools/ValuesPool.h"

namespace BenchPools {

// A pooled array handed out again has the length asked for and holds what
// was written into it, as a new vector does (a pooled array is not cleared).
bool ValuesAgree() {
  using Shared::ValuesPool;
  auto* first = ValuesPool<float>::Allocate(24);
  ValuesPool<float>::Free(first);
  auto* array = ValuesPool<float>::Allocate(24);
  (*array)[3] = 1.0f;
  std::vector<float> local(24);
  local[3] = 1.0f;
  const bool same = array->size() == local.size() && (*array)[3] == local[3];
  ValuesPool<float>::Free(array);
  return same;
}

}  // namespace BenchPools
