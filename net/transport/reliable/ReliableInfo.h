#pragma once

// Constants of the reliable layer.

#include <cstdint>
#include <string_view>

namespace Transport::Protocols::Reliable {

struct ReliableInfo {
  static constexpr std::string_view TransportName = "reliable";
  // Tick periods in milliseconds.
  static constexpr int32_t LogicServerQuantLength = 10;
  static constexpr int32_t LogicClientQuantLength = 50;
  // Chunks a delivery dispatcher holds at most.
  static constexpr int32_t TransportMessageQueueCapacity = 5000;
  // Tags of the handshake request and reply (their UTF-8 bytes).
  static constexpr std::string_view AckPrefix = "AckRawReliable";
  static constexpr std::string_view AckOKResponse = "AckRawReliable-OK";
};

}  // namespace Transport::Protocols::Reliable
