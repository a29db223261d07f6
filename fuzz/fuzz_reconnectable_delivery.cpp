// Buffers into a reconnectable session's delivery system, as a peer might send them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/ReconnectableDeliveryFuzz.h"

CLIENT_FUZZ_TARGET(reconnectable_delivery) {
  if (!Transport::Fuzz::ReceiveDeliveries(data, size)) std::abort();
  return 0;
}
