// Game event records (quest, store, co-op, Halloween, battle pass), their
// links to their data records, the milestone calculators, quest lists,
// mission quests and the reward bar; and the game events data file.

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "meta/database/ItemsDescriptions.h"
#include "meta/events/BattlePassDescriptions.h"
#include "meta/events/CoopEventDescriptions.h"
#include "meta/events/GameEventDescriptions.h"
#include "meta/events/HalloweenEventDescriptions.h"
#include "meta/events/QuestDescriptions.h"
#include "meta/tests/MetaTestSupport.h"
#include "testing/LogCapture.h"

namespace {

using namespace MetaTest;

// The game events file: its container has no type id and is written inline.
std::vector<uint8_t> GameEventsFile(std::unique_ptr<GameEventsDataContainer> container, bool deflated = false) {
  // The registered records have to exist before a blob can be written, so the shared factory is
  // fetched here and passed to the writer below.
  Factory();
  Serializer::BlobData<GameEventsDataContainer> blob;
  // Moves the object out of its pointer, so the caller must not pass null. The emptied object is
  // freed with the pointer when the function returns.
  blob.Container = std::move(*container);
  Serializer::DataWriter writer(Factory());
  blob.Serialize(writer);
  std::vector<uint8_t> bytes = writer.ToArray();
  // Level 9 is zlib's strongest compression. The loader has to accept both forms: the file test
  // further down loads a plain file and a deflated one through the same call.
  return deflated ? Serializer::Tools::ZlibDeflate(bytes, 9) : bytes;
}

// Builds an event with just its two ids set. Id is the event's own key, and DataId names the data
// record it will be linked to. The link itself stays null until OnPostprocess runs, so a test that
// needs Data() must run that first or load through the database.
template <class T>
std::unique_ptr<T> Event(int16_t id, int16_t dataId) {
  auto e = std::make_unique<T>();
  e->Id = id;
  e->DataId = dataId;
  return e;
}

// Builds a data record whose Id is what an event's DataId refers to, not the id of an event.
// Event<QuestGameEventDescription>(10, 1), for example, pairs with
// Data<QuestGameEventDescriptionData>(1).
template <class T>
std::unique_ptr<T> Data(int16_t id) {
  auto d = std::make_unique<T>();
  d->Id = id;
  return d;
}

// The records are left as constructed, so the type they report can come from nothing but their
// class. The second half repeats the check on a record that has been written and read.
TEST(GameEventDescriptions, EventTypeIsFixedByTheDataClass) {
  QuestGameEventDescriptionData quest;
  StoreGameEventDescriptionData store;
  CoopGameEventDescriptionData coop;
  HalloweenGameEventDescriptionData halloween;
  BattlePassGameEventDescriptionData pass;
  // The pointers are to the base class, so EventType() is asked through the interface that the
  // rest of the code uses. They borrow the five locals above.
  const std::pair<const GameEventDescriptionData*, GameEventType> cases[] = {
      {&quest, GameEventType::Quest},         {&store, GameEventType::Store},
      {&coop, GameEventType::Coop},           {&halloween, GameEventType::Halloween},
      {&pass, GameEventType::BattlePass},
  };
  for (const auto& [data, type] : cases) EXPECT_EQ(data->EventType(), type) << Shared::TypeNameOfObject(*data);
  // Pins the numbers as well as the names: moving Coop, Halloween or BattlePass within the enum
  // fails here even though the comparisons by name above would still pass.
  EXPECT_EQ(uint8_t(GameEventType::Coop), 2);
  EXPECT_EQ(uint8_t(GameEventType::Halloween), 3);
  EXPECT_EQ(uint8_t(GameEventType::BattlePass), 4);

  // Whatever the contents, a read-back record keeps its class's type.
  auto coopData = Data<CoopGameEventDescriptionData>(8);
  coopData->MapChangeHour = 4;
  // Reads through the base type, so the class has to be recovered from what was written and not
  // from the type the caller asks for.
  auto read = ReadModel<GameEventDescriptionData>(WriteModel(coopData));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->EventType(), GameEventType::Coop);
}

// Pins the byte order of an event: the data id goes out before the inherited item block. Swapping
// the two would still round-trip, since writer and reader would agree, but existing files would be
// misread. The exact bytes catch that.
TEST(GameEventDescriptions, EventDescriptionWritesDataIdBeforeTheItemBlock) {
  auto e = Event<QuestGameEventDescription>(300, 12);
  // A text is written as its length plus one, then two bytes per character. "events/quest" has 12
  // characters and starts with 0D; the description has 24 and starts with 19. The ids are written
  // low byte first, so 300 becomes 2C 01.
  ItemBaseDescriptionAccess::SetTexts(*e, "events/quest", "events/quest_description");
  // Data id 12, then the item block: id 300, no (null) tag, name,
  // description, no (null) icons, no hints.
  EXPECT_EQ(Hex(WriteFields(*e)),
            Fields({"0C 00", "2C 01", "00", "0D 65 00 76 00 65 00 6E 00 74 00 73 00 2F 00 71 00 75 00 65 00 73 00 74 00",
                    "19 65 00 76 00 65 00 6E 00 74 00 73 00 2F 00 71 00 75 00 65 00 73 00 74 00 5F 00 64 00 65 00 73 00 63 "
                    "00 72 00 69 00 70 00 74 00 69 00 6F 00 6E 00",
                    "00 00", "01", "00 00"}));
  // Read as the item base, the widest type an item can be asked for, so the cast below proves that
  // the stored type brought the concrete event class back.
  auto copy = ReadModel<ItemBaseDescription>(WriteModel(e));
  ASSERT_TRUE(copy);
  auto* typed = dynamic_cast<QuestGameEventDescription*>(copy.get());
  // A failed assertion leaves the test here, before the pointer is dereferenced.
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->DataId, 12);
  EXPECT_EQ(typed->Id, 300);
  EXPECT_EQ(typed->ItemDescType2(), ItemType::QuestGameEvent);
  EXPECT_EQ(typed->Data(), nullptr) << "not linked before post-processing";
}

