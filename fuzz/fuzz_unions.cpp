// Tagged unions, fixed byte blocks, short texts and the shared-value
// extensions, read from bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/UnionsFuzz.h"

CLIENT_FUZZ_TARGET(unions) {
  Fuzz::Unions::ReadUnionShape(data, size);
  return 0;
}
