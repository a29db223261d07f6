#pragma once

// The small shared models around a battle and a meta connection: the tick
// data the trusted logic hands to the client side, the typed wrapper of
// battle-server messages, loading progress, server notices, the cheat
// command and the raw two-part frame.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/messages/MessageBases.h"
#include "core/bytes/ByteArraySegment.h"
#include "core/ids/ID.h"
#include "core/time/DateTime.h"
#include "core/time/Time.h"
#include "serializer/binary/IDataStruct.h"
#include "serializer/binary/ModelRef.h"

namespace Shared::Protocol {

using Battle::Common::ILogicMessage;
using Battle::Common::LogicMessage;
using Battle::Common::PlayerRole;

class TrustedLogicTickData final : public Serializer::IDataStruct {
 public:
  // Client messages once the client wrappers are registered, so any model.
  using Messages = std::vector<Serializer::ModelRef<Serializer::IDataStruct>>;

  TrustedLogicTickData() = default;
  TrustedLogicTickData(ID<Battle::Common::LogicTick> tickId, Time serverTime, Time gameTime, Messages messages)
      : mTickId(tickId), mServerTime(serverTime), mGameTime(gameTime), mMessages(std::move(messages)) {}

  ID<Battle::Common::LogicTick> TickId() const { return mTickId; }
  Time ServerTime() const { return mServerTime; }
  Time GameTime() const { return mGameTime; }
  Messages& GetMessages() { return mMessages; }
  const Messages& GetMessages() const { return mMessages; }
  // When the sender serialized it; the minimum date-time for a tick handed
  // over in memory.
  DateTime SerializingTime() const { return mSerializingTime; }
  DateTime ReceiveTime() const { return mReceiveTime; }
  void SetReceiveTime(DateTime time) { mReceiveTime = time; }
  uint8_t ProtocolVersion() const { return mProtocolVersion; }

  // Version, tick id, server and game time (milliseconds), the messages as
  // polymorphic models, then the serialization instant: writing stamps the
  // current UTC time, reading takes the sender's.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  uint8_t mProtocolVersion = 0;
  ID<Battle::Common::LogicTick> mTickId = ID<Battle::Common::LogicTick>::Invalid;
  Time mServerTime;
  Time mGameTime;
  Messages mMessages;
  DateTime mSerializingTime;
  DateTime mReceiveTime;
};

enum class MessageType : uint8_t {
  Error = 0,
  PrepareForBattle = 1,
  InformServerAboutClientPreparingProgress = 2,
  InformClientAboutClientPreparingProgress = 3,
  ReadyForBattle = 4,
  ClientLogicData = 6,
  ServerLogicData = 7,
  StartBattle = 9,
  FinishBattle = 10,
  FinishBattleReceived = 11,
};

class MessageWrapper final : public Serializer::IDataStruct {
 public:
  MessageWrapper() = default;
  MessageWrapper(MessageType type, std::unique_ptr<Serializer::IDataStruct> data)
      : mType(type), mData(std::move(data)) {}
  MessageType Type() const { return mType; }
  Serializer::IDataStruct* Data() const { return mData.get(); }
  // The type byte, then the data as a polymorphic model (null allowed).
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  MessageType mType = MessageType::Error;
  std::unique_ptr<Serializer::IDataStruct> mData;
};

class BattleLoadingProgress final : public Serializer::IDataStruct {
 public:
  BattleLoadingProgress() = default;
  // Keeps the low byte.
  BattleLoadingProgress(PlayerRole role, int32_t progress) : mRole(role), mProgress(uint8_t(progress)) {}
  BattleLoadingProgress(PlayerRole role, uint8_t progress) : mRole(role), mProgress(progress) {}
  PlayerRole Role() const { return mRole; }
  int32_t Progress() const { return mProgress; }
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  PlayerRole mRole = PlayerRole::InvalidRole;
  uint8_t mProgress = 0;
};

class BattleOverallLoadingProgress final : public Serializer::IDataStruct {
 public:
  class BattleProgressPair final : public Serializer::IDataStruct {
   public:
    bool Serialize(Serializer::IBinarySerializer& dst) override;
    PlayerRole Role = PlayerRole::InvalidRole;
    uint8_t Progress = 0;
  };
  using Pairs = std::vector<std::unique_ptr<BattleProgressPair>>;

