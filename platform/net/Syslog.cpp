/*
 * Turns a message into one line of RFC 3164 text and sends it as a single UDP datagram. The
 * serializer keeps no state and rejects nothing: numbers are clamped, unfit characters in the
 * names are replaced or dropped, and the text passes through unchanged. The sender gives its
 * socket a default peer once, at construction, so later sends need only the bytes, until Dispose
 * releases the socket.
 */
#include "platform/net/Syslog.h"

#include <algorithm>
#include <cstdio>

namespace Platform::Net {

namespace {

constexpr const char* MONTHS[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool TagChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.';
}

}  // namespace

std::string Rfc3164Serializer::Serialize(const SyslogMessage& message) const {
  const int32_t facility = std::clamp(message.Facility, 0, 23);
  const int32_t severity = std::clamp(message.Severity, 0, 7);
  const int32_t month = std::clamp(message.Month, 1, 12);
  char head[64];
  // Facility 16 and severity 6 give 16 * 8 + 6 = 134, so 5 January, 07:03:09 becomes "<134>Jan  5
  // 07:03:09 "; %2d pads the day with a blank.
  const int n = std::snprintf(head, sizeof(head), "<%d>%s %2d %02d:%02d:%02d ", facility * 8 + severity,
                              MONTHS[month - 1], std::clamp(message.Day, 1, 31), std::clamp(message.Hour, 0, 23),
                              std::clamp(message.Minute, 0, 59), std::clamp(message.Second, 0, 60));
  std::string out(head, n > 0 ? size_t(n) : 0);
  if (message.HostName.empty()) {
    out += '-';
  } else {
    for (char c : message.HostName) out += (c == ' ' || c == '\t' || c == '\r' || c == '\n') ? '-' : c;
  }
  out += ' ';
  size_t tag = 0;
  for (char c : message.AppName) {
    // Counts kept characters only, so dropped ones don't use up the limit.
    if (tag == 32) break;
    if (!TagChar(c)) continue;
    out += c;
    ++tag;
  }
  out += ": ";
  out += message.Text;
  return out;
}

SyslogUdpSender::SyslogUdpSender(std::string_view host, int32_t port) : mSocket(std::make_unique<UdpSocket>()) {
  mSocket->Connect(host, port);
}

void SyslogUdpSender::Send(const SyslogMessage& message, const Rfc3164Serializer& serializer) {
  Send(serializer.Serialize(message));
}

void SyslogUdpSender::Send(std::string_view datagram) {
  if (!mSocket) throw SocketException("send on a disposed syslog sender", 0);
  mSocket->Send(datagram.data(), datagram.size());
}

void SyslogUdpSender::Dispose() { mSocket.reset(); }

}  // namespace Platform::Net
