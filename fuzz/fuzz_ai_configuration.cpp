// AI configurations as peers send them, written back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/AiFuzz.h"

CLIENT_FUZZ_TARGET(ai_configuration) {
  if (!Shared::Battle::Trusted::Fuzz::RunAiConfiguration(data, size)) std::abort();
  return 0;
}