  BattleOverallLoadingProgress() = default;
  explicit BattleOverallLoadingProgress(std::optional<Pairs> progressPairs) : ProgressPairs(std::move(progressPairs)) {}
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  std::optional<Pairs> ProgressPairs;
};

enum class SystemMessageType : uint8_t {
  ChangeOnlineStatus = 0,
  Ban = 1,
  Unban = 2,
  Admin = 3,
  GracefulShutdown = 4,
  DisconnectAll = 5,
  ReloadBots = 6,
  MatcheMakerKeepAliveTimeout = 7,
  OperatorMessageUpdate = 8,
  max = 9,
};

class SystemMessage final : public Serializer::IDataStruct {
 public:
  SystemMessage() = default;
  SystemMessage(int64_t from, SystemMessageType kind, std::unique_ptr<Serializer::IDataStruct> payload)
      : sender(from), type(kind), data(std::move(payload)) {}
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  int64_t sender = 0;
  SystemMessageType type = SystemMessageType::ChangeOnlineStatus;
  std::unique_ptr<Serializer::IDataStruct> data;
};

enum class CloseConnectionReason : uint8_t {
  Unknown = 0,
  PlayerBanned = 1,
  ConnectedFromOtherPlace = 2,
  KickClient = 3,
  InactiveTimeout = 4,
  ServerShutdown = 5,
  UnspecifiedError = 6,
  ConnectionTimeout = 7,
};

class CloseConnection final : public Serializer::IDataStruct {
 public:
  static std::unique_ptr<CloseConnection> create(CloseConnectionReason reason, std::optional<std::string> desc);
  CloseConnectionReason reason() const { return _reason; }
  void set_reason(CloseConnectionReason value) { _reason = value; }
  // The reason byte, then the description.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  std::optional<std::string> desc;

 private:
  CloseConnectionReason _reason = CloseConnectionReason::Unknown;
};

class CheatData final : public Serializer::IDataStruct {
 public:
  static constexpr int32_t MAX_LENGTH = 64;

  CheatData() = default;
  explicit CheatData(std::optional<std::string> text) : command(std::move(text)) {}
  // A command whose text without leading and trailing white space has 1 to
  // MAX_LENGTH characters.
  bool validate() const;
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  std::optional<std::string> command;
};

// One raw frame: the type byte, then the payload; the carrier gives its
// length.
class ClientServerMessage {
 public:
  enum class Type : uint8_t { Unknown = 0, DelayDisconnect = 1, DataMessage = 2 };

  // The frame is the type byte followed by the payload (none for a null one).
  static ClientServerMessage create(Type type, std::optional<std::vector<uint8_t>> payload);
  static ClientServerMessage CreateDelayDisconnect(std::optional<std::vector<uint8_t>> payload) {
    return create(Type::DelayDisconnect, std::move(payload));
  }
  static ClientServerMessage CreateDataMessage(std::optional<std::vector<uint8_t>> payload) {
    return create(Type::DataMessage, std::move(payload));
  }
  static ClientServerMessage FromBytes(const ByteArraySegment& dataBytes);

  Type MessageType() const { return mType; }
  const std::optional<std::vector<uint8_t>>& Payload() const { return mPayload; }
  const std::optional<std::vector<uint8_t>>& SerializedData() const { return mData; }

 private:
  Type mType = Type::Unknown;
  std::optional<std::vector<uint8_t>> mPayload;
  std::optional<std::vector<uint8_t>> mData;
};

}  // namespace Shared::Protocol
