// Another peer's sync frames, as they come from the relay, applied on a
// trusted peer world with its own units.
// Every input builds and ticks a world with its units.
// fuzz-time: 2x
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/TrustedPeerFramesFuzz.h"

CLIENT_FUZZ_TARGET(trusted_peer_frames) {
  if (!Shared::Battle::Trusted::Fuzz::RunTrustedPeerFrames(data, size)) std::abort();
  return 0;
}
