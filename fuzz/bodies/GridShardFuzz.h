#pragma once

// The body of the grid_shard fuzz target, shared with the test that replays
// its corpus and past crashes: any bytes read as a grid's shard file, once
// as they are and once sealed again (their length field and checksum made
// to fit, which the fuzzer would seldom hit by chance) so that the fields
// behind the checksum are reached. A refusal must say why; a shard read
// whole must write back to the very bytes it came from, print without
// fault, and merge alone exactly when it is the whole grid.

#include <cstddef>
#include <cstdint>

namespace Devtools::BattleTests::Fuzz {

// True when every check held; the fuzz target aborts on false.
bool RunGridShard(const uint8_t* data, size_t size);

}  // namespace Devtools::BattleTests::Fuzz
