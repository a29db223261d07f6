// Any bytes as the values stored under the pre-battle set-up's keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/PrecombatKeysFuzz.h"

CLIENT_FUZZ_TARGET(precombat_keys) {
  if (!Devtools::BattleTests::Fuzz::RunPrecombatKeys(data, size)) std::abort();
  return 0;
}
