#include <gtest/gtest.h>

#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/tests/DescriptionsSupport.h"
#include "serializer/tests/SerializerTestSupport.h"
#include "testing/LogCapture.h"

using namespace DescriptionsTest;
using SerializerTest::Hex;
using Testing::LogCapture;

namespace {

std::unique_ptr<UnitDescriptionData> FullUnit() {
  auto unit = Unit(12, "Spear", UnitClassType::Supervisor | UnitClassType::Boss);
  unit->CharacterRole = CharacterRole::Heavy;
  unit->Fraction = Fraction::Lizard;
  unit->Abilities = std::make_unique<AbilitySetData>();
  auto slot = std::make_unique<AbilitySlotData>();
  slot->SlotTypeId = 2;
  slot->SlotItems.push_back(std::make_unique<AbilitySlotItemData>(7, "Jab", Shared::DeltaTime(500), "jab.png"));
  unit->Abilities->Slots.push_back(std::move(slot));
  unit->CastAnchors = std::make_unique<AbilityCastAnchorsSet>();
  auto shape = std::make_unique<UnitShapesMapData>();
  shape->ShapeStateType = ShapeStateType::Crouch;
  shape->Shape = Geom2d::CircleShape(0.5f, Geom2d::Vector(0, 0.25f));
  unit->UnitLogicShapes.push_back(std::move(shape));
  unit->IsFlipLocked = true;
  unit->BikeSkinId = 4;
  unit->VisibilityRadius = 9.5f;
  unit->ReviveTimeout = Shared::DeltaTime(3000);
  unit->Health = std::make_unique<IntGrowParameter>(100, 4, 3);
  unit->HealthRegenerationBase = std::make_unique<FloatGrowParameter>(1.5f, 0, 0.25f);
  unit->Armor = std::make_unique<FloatGrowParameter>(2, 0, 0);
  unit->CustomBase = std::make_unique<InitRPGCustomParams>();
  AgentInertionParams inertia;
  inertia.AirUpFirstMove.SpeedMax = 10;
  inertia.JumpFirstHeight = 2;
  unit->CustomBase->SetInetionParams(inertia);
  std::vector<std::unique_ptr<UnitRuneItem>> runes;
  runes.push_back(std::make_unique<UnitRuneItem>("fire", true));
  unit->UnitRunes = std::make_unique<UnitRunesData>(std::move(runes));
  unit->FolderName = "Heroes/Spear";
  std::vector<std::unique_ptr<UnitSkinData>> skins;
  skins.push_back(std::make_unique<UnitSkinData>(0, "Base"));
  skins.back()->SetData(UnitSkinDataKind::Model, "spear/model");
  unit->SkinData = std::make_unique<UnitSkinSetData>(std::move(skins));
  unit->Equipment = std::make_unique<EquipmentData>();
  unit->MetaBotSparks = {3, 9, 3};
  unit->MetaBotRuneSets.push_back(std::make_unique<MetaBotRuneSet>(uint8_t(5), std::vector<uint8_t>{1, 2}));
  auto preset = std::make_unique<BattleItemsPreset>();
  preset->Name = "A";
  preset->Preset = {3, 4};
  unit->BattleItemsPresets.push_back(std::move(preset));
  return unit;
}

int16_t Id16(const std::vector<uint8_t>& bytes, size_t at) { return int16_t(bytes[at] | bytes[at + 1] << 8); }

}  // namespace

