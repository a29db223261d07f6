// Telemetry records from their compressed form and from their raw bytes,
// into each record class.
#include <cstddef>
#include <cstdint>

#include "fuzz/bodies/TelemetryFuzz.h"
#include "log/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Bad input is logged at error level; keep it off the console.
  Shared::Log::PushContext(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Telemetry::Fuzz::DeSerializeInput(data, size);
  return 0;
}
