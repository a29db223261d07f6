// Reading the meta protocol's item update push against cereal's binary
// archive, four pushes: one ItemsUpdate of 5000 entries over eight item
// kinds (heroes with equipment lists, shards, weapons and equipment with
// rolled indexes and rune slots, currencies, buildings, runes, ships); one
// arena building with 20 enemies of 3 heroes with equipment and runes and
// a quest list of 50 quests, together and each alone, read and resolved
// with the enemies sorted on both sides; 5000 items of the kinds of the
// buildings with state, the rewarded video, co-op and Halloween events; and
// 5004 items of all 36 kinds. Ours read through the meta
// model factory, with and without each item's OnUpdate against a loaded item
// database, beside cereal reading the same shapes as a class hierarchy
// through polymorphic pointers. Both sides must read the same entries first.
// Reports items/s and heap allocations per item, then the time ratio of ours
// to cereal (below 1 is faster). Freeing what was read is left out of the
// timing on both sides.

#include <benchmark/benchmark.h>

#include <cereal/archives/binary.hpp>
#include <cereal/types/array.hpp>
#include <cereal/types/base_class.hpp>
#include <cereal/types/memory.hpp>
#include <cereal/types/optional.hpp>
#include <cereal/types/polymorphic.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/CerealRig.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/database/MetaRecordRegistration.h"
#include "meta/events/QuestDescriptions.h"
#include "meta/missions/AsyncPvpArenaDescriptions.h"
#include "meta/models/AggregatorModels.h"
#include "meta/models/ArenaModels.h"
#include "meta/models/BattlePassModels.h"
#include "meta/models/DailyMissionModels.h"
#include "meta/models/GameEventModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/OfferModels.h"
#include "meta/models/StoryTowerModels.h"
#include "meta/models/ContainerModels.h"
#include "meta/models/CoopModels.h"
#include "meta/models/CraftModels.h"
#include "meta/models/HalloweenModels.h"
#include "meta/models/HeroTaskModels.h"
#include "meta/models/MineModels.h"
#include "meta/models/RewardedVideoModels.h"
#include "meta/models/ShopModels.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/MetaModelNames.h"
#include "meta/models/MetaYalProtocolVersion.h"
#include "meta/models/QuestModels.h"
#include "meta/models/RuneModels.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/tools/BlobData.h"
#include "testing/meta/MetaKinds.h"

namespace {

using namespace Shared::CommonData::Yal;
namespace Items = Shared::ArvMeta::Items;
using Items::ItemID;

// MakeItem cycles through the kinds by i % KINDS, so 5000 entries give 625 of each of the eight.
// The count is also spelled out in the benchmark names and in main's ratio list
// ("ItemsUpdate5000"), which do not follow this constant.
constexpr int ITEM_COUNT = 5000;
// Has to equal the number of branches in MakeItem's switch: cases 0 to 6 plus the default for 7. A
// larger value would send the extra remainders to the default branch as more equipment; a smaller
// one would drop the last kinds from the push.
constexpr int KINDS = 8;

// ---------------------------------------------------------------------------
// Ours.

Serializer::IDataStructFactory& MetaFactory() {
  // The initialiser runs on the first call, registering the model names before it asks for the
  // factory, and later calls return the same object. Readers and writers take it by reference, so
  // it is kept as a static that outlives them.
  static const std::unique_ptr<Serializer::RegularModelFactory> factory = [] {
    Meta::Common::RegisterMetaModelNames();
    return Network::Core::MetaYalProtocolVersion::CreateModelFactory();
  }();
  return *factory;
}

// Builds the item for position i from i alone, with no counter or random source. OurBytes and
// CerealBytes each call it for 0 to 4999 and must get equal items, or ReadsAgree fails. Ids are i
// + 1, so they run from 1 to 5000 without a repeat, and the second constructor argument is a
// description id that Database also adds.
std::unique_ptr<Items::Item> MakeItem(int i) {
  const ItemID id(i + 1);
  switch (i % KINDS) {
    case 0:
      // Heroes stand at i = 0, 8, 16, 24 and so on. The test i % 3 == 0 holds at 0, 24, 48, so one
      // hero in three carries the optional value and the push exercises both the filled and the
      // empty form.
      return std::make_unique<Items::HeroItem>(id, 1, int16_t(i % 50), 3, 1, std::vector<ItemID>{ItemID(i), ItemID(i + 7)},
                                               i % 3 == 0 ? std::optional<int32_t>(i) : std::nullopt, 6,
                                               ItemID(i + 9));
    case 1:
      return std::make_unique<Items::HeroShardItem>(id, 2, i, 1);
    case 2: {
      // The lists are set after construction because the constructor call does not take them. Two
      // rune slots go with two InsertedRunes entries, one filled and one empty, so a reader that
      // drops empty slots would shift the list and show up in the digest.
      auto weapon = std::make_unique<Items::WeaponItem>(id, 3, 4, 2, ItemID(i), std::nullopt, 2);
      weapon->LevelRpgParamInfoIndexes = {1, 2, 3};
      weapon->RuneSlotsIndexes = {0, 1};
      weapon->InsertedRunes = {ItemID(i + 3), std::nullopt};
      return weapon;
    }
    case 3:
      // 50 is the stage id that Database lists in the currency's StageIds and also describes as a
      // CurrencyStageDescription. Changing it here means changing both places there.
      return std::make_unique<Items::CurrencyItem>(id, 6, i * 10, 50);
    case 4:
      return std::make_unique<Items::CoreBuildingItem>(id, 12, 3, 1, 1000 + i, true);
    case 5:
      return std::make_unique<Meta::Common::Yal::Rune::RuneClientItem>(id, 38, 2, 0, i, std::vector<int32_t>{4, 5},
                                                                        ItemID(i));
    case 6:
      return std::make_unique<Shared::Meta::Common::Ships::ShipClientItem>(id, 20);
    default: {
      // The other shape of equipment: single-element lists and one rune slot with nothing in it.
      // PlainOf turns it into a PEquipment of kind 25, where the weapon of case 2 becomes a
      // PWeapon of kind 3.
      auto equipment = std::make_unique<Items::DefaultEquipmentItemClient>(id, 25, 1, 1, ItemID(), i, 4);
      equipment->LevelRpgParamInfoIndexes = {7};
      equipment->RuneSlotsIndexes = {2};
      equipment->InsertedRunes = {std::nullopt};
      return equipment;
    }
  }
}

// Written once on the first call and then handed out by reference, so the benchmark loops read the
// same bytes each iteration and the cost of building and writing the items stays outside them.
const std::vector<uint8_t>& OurBytes() {
  static const std::vector<uint8_t> bytes = [] {
    Items::ItemsUpdate update;
    // Entries go in as Add. The cereal side leaves PEntry::type at 0 for this push, and ReadsAgree
    // compares the two numbers, so they agree only while Add's update type is 0.
    for (int i = 0; i < ITEM_COUNT; ++i) update.Items.push_back(Items::ItemUpdateContainer::Add(MakeItem(i)));
    Serializer::DataWriter writer(MetaFactory());
    update.Serialize(writer);
    return writer.ToArray();
  }();
  return bytes;
}

// Makes a description with only its id set; the caller fills in further fields where needed. T has
// to be default constructible and have an Id that takes an int16_t.
template <class T>
std::unique_ptr<T> Described(int16_t id) {
  auto d = std::make_unique<T>();
  d->Id = id;
  return d;
}

// A database with the descriptions the items name.
const ItemsDescriptions& Database() {
  // Built once, and the pointer is not deleted, so the reference stays valid for all benchmarks
  // until the process ends. The descriptions made here are not used directly: they are written to
  // bytes and loaded back, and items resolve against the loaded ones.
  static const ItemsDescriptions* db = [] {
    RegisterMetaRecords();
    auto c = std::make_unique<ItemsDataContainer>();
    auto hero = Described<HeroItemDescription>(1);
    // Descriptions point at each other by id: hero 1 to weapon 3, shard 2 to hero 1, currency 6 to
    // stage 50. Each target is added to the same container, so a changed id has to be changed on
    // both ends.
    hero->DefaultWeaponItemDescriptionId = 3;
    c->Items.push_back(std::move(hero));
    auto shard = Described<HeroShardItemDescription>(2);
    shard->HeroItemDescId = 1;
    c->Items.push_back(std::move(shard));
    c->Items.push_back(Described<WeaponItemDescription>(3));
    auto currency = Described<CurrencyItemDescription>(6);
    currency->StageIds = {50};
    c->Items.push_back(std::move(currency));
    c->Items.push_back(Described<CoreBuilding>(12));
    c->Items.push_back(Described<ShipItemDescription>(20));
    c->Items.push_back(Described<EquipmentItemDescription>(25));
    c->Items.push_back(Described<RuneDescription>(38));
    c->CurrencyStageDescriptions.push_back(Described<CurrencyStageDescription>(50));
    // The arena (leagues 1 to 3 in its data) and the quest list (quests 1
    // to 10 in its data).
    auto arena = Described<AsyncPvpArenaBuildingItemDescription>(24);
    // The arena description holds only the id of its data, which sits in a list of its own. Item
    // 24 leads to data 4 here, and quest list 33 leads to data 7 below.
    arena->_asyncPvpArenaData = 4;
    c->Items.push_back(std::move(arena));
    auto arenaData = Described<AsyncPvpArenaBuildingDataDescription>(4);
    // ArenaItem sets LeagueId to 2, which falls inside this range. ArenaQuestReadsAgreeNow fails
    // the case if OnUpdate leaves currentLeagueDescription null, so the item's league has to stay
    // among these.
    for (int32_t league : {1, 2, 3}) {
      arenaData->Leagues.push_back(std::make_unique<AsyncPvpArenaBuildingItemDescription::LeagueDescription>());
      arenaData->Leagues.back()->LeagueId = league;
    }
    c->AsyncPvpArenaBuildingDataDescriptions.push_back(std::move(arenaData));
    auto quests = Described<QuestListItemDescription>(33);
    quests->Data = 7;
    c->Items.push_back(std::move(quests));
    auto questData = Described<QuestListItemDataDescription>(7);
    // QuestListItem numbers its quests' descriptions 1 + i % 10, that is 1 to 10, so each of its
    // 50 quests has a match in this list and five quests share each description.
    for (int16_t id = 1; id <= 10; ++id) questData->Quests.push_back(Described<QuestListItemDataDescription::Quest>(id));
    c->QuestListData.push_back(std::move(questData));
    // The descriptions are written with this factory, not with the model factory from MetaFactory
    // that the item pushes use.
    Shared::Battle::Common::CommonResoucesFactory factory;
    Serializer::BlobData<ItemsDataContainer> blob;
    // Ownership of the whole container moves into the blob, so c is empty from here on and further
    // descriptions have to be added above this line.
    blob.Container = std::move(c);
    Serializer::DataWriter writer(factory);
    blob.Serialize(writer);
    auto* loaded = new ItemsDescriptions();
    loaded->Load(writer.ToArray());
    return loaded;
  }();
  return *db;
}

// Reads one push into a new update and returns null when Serialize reports failure, so callers
// have to test the result before looking at Items. It serves the agreement checks and the
// OnUpdate-only case; the timed reads in OursPush keep their own reader and update.
std::unique_ptr<Items::ItemsUpdate> ReadOurs(const std::vector<uint8_t>& bytes) {
  Serializer::DataReader reader(MetaFactory(), nullptr);
  reader.Reader.Reset(bytes, 0, -1);
  auto update = std::make_unique<Items::ItemsUpdate>();
  if (!update->Serialize(reader)) return nullptr;
  return update;
}

// ---------------------------------------------------------------------------
// The same shapes for cereal: an item hierarchy read through polymorphic
// pointers, one heap object per entry and per item, as ours.

}  // namespace

// ---------------------------------------------------------------------------
// An arena building with 20 enemies of 3 heroes (each with two pieces of
// equipment with two runes) and a quest list of 50 quests, in one push,
// read and resolved (the enemies sorted) on both sides.

