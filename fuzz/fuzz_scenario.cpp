// A mission's scenario triggers as storage XML, run in a small trusted world.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/ScenarioFuzz.h"

CLIENT_FUZZ_TARGET(scenario) {
  if (!Shared::Battle::Trusted::Fuzz::RunScenario(data, size)) std::abort();
  return 0;
}
