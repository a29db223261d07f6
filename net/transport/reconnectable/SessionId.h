#pragma once

// The reconnectable layer's session id, its wire block and the layer's
// acknowledgement data.
//
// Session block: L (the block's length, this byte included), then the index
// and the generation as Int32 elements (0x40, 0x41, 0x42 for -1, 0, 1; else
// 0x4D, 0x4E or 0x4F followed by 1, 2 or 4 little-endian bytes).
//
// Acknowledgement request: "ReconnectableAck", the session block of the
// client's current id, the user's acknowledgement data. Response:
// "ReconnectableAck-OK", the block of the session's id, the user's response.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes/ByteArraySegment.h"
#include "core/time/Time.h"

namespace Transport::Reconnectable {

struct ReconnectableInfo {
  static constexpr std::string_view TransportName = "reconnectable";
  static constexpr int32_t ServerConnectionsLimit = 20000;
  // Least time between two connection attempts of a client, milliseconds.
  static constexpr int32_t ReconnectionPeriodMs = 2000;
  static Shared::DeltaTime ReconnectionPeriod() { return Shared::DeltaTime::FromMiliseconds(ReconnectionPeriodMs); }
  static constexpr std::string_view AckRequest = "ReconnectableAck";
  static constexpr std::string_view AckOKResponse = "ReconnectableAck-OK";
};

struct SessionId {
  int32_t mId = -1;
  int32_t mGeneration = 0;

  constexpr SessionId() = default;
  constexpr SessionId(int32_t id, int32_t generation) : mId(id), mGeneration(generation) {}

  static constexpr SessionId Invalid() { return SessionId(-1, 0); }
  constexpr bool IsValid() const { return mId >= 0; }
  constexpr int32_t Id() const { return mId; }
  constexpr int32_t Generation() const { return mGeneration; }
  constexpr bool operator==(const SessionId&) const = default;
  // "[index.generation]".
  std::string ToString() const;

  // Appends the session block.
  void Serialize(std::vector<uint8_t>& dst) const;
  std::vector<uint8_t> Serialize() const;
  // The id read from a block (its first byte is the length, not checked);
  // Invalid and false when the data is empty or either element is missing
  // or not an Int32.
  static bool TryDeserialize(SessionId& sessionId, const Shared::ByteArraySegment& data);
};

class ReconnectableAck {
 public:
  enum class ResponseResult : int32_t { Ok = 0, WrongTag = 1, IncorrectSessionId = 2 };

  static std::vector<uint8_t> BuildRequest(const SessionId& id, const std::optional<std::vector<uint8_t>>& userData);
  static std::vector<uint8_t> BuildResponse(const SessionId& id,
                                            const std::optional<std::vector<uint8_t>>& userResponse);

  // The server's reading of a request: false when the tag is missing, fewer
  // than 2 bytes follow it, fewer bytes remain than the block's length or
  // the block does not read. `userData` views the bytes after the block.
  static bool ParseRequest(const Shared::ByteArraySegment& ackData, SessionId& id, Shared::ByteArraySegment& userData);
  // The client's reading of a response. IncorrectSessionId also covers a
  // block whose index is below 0.
  static ResponseResult ParseResponse(const Shared::ByteArraySegment& ackResponse, SessionId& id,
                                      Shared::ByteArraySegment& userResponse);

 private:
  // The bytes after `tag` and the session block; false as ParseRequest.
  static bool SplitBlock(const Shared::ByteArraySegment& data, std::string_view tag, bool& tagFound, SessionId& id,
                         Shared::ByteArraySegment& rest);
};

}  // namespace Transport::Reconnectable

template <>
struct std::hash<Transport::Reconnectable::SessionId> {
  size_t operator()(const Transport::Reconnectable::SessionId& id) const noexcept {
    return static_cast<size_t>(static_cast<uint32_t>(id.mId) * 31u + static_cast<uint32_t>(id.mGeneration));
  }
};
