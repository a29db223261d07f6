/*
 * Maps the two transport enums to their enumerators' names. Both functions return views of string
 * literals, which stay valid for the whole program.
 */
#include "net/transport/Abstractions.h"

namespace Transport {

std::string_view ToString(SendResult result) {
  switch (result) {
    case SendResult::Ok: return "Ok";
    case SendResult::MessageToBig: return "MessageToBig";
    case SendResult::InvalidMessage: return "InvalidMessage";
    case SendResult::InvalidAddress: return "InvalidAddress";
    case SendResult::NotConnected: return "NotConnected";
    case SendResult::BufferOverflow: return "BufferOverflow";
    case SendResult::Error: return "Error";
  }
  // Reached only by a value outside the enumerators, such as a cast 7.
  return "Unknown";
}

std::string_view ToString(DisconnectReason reason) {
  switch (reason) {
    case DisconnectReason::ConnectionFailed: return "ConnectionFailed";
    case DisconnectReason::Disconnected: return "Disconnected";
    case DisconnectReason::Forcibly: return "Forcibly";
  }
  return "Unknown";
}

}  // namespace Transport
