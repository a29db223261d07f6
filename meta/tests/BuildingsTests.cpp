// Building, container, shelf, hero-task and rewarded-video records: their
// wire order against hand-written bytes, round trips through the data files'
// factory, post-processing links and the speed-up calculator.

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "meta/buildings/BuildingDescriptions.h"
#include "meta/buildings/ContainerDescriptions.h"
#include "meta/buildings/CraftDescriptions.h"
#include "meta/buildings/HeroTaskDescriptions.h"
#include "meta/buildings/MineDescriptions.h"
#include "meta/buildings/RewardedVideoDescriptions.h"
#include "meta/buildings/ShelfDescriptions.h"
#include "meta/buildings/ShopDescriptions.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/tests/MetaTestSupport.h"
#include "testing/LogCapture.h"

namespace {

using namespace MetaTest;
using Shared::SystemTimeSpan;

// Builds one grade step for the tests below. The seconds value is used twice: as the step's Time
// and as the count of item 13 in its price, so Grade("asset", 3, 10) takes 10 seconds and costs 13
// x 10. Drop, requirements and unlocks stay at their defaults, which is why the byte lists show
// them as absent. The caller owns the result.
std::unique_ptr<BuildingItemLevel> Grade(std::string asset, uint8_t slots, int32_t seconds) {
  auto level = std::make_unique<BuildingItemLevel>();
  level->BuildingAsset = std::move(asset);
  level->HeroSlots = slots;
  level->Time = SystemTimeSpan::FromTicks(seconds * SystemTimeSpan::TicksPerSecond);
  level->Price = std::make_unique<Price>();
  level->Price->Add(13, seconds);
  return level;
}

// The stored start grade and the one read differ on purpose: StartGrade() raises whatever lies
// below 2 to 1, while the field keeps its raw value. The table takes both ends of int16_t and the
// values around the switch, so 0 reads as 1, 2 stays 2, and -32768 still comes back from the wire
// as -32768.
TEST(BuildingDescriptions, StartGradeBelowTwoReadsAsOne) {
  struct Case {
    int16_t stored;
    int16_t read;
  } cases[] = {{-32768, 1}, {-1, 1}, {0, 1}, {1, 1}, {2, 2}, {7, 7}, {32767, 32767}};
  for (const Case& c : cases) {
    CoreBuilding building;
    building.mBuildingStartGrade = c.stored;
    EXPECT_EQ(building.StartGrade(), c.read) << c.stored;
    // The building is moved into the pointer given to RoundTrip, so from here on the expected
    // value comes from c.stored and not from the local object.
    auto copy = RoundTrip(std::make_unique<CoreBuilding>(std::move(building)));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->mBuildingStartGrade, c.stored) << "the raw value stays on the wire";
  }
}

// The most derived class writes first and the shared item block last: grades, then the building
// fields, then id, tag and texts. Data files depend on this order, so moving a field between the
// classes or reordering the writes changes the bytes even if a round trip through the changed code
// still succeeds.
TEST(BuildingDescriptions, OwnFieldsFirstThenTheBuildingAndItemBaseBlocks) {
  // Id, position and start grade get different values (17, 4 and 2) and the texts differ in
  // length, so two swapped fields show up in the bytes.
  auto building = std::make_unique<WeaponBuildingItemDescription>();
  building->Id = 17;
  building->Tag = "weapons";
  building->Text = "buildings/weapon";
  building->Position = 4;
  building->mBuildingStartGrade = 2;
  building->ButtonText = "buildings/open";
  building->ShowIdleAnimation = true;
  building->mBuildingGrades.push_back(Grade("weapon_0", 1, 0));
  ItemBaseDescriptionAccess::SetTexts(*building, "name", "description");

  // How to read the bytes: a list or text starts with its length plus one, so 02 is one entry, 01
  // is empty and 00 is null. Text follows as two bytes per character, low byte first: "weapon_0"
  // has 8 characters and starts with 09. Type numbers are two bytes, low byte first, so 9D 01 is
  // 0x019D = 413. FF FF is -1, here the missing drop.
  EXPECT_EQ(Hex(WriteFields(*building)),
            Fields({
                // One grade (type 413): asset "weapon_0", one slot, no drop,
                // 0 seconds, a price (type 406) of one item (type 409: 13 x 0),
                // no requirements, no unlocks.
                "02", "9D 01", "09 77 00 65 00 61 00 70 00 6F 00 6E 00 5F 00 30 00", "01", "FF FF", "00 00 00 00",
                "96 01", "02", "99 01", "0D 00", "00 00 00 00", "01", "01",
                // Text, position 4, start grade 2, button, idle animation.
                "11 62 00 75 00 69 00 6C 00 64 00 69 00 6E 00 67 00 73 00 2F 00 77 00 65 00 61 00 70 00 6F 00 6E 00",
                "04 00", "02 00", "0F 62 00 75 00 69 00 6C 00 64 00 69 00 6E 00 67 00 73 00 2F 00 6F 00 70 00 65 00 6E 00",
                "01",
                // The item block: id 17, tag "weapons", name, description, no (null)
                // icons, no hints.
                "11 00", "08 77 00 65 00 61 00 70 00 6F 00 6E 00 73 00", "05 6E 00 61 00 6D 00 65 00",
                "0C 64 00 65 00 73 00 63 00 72 00 69 00 70 00 74 00 69 00 6F 00 6E 00", "00 00", "01", "00 00",
            }));

  // The read asks just for the base type, so the concrete class has to come from the written
  // stream. The cast below fails if the factory builds another class for the stored type number.
  auto copy = ReadModel<ItemBaseDescription>(WriteModel(building));
  ASSERT_TRUE(copy);
  auto* typed = dynamic_cast<WeaponBuildingItemDescription*>(copy.get());
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->ItemDescType2(), ItemType::WeaponBuilding);
  EXPECT_EQ(typed->Id, 17);
  EXPECT_EQ(typed->Text, "buildings/weapon");
  EXPECT_EQ(typed->Position, 4);
  EXPECT_EQ(typed->ButtonText, "buildings/open");
  EXPECT_TRUE(typed->ShowIdleAnimation);
  EXPECT_EQ(typed->Name(), "name");
}

