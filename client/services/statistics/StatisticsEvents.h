#pragma once

// The two records the statistics sender hands to the gate, and the flags
// that say which player details a game event carries. Their JSON text is
// one object, keys in field order, no white space, strings escaped the JSON
// way, integers in decimal; a string that was never set is an empty string.

#include <cstdint>
#include <string>

namespace Services::Statistics {

enum class StatisticExtraDataFlags : uint8_t {
  None = 0,
  PlayerId = 1,
  PlayerName = 2,
  PlayerLevel = 32,
  SessionOrderId = 64,
};
constexpr StatisticExtraDataFlags operator|(StatisticExtraDataFlags a, StatisticExtraDataFlags b) {
  return StatisticExtraDataFlags(uint8_t(a) | uint8_t(b));
}
constexpr bool HasFlag(StatisticExtraDataFlags value, StatisticExtraDataFlags flag) {
  return (uint8_t(value) & uint8_t(flag)) != 0;
}

// A game statistics event.
struct ClientContainerEvent {
  std::string eventType;
  int64_t eventVersion = 0;
  // Itself a JSON object text, written as a JSON string.
  std::string eventData;
  int32_t eventTimestamp = 0;
  std::string uuid;
  int64_t playerId = 0;
  std::string deviceName;
  std::string deviceType;

  std::string ToJson() const;
};

// A telemetry record for the collector's stream of that topic.
struct KafkaEvent {
  std::string topic;
  std::string key;
  std::string dataBase64;

  std::string ToJson() const;
};

// Appends `text` as a JSON string (quotes, backslash and control
// characters escaped; everything else, UTF-8 included, as it is).
void AppendJsonString(std::string_view text, std::string& out);

}  // namespace Services::Statistics
