// Telemetry records from their compressed form and from their raw bytes,
// into each record class.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/TelemetryFuzz.h"

CLIENT_FUZZ_TARGET(telemetry) {
  Telemetry::Fuzz::DeSerializeInput(data, size);
  return 0;
}