// Grade numbers count from 0 and match the place in the list. Each step gets values derived from
// its own number, so a lookup that is off by one is caught: step 3 has the asset "core_3", 3 + 1 =
// 4 slots and 3 * 60 = 180 seconds.
TEST(BuildingDescriptions, GradeStepIsTheEntryOfItsGradeNumber) {
  auto building = std::make_unique<CoreBuilding>();
  for (int g = 0; g < 5; ++g) building->mBuildingGrades.push_back(Grade("core_" + std::to_string(g), uint8_t(g + 1), g * 60));
  auto copy = RoundTrip(std::move(building));
  ASSERT_TRUE(copy);
  const auto* third = ItemLevelExtensions::Find<BuildingItemLevel>(copy->Grades(), 3);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->BuildingAsset, "core_3");
  EXPECT_EQ(third->HeroSlots, 4);
  EXPECT_EQ(third->Time.Ticks(), 180 * SystemTimeSpan::TicksPerSecond);
  EXPECT_EQ(copy->BuildingGrades().size(), 5u);
  // The five steps are numbered 0 to 4, so 5 is the first number past the end. It gives null, not
  // the last step, and a caller has to check for that at the highest grade.
  EXPECT_EQ(ItemLevelExtensions::Find<BuildingItemLevel>(copy->Grades(), 5), nullptr);
}

// The step is written on its own here, so its bytes start with the asset. Inside a building's
// grade list the same step is preceded by its type number 9D 01, as the weapon building's bytes
// show.
TEST(BuildingDescriptions, GradeStepWritesAssetAndSlotsBeforeTheLevelBlock) {
  auto level = Grade("asset", 3, 10);
  // "asset", three slots, then the level block: no drop, 10 seconds, a
  // price of 13 x 10, no requirements, no unlocks.
  EXPECT_EQ(Hex(WriteFields(*level)), Fields({"06 61 00 73 00 73 00 65 00 74 00", "03", "FF FF", "0A 00 00 00", "96 01",
                                              "02", "99 01", "0D 00", "0A 00 00 00", "01", "01"}));
}

// Hero buildings hold their grades in a list of a more specific type. The test checks that reading
// restores that type and that the general Grades() view still reports the same two steps.
TEST(BuildingDescriptions, HeroBuildingKeepsItsTypedGradesResetPriceAndTimeOut) {
  RecordList<HeroBuildingGradeDescription> grades;
  grades.push_back(std::make_unique<HeroBuildingGradeDescription>());
  grades.back()->HeroSlots = 2;
  grades.push_back(std::make_unique<HeroBuildingGradeDescription>());
  grades.back()->HeroSlots = 5;
  auto price = std::make_unique<Price>();
  price->Add(51, 30);
  auto building = std::make_unique<HeroBuildingItemDescription>("ignored", "text", 2, std::move(grades), 0, "button",
                                                                std::move(price), 1440);
  auto copy = RoundTrip(std::move(building));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->ItemDescType2(), ItemType::HeroBuilding);
  ASSERT_EQ(copy->HeroBuildingGradesDescription().size(), 2u);
  EXPECT_EQ(copy->HeroBuildingGradesDescription()[1]->HeroSlots, 5);
  const HeroBuildingGradeDescription& second = *copy->HeroBuildingGradesDescription()[1];
  // typeid on a reference to a polymorphic object gives its run-time class. This is stricter than
  // a dynamic_cast, which would also accept a class derived from the expected one.
  EXPECT_EQ(typeid(second), typeid(HeroBuildingGradeDescription));
  EXPECT_EQ(copy->Grades().size(), 2u);
  ASSERT_TRUE(copy->HeroLevelResetPrice);
  // The price was filled with 30 of item 51, and GetHardPrice returns that count. The reroll test
  // further down relies on the same item.
  EXPECT_EQ(PriceExtensions::GetHardPrice(copy->HeroLevelResetPrice.get()), 30);
  EXPECT_EQ(copy->HeroLevelsResetTimeOutMinutes, 1440);
  EXPECT_EQ(copy->Text, "text");
  // The constructor was given both a 2 and a 0. A start grade of 2 would read as 2, so the 1 seen
  // here shows that the 0 landed in the start grade and was raised on reading.
  EXPECT_EQ(copy->StartGrade(), 1);
}

// Steps store just the id of their star settings. OnPostprocess looks the id up in the database,
// copies the tick and the limit into the step and points the step at the record's star list. Four
// steps cover the cases: no id, the same known id twice, and the unknown id 9.
TEST(MineDescriptions, PostProcessCopiesStarSettingsAndSharesTheirList) {
  MineBuildingLevelDescription::StarSettingsData settings;
  settings.Id = 5;
  settings.ResourcePackTickSeconds = 30;
  settings.ResourceLimit = 900;
  settings.StarsDescription.push_back(std::make_unique<MineBuildingLevelDescription::StarSettings>(0, 1));
  settings.StarsDescription.push_back(std::make_unique<MineBuildingLevelDescription::StarSettings>(6, 3));
  ItemsDescriptions db;
  // The table is given the address of the local record, and after post-processing the steps point
  // into that record too. It therefore has to outlive the use of their StarsDescription.
  db.StarSettingsData.Add(5, &settings);

  auto mine = std::make_unique<MineBuildingItemDescription>();
  mine->ResourceType = 57;
  for (std::optional<int16_t> id : {std::optional<int16_t>(), std::optional<int16_t>(5), std::optional<int16_t>(5),
                                    std::optional<int16_t>(9)}) {
    mine->MineBuildingGrades.push_back(std::make_unique<MineBuildingLevelDescription>());
    mine->MineBuildingGrades.back()->StarSettingsId = id;
  }
  // The round trip comes before post-processing because the link is a pointer into the database.
  // The file carries the id, and the pointer is made again on the copy.
  auto copy = RoundTrip(std::move(mine));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->ResourceType, 57);
  copy->OnPostprocess(db);

  const auto& grades = copy->MineBuildingGrades;
  ASSERT_EQ(grades.size(), 4u);
  EXPECT_FALSE(grades[0]->StarSettingsId.has_value());
  EXPECT_EQ(grades[0]->ResourcePackTickSeconds, 0);
  EXPECT_EQ(grades[0]->ResourceLimit, 0);
  EXPECT_EQ(grades[0]->StarsDescription, nullptr);
  // Both steps with id 5 must hold the very same list address. Comparing addresses rather than
  // contents is what tells sharing from copying.
  for (size_t i : {size_t(1), size_t(2)}) {
    EXPECT_EQ(grades[i]->ResourcePackTickSeconds, 30);
    EXPECT_EQ(grades[i]->ResourceLimit, 900);
    EXPECT_EQ(grades[i]->StarsDescription, &settings.StarsDescription) << "shared, not copied";
  }
  // A settings id missing from the table leaves the step as it was.
  EXPECT_EQ(grades[3]->StarSettingsId, std::optional<int16_t>(9));
  EXPECT_EQ(grades[3]->ResourceLimit, 0);
  EXPECT_EQ(grades[3]->StarsDescription, nullptr);
}

