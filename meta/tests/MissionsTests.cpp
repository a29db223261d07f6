// Daily, story, tower, aggregator and arena mission records: wire orders
// that differ from their declarations, round trips, the copies and links of
// post-processing, tower revives, and a whole file with every kind this
// folder registers.

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "meta/buildings/BuildingRecords.h"
#include "meta/database/ItemsConstants.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/events/EventRecords.h"
#include "meta/missions/AggregatorMissionDescriptions.h"
#include "meta/missions/AsyncPvpArenaDescriptions.h"
#include "meta/missions/DailyMissionDescriptions.h"
#include "meta/missions/MissionRecords.h"
#include "meta/missions/StoryMissionDescriptions.h"
#include "meta/missions/TowerMissionDescriptions.h"
#include "meta/tests/MetaTestSupport.h"
#include "testing/LogCapture.h"

namespace {

using namespace MetaTest;
using Shared::SystemTimeSpan;
using Arena = AsyncPvpArenaBuildingItemDescription;

// A drop of one item with everything else left at its default. The byte tests below spell this
// shape out: 98 01 for the drop (type 408), 02 for a list of one, 9F 01 for the item (type 415),
// 01 for no parameters, the id in two bytes and the count in four, then 01 00 01 for the empty
// rest.
std::unique_ptr<DropItems> Drop(int16_t id, int32_t count) {
  auto d = std::make_unique<DropItems>();
  d->Items.push_back(std::make_unique<DropItem>(id, count));
  return d;
}

// A price with a single entry. On the wire it is 96 01 (type 406), 02 for a list of one, 99 01
// (type 409), the id and the count, so it can be told from a drop of the same item by its type id.
std::unique_ptr<Price> Cost(int16_t id, int32_t count) {
  auto p = std::make_unique<Price>();
  p->Add(id, count);
  return p;
}

TEST(DailyMissionDescriptions, TypesRecordWritesIdAndTagFirst) {
  DailyMissionTypes types;
  types.Id = 2;
  types.Tag = "pvp";
  types.iconTexture = "icon_pvp";
  // Four different bytes make the byte order visible: 0x01020304 is written as 04 03 02 01.
  types.colorA = 0x01020304u;
  types.colorB = 0x05060708u;
  types.textColor = 0xFFFFFFFFu;
  const char* id = "02 00";
  const char* tag = "04 70 00 76 00 70 00";
  const char* icon = "09 69 00 63 00 6F 00 6E 00 5F 00 70 00 76 00 70 00";
  const char* colours = "04 03 02 01 08 07 06 05 FF FF FF FF";
  EXPECT_EQ(Hex(WriteFields(types)), Fields({id, tag, icon, colours}));

  // The same fields in the order of the other records misread.
  const std::vector<uint8_t> otherOrder = SerializerTest::Bytes(Fields({icon, colours, id, tag}));
  DailyMissionTypes misread;
  Serializer::DataReader reader(Factory(), nullptr);
  reader.Reader.Reset(otherOrder, 0, -1);
  // Bytes in the wrong order may be read as an impossible length and throw, or be read into wrong
  // values. Either outcome is accepted here, and the check after it decides.
  try {
    misread.Serialize(reader);
  } catch (const std::exception&) {
  }
  // With the icon first, Id takes the bytes 09 69 and becomes 0x6909 instead of 2. One wrong field
  // of the two is enough to show that the order matters.
  EXPECT_FALSE(misread.Id == 2 && misread.iconTexture == "icon_pvp");
}

TEST(DailyMissionDescriptions, StagesResolveWithHolesAndPeriodsAreDurations) {
  // The database and the building hold plain pointers to this stage. It is declared before them so
  // that it is destroyed after them.
  DailyMissionsBuildingStageDescription seven;
  seven.Id = 7;
  seven._missionsChainsListUpdateMinutes = 240;
  seven.mGenerateFullListOnStageChange = true;
  ItemsDescriptions db;
  // The database is filled by hand here, not loaded, so the links the test sees come from the
  // OnPostprocess call it makes itself.
  db.DailyMissionsBuildingStageDescription.Add(7, &seven);

  DailyMissionsBuildingItemDescription building;
  // Stage 5 is not in the database. Its place is kept as a null entry, so _stages stays parallel
  // to StageIds and code that walks it has to expect null.
  building.StageIds = {5, 7};
  building._oldChainsTimeoutMinutes = 90;
  building.OnPostprocess(db);
  ASSERT_TRUE(building._stages.has_value());
  EXPECT_EQ(*building._stages, (std::vector<const DailyMissionsBuildingStageDescription*>{nullptr, &seven}));
  // Minutes become a duration: 90 gives 1:30:00, and the stage's 240 gives 4:00:00.
  EXPECT_EQ(building.OldChainsTimeout(), SystemTimeSpan(1, 30, 0));
  EXPECT_EQ(seven.MissionsChainsListUpdatePeriod(), SystemTimeSpan(4, 0, 0));
  EXPECT_TRUE(seven.GenerateFullListOnStageChange());

  DailyMissionsBuildingItemDescription none;
  none.OnPostprocess(db);
  EXPECT_FALSE(none._stages.has_value()) << "no ids: unset, not an empty list";
}

TEST(DailyMissionDescriptions, BuildingStageChainsAndPoolRoundTrip) {
  auto building = std::make_unique<DailyMissionsBuildingItemDescription>();
  building->StageIds = {1};
  building->_startStageId = 1;
  building->ResetHour = 3;
  // An empty description is enough here: what is checked is that a present model comes back
  // present, as a null one has its own mark, FF FF.
  building->ForceAddChainDescriptions = std::make_unique<ReRollDescription>();
  // RoundTrip takes the record over and destroys it after writing, so the checks compare with
  // literals and not with the original.
  auto buildingCopy = RoundTrip(std::move(building));
  ASSERT_TRUE(buildingCopy);
  EXPECT_EQ(buildingCopy->StartStageId(), 1);
  EXPECT_EQ(buildingCopy->ResetHour, 3);
  EXPECT_TRUE(buildingCopy->ForceAddChainDescriptions);
  // The kind was not set on the record above. It is the answer of the class that was read back.
  EXPECT_EQ(buildingCopy->ItemDescType2(), ItemType::DailyMissionBuilding);

  auto stage = std::make_unique<DailyMissionsBuildingStageDescription>();
  stage->Id = 1;
  stage->_chainsCount = 3;
  stage->ReplaceAllMissionsPeriodMinutes = 1440;
  auto mission = std::make_unique<DailyMissionDescription>();
  mission->_resourceMapName = "daily_map_1";
  stage->_dailyMissionsPool.push_back(std::move(mission));
  // Built before the chain because the chain takes its missions through its constructor, which
  // moves the list in.
  RecordList<DailyMissionChainDescription::MissionSettings> missions;
  missions.push_back(std::make_unique<DailyMissionChainDescription::MissionSettings>());
  missions[0]->_chainFullCompletedNumberSettings.push_back(
      std::make_unique<DailyMissionChainDescription::MissionSettings::FullCompletedNumberSettings>());
  missions[0]->_chainFullCompletedNumberSettings[0]->_power = 1200;
  missions[0]->_chainFullCompletedNumberSettings[0]->_missionCompleteDrop = Drop(13, 50);
  // In the constructor's order 5 is the roll weight and 2 the mission type. The two differ, so
  // exchanging them would fail the checks below. The two empty lists are the player requirements
  // and the requirements.
  stage->_chains.push_back(std::make_unique<DailyMissionChainDescription>(
      9, "chain9", std::move(missions), 5, 2, RecordList<PlayerRequirement>{}, RecordList<Requirement>{},
      "chains/name", "chains/description"));

  auto copy = RoundTrip(std::move(stage));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->ChainsCount(), 3);
  EXPECT_EQ(copy->ReplaceAllMissionsPeriodMinutes, 1440);
  ASSERT_EQ(copy->DailyMissionsPool().size(), 1u);
  EXPECT_EQ(copy->DailyMissionsPool()[0]->ResourceMapName(), "daily_map_1");
  ASSERT_EQ(copy->Chains().size(), 1u);
  const DailyMissionChainDescription& chain = *copy->Chains()[0];
  EXPECT_EQ(chain.Id, 9);
  EXPECT_EQ(chain.Tag, "chain9");
  EXPECT_EQ(chain.RollWeight(), 5);
  EXPECT_EQ(chain.MissionType(), 2);
  EXPECT_EQ(chain.Name(), "chains/name");
  EXPECT_EQ(chain.Description(), "chains/description");
  ASSERT_EQ(chain.Missions().size(), 1u);
  // Follows the whole nesting, from stage to chain to mission to settings to drop, to show that
  // the innermost record survives with its values.
  const auto& settings = *chain.Missions()[0]->ChainFullCompletedNumberSettings()[0];
  EXPECT_EQ(settings.Power(), 1200);
  ASSERT_NE(settings.MissionCompleteDrop(), nullptr);
  EXPECT_EQ(settings.MissionCompleteDrop()->Items[0]->Count, 50);
}

