// The element decoder over whatever bytes a transport might receive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/ElementDecoderFuzz.h"

CLIENT_FUZZ_TARGET(element_decoder) {
  if (!Shared::Buffer::Fuzz::DecodeElements(data, size)) std::abort();
  return 0;
}
