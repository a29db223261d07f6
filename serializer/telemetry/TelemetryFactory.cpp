/*
 * Turns records into gzip streams and back through the record's own Serialize. Writing runs
 * SerializeUncompressed and then compresses its bytes; reading inflates first and then points a
 * shared reader at the result. A false return from the record becomes an exception in both
 * directions.
 */
#include "serializer/telemetry/TelemetryFactory.h"

#include <utility>

#include "core/Exceptions.h"
#include "core/ScopeExit.h"
#include "core/bytes/ByteArray.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/binary/IDataStructFactory.h"
#include "serializer/extensions/DataReaderWithPool.h"
#include "serializer/tools/ZlibInflate.h"

namespace Telemetry {

void TelemetryFactory::DeSerialize(TelemetryData& telemetryData, const std::vector<uint8_t>& data) {
  DeSerialize(telemetryData, data.data(), data.size());
}

void TelemetryFactory::DeSerialize(TelemetryData& telemetryData, const uint8_t* data, size_t size,
                                   size_t maxRecordSize) {
  std::vector<uint8_t> inflated = Serializer::Tools::GzipInflate(data, size, maxRecordSize);
  // Taken before the move, since argument order is unspecified and a size read inside the call
  // could be that of an emptied vector.
  const int32_t length = int32_t(inflated.size());
  // The inflated bytes are read where they are.
  Shared::ByteArray* bytes = Shared::ByteArray::AssumeControl(std::move(inflated), length, false);
  auto& reader = Serializer::Extensions::Pool::DataReaderSingleton<Serializer::TrivialFactory>::Instance();
  reader.Reset(bytes);
  // The reader gives its bytes back however the read ends.
  Shared::ScopeExit lease([&reader] { reader.Reset(nullptr); });
  // On failure the record may already hold the tags and some fields, as they are read straight
  // into it.
  if (!telemetryData.Serialize(reader))
    throw Shared::InvalidDataException("Can't read the telemetry record " + telemetryData.GroupName());
}

std::vector<uint8_t> TelemetryFactory::SerializeUncompressed(TelemetryData& telemetryData) {
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  if (!telemetryData.Serialize(writer))
    throw Shared::InvalidDataException("Can't write the telemetry record " + telemetryData.GroupName());
  return writer.ToArray();
}

std::vector<uint8_t> TelemetryFactory::Serialize(TelemetryData& telemetryData) {
  return Serializer::Tools::GzipDeflate(SerializeUncompressed(telemetryData), -1);
}

}  // namespace Telemetry
