// Loading the item database against cereal's binary archive: a synthetic
// "ItemsDb" of 5000 items (heroes and equipment with level and grade
// tables, each step with a drop, a loot table, a price and a requirement;
// currencies) parsed from its bytes ("Parse/...": the blob into the
// container) and loaded whole ("Load/...": parse, typed maps and
// post-processing), against cereal reading the same record shapes into
// plain structs (and, for the load, indexing them by id). Reports MB/s,
// records/s and heap allocations per record, then the time ratio of ours to
// cereal (below 1 is faster). Freeing what was read is left out of the timing
// on both sides: a database is read once and kept for the whole run. The force-complete calculator is timed for
// its allocations (it must make none).

#include <benchmark/benchmark.h>

#include <cereal/archives/binary.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include <sstream>
#include <streambuf>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchSupport.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/database/MetaRecordRegistration.h"
#include "meta/database/Prices.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/tools/BlobData.h"

namespace {

using namespace Shared::CommonData;
using namespace Shared::CommonData::Yal;

constexpr int kItems = 5000;
constexpr int kLevels = 10;
constexpr int kGrades = 4;

// ---------------------------------------------------------------------------
// Our records.

std::unique_ptr<ItemLevel> MakeLevel(int i, int k, bool equipment) {
  std::unique_ptr<ItemLevel> level;
  if (equipment) {
    auto e = std::make_unique<EquipmentItemLevel>();
    e->DeconstructDropItems = std::make_unique<DropItems>();
    e->DeconstructDropItems->Items.push_back(std::make_unique<DropItem>(int16_t(57), 5 + k));
    level = std::move(e);
  } else {
    level = std::make_unique<ItemLevel>();
  }
  level->DropItems = std::make_unique<DropItems>();
  level->DropItems->Items.push_back(std::make_unique<DropItem>(int16_t(13), 100 * k));
  level->DropItems->Items.push_back(std::make_unique<DropItem>(int16_t(48), 10 + k));
  auto loot = std::make_unique<LootTable>();
  loot->Items.push_back(std::make_unique<LootItem>(int16_t(7), int16_t(3), 1, 5));
  loot->Items.push_back(std::make_unique<LootItem>(int16_t(8), int16_t(1), 0, 2));
  level->DropItems->LootTables.push_back(std::move(loot));
  level->Time = SecondsSpan(60 * k);
  level->Price = std::make_unique<Price>();
  level->Price->Add(13, 250 * k).Add(51, k);
  auto requirement = std::make_unique<ItemLevelPlayerRequirement>();
  requirement->ItemDescId = int16_t(i % 100);
  requirement->Level = int16_t(k);
  requirement->Operation = RequirementOperation::GreaterThanOrEqual;
  level->Requirements.push_back(std::move(requirement));
  return level;
}

std::unique_ptr<ItemsDataContainer> MakeContainer() {
  auto c = std::make_unique<ItemsDataContainer>();
  for (int i = 0; i < kItems; ++i) {
    const int16_t id = int16_t(1000 + i);
    std::unique_ptr<ItemBaseDescription> item;
    switch (i % 3) {
      case 0: {
        auto hero = std::make_unique<HeroItemDescription>();
        hero->HeroDescId = int16_t(i);
        hero->HeroClassDescIds = {1, 2};
        for (int k = 0; k < kLevels; ++k) hero->mLevels.push_back(MakeLevel(i, k, false));
        for (int k = 0; k < kGrades; ++k) hero->mGrades.push_back(MakeLevel(i, k, false));
        hero->HeroesSkinsDescIds = {int16_t(i), int16_t(i + 1)};
        item = std::move(hero);
        break;
      }
      case 1: {
        auto equipment = std::make_unique<EquipmentItemDescription>();
        equipment->HeroClassDescId = 1;
        equipment->EquipmentTypeDescId = 2;
        for (int k = 0; k < kLevels; ++k) {
          equipment->mLevels.push_back(std::unique_ptr<EquipmentItemLevel>(
              static_cast<EquipmentItemLevel*>(MakeLevel(i, k, true).release())));
        }
        equipment->RuneSlots = int16_t(3);
        item = std::move(equipment);
        break;
      }
      default: {
        auto currency = std::make_unique<CurrencyItemDescription>();
        currency->StageIds = {1, 2};
        item = std::move(currency);
        break;
      }
    }
    item->Id = id;
    item->Tag = "item_" + std::to_string(i);
    ItemBaseDescriptionAccess::SetTexts(*item, "name_" + std::to_string(i), "description of item " + std::to_string(i));
    item->SetIcon("icons/item_" + std::to_string(i));
    c->Items.push_back(std::move(item));
  }
  return c;
}

// Records in the file: every model the reader makes.
int64_t CountRecords() {
  const int64_t step = 1 + 1 + 2 + 1 + 2 + 1 + 1;  // level, drop, 2 drop items, loot, 2 loot items, price, requirement
  const int64_t priceItems = 2;
  const int64_t perStep = step + priceItems;
  const int64_t heroes = (kItems + 2) / 3, equipment = (kItems + 1) / 3, currencies = kItems / 3;
  return 1 + heroes * (1 + (kLevels + kGrades) * perStep) + equipment * (1 + kLevels * (perStep + 2)) + currencies;
}

const std::vector<uint8_t>& OurBytes() {
  static const std::vector<uint8_t> bytes = [] {
    RegisterMetaRecords();
    Shared::Battle::Common::CommonResoucesFactory factory;
    Serializer::BlobData<ItemsDataContainer> blob;
    blob.Container = MakeContainer();
    Serializer::DataWriter writer(factory);
    blob.Serialize(writer);
    return writer.ToArray();
  }();
  return bytes;
}

// ---------------------------------------------------------------------------
// The same shapes as plain structs for cereal.

struct PItemWithCount {
  int16_t id = 0;
  int32_t count = 0;
  template <class A>
  void serialize(A& a) {
    a(id, count);
  }
};
struct PLootItem {
  int16_t id = 0, weight = 0;
  int32_t min = 0, max = 0;
  template <class A>
  void serialize(A& a) {
    a(id, weight, min, max);
  }
};
struct PLootTable {
  std::vector<PLootItem> items;
  template <class A>
  void serialize(A& a) {
    a(items);
  }
};
struct PDrop {
  std::vector<PItemWithCount> items;
  std::vector<PLootTable> loot;
  bool hasContext = false;
  int16_t context = 0;
  template <class A>
  void serialize(A& a) {
    a(items, loot, hasContext, context);
  }
};
struct PRequirement {
  int16_t kind = 0, itemDescId = 0, level = 0;
  uint8_t operation = 0;
  template <class A>
  void serialize(A& a) {
    a(kind, itemDescId, level, operation);
  }
};
struct PLevel {
  PDrop deconstruct;
  PDrop drop;
  int32_t time = 0;
  std::vector<PItemWithCount> price;
  std::vector<PRequirement> requirements;
  template <class A>
  void serialize(A& a) {
    a(deconstruct, drop, time, price, requirements);
  }
};
struct PItem {
  uint8_t kind = 0;
  int16_t id = 0;
  std::string tag, name, description, icon, smallIcon;
  bool hideInDrop = false, hideInPreview = false;
  int16_t a = 0, b = 0;
  std::vector<int16_t> ids;
  std::vector<PLevel> levels, grades;
  std::vector<int16_t> ids2;
  template <class A>
  void serialize(A& ar) {
    ar(kind, id, tag, name, description, icon, smallIcon, hideInDrop, hideInPreview, a, b, ids, levels, grades, ids2);
  }
};

PLevel PlainLevel(int i, int k, bool equipment) {
  PLevel level;
  if (equipment) level.deconstruct.items.push_back({57, 5 + k});
  level.drop.items = {{13, 100 * k}, {48, 10 + k}};
  level.drop.loot.push_back(PLootTable{{{7, 3, 1, 5}, {8, 1, 0, 2}}});
  level.time = 60 * k;
  level.price = {{13, 250 * k}, {51, k}};
  level.requirements.push_back({423, int16_t(i % 100), int16_t(k), 1});
  return level;
}

const std::string& CerealBytes() {
  static const std::string bytes = [] {
    std::vector<PItem> items;
    for (int i = 0; i < kItems; ++i) {
      PItem item;
      item.kind = uint8_t(i % 3);
      item.id = int16_t(1000 + i);
      item.tag = "item_" + std::to_string(i);
      item.name = "name_" + std::to_string(i);
      item.description = "description of item " + std::to_string(i);
      item.icon = "icons/item_" + std::to_string(i);
      if (item.kind == 0) {
        item.ids = {1, 2};
        for (int k = 0; k < kLevels; ++k) item.levels.push_back(PlainLevel(i, k, false));
        for (int k = 0; k < kGrades; ++k) item.grades.push_back(PlainLevel(i, k, false));
        item.ids2 = {int16_t(i), int16_t(i + 1)};
      } else if (item.kind == 1) {
        for (int k = 0; k < kLevels; ++k) item.levels.push_back(PlainLevel(i, k, true));
      } else {
        item.ids = {1, 2};
      }
      items.push_back(std::move(item));
    }
    std::ostringstream out;
    {
      cereal::BinaryOutputArchive archive(out);
      archive(items);
    }
    return out.str();
  }();
  return bytes;
}

// A read-only stream buffer over bytes held elsewhere.
struct ViewBuf : std::streambuf {
  explicit ViewBuf(const std::string& s) {
    char* p = const_cast<char*>(s.data());
    setg(p, p, p + s.size());
  }
};

void Report(benchmark::State& state, size_t bytes, uint64_t allocations) {
  const int64_t records = CountRecords();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  state.SetItemsProcessed(int64_t(state.iterations()) * records);
  state.counters["allocs/record"] = double(allocations) / double(state.iterations()) / double(records);
  state.counters["records"] = double(records);
}

void OursParse(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = OurBytes();
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    Serializer::CommonDataConstructor<ItemsDataContainer, Shared::Battle::Common::CommonResoucesFactory> constructor(
        Shared::ByteArray::View(const_cast<std::vector<uint8_t>&>(bytes), int32_t(bytes.size())), true);
    auto container = constructor.TakeData();
    benchmark::DoNotOptimize(container.get());
    constructor.Dispose();
    state.PauseTiming();
    container.reset();
    state.ResumeTiming();
  }
  Report(state, bytes.size(), BenchSupport::Allocations() - before);
}