TEST(StoryMissionDescriptions, CampaignRecordWritesIdAndTagBeforeItsLists) {
  // The lists stay empty so that the bytes show just the order and the empty marks: a list is
  // written as its count plus one, so each of the three is a single 01.
  StoryMissionsBuildingDataDescription data;
  data.Id = 14;
  data.Tag = "campaign";
  // Id 14, tag "campaign", no acts, missions or slots.
  EXPECT_EQ(Hex(WriteFields(data)), Fields({"0E 00", "09 63 00 61 00 6D 00 70 00 61 00 69 00 67 00 6E 00", "01 01 01"}));
}

TEST(StoryMissionDescriptions, PostProcessSharesTheCampaignOrKeepsTheGivenOne) {
  auto data = std::make_unique<StoryMissionsBuildingDataDescription>();
  data->Id = 3;
  data->acts.push_back(std::make_unique<StoryAct>());
  data->acts[0]->_actUid = "act_1";
  data->missions.push_back(std::make_unique<StoryMission>());
  data->missions[0]->_missionUid = "m_1";
  data->heroSlots.push_back(std::make_unique<HeroStorySlotDescription>());
  auto dataCopy = RoundTrip(std::move(data));
  ASSERT_TRUE(dataCopy);
  ItemsDescriptions db;
  // The database is given a plain pointer and dataCopy stays the owner, so dataCopy has to live as
  // long as the database and the buildings linked through it.
  db.StoryMissionsBuildingDataDescription.Add(3, dataCopy.get());

  StoryMissionsBuildingItemDescription found;
  found._storyMissionData = 3;
  found.OnPostprocess(db);
  ASSERT_EQ(found.Acts().size(), 1u);
  // Compared by address: the building's acts point into the campaign record, so they become
  // invalid if that record is destroyed first.
  EXPECT_EQ(found.Acts()[0], dataCopy->acts[0].get()) << "shared, not copied";
  EXPECT_EQ(found.Missions()[0]->MissionUid(), "m_1");
  EXPECT_EQ(found.HeroSlots().size(), 1u);

  RecordList<StoryAct> acts;
  acts.push_back(std::make_unique<StoryAct>());
  acts[0]->_actUid = "own_act";
  RecordList<StoryMission> missions;
  // This building gets an act of its own, and an empty mission list, at construction. Record 99
  // does not exist, so post-processing has nothing to link and must leave the given act in place
  // instead of clearing it.
  StoryMissionsBuildingItemDescription missing("ignored", "text", 1, {}, 0, "button", std::move(acts),
                                               std::move(missions));
  missing._storyMissionData = 99;
  missing.OnPostprocess(db);
  ASSERT_EQ(missing.Acts().size(), 1u);
  EXPECT_EQ(missing.Acts()[0]->ActUid(), "own_act");
  EXPECT_TRUE(missing.Missions().empty());
  EXPECT_TRUE(missing.HeroSlots().empty());

  // Neither a campaign record nor acts of its own: the lists are empty and nothing is thrown.
  StoryMissionsBuildingItemDescription bare;
  bare._storyMissionData = 99;
  bare.OnPostprocess(db);
  EXPECT_TRUE(bare.Acts().empty());
}

