// The equipment and rune screens' list refreshes against std::sort over
// keys in flat arrays, on the tables of testing/app/HeroTables.h.
//
// EquipmentSort1000: 1,000 free pieces (the weapon and the five pieces of
// gear at levels 0 to 10, rows {0 or 1, 0 or 1, 0}) re-sorted from the
// same shuffled order. Ours: EquipmentItemComparer::Sort, the equipment
// window's refresh order (each piece's key, its POWER from the parameter
// tables, stars, type, class, level and ids, computed once per refresh);
// the peer: the same keys computed once per piece into a flat array, then
// std::sort of the array.
//
// RuneRefilter500: 500 runes of perks 1 to 5 refiltered by perk (1, 2, 3
// in turn) and sorted in the standard rune order, as the rune grids do.
// Ours: RuneGridWidget::CollectRunes and RuneItemComparer::Sort; the peer:
// flat keys filtered into an array and std::sort.
//
// Warm calls of ours must not allocate.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "battle/common/descriptions/MetaRecords.h"
#include "bench/BenchSupport.h"
#include "client/app/inventory/EquipmentExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/RunesExtensions.h"
#include "client/ui/heroes/EquipmentWindow.h"
#include "client/ui/heroes/RuneWidgets.h"
#include "meta/items/RuneDescriptions.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/RuneModels.h"
#include "testing/app/HeroTables.h"
#include "testing/app/MetaRig.h"

