// Replay content (head and records), client command blocks and gzip
// replay files from bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/ReplayFuzz.h"

CLIENT_FUZZ_TARGET(replay) {
  if (!Shared::Battle::Common::Fuzz::RunReplay(data, size)) std::abort();
  return 0;
}
