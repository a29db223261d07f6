// Scripts of modifier, shield, hit, heal, kill, revive and level
// operations on trusted units.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/UnitOpsFuzz.h"

CLIENT_FUZZ_TARGET(unit_ops) {
  if (!Shared::Battle::Trusted::Fuzz::RunUnitOps(data, size)) std::abort();
  return 0;
}
