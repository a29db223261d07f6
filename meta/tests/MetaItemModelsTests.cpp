// The meta protocol's item models: their bytes worked out by hand from the
// wire order (own fields first, item id and description id last), the kind
// ids and flags, the state sets, the text forms, and the description
// references resolved against an item database loaded from a file.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "meta/database/ItemsDescriptions.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/EquipmentModels.h"
#include "meta/models/MetaYalProtocolVersion.h"
#include "meta/models/OfferModels.h"
#include "meta/models/RuneModels.h"
#include "meta/tests/MetaModelsTestSupport.h"
#include "meta/tests/MetaTestSupport.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"

using namespace MetaTest;

namespace {

using namespace Shared::ArvMeta;
using namespace Shared::ArvMeta::Items;
using namespace Meta::Common::Yal;
using Meta::Common::Yal::HeroSkins::HeroSkinClientItem;
using Meta::Common::Yal::Rune::RuneClientItem;
using Meta::Common::Yal::Rune::RunesBuildingClientItem;
using Network::Core::MetaYalProtocolVersion;
using Shared::Meta::Common::Offers::OfferClientItem;
using Shared::Meta::Common::Ships::ShipClientItem;

// The function-local static is built on the first call and then shared by each reader and writer
// below, so the model indexes used for writing and for creating fresh objects come from one table.
Serializer::IDataStructFactory& MetaFactory() {
  static std::unique_ptr<Serializer::RegularModelFactory> factory = MetaYalProtocolVersion::CreateModelFactory();
  return *factory;
}

// The model is taken by non-const reference because the same Serialize call also fills a model
// when it is handed a reader. A failed write is reported without stopping, so the caller still
// gets the bytes written so far to compare.
std::vector<uint8_t> Bytes(Serializer::IDataStruct& model) {
  Serializer::DataWriter writer(MetaFactory());
  EXPECT_TRUE(model.Serialize(writer));
  return writer.ToArray();
}

// Fills a default-constructed T from the bytes. The bytes carry no kind id, so the caller has to
// name the type they were written from; OnUpdate is not called, so the description references are
// not resolved here.
template <class T>
std::unique_ptr<T> Read(const std::vector<uint8_t>& bytes) {
  Serializer::DataReader reader(MetaFactory(), nullptr);
  reader.Reader.Reset(bytes, 0, -1);
  auto model = std::make_unique<T>();
  EXPECT_TRUE(model->Serialize(reader));
  // Serialize can succeed and still leave bytes behind, for example when a field is read too
  // narrow. Requiring the end of the buffer catches that.
  EXPECT_TRUE(reader.IsEndOfBuffer());
  return model;
}

ItemID Id(int32_t v) { return ItemID(v); }

// Item id 1000 and description id 8 close every record below.
constexpr const char* BLOCK = "E8 03 00 00 08 00";

// One row per kind and notable field combination. Make is a factory, not a ready item, because a
// brace-initialized vector copies its elements, and a struct holding a unique_ptr can't be copied.
struct WireCase {
  const char* Name;
  std::function<std::unique_ptr<Item>()> Make;
  // Expected hex text of the whole record, compared as a string with Hex(), so spacing and letter
  // case count as well as the values.
  std::string Fields;
  // The kind is checked through ItemDescType() and is absent from the bytes: a hero shard of kind
  // 2 starts directly with its own first field.
  uint8_t Kind;
};

// How to read the hex: integers are little-endian, so 1000 is E8 03 00 00. An optional is a 00
// byte when empty, or 01 followed by the value. A list or string starts with its length plus one,
// so 01 is an empty list, 02 one element, and "ab" is 03 61 00 62 00 with two bytes per character.
std::vector<WireCase> WireCases() {
  return {
      {"hero shard", [] { return std::make_unique<HeroShardItem>(Id(1000), 8, 3, 7); }, Fields({"07 00", "03 00 00 00", BLOCK}), 2},
      {"weapon shard", [] { return std::make_unique<WeaponShardItem>(Id(1000), 8, 4, 9); },
       Fields({"09 00", "04 00 00 00", BLOCK}), 4},
      {"ship", [] { return std::make_unique<ShipClientItem>(Id(1000), 8); }, BLOCK, 20},
      {"dummy", [] { return std::make_unique<DummyClientItem>(Id(1000), 8); }, BLOCK, 41},
      {"red diamond, expired, no expiry time",
       [] { return std::make_unique<RedDiamondClientItem>(Id(1000), 8, RedDiamondStatus::Expired, std::nullopt); },
       Fields({"01", "00", BLOCK}), 32},
      {"red diamond, active until 5",
       [] { return std::make_unique<RedDiamondClientItem>(Id(1000), 8, RedDiamondStatus::Active, 5); },
       Fields({"00", "01 05 00 00 00", BLOCK}), 32},
      {"currency", [] { return std::make_unique<CurrencyItem>(Id(1000), 8, 100, 2); },
       Fields({"64 00 00 00", "02 00", BLOCK}), 6},
      {"hero",
       [] {
         // The constructor takes the item id and description id first, while the wire puts them
         // last. The one-element equipment list becomes 02 0B 00 00 00: length one plus one, then
         // id 11.
         return std::make_unique<HeroItem>(Id(1000), 8, 3, 2, 1, std::vector<ItemID>{Id(11)}, std::nullopt, 6,
                                           std::optional<ItemID>(Id(12)));
       },
       // hero desc, level, grade, one equipment, no end time, state 6, skin 12.
       Fields({"03 00", "02 00", "01 00", "02 0B 00 00 00", "00", "06 00 00 00", "01 0C 00 00 00", BLOCK}), 1},
      {"equipment worn by nobody, rune in the first of two slots",
       [] {
         // Level 1, grade 0, no wearer, no end time, state 2. The wearer is a plain ItemID, not an
         // optional, so a default one takes four zero bytes instead of a single 00 flag.
         auto item = std::make_unique<DefaultEquipmentItemClient>(Id(1000), 8, 1, 0, ItemID(), std::nullopt, 2);
         item->RuneSlotsIndexes = {3};
         // A list of optionals nests both encodings: 03 for two slots, 01 07 00 00 00 for the
         // filled one, and a lone 00 for the empty one. The 01 ahead of the two rune lists belongs
         // to a field this case leaves at its default.
         item->InsertedRunes = {Id(7), std::nullopt};
         return item;
       },
       Fields({"01 00", "00 00", "00 00 00 00", "00", "02 00 00 00", "01", "02 03 00 00 00", "03 01 07 00 00 00 00",
               BLOCK}),
       25},
      {"weapon with the same fields as the equipment",
       [] {
         // The field values match the equipment row on purpose: the bytes come out identical and
         // the two rows differ in kind, 3 against 25. A record therefore can't reveal which of the
         // two classes wrote it.
         auto item = std::make_unique<WeaponItem>(Id(1000), 8, 1, 0, ItemID(), std::nullopt, 2);
         item->RuneSlotsIndexes = {3};
         item->InsertedRunes = {Id(7), std::nullopt};
         return item;
       },
       Fields({"01 00", "00 00", "00 00 00 00", "00", "02 00 00 00", "01", "02 03 00 00 00", "03 01 07 00 00 00 00",
               BLOCK}),
       3},
      {"loose rune", [] { return std::make_unique<RuneClientItem>(Id(1000), 8, 1, 2, 30, std::vector<int32_t>{}, std::nullopt); },
       Fields({"01 00", "02 00", "1E 00 00 00", "01", "00", BLOCK}), 38},
      {"rune in equipment 5",
       [] { return std::make_unique<RuneClientItem>(Id(1000), 8, 0, 0, 0, std::vector<int32_t>{4}, Id(5)); },
       Fields({"00 00", "00 00", "00 00 00 00", "02 04 00 00 00", "01 05 00 00 00", BLOCK}), 38},
      {"skin worn by hero 5",
       [] { return std::make_unique<HeroSkinClientItem>(Id(1000), 8, std::optional<ItemID>(Id(5))); },
       Fields({"01 05 00 00 00", BLOCK}), 37},
      {"account",
       [] {
         // The account is filled member by member. On the wire the state comes first (20 is 14 00
         // 00 00), then the level, the missing end time, the name, the tutorial flag, the rename
         // count and the stages, whose elements are two bytes wide.
         auto item = std::make_unique<AccountClientItem>();
         item->ItemId = Id(1000);
         item->DescId = 8;
         item->State = 20;
         item->SetLevel(3);
         item->Name = "ab";
         item->TutorialCompleted = true;
         item->RenamesCount = 1;
         item->CompletedTutorialStages = {4};
         return item;
       },
       Fields({"14 00 00 00", "03 00", "00", "03 61 00 62 00", "01", "01 00 00 00", "02 04 00", BLOCK}), 13},
      {"core building grading up and waiting", [] { return std::make_unique<CoreBuildingItem>(Id(1000), 8, 2, 3, std::nullopt, false); },
       Fields({"02 00", "00", "00", "03 00 00 00", BLOCK}), 12},
      {"weapon building on item 9",
       [] { return std::make_unique<WeaponBuildingItem>(Id(1000), 8, 1, 0, 77, true, std::optional<ItemID>(Id(9))); },
       Fields({"01 09 00 00 00", "01 00", "01 4D 00 00 00", "01", "00 00 00 00", BLOCK}), 9},
      {"hero building without slots",
       [] {
         // The fields of the derived building precede those shared by buildings: the empty slot
         // list (01) and the optional 60 (01 3C 00 00 00) come before grade, end time, speedup
         // flag and state. The weapon building row follows the same order with its optional item
         // id.
         return std::make_unique<HeroBuildingItem>(Id(1000), 8, 0, 0, std::nullopt, false,
                                                   std::vector<std::unique_ptr<HeroSlotClient>>{}, 60);
       },
       Fields({"01", "01 3C 00 00 00", "00 00", "00", "00", "00 00 00 00", BLOCK}), 8},
      {"runes building", [] { return std::make_unique<RunesBuildingClientItem>(Id(1000), 8, 4, 4, std::nullopt, false); },
       Fields({"04 00", "00", "00", "04 00 00 00", BLOCK}), 43},
  };
}

// Runs each row out and back: write, compare with the hand-made hex, read into a new object
// created by the factory, then write that object and compare again. The second comparison covers
// the wire fields of a kind without needing accessors for each.
TEST(MetaItemWire, EachKindWritesItsOwnFieldsThenTheItemBlockAndReadsBack) {
  for (const WireCase& c : WireCases()) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<Item> item = c.Make();
    EXPECT_EQ(item->ItemDescType(), c.Kind);
    const std::vector<uint8_t> bytes = Bytes(*item);
    EXPECT_EQ(Hex(bytes), c.Fields);
    // A fresh object of the kind, read from the bytes, writes them again.
    Serializer::DataReader reader(MetaFactory(), nullptr);
    reader.Reader.Reset(bytes, 0, -1);
    // Applied to a reference to a polymorphic class, typeid gives the dynamic type, so the factory
    // index is that of the concrete kind and not of Item.
    const Item& original = *item;
    // release() hands ownership from the factory's pointer to the new unique_ptr. The unchecked
    // downcast holds because the index was looked up from an object that is itself an Item.
    auto again = std::unique_ptr<Item>(static_cast<Item*>(
        MetaFactory().CreateDataStruct(MetaFactory().GetIndexForModel(typeid(original))).release()));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->Serialize(reader));
    EXPECT_TRUE(reader.IsEndOfBuffer());
    // The two ids are last on the wire, so they come out right when the fields before them used up
    // the right number of bytes.
    EXPECT_EQ(again->ItemId, Id(1000));
    EXPECT_EQ(again->DescId, 8);
    EXPECT_EQ(Hex(Bytes(*again)), c.Fields);
  }
}