// Fills the data block that the event kinds share, using the quest kind, and checks the parts
// after one trip. Nested records, optional numbers and lists of ids are all covered, so a field
// read out of order shows up as a wrong value further down.
TEST(GameEventDescriptions, DataBlockRoundTripsWithVisualCompensationsAndDrops) {
  auto data = Data<QuestGameEventDescriptionData>(12);
  data->Tag = "halloween_quests";
  data->QuestListDescId = 560;
  data->TakeOnDeactivate = {485, 486};
  auto comp = std::make_unique<GameEventCompensationDescription>();
  // The arguments are the item id and then the count: 10 of item 485 are taken and 100 of item 13
  // are given. The checks read the count from one side and the id from the other.
  comp->WhatToTake = std::make_unique<ItemWithCount>(485, 10);
  comp->WhatToGive = std::make_unique<ItemWithCount>(13, 100);
  comp->RemoveItem = true;
  data->Compensations.push_back(std::move(comp));
  data->DropOnActivate.push_back(std::make_unique<DropItems>());
  data->DropOnActivate[0]->Items.push_back(std::make_unique<DropItem>(485, 5));
  data->Visual = std::make_unique<GameEventDescription::VisualDescription>();
  data->Visual->Name = "events/name";
  data->Visual->CompletePopupText = "events/done";
  // Zero is a stored value here, not a missing one. After the trip the field must be an optional
  // that holds 0, which a reader treating 0 as "none" would fail.
  data->Visual->SuperStoreItemId = 0;
  data->Visual->TopPanelCurrencies = {485, 13};
  data->Visual->ShowShopButton = true;
  // The list is declared on hints in general and gets a derived one. Its Type() after the trip
  // shows that list elements keep their class.
  data->Visual->ShopButtonGoTo.push_back(std::make_unique<WhereToFindItemAtEvent>());
  // 1.5 has an exact binary form, so the float can be compared for equality after the trip.
  data->Visual->Order = 1.5f;

  // RoundTrip takes ownership of the record, so data must not be used after this. The expectations
  // therefore repeat the literals instead of comparing with the original.
  auto copy = RoundTrip(std::move(data));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Id, 12);
  EXPECT_EQ(copy->Tag, "halloween_quests");
  EXPECT_EQ(copy->QuestListDescId, 560);
  EXPECT_EQ(copy->TakeOnDeactivate, (std::vector<int16_t>{485, 486}));
  // Sizes are asserted before indexing, so a list that came back empty fails the test instead of
  // reading past its end.
  ASSERT_EQ(copy->Compensations.size(), 1u);
  EXPECT_EQ(copy->Compensations[0]->WhatToTake->Count, 10);
  EXPECT_EQ(copy->Compensations[0]->WhatToGive->ItemDescId, 13);
  EXPECT_TRUE(copy->Compensations[0]->RemoveItem);
  ASSERT_EQ(copy->DropOnActivate.size(), 1u);
  EXPECT_EQ(copy->DropOnActivate[0]->Items[0]->Count, 5);
  ASSERT_TRUE(copy->Visual);
  EXPECT_EQ(copy->Visual->Name, "events/name");
  EXPECT_EQ(copy->Visual->CompletePopupText, "events/done");
  EXPECT_EQ(copy->Visual->SuperStoreItemId, std::optional<int16_t>(0));
  EXPECT_EQ(copy->Visual->TopPanelCurrencies, (std::vector<int16_t>{485, 13}));
  EXPECT_TRUE(copy->Visual->ShowShopButton);
  ASSERT_EQ(copy->Visual->ShopButtonGoTo.size(), 1u);
  EXPECT_EQ(copy->Visual->ShopButtonGoTo[0]->Type(), WhereToFindItem::WhereToFindItemTypes::Event);
  EXPECT_EQ(copy->Visual->Order, 1.5f);
}

// An optional store item has three cases worth telling apart: absent, zero and a real id. The two
// elements here differ in nothing but absent against zero, so the size difference and the
// read-back values come from that field alone.
TEST(GameEventDescriptions, StoreElementWithoutManyStoreItemReadsBackAbsent) {
  auto absent = std::make_unique<StoreGameEventDescription::StoreGameEventElement>();
  absent->Name = "element";
  absent->OneStoreItem = 40;
  auto zero = std::make_unique<StoreGameEventDescription::StoreGameEventElement>();
  zero->Name = "element";
  zero->OneStoreItem = 40;
  zero->ManyStoreItem = 0;
  // The bytes are taken first, because the two RoundTrip calls below consume the elements.
  const auto absentBytes = WriteFields(*absent);
  const auto zeroBytes = WriteFields(*zero);
  // Both forms write one flag byte. The present one adds a 16-bit value, which gives the two extra
  // bytes even though that value is 0.
  EXPECT_EQ(zeroBytes.size(), absentBytes.size() + 2) << "a false flag and no value";
  auto absentCopy = RoundTrip(std::move(absent));
  ASSERT_TRUE(absentCopy);
  EXPECT_FALSE(absentCopy->ManyStoreItem.has_value());
  EXPECT_EQ(absentCopy->OneStoreItem, 40);
  auto zeroCopy = RoundTrip(std::move(zero));
  ASSERT_TRUE(zeroCopy);
  // Zero must come back as a present value. Folding it into "absent" would turn an explicit 0 into
  // no setting at all.
  EXPECT_EQ(zeroCopy->ManyStoreItem, std::optional<int16_t>(0));
}

