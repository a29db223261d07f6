// Any bytes as two players' command blocks for a small trusted world.
// Every input builds a world and plays its blocks.
// fuzz-time: 2x
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/WorldBlocksFuzz.h"

CLIENT_FUZZ_TARGET(world_blocks) {
  if (!Shared::Battle::Trusted::Fuzz::RunWorldBlocks(data, size)) std::abort();
  return 0;
}