TEST(StoryMissionDescriptions, MissionsAndActsRoundTripWithOptionalPreview) {
  auto act = std::make_unique<StoryAct>();
  act->_actUid = "act_2";
  act->_rewards.push_back(std::make_unique<StoryActReward>());
  act->_rewards[0]->RewardId = 2;
  act->_rewards[0]->MinStarsCount = 15;
  act->_rewards[0]->Icon = "chest";
  act->_rewards[0]->DropItems = Drop(51, 5);
  auto actCopy = RoundTrip(std::move(act));
  ASSERT_TRUE(actCopy);
  EXPECT_EQ(actCopy->ActUid(), "act_2");
  ASSERT_EQ(actCopy->Rewards().size(), 1u);
  EXPECT_EQ(actCopy->Rewards()[0]->RewardId, 2);
  EXPECT_EQ(actCopy->Rewards()[0]->MinStarsCount, 15);
  EXPECT_EQ(actCopy->Rewards()[0]->Icon, "chest");

  auto mission = std::make_unique<StoryMission>();
  mission->_missionUid = "m_7";
  mission->_requiredPower = 900;
  mission->_sideMission = true;
  mission->_price = Cost(13, 10);
  mission->_firstCompleteDropItems = std::make_unique<StoryMissions::StoryMissionDropItems>();
  // Just the three-star drop is set, and GetDropItemsByStar(3) has to find it after the round
  // trip.
  mission->_firstCompleteDropItems->DropItems3Star = Drop(1, 1);
  auto noPreview = RoundTrip(std::move(mission));
  ASSERT_TRUE(noPreview);
  EXPECT_FALSE(noPreview->PreviewItemDescriptionId().has_value());
  EXPECT_EQ(noPreview->MissionUid(), "m_7");
  EXPECT_EQ(noPreview->RequiredPower(), 900);
  EXPECT_TRUE(noPreview->SideMission());
  ASSERT_NE(noPreview->FirstCompleteDropItems(), nullptr);
  EXPECT_NE(noPreview->FirstCompleteDropItems()->GetDropItemsByStar(3), nullptr);
  // The second completion's drop was left unset and has to come back as null, not as an empty
  // record.
  EXPECT_EQ(noPreview->SecondCompleteDropItems(), nullptr);

  auto withPreview = std::make_unique<StoryMission>();
  // Zero is a value that was set, not a missing one. The optional has to come back engaged and
  // holding 0, unlike in the mission above, where it was left unset.
  withPreview->_previewItemDescriptionId = 0;
  auto previewCopy = RoundTrip(std::move(withPreview));
  ASSERT_TRUE(previewCopy);
  EXPECT_EQ(previewCopy->PreviewItemDescriptionId(), std::optional<int16_t>(0));
}

TEST(TowerMissionDescriptions, AdditionalRewardIsWrittenBeforeThePrice) {
  TowerMissionDescription mission;
  mission._missionUid = "floor_1";
  mission._requiredPower = 100;
  mission._checkpoint = true;
  // The additional reward and the price both use item 106, so the id cannot tell them apart. Their
  // type ids can: 98 01 for the drop has to come before 96 01 for the price.
  mission.AdditionalRewardDropItems = Drop(106, 3);
  mission._price = Cost(106, 1);
  mission._mainImage = "floor.png";
  // Strings start with their length plus one, so the 7 letters of "floor_1" give 08 and the 9 of
  // "floor.png" give 0A. Power 100 is 0x64 in four bytes, low byte first.
  EXPECT_EQ(Hex(WriteFields(mission)),
            Fields({
                "08 66 00 6C 00 6F 00 6F 00 72 00 5F 00 31 00",  // "floor_1"
                "64 00 00 00",                                    // power 100
                "01",                                             // a checkpoint
                "FF FF", "FF FF", "FF FF",                        // no drop, one-time or daily reward
                // The additional reward (type 408): one item (type 415, no
                // parameters, 106 x 3), no loot tables, no context, no actions.
                "98 01", "02", "9F 01", "01", "6A 00", "03 00 00 00", "01", "00", "01",
                "96 01", "02", "99 01", "6A 00", "01 00 00 00",  // the price: 106 x 1
                "0A 66 00 6C 00 6F 00 6F 00 72 00 2E 00 70 00 6E 00 67 00",  // "floor.png"
            }));
}

