#pragma once

// The co-op battle the peer battle tests play: God (team 1) and one team of
// two players, the warden's player first and the archer's second, each with
// its hero at grade 0 and level 1, their clients 11 and 12.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/geometry/Vector.h"
#include "battle/common/protocol/BattleDescription.h"
#include "battle/common/units/UnitData.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "battle/trusted/world/UnitImpl.h"
#include "client/battle/tests/PeerUnitDifferences.h"
#include "testing/trusted/ContentFolder.h"

namespace PeerTesting {

inline const Shared::Battle::Common::PlayerRole COOP_GOD(1, 0);
inline const Shared::Battle::Common::PlayerRole COOP_FIRST(2, 0);
inline const Shared::Battle::Common::PlayerRole COOP_SECOND(2, 1);

// The units the tests place themselves, under the same ids on every peer.
inline const Shared::Battle::Common::EntityId COOP_FIRST_HERO(1001);
inline const Shared::Battle::Common::EntityId COOP_SECOND_HERO(1002);
inline const Shared::Battle::Common::EntityId COOP_CREEP(1003);
inline const Shared::Battle::Common::EntityId COOP_RANGED(1004);

inline std::unique_ptr<Shared::Battle::Common::PlayerDataSet> CoopPlayers() {
  using namespace Shared::Battle::Common;
  using Testing::Trusted::ContentFolder;
  auto players = std::make_unique<PlayerDataSet>();
  const std::pair<PlayerRole, int16_t> heroes[] = {{COOP_FIRST, ContentFolder::WARDEN},
                                                   {COOP_SECOND, ContentFolder::ARCHER}};
  for (const auto& [role, hero] : heroes) {
    std::vector<std::unique_ptr<PlayerHero>> list;
    list.push_back(std::make_unique<PlayerHero>(hero, int16_t(0), int16_t(1), std::nullopt, std::nullopt, nullptr,
                                                nullptr, 1.0f));
    players->Add(role, PlayerData::CreatePlayerData(std::move(list), "p" + std::to_string(role.PlayerIdInTeam())));
  }
  return players;
}

// The description `role`'s peer gets for the battle `battleId` of the sample
// mission (God's names no client).
inline std::unique_ptr<Shared::Protocol::BattleDescription> CoopDescription(Shared::Battle::Common::PlayerRole role,
                                                                            int64_t battleId) {
  using namespace Shared::Battle::Common;
  using Testing::Trusted::ContentFolder;
  auto topology =
      std::make_unique<BattleTopology>(true, true, std::vector<std::vector<ClientId>>{{ClientId(11), ClientId(12)}});
  const ClientId client = role == COOP_GOD ? ClientId::Invalid : topology->FindPlayer(role);
  return std::make_unique<Shared::Protocol::BattleDescription>(
      std::move(topology), role, client, ContentFolder::MISSION_UID, BattleScriptType::Basic_1x1,
      MatchMakerBasketType::Common, CoopPlayers(), battleId, nullptr, true);
}

// The unit of `description` under `id` in the world, as the peer-world tests
// place theirs; a hero joins its role's hero set. Null when the description
// is unknown or the repository refuses the unit.
inline Shared::Battle::Trusted::IUnitImpl* PlaceUnit(Shared::Battle::Trusted::TrustedLogic& world,
                                                     Shared::Battle::Common::EntityId id,
                                                     Shared::Battle::Common::PlayerRole role, int16_t description,
                                                     Geom2d::Vector at) {
  using namespace Shared::Battle::Common;
  const auto* desc = world.Descriptions()->GetUnitDescription(description);
  if (desc == nullptr) return nullptr;
  UnitDataStatic* record = UnitDataStatic::Construct(role, desc->ClassType(), description, 0);
  UnitDataDynamic* dynamic = UnitDataDynamic::Construct(desc, nullptr, at, Geom2d::Rotation::Identity, "placed",
                                                        "group", "tag", 0, false);
  Shared::Battle::Trusted::IUnitImpl* unit = world.UnitRepository().Construct(
      Shared::Battle::Trusted::UnitP2pSyncInfo(), id, record, dynamic, nullptr, nullptr,
      Shared::DeltaTime::Infinity(), 0);
  if (unit != nullptr && desc->ClassType() == UnitClassType::Hero) {
    world.ClientDB().GetPlayerRoleControlledHeroSet(role)->Registrate(unit);
  }
  return unit;
}

// Both players' heroes side by side at `heroX` (the archer one step left of
// the warden), the environment's creep and ranged creep at 8 and 9, each
// through the rig's Place(id, role, description, at).
template <class Rig>
void PlaceCoop(Rig& rig, float heroX) {
  using Shared::Battle::Common::PlayerRole;
  using Testing::Trusted::ContentFolder;
  rig.Place(COOP_FIRST_HERO, COOP_FIRST, ContentFolder::WARDEN, Geom2d::Vector(heroX, 0));
  rig.Place(COOP_SECOND_HERO, COOP_SECOND, ContentFolder::ARCHER, Geom2d::Vector(heroX - 1, 0));
  rig.Place(COOP_CREEP, PlayerRole(0, 0), ContentFolder::CREEP, Geom2d::Vector(8, 0));
  rig.Place(COOP_RANGED, PlayerRole(0, 0), ContentFolder::RANGED_CREEP, Geom2d::Vector(9, 0));
}

// What a rig of peers (`peers`: owning pointers to peers with Left and
// Role) finds between the first peer still in and every other one: the
// units each holds and, for the units of both, their whole state.
// `worldOf(peer)` is a peer's trusted world.
template <class Peers, class WorldOf>
std::vector<std::string> PeerDifferences(Peers& peers, WorldOf worldOf) {
  std::vector<std::string> out;
  decltype(peers.front().get()) base = nullptr;
  for (auto& peer : peers) {
    if (peer->Left) continue;
    if (base == nullptr) {
      base = peer.get();
      continue;
    }
    AddUnitDifferences(worldOf(*base), worldOf(*peer), peer->Role.ToString(), base->Role.ToString(), out);
  }
  return out;
}

}  // namespace PeerTesting
