// What a peer sends a spawn point's world control and the summon informer,
// record by record: replayed through the wrappers' readers and on a peer
// world.
// Every input plays on a peer world of its own.
// fuzz-time: 2x
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/SpawnStreamsFuzz.h"

CLIENT_FUZZ_TARGET(spawn_streams) {
  if (!Shared::Battle::Trusted::Fuzz::RunSpawnStreams(data, size)) std::abort();
  return 0;
}
