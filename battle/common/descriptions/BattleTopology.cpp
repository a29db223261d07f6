/*
 * Converts between client ids, roles and teams through a topology that owns an environment team, a
 * God team and a list of player teams; an absent environment or God is a void team object, not a
 * null pointer. The constructor hands out team ids in that order, and role enumeration, role
 * indexes and team lookup rely on it. Each team points back to its topology, so a read that swaps
 * teams in must finish by resetting those pointers. The helpers at the end map teams to game team
 * numbers and build topologies whose absent players get negative client ids.
 */
#include "battle/common/descriptions/BattleTopology.h"

#include "core/Exceptions.h"
#include "core/NumberText.h"
#include "core/diag/Diagnostics.h"
#include "core/pools/ObjectPool.h"
#include "log/Log.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/IdTypesExtensions.h"

namespace Shared::Battle::Common {

using Serializer::Extensions::EnumTypesExtensions;

// ---------------------------------------------------------------------------
// PlayerRole

PlayerRole::PlayerRole(int32_t teamId, int32_t playerInTeamId) : mTeamId(teamId), mPlayerIdInTeam(playerInTeamId) {
  // Adding 1 as unsigned folds both bounds into one compare: -1 becomes 0 and 7 becomes 8, which
  // pass, while -2 wraps to a huge value and fails.
  DBG::Diagnostics::Assert(uint32_t(teamId) + 1u < 9u, std::string_view("team id should fit into bit mask (0-8 range)"));
}

std::string PlayerRole::ToString() const {
  if (*this == InvalidRole) return "[role(invalid)]";
  return "[role(" + std::to_string(mTeamId) + ";" + std::to_string(mPlayerIdInTeam) + ")]";
}

bool PlayerRole::Serialize(Serializer::IBinarySerializer& dst) {
  if (dst.isReader()) {
    uint8_t value = 0;
    dst.Add(value);
    ConvertFrom(value);
  } else {
    uint8_t value = ConvertTo();
    dst.Add(value);
  }
  return true;
}

void PlayerRole::Write(PlayerRole role, Serializer::IBinarySerializer& serializer) {
  // Only the upper bounds are checked, so InvalidRole passes and its two -1 parts pack to 255.
  DBG_ASSERT(role.mTeamId < 16 && role.mPlayerIdInTeam < 16);
  // Role (2, 3) packs to 2 * 16 + 3 = 35, and Read splits 35 back into 2 and 3.
  uint8_t value = role.ConvertTo();
  serializer.Add(value);
}

PlayerRole PlayerRole::Read(Serializer::IBinarySerializer& serializer) {
  uint8_t value = 0;
  serializer.Add(value);
  // Must come before the split, which would turn 255 into (15, 15) and trip the constructor's team
  // id assert.
  if (value == 255) return InvalidRole;
  return PlayerRole(value >> 4, value & 15);
}

// ---------------------------------------------------------------------------
// BattleTeam

namespace {

// These two kinds stand for exactly one role, index 0, and answer without looking at the client
// list.
bool IsExtra(BattleTeam::TeamType type) {
  return type == BattleTeam::TeamType::Environment || type == BattleTeam::TeamType::God;
}

}  // namespace

int32_t BattleTeam::Size() const {
  if (IsExtra(mType)) return 1;
  if (mType == TeamType::Players) return int32_t(mPlayers.size());
  return 0;
}

RoleEnumerable* BattleTeam::AllRoles() const {
  RoleEnumerable* list = ObjectPool<RoleEnumerable>::Allocate();
  AllRoles(*list);
  return list;
}

void BattleTeam::AllRoles(RoleEnumerable& list) const {
  if (IsExtra(mType)) {
    list.Add(PlayerRole(mTeamId, 0));
  } else if (mType == TeamType::Players) {
    for (size_t i = 0; i < mPlayers.size(); ++i) list.Add(PlayerRole(mTeamId, int32_t(i)));
  }
}

ClientEnumerable* BattleTeam::AllClients() const {
  ClientEnumerable* list = ObjectPool<ClientEnumerable>::Allocate();
  AllClients(*list);
  return list;
}

void BattleTeam::AllClients(ClientEnumerable& list) const {
  if (IsExtra(mType)) {
    // One invalid id keeps this list as long as AllRoles() and Size() say.
    list.Add(ClientId::Invalid);
  } else if (mType == TeamType::Players) {
    for (const ClientId id : mPlayers) list.Add(id);
  }
}

// Does not look at the player list, so a player team without players still answers index 0;
// GetTeamId needs only the team id from it.
PlayerRole BattleTeam::FirstRole() const {
  return mType == TeamType::Void ? PlayerRole::InvalidRole : PlayerRole(mTeamId, 0);
}

PlayerRole BattleTeam::FindPlayer(ClientId playerId) const {
  if (mType == TeamType::Players) {
    for (size_t i = 0; i < mPlayers.size(); ++i) {
      // With a duplicated id the lowest index wins.
      if (mPlayers[i] == playerId) return PlayerRole(mTeamId, int32_t(i));
    }
    return PlayerRole::InvalidRole;
  }
  // The reverse of AllClients: an id that is not valid stands for the single environment or God
  // role.
  if (IsExtra(mType) && !playerId.IsValid()) return PlayerRole(mTeamId, 0);
  return PlayerRole::InvalidRole;
}

ClientId BattleTeam::FindPlayer(PlayerRole role) const {
  // HasPlayer has checked the team type, team id and index range, so the index is within the list.
  return HasPlayer(role) ? mPlayers[size_t(role.PlayerIdInTeam())] : ClientId::Invalid;
}

bool BattleTeam::HasPlayer(PlayerRole role) const {
  return mType == TeamType::Players && role.TeamId() == mTeamId && role.PlayerIdInTeam() >= 0 &&
         role.PlayerIdInTeam() < int32_t(mPlayers.size());
}

bool BattleTeam::HasRole(PlayerRole role) const {
  if (IsExtra(mType)) return role.TeamId() == mTeamId && role.PlayerIdInTeam() == 0;
  if (mType == TeamType::Players) return HasPlayer(role);
  return false;
}

bool BattleTeam::Equals(const BattleTeam* other) const {
  if (!other) return false;
  if (other == this) return true;
  // Type and players are not compared. Teams with the same content in two topologies differ,
  // because the owner is compared by address.
  return mTeamId == other->mTeamId && mOwner == other->mOwner;
}

bool BattleTeam::EqualsObject(const BattleTeam* other) const {
  if (!other) return false;
  if (other == this) return true;
  // The void team is a plain BattleTeam and the others are BattleTeamImpl. In an empty topology
  // all have id -1 and the same owner, so Equals matches them and only this check tells the void
  // team apart.
  if (typeid(*this) != typeid(*other)) return false;
  return Equals(other);
}

// Uses the same two fields as Equals. The owner's address goes in with its upper half folded onto
// the lower, so the value is not stable between runs and changes when Adopt() sets a new owner.
int32_t BattleTeam::GetHashCode() const {
  const uint64_t owner = uint64_t(reinterpret_cast<uintptr_t>(mOwner));
  const uint32_t ownerHash = mOwner ? uint32_t(owner ^ (owner >> 32)) : 0u;
  return int32_t((uint32_t(mTeamId) * 397u) ^ ownerHash);
}

bool BattleTeam::AreEqual(const BattleTeam* a, const BattleTeam* b) {
  if (!a || !b) return a == b;
  return a->Equals(b);
}

void BattleTeam::Serialize(Serializer::IBinarySerializer& dst) {
  uint8_t type = uint8_t(uint32_t(mType));
  dst.Add(type);
  if (dst.isReader()) {
    // Checked before the cast so that mType never holds a value outside the enum; 0 to 3 are
    // accepted.
    if (type > uint8_t(TeamType::Players)) throw InvalidDataException("Unknown team type " + std::to_string(type));
    mType = TeamType(type);
  }
  dst.Add(mTeamId);
  // The count is a single byte: 256 players would be written as 0, and the reader would take the
  // ids that follow for other fields.
  if (!dst.isReader() && mPlayers.size() > 255) {
    throw ArgumentException("A team of " + std::to_string(mPlayers.size()) + " players cannot be written");
  }
  uint8_t count = uint8_t(mPlayers.size());
  dst.Add(count);
  if (dst.isReader()) {
    // Ids are read into a local list, so the old players stay until the last id has arrived. The
    // owner is not on the wire; the topology sets it.
    std::vector<ClientId> players(count);
    for (ClientId& id : players) Serializer::Extensions::IdLongTypesExtensions::AddId(dst, id);
    mPlayers = std::move(players);
  } else {
    for (ClientId& id : mPlayers) Serializer::Extensions::IdLongTypesExtensions::AddId(dst, id);
  }
}

// ---------------------------------------------------------------------------
// BattleTopology

BattleTopology::BattleTopology()
    : mVoidTeam(std::make_unique<BattleTeam>(this)),
      mEnvironment(std::make_unique<BattleTeamImpl>(this)),
      mGod(std::make_unique<BattleTeamImpl>(this)) {}

BattleTopology::BattleTopology(bool hasEnvironment, bool hasGod, std::vector<std::vector<ClientId>> teams)
    : BattleTopology() {
  // The delegated constructor has already made void teams, so only the teams that are present are
  // replaced.
  if (hasEnvironment) mEnvironment = std::make_unique<BattleTeamImpl>(BattleTeam::TeamType::Environment, 0,
                                                                      std::vector<ClientId>(), this);
  if (hasGod) {
    mGod = std::make_unique<BattleTeamImpl>(BattleTeam::TeamType::God, hasEnvironment ? 1 : 0, std::vector<ClientId>(),
                                            this);
  }
  // With environment and God the player teams get ids 2, 3 and so on; with neither they start at
  // 0. The ids must stay consecutive because FindTeam computes a list index from them.
  const int32_t first = (hasEnvironment ? 1 : 0) + (hasGod ? 1 : 0);
  for (size_t k = 0; k < teams.size(); ++k) {
    mPlayers.push_back(std::make_unique<BattleTeamImpl>(BattleTeam::TeamType::Players, first + int32_t(k),
                                                        std::move(teams[k]), this));
  }
}

int32_t BattleTopology::TeamCount() const {
  return (mEnvironment->IsVoid() ? 0 : 1) + (mGod->IsVoid() ? 0 : 1) + PlayerTeamCount();
}

const BattleTeam& BattleTopology::GetPlayerTeamAt(int32_t id) const {
  // TeamExt::FindTeam passes its number minus 1 without a check and relies on this fallback.
  if (id < 0 || id >= PlayerTeamCount()) return *mVoidTeam;
  return *mPlayers[size_t(id)];
}

CollectableEnumerable<const BattleTeam*>* BattleTopology::EnumerateAllTeams() const {
  auto* list = ObjectPool<CollectableEnumerable<const BattleTeam*>>::Allocate();
  if (!mEnvironment->IsVoid()) list->Add(mEnvironment.get());
  if (!mGod->IsVoid()) list->Add(mGod.get());
  for (const auto& team : mPlayers) list->Add(team.get());
  return list;
}

CollectableEnumerable<const BattleTeam*>* BattleTopology::EnumeratePlayerTeams() const {
  auto* list = ObjectPool<CollectableEnumerable<const BattleTeam*>>::Allocate();
  for (const auto& team : mPlayers) list->Add(team.get());
  return list;
}

// Equals the number of roles AllRoles() lists, so indexes from GetRoleIndex run from 0 to this
// value minus 1.
int32_t BattleTopology::GetPlayersCount() const {
  int32_t count = 0;
  if (!mEnvironment->IsVoid()) count += mEnvironment->Size();
  if (!mGod->IsVoid()) count += mGod->Size();
  for (const auto& team : mPlayers) count += team->Size();
  return count;
}

RoleEnumerable* BattleTopology::AllRoles() const {
  RoleEnumerable* list = ObjectPool<RoleEnumerable>::Allocate();
  // Void teams add nothing, so no presence check is needed. Keep this order in step with
  // ForEachRole, which GetRoleIndex counts by.
  mEnvironment->AllRoles(*list);
  mGod->AllRoles(*list);
  for (const auto& team : mPlayers) team->AllRoles(*list);
  return list;
}

RoleEnumerable* BattleTopology::AllPlayerRoles() const {
  RoleEnumerable* list = ObjectPool<RoleEnumerable>::Allocate();
  for (const auto& team : mPlayers) team->AllRoles(*list);
  return list;
}

// Visits roles in AllRoles() order without a pooled list. The callback returns true to stop the
// walk, and the inner lambda passes that on so later teams are skipped too.
template <class F>
void BattleTopology::ForEachRole(F&& f) const {
  const auto team = [&f](const BattleTeam& t) {
    if (t.Type() == BattleTeam::TeamType::Environment || t.Type() == BattleTeam::TeamType::God) {
      return f(PlayerRole(t.TeamId(), 0));
    }
    if (t.Type() == BattleTeam::TeamType::Players) {
      for (size_t i = 0; i < t.Players().size(); ++i) {
        if (f(PlayerRole(t.TeamId(), int32_t(i)))) return true;
      }
    }
    return false;
  };
  if (team(*mEnvironment) || team(*mGod)) return;
  for (const auto& t : mPlayers) {
    if (team(*t)) return;
  }
}

// Example: with environment, God and two teams of three, the indexes are 0, 1, 2 to 4 and 5 to 7,
// so role (3, 1) gives 6.
int32_t BattleTopology::GetRoleIndex(PlayerRole role) const {
  int32_t index = 0;
  int32_t found = -1;
  ForEachRole([&](PlayerRole r) {
    if (r == role) {
      found = index;
      return true;
    }
    ++index;
    return false;
  });
  return found;
}

const BattleTeam& BattleTopology::FindTeam(PlayerRole role) const {
  // A default void team has id -1, the same as InvalidRole, so without the IsVoid test an invalid
  // role would find the absent environment.
  if (!mEnvironment->IsVoid() && mEnvironment->TeamId() == role.TeamId()) return *mEnvironment;
  if (!mGod->IsVoid() && mGod->TeamId() == role.TeamId()) return *mGod;
  if (!mPlayers.empty()) {
    // Role (3, 1) with a first player team id of 2 gives list index 1. The 64-bit difference
    // cannot overflow, and the player's index in the team is not checked.
    const int64_t index = int64_t(role.TeamId()) - int64_t(mPlayers.front()->TeamId());
    if (index >= 0 && index < int64_t(mPlayers.size())) return *mPlayers[size_t(index)];
  }
  return *mVoidTeam;
}

const BattleTeam& BattleTopology::FindTeam(ClientId playerId) const {
  for (const auto& team : mPlayers) {
    if (team->FindPlayer(playerId).IsValid()) return *team;
  }
  return *mVoidTeam;
}

// Environment and God are not searched. An invalid id therefore finds a role only where a player
// team lists it, as the second team of AsyncPVETopology does.
PlayerRole BattleTopology::FindPlayer(ClientId playerId) const {
  for (const auto& team : mPlayers) {
    const PlayerRole role = team->FindPlayer(playerId);
    if (role.IsValid()) return role;
  }
  return PlayerRole::InvalidRole;
}

ClientId BattleTopology::FindPlayer(PlayerRole role) const {
  for (const auto& team : mPlayers) {
    const ClientId id = team->FindPlayer(role);
    // Environment and God roles match no player team and end as Invalid, as does a player slot
    // that holds an invalid id.
    if (id.IsValid()) return id;
  }
  return ClientId::Invalid;
}

std::string BattleTopology::ToString() const {
  std::string text = "BattleTopology:\n";
  text += std::string("Environment: ") + (mEnvironment->IsVoid() ? "off" : "on") + "\n";
  text += std::string("God: ") + (mGod->IsVoid() ? "off" : "on") + "\n";
  text += "Monsters coef's hp:'" + Numeric::ToGeneral(mHpCoef) + "' ad:'" + Numeric::ToGeneral(mAdCoef) + "' ap:'" +
          Numeric::ToGeneral(mApCoef) + "'\n";
  for (size_t i = 0; i < mPlayers.size(); ++i) {
    // Numbered by list position from 1, not by team id: Team#1 has id 2 when environment and God
    // are on.
    text += "\nTeam#" + std::to_string(i + 1) + ": ";
    for (const ClientId id : mPlayers[i]->Players()) text += std::to_string(id.mId) + " ";
  }
  return text;
}

bool BattleTopology::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.isReader()) return SerializeFields(dst);
  BattleTopology read;
  read.SerializeFields(dst);
  // Must run while the local topology is alive, since the teams just read still name it as their
  // owner.
  TakeFrom(read);
  return true;
}

