/*
 * Implements comparison, lookup and serialization for the data of a battle being joined.
 * JoinBattleMatchData pairs the static teams, made of groups of participants, with a state that
 * carries the deadlines and one team's choices. Change checks run from DynamicDataEquals down
 * through the nested ContentEquals methods and leave the static teams out. Lookups walk teams,
 * then groups, then participants, and return pointers into the model, or null when nothing
 * matches. The order of the Add calls in each Serialize is the wire order, so moving one changes
 * the format.
 */
#include "net/models/JoinBattleState.h"

#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/EnumTypesExtensions.h"

namespace Shared::Protocol {

using Serializer::IBinarySerializer;

namespace {

// Missing and empty are different values here: an absent array does not equal a present one with
// no elements. Both presence checks must precede the dereference, which is undefined on an empty
// optional.
template <class T>
bool ArraysEqual(const std::optional<std::vector<T>>& a, const std::optional<std::vector<T>>& b) {
  if (!a && !b) return true;
  if (!a || !b) return false;
  return *a == *b;
}

// Returns the first match in list order, so a duplicate id further on is never reached. Null
// entries are skipped and a missing array gives null. The array keeps ownership, so the pointer
// lasts only as long as its entry.
template <class T, class F>
const T* FirstOf(const ModelArray<T>& items, F&& match) {
  if (!items) return nullptr;
  for (const std::unique_ptr<T>& item : *items) {
    if (item && match(*item)) return item.get();
  }
  return nullptr;
}

// A missing part on the left equals only a missing part on the right.
template <class T>
bool PartEquals(const std::unique_ptr<T>& mine, const std::unique_ptr<T>& theirs) {
  if (!mine) return !theirs;
  // A missing right side arrives as null, which the ContentEquals methods answer with false.
  return mine->ContentEquals(theirs.get());
}

}  // namespace

// Replaces four of the five times and leaves matchTimeMs alone. The parameters share one type, so
// swapped arguments would still compile.
void JoinBattleState::Timeouts::changeAcceptMatchTime(int64_t acceptMatchTime, int64_t acceptHeroesTime,
                                                      int64_t extraTime, int64_t startTime) {
  acceptMatchTimeMs = acceptMatchTime;
  changeAcceptHeroesTime(acceptHeroesTime, extraTime, startTime);
}

void JoinBattleState::Timeouts::changeAcceptHeroesTime(int64_t acceptHeroesTime, int64_t extraTime, int64_t startTime) {
  acceptHeroesTimeMs = acceptHeroesTime;
  extraTimeMs = extraTime;
  startTimeMs = startTime;
}

// Covers the same five fields as Serialize; a field added there but not here could change without
// the comparison noticing.
bool JoinBattleState::Timeouts::ContentEquals(const Timeouts* other) const {
  return other != nullptr && matchTimeMs == other->matchTimeMs && acceptMatchTimeMs == other->acceptMatchTimeMs &&
         acceptHeroesTimeMs == other->acceptHeroesTimeMs && extraTimeMs == other->extraTimeMs &&
         startTimeMs == other->startTimeMs;
}

bool JoinBattleState::Timeouts::Serialize(IBinarySerializer& dst) {
  dst.Add(matchTimeMs);
  dst.Add(acceptMatchTimeMs);
  dst.Add(acceptHeroesTimeMs);
  dst.Add(extraTimeMs);
  dst.Add(startTimeMs);
  return true;
}

// Compares by position, so 1, 2 and 2, 1 count as different.
bool JoinBattleState::TeamsDynamic::Team::Participant::runesEqual(const std::optional<std::vector<uint8_t>>& rune1,
                                                                  const std::optional<std::vector<uint8_t>>& rune2) {
  return ArraysEqual(rune1, rune2);
}

bool JoinBattleState::TeamsDynamic::Team::Participant::BattleItemsEqual(
    const std::optional<std::vector<int16_t>>& battleItems1, const std::optional<std::vector<int16_t>>& battleItems2) {
  return ArraysEqual(battleItems1, battleItems2);
}

bool JoinBattleState::TeamsDynamic::Team::Participant::ContentEquals(const Participant* other) const {
  return other != nullptr && id == other->id && acceptMatch == other->acceptMatch &&
         selectedHero == other->selectedHero && acceptedHero == other->acceptedHero &&
         selectedSkin == other->selectedSkin && runesEqual(selectedRune, other->selectedRune) &&
         BattleItemsEqual(battleItemsPreset, other->battleItemsPreset) && selectedSpark == other->selectedSpark;
}

bool JoinBattleState::TeamsDynamic::Team::Participant::Serialize(IBinarySerializer& dst) {
  dst.Add(id);
  dst.Add(acceptMatch);
  dst.Add(selectedHero);
  dst.Add(acceptedHero);
  dst.Add(selectedSkin);
  dst.Add(selectedRune);
  dst.Add(battleItemsPreset);
  dst.Add(selectedSpark);
  return true;
}

// Participants are matched by index, not by id: the same players in another order make the teams
// unequal.
bool JoinBattleState::TeamsDynamic::Team::ContentEquals(const Team* other) const {
  if (other == nullptr || teamId != other->teamId) return false;
  if (!participants && !other->participants) return true;
  if (!participants || !other->participants) return false;
  // Must come before the loop, which uses one index for both lists.
  if (participants->size() != other->participants->size()) return false;
  for (size_t i = 0; i < participants->size(); ++i) {
    const std::unique_ptr<Participant>& mine = (*participants)[i];
    const std::unique_ptr<Participant>& theirs = (*other->participants)[i];
    // A null entry equals only a null entry at the same index.
    if (!mine ? theirs != nullptr : !mine->ContentEquals(theirs.get())) return false;
  }
  return true;
}

const JoinBattleState::TeamsDynamic::Team::Participant* JoinBattleState::TeamsDynamic::Team::ParticipantByID(
    int64_t participantId) const {
  return FirstOf(participants, [&](const Participant& p) { return p.id == participantId; });
}

bool JoinBattleState::TeamsDynamic::Team::Serialize(IBinarySerializer& dst) {
  dst.Add(teamId);
  return dst.Add(participants);
}

bool JoinBattleState::TeamsDynamic::Serialize(IBinarySerializer& dst) { return dst.Add(teams); }

// The other two constructors delegate to this one. The three glicko fields are not set here, so a
// caller that needs them assigns them afterwards.
JoinBattleState::TeamsStatic::Team::Group::Participant::Participant(
    int64_t participantId, std::optional<std::string> participantName, AccountType account, int16_t avatar,
    int64_t enter, std::optional<std::vector<uint8_t>> nodes, std::optional<std::string> appLeague,
    int32_t appLeagueIdx, int32_t appDivisionIdx, std::optional<std::string> ownLeague, int32_t ownDivisionIdx)
    : id(participantId),
      name(std::move(participantName)),
      avatarDescId(avatar),
      accountType(account),
      enterTime(enter),
      geoNodes(std::move(nodes)),
      appLeagueName(std::move(appLeague)),
      appLeagueIndex(appLeagueIdx),
      appDivisionIndex(appDivisionIdx),
      ownLeagueName(std::move(ownLeague)),
      ownDivisionIndex(ownDivisionIdx) {}

// Leaves the name missing and fills in account type Base and avatar 0.
JoinBattleState::TeamsStatic::Team::Group::Participant::Participant(
    int64_t participantId, int64_t enter, std::optional<std::vector<uint8_t>> nodes,
    std::optional<std::string> appLeague, int32_t appLeagueIdx, int32_t appDivisionIdx,
    std::optional<std::string> ownLeague, int32_t ownDivisionIdx)
    : Participant(participantId, std::nullopt, AccountType::Base, 0, enter, std::move(nodes), std::move(appLeague),
                  appLeagueIdx, appDivisionIdx, std::move(ownLeague), ownDivisionIdx) {}

// Fills in -1 for the league and division indexes and 0 for the enter time, and leaves the league
// names and geo nodes missing.
JoinBattleState::TeamsStatic::Team::Group::Participant::Participant(int64_t participantId,
                                                                    std::optional<std::string> participantName,
                                                                    int16_t avatar)
    : Participant(participantId, std::move(participantName), AccountType::Base, avatar, 0, std::nullopt, std::nullopt,
                  -1, -1, std::nullopt, -1) {}

bool JoinBattleState::TeamsStatic::Team::Group::Participant::Serialize(IBinarySerializer& dst) {
  dst.Add(id);
  dst.Add(name);
  dst.Add(avatarDescId);
  // The enum goes through the helper as a single byte, between the avatar and the enter time.
  Serializer::Extensions::EnumTypesExtensions::AddEnumByte(dst, accountType);
  dst.Add(enterTime);
  dst.Add(glickoRating);
  dst.Add(glickoDeviation);
  dst.Add(glickoVolatility);
  dst.Add(geoNodes);
  dst.Add(appLeagueName);
  dst.Add(appLeagueIndex);
  dst.Add(appDivisionIndex);
  dst.Add(ownLeagueName);
  dst.Add(ownDivisionIndex);
  return true;
}

// The optional list has to be created before the push. leaderId stays 0 rather than taking the
// participant's id.
JoinBattleState::TeamsStatic::Team::Group::Group(std::unique_ptr<Participant> participant) : leaderId(0) {
  participants.emplace();
  participants->push_back(std::move(participant));
}

const JoinBattleState::TeamsStatic::Team::Group::Participant* JoinBattleState::TeamsStatic::Team::Group::find(
    int64_t participantId) const {
  return FirstOf(participants, [&](const Participant& p) { return p.id == participantId; });
}

bool JoinBattleState::TeamsStatic::Team::Group::Serialize(IBinarySerializer& dst) {
  dst.Add(leaderId);
  return dst.Add(participants);
}

// Adds up list sizes, so a null participant entry still counts although find skips it. Groups of 2
// and 3 plus one without a list give 5.
int32_t JoinBattleState::TeamsStatic::Team::ParticipantsCount() const {
  int32_t count = 0;
  if (!groups) return 0;
  for (const std::unique_ptr<Group>& group : *groups) {
    if (group && group->participants) count += int32_t(group->participants->size());
  }
  return count;
}

const JoinBattleState::TeamsStatic::Team::Group* JoinBattleState::TeamsStatic::Team::ParticipantGroup(
    int64_t participantId) const {
  return FirstOf(groups, [&](const Group& g) { return g.find(participantId) != nullptr; });
}

// Searches the matching group twice, once to choose it and once to fetch the participant.
const JoinBattleState::TeamsStatic::Team::Group::Participant* JoinBattleState::TeamsStatic::Team::find(
    int64_t participantId) const {
  const Group* group = ParticipantGroup(participantId);
  return group != nullptr ? group->find(participantId) : nullptr;
}

bool JoinBattleState::TeamsStatic::Team::Serialize(IBinarySerializer& dst) {
  dst.Add(teamId);
  return dst.Add(groups);
}

// Loops by hand because FirstOf would return the team, while the participant inside it is wanted.
const JoinBattleState::TeamsStatic::Team::Group::Participant* JoinBattleState::TeamsStatic::find(
    int64_t participantId) const {
  if (!teams) return nullptr;
  for (const std::unique_ptr<Team>& team : *teams) {
    if (!team) continue;
    if (const Team::Group::Participant* found = team->find(participantId)) return found;
  }
  return nullptr;
}

const JoinBattleState::TeamsStatic::Team* JoinBattleState::TeamsStatic::TeamByID(int32_t teamID) const {
  return FirstOf(teams, [&](const Team& t) { return int32_t(t.teamId) == teamID; });
}

const JoinBattleState::TeamsStatic::Team::Group* JoinBattleState::TeamsStatic::ParticipantGroup(
    int64_t participantId) const {
  if (!teams) return nullptr;
  for (const std::unique_ptr<Team>& team : *teams) {
    if (!team) continue;
    if (const Team::Group* found = team->ParticipantGroup(participantId)) return found;
  }
  return nullptr;
}

bool JoinBattleState::TeamsStatic::Serialize(IBinarySerializer& dst) { return dst.Add(teams); }

// The plain fields come first, so a difference there ends the comparison before the nested parts
// are visited.
bool JoinBattleState::ContentEquals(const JoinBattleState* other) const {
  return other != nullptr && battleId == other->battleId && state == other->state &&
         acceptedMatchCount == other->acceptedMatchCount && PartEquals(timeouts, other->timeouts) &&
         PartEquals(myTeam, other->myTeam);
}

bool JoinBattleState::Serialize(IBinarySerializer& dst) {
  dst.Add(battleId);
  Serializer::Extensions::EnumTypesExtensions::AddEnumByte(dst, state);
  // Both results are kept in locals so that each part is added whatever the other returned.
  // Joining the calls with && would skip myTeam after a failure and shift the fields behind it.
  const bool deadlines = dst.Add(timeouts);
  const bool team = dst.Add(myTeam);
  dst.Add(acceptedMatchCount);
  return deadlines && team;
}

// Looks at state alone: two objects with different teamsStatic still compare equal, as do two that
// both lack a state.
bool JoinBattleMatchData::DynamicDataEquals(const JoinBattleMatchData* other) const {
  if (other == nullptr) return false;
  return PartEquals(state, other->state);
}

bool JoinBattleMatchData::Serialize(IBinarySerializer& dst) {
  const bool teams = dst.Add(teamsStatic);
  const bool joinState = dst.Add(state);
  return teams && joinState;
}

}  // namespace Shared::Protocol
