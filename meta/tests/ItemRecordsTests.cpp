// Item records: the type-id registration, each record's wire order where it
// departs from the usual one, and the small rules and calculators over them.

#include <gtest/gtest.h>

#include <cmath>

#include "meta/database/ItemsConstants.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/database/Prices.h"
#include "meta/items/HeroStatistics.h"
#include "meta/items/MailDescriptions.h"
#include "meta/items/OfferDescriptions.h"
#include "meta/items/StoreDescriptions.h"
#include "meta/tests/MetaTestSupport.h"
#include "testing/LogCapture.h"

using namespace MetaTest;

namespace {

using Shared::Battle::Common::ResourceTypeTable;

// Walks the shared table of type ids and checks three things for the meta range: the id creates a
// record, the record's class leads back to the same id, and a fresh record can be written and
// read.
TEST(MetaRecordRegistration, EveryMetaTypeIdReadsBackAsItsRecord) {
  EXPECT_TRUE(RegisterMetaRecords());
  EXPECT_TRUE(RegisterMetaRecords());  // again: harmless
  int rows = 0;
  for (const auto& row : ResourceTypeTable()) {
    // The meta records occupy ids 400 to 689. Rows outside that range are passed over and do not
    // enter the count checked at the end.
    if (row.Id < 400 || row.Id > 689) continue;
    ++rows;
    // Adds the row's name to failures reported inside this turn of the loop, since a bare id says
    // little.
    SCOPED_TRACE(row.Name);
    std::unique_ptr<Serializer::IDataStruct> made = Factory().CreateDataStruct(int16_t(row.Id));
    ASSERT_NE(made, nullptr) << row.Id;
    // typeid on a reference to a polymorphic object gives the class of the object itself.
    // Comparing the unique_ptr types would tell nothing, as both are declared on the base.
    const Serializer::IDataStruct& madeRef = *made;
    // Checks the mapping in the other direction. If two ids created the same class, the class
    // could lead back to just one of them, and the other row would fail here.
    EXPECT_EQ(Factory().GetIndexForModel(typeid(madeRef)), int16_t(row.Id));
    // A fresh record writes and reads back through its own type id.
    std::vector<uint8_t> bytes = WriteModel(made);
    bool ok = false;
    std::unique_ptr<Serializer::IDataStruct> back = ReadModel<Serializer::IDataStruct>(bytes, &ok);
    // For these six ids the write and the read still run, but their result is not checked.
    if (row.Id == 450 || row.Id == 465 || row.Id == 492 || row.Id == 537 || row.Id == 597 || row.Id == 675) continue;
    EXPECT_TRUE(ok) << row.Id;
    ASSERT_NE(back, nullptr) << row.Id;
    const Serializer::IDataStruct& backRef = *back;
    EXPECT_TRUE(typeid(backRef) == typeid(madeRef));
  }
  // The range has room for 290 ids and 270 are in use. Adding or removing a row means changing
  // this number, which also catches a table that lost rows without any other check failing.
  EXPECT_EQ(rows, 270);
}

// Pins the hero layout byte by byte. Its own fields come first and the item block last, which is
// the reverse of the equipment layout tested below.
TEST(ItemRecordWire, HeroWritesSkinsBeforeTheTableIds) {
  HeroItemDescription hero;
  hero.Id = 1;
  hero.HeroDescId = 12;
  hero.HeroRarityDescId = 2;
  // A list is written as its count plus one and then its elements, so two classes start with 03.
  // An empty list is a single 01.
  hero.HeroClassDescIds = {1, 3};
  hero.mAutoLevelUp = true;
  // The raw 0 is stored as 00 00 although StartGrade() would answer 1. Writing the clamped value
  // instead would change the data on every save.
  hero.mStartGrade = 0;
  hero.DefaultWeaponItemDescriptionId = 2;
  // 1.5 as a float is 3FC00000, written low byte first as 00 00 C0 3F.
  hero.Order = 1.5f;
  hero.HeroesSkinsDescIds = {70, 71};
  hero.LevelsRpgParamTableDescId = 11;
  hero.GradesRpgParamTableDescId = 22;
  EXPECT_EQ(Hex(WriteFields(hero)), Fields({
                                        "0C 00",           // hero description 12
                                        "02 00",           // rarity 2
                                        "03 01 00 03 00",  // classes {1, 3}
                                        "01",              // no levels
                                        "01",              // auto level-up
                                        "01",              // no grades
                                        "00 00",           // start grade 0
                                        "02 00",           // default weapon 2
                                        "00 00 C0 3F",     // order 1.5
                                        "03 46 00 47 00",  // skins {70, 71}
                                        "0B 00",           // level table 11
                                        "16 00",           // grade table 22
                                        ItemBaseBytes("01 00"),
                                    }));
  // The stored start grade travels; the clamped one is read.
  auto back = RoundTrip(std::make_unique<HeroItemDescription>());
  // The hero sent through is left as constructed, so this is the grade that a hero without a
  // chosen start grade has after loading.
  EXPECT_EQ(back->StartGrade(), 1);
}

// Records disagree about where the base block of id and tag goes. The rarity writes it last, while
// the class, equipment type, tooltip and window write it first. Making them uniform would break
// reading of existing data.
TEST(ItemRecordWire, BaseBlockPlacement) {
  HeroRarityDescription rarity;
  rarity.Id = 4;
  rarity.Tag = "r";
  rarity.StarsCount = 3;
  rarity.Name = "rare";
  // A colour is one 32-bit number with the low byte first, so 0x11223344 becomes 44 33 22 11.
  rarity.Color = 0x11223344u;
  // Stars, name "rare", colour, then the base block: id 4, tag "r".
  EXPECT_EQ(Hex(WriteFields(rarity)),
            Fields({"03", "05 72 00 61 00 72 00 65 00", "44 33 22 11", "04 00", "02 72 00"}));

  // Description is left unset and gives the lone 01 after the name. That is an empty text; the 00
  // after the id is the tag, which is null.
  HeroClassDescription heroClass;
  heroClass.Id = 2;
  heroClass.Name = "Sniper";
  heroClass.Icon = "i";
  heroClass.Color = 7;
  // The base block first (id 2, null tag), then name, description, icon, colour.
  EXPECT_EQ(Hex(WriteFields(heroClass)),
            Fields({"02 00", "00", "07 53 00 6E 00 69 00 70 00 65 00 72 00", "01", "02 69 00", "07 00 00 00"}));
  // The text form prints nothing for a null tag, so "tag=" is followed directly by the brackets.
  // The description and the colour are not part of it.
  EXPECT_EQ(heroClass.ToString(), "[[[DescriptionBase: id=2, tag=]] HeroClassDescription: name=Sniper, icon=i]");

  EquipmentTypeDescription type;
  type.Id = 3;
  type.Name = "Hat";
  type.Icon = "hat";
  // 2.5 as a float is 40200000, which gives 00 00 20 40 on the wire and "2.5" in the text below.
  type.Order = 2.5f;
  EXPECT_EQ(Hex(WriteFields(type)), Fields({"03 00", "00", "04 48 00 61 00 74 00", "04 68 00 61 00 74 00", "00 00 20 40"}));
  EXPECT_EQ(type.ToString(), "[[[DescriptionBase: id=3, tag=]] EquipmentTypeDescription Name=Hat Icon=hat Order=2.5]");

  TooltipDescription tooltip;
  tooltip.Id = 9;
  // The header is the second of the four texts. The other three stay empty and appear as 01, which
  // shows the position of this one.
  tooltip.header = "h";
  EXPECT_EQ(Hex(WriteFields(tooltip)), Fields({"09 00", "00", "01", "02 68 00", "01", "01"}));

  WindowDescription window;
  window.Id = 1;
  // The window id takes four bytes (2C 01 00 00) while the record's own id takes two (01 00). The
  // two are separate numbers.
  window.windowId = 300;
  window.title = "t";
  EXPECT_EQ(Hex(WriteFields(window)), Fields({"01 00", "00", "2C 01 00 00", "02 74 00"}));
}

// Covers the other common layout, with the item block in front, and then a weapon, which adds
// texts of its own to the equipment fields.
TEST(ItemRecordWire, EquipmentWritesItsBaseFirstAndAnAbsentRuneSlotAsOneByte) {
  EquipmentItemDescription equipment;
  equipment.Id = 30;
  equipment.HeroClassDescId = 1;
  equipment.EquipmentTypeDescId = 3;
  equipment.EquipmentRarityDescId = 2;
  // A stored grade of 4 is above the lower limit, so the bytes and StartGrade() agree here.
  equipment.mStartGrade = 4;
  equipment.MainRpgParameterDescriptionId = 3;
  equipment.LevelsRpgParamTableDescId = 8;
  EXPECT_EQ(Hex(WriteFields(equipment)), Fields({
                                             ItemBaseBytes("1E 00"),
                                             "01 00",        // hero class 1
                                             "03 00",        // equipment type 3
                                             "02 00",        // rarity 2
                                             "01",           // no levels
                                             "00",           // no auto level-up
                                             "01",           // no grades
                                             "04 00",        // start grade 4
                                             "00 00 00 00",  // order 0
                                             "03 00",        // main parameter 3
                                             "01",           // no fake parameters
                                             "08 00",        // level table 8
                                             "00",           // no rune slots
                                         }));
  EXPECT_EQ(equipment.StartGrade(), 4);

  auto weapon = std::make_unique<WeaponItemDescription>();
  weapon->Id = 2;
  // The equipment above left the rune slots absent, which took one 00 byte. This is the present
  // case, which has to return as an optional holding 5.
  weapon->RuneSlots = int16_t(5);
  weapon->Screenshot = "shot";
  weapon->WeaponAsset = "asset";
  weapon->WeaponPreviewAsset = "preview";
  auto back = RoundTrip(std::move(weapon));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->RuneSlots, std::optional<int16_t>(5));
  EXPECT_EQ(back->Screenshot, "shot");
  EXPECT_EQ(back->WeaponAsset, "asset");
  EXPECT_EQ(back->WeaponPreviewAsset, "preview");
  // The weapon must report its own item type and not that of general equipment, even though it
  // inherits the equipment fields.
  EXPECT_EQ(back->ItemDescType2(), ItemType::Weapon);
}