// The setting chosen is the last one whose threshold the sum has reached, and below the first
// threshold the first setting applies anyway. With thresholds 3, 6 and 10, a sum of 5 has passed
// just 3 and gives pack size 1, 6 gives 2 because the threshold itself counts, and 2 or -4 fall
// back to the first.
TEST(MineDescriptions, StarSettingInForceIsTheLastReachedOrTheFirst) {
  RecordList<MineBuildingLevelDescription::StarSettings> stars;
  stars.push_back(std::make_unique<MineBuildingLevelDescription::StarSettings>(3, 1));
  stars.push_back(std::make_unique<MineBuildingLevelDescription::StarSettings>(6, 2));
  stars.push_back(std::make_unique<MineBuildingLevelDescription::StarSettings>(10, 4));
  MineBuildingLevelDescription level;
  // Without a linked list there is no first setting to fall back to, so even a high sum gives
  // null. This is the state of a step whose settings id was absent or unknown.
  EXPECT_EQ(level.StarSettingsFor(100), nullptr) << "no settings copied";
  // The step borrows the list through a plain pointer. stars is declared before level and so is
  // destroyed after it.
  level.StarsDescription = &stars;
  const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {2, 1}, {3, 1}, {5, 1}, {6, 2}, {9, 2}, {10, 4}, {99, 4}, {-4, 1}};
  for (const auto& [sum, pack] : cases) {
    const auto* s = level.StarSettingsFor(sum);
    ASSERT_NE(s, nullptr) << sum;
    EXPECT_EQ(s->PackSize, pack) << sum;
  }
}

// Id and tag belong to the base part and come after the record's own fields, as with the item
// block of a building. The lone 01 is the empty star list, and the tag's 05 is four characters
// plus one.
TEST(MineDescriptions, StarSettingsDataWritesItsFieldsBeforeIdAndTag) {
  auto settings = std::make_unique<MineBuildingLevelDescription::StarSettingsData>();
  settings->Id = 3;
  settings->Tag = "gold";
  settings->ResourcePackTickSeconds = 60;
  settings->ResourceLimit = 100;
  // Tick 60, limit 100, no stars, then id 3 and tag "gold".
  EXPECT_EQ(Hex(WriteFields(*settings)), Fields({"3C 00 00 00", "64 00 00 00", "01", "03 00", "05 67 00 6F 00 6C 00 64 00"}));
}

// An optional currency starts with a flag byte, and an absent one is that byte alone, 00. No
// placeholder id follows, so a reader has to test the flag before taking the id.
TEST(ShopDescriptions, AbsentTopPanelCurrenciesAreTwoFalseFlags) {
  auto shop = std::make_unique<ShopBuildingItemDescription>();
  shop->StageIds = {1, 2};
  shop->_startStageId = 1;
  shop->ReRollDescription = std::make_unique<ReRollDescription>();
  // Stage ids come before the start stage here, the reverse of the containers building. In the
  // item block the tag and texts are null and written as 00, while the building's own texts are
  // empty and written as 01.
  EXPECT_EQ(Hex(WriteFields(*shop)),
            Fields({
                "03 01 00 02 00",  // stages {1, 2}
                "01 00",           // start stage 1
                "09 02", "01",     // reroll prices (type 521) without tries
                "00", "00",        // no top panel currencies
                "01",              // no grades
                // The building block: no text, position 0, start grade 0, no
                // button text, no idle animation; the item block of id -1
                // with null tag and texts.
                "01", "00 00", "00 00", "01", "00", "FF FF", "00 00 00 00 00", "01", "00 00",
            }));
  auto copy = RoundTrip(std::move(shop));
  ASSERT_TRUE(copy);
  EXPECT_FALSE(copy->TopPanelCurrencyLeft.has_value());
  EXPECT_FALSE(copy->TopPanelCurrencyRight.has_value());
  EXPECT_EQ(copy->StartStageId(), 1);
  EXPECT_EQ(copy->StageIds, (std::vector<int16_t>{1, 2}));

  // Item id 0 is a valid currency, so a format that used 0 for "none" would lose the left value.
  // The flag keeps the two apart.
  auto withCurrencies = std::make_unique<ShopBuildingItemDescription>();
  withCurrencies->TopPanelCurrencyLeft = 0;
  withCurrencies->TopPanelCurrencyRight = 51;
  auto read = RoundTrip(std::move(withCurrencies));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->TopPanelCurrencyLeft, std::optional<int16_t>(0)) << "present 0 is not absent";
  EXPECT_EQ(read->TopPanelCurrencyRight, std::optional<int16_t>(51));
}

// The records are built from the outside in by creation but joined from the inside out: each
// candidate is moved into its slot and each slot into the stage, so the local pointers are empty
// afterwards and the checks use the copy.
TEST(ShopDescriptions, StagesSlotsCandidatesAndRerollPricesRoundTrip) {
  auto stage = std::make_unique<ShopBuildingStageDescription>();
  stage->Id = 4;
  stage->GenerateMinutes = 90;
  auto slot = std::make_unique<ShopBuildingStageDescription::SlotDescription>();
  slot->Id = 1;
  auto candidate = std::make_unique<ShopBuildingStageDescription::SlotDescription::SlotItemDescription>();
  candidate->Weight = 7;
  candidate->Count = 3;
  candidate->Price = std::make_unique<Price>();
  candidate->Price->Add(13, 500);
  candidate->DropItems = std::make_unique<DropItems>();
  candidate->DropItems->Items.push_back(std::make_unique<DropItem>(2, 1));
  slot->Items.push_back(std::move(candidate));
  stage->Slots.push_back(std::move(slot));

  auto copy = RoundTrip(std::move(stage));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Id, 4);
  // GenerateMinutes is stored in minutes and ReRollPeriod() returns it as a time span: 90 * 60 =
  // 5400 seconds.
  EXPECT_EQ(copy->ReRollPeriod().Ticks(), 5400 * SystemTimeSpan::TicksPerSecond);
  ASSERT_EQ(copy->Slots.size(), 1u);
  ASSERT_EQ(copy->Slots[0]->Items.size(), 1u);
  const auto& item = *copy->Slots[0]->Items[0];
  EXPECT_EQ(item.Weight, 7);
  EXPECT_EQ(item.Count, 3);
  ASSERT_TRUE(item.DropItems);
  ASSERT_EQ(item.DropItems->Items.size(), 1u);
  EXPECT_EQ(item.DropItems->Items[0]->ItemDescId, 2);

  auto reroll = std::make_unique<ReRollDescription>();
  // The count also sets the price, 10 + n of item 51, so the steps cost 10 and 13. The 13 checked
  // at the end is that amount and has nothing to do with item id 13 used for the candidate's
  // price.
  for (int32_t n : {0, 3}) {
    auto step = std::make_unique<ReRollDescription::ReRollTryDescription>();
    step->MinReRollCount = n;
    step->Price = std::make_unique<Price>();
    step->Price->Add(51, 10 + n);
    reroll->ReRollTries.push_back(std::move(step));
  }
  auto rerollCopy = RoundTrip(std::move(reroll));
  ASSERT_TRUE(rerollCopy);
  ASSERT_EQ(rerollCopy->ReRollTries.size(), 2u);
  EXPECT_EQ(rerollCopy->ReRollTries[1]->MinReRollCount, 3);
  EXPECT_EQ(PriceExtensions::GetHardPrice(rerollCopy->ReRollTries[1]->Price.get()), 13);
}

