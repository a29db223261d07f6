/*
 * Reads the bytes into a topology that already holds one client, and requires a failed read to
 * leave its text form as it was. A successful read must write, read back and write again to equal
 * bytes. The roles are then held against the player count and their indices, and the teams against
 * their owner.
 */
#include "fuzz/bodies/BattleTopologyFuzz.h"

#include <exception>
#include <string>
#include <vector>

#include "battle/common/descriptions/BattleTopology.h"
#include "fuzz/bodies/DescriptionsFuzzSupport.h"

namespace Shared::Battle::Common::Fuzz {

bool RunBattleTopology(const uint8_t* data, size_t size) {
  BattleTopology topology(true, false, {{ClientId(7)}});
  const std::string before = topology.ToString();
  if (!Read(topology, Bytes(data, size))) return topology.ToString() == before;
  // What was read writes back as it was read.
  const std::vector<uint8_t> written = Write(topology);
  BattleTopology again;
  if (!Read(again, written) || Write(again) != written) return false;
  std::vector<PlayerRole> roles;
  for (const PlayerRole& role : *topology.AllRoles()) roles.push_back(role);
  if (int32_t(roles.size()) != topology.GetPlayersCount()) return false;
  for (size_t i = 0; i < roles.size(); ++i) {
    const int32_t index = topology.GetRoleIndex(roles[i]);
    // A repeated role may answer with an earlier index: for A, B, A the third lookup may give 0,
    // as long as an equal role stands there.
    if (index < 0 || size_t(index) > i || roles[size_t(index)] != roles[i]) return false;
    const BattleTeam& team = topology.FindTeam(roles[i]);
    (void)team.HasRole(roles[i]);
    (void)TeamExt::GetTeamId(team);
    (void)topology.FindPlayer(roles[i]);
  }
  for (const BattleTeam* team : *topology.EnumerateAllTeams()) {
    if (team->Owner() != &topology) return false;
    for (const ClientId id : *team->AllClients()) (void)topology.FindTeam(id);
  }
  return true;
}

}  // namespace Shared::Battle::Common::Fuzz
