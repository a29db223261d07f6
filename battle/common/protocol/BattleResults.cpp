/*
 * Computes the derived values of the battle results and defines their binary layout. Frag and
 * death counts are read from the nested statistics on demand, and the start time is converted
 * between stored seconds and a date-time. Each Serialize both reads and writes, so its call order
 * is the format; its result covers the nested models, not the plain fields.
 */
#include "battle/common/protocol/BattleResults.h"

#include "core/time/UnixTime.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/EnumTypesExtensions.h"

namespace Shared::Meta {

using Serializer::IBinarySerializer;

using Serializer::Extensions::EnumTypesExtensions;

// Statistics whose Name is null give an empty string too.
std::string BattlePlayerResult::PlayerName() const {
  return _extraData ? _extraData->Name.value_or(std::string()) : std::string();
}
int32_t BattlePlayerResult::FragsHero() const { return _extraData ? _extraData->Hero.Frags : 0; }
int32_t BattlePlayerResult::FragsCreep() const { return _extraData ? _extraData->Creep.Frags : 0; }
// Deaths in the Hero counters are the times this player was killed by heroes; the Creep counters
// work the same way.
int32_t BattlePlayerResult::KilledByHero() const { return _extraData ? _extraData->Hero.Deaths : 0; }
int32_t BattlePlayerResult::KilledByCreep() const { return _extraData ? _extraData->Creep.Deaths : 0; }

bool BattlePlayerResult::Serialize(IBinarySerializer& dst) {
  dst.Add(_teamId);
  dst.Add(_playerId);
  EnumTypesExtensions::AddEnumByte(dst, _battleResultType);
  dst.Add(_heroId);
  dst.Add(_groupId);
  // The skin follows the statistics instead of standing beside the hero id; moving it would change
  // the format.
  const bool ok = dst.Add(_extraData);
  dst.Add(_skinId);
  EnumTypesExtensions::AddEnumByte(dst, _finishState);
  return ok;
}

int32_t BattleTeamResult::FragsHero() const { return _extraData ? _extraData->Hero.Frags : 0; }
int32_t BattleTeamResult::FragsCreeps() const { return _extraData ? _extraData->Creep.Frags : 0; }

bool BattleTeamResult::Serialize(IBinarySerializer& dst) {
  dst.Add(_teamId);
  return dst.Add(_extraData);
}

DateTime BattleResult::StartTime() const {
  // Zero, the value of an unset start, and negative seconds both end here.
  if (_startTime < 1) return DateTime::MinValue();
  // Seconds from the wire may lie past the calendar: they end at its last day.
  constexpr int64_t room = (DateTime::MaxTicks - DateTime::UnixEpochTicks) / SystemTimeSpan::TicksPerSecond;
  // Checked before the multiplication, which could otherwise overflow 64 bits. The division that
  // gives room rounds down, so a start equal to room still fits the calendar.
  if (_startTime > room) return DateTime(DateTime::MaxTicks, DateTimeKind::Utc);
  // A stored 60 gives the epoch plus 60 * TicksPerSecond ticks, one minute past it.
  return UnixTime::BEGIN_EPOCH.AddTicks(_startTime * SystemTimeSpan::TicksPerSecond);
}

void BattleResult::SetStartTime(DateTime v) { _startTime = UnixTime::DateTimeToUnixTime(v); }

// A null array and an unknown id both give an empty vector; null entries are skipped. The pointers
// are valid only while the entries stay in this result.
std::vector<const BattlePlayerResult*> BattleResult::PlayerResultsByID(int64_t playerID) const {
  std::vector<const BattlePlayerResult*> found;
  if (!_playerResults) return found;
  for (const std::unique_ptr<BattlePlayerResult>& result : *_playerResults) {
    if (result && result->PlayerId() == playerID) found.push_back(result.get());
  }
  return found;
}

bool BattleResult::Serialize(IBinarySerializer& dst) {
  dst.Add(_battleId);
  EnumTypesExtensions::AddEnumByte(dst, _battleMode);
  dst.Add(_host);
  // The basket goes through the int helper here, while BattleDescription sends only its low byte;
  // the two layouts are not interchangeable.
  EnumTypesExtensions::AddEnumInt(dst, _basketType);
  const bool players = dst.Add(_playerResults);
  const bool teams = dst.Add(_teamResults);
  dst.Add(_startTime);
  dst.Add(_durationMs);
  // Only the team's low byte travels: Unknown (-1) comes back as 255.
  EnumTypesExtensions::AddEnumNarrowed<uint8_t>(dst, _winnerTeamId);
  dst.Add(_fake);
  dst.Add(_battleCompetitionType);
  EnumTypesExtensions::AddEnumByte(dst, _finishState);
  return players && teams;
}

// Takes ownership of the data; null is accepted and still gives an Ok answer.
std::unique_ptr<HandlerResponse> HandlerResponse::Success(std::unique_ptr<Serializer::IDataStruct> data) {
  auto response = std::make_unique<HandlerResponse>();
  response->code = ResponseCode::Ok;
  response->Data = std::move(data);
  return response;
}

// Data stays null, so the code is all that the answer carries.
std::unique_ptr<HandlerResponse> HandlerResponse::Error() {
  auto response = std::make_unique<HandlerResponse>();
  response->code = ResponseCode::ServerError;
  return response;
}

bool HandlerResponse::Serialize(IBinarySerializer& dst) {
  // The data comes before the code, so a reader has to get through it before it learns whether the
  // request succeeded.
  const bool ok = dst.Add(Data);
  EnumTypesExtensions::AddEnumByte(dst, code);
  return ok;
}

}  // namespace Shared::Meta
