// The compression layer's Unpack: any bytes as the compressed element, on a
// fresh stream and on one that continues a live stream.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/ZipUnpackFuzz.h"

CLIENT_FUZZ_TARGET(zip_unpack) {
  Transport::Fuzz::UnpackInput(data, size);
  return 0;
}
