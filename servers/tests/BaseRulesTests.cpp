// The player base on the offline meta server, over the sample content
// (content/ItemsDb.xml): the dust mine (building 103) starts at grade 1 of
// three; grade 1 produces 10 dust a pack every 600 s up to 5000, grade 2
// costs 150 gold and 60 s and produces 20 a pack every 60 s (40 with heroes
// of 2 grades or more in its one slot) up to 8000. A new player holds 234
// gold.

#include <gtest/gtest.h>

#include <string>

#include "meta/models/BuildingModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/MineModels.h"
#include "servers/tests/GameRig.h"

// A namespace of its own: the servers' sources build as one unit.
namespace BaseRulesTesting {

using ServersTesting::GameRig;
using ServersTesting::RIG_START;
namespace Items = Shared::ArvMeta::Items;
namespace Mine = Shared::ArvMeta::Mine;
using Mine::MineBuildingClient;
using Items::ItemID;

constexpr int16_t GOLD = 13;
constexpr int16_t DUST = 57;
constexpr int64_t STARTING_GOLD = 234;
constexpr int32_t GRADE_2_PRICE = 150;
constexpr int64_t GRADE_2_SECONDS = 60;
constexpr const char* START = "Buildings.StartBuildingGradeUp";
constexpr const char* COMPLETE = "Buildings.CompleteBuildingGradeUp";
constexpr const char* COLLECT = "CollectMinedResources";

ItemID MineId(GameRig& rig) { return rig.First<MineBuildingClient>()->ItemId; }

int32_t Collect(GameRig& rig) {
  const auto* drop = rig.AskFor<Shared::ArvMeta::ItemsDropData>(COLLECT, Mine::CollectMinedResourcesRequest(MineId(rig)));
  if (drop == nullptr) return -1;
  int32_t sum = 0;
  for (const auto& item : drop->Items) sum += item.Count;
  return sum;
}

// The mine at grade 2 at the rig's time: started, waited out, collected.
void UpgradeMine(GameRig& rig) {
  const auto* started = rig.AskFor<Items::StartBuildingGradeUpRequest::Response>(START, Items::StartBuildingGradeUpRequest(MineId(rig)));
  ASSERT_NE(started, nullptr);
  rig.now += GRADE_2_SECONDS;
  ASSERT_NE(rig.AskFor<Shared::ArvMeta::ItemsDropData>(COMPLETE, Items::CompleteBuildingGradeUpRequest(MineId(rig))),
            nullptr);
}

TEST(BaseRules, AGradeUpTakesItsPriceAndItsTime) {
  Testing::TempFolder dir;
  GameRig rig(dir);
  ASSERT_EQ(rig.Held(GOLD), STARTING_GOLD);
  ASSERT_EQ(rig.First<MineBuildingClient>()->Grade(), 1);
  const auto* started = rig.AskFor<Items::StartBuildingGradeUpRequest::Response>(START, Items::StartBuildingGradeUpRequest(MineId(rig)));
  ASSERT_NE(started, nullptr);
  EXPECT_EQ(started->Result, Items::StartBuildingGradeUpRequest::ResultCode::Ok);
  EXPECT_EQ(rig.Held(GOLD), STARTING_GOLD - GRADE_2_PRICE);
  MineBuildingClient* mine = rig.First<MineBuildingClient>();
  EXPECT_TRUE(mine->IsGradingUp());
  EXPECT_EQ(mine->UpgradeEndTime(), RIG_START + GRADE_2_SECONDS);
  // Not before its time, nor twice.
  EXPECT_NE(rig.Refusal(COMPLETE, Items::CompleteBuildingGradeUpRequest(MineId(rig))).find("ends in 60 s"), std::string::npos);
  EXPECT_NE(rig.Refusal(START, Items::StartBuildingGradeUpRequest(MineId(rig))).find("already grading up"), std::string::npos);
  EXPECT_EQ(rig.Held(GOLD), STARTING_GOLD - GRADE_2_PRICE);
  // Its time over, the next connection finds it waiting for its collection.
  rig.now += GRADE_2_SECONDS;
  rig.Connect();
  mine = rig.First<MineBuildingClient>();
  EXPECT_FALSE(mine->IsGradingUp());
  EXPECT_TRUE(mine->IsWaitingGradeUpCollect());
  ASSERT_NE(rig.AskFor<Shared::ArvMeta::ItemsDropData>(COMPLETE, Items::CompleteBuildingGradeUpRequest(MineId(rig))), nullptr);
  mine = rig.First<MineBuildingClient>();
  EXPECT_EQ(mine->Grade(), 2);
  EXPECT_FALSE(mine->IsOnUpgrade());
  EXPECT_FALSE(mine->UpgradeEndTimeValue().has_value());
  EXPECT_EQ(mine->Slots.size(), 1u);
  EXPECT_NE(rig.Refusal(START, Items::StartBuildingGradeUpRequest(MineId(rig))).find("highest grade"), std::string::npos);
  EXPECT_NE(rig.Refusal(COMPLETE, Items::CompleteBuildingGradeUpRequest(MineId(rig))).find("not grading up"), std::string::npos);
}

TEST(BaseRules, AGradeUpThePlayerCannotPayIsRefusedAndTakesNothing) {
  Testing::TempFolder dir;
  GameRig rig(dir);
  for (const auto& entry : rig.State().Items) {
    if (auto* currency = dynamic_cast<Items::CurrencyItem*>(entry->Item.get()); currency != nullptr && currency->DescId == GOLD) {
      currency->SetCount(GRADE_2_PRICE - 1);
    }
  }
  const std::string refusal = rig.Refusal(START, Items::StartBuildingGradeUpRequest(MineId(rig)));
  EXPECT_NE(refusal.find("not enough of item 13 ('item/soft_name'): 150 asked, 149 held"), std::string::npos) << refusal;
  EXPECT_EQ(rig.Held(GOLD), GRADE_2_PRICE - 1);
  EXPECT_FALSE(rig.First<MineBuildingClient>()->IsOnUpgrade());
  EXPECT_NE(rig.Refusal(START, Items::StartBuildingGradeUpRequest(ItemID::DeserializeFrom(99999))).find("no building 99999"),
            std::string::npos);
}

TEST(BaseRules, AGradeUpUnderFiveMinutesFinishesAtOnceForFree) {
  Testing::TempFolder dir;
  GameRig rig(dir);
  ASSERT_NE(rig.AskFor<Items::StartBuildingGradeUpRequest::Response>(START, Items::StartBuildingGradeUpRequest(MineId(rig))),
            nullptr);
  const int64_t hard = rig.Held(51);
  using Force = Items::ForceCompleteBuildingGradeUpRequest;
  // 60 s left: under the 300 s that are skipped free.
  const auto* forced = rig.AskFor<Force::Response>("Buildings.ForceCompleteBuildingGradeUp", Force(MineId(rig), {}));
  ASSERT_NE(forced, nullptr);
  EXPECT_EQ(forced->Result, Force::ResultCode::Ok);
  EXPECT_EQ(rig.First<MineBuildingClient>()->Grade(), 2);
  EXPECT_EQ(rig.Held(51), hard);
  const auto* again = rig.AskFor<Force::Response>("Buildings.ForceCompleteBuildingGradeUp", Force(MineId(rig), {}));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Result, Force::ResultCode::AlreadyExecuted);
}

