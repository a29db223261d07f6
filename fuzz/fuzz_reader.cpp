// The binary reader over several model shapes in both model modes.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/ReaderFuzzEntry.h"

CLIENT_FUZZ_TARGET(reader) {
  Serializer::Fuzz::ReadShape(data, size);
  return 0;
}
