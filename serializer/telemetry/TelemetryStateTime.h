#pragma once

// The time the client spent in one application state.

#include <memory>
#include <string>

#include "serializer/telemetry/TelemetryData.h"
#include "serializer/telemetry/TelemetryInfo.h"

namespace Telemetry::Telemetries {

class TelemetryStateTime final : public TelemetryData {
 public:
  // Empty, for reading.
  TelemetryStateTime() = default;
  // Seconds spent in the state; no client info.
  TelemetryStateTime(std::string state, float duration) : _state(std::move(state)), _duration(duration) {}

  std::string GroupName() const override { return "state"; }

  const ::Telemetry::ClientInfo* ClientInfo() const { return _clientInfo.get(); }
  const std::string& State() const { return _state; }
  float Duration() const { return _duration; }

 protected:
  // The client info behind its presence byte, the state, the duration.
  bool DoSerialize(Serializer::IBinarySerializer& dst) override;
  std::optional<std::string> InternalDataToString() const override;

 private:
  std::unique_ptr<::Telemetry::ClientInfo> _clientInfo;
  std::string _state;
  float _duration = 0;
};

}  // namespace Telemetry::Telemetries
