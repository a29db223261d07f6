/*
 * Writes the fields of the relay battle models to a binary serializer, builds the answer to a ping
 * and turns failure reasons and pongs into text. Each Serialize fixes the order of its model's
 * fields, with no names or tags added here, so reordering two Add calls changes the format for
 * both ends.
 */
#include "net/protocol/RelayModels.h"

#include "core/diag/PositionalFormat.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/EnumTypesExtensions.h"

namespace BattleRelayServer::Protocol {

using Serializer::IBinarySerializer;

// Hands back the serializer's own result, unlike the other models here, which return true whatever
// Add does.
bool PrepareToBattle::Serialize(IBinarySerializer& dst) { return dst.Add(Description); }

bool Progress::Serialize(IBinarySerializer& dst) {
  dst.Add(Value);
  return true;
}

bool PlayerProgress::Serialize(IBinarySerializer& dst) {
  Role.Serialize(dst);
  dst.Add(Value);
  return true;
}

bool BattleMessage::Serialize(IBinarySerializer& dst) {
  dst.Add(Payload);
  return true;
}

bool PlayerBattleMessage::Serialize(IBinarySerializer& dst) {
  Role.Serialize(dst);
  dst.Add(Payload);
  return true;
}

bool PlayerDisconnected::Serialize(IBinarySerializer& dst) {
  Role.Serialize(dst);
  return true;
}

// The switch has no default, so a compiler can warn about a new reason left out. A value outside
// the list, such as 8, falls through to the empty text.
std::string_view ToString(FailBattleReason reason) {
  switch (reason) {
    case FailBattleReason::Unknown: return "Unknown";
    case FailBattleReason::ServerError: return "ServerError";
    case FailBattleReason::GodDisconnected: return "GodDisconnected";
    case FailBattleReason::AllPlayersDisconnected: return "AllPlayersDisconnected";
    case FailBattleReason::PrepareTimeout: return "PrepareTimeout";
    case FailBattleReason::BattleTimeout: return "BattleTimeout";
    case FailBattleReason::PlayerDisconnectedWhileLoading: return "PlayerDisconnectedWhileLoading";
    case FailBattleReason::HandshakeTimeout: return "HandshakeTimeout";
  }
  return "";
}

bool BattleFailedMessage::Serialize(IBinarySerializer& dst) {
  Serializer::Extensions::EnumTypesExtensions::AddEnumByte(dst, mReason);
  return true;
}

// Copies the ping's fields into the Ping-prefixed ones and fills in the sender and send time. For
// a ping with PlayerId 5, PingId 3 and SendTime 100, Respond(9, 140) gives PongSenderPlayerId 9,
// PingSenderPlayerId 5, PingId 3, PingSendTime 100 and PongSendTime 140.
std::unique_ptr<Pong> Ping::Respond(int64_t playerId, int64_t now) const {
  auto pong = std::make_unique<Pong>();
  pong->PongSenderPlayerId = playerId;
  pong->PingSenderPlayerId = PlayerId;
  pong->PingId = PingId;
  pong->PingSendTime = SendTime;
  pong->PingReceiveTime = ReceivedTime;
  pong->PingServerElapsedTime = ServerElapsedTime;
  pong->PingServerReceivedTime = ServerReceivedTime;
  pong->PongSendTime = now;
  return pong;
}

bool Ping::Serialize(IBinarySerializer& dst) {
  dst.Add(PlayerId);
  dst.Add(PingId);
  dst.Add(SendTime);
  dst.Add(ReceivedTime);
  dst.Add(ServerElapsedTime);
  dst.Add(ServerReceivedTime);
  return true;
}

bool Pong::Serialize(IBinarySerializer& dst) {
  dst.Add(PongSenderPlayerId);
  dst.Add(PingSenderPlayerId);
  dst.Add(PingId);
  dst.Add(PingSendTime);
  dst.Add(PingReceiveTime);
  dst.Add(PongSendTime);
  // The pong's own send and receive times come before the server times of either side, so the
  // fields are not grouped by ping and pong.
  dst.Add(PongReceiveTime);
  dst.Add(PingServerElapsedTime);
  dst.Add(PingServerReceivedTime);
  dst.Add(PongServerElapsedTime);
  dst.Add(PongServerReceivedTime);
  return true;
}

// Prints the eight times only; the two player ids and PingId are left out.
std::string Pong::ToString() const {
  return Shared::FormatWith(
      "PingSendTime: {0}, PingReceiveTime: {1}, PongSendTime: {2}, PongReceiveTime: {3}, PingServerElapsedTime: {4}, "
      "PingServerReceivedTime: {5}, PongServerElapsedTime: {6}, PongServerReceivedTime: {7}",
      PingSendTime, PingReceiveTime, PongSendTime, PongReceiveTime, PingServerElapsedTime, PingServerReceivedTime,
      PongServerElapsedTime, PongServerReceivedTime);
}

}  // namespace BattleRelayServer::Protocol
