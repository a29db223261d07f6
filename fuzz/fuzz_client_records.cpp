// Any bytes as the client records of a logic replay, read back and played.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/ClientRecordsFuzz.h"

CLIENT_FUZZ_TARGET(client_records) {
  if (!Mixed::Fuzz::RunClientRecords(data, size)) std::abort();
  return 0;
}