namespace {

// ENEMIES and QUESTS size the pushes and, through PushedCount, the items counted per iteration.
// The benchmark names and main's ratio list spell the numbers out ("Arena20x3Quests50"), so they
// have to be changed by hand together with these.
constexpr int ENEMIES = 20;
constexpr int QUESTS = 50;

// Makes one enemy hero from its number alone, 0 to 59 across the 20 enemies. Number 59, for
// example, gets description 1 + 59 % 7 = 4, level 10 + 59 % 5 = 14, grade 59 % 4 = 3 and, being
// odd, skin 59. Ours and cereal's bytes come from separate calls, so equal numbers must give equal
// heroes.
std::unique_ptr<Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero> EnemyHero(int i) {
  namespace Arena = Shared::ArvMeta::AsyncPvpArena;
  auto hero = std::make_unique<Arena::MetaPlayerHero>();
  hero->HeroDescId = int16_t(1 + i % 7);
  hero->HeroLevel = int16_t(10 + i % 5);
  hero->HeroGrade = int16_t(i % 4);
  // Odd numbers get a skin and even ones none, so half of the heroes carry the optional. Both
  // branches are spelled as std::optional or nullopt so that the conditional has one common type.
  hero->SkinId = i % 2 ? std::optional<int16_t>(int16_t(i)) : std::nullopt;
  // Two pieces of equipment with two runes each make seven objects per hero, the hero included.
  // Over 60 heroes that is 420 objects behind pointers, which is the bulk of what the arena push
  // has to allocate.
  for (int e = 0; e < 2; ++e) {
    auto equipment = std::make_unique<Arena::MetaPlayerHero::Equipment>();
    equipment->LevelRpgParamInfoIndexes = {e, i % 3, 4};
    equipment->DescId = int16_t(25 + e);
    equipment->Level = int16_t(i % 9);
    equipment->Grade = int16_t(e);
    for (int r = 0; r < 2; ++r) {
      auto rune = std::make_unique<Arena::MetaPlayerHero::Equipment::Rune>();
      rune->RuneDescId = int16_t(38 + r);
      rune->Level = int16_t(r + 1);
      rune->Grade = int16_t(i % 3);
      rune->RpgParamIndexes = {r, 2};
      equipment->Runes.push_back(std::move(rune));
    }
    hero->Equipments.push_back(std::move(equipment));
  }
  return hero;
}

// Takes no arguments so that its address fits the function pointer type in MakersOf. Each call
// builds a new but equal arena, which matters because the two sides' bytes are produced from two
// separate calls. Description 24 and league 2 are both present in Database.
std::unique_ptr<Items::Item> ArenaItem() {
  namespace Arena = Shared::ArvMeta::AsyncPvpArena;
  auto arena = std::make_unique<Arena::AsyncPvpArenaBuildingClient>();
  arena->ItemId = ItemID(9001);
  arena->DescId = 24;
  arena->LeagueId = 2;
  // Enemies is optional, so it has to be given a list before the loop can push into it.
  // PlainArenaOrQuests keeps a missing list apart from an empty one.
  arena->Enemies.emplace();
  for (int i = 0; i < ENEMIES; ++i) {
    Arena::AsyncPvpArenaBuildingClient::Enemy enemy;
    // Places out of order, some shared, so that the sort has work and ties.
    enemy.PlayerId = 1000 - i;
    // For i = 0, 1, 2, 3 this gives places 0, 7, 3, 10, and from i = 11 the row starts again at 0.
    // Nine places are therefore shared by two enemies each and two places, 8 and 4, have one.
    // Player ids fall from 1000 to 981, so of two enemies with the same place the later one has
    // the smaller id.
    enemy.Place = (i * 7) % 11;
    enemy.TotalPower = float(i) * 1.5f;
    enemy.PointsForWin = i;
    // i * 3 + h numbers the heroes through the whole arena: enemy 0 gets 0 to 2, enemy 19 gets 57
    // to 59. No two enemies share a hero number.
    for (int h = 0; h < 3; ++h) enemy.SelectedEnemyHeroes.push_back(EnemyHero(i * 3 + h));
    arena->Enemies->push_back(std::move(enemy));
  }
  arena->SelectedHeroes = {ItemID(1), ItemID(2), ItemID(3)};
  arena->NextEnemiesGenerateTime = 500;
  arena->ShuffleInfo = Arena::AsyncPvpArenaBuildingClient::ShuffleInfoModel{2, 1, 40, true};
  arena->BuyTicketPrice = std::make_unique<Price>();
  arena->BuyTicketPrice->Add(6, 10);
  arena->ReRollPrice = std::make_unique<Price>();
  arena->ReRollPrice->Add(6, 20);
  return arena;
}

// Like ArenaItem, an argument-free maker that returns an equal list on each call. The last quest,
// i = 49, gets guid "quest-49", description 10, state 49 % 3 = 1, requirement counts 49 and 50,
// and the value 24.5 in both of its accumulators.
std::unique_ptr<Items::Item> QuestListItem() {
  namespace Quests = Meta::Common::Yal::Quests;
  auto list = std::make_unique<Quests::QuestsListItemClient>();
  list->ItemId = ItemID(9002);
  list->DescId = 33;
  for (int i = 0; i < QUESTS; ++i) {
    Quests::QuestsListItemClient::QuestClient quest;
    quest.Guid = "quest-" + std::to_string(i);
    quest.DescId = int16_t(1 + i % 10);
    quest.State = Quests::QuestState(i % 3);
    for (int a = 0; a < 2; ++a) {
      Quests::QuestsListItemClient::QuestClient::AccumulatorClient accumulator;
      // The requirement is filled through its concrete type and then moved into the accumulator's
      // pointer. PlainArenaOrQuests casts it back to this very type, so another kind of
      // requirement here needs a plain counterpart there.
      auto requirement = std::make_unique<CraftCountAccumulatorRequirement>();
      requirement->Count = double(i + a);
      accumulator.Requirement = std::move(requirement);
      accumulator.CurrentValue = double(i) / 2;
      quest.Accumulators.push_back(std::move(accumulator));
    }
    list->Quests.push_back(std::move(quest));
  }
  list->ResetDate = 86400;
  return list;
}

// What a case pushes: both items, the arena alone or the quest list alone.
enum class Pushed { Both = 0, Arena = 1, Quests = 2 };

// Chooses the makers for a case; both byte builders walk this list, so entry i is the same item on
// both sides. The arena comes before the quest list in the combined case, and OursOnUpdateOnly
// relies on that order when it takes Items[1] as the quests.
std::vector<std::unique_ptr<Items::Item> (*)()> MakersOf(Pushed pushed) {
  switch (pushed) {
    case Pushed::Arena:
      return {&ArenaItem};
    case Pushed::Quests:
      return {&QuestListItem};
    default:
      return {&ArenaItem, &QuestListItem};
  }
}

// Enemies and quests in a case: its items per iteration.
int PushedCount(Pushed pushed) {
  // The reported items are enemies and quests, not push entries: 20, 50, or 70 for the combined
  // case, although those pushes hold only one or two entries. Rates and allocations per item have
  // to be read with that in mind.
  return pushed == Pushed::Arena ? ENEMIES : pushed == Pushed::Quests ? QUESTS : ENEMIES + QUESTS;
}

const std::vector<uint8_t>& ArenaQuestBytes(Pushed pushed = Pushed::Both) {
  // One slot per case, indexed by the value of Pushed, so the enum has to stay within 0 to 2 while
  // the array has three slots. An empty vector means the slot is not built yet. The array is
  // static, so the returned reference stays good after later calls fill other slots.
  static std::array<std::vector<uint8_t>, 3> cache;
  std::vector<uint8_t>& bytes = cache[size_t(pushed)];
  if (bytes.empty()) {
    Items::ItemsUpdate update;
    // These entries go in as Update, not Add. CerealArenaQuestBytes sets PEntry::type to 1 to
    // match, and the agreement check compares the two.
    for (auto make : MakersOf(pushed)) update.Items.push_back(Items::ItemUpdateContainer::Update(make()));
    Serializer::DataWriter writer(MetaFactory());
    update.Serialize(writer);
    bytes = writer.ToArray();
  }
  return bytes;
}

}  // namespace

namespace BenchMetaModelsPlain {

// Root of the plain item classes. Entries hold a unique_ptr<PItem>, so the virtual destructor is
// needed to free the derived parts. Kind is not part of the bytes: it is answered by the dynamic
// type that cereal recreates, and comparing it with our item's kind shows whether that type is
// right.
struct PItem {
  virtual ~PItem() = default;
  virtual uint8_t Kind() const = 0;
  int32_t itemId = 0;
  int16_t descId = 0;
  // One template both saves and loads, so the order of the arguments is the byte order for both
  // directions. A field left out would not be written, would come back with its default, and, as
  // it is also missing from the digest, no agreement check would notice it.
  template <class A>
  void serialize(A& a) {
    a(itemId, descId);
  }
};
struct PHero : PItem {
  int16_t heroDescId = 0, level = 0, grade = 0;
  std::vector<int32_t> equipments;
  std::optional<int32_t> upgradeEndTime;
  int32_t state = 0;
  std::optional<int32_t> skin;
  uint8_t Kind() const override { return 1; }
  template <class A>
  void serialize(A& a) {
    // serialize is not virtual. cereal calls the one of the registered dynamic type, and the
    // inherited fields are covered only because base_class passes them on. Without that argument
    // itemId and descId would come back as 0.
    a(heroDescId, level, grade, equipments, upgradeEndTime, state, skin, cereal::base_class<PItem>(this));
  }
};
struct PShard : PItem {
  int16_t heroItemDescId = 0;
  int32_t count = 0;
  uint8_t Kind() const override { return 2; }
  template <class A>
  void serialize(A& a) {
    a(heroItemDescId, count, cereal::base_class<PItem>(this));
  }
};
// Serves both as the plain form of ordinary equipment and as the base of PWeapon, which adds no
// data of its own.
struct PEquipment : PItem {
  int16_t level = 0, grade = 0;
  int32_t equippedOn = 0;
  std::optional<int32_t> upgradeEndTime;
  int32_t state = 0;
  std::vector<int32_t> levelIndexes, runeSlots;
  std::vector<std::optional<int32_t>> runes;
  // Not written to the archive. cereal creates the object through its default constructor, which
  // leaves 25 here or sets 3 for a weapon, so the kind is right after loading without costing a
  // byte.
  uint8_t kind = 25;
  uint8_t Kind() const override { return kind; }
  template <class A>
  void serialize(A& a) {
    a(level, grade, equippedOn, upgradeEndTime, state, levelIndexes, runeSlots, runes, cereal::base_class<PItem>(this));
  }
};
// Exists so that weapons are a type of their own for cereal. They are written under another
// registered name than PEquipment and come back as PWeapon, with kind 3 from the constructor.
struct PWeapon : PEquipment {
  PWeapon() { kind = 3; }
  template <class A>
  void serialize(A& a) {
    a(cereal::base_class<PEquipment>(this));
  }
};
struct PCurrency : PItem {
  int32_t count = 0;
  int16_t stageId = 0;
  uint8_t Kind() const override { return 6; }
  template <class A>
  void serialize(A& a) {
    a(count, stageId, cereal::base_class<PItem>(this));
  }
};
struct PBuilding : PItem {
  int16_t grade = 0;
  std::optional<int32_t> upgradeEndTime;
  bool canSpeedup = false;
  int32_t state = 0;
  uint8_t Kind() const override { return 12; }
  template <class A>
  void serialize(A& a) {
    a(grade, upgradeEndTime, canSpeedup, state, cereal::base_class<PItem>(this));
  }
};
struct PRune : PItem {
  int16_t level = 0, grade = 0;
  int32_t experience = 0;
  std::vector<int32_t> indexes;
  std::optional<int32_t> inserted;
  uint8_t Kind() const override { return 38; }
  template <class A>
  void serialize(A& a) {
    a(level, grade, experience, indexes, inserted, cereal::base_class<PItem>(this));
  }
};
// Has no fields beyond PItem's, yet needs its own class so that the type alone can tell kind 20
// after loading. It is also what PlainOf falls back to when no cast matches.
struct PShip : PItem {
  uint8_t Kind() const override { return 20; }
  template <class A>
  void serialize(A& a) {
    a(cereal::base_class<PItem>(this));
  }
};
// One push entry. type holds the numeric update type: it stays 0 in the pushes made of Add entries
// and is set to 1 in the arena and quest pushes. The item is held through a base pointer, so
// cereal also writes which type it is: the registered name the first time in an archive, then a
// number for it.
struct PEntry {
  uint8_t type = 0;
  int32_t itemId = 0;
  std::unique_ptr<PItem> item;
  template <class A>
  void serialize(A& a) {
    a(type, itemId, item);
  }
};
// The whole push. Entries are held by pointer to get one heap object each; PEntry has no virtual
// functions, so cereal writes only a present-or-null flag for that pointer and no type name.
struct PUpdate {
  uint8_t partNum = 0, maxPartNum = 0;
  std::vector<std::unique_ptr<PEntry>> items;
  template <class A>
  void serialize(A& a) {
    a(partNum, maxPartNum, items);
  }
};

}  // namespace BenchMetaModelsPlain

// cereal needs a type registered before it can save or load it through a base pointer, and throws
// for one that is not. The macros have to stand at global scope, after the archive include and the
// full class definitions. PWeapon is related to PEquipment only; cereal reaches it from PItem by
// chaining the two relations.
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PHero)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PItem, BenchMetaModelsPlain::PHero)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PShard)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PItem, BenchMetaModelsPlain::PShard)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PEquipment)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PItem, BenchMetaModelsPlain::PEquipment)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PWeapon)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PEquipment, BenchMetaModelsPlain::PWeapon)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PCurrency)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PItem, BenchMetaModelsPlain::PCurrency)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PBuilding)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PItem, BenchMetaModelsPlain::PBuilding)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PRune)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PItem, BenchMetaModelsPlain::PRune)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PShip)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PItem, BenchMetaModelsPlain::PShip)

