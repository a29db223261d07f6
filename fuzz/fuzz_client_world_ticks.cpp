// Trusted tick blocks from bytes, read through the factory with the client
// wrappers, applied to a separate client world of the sample descriptions.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/ClientWorldTicksFuzz.h"

CLIENT_FUZZ_TARGET(client_world_ticks) {
  Client::Battle::Untrusted::Fuzz::FeedTrustedTicks(data, size);
  return 0;
}
