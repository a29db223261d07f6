// Scripts of modifier, shield, hit, heal, kill, revive and level
// operations on the trusted world's own units, which also die, respawn,
// gain experience, polymorph and leave the world.
// fuzz-corpus: unit_ops
// Every input builds and plays a world with its units.
// fuzz-time: 2x
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/UnitOpsFuzz.h"

CLIENT_FUZZ_TARGET(unit_ops_real) {
  if (!Shared::Battle::Trusted::Fuzz::RunUnitOpsOnRealUnits(data, size)) std::abort();
  return 0;
}
