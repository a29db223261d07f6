#pragma once

// What a battle can put on screen, listed before it starts so that nothing
// loads while it runs: the model of every unit the map spawns, the players'
// heroes, the summons and the topology's event unit, and the presentation
// resources of every ability they can cast (weapons' and the God's scenario
// casts included), each path once, in discovery order.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/abilitydata/ResourceFactory.h"

namespace Shared::Battle::Common {
class Descriptions;
class IMapData;
class BattleTopology;
class PlayerDataSet;
}  // namespace Shared::Battle::Common
namespace Shared::CommonData::Yal {
class ItemsDescriptions;
}

namespace Client::Battle {

class BattleAssets {
 public:
  // The players and the event unit come from the battle (null: skipped).
  struct Context {
    const Shared::Battle::Common::PlayerDataSet* Players = nullptr;
    const Shared::Battle::Common::BattleTopology* Topology = nullptr;
  };

  static std::vector<std::string> GetAssetsToCache(const Shared::Battle::Common::Descriptions& descriptions,
                                                   const Shared::Battle::Common::IMapData& mapData,
                                                   const Shared::CommonData::Yal::ItemsDescriptions* itemDescs,
                                                   const Context* context,
                                                   const Shared::Battle::Common::ResourceFactory& resources);
  // The slot types the mission's scenario casts on the God team, in order
  // of discovery; none without any.
  static std::optional<std::vector<int32_t>> GetCastAbilities(const Shared::Battle::Common::IMapData& mapData);

 private:
  BattleAssets(const Shared::Battle::Common::Descriptions& descriptions,
               const Shared::CommonData::Yal::ItemsDescriptions* itemDescs,
               const Shared::Battle::Common::ResourceFactory& resources);
  // The abilities of the supervisor's slots the map's scenario casts.
  void CacheGodAbilityes(const Shared::Battle::Common::IMapData& mapData);
  void CacheUnit(int16_t descriptionId, int16_t skinId);
  void CacheAbility(int32_t abilityId);
  void ProcessHeroWeapon(int16_t weaponId);
  void Add(const std::string& path);

  const Shared::Battle::Common::Descriptions& mDescriptions;
  const Shared::CommonData::Yal::ItemsDescriptions* mItems;
  const Shared::Battle::Common::ResourceFactory& mResources;
  std::optional<Shared::Battle::Common::NameTable> mNames;
  std::vector<std::string> mPaths;
  std::set<std::string> mListed;
  std::set<std::pair<int16_t, int16_t>> mUnits;
  std::set<int32_t> mAbilities;
};

}  // namespace Client::Battle
