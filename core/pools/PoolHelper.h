#pragma once

// Statistics of the calling thread's pools, and warm-up of a pool by name.

#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace Shared {

class PoolHelper {
 public:
  struct PoolStatData {
    std::string PoolType;
    int32_t PeakUsedCount = 0;
    int32_t UsingCount = 0;
    int32_t TotalAllocatedCount = 0;
    int32_t FreeObjectsCount = 0;
  };

  using PrecacheFn = void (*)(int32_t count);

  // One entry per pool with statistics in the calling thread's active
  // context, in singleton id order; logs each at debug level when asked.
  static std::vector<PoolStatData> GetPoolsUsageStatistics(bool logStat);
  static void ClearPoolsUsageStatistics();

  // Calls the static Precache of the pool type of that name (the full name,
  // as PoolStatData.PoolType gives it). Unknown names log "Type {0} not found".
  static void TryWarmUpPool(std::string_view poolTypeName, int32_t count);
  // The same by type; a type without Precache does nothing.
  static void TryWarmUpPool(const std::type_info& poolType, int32_t count);
  template <class TPool>
  static void TryWarmUpPool(int32_t count) {
    TryWarmUpPool(typeid(TPool), count);
  }

  // Pool types that offer Precache register here when their code is part of
  // the program (at static initialisation).
  static bool RegisterPoolType(const std::type_info& poolType, PrecacheFn precache);
};

}  // namespace Shared
