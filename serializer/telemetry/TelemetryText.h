#pragma once

// A text file as a record: its name and its lines.

#include <optional>
#include <string>
#include <vector>

#include "serializer/telemetry/TelemetryData.h"

namespace Telemetry::Telemetries {

class TelemetryText : public TelemetryData {
 public:
  TelemetryText(std::optional<std::string> fileName, std::optional<std::vector<std::string>> data)
      : mFileName(std::move(fileName)), mData(std::move(data)) {}

  const std::optional<std::string>& FileName() const { return mFileName; }
  const std::optional<std::vector<std::string>>& Data() const { return mData; }

 protected:
  // Name and lines absent.
  TelemetryText() = default;
  // The file name, then the lines as a string array.
  bool DoSerialize(Serializer::IBinarySerializer& dst) override;
  std::optional<std::string> InternalDataToString() const override;

 private:
  std::optional<std::string> mFileName;
  std::optional<std::vector<std::string>> mData;
};

// A client log file.
class TelemetryClientLog final : public TelemetryText {
 public:
  // Name and lines absent, for reading.
  TelemetryClientLog() = default;
  TelemetryClientLog(std::string fileName, std::vector<std::string> data)
      : TelemetryText(std::move(fileName), std::move(data)) {}

  std::string GroupName() const override { return "client-log"; }
};

}  // namespace Telemetry::Telemetries