// The constructor takes the count before the hero description id, and the wire has them the other
// way round. The differing values 3 and 7 make a swap visible, which a round trip compared by
// bytes alone could miss.
TEST(MetaItemWire, HeroShardFieldsReadBackEqual) {
  auto shard = Read<HeroShardItem>(Bytes(*std::make_unique<HeroShardItem>(Id(1000), 8, 3, 7)));
  EXPECT_EQ(shard->HeroItemDescId, 7);
  EXPECT_EQ(shard->Count, 3);
  EXPECT_EQ(shard->ItemId, Id(1000));
  EXPECT_EQ(shard->DescId, 8);
}

// Pins the flag arithmetic, including its less obvious cases: masks of several bits, a zero mask
// and a negative state.
TEST(MetaItemStates, FlagOperations) {
  struct Case {
    int32_t Self, State;
    bool Has;
    int32_t Removed, Added;
  };
  // HasState needs all bits of the mask: 6 has 2 but not 3, since bit 1 is missing. RemoveState
  // changes nothing unless the whole mask is present, so removing 3 from 6 leaves 6, not 4.
  // AddState is a plain OR, giving 7. A zero mask counts as present and changes nothing, and
  // clearing 8 from -1 gives -9.
  const Case cases[] = {
      {6, 2, true, 4, 6}, {6, 3, false, 6, 7}, {6, 6, true, 0, 6}, {0, 256, false, 0, 256},
      {5, 0, true, 5, 5}, {0, 0, true, 0, 0},  {-1, 8, true, -9, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Self) + " / " + std::to_string(c.State));
    EXPECT_EQ(ItemStateExtensions::HasState(c.Self, c.State), c.Has);
    EXPECT_EQ(ItemStateExtensions::RemoveState(c.Self, c.State), c.Removed);
    EXPECT_EQ(ItemStateExtensions::AddState(c.Self, c.State), c.Added);
  }
  // The text is the number of the combined flags, 2 + 4, not a list of their names.
  EXPECT_EQ(ItemStateExtensions::AsString(HeroItemState::GradingUp | HeroItemState::LevelingUp), "6");
  // Hero, equipment and rune states agree on the values compared here, but buildings number theirs
  // differently: grading up is 1 there and 2 for the others. A raw state must be read with the
  // constants of its own kind.
  EXPECT_EQ(EquipmentItemStateRaw::WaitingForCollectLevelUp, HeroItemState::WaitingForCollectLevelUp);
  EXPECT_EQ(RuneItemStateRaw::GradingUp, HeroItemState::GradingUp);
  EXPECT_EQ(BuildingItemState::GradingUp, 1);
}