void CerealParse(benchmark::State& state) {
  const std::string& bytes = CerealBytes();
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    ViewBuf buf(bytes);
    std::istream in(&buf);
    cereal::BinaryInputArchive archive(in);
    std::vector<PItem> items;
    archive(items);
    benchmark::DoNotOptimize(items.data());
    state.PauseTiming();
    items = {};
    state.ResumeTiming();
  }
  Report(state, bytes.size(), BenchSupport::Allocations() - before);
}

void OursLoad(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = OurBytes();
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    auto db = std::make_unique<ItemsDescriptions>();
    if (!db->LoadFrom(bytes)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(db->Items.Count());
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
  }
  Report(state, bytes.size(), BenchSupport::Allocations() - before);
}

void CerealLoad(benchmark::State& state) {
  const std::string& bytes = CerealBytes();
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    ViewBuf buf(bytes);
    std::istream in(&buf);
    cereal::BinaryInputArchive archive(in);
    std::vector<PItem> items;
    archive(items);
    std::unordered_map<int16_t, const PItem*> byId(items.size());
    std::unordered_map<int16_t, const PItem*> heroes, equipment, currencies;
    for (const PItem& item : items) {
      byId.emplace(item.id, &item);
      (item.kind == 0 ? heroes : item.kind == 1 ? equipment : currencies).emplace(item.id, &item);
    }
    benchmark::DoNotOptimize(byId.size());
    state.PauseTiming();
    byId = {};
    heroes = {};
    equipment = {};
    currencies = {};
    items = {};
    state.ResumeTiming();
  }
  Report(state, bytes.size(), BenchSupport::Allocations() - before);
}

void ForceComplete(benchmark::State& state) {
  const uint64_t before = BenchSupport::Allocations();
  int32_t seconds = 0;
  for (auto _ : state) {
    ValuePrice price = ForceCompletePriceCalculator::Calculate(seconds);
    benchmark::DoNotOptimize(price.SingleItem.Count);
    seconds = (seconds + 97) % 200000;
  }
  state.counters["allocs/call"] = double(BenchSupport::Allocations() - before) / double(state.iterations());
}

BENCHMARK(OursParse)->Name("Parse/ItemsDb5000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(CerealParse)->Name("Parse/ItemsDb5000/cereal")->Unit(benchmark::kMillisecond);
BENCHMARK(OursLoad)->Name("Load/ItemsDb5000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(CerealLoad)->Name("Load/ItemsDb5000/cereal")->Unit(benchmark::kMillisecond);
BENCHMARK(ForceComplete)->Name("Calc/ForceComplete");

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Item database against cereal", {{"/ours", "/cereal"}});
}