// The three buildings that store their stages as ids resolve them alike.
template <class TBuilding, class TStage>
void ExpectStageResolution(IdMap<TStage> ItemsDescriptions::*table) {
  // The stages and the database are declared before the buildings because the resolved lists hold
  // plain pointers to them. The table is chosen by a pointer to member, so one body serves each
  // kind of building.
  TStage seven;
  seven.Id = 7;
  TStage nine;
  nine.Id = 9;
  ItemsDescriptions db;
  (db.*table).Add(7, &seven);
  (db.*table).Add(9, &nine);

  TBuilding building;
  // Id 5 is not in the table and stands both first and last, around two known ids. Dropping
  // unknown ids would shift 7 and 9 forward, and the result would no longer line up with StageIds.
  building.StageIds = {5, 7, 9, 5};
  building.OnPostprocess(db);
  ASSERT_TRUE(building._stages.has_value());
  const std::vector<const TStage*> expected = {nullptr, &seven, &nine, nullptr};
  EXPECT_EQ(*building._stages, expected) << "holes keep their places";
  // Stages() shows the same list through the general stage type. Its size is 4 with the holes
  // counted, so code that walks it has to expect null entries.
  const PtrListView<StageDescription> stages = building.Stages();
  ASSERT_EQ(stages.size(), 4u);
  EXPECT_EQ(stages[1], &seven);
  // The search for stage 9 meets the null entry for 5 first and has to step over it without
  // reading its Id. A search for 5 itself finds no stage and gives null.
  EXPECT_EQ(IWithStagesExtensions::GetStageDescription<TStage>(building, 9), &nine);
  EXPECT_EQ(IWithStagesExtensions::GetStageDescription<TStage>(building, 5), nullptr);

  // A building without ids leaves the optional list unset, which differs from a list that is
  // present but full of holes. Stages() hides the difference by giving an empty view, so callers
  // of the view need no extra check.
  TBuilding none;
  none.OnPostprocess(db);
  EXPECT_FALSE(none._stages.has_value()) << "no ids: no stage list at all";
  EXPECT_TRUE(none.Stages().empty());
}

// The building type is named explicitly, and the stage type is deduced from the table passed in.
// Another building that stores stage ids can be covered by one more line with its own table.
TEST(StageResolution, IdsResolveWithHolesAndNoIdsLeaveNoList) {
  ExpectStageResolution<ShopBuildingItemDescription>(&ItemsDescriptions::ShopBuildingStageDescription);
  ExpectStageResolution<ContainersBuildingItemDescription>(&ItemsDescriptions::ContainersBuildingItemStageDescription);
  ExpectStageResolution<HeroTaskBuildingItemDescription>(&ItemsDescriptions::HeroTaskBuildingStageDescription);
}

// Craft steps name their order list by id and get a pointer to it in OnPostprocess. The three
// steps hold a known id, no id and the unknown id 8, and the last two both end with a null
// pointer.
TEST(CraftDescriptions, GradeStepsLinkTheirOrderListsAndMissingOnesStayEmpty) {
  CraftBuildingOrders orders;
  orders.Id = 2;
  auto order = std::make_unique<CraftOrderDescription>();
  order->TimeMinutes = 45;
  order->CraftOrderTypeDescId = 6;
  orders.Orders.push_back(std::move(order));
  ItemsDescriptions db;
  db.CraftBuildingOrders.Add(2, &orders);

  auto craft = std::make_unique<CraftBuildingItemDescription>();
  craft->_startStageId = 11;
  craft->_stages.push_back(std::make_unique<CraftBuildingItemStageDescription>());
  craft->_stages.back()->Id = 11;
  for (std::optional<int16_t> id : {std::optional<int16_t>(2), std::optional<int16_t>(), std::optional<int16_t>(8)}) {
    craft->CraftBuildingGrades.push_back(std::make_unique<CraftBuildingItemLevel>());
    craft->CraftBuildingGrades.back()->OrderId = id;
  }
  auto copy = RoundTrip(std::move(craft));
  ASSERT_TRUE(copy);
  // The database holds order lists but no stages. The stage checked below still appears, since
  // craft stages travel inside the building and need no table.
  copy->OnPostprocess(db);
  // The pointer leads to the list inside the database record, not to a copy, so that record has to
  // stay alive while the grades are in use.
  EXPECT_EQ(copy->CraftBuildingGrades[0]->Orders, &orders.Orders);
  EXPECT_EQ(copy->CraftBuildingGrades[1]->Orders, nullptr);
  EXPECT_EQ(copy->CraftBuildingGrades[2]->Orders, nullptr) << "a missing order list raises nothing";
  EXPECT_EQ(copy->StartStageId(), 11);
  ASSERT_EQ(copy->Stages().size(), 1u);
  EXPECT_EQ(copy->Stages()[0]->Id, 11) << "craft stages are written in full";
  // 45 minutes are 45 * 60 = 2700 seconds.
  EXPECT_EQ(orders.Orders[0]->Time().Ticks(), 2700 * SystemTimeSpan::TicksPerSecond);
  EXPECT_EQ(copy->BuildingGrades().size(), 3u);
}