// The tag and the item texts (name, description, icon, small icon) default
// to null (00) and keep null, empty (01) and a text apart both ways.
TEST(ItemRecordWire, TagAndItemTextsKeepTheirNull) {
  // One row per state of a text: the value to set and the bytes expected for it. The same value is
  // used for the tag and all four item texts.
  struct Case {
    const char* name;
    std::optional<std::string> text;
    const char* bytes;
  };
  // The stored length is one more than the real one, which leaves 0 free to mean null: null is 00,
  // an empty text is 01 and "A" is 02 41 00.
  const Case cases[] = {{"null", std::nullopt, "00"}, {"empty", std::string(), "01"}, {"a text", std::string("A"), "02 41 00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DummyItemDescription item;
    item.Id = 5;
    item.Tag = c.text;
    ItemBaseDescriptionAccess::SetTexts(item, c.text, c.text);
    item.SetIcon(c.text);
    item.SetSmallIcon(c.text);
    // No text lines, then the item block: id 5, tag, the four texts, no
    // hints, both flags false.
    const std::string expected =
        Fields({"01", "05 00", c.bytes, c.bytes, c.bytes, c.bytes, c.bytes, "01", "00 00"});
    const auto bytes = WriteFields(item);
    EXPECT_EQ(Hex(bytes), expected);
    DummyItemDescription read;
    // The target starts with other texts, so that reading null or empty has to overwrite them.
    // With a fresh object, a reader that skipped null would pass unnoticed.
    read.Tag = "old";
    ItemBaseDescriptionAccess::SetTexts(read, "old", "old");
    read.SetIcon("old");
    read.SetSmallIcon("old");
    // Reads the fields straight into an existing object. RoundTrip would build a new one and hide
    // whether old values are cleared.
    Serializer::DataReader reader(Factory(), nullptr);
    reader.Reader.Reset(bytes, 0, -1);
    ASSERT_TRUE(read.Serialize(reader));
    EXPECT_EQ(read.GetTag(), c.text);
    EXPECT_EQ(read.Name(), c.text);
    EXPECT_EQ(read.Description(), c.text);
    EXPECT_EQ(read.Icon(), c.text);
    EXPECT_EQ(read.SmallIcon(), c.text);
  }
  // A fresh id is -1, written as FF FF. The five 00 bytes after it are the null tag and the four
  // null texts.
  EXPECT_EQ(Hex(WriteFields(*std::make_unique<DummyItemDescription>())),
            Fields({"01", "FF FF", "00 00 00 00 00", "01", "00 00"}))
      << "a fresh record's texts are null";
}

// Three records whose wire order does not follow the order of their members. A change that writes
// the members as declared would still round-trip, but it would misread existing files.
TEST(ItemRecordWire, OrdersUnlikeTheDeclaration) {
  RedDiamond::RedDiamondVisualDescription visual;
  visual.ShowTextLine1 = true;
  visual.TextLine1 = "a";
  visual.TextLine3 = "c";
  visual.ShowTextLine4 = true;
  visual.TargetEvent = 44;
  // Each line's flag before its text, then the target event.
  EXPECT_EQ(Hex(WriteFields(visual)), Fields({"01", "02 61 00", "00", "01", "00", "02 63 00", "01", "01", "2C 00"}));

  OfferItemDescription offer;
  offer.Id = 70;
  offer.Delay = 5;
  // 3600 is 0E10 in hexadecimal, written low byte first as 10 0E 00 00. The unit is seconds, as
  // the span check below shows.
  offer.ExpireTime = 3600;
  offer.Discount = 0.5f;
  offer.ActivationType = Offers::OfferItemActivationType::FromDropItems;
  EXPECT_EQ(Hex(WriteFields(offer)), Fields({
                                         "05 00 00 00",  // delay 5
                                         "10 0E 00 00",  // expires after 3600
                                         "01",           // no requirements
                                         "00",           // not enabled
                                         "01",           // no pictures
                                         "00 00 00 3F",  // discount 0.5
                                         "01",           // activation FromDropItems
                                         ItemBaseBytes("46 00"),
                                     }));
  EXPECT_TRUE(offer.HasExpiration());
  EXPECT_EQ(offer.ExpireTimeSpan(), SecondsSpan(3600));
  // Zero means that the offer does not expire, so code should ask HasExpiration() before using the
  // time span.
  offer.ExpireTime = 0;
  EXPECT_FALSE(offer.HasExpiration());

  // The grade writes its own fields first and the shared level block after them. The numbers run
  // from 1 to 5 in writing order, apart from the two prices in between, which are left null.
  RuneGradeDescription grade;
  grade.RarityRpgParamTableDescId = 1;
  // Despite its name, Levels is not a count: it is the id of a levels record, as the database test
  // at the end of the file shows.
  grade.Levels = 2;
  grade.SuccessFuseWeight = 3;
  grade.FailFuseWeight = 4;
  grade.FailFuseExperienceTake = 5;
  EXPECT_EQ(Hex(WriteFields(grade)), Fields({
                                         "01 00",        // rarity table 1
                                         "02 00",        // levels 2
                                         "03 00 00 00",  // success weight 3
                                         "04 00 00 00",  // fail weight 4
                                         "FF FF",        // no extract price
                                         "FF FF",        // no fuse price
                                         "05 00 00 00",  // experience taken 5
                                         "01 01 01",     // empty icon, small and micro icon
                                         // The level block: no drop, 0 seconds,
                                         // no price, requirements or unlocks.
                                         "FF FF", "00 00 00 00", "FF FF", "01", "01",
                                     }));
}

// A shelf card with a list puts its own three parts before the common card block. The test pins
// those and then checks that the card keeps its class when handled as a general shelf item.
TEST(ItemRecordWire, StoreShelfCardsKeepTheirKindAndOrder) {
  auto card = std::make_unique<StoreShelfItemWithListDescription>();
  card->GuaranteedItem = std::make_unique<ItemWithCount>(51, 3);
  card->FakeItemIdsList = {4, 5};
  card->StoreItem = 77;
  card->Name = "pack";
  EXPECT_EQ(card->Type(), ShelfItemDescription::Types::StoreWithList);
  // The plain store card is the parallel case: the two kinds are told apart by class and not by
  // whether the list has entries.
  EXPECT_EQ(StoreShelfItemDescription().Type(), ShelfItemDescription::Types::Store);
  // The guaranteed item (type 409: item 51, count 3), the fake ids {4, 5},
  // the store item 77, then the card block.
  const std::string bytes = Hex(WriteFields(*card));
  // The guaranteed item is a nested record, so it begins with its type id 409, written as 99 01.
  // The two fake ids follow with the count byte 03, and 77 is 4D 00.
  const std::string prefix = Fields({"99 01", "33 00", "03 00 00 00", "03 04 00 05 00", "4D 00"});
  // Compares just the start, leaving the card block open to change. Taking one character more and
  // expecting a space makes sure that the prefix ends on a whole byte and that more bytes follow.
  EXPECT_EQ(bytes.substr(0, prefix.size() + 1), prefix + " ");

  // Hands the card over to a base pointer, so the trip is made as a general shelf item. The cast
  // below then shows that the stored type, not the pointer type, decided the class.
  std::unique_ptr<ShelfItemDescription> asBase(card.release());
  auto back = RoundTrip(std::move(asBase));
  auto* typed = dynamic_cast<StoreShelfItemWithListDescription*>(back.get());
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->GuaranteedItem->Count, 3);
  EXPECT_EQ(typed->FakeItemIdsList, (std::vector<int16_t>{4, 5}));
  EXPECT_EQ(typed->StoreItem, 77);
  EXPECT_EQ(typed->Name, "pack");
}

