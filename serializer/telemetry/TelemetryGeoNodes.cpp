/*
 * Serializes and prints a node choice, with the fields in a different order in the stream than in
 * the text.
 */
#include "serializer/telemetry/TelemetryGeoNodes.h"

#include "core/NumberText.h"

namespace Telemetry::Telemetries {

std::string GeoNode::ToString() const {
  // to_string widens the uint8_t ID, so 7 prints as "7" and not as a character.
  std::string text = "(ID: " + std::to_string(ID) + ", Name: " + Name + ", ConnectionTime: ";
  Shared::Numeric::AppendGeneral(text, ConnectionTime);
  text += ", Score: " + Score + ")";
  return text;
}

bool TelemetryGeoNodes::DoSerialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Lat);
  dst.Add(Lon);
  dst.Add(CountryCode);
  dst.Add(IP);
  dst.Add(State);
  dst.Add(AdditionalData);
  bool ok = dst.Add(Result);
  // Add stands left of && so that the nodes are still read or written when Result failed; swapped,
  // a false ok would skip them.
  ok = dst.Add(AllNodes) && ok;
  return ok;
}

std::optional<std::string> TelemetryGeoNodes::InternalDataToString() const {
  std::string text = "State: " + State + ",\nAdditionalData: " + AdditionalData + ",\nResult: " + Result.ToString() +
                     ",\nLat: ";
  Shared::Numeric::AppendGeneral(text, Lat);
  text += ",\nLon: ";
  Shared::Numeric::AppendGeneral(text, Lon);
  text += ",\nCountryCode: " + CountryCode + ",\nIP: " + IP + ",\nAllNodes: " + CollectionToString(AllNodes);
  return text;
}

}  // namespace Telemetry::Telemetries