namespace {

using namespace BenchMetaModelsPlain;

// Translates one of our items into the plain class of the same shape by trying casts in turn.
// CerealBytes uses it to make cereal's input, and ReadsAgree uses it again on what we read, so
// both sides are compared in one form. Supporting another kind here needs a branch, a registered
// plain class and a matching Kind.
std::unique_ptr<PItem> PlainOf(const Items::Item& item) {
  std::unique_ptr<PItem> p;
  if (const auto* h = dynamic_cast<const Items::HeroItem*>(&item)) {
    auto x = std::make_unique<PHero>();
    x->heroDescId = h->HeroDescId;
    x->level = h->Level();
    x->grade = h->Grade();
    for (const ItemID& e : h->Equipments) x->equipments.push_back(e.mId);
    x->upgradeEndTime = h->UpgradeEndTimeValue();
    x->state = h->State;
    if (h->EquippedSkinId) x->skin = h->EquippedSkinId->mId;
    p = std::move(x);
  } else if (const auto* s = dynamic_cast<const Items::HeroShardItem*>(&item)) {
    auto x = std::make_unique<PShard>();
    x->heroItemDescId = s->HeroItemDescId;
    x->count = s->Count;
    p = std::move(x);
  } else if (const auto* e = dynamic_cast<const Items::BaseEquipmentItemClient*>(&item)) {
    // Weapons are equipment too, so they arrive in this branch, and only the object created
    // differs. PWeapon's constructor sets its kind, after which both types are filled by the same
    // lines.
    std::unique_ptr<PEquipment> x =
        dynamic_cast<const Items::WeaponItem*>(&item) ? std::make_unique<PWeapon>() : std::make_unique<PEquipment>();
    x->level = e->Level();
    x->grade = e->Grade();
    x->equippedOn = e->EquippedOnHeroItemId.mId;
    x->upgradeEndTime = e->UpgradeEndTimeValue();
    x->state = e->State;
    x->levelIndexes = e->LevelRpgParamInfoIndexes;
    x->runeSlots = e->RuneSlotsIndexes;
    // Empty slots are copied as empty, not skipped. The weapon's {id, none} stays a list of two,
    // so slot positions survive and a lost empty slot would change the digest.
    for (const auto& r : e->InsertedRunes) x->runes.push_back(r ? std::optional<int32_t>(r->mId) : std::nullopt);
    p = std::move(x);
  } else if (const auto* c = dynamic_cast<const Items::CurrencyItem*>(&item)) {
    auto x = std::make_unique<PCurrency>();
    x->count = c->Count();
    x->stageId = c->StageId();
    p = std::move(x);
  } else if (const auto* b = dynamic_cast<const Items::BuildingItem*>(&item)) {
    auto x = std::make_unique<PBuilding>();
    x->grade = b->Grade();
    x->upgradeEndTime = b->UpgradeEndTimeValue();
    x->canSpeedup = b->CanSpeedup;
    x->state = b->State;
    p = std::move(x);
  } else if (const auto* r = dynamic_cast<const Meta::Common::Yal::Rune::RuneClientItem*>(&item)) {
    auto x = std::make_unique<PRune>();
    x->level = r->Level;
    x->grade = r->Grade;
    x->experience = r->ExperienceCount;
    x->indexes = r->RpgParamsIndexes;
    if (r->InsertedToEquipId) x->inserted = r->InsertedToEquipId->mId;
    p = std::move(x);
  } else {
    // Reached by ships, but also by any item that none of the casts recognised. That does not pass
    // unseen: PShip answers 20, and ReadsAgree compares it with the item's own ItemDescType.
    p = std::make_unique<PShip>();
  }
  // The two fields each item has are set once here, after the branches, so a new branch only has
  // to fill its own fields and leave p non-null.
  p->itemId = item.ItemId.mId;
  p->descId = item.DescId;
  return p;
}

// Cereal's input is converted from freshly made items, not from the ones we read back. If our
// reader got a field wrong, its result would therefore differ from cereal's instead of carrying
// the same error into both.
const std::string& CerealBytes() {
  static const std::string bytes = [] {
    PUpdate update;
    for (int i = 0; i < ITEM_COUNT; ++i) {
      auto entry = std::make_unique<PEntry>();
      std::unique_ptr<Items::Item> item = MakeItem(i);
      entry->itemId = item->ItemId.mId;
      entry->item = PlainOf(*item);
      update.items.push_back(std::move(entry));
    }
    return BenchSupport::CerealBytesOf(update);
  }();
  return bytes;
}

// Returns a new update on each call and, unlike ReadOurs, no null to signal failure.
std::unique_ptr<PUpdate> ReadCereal() {
  auto update = std::make_unique<PUpdate>();
  BenchSupport::CerealRead(CerealBytes(), *update);
  return update;
}

// A digest of what both sides read: entry type and id, the item's kind, ids
// and its own fields (through the plain form).
uint64_t Mix(uint64_t h, int64_t v) { return (h ^ uint64_t(v)) * 1099511628211ull; }

// Reduces an item to one number for comparing; p must not be null. It takes the unique_ptr, not
// the object, because only a base pointer makes cereal write the dynamic type along with the
// fields. Each call serialises into bytes of its own, so the result does not depend on items
// digested before.
uint64_t DigestOf(const std::unique_ptr<PItem>& p) {
  uint64_t h = Mix(Mix(Mix(14695981039346656037ull, p->Kind()), p->itemId), p->descId);
  // The item with its dynamic type, as cereal writes it.
  for (char c : BenchSupport::CerealBytesOf(p)) h = Mix(h, uint8_t(c));
  return h;
}

// Runs the whole comparison on the first call and keeps the answer, so the three benchmark
// functions of this push share one check, and it is finished before a timed loop starts.
bool ReadsAgree() {
  static const bool same = [] {
    std::unique_ptr<Items::ItemsUpdate> ours = ReadOurs(OurBytes());
    std::unique_ptr<PUpdate> theirs = ReadCereal();
    // The sizes are tested before the loop because it indexes both lists up to ITEM_COUNT. ours
    // can be null after a failed read, while ReadCereal returns an object whenever it returns.
    if (!ours || ours->Items.size() != size_t(ITEM_COUNT) || theirs->items.size() != size_t(ITEM_COUNT)) return false;
    for (int i = 0; i < ITEM_COUNT; ++i) {
      const auto& a = *ours->Items[size_t(i)];
      const auto& b = *theirs->items[size_t(i)];
      if (uint8_t(a.UpdateType()) != b.type || a.ItemId.mId != b.itemId || !a.Item || !b.item) return false;
      // Catches an item that PlainOf could not place. It would have become a PShip on both sides,
      // with equal digests, but its own kind would not be 20.
      if (a.Item->ItemDescType() != b.item->Kind()) return false;
      // Our item in the plain form digests like cereal's: every field read equal.
      const auto plain = PlainOf(*a.Item);
      if (DigestOf(plain) != DigestOf(b.item)) return false;
    }
    // OnUpdate resolves every item.
    for (auto& entry : ours->Items) {
      // Runs only after all entries have been compared, so the comparison sees the items as they
      // were read and nothing that OnUpdate changes. A null itemDescription means Database lacks
      // the description the item names.
      entry->Item->OnUpdate(Database());
      if (entry->Item->itemDescription == nullptr) return false;
    }
    return true;
  }();
  return same;
}

// Every push below is read the same two ways: by us into one reused update
// (resolved by OnUpdate when asked) and by cereal into a fresh one, after
// the pair's check that both read the same entries.
void OursPush(benchmark::State& state, bool agree, const char* differ, const std::vector<uint8_t>& bytes,
              const ItemsDescriptions& db, int items, bool onUpdate) {
  // The caller has already evaluated agree, the bytes and the database as arguments, so the
  // statics behind them are built by now. When the sides differ, the benchmark ends here with the
  // message and no time is reported.
  if (!BenchSupport::Check(state, agree, differ)) return;
  Serializer::DataReader reader(MetaFactory(), nullptr);
  auto update = std::make_unique<Items::ItemsUpdate>();
  {
    // The extra block ends this object's lifetime right after the loop, so the allocation count
    // covers the loop and not the reporting after it.
    BenchSupport::AllocationCount count(state, items);
    for (auto _ : state) {
      // The reader is kept across iterations and set back to the start of the same bytes. Without
      // this the second iteration would go on from where the first one stopped.
      reader.Reader.Reset(bytes, 0, -1);
      if (!update->Serialize(reader)) state.SkipWithError("read failed");
      if (onUpdate) {
        // Neither entry nor item is tested for null here: the agreement check has already refused
        // a push in which an entry came back without an item.
        for (auto& entry : update->Items) entry->Item->OnUpdate(db);
      }
      benchmark::DoNotOptimize(update.get());
      // Clearing frees the items, and the pause keeps that out of the measured time. It also gives
      // the next Serialize an empty list to fill, since the update object itself is reused.
      state.PauseTiming();
      update->Items.clear();
      state.ResumeTiming();
    }
  }
  // Widened to 64 bits before multiplying, as iterations times 5000 items can pass the range of a
  // 32-bit int in a long run.
  state.SetItemsProcessed(int64_t(state.iterations()) * items);
}

// Cereal's side of OursPush, with the same check, counting and pauses. The optional after is the
// counterpart of OnUpdate and runs inside the timing; the arena and quest cases pass SortPlain,
// the other pushes leave it null and time the read alone.
void CerealPush(benchmark::State& state, bool agree, const char* differ, const std::string& bytes, int items,
                void (*after)(PUpdate&) = nullptr) {
  if (!BenchSupport::Check(state, agree, differ)) return;
  {
    BenchSupport::AllocationCount count(state, items);
    for (auto _ : state) {
      auto update = std::make_unique<PUpdate>();
      BenchSupport::CerealRead(bytes, *update);
      if (after != nullptr) after(*update);
      benchmark::DoNotOptimize(update.get());
      state.PauseTiming();
      // Freed by hand during the pause. Left to the end of the loop body, the destructor would run
      // after ResumeTiming and the cost of freeing thousands of objects would count as reading.
      update.reset();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * items);
}

// The arguments may be evaluated in any order, which does no harm: ReadsAgree, OurBytes and
// Database each build what they need on first use.
void OursRead(benchmark::State& state, bool onUpdate) {
  OursPush(state, ReadsAgree(), "entries read differ", OurBytes(), Database(), ITEM_COUNT, onUpdate);
}

void OursReadOnly(benchmark::State& state) { OursRead(state, false); }
void OursReadAndUpdate(benchmark::State& state) { OursRead(state, true); }

void CerealRead(benchmark::State& state) { CerealPush(state, ReadsAgree(), "entries read differ", CerealBytes(), ITEM_COUNT); }

BENCHMARK(OursReadOnly)->Name("Read/ItemsUpdate5000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(OursReadAndUpdate)->Name("ReadOnUpdate/ItemsUpdate5000/ours")->Unit(benchmark::kMillisecond);
// The same cereal function is registered under two names because main pairs benchmarks by name.
// Our read with OnUpdate is thus also set against cereal's plain read, which resolves nothing. The
// two cereal rows measure the same work.
BENCHMARK(CerealRead)->Name("Read/ItemsUpdate5000/cereal")->Unit(benchmark::kMillisecond);
BENCHMARK(CerealRead)->Name("ReadOnUpdate/ItemsUpdate5000/cereal")->Unit(benchmark::kMillisecond);

}  // namespace

namespace BenchMetaModelsPlain {

struct PPriceEntry {
  int16_t descId = 0;
  int32_t count = 0;
  template <class A>
  void serialize(A& a) {
    a(descId, count);
  }
};
// Entries are held by pointer, one heap object each, as in the model's price. A missing price is
// expressed by a null pointer to PPrice, not by an empty list.
struct PPrice {
  std::vector<std::unique_ptr<PPriceEntry>> items;
  template <class A>
  void serialize(A& a) {
    a(items);
  }
};
struct PRuneOfHero {
  int16_t descId = 0, level = 0, grade = 0;
  std::vector<int32_t> indexes;
  template <class A>
  void serialize(A& a) {
    a(descId, level, grade, indexes);
  }
};
// Runes hang off equipment by pointer just as equipment hangs off a hero, so the nesting costs
// cereal as many objects as ours. These classes have no virtual functions, so they need no
// registration and cost no type names in the bytes.
struct PEquipOfHero {
  std::vector<int32_t> indexes;
  int16_t descId = 0, level = 0, grade = 0;
  std::vector<std::unique_ptr<PRuneOfHero>> runes;
  template <class A>
  void serialize(A& a) {
    a(indexes, descId, level, grade, runes);
  }
};
struct PEnemyHero {
  int16_t descId = 0, level = 0, grade = 0;
  std::vector<std::unique_ptr<PEquipOfHero>> equipments;
  std::optional<int16_t> skin;
  template <class A>
  void serialize(A& a) {
    a(descId, level, grade, equipments, skin);
  }
};
// Held by value in the arena's vector, as on our side, while the heroes are behind pointers.
// Sorting therefore moves whole PEnemy objects, but a move only passes on the hero vector's buffer
// and leaves the heroes where they are.
struct PEnemy {
  int64_t playerId = 0;
  std::vector<std::unique_ptr<PEnemyHero>> heroes;
  float power = 0;
  int64_t place = 0;
  int32_t points = 0;
  template <class A>
  void serialize(A& a) {
    a(playerId, heroes, power, place, points);
  }
};
// Filled by position in PlainArenaOrQuests, so the order of the members matters. Swapping
// newLeague and oldLeague would still compile and put each league into the other's place.
struct PShuffle {
  int32_t newLeague = 0, oldLeague = 0;
  int64_t oldPlace = 0;
  bool played = false;
  template <class A>
  void serialize(A& a) {
    a(newLeague, oldLeague, oldPlace, played);
  }
};
// Derives from PBuilding, so serialize hands over to it and it in turn to PItem. enemies is an
// optional list: no list and an empty list are different states and are written differently.
struct PArena : PBuilding {
  int16_t stage = 0;
  std::optional<std::vector<PEnemy>> enemies;
  std::vector<int32_t> selected;
  bool reshuffling = false;
  int32_t league = 0;
  std::optional<int32_t> nextAttempt, nextEnemies;
  std::optional<PShuffle> shuffle;
  std::unique_ptr<PPrice> ticketPrice, rerollPrice;
  bool inProgress = false, needUpdate = false;
  uint8_t Kind() const override { return 24; }
  template <class A>
  void serialize(A& a) {
    a(stage, enemies, selected, reshuffling, league, nextAttempt, nextEnemies, shuffle, ticketPrice, rerollPrice,
      inProgress, needUpdate, cereal::base_class<PBuilding>(this));
  }
};
// Root of a second polymorphic family, apart from PItem, for the conditions of a quest. Of this
// family only PCraftCount is registered, so that is the type a PAccumulator has to hold to be
// written.
struct PRequirement {
  virtual ~PRequirement() = default;
  std::array<uint8_t, 16> uid{};
  uint8_t operation = 0;
  double count = 0;
  template <class A>
  void serialize(A& a) {
    a(count, uid, operation);
  }
};
// Adds no fields; it gives the quest conditions a concrete type behind the base pointer, so cereal
// has to find and create that type for each accumulator. In the quest push that is 50 quests times
// 2.
struct PCraftCount : PRequirement {
  template <class A>
  void serialize(A& a) {
    a(cereal::base_class<PRequirement>(this));
  }
};
struct PAccumulator {
  std::unique_ptr<PRequirement> requirement;
  double value = 0;
  template <class A>
  void serialize(A& a) {
    a(requirement, value);
  }
};
// Quests and their accumulators are held by value, as in our model, so the separate heap objects
// of this list are the requirements, the vectors' buffers and strings too long to be stored in
// place.
struct PQuest {
  std::string guid;
  std::vector<PAccumulator> accumulators;
  int16_t descId = 0;
  int32_t state = 0;
  template <class A>
  void serialize(A& a) {
    a(guid, accumulators, descId, state);
  }
};
struct PQuestList : PItem {
  std::vector<PQuest> quests;
  std::optional<int32_t> resetDate;
  uint8_t Kind() const override { return 33; }
  template <class A>
  void serialize(A& a) {
    a(quests, resetDate, cereal::base_class<PItem>(this));
  }
};

}  // namespace BenchMetaModelsPlain

// PArena is related to PBuilding, which the first block already ties to PItem. An entry's PItem
// pointer thus reaches the arena in two steps, and the registration of PBuilding must not be
// dropped from the block above.
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PArena)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PBuilding, BenchMetaModelsPlain::PArena)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PQuestList)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PItem, BenchMetaModelsPlain::PQuestList)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PCraftCount)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PRequirement, BenchMetaModelsPlain::PCraftCount)

