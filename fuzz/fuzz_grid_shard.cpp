// Any bytes read as a battle grid's shard file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/GridShardFuzz.h"

CLIENT_FUZZ_TARGET(grid_shard) {
  if (!Devtools::BattleTests::Fuzz::RunGridShard(data, size)) std::abort();
  return 0;
}
