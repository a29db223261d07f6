// Replicated logic impacts from bytes as peers send them: read, written
// back, re-linked and admitted on a unit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/LogicImpactsFuzz.h"

CLIENT_FUZZ_TARGET(logic_impacts) {
  if (!Shared::Battle::Trusted::Fuzz::RunLogicImpacts(data, size)) std::abort();
  return 0;
}
