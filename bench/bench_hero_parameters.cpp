// Hero parameter totals against a hand-written sum over the same tables in
// flat arrays, over the tables of testing/app/HeroTables.h.
//
// PowerTotal: an owned hero (grade 2, level 1) wearing the weapon and the
// five pieces of gear at level 3 with rows {0, 1, 0}, each with two runes of
// grade 0 at level 2. Ours: the POWER total of a provider set up from the
// hero (the views built once), IHeroRpgParametersProviderExtensions. The
// peer: the same sources in flat arrays indexed by id (value rows, table
// sets, the hero's pieces and runes), the same walk: hero, each piece then
// its runes, the bonus share of the hero part, in floats.
//
// PowerRefresh100: 100 such heroes; ours: the inventory's power cache after
// a batch that carries one hero (that hero's sums taken anew from its items
// into flat per-parameter arrays, the other 99 read from the sums they
// kept, every cached power compared and replaced); the peer: the flat sum
// for 100 heroes into a flat array, which keeps nothing from one refresh to
// the next. PowerRefresh100All: the same after a batch that carries all 100
// heroes, so that every hero takes its sums anew, against the same peer.
//
// Resort200: the heroes screen's list of the 200 hero descriptions (the
// tables' two heroes and 198 more on the same tables, 1 to 3 stars, Orders
// 0 to 10), half of them owned, re-sorted from the same shuffled order.
// Ours: HeroItemDescriptionComparer::Sort (owned, stars, cached power,
// Order, id, looked up in the inventory and the database); the peer: the
// same keys from flat arrays indexed by description id and std::sort.
//
// Warm calls of ours must not allocate.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchSupport.h"
#include "client/app/inventory/HeroItemsComparer.h"
#include "client/app/inventory/HeroRpgParametersProvider.h"
#include "client/app/inventory/PlayerInventory.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/RuneModels.h"
#include "testing/app/HeroTables.h"
#include "testing/app/MetaRig.h"

namespace {

using namespace ArvMeta;
using namespace ArvMeta::Inventory;
using Testing::App::HeroTables;
namespace Yal = Shared::CommonData::Yal;

constexpr int32_t HERO_COUNT = 100;
constexpr int16_t FIRST_EXTRA = 500;
constexpr int32_t EXTRAS = 198;

int16_t DescOfHero(int32_t h) { return h == 0 ? HeroTables::HERO : int16_t(FIRST_EXTRA + h - 1); }
constexpr int16_t PIECE_LEVEL = 3;
constexpr int16_t RUNE_LEVEL = 2;

struct World {
  Testing::App::MetaRig rig;
  bool ok = false;
  World() {
    auto container = HeroTables::Container();
    for (int32_t i = 0; i < EXTRAS; ++i) {
      container->Items.push_back(HeroTables::Hero(int16_t(FIRST_EXTRA + i), int16_t(1 + i % 3), float((i * 37) % 11)));
    }
    if (!rig.UseDatabase(std::move(container))) return;
    std::vector<std::unique_ptr<ItemUpdateContainer>> batch;
    int32_t next = 1000;
    for (int32_t h = 0; h < HERO_COUNT; ++h) {
      const ItemID heroId(h + 1);
      std::vector<ItemID> worn;
      for (int16_t type = 1; type <= 6; ++type) {
        const ItemID pieceId(next++);
        std::unique_ptr<BaseEquipmentItemClient> piece;
        if (type == 1) {
          piece = std::make_unique<WeaponItem>(pieceId, HeroTables::WEAPON, PIECE_LEVEL, int16_t(1), heroId,
                                               std::nullopt, 0);
        } else {
          piece = std::make_unique<DefaultEquipmentItemClient>(pieceId, int16_t(300 + type), PIECE_LEVEL, int16_t(1),
                                                               heroId, std::nullopt, 0);
        }
        piece->LevelRpgParamInfoIndexes = {0, 1, 0};
        for (int32_t r = 0; r < 2; ++r) {
          const ItemID runeId(next++);
          piece->InsertedRunes.push_back(runeId);
          batch.push_back(ItemUpdateContainer::Update(std::make_unique<RuneClientItem>(
              runeId, HeroTables::RUNE, RUNE_LEVEL, int16_t(0), 0, std::vector<int32_t>{0}, pieceId)));
        }
        batch.push_back(ItemUpdateContainer::Update(std::move(piece)));
        worn.push_back(pieceId);
      }
      batch.push_back(ItemUpdateContainer::Update(std::make_unique<HeroItem>(
          heroId, DescOfHero(h), int16_t(0), int16_t(1), int16_t(2), worn, std::nullopt, 0, std::nullopt)));
    }
    rig.Inventory().OnItemsUpdated(batch);
    ok = rig.Inventory().Heroes.Count() == HERO_COUNT && rig.Inventory().HeroItemIdToPower.Count() == HERO_COUNT;
  }
};

World& TheWorld() {
  static World* world = new World();
  return *world;
}

// --- the peer: the same tables in flat arrays ---

struct PeerRow {
  int16_t parameter = 0;
  std::vector<float> values;
};

struct PeerPiece {
  int16_t set = 0;
  int16_t level = 0;
  int32_t rows[3] = {0, 0, 0};
  int16_t runeSet[2] = {0, 0};
  int16_t runeLevel[2] = {0, 0};
};

struct PeerHero {
  int16_t gradesSet = 0;
  int16_t levelsSet = 0;
  int16_t grade = 0;
  int16_t level = 0;
  PeerPiece pieces[6];
};

struct Peer {
  // Row id -> row; table set id -> tables -> alternatives (row ids).
  std::vector<PeerRow> rows = std::vector<PeerRow>(200);
  std::vector<std::vector<std::vector<int16_t>>> sets = std::vector<std::vector<std::vector<int16_t>>>(100);
  PeerHero hero;

