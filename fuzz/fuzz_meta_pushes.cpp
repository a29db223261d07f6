// Any bytes as what the meta server sends a connected client: item update
// pushes joined, applied and resolved against the sample database, and
// messages to any declaration of the set.
// Every input rebuilds the client engine its bad push stopped.
// fuzz-time: 3x
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/MetaPushesFuzz.h"

CLIENT_FUZZ_TARGET(meta_pushes) {
  if (!Client::Fuzz::RunMetaPushes(data, size)) std::abort();
  return 0;
}
