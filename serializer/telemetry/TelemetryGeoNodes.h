#pragma once

// The outcome of choosing a server node by location: where the client is,
// the chosen node and every candidate with its score.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "serializer/binary/IBinarySerializer.h"
#include "serializer/telemetry/TelemetryData.h"

namespace Telemetry::Telemetries {

struct GeoNode {
  uint8_t ID = 0;
  std::string Name;
  float ConnectionTime = 0;
  std::string Score;

  bool Serialize(Serializer::IBinarySerializer& dst) {
    dst.Add(ID);
    dst.Add(Name);
    dst.Add(ConnectionTime);
    dst.Add(Score);
    return true;
  }
  // "(ID: {0}, Name: {1}, ConnectionTime: {2}, Score: {3})".
  std::string ToString() const;
  bool operator==(const GeoNode&) const = default;
};

class TelemetryGeoNodes final : public TelemetryData {
 public:
  std::string GroupName() const override { return "geonodes"; }

  float Lat = 0;
  float Lon = 0;
  std::string CountryCode;
  std::string IP;
  GeoNode Result;
  std::string State;
  std::string AdditionalData;
  std::optional<std::vector<GeoNode>> AllNodes;

 protected:
  // Lat, Lon, CountryCode, IP, State, AdditionalData, Result inline, then
  // AllNodes as an array of inline nodes.
  bool DoSerialize(Serializer::IBinarySerializer& dst) override;
  std::optional<std::string> InternalDataToString() const override;
};

}  // namespace Telemetry::Telemetries