  explicit Peer(const Yal::ItemsDescriptions& db) {
    for (const auto& [id, row] : db.RpgParamValueDescriptions) rows[size_t(id)] = PeerRow{row->rpgParamDescId, row->valuesByLevels};
    for (const auto& [id, set] : db.RpgParamTableSetDescriptions) {
      for (const auto& table : set->rpgParamTables) {
        std::vector<int16_t> alternatives;
        for (const auto& info : table->rpgParams) alternatives.push_back(info->RpgParamValueDescId);
        sets[size_t(id)].push_back(std::move(alternatives));
      }
    }
    hero.gradesSet = HeroTables::HERO_GRADES_SET;
    hero.levelsSet = HeroTables::HERO_LEVELS_SET;
    hero.grade = 2;
    hero.level = 1;
    for (PeerPiece& piece : hero.pieces) {
      piece.set = HeroTables::EQUIPMENT_SET;
      piece.level = PIECE_LEVEL;
      piece.rows[1] = 1;
      piece.runeSet[0] = piece.runeSet[1] = HeroTables::RUNE_SET;
      piece.runeLevel[0] = piece.runeLevel[1] = RUNE_LEVEL;
    }
  }

  float SetValue(int16_t set, int16_t parameter, int32_t level, const int32_t* chosen, int32_t chosenCount) const {
    float sum = 0;
    const std::vector<std::vector<int16_t>>& tables = sets[size_t(set)];
    for (size_t i = 0; i < tables.size(); ++i) {
      const int32_t pick = int32_t(i) < chosenCount ? chosen[i] : 0;
      const PeerRow& row = rows[size_t(tables[i][size_t(pick)])];
      if (row.parameter != parameter || row.values.empty() || level < 0) continue;
      const size_t last = std::min(size_t(level), row.values.size() - 1);
      float part = 0;
      for (size_t k = 0; k <= last; ++k) part += row.values[k];
      sum += part;
    }
    return sum;
  }

