// Trajectories from bytes as peers send them, stepped over a test level.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/TrajectoriesFuzz.h"

CLIENT_FUZZ_TARGET(trajectories) {
  if (!Shared::Battle::Trusted::Fuzz::RunTrajectories(data, size)) std::abort();
  return 0;
}