TEST(UnitDescriptionRecords, SerializedOrderAndWidths) {
  auto unit = FullUnit();
  const auto bytes = Write(*unit);
  // The description id leads; the ability set follows with its id 50.
  EXPECT_EQ(Id16(bytes, 0), 12);
  EXPECT_EQ(Id16(bytes, 2), 50);

  auto read = std::make_unique<UnitDescriptionData>();
  Reader reader(bytes);
  ASSERT_TRUE(read->Serialize(*reader));
  EXPECT_EQ(int16_t(read->UnitClassType), 384);
  EXPECT_EQ(read->CharacterRole, CharacterRole::Heavy);
  EXPECT_EQ(read->Fraction, Fraction::Lizard);
  ASSERT_NE(read->Health, nullptr);
  EXPECT_EQ(read->Health->BaseValue(), 100);
  EXPECT_EQ(read->Health->TeamGrowth(), 3);
  ASSERT_NE(read->HealthRegenerationBase, nullptr);
  EXPECT_EQ(read->HealthRegenerationBase->TeamGrowth(), 0.25f);
  EXPECT_EQ(read->MagicResistance, nullptr);
  EXPECT_EQ(read->ReviveTimeout.MilliSeconds(), 3000);
  EXPECT_EQ(read->MetaBotSparks, (std::vector<int16_t>{3, 9, 3}));
  ASSERT_EQ(read->MetaBotRuneSets.size(), 1u);
  EXPECT_EQ(read->MetaBotRuneSets[0]->minLevel, 5);
  EXPECT_EQ(read->FolderName, "Heroes/Spear");
  ASSERT_NE(read->CustomBase, nullptr);
  EXPECT_FLOAT_EQ(read->CustomBase->InetionParams().mFirstJumpMaxTime, 0.2f);
  EXPECT_EQ(Write(*read), bytes);

  // Health (id 10) comes before the regeneration (id 11) on the wire, and
  // the class takes four bytes: find the class by writing it apart.
  UnitDescriptionData bare;
  bare.UnitClassType = UnitClassType::Supervisor | UnitClassType::Boss;
  bare.Health = std::make_unique<IntGrowParameter>();
  bare.HealthRegenerationBase = std::make_unique<FloatGrowParameter>();
  const auto b = Write(bare);
  // id, 2 absent records, name, shapes, flip, bike, radius, revive.
  const size_t health = 2 + 2 + 2 + 1 + 1 + 1 + 2 + 4 + 4;
  EXPECT_EQ(Id16(b, health), 10);
  EXPECT_EQ(Id16(b, health + 14), 11);
  // ... 14 absent records of 2 bytes, the runes, the folder name, then the class.
  const size_t classAt = health + 14 + 14 + 14 * 2 + 2 + 1;
  EXPECT_EQ(Hex({b.begin() + long(classAt), b.begin() + long(classAt) + 6}), "80 01 00 00 00 00");
}

TEST(UnitDescriptionRecords, ShapeStatesAndPresetsOnTheWire) {
  UnitShapesMapData shape;
  shape.ShapeStateType = ShapeStateType::Crouch;
  shape.Shape = Geom2d::CircleShape(1.0f);
  EXPECT_EQ(Hex(Write(shape)).substr(0, 11), "02 00 00 00");
  BattleItemsPreset preset;
  preset.Name = "A";
  preset.Preset = {3, 4};
  EXPECT_EQ(Hex(Write(preset)), "03 03 00 04 00 02 41 00");
  MetaBotRuneSet runes(7, {1, 2});
  EXPECT_EQ(Hex(Write(runes)), "03 01 02 07");
}

TEST(UnitDescriptionRecords, SkinsFallBackToTheDefaultSkin) {
  std::vector<std::unique_ptr<UnitSkinData>> skins;
  skins.push_back(std::make_unique<UnitSkinData>(7, "Gold"));
  skins.push_back(std::make_unique<UnitSkinData>(0, "Base"));
  skins.back()->SetData(UnitSkinDataKind::Model, "base/model");
  skins.push_back(std::make_unique<UnitSkinData>(8, "Gold"));
  UnitSkinSetData set(std::move(skins));
  EXPECT_EQ(set.GetData(UnitSkinDataKind::Model, 7, true), "base/model");
  EXPECT_EQ(set.GetData(UnitSkinDataKind::Model, 7, false), "");
  EXPECT_EQ(set.GetData(UnitSkinDataKind::Model, 99, true), "base/model");
  EXPECT_EQ(set.GetData(UnitSkinDataKind::LobbyModel, 0, true), "");
  EXPECT_EQ(set.GetId("Gold"), 7);
  EXPECT_EQ(set.GetId("gold"), 0);
  EXPECT_EQ(set.GetName(8), "Gold");
  EXPECT_EQ(set.GetName(5), "");
  EXPECT_TRUE(set.IsSkinExists(0));
  UnitSkinSetData empty;
  EXPECT_EQ(empty.GetId("Gold"), 0);
  EXPECT_EQ(empty.GetData(UnitSkinDataKind::Model, 0, true), "");

  std::vector<std::unique_ptr<UnitSkinData>> noBase;
  noBase.push_back(std::make_unique<UnitSkinData>(3, "Red"));
  EXPECT_EQ(UnitSkinSetData(std::move(noBase)).GetData(UnitSkinDataKind::Model, 0, true), "");
}