  float Total(int16_t parameter, int32_t depth) const {
    if (depth <= 0) return 0;
    const float h = SetValue(hero.gradesSet, parameter, hero.grade, nullptr, 0) +
                    SetValue(hero.levelsSet, parameter, hero.level, nullptr, 0);
    float total = h;
    for (const PeerPiece& piece : hero.pieces) {
      total += SetValue(piece.set, parameter, piece.level, piece.rows, 3);
      for (int32_t r = 0; r < 2; ++r) total += SetValue(piece.runeSet[r], parameter, piece.runeLevel[r], nullptr, 0);
    }
    // POWER has no link in these tables; its bonus is the hero part's share.
    if (parameter == Yal::RpgParam::POWER) total += h * Total(Yal::RpgParam::ADDITIONAL_ITEM_POWER_PERCENT, depth - 1);
    return total;
  }
};

const HeroItem& FirstHero() { return **TheWorld().rig.Inventory().Heroes.TryGet(ItemID(1)); }

float OursPower(const HeroRpgParametersProvider& provider) {
  return IHeroRpgParametersProviderExtensions::GetRpgParameter(provider, Yal::RpgParam::POWER,
                                                               IHeroRpgParametersProviderExtensions::DEFAULT_DEPTH);
}

void PowerTotalOurs(benchmark::State& state) {
  World& world = TheWorld();
  if (!BenchSupport::Check(state, world.ok, "the hero tables did not load")) return;
  HeroRpgParametersProviderHolder provider;
  provider->InitWithHeroItem(FirstHero());
  const Peer peer(*world.rig.Data().ItemsDescriptions());
  // 125 + 6 x (39 + 7 + 2 x 12) + 62.5: rows 110 and 113 of each piece at
  // level 3, row 120 of each rune at level 2, half the hero part.
  const float expected = 125.0f + 6.0f * (39.0f + 7.0f + 24.0f) + 62.5f;
  if (!BenchSupport::Check(state, OursPower(*provider) == expected && peer.Total(Yal::RpgParam::POWER, 10) == expected,
                           "both sides total the hand-worked power")) {
    return;
  }
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) benchmark::DoNotOptimize(OursPower(*provider));
}

void PowerTotalFlat(benchmark::State& state) {
  World& world = TheWorld();
  if (!BenchSupport::Check(state, world.ok, "the hero tables did not load")) return;
  const Peer peer(*world.rig.Data().ItemsDescriptions());
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) benchmark::DoNotOptimize(peer.Total(Yal::RpgParam::POWER, 10));
}

void PowerRefreshOurs(benchmark::State& state) {
  World& world = TheWorld();
  if (!BenchSupport::Check(state, world.ok, "the hero tables did not load")) return;
  PlayerInventory& inventory = world.rig.Inventory();
  const HeroItem& hero = FirstHero();
  const std::vector<UpdatedItem> batch = {UpdatedItem(&hero, &hero, false, true, false)};
  // Warm: the pools hold every view one refresh needs.
  inventory.UpdateHeroPower(batch);
  const Peer peer(*world.rig.Data().ItemsDescriptions());
  const float* cached = inventory.HeroItemIdToPower.TryGet(ItemID(HERO_COUNT));
  if (!BenchSupport::Check(state, cached != nullptr && *cached == peer.Total(Yal::RpgParam::POWER, 10),
                           "the cache holds the flat sum")) {
    return;
  }
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    inventory.UpdateHeroPower(batch);
    benchmark::DoNotOptimize(inventory.HeroItemIdToPower.Count());
  }
}

// The same refresh after a batch that carries every hero: each takes its
// sums anew.
void PowerRefreshAllOurs(benchmark::State& state) {
  World& world = TheWorld();
  if (!BenchSupport::Check(state, world.ok, "the hero tables did not load")) return;
  PlayerInventory& inventory = world.rig.Inventory();
  std::vector<UpdatedItem> batch;
  for (const auto& [id, hero] : inventory.Heroes) batch.emplace_back(hero, hero, false, true, false);
  inventory.UpdateHeroPower(batch);
  const Peer peer(*world.rig.Data().ItemsDescriptions());
  bool same = batch.size() == size_t(HERO_COUNT);
  for (const auto& [id, hero] : inventory.Heroes) {
    const float* cached = inventory.HeroItemIdToPower.TryGet(id);
    same = same && cached != nullptr && *cached == peer.Total(Yal::RpgParam::POWER, 10);
  }
  if (!BenchSupport::Check(state, same, "the cache holds the flat sums")) return;
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    inventory.UpdateHeroPower(batch);
    benchmark::DoNotOptimize(inventory.HeroItemIdToPower.Count());
  }
}

void PowerRefreshFlat(benchmark::State& state) {
  World& world = TheWorld();
  if (!BenchSupport::Check(state, world.ok, "the hero tables did not load")) return;
  const Peer peer(*world.rig.Data().ItemsDescriptions());
  std::vector<float> cache(HERO_COUNT, 0.0f);
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    for (int32_t h = 0; h < HERO_COUNT; ++h) cache[size_t(h)] = peer.Total(Yal::RpgParam::POWER, 10);
    benchmark::DoNotOptimize(cache.data());
  }
}

// --- the re-sort ---

using Descriptions = std::vector<const Yal::HeroItemDescription*>;