namespace {

using namespace BenchMetaModelsPlain;

// A null price gives null, not an empty PPrice, so the two stay distinct in the digest. Callers
// can pass the raw pointer of an optional price without testing it first.
std::unique_ptr<PPrice> PlainPrice(const Price* price) {
  if (!price) return nullptr;
  auto out = std::make_unique<PPrice>();
  for (const auto& entry : price->Items()) {
    auto e = std::make_unique<PPriceEntry>();
    e->descId = entry->ItemDescId;
    e->count = entry->Count;
    out->items.push_back(std::move(e));
  }
  return out;
}

// Copies the hero with its equipment and runes, one new object for each on our side. The pointers
// in both lists are followed without a test, so they have to be non-null, as the ones made by
// EnemyHero are.
std::unique_ptr<PEnemyHero> PlainHero(const Shared::ArvMeta::AsyncPvpArena::MetaPlayerHero& hero) {
  auto out = std::make_unique<PEnemyHero>();
  out->descId = hero.HeroDescId;
  out->level = hero.HeroLevel;
  out->grade = hero.HeroGrade;
  out->skin = hero.SkinId;
  for (const auto& equipment : hero.Equipments) {
    auto e = std::make_unique<PEquipOfHero>();
    e->indexes = equipment->LevelRpgParamInfoIndexes;
    e->descId = equipment->DescId;
    e->level = equipment->Level;
    e->grade = equipment->Grade;
    for (const auto& rune : equipment->Runes) {
      auto r = std::make_unique<PRuneOfHero>();
      r->descId = rune->RuneDescId;
      r->level = rune->Level;
      r->grade = rune->Grade;
      r->indexes = rune->RpgParamIndexes;
      e->runes.push_back(std::move(r));
    }
    out->equipments.push_back(std::move(e));
  }
  return out;
}

// PlainOf's counterpart for the arena and the quest list. It feeds cereal's bytes and is applied
// again to what we read, after OnUpdate in the arena and quest check, so the enemies appear in
// whatever order the item holds at that moment.
std::unique_ptr<PItem> PlainArenaOrQuests(const Items::Item& item) {
  std::unique_ptr<PItem> p;
  if (const auto* a = dynamic_cast<const Shared::ArvMeta::AsyncPvpArena::AsyncPvpArenaBuildingClient*>(&item)) {
    auto x = std::make_unique<PArena>();
    x->grade = a->Grade();
    x->upgradeEndTime = a->UpgradeEndTimeValue();
    x->canSpeedup = a->CanSpeedup;
    x->state = a->State;
    x->stage = a->_stageId;
    // A missing list leaves x->enemies unset, while a present one is created even when it has no
    // enemies, so cereal gets the same distinction to read.
    if (a->Enemies) {
      x->enemies.emplace();
      for (const auto& enemy : *a->Enemies) {
        PEnemy e;
        e.playerId = enemy.PlayerId;
        for (const auto& hero : enemy.SelectedEnemyHeroes) e.heroes.push_back(PlainHero(*hero));
        e.power = enemy.TotalPower;
        e.place = enemy.Place;
        e.points = enemy.PointsForWin;
        x->enemies->push_back(std::move(e));
      }
    }
    for (const ItemID& id : a->SelectedHeroes) x->selected.push_back(id.mId);
    x->reshuffling = a->Reshuffling;
    x->league = a->LeagueId;
    x->nextAttempt = a->NextBattleAttemptGenerateTime;
    x->nextEnemies = a->NextEnemiesGenerateTime;
    if (a->ShuffleInfo) {
      x->shuffle = PShuffle{a->ShuffleInfo->NewLeagueId, a->ShuffleInfo->OldLeagueId, a->ShuffleInfo->OldPlace,
                            a->ShuffleInfo->BattlePlayed};
    }
    x->ticketPrice = PlainPrice(a->BuyTicketPrice.get());
    x->rerollPrice = PlainPrice(a->ReRollPrice.get());
    x->inProgress = a->BattleInProgress;
    x->needUpdate = a->NeedUpdate;
    p = std::move(x);
  } else {
    // The cast is to a reference, so an item that is neither arena nor quest list throws
    // std::bad_cast here and is not silently turned into a wrong plain type. PlainOf, by contrast,
    // has a fallback.
    const auto& q = dynamic_cast<const Meta::Common::Yal::Quests::QuestsListItemClient&>(item);
    auto x = std::make_unique<PQuestList>();
    for (const auto& quest : q.Quests) {
      PQuest out;
      out.guid = quest.Guid;
      for (const auto& accumulator : quest.Accumulators) {
        PAccumulator acc;
        auto requirement = std::make_unique<PCraftCount>();
        // Also a reference cast: a requirement of another type throws, and the pointer must not be
        // null. A new requirement type in QuestListItem needs its own plain class and a choice
        // between them at this point.
        const auto& source = dynamic_cast<const CraftCountAccumulatorRequirement&>(*accumulator.Requirement);
        requirement->count = source.Count;
        const std::vector<uint8_t> uid = source.Uid.ToByteArray();
        // The destination is a fixed array of 16 bytes and the copy goes by the length of the
        // source, so ToByteArray must not return more than 16.
        std::copy(uid.begin(), uid.end(), requirement->uid.begin());
        requirement->operation = uint8_t(source.Operation);
        acc.requirement = std::move(requirement);
        acc.value = accumulator.CurrentValue;
        out.accumulators.push_back(std::move(acc));
      }
      out.descId = quest.DescId;
      out.state = int32_t(quest.State);
      x->quests.push_back(std::move(out));
    }
    x->resetDate = q.ResetDate;
    p = std::move(x);
  }
  p->itemId = item.ItemId.mId;
  p->descId = item.DescId;
  return p;
}

// Same caching as ArenaQuestBytes: one slot per case, empty meaning not built yet. It calls the
// same makers in the same order, so entry i matches on both sides.
const std::string& CerealArenaQuestBytes(Pushed pushed = Pushed::Both) {
  static std::array<std::string, 3> cache;
  std::string& bytes = cache[size_t(pushed)];
  if (bytes.empty()) {
    PUpdate update;
    for (auto make : MakersOf(pushed)) {
      auto entry = std::make_unique<PEntry>();
      std::unique_ptr<Items::Item> item = make();
      // The number that ArenaQuestReadsAgreeNow expects for entries written with
      // ItemUpdateContainer::Update. Left at the default 0 they would count as the Add entries of
      // the other pushes.
      entry->type = 1;
      entry->itemId = item->ItemId.mId;
      entry->item = PlainArenaOrQuests(*item);
      update.items.push_back(std::move(entry));
    }
    bytes = BenchSupport::CerealBytesOf(update);
  }
  return bytes;
}

// Gives cereal's arena the order that OnUpdate gives ours: by place, then by the smaller player
// id. Enemies 0 and 11 both have place 0, with players 1000 and 989, so 989 comes first. The ids
// differ, so no two enemies compare equal and std::sort, which is not stable, still has just one
// possible result. Entries without an arena or without enemies are passed over.
void SortPlain(PUpdate& update) {
  for (auto& entry : update.items) {
    if (auto* arena = dynamic_cast<PArena*>(entry->item.get()); arena && arena->enemies) {
      std::sort(arena->enemies->begin(), arena->enemies->end(), [](const PEnemy& a, const PEnemy& b) {
        return a.place != b.place ? a.place < b.place : a.playerId < b.playerId;
      });
    }
  }
}

// Compares one case after both sides have been resolved, the reverse of ReadsAgree, because here
// the order of the enemies is part of what has to match. If our sort and SortPlain disagreed on a
// single tie, the digests would differ and the case would not be timed.
bool ArenaQuestReadsAgreeNow(Pushed pushed) {
  std::unique_ptr<Items::ItemsUpdate> ours = ReadOurs(ArenaQuestBytes(pushed));
  PUpdate theirs;
  BenchSupport::CerealRead(CerealArenaQuestBytes(pushed), theirs);
  const size_t n = MakersOf(pushed).size();
  if (!ours || ours->Items.size() != n || theirs.items.size() != n) return false;
  for (auto& entry : ours->Items) entry->Item->OnUpdate(Database());
  SortPlain(theirs);
  for (size_t i = 0; i < n; ++i) {
    const auto& a = *ours->Items[i];
    const auto& b = *theirs.items[i];
    if (uint8_t(a.UpdateType()) != b.type || a.ItemId.mId != b.itemId || !a.Item || !b.item) return false;
    if (DigestOf(PlainArenaOrQuests(*a.Item)) != DigestOf(b.item)) return false;
    // Equal fields do not show that the look-ups worked, so this asks for their results: the arena
    // needs its league, and the quest list needs the description of its last quest, number 49 with
    // id 10. The static_cast below is enough because PlainArenaOrQuests would already have thrown
    // for a third type.
    if (const auto* arena = dynamic_cast<const Shared::ArvMeta::AsyncPvpArena::AsyncPvpArenaBuildingClient*>(a.Item.get())) {
      if (arena->currentLeagueDescription == nullptr) return false;
    } else if (static_cast<const Meta::Common::Yal::Quests::QuestsListItemClient&>(*a.Item).Quests.back().description ==
               nullptr) {
      return false;
    }
  }
  return true;
}

bool ArenaQuestReadsAgree(Pushed pushed = Pushed::Both) {
  // The first call checks the three cases together, whichever was asked for, and later calls only
  // index the result. The entries have to follow the numeric order of Pushed.
  static const std::array<bool, 3> same = {ArenaQuestReadsAgreeNow(Pushed::Both), ArenaQuestReadsAgreeNow(Pushed::Arena),
                                           ArenaQuestReadsAgreeNow(Pushed::Quests)};
  return same[size_t(pushed)];
}

void OursArenaQuests(benchmark::State& state, Pushed pushed) {
  // OnUpdate is switched on in each of these cases, so our time includes the sort and the
  // look-ups.
  OursPush(state, ArenaQuestReadsAgree(pushed), "arena and quests read differ", ArenaQuestBytes(pushed), Database(),
           PushedCount(pushed), true);
}

void CerealArenaQuests(benchmark::State& state, Pushed pushed) {
  // SortPlain runs after each read inside the timing, so the cost of ordering the enemies is on
  // both sides of the ratio. Cereal has no counterpart to our description look-ups.
  CerealPush(state, ArenaQuestReadsAgree(pushed), "arena and quests read differ", CerealArenaQuestBytes(pushed),
             PushedCount(pushed), SortPlain);
}

// The sorts and look-ups of OnUpdate on items already read allocate
// nothing: the arena's hero slots of a grade are the same objects again.
void OursOnUpdateOnly(benchmark::State& state) {
  // The check does more than guard the figures: once it has passed, ReadOurs is known to succeed
  // on these bytes and to give two entries with items, which the lines below use without testing.
  if (!BenchSupport::Check(state, ArenaQuestReadsAgree(), "arena and quests read differ")) return;
  std::unique_ptr<Items::ItemsUpdate> update = ReadOurs(ArenaQuestBytes());
  const ItemsDescriptions& db = Database();
  // Index 1 is the quest list and index 0 the arena, by the order in which MakersOf lists the
  // makers for the combined case.
  auto& quests = *update->Items[1]->Item;
  {
    BenchSupport::AllocationCount count(state, QUESTS);
    for (auto _ : state) {
      // The same two items are resolved again and again. The first pass puts the enemies in order,
      // so later passes sort a list that is already sorted. The figures show the cost of a
      // repeated OnUpdate, not of the first one after a read.
      quests.OnUpdate(db);
      update->Items[0]->Item->OnUpdate(db);
      benchmark::DoNotOptimize(&quests);
    }
  }
}

// The captured word, such as both, only tells the registrations apart: Name replaces the reported
// name entirely. The names pair up with the strings in main, and microseconds suit these much
// smaller pushes.
BENCHMARK_CAPTURE(OursArenaQuests, both, Pushed::Both)->Name("ReadOnUpdate/Arena20x3Quests50/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CerealArenaQuests, both, Pushed::Both)
    ->Name("ReadOnUpdate/Arena20x3Quests50/cereal")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OursArenaQuests, arena, Pushed::Arena)->Name("ReadOnUpdate/Arena20x3/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CerealArenaQuests, arena, Pushed::Arena)->Name("ReadOnUpdate/Arena20x3/cereal")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OursArenaQuests, quests, Pushed::Quests)->Name("ReadOnUpdate/Quests50/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CerealArenaQuests, quests, Pushed::Quests)->Name("ReadOnUpdate/Quests50/cereal")->Unit(benchmark::kMicrosecond);
// Has no cereal counterpart and does not appear in main's ratio list, so it is reported by itself.
BENCHMARK(OursOnUpdateOnly)->Name("OnUpdate/Arena20x3Quests50/ours")->Unit(benchmark::kMicrosecond);

}  // namespace