namespace {

using namespace ArvMeta;
using namespace ArvMeta::Inventory;
using namespace Client::UI;
using Testing::App::HeroTables;
namespace Yal = Shared::CommonData::Yal;

constexpr int32_t PIECES = 1000;
constexpr int32_t RUNES = 500;
// RUNES is a multiple of PERKS, so i % PERKS below deals the runes out evenly: 500 / 5 gives 100
// runes to each perk, and each filter step keeps 100.
constexpr int16_t PERKS = 5;

// Owns the rig, and through its inventory the items that pieces points to, so those pointers hold
// only while the World lives. ok turns true only when the tables loaded and the item counts came
// out right.
struct World {
  Testing::App::MetaRig rig;
  std::vector<const BaseEquipmentItemClient*> pieces;
  bool ok = false;
  World() {
    auto container = HeroTables::Container();
    // Five rune descriptions, one per perk, on the rune's tables.
    for (int16_t perk = 2; perk <= PERKS; ++perk) {
      auto rune = std::make_unique<Yal::RuneDescription>();
      // Perk 2 gets RUNE + 1 and perk 5 gets RUNE + 4, the ids that RUNE + i % PERKS picks for the
      // items below.
      rune->Id = int16_t(HeroTables::RUNE + perk - 1);
      rune->perkId = perk;
      // Perks 2, 3, 4 and 5 get the orders 2, 0, 1 and 2, so this order does not follow the perk
      // number.
      rune->Order = float(perk % 3);
      for (int16_t set : {HeroTables::RUNE_SET, int16_t(61)}) {
        auto grade = std::make_unique<Yal::RuneGradeDescription>();
        grade->RarityRpgParamTableDescId = set;
        rune->grades.push_back(std::move(grade));
      }
      container->Items.push_back(std::move(rune));
    }
    for (auto& item : container->Items) {
      // Perk 1 goes to the container's own rune instead of a new one. The cast gives null for
      // descriptions of other types, so they are passed over.
      if (auto* rune = dynamic_cast<Yal::RuneDescription*>(item.get()); rune != nullptr && rune->Id == HeroTables::RUNE) {
        rune->perkId = 1;
      }
    }
    // The container is handed over here, so its descriptions must be complete by now. When it is
    // refused, ok stays false and each benchmark stops at its first check.
    if (!rig.UseDatabase(std::move(container))) return;
    std::vector<std::unique_ptr<ItemUpdateContainer>> batch;
    std::mt19937 random(7);
    for (int32_t i = 0; i < PIECES; ++i) {
      // Ids run from 10000 to 10999 and the runes' from 20000 to 20499, so no two items share one
      // and the id can settle a remaining tie.
      const ItemID id(10000 + i);
      const int16_t type = int16_t(1 + i % 6);
      const int16_t level = int16_t(random() % 11);
      std::unique_ptr<BaseEquipmentItemClient> piece;
      if (type == 1) {
        piece = std::make_unique<WeaponItem>(id, HeroTables::WEAPON, level, int16_t(random() % 2), ItemID::Invalid,
                                             std::nullopt, 0);
      } else {
        piece = std::make_unique<DefaultEquipmentItemClient>(id, int16_t(300 + type), level, int16_t(random() % 2),
                                                             ItemID::Invalid, std::nullopt, 0);
      }
      piece->LevelRpgParamInfoIndexes = {int32_t(random() % 2), int32_t(random() % 2), 0};
      batch.push_back(ItemUpdateContainer::Update(std::move(piece)));
    }
    for (int32_t i = 0; i < RUNES; ++i) {
      batch.push_back(ItemUpdateContainer::Update(std::make_unique<RuneClientItem>(
          ItemID(20000 + i), int16_t(HeroTables::RUNE + i % PERKS), int16_t(random() % 3), int16_t(random() % 2), 0,
          std::vector<int32_t>{int32_t(random() % 2)}, std::nullopt)));
    }
    rig.Inventory().OnItemsUpdated(batch);
    for (const auto& entry : rig.Inventory().Equipment) pieces.push_back(entry.second);
    // Without the shuffle the list would start in the inventory's own iteration order, which could
    // already be partly sorted.
    std::shuffle(pieces.begin(), pieces.end(), random);
    ok = pieces.size() == size_t(PIECES) && rig.Inventory().Runes.Count() == RUNES;
  }
};

World& TheWorld() {
  // Built on the first call and never deleted, so the benchmarks share one inventory and no
  // teardown order matters at exit.
  static World* world = new World();
  return *world;
}

// --- the peer: flat keys ---

struct PieceKey {
  int32_t hero;
  float power;
  int32_t stars;
  float typeOrder;
  int16_t type, cls, level, desc;
  int32_t id;
  // Hero, power and stars go from high to low, the rest from low to high: at equal hero and power,
  // 3 stars come before 2. Ids are unique, so no two keys tie, and std::sort, which is not stable,
  // has just one possible result. Power must not be NaN, or this is no strict weak order.
  bool operator<(const PieceKey& o) const {
    if (hero != o.hero) return hero > o.hero;
    if (power != o.power) return power > o.power;
    if (stars != o.stars) return stars > o.stars;
    if (typeOrder != o.typeOrder) return typeOrder < o.typeOrder;
    if (type != o.type) return type < o.type;
    if (cls != o.cls) return cls < o.cls;
    if (level != o.level) return level < o.level;
    if (desc != o.desc) return desc < o.desc;
    return id < o.id;
  }
};

std::vector<PieceKey> PeerKeys(const std::vector<const BaseEquipmentItemClient*>& pieces) {
  std::vector<PieceKey> keys;
  keys.reserve(pieces.size());
  for (const auto* p : pieces) {
    const auto k = EquipmentItemComparer::KeyOf(*p);
    // Filled by position, so this list must follow the field order of PieceKey; the same line in
    // EquipmentSortPeer must change with it.
    keys.push_back({k.heroItemId, k.power, k.stars, k.typeOrder, k.typeId, k.classId, k.level, k.descId, k.itemId});
  }
  return keys;
}

void EquipmentSortOurs(benchmark::State& state) {
  World& world = TheWorld();
  if (!BenchSupport::Check(state, world.ok, "the tables did not load")) return;
  std::vector<const BaseEquipmentItemClient*> list = world.pieces;
  std::vector<EquipmentItemComparer::Key> keys;
  // This untimed call is the cold one: keys starts empty here and is handed on to the timed calls,
  // which then run warm.
  EquipmentItemComparer::Sort(list, keys);
  std::vector<PieceKey> peer = PeerKeys(world.pieces);
  std::sort(peer.begin(), peer.end());
  bool same = list.size() == peer.size();
  for (size_t i = 0; same && i < list.size(); ++i) same = list[i]->ItemId.SerializeTo() == peer[i].id;
  if (!BenchSupport::Check(state, same, "both sides give the same order of 1,000 pieces")) return;
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    // Starts each round from the shuffled order; otherwise every round after the first would sort
    // a sorted list. The sizes are equal, so the copy needs no allocation, but its time counts.
    std::copy(world.pieces.begin(), world.pieces.end(), list.begin());
    EquipmentItemComparer::Sort(list, keys);
    benchmark::DoNotOptimize(list.data());
  }
}

void EquipmentSortPeer(benchmark::State& state) {
  World& world = TheWorld();
  if (!BenchSupport::Check(state, world.ok, "the tables did not load")) return;
  std::vector<PieceKey> keys;
  keys.reserve(world.pieces.size());
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    // The keys are rebuilt from the shuffled pieces in each round, so no separate copy is needed,
    // and clear keeps the reserved memory.
    keys.clear();
    for (const auto* p : world.pieces) {
      const auto k = EquipmentItemComparer::KeyOf(*p);
      keys.push_back({k.heroItemId, k.power, k.stars, k.typeOrder, k.typeId, k.classId, k.level, k.descId, k.itemId});
    }
    std::sort(keys.begin(), keys.end());
    benchmark::DoNotOptimize(keys.data());
  }
}

