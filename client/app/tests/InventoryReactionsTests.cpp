// The inventory's reactions to the server's notifications and game-event
// lists, pushed by the meta-server double over loopback, over the kinds
// database (MetaKinds.h) whose quest event 35 has the completion texts
// "ev.title" and "ev.text". The currency 61 (description 6) is owned, so
// rewards naming it are visible; rewards naming 999 are not.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/FeatureSubServices.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/network/MetaYalProtocol.h"
#include "meta/events/GameEventDescriptions.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/GameEventModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/OfferModels.h"
#include "meta/models/QuestModels.h"
#include "meta/models/AggregatorModels.h"
#include "platform/prefs/Preferences.h"
#include "testing/app/InventoryPut.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/app/StatisticRecorder.h"
#include "testing/meta/MetaKinds.h"

namespace {

using namespace ArvMeta::Inventory;
using Testing::App::MetaRig;
using Testing::App::Put;
using Lines = std::vector<std::string>;
using State = Client::CoreLoop::CoreLoopState;
namespace Common = Shared::Meta::Common;
namespace Yal = Shared::CommonData::Yal;

// Checks how the inventory reacts to what the server sends, with both ends of the session driven
// by the test. A test pushes messages through the fixture's Push, which pumps the client until a
// trailing marker has arrived, and then compares the lines the rig's screens recorded with the
// expected ones. Where the client has to answer, the test runs a recorded callback and reads the
// server double's request log. The recorded lines are shared by all steps of a test, so they are
// cleared between steps that are compared separately. The completion texts are set on record 135
// of the kinds container.
std::unique_ptr<Yal::ItemsDataContainer> ReactionsContainer() {
  auto c = MetaTesting::KindsContainer();
  for (auto& data : c->GameEventDescriptionDatas) {
    if (data->Id != 135) continue;
    data->Visual = std::make_unique<Yal::GameEventDescription::VisualDescription>();
    data->Visual->CompletePopupTitle = "ev.title";
    data->Visual->CompletePopupText = "ev.text";
  }
  return c;
}

// Makes one entry per pair, in the order given and without merging equal ids. Drop({{61, 3}})
// therefore holds a single entry, which the screens record as "61:3".
std::unique_ptr<ItemsDropData> Drop(std::vector<std::pair<int32_t, int32_t>> items) {
  auto drop = std::make_unique<ItemsDropData>();
  for (auto [id, count] : items) drop->Items.emplace_back(ItemID(id), count);
  return drop;
}

class InventoryReactions : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT ends SetUp at once, and gtest then skips the test body but still runs
    // TearDown.
    ASSERT_TRUE(rig.UseDatabase(ReactionsContainer()));
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(rig.Connect(server));
    // The currency goes in before the handlers are added and the lines are cleared, so nothing it
    // raises is counted in a test.
    Put(rig, std::make_unique<CurrencyItem>(ItemID(61), int16_t(6), 10, int16_t(50)));
    Inv().NotificationService().StoreItemAutoPurchase.Add([this](const ItemsDropData*) { ++markers; });
    Inv().OfferWallRewardWasUpdated.Add([this] { ++updates; });
    Screens().clear();
  }
  // Runs while rig and server still exist, because gtest calls TearDown before it destroys the
  // fixture and its members.
  void TearDown() override { Client::Network::MetaProtocol::Shutdown(); }

  ArvMeta::PlayerInventory& Inv() { return rig.Inventory(); }
  Lines& Screens() { return rig.Screens().Lines; }
  // Sends from the server end, then a marker the inventory ignores, and
  // pumps until the marker is in: the pushes arrive in order.
  void Push(const std::function<void(MetaYalProtocol&)>& send) {
    // Taken before sending, because one test pushes many times and the marker count keeps growing.
    // Waiting for a fixed number would end a later pump too early.
    const size_t before = markers;
    // ASSERT needs a function that returns void, and on failure it leaves Push only, so the
    // calling test goes on to its next line.
    ASSERT_TRUE(server.WithSession(0, [&](MetaYalProtocol& p) {
      send(p);
      p.Notifications.StoreItemAutoPurchase.Send(marker);
    }));
    ASSERT_TRUE(rig.PumpUntil([&] { return markers > before; }));
  }
  void PushOfferWall(std::vector<std::pair<int32_t, int32_t>> items) {
    Push([&](MetaYalProtocol& p) {
      Common::OfferWallRewardsNotification n;
      n.DropItems = Drop(items);
      p.Notifications.OfferWallRewards.Send(n);
    });
  }
  // Counts over the whole request log, which is not cleared here. A caller that expects one more
  // request has to compare with the count it took earlier.
  size_t Sent(const std::string& declaration) {
    size_t n = 0;
    for (const auto& [name, bytes] : server.Requests()) n += name == declaration ? 1 : 0;
    return n;
  }
  // Keeps overwriting the result, so the newest matching request wins. The bytes are empty when no
  // request of that name was sent.
  std::vector<uint8_t> LastSent(const std::string& declaration) {
    std::vector<uint8_t> last;
    for (const auto& [name, bytes] : server.Requests()) {
      if (name == declaration) last = bytes;
    }
    return last;
  }

  // Declared before the server, so it is destroyed after it.
  MetaRig rig;
  Testing::App::MetaServerDouble server;
  // An empty drop; its arrival matters, not its content.
  ItemsDropData marker;
  size_t markers = 0;
  size_t updates = 0;
  // Raised only by the handler that the completed events test adds, and compared there after each
  // pushed list.
  int32_t lists = 0;
};