TEST(TowerMissionDescriptions, PostProcessCopiesTheTowerAndRevivesFollowThePrices) {
  auto data = std::make_unique<TowerMissionsBuildingDataDescription>();
  data->Id = 105;
  for (int i = 0; i < 3; ++i) {
    data->missions.push_back(std::make_unique<TowerMissionDescription>());
    data->missions.back()->_missionUid = "floor_" + std::to_string(i);
  }
  // Both generation times are in hours: 24 becomes one day, the (1, 0, 0, 0, 0) checked below, and
  // 12 becomes 12:00:00.
  data->generateCurrencyTime = 24;
  data->generateCurrencyCount = 50;
  data->generateDailyRewardTime = 12;
  // The list is in order of revives: entry 0 is the price of the first one. Its length is also the
  // largest number of revives, here 3.
  for (int32_t c : {10, 20, 40}) data->reviveHeroesPrices.push_back(Cost(51, c));
  auto dataCopy = RoundTrip(std::move(data));
  ASSERT_TRUE(dataCopy);
  ItemsDescriptions db;
  db.TowerMissionsBuildingDataDescription.Add(105, dataCopy.get());

  auto tower = std::make_unique<TowerMissionsBuildingItemDescription>();
  // The tower itself carries just the id of its data record. Missions, times and prices are absent
  // until OnPostprocess has looked that id up.
  tower->_towerMissionData = 105;
  auto towerCopy = RoundTrip(std::move(tower));
  ASSERT_TRUE(towerCopy);
  EXPECT_EQ(towerCopy->MaxReviveHeroesCount(), 0) << "no revive before the data is copied";
  EXPECT_FALSE(towerCopy->CanReviveHeroes(0));
  towerCopy->OnPostprocess(db);

  ASSERT_EQ(towerCopy->Missions().size(), 3u);
  EXPECT_EQ(towerCopy->Missions()[2]->MissionUid(), "floor_2") << "index = mission id";
  EXPECT_EQ(towerCopy->GenerateCurrencyTime(), SystemTimeSpan(1, 0, 0, 0, 0));
  EXPECT_EQ(towerCopy->GenerateCurrencyCount(), 50);
  EXPECT_EQ(towerCopy->GenerateDailyRewardTime(), SystemTimeSpan(12, 0, 0));
  EXPECT_EQ(towerCopy->MaxReviveHeroesCount(), 3);
  // The number of revives already made is the index of the next price. With three prices, 1 gives
  // 20 and 2 gives 40; 3 equals the list's size, 7 lies past it and -1 before it, and these three
  // have no price.
  struct Case {
    int32_t made;
    int32_t price;  // -1: no revive possible
  } cases[] = {{0, 10}, {1, 20}, {2, 40}, {3, -1}, {7, -1}, {-1, -1}};
  for (const Case& c : cases) {
    const Price* next = towerCopy->NextReviveHeroesPrice(c.made);
    // The yes-or-no question and the price have to agree: a revive is possible exactly when a next
    // price exists.
    EXPECT_EQ(towerCopy->CanReviveHeroes(c.made), c.price >= 0) << c.made;
    if (c.price < 0) {
      EXPECT_EQ(next, nullptr) << c.made;
    } else {
      ASSERT_NE(next, nullptr) << c.made;
      // The prices were built with item 51, and this helper returns the amount of that item.
      EXPECT_EQ(PriceExtensions::GetHardPrice(next), c.price) << c.made;
    }
  }

  // A tower whose data record is not found stays empty, with no missions and no revives, and
  // post-processing does not throw.
  TowerMissionsBuildingItemDescription missing;
  missing._towerMissionData = 1;
  missing.OnPostprocess(db);
  EXPECT_TRUE(missing.Missions().empty());
  EXPECT_EQ(missing.MaxReviveHeroesCount(), 0);
}

TEST(AggregatorMissionDescriptions, RangesGetTheirKindFromTheirClass) {
  auto board = std::make_unique<AggregatorMissionsLeaderBoardDescription>();
  // No kind is set on either range. The board's list holds them through their common base, so the
  // round trip also has to bring back the right class for each entry.
  auto count = std::make_unique<AggregatorMissionsLeaderBoardDescription::CountRange>();
  count->MaxPlayersCount = 10;
  count->Reward = Drop(51, 100);
  count->RewardMailMessage = std::make_unique<AggregatorMissionsLeaderBoardRewardMailMessageDescription>();
  count->Visual = std::make_unique<AggregatorMissionsLeaderBoardDescription::Range::VisualDescription>();
  count->Visual->StartValue = 1;
  count->Visual->FinishValue = 10;
  auto percent = std::make_unique<AggregatorMissionsLeaderBoardDescription::PercentRange>();
  // 0.25 is exact in binary floating point, and the round trip has to keep the value as it is, so
  // the check below compares without a tolerance.
  percent->MaxPlayersPercent = 0.25f;
  board->Ranges.push_back(std::move(count));
  board->Ranges.push_back(std::move(percent));
  auto copy = RoundTrip(std::move(board));
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->Ranges.size(), 2u);
  using RangeType = AggregatorMissionsLeaderBoardDescription::Range::RangeType;
  EXPECT_EQ(copy->Ranges[0]->Type(), RangeType::Count);
  EXPECT_EQ(copy->Ranges[1]->Type(), RangeType::Percent);
  // A cast to a reference throws std::bad_cast when the class is wrong, which fails the test
  // instead of reading a field the object does not have.
  const auto& c = dynamic_cast<const AggregatorMissionsLeaderBoardDescription::CountRange&>(*copy->Ranges[0]);
  EXPECT_EQ(c.MaxPlayersCount, 10);
  ASSERT_TRUE(c.Visual);
  EXPECT_EQ(c.Visual->FinishValue, 10);
  EXPECT_TRUE(c.RewardMailMessage);
  ASSERT_TRUE(c.Reward);
  EXPECT_EQ(c.Reward->Items[0]->Count, 100);
  EXPECT_EQ(dynamic_cast<const AggregatorMissionsLeaderBoardDescription::PercentRange&>(*copy->Ranges[1]).MaxPlayersPercent,
            0.25f);
}

