#pragma once

// The participants of a battle: player roles (a team id and the player's
// index in the team, one byte on the wire), the teams of a battle
// (environment, God, player teams with their client ids) with the monsters'
// balance coefficients and the event unit, the mapping to the game's team
// numbers, and the topologies of battles without a live opponent. The role
// order of AllRoles() and GetRoleIndex() is a contract between peers: each
// role's id source starts at its index and strides by the player count.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/Team.h"
#include "core/ids/ID.h"
#include "core/pools/Enumerables.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Battle::Common {

// The tag of client ids.
class IClient {};
using ClientId = IDLong<IClient>;

// The tag of logic tick ids.
class LogicTick {};

class PlayerRole {
 public:
  struct RawData {
    int32_t TeamId = 0;
    int32_t PlayerIdInTeam = 0;
  };

  static const PlayerRole InvalidRole;

  constexpr PlayerRole() = default;
  // Asserts "team id should fit into bit mask (0-8 range)" for a team id
  // outside -1 .. 7, and keeps it all the same.
  PlayerRole(int32_t teamId, int32_t playerInTeamId);

  int32_t TeamId() const { return mTeamId; }
  int32_t PlayerIdInTeam() const { return mPlayerIdInTeam; }
  RawData Raw() const { return RawData{mTeamId, mPlayerIdInTeam}; }
  bool IsValid() const { return !(*this == InvalidRole); }
  bool IsSameTeam(PlayerRole other) const { return mTeamId == other.mTeamId; }
  bool Equals(PlayerRole other) const { return *this == other; }
  int32_t GetHashCode() const { return int32_t(uint32_t(mPlayerIdInTeam) + uint32_t(mTeamId) * 65536u); }
  // "[role(invalid)]" or "[role({0};{1})]".
  std::string ToString() const;

  // The team id in the high nibble, the index in the low one.
  uint8_t ConvertTo() const { return uint8_t(uint32_t(mPlayerIdInTeam) | (uint32_t(mTeamId) << 4)); }
  // Splits the byte, 255 included (it gives (15, 15)).
  void ConvertFrom(uint8_t value) {
    mTeamId = (value >> 4) & 15;
    mPlayerIdInTeam = value & 15;
  }
  // The byte form; a read splits the byte as ConvertFrom does.
  bool Serialize(Serializer::IBinarySerializer& dst);
  // Asserts that both parts fit a nibble, then adds the byte form.
  static void Write(PlayerRole role, Serializer::IBinarySerializer& serializer);
  // 255 reads as the invalid role.
  static PlayerRole Read(Serializer::IBinarySerializer& serializer);

  friend constexpr bool operator==(PlayerRole a, PlayerRole b) {
    return a.mTeamId == b.mTeamId && a.mPlayerIdInTeam == b.mPlayerIdInTeam;
  }
  friend constexpr bool operator!=(PlayerRole a, PlayerRole b) { return !(a == b); }

 private:
  constexpr PlayerRole(int32_t teamId, int32_t playerInTeamId, bool) : mTeamId(teamId), mPlayerIdInTeam(playerInTeamId) {}

  int32_t mTeamId = 0;
  int32_t mPlayerIdInTeam = 0;
};

inline constexpr PlayerRole PlayerRole::InvalidRole{-1, -1, true};

// The AI strategy kinds (also of the map's unit presets).
enum class StrategyType : uint8_t {
  Undefined = 0,
  NOP = 1,
  BrownianMotion = 2,
  ReturnToOrigin = 3,
  TemplateStrategy = 9,
  DebugReturnToOrigin = 16,
};

class BattleTopology;

using RoleEnumerable = CollectableEnumerable<PlayerRole>;
using ClientEnumerable = CollectableEnumerable<ClientId>;

class BattleTeam {
 public:
  enum class TeamType : int32_t { Void = 0, Environment = 1, God = 2, Players = 3 };

  BattleTeam(const BattleTopology* owner) : mOwner(owner) {}  // NOLINT: a void team of the topology
  BattleTeam(TeamType type, int32_t teamId, std::vector<ClientId> players, const BattleTopology* owner)
      : mTeamId(teamId), mPlayers(std::move(players)), mType(type), mOwner(owner) {}
  BattleTeam(const BattleTeam&) = delete;
  BattleTeam& operator=(const BattleTeam&) = delete;
  virtual ~BattleTeam() = default;

  int32_t TeamId() const { return mTeamId; }
  TeamType Type() const { return mType; }
  const BattleTopology* Owner() const { return mOwner; }
  const std::vector<ClientId>& Players() const { return mPlayers; }
  bool IsVoid() const { return mType == TeamType::Void; }

  int32_t Size() const;
  // Pooled from the calling thread's pool; enumerating it to the end (or
  // leaving the loop) gives it back.
  RoleEnumerable* AllRoles() const;
  void AllRoles(RoleEnumerable& list) const;
  ClientEnumerable* AllClients() const;
  void AllClients(ClientEnumerable& list) const;
  PlayerRole FirstRole() const;
  PlayerRole FindPlayer(ClientId playerId) const;
  ClientId FindPlayer(PlayerRole role) const;
  bool HasPlayer(PlayerRole role) const;
  bool HasRole(PlayerRole role) const;

  // Same team id and the same owning topology.
  bool Equals(const BattleTeam* other) const;
  // As Equals, and the same run-time class.
  bool EqualsObject(const BattleTeam* other) const;
  int32_t GetHashCode() const;
  // Null-safe Equals.
  static bool AreEqual(const BattleTeam* a, const BattleTeam* b);