TEST(UnitDescriptionRecords, ASkinReadWithTheWrongEntryCountIsReported) {
  LogCapture log;
  UnitSkinData skin(3, "Red");
  skin.mDataList.push_back("extra");
  auto bytes = Write(skin);
  // Writing checks too.
  EXPECT_EQ(log.Count(), 1u);
  log.Clear();
  UnitSkinData read;
  Reader reader(bytes);
  read.Serialize(*reader);
  EXPECT_EQ(read.mDataList.size(), 3u);
  ASSERT_EQ(log.Count(), 1u);
  EXPECT_EQ(log.Lines()[0].Severity, "ERROR");
  EXPECT_EQ(log.Texts()[0], "Assertion failed in UnitSkinData.Serialize()");
}

TEST(UnitDescriptionRecords, RunesAreFoundByIndexAndChecked) {
  LogCapture log;
  std::vector<std::unique_ptr<UnitRuneItem>> items;
  for (int i : {0, 1, 5}) {
    items.push_back(std::make_unique<UnitRuneItem>("rune" + std::to_string(i), true));
    items.back()->SetId(uint8_t(i));
  }
  UnitRunesData runes(std::move(items));
  EXPECT_EQ(runes.GetRune(1)->Tag(), "rune1");
  EXPECT_TRUE(log.Texts().empty());
  EXPECT_EQ(runes.GetRune(2)->Tag(), "rune5");
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Inconsistent rune data: rune5 - index 2, Id 5"});
  EXPECT_EQ(runes.GetRune(-1), nullptr);
  EXPECT_EQ(runes.GetRune(3), nullptr);

  // A read refills the view.
  UnitRunesData read;
  Reader reader(Write(runes));
  read.Serialize(*reader);
  ASSERT_EQ(read.Runes().size(), 3u);
  EXPECT_EQ(read.Runes()[2]->Tag(), "rune5");
}

TEST(UnitDescriptionRecords, TheViewAnswersItsLookups) {
  UnitDescription description(FullUnit());
  EXPECT_EQ(description.DescriptionId(), 12);
  EXPECT_EQ(description.ClassType().Value(), UnitClassType::Supervisor | UnitClassType::Boss);
  EXPECT_EQ(description.MetaBotSparksCount(), 3);
  EXPECT_EQ(description.GetMetaBotSpark(1), 9);
  EXPECT_EQ(description.GetMetaBotSpark(3), 0);
  EXPECT_EQ(description.GetMetaBotSpark(-1), 0);
  EXPECT_EQ(description.MetaBotSparksSet().size(), 2u);
  EXPECT_EQ(&description.MetaBotSparksSet(), &description.MetaBotSparksSet());
  EXPECT_EQ(description.BattleItemsPresetsCount(), 1);
  ASSERT_NE(description.GetBattleItemsPreset(0), nullptr);
  EXPECT_EQ(*description.GetBattleItemsPreset(0), (std::vector<int16_t>{3, 4}));
  EXPECT_EQ(description.GetBattleItemsPreset(1), nullptr);
  ASSERT_NE(description.GetAbilityIcon(2, 0), nullptr);
  EXPECT_EQ(*description.GetAbilityIcon(2, 0), "jab.png");
  EXPECT_EQ(description.GetAbilityIcon(3, 0), nullptr);
}