TEST(CraftDescriptions, OrderAndOrderTypeRoundTrip) {
  auto type = std::make_unique<CraftOrderTypeDescription>();
  type->Id = 6;
  // This colour has its top bit set and is above the largest signed 32-bit number, so it has to
  // come back unsigned. The second colour differs, which exposes a swap of border and back.
  type->BorderColor = 0xFF0000FFu;
  type->BackColor = 0x00FF00FFu;
  type->Icon = "icon_gun";
  type->EquipmentTypeDescId = 1;
  auto typeCopy = RoundTrip(std::move(type));
  ASSERT_TRUE(typeCopy);
  EXPECT_EQ(typeCopy->BorderColor, 0xFF0000FFu);
  EXPECT_EQ(typeCopy->BackColor, 0x00FF00FFu);
  EXPECT_EQ(typeCopy->Icon, "icon_gun");
  EXPECT_EQ(typeCopy->EquipmentTypeDescId, 1);

  auto order = std::make_unique<CraftOrderDescription>();
  order->FakeMinDropItemLevel = 2;
  order->FakeMaxDropItemLevel = 9;
  order->ConditionalDropItems = std::make_unique<ConditionalDropItems>();
  // The inner drop list is present but has no items. It has to come back as an empty object,
  // because null would mean that there is no default drop at all.
  order->ConditionalDropItems->DefaultDropItems = std::make_unique<DropItems>();
  auto orderCopy = RoundTrip(std::move(order));
  ASSERT_TRUE(orderCopy);
  EXPECT_EQ(orderCopy->FakeMinDropItemLevel, 2);
  EXPECT_EQ(orderCopy->FakeMaxDropItemLevel, 9);
  ASSERT_TRUE(orderCopy->ConditionalDropItems);
  EXPECT_TRUE(orderCopy->ConditionalDropItems->DefaultDropItems);
}

// The start stage is written ahead of the ids here, while the shop does it the other way round.
// Code shared between the two buildings must keep that difference. The 03 after the start stage is
// the list length, two ids plus one, and not another stage id.
TEST(ContainerDescriptions, ContainersBuildingWritesStartStageBeforeStageIds) {
  auto building = std::make_unique<ContainersBuildingItemDescription>();
  building->_startStageId = 3;
  building->StageIds = {3, 4};
  // Start stage 3, stages {3, 4}, no grades, the plain building block and
  // the item block of id -1.
  EXPECT_EQ(Hex(WriteFields(*building)), Fields({"03 00", "03 03 00 04 00", "01", "01", "00 00", "00 00", "01", "00",
                                                 "FF FF", "00 00 00 00 00", "01", "00 00"}));
  auto copy = RoundTrip(std::move(building));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->StartStageId(), 3);
  EXPECT_EQ(copy->StageIds, (std::vector<int16_t>{3, 4}));
}

// Makes packs that are alike in all but the flag and the description, so a difference in bytes
// between two of them comes from these two arguments. The constructor arguments are the free item
// interval, the free item, the single store item, the absent store item for many, and the grouped
// containers, as the accessor checks below confirm.
std::unique_ptr<ContainersPackDescription> Pack(bool showDescription, std::string description) {
  auto pack = std::make_unique<ContainersPackDescription>(240, int16_t(60), int16_t(70), std::nullopt,
                                                          std::vector<int16_t>{60, 61});
  pack->Id = 1;
  pack->_name = "packs/premium";
  pack->_icon = "pack_icon";
  pack->mShowDescription = showDescription;
  pack->_description = std::move(description);
  pack->mFakeDropItems = {1, 4};
  pack->mMultiplyDropPercents = 150;
  return pack;
}

TEST(ContainerDescriptions, PackDescriptionIsOnTheWireOnlyUnderItsFlag) {
  // Hidden: no bytes for the text, whatever is set in memory.
  auto hiddenWithText = Pack(false, "a text that must not be written");
  auto hiddenEmpty = Pack(false, "");
  // Equal bytes for a set and an empty text prove that a hidden description leaves no trace, not
  // even a length byte.
  EXPECT_EQ(WriteFields(*hiddenWithText), WriteFields(*hiddenEmpty));
  // The accessor obeys the flag as well: the text is still in memory, yet nothing is returned.
  // This check stands before the round trip, which takes the object away.
  EXPECT_FALSE(hiddenWithText->Description().has_value());
  auto hiddenCopy = RoundTrip(std::move(hiddenWithText));
  ASSERT_TRUE(hiddenCopy);
  EXPECT_FALSE(hiddenCopy->Description().has_value());
  // The reader must skip the text under the same condition as the writer. If it tried to read one,
  // it would take the following bytes for a length, and the id would come out wrong.
  EXPECT_EQ(hiddenCopy->Id, 1) << "id and tag follow directly";

  // Shown with an empty text: the empty text is written.
  auto shownEmpty = Pack(true, "");
  // The flag itself is written in both packs, so the size difference below is due to the text
  // alone.
  auto hidden = Pack(false, "");
  // One byte more: the empty text's 01.
  EXPECT_EQ(WriteFields(*shownEmpty).size(), WriteFields(*hidden).size() + 1);
  auto shownCopy = RoundTrip(std::move(shownEmpty));
  ASSERT_TRUE(shownCopy);
  // A shown but empty text is a value and not an absence, so callers can tell it from a hidden
  // one.
  EXPECT_EQ(shownCopy->Description(), std::optional<std::string>(""));

  auto shown = RoundTrip(Pack(true, "packs/premium_description"));
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->Description(), std::optional<std::string>("packs/premium_description"));
  EXPECT_EQ(shown->Name(), "packs/premium");
  EXPECT_EQ(shown->Icon(), "pack_icon");
  EXPECT_EQ(shown->FreeItemInterval(), 240);
  EXPECT_EQ(shown->FreeItemId(), std::optional<int16_t>(60));
  EXPECT_EQ(shown->OneStoreItem(), std::optional<int16_t>(70));
  EXPECT_FALSE(shown->ManyStoreItem().has_value());
  EXPECT_EQ(shown->GroupedContainers(), (std::vector<int16_t>{60, 61}));
  EXPECT_EQ(shown->FakeDropItems(), (std::vector<int16_t>{1, 4}));
  EXPECT_EQ(shown->MultiplyDropPercents(), 150);
  EXPECT_EQ(shown->Id, 1);
}

