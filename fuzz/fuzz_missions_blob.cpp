// A missions data file, loaded into the catalogue and walked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/MissionsBlobFuzz.h"

CLIENT_FUZZ_TARGET(missions_blob) {
  if (!Shared::Battle::Common::Fuzz::RunMissionsBlob(data, size)) std::abort();
  return 0;
}