// Checks the hint class in the same way, through a base pointer, and pins its text form.
TEST(ItemRecordWire, HintKindComesFromTheClass) {
  auto hint = std::make_unique<WhereToFindItemOnShelf>();
  hint->Shelf = 6;
  hint->Title = "t";
  hint->BuildingDescriptionId = int16_t(3);
  std::unique_ptr<WhereToFindItem> asBase(hint.release());
  auto back = RoundTrip(std::move(asBase));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Type(), WhereToFindItem::WhereToFindItemTypes::Shelf);
  EXPECT_EQ(static_cast<WhereToFindItemOnShelf&>(*back).Shelf, 6);
  // The text is that of the common part: the title appears as nothing, the shelf number is
  // missing, the set building id is shown, and the flag is spelled "False" with a capital.
  EXPECT_EQ(back->ToString(),
            "[WhereToFind: Window=0, TabId=0, BuildingDescriptionId=3 Text= Order=0 MissionUid= HideAfterComplete=False]");
}

// Covers two rules that build on each other: the start grade is at least 1, and the rune indexes
// of a hero are counted from that clamped grade.
TEST(HeroRules, StartGradeAndRunesData) {
  struct Case {
    int16_t stored;
    int16_t start;
  };
  // Stored values of 0 and below read as 1 and larger ones are returned unchanged. Hero and
  // equipment follow the same rule, so both are checked with the same row.
  for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{-3, 1}, Case{2, 2}, Case{3, 3}}) {
    HeroItemDescription hero;
    hero.mStartGrade = c.stored;
    EXPECT_EQ(hero.StartGrade(), c.start) << c.stored;
    EquipmentItemDescription equipment;
    equipment.mStartGrade = c.stored;
    EXPECT_EQ(equipment.StartGrade(), c.start) << c.stored;
  }
  HeroItemDescription hero;
  hero.mStartGrade = 1;
  // At or below the start grade there are no runes, reported as an absent value and not as an
  // empty list. Callers have to test for it before using the result.
  EXPECT_FALSE(hero.GetRunesData(1).has_value());
  EXPECT_FALSE(hero.GetRunesData(0).has_value());
  // The list has one index for each grade above the start: 4 - 1 = 3 entries, numbered 0 to 2.
  EXPECT_EQ(hero.GetRunesData(4), (std::vector<uint8_t>{0, 1, 2}));
  // A stored 0 gives the same answer as 1. Counting from the raw value would give four entries
  // instead of three.
  hero.mStartGrade = 0;
  EXPECT_EQ(hero.GetRunesData(4), (std::vector<uint8_t>{0, 1, 2}));
  hero.mStartGrade = 3;
  EXPECT_EQ(hero.GetRunesData(4), (std::vector<uint8_t>{0}));
  // 32000 - 3 would be 31997 entries, but the indexes are bytes, so the list stops at 255. Without
  // the limit the numbering would wrap around and repeat.
  EXPECT_EQ(hero.GetRunesData(32000)->size(), 255u);
}