TEST(MetaItemStates, PredicatesOfEachKind) {
  HeroItem hero;
  // 6 combines grading up and leveling up, and counts as an upgrade.
  hero.State = 6;
  EXPECT_TRUE(hero.IsOnUpgrade());
  EXPECT_FALSE(hero.IsOnTask());
  // Being on a task and executing it are separate questions: 32 satisfies the first predicate and
  // not the second, and it is no upgrade either.
  hero.State = 32;
  EXPECT_TRUE(hero.IsOnTask());
  EXPECT_FALSE(hero.IsTaskExecuting());
  EXPECT_FALSE(hero.IsOnUpgrade());
  // Mining and crafting can be set together; neither predicate demands that the other bit be
  // clear.
  hero.State = 128 | 256;
  EXPECT_TRUE(hero.IsMining());
  EXPECT_TRUE(hero.IsCrafting());

  CoreBuildingItem building;
  // 3 is grading up (1) plus waiting for collection (2). The waiting flag does not cancel the
  // grading one, so both predicates hold at once.
  building.State = 3;
  EXPECT_TRUE(building.IsGradingUp());
  EXPECT_TRUE(building.IsWaitingGradeUpCollect());
  EXPECT_TRUE(building.IsOnUpgrade());
  EXPECT_TRUE(building.IsGradeUpOrWorkInProgress());
  EXPECT_FALSE(building.IsWorkInProgress());
  // 4 is work in progress. It satisfies the combined predicate, but must not count as an upgrade.
  building.State = 4;
  EXPECT_FALSE(building.IsGradingUp());
  EXPECT_FALSE(building.IsWaitingGradeUpCollect());
  EXPECT_FALSE(building.IsOnUpgrade());
  EXPECT_TRUE(building.IsWorkInProgress());
  EXPECT_TRUE(building.IsGradeUpOrWorkInProgress());

  DefaultEquipmentItemClient equipment;
  // Flags from two different upgrades: 2 is grading up, 16 is a level-up waiting to be collected.
  // Each predicate has to look at its own bit, so leveling up and waiting for a grade-up stay
  // false.
  equipment.State = 2 | 16;
  EXPECT_TRUE(equipment.IsGradingUp());
  EXPECT_FALSE(equipment.IsLevelingUp());
  EXPECT_FALSE(equipment.IsWaitingGradeUpCollect());
  EXPECT_TRUE(equipment.IsWaitingLevelUpCollect());

  AccountClientItem account;
  // 20 is 16 + 4, the same level-up bits that equipment uses.
  account.State = 20;
  EXPECT_TRUE(account.IsLevelingUp());
  EXPECT_TRUE(account.IsWaitingLevelUpCollect());

  RedDiamondClientItem diamond;
  diamond.Status = RedDiamondStatus::Expired;
  EXPECT_FALSE(diamond.IsActive());
  OfferClientItem offer;
  offer.SetStatus(OfferClientItem::OfferStatus::Accepted);
  EXPECT_FALSE(offer.IsActive());
  offer.SetStatus(OfferClientItem::OfferStatus::Active);
  EXPECT_TRUE(offer.IsActive());

  // The core building has a key of its own, while hero and runes buildings share the general one.
  // The strings are compared by content, not by pointer.
  EXPECT_STREQ(CoreBuildingItem().GradeUpCompleteKey(), "push_local/core_building_grade_up_complete");
  EXPECT_STREQ(HeroBuildingItem().GradeUpCompleteKey(), "push_local/building_grade_up_complete");
  EXPECT_STREQ(RunesBuildingClientItem().GradeUpCompleteKey(), "push_local/building_grade_up_complete");
}

