// Any bytes as an input replay file, read, written back and played.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/InputReplayFuzz.h"

CLIENT_FUZZ_TARGET(input_replay) {
  if (!Client::Battle::Fuzz::RunInputReplay(data, size)) std::abort();
  return 0;
}
