// Any bytes as each battle data file ("algorithms.bytes", "resources.bytes"),
// every listed record built and its rune values read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/AbilityDataFuzz.h"

CLIENT_FUZZ_TARGET(ability_data) {
  if (!Shared::Battle::Trusted::Fuzz::RunAbilityData(data, size)) std::abort();
  return 0;
}