// ---------------------------------------------------------------------------
// The kinds of the buildings with state of their own, the rewarded video,
// the co-op and the Halloween events (mine, shop, craft, containers
// building, container stack, stepped container, hero-task building, video,
// co-op and Halloween events), one of each of the rig's items 500 times
// over in one push, read and resolved against the rig's database; cereal
// reads the same shapes.

namespace BenchMetaModelsPlain {

// Shared by the mine, the hero tasks and the hero building, each holding its slots by pointer.
struct PSlot {
  std::optional<int32_t> heroId;
  uint8_t slotIndex = 0;
  // The rig's slots ask nothing: the count stands for the list.
  std::vector<int32_t> requirements;
  template <class A>
  void serialize(A& a) {
    a(heroId, slotIndex, requirements);
  }
};
// A generated drop; the rig's drops are empty, the counts stand for the lists.
struct PDrop {
  // Optional and list are separate facts here: unset, present with no elements, and present with n
  // elements are written differently.
  std::optional<std::vector<int32_t>> drops, actions;
  template <class A>
  void serialize(A& a) {
    a(drops, actions);
  }
};
// The building kinds all follow this form: own fields first, then PBuilding through base_class,
// with Kind answering the number that our item's ItemDescType returns. The checks compare the two
// numbers.
struct PMine : PBuilding {
  uint8_t Kind() const override { return 21; }
  int32_t generated = 0;
  std::vector<std::unique_ptr<PSlot>> slots;
  std::optional<int32_t> nextPack;
  template <class A>
  void serialize(A& a) {
    a(generated, slots, nextPack, cereal::base_class<PBuilding>(this));
  }
};
struct PShopSlot {
  int16_t slotDescId = 0, slotItemId = 0;
  std::unique_ptr<PDrop> drop;
  int32_t remaining = 0;
  template <class A>
  void serialize(A& a) {
    a(slotDescId, slotItemId, drop, remaining);
  }
};
struct PShop : PBuilding {
  uint8_t Kind() const override { return 23; }
  int16_t stage = 0;
  std::optional<int32_t> nextReroll;
  int32_t rerolls = 0;
  // A vector of pointers may hold nulls. cereal writes a flag for each pointer, so an empty slot
  // comes back as null in the same position.
  std::vector<std::unique_ptr<PShopSlot>> slots;
  std::unique_ptr<PPrice> price;
  template <class A>
  void serialize(A& a) {
    a(stage, nextReroll, rerolls, slots, price, cereal::base_class<PBuilding>(this));
  }
};
struct PCraft : PBuilding {
  uint8_t Kind() const override { return 26; }
  int16_t stage = 0;
  bool completed = false;
  std::optional<int32_t> completeTime, hero;
  std::optional<int16_t> order;
  std::unique_ptr<PDrop> drop;
  bool canReplace = false, canSpeedup = false;
  template <class A>
  void serialize(A& a) {
    a(stage, completed, completeTime, hero, order, drop, canReplace, canSpeedup, cereal::base_class<PBuilding>(this));
  }
};
struct PPack {
  uint8_t state = 0;
  int16_t packId = 0;
  std::optional<int32_t> nextCollect;
  template <class A>
  void serialize(A& a) {
    a(state, packId, nextCollect);
  }
};
struct PContainers : PBuilding {
  uint8_t Kind() const override { return 16; }
  int16_t stage = 0;
  // Three levels have to survive the round trip: no list at all, a list without packs, and a list
  // in which a pack is null. PlainTheme rebuilds each of them.
  std::optional<std::vector<std::unique_ptr<PPack>>> packs;
  template <class A>
  void serialize(A& a) {
    a(stage, packs, cereal::base_class<PBuilding>(this));
  }
};
// The largest element of these shapes: three strings, slots and a drop behind pointers, held by
// pointer itself in PHeroTasks.
struct PTask {
  int32_t taskId = 0;
  std::string tag, name, banner;
  int64_t duration = 0;
  float power = 0;
  std::vector<std::unique_ptr<PSlot>> slots;
  std::unique_ptr<PDrop> drop;
  uint8_t state = 0;
  std::optional<int32_t> end;
  template <class A>
  void serialize(A& a) {
    a(taskId, tag, name, banner, duration, power, slots, drop, state, end);
  }
};
struct PHeroTasks : PBuilding {
  uint8_t Kind() const override { return 10; }
  std::vector<std::unique_ptr<PTask>> tasks;
  std::optional<int32_t> nextList;
  int16_t stage = 0;
  std::unique_ptr<PPrice> price;
  template <class A>
  void serialize(A& a) {
    a(tasks, nextList, stage, price, cereal::base_class<PBuilding>(this));
  }
};
struct PContainer : PItem {
  int32_t count = 0;
  uint8_t Kind() const override { return 18; }
  template <class A>
  void serialize(A& a) {
    a(count, cereal::base_class<PItem>(this));
  }
};
struct PStepped : PItem {
  int32_t step = 0;
  std::optional<int32_t> next;
  bool ready = false;
  uint8_t Kind() const override { return 28; }
  template <class A>
  void serialize(A& a) {
    a(step, next, ready, cereal::base_class<PItem>(this));
  }
};
struct PVideo : PItem {
  uint8_t Kind() const override { return 27; }
  template <class A>
  void serialize(A& a) {
    a(cereal::base_class<PItem>(this));
  }
};
// Leaves Kind to the event types derived from it and so stays abstract: it cannot be created, only
// used as their base. Its registration below links them to PItem.
struct PEvent : PItem {
  bool active = false;
  int32_t start = 0;
  std::optional<int32_t> end;
  template <class A>
  void serialize(A& a) {
    a(active, start, end, cereal::base_class<PItem>(this));
  }
};
// Held by value in PCoop and filled by position in PlainTheme, so its members have to keep the
// order mapId, state, activate.
struct PCoopMap {
  int16_t mapId = 0;
  uint8_t state = 0;
  std::optional<int32_t> activate;
  template <class A>
  void serialize(A& a) {
    a(mapId, state, activate);
  }
};
struct PCoop : PEvent {
  std::vector<int16_t> rewards;
  bool searching = false;
  std::unique_ptr<PPrice> revive;
  std::vector<PCoopMap> maps;
  uint8_t Kind() const override { return 34; }
  template <class A>
  void serialize(A& a) {
    a(rewards, searching, revive, maps, cereal::base_class<PEvent>(this));
  }
};
// Unlike the co-op maps, these are held by pointer and may be null. It is likewise filled by
// position, available before completed.
struct PHalloweenMap {
  bool available = false;
  int32_t completed = 0;
  template <class A>
  void serialize(A& a) {
    a(available, completed);
  }
};
struct PHalloween : PEvent {
  std::vector<std::unique_ptr<PHalloweenMap>> maps;
  std::optional<int32_t> nextMap, tickets, revives;
  uint8_t Kind() const override { return 39; }
  template <class A>
  void serialize(A& a) {
    a(maps, nextMap, tickets, revives, cereal::base_class<PEvent>(this));
  }
};

}  // namespace BenchMetaModelsPlain

// The buildings hang off PBuilding, the simple kinds off PItem, and the two events off PEvent,
// which is itself tied to PItem in this block. An entry's PItem pointer reaches PCoop through
// PEvent.
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PMine)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PBuilding, BenchMetaModelsPlain::PMine)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PShop)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PBuilding, BenchMetaModelsPlain::PShop)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PCraft)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PBuilding, BenchMetaModelsPlain::PCraft)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PContainers)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PBuilding, BenchMetaModelsPlain::PContainers)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PHeroTasks)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PBuilding, BenchMetaModelsPlain::PHeroTasks)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PContainer)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PItem, BenchMetaModelsPlain::PContainer)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PStepped)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PItem, BenchMetaModelsPlain::PStepped)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PVideo)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PItem, BenchMetaModelsPlain::PVideo)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PEvent)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PItem, BenchMetaModelsPlain::PEvent)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PCoop)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PEvent, BenchMetaModelsPlain::PCoop)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PHalloween)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PEvent, BenchMetaModelsPlain::PHalloween)

