/*
 * Serializes and prints a state's duration along with optional client info.
 */
#include "serializer/telemetry/TelemetryStateTime.h"

#include "core/NumberText.h"

namespace Telemetry::Telemetries {

bool TelemetryStateTime::DoSerialize(Serializer::IBinarySerializer& dst) {
  // Just this Add's result decides the outcome; the state and duration are still processed after a
  // failure.
  const bool ok = dst.Add(_clientInfo);
  dst.Add(_state);
  dst.Add(_duration);
  return ok;
}

std::optional<std::string> TelemetryStateTime::InternalDataToString() const {
  std::string text = "ClientInfo: ";
  // Without client info the label stays, followed by nothing.
  if (_clientInfo) text += _clientInfo->ToString();
  text += ",\nState: " + _state + ",\nDuration: ";
  Shared::Numeric::AppendGeneral(text, _duration);
  text += ",\n";
  return text;
}

}  // namespace Telemetry::Telemetries