// Runs post-processing by hand on one event of each kind, without a file. It shows that the typed
// pointer of a kind and the general Data() lead to the same record.
TEST(GameEventDescriptions, PostProcessLinksEachKindToItsTypedData) {
  auto quest = Data<QuestGameEventDescriptionData>(1);
  auto store = Data<StoreGameEventDescriptionData>(2);
  auto coop = Data<CoopGameEventDescriptionData>(3);
  auto halloween = Data<HalloweenGameEventDescriptionData>(4);
  auto pass = Data<BattlePassGameEventDescriptionData>(5);
  ItemsDescriptions db;
  // The table stores plain pointers, so the unique_ptrs above own the records. They are declared
  // before db and are therefore destroyed after it.
  db.GameEventDatas.Add(1, quest.get());
  db.GameEventDatas.Add(2, store.get());
  db.GameEventDatas.Add(3, coop.get());
  db.GameEventDatas.Add(4, halloween.get());
  db.GameEventDatas.Add(5, pass.get());

  auto q1 = Event<QuestGameEventDescription>(10, 1);
  // Shares data id 1 with the event before it. Linking must not claim a record for a single event.
  auto q2 = Event<QuestGameEventDescription>(11, 1);
  auto s = Event<StoreGameEventDescription>(12, 2);
  auto c = Event<CoopGameEventDescription>(13, 3);
  auto h = Event<HalloweenGameEventDescription>(14, 4);
  auto p = Event<BattlePassGameEventDescription>(15, 5);
  // The call goes through the item base, as it would for a mixed list of items, so each kind's own
  // override has to do the linking.
  for (ItemBaseDescription* e : std::initializer_list<ItemBaseDescription*>{q1.get(), q2.get(), s.get(), c.get(), h.get(), p.get()}) {
    e->OnPostprocess(db);
  }
  EXPECT_EQ(q1->QuestData, quest.get());
  EXPECT_EQ(q2->QuestData, quest.get()) << "two events on one data record share it";
  // The typed member and Data() are checked separately, because code that knows just the general
  // event class reads the link through Data().
  EXPECT_EQ(q1->Data(), quest.get());
  EXPECT_EQ(s->StoreData, store.get());
  EXPECT_EQ(s->Data(), store.get());
  EXPECT_EQ(c->CoopData, coop.get());
  EXPECT_EQ(c->Data(), coop.get());
  EXPECT_EQ(h->TypedData, halloween.get());
  EXPECT_EQ(h->Data(), halloween.get());
  EXPECT_EQ(p->TypedData, pass.get());
  EXPECT_EQ(p->Data(), pass.get());
  EXPECT_EQ(c->ItemDescType2(), ItemType::CoopGameEvent);
  EXPECT_EQ(h->ItemDescType2(), ItemType::HalloweenGameEvent);
  EXPECT_EQ(p->ItemDescType2(), ItemType::BattlePassGameEvent);
  EXPECT_EQ(s->ItemDescType2(), ItemType::StoreGameEvent);
}

