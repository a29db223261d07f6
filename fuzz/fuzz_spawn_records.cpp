// Unit recipes of replicated spawns from bytes as peers send them, written back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/SpawnRecordsFuzz.h"

CLIENT_FUZZ_TARGET(spawn_records) {
  if (!Shared::Battle::Trusted::Fuzz::RunSpawnRecords(data, size)) std::abort();
  return 0;
}