// Puts at least one entry into each nested list that the test looks at. SeasonLeaderBoard is left
// unset, so the test can tell a null board from the present daily one.
std::unique_ptr<AggregatorMissionsBuildingDataDescription> AggregatorData(int16_t id) {
  auto data = std::make_unique<AggregatorMissionsBuildingDataDescription>();
  data->Id = id;
  for (int g = 0; g < 2; ++g) {
    data->Grades.push_back(std::make_unique<AggregatorMissionsBuildingGradeDescription>());
    // The two grades differ so that a lookup shows which one it found: grade 0 gets the
    // coefficients {1.0, 1.5} and 3 hero slots, grade 1 gets {1.0, 2.5} and 4.
    data->Grades.back()->MissionToPowerCoeffs = {1.0f, 1.5f + float(g)};
    data->Grades.back()->HeroSlots = uint8_t(g + 3);
  }
  data->PointsCoeffs = std::make_unique<AggregatorMissionsPointsCoeffs>();
  data->PointsCoeffs->HpCoeff = 0.5f;
  data->PointsCoeffs->StarCoeffs = {1, 2, 3};
  auto point = std::make_unique<AggregatorMissionsMapPointDescription>();
  auto mission = std::make_unique<AggregatorMissionsMissionDescription>();
  mission->MissionUid = "agg_1";
  mission->Weight = 3;
  mission->MutatorId = 4;
  mission->QuestSlots.push_back(std::make_unique<AggregatorMissionsQuestSlotDescription>());
  // The pool holds quests through a base class, and the concrete class has to survive the round
  // trip: the test asks the quest it reads back for its type and expects Core.
  mission->QuestSlots[0]->QuestsPool.push_back(std::make_unique<CoreMissionQuest>());
  point->MissionPool.push_back(std::move(mission));
  point->FirstCompleteReward = Drop(530, 2);
  data->MapPoints.push_back(std::move(point));
  data->RewardBar = std::make_unique<RewardBarComponentDescription>();
  data->BattlePass = std::make_unique<BattlePassComponentDescription>();
  data->MaxMissionPowers.push_back(std::make_unique<AggregatorMissionsMaxMissionPowerDescription>());
  data->MaxMissionPowers[0]->MaxMissionPower = 5000.5f;
  data->DailyLeaderBoard = std::make_unique<AggregatorMissionsLeaderBoardDescription>();
  data->GenerateMissionsHour = 4;
  data->SeasonChangeDaysNDay = 14;
  data->GenerateMissionsEventNDay = 2;
  data->ResetBattlePassEveryNDay = 28;
  data->MinScore = 10;
  data->aggregatorScoreIcon = "score";
  return data;
}

TEST(AggregatorMissionDescriptions, BuildingGradesAreTheDataRecordsGrades) {
  auto data = RoundTrip(AggregatorData(7));
  ASSERT_TRUE(data);
  EXPECT_EQ(data->Id, 7);
  ASSERT_EQ(data->MapPoints.size(), 1u);
  EXPECT_EQ(data->MapPoints[0]->MissionPool[0]->MissionUid, "agg_1");
  EXPECT_EQ(data->MapPoints[0]->MissionPool[0]->QuestSlots[0]->QuestsPool[0]->Type(), MissionQuest::Types::Core);
  EXPECT_EQ(data->PointsCoeffs->StarCoeffs, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(data->MaxMissionPowers[0]->MaxMissionPower, 5000.5f);
  EXPECT_TRUE(data->DailyLeaderBoard);
  EXPECT_FALSE(data->SeasonLeaderBoard);
  EXPECT_EQ(data->SeasonChangeDaysNDay, 14);
  EXPECT_EQ(data->ResetBattlePassEveryNDay, 28);
  EXPECT_EQ(data->aggregatorScoreIcon, "score");

  ItemsDescriptions db;
  // The database keeps a pointer to the record that data owns. The building's Data and its grades
  // lead to the same record, so data has to outlive both.
  db.AggregatorMissionsBuildingDatas.Add(7, data.get());
  auto building = std::make_unique<AggregatorMissionsBuildingItemDescription>();
  building->Id = 520;
  building->DataId = 7;
  auto copy = RoundTrip(std::move(building));
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->Grades().empty()) << "no grades before the data is resolved";
  copy->OnPostprocess(db);
  EXPECT_EQ(copy->Data, data.get());
  ASSERT_EQ(copy->Grades().size(), 2u);
  // Compared by address: the building hands out the data record's own grades, not copies of them.
  EXPECT_EQ(copy->Grades()[1], data->Grades[1].get());
  // Level 1 finds the second grade, the one with the coefficients {1.0, 2.5}.
  const auto* grade = ItemLevelExtensions::Find<AggregatorMissionsBuildingGradeDescription>(copy->Grades(), 1);
  ASSERT_NE(grade, nullptr);
  EXPECT_EQ(grade->MissionToPowerCoeffs, (std::vector<float>{1.0f, 2.5f}));
  EXPECT_EQ(copy->BuildingGrades()[0]->HeroSlots, 3);

  AggregatorMissionsBuildingItemDescription missing;
  missing.DataId = 8;
  EXPECT_THROW(missing.OnPostprocess(db), DescriptionsLoadException) << "unlike story and tower, a missing record fails";
  EXPECT_EQ(missing.Data, nullptr);
}

