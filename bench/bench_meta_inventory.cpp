// The inventory mirror taking the meta server's item push, against
// absl::flat_hash_map taking the same items into as many tables.
//
// Sync5000: a sync of 5000 owned items of the sample meta content (12
// heroes wearing a weapon and two pieces of gear with runes in them, 1400
// weapons, 1400 pieces of gear, runes, currencies, skins, shards, the two
// named shops, the rewarded-video box and the campaign) in three parts.
// Ours: the items service joins the parts, the inventory resolves every
// item against the item database (OnUpdate), files it in its master table
// and its typed tables and references, recomputes the heroes' power and
// active perks, and raises one item event per record and one batch event.
// The peer: the three parts joined into one list, the same OnUpdate, the
// items into an absl::flat_hash_map by id and each into the typed
// flat_hash_maps of its kind, the same two callbacks. The entries are Update
// entries, as a sync of items the player already owns: no new-item marks.
//
// OneCurrency: after the sync, one currency changed, 256 pushes per
// iteration. Ours must allocate nothing beyond the read of the push (the
// parts are built outside the count; "allocs/op" is the application's own)
// and compute no power (the cached powers are set to a sentinel that must
// survive).
//
// Both sides must hold the same items and the same table sizes first.
// Building the parts and clearing the tables are left out of the timing on
// both sides.

#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/ItemsService.h"
#include "client/app/inventory/PlayerInventory.h"
#include "meta/models/ContainerModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/RuneModels.h"
#include "meta/models/ShopModels.h"
#include "meta/models/StoryTowerModels.h"
#include "testing/app/MetaRig.h"