// Covers the two ways a link can fail: no record under the data id, and a record of another kind
// under it. Both must throw and leave the typed pointer null, so nothing half-linked is left
// behind.
TEST(GameEventDescriptions, MissingOrForeignDataIsADesignFault) {
  auto store = Data<StoreGameEventDescriptionData>(2);
  ItemsDescriptions db;
  db.GameEventDatas.Add(2, store.get());

  auto missing = Event<QuestGameEventDescription>(10, 7);
  // A try block is used instead of EXPECT_THROW because the message is examined too. ADD_FAILURE
  // is reached when nothing is thrown, so a silent success also fails the test.
  try {
    missing->OnPostprocess(db);
    ADD_FAILURE() << "a missing data record must refuse the file";
  } catch (const DescriptionsLoadException& e) {
    // The message has to name both the table and the data id, so that whoever edits the data can
    // find the bad entry. Rewording it must keep these two parts.
    EXPECT_NE(std::string(e.what()).find("GameEventDatas"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("DataId=7"), std::string::npos) << e.what();
  }
  EXPECT_EQ(missing->QuestData, nullptr);

  // Data id 2 exists, so the lookup succeeds, but it holds a store record while the event is a
  // co-op one. This time the message has to name the class found and the class wanted.
  auto foreign = Event<CoopGameEventDescription>(11, 2);
  try {
    foreign->OnPostprocess(db);
    ADD_FAILURE() << "a data record of another kind must refuse the file";
  } catch (const DescriptionsLoadException& e) {
    EXPECT_NE(std::string(e.what()).find("StoreGameEventDescriptionData"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("CoopGameEventDescriptionData"), std::string::npos) << e.what();
  }
  EXPECT_EQ(foreign->CoopData, nullptr);
}

// Follows the same fault through a whole load. One bad link must refuse the file, leave the tables
// checked here empty and report the cause both in LoadError() and in the log.
TEST(GameEventDescriptions, ItemsDbWithADanglingEventFailsWholeAndStaysEmpty) {
  // The capture has to exist before Load runs, or the error line would be written before anyone
  // listens.
  Testing::LogCapture capture;
  auto c = std::make_unique<ItemsDataContainer>();
  c->Items.push_back(Event<QuestGameEventDescription>(10, 1));
  // Data id 9 is not in the container, while the event before it and its record 1 are sound. The
  // sound pair must not survive the failed load either.
  c->Items.push_back(Event<StoreGameEventDescription>(11, 9));
  c->GameEventDescriptionDatas.push_back(Data<QuestGameEventDescriptionData>(1));
  TempFolder folder;
  folder.WriteDatabase("ItemsDb", BlobFile(std::move(c)));
  ItemsDescriptions db;
  EXPECT_FALSE(db.Load(folder.Root().string()));
  EXPECT_FALSE(db.Loaded());
  EXPECT_TRUE(db.Items.Empty());
  EXPECT_TRUE(db.GameEvents.Empty());
  EXPECT_TRUE(db.GameEventDatas.Empty());
  EXPECT_NE(db.LoadError().find("DataId=9"), std::string::npos) << db.LoadError();
  bool logged = false;
  // One single line must have the severity ERROR and name the data id. An error about something
  // else, or a mention at a lower severity, does not count.
  for (const auto& line : capture.Lines()) {
    logged |= line.Severity == "ERROR" && line.Text.find("DataId=9") != std::string::npos;
  }
  EXPECT_TRUE(logged);
}

// The successful counterpart: events and data come from one file, and the link is in place as soon
// as Load returns, with no separate call by the test.
TEST(GameEventDescriptions, ItemsDbLinksEventsToTheirData) {
  auto c = std::make_unique<ItemsDataContainer>();
  c->Items.push_back(Event<HalloweenGameEventDescription>(492, 40));
  c->Items.push_back(Event<BattlePassGameEventDescription>(493, 41));
  auto halloween = Data<HalloweenGameEventDescriptionData>(40);
  // This refers to the battle pass event by its event id 493, not to the pass data record 41. The
  // two id spaces are separate.
  halloween->BattlePassEventDescId = 493;
  c->GameEventDescriptionDatas.push_back(std::move(halloween));
  c->GameEventDescriptionDatas.push_back(Data<BattlePassGameEventDescriptionData>(41));
  TempFolder folder;
  folder.WriteDatabase("ItemsDb", BlobFile(std::move(c)));
  ItemsDescriptions db;
  ASSERT_TRUE(db.Load(folder.Root().string())) << db.LoadError();
  // TryGet hands out the address of the stored pointer, hence the two levels. A null result means
  // there is no such key, so it is asserted before the pointer is followed.
  const GameEventDescription* const* event = db.GameEvents.TryGet(492);
  ASSERT_NE(event, nullptr);
  const auto* typed = dynamic_cast<const HalloweenGameEventDescription*>(*event);
  ASSERT_NE(typed, nullptr);
  ASSERT_NE(typed->TypedData, nullptr);
  EXPECT_EQ(typed->TypedData->BattlePassEventDescId, 493);
  // Compares addresses: the event must point at the record held by the table, not at a copy of it.
  EXPECT_EQ(typed->Data(), db.GameEventDatas.At(40));
}

// Three files in turn: an empty one, a deflated one with two events, and one with a repeated id.
// Every block has its own folder and database, so nothing carries over from one load to the next.
TEST(GameEventsDescriptions, FileKeysEventsByIdAndRefusesDuplicates) {
  {
    auto c = std::make_unique<GameEventsDataContainer>();
    TempFolder folder;
    // A file with no events is valid: it loads and gives an empty table. An empty table alone is
    // therefore no sign of a failed load; the result of Load tells the two apart.
    folder.WriteDatabase("GameEventsDb", GameEventsFile(std::move(c)));
    GameEventsDescriptions db;
    EXPECT_EQ(db.BlobPath(), "Assets/LogicResources/Runtime/Data/GameEventsDb.bytes");
    ASSERT_TRUE(db.Load(folder.Root().string())) << db.LoadError();
    EXPECT_TRUE(db.GameEvents().Empty());
  }
  {
    auto c = std::make_unique<GameEventsDataContainer>();
    c->GameEvents.push_back(Event<QuestGameEventDescription>(10, 1));
    c->GameEvents.push_back(Event<CoopGameEventDescription>(377, 2));
    TempFolder folder;
    // The same layout in deflated form. Load is called exactly as for the plain file, so it has to
    // recognise the compression itself.
    folder.WriteDatabase("GameEventsDb", GameEventsFile(std::move(c), true));
    GameEventsDescriptions db;
    ASSERT_TRUE(db.Load(folder.Root().string())) << db.LoadError();
    ASSERT_EQ(db.GameEvents().Count(), 2);
    EXPECT_NE(dynamic_cast<const CoopGameEventDescription*>(db.GameEvents().At(377)), nullptr);
    EXPECT_EQ(db.GameEvents().At(10)->DataId, 1);
  }
  {
    Testing::LogCapture capture;
    auto c = std::make_unique<GameEventsDataContainer>();
    c->GameEvents.push_back(Event<QuestGameEventDescription>(10, 1));
    // Id 10 is used again by an event of another kind. Ids must be unique across the kinds,
    // because one table keys them all.
    c->GameEvents.push_back(Event<StoreGameEventDescription>(10, 2));
    TempFolder folder;
    folder.WriteDatabase("GameEventsDb", GameEventsFile(std::move(c)));
    GameEventsDescriptions db;
    EXPECT_FALSE(db.Load(folder.Root().string()));
    // The first event with id 10 is not kept: a duplicate refuses the whole file instead of
    // letting the first or the last one win.
    EXPECT_TRUE(db.GameEvents().Empty());
    EXPECT_NE(db.LoadError().find("GameEvents"), std::string::npos) << db.LoadError();
  }
}

// Gives every nested co-op record at least one distinctive value, so a swapped pair of fields
// would be noticed. The numbers differ from field to field for the same reason.
TEST(CoopEventDescriptions, DataRoundTripsMapsBucketsRewardsAndRevivePrices) {
  auto data = Data<CoopGameEventDescriptionData>(8);
  // The constructor takes the id, tag, map guid, name, icon and order, as the checks after the
  // trip confirm. Four of these are texts in a row, so a mix-up would compile without complaint.
  data->MapsData.push_back(
      std::make_unique<CoopGameEventDescription::MapDescription>(1, "map1", "mission_guid", "maps/one", "icon", 2.5f));
  data->MapsData[0]->FakeDropItems.push_back(std::make_unique<DropItem>(378, 3));
  data->MapChangeHour = 6;
  data->BucketDescriptions.push_back(std::make_unique<CoopGameEventDescription::BucketDescription>());
  data->BucketDescriptions[0]->FromMaxLevel = 20;
  data->BucketDescriptions[0]->MapPower = 1500;
  // These drops are set but empty. They must come back as objects and not as null, since a present
  // empty drop and no drop are written differently.
  data->WinDrop = std::make_unique<DropItems>();
  data->LoseDrop = std::make_unique<DropItems>();
  data->MapRewards.push_back(std::make_unique<CoopGameEventDescription::RewardDescription>());
  data->MapRewards[0]->Id = 3;
  data->MapRewards[0]->MinStars = 9;
  data->StarItem = 378;
  data->RevivePrices.push_back(std::make_unique<CoopGameEventDescription::BuyCount>());
  data->RevivePrices[0]->MinCount = 2;
  // A price is a record of its own and is null until made, so it has to be created before an item
  // can be added to it.
  data->RevivePrices[0]->Price = std::make_unique<Price>();
  data->RevivePrices[0]->Price->Add(379, 1);

  auto copy = RoundTrip(std::move(data));
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->MapsData.size(), 1u);
  const auto& map = *copy->MapsData[0];
  EXPECT_EQ(map.Id, 1);
  EXPECT_EQ(map.Tag, "map1");
  EXPECT_EQ(map.MapGuid, "mission_guid");
  EXPECT_EQ(map.Name, "maps/one");
  EXPECT_EQ(map.Icon, "icon");
  EXPECT_EQ(map.Order, 2.5f);
  ASSERT_EQ(map.FakeDropItems.size(), 1u);
  EXPECT_EQ(map.FakeDropItems[0]->Count, 3);
  EXPECT_EQ(copy->MapChangeHour, 6);
  EXPECT_EQ(copy->BucketDescriptions[0]->FromMaxLevel, 20);
  EXPECT_EQ(copy->BucketDescriptions[0]->MapPower, 1500);
  EXPECT_TRUE(copy->WinDrop);
  EXPECT_TRUE(copy->LoseDrop);
  EXPECT_EQ(copy->MapRewards[0]->Id, 3);
  EXPECT_EQ(copy->MapRewards[0]->MinStars, 9);
  EXPECT_EQ(copy->StarItem, 378);
  EXPECT_EQ(copy->RevivePrices[0]->MinCount, 2);
  ASSERT_TRUE(copy->RevivePrices[0]->Price);
  EXPECT_EQ(copy->RevivePrices[0]->Price->Items()[0]->ItemDescId, 379);
  EXPECT_EQ(copy->Id, 8);
}

// Besides the round trip, this covers the Map lookup on the mission schedule, which takes a day
// index and a map index and must cope with both being out of range.
TEST(HalloweenEventDescriptions, DaysMapsTicketsAndRevivesRoundTrip) {
  HalloweenGameEventMapDescription built("mission_a", std::make_unique<DropItems>(), true);
  EXPECT_EQ(built.MissionPower, 0) << "the constructor sets no power";
  EXPECT_TRUE(built.IsFree);

  auto data = Data<HalloweenGameEventDescriptionData>(40);
  data->Missions = std::make_unique<HalloweenGameEventMissionsDescription>();
  data->Missions->DayChangeHour = 3;
  data->Missions->StartDayIndex = 1;
  // Makes two days with one map apiece: day 0 has "mission_0", power 1000 and is free; day 1 has
  // "mission_1", power 2000 and is not. The differing flags show that IsFree is really stored.
  for (int d = 0; d < 2; ++d) {
    auto day = std::make_unique<HalloweenGameEventDayDescription>();
    day->Name = "day" + std::to_string(d);
    auto map = std::make_unique<HalloweenGameEventMapDescription>("mission_" + std::to_string(d),
                                                                  std::make_unique<DropItems>(), d == 0);
    // Power is set apart from the constructor, which leaves it at 0.
    map->MissionPower = 1000 * (d + 1);
    day->Maps.push_back(std::move(map));
    data->Missions->Days.push_back(std::move(day));
  }
  data->Tickets = std::make_unique<HalloweenGameEventTicketsDescription>();
  data->Tickets->TicketItemDescId = 485;
  data->Tickets->MissionStartPrice = 2;
  data->Tickets->TicketRestorePeriodMinutes = 60;
  data->Tickets->TicketRestoreCount = 1;
  data->Tickets->TicketRestoreCap = 5;
  data->Revives = std::make_unique<HalloweenGameEventRevivesDescription>();
  data->Revives->ReviveItemDescId = 486;
  data->Revives->RestoreCap = 3;
  data->BattlePassItemDescId = 494;
  data->BattlePassEventDescId = 495;

  auto copy = RoundTrip(std::move(data));
  ASSERT_TRUE(copy);
  ASSERT_TRUE(copy->Missions);
  EXPECT_EQ(copy->Missions->DayChangeHour, 3);
  EXPECT_EQ(copy->Missions->StartDayIndex, 1);
  ASSERT_EQ(copy->Missions->Days.size(), 2u);
  EXPECT_EQ(copy->Missions->Days[1]->Name, "day1");
  const auto& map = *copy->Missions->Days[1]->Maps[0];
  EXPECT_EQ(map.MissionUid, "mission_1");
  EXPECT_EQ(map.MissionPower, 2000);
  EXPECT_FALSE(map.IsFree);
  EXPECT_TRUE(copy->Missions->Days[0]->Maps[0]->IsFree);
  // The lookup returns the address of the record inside the schedule, so the result is borrowed
  // and lives as long as that record.
  EXPECT_EQ(copy->Missions->Map(1, 0), copy->Missions->Days[1]->Maps[0].get());
  // Day 1 has a single map, so index 1 is past its end; days 2 and -1 do not exist. These cases
  // must give null instead of reading outside the lists.
  EXPECT_EQ(copy->Missions->Map(1, 1), nullptr);
  EXPECT_EQ(copy->Missions->Map(2, 0), nullptr);
  EXPECT_EQ(copy->Missions->Map(-1, 0), nullptr);
  EXPECT_EQ(copy->Tickets->TicketItemDescId, 485);
  EXPECT_EQ(copy->Tickets->MissionStartPrice, 2);
  EXPECT_EQ(copy->Tickets->TicketRestorePeriodMinutes, 60);
  EXPECT_EQ(copy->Tickets->TicketRestoreCap, 5);
  EXPECT_EQ(copy->Revives->ReviveItemDescId, 486);
  EXPECT_EQ(copy->Revives->RestoreCap, 3);
  EXPECT_EQ(copy->BattlePassItemDescId, 494);
  EXPECT_EQ(copy->BattlePassEventDescId, 495);
  EXPECT_EQ(copy->EventType(), GameEventType::Halloween);
}

// Builds a ladder with the thresholds in exactly the order given. Nothing is sorted here, because
// a test below needs an unordered ladder. M can be either milestone class, as both have
// StarsCount.
template <class M>
RecordList<M> Milestones(std::initializer_list<int32_t> stars) {
  RecordList<M> list;
  for (int32_t s : stars) {
    list.push_back(std::make_unique<M>());
    list.back()->StarsCount = s;
  }
  return list;
}

// Holds one set of rules for both calculators, so they cannot drift apart. The index is that of
// the last milestone in the unbroken run of reached ones from the start, or -1 if the first is not
// reached.
template <class Calculator, class M>
void ExpectMilestoneIndexes() {
  const auto ladder = Milestones<M>({10, 20, 30});
  // Thresholds count as reached when met exactly: 9 stars give -1 and 10 give 0, 19 give 0 and 20
  // give 1. The two extreme integers guard against a calculation that would overflow, such as
  // subtracting stars from a threshold.
  const std::pair<int32_t, int32_t> cases[] = {{0, -1},  {9, -1}, {10, 0},   {19, 0},      {20, 1},
                                               {25, 1},  {30, 2}, {1000, 2}, {-5, -1},     {INT32_MIN, -1},
                                               {INT32_MAX, 2}};
  for (const auto& [stars, index] : cases) {
    EXPECT_EQ(Calculator::GetMaxAchievedMilestoneIndex(ladder, stars), index) << stars;
    // The pointer form must agree with the index form for every case and return the ladder's own
    // record, not a copy.
    const M* milestone = Calculator::GetMaxAchievedMilestone(ladder, stars);
    if (index < 0) {
      // Negative indexes are handled first, because converting -1 to size_t for the lookup below
      // would give a huge position.
      EXPECT_EQ(milestone, nullptr) << stars;
    } else {
      EXPECT_EQ(milestone, ladder[size_t(index)].get()) << stars;
    }
  }
  const RecordList<M> empty;
  for (int32_t stars : {-1, 0, 100}) {
    EXPECT_EQ(Calculator::GetMaxAchievedMilestoneIndex(empty, stars), -1);
    EXPECT_EQ(Calculator::GetMaxAchievedMilestone(empty, stars), nullptr);
  }
  // A milestone after the first unreached one never counts.
  const auto unordered = Milestones<M>({10, 50, 20});
  // With 30 stars, 10 is reached and 50 is not, so the walk ends at index 0. The 20 at index 2 is
  // ignored although 30 covers it, so data files must list milestones in rising order.
  EXPECT_EQ(Calculator::GetMaxAchievedMilestoneIndex(unordered, 30), 0);
  // A free first milestone is reached with no stars, not with fewer.
  const auto freeFirst = Milestones<M>({0, 5});
  EXPECT_EQ(Calculator::GetMaxAchievedMilestoneIndex(freeFirst, 0), 0);
  EXPECT_EQ(Calculator::GetMaxAchievedMilestoneIndex(freeFirst, -1), -1);
}

// The milestone class cannot be deduced from a call without arguments, so both template arguments
// are spelled out. The two milestone classes are separate types, and each calculator accepts its
// own.
TEST(BattlePassMilestones, HighestMilestoneReachedByBothCalculators) {
  ExpectMilestoneIndexes<BattlePassGameEventMilestoneCalculator, BattlePassGameEventDescriptionData::MilestoneDescription>();
  ExpectMilestoneIndexes<BattlePassMilestoneCalculator, BattlePassComponentDescription::MilestoneDescription>();
}

// The pass exists in two forms, as data of an event and as a component, each with its own
// milestone and visual classes. Both are sent through a trip, so a change to one form does not go
// unnoticed in the other.
TEST(BattlePassDescriptions, EventDataAndComponentRoundTripTheirMilestones) {
  auto data = Data<BattlePassGameEventDescriptionData>(41);
  data->StarItemDescId = 494;
  data->BattlePassItemDescId = 496;
  // The first milestone keeps its defaults and the second one gets the extras. IsMajor is later
  // checked on both, which would expose a flag read for the wrong milestone.
  data->Milestones = Milestones<BattlePassGameEventDescriptionData::MilestoneDescription>({0, 100});
  data->Milestones[1]->IsMajor = true;
  data->Milestones[1]->BattlePassReward = std::make_unique<DropItems>();
  data->Milestones[1]->BattlePassReward->Items.push_back(std::make_unique<DropItem>(51, 50));
  data->Milestones[1]->FakeDrop.push_back(std::make_unique<FakeDropIconWithCount>());
  data->BattlePassVisual = std::make_unique<BattlePassGameEventDescriptionData::VisualDescription>();
  data->BattlePassVisual->PaidPassTitle = "pass/paid";
  auto copy = RoundTrip(std::move(data));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->StarItemDescId, 494);
  EXPECT_EQ(copy->BattlePassItemDescId, 496);
  ASSERT_EQ(copy->Milestones.size(), 2u);
  EXPECT_EQ(copy->Milestones[1]->StarsCount, 100);
  EXPECT_TRUE(copy->Milestones[1]->IsMajor);
  EXPECT_FALSE(copy->Milestones[0]->IsMajor);
  ASSERT_TRUE(copy->Milestones[1]->BattlePassReward);
  EXPECT_EQ(copy->Milestones[1]->BattlePassReward->Items[0]->Count, 50);
  ASSERT_EQ(copy->Milestones[1]->FakeDrop.size(), 1u);
  EXPECT_EQ(copy->BattlePassVisual->PaidPassTitle, "pass/paid");
  EXPECT_EQ(copy->Id, 41);

  auto component = std::make_unique<BattlePassComponentDescription>();
  component->StarItemDescId = 530;
  component->Milestones = Milestones<BattlePassComponentDescription::MilestoneDescription>({5});
  component->Visual = std::make_unique<BattlePassComponentDescription::VisualDescription>();
  component->Visual->LevelTitle = "pass/level";
  // The list takes a plain hint here, with no derived kind, so the base hint must itself be a
  // record that can be written and read.
  component->Visual->ShopButtonGoTo.push_back(std::make_unique<WhereToFindItem>());
  auto componentCopy = RoundTrip(std::move(component));
  ASSERT_TRUE(componentCopy);
  EXPECT_EQ(componentCopy->StarItemDescId, 530);
  ASSERT_EQ(componentCopy->Milestones.size(), 1u);
  EXPECT_EQ(componentCopy->Milestones[0]->StarsCount, 5);
  EXPECT_EQ(componentCopy->Visual->LevelTitle, "pass/level");
  EXPECT_EQ(componentCopy->Visual->ShopButtonGoTo.size(), 1u);

  // The field-less paid pass options read and write nothing.
  auto option = std::make_unique<BattlePassComponentDescription::PaidPassOption>();
  // No bytes are expected for the fields, yet the trips below must still return an object. An
  // option of this kind is told from a missing one by its presence, not by its contents.
  EXPECT_TRUE(WriteFields(*option).empty());
  EXPECT_TRUE(RoundTrip(std::move(option)));
  EXPECT_TRUE(RoundTrip(std::make_unique<BattlePassGameEventDescriptionData::PaidPassOption>()));
}

