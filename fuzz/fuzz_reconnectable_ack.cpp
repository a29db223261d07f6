// Reconnectable acknowledgement data and responses: tags and the session block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/ReconnectableAckFuzz.h"

CLIENT_FUZZ_TARGET(reconnectable_ack) {
  if (!Transport::Fuzz::ParseAcknowledgements(data, size)) std::abort();
  return 0;
}