namespace {

using namespace ArvMeta::Inventory;
using Shared::ArvMeta::Items::ItemsUpdate;
using Entries = std::vector<std::unique_ptr<ItemUpdateContainer>>;

constexpr int32_t ITEM_COUNT = 5000;
constexpr int32_t HERO_COUNT = 12;
constexpr int32_t WEAPON_COUNT = 1400;
constexpr int32_t GEAR = 1400;
constexpr int32_t BATCH = 256;
constexpr int32_t CURRENCY_ID = 9000;

template <class T>
std::unique_ptr<T> Piece(int32_t id, int16_t desc, int16_t level, int32_t hero, std::vector<int32_t> slots,
                         std::vector<std::optional<int32_t>> runes) {
  auto piece = std::make_unique<T>(ItemID(id), desc, level, int16_t(1), hero > 0 ? ItemID(hero) : ItemID::Invalid,
                                   std::nullopt, 0);
  piece->LevelRpgParamInfoIndexes = {0, 0};
  piece->RuneSlotsIndexes = std::move(slots);
  for (const auto& rune : runes) piece->InsertedRunes.push_back(rune ? std::optional<ItemID>(ItemID(*rune)) : std::nullopt);
  return piece;
}

// Ids: heroes 1-12, weapons from 100, gear from 1600, runes from 3100 (the
// first 48 in the heroes' gear), then the rest.
std::vector<std::unique_ptr<Item>> SyncItems() {
  std::vector<std::unique_ptr<Item>> items;
  items.reserve(ITEM_COUNT);
  const int32_t weapon0 = 100, gear0 = 1600, rune0 = 3100;
  for (int32_t h = 0; h < HERO_COUNT; ++h) {
    const int16_t desc = int16_t(1 + h % 3);
    const int32_t gearA = gear0 + 2 * h, gearB = gear0 + 2 * h + 1;
    items.push_back(std::make_unique<HeroItem>(ItemID(1 + h), desc, 0, int16_t(h % 10), int16_t(1 + h % 4),
                                               std::vector<ItemID>{ItemID(weapon0 + h), ItemID(gearA), ItemID(gearB)},
                                               std::nullopt, 0, std::nullopt));
  }
  for (int32_t w = 0; w < WEAPON_COUNT; ++w) {
    items.push_back(Piece<WeaponItem>(weapon0 + w, int16_t(201 + w % 5), int16_t(w % 10), w < HERO_COUNT ? 1 + w : 0, {}, {}));
  }
  int32_t inserted = 0;
  for (int32_t g = 0; g < GEAR; ++g) {
    const bool worn = g < 2 * HERO_COUNT;
    const int16_t desc = int16_t(301 + (worn ? (g % 2 == 0 ? 0 : 3) : g % 5));
    std::vector<std::optional<int32_t>> runes;
    if (worn) runes = {rune0 + inserted, rune0 + inserted + 1};
    if (worn) inserted += 2;
    items.push_back(Piece<DefaultEquipmentItemClient>(gear0 + g, desc, int16_t(g % 10), worn ? 1 + g / 2 : 0,
                                                      worn ? std::vector<int32_t>{0, 1} : std::vector<int32_t>{}, runes));
  }
  const int32_t fixed = 6 + 3 + 3 + 4;
  const int32_t runes = ITEM_COUNT - int32_t(items.size()) - fixed;
  for (int32_t r = 0; r < runes; ++r) {
    std::optional<ItemID> in;
    // Rune pairs of the worn gear: a circle in slot 0, a triangle in slot 1.
    if (r < inserted) in = ItemID(gear0 + r / 2);
    const int16_t desc = r < inserted ? int16_t(r % 2 == 0 ? 401 : 402) : int16_t(401 + r % 2);
    items.push_back(std::make_unique<RuneClientItem>(ItemID(rune0 + r), desc, int16_t(r % 10), int16_t(r % 6), 0,
                                                     std::vector<int32_t>{0, r % 2}, in));
  }
  int32_t id = CURRENCY_ID;
  for (int currency : {13, 51, 57, 636, 48, 106}) {
    items.push_back(std::make_unique<CurrencyItem>(ItemID(id++), int16_t(currency), 1000, int16_t(1)));
  }
  for (int skin : {601, 602, 603}) {
    items.push_back(std::make_unique<HeroSkinClientItem>(ItemID(id++), int16_t(skin), std::nullopt));
  }
  for (int shard : {21, 22, 23}) {
    items.push_back(std::make_unique<HeroShardItem>(ItemID(id), int16_t(shard), 5, int16_t(shard - 20)));
    ++id;
  }
  for (int shopDesc : {422, 147}) {
    auto shop = std::make_unique<ShopBuildingClient>();
    shop->ItemId = ItemID(id++);
    shop->DescId = int16_t(shopDesc);
    shop->SetGrade(1);
    items.push_back(std::move(shop));
  }
  items.push_back(std::make_unique<SteppedContainerClientItem>(ItemID(id++), 281, 1, std::nullopt, false));
  auto story = std::make_unique<StoryMissionsBuildingItem>();
  story->ItemId = ItemID(id++);
  story->DescId = 14;
  story->SetGrade(1);
  items.push_back(std::move(story));
  return items;
}

// The sync in three parts of Update entries.
std::vector<ItemsUpdate> SyncParts() {
  std::vector<std::unique_ptr<Item>> items = SyncItems();
  std::vector<ItemsUpdate> parts(3);
  for (uint8_t p = 0; p < 3; ++p) {
    parts[p].PartNum = p;
    parts[p].MaxPartNum = 2;
  }
  const size_t third = (items.size() + 2) / 3;
  for (size_t i = 0; i < items.size(); ++i) {
    parts[i / third].Items.push_back(ItemUpdateContainer::Update(std::move(items[i])));
  }
  return parts;
}

ItemsUpdate CurrencyPart(int32_t count) {
  ItemsUpdate part;
  part.Items.push_back(ItemUpdateContainer::Update(std::make_unique<CurrencyItem>(ItemID(CURRENCY_ID), 13, count, int16_t(1))));
  return part;
}

// ------------------------------------------------------------------ ours

struct Ours {
  Testing::App::MetaRig Rig;
  int64_t ItemEvents = 0;
  int64_t Batches = 0;
  bool Ready = false;

  Ours() {
    Ready = Rig.LoadSample();
    ArvMeta::PlayerInventory& inventory = Rig.Inventory();
    // What Activate subscribes, without a connection.
    inventory.ItemsService().ItemsUpdated.Add(
        [&inventory](ArvMeta::Items::ItemsService::UpdateList& list) { inventory.OnItemsUpdated(list); });
    inventory.ItemWasUpdated.Add([this](const Item*, const Item*) { ++ItemEvents; });
    inventory.InventoryWasUpdated.Add([this](const std::vector<ArvMeta::UpdatedItem>&) { ++Batches; });
  }
  ArvMeta::PlayerInventory& Inventory() { return Rig.Inventory(); }
  void Apply(ItemsUpdate& part) { Inventory().ItemsService().OnItemsUpdated(part); }
  int32_t Tables() {
    ArvMeta::PlayerInventory& i = Inventory();
    return i.Heroes.Count() + i.Weapons.Count() + i.Equipment.Count() + i.Runes.Count() + i.Currencies.Count() +
           i.HeroSkins.Count() + i.ShardsByItemDescriptionId.Count() + i.Buildings.Count() +
           i.SteppedContainers.Count();
  }
};

// ------------------------------------------------------------------ peer

struct Peer {
  template <class T>
  using Table = absl::flat_hash_map<int32_t, T*>;

