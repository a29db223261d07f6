// Loading the item database against cereal's binary archive: a synthetic
// "ItemsDb" of 5000 items (heroes and equipment with level and grade
// tables, each step with a drop, a loot table, a price and a requirement;
// currencies) parsed from its bytes ("Parse/...": the blob into the
// container) and loaded whole ("Load/...": parse, typed maps and
// post-processing), against cereal reading the same record shapes as a
// class hierarchy through polymorphic pointers (and, for the load, indexing
// them by id and kind). Both sides must read the same records first. Reports MB/s,
// records/s and heap allocations per record, then the time ratio of ours to
// cereal (below 1 is faster). Freeing what was read is left out of the timing
// on both sides: a database is read once and kept for the whole run. The force-complete calculator is timed for
// its allocations (it must make none).

#include <benchmark/benchmark.h>

#include <cereal/archives/binary.hpp>
#include <cereal/types/base_class.hpp>
#include <cereal/types/memory.hpp>
#include <cereal/types/polymorphic.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/CerealRig.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/database/MetaRecordRegistration.h"
#include "meta/database/Prices.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/tools/BlobData.h"

namespace {

using namespace Shared::CommonData;
using namespace Shared::CommonData::Yal;

// Every item gets the id 1000 + i in an int16_t, so this can go up to 31768 before an id
// overflows. The benchmark names and the ratio table in main spell out 5000 as text and must be
// changed along with it.
constexpr int ITEM_COUNT = 5000;
// A hero gets both tables, 10 + 4 = 14 steps, while an equipment item gets the 10 levels only.
// Both builders and CountRecords use these two constants, so changing them keeps the sides and the
// count in step.
constexpr int LEVELS = 10;
constexpr int GRADES = 4;

// ---------------------------------------------------------------------------
// Our records.

std::unique_ptr<ItemLevel> MakeLevel(int i, int k, bool equipment) {
  // The step number k drives the amounts, so steps differ: k = 3 gives drops of 300 and 13, a time
  // of 180 s, prices of 750 and 3 and, for equipment, a deconstruct drop of 8. The item number i
  // matters only for the requirement. PlainLevel repeats these values by hand, and a change to one
  // without the other makes the digests differ.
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
  // Kinds alternate by i % 3 (item 0 is a hero, 1 equipment, 2 a currency), which mixes the
  // concrete types through the file instead of grouping them. CerealBytes builds its items in the
  // same order, which the digest depends on.
  auto c = std::make_unique<ItemsDataContainer>();
  for (int i = 0; i < ITEM_COUNT; ++i) {
    const int16_t id = int16_t(1000 + i);
    std::unique_ptr<ItemBaseDescription> item;
    switch (i % 3) {
      case 0: {
        auto hero = std::make_unique<HeroItemDescription>();
        hero->HeroDescId = int16_t(i);
        hero->HeroClassDescIds = {1, 2};
        for (int k = 0; k < LEVELS; ++k) hero->mLevels.push_back(MakeLevel(i, k, false));
        for (int k = 0; k < GRADES; ++k) hero->mGrades.push_back(MakeLevel(i, k, false));
        hero->HeroesSkinsDescIds = {int16_t(i), int16_t(i + 1)};
        item = std::move(hero);
        break;
      }
      case 1: {
        auto equipment = std::make_unique<EquipmentItemDescription>();
        equipment->HeroClassDescId = 1;
        equipment->EquipmentTypeDescId = 2;
        for (int k = 0; k < LEVELS; ++k) {
          // The equipment table holds the derived type, while MakeLevel returns the base pointer.
          // The unchecked cast holds because passing true makes MakeLevel create an
          // EquipmentItemLevel. The released pointer goes straight into a new unique_ptr, so it
          // has an owner again at once.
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
    // The fields common to all kinds are set through the base pointer once the switch has made the
    // concrete item. For i = 7 the id is 1007 and the tag "item_7".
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
  // Kept by hand: a record added to MakeLevel must be added here too, or the per-record figures go
  // wrong. One step is 9 records plus the 2 price items, 11 in all.
  const int64_t step = 1 + 1 + 2 + 1 + 2 + 1 + 1;  // level, drop, 2 drop items, loot, 2 loot items, price, requirement
  const int64_t priceItems = 2;
  const int64_t perStep = step + priceItems;
  // The roundings give each kind its exact share of i % 3: 1667 heroes, 1667 equipment items and
  // 1666 currencies, 5000 together.
  const int64_t heroes = (ITEM_COUNT + 2) / 3, equipment = (ITEM_COUNT + 1) / 3, currencies = ITEM_COUNT / 3;
  // The leading 1 is the container, and the + 2 is the deconstruct drop with its single item. In
  // numbers: 1 + 1667 * 155 + 1667 * 131 + 1666 = 478429 records.
  return 1 + heroes * (1 + (LEVELS + GRADES) * perStep) + equipment * (1 + LEVELS * (perStep + 2)) + currencies;
}

const std::vector<uint8_t>& OurBytes() {
  // Built on the first call and kept for the process, so that repeated benchmark runs read the
  // same bytes and none of them pays for the writing.
  static const std::vector<uint8_t> bytes = [] {
    // Registration runs before the writer. The readers below also fetch OurBytes() before they
    // parse, so they too come after it; a new reader should keep that order.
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

}  // namespace

// ---------------------------------------------------------------------------
// The same shapes for cereal, as a class hierarchy read through polymorphic
// pointers (cereal's registered types): one heap object per record, as ours.

namespace BenchMetaPlain {

struct PItemWithCount {
  // PlainLevel fills this by position, as in {13, 250 * k}, so the id has to stay declared before
  // the count.
  int16_t id = 0;
  int32_t count = 0;
  template <class A>
  void serialize(A& a) {
    a(id, count);
  }
};
struct PLootItem {
  // PlainDrop fills these by position: {7, 3, 1, 5} means id 7, weight 3, min 1 and max 5.
  // Reordering the members changes the data without a compile error as long as the types still
  // fit.
  int16_t id = 0, weight = 0;
  int32_t min = 0, max = 0;
  template <class A>
  void serialize(A& a) {
    a(id, weight, min, max);
  }
};
struct PLootTable {
  std::vector<std::unique_ptr<PLootItem>> items;
  template <class A>
  void serialize(A& a) {
    a(items);
  }
};
struct PDrop {
  std::vector<std::unique_ptr<PItemWithCount>> items;
  std::vector<std::unique_ptr<PLootTable>> loot;
  // PlainDrop leaves both context fields at their defaults; they are written and read all the
  // same, so they count towards the bytes and the work.
  bool hasContext = false;
  int16_t context = 0;
  template <class A>
  void serialize(A& a) {
    a(items, loot, hasContext, context);
  }
};
struct PPrice {
  std::vector<std::unique_ptr<PItemWithCount>> items;
  template <class A>
  void serialize(A& a) {
    a(items);
  }
};
struct PRequirement {
  // The virtual destructor makes the type polymorphic. Without it cereal would save only the
  // static type behind a unique_ptr, the dynamic_cast in DigestLevel would not compile, and
  // deleting a derived object through this base would be undefined.
  virtual ~PRequirement() = default;
  template <class A>
  void serialize(A&) {}
};
struct PItemLevelRequirement : PRequirement {
  int16_t itemDescId = 0, level = 0;
  uint8_t operation = 0;
  template <class A>
  void serialize(A& a) {
    // base_class passes the base part through cereal under its own type. The archive stores no
    // field names, so this order is the format, and one template serves both writing and reading.
    a(cereal::base_class<PRequirement>(this), itemDescId, level, operation);
  }
};
struct PLevel {
  // Hero steps are plain PLevel objects and equipment steps are PEquipmentLevel objects behind the
  // same pointer type, so the reader has to learn from the bytes which of the two to make.
  virtual ~PLevel() = default;
  std::unique_ptr<PDrop> drop;
  int32_t time = 0;
  std::unique_ptr<PPrice> price;
  std::vector<std::unique_ptr<PRequirement>> requirements;
  template <class A>
  void serialize(A& a) {
    a(drop, time, price, requirements);
  }
};
struct PEquipmentLevel : PLevel {
  std::unique_ptr<PDrop> deconstruct;
  template <class A>
  void serialize(A& a) {
    a(cereal::base_class<PLevel>(this), deconstruct);
  }
};
struct PItem {
  virtual ~PItem() = default;
  int16_t id = 0;
  // CerealBytes does not set smallIcon or the two flags below, so they travel as an empty string
  // and false.
  std::string tag, name, description, icon, smallIcon;
  bool hideInDrop = false, hideInPreview = false;
  template <class A>
  void serialize(A& ar) {
    ar(id, tag, name, description, icon, smallIcon, hideInDrop, hideInPreview);
  }
};
struct PHero : PItem {
  int16_t heroDescId = 0;
  std::vector<int16_t> classIds, skinIds;
  std::vector<std::unique_ptr<PLevel>> levels, grades;
  template <class A>
  void serialize(A& ar) {
    ar(cereal::base_class<PItem>(this), heroDescId, classIds, levels, grades, skinIds);
  }
};
struct PEquipment : PItem {
  int16_t classId = 0, typeId = 0, runeSlots = 0;
  // Held through the base pointer, unlike our equipment table, so each of these steps goes through
  // cereal's polymorphic lookup.
  std::vector<std::unique_ptr<PLevel>> levels;
  template <class A>
  void serialize(A& ar) {
    ar(cereal::base_class<PItem>(this), classId, typeId, runeSlots, levels);
  }
};
struct PCurrency : PItem {
  std::vector<int16_t> stageIds;
  template <class A>
  void serialize(A& ar) {
    ar(cereal::base_class<PItem>(this), stageIds);
  }
};

}  // namespace BenchMetaPlain

// These macros open namespace cereal themselves and so must stand at global scope, outside both
// namespaces. They bind each type to the archives included above them. PLevel needs no
// registration although heroes store it: cereal handles a pointer whose object has exactly the
// declared, non-abstract type without the lookup.
CEREAL_REGISTER_TYPE(BenchMetaPlain::PItemLevelRequirement)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaPlain::PRequirement, BenchMetaPlain::PItemLevelRequirement)
CEREAL_REGISTER_TYPE(BenchMetaPlain::PEquipmentLevel)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaPlain::PLevel, BenchMetaPlain::PEquipmentLevel)
CEREAL_REGISTER_TYPE(BenchMetaPlain::PHero)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaPlain::PItem, BenchMetaPlain::PHero)
CEREAL_REGISTER_TYPE(BenchMetaPlain::PEquipment)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaPlain::PItem, BenchMetaPlain::PEquipment)
CEREAL_REGISTER_TYPE(BenchMetaPlain::PCurrency)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaPlain::PItem, BenchMetaPlain::PCurrency)

namespace {

using namespace BenchMetaPlain;
using PItems = std::vector<std::unique_ptr<PItem>>;

std::unique_ptr<PDrop> PlainDrop(std::vector<PItemWithCount> items, bool loot) {
  // Each entry is copied into a heap object of its own, to keep one allocation per record. With
  // loot set, one table with the same two entries as in MakeLevel is added; the deconstruct drop
  // passes false, since ours has no table there.
  auto drop = std::make_unique<PDrop>();
  for (const PItemWithCount& i : items) drop->items.push_back(std::make_unique<PItemWithCount>(i));
  if (loot) {
    auto table = std::make_unique<PLootTable>();
    table->items.push_back(std::make_unique<PLootItem>(PLootItem{7, 3, 1, 5}));
    table->items.push_back(std::make_unique<PLootItem>(PLootItem{8, 1, 0, 2}));
    drop->loot.push_back(std::move(table));
  }
  return drop;
}

std::unique_ptr<PLevel> PlainLevel(int i, int k, bool equipment) {
  // The counterpart of MakeLevel, value for value. At k = 0 the counts and the time are 0, and
  // those entries are still stored, since the digest takes in each entry present.
  std::unique_ptr<PLevel> level;
  if (equipment) {
    auto e = std::make_unique<PEquipmentLevel>();
    e->deconstruct = PlainDrop({{57, 5 + k}}, false);
    level = std::move(e);
  } else {
    level = std::make_unique<PLevel>();
  }
  level->drop = PlainDrop({{13, 100 * k}, {48, 10 + k}}, true);
  level->time = 60 * k;
  level->price = std::make_unique<PPrice>();
  level->price->items.push_back(std::make_unique<PItemWithCount>(PItemWithCount{13, 250 * k}));
  level->price->items.push_back(std::make_unique<PItemWithCount>(PItemWithCount{51, k}));
  auto requirement = std::make_unique<PItemLevelRequirement>();
  requirement->itemDescId = int16_t(i % 100);
  requirement->level = int16_t(k);
  // Takes one byte in the archive; the digest does not look at it.
  requirement->operation = 1;
  level->requirements.push_back(std::move(requirement));
  return level;
}

const std::string& CerealBytes() {
  static const std::string bytes = [] {
    // The item tree lives only inside this initialiser and is freed once its bytes are made, so
    // the benchmarks hold on to nothing but the string.
    PItems items;
    for (int i = 0; i < ITEM_COUNT; ++i) {
      std::unique_ptr<PItem> item;
      if (i % 3 == 0) {
        auto hero = std::make_unique<PHero>();
        hero->heroDescId = int16_t(i);
        hero->classIds = {1, 2};
        for (int k = 0; k < LEVELS; ++k) hero->levels.push_back(PlainLevel(i, k, false));
        for (int k = 0; k < GRADES; ++k) hero->grades.push_back(PlainLevel(i, k, false));
        hero->skinIds = {int16_t(i), int16_t(i + 1)};
        item = std::move(hero);
      } else if (i % 3 == 1) {
        auto equipment = std::make_unique<PEquipment>();
        equipment->classId = 1;
        equipment->typeId = 2;
        equipment->runeSlots = 3;
        for (int k = 0; k < LEVELS; ++k) equipment->levels.push_back(PlainLevel(i, k, true));
        item = std::move(equipment);
      } else {
        auto currency = std::make_unique<PCurrency>();
        currency->stageIds = {1, 2};
        item = std::move(currency);
      }
      item->id = int16_t(1000 + i);
      item->tag = "item_" + std::to_string(i);
      item->name = "name_" + std::to_string(i);
      item->description = "description of item " + std::to_string(i);
      item->icon = "icons/item_" + std::to_string(i);
      items.push_back(std::move(item));
    }
    return BenchSupport::CerealBytesOf(items);
  }();
  return bytes;
}

// What both sides read, folded into one number: every id, count, weight,
// time and requirement, level by level, with the items' tags.
struct Digest {
  uint64_t h = 1469598103934665603ull;
  // The xor comes before the multiplication, so the result depends on the order of the values as
  // well as on the values. Both sides must therefore feed their fields in the same sequence. The
  // arithmetic is unsigned, so overflow simply wraps.
  void Add(int64_t v) { h = (h ^ uint64_t(v)) * 1099511628211ull; }
  void Add(const std::string& text) {
    // Neither a length nor an end mark goes in, so an empty text leaves the digest unchanged.
    for (char c : text) Add(int64_t(c));
  }
  // A null text counts as the peer's empty one.
  void Add(const std::optional<std::string>& text) { Add(text.value_or(std::string())); }
};

void DigestDrop(Digest& d, const DropItems* drop) {
  // The -1 tells a drop that is absent from one that is present but empty, which adds nothing.
  if (drop == nullptr) return d.Add(-1);
  for (const auto& item : drop->Items) d.Add(item->ItemDescId), d.Add(item->Count);
  for (const auto& table : drop->LootTables) {
    for (const auto& loot : table->Items) d.Add(loot->ItemDescId), d.Add(loot->Weight), d.Add(loot->MinCount), d.Add(loot->MaxCount);
  }
}
void DigestDrop(Digest& d, const PDrop* drop) {
  if (drop == nullptr) return d.Add(-1);
  for (const auto& item : drop->items) d.Add(item->id), d.Add(item->count);
  for (const auto& table : drop->loot) {
    for (const auto& loot : table->items) d.Add(loot->id), d.Add(loot->weight), d.Add(loot->min), d.Add(loot->max);
  }
}

void DigestLevel(Digest& d, const ItemLevel& level) {
  DigestDrop(d, level.DropItems.get());
  // Our time is kept in ticks and the plain one in whole seconds, so ours is divided down first:
  // the step k = 3 gives 180 on both sides.
  d.Add(level.Time.Ticks() / Shared::SystemTimeSpan::TicksPerSecond);
  // The price is dereferenced without a test, so both builders must give each step one.
  for (const auto& item : level.Price->Items()) d.Add(item->ItemDescId), d.Add(item->Count);
  for (const auto& r : level.Requirements) {
    const auto* item = dynamic_cast<const ItemLevelPlayerRequirement*>(r.get());
    // A requirement of another kind still adds two values, -1 and -1, so a wrongly read type
    // changes the digest instead of going unnoticed.
    d.Add(item != nullptr ? item->ItemDescId : -1), d.Add(item != nullptr ? item->Level : -1);
  }
  // Only equipment steps add this part, and they add it last. If a reader made the base type in
  // place of the derived one, the values would be missing and the digests would differ.
  if (const auto* e = dynamic_cast<const EquipmentItemLevel*>(&level)) DigestDrop(d, e->DeconstructDropItems.get());
}
void DigestLevel(Digest& d, const PLevel& level) {
  // The same sequence as the overload for our level: drop, time, price, requirements, deconstruct
  // drop. A field added to one overload belongs at the same place in the other.
  DigestDrop(d, level.drop.get());
  d.Add(level.time);
  for (const auto& item : level.price->items) d.Add(item->id), d.Add(item->count);
  for (const auto& r : level.requirements) {
    const auto* item = dynamic_cast<const PItemLevelRequirement*>(r.get());
    d.Add(item != nullptr ? item->itemDescId : -1), d.Add(item != nullptr ? item->level : -1);
  }
  if (const auto* e = dynamic_cast<const PEquipmentLevel*>(&level)) DigestDrop(d, e->deconstruct.get());
}

uint64_t DigestOf(const ItemsDataContainer& c) {
  Digest d;
  // An item adds its id and tag, then its levels and, for a hero, its grades. A currency matches
  // neither cast and adds nothing further.
  for (const auto& item : c.Items) {
    d.Add(item->Id), d.Add(item->Tag);
    if (const auto* hero = dynamic_cast<const HeroItemDescription*>(item.get())) {
      for (const auto& l : hero->mLevels) DigestLevel(d, *l);
      for (const auto& l : hero->mGrades) DigestLevel(d, *l);
    } else if (const auto* equipment = dynamic_cast<const EquipmentItemDescription*>(item.get())) {
      for (const auto& l : equipment->mLevels) DigestLevel(d, *l);
    }
  }
  return d.h;
}
uint64_t DigestOf(const PItems& items) {
  Digest d;
  for (const auto& item : items) {
    d.Add(item->id), d.Add(item->tag);
    if (const auto* hero = dynamic_cast<const PHero*>(item.get())) {
      for (const auto& l : hero->levels) DigestLevel(d, *l);
      for (const auto& l : hero->grades) DigestLevel(d, *l);
    } else if (const auto* equipment = dynamic_cast<const PEquipment*>(item.get())) {
      for (const auto& l : equipment->levels) DigestLevel(d, *l);
    }
  }
  return d.h;
}

void Report(benchmark::State& state, size_t bytes, uint64_t allocations) {
  // Both sides are divided by this one count, so their records/s and allocs/record compare
  // directly. MB/s is based on the size of each side's own bytes, so it also reflects how compact
  // the format is.
  const int64_t records = CountRecords();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  state.SetItemsProcessed(int64_t(state.iterations()) * records);
  // Averages over all iterations of the run, so the caller must pass the allocations of the whole
  // loop and not those of one pass.
  state.counters["allocs/record"] = double(allocations) / double(state.iterations()) / double(records);
  state.counters["records"] = double(records);
}

// Both sides read the same records: the same digest of everything read.
bool ReadsAgree() {
  // The library may call a benchmark function several times while it settles the iteration count.
  // Keeping the answer means both full reads happen once, and a mismatch stops all four parse and
  // load benchmarks.
  static const bool same = [] {
    const std::vector<uint8_t>& bytes = OurBytes();
    // The view takes non-const bytes, hence the cast. The vector is the shared one from
    // OurBytes(), read again by later runs, so nothing may write through this view.
    Serializer::CommonDataConstructor<ItemsDataContainer, Shared::Battle::Common::CommonResoucesFactory> constructor(
        Shared::ByteArray::View(const_cast<std::vector<uint8_t>&>(bytes), int32_t(bytes.size())), true);
    // The container is taken out before Dispose because the digest is computed from it afterwards.
    auto container = constructor.TakeData();
    constructor.Dispose();
    PItems items;
    BenchSupport::CerealRead(CerealBytes(), items);
    // The tests run from left to right: a null container ends the check before it is dereferenced,
    // and a different item count ends it before any digest is computed.
    return container != nullptr && container->Items.size() == items.size() && DigestOf(*container) == DigestOf(items);
  }();
  return same;
}

void OursParse(benchmark::State& state) {
  if (!BenchSupport::Check(state, ReadsAgree(), "records read differ")) return;
  const std::vector<uint8_t>& bytes = OurBytes();
  // Read after the check and after the bytes exist, so that building the test data and comparing
  // the records do not count as allocations of the parse.
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    Serializer::CommonDataConstructor<ItemsDataContainer, Shared::Battle::Common::CommonResoucesFactory> constructor(
        Shared::ByteArray::View(const_cast<std::vector<uint8_t>&>(bytes), int32_t(bytes.size())), true);
    auto container = constructor.TakeData();
    benchmark::DoNotOptimize(container.get());
    constructor.Dispose();
    // Pausing stops the clock but not the allocation counter. The reset has to come before
    // ResumeTiming, or the unique_ptr would free the whole tree at the end of the iteration with
    // the clock running.
    state.PauseTiming();
    container.reset();
    state.ResumeTiming();
  }
  Report(state, bytes.size(), BenchSupport::Allocations() - before);
}

void CerealParse(benchmark::State& state) {
  if (!BenchSupport::Check(state, ReadsAgree(), "records read differ")) return;
  const std::string& bytes = CerealBytes();
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    PItems items;
    BenchSupport::CerealRead(bytes, items);
    benchmark::DoNotOptimize(items.data());
    state.PauseTiming();
    // Swapping with a temporary frees the records and the vector's own array right here. A clear()
    // would keep the array until the end of the scope, which is back under the clock.
    PItems().swap(items);
    state.ResumeTiming();
  }
  Report(state, bytes.size(), BenchSupport::Allocations() - before);
}

