// The game events' viewed marks and played marks: the day stamp, the list
// restarting after local midnight, no write for an id viewed already, the
// unreadable record replaced at the next save, the notification rule per
// event kind; and the fuzz corpus of "EventsIndicators" replayed.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/app/inventory/GameEventsIndicators.h"
#include "client/app/inventory/PlayerInventory.h"
#include "fuzz/bodies/EventsIndicatorsFuzz.h"
#include "meta/events/HalloweenEventDescriptions.h"
#include "meta/models/HalloweenModels.h"
#include "platform/prefs/Preferences.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"

namespace {

using ArvMeta::EventsIndicators;
using ArvMeta::GameEventsMarks;
using ArvMeta::ItemID;
namespace Common = Shared::Meta::Common;
namespace Yal = Shared::CommonData::Yal;

struct Marks : ::testing::Test {
  Testing::App::MetaRig rig;
  Shared::DateTime today{2027, 1, 1, 23, 59, 0};
  Marks() {
    GameEventsMarks::Forget();
    GameEventsMarks::SetLocalClock([this] { return today; });
  }
  ~Marks() override { GameEventsMarks::Forget(); }
  std::string Stored() { return Platform::Prefs::Preferences().GetString("EventsIndicators", "<none>"); }
};

TEST_F(Marks, DayStampIsTheLocalDateTimes86400) {
  // 2027-01-01 is day 20819 after 1970-01-01.
  EXPECT_EQ(GameEventsMarks::DayStamp(), 20819 * 86400);
  today = Shared::DateTime(1970, 1, 1, 12, 0, 0);
  EXPECT_EQ(GameEventsMarks::DayStamp(), 0);
}

TEST_F(Marks, ViewedListRestartsEachLocalDay) {
  auto event = std::make_unique<Common::HalloweenGameEventClientItem>();
  event->ItemId = ItemID(5);
  Common::HalloweenGameEventClientItem* held = event.get();
  rig.Inventory().GameEvents.Add(ItemID(5), held);
  EXPECT_TRUE(GameEventsMarks::Indicators().IsNeedToShowIndicator(ItemID(5)));
  GameEventsMarks::MarkAsViewed(*held);
  EXPECT_EQ(Stored(), R"({"lastChangeTime":1798761600,"watchedEventItemsIds":[5]})");
  EXPECT_FALSE(GameEventsMarks::Indicators().IsNeedToShowIndicator(ItemID(5)));
  // Viewing it again writes nothing.
  Platform::Prefs::Preferences().SetString("EventsIndicators", "sentinel");
  GameEventsMarks::MarkAsViewed(*held);
  EXPECT_EQ(Stored(), "sentinel");
  // After local midnight the mark shows again.
  today = Shared::DateTime(2027, 1, 2, 0, 0, 1);
  EXPECT_TRUE(GameEventsMarks::Indicators().IsNeedToShowIndicator(ItemID(5)));
  // An event the inventory no longer holds leaves the list at the next save.
  GameEventsMarks::Indicators().watchedEventItemsIds->push_back(8);
  GameEventsMarks::MarkAsViewed(*held);
  EXPECT_EQ(Stored(), R"({"lastChangeTime":1798848000,"watchedEventItemsIds":[5]})");
  rig.Inventory().GameEvents.Remove(ItemID(5));
}

TEST_F(Marks, AnUnreadableRecordIsLoggedAndReplacedAtTheNextSave) {
  Platform::Prefs::Preferences().SetString("EventsIndicators", "{not json");
  Testing::LogCapture log;
  EventsIndicators record = EventsIndicators::Load();
  EXPECT_EQ(record.lastChangeTime, GameEventsMarks::DayStamp());
  EXPECT_FALSE(record.watchedEventItemsIds.has_value());
  EXPECT_EQ(log.Formatted().size(), 1u);
  EXPECT_EQ(Stored(), "{not json");
  record.MarkAsViewedAndSave(ItemID(3));
  EXPECT_NE(Stored(), "{not json");
}

TEST_F(Marks, HalloweenNotificationNeedsAnOpenDayAndAMovedTime) {
  Yal::HalloweenGameEventDescriptionData data;
  data.Missions = std::make_unique<Yal::HalloweenGameEventMissionsDescription>();
  auto day = std::make_unique<Yal::HalloweenGameEventDayDescription>();
  day->Maps.push_back(std::make_unique<Yal::HalloweenGameEventMapDescription>());
  day->Maps.push_back(std::make_unique<Yal::HalloweenGameEventMapDescription>());
  data.Missions->Days.push_back(std::move(day));
  Yal::HalloweenGameEventDescription description;
  description.TypedData = &data;
  Common::HalloweenGameEventClientItem event;
  event.ItemId = ItemID(9);
  event.halloweenGameEventDescription = &description;
  auto map = std::make_unique<Common::HalloweenGameEventClientMap>();
  map->Available = true;
  map->CompletedCount = 1;
  event.Maps.push_back(std::move(map));
  rig.Inventory().GameEvents.Add(ItemID(9), &event);
  GameEventsMarks::MarkAsViewed(event);
  // No NextMapAvailableTime: the play step never answers.
  EXPECT_FALSE(GameEventsMarks::IsNeedToShowNotification(event));
  event.NextMapAvailableTime = 5000;
  EXPECT_TRUE(GameEventsMarks::IsNeedToShowNotification(event));
  ArvMeta::GameEventsExtensions::MarkAsPlayed(event, 5000);
  EXPECT_FALSE(GameEventsMarks::IsNeedToShowNotification(event));
  event.NextMapAvailableTime = 5000 + 86400;
  EXPECT_TRUE(GameEventsMarks::IsNeedToShowNotification(event));
  event.Maps[0]->CompletedCount = 2;  // the day's maps are done
  EXPECT_FALSE(GameEventsMarks::IsNeedToShowNotification(event));
  // More client days than described are passed over.
  event.Maps.push_back(std::make_unique<Common::HalloweenGameEventClientMap>());
  event.Maps.back()->Available = true;
  EXPECT_FALSE(GameEventsMarks::IsNeedToShowNotification(event));
  EXPECT_FALSE(GameEventsMarks::HasEvents(rig.Inventory().GameEvents));  // inactive
  EXPECT_FALSE(GameEventsMarks::IsNeedToShowNotification(rig.Inventory().GameEvents));
  rig.Inventory().GameEvents.Remove(ItemID(9));
}

TEST_F(Marks, PendingAndCompletedLists) {
  EXPECT_FALSE(GameEventsMarks::HasEvents(static_cast<const Common::PendingGameEvents*>(nullptr)));
  Common::PendingGameEvents pending;
  EXPECT_FALSE(GameEventsMarks::HasEvents(&pending));
  pending.GameEvents.push_back(std::make_unique<Common::PendingGameEvent>());
  EXPECT_TRUE(GameEventsMarks::HasEvents(&pending));
  Common::CompletedGameEvents completed;
  EXPECT_FALSE(GameEventsMarks::HasEvents(&completed));
}

TEST(EventsIndicatorsFuzz, TheCorpusReplays) {
  const auto corpus = Testing::ContentsOf(Testing::FuzzDir() / "corpus" / "events_indicators");
  ASSERT_FALSE(corpus.empty());
  int32_t readable = 0;
  for (const auto& input : corpus) readable += Client::Fuzz::EventsIndicatorsInput(input.data(), input.size()) ? 1 : 0;
  EXPECT_EQ(readable, 3);  // full, empty_object, null_list
  for (const auto& input : Testing::ContentsOf(Testing::FuzzDir() / "regressions" / "events_indicators")) {
    Client::Fuzz::EventsIndicatorsInput(input.data(), input.size());
  }
}

}  // namespace