  const ItemsDescriptions* Db = nullptr;
  Entries Joined;
  absl::flat_hash_map<int32_t, std::unique_ptr<Item>> Items;
  Table<HeroItem> Heroes;
  Table<WeaponItem> Weapons;
  Table<BaseEquipmentItemClient> Equipment;
  Table<RuneClientItem> Runes;
  Table<CurrencyItem> Currencies;
  Table<HeroSkinClientItem> Skins;
  absl::flat_hash_map<int16_t, ShardItem*> Shards;
  Table<BuildingItem> Buildings;
  Table<SteppedContainerClientItem> Stepped;
  std::vector<std::pair<const Item*, const Item*>> Records;
  std::vector<std::unique_ptr<Item>> Retired;
  std::function<void(const Item*, const Item*)> OnItem;
  std::function<void(const std::vector<std::pair<const Item*, const Item*>>&)> OnBatch;

  template <class T, class K>
  static void Put(absl::flat_hash_map<K, T*>& table, K key, Item& item) {
    if (T* typed = dynamic_cast<T*>(&item)) table[key] = typed;
  }

  void Place(Item& item) {
    const int32_t id = item.ItemId.SerializeTo();
    switch (item.ItemDescType()) {
      case ItemType::HeroId:
        Put(Heroes, id, item);
        break;
      case ItemType::WeaponId:
        Put(Weapons, id, item);
        [[fallthrough]];
      case ItemType::EquipmentId:
        Put(Equipment, id, item);
        break;
      case ItemType::RuneId:
        Put(Runes, id, item);
        break;
      case ItemType::CurrencyId:
        Put(Currencies, id, item);
        break;
      case ItemType::HeroSkinId:
        Put(Skins, id, item);
        break;
      case ItemType::HeroShardId:
        if (auto* shard = dynamic_cast<HeroShardItem*>(&item)) Shards[shard->HeroItemDescId] = shard;
        break;
      case ItemType::SteppedContainerId:
        Put(Stepped, id, item);
        break;
      default:
        Put(Buildings, id, item);
        break;
    }
  }

  void Apply(ItemsUpdate& part) {
    for (auto& entry : part.Items) Joined.push_back(std::move(entry));
    part.Items.clear();
    if (part.PartNum != part.MaxPartNum) return;
    for (auto& entry : Joined) {
      if (!entry || !entry->Item) continue;
      Item& item = *entry->Item;
      item.OnUpdate(*Db);
      auto [at, added] = Items.try_emplace(item.ItemId.SerializeTo());
      const Item* old = nullptr;
      if (!added) {
        old = at->second.get();
        Retired.push_back(std::move(at->second));
      }
      at->second = std::move(entry->Item);
      Place(item);
      Records.emplace_back(old, &item);
    }
    for (const auto& [old, fresh] : Records) OnItem(old, fresh);
    OnBatch(Records);
    Records.clear();
    Joined.clear();
    Retired.clear();
  }

  void Clear() {
    Heroes.clear();
    Weapons.clear();
    Equipment.clear();
    Runes.clear();
    Currencies.clear();
    Skins.clear();
    Shards.clear();
    Buildings.clear();
    Stepped.clear();
    Items.clear();
  }