namespace {

// 500 copies of ten kinds make the 5000 items that the benchmark names spell out. The names do not
// follow the constant.
constexpr int THEME_COPIES = 500;
// The kinds of these themes, by item kind id.
constexpr std::array<uint8_t, 10> THEME_KINDS = {21, 23, 26, 16, 18, 28, 10, 27, 34, 39};

bool IsThemeKind(uint8_t kind) { return std::find(THEME_KINDS.begin(), THEME_KINDS.end(), kind) != THEME_KINDS.end(); }

// The theme kinds of the rig's items, THEME_COPIES times, with ids of their own.
std::vector<std::unique_ptr<Items::Item>> ThemeItems() {
  std::vector<std::unique_ptr<Items::Item>> items;
  for (int copy = 0; copy < THEME_COPIES; ++copy) {
    // Copies start at 1, 101, 201 and so on up to 49901. A copy has 36 items, so steps of 100
    // leave room to spare between the id ranges. Both byte builders call ThemeItems anew and
    // depend on the rig returning equal items for equal starts.
    for (auto& item : MetaTesting::OneOfEachKind(1 + copy * 100)) {
      // Wanted items are moved out of the rig's list; the other kinds are freed with it at the end
      // of the pass. The order within a copy is the rig's, not that of THEME_KINDS.
      if (IsThemeKind(item->ItemDescType())) items.push_back(std::move(item));
    }
  }
  return items;
}

// The number expected from the constants, 500 * 10 = 5000. ThemeReadsAgree holds it against what
// was really read, so a kind that the rig does not supply makes the check fail.
constexpr int ThemeItemCount() { return THEME_COPIES * int(THEME_KINDS.size()); }

// Written once from its own set of items; as with the first push, Add entries stand against
// PEntry::type 0 on cereal's side.
const std::vector<uint8_t>& ThemeBytes() {
  static const std::vector<uint8_t> bytes = [] {
    Items::ItemsUpdate update;
    for (auto& item : ThemeItems()) update.Items.push_back(Items::ItemUpdateContainer::Add(std::move(item)));
    Serializer::DataWriter writer(MetaFactory());
    update.Serialize(writer);
    return writer.ToArray();
  }();
  return bytes;
}

std::unique_ptr<PSlot> PlainSlot(const Shared::ArvMeta::HeroSlotClient& slot) {
  auto out = std::make_unique<PSlot>();
  if (slot.HeroId) out->heroId = slot.HeroId->mId;
  out->slotIndex = slot.SlotIndex;
  // Only the number of requirements is carried over, as that many zeros. Since the digest is taken
  // from this form, a difference inside a requirement would not be seen; if the rig's slots ever
  // get requirements, they need a real shape here.
  out->requirements.resize(slot.Requirements.size());
  return out;
}

// A template so that it takes whatever container of slot pointers the model uses, for the mine,
// the hero tasks and the hero building. Null slots stay null in place, which keeps the positions
// and the count.
template <class Slots>
std::vector<std::unique_ptr<PSlot>> PlainSlots(const Slots& slots) {
  std::vector<std::unique_ptr<PSlot>> out;
  for (const auto& slot : slots) out.push_back(slot ? PlainSlot(*slot) : nullptr);
  return out;
}

std::unique_ptr<PDrop> PlainDrop(const GeneratedDropItems* drop) {
  if (!drop) return nullptr;
  auto out = std::make_unique<PDrop>();
  // emplace with a size builds a vector of that many zeros: a list of 3 becomes {0, 0, 0}, not a
  // single element 3. An unset list stays unset and an empty one becomes present but empty.
  if (drop->DropItems) out->drops.emplace(drop->DropItems->size());
  if (drop->ActionDropItems) out->actions.emplace(drop->ActionDropItems->size());
  return out;
}

// Starts a plain building of type P from the state our buildings share. The caller then adds the
// fields of its own kind, and the id and description id are set at the end of PlainTheme or
// PlainMore, not here.
template <class P>
std::unique_ptr<P> PlainBuilding(const Items::BuildingItem& b) {
  auto x = std::make_unique<P>();
  x->grade = b.Grade();
  x->upgradeEndTime = b.UpgradeEndTimeValue();
  x->canSpeedup = b.CanSpeedup;
  x->state = b.State;
  return x;
}

// The same for events: active flag, start and end. P has to be one of the concrete events, since
// PEvent itself is abstract and cannot be made.
template <class P>
std::unique_ptr<P> PlainEvent(const Shared::Meta::Common::GameEventClientItem& e) {
  auto x = std::make_unique<P>();
  x->active = e.Active;
  x->start = e.StartTime;
  x->end = e.EndTime;
  return x;
}

std::unique_ptr<PItem> PlainTheme(const Items::Item& item) {
  namespace Common = Shared::Meta::Common;
  // One branch per kind, with the two shared fields set after them. The mine, shop, craft,
  // containers and hero-task items are all buildings, so these branches name the exact class;
  // PlainOf's general building branch would keep only the common part of them.
  std::unique_ptr<PItem> p;
  if (const auto* m = dynamic_cast<const Shared::ArvMeta::Mine::MineBuildingClient*>(&item)) {
    auto x = PlainBuilding<PMine>(*m);
    x->generated = m->GeneratedResourceCount;
    x->slots = PlainSlots(m->Slots);
    x->nextPack = m->NextPackGenerateTime;
    p = std::move(x);
  } else if (const auto* s = dynamic_cast<const Common::Shop::ShopBuildingClient*>(&item)) {
    auto x = PlainBuilding<PShop>(*s);
    x->stage = s->StageId();
    x->nextReroll = s->NextRerollTime;
    x->rerolls = s->RerollCount;
    for (const auto& slot : s->Slots) {
      // A null slot is pushed as null and the rest of the pass is skipped, so the slots after it
      // keep their index. The packs and the hero tasks below are treated the same way.
      if (!slot) {
        x->slots.push_back(nullptr);
        continue;
      }
      auto out = std::make_unique<PShopSlot>();
      out->slotDescId = slot->SlotDescId;
      out->slotItemId = slot->SlotItemId;
      out->drop = PlainDrop(slot->DropItems.get());
      out->remaining = slot->RemainingCount;
      x->slots.push_back(std::move(out));
    }
    x->price = PlainPrice(s->ReRollPrice.get());
    p = std::move(x);
  } else if (const auto* c = dynamic_cast<const Common::CraftBuildingClientItem*>(&item)) {
    auto x = PlainBuilding<PCraft>(*c);
    x->stage = c->StageId();
    x->completed = c->CraftCompleted;
    x->completeTime = c->CraftCompleteTime;
    if (c->CraftingHeroItemId) x->hero = c->CraftingHeroItemId->mId;
    x->order = c->CraftingOrderDescId;
    x->drop = PlainDrop(c->CraftedDrop.get());
    x->canReplace = c->CanReplaceCraftedDrop;
    x->canSpeedup = c->CanSpeedupCraftingOrder;
    p = std::move(x);
  } else if (const auto* cb = dynamic_cast<const Items::ContainersBuildingItem*>(&item)) {
    auto x = PlainBuilding<PContainers>(*cb);
    x->stage = cb->StageId();
    // The list is created as soon as the model has one, before its packs are looked at, so a list
    // with no packs does not turn into a missing list.
    if (cb->ContainerPackClients) {
      x->packs.emplace();
      for (const auto& pack : *cb->ContainerPackClients) {
        if (!pack) {
          x->packs->push_back(nullptr);
          continue;
        }
        auto out = std::make_unique<PPack>();
        out->state = uint8_t(pack->State);
        out->packId = pack->PackId;
        out->nextCollect = pack->NextCollectTime;
        x->packs->push_back(std::move(out));
      }
    }
    p = std::move(x);
  } else if (const auto* t = dynamic_cast<const Items::HeroTaskBuildingClient*>(&item)) {
    auto x = PlainBuilding<PHeroTasks>(*t);
    for (const auto& task : t->PlayerHeroTasksClient) {
      if (!task) {
        x->tasks.push_back(nullptr);
        continue;
      }
      auto out = std::make_unique<PTask>();
      out->taskId = task->TaskId.mId;
      out->tag = task->Tag;
      out->name = task->Name;
      out->banner = task->BannerImageUrl;
      out->duration = task->Duration;
      out->power = task->PowerRequirement;
      out->slots = PlainSlots(task->HeroTaskSlots);
      out->drop = PlainDrop(task->DropItems.get());
      out->state = uint8_t(task->PlayerHeroTaskState);
      // The end date comes from a method, not a field, and is narrowed to int32_t because the
      // plain form stores it as an optional 32-bit number. Without a date out->end stays unset.
      if (const auto end = task->ExecutingEndDate()) out->end = int32_t(*end);
      x->tasks.push_back(std::move(out));
    }
    x->nextList = t->NextTaskListUpdateDate;
    x->stage = t->StageId();
    x->price = PlainPrice(t->ReRollPrice.get());
    p = std::move(x);
  } else if (const auto* ci = dynamic_cast<const Items::ContainerItem*>(&item)) {
    auto x = std::make_unique<PContainer>();
    x->count = ci->Count();
    p = std::move(x);
  } else if (const auto* st = dynamic_cast<const Items::SteppedContainerClientItem*>(&item)) {
    auto x = std::make_unique<PStepped>();
    x->step = st->Step;
    x->next = st->NextUpdateTime;
    x->ready = st->ReadyToOpen;
    p = std::move(x);
  } else if (const auto* co = dynamic_cast<const Common::CoopGameEventClientItem*>(&item)) {
    auto x = PlainEvent<PCoop>(*co);
    x->rewards = co->CollectedRewards;
    x->searching = co->InBattleSearch;
    x->revive = PlainPrice(co->RevivePrice.get());
    // The state is cast by hand because an enum class does not convert by itself and braces refuse
    // narrowing. The values go in by position, in the member order of PCoopMap.
    for (const auto& map : co->Maps) x->maps.push_back(PCoopMap{map.MapId, uint8_t(map.State), map.ActivateDate});
    p = std::move(x);
  } else if (const auto* h = dynamic_cast<const Common::HalloweenGameEventClientItem*>(&item)) {
    auto x = PlainEvent<PHalloween>(*h);
    for (const auto& map : h->Maps) {
      x->maps.push_back(map ? std::make_unique<PHalloweenMap>(PHalloweenMap{map->Available, map->CompletedCount}) : nullptr);
    }
    x->nextMap = h->NextMapAvailableTime;
    x->tickets = h->TicketsRestoreTime;
    x->revives = h->RevivesRestoreTime;
    p = std::move(x);
  } else {
    // Meant for the rewarded video, which has no fields of its own and so no branch. An
    // unrecognised item would land here as well, and is then caught by the comparison of its kind
    // with 27 in ThemeReadsAgree.
    p = std::make_unique<PVideo>();
  }
  p->itemId = item.ItemId.mId;
  p->descId = item.DescId;
  return p;
}

// Built from a second run of ThemeItems, converted before our reader comes into play. An error in
// our reading therefore shows as a difference between the two sides.
const std::string& CerealThemeBytes() {
  static const std::string bytes = [] {
    PUpdate update;
    for (auto& item : ThemeItems()) {
      auto entry = std::make_unique<PEntry>();
      entry->itemId = item->ItemId.mId;
      entry->item = PlainTheme(*item);
      update.items.push_back(std::move(entry));
    }
    return BenchSupport::CerealBytesOf(update);
  }();
  return bytes;
}

// Worked out once and shared by the three benchmark functions of this push. It tests sizes, then
// each entry's type, id, kind and digest, and stops at the first difference.
bool ThemeReadsAgree() {
  static const bool same = [] {
    const size_t n = size_t(ThemeItemCount());
    std::unique_ptr<Items::ItemsUpdate> ours = ReadOurs(ThemeBytes());
    PUpdate theirs;
    BenchSupport::CerealRead(CerealThemeBytes(), theirs);
    if (n != size_t(THEME_COPIES) * THEME_KINDS.size() || !ours || ours->Items.size() != n || theirs.items.size() != n) {
      return false;
    }
    for (size_t i = 0; i < n; ++i) {
      const auto& a = *ours->Items[i];
      const auto& b = *theirs.items[i];
      if (uint8_t(a.UpdateType()) != b.type || a.ItemId.mId != b.itemId || !a.Item || !b.item) return false;
      if (a.Item->ItemDescType() != b.item->Kind() || DigestOf(PlainTheme(*a.Item)) != DigestOf(b.item)) return false;
      // Comes after the item's digest has been taken, so the comparison covers the item as read.
      // The rig's own database is used because its descriptions, not those of Database, are the
      // ones these items name.
      a.Item->OnUpdate(MetaTesting::KindsDatabase());
      if (a.Item->itemDescription == nullptr) return false;
    }
    return true;
  }();
  return same;
}

// Each argument is built on first use, before OursPush starts its loop, so neither the 500 rig
// calls nor the check are part of the time.
void OursTheme(benchmark::State& state, bool onUpdate) {
  OursPush(state, ThemeReadsAgree(), "theme kinds read differ", ThemeBytes(), MetaTesting::KindsDatabase(),
           ThemeItemCount(), onUpdate);
}

void OursThemeRead(benchmark::State& state) { OursTheme(state, false); }
void OursThemeReadAndUpdate(benchmark::State& state) { OursTheme(state, true); }

void CerealTheme(benchmark::State& state) {
  // No after function: unlike the arena push, cereal only reads here. Both cereal names registered
  // below time this same function.
  CerealPush(state, ThemeReadsAgree(), "theme kinds read differ", CerealThemeBytes(), ThemeItemCount());
}

BENCHMARK(OursThemeRead)->Name("Read/BuildingStateAndEventKinds5000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(OursThemeReadAndUpdate)->Name("ReadOnUpdate/BuildingStateAndEventKinds5000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(CerealTheme)->Name("Read/BuildingStateAndEventKinds5000/cereal")->Unit(benchmark::kMillisecond);
BENCHMARK(CerealTheme)->Name("ReadOnUpdate/BuildingStateAndEventKinds5000/cereal")->Unit(benchmark::kMillisecond);

}  // namespace

// ---------------------------------------------------------------------------
// All 36 item kinds in one push: the rig's one item of each, ALL_COPIES
// times over, read and resolved against the rig's database. The kinds of
// the pushes above keep their shapes; the other 16 (weapon shards, hero,
// weapon and rune buildings, account, offer, red diamond, hero skin, dummy,
// story, daily and tower buildings, quest, store and battle pass events,
// aggregator) get theirs here. Lists the rig leaves empty are counts on
// the cereal side, as above.

namespace BenchMetaModelsPlain {

struct PWeaponShard : PItem {
  int16_t weaponDescId = 0;
  int32_t count = 0;
  uint8_t Kind() const override { return 4; }
  template <class A>
  void serialize(A& a) {
    a(weaponDescId, count, cereal::base_class<PItem>(this));
  }
};
// Reuses PSlot, so requirements count only by number here too.
struct PHeroBuilding : PBuilding {
  std::vector<std::unique_ptr<PSlot>> slots;
  std::optional<int32_t> levelsReset;
  uint8_t Kind() const override { return 8; }
  template <class A>
  void serialize(A& a) {
    a(slots, levelsReset, cereal::base_class<PBuilding>(this));
  }
};
struct PWeaponBuilding : PBuilding {
  std::optional<int32_t> upgrading;
  uint8_t Kind() const override { return 9; }
  template <class A>
  void serialize(A& a) {
    a(upgrading, cereal::base_class<PBuilding>(this));
  }
};
// Adds nothing to PBuilding but its kind. As a registered type of its own it still comes back as
// kind 43 and not as a general building.
struct PRunesBuilding : PBuilding {
  uint8_t Kind() const override { return 43; }
  template <class A>
  void serialize(A& a) {
    a(cereal::base_class<PBuilding>(this));
  }
};
// Not a building, although it has a level and an upgrade end of its own, so PlainMore fills it
// field by field without PlainBuilding.
struct PAccount : PItem {
  int32_t state = 0;
  int16_t level = 0;
  std::optional<int32_t> upgradeEnd;
  std::string name;
  bool tutorial = false;
  int32_t renames = 0;
  std::vector<int16_t> stages;
  uint8_t Kind() const override { return 13; }
  template <class A>
  void serialize(A& a) {
    a(state, level, upgradeEnd, name, tutorial, renames, stages, cereal::base_class<PItem>(this));
  }
};
// Differs from PDrop: these lists are present or empty but not optional, and there is a context id
// whose value is compared. The three lists carry only their lengths.
struct PDropItems {
  std::vector<int32_t> items, lootTables;
  std::optional<int16_t> contextId;
  std::vector<int32_t> actions;
  template <class A>
  void serialize(A& a) {
    a(items, lootTables, contextId, actions);
  }
};
struct POfferPrice {
  int16_t reserved = 0;
  std::unique_ptr<PPrice> items;
  template <class A>
  void serialize(A& a) {
    a(reserved, items);
  }
};
// Content and price are separate pointers and each may be null by itself, so a stage without a
// price differs from one whose price holds no items.
struct POfferStage {
  int16_t stageId = 0;
  std::unique_ptr<PDropItems> content;
  std::unique_ptr<POfferPrice> price;
  template <class A>
  void serialize(A& a) {
    a(stageId, content, price);
  }
};
// Filled by position in PlainMore from a row of eleven values. The five colours in the middle have
// the same type, so exchanging two of them compiles without a word; members and initialiser have
// to be changed together.
struct PTemplate {
  uint8_t templateId = 0;
  int16_t icon = 0, fx = 0;
  uint32_t title = 0, border1 = 0, border2 = 0, gradient1 = 0, gradient2 = 0;
  float angle = 0;
  std::vector<int32_t> items, stages;
  template <class A>
  void serialize(A& a) {
    a(templateId, icon, fx, title, border1, border2, gradient1, gradient2, angle, items, stages);
  }
};
struct PLocalizations {
  std::string defaultCode;
  std::vector<int32_t> languages;
  template <class A>
  void serialize(A& a) {
    a(defaultCode, languages);
  }
};
// The visual part and the localizations are optional by way of null pointers, and a stage in the
// list may be null as well.
struct POffer : PItem {
  uint8_t status = 0;
  int32_t expire = 0;
  int16_t offerType = 0;
  std::vector<std::string> tags;
  std::unique_ptr<PTemplate> visual;
  std::unique_ptr<PLocalizations> localizations;
  std::vector<std::unique_ptr<POfferStage>> stages;
  uint32_t repeatShow = 0;
  int32_t repeatCount = 0;
  uint8_t Kind() const override { return 19; }
  template <class A>
  void serialize(A& a) {
    a(status, expire, offerType, tags, visual, localizations, stages, repeatShow, repeatCount,
      cereal::base_class<PItem>(this));
  }
};
struct PRedDiamond : PItem {
  uint8_t status = 0;
  std::optional<int32_t> expire;
  uint8_t Kind() const override { return 32; }
  template <class A>
  void serialize(A& a) {
    a(status, expire, cereal::base_class<PItem>(this));
  }
};
struct PHeroSkin : PItem {
  std::optional<int32_t> hero;
  uint8_t Kind() const override { return 37; }
  template <class A>
  void serialize(A& a) {
    a(hero, cereal::base_class<PItem>(this));
  }
};
struct PDummy : PItem {
  uint8_t Kind() const override { return 41; }
  template <class A>
  void serialize(A& a) {
    a(cereal::base_class<PItem>(this));
  }
};
struct PAct {
  std::string uid;
  std::vector<uint8_t> rewards;
  template <class A>
  void serialize(A& a) {
    a(uid, rewards);
  }
};
// Two strings next to each other, the act before the mission, filled by position in PlainMore.
// Exchanging them would compile.
struct PStoryMission {
  std::string act, mission;
  uint8_t stars = 0;
  template <class A>
  void serialize(A& a) {
    a(act, mission, stars);
  }
};
struct PStory : PBuilding {
  std::vector<std::unique_ptr<PAct>> acts;
  std::vector<std::unique_ptr<PStoryMission>> missions;
  uint8_t Kind() const override { return 11; }
  template <class A>
  void serialize(A& a) {
    a(acts, missions, cereal::base_class<PBuilding>(this));
  }
};
struct PDailyMission {
  int32_t power = 0;
  int16_t descId = 0, missionId = 0;
  std::unique_ptr<PDropItems> drop;
  template <class A>
  void serialize(A& a) {
    a(power, descId, missionId, drop);
  }
};
// The guid is a fixed block of 16 bytes stored in the object, without a length or a heap object.
// next is null when the chain has no further mission.
struct PChain {
  std::array<uint8_t, 16> guid{};
  int16_t descId = 0;
  std::unique_ptr<PDailyMission> next;
  int32_t completed = 0, missions = 0;
  bool collected = false;
  template <class A>
  void serialize(A& a) {
    a(guid, descId, next, completed, missions, collected);
  }
};
struct PDaily : PBuilding {
  std::optional<int32_t> nextList;
  std::optional<std::vector<std::unique_ptr<PChain>>> chains;
  int16_t stage = 0;
  std::optional<int32_t> nextReplace;
  std::unique_ptr<PPrice> price;
  uint8_t Kind() const override { return 14; }
  template <class A>
  void serialize(A& a) {
    a(nextList, chains, stage, nextReplace, price, cereal::base_class<PBuilding>(this));
  }
};
struct PTower : PBuilding {
  bool inProgress = false;
  int16_t mission = 0, maxMission = 0;
  int32_t generate = 0;
  int16_t dailyMission = 0;
  bool dailyAvailable = false;
  int32_t dailyGenerate = 0;
  std::vector<int16_t> available;
  int16_t revives = 0;
  uint8_t Kind() const override { return 22; }
  template <class A>
  void serialize(A& a) {
    a(inProgress, mission, maxMission, generate, dailyMission, dailyAvailable, dailyGenerate, available, revives,
      cereal::base_class<PBuilding>(this));
  }
};
// Writes the same fields as PStoreEvent. Only the registered type, and with it Kind, tells the two
// apart after loading, which is why the digest includes the type.
struct PQuestEvent : PEvent {
  uint8_t Kind() const override { return 35; }
  template <class A>
  void serialize(A& a) {
    a(cereal::base_class<PEvent>(this));
  }
};
struct PStoreEvent : PEvent {
  uint8_t Kind() const override { return 36; }
  template <class A>
  void serialize(A& a) {
    a(cereal::base_class<PEvent>(this));
  }
};
// Used in two ways: held by value in PBattlePassEvent and behind a pointer, where it may be null,
// in PAggregator. Both lists are optional, so nothing recorded and an empty record stay apart.
struct PBattlePassRewards {
  std::optional<std::vector<int32_t>> rewards, passRewards;
  template <class A>
  void serialize(A& a) {
    a(rewards, passRewards);
  }
};
struct PBattlePassEvent : PEvent {
  PBattlePassRewards collected;
  uint8_t Kind() const override { return 40; }
  template <class A>
  void serialize(A& a) {
    a(collected, cereal::base_class<PEvent>(this));
  }
};
struct PMapQuest {
  int32_t index = 0;
  bool completed = false;
  template <class A>
  void serialize(A& a) {
    a(index, completed);
  }
};
// Sits between the aggregator and its quests, with pointers at both levels; a null is allowed at
// either and keeps its place.
struct PMapPoint {
  int32_t index = 0, missionIndex = 0;
  std::vector<std::unique_ptr<PMapQuest>> quests;
  float power = 0;
  int32_t points = 0;
  template <class A>
  void serialize(A& a) {
    a(index, missionIndex, quests, power, points);
  }
};
struct PRewardBar {
  std::vector<int32_t> rewards;
  template <class A>
  void serialize(A& a) {
    a(rewards);
  }
};
// The largest of the building shapes. The reward bar and the battle pass are pointers so that
// their absence can be written, while the two sums and the board flags are plain values.
struct PAggregator : PBuilding {
  std::vector<std::unique_ptr<PMapPoint>> points;
  std::unique_ptr<PRewardBar> rewardBar;
  std::unique_ptr<PBattlePassRewards> battlePass;
  int32_t nextGenerate = 0, nextReset = 0;
  std::vector<float> maxPowers;
  int32_t season = 0;
  bool dailyBoard = false, seasonBoard = false;
  int32_t generationSum = 0, seasonSum = 0;
  uint8_t Kind() const override { return 42; }
  template <class A>
  void serialize(A& a) {
    a(points, rewardBar, battlePass, nextGenerate, nextReset, maxPowers, season, dailyBoard, seasonBoard,
      generationSum, seasonSum, cereal::base_class<PBuilding>(this));
  }
};

}  // namespace BenchMetaModelsPlain

// Sixteen more types. They build on PBuilding and PEvent, whose own ties to PItem were registered
// further up, so those earlier blocks are needed for these to be reached from an entry.
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PWeaponShard)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PItem, BenchMetaModelsPlain::PWeaponShard)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PHeroBuilding)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PBuilding, BenchMetaModelsPlain::PHeroBuilding)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PWeaponBuilding)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PBuilding, BenchMetaModelsPlain::PWeaponBuilding)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PRunesBuilding)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PBuilding, BenchMetaModelsPlain::PRunesBuilding)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PAccount)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PItem, BenchMetaModelsPlain::PAccount)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::POffer)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PItem, BenchMetaModelsPlain::POffer)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PRedDiamond)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PItem, BenchMetaModelsPlain::PRedDiamond)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PHeroSkin)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PItem, BenchMetaModelsPlain::PHeroSkin)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PDummy)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PItem, BenchMetaModelsPlain::PDummy)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PStory)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PBuilding, BenchMetaModelsPlain::PStory)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PDaily)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PBuilding, BenchMetaModelsPlain::PDaily)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PTower)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PBuilding, BenchMetaModelsPlain::PTower)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PQuestEvent)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PEvent, BenchMetaModelsPlain::PQuestEvent)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PStoreEvent)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PEvent, BenchMetaModelsPlain::PStoreEvent)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PBattlePassEvent)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PEvent, BenchMetaModelsPlain::PBattlePassEvent)
CEREAL_REGISTER_TYPE(BenchMetaModelsPlain::PAggregator)
CEREAL_REGISTER_POLYMORPHIC_RELATION(BenchMetaModelsPlain::PBuilding, BenchMetaModelsPlain::PAggregator)