TEST_F(InventoryReactions, OfferWallRewardsShowOneAtATimeAndInvisibleOnesAreNeverQueued) {
  // A drop with nothing visible is dropped on arrival: it neither enters the queue nor raises the
  // update event.
  PushOfferWall({{999, 5}});
  EXPECT_EQ(Inv().OfferWallRewardsWaiting(), 0u);
  EXPECT_EQ(updates, 0u);
  PushOfferWall({{61, 1}});
  PushOfferWall({{61, 2}});
  EXPECT_EQ(Inv().OfferWallRewardsWaiting(), 2u);
  EXPECT_EQ(updates, 2u);
  // During a tutorial nothing shows and the queue stays.
  rig.Screens().TutorialRunning = true;
  Inv().TryShowOfferWallReward();
  EXPECT_TRUE(Screens().empty());
  EXPECT_EQ(Inv().OfferWallRewardsWaiting(), 2u);
  EXPECT_FALSE(Inv().IsOfferWallRewardShowing());
  rig.Screens().TutorialRunning = false;
  // The warning, then a reward that closes it.
  Inv().ShowOfferWallWarning();
  // The order of the three lines is part of the check: the rewards window opens first and the
  // warning closes after it.
  Inv().TryShowOfferWallReward();
  EXPECT_EQ(Screens(), (Lines{"alert-window <window/offerwall_reward_warning_title> | "
                              "<window/offerwall_reward_warning_text> | <button/ok>",
                              "rewards-window 61:1", "alert-close 1"}));
  // While one shows, neither a second call nor the warning does anything.
  Screens().clear();
  Inv().TryShowOfferWallReward();
  Inv().ShowOfferWallWarning();
  EXPECT_TRUE(Screens().empty());
  // The first window finishes: the second follows, then the queue is empty.
  auto finish = rig.Screens().LastCallback;
  finish();
  EXPECT_EQ(Screens(), Lines{"rewards-window 61:2"});
  rig.Screens().LastCallback();
  EXPECT_FALSE(Inv().IsOfferWallRewardShowing());
  EXPECT_EQ(Inv().OfferWallRewardsWaiting(), 0u);
}

TEST_F(InventoryReactions, AnAccountLevelUpOutsideTheLobbyWaitsForItAndOthersOnlyCount) {
  Testing::App::StatisticRecorder statistics;
  auto account = std::make_unique<AccountClientItem>();
  account->ItemId = ItemID(13);
  account->DescId = 13;
  Put(rig, std::move(account));
  Screens().clear();
  rig.Data().CurrentState = State::Battle;
  // The expected number is the running total of the recorder, not the increase of one push, so the
  // three calls pass 1, 2 and 3.
  auto push = [&](int32_t itemId, int32_t expectLevelUps) {
    Push([itemId](MetaYalProtocol& p) {
      Shared::ArvMeta::Items::AutoLevelUpNotification n;
      n.ItemId = ItemID(itemId);
      n.DropItems = Drop({{61, 3}});
      p.Notifications.AutoLevelUp.Send(n);
    });
    EXPECT_EQ(statistics.LevelUps, expectLevelUps);
  };
  // Item 61 is the currency, not the account: the level-up is counted in the statistics, but no
  // lobby action is queued.
  push(61, 1);
  EXPECT_EQ(rig.Data().LobbyStartActionsCount(), 0u);
  push(13, 2);
  EXPECT_TRUE(Screens().empty());
  ASSERT_EQ(rig.Data().LobbyStartActionsCount(), 1u);
  // The queued action shows the window when it is run, although CurrentState is still Battle here.
  // The waiting is decided when the notification arrives.
  rig.Data().ProcessLobbyStartActions();
  EXPECT_EQ(Screens(), Lines{"account-level-up 61:3"});
  // In the lobby it shows at once.
  Screens().clear();
  rig.Data().CurrentState = State::ArvLobby;
  push(13, 3);
  EXPECT_EQ(Screens(), Lines{"account-level-up 61:3"});
}