Descriptions Shuffled() {
  Descriptions list;
  for (const auto& [id, description] : TheWorld().rig.Data().ItemsDescriptions()->Heroes) list.push_back(description);
  std::mt19937 random(7);
  std::shuffle(list.begin(), list.end(), random);
  return list;
}

struct PeerKey {
  int16_t id = 0;
  bool owned = false;
  int32_t stars = 0;
  float power = 0;
  float order = 0;
};

struct PeerList {
  std::vector<uint8_t> owned = std::vector<uint8_t>(1024, 0);
  std::vector<float> power = std::vector<float>(1024, 0.0f);
  std::vector<int32_t> stars = std::vector<int32_t>(1024, 0);
  std::vector<float> order = std::vector<float>(1024, 0.0f);
  std::vector<int16_t> shuffled;
  std::vector<PeerKey> keys;

  explicit PeerList(const Descriptions& from) {
    const Yal::ItemsDescriptions& db = *TheWorld().rig.Data().ItemsDescriptions();
    for (const Yal::HeroItemDescription* d : from) {
      shuffled.push_back(d->Id);
      stars[size_t(d->Id)] = (*db.HeroRarities.TryGet(d->HeroRarityDescId))->StarsCount;
      order[size_t(d->Id)] = d->Order;
    }
    for (const auto& [id, hero] : TheWorld().rig.Inventory().Heroes) {
      owned[size_t(hero->DescId)] = 1;
      power[size_t(hero->DescId)] = *TheWorld().rig.Inventory().HeroItemIdToPower.TryGet(id);
    }
    keys.reserve(shuffled.size());
  }
  void Sort() {
    keys.clear();
    for (int16_t id : shuffled) {
      keys.push_back(PeerKey{id, owned[size_t(id)] != 0, stars[size_t(id)], power[size_t(id)], order[size_t(id)]});
    }
    std::sort(keys.begin(), keys.end(), [](const PeerKey& a, const PeerKey& b) {
      if (a.owned != b.owned) return a.owned;
      if (a.stars != b.stars) return a.stars > b.stars;
      if (a.owned && a.power != b.power) return a.power > b.power;
      if (a.order != b.order) return a.order < b.order;
      return a.id < b.id;
    });
  }
};

void Resort200Ours(benchmark::State& state) {
  World& world = TheWorld();
  if (!BenchSupport::Check(state, world.ok, "the hero tables did not load")) return;
  const Descriptions shuffled = Shuffled();
  Descriptions list = shuffled;
  std::vector<HeroItemDescriptionComparer::Key> keys;
  HeroItemDescriptionComparer::Sort(list, keys);
  PeerList peer(shuffled);
  peer.Sort();
  bool same = list.size() == 200 && peer.keys.size() == 200;
  for (size_t i = 0; same && i < list.size(); ++i) same = list[i]->Id == peer.keys[i].id;
  if (!BenchSupport::Check(state, same, "both sides give the same order of 200 heroes")) return;
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    std::copy(shuffled.begin(), shuffled.end(), list.begin());
    HeroItemDescriptionComparer::Sort(list, keys);
    benchmark::DoNotOptimize(list.data());
  }
}

void Resort200Flat(benchmark::State& state) {
  World& world = TheWorld();
  if (!BenchSupport::Check(state, world.ok, "the hero tables did not load")) return;
  PeerList peer(Shuffled());
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    peer.Sort();
    benchmark::DoNotOptimize(peer.keys.data());
  }
}

}  // namespace

BENCHMARK(PowerTotalOurs)->Name("PowerTotal/ours");
BENCHMARK(PowerTotalFlat)->Name("PowerTotal/flat");
BENCHMARK(PowerRefreshOurs)->Name("PowerRefresh100/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(PowerRefreshFlat)->Name("PowerRefresh100/flat")->Unit(benchmark::kMicrosecond);
BENCHMARK(PowerRefreshAllOurs)->Name("PowerRefresh100All/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(PowerRefreshFlat)->Name("PowerRefresh100All/flat")->Unit(benchmark::kMicrosecond);
BENCHMARK(Resort200Ours)->Name("Resort200/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(Resort200Flat)->Name("Resort200/flat")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Hero parameter totals against flat arrays",
                                     {{"PowerTotal/ours", "PowerTotal/flat", 2.0},
                                      {"PowerRefresh100/ours", "PowerRefresh100/flat", 1.5},
                                      {"PowerRefresh100All/ours", "PowerRefresh100All/flat", 0},
                                      {"Resort200/ours", "Resort200/flat", 1.5}});
}
