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
#include "meta/events/GameEventDescriptions.h"
#include "meta/events/HalloweenEventDescriptions.h"
#include "meta/events/QuestDescriptions.h"
#include "meta/items/StoreDescriptions.h"
#include "meta/database/Prices.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/GameEventModels.h"
#include "meta/models/HalloweenModels.h"
#include "meta/models/QuestModels.h"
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

// Gives the static GameEventsMarks a clock that reads `today`, so a test moves to another day by
// assigning that field. Saved marks land in the preferences, where Stored() reads their exact
// text.
struct Marks : ::testing::Test {
  Testing::App::MetaRig rig;
  // One minute before midnight, so that a stamp that kept the time of day, or rounded it up, would
  // differ from the expected one.
  Shared::DateTime today{2027, 1, 1, 23, 59, 0};
  // Forgetting comes first so that marks held from an earlier test do not reach this one.
  Marks() {
    GameEventsMarks::Forget();
    GameEventsMarks::SetLocalClock([this] { return today; });
  }
  // The clock captures `this`, so it must not stay in the static state once the fixture is
  // destroyed.
  ~Marks() override { GameEventsMarks::Forget(); }
  // The fallback text tells "nothing saved yet" apart from an empty record.
  std::string Stored() { return Platform::Prefs::Preferences().GetString("EventsIndicators", "<none>"); }
};

TEST_F(Marks, DayStampIsTheLocalDateTimes86400) {
  // 2027-01-01 is day 20819 after 1970-01-01.
  EXPECT_EQ(GameEventsMarks::DayStamp(), 20819 * 86400);
  // Noon of the first day gives 0 and not 43200: the hours are dropped, not counted.
  today = Shared::DateTime(1970, 1, 1, 12, 0, 0);
  EXPECT_EQ(GameEventsMarks::DayStamp(), 0);
}

// Walks one event through two days. `event` keeps ownership while the inventory holds the plain
// pointer, so the event must leave the inventory before the test ends.
TEST_F(Marks, ViewedListRestartsEachLocalDay) {
  auto event = std::make_unique<Common::HalloweenGameEventClientItem>();
  event->ItemId = ItemID(5);
  Common::HalloweenGameEventClientItem* held = event.get();
  rig.Inventory().GameEvents.Add(ItemID(5), held);
  EXPECT_TRUE(GameEventsMarks::Indicators().IsNeedToShowIndicator(ItemID(5)));
  GameEventsMarks::MarkAsViewed(*held);
  // The time is the day stamp, 20819 * 86400 = 1798761600, not the moment of viewing at 23:59.
  EXPECT_EQ(Stored(), R"({"lastChangeTime":1798761600,"watchedEventItemsIds":[5]})");
  EXPECT_FALSE(GameEventsMarks::Indicators().IsNeedToShowIndicator(ItemID(5)));
  // Viewing it again writes nothing.
  Platform::Prefs::Preferences().SetString("EventsIndicators", "sentinel");
  // The sentinel was put under the record held in memory, so a save of any kind would replace it.
  GameEventsMarks::MarkAsViewed(*held);
  EXPECT_EQ(Stored(), "sentinel");
  // After local midnight the mark shows again.
  today = Shared::DateTime(2027, 1, 2, 0, 0, 1);
  // Two minutes at most have passed on the clock, but the date is another one, and that alone
  // brings the mark back.
  EXPECT_TRUE(GameEventsMarks::Indicators().IsNeedToShowIndicator(ItemID(5)));
  // An event the inventory no longer holds leaves the list at the next save.
  GameEventsMarks::Indicators().watchedEventItemsIds->push_back(8);
  GameEventsMarks::MarkAsViewed(*held);
  // The stamp is one day, 86400, past the earlier one. 8 is gone and 5 is listed once.
  EXPECT_EQ(Stored(), R"({"lastChangeTime":1798848000,"watchedEventItemsIds":[5]})");
  rig.Inventory().GameEvents.Remove(ItemID(5));
}

TEST_F(Marks, AnUnreadableRecordIsLoggedAndReplacedAtTheNextSave) {
  Platform::Prefs::Preferences().SetString("EventsIndicators", "{not json");
  Testing::LogCapture log;
  // A separate record loaded from the preferences, not the one that Indicators() answers with.
  EventsIndicators record = EventsIndicators::Load();
  EXPECT_EQ(record.lastChangeTime, GameEventsMarks::DayStamp());
  // No list at all, as opposed to an empty one; code that reads the list has to allow for that.
  EXPECT_FALSE(record.watchedEventItemsIds.has_value());
  EXPECT_EQ(log.Formatted().size(), 1u);
  // Loading leaves the bad text where it is. It goes with the save below, which must also cope
  // with the list being absent.
  EXPECT_EQ(Stored(), "{not json");
  record.MarkAsViewedAndSave(ItemID(3));
  EXPECT_NE(Stored(), "{not json");
}