TEST_F(InventoryReactions, TheFoundersPackNameIsAskedUntilOneIsGivenAndThenSent) {
  auto account = std::make_unique<AccountClientItem>();
  account->ItemId = ItemID(13);
  account->DescId = 13;
  // This name comes back as the proposed text in the dialog line below.
  account->Name = "Ann";
  Put(rig, std::move(account));
  Screens().clear();
  Push([](MetaYalProtocol& p) {
    Shared::ArvMeta::EmptyRequest ask;
    p.Notifications.FoundersPackNameRequired.Send(ask);
  });
  const std::string dialog =
      "input <window/founder_pack_player_name_header> | <window/founder_pack_player_name_text> | <button/ok> | Ann | 250";
  EXPECT_EQ(Screens(), Lines{dialog});
  // This submit sends nothing and opens the same dialog again. LastInput then belongs to the
  // second dialog, which is the one that takes "Bob".
  rig.Screens().LastInput->OnSubmit("");
  EXPECT_EQ(Screens(), (Lines{dialog, dialog}));
  rig.Screens().LastInput->OnSubmit("Bob");
  ASSERT_TRUE(rig.PumpUntil([&] { return Sent("FoundersPackSetName") == 1; }));
  Common::Offers::FoundersPackSetNameRequest expected("Bob");
  // The expected request is written by the server double in the form of its log, so the comparison
  // covers the whole content byte by byte.
  EXPECT_EQ(LastSent("FoundersPackSetName"), server.WriteAsRequests(expected));
}

TEST_F(InventoryReactions, TheAggregatorsChestsAndSeasonAreAnnouncedOnceAndShownOnce) {
  auto items = MetaTesting::OneOfEachKind(300);
  for (auto& item : items) {
    if (item->ItemDescType() == Shared::CommonData::ItemType::AggregatorMissionsBuildingId) Put(rig, std::move(item));
  }
  ASSERT_NE(Inv().AggregatorMissionsBuildingItem, nullptr);
  int32_t changes = 0;
  // The building is changed in place, so the event carries the same pointer as before and after.
  // Other item updates do not match this test and are not counted.
  Inv().ItemWasUpdated.Add([&](const Item* before, const Item* after) {
    if (before == after && after == Inv().AggregatorMissionsBuildingItem) ++changes;
  });
  // The second number is the running total of announcements, which the season steps below continue
  // from 1.
  auto chests = [&](int32_t count, int32_t expect) {
    Push([count](MetaYalProtocol& p) { p.Notifications.AggregatorMissionsChestsCollected.Send(*Drop({{61, count}})); });
    EXPECT_EQ(changes, expect);
  };
  chests(4, 1);
  chests(4, 1);  // the same drop again announces nothing
  Inv().ShowChestsCollectedIfNeeded();
  EXPECT_EQ(Screens(), Lines{"rewards-button <aggregator/chests_missed_header> | <aggregator/chests_missed_desc> | 61:4"});
  Screens().clear();
  // Showing the window uses up the collected chests, so a second call has nothing left to show.
  Inv().ShowChestsCollectedIfNeeded();
  EXPECT_TRUE(Screens().empty());

  auto season = [&](int32_t number, int32_t expect) {
    Push([number](MetaYalProtocol& p) {
      Common::AggregatorMissionsSeasonEndNotification n;
      n.SeasonNumber = number;
      p.Notifications.AggregatorMissionsSeasonEnd.Send(n);
    });
    EXPECT_EQ(changes, expect);
  };
  season(7, 2);
  season(7, 2);
  // Season 7 was announced but never shown. Season 8 replaces it, so the two calls below give one
  // window, for 8.
  season(8, 3);
  Inv().ShowAggregatorNewSeasonIfNeed();
  Inv().ShowAggregatorNewSeasonIfNeed();
  EXPECT_EQ(Screens(), Lines{"new-season 8"});
}

