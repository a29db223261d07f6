/*
 * Parses a message body, writes it back, parses the result and compares the fields, the sizes and
 * the framed form. ReadBody notes in a per-thread flag whether the first parse succeeded, and
 * LastRead returns that flag, so it has to be asked on the same thread. SeedInputs produces its
 * bodies with the serializer itself.
 */
#include "fuzz/bodies/ProfilerFuzz.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <span>

#include "core/Exceptions.h"
#include "log/profiler/RemoteProfiler.h"

namespace RemoteProfiler::Fuzz {

namespace {

thread_local bool tLastRead = false;

// Compares bits because a NaN time never equals itself under ==, and a NaN that came back intact
// has to count as equal. It also tells 0.0 from -0.0.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

bool Same(const ProtocolMessage& a, const ProtocolMessage& b) {
  if (a.MonitorName != b.MonitorName || a.EventType != b.EventType || a.EventName != b.EventName) return false;
  if (a.Values != b.Values || a.Times.size() != b.Times.size()) return false;
  for (size_t i = 0; i < a.Times.size(); ++i) {
    if (!SameBits(a.Times[i], b.Times[i])) return false;
  }
  return true;
}

}  // namespace

bool ReadBody(const uint8_t* data, size_t size) {
  // Cleared before parsing, so a refused body does not leave the previous call's answer standing.
  tLastRead = false;
  const std::span<const uint8_t> input(data, size);
  try {
    const ProtocolMessage message(input);
    tLastRead = true;
    // Each sample took twelve bytes of the input: nothing read more.
    if (message.Values.size() * 12 > size || message.Values.size() != message.Times.size()) return false;
    std::vector<uint8_t> written;
    message.Serialize(written);
    // Lengths may come in longer encodings than the writer's; never shorter.
    if (written.size() > size || written.size() != message.BodySize()) return false;
    const ProtocolMessage again{std::span<const uint8_t>(written)};
    if (!Same(message, again)) return false;
    std::vector<uint8_t> frame;
    // The framed form has to be exactly three bytes longer than the body.
    if (!Manager::Serialize(message, frame) || frame.size() != written.size() + 3) return false;
    return message.ToString() == message.MonitorName + "." + message.EventName;
  } catch (const Shared::InvalidDataException&) {
    return true;
  }
}

bool LastRead() { return tLastRead; }

std::vector<std::vector<uint8_t>> SeedInputs() {
  // The smallest 32-bit integer is spelled as a subtraction because 2147483648 does not fit in an
  // int.
  const std::vector<ProtocolMessage> messages = {
      ProtocolMessage("client-lag", EventType::TimeSpan, "Logic.LAG", {120}, {1.5}),
      ProtocolMessage("client-times", EventType::TimeSpan, "ping", {40, 42, 39, -1}, {0.1, 0.2, 0.3, 12345.678}),
      ProtocolMessage("", EventType::AnyValue, "", {}, {}),
      ProtocolMessage(std::string(300, 'm'), EventType::AnyValue, "long name", {2147483647, -2147483647 - 1},
                      {0.0, -0.001}),
      ProtocolMessage("\xC3\xA9t\xC3\xA9", EventType::TimeSpan, "Interp.TARGET", {7}, {std::nan("")}),
  };
  std::vector<std::vector<uint8_t>> out;
  for (const ProtocolMessage& message : messages) {
    std::vector<uint8_t> body;
    message.Serialize(body);
    out.push_back(std::move(body));
  }
  return out;
}

}  // namespace RemoteProfiler::Fuzz
