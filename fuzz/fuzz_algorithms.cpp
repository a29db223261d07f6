// Any bytes as the algorithms data: every ability in it cast by a test hero.
// Every input casts each ability it holds on a world of its own.
// fuzz-time: 2x
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/AlgorithmsFuzz.h"

CLIENT_FUZZ_TARGET(algorithms) {
  if (!Shared::Battle::Trusted::Fuzz::RunAlgorithms(data, size)) std::abort();
  return 0;
}