// Fixes the exact wording, order and separators of the text forms, and how missing values are
// shown.
TEST(MetaItemText, TextFormsOfTheKinds) {
  EXPECT_EQ(HeroShardItem(Id(1000), 8, 3, 7).ToString(),
            "Type: 'HeroShardItem', ID: 1000, DescId: 8, Count: 3, HeroItemDescId: 7");
  EXPECT_EQ(WeaponShardItem(Id(1), 2, 4, 9).ToString(),
            "Type: 'WeaponShardItem', ID: 1, DescId: 2, Count: 4, WeaponItemDescId: 9");
  // The fourth argument, the stage id, is left out of the text.
  EXPECT_EQ(CurrencyItem(Id(5), 6, 100, 2).ToString(), "Type: 'CurrencyItem', ID: 5, DescId: 6, Count: 100");
  // Missing values print differently by field: an absent end time is -1, while an absent skin
  // leaves nothing after the colon, so the trailing space belongs to the expected text.
  EXPECT_EQ(HeroItem(Id(1), 2, 3, 4, 5, {}, std::nullopt, 6, std::nullopt).ToString(),
            "Type: 'HeroItem', ID: 1, DescId: 2, HeroDescId: 3, Level: 4, Grade: 5, State: 6, UpgradeEndTime: -1, "
            "EquippedSkinId: ");
  EXPECT_EQ(CoreBuildingItem(Id(1), 2, 3, 1, std::nullopt, true).ToString(),
            "Type: 'CoreBuildingItem', ID: 1, DescId: 2, Grade: 3, State: 1, UpgradeEndTime: -1, CanSpeedup: True");
  // An absent upgrading item prints as the smallest 32-bit integer, unlike the -1 used for an end
  // time.
  EXPECT_EQ(WeaponBuildingItem(Id(1), 2, 3, 0, 50, false, std::nullopt).ToString(),
            "Type: 'WeaponBuildingItem', ID: 1, DescId: 2, Grade: 3, State: 0, UpgradeEndTime: 50, CanSpeedup: False, "
            "UpgradingItemDescId: -2147483648");
  // The constructor takes the end time (70) before the state (2), but the text prints the state
  // first.
  EXPECT_EQ(DefaultEquipmentItemClient(Id(1), 2, 3, 4, Id(9), 70, 2).ToString(),
            "Type: 'DefaultEquipmentItemClient', ID: 1, DescId: 2, Level: 3, Grade: 4, EquippedOnHeroItemId: 9, State: 2, "
            "UpgradeEndTime: 70");
  AccountClientItem account;
  account.ItemId = Id(1);
  account.DescId = 2;
  account.Name = "Ann";
  account.RenamesCount = 2;
  account.SetLevel(7);
  // The account text shows the flags derived from the state instead of the number: 4 sets leveling
  // up and leaves waiting for collection false.
  account.State = 4;
  EXPECT_EQ(account.ToString(),
            "Type: 'AccountClientItem', ID: 1, DescId: 2, Name: 'Ann', RenamesCount: 2, Level: 7, TutorialCompleted: "
            "False, UpgradeEndTime: -1, IsLevelingUp: True, IsWaitingLevelUpCollect: False");
  EXPECT_EQ(ItemIdWithCount(Id(1000), 5).ToString(), "[ItemIdWithCount: ItemId=1000, Count=5]");
}