struct RuneKey {
  int32_t equipment;
  float power;
  int16_t grade, level;
  float order;
  int16_t desc;
  int32_t id;
  int16_t perk;
  // Perk takes no part here; only the filters read it. Within one perk the runes of this data
  // share a description, so order and desc tie, and the unique id decides after level.
  bool operator<(const RuneKey& o) const {
    if (equipment != o.equipment) return equipment > o.equipment;
    if (power != o.power) return power > o.power;
    if (grade != o.grade) return grade > o.grade;
    if (level != o.level) return level > o.level;
    if (order != o.order) return order < o.order;
    if (desc != o.desc) return desc < o.desc;
    return id < o.id;
  }
};

std::vector<RuneKey> RuneKeys(World& world) {
  std::vector<RuneKey> keys;
  for (const auto& entry : world.rig.Inventory().Runes) {
    const RuneClientItem& r = *entry.second;
    // Each rune gets the invalid id as its equipment, so the first comparison ties throughout and
    // power is the first to decide.
    keys.push_back({ItemID::Invalid.SerializeTo(), RunesExtensions::GetCurrentRpgParam(r, Yal::RpgParam::POWER), r.Grade, r.Level,
                    r.runeItemDescription->Order, r.DescId, r.ItemId.SerializeTo(), r.runeItemDescription->perkId});
  }
  return keys;
}

void RuneRefilterOurs(benchmark::State& state) {
  World& world = TheWorld();
  if (!BenchSupport::Check(state, world.ok, "the tables did not load")) return;
  std::vector<const RuneClientItem*> runes;
  runes.reserve(RUNES);
  std::vector<RuneItemComparer::Key> keys;
  RuneGridWidget::CollectRunes(2, runes);
  RuneItemComparer::Sort(runes, keys);
  std::vector<RuneKey> all = RuneKeys(world);
  std::vector<RuneKey> peer;
  for (const RuneKey& k : all) {
    if (k.perk == 2) peer.push_back(k);
  }
  std::sort(peer.begin(), peer.end());
  // Two empty lists would also match, so an empty result has to fail the check.
  bool same = runes.size() == peer.size() && !runes.empty();
  for (size_t i = 0; same && i < runes.size(); ++i) same = runes[i]->ItemId.SerializeTo() == peer[i].id;
  if (!BenchSupport::Check(state, same, "both sides give the same runes of perk 2 in the same order")) return;
  int32_t perk = 0;
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    // Goes 1, 2, 3, 1 and so on. The warm-up used perk 2 alone, which is enough because each perk
    // has 100 runes.
    perk = perk % 3 + 1;
    RuneGridWidget::CollectRunes(perk, runes);
    RuneItemComparer::Sort(runes, keys);
    benchmark::DoNotOptimize(runes.data());
  }
}

void RuneRefilterPeer(benchmark::State& state) {
  World& world = TheWorld();
  if (!BenchSupport::Check(state, world.ok, "the tables did not load")) return;
  // The powers are read here, before the timing, so the timed rounds only filter and sort;
  // EquipmentSortPeer instead computes its keys in each round.
  const std::vector<RuneKey> all = RuneKeys(world);
  std::vector<RuneKey> list;
  list.reserve(all.size());
  int16_t perk = 0;
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    perk = int16_t(perk % 3 + 1);
    list.clear();
    for (const RuneKey& k : all) {
      if (k.perk == perk) list.push_back(k);
    }
    std::sort(list.begin(), list.end());
    benchmark::DoNotOptimize(list.data());
  }
}

}  // namespace

BENCHMARK(EquipmentSortOurs)->Name("EquipmentSort1000/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(EquipmentSortPeer)->Name("EquipmentSort1000/peer")->Unit(benchmark::kMicrosecond);
BENCHMARK(RuneRefilterOurs)->Name("RuneRefilter500/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(RuneRefilterPeer)->Name("RuneRefilter500/peer")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  // These names must equal the ones given to Name above, since they are what ties a pair to its
  // two benchmarks.
  return BenchSupport::RunWithRatios(argc, argv, "Equipment and rune list refreshes against flat keys",
                                     {{"EquipmentSort1000/ours", "EquipmentSort1000/peer", 1.5},
                                      {"RuneRefilter500/ours", "RuneRefilter500/peer", 0.0}});
}
