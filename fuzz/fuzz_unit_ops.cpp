// Scripts of modifier, shield, hit, heal, kill, revive and level
// operations on trusted test units; the world's own units are the
// unit_ops_real target's (same seeds).
// Every input builds and plays a world with its units.
// fuzz-time: 2x
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/UnitOpsFuzz.h"

CLIENT_FUZZ_TARGET(unit_ops) {
  if (!Shared::Battle::Trusted::Fuzz::RunUnitOpsOnTestUnits(data, size)) std::abort();
  return 0;
}
