/*
 * Serializes and prints a named list of lines, where an absent name prints as empty quotes and an
 * absent list as bare brackets.
 */
#include "serializer/telemetry/TelemetryText.h"

namespace Telemetry::Telemetries {

bool TelemetryText::DoSerialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mFileName);
  dst.Add(mData);
  return true;
}

std::optional<std::string> TelemetryText::InternalDataToString() const {
  return "fileName: \"" + (mFileName ? *mFileName : std::string()) + "\"\ndata: " + CollectionToString(mData);
}

}  // namespace Telemetry::Telemetries
