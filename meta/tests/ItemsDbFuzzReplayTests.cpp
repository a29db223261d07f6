// The ItemsDb fuzz body over its seed corpus, cut and flipped seeds and past
// crashes, and the seed itself: one item database file that holds a record
// of every kind the item lists and the polymorphic fields take.

#include <gtest/gtest.h>

#include <algorithm>

#include "fuzz/bodies/ItemsDbFuzz.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/missions/AggregatorMissionDescriptions.h"
#include "meta/missions/AsyncPvpArenaDescriptions.h"
#include "meta/missions/DailyMissionDescriptions.h"
#include "meta/missions/StoryMissionDescriptions.h"
#include "meta/missions/TowerMissionDescriptions.h"
#include "meta/tests/MetaTestSupport.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"

using namespace MetaTest;

namespace {

namespace Fuzz = Shared::CommonData::Yal::Fuzz;

using namespace Testing;
using MetaTest::TempFolder;

// Ownership moves over only when the object's dynamic type is T or derives from it. On a mismatch,
// or when made is empty, the caller keeps what it had, so several Take calls can be tried on one
// pointer in a chain.
template <class T>
std::unique_ptr<T> Take(std::unique_ptr<Serializer::IDataStruct>& made) {
  if (auto* typed = dynamic_cast<T*>(made.get())) {
    // made gives the object up before the new pointer takes it, so it has one owner throughout; a
    // later Take on made finds it empty.
    made.release();
    return std::unique_ptr<T>(typed);
  }
  return nullptr;
}

// Sets the Id and nothing else; the other fields go into the file as the record's constructor
// leaves them.
template <class T>
void One(RecordList<T>& list, int16_t id) {
  auto record = std::make_unique<T>();
  record->Id = id;
  list.push_back(std::move(record));
}

// Every registered item kind (events and the aggregator building with their
// data records), every requirement, drop parameter,
// action and hint kind in fields of their family, and one record in each
// list.
std::unique_ptr<ItemsDataContainer> EveryKindContainer() {
  Testing::LogCapture quiet;
  auto c = std::make_unique<ItemsDataContainer>();
  auto tutorial = std::make_unique<TutorialConfigDescription>();
  tutorial->Id = 1;
  auto drops = std::make_unique<DropItems>();
  auto dropItem = std::make_unique<DropItem>(int16_t(13), 5);
  auto dummy = std::make_unique<DummyItemDescription>();
  dummy->Id = 3;
  for (const auto& row : Shared::Battle::Common::ResourceTypeTable()) {
    // Rows outside 400 to 689 do not reach the factory, and an id for which it makes nothing is
    // skipped two lines below.
    if (row.Id < 400 || row.Id > 689) continue;
    std::unique_ptr<Serializer::IDataStruct> made = Factory().CreateDataStruct(int16_t(row.Id));
    if (!made) continue;
    // The families are tried in turn on the same pointer. An object of none of the five is
    // destroyed with made at the end of the pass and leaves no trace in the file.
    if (auto item = Take<ItemBaseDescription>(made)) {
      // The type id doubles as the item id, which keeps the ids distinct from each other and from
      // the hero (1) and the hint holder (3) added after the loop.
      item->Id = int16_t(row.Id);
      // A shard names its own id as the item it belongs to, so the reference points at an id that
      // is present in the file.
      if (dynamic_cast<HeroShardItemDescription*>(item.get())) {
        static_cast<HeroShardItemDescription&>(*item).HeroItemDescId = int16_t(row.Id);
      }
      if (dynamic_cast<WeaponShardItemDescription*>(item.get())) {
        static_cast<WeaponShardItemDescription&>(*item).WeaponItemDescId = int16_t(row.Id);
      }
      // Event and aggregator items name a data record of their own kind.
      static const std::pair<uint16_t, int16_t> DATA_OF[] = {{553, 609}, {570, 610}, {573, 608}, {615, 614}, {621, 622}};
      // Item 553, for example, gets a data record of type 609 with Id 2553 and names it through
      // DataId 2553. The cast and the use of typed without a null test rely on this table: left,
      // event item types; right, kinds of GameEventDescriptionData.
      for (const auto& [itemId, dataId] : DATA_OF) {
        if (row.Id != itemId) continue;
        std::unique_ptr<Serializer::IDataStruct> data = Factory().CreateDataStruct(dataId);
        auto typed = Take<GameEventDescriptionData>(data);
        typed->Id = int16_t(2000 + row.Id);
        c->GameEventDescriptionDatas.push_back(std::move(typed));
        static_cast<GameEventDescription&>(*item).DataId = int16_t(2000 + row.Id);
      }
      if (auto* aggregator = dynamic_cast<AggregatorMissionsBuildingItemDescription*>(item.get())) {
        // The record and the DataId below must carry the same number, or the building would name
        // data that the file does not hold.
        One(c->AggregatorMissionsBuildingDatas, 2653);
        aggregator->DataId = 2653;
      }
      c->Items.push_back(std::move(item));
    } else if (auto requirement = Take<Requirement>(made)) {
      tutorial->startRequirements.push_back(std::move(requirement));
    } else if (auto params = Take<DropItemParams>(made)) {
      dropItem->ItemParams.push_back(std::move(params));
    } else if (auto action = Take<ActionDropItem>(made)) {
      drops->Actions.push_back(std::move(action));
    } else if (auto hint = Take<WhereToFindItem>(made)) {
      ItemBaseDescriptionAccess::AddWhereToFind(*dummy, std::move(hint));
    }
  }
  // Moved only now, because the loop above was still adding parameters to dropItem; drops likewise
  // collected its actions there.
  drops->Items.push_back(std::move(dropItem));
  auto loot = std::make_unique<LootTable>();
  loot->Items.push_back(std::make_unique<LootItem>(int16_t(13), int16_t(2), 1, 3));
  drops->LootTables.push_back(std::move(loot));
  drops->ContextId = int16_t(4);
  auto hero = std::make_unique<HeroItemDescription>();
  hero->Id = 1;
  // The hero's single level is what carries the drops, and with them the actions, parameters and
  // loot table, into the file.
  hero->mLevels.push_back(std::make_unique<ItemLevel>(std::move(drops), SecondsSpan(60), std::make_unique<Price>()));
  c->Items.push_back(std::move(hero));
  c->Items.push_back(std::move(dummy));
  // An absent entry among the items. The load test expects 40 items without it, so it has to be
  // skipped and not counted.
  c->Items.push_back(nullptr);
  c->TutorialConfigDescription.push_back(std::move(tutorial));

  One(c->HeroRarities, 1);
  One(c->HeroClasses, 1);
  One(c->EquipmentRarities, 1);
  // Id 2 is the one the load test expects back in RpgParameterIds.
  One(c->RpgParams, 2);
  One(c->DailyMissionTypes, 1);
  // Matches the ContextId 4 given to the drops above.
  One(c->DropItemContextDescriptions, 4);
  One(c->HeroTaskTypeDescriptions, 1);
  One(c->TooltipDescriptions, 1);
  One(c->WindowsDescriptions, 1);
  One(c->EquipmentTypeDescriptions, 1);
  One(c->CraftOrderTypeDescriptions, 1);
  One(c->HeroTaskDifficultTypesDescriptions, 1);
  One(c->StoryMissionsBuildingDataDescriptions, 1);
  One(c->TowerMissionsBuildingDataDescriptions, 1);
  One(c->AsyncPvpArenaBuildingDataDescriptions, 1);
  One(c->ContainersBuildingItemStageDescription, 1);
  One(c->DailyMissionsBuildingStageDescription, 1);
  One(c->HeroTaskBuildingStageDescription, 1);
  One(c->ShopBuildingStageDescription, 1);
  One(c->CraftBuildingOrders, 1);
  One(c->StarSettingsData, 1);
  One(c->QuestListData, 1);
  One(c->HeroSkinRarityDescriptions, 1);
  One(c->RpgParamValue, 1);
  One(c->RpgParamTableSet, 1);
  One(c->CurrencyStageDescriptions, 1);
  One(c->RunePerkDescriptions, 1);
  One(c->RuneLevelDescriptions, 1);
  One(c->RuneSlotsSetDescriptions, 1);
  One(c->AggregatorMissionsBuildingDatas, 1);
  One(c->AggregatorMissionsMutatorsVisualDatas, 1);
  return c;
}

TEST(ItemsDbFuzz, EveryKindFileLoadsAndPassesTheBody) {
  Testing::LogCapture quiet;
  const std::vector<uint8_t> bytes = BlobFile(EveryKindContainer());
  TempFolder folder;
  folder.WriteDatabase("ItemsDb", bytes);
  ItemsDescriptions db;
  ASSERT_TRUE(db.Load(folder.Root().string())) << db.LoadError();
  // 38 item kinds of the type table, the hero with a level and the hint holder.
  EXPECT_EQ(db.Items.Count(), 40);
  // One for each pair of DATA_OF.
  EXPECT_EQ(db.GameEvents.Count(), 5);
  EXPECT_TRUE(db.Heroes.ContainsKey(1));
  EXPECT_GT(db.Buildings.Count(), 5);
  // Compares the loaded list with the raw container, so a requirement lost on the way shows up.
  // The lower bound after it keeps two equally short lists from passing.
  EXPECT_EQ(db.TutorialConfig.At(1)->startRequirements.size(), db.Container()->TutorialConfigDescription[0]->startRequirements.size());
  EXPECT_GT(db.TutorialConfig.At(1)->startRequirements.size(), 30u);
  EXPECT_EQ(db.RpgParameterIds, std::vector<int16_t>{2});
  EXPECT_TRUE(Fuzz::RunItemsDb(bytes.data(), bytes.size()));
}

// Writes the seed corpus of the items_db fuzz target.
TEST(ItemsDbFuzz, DISABLED_WriteSeedCorpus) {
  // The DISABLED_ prefix keeps gtest from running this unless disabled tests are asked for; a run
  // overwrites the three files named below.
  const auto dir = FuzzDir() / "corpus" / "items_db";
  WriteFile(dir / "every_kind.bytes", BlobFile(EveryKindContainer()));
  WriteFile(dir / "every_kind_deflated.bytes", BlobFile(EveryKindContainer(), true));
  auto small = std::make_unique<ItemsDataContainer>();
  One(small->RpgParams, 3);
  small->Items.push_back(std::make_unique<CurrencyItemDescription>());
  WriteFile(dir / "small.bytes", BlobFile(std::move(small)));
}

TEST(ItemsDbFuzz, CorpusReplays) {
  Testing::LogCapture quiet;
  const auto files = FilesOf(FuzzDir() / "corpus" / "items_db");
  // Without this an empty folder would pass, as the loop would have nothing to check.
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(Fuzz::RunItemsDb(bytes.data(), bytes.size())) << file;
    quiet.Clear();
  }
}

