// A small snapshot and template ticked by 20 bots for 50 ticks.
// Every input plays 1,000 bot ticks.
// fuzz-time: 3x
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/AiFuzz.h"

CLIENT_FUZZ_TARGET(ai_world) {
  if (!Shared::Battle::Trusted::Fuzz::RunAiWorld(data, size)) std::abort();
  return 0;
}