// ---------------------------------------------------------------- descriptions

TEST(MetaItemDescriptions, OnUpdateResolvesEachTypedDescription) {
  // Resolved items hold raw pointers into this database, so it has to outlive them. Where the wire
  // table above gives a kind's id, the description used here for that kind has the same number,
  // for example 6 for currency.
  const ItemsDescriptions& db = KindsDb();
  // Holding a unique_ptr makes a case move-only, which is why the rows are pushed one by one and
  // not listed in braces.
  struct Case {
    const char* Name;
    std::unique_ptr<Item> Model;
    // Each kind keeps its typed reference in a member of a different pointer type. Returning it as
    // const void* lets one loop compare them all.
    std::function<const void*(const Items::Item&)> Typed;
    bool Equipment;
  };
  std::vector<Case> cases;
  cases.push_back({"hero", std::make_unique<HeroItem>(Id(1), 1, 1, 0, 0, std::vector<ItemID>{}, std::nullopt, 0, std::nullopt),
                   [](const Items::Item& i) { return static_cast<const void*>(static_cast<const HeroItem&>(i).heroItemDescription); }, false});
  cases.push_back({"weapon", std::make_unique<WeaponItem>(Id(2), 3, 0, 0, ItemID(), std::nullopt, 0),
                   [](const Items::Item& i) { return static_cast<const void*>(static_cast<const WeaponItem&>(i).weaponItemDescription); }, true});
  cases.push_back({"equipment", std::make_unique<DefaultEquipmentItemClient>(Id(3), 25, 0, 0, ItemID(), std::nullopt, 0),
                   [](const Items::Item& i) {
                     return static_cast<const void*>(static_cast<const BaseEquipmentItemClient&>(i).equipmentItemDescription);
                   }, true});
  cases.push_back({"currency", std::make_unique<CurrencyItem>(Id(4), 6, 1, 51),
                   [](const Items::Item& i) { return static_cast<const void*>(static_cast<const CurrencyItem&>(i).currencyItemDescription); }, false});
  cases.push_back({"account", std::make_unique<AccountClientItem>(),
                   [](const Items::Item& i) { return static_cast<const void*>(static_cast<const AccountClientItem&>(i).accountItemDescription); }, false});
  // back() is the row just pushed, so this has to run before the next push_back. The account is
  // default-constructed and gets its description id here.
  cases.back().Model->DescId = 13;
  cases.push_back({"ship", std::make_unique<ShipClientItem>(Id(6), 20),
                   [](const Items::Item& i) { return static_cast<const void*>(static_cast<const ShipClientItem&>(i).shipItemDescription); }, false});
  cases.push_back({"dummy", std::make_unique<DummyClientItem>(Id(7), 41),
                   [](const Items::Item& i) { return static_cast<const void*>(static_cast<const DummyClientItem&>(i).dummyItemDescription); }, false});
  cases.push_back({"red diamond", std::make_unique<RedDiamondClientItem>(Id(8), 32, RedDiamondStatus::Active, std::nullopt),
                   [](const Items::Item& i) {
                     return static_cast<const void*>(static_cast<const RedDiamondClientItem&>(i).redDiamondItemDescription);
                   }, false});
  cases.push_back({"skin", std::make_unique<HeroSkinClientItem>(Id(9), 37, std::nullopt),
                   [](const Items::Item& i) { return static_cast<const void*>(static_cast<const HeroSkinClientItem&>(i).heroSkinItemDescription); }, false});
  cases.push_back({"rune", std::make_unique<RuneClientItem>(Id(10), 38, 0, 0, 0, std::vector<int32_t>{}, std::nullopt),
                   [](const Items::Item& i) { return static_cast<const void*>(static_cast<const RuneClientItem&>(i).runeItemDescription); }, false});
  cases.push_back({"core building", std::make_unique<CoreBuildingItem>(Id(11), 12, 0, 0, std::nullopt, false),
                   [](const Items::Item& i) {
                     return static_cast<const void*>(static_cast<const CoreBuildingItem&>(i).coreBuildingItemDescription);
                   }, false});
  cases.push_back({"hero building",
                   std::make_unique<HeroBuildingItem>(Id(12), 8, 0, 0, std::nullopt, false,
                                                      std::vector<std::unique_ptr<HeroSlotClient>>{}, std::nullopt),
                   [](const Items::Item& i) {
                     return static_cast<const void*>(static_cast<const HeroBuildingItem&>(i).heroBuildingItemDescription);
                   }, false});
  cases.push_back({"weapon building", std::make_unique<WeaponBuildingItem>(Id(13), 9, 0, 0, std::nullopt, false, std::nullopt),
                   [](const Items::Item& i) {
                     // Weapon and runes buildings are checked through the reference held by
                     // BuildingItem, whereas core and hero buildings are checked through members
                     // of their own.
                     return static_cast<const void*>(static_cast<const BuildingItem&>(i).buildingItemDescription);
                   }, false});
  cases.push_back({"runes building", std::make_unique<RunesBuildingClientItem>(Id(14), 43, 0, 0, std::nullopt, false),
                   [](const Items::Item& i) {
                     return static_cast<const void*>(static_cast<const BuildingItem&>(i).buildingItemDescription);
                   }, false});
  cases.push_back({"offer", std::make_unique<OfferClientItem>(),
                   [](const Items::Item& i) { return static_cast<const void*>(static_cast<const OfferClientItem&>(i).offerItemDescription); }, false});
  cases.back().Model->DescId = 19;
  // For the two shard kinds the getter returns the general itemDescription, so their rows test the
  // lookup and the flags.
  cases.push_back({"hero shard", std::make_unique<HeroShardItem>(Id(16), 2, 1, 1), [](const Items::Item& i) { return static_cast<const void*>(i.itemDescription); }, false});
  cases.push_back({"weapon shard", std::make_unique<WeaponShardItem>(Id(17), 4, 1, 3), [](const Items::Item& i) { return static_cast<const void*>(i.itemDescription); }, false});
  for (Case& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Model->OnUpdate(db);
    const ItemBaseDescription* expected = nullptr;
    // The expected pointer comes straight from the database map. Stopping here on a missing id
    // keeps the comparisons below from running against null.
    ASSERT_TRUE(db.Items.TryGetValue(c.Model->DescId, expected));
    EXPECT_EQ(c.Model->itemDescription, expected);
    // Comparing untyped addresses works as long as the ItemBaseDescription part sits at the start
    // of the derived description. A description class with another base placed first would fail
    // here even if the lookup were right.
    EXPECT_EQ(c.Typed(*c.Model), static_cast<const void*>(expected));
    // Weapon and equipment are the two rows that expect true.
    EXPECT_EQ(c.Model->isEquipment, c.Equipment);
    EXPECT_FALSE(c.Model->isEvent);
  }
  // The positions 0, 3 and 9 are the hero, currency and rune rows, and the downcasts are
  // unchecked. Inserting or moving a row above without adjusting these indexes would read an
  // object as the wrong class.
  const auto& hero = static_cast<const HeroItem&>(*cases[0].Model);
  EXPECT_NE(hero.defaultWeaponItemDescription, nullptr);
  const auto& currency = static_cast<const CurrencyItem&>(*cases[3].Model);
  ASSERT_NE(currency.currentStageDescription, nullptr);
  // Stage 51 was passed to the constructor, so OnUpdate must have picked the stage by its id.
  EXPECT_EQ(currency.currentStageDescription->Id, 51);
  const auto& rune = static_cast<const RuneClientItem&>(*cases[9].Model);
  // What counts is that the call returns at all: a grade outside the description's list throws, as
  // the last test shows with grade 3.
  EXPECT_NE(&rune.CurrentGrade(), nullptr);
}

