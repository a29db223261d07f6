// The feature request sub-services against the meta server double: each
// operation's model as the double received it (beside a model the test
// builds by hand), the spinner around it, and the reply handling: drops
// shown, refusals logged, the leaderboard without spinner, the rune fusion's
// window, and the game-event messages passed on only to listeners.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/descriptions/CommonResourcesFactory.h"
#include "client/app/inventory/FeatureSubServices.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/network/MetaYalProtocol.h"
#include "meta/database/MetaRecordRegistration.h"
#include "meta/models/BattlePassModels.h"
#include "meta/models/CraftModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/MineModels.h"
#include "meta/models/QuestModels.h"
#include "meta/models/RewardedVideoModels.h"
#include "meta/models/ShopModels.h"
#include "serializer/binary/DataWriter.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/meta/MetaBytes.h"
#include "testing/meta/MetaKinds.h"

namespace {

using Client::Network::MetaProtocol;
using Testing::App::MetaRig;
using Testing::App::MetaServerDouble;
using ItemID = Shared::ArvMeta::Items::ItemID;
using Rune = Meta::Common::Yal::Rune::RuneClientItem;
namespace Common = Shared::Meta::Common;
namespace Tasks = Shared::ArvMeta::HeroTasks;
namespace Yal = Shared::CommonData::Yal;
namespace Items = ArvMeta::Items;

using Testing::Meta::Bytes;

// The match is on a part of a line, so a short text covers a family of lines: "spinner" finds both
// opening and closing, and "merge-" finds either outcome. The negative checks below rely on that.
bool Has(const std::vector<std::string>& lines, const std::string& part) {
  for (const auto& line : lines) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

class FeatureRequests : public ::testing::Test {
 protected:
  // The order matters: the database is in place before any item arrives, and the double has to be
  // listening before the rig connects. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(rig.UseDatabase(MetaTesting::KindsContainer()));
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(rig.Connect(server));
    // An owned coin stack, so that a reward of it shows.
    Put(std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(ItemID(100), int16_t(6), 5, int16_t(1)));
  }
  // GoogleTest calls this before the fixture's members are destroyed, so the protocol shuts down
  // while the rig and the double still exist.
  void TearDown() override { MetaProtocol::Shutdown(); }

  template <class T>
  T* Put(std::unique_ptr<T> item) {
    // The address is taken before the move, since the pointer is empty afterwards. For an id that
    // the inventory already holds it keeps its own object, so the result is of use only for a new
    // id.
    T* raw = item.get();
    std::vector<std::unique_ptr<Shared::ArvMeta::Items::ItemUpdateContainer>> batch;
    batch.push_back(Shared::ArvMeta::Items::ItemUpdateContainer::Update(std::move(item)));
    rig.Inventory().OnItemsUpdated(batch);
    return raw;
  }
  // The deletion goes through the same update call as Put, so listeners see it as they would see a
  // server update.
  void Remove(ItemID id) {
    std::vector<std::unique_ptr<Shared::ArvMeta::Items::ItemUpdateContainer>> batch;
    batch.push_back(Shared::ArvMeta::Items::ItemUpdateContainer::Delete(id));
    rig.Inventory().OnItemsUpdated(batch);
  }

  // Collects the bytes of each request with this declaration in the order received, as copies, so
  // later traffic does not change a result already taken.
  std::vector<std::vector<uint8_t>> Of(const std::string& declaration) {
    std::vector<std::vector<uint8_t>> of;
    for (const auto& [name, bytes] : server.Requests()) {
      if (name == declaration) of.push_back(bytes);
    }
    return of;
  }
  // Pumps until the double took a request of the declaration and the
  // spinner closed again; the last one.
  std::vector<uint8_t> Sent(const std::string& declaration) {
    // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value. If
    // the wait runs out, the empty vector below makes the caller's comparison fail as well,
    // without reading from an empty list.
    EXPECT_TRUE(rig.PumpUntil([&] { return !Of(declaration).empty() && rig.Screens().OpenSpinners <= 0; }))
        << declaration;
    const auto of = Of(declaration);
    return of.empty() ? std::vector<uint8_t>() : of.back();
  }
  Items::ItemsService& Service() { return rig.Inventory().ItemsService(); }

  // Members are destroyed in reverse order, so the double goes first and the rig after it.
  MetaRig rig;
  MetaServerDouble server;
};

TEST_F(FeatureRequests, EachOperationSendsItsModelBehindTheSpinner) {
  // Later lines call through these pointers without a check, so a missing sub-service has to stop
  // the test here.
  ASSERT_NE(Service().HeroTasks(), nullptr);
  ASSERT_NE(Service().Runes(), nullptr);
  Yal::Price price;
  price.Add(6, 30);
  const Yal::ValuePrice valuePrice(price);
  // The weapon and the two runes are never put into the inventory. The requests carry just their
  // ids, 61, 71 and 72, so bare local objects are enough.
  auto equipment = std::make_unique<Shared::ArvMeta::Items::WeaponItem>();
  equipment->ItemId = ItemID(61);
  Rune runeA(ItemID(71), 401, 0, 0, 0, {}, std::nullopt);
  Rune runeB(ItemID(72), 401, 0, 0, 0, {}, std::nullopt);

  // Both steps are functions, so nothing is sent while the table is being built, and each case
  // runs in its own turn. They capture locals by reference and must not outlive this test.
  struct Case {
    const char* declaration;
    std::function<void()> send;
    std::function<std::vector<uint8_t>()> expected;
  };
  // The ids within a case differ from each other, so a swapped argument changes the bytes. This
  // matters where the service and the request take their arguments in different orders.
  const std::vector<Case> cases = {
      {"HeroTasks.StartExecutingHeroTask",
       [&] { Service().HeroTasks()->StartExecutingTask({{int16_t(2), ItemID(5)}}, Tasks::HeroTaskID(9), ItemID(3)); },
       [&] {
         std::vector<std::unique_ptr<Tasks::StartExecutingHeroTaskRequest::TaskSlot>> slots;
         slots.push_back(std::make_unique<Tasks::StartExecutingHeroTaskRequest::TaskSlot>(int16_t(2), ItemID(5)));
         // The service call names the task 9 before the item 3, while the request takes 3 first
         // and then 9.
         Tasks::StartExecutingHeroTaskRequest r(std::move(slots), ItemID(3), Tasks::HeroTaskID(9));
         return server.WriteAsRequests(r);
       }},
      {"HeroTasks.CollectRewardFromHeroTask",
       [&] { Service().HeroTasks()->CollectExecutedTask(Tasks::HeroTaskID(9), ItemID(3)); },
       [] {
         Tasks::CollectRewardFromHeroTaskRequest r(Tasks::HeroTaskID(9), ItemID(3));
         return Bytes(r);
       }},
      {"HeroTasks.ForceCompleteHeroTask",
       [&] { Service().HeroTasks()->ForceCompleteTask(Tasks::HeroTaskID(9), ItemID(3), valuePrice); },
       [&] {
         Tasks::ForceCompleteHeroTaskRequest r(Tasks::HeroTaskID(9), ItemID(3), valuePrice);
         return Bytes(r);
       }},
      {"FoundersPackSetName", [&] { Service().Offers()->FoundersPackSetName("Ada"); },
       [] {
         Common::Offers::FoundersPackSetNameRequest r("Ada");
         return Bytes(r);
       }},
      {"StartMining", [&] { Service().Mine()->StartMining(ItemID(8), ItemID(5), 2); },
       [] {
         Shared::ArvMeta::Mine::StartMiningRequest r(ItemID(8), ItemID(5), 2);
         return Bytes(r);
       }},
      {"StopMining", [&] { Service().Mine()->StopMining(ItemID(8), ItemID(5)); },
       [] {
         Shared::ArvMeta::Mine::StopMiningRequest r(ItemID(8), ItemID(5));
         return Bytes(r);
       }},
      {"AsyncPvpArena.PurchaseItemInShop", [&] { Service().Shop()->Purchase(ItemID(12), 3, 4); },
       [] {
         Common::Shop::PurchaseItemInShopRequest r(ItemID(12), 3, 4);
         return Bytes(r);
       }},
      {"AsyncPvpArena.ForceRerollShopSlots", [&] { Service().Shop()->RerollSlots(ItemID(12), price); },
       [&] {
         // The request takes ownership of its price, so the test builds a second one with the same
         // content instead of handing over the one used for the call.
         auto p = std::make_unique<Yal::Price>();
         p->Add(6, 30);
         Common::Shop::ForceRerollShopSlotsRequest r(ItemID(12), std::move(p));
         return server.WriteAsRequests(r);
       }},
      {"AsyncPvpArena.SetAsyncPvpArenaSelectedHeroes",
       [&] { Service().AsyncPvpArena()->SetSelectedHeroes(ItemID(24), {ItemID(5), ItemID(6)}, {}); },
       [] {
         // The order is turned round here as well: the call starts with the item 24, and the
         // request starts with the list of heroes.
         Shared::ArvMeta::AsyncPvpArena::SetSelectedHeroesRequest r({ItemID(5), ItemID(6)}, ItemID(24));
         return Bytes(r);
       }},
      {"Craft.StartCraftOrder", [&] { Service().Craft()->Start(ItemID(30), ItemID(5), 7); },
       [] {
         Common::StartCraftOrderRequest r(ItemID(30), ItemID(5), 7);
         return Bytes(r);
       }},
      {"RewardedVideo.FinishedWatching",
       [&] { Service().RewardedVideo()->FinishedWatching(3, ItemID(40), Tasks::HeroTaskID(1), "q.1"); },
       [] {
         Common::FinishedWatchingRewardedVideoRequest r(3, ItemID(40), Tasks::HeroTaskID(1), "q.1");
         return Bytes(r);
       }},
      {"GameEvents.BattlePassCollectReward",
       [&] { Service().GameEvents()->BattlePassCollectReward(ItemID(50), true, 4); },
       [] {
         Common::BattlePass::BattlePassGameEventCollectRewardRequest r(ItemID(50), true, 4);
         return Bytes(r);
       }},
      {"Runes.FeedRune", [&] { Service().Runes()->FeedRune(runeA, {&runeB}); },
       [] {
         // The rune that grows comes first and the ones fed to it follow as a list, even when
         // there is just one. Swapping 71 and 72 would feed the wrong rune.
         Meta::Common::Yal::Rune::FeedRuneLevelFeedRequest r(ItemID(71), {ItemID(72)});
         return Bytes(r);
       }},
      {"Runes.InsertRune", [&] { Service().Runes()->InsertRune(*equipment, 1, runeA); },
       [] {
         Meta::Common::Yal::Rune::InsertRuneRequest r(ItemID(61), 1, ItemID(71));
         return Bytes(r);
       }},
      {"Runes.ExtractRune", [&] { Service().Runes()->ExtractRune(*equipment, 2); },
       [] {
         Meta::Common::Yal::Rune::ExtractRuneRequest r(ItemID(61), 2);
         return Bytes(r);
       }},
  };
  for (const Case& c : cases) {
    // The lines pile up over the cases. Without clearing them, front() would show the first case's
    // spinner for each later one.
    rig.Screens().Lines.clear();
    c.send();
    EXPECT_EQ(Sent(c.declaration), c.expected()) << c.declaration;
    // front() on an empty vector is undefined, so the test has to stop here and not just note a
    // failure.
    ASSERT_FALSE(rig.Screens().Lines.empty()) << c.declaration;
    // The opening must be the very first thing the screens record for an operation, whereas the
    // closing may stand anywhere after it.
    EXPECT_EQ(rig.Screens().Lines.front(), "spinner open") << c.declaration;
    EXPECT_TRUE(Has(rig.Screens().Lines, "spinner close")) << c.declaration;
  }
}

TEST_F(FeatureRequests, RepliesShowTheirDropOrLogTheRefusalOrShowNothing) {
  using ForceResponse = Tasks::ForceCompleteHeroTaskRequest::ForceCompleteHeroTaskResponse;
  using VideoResponse = Common::FinishedWatchingRewardedVideoRequest::Response;
  // The flag shown says whether the rewards window must appear. A null log means that the log is
  // not checked, not that it has to be empty.
  struct Case {
    const char* name;
    std::function<void()> script;
    std::function<void()> send;
    bool shown;
    const char* log;
  };
  // The drop names stack 100, which SetUp put into the inventory, with a count of 3. That is where
  // the "100:3" in the expected window line comes from. Each call builds a new drop, because the
  // reply takes ownership of it.
  auto coins = [] {
    auto drop = std::make_unique<Shared::ArvMeta::ItemsDropData>();
    drop->Items = {{ItemID(100), 3}};
    return drop;
  };
  const Yal::ValuePrice noPrice;
  const std::vector<Case> cases = {
      {"task forced",
       [&] {
         server.ScriptAnswer<ForceResponse>("HeroTasks.ForceCompleteHeroTask", [coins] {
           auto r = std::make_unique<ForceResponse>();
           r->Result = Tasks::ForceCompleteHeroTaskRequest::ResultCode::Ok;
           r->DropItems = coins();
           return r;
         });
       },
       [&] { Service().HeroTasks()->ForceCompleteTask(Tasks::HeroTaskID(1), ItemID(3), noPrice); }, true, nullptr},
      {"task already done",
       [&] {
         server.ScriptAnswer<ForceResponse>("HeroTasks.ForceCompleteHeroTask", [coins] {
           auto r = std::make_unique<ForceResponse>();
           // The refusal carries the same coins as the success. So it is the result code that
           // keeps the window shut, and not an empty drop.
           r->Result = Tasks::ForceCompleteHeroTaskRequest::ResultCode::AlreadyExecuted;
           r->DropItems = coins();
           return r;
         });
       },
       [&] { Service().HeroTasks()->ForceCompleteTask(Tasks::HeroTaskID(1), ItemID(3), noPrice); }, false,
       "WTF??? r.Result=1"},
      {"video with items",
       [&] {
         // The same request can be answered with items or as empty. The empty reply is no refusal:
         // it shows nothing, and its case expects no particular log text.
         server.ScriptAnswer<VideoResponse>("RewardedVideo.FinishedWatching",
                                            [coins] { return VideoResponse::CreateAsItems(coins()); });
       },
       [&] { Service().RewardedVideo()->FinishedWatching(1, ItemID(2), Tasks::HeroTaskID(0), ""); }, true, nullptr},
      {"video empty",
       [&] {
         server.ScriptAnswer<VideoResponse>("RewardedVideo.FinishedWatching", [] { return VideoResponse::CreateAsEmpty(); });
       },
       [&] { Service().RewardedVideo()->FinishedWatching(1, ItemID(2), Tasks::HeroTaskID(0), ""); }, false, nullptr},
      {"shop purchase",
       [&] {
         // This reply is the bare drop without a result code around it, so the factory itself
         // serves as the answer.
         server.ScriptAnswer<Shared::ArvMeta::ItemsDropData>("AsyncPvpArena.PurchaseItemInShop", coins);
       },
       [&] { Service().Shop()->Purchase(ItemID(12), 1, 1); }, true, nullptr},
      {"craft forced",
       [&] {
         server.ScriptAnswer<Common::ForceCompleteCraftOrderRequest::Response>("Craft.ForceCompleteCraftOrder", [] {
           auto r = std::make_unique<Common::ForceCompleteCraftOrderRequest::Response>();
           // The craft reply lists its items directly and not inside a drop, yet it must end in
           // the same window line as the others.
           r->GivenItems = {{ItemID(100), 3}};
           return r;
         });
       },
       [&] { Service().Craft()->ForceComplete(ItemID(30), noPrice); }, true, nullptr},
  };
  for (const Case& c : cases) {
    // The answer has to be scripted before the request goes out. Two operations appear twice in
    // the table, and each time the newer script has to hold.
    c.script();
    rig.Screens().Lines.clear();
    // A new capture for each case, opened before the request, keeps a message from an earlier case
    // from satisfying this one.
    Testing::LogCapture log;
    c.send();
    ASSERT_TRUE(rig.PumpUntil([&] { return Has(rig.Screens().Lines, "spinner close"); })) << c.name;
    // The window may come after the spinner has closed. The extra rounds give it time to appear,
    // and without them the cases that expect no window could pass too early.
    rig.Pump(3);
    EXPECT_EQ(Has(rig.Screens().Lines, "rewards-window 100:3"), c.shown) << c.name;
    if (c.log != nullptr) {
      EXPECT_TRUE(Has(log.Formatted(), c.log)) << c.name;
    }
  }
}

TEST_F(FeatureRequests, TheLeaderboardGoesWithoutSpinnerAndAFailureReachesItsCaller) {
  using LeaderBoard = Items::AsyncPvpArenaSubService::LeaderBoard;
  server.ScriptAnswer<LeaderBoard>("AsyncPvpArena.GetLeaderBoard", [] {
    auto r = std::make_unique<LeaderBoard>();
    r->LeagueId = 3;
    return r;
  });
  // An empty optional means that no reply has come yet, which no league number could express. The
  // callback writes into this local, so the test waits for it before moving on.
  std::optional<int32_t> league;
  Service().AsyncPvpArena()->GetLeaderBoard([&](const LeaderBoard& board) { league = int32_t(board.LeagueId); },
                                            [](NewProtocol::IRequestFail&) { FAIL(); });
  ASSERT_TRUE(rig.PumpUntil([&] { return league.has_value(); }));
  EXPECT_EQ(*league, 3);
  // The lines are not cleared in this test, so the check covers everything since the fixture was
  // set up, and the one at the end covers both requests.
  EXPECT_FALSE(Has(rig.Screens().Lines, "spinner"));

  // From here on the same declaration answers with a failure in place of the board scripted above.
  server.ScriptFailure("AsyncPvpArena.GetLeaderBoard", "arena closed");
  std::string error;
  Service().AsyncPvpArena()->GetLeaderBoard([](const LeaderBoard&) { FAIL(); },
                                            [&](NewProtocol::IRequestFail& fail) { error = fail.Error(); });
  // The error text doubles as the sign that the failure has arrived, which works because the
  // scripted message is not empty.
  ASSERT_TRUE(rig.PumpUntil([&] { return !error.empty(); }));
  // Looks for the server's text inside the message and leaves room for anything the client puts
  // around it.
  EXPECT_NE(error.find("arena closed"), std::string::npos) << error;
  EXPECT_FALSE(Has(rig.Screens().Lines, "spinner"));
}

TEST_F(FeatureRequests, AFusionOpensTheMergeWindowWithTheRunesAsTheyWereAndAreNow) {
  using Response = Meta::Common::Yal::Rune::FuseRunesRequest::Response;
  // The field newRune is what the reply names, and removeSecond says whether rune 72 is deleted
  // before the reply is handled. The two are independent, so a failed fusion can be tried with and
  // without a loss.
  struct Case {
    const char* name;
    bool success;
    std::optional<ItemID> newRune;
    bool removeSecond;
    const char* line;  // null: no window
    const char* log;
  };
  // A success line lists the two old runes and then the new one. A failure line lists the pair as
  // it was and then as it is now, with "-" for a rune that is gone: "71 72 71 -". Id 99 is never
  // put into the inventory, so that success has no rune to show and ends in a log line.
  const Case cases[] = {
      {"fused", true, ItemID(80), false, "merge-ok 71 72 80", nullptr},
      {"no new id", true, std::nullopt, false, nullptr, "newRuneId has no value"},
      {"unknown new rune", true, ItemID(99), false, nullptr, "newRuneId=99 not found"},
      {"failed, both left", false, std::nullopt, false, "merge-fail 71 72 71 72", nullptr},
      {"failed, one used up", false, std::nullopt, true, "merge-fail 71 72 71 -", nullptr},
  };
  for (const Case& c : cases) {
    // All three runes are put in before each case, so a case that removes one does not depend on
    // its position in the table.
    for (int32_t id : {71, 72, 80}) {
      Put(std::make_unique<Rune>(ItemID(id), int16_t(38), 0, 0, 0, std::vector<int32_t>{}, std::nullopt));
    }
    // The owned objects (an update of a known id keeps the one it has).
    auto* const* a = rig.Inventory().Runes.TryGet(ItemID(71));
    // TryGet gives a pointer to the inventory's own entry, hence the double dereference in the
    // call below. Rune 72 may be removed after that call, so neither pointer is used again once
    // the request is out.
    auto* const* b = rig.Inventory().Runes.TryGet(ItemID(72));
    // The case is captured by value, so the answer does not depend on the loop variable. The reply
    // is filled with no more than the outcome and the new id, so the old runes in the window line
    // have to come from the client's side.
    server.ScriptAnswer<Response>("Runes.FuseRunes", [c] {
      auto r = std::make_unique<Response>();
      r->Success = c.success;
      r->NewRuneId = c.newRune;
      return r;
    });
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    rig.Screens().Lines.clear();
    Testing::LogCapture log;
    Service().Runes()->FuseRunes(**a, **b);
    // The update that used a rune up comes before the reply: the old rune
    // object is gone by then.
    if (c.removeSecond) Remove(ItemID(72));
    ASSERT_TRUE(rig.PumpUntil([&] { return Has(rig.Screens().Lines, "spinner close"); })) << c.name;
    rig.Pump(3);
    if (c.line != nullptr) {
      EXPECT_TRUE(Has(rig.Screens().Lines, c.line)) << c.name << ": " << ::testing::PrintToString(rig.Screens().Lines);
    } else {
      // The part "merge-" matches success and failure alike, so a window of the wrong kind is
      // caught too.
      EXPECT_FALSE(Has(rig.Screens().Lines, "merge-")) << c.name;
    }
    if (c.log != nullptr) {
      EXPECT_TRUE(Has(log.Formatted(), c.log)) << c.name;
    }
  }
}

TEST_F(FeatureRequests, GameEventMessagesReachOnlyTheirListeners) {
  Items::GameEventsSubService* events = Service().GameEvents();
  ASSERT_NE(events, nullptr);
  // Messages come in the order sent: the last one of a push says it is in.
  auto push = [&](size_t count) {
    // The message is written straight into the double's session 0, without any request from the
    // client before it.
    return server.WithSession(0, [count](MetaYalProtocol& p) {
      Common::PendingGameEvents pending;
      // The events are left empty. Their number is what tells one push from another at the
      // listener.
      for (size_t i = 0; i < count; ++i) pending.GameEvents.push_back(std::make_unique<Common::PendingGameEvent>());
      p.GameEvents.PendingGameEventsUpdate.Send(pending);
      // Sent after the pending events, this message marks the end of a push: once it has been
      // counted, the update before it has been handled too, whether or not anybody listened.
      Common::CoopBattleSearchStoppedRequest stopped;
      p.GameEvents.CoopBattleSearchStopped.Send(stopped);
    });
  };
  // The counter runs on over both pushes and is not reset, so the waits below look for 1 and then
  // for 2.
  int stopped = 0;
  events->CoopBattleSearchStoppedRequest.Add([&](const Common::CoopBattleSearchStoppedRequest&) { ++stopped; });
  // Nobody listens to the pending events yet: dropped without a word.
  ASSERT_TRUE(push(1));
  ASSERT_TRUE(rig.PumpUntil([&] { return stopped == 1; }));
  std::vector<size_t> got;
  // The listener is added after the first push has been fully handled. It notes just the size, so
  // nothing of the message has to outlive the call.
  events->PendingGameEventsUpdate.Add([&](const Common::PendingGameEvents& e) { got.push_back(e.GameEvents.size()); });
  ASSERT_TRUE(push(2));
  ASSERT_TRUE(rig.PumpUntil([&] { return stopped == 2; }));
  // A single entry of 2 shows both halves of the rule: the first push, with one event, was not
  // kept for a later listener, and the second was delivered exactly once.
  EXPECT_EQ(got, std::vector<size_t>{2});
}

}  // namespace
