// Any bytes as the maintenance notice.
#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/AccountAnswersFuzz.h"

CLIENT_FUZZ_TARGET(maintenance_data) {
  Client::Fuzz::MaintenanceDataInput(data, size);
  return 0;
}
