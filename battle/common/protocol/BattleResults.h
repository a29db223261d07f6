/*
 * Holds what is known about a finished battle and carries it over the wire. A BattleResult owns
 * its player and team entries, and each entry may own a block of statistics from which its frag
 * counts are taken. Setters store values without checking them against each other, so whoever
 * fills a result keeps teams, winner and outcomes consistent. HandlerResponse is separate: it
 * wraps any serializable model together with a success or error code.
 */
#pragma once

// The outcome of a battle as a whole, per player and per team, and the
// answer model of the older message protocol's request handlers.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/BattleStats.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/Team.h"
#include "battle/common/entities/EntityTypes.h"
#include "battle/common/messages/BattleMessages.h"
#include "battle/common/tick/BattleTick.h"
#include "core/time/DateTime.h"
#include "serializer/binary/IDataStruct.h"

namespace Shared::Meta {

using Battle::Common::BattleFinishState;
using Battle::Common::BattleMode;
using Battle::Common::BattlePlayerStats;
using Battle::Common::BattleTeamStats;
using Battle::Common::BattleTypeHelper;
using Battle::Common::MatchMakerBasketType;
using Battle::Common::MissionType;
using Battle::Common::PlayerResultType;
using Battle::Common::Team;
using Battle::Common::TeamResult;

// The underlying type has 16 bits, but BattleResult stores and sends 8. The present values fit;
// one above 255 would lose its high byte.
enum class BattleCompetitionType : uint16_t { Undefined = 0, Simple = 1, League = 2 };

// One player's line in the results. Ids, outcome and finish state are held directly, while the
// name and the kill counts exist only in the optional statistics, so a 0 from those getters can
// also mean that there are none.
class BattlePlayerResult final : public Serializer::IDataStruct {
 public:
  uint8_t TeamId() const { return _teamId; }
  void SetTeamId(uint8_t v) { _teamId = v; }
  int64_t PlayerId() const { return _playerId; }
  void SetPlayerId(int64_t v) { _playerId = v; }
  PlayerResultType ResultType() const { return _battleResultType; }
  void SetResultType(PlayerResultType v) { _battleResultType = v; }
  int16_t HeroDescriptionId() const { return _heroId; }
  void SetHeroDescriptionId(int16_t v) { _heroId = v; }
  int16_t HeroSkinId() const { return _skinId; }
  void SetHeroSkinId(int16_t v) { _skinId = v; }
  int32_t GroupId() const { return _groupId; }
  void SetGroupId(int32_t v) { _groupId = v; }
  // Borrowed pointer, null until statistics are set or read. SetExtraData destroys the previous
  // object, so a pointer obtained earlier must not be used after it.
  BattlePlayerStats* ExtraData() const { return _extraData.get(); }
  void SetExtraData(std::unique_ptr<BattlePlayerStats> v) { _extraData = std::move(v); }
  BattleFinishState FinishState() const { return _finishState; }
  void SetFinishState(BattleFinishState v) { _finishState = v; }

  // From the statistics; empty or 0 without them.
  std::string PlayerName() const;
  // The four counters combine two halves of the statistics, Hero and Creep, with two numbers in
  // each, Frags and Deaths.
  int32_t FragsHero() const;
  int32_t FragsCreep() const;
  int32_t KilledByHero() const;
  int32_t KilledByCreep() const;

  // Team, player, outcome, hero, group, statistics (nested), skin, finish.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  uint8_t _teamId = 0;
  int64_t _playerId = 0;
  PlayerResultType _battleResultType = PlayerResultType::Unknown;
  int16_t _heroId = 0;
  // Declared beside the hero id, but serialized after the statistics; the order of the members is
  // not the order on the wire.
  int16_t _skinId = 0;
  int32_t _groupId = 0;
  std::unique_ptr<BattlePlayerStats> _extraData;
  BattleFinishState _finishState = BattleFinishState::Normal;
};

// One team's line in the results, built like the player's: an id and optional statistics, with
// frag counts that fall back to 0 when the statistics are null.
class BattleTeamResult final : public Serializer::IDataStruct {
 public:
  uint8_t TeamId() const { return _teamId; }
  void SetTeamId(uint8_t v) { _teamId = v; }
  BattleTeamStats* ExtraData() const { return _extraData.get(); }
  void SetExtraData(std::unique_ptr<BattleTeamStats> v) { _extraData = std::move(v); }
  int32_t FragsHero() const;
  int32_t FragsCreeps() const;
  // Team id, then the nested statistics, whose result is the one returned.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  uint8_t _teamId = 0;
  std::unique_ptr<BattleTeamStats> _extraData;
};

// The whole battle's outcome and the owner of all its entries. Both arrays are optional, so a null
// array and an empty one are different states, and an entry pointer may itself be null; check both
// levels before use, as PlayerResultsByID does.
class BattleResult final : public Serializer::IDataStruct {
 public:
  using PlayerResultArray = std::vector<std::unique_ptr<BattlePlayerResult>>;
  using TeamResultArray = std::vector<std::unique_ptr<BattleTeamResult>>;