  int32_t Tables() const {
    return int32_t(Heroes.size() + Weapons.size() + Equipment.size() + Runes.size() + Currencies.size() + Skins.size() +
                   Shards.size() + Buildings.size() + Stepped.size());
  }
};

// Both sides after one sync hold the same items in tables of the same sizes.
bool SameSync(benchmark::State& state, Ours& ours, Peer& peer) {
  if (!ours.Ready) return BenchSupport::Check(state, false, "the sample content does not load");
  std::vector<ItemsUpdate> a = SyncParts();
  std::vector<ItemsUpdate> b = SyncParts();
  for (auto& part : a) ours.Apply(part);
  for (auto& part : b) peer.Apply(part);
  const bool same = ours.Inventory().Items.Count() == ITEM_COUNT && int32_t(peer.Items.size()) == ITEM_COUNT &&
                    ours.Tables() == peer.Tables() && ours.Inventory().HeroItemIdToPower.Count() == HERO_COUNT;
  return BenchSupport::Check(state, same,
                             "the two sides hold other items or tables (ours " +
                                 std::to_string(ours.Inventory().Items.Count()) + " in " + std::to_string(ours.Tables()) +
                                 ", peer " + std::to_string(peer.Items.size()) + " in " + std::to_string(peer.Tables()) +
                                 ", powers " + std::to_string(ours.Inventory().HeroItemIdToPower.Count()) + ")");
}

void Sync5000Ours(benchmark::State& state) {
  Ours ours;
  Peer peer;
  peer.Db = ours.Rig.Data().ItemsDescriptions();
  peer.OnItem = [](const Item*, const Item*) {};
  peer.OnBatch = [](const auto&) {};
  if (!SameSync(state, ours, peer)) return;
  BenchSupport::AllocationCount allocations(state, ITEM_COUNT);
  for (auto _ : state) {
    state.PauseTiming();
    ours.Inventory().Clear();
    std::vector<ItemsUpdate> parts = SyncParts();
    state.ResumeTiming();
    for (auto& part : parts) ours.Apply(part);
    benchmark::DoNotOptimize(ours.Batches);
  }
  state.SetItemsProcessed(state.iterations() * ITEM_COUNT);
}

void Sync5000Absl(benchmark::State& state) {
  Ours ours;
  Peer peer;
  peer.Db = ours.Rig.Data().ItemsDescriptions();
  int64_t itemEvents = 0, batches = 0;
  peer.OnItem = [&](const Item*, const Item*) { ++itemEvents; };
  peer.OnBatch = [&](const auto&) { ++batches; };
  if (!SameSync(state, ours, peer)) return;
  BenchSupport::AllocationCount allocations(state, ITEM_COUNT);
  for (auto _ : state) {
    state.PauseTiming();
    peer.Clear();
    std::vector<ItemsUpdate> parts = SyncParts();
    state.ResumeTiming();
    for (auto& part : parts) peer.Apply(part);
    benchmark::DoNotOptimize(batches);
  }
  state.SetItemsProcessed(state.iterations() * ITEM_COUNT);
}

void OneCurrencyOurs(benchmark::State& state) {
  Ours ours;
  Peer peer;
  peer.Db = ours.Rig.Data().ItemsDescriptions();
  peer.OnItem = [](const Item*, const Item*) {};
  peer.OnBatch = [](const auto&) {};
  if (!SameSync(state, ours, peer)) return;
  // Warm: the join buffer, the batch list and the retired list have their room.
  for (int32_t i = 0; i < 4; ++i) {
    ItemsUpdate part = CurrencyPart(i);
    ours.Apply(part);
  }
  for (auto& [id, power] : ours.Inventory().HeroItemIdToPower) power = -1.0f;
  uint64_t applyAllocations = 0;
  int32_t count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<ItemsUpdate> parts;
    parts.reserve(BATCH);
    for (int32_t i = 0; i < BATCH; ++i) parts.push_back(CurrencyPart(++count));
    state.ResumeTiming();
    const uint64_t before = BenchSupport::Allocations();
    for (auto& part : parts) ours.Apply(part);
    applyAllocations += BenchSupport::Allocations() - before;
  }
  bool untouched = true;
  for (const auto& [id, power] : ours.Inventory().HeroItemIdToPower) untouched = untouched && power == -1.0f;
  BenchSupport::Check(state, untouched, "a currency update recomputed the heroes' power");
  BenchSupport::Check(state, ours.Inventory().GetItemsCount(13, -1) == count, "the currency was not applied");
  const double ops = std::max(1.0, double(state.iterations()) * BATCH);
  state.counters["allocs/op"] = benchmark::Counter(double(applyAllocations) / ops);
  BenchSupport::Check(state, applyAllocations == 0, "a warm currency update allocated beyond the read of the push");
  state.SetItemsProcessed(state.iterations() * BATCH);
}

void OneCurrencyAbsl(benchmark::State& state) {
  Ours ours;
  Peer peer;
  peer.Db = ours.Rig.Data().ItemsDescriptions();
  peer.OnItem = [](const Item*, const Item*) {};
  peer.OnBatch = [](const auto&) {};
  if (!SameSync(state, ours, peer)) return;
  for (int32_t i = 0; i < 4; ++i) {
    ItemsUpdate part = CurrencyPart(i);
    peer.Apply(part);
  }
  uint64_t applyAllocations = 0;
  int32_t count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<ItemsUpdate> parts;
    parts.reserve(BATCH);
    for (int32_t i = 0; i < BATCH; ++i) parts.push_back(CurrencyPart(++count));
    state.ResumeTiming();
    const uint64_t before = BenchSupport::Allocations();
    for (auto& part : parts) peer.Apply(part);
    applyAllocations += BenchSupport::Allocations() - before;
  }
  const double ops = std::max(1.0, double(state.iterations()) * BATCH);
  state.counters["allocs/op"] = benchmark::Counter(double(applyAllocations) / ops);
  state.SetItemsProcessed(state.iterations() * BATCH);
}

}  // namespace

BENCHMARK(Sync5000Ours)->Name("Sync5000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Sync5000Absl)->Name("Sync5000/absl")->Unit(benchmark::kMillisecond);
BENCHMARK(OneCurrencyOurs)->Name("OneCurrency/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(OneCurrencyAbsl)->Name("OneCurrency/absl")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Inventory mirror against absl::flat_hash_map",
                                     {{"Sync5000/ours", "Sync5000/absl", 2.0}, {"OneCurrency/ours", "OneCurrency/absl", 0}});
}
