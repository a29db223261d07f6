/*
 * Builds a key's JSON text by appending members to a string, with the virtual GetFields letting a
 * derived key add its own after the base's.
 */
#include "serializer/telemetry/TelemetryKey.h"

#include "core/NumberText.h"

namespace Telemetry {

void TelemetryKey::AppendMember(std::string& text, const char* name, int64_t value) {
  // Text already present means a member came before, so the comma goes in front: "type" gets none,
  // "time" does.
  if (!text.empty()) text += ',';
  text += "\n\"";
  text += name;
  text += "\":";
  Shared::Numeric::AppendInteger(text, value);
}

std::string TelemetryKey::GetFields() const {
  std::string text;
  AppendMember(text, "type", int64_t(KeyType()));
  const int64_t sinceEpoch = mTime.ToUniversalTime().Ticks() - Shared::DateTime::UnixEpochTicks;
  // Integer division drops the fraction: 1.9 seconds past the epoch gives 1.
  AppendMember(text, "time", sinceEpoch / Shared::SystemTimeSpan::TicksPerSecond);
  return text;
}

std::string TelemetryKey::SerializeToString() const { return "{" + GetFields() + "\n}"; }

POHTelemetryKey::POHTelemetryKey() : TelemetryKey(Shared::DateTime::UtcNow()) {}

std::string POHTelemetryKey::GetFields() const {
  std::string text = TelemetryKey::GetFields();
  AppendMember(text, "playerId", PlayerId);
  AppendMember(text, "battleId", BattleId);
  return text;
}

}  // namespace Telemetry