// Each container kind is read back through its own class and must report its own item type along
// with the fields that set it apart: timed steps, conditions with their own drops, or one fixed
// drop.
TEST(ContainerDescriptions, ContainerKindsRoundTripWithTheirOwnFields) {
  auto stepped = std::make_unique<SteppedContainerItemDescription>();
  stepped->CooldownMinutes = 120;
  for (int32_t m : {10, 20, 30}) {
    stepped->Steps.push_back(std::make_unique<SteppedContainerItemDescription::StepDescription>());
    stepped->Steps.back()->CooldownMinutes = m;
  }
  stepped->FakeDropItems = {5, 6};
  auto steppedCopy = RoundTrip(std::move(stepped));
  ASSERT_TRUE(steppedCopy);
  EXPECT_EQ(steppedCopy->StepsCount(), 3);
  // Both the container and its steps store minutes and answer in time spans: 120 minutes are 7200
  // seconds, and the third step's 30 minutes are 1800.
  EXPECT_EQ(steppedCopy->CooldownTime().Ticks(), 7200 * SystemTimeSpan::TicksPerSecond);
  EXPECT_EQ(steppedCopy->Steps[2]->CooldownTime().Ticks(), 1800 * SystemTimeSpan::TicksPerSecond);
  EXPECT_EQ(steppedCopy->FakeDropItems, (std::vector<int16_t>{5, 6}));
  EXPECT_EQ(steppedCopy->MaxCount(), 0);
  EXPECT_EQ(steppedCopy->ItemDescType2(), ItemType::SteppedContainer);

  auto condition = std::make_unique<ConditionContainerItemDescription>();
  condition->ShowContent = true;
  condition->Conditions.push_back(std::make_unique<ContainerCondition>());
  condition->Conditions[0]->DropItems = std::make_unique<DropItems>();
  condition->Conditions[0]->DropItems->Items.push_back(std::make_unique<DropItem>(13, 100));
  // The container's own drop is left empty while its condition has one of 100 x item 13. The two
  // are separate objects, and the empty one must still be present after reading.
  condition->DropItems = std::make_unique<DropItems>();
  auto conditionCopy = RoundTrip(std::move(condition));
  ASSERT_TRUE(conditionCopy);
  EXPECT_TRUE(conditionCopy->ShowContent);
  ASSERT_EQ(conditionCopy->Conditions.size(), 1u);
  EXPECT_EQ(conditionCopy->Conditions[0]->DropItems->Items[0]->Count, 100);
  EXPECT_TRUE(conditionCopy->DropItems);
  EXPECT_EQ(conditionCopy->ItemDescType2(), ItemType::ConditionContainer);

  auto drop = std::make_unique<DropItems>();
  drop->Items.push_back(std::make_unique<DropItem>(1, 1));
  auto fixed = RoundTrip(std::make_unique<StaticContainerItemDescription>(44, std::move(drop)));
  ASSERT_TRUE(fixed);
  EXPECT_EQ(fixed->Id, 44);
  ASSERT_TRUE(fixed->DropItems);
  EXPECT_EQ(fixed->DropItems->Items.size(), 1u);
  EXPECT_EQ(fixed->ItemDescType2(), ItemType::StaticContainer);
}

// The kind-less card, as the store's own kinds build it.
class PlainCard final : public ShelfItemDescription {
 public:
  // Adds nothing to the base card except a way to construct it, so Type() gives the base answer.
  // The whole-number order is stored as a float: 7 becomes 7.0f.
  PlainCard(std::string name, std::string icon, int16_t order, int16_t storeItemId)
      : ShelfItemDescription(std::move(name), std::move(icon), order, storeItemId) {}
};

// A card's kind is a matter of its class, and the type value held in memory is not carried over.
// Shelves store cards of mixed classes behind a base pointer, so the class has to survive the
// round trip for the kind to be right.
TEST(ShelfDescriptions, CardKindComesFromTheClassNotTheData) {
  PlainCard plain("shelf/card", "icon", 7, 300);
  EXPECT_EQ(plain.Type(), ShelfItemDescription::Types::Base);
  EXPECT_EQ(plain.Order, 7.0f);
  EXPECT_EQ(plain.Name, "shelf/card");
  EXPECT_EQ(plain.Icon, "icon");

  auto shelf = std::make_unique<ShelfDescription>();
  shelf->Id = 2;
  shelf->Name = "shelf/daily";
  // The card is deliberately given the Store type although its class is the free card. If the type
  // were part of the data, the copy would report Store instead of Free.
  auto free = std::make_unique<FreeShelfItemDescription>(ShelfItemDescription::Types::Store);
  free->FreeContainerPackId = 2;
  free->DropItem = std::make_unique<ItemWithCount>(60, 1);
  // A fractional order lets a card sit between two whole positions. 2.5 has an exact binary form,
  // so the plain equality check after reading is valid.
  free->Order = 2.5f;
  free->ShieldColor = 0xAABBCCDDu;
  free->AnimationIcon = "anim";
  auto ads = std::make_unique<AdsShelfItemDescription>();
  ads->SteppedContainerId = 281;
  ads->InfoText = "info";
  shelf->ShelfItems.push_back(std::move(free));
  shelf->ShelfItems.push_back(std::move(ads));

  auto copy = RoundTrip(std::move(shelf));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Name, "shelf/daily");
  EXPECT_EQ(copy->Id, 2);
  ASSERT_EQ(copy->ShelfItems.size(), 2u);
  const auto* freeCopy = dynamic_cast<const FreeShelfItemDescription*>(copy->ShelfItems[0].get());
  ASSERT_NE(freeCopy, nullptr);
  EXPECT_EQ(freeCopy->Type(), ShelfItemDescription::Types::Free) << "the written card had another type in memory";
  EXPECT_EQ(freeCopy->FreeContainerPackId, 2);
  ASSERT_TRUE(freeCopy->DropItem);
  EXPECT_EQ(freeCopy->DropItem->ItemDescId, 60);
  EXPECT_EQ(freeCopy->Order, 2.5f);
  EXPECT_EQ(freeCopy->ShieldColor, 0xAABBCCDDu);
  EXPECT_EQ(freeCopy->AnimationIcon, "anim");
  const auto* adsCopy = dynamic_cast<const AdsShelfItemDescription*>(copy->ShelfItems[1].get());
  ASSERT_NE(adsCopy, nullptr);
  EXPECT_EQ(adsCopy->Type(), ShelfItemDescription::Types::Ads);
  EXPECT_EQ(adsCopy->SteppedContainerId, 281);
  EXPECT_EQ(adsCopy->InfoText, "info");
}

