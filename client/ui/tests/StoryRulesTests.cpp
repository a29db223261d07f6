// The campaign rules over a small campaign of the test's own: completion by
// stars (0 stars is not completed), the current act and the next mission,
// which missions are open, the three strongest heroes against the required
// power, act rewards collected, and the start without a connection.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/app/inventory/StoryMissionsBuildingExtensions.h"
#include "meta/models/HeroModels.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"
#include "client/ui/tests/CampaignContent.h"

namespace {

using ArvMeta::StoryMissionsBuildingExtensions;
using Shared::Battle::Common::DifficultyLevel;
using Testing::App::MetaRig;
using Testing::UiBase::Campaign;

struct Played {
  std::string act;
  std::string mission;
  uint8_t stars;
};

void Play(Campaign& c, const std::vector<Played>& played) {
  for (const auto& p : played) c.Stars(p.act, p.mission, p.stars);
}

}  // namespace

TEST(StoryRules, TopThreePowersWithStrictComparisons) {
  struct Case {
    std::vector<float> powers;
    float sum;
  };
  const Case cases[] = {
      {{}, 0.0f},
      {{50.0f}, 50.0f},
      {{50.0f, 70.0f}, 120.0f},
      // Only the three highest count, wherever they stand.
      {{10.0f, 40.0f, 30.0f, 20.0f}, 90.0f},
      {{40.0f, 30.0f, 20.0f, 10.0f}, 90.0f},
      {{10.0f, 20.0f, 30.0f, 40.0f}, 90.0f},
      // Equal values both count: the second equal one fills the next slot.
      {{30.0f, 30.0f, 5.0f}, 65.0f},
      {{30.0f, 30.0f, 30.0f, 30.0f}, 90.0f},
      // Negative and zero powers never displace the missing ones (0).
      {{-5.0f, 0.0f}, 0.0f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StoryMissionsBuildingExtensions::TopThreePower(c.powers), c.sum) << c.powers.size();
  }
}

TEST(StoryRules, TheNewMissionMarkFollowsTheTutorialAndThePower) {
  MetaRig meta;
  Campaign campaign(meta.Data());
  auto& inventory = meta.Inventory();
  // No heroes: m1 needs 100.
  EXPECT_FALSE(StoryMissionsBuildingExtensions::IsNewMissionReady(campaign.building));
  // Four heroes of 40, 30, 30 and 50 power: the three highest make 120.
  std::vector<std::unique_ptr<Shared::ArvMeta::Items::HeroItem>> heroes;
  const float powers[] = {40.0f, 30.0f, 30.0f, 50.0f};
  for (int32_t i = 0; i < 4; ++i) {
    heroes.push_back(std::make_unique<Shared::ArvMeta::Items::HeroItem>());
    heroes.back()->ItemId = Shared::ArvMeta::Items::ItemID(900 + i);
    inventory.Heroes.Add(heroes.back()->ItemId, heroes.back().get());
    inventory.HeroItemIdToPower.Set(heroes.back()->ItemId, powers[i]);
  }
  EXPECT_TRUE(StoryMissionsBuildingExtensions::IsReadyForMission(*campaign.design, campaign.Info("m1")));
  EXPECT_TRUE(StoryMissionsBuildingExtensions::IsNewMissionReady(campaign.building));
  // m2 needs 200: not enough.
  EXPECT_FALSE(StoryMissionsBuildingExtensions::IsReadyForMission(*campaign.design, campaign.Info("m2")));
  // The tutorial hides the mark whatever the progress.
  meta.Screens().TutorialRunning = true;
  EXPECT_FALSE(StoryMissionsBuildingExtensions::IsNewMissionReady(campaign.building));
  meta.Screens().TutorialRunning = false;
  // m1 won: the next mission is m2, which the heroes cannot reach.
  campaign.Stars("act.1", "m1", 1);
  EXPECT_FALSE(StoryMissionsBuildingExtensions::IsNewMissionReady(campaign.building));
  for (const auto& hero : heroes) {
    inventory.Heroes.Remove(hero->ItemId);
    inventory.HeroItemIdToPower.Remove(hero->ItemId);
  }
}