// The reset hour looks meaningless for a list that is not daily, but leaving it out would shift
// the id and tag that follow it. The layout is fixed and does not depend on DailyQuest.
TEST(QuestDescriptions, QuestListWritesItsResetHourEvenWhenNotDaily) {
  auto list = std::make_unique<QuestListItemDataDescription>();
  list->Id = 4;
  list->DailyQuest = false;
  // The hour takes four bytes (05 00 00 00) while the id takes two (04 00). The leading 01 is the
  // empty quest list, since a list is written as its count plus one.
  list->DailyResetHour = 5;
  // No quests, not daily, reset hour 5, then id 4 and a null tag.
  EXPECT_EQ(Hex(WriteFields(*list)), Fields({"01", "00", "05 00 00 00", "04 00", "00"}));
  auto copy = RoundTrip(std::move(list));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->DailyResetHour, 5);
  EXPECT_FALSE(copy->DailyQuest);
}

// Sends one quest with its reward, price and visual through a trip inside its list, then the item
// that stands for a quest list.
TEST(QuestDescriptions, QuestsRoundTripWithVisualPricesAndAccumulators) {
  auto list = std::make_unique<QuestListItemDataDescription>();
  auto price = std::make_unique<Price>();
  price->Add(51, 20);
  auto drop = std::make_unique<DropItems>();
  drop->Items.push_back(std::make_unique<DropItem>(13, 300));
  // The 99 is the constructor's sort number. It is not written, so the Order field set below is
  // what has to survive: 3 comes back, not 99.
  auto quest = std::make_unique<QuestListItemDataDescription::Quest>(
      7, "q7", RecordList<PlayerRequirement>{}, RecordList<AccumulatorRequirement>{}, std::move(drop),
      RecordList<PlayerRequirement>{}, 99, true, std::move(price));
  quest->Order = 3.0f;
  quest->Visual = std::make_unique<QuestListItemDataDescription::Quest::QuestVisualDescription>();
  quest->Visual->Title = "quests/title";
  quest->Visual->IconBackColor = 0x11223344u;
  // A shelf hint is placed in a list of general hints; its Type() is checked later to show that
  // the class was kept.
  quest->Visual->GoTo.push_back(std::make_unique<WhereToFindItemOnShelf>());
  list->Quests.push_back(std::move(quest));
  list->DailyQuest = true;

  auto copy = RoundTrip(std::move(list));
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->Quests.size(), 1u);
  const auto& q = *copy->Quests[0];
  EXPECT_EQ(q.Id, 7);
  EXPECT_EQ(q.Tag, "q7");
  EXPECT_EQ(q.Order, 3.0f) << "the sort number of the constructor is not stored";
  EXPECT_TRUE(q.IsAdvertisementQuest);
  ASSERT_TRUE(q.ForceCompletePrice);
  // The hard price is the count of item 51 in the price, so the 20 added above is returned.
  EXPECT_EQ(PriceExtensions::GetHardPrice(q.ForceCompletePrice.get()), 20);
  ASSERT_TRUE(q.DropItems);
  EXPECT_EQ(q.DropItems->Items[0]->Count, 300);
  ASSERT_TRUE(q.Visual);
  EXPECT_EQ(q.Visual->Title, "quests/title");
  EXPECT_EQ(q.Visual->IconBackColor, 0x11223344u);
  ASSERT_EQ(q.Visual->GoTo.size(), 1u);
  EXPECT_EQ(q.Visual->GoTo[0]->Type(), WhereToFindItem::WhereToFindItemTypes::Shelf);
  EXPECT_TRUE(copy->DailyQuest);

  auto item = std::make_unique<QuestListItemDescription>(33, "daily_quests");
  // Data is a plain stored number, separate from the item's own id 33. Both are checked, so
  // swapping them in the wire order would show.
  item->Data = 4;
  auto itemCopy = RoundTrip(std::move(item));
  ASSERT_TRUE(itemCopy);
  EXPECT_EQ(itemCopy->Id, 33);
  EXPECT_EQ(itemCopy->Tag, "daily_quests");
  EXPECT_EQ(itemCopy->Data, 4);
  EXPECT_EQ(itemCopy->ItemDescType2(), ItemType::QuestsList);
}