// The lookup compares whole tags and returns a pointer to a task the stage still owns. "patrol"
// occurs at places 0 and 2 with different difficulties, so the checks can tell which was found.
// Another letter case, an unknown tag and an empty tag all give null.
TEST(HeroTaskDescriptions, TaskLookupByTagIsExactAndCaseSensitive) {
  HeroTaskBuildingStageDescription stage;
  for (const char* tag : {"patrol", "escort", "patrol"}) {
    stage.HeroTaskDescriptions.push_back(std::make_unique<HeroTaskDescription>());
    stage.HeroTaskDescriptions.back()->Tag = tag;
  }
  stage.HeroTaskDescriptions[0]->DifficultType = 3;
  stage.HeroTaskDescriptions[2]->DifficultType = 1;
  using Ext = HeroTaskBuildingItemDescriptionExtensions;
  EXPECT_EQ(Ext::HeroTask(stage, "patrol"), stage.HeroTaskDescriptions[0].get()) << "the first of equal tags";
  EXPECT_EQ(Ext::HeroTask(stage, "escort"), stage.HeroTaskDescriptions[1].get());
  EXPECT_EQ(Ext::HeroTask(stage, "Patrol"), nullptr);
  EXPECT_EQ(Ext::HeroTask(stage, "raid"), nullptr);
  EXPECT_EQ(Ext::HeroTask(stage, ""), nullptr);
  // The difficulty test is an exact match on the task's own number: the first "patrol" has 3 and
  // passes, the other has 1 and fails for the same question.
  EXPECT_TRUE(Ext::IsDifficultType(*stage.HeroTaskDescriptions[0], 3));
  EXPECT_FALSE(Ext::IsDifficultType(*stage.HeroTaskDescriptions[2], 3));
}

// Covers the nested parts of a stage, from tasks with their slots to difficulty settings two
// levels deep, and then the building that refers to stages by id. The values mostly differ from
// field to field, so a mixed-up pair such as minimum and maximum is noticed.
TEST(HeroTaskDescriptions, BuildingStageAndTaskRoundTrip) {
  auto stage = std::make_unique<HeroTaskBuildingStageDescription>();
  stage->Id = 2;
  stage->taskListUpdateMinutes = 180;
  auto task = std::make_unique<HeroTaskDescription>();
  task->Tag = "patrol";
  task->RollWeight = 4;
  task->HeroTaskType = 7;
  task->DifficultType = 2;
  task->MinDurationMinutes = 30;
  task->MaxDurationMinutes = 90;
  task->AutoOpenChest = true;
  task->HeroTaskSlots.push_back(std::make_unique<HeroTaskSlotDescription>());
  task->HeroTaskSlots[0]->Id = 12;
  stage->HeroTaskDescriptions.push_back(std::move(task));
  auto difficulty = std::make_unique<HeroTaskBuildingStageDescription::HeroTaskDifficultDescription>();
  difficulty->Settings.push_back(
      std::make_unique<HeroTaskBuildingStageDescription::HeroTaskDifficultDescription::HeroTaskLevelDifficultDescription>());
  difficulty->Settings[0]->DifficultType = 2;
  difficulty->Settings[0]->TaskCount = 3;
  difficulty->Settings[0]->MinPowerRequirement = 100;
  difficulty->Settings[0]->MaxPowerRequirement = 400;
  stage->LevelDifficultiesSettings.push_back(std::move(difficulty));

  auto copy = RoundTrip(std::move(stage));
  ASSERT_TRUE(copy);
  // taskListUpdateMinutes is 180, and the accessor turns it into a span of 180 / 60 = 3 hours.
  EXPECT_EQ(copy->TaskListUpdatePeriod().Ticks(), 3 * SystemTimeSpan::TicksPerHour);
  ASSERT_EQ(copy->HeroTaskDescriptions.size(), 1u);
  const HeroTaskDescription& t = *copy->HeroTaskDescriptions[0];
  EXPECT_EQ(t.Tag, "patrol");
  EXPECT_EQ(t.RollWeight, 4);
  EXPECT_EQ(t.HeroTaskType, 7);
  EXPECT_EQ(t.MinDurationMinutes, 30);
  EXPECT_EQ(t.MaxDurationMinutes, 90);
  EXPECT_TRUE(t.AutoOpenChest);
  ASSERT_EQ(t.HeroTaskSlots.size(), 1u);
  EXPECT_EQ(t.HeroTaskSlots[0]->Id, 12);
  ASSERT_EQ(copy->LevelDifficultiesSettings.size(), 1u);
  const auto& s = *copy->LevelDifficultiesSettings[0]->Settings[0];
  EXPECT_EQ(s.TaskCount, 3);
  EXPECT_EQ(s.MinPowerRequirement, 100);
  EXPECT_EQ(s.MaxPowerRequirement, 400);

  auto building = std::make_unique<HeroTaskBuildingItemDescription>();
  building->StageIds = {2};
  building->_startStageId = 2;
  building->TaskTimeMinutesStep = 15;
  building->TaskPowerRequirementStep = 50;
  building->ResetHour = 4;
  // The reroll description has no tries. It is still written as an object, and the copy must hold
  // one rather than null.
  building->TaskListRerollDescriptions = std::make_unique<ReRollDescription>();
  auto buildingCopy = RoundTrip(std::move(building));
  ASSERT_TRUE(buildingCopy);
  EXPECT_EQ(buildingCopy->TaskTimeMinutesStep, 15);
  EXPECT_EQ(buildingCopy->TaskPowerRequirementStep, 50);
  EXPECT_EQ(buildingCopy->ResetHour, 4);
  EXPECT_TRUE(buildingCopy->TaskListRerollDescriptions);
  EXPECT_EQ(buildingCopy->ItemDescType2(), ItemType::HeroTasksBuilding);
}

// Sets just the percentage, step and bounds, all times in minutes, and leaves the limits on the
// number of speed-ups at their defaults. It returns by value, so a test can use it directly or
// move it to the heap.
RewardedVideoBuildingSpeedupDescription Speedup(int32_t percent, int32_t step, int32_t min, int32_t max) {
  RewardedVideoBuildingSpeedupDescription d;
  d.mSpeedupPercent = percent;
  d.SpeedupStepMinutes = step;
  d.MinSpeedupMinutes = min;
  d.MaxSpeedupMinutes = max;
  return d;
}

