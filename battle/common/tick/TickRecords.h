#pragma once

// A tick's input as it travels between the parts of a battle: the block of
// commands one client sends for one of its ticks, the blocks one client
// sent that the trusted world collects in one tick, the connect records,
// and the records of a replay stream (trusted ticks, client calls, PvE
// script state).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/commands/Commands.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "core/ids/ID.h"
#include "core/time/DateTime.h"
#include "core/time/Time.h"
#include "serializer/binary/IDataStruct.h"
#include "serializer/binary/ModelRef.h"

namespace Serializer::Extensions::Pool {
class DataWriterWithPool;
}

namespace Shared::Battle {

// The commands of one client tick, in the order they were issued; an entry
// may be empty. The block owns its commands.
class UntrustedLogicTickData final : public Serializer::IDataStruct {
 public:
  using CommandRef = Serializer::ModelRef<Common::Commands::CommandData>;

  UntrustedLogicTickData() = default;
  void Init(ID<Common::LogicTick> tickId, DeltaTime tickLength, std::vector<CommandRef> commands);
  void Reset();

  ID<Common::LogicTick> TickId() const { return mTickId; }
  DeltaTime Length() const { return mLength; }
  std::vector<CommandRef>& Commands() { return mCommands; }
  const std::vector<CommandRef>& Commands() const { return mCommands; }
  DateTime CreationTime() const { return mCreationTime; }
  void SetCreationTime(DateTime time) { mCreationTime = time; }
  DateTime OpponentCreationTime() const { return mOpponentCreationTime; }
  void SetOpponentCreationTime(DateTime time) { mOpponentCreationTime = time; }

  // Version, tick id, length, the commands as models, then both stamps as
  // 64-bit binary date-times.
  bool Serialize(Serializer::IBinarySerializer& saver) override;

 private:
  uint8_t mProtocolVersion = 0;
  ID<Common::LogicTick> mTickId = ID<Common::LogicTick>::Invalid;
  DeltaTime mLength;
  std::vector<CommandRef> mCommands;
  DateTime mCreationTime;
  DateTime mOpponentCreationTime;
};

}  // namespace Shared::Battle

namespace Shared::Battle::Common {

class ILogWriter;

// One client's blocks collected in one tick, in arrival order.
struct ClientInfo {
  PlayerRole Role = PlayerRole::InvalidRole;
  std::vector<std::unique_ptr<UntrustedLogicTickData>> ticksData;

  ClientInfo() = default;
  ClientInfo(PlayerRole role, std::vector<std::unique_ptr<UntrustedLogicTickData>> commands)
      : Role(role), ticksData(std::move(commands)) {}
  // The role's byte, then the blocks as a list of models.
  bool Serialize(Serializer::IBinarySerializer& dst);
};

// A client joined (false) or left (true).
struct ConnectInfo {
  PlayerRole role = PlayerRole::InvalidRole;
  bool isDisconnect = false;
  ConnectInfo() = default;
  ConnectInfo(PlayerRole r, bool disconnect) : role(r), isDisconnect(disconnect) {}
  bool Serialize(Serializer::IBinarySerializer& dst);
  bool operator==(const ConnectInfo&) const = default;
};

// The kind byte in front of every record of a replay.
struct ReplayRecordKind {
  static constexpr uint8_t ClientRecord = 1;
  static constexpr uint8_t TrustedTick = 2;
  static constexpr uint8_t PveRecord = 4;
};

// One client-side call, as a start and an end record.
struct TickInfoUntrusted {
  enum class Action : uint8_t {
    VisualTick = 0, LogicTick = 1, SendCheat = 2, CtrlSelectActiveHero = 3, CtrlTryUpgradeActiveAbility = 4,
    CtrlPushCheat = 5, CtrlPushPing = 6, CtrlPushChatMessage = 7, CtrlPushSurrender = 8,
    CtrlTryActivateBattleItem = 9, CtrlTrySaleBattleItem = 10, CtrlPreorderBattleItem = 11, InputMove = 12,
    InputAbilityAction = 13, InputAttackAction = 14, InputSetStrongTarget = 15, InputSetUserInputHandlerConfig = 16,
    InputEnableAutoattack = 17, InputChangeAbilityWeightPriority = 18, InputEnableAutomoving = 19,
    InputAfkStateChange = 20, InputAvoidCollisions = 21, InputControlledByAI = 22, ListenerUpdateInputHandler = 23,
    TransportEnumerateTicks = 24, TransportSendCommands = 25, DateTimeNow = 26, DateTimeUtcNow = 27,
  };

