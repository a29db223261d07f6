#pragma once

// What a battle reads and makes ahead, between the scene load and the view:
// the logic's object pools on the calling thread, every presentation
// resource record and every algorithm's static data record.

#include <cstdint>
#include <string_view>
#include <vector>

namespace Mixed {

// A row of the pool warm-up table: how many objects of a pooled type.
struct PoolWarmUpRow {
  int32_t Count;
  std::string_view Type;
};

// The table in full, every type the battle pools, by its printed name.
const std::vector<PoolWarmUpRow>& PoolWarmUpTable();

// Fills the calling thread's pools of every listed type this build has;
// the number of types filled.
int32_t PrecacheMemoryPools();

class WarmUp {
 public:
  static void WarmUpLogic();
  static void WarmUpResources();
  static void WarmUpStaticData();
};

}  // namespace Mixed