void OursLoad(benchmark::State& state) {
  if (!BenchSupport::Check(state, ReadsAgree(), "records read differ")) return;
  const std::vector<uint8_t>& bytes = OurBytes();
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    auto db = std::make_unique<ItemsDescriptions>();
    if (!db->LoadFrom(bytes)) state.SkipWithError("load failed");
    // Reading the count makes use of the loaded database, so the work cannot be dropped as unused.
    benchmark::DoNotOptimize(db->Items.Count());
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
  }
  Report(state, bytes.size(), BenchSupport::Allocations() - before);
}

void CerealLoad(benchmark::State& state) {
  if (!BenchSupport::Check(state, ReadsAgree(), "records read differ")) return;
  const std::string& bytes = CerealBytes();
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) {
    PItems items;
    BenchSupport::CerealRead(bytes, items);
    // The maps hold plain pointers into items, which stays the owner, so items must outlive their
    // use. This map is sized up front as its final size is known; the three below grow as they
    // fill, and that growth is part of the measured time and allocations.
    std::unordered_map<int16_t, const PItem*> byId(items.size());
    std::unordered_map<int16_t, const PHero*> heroes;
    std::unordered_map<int16_t, const PEquipment*> equipment;
    std::unordered_map<int16_t, const PCurrency*> currencies;
    for (const auto& item : items) {
      byId.emplace(item->id, item.get());
      // The three kinds are siblings, so an item matches at most one cast. A currency is found
      // only after two failed casts, and that cost belongs to the load.
      if (const auto* hero = dynamic_cast<const PHero*>(item.get())) {
        heroes.emplace(item->id, hero);
      } else if (const auto* e = dynamic_cast<const PEquipment*>(item.get())) {
        equipment.emplace(item->id, e);
      } else if (const auto* currency = dynamic_cast<const PCurrency*>(item.get())) {
        currencies.emplace(item->id, currency);
      }
    }
    benchmark::DoNotOptimize(byId.size());
    state.PauseTiming();
    byId = {};
    heroes = {};
    equipment = {};
    currencies = {};
    PItems().swap(items);
    state.ResumeTiming();
  }
  Report(state, bytes.size(), BenchSupport::Allocations() - before);
}