// Builds one value record for a statistic. The numbers are steps and not totals: the first is the
// value at level 0, and the later ones are added on top.
std::unique_ptr<RpgParamValueDescription> Values(int16_t id, int16_t param, std::vector<float> values) {
  auto v = std::make_unique<RpgParamValueDescription>();
  v->Id = id;
  v->rpgParamDescId = param;
  v->valuesByLevels = std::move(values);
  return v;
}

// Builds a table from value record ids. Their order matters, because a roll picks an entry by its
// position in this list.
std::unique_ptr<RpgParamTable> Table(std::vector<int16_t> valueIds) {
  auto t = std::make_unique<RpgParamTable>();
  for (int16_t id : valueIds) t->rpgParams.push_back(std::make_unique<RpgParamTable::RpgParamInfo>(id, 1));
  return t;
}

// Goes from one value record to a set of tables with rolls and then to the cap, the three stages a
// statistic passes through.
TEST(StatisticRules, ValuesByLevelTablesAndCaps) {
  auto v = Values(1, 2, {10, 2, 2, 2});
  EXPECT_EQ(v->ValueAt(0), 10);
  // Level 2 is 10 + 2 + 2 = 14. Past the last step the total stays at 16, and a negative level or
  // an empty list gives 0.
  EXPECT_EQ(v->ValueAt(2), 14);
  EXPECT_EQ(v->ValueAt(9), 16);
  EXPECT_EQ(v->ValueAt(-1), 0);
  EXPECT_EQ(Values(9, 2, {})->ValueAt(3), 0);

  RpgParamValues values;
  auto a0 = Values(10, 2, {1});
  auto a1 = Values(11, 2, {100});
  auto b0 = Values(20, 2, {5});
  auto c0 = Values(30, 3, {7});
  // The dictionary borrows the records, so the locals above have to outlive it.
  for (auto* r : {a0.get(), a1.get(), b0.get(), c0.get()}) values.Add(r->Id, r);
  RpgParamTableSetDescription set;
  // Each table contributes one entry. Record 11 is second in all three, so a roll of 1 can be
  // traced to the table it was applied to.
  set.rpgParamTables.push_back(Table({10, 11}));
  set.rpgParamTables.push_back(Table({20, 11}));
  set.rpgParamTables.push_back(Table({30, 11}));
  const std::vector<int32_t> rolls = {1};
  // The single roll picks entry 1 of the first table, worth 100. The other tables have no roll and
  // use their first entry: 5 for statistic 2, and 7 for statistic 3, which is not asked for. The
  // sum is 105.
  EXPECT_EQ(RpgParamTableExtensions::GetValue(set, values, 2, 0, &rolls), 105);
  // Without rolls, the first entry of each table is used: 1 + 5 = 6 for statistic 2.
  EXPECT_EQ(RpgParamTableExtensions::GetValue(set, values, 2, 0, nullptr), 6);
  EXPECT_EQ(RpgParamTableExtensions::GetValue(set, values, 3, 0, nullptr), 7);
  const std::vector<int32_t> outside = {7, -1};
  // A roll outside the table drops that table's share and does not fall back to the first entry.
  // The third table still counts but holds statistic 3, so 0 is left.
  EXPECT_EQ(RpgParamTableExtensions::GetValue(set, values, 2, 0, &outside), 0);

  RpgParamDescription capped;
  capped.MaxValue = 100;
  EXPECT_EQ(capped.CropValue(150), 100);
  // A maximum of 0 means no cap. Taken literally it would crop every value to 0.
  capped.MaxValue = 0;
  EXPECT_EQ(capped.CropValue(150), 150);
}

