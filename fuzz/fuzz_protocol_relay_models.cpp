// Any bytes read into a relay or battle model, indexed or with presence bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/ProtocolFuzz.h"

CLIENT_FUZZ_TARGET(protocol_relay_models) {
  ProtocolFuzz::RelayModelInput(data, size);
  return 0;
}