// A kind of any id, for the flags of kinds built elsewhere.
class AnyKindItem final : public Item {
 public:
  // Description 41 is the dummy one, which the database has, so OnUpdate finds a description
  // whatever kind is being simulated.
  explicit AnyKindItem(uint8_t kind) : Item(ItemID(1), 41), mKind(kind) {}
  uint8_t ItemDescType() const override { return mKind; }

 private:
  uint8_t mKind;
};

TEST(MetaItemDescriptions, EventFlagByKind) {
  // Kinds 33 to 36 are the events. Their neighbours 32 and 37, red diamond and skin, are covered
  // by the previous test, which expects false for both.
  const std::pair<uint8_t, bool> cases[] = {{33, true}, {34, true}, {35, true}, {36, true},
                                            {39, false}, {40, false}, {1, false}, {41, false}};
  for (const auto& [kind, isEvent] : cases) {
    // Converted to int because a uint8_t would be streamed as a character.
    SCOPED_TRACE(int(kind));
    AnyKindItem item(kind);
    item.OnUpdate(KindsDb());
    EXPECT_EQ(item.isEvent, isEvent);
    EXPECT_FALSE(item.isEquipment);
  }
}

// For these kinds a description that exists but has another class is tolerated: the general
// reference is set, the typed one stays null and nothing is thrown. Code using a typed reference
// must therefore check it. The last test lists kinds that throw instead.
TEST(MetaItemDescriptions, ADescriptionOfAnotherClassLeavesTheTypedReferenceEmpty) {
  const ItemsDescriptions& db = KindsDb();
  // A dummy description under each kind that only keeps a typed reference.
  ShipClientItem ship(Id(1), 41);
  ship.OnUpdate(db);
  EXPECT_NE(ship.itemDescription, nullptr);
  EXPECT_EQ(ship.shipItemDescription, nullptr);
  HeroSkinClientItem skin(Id(1), 41, std::nullopt);
  skin.OnUpdate(db);
  EXPECT_EQ(skin.heroSkinItemDescription, nullptr);
  // Description 9 belongs to a weapon building. It is still a building description, so the
  // BuildingItem reference is filled while the one specific to core buildings stays null.
  CoreBuildingItem core(Id(1), 9, 0, 0, std::nullopt, false);
  core.OnUpdate(db);
  EXPECT_NE(core.buildingItemDescription, nullptr);
  EXPECT_EQ(core.coreBuildingItemDescription, nullptr);
  // A currency whose description is another class keeps none and no stage.
  CurrencyItem currency(Id(1), 6, 1, 50);
  // Resolving properly first gives the second update something to clear; otherwise the null checks
  // at the end would pass even if OnUpdate left old pointers alone.
  currency.OnUpdate(db);
  ASSERT_NE(currency.currentStageDescription, nullptr);
  currency.DescId = 41;
  currency.OnUpdate(db);
  EXPECT_EQ(currency.currencyItemDescription, nullptr);
  EXPECT_EQ(currency.currentStageDescription, nullptr);
}