// Puts the statistic through a loaded database: grade table, level table, skin and cap, as well as
// a statistic that names itself as its additional one.
TEST(StatisticRules, HeroStatisticSumsCapsAndStopsRecursing) {
  auto c = std::make_unique<ItemsDataContainer>();
  auto health = std::make_unique<RpgParamDescription>();
  health->Id = 2;
  health->AdditionalRpgParameter = int16_t(2);  // refers back to itself
  c->RpgParams.push_back(std::move(health));
  auto armor = std::make_unique<RpgParamDescription>();
  armor->Id = 5;
  armor->MaxValue = 8;
  c->RpgParams.push_back(std::move(armor));
  // Health has a single step of 1, so its base value is 1 at any grade. Armour has 3 and then 1,
  // which makes 4 at grade 1.
  c->RpgParamValue.push_back(Values(1, 2, {1}));
  c->RpgParamValue.push_back(Values(2, 5, {3, 1}));
  auto set = std::make_unique<RpgParamTableSetDescription>();
  set->Id = 40;
  set->rpgParamTables.push_back(Table({1}));
  set->rpgParamTables.push_back(Table({2}));
  c->RpgParamTableSet.push_back(std::move(set));
  auto hero = std::make_unique<HeroItemDescription>();
  hero->Id = 1;
  hero->GradesRpgParamTableDescId = 40;
  // A missing level table must neither fail the load nor the calculation, so a hero can be set up
  // with a grade table alone.
  hero->LevelsRpgParamTableDescId = 99;  // missing: adds nothing
  c->Items.push_back(std::move(hero));
  auto skin = std::make_unique<HeroSkinItemDescription>();
  skin->Id = 72;
  skin->RpgParamsChange.push_back(std::make_unique<RpgParam>(int16_t(5), 4.0f));
  c->Items.push_back(std::move(skin));
  ItemsDescriptions db;
  ASSERT_TRUE(db.Load(BlobFile(std::move(c)))) << db.LoadError();

  HeroStatistics stats(db);
  HeroStatistics::Hero h;
  h.Description = db.Heroes.At(1);
  // The grade is used as the position in the step list, so grade 1 includes the first two steps.
  h.Grade = 1;
  // h = 1, V(b) = h (1 + V(b - 1)), V(0) = 0: ten levels give 10.
  EXPECT_EQ(stats.Value(h, 2), 10);
  // The last argument limits how deep additional statistics are followed. At 0 nothing is
  // computed; without a limit, health would call itself without end.
  EXPECT_EQ(stats.Value(h, 2, 0), 0);
  // Armor 3 + 1 at grade 1, plus the skin's 4, capped at 8.
  EXPECT_EQ(stats.BaseValue(h, 5), 4);
  // The skin is added after the base value was checked, so the 4 above comes from the hero's
  // tables alone.
  h.Skin = db.HeroesSkins.At(72);
  EXPECT_EQ(stats.Value(h, 5), 8);
}

// Covers the rune rules that need no database: which perks are active, grade limits, levels gained
// from experience and the perk of a rune slot.
TEST(RuneRules, PerksGradesAndExperience) {
  Shared::HashDictionary<int16_t, const RunePerkDescription*> perks;
  RunePerkDescription p1, p2, p3;
  p1.Id = 1;
  p1.ActivateCount = 3;
  p1.ActivatePriority = 1;
  p2.Id = 2;
  p2.ActivateCount = 1;
  p2.ActivatePriority = 7;
  p3.Id = 3;
  p3.ActivateCount = 1;
  p3.ActivatePriority = 7;
  perks.Add(1, &p1);
  perks.Add(2, &p2);
  perks.Add(3, &p3);
  // The pairs are perk id and grade. Perk 1 needs three runes and has grades 5, 4, 2 and 1, so
  // three runes reach grade 2 and the active grade is 2. The lowest grade, 1, does not pull it
  // down.
  std::vector<WornRune> runes = {{1, 4}, {1, 2}, {1, 5}, {1, 1}};
  auto active = RunesExtensions::GetActivePerks(runes, perks);
  ASSERT_EQ(active.size(), 1u);
  EXPECT_EQ(active[0].Grade, 2);
  // Perks 3 and 2 need one rune each and have priority 7. They push out perk 1 with priority 1, so
  // two perks remain. Grade 0 is enough to count. Of the two equals, the one whose rune was added
  // first comes first here.
  runes.push_back({3, 0});
  runes.push_back({2, 0});
  active = RunesExtensions::GetActivePerks(runes, perks);
  ASSERT_EQ(active.size(), 2u);
  EXPECT_EQ(active[0].Perk, &p3);
  EXPECT_EQ(active[1].Perk, &p2);

  RuneDescription rune;
  for (int i = 0; i < 8; ++i) rune.grades.push_back(std::make_unique<RuneGradeDescription>());
  // The rune has eight grades, but the argument allows six, so the highest index is 5 and not 7.
  // GetGrade(8) is one past the last index.
  EXPECT_EQ(rune.MaxGrade(6), 5);
  EXPECT_EQ(rune.GetGrade(8), nullptr);

  RuneLevelsDescription levels;
  // A price is what it costs to step into that level, so the 0 of the first level is not paid by
  // anyone starting there.
  for (int32_t price : {0, 10, 20, 30}) {
    auto level = std::make_unique<RuneLevelsDescription::RuneLevelDescription>();
    level->LevelUpExperiencePrice = price;
    levels.Levels.push_back(std::move(level));
  }
  // From level 0, 30 experience pays 10 + 20 and gains two levels. With 29, the second step is one
  // short and a single level is gained.
  EXPECT_EQ(levels.LevelsFromExperience(0, 30), 2);
  EXPECT_EQ(levels.LevelsFromExperience(0, 29), 1);
  // Stops at the top level with experience left over. The result is the number of levels gained,
  // not the level reached, which is why starting from level 3 gives 0.
  EXPECT_EQ(levels.LevelsFromExperience(0, 1000), 3);
  EXPECT_EQ(levels.LevelsFromExperience(3, 1000), 0);

  RuneSlotsSetDescription slots;
  auto slot = std::make_unique<RuneSlotsSetDescription::RuneSlot>();
  slot->Rolls.push_back(std::make_unique<RuneSlotsSetDescription::RuneSlot::RuneSlotRollVariant>(int16_t(4), 1));
  slot->Rolls.push_back(std::make_unique<RuneSlotsSetDescription::RuneSlot::RuneSlotRollVariant>(int16_t(6), 1));
  slots.Slots.push_back(std::move(slot));
  const std::vector<int32_t> indexes = {1};
  // Roll 1 picks the second variant, perk 6. Without rolls the first variant, perk 4, is used, and
  // a slot that does not exist gives no perk at all.
  EXPECT_EQ(slots.SlotPerk(0, &indexes), std::optional<int16_t>(6));
  EXPECT_EQ(slots.SlotPerk(0, nullptr), std::optional<int16_t>(4));
  EXPECT_EQ(slots.SlotPerk(1, nullptr), std::nullopt);
}

