// The game events on the offline meta server, over the sample content's two
// store events (content/ItemsDb.xml: the marsh festival 701, Order 1, and
// the lantern fair 702, Order 2): they take turns a week each from Monday
// 00:00 UTC; a connecting player holds the running one as their one event
// item, renewed rather than doubled, and an item of another week is taken
// back.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/time/UnixTime.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/models/GameEventModels.h"
#include "servers/game/EventRules.h"
#include "servers/game/MetaGame.h"
#include "servers/meta/MetaService.h"
#include "servers/meta/MetaSession.h"
#include "servers/tests/GameRig.h"
#include "testing/TempFolder.h"

namespace {

namespace Common = Shared::Meta::Common;
using namespace Servers::Game;

constexpr int64_t PLAYER = 1000;
constexpr int16_t FESTIVAL = 701;
constexpr int16_t FAIR = 702;
// Monday 2027-01-04 00:00 UTC: day 20822 since 1970-01-01, week 2974
// counted from Monday 1970-01-05 (day 4), an even week: the first event's.
constexpr int64_t MONDAY = 20822LL * 86400;
constexpr int64_t WEEK = 7LL * 86400;

const Shared::CommonData::Yal::ItemsDescriptions& SampleItems() { return ServersTesting::SampleContent(); }

// The store events' items (the quest events run on rules of their own).
std::vector<Common::GameEventClientItem*> EventItems(PlayerState& state) {
  std::vector<Common::GameEventClientItem*> events;
  for (const auto& entry : state.Items) {
    if (auto* event = dynamic_cast<Common::StoreGameEventClientItem*>(entry->Item.get())) events.push_back(event);
  }
  return events;
}

TEST(EventRules, TheStoreEventsTakeTurnsAWeekEachFromMonday) {
  struct Case {
    const char* what;
    int64_t now;
    int16_t running;
    int64_t start;
    int16_t waiting;
  };
  const Case cases[] = {
      {"the Monday itself", MONDAY, FESTIVAL, MONDAY, FAIR},
      {"the last second of its week", MONDAY + WEEK - 1, FESTIVAL, MONDAY, FAIR},
      {"the next Monday", MONDAY + WEEK, FAIR, MONDAY + WEEK, FESTIVAL},
      {"the Sunday before", MONDAY - 1, FAIR, MONDAY - WEEK, FESTIVAL},
      {"two weeks on", MONDAY + 2 * WEEK + 3600, FESTIVAL, MONDAY + 2 * WEEK, FAIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<EventTurn> turns = EventTurns(SampleItems(), c.now);
    ASSERT_EQ(turns.size(), 2u);
    EXPECT_EQ(turns[0].DescId, c.running);
    EXPECT_EQ(turns[0].StartTime, c.start);
    EXPECT_EQ(turns[0].EndTime, c.start + WEEK);
    // The other waits for the running one's end.
    EXPECT_EQ(turns[1].DescId, c.waiting);
    EXPECT_EQ(turns[1].StartTime, c.start + WEEK);
    EXPECT_EQ(turns[1].EndTime, c.start + 2 * WEEK);
  }
}

TEST(EventRules, AConnectingPlayerHoldsTheRunningEventOnceAndLosesAnOldOne) {
  Testing::TempFolder dir;
  MetaGame game(SampleItems(), Servers::Store::StateFolder(dir.Root() / "servers"));
  Servers::Meta::MetaService service(Servers::Meta::MetaService::Options{}, &game);
  auto session = std::make_shared<Servers::Meta::MetaSession>(service, 1, PLAYER);
  const std::vector<EventTurn> turns = EventTurns(SampleItems(), Shared::UnixTime::UnixTimeNow());
  ASSERT_FALSE(turns.empty());
  game.OnPlayerConnected(*session);
  bool made = false;
  PlayerState& state = game.Players().Get(PLAYER, made);
  std::vector<Common::GameEventClientItem*> events = EventItems(state);
  ASSERT_EQ(events.size(), 1u);
  auto* store = dynamic_cast<Common::StoreGameEventClientItem*>(events[0]);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->DescId, turns[0].DescId);
  EXPECT_TRUE(store->Active);
  EXPECT_EQ(store->StartTime, turns[0].StartTime);
  EXPECT_EQ(store->EndTime, std::optional<int32_t>(turns[0].EndTime));
  const auto kept = store->ItemId;

  // An item of an earlier week, and the running one's period gone stale.
  const int16_t other = turns[0].DescId == FESTIVAL ? FAIR : FESTIVAL;
  const auto old = state.Add(std::make_unique<Common::StoreGameEventClientItem>(
                                 Shared::ArvMeta::Items::ItemID::Invalid, other, true, 1, 2))
                       .ItemId;
  store->StartTime = 5;
  store->Active = false;
  game.OnPlayerConnected(*session);
  events = EventItems(state);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->ItemId, kept);
  EXPECT_NE(events[0]->ItemId, old);
  EXPECT_TRUE(events[0]->Active);
  EXPECT_EQ(events[0]->StartTime, turns[0].StartTime);

  // A game over the same folder finds the one item again.
  MetaGame again(SampleItems(), Servers::Store::StateFolder(dir.Root() / "servers"));
  PlayerState& reread = again.Players().Get(PLAYER, made);
  EXPECT_FALSE(made);
  events = EventItems(reread);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->ItemId, kept);
  EXPECT_EQ(events[0]->DescId, turns[0].DescId);
}

}  // namespace