TEST(AsyncPvpArenaDescriptions, RewardsAndBotHeroesUseTheirWireOrder) {
  // Two drops with different items stand on either side of the place difference, so a swapped
  // order would show: item 261 is 0x0105, written 05 01, and item 13 is written 0D 00.
  Arena::LeagueDescription::BattleRewardDescription::RewardDescription reward;
  reward.MinPlacesDiff = 5;
  reward.Items = Drop(261, 1);
  reward.AdditionalRewards = Drop(13, 10);
  // The items (a drop of 261 x 1), the place difference 5, the additional
  // rewards (a drop of 13 x 10).
  EXPECT_EQ(Hex(WriteFields(reward)), Fields({"98 01", "02", "9F 01", "01", "05 01", "01 00 00 00", "01", "00", "01",
                                              "05 00 00 00",
                                              "98 01", "02", "9F 01", "01", "0D 00", "0A 00 00 00", "01", "00", "01"}));

  // The equipment is written between the level and the grade, not after the grade as it is set
  // here. The order of these assignments therefore says nothing about the order on the wire.
  Arena::BotDescription::HeroDescription hero;
  hero.mHeroDescId = 41;
  hero.mBotLevel = 30;
  hero.mGrade = 4;
  // An optional value has a mark for its presence before it: 01, then 590, which is 0x024E and is
  // written 4E 02.
  hero.SkinId = 590;
  hero.Equipments.push_back(std::make_unique<Arena::BotDescription::HeroDescription::EquipDescription>());
  // Hero 41, level 30, one piece of equipment (type 519: item 0, level 0,
  // grade 0, no runes), grade 4, skin 590 present.
  EXPECT_EQ(Hex(WriteFields(hero)),
            Fields({"29 00", "1E 00", "02", "07 02", "00 00", "00 00", "00 00", "01", "04 00", "01", "4E 02"}));
}

TEST(AsyncPvpArenaDescriptions, BotEquipmentHasNoParameterIndexesWhateverItsRunesCarry) {
  auto bot = std::make_unique<Arena::BotDescription>();
  bot->BotId = 9;
  bot->StartPoints = 1000;
  auto preset = std::make_unique<Arena::BotDescription::Preset>();
  auto hero = std::make_unique<Arena::BotDescription::HeroDescription>();
  hero->mHeroDescId = 4;
  auto equip = std::make_unique<Arena::BotDescription::HeroDescription::EquipDescription>();
  equip->mItemDescId = 22;
  equip->mBotLevel = 5;
  equip->mGrade = 2;
  auto rune = std::make_unique<Arena::BotDescription::HeroDescription::EquipDescription::Rune>();
  rune->RuneDescId = 611;
  // Parameter indexes are given to the rune and not to the equipment that holds it. The checks
  // below expect them on the rune alone.
  rune->RpgParamIndexes = {0, 3};
  equip->Runes.push_back(std::move(rune));
  hero->Equipments.push_back(std::move(equip));
  preset->Heroes.push_back(std::move(hero));
  bot->Presets.push_back(std::move(preset));

  auto copy = RoundTrip(std::move(bot));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->BotId, 9);
  EXPECT_EQ(copy->StartPoints, 1000);
  // Read through the interface, whose accessors have to return the record's own fields, such as
  // 22, 5 and 2 for the equipment's id, level and grade.
  const IHeroInfo& info = *copy->Presets[0]->Heroes[0];
  EXPECT_EQ(info.HeroDescId(), 4);
  EXPECT_FALSE(copy->Presets[0]->Heroes[0]->SkinId.has_value());
  ASSERT_EQ(info.EquipInfos().size(), 1u);
  const IEquipInfo* equipInfo = info.EquipInfos()[0];
  EXPECT_EQ(equipInfo->ItemDescId(), 22);
  EXPECT_EQ(equipInfo->Level(), 5);
  EXPECT_EQ(equipInfo->Grade(), 2);
  // Null, not an empty list: the equipment does not pass on the indexes {0, 3} of its rune, so a
  // caller has to test the pointer before using it.
  EXPECT_EQ(equipInfo->RpgParamIndexes(), nullptr);
  const auto& runeCopy = *copy->Presets[0]->Heroes[0]->Equipments[0]->Runes[0];
  EXPECT_EQ(runeCopy.RpgParamIndexes, (std::vector<int32_t>{0, 3}));
}