TEST(UnitDescriptionRecords, TagsMatchWithAndWithoutCase) {
  const struct {
    const char* source;
    const char* sub;
    bool ignoreCase;
    bool expected;
  } cases[] = {{"Lizard_Sniper", "Sniper", false, true},   {"Lizard_Sniper", "sniper", false, false},
               {"Lizard_Sniper", "sniper", true, true},    {"Ящер_Снайпер", "снайпер", true, true},
               {"Ящер_Снайпер", "снайпер", false, false},  {"abc", "", false, true},
               {"abc", "abcd", true, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(UnitTagHelper::ContainsSubstring(c.source, c.sub, c.ignoreCase), c.expected)
        << c.source << " / " << c.sub;
  }
}

// ---------------------------------------------------------------------------
// The store, loading files written with the project's writer.

class DescriptionStore : public ::testing::Test {
 protected:
  TempFolder folder;
  LogCapture log;
  Descriptions store;
};

TEST_F(DescriptionStore, LoadsPlainAndDeflatedFiles) {
  const std::string plain = folder.Write("plain/Units.bytes", UnitsBlob(Units(FullUnit(), Unit(5, "Minion", UnitClassType::Minion))));
  const std::string wrapped = folder.Write("wrapped/Units.bytes", UnitsBlob(Units(Unit(40, "Tower", UnitClassType::Tower)), true));
  ASSERT_TRUE(store.LoadBlob(plain, false));
  ASSERT_TRUE(store.LoadBlob(wrapped, false));
  EXPECT_TRUE(log.Texts().empty());
  ASSERT_NE(store.GetUnitDescription(12), nullptr);
  EXPECT_EQ(store.GetUnitDescription(12)->Name(), "Spear");
  EXPECT_EQ(store.GetUnitDescription(40)->ClassType().Value(), UnitClassType::Tower);
  EXPECT_EQ(store.UnitDescriptions().Count(), 3);

  EXPECT_EQ(store.GetUnitDescription(99), nullptr);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Can't find unit description with id \"99\""});
}

TEST_F(DescriptionStore, DuplicatesAreSkippedWithinAndAcrossFiles) {
  const std::string a = folder.Write("a.bytes", UnitsBlob(Units(Unit(5, "First"), Unit(7, "Seven"), Unit(5, "Second"))));
  const std::string b = folder.Write("b.bytes", UnitsBlob(Units(Unit(7, "Other"), Unit(8, "Eight"))));
  ASSERT_TRUE(store.LoadBlob(a, false));
  EXPECT_EQ(*store.Storage().PathIds(a), (std::vector<int16_t>{5, 7}));
  EXPECT_EQ(store.GetUnitDescription(5)->Name(), "First");
  ASSERT_TRUE(store.LoadBlob(b, false));
  EXPECT_EQ(*store.Storage().PathIds(b), (std::vector<int16_t>{8}));
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Dublicated unit id detected: \"5\", skip it",
                                                   "Dublicated unit id detected: \"7\", skip it"}));

  // Unloading one path leaves the other's descriptions.
  store.UnLoadDescriptions(a);
  EXPECT_EQ(store.FindUnitDescription(5), nullptr);
  EXPECT_EQ(store.FindUnitDescription(7), nullptr);
  EXPECT_NE(store.FindUnitDescription(8), nullptr);
  EXPECT_EQ(store.UnitDescriptions().Count(), 1);
  log.Clear();
  store.UnloadDescriptions(a);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"dont have descriptions from file " + a});
  store.UnloadAllDescriptions();
  EXPECT_EQ(store.UnitDescriptions().Count(), 0);
  EXPECT_FALSE(store.ContainsDescriptions(b));
}

TEST_F(DescriptionStore, ReloadingReadsTheFileAgainOnlyWhenForced) {
  const std::string path = folder.Write("u.bytes", UnitsBlob(Units(Unit(5, "Old"))));
  ASSERT_TRUE(store.LoadBlob(path, false));
  folder.Write("u.bytes", UnitsBlob(Units(Unit(6, "New"))));
  EXPECT_TRUE(store.LoadBlob(path, false));
  EXPECT_NE(store.FindUnitDescription(5), nullptr);
  EXPECT_EQ(store.FindUnitDescription(6), nullptr);
  EXPECT_TRUE(store.LoadBlob(path, true));
  EXPECT_EQ(store.FindUnitDescription(5), nullptr);
  EXPECT_EQ(store.FindUnitDescription(6)->Name(), "New");
  EXPECT_TRUE(log.Texts().empty());
}

