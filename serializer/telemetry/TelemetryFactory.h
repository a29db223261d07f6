#pragma once

// The compressed form of a record: a gzip stream of the record written by
// its Serialize with presence bytes. Nothing precedes the record; the group
// name sent beside it says which record class to read it into.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "serializer/telemetry/TelemetryData.h"

namespace Telemetry {

class TelemetryFactory {
 public:
  // Records never inflate to more than this; a larger one is refused.
  static constexpr size_t MaxRecordSize = size_t(16) << 20;

  // Reads a compressed record into `telemetryData`, a record of the right
  // class made by its empty constructor. Damaged or truncated data, data
  // that inflates past `maxRecordSize`, and a record that does not read
  // raise (Shared::InvalidDataException, or the reader's
  // Shared::IndexOutOfRangeException for data that ends too early).
  static void DeSerialize(TelemetryData& telemetryData, const std::vector<uint8_t>& data);
  static void DeSerialize(TelemetryData& telemetryData, const uint8_t* data, size_t size,
                          size_t maxRecordSize = MaxRecordSize);

  // The compressed form of the record; raises Shared::InvalidDataException
  // when the record cannot be written.
  static std::vector<uint8_t> Serialize(TelemetryData& telemetryData);
  // The record's bytes before compression.
  static std::vector<uint8_t> SerializeUncompressed(TelemetryData& telemetryData);
};

}  // namespace Telemetry
