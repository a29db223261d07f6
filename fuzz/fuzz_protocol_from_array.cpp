// The protocol serializer's fromArray over any bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/ProtocolFuzz.h"

CLIENT_FUZZ_TARGET(protocol_from_array) {
  ProtocolFuzz::FromArrayInput(data, size);
  return 0;
}