// Both calls pass 300, so the difference comes from the base parameter alone. With it the shown
// value is 60; without it the argument is ignored and the stored 30 is returned.
TEST(EquipmentRules, FakeParameterShownValue) {
  EquipmentItemDescription::FakeRpgParameter fake;
  fake.Value = 30;
  fake.BaseRpgParameter = int16_t(3);
  EXPECT_EQ(fake.ShownValue(300), 60);
  fake.BaseRpgParameter.reset();
  EXPECT_EQ(fake.ShownValue(300), 30);
}

// Levels are positions in a list starting at 0, so the highest level is the count minus one. Stage
// lookup and unlock texts follow, and both of them answer with nothing instead of failing.
TEST(LevelRules, TablesStagesAndUnlocks) {
  RecordList<ItemLevel> table;
  for (int i = 0; i < 3; ++i) table.push_back(std::make_unique<ItemLevel>());
  // The view borrows the list, so the table has to stay alive and unchanged while it is in use.
  const PtrListView<ItemLevel> levels(table);
  EXPECT_EQ(ItemLevelExtensions::Find(levels, 2), table[2].get());
  EXPECT_EQ(ItemLevelExtensions::Find(levels, 3), nullptr);
  EXPECT_EQ(ItemLevelExtensions::Find(levels, -1), nullptr);
  EXPECT_EQ(ItemLevelExtensions::FindNext(levels, 1), table[2].get());
  EXPECT_EQ(ItemLevelExtensions::MaxLevel(levels), 2);
  EXPECT_TRUE(ItemLevelExtensions::IsMax(levels, 2));
  // A level beyond the table also counts as the maximum, so an item above the last level is not
  // offered a further step.
  EXPECT_TRUE(ItemLevelExtensions::IsMax(levels, 7));
  EXPECT_FALSE(ItemLevelExtensions::IsMax(levels, 1));
  RecordList<ItemLevel> one;
  one.push_back(std::make_unique<ItemLevel>());
  EXPECT_EQ(ItemLevelExtensions::MaxLevel(PtrListView<ItemLevel>(one)), 0);

  RecordList<StageDescription> stages;
  auto first = std::make_unique<CurrencyStageDescription>();
  first->Id = 4;
  first->MaxCount = 1;
  auto second = std::make_unique<CurrencyStageDescription>();
  second->Id = 4;
  second->MaxCount = 2;
  // The address is taken before the stage moves into the list. The object itself stays where it
  // is, so the pointer remains valid for the comparison below.
  const CurrencyStageDescription* firstPtr = first.get();
  stages.push_back(std::move(first));
  stages.push_back(std::move(second));
  const PtrListView<StageDescription> view(stages);
  // Two stages share id 4 and the first one is returned; the later one is hidden by it.
  EXPECT_EQ(IWithStagesExtensions::GetStageDescription<CurrencyStageDescription>(view, 4), firstPtr);
  EXPECT_EQ(IWithStagesExtensions::GetStageDescription<CurrencyStageDescription>(view, 5), nullptr);
  // The id matches, but the stages are of another class, so the typed lookup gives null instead of
  // a wrongly cast pointer.
  EXPECT_EQ(IWithStagesExtensions::GetStageDescription<ContainersBuildingItemStageDescription>(view, 4), nullptr);

  ItemLevelUnlock unlock;
  // The texts are told apart by position: text, then subtitle. With two entries, the description
  // and the icon have nothing to return and are absent, not empty.
  unlock.Texts = {"a", "b"};
  EXPECT_EQ(unlock.Text(), std::optional<std::string>("a"));
  EXPECT_EQ(unlock.Subtitle(), std::optional<std::string>("b"));
  EXPECT_FALSE(unlock.Description().has_value());
  EXPECT_FALSE(unlock.Icon().has_value());

  // The step time travels as whole seconds.
  auto level = std::make_unique<ItemLevel>();
  level->Time = SecondsSpan(90);
  auto back = RoundTrip(std::move(level));
  EXPECT_EQ(back->Time, SecondsSpan(90));
}

TEST(ItemValues, ItemWithCountPacking) {
  // The count goes into the upper 32 bits and the item id into the lowest 16. Two different pairs
  // therefore get different keys.
  EXPECT_EQ(ValueItemWithCount(51, 7).Pack(), (int64_t(7) << 32) + 51);
  // An id of -1 must become 65535, its 16 bits without a sign. Extending the sign would fill the
  // upper half with ones and spoil the count.
  EXPECT_EQ(ValueItemWithCount(-1, 0).Pack(), 65535);
  EXPECT_TRUE(ValueItemWithCount().IsDefault());
  EXPECT_EQ(ItemWithCount(3, 4).ToString(), "[ItemWithCount: ItemDescId=3, Count=4]");
}