TEST_F(InventoryReactions, CompletedEventsArePresentedSmallestIdFirstEachAfterItsRewardCame) {
  // Sends a complete list, not a difference, and checks that it raised the update event exactly
  // once.
  auto push = [&](std::vector<int32_t> ids) {
    const int32_t before = lists;
    Push([ids](MetaYalProtocol& p) {
      Common::CompletedGameEvents list;
      for (int32_t id : ids) {
        list.GameEvents.push_back(std::make_unique<Common::CompletedGameEvent>());
        list.GameEvents.back()->Id = Shared::ID<Common::CompletedGameEvent>(id);
        list.GameEvents.back()->DescId = 35;
      }
      p.GameEvents.CompletedGameEventsUpdate.Send(list);
    });
    EXPECT_EQ(lists, before + 1);
  };
  Inv().CompletedGameEventsWasUpdated.Add([&] { ++lists; });
  // Sent out of order on purpose of the check: the loop below expects the ids 1, 2, 3 in the
  // collect requests.
  push({3, 1, 2});
  ASSERT_NE(Inv().CompletedGameEvents, nullptr);
  ASSERT_EQ(Inv().CompletedGameEvents->GameEvents.size(), 3u);
  const std::string popup = "dialog 15 <ev.title> | <ev.text> | <button/ok> | ";
  Inv().TryToShowCompleteEvent();
  Inv().TryToShowCompleteEvent();  // one at a time
  EXPECT_EQ(Screens(), Lines{popup});
  for (int32_t expected : {1, 2, 3}) {
    Screens().clear();
    const size_t sent = Sent("GameEvents.CollectGameEvent");
    // The answer is held back so that the shortened list can reach the client first. Without the
    // hold the reward could arrive while the collected event is still listed.
    server.ScriptHeld("GameEvents.CollectGameEvent");
    rig.Screens().LastDialog->OnConfirm();
    ASSERT_TRUE(rig.PumpUntil([&] { return Sent("GameEvents.CollectGameEvent") == sent + 1; }));
    Common::CollectGameEventRequest request{Shared::ID<Common::CompletedGameEvent>(expected)};
    EXPECT_EQ(LastSent("GameEvents.CollectGameEvent"), server.WriteAsRequests(request));
    // The server takes the collected event off its list before it answers.
    std::vector<int32_t> left;
    // After event 1 this gives {2, 3}, after event 3 an empty list.
    for (int32_t id = expected + 1; id <= 3; ++id) left.push_back(id);
    push(left);
    server.ScriptAnswer<ItemsDropData>("GameEvents.CollectGameEvent", [] { return Drop({{61, 1}}); });
    EXPECT_EQ(server.ReleaseHeld("GameEvents.CollectGameEvent"), 1u);
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.Screens().OpenSpinners == 0; }));
    rig.Pump(3);
    Lines after = {"spinner open", "spinner close", "rewards-window 61:1"};
    // The next popup comes after the rewards window, and after the last event there is none.
    if (expected < 3) after.push_back(popup);
    EXPECT_EQ(Screens(), after) << expected;
  }
}

TEST_F(InventoryReactions, TheSoftLaunchNoticeIsDueUntilMarkedSeenOnThisDevice) {
  // The seen mark lives in the preferences, not in the inventory, so a value left from before
  // would hide the first notice.
  Platform::Prefs::Preferences().DeleteKey(ArvMeta::PlayerInventory::SoftLaunchRewardPlayerPrefsKey);
  auto push = [&] {
    Push([](MetaYalProtocol& p) {
      Shared::ArvMeta::EmptyRequest notice;
      p.Notifications.SoftLaunchRewardDidntReceived.Send(notice);
    });
  };
  push();
  EXPECT_TRUE(Inv().GetShowSoftLaunchRewardInfoPopup());
  Inv().MarkSoftLaunchRewardInfoPopupAsSeen();
  EXPECT_FALSE(Inv().GetShowSoftLaunchRewardInfoPopup());
  EXPECT_EQ(Platform::Prefs::Preferences().GetInt(ArvMeta::PlayerInventory::SoftLaunchRewardPlayerPrefsKey, 0), 1);
  // The same notice arrives again, but the stored mark keeps the popup from becoming due.
  push();
  EXPECT_FALSE(Inv().GetShowSoftLaunchRewardInfoPopup());
  // The reward itself: the one-button popup, then its replacements.
  Push([](MetaYalProtocol& p) { p.Notifications.SoftLaunchReward.Send(*Drop({{61, 9}})); });
  EXPECT_EQ(Screens(), Lines{"rewards-button <window/soft_launch_reward_header> | <window/soft_launch_reward_text> | 61:9"});
}

}  // namespace
