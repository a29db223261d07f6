// A unit descriptions file, loaded into a description store and looked up.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/DescriptionsBlobFuzz.h"

CLIENT_FUZZ_TARGET(descriptions_blob) {
  if (!Shared::Battle::Common::Fuzz::RunDescriptionsBlob(data, size)) std::abort();
  return 0;
}
