// The "seal" layer's message decoder over any message, with the seal and
// open round trip of its bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/SealedDatagramsFuzz.h"

CLIENT_FUZZ_TARGET(sealed_datagrams) {
  Transport::Fuzz::DecodeSealedDatagram(data, size);
  return 0;
}
