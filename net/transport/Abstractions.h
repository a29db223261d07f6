#pragma once

// The parts of the transport contract the delivery layers use on their own:
// send results, the pooled message list and the delivery counter's sink.

#include <cstdint>
#include <string_view>

#include "core/pools/MultiRefCollectable.h"
#include "net/transport/Message.h"

namespace Transport {

enum class SendResult : int32_t {
  Ok = 0,
  MessageToBig = 1,
  InvalidMessage = 2,
  InvalidAddress = 3,
  NotConnected = 4,
  BufferOverflow = 5,
  Error = 6,
};
std::string_view ToString(SendResult result);

namespace Abstractions {

// The 16-bit delivery id of the reliable layers (defined with them).
struct DeliveryId;

// A pooled, counted list of messages (the unacknowledged interfaces).
using IMessages = Shared::IMacroOwner<Message>;

inline namespace Controls {
class IDeliveryControllerSink {
 public:
  virtual ~IDeliveryControllerSink() = default;
  virtual void AttemptToDeliver(bool first) = 0;
};
}  // namespace Controls

}  // namespace Abstractions

}  // namespace Transport