// Checks the price that owns its items and the value form made from it, including prices that are
// free, null or name an item twice.
TEST(PriceRules, TextsSumsAndConversions) {
  Price zero;
  // A price with entries is free when their counts are all 0, so being free is not the same as
  // having no entries.
  zero.Add(51, 0).Add(13, 0);
  EXPECT_TRUE(zero.IsFree());
  EXPECT_EQ(zero.ToString(), "Free");
  EXPECT_EQ(PriceExtensions::GetHardPrice(&zero), 0);
  EXPECT_EQ(PriceExtensions::AsString(nullptr), "Free");

  Price three;
  // The second entry for item 51 is kept as its own entry in the list and in the text. The hard
  // price adds up the entries for item 51: 10 + 2 = 12.
  three.Add(51, 10).Add(13, 5).Add(51, 2);
  EXPECT_EQ(three.ToString(), "Id = 51, Count = 10; Id = 13, Count = 5; Id = 51, Count = 2");
  EXPECT_EQ(PriceExtensions::GetHardPrice(&three), 12);
  const Price none = PriceExtensions::Multiply(three, 0);
  // Multiplying by 0 keeps the three entries with counts of 0, so the price still shows which
  // items it was made of.
  ASSERT_EQ(none.Items().size(), 3u);
  EXPECT_EQ(none.Items()[1]->ItemDescId, 13);
  EXPECT_EQ(none.Items()[1]->Count, 0);

  // With several entries the value form keeps the list and leaves SingleItem at its default. Code
  // must ask IsSingleItem() before reading that member.
  const ValuePrice list = three;
  EXPECT_FALSE(list.IsSingleItem());
  EXPECT_TRUE(list.SingleItem.IsDefault());
  EXPECT_EQ(list.ToPrice().ToString(), three.ToString());
  Price single;
  single.Add(13, 9);
  const ValuePrice one = single;
  EXPECT_TRUE(one.IsSingleItem());
  EXPECT_EQ(one.SingleItem, ValueItemWithCount(13, 9));
  EXPECT_EQ(one.ToPrice().ToString(), "Id = 13, Count = 9");
  const ValuePrice free = Price::Free();
  EXPECT_TRUE(free.IsFree());
}

// Pins the cost of finishing a wait early, in item 51. The rows include both sides of the point
// where the free time ends.
TEST(PriceRules, ForceCompleteCost) {
  struct Case {
    int32_t seconds;
    int32_t count;
  };
  // Negative times and waits of up to 300 seconds cost nothing, and 301 jumps straight to 2. The
  // cost is not proportional: an hour costs 14, but a day of 24 hours costs 320 and not 336.
  for (const Case& c : {Case{-5, 0}, Case{0, 0}, Case{300, 0}, Case{301, 2}, Case{359, 2}, Case{600, 3},
                        Case{3600, 14}, Case{86400, 320}}) {
    const ValuePrice price = ForceCompletePriceCalculator::Calculate(c.seconds);
    // The item stays 51 even when the count is 0, so a free result is still a single-item price
    // and needs no special handling.
    EXPECT_EQ(price.SingleItem.ItemDescId, 51) << c.seconds;
    EXPECT_EQ(price.SingleItem.Count, c.count) << c.seconds;
    EXPECT_TRUE(price.IsSingleItem());
  }
  EXPECT_TRUE(ForceCompletePriceCalculator::Calculate(300).ToPrice().IsFree());
  // The two-argument form takes a start and an end. The casts settle the argument types for the
  // overload. An end before the start costs 0, and 4600 - 1000 = 3600 seconds costs the same 14 as
  // above.
  EXPECT_EQ(ForceCompletePriceCalculator::Calculate(int32_t(1000), int32_t(900)).SingleItem.Count, 0);
  EXPECT_EQ(ForceCompletePriceCalculator::Calculate(int32_t(1000), int32_t(4600)).SingleItem.Count, 14);
  EXPECT_EQ(ForceCompletePriceCalculator::Calculate(SecondsSpan(601)).SingleItem.Count, 3);
}

// The order is item id, weight, smallest count, largest count. The id and weight have the same
// type, so swapping them would compile.
std::unique_ptr<LootItem> Loot(int16_t id, int16_t weight, int32_t min, int32_t max) {
  return std::make_unique<LootItem>(id, weight, min, max);
}

// ScriptedRandom returns the given numbers and records the ranges it was asked for. The blocks can
// therefore check how many random calls are made, which matters wherever a sequence has to be
// repeated exactly.
TEST(LootRules, RollsPassZeroCountsDown) {
  {
    LootTable table;
    table.Items.push_back(Loot(1, 0, 1, 1));
    ScriptedRandom random;
    EXPECT_EQ(LootTableExtensions::GenerateItem(table, random), nullptr);
    // With a total weight of 0 there is nothing to choose from, so the result is null and no
    // random number is used up.
    EXPECT_TRUE(random.Calls.empty());
  }
  // Both rolls must end at item 2. A roll of 0 lands on item 1, whose count is 0, and passes to
  // the next entry; a roll of 1 lands on item 2 directly. Its fixed count of 2 needs no second
  // random call.
  for (int32_t r : {0, 1}) {
    LootTable table;
    table.Items.push_back(Loot(1, 1, 0, 0));
    table.Items.push_back(Loot(2, 1, 2, 2));
    ScriptedRandom random({r});
    auto drop = LootTableExtensions::GenerateItem(table, random);
    ASSERT_NE(drop, nullptr) << r;
    EXPECT_EQ(drop->ItemDescId, 2);
    EXPECT_EQ(drop->Count, 2);
    EXPECT_EQ(random.Calls.size(), 1u);
  }
  {
    LootTable table;
    table.Items.push_back(Loot(2, 1, 2, 2));
    table.Items.push_back(Loot(1, 1, 0, 0));
    // The same entries in the other order. The roll lands on the last one, which has a count of 0
    // and nothing after it. The search does not start again from the top, so there is no drop.
    ScriptedRandom random({1});
    EXPECT_EQ(LootTableExtensions::GenerateItem(table, random), nullptr);
  }
  {
    LootItem item(1, 1, 0, 3);
    ScriptedRandom random({2});
    EXPECT_EQ(LootTableExtensions::GetItemCount(item, random), 2);
    ASSERT_EQ(random.Calls.size(), 1u);
    // The smallest count is raised from 0 to 1 before the roll, and the upper end is exclusive, so
    // the range asked for is 1 to 4 for counts of 1 to 3.
    EXPECT_EQ(random.Calls[0], (std::pair<int32_t, int32_t>(1, 4)));
  }
  {
    LootItem item(1, 1, 5, 5);
    ScriptedRandom random;
    // Equal limits are returned without a roll. The range with its limits reversed and the one
    // from 0 to 0 both give 0.
    EXPECT_EQ(LootTableExtensions::GetItemCount(item, random), 5);
    EXPECT_TRUE(random.Calls.empty());
    EXPECT_EQ(LootTableExtensions::GetItemCount(LootItem(1, 1, 6, 5), random), 0);
    EXPECT_EQ(LootTableExtensions::GetItemCount(LootItem(1, 1, 0, 0), random), 0);
  }
}

