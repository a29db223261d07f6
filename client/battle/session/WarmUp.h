#pragma once

// What a battle reads and makes ahead, between the scene load and the view:
// the logic's object pools on the calling thread, every presentation
// resource record and every algorithm's static data record.

#include <cstdint>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace Mixed {

// A row of the pool warm-up table: how many objects of a pooled type.
struct PoolWarmUpRow {
  int32_t Count;
  std::string_view Type;
};

// The table in full, every type the battle pools, by its printed name.
const std::vector<PoolWarmUpRow>& PoolWarmUpTable();

// Where a listed type's objects come from in this build: its pool's
// warm-up and the pool's type, as the pools' statistics name it.
struct PoolWarmUpHook {
  std::string_view Type;
  void (*Precache)(int32_t count) = nullptr;
  const std::type_info* Pool = nullptr;
};

// The hooks of the listed types that this build pools, by the table's
// names: the algorithm kinds from the algorithm factory's registered rows,
// the others from their own pools. Types the build lacks (or holds by
// value) have none.
std::vector<PoolWarmUpHook> PoolWarmUpHooks();

// A table row with the pool it fills.
struct PoolWarmUpEntry {
  int32_t Count;
  PoolWarmUpHook Hook;
};
// The rows of the table that this build can fill, in table order.
std::vector<PoolWarmUpEntry> ResolvePoolWarmUpTable();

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