bool BattleTopology::SerializeFields(Serializer::IBinarySerializer& dst) {
  // Both records are written even when void; their type byte tells the reader whether the team
  // exists.
  mEnvironment->Serialize(dst);
  mGod->Serialize(dst);
  if (!dst.isReader() && mPlayers.size() > 255) {
    throw ArgumentException("A topology of " + std::to_string(mPlayers.size()) + " teams cannot be written");
  }
  uint8_t count = uint8_t(mPlayers.size());
  dst.Add(count);
  if (dst.isReader()) {
    mPlayers.clear();
    for (uint8_t i = 0; i < count; ++i) {
      // Starts as a void team owned by this object; its Serialize fills in type, id and players.
      mPlayers.push_back(std::make_unique<BattleTeamImpl>(this));
      mPlayers.back()->Serialize(dst);
    }
  } else {
    for (auto& team : mPlayers) team->Serialize(dst);
  }
  dst.Add(mHpCoef);
  dst.Add(mAdCoef);
  dst.Add(mApCoef);
  dst.Add(EventUnitId);
  dst.Add(EventUnitSkinId);
  EnumTypesExtensions::AddEnumByte(dst, EventStrategyType);
  dst.Add(EventStrategyTemplateId);
  return true;
}

void BattleTopology::TakeFrom(BattleTopology& other) {
  // The previous teams are destroyed here, so references taken from Environment(), God() or the
  // player teams end with this call. mVoidTeam stays, and references to it remain valid.
  mEnvironment = std::move(other.mEnvironment);
  mGod = std::move(other.mGod);
  mPlayers = std::move(other.mPlayers);
  // The source gets void teams back because the topology's methods dereference these pointers
  // without a null test.
  other.mEnvironment = std::make_unique<BattleTeamImpl>(&other);
  other.mGod = std::make_unique<BattleTeamImpl>(&other);
  mHpCoef = other.mHpCoef;
  mAdCoef = other.mAdCoef;
  mApCoef = other.mApCoef;
  EventUnitId = other.EventUnitId;
  EventUnitSkinId = other.EventUnitSkinId;
  EventStrategyType = other.EventStrategyType;
  EventStrategyTemplateId = other.EventStrategyTemplateId;
  Adopt();
}