  int64_t BattleId() const { return _battleId; }
  void SetBattleId(int64_t v) { _battleId = v; }
  Battle::Common::BattleMode GetBattleMode() const { return _battleMode; }
  void SetBattleMode(Battle::Common::BattleMode v) { _battleMode = v; }
  // The cast does not validate: a stored byte of 7 comes back as a value with no enumerator, so a
  // switch over it needs a default branch.
  Meta::BattleCompetitionType GetBattleCompetitionType() const { return Meta::BattleCompetitionType(_battleCompetitionType); }
  // Keeps the low byte.
  void SetBattleCompetitionType(Meta::BattleCompetitionType v) { _battleCompetitionType = uint8_t(uint16_t(v)); }
  BattleFinishState FinishState() const { return _finishState; }
  void SetFinishState(BattleFinishState v) { _finishState = v; }
  const std::optional<std::string>& Host() const { return _host; }
  void SetHost(std::optional<std::string> v) { _host = std::move(v); }
  MatchMakerBasketType BasketType() const { return _basketType; }
  void SetBasketType(MatchMakerBasketType v) { _basketType = v; }
  Team WinnerTeamId() const { return _winnerTeamId; }
  void SetWinnerTeamId(Team v) { _winnerTeamId = v; }
  // Gives access to the member itself, so a caller can create, fill or reset the array in place.
  // It is null at first and needs a value before entries are added.
  std::optional<PlayerResultArray>& PlayerResults() { return _playerResults; }
  const std::optional<PlayerResultArray>& PlayerResults() const { return _playerResults; }
  std::optional<TeamResultArray>& TeamResults() { return _teamResults; }
  const std::optional<TeamResultArray>& TeamResults() const { return _teamResults; }
  // The minimum date-time while the stored seconds are below 1.
  DateTime StartTime() const;
  // UNIX seconds in UTC as a 32-bit number (the minimum date-time gives 0).
  void SetStartTime(DateTime v);
  // In milliseconds, unlike the start time, which is stored in seconds; convert one before adding
  // them.
  int64_t Duration() const { return _durationMs; }
  void SetDuration(int64_t ms) { _durationMs = ms; }
  bool IsFakeBattle() const { return _fake; }
  void SetIsFakeBattle(bool v) { _fake = v; }

  // The results of one player, in their order (the entries stay owned here).
  std::vector<const BattlePlayerResult*> PlayerResultsByID(int64_t playerID) const;

  // Battle id, mode, host, basket, player results, team results, start,
  // duration, winner (its low byte), fake flag, competition type, finish.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  int64_t _battleId = 0;
  Battle::Common::BattleMode _battleMode = Battle::Common::BattleMode::SyncPVP;
  // Kept as a plain byte, so Serialize adds it directly, without an enum helper.
  uint8_t _battleCompetitionType = 0;
  BattleFinishState _finishState = BattleFinishState::Normal;
  // Null until set, which is distinct from an empty host name.
  std::optional<std::string> _host;
  MatchMakerBasketType _basketType = MatchMakerBasketType::Common;
  Team _winnerTeamId = Team::Unknown;
  std::optional<PlayerResultArray> _playerResults;
  std::optional<TeamResultArray> _teamResults;
  // UNIX seconds. The initial 0 doubles as "not set": StartTime turns it into the minimum
  // date-time, so the epoch itself cannot be expressed as a start.
  int64_t _startTime = 0;
  int64_t _durationMs = 0;
  bool _fake = false;
};

// A handler's answer, normally built by Success or Error. It owns its data, whose concrete type is
// known here only as IDataStruct.
class HandlerResponse final : public Serializer::IDataStruct {
 public:
  // The numbers are what travels, so they must stay as they are. Counting starts at 1, which
  // leaves a zero byte matching neither code.
  enum class ResponseCode : uint8_t { Ok = 1, ServerError = 2 };

  // Starts as Ok with null data, which is why Error has to set its code explicitly.
  HandlerResponse() = default;
  static std::unique_ptr<HandlerResponse> Success(std::unique_ptr<Serializer::IDataStruct> data);
  static std::unique_ptr<HandlerResponse> Error();

  ResponseCode Code() const { return code; }
  bool IsOk() const { return code == ResponseCode::Ok; }
  // Borrowed from the response and gone with it. It can be null even when IsOk is true, so test
  // the pointer as well as the code.
  Serializer::IDataStruct* GetData() const { return Data.get(); }

  // The data (polymorphic, null allowed), then the code byte.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  ResponseCode code = ResponseCode::Ok;
  std::unique_ptr<Serializer::IDataStruct> Data;
};

}  // namespace Shared::Meta