// Changes one condition at a time around a single event: the next map's time, the time of the
// played mark, then the number of completed maps.
TEST_F(Marks, HalloweenNotificationNeedsAnOpenDayAndAMovedTime) {
  Yal::HalloweenGameEventDescriptionData data;
  data.Missions = std::make_unique<Yal::HalloweenGameEventMissionsDescription>();
  auto day = std::make_unique<Yal::HalloweenGameEventDayDescription>();
  // Two maps make up the described day, so the completed count of 1 set below leaves it open and 2
  // closes it.
  day->Maps.push_back(std::make_unique<Yal::HalloweenGameEventMapDescription>());
  day->Maps.push_back(std::make_unique<Yal::HalloweenGameEventMapDescription>());
  data.Missions->Days.push_back(std::move(day));
  Yal::HalloweenGameEventDescription description;
  // A plain pointer to a local: `data` is declared first and so outlives the description that uses
  // it.
  description.TypedData = &data;
  Common::HalloweenGameEventClientItem event;
  event.ItemId = ItemID(9);
  event.halloweenGameEventDescription = &description;
  auto map = std::make_unique<Common::HalloweenGameEventClientMap>();
  map->Available = true;
  map->CompletedCount = 1;
  event.Maps.push_back(std::move(map));
  rig.Inventory().GameEvents.Add(ItemID(9), &event);
  // An event not yet viewed has a mark of its own. Viewing it first leaves the answer to the play
  // step.
  GameEventsMarks::MarkAsViewed(event);
  // No NextMapAvailableTime: the play step never answers.
  EXPECT_FALSE(GameEventsMarks::IsNeedToShowNotification(event));
  event.NextMapAvailableTime = 5000;
  // The event has no played mark yet, so a next map time is enough while the day is open.
  EXPECT_TRUE(GameEventsMarks::IsNeedToShowNotification(event));
  ArvMeta::GameEventsExtensions::MarkAsPlayed(event, 5000);
  // The played mark now equals NextMapAvailableTime, so nothing new has opened since.
  EXPECT_FALSE(GameEventsMarks::IsNeedToShowNotification(event));
  event.NextMapAvailableTime = 5000 + 86400;
  // 91400 against the played mark of 5000: the time has moved on, and one of the two maps is still
  // to be done.
  EXPECT_TRUE(GameEventsMarks::IsNeedToShowNotification(event));
  event.Maps[0]->CompletedCount = 2;  // the day's maps are done
  EXPECT_FALSE(GameEventsMarks::IsNeedToShowNotification(event));
  // More client days than described are passed over.
  event.Maps.push_back(std::make_unique<Common::HalloweenGameEventClientMap>());
  // The data describes one day and the event now has two. The second is available with nothing
  // completed, yet must not count, nor be looked up past the end of the described days.
  event.Maps.back()->Available = true;
  EXPECT_FALSE(GameEventsMarks::IsNeedToShowNotification(event));
  EXPECT_FALSE(GameEventsMarks::HasEvents(rig.Inventory().GameEvents));  // inactive
  EXPECT_FALSE(GameEventsMarks::IsNeedToShowNotification(rig.Inventory().GameEvents));
  // The inventory points at the local `event`, so it is taken out before that goes away.
  rig.Inventory().GameEvents.Remove(ItemID(9));
}