TEST_F(DescriptionStore, AFileThatCannotBeReadIsRetried) {
  const std::string path = folder.Write("bad.bytes", std::vector<uint8_t>{1, 0, 0, 0, 0, 9, 0});
  EXPECT_FALSE(store.LoadBlob(path, false));
  EXPECT_FALSE(store.ContainsDescriptions(path));
  EXPECT_EQ(log.Texts().back(), "Can't deserialize unit blob data.");

  // Mended on disk, the next load reads it.
  folder.Write("bad.bytes", UnitsBlob(Units(Unit(5, "Fine"))));
  EXPECT_TRUE(store.LoadBlob(path, false));
  EXPECT_NE(store.FindUnitDescription(5), nullptr);

  log.Clear();
  EXPECT_FALSE(store.LoadBlob(folder.Path("missing.bytes"), false));
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"LoadDescriptions: can't find descriptions blob, " +
                                                  folder.Path("missing.bytes")});
}

TEST_F(DescriptionStore, BytesThatCannotBeReadLeaveThePathUnloaded) {
  const std::vector<uint8_t> garbage = {1, 0, 0, 0, 0, 9, 0};
  EXPECT_FALSE(store.SetDescriptionsData("x", garbage));
  EXPECT_FALSE(store.ContainsDescriptions("x"));
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Can not find type for model index 9, target type - UnitDescriptionsContainer",
                                                   "Wrong data. Read = False.", "Can't deserialize unit blob data."}));
  log.Clear();
  EXPECT_FALSE(store.SetDescriptionsData("x", nullptr));
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Assertion failed: Set Description blob, bytes are null for path \"x\"",
                                                   "Can't deserialize unit blob data."}));
  // Bytes that end inside a record raise after the clean-up.
  auto cut = UnitsBlob(Units(FullUnit()));
  cut.resize(cut.size() / 2);
  EXPECT_THROW(store.SetDescriptionsData("y", cut), std::exception);
  EXPECT_FALSE(store.ContainsDescriptions("y"));
  // An empty unit list is a successful load.
  EXPECT_TRUE(store.SetDescriptionsData("z", UnitsBlob({})));
  EXPECT_TRUE(store.ContainsDescriptions("z"));
}

TEST_F(DescriptionStore, TheSupervisorIsTheExactClass) {
  ASSERT_TRUE(store.SetDescriptionsData(
      "s", UnitsBlob(Units(Unit(1, "Boss", UnitClassType::Supervisor | UnitClassType::Boss),
                           Unit(2, "God", UnitClassType::Supervisor), Unit(3, "God2", UnitClassType::Supervisor)))));
  ASSERT_NE(store.GetSupervisor(), nullptr);
  EXPECT_EQ(store.GetSupervisor()->DescriptionId(), 2);
  Descriptions empty;
  EXPECT_EQ(empty.GetSupervisor(), nullptr);
}

TEST_F(DescriptionStore, ABattleStoreSharesTheProvidersDescriptions) {
  ASSERT_TRUE(store.SetDescriptionsData("heroes", UnitsBlob(Units(Unit(5, "Five"), Unit(6, "Six")))));
  Descriptions battle;
  ASSERT_TRUE(battle.SetDescriptionsData("mine", UnitsBlob(Units(Unit(6, "Mine")))));
  battle.AddDescriptions("heroes", store, false);
  EXPECT_EQ(battle.FindUnitDescription(5), store.FindUnitDescription(5));
  EXPECT_EQ(battle.FindUnitDescription(6)->Name(), "Mine");
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Duplicate unit description Id: 6, Six. Conflicts with: Mine"});
  // The provider may let go of its file; the battle keeps what it shares.
  store.UnloadAllDescriptions();
  ASSERT_NE(battle.FindUnitDescription(5), nullptr);
  EXPECT_EQ(battle.FindUnitDescription(5)->Name(), "Five");
  battle.AddDescriptions("heroes", store, false);
  EXPECT_NE(battle.FindUnitDescription(5), nullptr);
  battle.AddDescriptions("heroes", store, true);
  EXPECT_EQ(battle.FindUnitDescription(5), nullptr);
  EXPECT_TRUE(battle.ContainsDescriptions("heroes"));
}