namespace {

// The smallest number of copies that reaches 5000 items: 138 * 36 is 4968 and 139 * 36 is 5004.
constexpr int ALL_COPIES = 139;
// 36 is the eight kinds of the first push, the arena and the quest list, the ten theme kinds and
// the sixteen of PlainMore. The number appears again at the end of AllReadsAgree and in the
// benchmark names, so a new kind has to be added in each place.
constexpr int AllItemCount() { return ALL_COPIES * 36; }

// A null drop gives null. Lists become zeros of the same length, so the digest sees how many
// items, loot tables and actions there are but not what they hold; the context id is compared by
// value.
std::unique_ptr<PDropItems> PlainDropItems(const DropItems* drop) {
  if (!drop) return nullptr;
  auto out = std::make_unique<PDropItems>();
  out->items.resize(drop->Items.size());
  out->lootTables.resize(drop->LootTables.size());
  out->contextId = drop->ContextId;
  out->actions.resize(drop->Actions.size());
  return out;
}

// The 16 kinds of this push only.
std::unique_ptr<PItem> PlainMore(const Items::Item& item) {
  namespace Common = Shared::Meta::Common;
  // Handles what PlainAll has not sent elsewhere. The building branches ask for the exact classes
  // and let PlainBuilding fill the common state; id and description id follow after the last
  // branch.
  std::unique_ptr<PItem> p;
  if (const auto* ws = dynamic_cast<const Items::WeaponShardItem*>(&item)) {
    auto x = std::make_unique<PWeaponShard>();
    x->weaponDescId = ws->WeaponItemDescId;
    x->count = ws->Count;
    p = std::move(x);
  } else if (const auto* hb = dynamic_cast<const Items::HeroBuildingItem*>(&item)) {
    auto x = PlainBuilding<PHeroBuilding>(*hb);
    x->slots = PlainSlots(hb->Slots);
    x->levelsReset = hb->LevelsResetTimeOut;
    p = std::move(x);
  } else if (const auto* wb = dynamic_cast<const Items::WeaponBuildingItem*>(&item)) {
    auto x = PlainBuilding<PWeaponBuilding>(*wb);
    if (wb->UpgradingItemId) x->upgrading = wb->UpgradingItemId->mId;
    p = std::move(x);
  } else if (const auto* rb = dynamic_cast<const Meta::Common::Yal::Rune::RunesBuildingClientItem*>(&item)) {
    p = PlainBuilding<PRunesBuilding>(*rb);
  } else if (const auto* ac = dynamic_cast<const Items::AccountClientItem*>(&item)) {
    auto x = std::make_unique<PAccount>();
    x->state = ac->State;
    x->level = ac->Level();
    x->upgradeEnd = ac->UpgradeEndTimeValue();
    x->name = ac->Name;
    x->tutorial = ac->TutorialCompleted;
    x->renames = ac->RenamesCount;
    x->stages = ac->CompletedTutorialStages;
    p = std::move(x);
  } else if (const auto* of = dynamic_cast<const Common::Offers::OfferClientItem*>(&item)) {
    auto x = std::make_unique<POffer>();
    x->status = uint8_t(of->Status());
    x->expire = of->ExpireTime;
    x->offerType = of->OfferTypeId;
    x->tags = of->Tags;
    if (of->Template) {
      // The eleven values stand in the member order of PTemplate. Items and Stages are given as
      // vectors of zeros with the same length, built with parentheses so that the size is a count
      // and not an element.
      const auto& t = *of->Template;
      x->visual = std::make_unique<PTemplate>(PTemplate{t.TemplateId, t.IconId, t.FxId, t.TitleColor, t.BorderColor1,
                                                        t.BorderColor2, t.GradientColor1, t.GradientColor2,
                                                        t.GradientAngle, std::vector<int32_t>(t.Items.size()),
                                                        std::vector<int32_t>(t.Stages.size())});
    }
    if (of->Localizations) {
      x->localizations = std::make_unique<PLocalizations>(PLocalizations{
          of->Localizations->DefaultLocalizationCode,
          std::vector<int32_t>(of->Localizations->LanguagesLocalizations.size())});
    }
    for (const auto& stage : of->Stages) {
      if (!stage) {
        x->stages.push_back(nullptr);
        continue;
      }
      auto s = std::make_unique<POfferStage>();
      s->stageId = stage->StageId;
      s->content = PlainDropItems(stage->Content.get());
      // Without a price the pointer stays null. With one, the object is made even if its item list
      // is missing, and PlainPrice passes that inner null on.
      if (stage->Price) {
        s->price = std::make_unique<POfferPrice>();
        // The reserved int16 is always written 0.
        s->price->reserved = 0;
        s->price->items = PlainPrice(stage->Price->ItemWithCounts.get());
      }
      x->stages.push_back(std::move(s));
    }
    x->repeatShow = of->RepeatShowTimeOut;
    x->repeatCount = of->RepeatCount;
    p = std::move(x);
  } else if (const auto* rd = dynamic_cast<const Meta::Common::Yal::RedDiamondClientItem*>(&item)) {
    auto x = std::make_unique<PRedDiamond>();
    x->status = uint8_t(rd->Status);
    x->expire = rd->ExpireTime;
    p = std::move(x);
  } else if (const auto* sk = dynamic_cast<const Meta::Common::Yal::HeroSkins::HeroSkinClientItem*>(&item)) {
    auto x = std::make_unique<PHeroSkin>();
    if (sk->EquippedToHero) x->hero = sk->EquippedToHero->mId;
    p = std::move(x);
  } else if (const auto* story = dynamic_cast<const Items::StoryMissionsBuildingItem*>(&item)) {
    auto x = PlainBuilding<PStory>(*story);
    for (const auto& act : story->Acts) {
      x->acts.push_back(act ? std::make_unique<PAct>(PAct{act->ActUid, act->CollectedRewardsIds}) : nullptr);
    }
    for (const auto& m : story->Missions) {
      x->missions.push_back(m ? std::make_unique<PStoryMission>(PStoryMission{m->ActUid, m->MissionUid, m->Stars})
                              : nullptr);
    }
    p = std::move(x);
  } else if (const auto* daily = dynamic_cast<const Shared::ArvMeta::DailyMissions::DailyMissionBuildingClient*>(&item)) {
    auto x = PlainBuilding<PDaily>(*daily);
    x->nextList = daily->_nextDailyMissionsListUpdateDate;
    if (daily->_missionsChains) {
      x->chains.emplace();
      for (const auto& chain : *daily->_missionsChains) {
        if (!chain) {
          x->chains->push_back(nullptr);
          continue;
        }
        auto c = std::make_unique<PChain>();
        const std::vector<uint8_t> guid = chain->_chainId.ToByteArray();
        // Copies by the length of the source into a 16-byte array, so the chain id must not yield
        // more than 16 bytes.
        std::copy(guid.begin(), guid.end(), c->guid.begin());
        c->descId = chain->_chainDescId;
        // Only a chain with a next mission gets the object; otherwise c->next keeps its null and
        // cereal writes a flag in place of the mission.
        if (const auto* next = chain->_nextMission.get()) {
          c->next = std::make_unique<PDailyMission>();
          c->next->power = next->_recommendedPower;
          c->next->descId = next->_missionDescId;
          c->next->missionId = next->_missionId;
          c->next->drop = PlainDropItems(next->_dropItems.get());
        }
        c->completed = chain->_completedMissionsCount;
        c->missions = chain->_missionsCount;
        c->collected = chain->_collected;
        x->chains->push_back(std::move(c));
      }
    }
    x->stage = daily->_stageId;
    x->nextReplace = daily->NextReplaceDailyMissionsDate;
    x->price = PlainPrice(daily->ForceAddChainPrice.get());
    p = std::move(x);
  } else if (const auto* tower = dynamic_cast<const Common::TowerMissionsBuildingClientItem*>(&item)) {
    auto x = PlainBuilding<PTower>(*tower);
    x->inProgress = tower->MissionInProgress;
    x->mission = tower->MissionId;
    x->maxMission = tower->MaxMissionId;
    x->generate = tower->GenerateTime;
    x->dailyMission = tower->DailyRewardMissionId;
    x->dailyAvailable = tower->DailyRewardAvailable;
    x->dailyGenerate = tower->DailyRewardGenerateTime;
    x->available = tower->AvailableRewardMissionIds;
    x->revives = tower->ReviveHeroesCount;
    p = std::move(x);
  } else if (const auto* qe = dynamic_cast<const Common::QuestGameEventClientItem*>(&item)) {
    p = PlainEvent<PQuestEvent>(*qe);
  } else if (const auto* se = dynamic_cast<const Common::StoreGameEventClientItem*>(&item)) {
    p = PlainEvent<PStoreEvent>(*se);
  } else if (const auto* bp = dynamic_cast<const Common::BattlePass::BattlePassGameEventClientItem*>(&item)) {
    auto x = PlainEvent<PBattlePassEvent>(*bp);
    // The free rewards come first and those of the pass second, in the member order of
    // PBattlePassRewards. Both have the same type, so the compiler would not notice them
    // exchanged. The aggregator below fills the same struct in the same order.
    x->collected = PBattlePassRewards{bp->CollectedRewards, bp->CollectedBattlePassRewards};
    p = std::move(x);
  } else if (const auto* ag = dynamic_cast<const Common::AggregatorMissionsBuildingClientItem*>(&item)) {
    auto x = PlainBuilding<PAggregator>(*ag);
    for (const auto& point : ag->MapPoints) {
      if (!point) {
        x->points.push_back(nullptr);
        continue;
      }
      auto out = std::make_unique<PMapPoint>();
      out->index = point->Index;
      out->missionIndex = point->MissionIndex;
      for (const auto& quest : point->MissionQuests) {
        out->quests.push_back(quest ? std::make_unique<PMapQuest>(PMapQuest{quest->Index, quest->Completed}) : nullptr);
      }
      out->power = point->RequiredPower;
      out->points = point->Points;
      x->points.push_back(std::move(out));
    }
    if (ag->RewardBar) {
      // The inner parentheses make a vector of that many zeros; a reward bar with 4 rewards
      // becomes {0, 0, 0, 0}. The outer braces then set it as the struct's only member.
      x->rewardBar = std::make_unique<PRewardBar>(PRewardBar{std::vector<int32_t>(ag->RewardBar->Rewards.size())});
    }
    if (ag->BattlePass) {
      x->battlePass = std::make_unique<PBattlePassRewards>(
          PBattlePassRewards{ag->BattlePass->CollectedRewards, ag->BattlePass->CollectedBattlePassRewards});
    }
    x->nextGenerate = ag->NextGenerateTime;
    x->nextReset = ag->NextBattlePassResetTime;
    x->maxPowers = ag->MaxMissionPowers;
    x->season = ag->SeasonNumber;
    x->dailyBoard = ag->HasDailyLeaderBoard;
    x->seasonBoard = ag->HasSeasonLeaderBoard;
    x->generationSum = ag->GenerationPointsSum;
    x->seasonSum = ag->SeasonPointsSum;
    p = std::move(x);
  } else {
    // The dummy kind has no branch, so an item that no cast recognised also ends up here. PDummy
    // answers 41, and AllReadsAgree rejects it if the item's own kind is another.
    p = std::make_unique<PDummy>();
  }
  p->itemId = item.ItemId.mId;
  p->descId = item.DescId;
  return p;
}

// Any of the 36 kinds in its plain form, through the push that shaped it.
std::unique_ptr<PItem> PlainAll(const Items::Item& item) {
  // Routes by kind number instead of by cast, because a cast to a base class would be too broad. A
  // mine, kind 21, is also a BuildingItem and PlainOf would reduce it to a PBuilding of kind 12;
  // here it is sent to PlainTheme before that can happen.
  const uint8_t kind = item.ItemDescType();
  if (IsThemeKind(kind)) return PlainTheme(item);
  if (kind == 24 || kind == 33) return PlainArenaOrQuests(item);
  // The eight kinds that MakeItem builds and PlainOf has a shape for. A number missing from this
  // list would fall through to PlainMore and come out as a dummy.
  for (int first : {1, 2, 3, 6, 12, 20, 25, 38}) {
    if (kind == first) return PlainOf(item);
  }
  return PlainMore(item);
}

std::vector<std::unique_ptr<Items::Item>> AllItems() {
  std::vector<std::unique_ptr<Items::Item>> items;
  for (int copy = 0; copy < ALL_COPIES; ++copy) {
    // Copies start at 1, 101 and so on up to 13801. Nothing is filtered out, so the number of
    // items depends on the rig giving exactly 36 per call, which AllReadsAgree tests through the
    // size.
    for (auto& item : MetaTesting::OneOfEachKind(1 + copy * 100)) items.push_back(std::move(item));
  }
  return items;
}

// Written once from its own call of AllItems, again as Add entries, so cereal's side can leave the
// entry type at 0.
const std::vector<uint8_t>& AllBytes() {
  static const std::vector<uint8_t> bytes = [] {
    Items::ItemsUpdate update;
    for (auto& item : AllItems()) update.Items.push_back(Items::ItemUpdateContainer::Add(std::move(item)));
    Serializer::DataWriter writer(MetaFactory());
    update.Serialize(writer);
    return writer.ToArray();
  }();
  return bytes;
}

// Converts a second, equal set of items through PlainAll, so the plain classes of all four pushes
// appear in one archive.
const std::string& CerealAllBytes() {
  static const std::string bytes = [] {
    PUpdate update;
    for (auto& item : AllItems()) {
      auto entry = std::make_unique<PEntry>();
      entry->itemId = item->ItemId.mId;
      entry->item = PlainAll(*item);
      update.items.push_back(std::move(entry));
    }
    return BenchSupport::CerealBytesOf(update);
  }();
  return bytes;
}

// The last of the four checks, done once and kept. Beyond comparing entries it makes sure that the
// push really covers the 36 kinds its name promises.
bool AllReadsAgree() {
  static const bool same = [] {
    const size_t n = size_t(AllItemCount());
    std::unique_ptr<Items::ItemsUpdate> ours = ReadOurs(AllBytes());
    PUpdate theirs;
    BenchSupport::CerealRead(CerealAllBytes(), theirs);
    if (!ours || ours->Items.size() != n || theirs.items.size() != n) return false;
    std::vector<uint8_t> kinds;
    for (size_t i = 0; i < n; ++i) {
      const auto& a = *ours->Items[i];
      const auto& b = *theirs.items[i];
      if (uint8_t(a.UpdateType()) != b.type || a.ItemId.mId != b.itemId || !a.Item || !b.item) return false;
      if (a.Item->ItemDescType() != b.item->Kind() || DigestOf(PlainAll(*a.Item)) != DigestOf(b.item)) return false;
      // Must come after the digest above: the push includes arenas, whose OnUpdate sorts their
      // enemies, while cereal's side is left in the order it was written. Resolving first could
      // make equal reads look different.
      a.Item->OnUpdate(MetaTesting::KindsDatabase());
      if (a.Item->itemDescription == nullptr) return false;
      // Collects each kind once. The list stays at 36 entries or fewer, so a linear search is
      // enough for this untimed check.
      if (std::find(kinds.begin(), kinds.end(), b.item->Kind()) == kinds.end()) kinds.push_back(b.item->Kind());
    }
    // A total of 5004 items would also come out if one kind appeared twice in a copy and another
    // not at all. Counting the distinct kinds rules that out.
    return kinds.size() == 36;
  }();
  return same;
}

// The rig's database resolves these items, as in the theme push. With onUpdate set, our time
// includes the arenas' sorts as well as the look-ups.
void OursAll(benchmark::State& state, bool onUpdate) {
  OursPush(state, AllReadsAgree(), "all kinds read differ", AllBytes(), MetaTesting::KindsDatabase(), AllItemCount(),
           onUpdate);
}

void OursAllRead(benchmark::State& state) { OursAll(state, false); }
void OursAllReadAndUpdate(benchmark::State& state) { OursAll(state, true); }

void CerealAll(benchmark::State& state) {
  // Reads only, without SortPlain, so in the ReadOnUpdate pair the work of resolving and sorting
  // is on our side alone.
  CerealPush(state, AllReadsAgree(), "all kinds read differ", CerealAllBytes(), AllItemCount());
}

// Both the 36 and the 139 are written into the names by hand and have to match the constants and
// main's list.
BENCHMARK(OursAllRead)->Name("Read/AllKinds36x139/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(OursAllReadAndUpdate)->Name("ReadOnUpdate/AllKinds36x139/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(CerealAll)->Name("Read/AllKinds36x139/cereal")->Unit(benchmark::kMillisecond);
BENCHMARK(CerealAll)->Name("ReadOnUpdate/AllKinds36x139/cereal")->Unit(benchmark::kMillisecond);

}  // namespace


int main(int argc, char** argv) {
  // Nine pairs, ours first and cereal's second. They are matched to benchmarks by name, so each
  // string has to equal the one given to Name at registration, character for character. A
  // benchmark renamed there has to be renamed here too, and a new pair needs an entry of its own
  // to get a ratio.
  return BenchSupport::RunWithRatios(argc, argv, "Meta item update push against cereal",
                                     {{"Read/ItemsUpdate5000/ours", "Read/ItemsUpdate5000/cereal", 1.0},
                                      {"ReadOnUpdate/ItemsUpdate5000/ours", "ReadOnUpdate/ItemsUpdate5000/cereal", 1.0},
                                      {"ReadOnUpdate/Arena20x3Quests50/ours", "ReadOnUpdate/Arena20x3Quests50/cereal", 1.0},
                                      {"ReadOnUpdate/Arena20x3/ours", "ReadOnUpdate/Arena20x3/cereal", 1.0},
                                      {"ReadOnUpdate/Quests50/ours", "ReadOnUpdate/Quests50/cereal", 1.0},
                                      {"Read/BuildingStateAndEventKinds5000/ours", "Read/BuildingStateAndEventKinds5000/cereal", 1.0},
                                      {"ReadOnUpdate/BuildingStateAndEventKinds5000/ours",
                                       "ReadOnUpdate/BuildingStateAndEventKinds5000/cereal", 1.0},
                                      {"Read/AllKinds36x139/ours", "Read/AllKinds36x139/cereal", 1.0},
                                      {"ReadOnUpdate/AllKinds36x139/ours", "ReadOnUpdate/AllKinds36x139/cereal", 1.0}});
}
