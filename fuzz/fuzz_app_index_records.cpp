// Index files of the bundles server and the packaged folder: any text as
// each of the four records.
#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/AppServicesFuzz.h"

CLIENT_FUZZ_TARGET(app_index_records) {
  Client::Fuzz::IndexRecordsInput(data, size);
  return 0;
}
