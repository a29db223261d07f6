// What a peer sends a unit's status set, as sync frames: applied on another
// peer, whose set builds and drops decoys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/StatusSetFuzz.h"

CLIENT_FUZZ_TARGET(status_set) {
  if (!Shared::Battle::Trusted::Fuzz::RunStatusSet(data, size)) std::abort();
  return 0;
}
