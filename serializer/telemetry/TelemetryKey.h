#pragma once

// The key sent beside a telemetry record: when it was taken and, for a
// player's record, by which player in which battle. Its text form is a small
// JSON object with one member per line.

#include <cstdint>
#include <string>

#include "core/time/DateTime.h"

namespace Telemetry {

class TelemetryKey {
 public:
  enum class Type : int32_t {
    Common = 0,
    Poh = 1,
  };

  explicit TelemetryKey(Shared::DateTime time) : mTime(time) {}
  virtual ~TelemetryKey() = default;

  virtual Type KeyType() const { return Type::Common; }
  // The members "type" and "time" (whole seconds since 1970, UTC), each
  // after a line break; a comma ends every member's line but the last.
  virtual std::string GetFields() const;

  Shared::DateTime Time() const { return mTime; }
  // "{", the fields, a line break and "}".
  std::string SerializeToString() const;

 protected:
  static void AppendMember(std::string& text, const char* name, int64_t value);

 private:
  Shared::DateTime mTime;
};

// The key of a player's record; the ids stay -1 until set.
class POHTelemetryKey final : public TelemetryKey {
 public:
  // Taken now (UTC).
  POHTelemetryKey();
  explicit POHTelemetryKey(Shared::DateTime time) : TelemetryKey(time) {}

  Type KeyType() const override { return Type::Poh; }
  // The base members, then "playerId" and "battleId".
  std::string GetFields() const override;

  int64_t PlayerId = -1;
  int64_t BattleId = -1;
};

}  // namespace Telemetry