// The expected rule takes the percentage of the task, divides it by the step, rounds to a whole
// number of steps with halves going to the even one, and then applies the bounds. For 3000
// seconds: 25 % is 12.5 minutes, 2.5 steps of 5, rounded to 2, so 10 minutes or 600 seconds.
// Bounds come last, so the minimum can exceed the task's length.
TEST(RewardedVideoSpeedup, PercentOfTheDurationInWholeStepsWithinTheBounds) {
  struct Case {
    // The task is given in seconds and the settings in minutes. For the 600 second row, 25 % is
    // 2.5 minutes or half a step, which rounds to 0, and the minimum of 15 minutes then gives 900
    // seconds.
    int32_t taskSeconds, percent, stepMinutes, minMinutes, maxMinutes;
    int64_t expectedSeconds;
    const char* why;
  } cases[] = {
      {7200, 25, 5, 0, 600, 1800, "2 h at 25 % in 5-minute steps: r = 6"},
      {3000, 25, 5, 0, 600, 600, "50 min: r = 2.5, halves to even give 2"},
      {4200, 25, 5, 0, 600, 1200, "70 min: r = 3.5 gives 4"},
      {5400, 25, 5, 0, 600, 1200, "90 min: r = 4.5 gives 4"},
      {3300, 25, 5, 0, 600, 900, "55 min: r = 2.75 gives 3"},
      {600, 25, 5, 15, 600, 900, "below the minimum: the minimum"},
      {60, 50, 5, 20, 600, 1200, "the minimum even beyond the task's own length"},
      {36000, 25, 5, 0, 60, 3600, "above the maximum: the maximum"},
      {0, 25, 5, 0, 60, 0, "nothing to take off"},
      {7200, 100, 1, 0, 1000, 7200, "the whole task"},
  };
  for (const Case& c : cases) {
    const auto d = Speedup(c.percent, c.stepMinutes, c.minMinutes, c.maxMinutes);
    const SystemTimeSpan t = RewardedVideoSpeedupTimeCalculator::Calculate(
        d, SystemTimeSpan::FromTicks(c.taskSeconds * SystemTimeSpan::TicksPerSecond));
    // The comparison is in ticks, so a result that is off by a fraction of a second would fail
    // too.
    EXPECT_EQ(t.Ticks(), c.expectedSeconds * SystemTimeSpan::TicksPerSecond) << c.why;
  }
}

// Craft settings are a class of their own but go to the same calculator as the building settings.
// A change to the rounding or the bounds therefore affects both kinds of speed-up.
TEST(RewardedVideoSpeedup, CraftSettingsAnswerThroughTheSameInterface) {
  RewardedVideoCraftSpeedupDescription craft;
  craft.mSpeedupPercent = 10;
  craft.SpeedupStepMinutes = 1;
  craft.MinSpeedupMinutes = 1;
  craft.MaxSpeedupMinutes = 30;
  EXPECT_EQ(craft.SpeedupStep().Ticks(), SystemTimeSpan::TicksPerMinute);
  // 125 min at 10 %: 12.5 steps of a minute, halves to even: 12 minutes.
  EXPECT_EQ(RewardedVideoSpeedupTimeCalculator::Calculate(craft, SystemTimeSpan(2, 5, 0)).Ticks(),
            12 * SystemTimeSpan::TicksPerMinute);
}

// A step of zero or less cannot divide the time into steps. The calculator then reports an error
// and returns the minimum, and it does so even for a task of no length, where no speed-up would
// otherwise be expected beyond the minimum.
TEST(RewardedVideoSpeedup, ZeroStepLogsAnErrorAndGivesTheMinimum) {
  // The capture has to exist before the first calculation, or the errors logged by it would be
  // missed.
  Testing::LogCapture capture;
  for (int32_t step : {0, -5}) {
    const auto d = Speedup(25, step, 7, 60);
    for (int32_t task : {0, 3600}) {
      const SystemTimeSpan t = RewardedVideoSpeedupTimeCalculator::Calculate(
          d, SystemTimeSpan::FromTicks(task * SystemTimeSpan::TicksPerSecond));
      EXPECT_EQ(t.Ticks(), 7 * SystemTimeSpan::TicksPerMinute) << step << " " << task;
    }
  }
  int errors = 0;
  for (const auto& line : capture.Lines()) {
    // Filtering by severity and by the calculator's name keeps unrelated log lines out of the
    // count.
    if (line.Severity == "ERROR" && line.Text.find("RewardedVideoSpeedupTimeCalculator") != std::string::npos) ++errors;
  }
  // Two steps times two tasks make four calls, so each must log exactly one error. Logging just
  // once per process, or twice per call, would fail here.
  EXPECT_EQ(errors, 4);
}

// Both speed-up blocks are separate objects owned by the item and have different limits: the
// building block counts per building and in total, the craft block per order. The id 260 does not
// fit in one byte, so a shortened id would be noticed.
TEST(RewardedVideoDescriptions, ItemRoundTripsWithBothSpeedupsAndRequirements) {
  auto video = std::make_unique<RewardedVideoItemDescription>();
  video->Id = 260;
  video->ResetHour = 5;
  // The helper's value is moved into an object on the heap, and the two limits below are set on
  // that object afterwards.
  video->BuildingSpeedups = std::make_unique<RewardedVideoBuildingSpeedupDescription>(Speedup(25, 5, 10, 120));
  video->BuildingSpeedups->MaxSpeedupsPerBuilding = 3;
  video->BuildingSpeedups->MaxSpeedupsSum = 10;
  video->CraftSpeedups = std::make_unique<RewardedVideoCraftSpeedupDescription>();
  video->CraftSpeedups->MaxSpeedupsPerOrder = 2;
  auto copy = RoundTrip(std::move(video));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Id, 260);
  EXPECT_EQ(copy->ResetHour, 5);
  ASSERT_TRUE(copy->BuildingSpeedups);
  EXPECT_EQ(copy->BuildingSpeedups->SpeedupPercent(), 25);
  // The accessors turn the stored minutes into time spans, so the bounds 10 and 120 are compared
  // as minutes in ticks.
  EXPECT_EQ(copy->BuildingSpeedups->MinSpeedupTime().Ticks(), 10 * SystemTimeSpan::TicksPerMinute);
  EXPECT_EQ(copy->BuildingSpeedups->MaxSpeedupTime().Ticks(), 120 * SystemTimeSpan::TicksPerMinute);
  EXPECT_EQ(copy->BuildingSpeedups->MaxSpeedupsPerBuilding, 3);
  EXPECT_EQ(copy->BuildingSpeedups->MaxSpeedupsSum, 10);
  ASSERT_TRUE(copy->CraftSpeedups);
  EXPECT_EQ(copy->CraftSpeedups->MaxSpeedupsPerOrder, 2);
  EXPECT_EQ(copy->ItemDescType2(), ItemType::RewardedVideo);
}

}  // namespace
