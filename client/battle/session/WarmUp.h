#pragma once

// What a battle reads and makes ahead, between the scene load and the view:
// the logic's object pools on the calling thread, every presentation
// resource record and every algorithm's static data record.

#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace Shared::Battle::Common {
class AlgorithmID;
class BattleTopology;
class Descriptions;
class IMapData;
class PlayerDataSet;
class ResourceFactory;
}  // namespace Shared::Battle::Common
namespace Shared::Battle::Trusted {
class StaticDataFactory;
}
namespace Shared::CommonData::Yal {
class ItemsDescriptions;
}

namespace Mixed {

// A row of the pool warm-up table: how many objects of a pooled type.
struct PoolWarmUpRow {
  int32_t Count;
  std::string_view Type;
};

// The table in full, every type the battle pools, by its printed name.
const std::vector<PoolWarmUpRow>& PoolWarmUpTable();

// Where a listed type's objects come from in this build: its pool's
// warm-up and the pool's type, as the pools' statistics name it.
struct PoolWarmUpHook {
  std::string_view Type;
  void (*Precache)(int32_t count) = nullptr;
  const std::type_info* Pool = nullptr;
};

// The hooks of the listed types that this build pools, by the table's
// names: the algorithm kinds from the algorithm factory's registered rows,
// the others from their own pools. Types the build lacks (or holds by
// value) have none.
std::vector<PoolWarmUpHook> PoolWarmUpHooks();

// A table row with the pool it fills.
struct PoolWarmUpEntry {
  int32_t Count;
  PoolWarmUpHook Hook;
};
// The rows of the table that this build can fill, in table order.
std::vector<PoolWarmUpEntry> ResolvePoolWarmUpTable();

// Pools of this build that the table does not list, each with the objects
// the engine holds of it at once whatever the content: the component
// events of every tag, the scratch lists of a slot signal's firing, the
// empty chunk of the message applier.
const std::vector<PoolWarmUpEntry>& EnginePoolWarmUpTable();

// Fills the calling thread's pools of every listed type this build has,
// then the engine's own rows; the number of listed types filled.
int32_t PrecacheMemoryPools();

// What one battle's own content can hold at once, by algorithm type id:
// every unit it fields (one per unit preset of the map's spawn points, the
// players' heroes, the topology's event unit, the summons of their
// abilities, the God with the abilities the scenario casts) running each
// of its abilities once, every reference to a logic record making one node
// of the record's kind. Missing descriptions and records count nothing.
class BattlePoolNeeds {
 public:
  static constexpr int32_t MAX_NEED = 4096;
  struct Battle {
    const Shared::Battle::Common::Descriptions* Descriptions = nullptr;
    const Shared::Battle::Common::IMapData* MapData = nullptr;
    const Shared::CommonData::Yal::ItemsDescriptions* Items = nullptr;
    const Shared::Battle::Common::PlayerDataSet* Players = nullptr;
    const Shared::Battle::Common::BattleTopology* Topology = nullptr;
  };

  static std::map<int32_t, int32_t> Count(const Battle& battle,
                                          Shared::Battle::Trusted::StaticDataFactory& records,
                                          const Shared::Battle::Common::ResourceFactory& resources);
  // The nodes one ability's records make, by algorithm type id, added to
  // `counts`.
  static void CountAbility(int32_t abilityId, Shared::Battle::Trusted::StaticDataFactory& records,
                           const Shared::Battle::Common::ResourceFactory& resources,
                           std::map<int32_t, int32_t>& counts);

 private:
  BattlePoolNeeds(const Battle& battle, Shared::Battle::Trusted::StaticDataFactory& records,
                  const Shared::Battle::Common::ResourceFactory& resources)
      : mBattle(battle), mRecords(records), mResources(resources) {}
  using Counts = std::map<int32_t, int32_t>;
  // Adds up, each kind at most MAX_NEED: data that names a record from
  // many places must not fill a pool without end.
  static void Add(Counts& into, const Counts& from);
  // What one of each makes, worked once per battle: shared records,
  // abilities and units are counted from their first walk.
  Counts Unit(int16_t descriptionId);
  Counts Weapon(int16_t weaponId);
  Counts Ability(int32_t abilityId);
  Counts Record(const Shared::Battle::Common::AlgorithmID& id);

  const Battle& mBattle;
  Shared::Battle::Trusted::StaticDataFactory& mRecords;
  const Shared::Battle::Common::ResourceFactory& mResources;
  Counts mCounts;
  std::map<std::pair<int32_t, int32_t>, Counts> mRecordMemo;
  std::map<int32_t, Counts> mAbilityMemo;
  std::map<int32_t, Counts> mUnitMemo;
  // What the walk is inside of, so that cyclic data ends.
  std::set<int32_t> mUnitPath;
  std::set<int32_t> mAbilityPath;
  std::set<std::pair<int32_t, int32_t>> mRecordPath;
};

class WarmUp {
 public:
  static void WarmUpLogic();
  static void WarmUpResources();
  static void WarmUpStaticData();
  // Fills the calling thread's pools of every algorithm kind up to what
  // the battle's content can hold at once (BattlePoolNeeds), with what the
  // kinds make besides their nodes; the number of pools filled.
  static int32_t WarmUpBattlePools(const BattlePoolNeeds::Battle& battle);
};

}  // namespace Mixed
