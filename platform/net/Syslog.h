#pragma once

// The syslog client: messages in the BSD syslog form of RFC 3164, one UDP
// datagram each.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/net/Sockets.h"

namespace Platform::Net {

// The facilities and severities of RFC 3164, with their numbers.
enum class SyslogFacility : int32_t { User = 1, Local0 = 16, Local7 = 23 };
enum class SyslogSeverity : int32_t {
  Emergency = 0,
  Alert = 1,
  Critical = 2,
  Error = 3,
  Warning = 4,
  Notice = 5,
  Informational = 6,
  Debug = 7
};

// One message. The time is the sender's local time of day and date; its
// offset from UTC is carried for readers that want it (the RFC 3164
// timestamp itself has none).
struct SyslogMessage {
  int32_t Facility = int32_t(SyslogFacility::Local0);
  int32_t Severity = int32_t(SyslogSeverity::Informational);
  int32_t Year = 1970, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
  int32_t UtcOffsetMinutes = 0;
  std::string HostName;
  std::string AppName;
  std::string Text;
};

// "<PRI>Mmm dd hh:mm:ss HOSTNAME APPNAME: TEXT", PRI = facility * 8 +
// severity (both clamped to their ranges). Blanks in the host name become
// "-", an empty one is "-"; the application name keeps letters, digits,
// "-", "_" and "." and is cut to 32 characters (the RFC's tag).
class Rfc3164Serializer {
 public:
  std::string Serialize(const SyslogMessage& message) const;
};

// Sends serialized messages to one syslog server over UDP.
class SyslogUdpSender {
 public:
  // Resolves host (a dotted address or a name) and opens the socket; throws
  // SocketException.
  SyslogUdpSender(std::string_view host, int32_t port);
  // One datagram; throws SocketException.
  void Send(const SyslogMessage& message, const Rfc3164Serializer& serializer);
  void Send(std::string_view datagram);
  void Dispose();

 private:
  std::unique_ptr<UdpSocket> mSocket;
};

}  // namespace Platform::Net