void ForceComplete(benchmark::State& state) {
  BenchSupport::Floor(state);  // no peer does this work
  const uint64_t before = BenchSupport::Allocations();
  int32_t seconds = 0;
  for (auto _ : state) {
    ValuePrice price = ForceCompletePriceCalculator::Calculate(seconds);
    benchmark::DoNotOptimize(price.SingleItem.Count);
    // The input changes with each call, so the loop does not time one constant case. It stays
    // within 0 to 199999: after 199917 comes 200014, which wraps to 14. As 97 and 200000 share no
    // factor, each value comes up once before any repeats.
    seconds = (seconds + 97) % 200000;
  }
  state.counters["allocs/call"] = double(BenchSupport::Allocations() - before) / double(state.iterations());
}

// The names given here are the keys of the ratio table in main, so a rename has to be made in both
// places.
BENCHMARK(OursParse)->Name("Parse/ItemsDb5000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(CerealParse)->Name("Parse/ItemsDb5000/cereal")->Unit(benchmark::kMillisecond);
BENCHMARK(OursLoad)->Name("Load/ItemsDb5000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(CerealLoad)->Name("Load/ItemsDb5000/cereal")->Unit(benchmark::kMillisecond);
BENCHMARK(ForceComplete)->Name("Calc/ForceComplete");

}  // namespace

int main(int argc, char** argv) {
  // Each pair names our benchmark first and cereal's second, which gives the ratio its direction.
  // On that scale the 1.0 of the load pair means equal time; the parse pair states no figure.
  // Calc/ForceComplete has no counterpart and so is not listed.
  return BenchSupport::RunWithRatios(argc, argv, "Item database against cereal",
                                     {{"Parse/ItemsDb5000/ours", "Parse/ItemsDb5000/cereal"},
                                      {"Load/ItemsDb5000/ours", "Load/ItemsDb5000/cereal", 1.0}});
}