// Fills one slot with five quest kinds and checks that each comes back as its own class with its
// own field. The sizes are measured before the moves below, after which these pointers are null.
TEST(QuestDescriptions, MissionQuestKindComesFromTheTypeIdNotTheData) {
  auto slot = std::make_unique<AggregatorMissionsQuestSlotDescription>();
  auto hero = std::make_unique<CompleteByHeroMissionQuest>();
  hero->HeroItemDescId = 41;
  auto grade = std::make_unique<CompleteByHeroWithGradeMissionQuest>();
  grade->Grade = 3;
  // Built with another type value: the class decides once read back.
  auto rarity = std::make_unique<CompleteByHeroWithRarityMissionQuest>(MissionQuest::Types::Core);
  rarity->RarityDescId = 2;
  // Until it is written, the quest reports what its constructor was given. The value is lost on
  // the trip, where the third entry comes back as CompleteByHeroWithRarity.
  EXPECT_EQ(rarity->Type(), MissionQuest::Types::Core);
  auto weapon = std::make_unique<CompleteByWeaponMissionQuest>();
  weapon->WeaponItemDescId = 22;
  auto core = std::make_unique<CoreMissionQuest>();
  // 70000 does not fit in 16 bits, so this value fails if the field is narrowed to the two bytes
  // that an item id uses.
  core->MissionObjectiveIndex = 70000;
  EXPECT_EQ(WriteFields(*hero).size(), 2u) << "each kind writes only its own field";
  EXPECT_EQ(WriteFields(*core).size(), 4u);
  slot->QuestsPool.push_back(std::move(hero));
  slot->QuestsPool.push_back(std::move(grade));
  slot->QuestsPool.push_back(std::move(rarity));
  slot->QuestsPool.push_back(std::move(weapon));
  slot->QuestsPool.push_back(std::move(core));

  auto copy = RoundTrip(std::move(slot));
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->QuestsPool.size(), 5u);
  const MissionQuest::Types types[] = {MissionQuest::Types::CompleteByHero, MissionQuest::Types::CompleteByHeroWithGrade,
                                       MissionQuest::Types::CompleteByHeroWithRarity,
                                       MissionQuest::Types::CompleteByWeapon, MissionQuest::Types::Core};
  // The pool keeps its order, so position i must hold the kind that was pushed at i. The index is
  // printed on failure to show which one is wrong.
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(copy->QuestsPool[i]->Type(), types[i]) << i;
  // A dynamic_cast to a reference throws if the class is wrong, so these checks cannot read a
  // field from an object of another kind.
  EXPECT_EQ(dynamic_cast<const CompleteByHeroMissionQuest&>(*copy->QuestsPool[0]).HeroItemDescId, 41);
  EXPECT_EQ(dynamic_cast<const CompleteByHeroWithGradeMissionQuest&>(*copy->QuestsPool[1]).Grade, 3);
  EXPECT_EQ(dynamic_cast<const CompleteByHeroWithRarityMissionQuest&>(*copy->QuestsPool[2]).RarityDescId, 2);
  EXPECT_EQ(dynamic_cast<const CompleteByWeaponMissionQuest&>(*copy->QuestsPool[3]).WeaponItemDescId, 22);
  EXPECT_EQ(dynamic_cast<const CoreMissionQuest&>(*copy->QuestsPool[4]).MissionObjectiveIndex, 70000);
  // The weapon quest belongs to the MetaMissionQuest branch and the core quest does not. Code that
  // sorts quests by this cast relies on that split.
  EXPECT_NE(dynamic_cast<const MetaMissionQuest*>(copy->QuestsPool[3].get()), nullptr);
  EXPECT_EQ(dynamic_cast<const MetaMissionQuest*>(copy->QuestsPool[4].get()), nullptr);
}

// A reward bar is a star item and an ordered list of points, each with its own threshold, icon and
// drop.
TEST(QuestDescriptions, RewardBarRoundTripsItsPoints) {
  auto bar = std::make_unique<RewardBarComponentDescription>();
  bar->StarItemDescId = 530;
  // Makes two points, "chest3" at 3 stars and "chest9" at 9. The later checks look at the second
  // one, so losing or swapping a point is noticed.
  for (int32_t stars : {3, 9}) {
    auto point = std::make_unique<RewardBarComponentPointDescription>();
    point->MinStars = stars;
    point->Icon = "chest" + std::to_string(stars);
    point->Drop = std::make_unique<DropItems>();
    bar->Points.push_back(std::move(point));
  }
  auto copy = RoundTrip(std::move(bar));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->StarItemDescId, 530);
  ASSERT_EQ(copy->Points.size(), 2u);
  EXPECT_EQ(copy->Points[1]->MinStars, 9);
  EXPECT_EQ(copy->Points[1]->Icon, "chest9");
  EXPECT_TRUE(copy->Points[0]->Drop);
}

}  // namespace
