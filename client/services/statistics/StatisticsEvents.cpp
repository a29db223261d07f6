/*
 * Builds JSON text by appending to a single string. Each ToJson writes the braces itself and
 * alternates a key with its value, so the order of the calls is the order of the keys. The gate
 * uses the same string escaper to embed whole event texts in its bulk body.
 */
#include "client/services/statistics/StatisticsEvents.h"

#include <charconv>

namespace Services::Statistics {

namespace {
template <class I>
void AppendInteger(I v, std::string& out) {
  // The longest 64-bit value, -9223372036854775808, takes 20 characters, so to_chars cannot run
  // out of room.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof(buf), v);
  out.append(buf, size_t(r.ptr - buf));
}
// The name goes in unescaped, so it must be a plain literal.
void Key(const char* name, std::string& out, bool first = false) {
  if (!first) out += ',';
  out += '"';
  out += name;
  out += "\":";
}
}  // namespace

void AppendJsonString(std::string_view text, std::string& out) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const char* escape = nullptr;
    char unit[6] = {};
    switch (c) {
      case '"': escape = "\\\""; break;
      case '\\': escape = "\\\\"; break;
      case '\b': escape = "\\b"; break;
      case '\f': escape = "\\f"; break;
      case '\n': escape = "\\n"; break;
      case '\r': escape = "\\r"; break;
      case '\t': escape = "\\t"; break;
      default:
        if (c < 0x20) {
          unit[0] = '\\';
          unit[1] = 'u';
          unit[2] = '0';
          unit[3] = '0';
          unit[4] = hex[c >> 4];
          unit[5] = hex[c & 15];
        }
        break;
    }
    // Plain bytes only lengthen the pending run. For a, newline, b the loop copies a at i = 1,
    // adds the escape and sets run to 2; the append after the loop brings b.
    if (escape == nullptr && c >= 0x20) continue;
    out.append(text.data() + run, i - run);
    if (escape != nullptr) {
      out += escape;
    } else {
      out.append(unit, 6);
    }
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

std::string ClientContainerEvent::ToJson() const {
  std::string out;
  out.reserve(160 + eventData.size() + eventType.size());
  out += '{';
  Key("eventType", out, true);
  AppendJsonString(eventType, out);
  Key("eventVersion", out);
  AppendInteger(eventVersion, out);
  Key("eventData", out);
  AppendJsonString(eventData, out);
  Key("eventTimestamp", out);
  AppendInteger(eventTimestamp, out);
  Key("uuid", out);
  AppendJsonString(uuid, out);
  Key("playerId", out);
  AppendInteger(playerId, out);
  Key("deviceName", out);
  AppendJsonString(deviceName, out);
  Key("deviceType", out);
  AppendJsonString(deviceType, out);
  out += '}';
  return out;
}

std::string KafkaEvent::ToJson() const {
  std::string out;
  out.reserve(48 + topic.size() + key.size() + dataBase64.size());
  out += '{';
  Key("topic", out, true);
  AppendJsonString(topic, out);
  Key("key", out);
  AppendJsonString(key, out);
  Key("dataBase64", out);
  AppendJsonString(dataBase64, out);
  out += '}';
  return out;
}

}  // namespace Services::Statistics
