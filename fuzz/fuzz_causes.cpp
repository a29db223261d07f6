// Causes and lifetimes from bytes as peers send them, written back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/AlgorithmsFuzz.h"

CLIENT_FUZZ_TARGET(causes) {
  if (!Shared::Battle::Trusted::Fuzz::RunCauses(data, size)) std::abort();
  return 0;
}