// An unknown stage id neither throws nor clears the stage. The item goes on pointing at stage 50
// although its stage id is now 77, so the two can disagree after an update.
TEST(MetaItemDescriptions, ACurrencyKeepsItsStageWhenTheNewIdIsNotListed) {
  CurrencyItem currency(Id(1), 6, 1, 50);
  currency.OnUpdate(KindsDb());
  ASSERT_NE(currency.currentStageDescription, nullptr);
  currency.SetStageId(77);
  currency.OnUpdate(KindsDb());
  ASSERT_NE(currency.currentStageDescription, nullptr);
  EXPECT_EQ(currency.currentStageDescription->Id, 50);
}

// Covers two sources of failure: OnUpdate with a description that is missing or of an unusable
// class, and the Current... accessors with a level or grade the description does not list. Both
// raise ItemUpdateException carrying the item id and the offending value.
TEST(MetaItemDescriptions, ServerDataThatDoesNotFitRaisesTheNamedFailureAndKeepsEarlierReferences) {
  const ItemsDescriptions& db = KindsDb();
  struct Case {
    const char* Name;
    std::unique_ptr<Item> Model;
    int16_t GoodDescId;
    int16_t BadDescId;
  };
  std::vector<Case> cases;
  cases.push_back({"missing id", std::make_unique<ShipClientItem>(Id(5), 20), 20, 999});
  cases.push_back({"hero under a ship", std::make_unique<HeroItem>(Id(5), 1, 1, 0, 0, std::vector<ItemID>{}, std::nullopt, 0, std::nullopt), 1, 20});
  cases.push_back({"weapon under an equipment", std::make_unique<WeaponItem>(Id(5), 3, 0, 0, ItemID(), std::nullopt, 0), 3, 25});
  cases.push_back({"equipment under a ship", std::make_unique<DefaultEquipmentItemClient>(Id(5), 25, 0, 0, ItemID(), std::nullopt, 0), 25, 20});
  cases.push_back({"building under a ship", std::make_unique<CoreBuildingItem>(Id(5), 12, 0, 0, std::nullopt, false), 12, 20});
  for (Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The first update uses the fitting id from the constructor and must succeed, so that there is
    // an earlier reference for the failed update to preserve.
    c.Model->OnUpdate(db);
    const ItemBaseDescription* before = c.Model->itemDescription;
    ASSERT_NE(before, nullptr);
    c.Model->DescId = c.BadDescId;
    try {
      c.Model->OnUpdate(db);
      // Reached when OnUpdate returns without throwing. The failure is recorded and the loop goes
      // on to the remaining rows.
      ADD_FAILURE() << "no failure";
    } catch (const ItemUpdateException& e) {
      EXPECT_EQ(e.Kind(), c.Model->ItemDescType());
      EXPECT_EQ(e.ItemId(), Id(5));
      EXPECT_EQ(e.Value(), c.BadDescId);
    }
    // OnUpdate has to check the new description before storing it. Assigning first and throwing
    // afterwards would leave the item pointing at a description of the wrong class. DescId itself
    // keeps the bad value, as the test set it directly.
    EXPECT_EQ(c.Model->itemDescription, before);
  }
  // Indexes the server sent past a description's list.
  HeroItem hero(Id(7), 1, 1, 1, 0, {}, std::nullopt, 0, std::nullopt);
  hero.OnUpdate(db);
  // Levels and grades are zero-based indexes into the description's lists. Comparing addresses
  // shows that the accessor returns the database's own entry and not a copy.
  EXPECT_EQ(&hero.CurrentLevel(), hero.heroItemDescription->Levels()[1]);
  EXPECT_EQ(&hero.CurrentGrade(), hero.heroItemDescription->Grades()[0]);
  struct IndexCase {
    const char* Name;
    std::function<void()> Read;
    int64_t Value;
  };
  // Level 2 with two entries is the first index past the end, the place where an off-by-one bound
  // check would slip through.
  HeroItem highLevel(Id(7), 1, 1, 2, 0, {}, std::nullopt, 0, std::nullopt);
  highLevel.OnUpdate(db);
  // A negative grade must be rejected as well and reported as -1, so the index can't be turned
  // into an unsigned number on its way into the exception.
  HeroItem negativeGrade(Id(7), 1, 1, 0, -1, {}, std::nullopt, 0, std::nullopt);
  negativeGrade.OnUpdate(db);
  // OnUpdate is deliberately not called here. The accessor must throw on the unset description
  // instead of dereferencing it, and the value reported is 1, not the level, which is 0.
  HeroItem unresolved(Id(7), 1, 1, 0, 0, {}, std::nullopt, 0, std::nullopt);
  DefaultEquipmentItemClient piece(Id(7), 25, 0, 0, ItemID(), std::nullopt, 0);
  piece.OnUpdate(db);
  CoreBuildingItem core(Id(7), 12, 4, 0, std::nullopt, false);
  core.OnUpdate(db);
  // The lambdas capture the items above by reference, so the table is valid only within this
  // scope. Each one delays its accessor call until the loop has its try block in place.
  const IndexCase indexCases[] = {
      {"hero level 2 of 2", [&] { (void)highLevel.CurrentLevel(); }, 2},
      {"hero grade -1", [&] { (void)negativeGrade.CurrentGrade(); }, -1},
      {"hero not resolved", [&] { (void)unresolved.CurrentLevel(); }, 1},
      {"equipment level 0 of none", [&] { (void)piece.CurrentLevel(); }, 0},
      {"building grade 4 of none", [&] { (void)core.CurrentGrade(); }, 4},
  };
  for (const IndexCase& c : indexCases) {
    SCOPED_TRACE(c.Name);
    try {
      c.Read();
      ADD_FAILURE() << "no failure";
    } catch (const ItemUpdateException& e) {
      EXPECT_EQ(e.ItemId(), Id(7));
      EXPECT_EQ(e.Value(), c.Value);
    }
  }
  // Grade 3 lies outside this rune's list, while grade 0 of the same description resolves in the
  // earlier test. OnUpdate accepts the item and the error appears when the grade is asked for.
  RuneClientItem rune(Id(6), 38, 0, 3, 0, {}, std::nullopt);
  rune.OnUpdate(db);
  try {
    (void)rune.CurrentGrade();
    ADD_FAILURE() << "no failure";
  } catch (const ItemUpdateException& e) {
    EXPECT_EQ(e.Kind(), 38);
    EXPECT_EQ(e.ItemId(), Id(6));
    EXPECT_EQ(e.Value(), 3);
  }
}

}  // namespace