// Builds a data record with one league, whose reshuffle rewards take their places in exactly the
// order given. Passing them unsorted, as {11, 1, 4}, lets a test see whether something has sorted
// them. The strong and weak enemy settings are filled and the middle ones left out, to give the
// tests a null to check.
std::unique_ptr<AsyncPvpArenaBuildingDataDescription> ArenaData(int16_t id, std::initializer_list<int32_t> places) {
  auto data = std::make_unique<AsyncPvpArenaBuildingDataDescription>();
  data->Id = id;
  // In standard cron notation this is midnight on Mondays. The tests here just compare the text.
  data->reArrangeCron = "0 0 * * 1";
  auto league = std::make_unique<Arena::LeagueDescription>();
  league->LeagueId = 1;
  league->Name = "leagues/bronze";
  league->AttemptsCount = 5;
  league->mStrongEnemy = std::make_unique<AsyncPvpArenaStrongEnemySettings>();
  league->mStrongEnemy->Delta = 200;
  league->mWeakEnemy = std::make_unique<AsyncPvpArenaWeakEnemySettings>();
  league->mWeakEnemy->BiggestEloNotAcceptableCount = 3;
  league->BattleRewards = std::make_unique<Arena::LeagueDescription::BattleRewardDescription>();
  for (int32_t place : places) {
    league->ReshuffleRewards.push_back(std::make_unique<Arena::LeagueDescription::ReshuffleRewardDescription>());
    league->ReshuffleRewards.back()->MinPlace = place;
  }
  data->Leagues.push_back(std::move(league));
  data->BotsNames = {"Bot A", "Bot B"};
  data->BotsPool.push_back(std::make_unique<Arena::BotDescription>());
  data->BotsFightImitateIntervalSeconds = 30;
  data->BotsPowerPresetChangeIntervalSeconds = 600;
  data->FakeLeagueMinimumLiveMinutes = 60;
  data->DefaultSelectedHeroes = {1, 4};
  data->MissionUid = "arena";
  data->EnemiesReRollDescription = std::make_unique<ReRollDescription>();
  data->BattlePrice = Cost(261, 1);
  data->ShuffleBattlesFinishSeconds = 120;
  data->ClientRatingRefreshCooldownMinutes = 5;
  data->ResetHour = 2;
  data->TicketBuyDescriptions.push_back(std::make_unique<Arena::TicketBuyDescription>());
  data->TicketBuyDescriptions[0]->MinBuyCount = 1;
  // The range of place differences reaches below zero, so the field has to keep its sign on the
  // wire.
  data->MinPlaceDiffEnemyBot = -3;
  data->MaxPlaceDiffEnemyBot = 3;
  data->GenerateFullTicketsOnReshuffle = true;
  data->BlockBattleEnemyCount = 2;
  data->MaxCountBattleAdditionalRewards = 4;
  data->EloThresholds.push_back(std::make_unique<AsyncPvpArenaBuildingDataDescription::EloThreshold>());
  data->EloThresholds[0]->FromRating = 1200;
  data->EloThresholds[0]->K = 32;
  data->EloDiffCoefficient = 400;
  return data;
}

TEST(AsyncPvpArenaDescriptions, PostProcessCopiesTheDataRecordsSettings) {
  auto data = RoundTrip(ArenaData(1, {3, 1}));
  ASSERT_TRUE(data);
  // These three values are checked on the data record itself, as the test has no check of them on
  // the building.
  EXPECT_EQ(data->EloThresholds[0]->K, 32);
  EXPECT_EQ(data->EloDiffCoefficient, 400);
  EXPECT_EQ(data->BotsPowerPresetChangeIntervalSeconds, 600);
  ItemsDescriptions db;
  db.AsyncPvpArenaBuildingDataDescription.Add(1, data.get());

  auto arena = std::make_unique<Arena>();
  arena->_startStageId = 2;
  arena->_stages.push_back(std::make_unique<AsyncPvpArenaStageDescription>());
  arena->_stages[0]->Id = 2;
  // The arena's own record holds its stages and this id. The settings checked after OnPostprocess
  // come from the data record with that id.
  arena->_asyncPvpArenaData = 1;
  auto copy = RoundTrip(std::move(arena));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->StartStageId(), 2);
  // The stage is found by its id, 2, although it sits at index 0 of the list.
  EXPECT_EQ(IWithStagesExtensions::GetStageDescription<AsyncPvpArenaStageDescription>(*copy, 2), copy->_stages[0].get());
  copy->OnPostprocess(db);

  EXPECT_EQ(copy->ReArrangeCron(), "0 0 * * 1");
  // The building points to the data record's list of leagues and has no list of its own, so the
  // record has to outlive it. The bots' pool and the ticket descriptions below are linked in the
  // same way, while the names, numbers and flags are compared as values.
  ASSERT_EQ(copy->Leagues, &data->Leagues);
  const Arena::LeagueDescription& league = *(*copy->Leagues)[0];
  EXPECT_EQ(league.Name, "leagues/bronze");
  EXPECT_EQ(league.AttemptsCount, 5);
  ASSERT_NE(league.StrongEnemy(), nullptr);
  EXPECT_EQ(league.StrongEnemy()->Delta, 200);
  ASSERT_NE(league.WeakEnemy(), nullptr);
  EXPECT_EQ(league.WeakEnemy()->BiggestEloNotAcceptableCount, 3);
  // The builder set no middle enemy, and the accessor returns null for it, so callers have to test
  // the result.
  EXPECT_EQ(league.MiddleEnemy(), nullptr);
  EXPECT_EQ(copy->BotsNames, (std::vector<std::string>{"Bot A", "Bot B"}));
  EXPECT_EQ(copy->BotsPool, &data->BotsPool);
  EXPECT_EQ(copy->BotsFightImitateIntervalSeconds, 30);
  EXPECT_EQ(copy->FakeLeagueMinimumLiveMinutes, 60);
  EXPECT_EQ(copy->DefaultSelectedHeroes, (std::vector<int16_t>{1, 4}));
  EXPECT_EQ(copy->MissionUid, "arena");
  EXPECT_EQ(copy->EnemiesReRollDescription, data->EnemiesReRollDescription.get());
  EXPECT_EQ(copy->BattlePrice, data->BattlePrice.get());
  EXPECT_EQ(copy->ShuffleBattlesFinishSeconds, 120);
  EXPECT_EQ(copy->ClientRatingRefreshCooldownMinutes, 5);
  EXPECT_EQ(copy->ResetHour, 2);
  EXPECT_EQ(copy->TicketBuyDescriptions, &data->TicketBuyDescriptions);
  EXPECT_EQ(copy->MinPlaceDiffEnemyBot, -3);
  EXPECT_EQ(copy->MaxPlaceDiffEnemyBot, 3);
  EXPECT_TRUE(copy->GenerateFullTicketsOnReshuffle);
  EXPECT_EQ(copy->BlockBattleEnemyCount, 2);
  EXPECT_EQ(copy->MaxCountBattleAdditionalRewards, 4);

  // With no record 5 in the database, post-processing leaves the arena as it was: the list of
  // leagues stays null and the mission uid set by hand is kept.
  Arena missing;
  missing._asyncPvpArenaData = 5;
  missing.MissionUid = "kept";
  missing.OnPostprocess(db);
  EXPECT_EQ(missing.Leagues, nullptr);
  EXPECT_EQ(missing.MissionUid, "kept");
}

