#pragma once

#include <cstdint>
#include <vector>

#include "serializer/telemetry/TelemetryFactory.h"
#include "serializer/tools/ZlibInflate.h"

namespace TelemetryTest {

// The record read from its compressed form made of `raw` bytes.
template <class T>
void ReadRaw(T& record, const std::vector<uint8_t>& raw) {
  Telemetry::TelemetryFactory::DeSerialize(record, Serializer::Tools::GzipDeflate(raw, 6));
}

// Written, compressed, read back into a fresh record.
template <class T>
T RoundTrip(T& record) {
  T back;
  Telemetry::TelemetryFactory::DeSerialize(back, Telemetry::TelemetryFactory::Serialize(record));
  return back;
}

}  // namespace TelemetryTest
