/*
 * Plain data carriers for loading progress, battle payloads, failures and latency probes, each
 * writing itself through Serialize. A default-constructed model holds neutral values (zero, an
 * invalid role, no payload, a null description), and the constructors store their arguments
 * without checking them. Ping and Pong work as a pair: Respond turns a received ping into a pong
 * that carries the ping's fields back.
 */
#pragma once

// The models a relay battle's client and relay server exchange.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/protocol/BattleDescription.h"
#include "serializer/binary/IDataStruct.h"

namespace BattleRelayServer::Protocol {

using Shared::Battle::Common::PlayerRole;

// Owns its description through a unique_ptr, so the model cannot be copied. After default
// construction the description is null, and Serialize passes it on as it is.
class PrepareToBattle final : public Serializer::IDataStruct {
 public:
  PrepareToBattle() = default;
  explicit PrepareToBattle(std::unique_ptr<Shared::Protocol::BattleDescription> description)
      : Description(std::move(description)) {}
  // The description as a nested model.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  std::unique_ptr<Shared::Protocol::BattleDescription> Description;
};

// Carries no role; PlayerProgress is the variant that says whose value it is. The value's range is
// not checked.
class Progress final : public Serializer::IDataStruct {
 public:
  Progress() = default;
  explicit Progress(int32_t value) : Value(value) {}
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  int32_t Value = 0;
};

class PlayerProgress final : public Serializer::IDataStruct {
 public:
  PlayerProgress() = default;
  PlayerProgress(PlayerRole role, int32_t value) : Role(role), Value(value) {}
  // The role's byte, then the value.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  // Stays invalid until set; Serialize writes the role without checking it.
  PlayerRole Role = PlayerRole::InvalidRole;
  int32_t Value = 0;
};

// An opaque block of bytes, not interpreted by this class. The optional keeps a missing payload
// apart from an empty one in memory.
class BattleMessage final : public Serializer::IDataStruct {
 public:
  BattleMessage() = default;
  explicit BattleMessage(std::optional<std::vector<uint8_t>> payload) : Payload(std::move(payload)) {}
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  std::optional<std::vector<uint8_t>> Payload;
};

// The same payload as BattleMessage with the player's role written in front of it.
class PlayerBattleMessage final : public Serializer::IDataStruct {
 public:
  PlayerBattleMessage() = default;
  PlayerBattleMessage(PlayerRole role, std::optional<std::vector<uint8_t>> payload)
      : Role(role), Payload(std::move(payload)) {}
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  PlayerRole Role = PlayerRole::InvalidRole;
  std::optional<std::vector<uint8_t>> Payload;
};

class PlayerDisconnected final : public Serializer::IDataStruct {
 public:
  PlayerDisconnected() = default;
  explicit PlayerDisconnected(PlayerRole role) : Role(role) {}
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  PlayerRole Role = PlayerRole::InvalidRole;
};

// The numbers are what BattleFailedMessage puts on the wire, so existing ones must keep their
// meaning and a new reason needs a new number. It also needs a case in ToString, which otherwise
// returns an empty text.
enum class FailBattleReason : uint8_t {
  Unknown = 0,
  ServerError = 1,
  GodDisconnected = 2,
  AllPlayersDisconnected = 3,
  PrepareTimeout = 4,
  BattleTimeout = 5,
  PlayerDisconnectedWhileLoading = 6,
  HandshakeTimeout = 7,
};
std::string_view ToString(FailBattleReason reason);

class BattleFailedMessage final : public Serializer::IDataStruct {
 public:
  BattleFailedMessage() = default;
  explicit BattleFailedMessage(FailBattleReason reason) : mReason(reason) {}
  FailBattleReason Reason() const { return mReason; }
  // One byte.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  FailBattleReason mReason = FailBattleReason::Unknown;
};

// Declared early because Ping::Respond returns a pointer to it before the class is defined.
class Pong;

class Ping final : public Serializer::IDataStruct {
 public:
  Ping() = default;
  // The last four parameters are all int64_t, so swapped times compile without an error; keep to
  // the order of the fields.
  Ping(int64_t playerId, int32_t pingId, int64_t sendTime, int64_t receivedTime, int64_t serverElapsedTime,
       int64_t serverReceivedTime)
      : PlayerId(playerId),
        PingId(pingId),
        SendTime(sendTime),
        ReceivedTime(receivedTime),
        ServerElapsedTime(serverElapsedTime),
        ServerReceivedTime(serverReceivedTime) {}
  // The answer of `playerId` at `now`: the ping's id and times kept, the
  // answer's receive and server times 0.
  std::unique_ptr<Pong> Respond(int64_t playerId, int64_t now) const;
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  int64_t PlayerId = 0;
  // Respond copies it into the pong, which lets the sender match an answer to its ping.
  int32_t PingId = 0;
  int64_t SendTime = 0;
  int64_t ReceivedTime = 0;
  int64_t ServerElapsedTime = 0;
  int64_t ServerReceivedTime = 0;
};

// Fields starting with Ping repeat what the ping carried, and those starting with Pong belong to
// the answer. Respond leaves PongReceiveTime and both Pong server times at 0, so a 0 there can
// mean "not filled in yet".
class Pong final : public Serializer::IDataStruct {
 public:
  Pong() = default;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  std::string ToString() const;

  int64_t PongSenderPlayerId = 0;
  int64_t PingSenderPlayerId = 0;
  int32_t PingId = 0;
  int64_t PingSendTime = 0;
  int64_t PingReceiveTime = 0;
  int64_t PongSendTime = 0;
  int64_t PongReceiveTime = 0;
  int64_t PingServerElapsedTime = 0;
  int64_t PingServerReceivedTime = 0;
  int64_t PongServerElapsedTime = 0;
  int64_t PongServerReceivedTime = 0;
};

}  // namespace BattleRelayServer::Protocol