TEST(StoryRules, CurrentActNextMissionAndOpenMissions) {
  struct Case {
    const char* name;
    std::vector<Played> played;
    Campaign::Locks locks;
    const char* current;  // null: none
    const char* next;     // new mission of act.1
    int32_t completedInAct1;
    bool m2Open;
    bool m4Open;
  };
  const Case cases[] = {
      {"nothing played", {}, {}, "act.1", "m1", 0, false, true},
      {"m1 won", {{"act.1", "m1", 2}}, {}, "act.1", "m2", 1, true, true},
      // A lost battle: still the new mission, opens nothing.
      {"m1 lost", {{"act.1", "m1", 0}}, {}, "act.1", "m1", 0, false, true},
      // m3 lost: act 1 is not completed.
      {"act 1 nearly", {{"act.1", "m1", 1}, {"act.1", "m2", 3}, {"act.1", "m3", 0}}, {}, "act.1", "m3", 2, true, true},
      {"act 1 done", {{"act.1", "m1", 1}, {"act.1", "m2", 3}, {"act.1", "m3", 1}}, {}, "act.2", nullptr, 3, true, true},
      // Completion is by the last mission alone.
      {"last only", {{"act.1", "m3", 1}}, {}, "act.2", "m1", 1, false, true},
      // The next act locked: none, even though it would be next.
      {"act 2 locked", {{"act.1", "m3", 1}}, {true, false}, nullptr, "m1", 1, false, true},
      // The next act's first mission locked by its requirements: none.
      {"m4 locked", {{"act.1", "m3", 1}}, {false, true}, nullptr, "m1", 1, false, true},
      {"all done", {{"act.1", "m3", 1}, {"act.2", "m5", 2}}, {}, nullptr, "m1", 1, false, true},
  };
  for (const auto& c : cases) {
    MetaRig meta;
    Campaign campaign(meta.Data(), c.locks);
    Play(campaign, c.played);
    const auto* current = StoryMissionsBuildingExtensions::GetCurrentChapterInfo(campaign.building, DifficultyLevel::Easy);
    if (c.current == nullptr) {
      EXPECT_EQ(current, nullptr) << c.name;
    } else {
      ASSERT_NE(current, nullptr) << c.name;
      EXPECT_EQ(current->Uid, c.current) << c.name;
    }
    const auto* act1 = StoryMissionsBuildingExtensions::SearchChapterInfo("act.1");
    ASSERT_NE(act1, nullptr);
    const auto* next = StoryMissionsBuildingExtensions::GetNewMissionInfo(campaign.building, *act1);
    if (c.next == nullptr) {
      EXPECT_EQ(next, nullptr) << c.name;
    } else {
      ASSERT_NE(next, nullptr) << c.name;
      EXPECT_EQ(next->Uid, c.next) << c.name;
    }
    EXPECT_EQ(StoryMissionsBuildingExtensions::GetCompletedMissions(campaign.building, *act1), c.completedInAct1) << c.name;
    // The first mission of a chapter is always open.
    EXPECT_TRUE(StoryMissionsBuildingExtensions::IsMissionEnabled(campaign.building, "m1")) << c.name;
    EXPECT_EQ(StoryMissionsBuildingExtensions::IsMissionEnabled(campaign.building, "m2"), c.m2Open) << c.name;
    EXPECT_EQ(StoryMissionsBuildingExtensions::IsMissionEnabled(campaign.building, "m4"), c.m4Open) << c.name;
  }
}

TEST(StoryRules, DifficultiesAndPartners) {
  MetaRig meta;
  Campaign campaign(meta.Data());
  using E = StoryMissionsBuildingExtensions;
  EXPECT_EQ(E::GetDifficultyLevelByAct("act.2"), DifficultyLevel::Easy);
  EXPECT_EQ(E::GetDifficultyLevelByAct("act.h1"), DifficultyLevel::Hard);
  EXPECT_EQ(E::GetDifficultyLevelByAct("nowhere"), DifficultyLevel::Undefined);
  ASSERT_NE(E::SearchOppositeDifficultyChapter("act.1"), nullptr);
  EXPECT_EQ(E::SearchOppositeDifficultyChapter("act.1")->Uid, "act.h1");
  ASSERT_NE(E::SearchOppositeDifficultyChapter("act.h1"), nullptr);
  EXPECT_EQ(E::SearchOppositeDifficultyChapter("act.h1")->Uid, "act.1");
  // act.2 has no hard partner at its place.
  EXPECT_EQ(E::SearchOppositeDifficultyChapter("act.2"), nullptr);
  ASSERT_NE(E::GetStoryMissionDescription(*campaign.design, "m3"), nullptr);
  ASSERT_NE(E::GetActDescription(*E::GetStoryMissionDescription(*campaign.design, "m4")), nullptr);
  EXPECT_EQ(E::GetActDescription(*E::GetStoryMissionDescription(*campaign.design, "m4"))->ActUid(), "act.2");
}

TEST(StoryRules, ActRewardsCollected) {
  Shared::CommonData::Yal::StoryActReward reward;
  reward.RewardId = 2;
  Shared::ArvMeta::StoryMissions::StoryAct act;
  EXPECT_FALSE(StoryMissionsBuildingExtensions::IsCollected(nullptr, reward));
  EXPECT_FALSE(StoryMissionsBuildingExtensions::IsCollected(&act, reward));
  act.CollectedRewardsIds = {1, 3};
  EXPECT_FALSE(StoryMissionsBuildingExtensions::IsCollected(&act, reward));
  act.CollectedRewardsIds = {1, 2};
  EXPECT_TRUE(StoryMissionsBuildingExtensions::IsCollected(&act, reward));
}

// Without a connection and without the offline switch nothing is sent, the
// spinner does not stay open and the connection alert shows; an unknown
// mission says so once and opens nothing.
TEST(StoryRules, StartWithoutConnectionClosesTheSpinner) {
  MetaRig meta;
  Campaign campaign(meta.Data());
  int32_t battles = 0;
  meta.Data().TryStartMissionPvE = [&](auto&&...) { ++battles; };
  EXPECT_FALSE(StoryMissionsBuildingExtensions::TryStart(campaign.building, "m1", {}));
  EXPECT_EQ(battles, 0);
  EXPECT_EQ(meta.Data().LobbyStartActionsCount(), 0u);
  EXPECT_EQ(meta.Screens().OpenSpinners, 0);
  ASSERT_FALSE(meta.Screens().Lines.empty());
  EXPECT_EQ(meta.Screens().Lines.back(),
            "alert <errors/server_connection_failed_title> | <errors/server_connection_failed_text> | <button/ok>");
  Testing::LogCapture log;
  EXPECT_FALSE(StoryMissionsBuildingExtensions::TryStart(campaign.building, "m404", {}));
  EXPECT_EQ(log.Texts().size(), 1u);
  meta.Data().TryStartMissionPvE = nullptr;
}
