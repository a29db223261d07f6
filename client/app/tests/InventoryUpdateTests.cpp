// The joining of the multi-part item push (27.103, with the mends: a
// deactivation empties the buffer, an empty final part ends its batch, a
// new part 0 drops an unfinished batch) and the inventory's application of
// a joined batch (27.110): the tables and references of every kind, the
// records and events, replacement and removal, the entries it skips
// (null, no item, an OnUpdate the database refuses) and Clear.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/ItemsService.h"
#include "client/app/inventory/PlayerInventory.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/ContainerModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/QuestModels.h"
#include "meta/models/RuneModels.h"
#include "meta/models/ShopModels.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"
#include "testing/meta/MetaKinds.h"

namespace {

using namespace ArvMeta::Inventory;
using ArvMeta::UpdatedItem;
using Shared::ArvMeta::Items::ItemsUpdate;
using Testing::App::MetaRig;
using Entries = std::vector<std::unique_ptr<ItemUpdateContainer>>;

// A plain substring search over the formatted lines. One match is enough, so a message logged
// twice passes as well, and callers can quote just the fixed part of a line.
bool HasLine(const Testing::LogCapture& log, const std::string& part) {
  for (const std::string& line : log.Formatted()) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

// Entries of currencies 13 with the item ids from `first` on.
Entries Currencies(int32_t first, int32_t count) {
  Entries entries;
  for (int32_t i = 0; i < count; ++i) {
    // The count grows with the position: Currencies(1, 3) gives ids 1, 2, 3 with counts 0, 10, 20,
    // so the first stack is an empty one.
    entries.push_back(ItemUpdateContainer::Add(std::make_unique<CurrencyItem>(ItemID(first + i), 13, 10 * i, 1)));
  }
  return entries;
}

// ------------------------------------------------------------------ joining

struct PartCase {
  // Part counts from 0 and Max is the index of the final part, not the number of parts: {0, 0} is
  // a whole push by itself, and a push of three parts carries Max 2.
  uint8_t Part;
  uint8_t Max;
  int32_t Entries;
};

// Name becomes the suffix of the generated test's name, so it must be unique in the suite and hold
// nothing but letters, digits and underscores.
struct JoinCase {
  const char* Name;
  std::vector<PartCase> Parts;
  // The item ids of each delivered list, in delivery order.
  std::vector<std::vector<int32_t>> Deliveries;
  // An empty text means the log is not checked for this case; it does not assert that nothing was
  // logged.
  const char* Warning;
};

class ItemsJoin : public ::testing::TestWithParam<JoinCase> {};

// Each case gets a new service, and the handler is added before the first part. The whole list of
// deliveries is compared at the end, so an extra, missing or empty delivery fails the case too.
TEST_P(ItemsJoin, PartsAreJoinedInArrivalOrderAndDeliveredAtTheFinalPart) {
  Testing::LogCapture log;
  ArvMeta::Items::ItemsService service;
  std::vector<std::vector<int32_t>> delivered;
  service.ItemsUpdated.Add([&](ArvMeta::Items::ItemsService::UpdateList& list) {
    std::vector<int32_t> ids;
    // The ids are copied out during the call because the list is the service's and is emptied
    // afterwards. A null entry would show up as -1 instead of being dereferenced.
    for (const auto& entry : list) ids.push_back(entry ? entry->ItemId.SerializeTo() : -1);
    delivered.push_back(ids);
  });
  // The ids run on across the parts of a case, dropped ones included, so a delivered id tells
  // which part it came from. In NewPartZeroDropsTheUnfinished the dropped part used 1 and 2, which
  // is why the delivery is {3}.
  int32_t next = 1;
  for (const PartCase& step : GetParam().Parts) {
    ItemsUpdate part(step.Part, step.Max, Currencies(next, step.Entries));
    next += step.Entries;
    service.OnItemsUpdated(part);
  }
  EXPECT_EQ(delivered, GetParam().Deliveries);
  if (GetParam().Warning[0] != '\0') {
    EXPECT_TRUE(HasLine(log, GetParam().Warning)) << GetParam().Warning;
  }
}

// A part is final when its index equals Max, and gaps are not noticed: MissingMiddlePart gets
// parts 0 and 2 of Max 2 and still delivers 1, 2, 3. EmptySinglePart expects no delivery at all,
// not a delivery of an empty list.
INSTANTIATE_TEST_SUITE_P(
    Cases, ItemsJoin,
    ::testing::Values(
        JoinCase{"SinglePart", {{0, 0, 3}}, {{1, 2, 3}}, ""},
        JoinCase{"ThreeParts", {{0, 2, 2}, {1, 2, 1}, {2, 2, 2}}, {{1, 2, 3, 4, 5}}, ""},
        JoinCase{"MissingMiddlePart", {{0, 2, 2}, {2, 2, 1}}, {{1, 2, 3}}, ""},
        // Mended: the empty final part ends the batch the earlier parts began.
        JoinCase{"EmptyFinalPart", {{0, 1, 2}, {1, 1, 0}}, {{1, 2}}, ""},
        JoinCase{"EmptySinglePart", {{0, 0, 0}}, {}, ""},
        // Mended: a new part 0 drops the unfinished batch with a warning.
        JoinCase{"NewPartZeroDropsTheUnfinished",
                 {{0, 2, 2}, {0, 0, 1}},
                 {{3}},
                 "[Item] Unfinished update of 2 entries dropped: a new update began"},
        JoinCase{"APartAfterTheFinalOneStartsTheNextBatch",
                 {{0, 0, 1}, {0, 1, 1}, {1, 1, 2}},
                 {{1}, {2, 3, 4}},
                 ""}),
    [](const ::testing::TestParamInfo<JoinCase>& p) { return std::string(p.param.Name); });

// Parts of one push may straddle a deactivation. What was buffered before it must not be joined to
// what comes after, or a later push would carry entries of a connection that is gone.
TEST(ItemsJoinBuffer, ADeactivationEmptiesTheBufferSoADeadConnectionsPartsNeverArrive) {
  Testing::LogCapture log;
  MetaRig rig;
  ArvMeta::Items::ItemsService& service = rig.Inventory().ItemsService();
  int32_t deliveries = 0;
  size_t size = 0;
  // The handler outlives Deactivate: it is added once here and still receives the delivery made
  // afterwards.
  service.ItemsUpdated.Add([&](ArvMeta::Items::ItemsService::UpdateList& list) {
    ++deliveries;
    size = list.size();
  });
  // Part 0 of Max 1 is not final, so its two entries wait in the buffer and no handler runs yet.
  ItemsUpdate first(0, 1, Currencies(1, 2));
  service.OnItemsUpdated(first);
  EXPECT_EQ(service.PendingEntries(), 2u);
  service.Deactivate();
  EXPECT_EQ(service.PendingEntries(), 0u);
  EXPECT_TRUE(HasLine(log, "[Item] 2 entries of an unfinished update dropped at deactivation"));
  // This part is final and finds an empty buffer, so it is delivered alone: size 1, where a
  // surviving buffer would have given 3.
  ItemsUpdate last(1, 1, Currencies(10, 1));
  service.OnItemsUpdated(last);
  EXPECT_EQ(deliveries, 1);
  EXPECT_EQ(size, 1u);
}

TEST(ItemsJoinBuffer, NullEntriesArePassedOnWithAWarningAndALateHandlerGetsTheWholeList) {
  Testing::LogCapture log;
  ArvMeta::Items::ItemsService service;
  Entries entries = Currencies(1, 2);
  // The null goes between ids 1 and 2, at index 1, and that index is what the warning names. The
  // service does not filter it out; skipping nulls is left to whoever applies the list.
  entries.insert(entries.begin() + 1, nullptr);
  ItemsUpdate first(0, 1, std::move(entries));
  service.OnItemsUpdated(first);
  EXPECT_TRUE(HasLine(log, "[Item] Part update NULL: 1"));
  std::vector<bool> nulls;
  // Added after part 0 has arrived. It still sees the earlier entries, because parts are held in
  // the service and handed over just once, at the final part.
  service.ItemsUpdated.Add([&](ArvMeta::Items::ItemsService::UpdateList& list) {
    for (const auto& entry : list) nulls.push_back(entry == nullptr);
  });
  ItemsUpdate last(1, 1, Currencies(5, 1));
  service.OnItemsUpdated(last);
  // Two currencies with the null between them, then the one entry of the final part: four places
  // in arrival order.
  EXPECT_EQ(nulls, (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(service.PendingEntries(), 0u);
}

// The exception must end inside OnItemsUpdated, or the checks below would not be reached. The
// buffer has to be emptied on this path too, since entries left behind would be joined to the next
// push.
TEST(ItemsJoinBuffer, AThrowingHandlerIsLoggedAndTheBufferEmptied) {
  Testing::LogCapture log;
  ArvMeta::Items::ItemsService service;
  service.ItemsUpdated.Add([](ArvMeta::Items::ItemsService::UpdateList&) { throw std::runtime_error("boom"); });
  ItemsUpdate part(0, 0, Currencies(1, 2));
  service.OnItemsUpdated(part);
  EXPECT_TRUE(HasLine(log, "[Item] Applying an update failed: boom"));
  EXPECT_EQ(service.PendingEntries(), 0u);
}

// -------------------------------------------------------------- application

// Records what the inventory's events carried.
struct Events {
  // Both handlers capture this and are not removed, so the object must stay at its address and no
  // update may be applied once it is gone. Batches applied before its construction are not
  // counted, which several tests use to ignore their set-up.
  explicit Events(ArvMeta::PlayerInventory& inventory) {
    inventory.ItemWasUpdated.Add([this](const Item* old, const Item* fresh) { Pairs.emplace_back(old, fresh); });
    inventory.InventoryWasUpdated.Add([this](const std::vector<UpdatedItem>& list) {
      ++Batches;
      // Records is overwritten by each batch while Pairs keeps growing: after an add and a later
      // update, Pairs holds two elements and Records one.
      Records = list;
      // The address of the inventory's own list, kept beside the copy to show what becomes of that
      // list once the call has returned.
      Kept = &list;
    });
  }
  // Meant for comparing addresses. An item may already be destroyed when the batch is over, so a
  // test must not read through these pointers unless it knows the inventory still owns the object.
  std::vector<std::pair<const Item*, const Item*>> Pairs;
  std::vector<UpdatedItem> Records;
  const std::vector<UpdatedItem>* Kept = nullptr;
  int32_t Batches = 0;
};

// GoogleTest builds a new fixture for each test, so each one starts with a new rig and inventory
// on the kinds database.
class KindsInventory : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
  // database.
  void SetUp() override { ASSERT_TRUE(rig.UseDatabase(MetaTesting::KindsContainer())); }
  ArvMeta::PlayerInventory& Inv() { return rig.Inventory(); }
  // The entries are taken by value and passed on as an lvalue, so the vector and whatever is left
  // in it are destroyed on return. Items stay alive beyond that just where the inventory took them
  // over.
  void Apply(Entries entries) { Inv().OnItemsUpdated(entries); }
  // Puts the items into a single batch in the given order, so one inventory event covers them and
  // record i belongs to item i.
  void AddAll(std::vector<std::unique_ptr<Item>> items) {
    Entries entries;
    for (auto& item : items) entries.push_back(ItemUpdateContainer::Add(std::move(item)));
    Apply(std::move(entries));
  }
  MetaRig rig;
};

// Goes through the whole life of each kind in two batches. The first must fill the right table or
// reference, and the second must undo it by id alone, since a delete entry carries no item.
TEST_F(KindsInventory, OneItemOfEachKindFillsItsTableOrReferenceAndDeletesEmptyThemAgain) {
  Events events(Inv());
  std::vector<std::unique_ptr<Item>> items = MetaTesting::OneOfEachKind(1);
  const size_t count = items.size();
  // The addresses are noted before the items are moved away. Matching them with the events below
  // shows that the inventory stores the very objects it was given and makes no copies.
  std::vector<const Item*> objects;
  for (const auto& item : items) objects.push_back(item.get());
  AddAll(std::move(items));
  // The sizes are asserted, not just expected, because the loop below indexes Pairs and Records up
  // to count.
  ASSERT_EQ(events.Batches, 1);
  ASSERT_EQ(events.Pairs.size(), count);
  ASSERT_EQ(events.Records.size(), count);
  for (size_t i = 0; i < count; ++i) {
    EXPECT_EQ(events.Pairs[i].first, nullptr);
    EXPECT_EQ(events.Pairs[i].second, objects[i]);
    EXPECT_TRUE(events.Records[i].isAdding);
    EXPECT_EQ(events.Records[i].itemDescriptionType, objects[i]->ItemDescType());
  }
  ArvMeta::PlayerInventory& inv = Inv();
  // Items holds each kind, also those with no table of their own, so its count is the full number,
  // while the tables below overlap or leave kinds out.
  EXPECT_EQ(inv.Items.Count(), int32_t(count));
  EXPECT_EQ(inv.Heroes.Count(), 1);
  EXPECT_EQ(inv.Weapons.Count(), 1);
  EXPECT_EQ(inv.Equipment.Count(), 2) << "the weapon and the plain piece";
  EXPECT_EQ(inv.Currencies.Count(), 1);
  EXPECT_EQ(inv.ShardsByItemDescriptionId.Count(), 2) << "a hero shard and a weapon shard";
  EXPECT_EQ(inv.HeroSkins.Count(), 1);
  EXPECT_EQ(inv.Runes.Count(), 1);
  EXPECT_EQ(inv.Dummies.Count(), 1);
  EXPECT_EQ(inv.Offers.Count(), 1);
  EXPECT_EQ(inv.ContainersByDescriptionId.Count(), 1);
  EXPECT_EQ(inv.SteppedContainers.Count(), 1);
  EXPECT_EQ(inv.GameEvents.Count(), 5) << "the five event kinds";
  EXPECT_EQ(inv.QuestsListsByItemDescriptionId.Count(), 1);
  EXPECT_NE(inv.CoreBuildingItem, nullptr);
  EXPECT_NE(inv.StoryMissions, nullptr);
  EXPECT_NE(inv.DailyMissionsItem, nullptr);
  EXPECT_NE(inv.AccountClientItem, nullptr);
  EXPECT_NE(inv.ShipItem, nullptr);
  EXPECT_NE(inv.HeroBuildingItem, nullptr);
  EXPECT_NE(inv.ContainersBuildingItem, nullptr);
  EXPECT_NE(inv.TowerBuildingItem, nullptr);
  EXPECT_NE(inv.AsyncPvpBuildingItem, nullptr);
  EXPECT_NE(inv.CraftBuildingItem, nullptr);
  EXPECT_NE(inv.TaskBuildingItem, nullptr);
  EXPECT_NE(inv.RewardedVideoItem, nullptr);
  EXPECT_NE(inv.WeaponBuildingItem, nullptr);
  EXPECT_NE(inv.AggregatorMissionsBuildingItem, nullptr);
  EXPECT_NE(inv.RunesBuildingItem, nullptr);
  // The shop of this database is neither 422 nor 147; the stepped container not 281.
  EXPECT_EQ(inv.BlackMarketShopBuildingItem, nullptr);
  EXPECT_EQ(inv.AsyncPvpShopBuildingItem, nullptr);
  EXPECT_EQ(inv.RewardedVideoSteppedContainerItem, nullptr);
  // Every building kind with a building class is in Buildings; the account is not.
  for (const auto& [id, building] : inv.Buildings) {
    EXPECT_NE(building->ItemDescType(), ItemType::AccountId);
    // Items owns the object and Buildings merely points at it, so the two must agree on the
    // address for each id.
    EXPECT_EQ(inv.Items.TryGet(id)->get(), building);
  }
  EXPECT_EQ(inv.Buildings.Count(), 14) << "kinds 8 9 10 11 12 14 16 21 22 23 24 26 42 43";

  Entries deletes;
  // Relies on OneOfEachKind(1) having numbered its items from 1 without gaps.
  for (int32_t id = 1; id <= int32_t(count); ++id) deletes.push_back(ItemUpdateContainer::Delete(ItemID(id)));
  Apply(std::move(deletes));
  EXPECT_EQ(events.Batches, 2);
  EXPECT_EQ(inv.Items.Count(), 0);
  // The counts can be summed because none can be negative: the sum is 0 only if each table is
  // empty.
  EXPECT_EQ(inv.Heroes.Count() + inv.Weapons.Count() + inv.Equipment.Count() + inv.Buildings.Count() +
                inv.Currencies.Count() + inv.ShardsByItemDescriptionId.Count() + inv.HeroSkins.Count() +
                inv.Runes.Count() + inv.Dummies.Count() + inv.Offers.Count() + inv.ContainersByDescriptionId.Count() +
                inv.SteppedContainers.Count() + inv.GameEvents.Count() + inv.QuestsListsByItemDescriptionId.Count(),
            0);
  // The references are raw views of objects owned by Items. One left set after its delete would
  // point at a destroyed item.
  EXPECT_EQ(inv.CoreBuildingItem, nullptr);
  EXPECT_EQ(inv.StoryMissions, nullptr);
  EXPECT_EQ(inv.DailyMissionsItem, nullptr);
  EXPECT_EQ(inv.AccountClientItem, nullptr);
  EXPECT_EQ(inv.ShipItem, nullptr);
  EXPECT_EQ(inv.HeroBuildingItem, nullptr);
  EXPECT_EQ(inv.ContainersBuildingItem, nullptr);
  EXPECT_EQ(inv.TowerBuildingItem, nullptr);
  EXPECT_EQ(inv.AsyncPvpBuildingItem, nullptr);
  EXPECT_EQ(inv.CraftBuildingItem, nullptr);
  EXPECT_EQ(inv.TaskBuildingItem, nullptr);
  EXPECT_EQ(inv.RewardedVideoItem, nullptr);
  EXPECT_EQ(inv.WeaponBuildingItem, nullptr);
  EXPECT_EQ(inv.AggregatorMissionsBuildingItem, nullptr);
  EXPECT_EQ(inv.RunesBuildingItem, nullptr);
  for (const UpdatedItem& record : events.Records) {
    EXPECT_TRUE(record.isDeleting);
    EXPECT_EQ(record.newItem, nullptr);
  }
}

// The batch event is raised once per call, not once per change, so a handler must cope with an
// empty list of records.
TEST_F(KindsInventory, AnEmptyBatchRaisesOneEmptyInventoryEventAndNoItemEvent) {
  Events events(Inv());
  Apply({});
  EXPECT_EQ(events.Batches, 1);
  EXPECT_TRUE(events.Records.empty());
  EXPECT_TRUE(events.Pairs.empty());
}

// Entries are applied strictly in order, with no merging of those that share an id. The add is
// fully stored before the delete looks it up, so both are reported although the net effect is
// nothing.
TEST_F(KindsInventory, AddThenDeleteInOneBatchGivesTwoRecordsAndLeavesNothing) {
  Events events(Inv());
  auto hero = std::make_unique<HeroItem>(ItemID(7), 1, 1, 0, 0, std::vector<ItemID>{}, std::nullopt, 0, std::nullopt);
  const Item* object = hero.get();
  Entries entries;
  entries.push_back(ItemUpdateContainer::Add(std::move(hero)));
  entries.push_back(ItemUpdateContainer::Delete(ItemID(7)));
  Apply(std::move(entries));
  ASSERT_EQ(events.Records.size(), 2u);
  EXPECT_TRUE(events.Records[0].isAdding);
  EXPECT_TRUE(events.Records[1].isDeleting);
  EXPECT_EQ(events.Pairs[1].first, object) << "the deleted old item is the added object";
  EXPECT_EQ(events.Records[1].itemId, ItemID(7));
  EXPECT_EQ(Inv().Items.Count(), 0);
  EXPECT_EQ(Inv().Heroes.Count(), 0);
}

// Add and Update store alike; what differs is the record. An add reports no old item even for an
// owned id, and an update of an unknown id stays an update with a null old item.
TEST_F(KindsInventory, AnAddOfAnOwnedIdReplacesTheObjectAndAnUpdateOfANewIdStoresIt) {
  Events events(Inv());
  Entries first;
  first.push_back(ItemUpdateContainer::Add(std::make_unique<CurrencyItem>(ItemID(3), 6, 10, 50)));
  Apply(std::move(first));
  const Item* before = Inv().Items.TryGet(ItemID(3))->get();
  Entries second;
  auto replacement = std::make_unique<CurrencyItem>(ItemID(3), 6, 20, 50);
  const Item* after = replacement.get();
  second.push_back(ItemUpdateContainer::Add(std::move(replacement)));
  second.push_back(ItemUpdateContainer::Update(std::make_unique<CurrencyItem>(ItemID(4), 6, 5, 50)));
  Apply(std::move(second));
  ASSERT_EQ(events.Records.size(), 2u);
  EXPECT_TRUE(events.Records[0].isAdding);
  EXPECT_EQ(events.Records[0].oldItem, nullptr) << "an add has no old item, even when it replaces";
  EXPECT_TRUE(events.Records[1].isUpdating);
  EXPECT_EQ(events.Records[1].oldItem, nullptr);
  EXPECT_NE(before, after);
  EXPECT_EQ(Inv().Items.TryGet(ItemID(3))->get(), after);
  // The kind's table must be pointed at the new object together with Items, because the replaced
  // one is no longer owned by anybody.
  EXPECT_EQ(*Inv().Currencies.TryGet(ItemID(3)), after);
  // Ids 3 and 4: the replacement reuses its key and does not add a third entry.
  EXPECT_EQ(Inv().Currencies.Count(), 2);
}

TEST_F(KindsInventory, AnUpdateReplacesTheObjectAndReportsTheOldOne) {
  Events events(Inv());
  Entries first;
  first.push_back(ItemUpdateContainer::Add(std::make_unique<CurrencyItem>(ItemID(3), 6, 10, 50)));
  Apply(std::move(first));
  const Item* before = Inv().Items.TryGet(ItemID(3))->get();
  // The objects are valid only during the events.
  int32_t oldCount = -1;
  int32_t newCount = -1;
  // Added after the first batch on purpose: an add passes a null old item, which this handler
  // would dereference. The casts hold because the second batch contains nothing but a currency.
  Inv().ItemWasUpdated.Add([&](const Item* old, const Item* fresh) {
    oldCount = static_cast<const CurrencyItem*>(old)->Count();
    newCount = static_cast<const CurrencyItem*>(fresh)->Count();
  });
  Entries second;
  second.push_back(ItemUpdateContainer::Update(std::make_unique<CurrencyItem>(ItemID(3), 6, 11, 50)));
  Apply(std::move(second));
  ASSERT_EQ(events.Pairs.size(), 2u);
  EXPECT_EQ(events.Pairs[1].first, before);
  EXPECT_EQ(oldCount, 10) << "the old object is unchanged";
  EXPECT_EQ(newCount, 11);
  // The new count takes the place of the old one: 11, not 10 + 11.
  EXPECT_EQ(Inv().GetItemsCount(6, -1), 11);
}

// A weapon is entered twice under one id, so its delete has to reach both tables, while the plain
// piece next to it must stay where it is.
TEST_F(KindsInventory, AWeaponIsInWeaponsAndEquipmentAndAPlainPieceInEquipmentOnly) {
  Entries entries;
  entries.push_back(ItemUpdateContainer::Add(std::make_unique<WeaponItem>(ItemID(1), 3, 0, 0, ItemID::Invalid, std::nullopt, 0)));
  entries.push_back(
      ItemUpdateContainer::Add(std::make_unique<DefaultEquipmentItemClient>(ItemID(2), 25, 0, 0, ItemID::Invalid, std::nullopt, 0)));
  Apply(std::move(entries));
  EXPECT_TRUE(Inv().Weapons.ContainsKey(ItemID(1)));
  EXPECT_TRUE(Inv().Equipment.ContainsKey(ItemID(1)));
  EXPECT_FALSE(Inv().Weapons.ContainsKey(ItemID(2)));
  EXPECT_TRUE(Inv().Equipment.ContainsKey(ItemID(2)));
  Entries deletes;
  deletes.push_back(ItemUpdateContainer::Delete(ItemID(1)));
  Apply(std::move(deletes));
  EXPECT_FALSE(Inv().Weapons.ContainsKey(ItemID(1)));
  EXPECT_FALSE(Inv().Equipment.ContainsKey(ItemID(1)));
  EXPECT_TRUE(Inv().Equipment.ContainsKey(ItemID(2)));
}

// The table is keyed by 1, not by the shards' own description 2, so the second shard takes over
// the slot of the first. The count then comes from that shard alone: 4, not 3 + 4.
TEST_F(KindsInventory, TwoShardsOfOneHeroAreBothOwnedAndTheTableKeepsTheLastStored) {
  Entries entries;
  entries.push_back(ItemUpdateContainer::Add(std::make_unique<HeroShardItem>(ItemID(1), 2, 3, 1)));
  entries.push_back(ItemUpdateContainer::Add(std::make_unique<HeroShardItem>(ItemID(2), 2, 4, 1)));
  Apply(std::move(entries));
  EXPECT_EQ(Inv().Items.Count(), 2);
  ASSERT_TRUE(Inv().ShardsByItemDescriptionId.ContainsKey(1));
  EXPECT_EQ((*Inv().ShardsByItemDescriptionId.TryGet(1))->ItemId, ItemID(2));
  EXPECT_EQ(Inv().GetItemsCount(2, -1), 4) << "a shard description counts its shard";
}

// The batch event still comes, with no records, so its arrival alone does not mean that something
// changed.
TEST_F(KindsInventory, ADeleteOfAnIdNotOwnedRecordsNothing) {
  Events events(Inv());
  Entries entries;
  entries.push_back(ItemUpdateContainer::Delete(ItemID(99)));
  Apply(std::move(entries));
  EXPECT_EQ(events.Batches, 1);
  EXPECT_TRUE(events.Records.empty());
  EXPECT_TRUE(events.Pairs.empty());
}

TEST_F(KindsInventory, NullEntriesAndEntriesWithoutAnItemAreSkippedAndTheBatchGoesOn) {
  Testing::LogCapture log;
  Events events(Inv());
  Entries entries;
  entries.push_back(nullptr);
  // Built with the constructor directly to get an entry that has a type and an id but no item, for
  // both Update and Add.
  entries.push_back(std::make_unique<ItemUpdateContainer>(ItemUpdateType::Update, ItemID(5), nullptr));
  entries.push_back(std::make_unique<ItemUpdateContainer>(ItemUpdateType::Add, ItemID(6), nullptr));
  entries.push_back(ItemUpdateContainer::Add(std::make_unique<CurrencyItem>(ItemID(7), 6, 1, 50)));
  Apply(std::move(entries));
  // The number is the entry's index in the batch. Of the four entries just the last can be
  // applied, so a single record must remain.
  EXPECT_TRUE(HasLine(log, "[Item] NULL: 0"));
  EXPECT_TRUE(HasLine(log, "PlayerInventory.OnSingleItemUpdated() Item is null!"));
  ASSERT_EQ(events.Records.size(), 1u);
  EXPECT_EQ(events.Records[0].itemId, ItemID(7));
}

TEST_F(KindsInventory, AnItemTheDatabaseRefusesIsSkippedAndTheOwnedItemKeepsItsEarlierObject) {
  Entries first;
  first.push_back(ItemUpdateContainer::Add(std::make_unique<HeroItem>(ItemID(1), 1, 1, 0, 0, std::vector<ItemID>{},
                                                                      std::nullopt, 0, std::nullopt)));
  Apply(std::move(first));
  const Item* before = Inv().Items.TryGet(ItemID(1))->get();
  // The log and the events start after the hero is in place, so they cover just the second batch.
  Testing::LogCapture log;
  Events events(Inv());
  Entries second;
  // The owned hero again, under a description the database lacks: OnUpdate fails.
  second.push_back(ItemUpdateContainer::Update(
      std::make_unique<HeroItem>(ItemID(1), 999, 1, 1, 0, std::vector<ItemID>{}, std::nullopt, 0, std::nullopt)));
  // A weapon under a description id the database lacks.
  second.push_back(ItemUpdateContainer::Add(std::make_unique<WeaponItem>(ItemID(2), 999, 0, 0, ItemID::Invalid, std::nullopt, 0)));
  second.push_back(ItemUpdateContainer::Add(std::make_unique<CurrencyItem>(ItemID(3), 6, 1, 50)));
  Apply(std::move(second));
  EXPECT_TRUE(HasLine(log, "skipped")) << "each refused entry is logged";
  // Items and Heroes must both keep the earlier object: a refusal may not leave one table changed
  // and the other not.
  EXPECT_EQ(Inv().Items.TryGet(ItemID(1))->get(), before);
  EXPECT_EQ(*Inv().Heroes.TryGet(ItemID(1)), before);
  EXPECT_EQ(static_cast<const HeroItem*>(before)->Level(), 0);
  EXPECT_FALSE(Inv().Items.ContainsKey(ItemID(2)));
  ASSERT_EQ(events.Records.size(), 1u) << "only the currency was applied";
  EXPECT_EQ(events.Records[0].itemId, ItemID(3));
}

// The account is reachable by its reference but absent from Buildings, so its delete must clear
// the reference without depending on a Buildings entry.
TEST_F(KindsInventory, TheAccountNeverEntersBuildingsAndItsDeleteClearsTheReference) {
  Entries entries;
  auto account = std::make_unique<AccountClientItem>();
  account->ItemId = ItemID(1);
  account->DescId = 13;
  entries.push_back(ItemUpdateContainer::Add(std::move(account)));
  Apply(std::move(entries));
  EXPECT_NE(Inv().AccountClientItem, nullptr);
  EXPECT_FALSE(Inv().Buildings.ContainsKey(ItemID(1)));
  Entries deletes;
  deletes.push_back(ItemUpdateContainer::Delete(ItemID(1)));
  Apply(std::move(deletes));
  EXPECT_EQ(Inv().AccountClientItem, nullptr);
}

TEST_F(KindsInventory, LookupsOfKindsWithoutATableGiveNothingAndCountsTheirDefault) {
  std::vector<std::unique_ptr<Item>> items = MetaTesting::OneOfEachKind(1);
  AddAll(std::move(items));
  // A null here does not mean the item is not owned: the look-up goes by kind, and a kind without
  // a look-up gives null even while Items holds it.
  EXPECT_EQ(Inv().TryGetFirstItem(32), nullptr) << "a red diamond lives in Items only";
  EXPECT_EQ(Inv().TryGetFirstItem(33), nullptr) << "no lookup for quest lists";
  EXPECT_EQ(Inv().TryGetFirstItem(int16_t(9999)), nullptr) << "a description the database lacks";
  ASSERT_NE(Inv().TryGetFirstItem(1), nullptr);
  EXPECT_EQ(Inv().TryGetFirstItem(1)->ItemDescType(), ItemType::HeroId);
  // The unusual default -5 shows that the value comes back from the caller's argument and is not a
  // fixed -1 or 0.
  EXPECT_EQ(Inv().GetItemsCount(1, -5), -5) << "a hero carries no count";
  EXPECT_EQ(Inv().GetItemsCount(6, -5), 1000);
  EXPECT_EQ(Inv().TryGetFirstItem(12), Inv().CoreBuildingItem);
}

// The events are attached after the items are stored, so both counters start at zero. Handlers get
// no notice of Clear, so whoever keeps item pointers must drop them by other means.
TEST_F(KindsInventory, ClearForgetsEverythingAndRaisesNothing) {
  AddAll(MetaTesting::OneOfEachKind(1));
  Events events(Inv());
  Inv().Clear();
  EXPECT_EQ(events.Batches, 0);
  EXPECT_TRUE(events.Pairs.empty());
  EXPECT_EQ(Inv().Items.Count(), 0);
  EXPECT_EQ(Inv().Heroes.Count(), 0);
  EXPECT_EQ(Inv().Buildings.Count(), 0);
  // These tables are derived from the heroes, so they must be emptied with them or they would
  // speak of ids no longer owned.
  EXPECT_EQ(Inv().HeroItemIdToPower.Count(), 0);
  EXPECT_EQ(Inv().HeroItemIdToActiveRunePerks.Count(), 0);
  EXPECT_EQ(Inv().CoreBuildingItem, nullptr);
  EXPECT_EQ(Inv().AccountClientItem, nullptr);
  EXPECT_EQ(Inv().RunesBuildingItem, nullptr);
}

// The inventory lends its record list for the length of the call and then empties it. A handler
// that needs the records later must copy them, as Records does here with its three.
TEST_F(KindsInventory, TheListAHandlerKeepsIsEmptyAfterTheCall) {
  Events events(Inv());
  Apply(Currencies(1, 3));
  ASSERT_NE(events.Kept, nullptr);
  EXPECT_EQ(events.Records.size(), 3u);
  EXPECT_TRUE(events.Kept->empty());
}

TEST_F(KindsInventory, RaiseItemWasUpdatedAnnouncesOneInPlaceChangeWithoutTouchingTables) {
  Apply(Currencies(1, 1));
  Events events(Inv());
  // TryGet gives a pointer to the owning pointer in the table, hence the two dereferences.
  const Item& item = **Inv().Items.TryGet(ItemID(1));
  Inv().RaiseItemWasUpdated(item);
  ASSERT_EQ(events.Pairs.size(), 1u);
  // Old and new are the same object, because the change was made in place. A handler cannot find
  // the former value by comparing the two.
  EXPECT_EQ(events.Pairs[0].first, &item);
  EXPECT_EQ(events.Pairs[0].second, &item);
  ASSERT_EQ(events.Records.size(), 1u);
  EXPECT_TRUE(events.Records[0].isUpdating);
  EXPECT_EQ(Inv().Items.Count(), 1);
}

// ------------------------------------------------ the sample's special ids

class SampleInventory : public ::testing::Test {
 protected:
  // These tests need the descriptions 422, 147 and 281, so they run on the sample instead of the
  // kinds database.
  void SetUp() override { ASSERT_TRUE(rig.LoadSample()); }
  ArvMeta::PlayerInventory& Inv() { return rig.Inventory(); }
  void Apply(Entries entries) { Inv().OnItemsUpdated(entries); }
  MetaRig rig;
};

// Makes a shop of grade 1 that the caller owns. The id names the item and desc decides which of
// the two references it sets.
std::unique_ptr<ShopBuildingClient> Shop(int32_t id, int16_t desc) {
  auto shop = std::make_unique<ShopBuildingClient>();
  shop->ItemId = ItemID(id);
  shop->DescId = desc;
  shop->SetGrade(1);
  return shop;
}

TEST_F(SampleInventory, TheTwoNamedShopsSetTheirReferencesAndADeleteClearsOnlyItsOwn) {
  Entries entries;
  entries.push_back(ItemUpdateContainer::Add(Shop(1, 422)));
  entries.push_back(ItemUpdateContainer::Add(Shop(2, 147)));
  Apply(std::move(entries));
  ASSERT_NE(Inv().BlackMarketShopBuildingItem, nullptr);
  ASSERT_NE(Inv().AsyncPvpShopBuildingItem, nullptr);
  EXPECT_EQ(Inv().BlackMarketShopBuildingItem->ItemId, ItemID(1));
  EXPECT_EQ(Inv().AsyncPvpShopBuildingItem->ItemId, ItemID(2));
  EXPECT_EQ(Inv().Buildings.Count(), 2);
  Entries deletes;
  // Both shops are of one kind, so clearing by kind would wipe both references. The delete must
  // tell them apart by the item it removes.
  deletes.push_back(ItemUpdateContainer::Delete(ItemID(2)));
  Apply(std::move(deletes));
  EXPECT_EQ(Inv().AsyncPvpShopBuildingItem, nullptr);
  ASSERT_NE(Inv().BlackMarketShopBuildingItem, nullptr);
  EXPECT_EQ(Inv().BlackMarketShopBuildingItem->ItemId, ItemID(1));
}

TEST_F(SampleInventory, TheRewardedVideoBoxIsTheStepped281AndAnotherDeleteLeavesIt) {
  Entries entries;
  auto box = std::make_unique<SteppedContainerClientItem>();
  box->ItemId = ItemID(1);
  box->DescId = 281;
  entries.push_back(ItemUpdateContainer::Add(std::move(box)));
  Apply(std::move(entries));
  ASSERT_NE(Inv().RewardedVideoSteppedContainerItem, nullptr);
  EXPECT_EQ(Inv().SteppedContainers.Count(), 1);
  EXPECT_EQ(Inv().TryGetFirstItem(281), Inv().RewardedVideoSteppedContainerItem);
  Entries deletes;
  // Id 5 is not owned. The reference may be cleared by the delete of its own item, id 1, and by no
  // other.
  deletes.push_back(ItemUpdateContainer::Delete(ItemID(5)));
  Apply(std::move(deletes));
  EXPECT_NE(Inv().RewardedVideoSteppedContainerItem, nullptr);
  Entries own;
  own.push_back(ItemUpdateContainer::Delete(ItemID(1)));
  Apply(std::move(own));
  EXPECT_EQ(Inv().RewardedVideoSteppedContainerItem, nullptr);
  EXPECT_EQ(Inv().SteppedContainers.Count(), 0);
}

}  // namespace

namespace {

// The count look-up of a currency follows the first stack of its
// description through adds, replacements and removals.
TEST_F(KindsInventory, ACurrencyCountFollowsTheFirstStackOfItsDescription) {
  struct Step {
    const char* what;
    int32_t id;
    // Any other value is sent as an Update, which also stores an id not owned yet, so one kind of
    // entry serves for new and grown stacks.
    int32_t count;  // -1: delete
    int32_t expect;
  };
  // With stacks of 10 and 20 the answer stays 10, not 30: later stacks are not added in. Removing
  // 70 moves the answer on to 71 with 20, and when both are gone the caller's -1 comes back.
  const Step steps[] = {
      {"first stack", 70, 10, 10},  {"second stack", 71, 20, 10}, {"first grows", 70, 12, 12},
      // Back in: it takes the slot it left, first in the table again.
      {"first removed", 70, -1, 20}, {"first again", 70, 5, 5},    {"second removed", 71, -1, 5},
      {"all removed", 70, -1, -1},
  };
  for (const Step& s : steps) {
    Entries entries;
    if (s.count < 0) {
      entries.push_back(ItemUpdateContainer::Delete(ItemID(s.id)));
    } else {
      entries.push_back(ItemUpdateContainer::Update(std::make_unique<CurrencyItem>(ItemID(s.id), int16_t(6), s.count, int16_t(50))));
    }
    Apply(std::move(entries));
    EXPECT_EQ(Inv().GetItemsCount(6, -1), s.expect) << s.what;
  }
  Inv().Clear();
  EXPECT_EQ(Inv().GetItemsCount(6, -1), -1);
}

}  // namespace

// The hero index answers what a walk of the heroes table in its order
// answers, through adds, replacements, deletes and a reset.
TEST_F(KindsInventory, TheFirstHeroOfADescriptionFollowsTheHeroesTable) {
  // The plain linear search that serves as the yardstick: the first hero of the description in the
  // table's own order. FirstHero must give the same pointer, whatever that order is.
  const auto walk = [&](int16_t descId) -> const HeroItem* {
    for (const auto& [id, hero] : Inv().Heroes) {
      if (hero != nullptr && hero->DescId == descId) return hero;
    }
    return nullptr;
  };
  const auto hero = [](int32_t id, int16_t descId, uint8_t grade) {
    return std::make_unique<HeroItem>(ItemID(id), descId, grade, 0, 0, std::vector<ItemID>{}, std::nullopt, 0,
                                      std::nullopt);
  };
  EXPECT_EQ(Inv().FirstHero(1), nullptr);
  Entries add;
  add.push_back(ItemUpdateContainer::Add(hero(1, 1, 1)));
  add.push_back(ItemUpdateContainer::Add(hero(2, 1, 2)));
  Apply(std::move(add));
  // Asserted first, because two nulls would also compare equal and prove nothing.
  ASSERT_NE(walk(1), nullptr);
  EXPECT_EQ(Inv().FirstHero(1), walk(1));
  EXPECT_EQ(Inv().TryGetFirstItem(int16_t(1)), walk(1));
  Entries replace;
  // Replacing hero 1 puts a new object under the same id, so an index still holding the earlier
  // pointer would no longer match the table.
  replace.push_back(ItemUpdateContainer::Update(hero(1, 1, 3)));
  Apply(std::move(replace));
  EXPECT_EQ(Inv().FirstHero(1), walk(1)) << "a replaced hero object is the one indexed";
  Entries remove;
  remove.push_back(ItemUpdateContainer::Delete(ItemID(1)));
  Apply(std::move(remove));
  ASSERT_NE(walk(1), nullptr);
  EXPECT_EQ(Inv().FirstHero(1), walk(1));
  // With hero 1 gone the index has to move on to the remaining hero of the description, not just
  // drop its entry.
  EXPECT_EQ(Inv().FirstHero(1)->ItemId, ItemID(2));
  Entries last;
  last.push_back(ItemUpdateContainer::Delete(ItemID(2)));
  Apply(std::move(last));
  EXPECT_EQ(Inv().FirstHero(1), nullptr);
  EXPECT_EQ(Inv().TryGetFirstItem(int16_t(1)), nullptr);
  // A negative description is answered with null, like one without heroes.
  EXPECT_EQ(Inv().FirstHero(-1), nullptr);
}