// The hand-made seeds (".bytes"), cut and flipped; the grown inputs beside
// them are mutations already and replay whole above.
TEST(ItemsDbFuzz, CutAndFlippedSeedsStayClean) {
  Testing::LogCapture quiet;
  size_t seeds = 0;
  for (const auto& file : FilesOf(FuzzDir() / "corpus" / "items_db")) {
    if (file.extension() != ".bytes") continue;
    ++seeds;
    SCOPED_TRACE(file.string());
    Testing::CutAndFlipped(ReadFile(file), Testing::CutAndFlip().InParts(48),
                           [](const uint8_t* data, size_t size) { return Fuzz::RunItemsDb(data, size); });
    quiet.Clear();
  }
  // Guards against a filter or folder change that silently skips seeds. The writer above makes
  // three ".bytes" files and the count expects four, so it has to follow when a seed is added or
  // removed.
  EXPECT_EQ(seeds, 4u) << "the hand-made seeds";
}

TEST(ItemsDbFuzz, RegressionsReplay) {
  Testing::LogCapture quiet;
  // Unlike the corpus replay, an empty list of files passes here.
  for (const auto& file : FilesOf(FuzzDir() / "regressions" / "items_db")) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(Fuzz::RunItemsDb(bytes.data(), bytes.size())) << file;
  }
}

}  // namespace