TEST(BaseRules, TheMineGivesWhatItProducedOverTheServersTime) {
  Testing::TempFolder dir;
  GameRig rig(dir);
  const int64_t dust = rig.Held(DUST);
  // Grade 1 since the first connection: three whole packs of 10 after
  // 1900 s, the fourth under way keeps its time.
  EXPECT_EQ(rig.First<MineBuildingClient>()->NextPackGenerateTime, std::optional<int32_t>(int32_t(RIG_START + 600)));
  rig.now = RIG_START + 3 * 600 + 100;
  EXPECT_EQ(Collect(rig), 30);
  EXPECT_EQ(rig.Held(DUST), dust + 30);
  EXPECT_EQ(Collect(rig), 0);
  rig.now = RIG_START + 4 * 600;
  EXPECT_EQ(Collect(rig), 10);
  // Never more than the limit: 5000, however long it is left.
  rig.now += 1000 * 600;
  EXPECT_EQ(Collect(rig), 5000);
  EXPECT_EQ(rig.Held(DUST), dust + 5040);
  // A state kept and read again counts on from the same time.
  rig.now += 600;
  GameRig again(dir, rig.now);
  EXPECT_EQ(Collect(again), 10);
}

TEST(BaseRules, AHeroInTheMinesSlotRaisesItsPacks) {
  Testing::TempFolder dir;
  GameRig rig(dir);
  UpgradeMine(rig);
  const int64_t upgraded = rig.now;
  // The hero of the most grades.
  Items::HeroItem* hero = nullptr;
  for (const auto& entry : rig.State().Items) {
    auto* h = dynamic_cast<Items::HeroItem*>(entry->Item.get());
    if (h != nullptr && (hero == nullptr || h->Grade() > hero->Grade())) hero = h;
  }
  ASSERT_NE(hero, nullptr);
  const ItemID heroId = hero->ItemId;
  const int32_t pack = hero->Grade() >= 2 ? 40 : 20;
  // Grade 2's one pack of 20 in the first minute, banked when the hero goes in.
  rig.now = upgraded + 90;
  ASSERT_NE(rig.AskFor<Shared::ArvMeta::EmptyResponse>("StartMining", Mine::StartMiningRequest(MineId(rig), heroId, 0)),
            nullptr);
  EXPECT_NE(dynamic_cast<Items::HeroItem*>(rig.State().Find(heroId))->State & Items::HeroItemState::Mining, 0);
  EXPECT_NE(rig.Refusal("StartMining", Mine::StartMiningRequest(MineId(rig), heroId, 0)).find("is taken"), std::string::npos);
  EXPECT_NE(rig.Refusal("StartMining", Mine::StartMiningRequest(MineId(rig), heroId, 3)).find("no slot 3"), std::string::npos);
  rig.now += 2 * 60;
  EXPECT_EQ(Collect(rig), 20 + 2 * pack);
  ASSERT_NE(rig.AskFor<Shared::ArvMeta::EmptyResponse>("StopMining", Mine::StopMiningRequest(MineId(rig), heroId)), nullptr);
  EXPECT_EQ(dynamic_cast<Items::HeroItem*>(rig.State().Find(heroId))->State & Items::HeroItemState::Mining, 0);
  EXPECT_NE(rig.Refusal("StopMining", Mine::StopMiningRequest(MineId(rig), heroId)).find("is not in"), std::string::npos);
}

}  // namespace BaseRulesTesting