// Without this, Owner() would still point at the temporary topology of the read, and Equals and
// GetTeamId would use a destroyed object. The void team was never moved and needs no change.
void BattleTopology::Adopt() {
  mEnvironment->mOwner = this;
  mGod->mOwner = this;
  for (auto& team : mPlayers) team->mOwner = this;
}

// ---------------------------------------------------------------------------
// TeamExt, BattleTopologyExt

Team TeamExt::GetTeamId(const BattleTeam& team) {
  const BattleTopology* topology = team.Owner();
  if (team.Type() == BattleTeam::TeamType::Players && topology && topology->PlayerTeamCount() > 0) {
    // Counts from the first player team, whatever ids precede it: with player teams 2 and 3, the
    // second gives 3 - 2 + 1 = 2.
    const int64_t id = int64_t(team.FirstRole().TeamId()) - topology->GetPlayerTeamAt(0).FirstRole().TeamId() + 1;
    return Team(int32_t(id));
  }
  if (team.Type() == BattleTeam::TeamType::Environment) return Team::Environment;
  return Team::Unknown;
}

const BattleTeam& TeamExt::FindTeam(const BattleTopology& topology, Team teamId) {
  if (teamId == Team::Environment) return topology.Environment();
  // The inverse of GetTeamId: number 1 is list index 0, and a number without a player team gives
  // the void team.
  return topology.GetPlayerTeamAt(int32_t(teamId) - 1);
}

