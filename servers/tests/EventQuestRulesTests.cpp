// The quest events on the offline meta server, over the sample content's
// marsh trials (content/ItemsDb.xml: quest event 703 running quest list
// 801, whose data record 1 holds three quests: one hero level-up, five
// level-ups, three level-ups). The expected quests, targets and rewards
// are read from those records here; the weeks are counted from Monday
// 00:00 UTC by hand.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meta/events/QuestDescriptions.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/GameEventModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/OfferModels.h"
#include "meta/models/QuestModels.h"
#include "servers/game/EventQuestRules.h"
#include "servers/tests/GameRig.h"

// Named apart: the servers' tests compile in batches together.
namespace EventQuestRulesTesting {

namespace Yal = Shared::CommonData::Yal;
namespace Items = Shared::ArvMeta::Items;
namespace Quests = ::Meta::Common::Yal::Quests;
using Quests::QuestState;
using Quests::QuestsListItemClient;
using ServersTesting::GameRig;

constexpr int16_t EVENT = 703;
constexpr int16_t LIST = 801;
constexpr int16_t COINS = 13;
constexpr int16_t WARDEN = 1;
// The rig starts on Saturday 2027-01-02 (day 20820); its week began on
// Monday 2026-12-28, day 20815.
constexpr int64_t MONDAY = 20815LL * 86400;
constexpr int64_t WEEK = 7LL * 86400;

// The rig with the quest rules on its clock.
struct QuestRig : GameRig {
  explicit QuestRig(const Testing::TempFolder& dir) : GameRig(dir) {
    Servers::Game::RegisterEventQuestRules(game.Rules(), [this] { return now; });
    Connect();
  }
  QuestsListItemClient* List() {
    for (auto& entry : State().Items) {
      if (auto* list = dynamic_cast<QuestsListItemClient*>(entry->Item.get()); list != nullptr && list->DescId == LIST) {
        return list;
      }
    }
    return nullptr;
  }
  QuestsListItemClient::QuestClient* Quest(int16_t descId) {
    for (auto& quest : List()->Quests) {
      if (quest.DescId == descId) return &quest;
    }
    return nullptr;
  }
  std::optional<Servers::Meta::RuleReply> LevelUpWarden() {
    Items::HeroItem* hero = First<Items::HeroItem>();
    for (auto& entry : State().Items) {
      if (auto* h = dynamic_cast<Items::HeroItem*>(entry->Item.get()); h != nullptr && h->DescId == WARDEN) hero = h;
    }
    auto* barracks = First<Items::HeroBuildingItem>();
    return Ask("Heroes.StartHeroLevelUp", Items::StartHeroLevelUpRequest(hero->ItemId, barracks->ItemId, 0));
  }
  std::optional<Servers::Meta::RuleReply> Collect(const std::string& guid) {
    return Ask("Quests.CollectQuestRewards", Quests::CollectQuestRewardsRequest(List()->ItemId, guid));
  }
};

const Yal::QuestListItemDataDescription& Records() {
  const Yal::QuestListItemDescription* list = nullptr;
  EXPECT_TRUE(ServersTesting::SampleContent().QuestLists.TryGetValue(LIST, list));
  const Yal::QuestListItemDataDescription* data = nullptr;
  EXPECT_TRUE(ServersTesting::SampleContent().QuestListsData.TryGetValue(list->Data, data));
  return *data;
}

double TargetOf(const QuestsListItemClient::QuestClient& quest) {
  const auto* counter = dynamic_cast<const Yal::DefaultAccumulatorRequirement*>(quest.Accumulators.at(0).Requirement.get());
  return counter != nullptr ? counter->Count : -1.0;
}

TEST(EventQuestRules, AnEnteringPlayerHoldsThisWeeksEventAndItsQuestsAtZero) {
  Testing::TempFolder dir;
  QuestRig rig(dir);
  const auto* event = rig.First<Shared::Meta::Common::QuestGameEventClientItem>();
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->DescId, EVENT);
  EXPECT_TRUE(event->Active);
  EXPECT_EQ(event->StartTime, MONDAY);
  EXPECT_EQ(event->EndTime, std::optional<int32_t>(MONDAY + WEEK));
  QuestsListItemClient* list = rig.List();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->ResetDate, std::optional<int32_t>(MONDAY + WEEK));
  // One quest per record, each counter at zero of the record's target.
  ASSERT_EQ(list->Quests.size(), Records().Quests.size());
  for (const auto& record : Records().Quests) {
    SCOPED_TRACE(record->Id);
    const QuestsListItemClient::QuestClient* quest = rig.Quest(record->Id);
    ASSERT_NE(quest, nullptr);
    EXPECT_EQ(quest->State, QuestState::Active);
    ASSERT_EQ(quest->Accumulators.size(), 1u);
    EXPECT_EQ(quest->Accumulators[0].CurrentValue, 0.0);
    const auto* wanted = dynamic_cast<const Yal::DefaultAccumulatorRequirement*>(record->AccumulatorRequirements.at(0).get());
    ASSERT_NE(wanted, nullptr);
    EXPECT_EQ(TargetOf(*quest), wanted->Count);
  }
  // Entering again keeps the items; a new week gives the quests afresh.
  const auto eventId = event->ItemId;
  const std::string guid = rig.Quest(1)->Guid;
  rig.Connect();
  EXPECT_EQ(rig.First<Shared::Meta::Common::QuestGameEventClientItem>()->ItemId, eventId);
  EXPECT_EQ(rig.Quest(1)->Guid, guid);
  rig.now += WEEK;
  rig.Connect();
  EXPECT_EQ(rig.First<Shared::Meta::Common::QuestGameEventClientItem>()->StartTime, MONDAY + WEEK);
  EXPECT_EQ(rig.List()->ResetDate, std::optional<int32_t>(MONDAY + 2 * WEEK));
  EXPECT_NE(rig.Quest(1)->Guid, guid);
}

