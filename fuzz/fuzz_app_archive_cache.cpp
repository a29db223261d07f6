// Downloaded archive bytes given to the archive cache in a temporary root.
#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/AppServicesFuzz.h"

CLIENT_FUZZ_TARGET(app_archive_cache) {
  Client::Fuzz::ArchiveCacheInput(data, size);
  return 0;
}