Team TeamExt::GetOpponentTeam(Team team) {
  if (team == Team::Blue1) return Team::Red2;
  if (team == Team::Red2) return Team::Blue1;
  // Only the Blue1 and Red2 pair has a defined opponent, so callers must handle Unknown for the
  // environment or further teams.
  Log::e("Да чёрт побери, я понятия не имею как можно реализовать эту функцию в этом случае!!");
  return Team::Unknown;
}

ClientId BattleTopologyExt::GetAsyncPlayerID(bool ally, int32_t index) {
  if (index > 4) throw ArgumentException("index should be less than team size - 1");
  // Ally index 0 gives -10 - 1 = -11 and enemy index 4 gives -20 - 5 = -25. The limit of 4 keeps
  // allies from reaching the enemy ids.
  return ClientId(int64_t(ally ? -10 : -20) - (int64_t(index) + 1));
}

std::unique_ptr<BattleTopology> BattleTopologyExt::AsyncPVETopology(ClientId playerID) {
  // Ids become environment 0, God 1, the player's team 2 and an opposing team 3. The invalid id
  // there fills one slot, so role (3, 0) exists although no client holds it.
  return std::make_unique<BattleTopology>(
      true, true, std::vector<std::vector<ClientId>>{{playerID}, {ClientId::Invalid}});
}

