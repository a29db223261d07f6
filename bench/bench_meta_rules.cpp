// The per-row rules of list screens against absl::flat_hash_map doing the
// same look-ups, over the compiled sample meta content.
//
// TryFindBetter1000: the warden (class 1) and 1000 free pieces of gear of
// his class, half boots (type 2) and half shirts (type 5), levels 0 to 8
// and one pair of boots at level 9. Ours: HeroItemsExtensions::TryFindBetter
// for the boots slot, which walks the equipment table, checks each piece
// (free, type, class) and totals the hero's power with it; a piece's power
// rests on its description, level and rolls, and equal powers go to the
// piece with more stars. The peer: the pieces in an absl::flat_hash_map by
// id with their description, type, class, stars, owner, level and rolls,
// the power of a piece from a flat_hash_map keyed by (description, level,
// rolls) packed in one word, over the gear's level table, the same
// best-power walk. Both must name the level-9 boots.
//
// IsEnoughSync4: a value price of four elements (hard, dust, rubedo, soft),
// all affordable. Ours: PriceExtensions::IsEnoughSync against the
// inventory. The peer: the owned counts in a flat_hash_map by description
// id, one look-up and compare per element.
//
// CheckWithAlert5: five met requirements (counts of the four currencies and
// the warden's grade). Ours: RequirementsExtensions::CheckWithAlert. The
// peer: the same five look-ups and comparisons in flat_hash_maps.
//
// Warm calls of ours must not allocate.

#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>

#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/PriceExtensions.h"
#include "client/app/inventory/RequirementsExtensions.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "testing/app/MetaRig.h"

namespace {

using namespace ArvMeta::Inventory;
namespace Yal = Shared::CommonData::Yal;

constexpr int32_t PIECES = 1000;
constexpr int32_t HERO = 1;
constexpr int32_t BEST = 2000 + 500;

struct World {
  Testing::App::MetaRig rig;
  bool ok = false;
  World() {
    if (!rig.LoadSample()) return;
    std::vector<std::unique_ptr<ItemUpdateContainer>> batch;
    batch.push_back(ItemUpdateContainer::Update(std::make_unique<HeroItem>(
        ItemID(HERO), int16_t(1), int16_t(0), int16_t(3), int16_t(2), std::vector<ItemID>{}, std::nullopt, 0,
        std::nullopt)));
    for (int32_t i = 0; i < PIECES; ++i) {
      const int32_t id = 2000 + i;
      const int16_t desc = i % 2 == 0 ? int16_t(301) : int16_t(304);
      const int16_t level = id == BEST ? int16_t(9) : int16_t(i % 9);
      auto piece = std::make_unique<DefaultEquipmentItemClient>(ItemID(id), desc, level, int16_t(1), ItemID::Invalid,
                                                                std::nullopt, 0);
      piece->LevelRpgParamInfoIndexes = {0, 0};
      batch.push_back(ItemUpdateContainer::Update(std::move(piece)));
    }
    int32_t id = 9000;
    for (int16_t currency : {int16_t(51), int16_t(57), int16_t(636), int16_t(13)}) {
      batch.push_back(ItemUpdateContainer::Update(std::make_unique<CurrencyItem>(ItemID(id++), currency, 1000, int16_t(1))));
    }
    rig.Inventory().OnItemsUpdated(batch);
    ok = rig.Inventory().Equipment.Count() == PIECES;
  }
};

World& TheWorld() {
  static World* world = new World();
  return *world;
}

// --- the peer's tables ---
struct PeerPiece {
  int16_t description = 0;
  int16_t type = 0;
  int16_t heroClass = 0;
  int16_t stars = 0;
  int16_t level = 0;
  int32_t rolls[2] = {0, 0};
  bool free = true;
};

// What a piece's power rests on, packed in one word: the sample's ids,
// levels and rolled rows all fit in 16 bits.
uint64_t PowerKey(int16_t description, int16_t level, const int32_t (&rolls)[2]) {
  return uint64_t(uint16_t(description)) << 48 | uint64_t(uint16_t(level)) << 32 | uint64_t(uint16_t(rolls[0])) << 16 |
         uint64_t(uint16_t(rolls[1]));
}

struct Peer {
  absl::flat_hash_map<int32_t, PeerPiece> pieces;
  absl::flat_hash_map<uint64_t, float> powerOf;
  absl::flat_hash_map<int16_t, int32_t> owned;
  absl::flat_hash_map<int32_t, int16_t> heroGrade;
  float heroPower = 0;
  Peer() {
    for (int32_t i = 0; i < PIECES; ++i) {
      const int32_t id = 2000 + i;
      const bool boots = i % 2 == 0;
      // One rarity: ties keep the first.
      pieces[id] = PeerPiece{boots ? int16_t(301) : int16_t(304), boots ? int16_t(2) : int16_t(5), 1, 1,
                             id == BEST ? int16_t(9) : int16_t(i % 9), {0, 0}, true};
    }
    // The gear's power table of the sample: 30, then 3 per level, for the
    // rolls every piece has.
    for (int16_t description : {int16_t(301), int16_t(304)}) {
      for (int16_t level = 0; level < 10; ++level) {
        powerOf[PowerKey(description, level, {0, 0})] = 30.0f + 3.0f * float(level);
      }
    }
    for (int16_t currency : {int16_t(51), int16_t(57), int16_t(636), int16_t(13)}) owned[currency] = 1000;
    heroGrade[1] = 2;
    heroPower = 100;
  }
  int32_t FindBetter(int16_t type) const {
    float best = heroPower;
    int32_t bestStars = 0;
    int32_t bestId = 0;
    for (const auto& [id, piece] : pieces) {
      if (!piece.free || piece.type != type || piece.heroClass != 1) continue;
      const float power = heroPower + powerOf.at(PowerKey(piece.description, piece.level, piece.rolls));
      if (power > best || (power == best && piece.stars > bestStars)) {
        best = power;
        bestStars = piece.stars;
        bestId = id;
      }
    }
    return bestId;
  }
  bool IsEnough(const int16_t* ids, const int32_t* counts, int32_t n) const {
    for (int32_t i = 0; i < n; ++i) {
      if (counts[i] < 1) continue;
      const auto it = owned.find(ids[i]);
      if ((it != owned.end() ? it->second : 0) < counts[i]) return false;
    }
    return true;
  }
};

const int16_t PRICE_IDS[4] = {51, 57, 636, 13};
const int32_t PRICE_COUNTS[4] = {10, 20, 30, 40};

Yal::ValuePrice FourPrice() {
  Yal::ValuePrice price;
  for (int32_t i = 0; i < 4; ++i) ArvMeta::PriceExtensions::AppendElement(price, Yal::ValueItemWithCount(PRICE_IDS[i], PRICE_COUNTS[i]));
  return price;
}

Yal::RecordList<Yal::Requirement> FiveRequirements() {
  Yal::RecordList<Yal::Requirement> list;
  for (int32_t i = 0; i < 4; ++i) {
    auto r = std::make_unique<Yal::ItemsCountPlayerRequirement>();
    r->Operation = Yal::RequirementOperation::GreaterThanOrEqual;
    r->ItemDescId = PRICE_IDS[i];
    r->Count = PRICE_COUNTS[i];
    list.push_back(std::move(r));
  }
  auto grade = std::make_unique<Yal::ItemGradePlayerRequirement>();
  grade->Operation = Yal::RequirementOperation::GreaterThanOrEqual;
  grade->ItemDescId = 1;
  grade->Grade = 2;
  list.push_back(std::move(grade));
  return list;
}

const HeroItem& Warden() { return **TheWorld().rig.Inventory().Heroes.TryGet(ItemID(HERO)); }

void TryFindBetterOurs(benchmark::State& state) {
  World& world = TheWorld();
  if (!BenchSupport::Check(state, world.ok, "the sample world did not load")) return;
  const BaseEquipmentItemClient* found = ArvMeta::HeroItemsExtensions::TryFindBetter(Warden(), 2);
  if (!BenchSupport::Check(state, found != nullptr && found->ItemId == ItemID(BEST) && Peer().FindBetter(2) == BEST,
                           "both sides name the level-9 boots")) {
    return;
  }
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) benchmark::DoNotOptimize(ArvMeta::HeroItemsExtensions::TryFindBetter(Warden(), 2));
}