// Goes through a real file and Load, unlike the tests above, because the sorting is the database's
// work and not that of the arena's own post-processing call.
TEST(AsyncPvpArenaDescriptions, ArenaReshuffleRewardsAreSortedByTheDatabase) {
  auto c = std::make_unique<ItemsDataContainer>();
  auto arena = std::make_unique<Arena>();
  arena->Id = ItemsConstants::ItemDescriptionId::Building::AsyncPvpArena;
  arena->_asyncPvpArenaData = 1;
  c->Items.push_back(std::move(arena));
  c->AsyncPvpArenaBuildingDataDescriptions.push_back(ArenaData(1, {11, 1, 4}));
  TempFolder folder;
  // BlobFile takes the container over and wraps it as a whole data file, so everything has to be
  // in the container before this line.
  folder.WriteDatabase("ItemsDb", BlobFile(std::move(c)));
  ItemsDescriptions db;
  ASSERT_TRUE(db.Load(folder.Root().string())) << db.LoadError();
  // 148 is the value of the constant used for the arena's id above; with another value the lookup
  // would not find this building.
  const auto* building = dynamic_cast<const Arena*>(db.Buildings.At(148));
  ASSERT_NE(building, nullptr);
  // The test does not call OnPostprocess, so a set list shows that Load has linked the building to
  // its data record.
  ASSERT_NE(building->Leagues, nullptr);
  std::vector<int32_t> places;
  for (const auto& r : (*building->Leagues)[0]->ReshuffleRewards) places.push_back(r->MinPlace);
  // The places went in as 11, 1, 4 and have to come out in ascending order.
  EXPECT_EQ(places, (std::vector<int32_t>{1, 4, 11}));
}

// Every record this layer's three folders register reads back as its own
// class, and writes the same bytes again.
TEST(MetaBuildingEventMissionRecords, EveryRegisteredKindReadsBackAsItsClass) {
  // The first use of the factory registers the records, and this has to happen before they are
  // looked up by id or the registry is used at the end.
  Factory();
  struct Range {
    uint16_t from, to;
  };
  const std::vector<uint16_t> ids = {
      // buildings
      413, 453, 461, 666, 460, 470, 488, 489, 490, 547, 506, 507, 508, 542, 521, 522, 444, 445, 446, 447, 448, 546, 412,
      473, 474, 475, 476, 531, 532, 539, 468, 592, 593, 425, 452, 454, 457, 484, 501, 525, 526, 527, 541, 523, 524, 594,
      // events
      553, 559, 570, 572, 583, 609, 610, 573, 574, 580, 582, 585, 608, 614, 615, 616, 617, 618, 619, 620, 621, 622, 623,
      625, 634, 648, 649, 650, 651, 560, 561, 568, 569, 646, 647, 657, 658, 660, 661, 662, 663,
      // missions
      430, 462, 463, 477, 478, 479, 497, 419, 422, 455, 543, 549, 451, 464, 544, 652, 653, 654, 655, 656, 664, 665, 670,
      682, 683, 684, 686, 510, 511, 512, 513, 514, 517, 518, 519, 534, 538, 545, 599, 600, 601, 602, 603, 644};
  // One count for each of the three groups, so that an id dropped from the table by accident does
  // not silently lose its check.
  EXPECT_EQ(ids.size(), 46u + 41u + 44u);
  for (uint16_t id : ids) {
    std::unique_ptr<Serializer::IDataStruct> made = Factory().CreateDataStruct(int16_t(id));
    ASSERT_TRUE(made) << id;
    // typeid gives the class of the actual object when it is applied to a reference to a
    // polymorphic base, so a base reference is enough for the lookup below.
    const Serializer::IDataStruct& madeRef = *made;
    // The way back from class to id has to close. If two ids made the same class, that class could
    // lead back to just one of them, and the other would fail here.
    EXPECT_EQ(Factory().GetIndexForModel(std::type_index(typeid(madeRef))), int16_t(id)) << id;
    // The object is as the factory made it, with default fields, and is written with its type
    // prefix. That prefix is what lets the read below, which asks for the base type, choose the
    // class.
    const std::vector<uint8_t> bytes = WriteModel(made);
    bool ok = false;
    std::unique_ptr<Serializer::IDataStruct> read = ReadModel<Serializer::IDataStruct>(bytes, &ok);
    // Fatal, as the lines below dereference the result. The first id that cannot be read ends the
    // test, and its number is in the message.
    ASSERT_TRUE(ok && read) << id;
    const Serializer::IDataStruct& readRef = *read;
    EXPECT_EQ(typeid(readRef), typeid(madeRef)) << id;
    // Equal bytes after a second write show that reading lost none of the fields that are written,
    // without comparing them one by one for each class.
    EXPECT_EQ(WriteModel(read), bytes) << id;
  }
  // Registering again is harmless.
  auto& registry = Shared::Battle::Common::ResourceTypeRegistry::Instance();
  // The records are registered by now, so these calls are repeats and still have to report
  // success.
  EXPECT_TRUE(RegisterBuildingRecords(registry));
  EXPECT_TRUE(RegisterEventRecords(registry));
  EXPECT_TRUE(RegisterMissionRecords(registry));
}

}  // namespace