TEST(EventQuestRules, WhatThePlayerDoesCountsAndAFinishedQuestsRewardIsCollectedOnce) {
  Testing::TempFolder dir;
  QuestRig rig(dir);
  rig.SetCurrency(COINS, 100000);
  rig.Keep();
  // Quest 1: one level-up; quest 2: five; quest 3: three.
  ASSERT_TRUE(rig.LevelUpWarden()->Failure.empty());
  EXPECT_EQ(rig.Quest(1)->State, QuestState::Completed);
  EXPECT_EQ(rig.Quest(2)->State, QuestState::Active);
  EXPECT_EQ(rig.Quest(2)->Accumulators[0].CurrentValue, 1.0);
  EXPECT_EQ(rig.Quest(3)->Accumulators[0].CurrentValue, 1.0);
  // A refused request counts nothing.
  rig.SetCurrency(COINS, 0);
  rig.Keep();
  EXPECT_FALSE(rig.LevelUpWarden()->Failure.empty());
  EXPECT_EQ(rig.Quest(2)->Accumulators[0].CurrentValue, 1.0);
  rig.SetCurrency(COINS, 100000);
  rig.Keep();
  ASSERT_TRUE(rig.LevelUpWarden()->Failure.empty());
  ASSERT_TRUE(rig.LevelUpWarden()->Failure.empty());
  EXPECT_EQ(rig.Quest(3)->State, QuestState::Completed);
  EXPECT_EQ(rig.Quest(2)->Accumulators[0].CurrentValue, 3.0);
  // A completed quest counts no further.
  EXPECT_EQ(rig.Quest(1)->Accumulators[0].CurrentValue, 1.0);

  // The reward of quest 3 is its record's drop: dust and coins.
  const Yal::DropItems* drop = nullptr;
  for (const auto& record : Records().Quests) {
    if (record->Id == 3) drop = record->DropItems.get();
  }
  ASSERT_NE(drop, nullptr);
  ASSERT_EQ(drop->Items.size(), 2u);
  std::vector<std::pair<int16_t, int64_t>> before;
  for (const auto& item : drop->Items) before.emplace_back(item->ItemDescId, rig.Held(item->ItemDescId));
  const std::string guid = rig.Quest(3)->Guid;
  auto reply = rig.Collect(guid);
  ASSERT_TRUE(reply.has_value());
  ASSERT_TRUE(reply->Failure.empty()) << reply->Failure;
  const auto* response = dynamic_cast<const Quests::CollectQuestRewardsRequest::Response*>(reply->Answer.get());
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(response->Result, Quests::CollectQuestRewardsRequest::Response::ResultCode::Ok);
  ASSERT_NE(response->DropItems, nullptr);
  EXPECT_EQ(response->DropItems->Items.size(), 2u);
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(rig.Held(before[i].first), before[i].second + drop->Items.at(i)->Count) << before[i].first;
  }
  EXPECT_EQ(rig.Quest(3)->State, QuestState::Collected);

  // Once only; an unfinished quest's and an unknown one's are refused.
  const int64_t coins = rig.Held(COINS);
  EXPECT_EQ(rig.Collect(guid)->Failure, "the quest's reward was collected already");
  EXPECT_EQ(rig.Collect(rig.Quest(2)->Guid)->Failure, "the quest is not completed");
  reply = rig.Collect("801-9-0");
  response = dynamic_cast<const Quests::CollectQuestRewardsRequest::Response*>(reply->Answer.get());
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(response->Result, Quests::CollectQuestRewardsRequest::Response::ResultCode::QuestNotFound);
  EXPECT_EQ(rig.Held(COINS), coins);
  // A quest without a price cannot be bought finished.
  EXPECT_EQ(rig.Ask("Quests.ForceCompleteQuest", Quests::ForceCompleteQuestRequest(rig.List()->ItemId, rig.Quest(2)->Guid))
                ->Failure,
            "the quest cannot be completed for a price");
  // What was collected is kept.
  GameRig again(dir);
  EXPECT_EQ(again.Held(COINS), coins);
}

}  // namespace EventQuestRulesTesting
