// Any bytes as a statistics batch file found at start-up.
#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/StatisticsBatchFuzz.h"

CLIENT_FUZZ_TARGET(statistics_batch) {
  Services::Fuzz::StatisticsBatchInput(data, size);
  return 0;
}