// A quest event finds the inventory's list named by its data, and a list
// finds its description's quests by id; every other case answers null.
TEST_F(Marks, QuestEventsFindTheirListAndTheListItsQuests) {
  Yal::QuestGameEventDescriptionData questData;
  // The description id of the list, which is the key under which the inventory holds it below, not
  // the list's own item id of 70.
  questData.QuestListDescId = 44;
  Yal::QuestGameEventDescription questEvent;
  questEvent.QuestData = &questData;
  Yal::QuestGameEventDescriptionData otherData;
  otherData.QuestListDescId = 45;  // no such list held
  Yal::QuestGameEventDescription otherEvent;
  otherEvent.QuestData = &otherData;
  Yal::QuestGameEventDescription noData;
  // A description of another kind, to show that the lookup checks the kind before it looks for
  // quest data.
  Yal::StoreGameEventDescription storeEvent;

  Yal::QuestListItemDataDescription listData;
  // Id 9 is there twice on purpose, to settle which of the two a lookup answers. The casts give
  // the braced list one element type, int16_t.
  for (int16_t id : {int16_t(7), int16_t(9), int16_t(9)}) {
    auto quest = std::make_unique<Yal::QuestListItemDataDescription::Quest>();
    quest->Id = id;
    listData.Quests.push_back(std::move(quest));
  }
  ArvMeta::GameEventsExtensions::QuestsList list(ItemID(70), 44);
  list.questListItemDataDescription = &listData;
  // Held by plain pointer, so the cases can compare addresses; the entry is removed at the end,
  // before `list` is destroyed.
  rig.Inventory().QuestsListsByItemDescriptionId.Add(int16_t(44), &list);

  struct Case {
    const char* what;
    const Yal::GameEventDescription* description;
    const ArvMeta::GameEventsExtensions::QuestsList* list;
  };
  const Case cases[] = {
      {"a quest event whose list is held", &questEvent, &list},
      {"a quest event whose list is not held", &otherEvent, nullptr},
      {"a quest event without its data", &noData, nullptr},
      {"a store event", &storeEvent, nullptr},
      {"no description", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Asked in two ways, by the description itself and by a client item that refers to it; both
    // must agree in each case, a null description included.
    EXPECT_EQ(ArvMeta::GameEventsExtensions::GetQuestsListItem(c.description), c.list);
    Common::QuestGameEventClientItem item;
    item.gameEventDescription = c.description;
    EXPECT_EQ(ArvMeta::GameEventsExtensions::GetQuestsListItem(item), c.list);
  }

  // The first quest of an id; null for an unknown id or without a description.
  EXPECT_EQ(ArvMeta::GameEventsExtensions::GetQuestDescription(list, 7), listData.Quests[0].get());
  // Index 1 is the first of the two quests with id 9; the one at index 2 is shadowed by it.
  EXPECT_EQ(ArvMeta::GameEventsExtensions::GetQuestDescription(list, 9), listData.Quests[1].get());
  EXPECT_EQ(ArvMeta::GameEventsExtensions::GetQuestDescription(list, 8), nullptr);
  // Same description id as `list` but no description attached, so even id 7 finds nothing.
  ArvMeta::GameEventsExtensions::QuestsList bare(ItemID(71), 44);
  EXPECT_EQ(ArvMeta::GameEventsExtensions::GetQuestDescription(bare, 7), nullptr);
  rig.Inventory().QuestsListsByItemDescriptionId.Remove(int16_t(44));
}

// Over the sample items with store item 10 at 5 hard currency (51): a quest
// event marks a quest ready to collect, a store event an offer the player
// can pay, and any event its super offer when payable; each event already
// viewed today, so only these steps can answer.
TEST_F(Marks, QuestStoreAndSuperOfferMarksFollowWhatThePlayerCanTake) {
  ASSERT_TRUE(rig.LoadSample());
  auto store = std::make_unique<Yal::StoreDataContainer>();
  auto offer = std::make_unique<Yal::StoreItemDescription>();
  offer->Id = 10;
  offer->Price = std::make_unique<Yal::Price>();
  // The price that the balances below are measured against: 5 of currency 51.
  offer->Price->Add(51, 5);
  store->StoreItems.push_back(std::move(offer));
  // The rig takes ownership here, so from now on the offer is reached by its id, 10.
  ASSERT_TRUE(rig.UseStore(std::move(store)));
  // Sets the player's balance through the same update path for adding and changing. `count` is the
  // new total and not a difference: 10 and then 3 leaves 3, which cannot pay 5, where a sum of 13
  // could. `first` must be true once, before the item exists.
  auto Hard = [this](int32_t count, bool first) {
    std::vector<std::unique_ptr<Shared::ArvMeta::Items::ItemUpdateContainer>> update;
    auto item = std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(ItemID(600), int16_t(51), count, int16_t(1));
    update.push_back(first ? Shared::ArvMeta::Items::ItemUpdateContainer::Add(std::move(item))
                           : Shared::ArvMeta::Items::ItemUpdateContainer::Update(std::move(item)));
    rig.Inventory().OnItemsUpdated(update);
  };
  Hard(10, true);

  // A quest event over list 44 with one quest of each state but Completed.
  Yal::QuestGameEventDescriptionData questData;
  questData.QuestListDescId = 44;
  Yal::QuestGameEventDescription questDescription;
  questDescription.QuestData = &questData;
  ArvMeta::GameEventsExtensions::QuestsList list(ItemID(70), 44);
  // Neither state lets the player collect anything, so the quest event starts without a reason to
  // be marked.
  for (auto state : {::Meta::Common::Yal::Quests::QuestState::Active, ::Meta::Common::Yal::Quests::QuestState::Collected}) {
    ArvMeta::GameEventsExtensions::QuestsList::QuestClient quest;
    quest.State = state;
    list.Quests.push_back(std::move(quest));
  }
  rig.Inventory().QuestsListsByItemDescriptionId.Add(int16_t(44), &list);
  Common::QuestGameEventClientItem questEvent;
  questEvent.ItemId = ItemID(11);
  questEvent.gameEventDescription = &questDescription;

  // A store event whose one card sells store item 10.
  Yal::StoreGameEventDescriptionData storeData;
  auto card = std::make_unique<Yal::StoreGameEventDescription::StoreGameEventElement>();
  card->OneStoreItem = 10;
  storeData.Elements.push_back(std::move(card));
  Yal::StoreGameEventDescription storeDescription;
  storeDescription.StoreData = &storeData;
  Common::StoreGameEventClientItem storeEvent;
  storeEvent.ItemId = ItemID(12);
  storeEvent.gameEventDescription = &storeDescription;

  rig.Inventory().GameEvents.Add(ItemID(11), &questEvent);
  rig.Inventory().GameEvents.Add(ItemID(12), &storeEvent);
  // Both events are in the inventory before they are viewed, because a save drops the ids it does
  // not hold; the save for 12 would otherwise lose an 11 added later.
  GameEventsMarks::MarkAsViewed(questEvent);
  GameEventsMarks::MarkAsViewed(storeEvent);

  // Viewed, with nothing to collect and no super offer, so no step answers.
  EXPECT_FALSE(GameEventsMarks::IsNeedToShowNotification(questEvent));
  // The card's price of 5 is within the balance of 10.
  EXPECT_TRUE(GameEventsMarks::IsNeedToShowNotification(storeEvent));
  // Changed in place: the inventory points at this same list, so the next question sees the new
  // state.
  list.Quests[0].State = ::Meta::Common::Yal::Quests::QuestState::Completed;
  EXPECT_TRUE(GameEventsMarks::IsNeedToShowNotification(questEvent));
  // Set back so that the super offer is the one thing left that can mark the quest event.
  list.Quests[0].State = ::Meta::Common::Yal::Quests::QuestState::Active;

  // The quest event's super offer: payable with 10, not with 3; an unknown
  // store item never.
  questData.Visual = std::make_unique<Yal::GameEventDescription::VisualDescription>();
  questData.Visual->SuperStoreItemId = 10;
  EXPECT_TRUE(GameEventsMarks::IsNeedToShowNotification(questEvent));
  // With 3 against a price of 5 both events lose their mark, the quest event by its super offer
  // and the store event by its card.
  Hard(3, false);
  EXPECT_FALSE(GameEventsMarks::IsNeedToShowNotification(questEvent));
  EXPECT_FALSE(GameEventsMarks::IsNeedToShowNotification(storeEvent));
  // Back to a sufficient balance, so that the two refusals below come from the unknown store item
  // 99 and not from a lack of currency.
  Hard(10, false);
  questData.Visual->SuperStoreItemId = 99;
  storeData.Elements[0]->OneStoreItem = 99;
  EXPECT_FALSE(GameEventsMarks::IsNeedToShowNotification(questEvent));
  EXPECT_FALSE(GameEventsMarks::IsNeedToShowNotification(storeEvent));

  rig.Inventory().GameEvents.Remove(ItemID(11));
  rig.Inventory().GameEvents.Remove(ItemID(12));
  rig.Inventory().QuestsListsByItemDescriptionId.Remove(int16_t(44));
}

TEST_F(Marks, PendingAndCompletedLists) {
  // The cast picks the overload, as a bare nullptr would fit the pending and the completed lists
  // alike. A null list counts as having no events.
  EXPECT_FALSE(GameEventsMarks::HasEvents(static_cast<const Common::PendingGameEvents*>(nullptr)));
  Common::PendingGameEvents pending;
  EXPECT_FALSE(GameEventsMarks::HasEvents(&pending));
  pending.GameEvents.push_back(std::make_unique<Common::PendingGameEvent>());
  EXPECT_TRUE(GameEventsMarks::HasEvents(&pending));
  Common::CompletedGameEvents completed;
  // The completed events have an overload of their own; a fresh list must be empty for it too.
  EXPECT_FALSE(GameEventsMarks::HasEvents(&completed));
}

TEST(EventsIndicatorsFuzz, TheCorpusReplays) {
  const auto corpus = Testing::ContentsOf(Testing::FuzzDir() / "corpus" / "events_indicators");
  // An empty corpus would leave the loop with nothing to replay, so the test stops here.
  ASSERT_FALSE(corpus.empty());
  int32_t readable = 0;
  // The fuzz body answers whether the input read as a record. A new readable input in the corpus
  // therefore raises the count expected below.
  for (const auto& input : corpus) readable += Client::Fuzz::EventsIndicatorsInput(input.data(), input.size()) ? 1 : 0;
  EXPECT_EQ(readable, 3);  // full, empty_object, null_list
  for (const auto& input : Testing::ContentsOf(Testing::FuzzDir() / "regressions" / "events_indicators")) {
    // The answer is not checked: an input here passes if its replay runs to the end, and having
    // none is fine.
    Client::Fuzz::EventsIndicatorsInput(input.data(), input.size());
  }
}

}  // namespace