  Action Act = Action::VisualTick;
  bool IsStart = false;
  std::vector<uint8_t> Data;
  std::optional<std::vector<uint8_t>> CheckData;

  TickInfoUntrusted() = default;
  // One record after its kind byte.
  explicit TickInfoUntrusted(Serializer::IBinarySerializer& reader);

  bool IsCallback() const { return uint8_t(Act) > 22; }

  // One complete record, kind byte included, in one Write; never throws (a
  // failure is reported with wtf and the record is skipped).
  static void WriteTo(Action act, bool isStart, Serializer::IDataStruct* data, ILogWriter& replayWriter,
                      const std::function<void(Serializer::IBinarySerializer&)>& stateWriter);

  // The payload, read from Data.
  template <class T>
  T ReadData() const {
    T value{};
    ReadInto([&value](Serializer::IBinarySerializer& reader) { value.Serialize(reader); });
    return value;
  }
  // Writes `value` against Data; every differing byte is logged.
  template <class T>
  void VerifyData(T& value) const {
    VerifyWith([&value](Serializer::IBinarySerializer& writer) { value.Serialize(writer); });
  }

 private:
  void ReadInto(const std::function<void(Serializer::IBinarySerializer&)>& read) const;
  void VerifyWith(const std::function<void(Serializer::IBinarySerializer&)>& write) const;
};

// The PvE scenario extension's record.
struct PVETickInfo {
  bool stopTheWorld = false;
  std::vector<std::string> closeDialogs;
  std::vector<std::string> stopHighlits;
  std::vector<std::string> closeInfos;

  PVETickInfo() = default;
  explicit PVETickInfo(Serializer::IBinarySerializer& reader);
  // The kind byte 4, then the fields, in one Write; the lists are emptied.
  void WriteTo(ILogWriter& replayWriter);
};

// A trusted tick record as read back.
struct TickInfo {
  Time time;
  int32_t nextRnd = 0;
  TimeSpan span;
  std::vector<ConnectInfo> connects;
  std::vector<ClientInfo> clientInfos;
  std::optional<std::vector<uint8_t>> stateData;
  std::optional<std::vector<uint8_t>> fixerData;

  TickInfo() = default;
  // After the kind byte; the counts are checked against what is left.
  TickInfo(bool fullState, Serializer::IBinarySerializer& reader);
  // The record, kind byte included, into `record`; the snapshot streams are
  // written (as byte arrays) only in full-state mode, absent ones as empty.
  static void WriteTo(Serializer::IBinarySerializer& record, bool fullState, const uint8_t* stateData,
                      int32_t stateSize, const uint8_t* fixerData, int32_t fixerSize, int32_t nextRnd, TimeSpan span,
                      std::vector<ConnectInfo>& connects, std::vector<ClientInfo>& clientInfos);
  // The record as the replay transport writes it, kind byte included.
  static std::vector<uint8_t> Write(bool fullState, const std::vector<uint8_t>* stateData,
                                    const std::vector<uint8_t>* fixerData, int32_t nextRnd, TimeSpan span,
                                    std::vector<ConnectInfo>& connects, std::vector<ClientInfo>& clientInfos);
};

// Simple payloads of the client records.
struct DeltaTimeData final : Serializer::IDataStruct {
  DeltaTime Value;
  DeltaTimeData() = default;
  explicit DeltaTimeData(DeltaTime value) : Value(value) {}
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};
struct StringData final : Serializer::IDataStruct {
  std::string Value;
  StringData() = default;
  explicit StringData(std::string value) : Value(std::move(value)) {}
  bool Serialize(Serializer::IBinarySerializer& dst) override {
    dst.Add(Value);
    return true;
  }
};

}  // namespace Shared::Battle::Common