  // The type as one byte, the team id, the player count as one byte and
  // each client id. More than 255 players cannot be written
  // (Shared::ArgumentException); a type byte of no team type cannot be read
  // (Shared::InvalidDataException).
  void Serialize(Serializer::IBinarySerializer& dst);

 private:
  friend class BattleTopology;

  int32_t mTeamId = -1;
  std::vector<ClientId> mPlayers;
  TeamType mType = TeamType::Void;
  const BattleTopology* mOwner = nullptr;
};

class BattleTopology final : public Serializer::IDataStruct {
 public:
  class BattleTeamImpl final : public BattleTeam {
   public:
    using BattleTeam::BattleTeam;
  };

  // No teams but void ones.
  BattleTopology();
  // Environment 0 when present, God next, then the player teams.
  BattleTopology(bool hasEnvironment, bool hasGod, std::vector<std::vector<ClientId>> teams);
  BattleTopology(const BattleTopology&) = delete;
  BattleTopology& operator=(const BattleTopology&) = delete;

  // The answer of every failed team lookup.
  const BattleTeam& VoidTeam() const { return *mVoidTeam; }
  const BattleTeam& Environment() const { return *mEnvironment; }
  const BattleTeam& God() const { return *mGod; }
  int32_t TeamCount() const;
  int32_t PlayerTeamCount() const { return int32_t(mPlayers.size()); }
  const BattleTeam& GetPlayerTeamAt(int32_t id) const;

  CollectableEnumerable<const BattleTeam*>* EnumerateAllTeams() const;
  CollectableEnumerable<const BattleTeam*>* EnumeratePlayerTeams() const;
  int32_t GetPlayersCount() const;
  RoleEnumerable* AllRoles() const;
  RoleEnumerable* AllPlayerRoles() const;
  const BattleTeam& FindTeam(PlayerRole role) const;
  const BattleTeam& FindTeam(ClientId playerId) const;
  PlayerRole FindPlayer(ClientId playerId) const;
  ClientId FindPlayer(PlayerRole role) const;
  // The role's position in AllRoles() order; -1 when absent. Allocates nothing.
  int32_t GetRoleIndex(PlayerRole role) const;
  static bool IsEnemy(PlayerRole r1, PlayerRole r2) { return r1.TeamId() != r2.TeamId(); }
  static bool IsAlly(PlayerRole r1, PlayerRole r2) { return r1.TeamId() == r2.TeamId(); }
  static bool IsNeutral(PlayerRole, PlayerRole) { return false; }

  void SetMobHpCoef(float v) { mHpCoef = v; }
  void SetMobAdCoef(float v) { mAdCoef = v; }
  void SetMobApCoef(float v) { mApCoef = v; }
  float GetMobHpCoef() const { return mHpCoef; }
  float GetMobAdCoef() const { return mAdCoef; }
  float GetMobApCoef() const { return mApCoef; }

  std::string ToString() const;
  // The environment and God records, the player team count as one byte and
  // each player team, the three coefficients, the event unit. A read goes
  // into a fresh topology first, so a read that fails leaves this one as it
  // was.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  // Values below 1: no event unit.
  int16_t EventUnitId = 0;
  int16_t EventUnitSkinId = 0;
  StrategyType EventStrategyType = StrategyType::Undefined;
  int32_t EventStrategyTemplateId = 0;

 private:
  bool SerializeFields(Serializer::IBinarySerializer& dst);
  void TakeFrom(BattleTopology& other);
  void Adopt();
  template <class F>
  void ForEachRole(F&& f) const;

  std::unique_ptr<BattleTeam> mVoidTeam;
  std::unique_ptr<BattleTeamImpl> mEnvironment;
  std::unique_ptr<BattleTeamImpl> mGod;
  std::vector<std::unique_ptr<BattleTeamImpl>> mPlayers;
  float mHpCoef = 0.0f;
  float mAdCoef = 0.0f;
  float mApCoef = 0.0f;
};

class TeamExt {
 public:
  // 1 for the first player team, 2 for the second ...; Environment for the
  // environment team; Unknown for any other.
  static Team GetTeamId(const BattleTeam& team);
  static Team GetTeamId(const BattleTopology& topology, PlayerRole role) { return GetTeamId(topology.FindTeam(role)); }
  static const BattleTeam& FindTeam(const BattleTopology& topology, Team teamId);
  // Blue1 <-> Red2; any other logs and gives Unknown.
  static Team GetOpponentTeam(Team team);
};

class BattleTopologyExt {
 public:
  static constexpr int32_t PVP3x3_HEROES_IN_TEAM = 3;
  static constexpr int32_t PVP5x5_HEROES_IN_TEAM = 5;

  // Allies -11 .. -15, enemies -21 .. -25; an index above 4 raises
  // Shared::ArgumentException.
  static ClientId GetAsyncPlayerID(bool ally, int32_t index);
  static std::unique_ptr<BattleTopology> AsyncPVETopology(ClientId playerID);
  static std::unique_ptr<BattleTopology> AsyncPVPTopology(ClientId playerID, int32_t teamSize, bool toRightTeam);
  static std::unique_ptr<BattleTopology> AsyncTopology(ClientId playerID, MissionType missionType, int32_t teamSize,
                                                       bool toRightTeam);
  static int32_t GetAllyCount(MissionType missionType);
  static int32_t GetEnemyCount(MissionType missionType);
};

}  // namespace Shared::Battle::Common

template <>
struct std::hash<Shared::Battle::Common::PlayerRole> {
  size_t operator()(const Shared::Battle::Common::PlayerRole& role) const noexcept {
    return size_t(uint32_t(role.GetHashCode()));
  }
};