// Decides what counts as an empty drop. A context id alone gives the player nothing, so it does
// not make a drop non-empty.
TEST(DropRules, EmptinessAndStars) {
  DropItems onlyContext;
  onlyContext.ContextId = int16_t(4);
  EXPECT_TRUE(onlyContext.Empty());
  GeneratedDropItems generated;
  // The item list exists but has no entries, while the action list has one. The result must look
  // at both lists and at their contents, not just at whether they are present.
  generated.DropItems.emplace();
  generated.ActionDropItems.emplace();
  generated.ActionDropItems->push_back(std::make_unique<HeroLevelUpActionDropItem>());
  EXPECT_FALSE(GeneratedDropItemsExtensions::IsEmpty(&generated));
  EXPECT_TRUE(GeneratedDropItemsExtensions::IsEmpty(nullptr));
  StoryMissions::StoryMissionDropItems stars;
  stars.DropItems2Star = std::make_unique<DropItems>();
  EXPECT_EQ(stars.GetDropItemsByStar(2), stars.DropItems2Star.get());
  // Stars run from 1 to 3, so 0 and 4 lie just outside and must give null.
  EXPECT_EQ(stars.GetDropItemsByStar(0), nullptr);
  EXPECT_EQ(stars.GetDropItemsByStar(4), nullptr);
}

// Loads a small database and follows a rune grade to its rarity, its levels and its main
// statistic. The second half asks for things that are not there and checks the messages.
TEST(RuneRules, RarityLevelsAndMainStatisticThroughTheDatabase) {
  auto c = std::make_unique<ItemsDataContainer>();
  // Rarity ids start at 1 while grades start at 0, so grade g leads to rarity g + 1. Six rarities
  // cover grades 0 to 5.
  for (int16_t id = 1; id <= 6; ++id) {
    auto rarity = std::make_unique<EquipmentRarityDescription>();
    rarity->Id = id;
    c->EquipmentRarities.push_back(std::move(rarity));
  }
  auto levels = std::make_unique<RuneLevelsDescription>();
  levels->Id = 30;
  // Three levels are numbered 0 to 2, so the top level is 2.
  for (int i = 0; i < 3; ++i) levels->Levels.push_back(std::make_unique<RuneLevelsDescription::RuneLevelDescription>());
  c->RuneLevelDescriptions.push_back(std::move(levels));
  // Health is 0 up to the top level, armour (5) rises: armour is the main one.
  auto health = std::make_unique<RpgParamValueDescription>();
  health->Id = 1;
  health->rpgParamDescId = 2;
  health->valuesByLevels = {0, 0, 0};
  auto armor = std::make_unique<RpgParamValueDescription>();
  armor->Id = 2;
  armor->rpgParamDescId = 5;
  // The last step is the one that is not 0, so armour shows a value at level 2 and none below. A
  // search that looked at level 0 would find no main statistic.
  armor->valuesByLevels = {0, 0, 1};
  c->RpgParamValue.push_back(std::move(health));
  c->RpgParamValue.push_back(std::move(armor));
  auto set = std::make_unique<RpgParamTableSetDescription>();
  set->Id = 40;
  auto table = std::make_unique<RpgParamTable>();
  table->rpgParams.push_back(std::make_unique<RpgParamTable::RpgParamInfo>(int16_t(1), 1));
  set->rpgParamTables.push_back(std::move(table));
  auto table2 = std::make_unique<RpgParamTable>();
  table2->rpgParams.push_back(std::make_unique<RpgParamTable::RpgParamInfo>(int16_t(2), 1));
  set->rpgParamTables.push_back(std::move(table2));
  c->RpgParamTableSet.push_back(std::move(set));
  auto rune = std::make_unique<RuneDescription>();
  rune->Id = 74;
  auto grade = std::make_unique<RuneGradeDescription>();
  grade->Levels = 30;
  grade->RarityRpgParamTableDescId = 40;
  rune->grades.push_back(std::move(grade));
  // This grade names levels record 99, which does not exist. The load must still succeed; the gap
  // shows up when the grade is looked up.
  auto missing = std::make_unique<RuneGradeDescription>();
  missing->Levels = 99;
  rune->grades.push_back(std::move(missing));
  c->Items.push_back(std::move(rune));
  ItemsDescriptions db;
  ASSERT_TRUE(db.Load(BlobFile(std::move(c)))) << db.LoadError();
  const RuneDescription& r = *db.Runes.At(74);

  // The capture starts after the load, so its lines come from the lookups below.
  Testing::LogCapture log;
  EXPECT_EQ(RunesExtensions::GetRarityDescription(db, 74, 0)->Id, 1);
  // The rune itself has two grades, yet grade 5 finds rarity 6: this lookup depends on the rarity
  // table and not on the rune's own list.
  EXPECT_EQ(RunesExtensions::GetRarityDescription(db, 74, 5)->Id, 6);
  EXPECT_EQ(RunesExtensions::GetRarityDescription(db, 74, 6), nullptr);
  EXPECT_EQ(RunesExtensions::GetLevels(db, r, 0)->MaxLevel(), 2);
  // Grade 1 exists but its levels record does not, while grade 2 does not exist at all. Both give
  // null.
  EXPECT_EQ(RunesExtensions::GetLevels(db, r, 1), nullptr);
  EXPECT_EQ(RunesExtensions::GetLevels(db, r, 2), nullptr);
  EXPECT_EQ(RunesExtensions::GetMainRpgParameterDescriptionId(db, r, 0), 5);
  // 0 stands for "no main statistic found", so callers must not use it as a statistic id without
  // checking.
  EXPECT_EQ(RunesExtensions::GetMainRpgParameterDescriptionId(db, r, 1), 0);
  // The messages are compared as whole texts, so a change of wording has to be made here too. Both
  // print the grade as the index passed in, 6 and 1.
  const auto texts = log.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "RunesExtensions.GetRarityDescription(74) Grade#6 not found"),
            texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "RunesExtensions.GetMainRpgParameterDescriptionId() main rpg param for id=74 grade=1 not found"),
            texts.end());
}

}  // namespace