void TryFindBetterAbsl(benchmark::State& state) {
  const Peer peer;
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) benchmark::DoNotOptimize(peer.FindBetter(2));
}

void IsEnoughSyncOurs(benchmark::State& state) {
  World& world = TheWorld();
  if (!BenchSupport::Check(state, world.ok, "the sample world did not load")) return;
  const Yal::ValuePrice price = FourPrice();
  const Peer peer;
  if (!BenchSupport::Check(state,
                           ArvMeta::PriceExtensions::IsEnoughSync(price, false) &&
                               peer.IsEnough(PRICE_IDS, PRICE_COUNTS, 4),
                           "both sides find the price affordable")) {
    return;
  }
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) benchmark::DoNotOptimize(ArvMeta::PriceExtensions::IsEnoughSync(price, false));
}

void IsEnoughSyncAbsl(benchmark::State& state) {
  const Peer peer;
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) benchmark::DoNotOptimize(peer.IsEnough(PRICE_IDS, PRICE_COUNTS, 4));
}

void CheckWithAlertOurs(benchmark::State& state) {
  World& world = TheWorld();
  if (!BenchSupport::Check(state, world.ok, "the sample world did not load")) return;
  const auto requirements = FiveRequirements();
  if (!BenchSupport::Check(state, ArvMeta::RequirementsExtensions::CheckWithAlert(&requirements, nullptr),
                           "the five requirements are met")) {
    return;
  }
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) benchmark::DoNotOptimize(ArvMeta::RequirementsExtensions::CheckWithAlert(&requirements, nullptr));
}

void CheckWithAlertAbsl(benchmark::State& state) {
  const Peer peer;
  auto check = [&] {
    if (!peer.IsEnough(PRICE_IDS, PRICE_COUNTS, 4)) return false;
    const auto it = peer.heroGrade.find(1);
    return it != peer.heroGrade.end() && it->second >= 2;
  };
  if (!BenchSupport::Check(state, check(), "the peer finds them met")) return;
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) benchmark::DoNotOptimize(check());
}

}  // namespace

BENCHMARK(TryFindBetterOurs)->Name("TryFindBetter1000/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(TryFindBetterAbsl)->Name("TryFindBetter1000/absl")->Unit(benchmark::kMicrosecond);
BENCHMARK(IsEnoughSyncOurs)->Name("IsEnoughSync4/ours");
BENCHMARK(IsEnoughSyncAbsl)->Name("IsEnoughSync4/absl");
BENCHMARK(CheckWithAlertOurs)->Name("CheckWithAlert5/ours");
BENCHMARK(CheckWithAlertAbsl)->Name("CheckWithAlert5/absl");

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Item rules against absl::flat_hash_map",
                                     {{"TryFindBetter1000/ours", "TryFindBetter1000/absl", 1.5},
                                      {"IsEnoughSync4/ours", "IsEnoughSync4/absl", 1.5},
                                      {"CheckWithAlert5/ours", "CheckWithAlert5/absl", 1.5}});
}