std::unique_ptr<BattleTopology> BattleTopologyExt::AsyncPVPTopology(ClientId playerID, int32_t teamSize,
                                                                     bool toRightTeam) {
  std::vector<ClientId> allies{playerID};
  // Starts at 1 because the real player holds index 0. A team size of 3 gives allies -12 and -13
  // and enemies -21 to -23; a size above 5 makes GetAsyncPlayerID throw.
  for (int32_t i = 1; i < teamSize; ++i) allies.push_back(GetAsyncPlayerID(true, i));
  std::vector<ClientId> enemies;
  for (int32_t i = 0; i < teamSize; ++i) enemies.push_back(GetAsyncPlayerID(false, i));
  std::vector<std::vector<ClientId>> teams;
  // The order of insertion decides the team ids: the first list becomes team 2 and the second team
  // 3, so toRightTeam puts the player in team 3.
  if (toRightTeam) {
    teams.push_back(std::move(enemies));
    teams.push_back(std::move(allies));
  } else {
    teams.push_back(std::move(allies));
    teams.push_back(std::move(enemies));
  }
  return std::make_unique<BattleTopology>(true, true, std::move(teams));
}

std::unique_ptr<BattleTopology> BattleTopologyExt::AsyncTopology(ClientId playerID, MissionType missionType,
                                                                 int32_t teamSize, bool toRightTeam) {
  if (BattleTypeHelper::IsPVPScenario(missionType)) return AsyncPVPTopology(playerID, teamSize, toRightTeam);
  // The team size and side have no effect on this path.
  return AsyncPVETopology(playerID);
}

int32_t BattleTopologyExt::GetAllyCount(MissionType missionType) {
  switch (missionType) {
    case MissionType::BasePVE:
    case MissionType::BasePVE_2:
    case MissionType::BasePVE_3:
    case MissionType::AlternativePVE:
    case MissionType::AlternativePVE_2:
    case MissionType::AlternativePVE_3:
    case MissionType::TowerPVE:
    case MissionType::AsyncPVP:
      return 3;
    // Types not listed above fall back to a single ally.
    default:
      return 1;
  }
}

int32_t BattleTopologyExt::GetEnemyCount(MissionType missionType) {
  // Zero does not mean an empty opposing team: AsyncPVETopology still lists one slot there.
  return missionType == MissionType::AsyncPVP ? 3 : 0;
}

}  // namespace Shared::Battle::Common
