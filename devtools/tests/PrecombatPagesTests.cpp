// The pre-battle pages of the cheat menu over the sample content: the
// mission chooser and slot list, each slot's page and its sub-pages, the
// values every choice stores, where it leads back to, the default set-up and
// what "Copy to" leaves alone.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "battle/trusted/content/FolderResourcesProvider.h"
#include "client/app/core/CoreLoopData.h"
#include "devtools/battletests/BattleTestPages.h"
#include "devtools/battletests/PrecombatCheats.h"
#include "devtools/cheats/CheatPages.h"
#include "devtools/cheats/LobbyCheatsWindow.h"
#include "client/app/config/YALGameConfig.h"
#include "devtools/tests/CheatPageTest.h"
#include "platform/prefs/Preferences.h"
#include "platform/resources/BuiltInResources.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"
#include "testing/ui/UiRig.h"

namespace {

using Devtools::BattleTests::PrecombatCheats;
using Devtools::Cheats::LobbyCheatsWindow;
using Names = std::vector<std::string>;

// Serves as the entry's label on the equipment page and also as the tail of the preference keys.
constexpr const char* WEAPON = "equipment_type_weapon";

// Opens the cheat menu with the battle test pages for each test. The window w, the store prefs and
// the Choose and Submit steps come from the base class. Entries are chosen by their full label,
// and many labels contain the stored value, so a test has to use the text that is valid at that
// moment: after grade 3 is stored, "Hero grade 1" no longer exists.
class PrecombatPages : public DevtoolsTest::CheatPageTest {
 protected:
  void SetUp() override {
    ShowMenu([](Client::UI::ArvWindowSettings& s) { Devtools::BattleTests::BattleTestPages::AddTo(s); });
  }

  // The slot page of `index` in a mission of three allies and three enemies.
  void OpenSlot(int32_t index) { w->PushNewCheats(PrecombatCheats::GetSelectHeroes(*w, index, 3, 6), "Slot"); }
  // An empty page gives an empty string, since front() may not be called on an empty vector.
  std::string Top() const { return w->EntryNames().empty() ? "" : w->EntryNames().front(); }
  static void Warden(int32_t index, int16_t grade, int16_t level) {
    PrecombatCheats::SetHeroID(index, 1);
    PrecombatCheats::SetHeroGrade(index, grade);
    PrecombatCheats::SetHeroLevel(index, level);
  }
};

TEST_F(PrecombatPages, ThePreBattlePageChoosesAMissionAndListsItsSlots) {
  Devtools::Cheats::CheatPages::Register();
  w->PushNewCheats(PrecombatCheats::GetElements(*w), "Precombat");
  // "Map " keeps its trailing space: the mission's name follows it, and none is stored yet. Choose
  // needs the label exactly like this.
  EXPECT_EQ(w->EntryNames(), (Names{"Fight 0/7750", "Set target power", "Map ", "Heroes"}));
  // Without a mission the slot list opens, but has nothing to show.
  Choose("Heroes");
  EXPECT_TRUE(w->EntryNames().empty());
  w->PopOldCheats();
  // A target power that is no number keeps the stored one.
  Choose("Set target power");
  Submit("lots");
  EXPECT_EQ(PrecombatCheats::TargetPower(), 7750);
  Choose("Set target power");
  Submit("5000");
  EXPECT_EQ(PrecombatCheats::TargetPower(), 5000);
  Choose("Map ");
  EXPECT_EQ(w->EntryNames(), (Names{"Easy"}));
  Choose("Easy");
  ASSERT_EQ(w->EntryNames().size(), 1u);
  // The only entry is taken by position, which leaves its name open.
  Choose(w->EntryNames().front());
  EXPECT_EQ(w->EntryNames(), (Names{"MossbankFord"}));
  Choose("MossbankFord");
  // Straight back to the pre-battle page, the new mission named.
  EXPECT_EQ(w->PathText(), "> Lobby\n> Precombat\n>");
  EXPECT_EQ(w->EntryNames()[2], "Map MossbankFord");
  EXPECT_EQ(PrecombatCheats::MissionID(), "mission.mossbank_ford");
  Choose("Heroes");
  EXPECT_EQ(w->EntryNames(), (Names{"AllyHero 0", "AllyHero 1", "AllyHero 2"}));
  Choose("AllyHero 1");
  EXPECT_EQ(w->PathText(), "> Lobby\n> Precombat\n> Heroes\n> AllyHero 1\n>");
  // Three allies only: two "Copy to" entries.
  const Names slot = w->EntryNames();
  // Nine entries of the slot's own come first, then one "Copy to" for each other slot: 9 + 2 = 11,
  // with the copies at 9 and 10.
  ASSERT_EQ(slot.size(), 11u);
  EXPECT_EQ(slot[9], "Copy to 'AllyHero 0'");
  EXPECT_EQ(slot[10], "Copy to 'AllyHero 2'");
}

TEST_F(PrecombatPages, TheSlotPageReadsTheStoredSetUp) {
  // Of the six slots the first three are allies, so 0 to 2 are labelled AllyHero and 3 to 5
  // EnemyHero, numbered straight on. Slot 1 does not offer a copy to itself, which leaves five.
  OpenSlot(1);
  EXPECT_EQ(w->EntryNames(),
            (Names{"Hero [0]", "Hero grade 0", "Hero level 0", "Equipment", "Hero hp penalty 0.00", "Hero skin ",
                   "Rune perks", "Rpg stats setup", "Set Default for Hero", "Copy to 'AllyHero 0'",
                   "Copy to 'AllyHero 2'", "Copy to 'EnemyHero 3'", "Copy to 'EnemyHero 4'",
                   "Copy to 'EnemyHero 5'"}));
  Warden(1, 2, 3);
  PrecombatCheats::SetHeroHpPenalty(1, 0.25f);
  PrecombatCheats::SetHeroSkinID(1, 601);
  // The page was not opened again after the writes: its labels are made from the store when they
  // are read.
  const Names names = w->EntryNames();
  // Only the first six labels are compared; the stored values show up among these.
  EXPECT_EQ((Names(names.begin(), names.begin() + 6)),
            (Names{"Hero [1]item/warden_name", "Hero grade 2", "Hero level 3", "Equipment", "Hero hp penalty 0.25",
                   "Hero skin 601"}));
}

// Choosing a hero keeps the stored grade and level inside the hero's
// (five grades, ten levels) and lifts a 0 to 1.
TEST_F(PrecombatPages, ChoosingAHeroAdjustsGradeAndLevel) {
  struct Case {
    // The stored pair before the choice, then the pair expected after it. Grades run from 0 to 4
    // and levels from 0 to 9, so 7/20 is pulled down to 4/9, while 3/5 is left alone.
    int16_t grade, level, wantGrade, wantLevel;
  };
  for (const Case c : {Case{7, 20, 4, 9}, Case{0, 0, 1, 1}, Case{3, 5, 3, 5}, Case{4, 9, 4, 9}}) {
    SCOPED_TRACE(testing::Message() << c.grade << "/" << c.level);
    // Each case starts without a hero, which also makes the entry read "Hero [0]" as the Choose
    // below expects.
    PrecombatCheats::SetHeroID(0, 0);
    PrecombatCheats::SetHeroGrade(0, c.grade);
    PrecombatCheats::SetHeroLevel(0, c.level);
    OpenSlot(0);
    Choose("Hero [0]");
    const Names heroes = w->EntryNames();
    ASSERT_EQ(heroes.size(), 3u);
    // The name with its bracket is 17 characters long and must end the label; the ID in front of
    // it is left open. If the name were missing, rfind would return npos and the comparison would
    // fail.
    EXPECT_EQ(heroes[0].rfind("]item/warden_name"), heroes[0].size() - 17);
    // Clicked by row, because the full label was not pinned above.
    w->OnScrollItemClick(0);
    EXPECT_EQ(Top(), "Hero [1]item/warden_name");
    EXPECT_EQ(PrecombatCheats::GetHeroGrade(0), c.wantGrade);
    EXPECT_EQ(PrecombatCheats::GetHeroLevel(0), c.wantLevel);
    // The choice led back to the slot page; this closes it, so that the next case does not open
    // its page on top.
    w->PopOldCheats();
  }
}

TEST_F(PrecombatPages, HeroValuePagesStoreTheirChoiceAndGoBack) {
  OpenSlot(0);
  // Without a hero the hero's own lists are empty; the penalties are not.
  for (const char* entry : {"Hero grade 0", "Hero level 0", "Hero skin "}) {
    Choose(entry);
    EXPECT_TRUE(w->EntryNames().empty()) << entry;
    w->PopOldCheats();
  }
  // Storing a hero is enough to fill the lists that were empty above; the slot page itself stays
  // open.
  Warden(0, 1, 1);
  Choose("Hero grade 1");
  EXPECT_EQ(w->EntryNames(), (Names{"0", "1", "2", "3", "4"}));
  Choose("3");
  EXPECT_EQ(PrecombatCheats::GetHeroGrade(0), 3);
  Choose("Hero level 1");
  // The list starts at level 0, so ten levels end at "9".
  EXPECT_EQ(w->EntryNames().size(), 10u);
  EXPECT_EQ(w->EntryNames().back(), "9");
  Choose("7");
  EXPECT_EQ(PrecombatCheats::GetHeroLevel(0), 7);
  Choose("Hero skin ");
  EXPECT_EQ(w->EntryNames(), (Names{"601"}));
  Choose("601");
  EXPECT_EQ(PrecombatCheats::GetHeroSkinID(0), int16_t(601));
  Choose("Hero hp penalty 0.00");
  EXPECT_EQ(w->EntryNames(), (Names{"0.00", "0.25", "0.50", "0.75", "1.00"}));
  Choose("0.75");
  EXPECT_FLOAT_EQ(PrecombatCheats::GetHeroHpPenalty(0), 0.75f);
  // Each of the four choices closed its own list, so the path has not grown.
  EXPECT_EQ(w->PathText(), "> Lobby\n> Slot\n>");
  EXPECT_EQ(w->EntryNames()[4], "Hero hp penalty 0.75");
}

TEST_F(PrecombatPages, EquipmentPagesListWhatTheHeroMayWear) {
  OpenSlot(0);
  Choose("Equipment");
  const Names types = w->EntryNames();
  ASSERT_EQ(types.size(), 6u);
  EXPECT_EQ(types[0], WEAPON);
  Choose(WEAPON);
  // Nothing is stored yet, and all three values read as 0 in the labels.
  EXPECT_EQ(w->EntryNames(), (Names{"Equipment [0]", "Equipment grade 0", "Equipment level 0"}));
  // No ID stored: no grades or levels to choose.
  Choose("Equipment grade 0");
  EXPECT_TRUE(w->EntryNames().empty());
  w->PopOldCheats();
  // Without a hero every weapon is listed.
  Choose("Equipment [0]");
  // "Clear slot" plus five weapons.
  EXPECT_EQ(w->EntryNames().size(), 6u);
  EXPECT_EQ(w->EntryNames()[0], "Clear slot");
  w->PopOldCheats();
  Warden(0, 1, 1);
  Choose("Equipment [0]");
  // With a hero stored, the same entry lists only what that hero may wear: two of the five weapons
  // remain.
  EXPECT_EQ(w->EntryNames(),
            (Names{"Clear slot", "[201]item/warden_blade_name", "[204]item/warden_greatblade_name"}));
  // Four grades and ten levels: 9 stored reads 3, 0 stored reads 1.
  PrecombatCheats::SetEquipment(0, PrecombatCheats::EQUIPMENT_GRADE, WEAPON, 9);
  Choose("[204]item/warden_greatblade_name");
  // Choosing an item also brings the stored grade and level into its range, as choosing a hero
  // does: the grade falls from 9 to 3 and the level rises from 0 to 1.
  EXPECT_EQ(w->EntryNames(),
            (Names{"Equipment [204]item/warden_greatblade_name", "Equipment grade 3", "Equipment level 1"}));
  Choose("Equipment grade 3");
  EXPECT_EQ(w->EntryNames(), (Names{"0", "1", "2", "3"}));
  Choose("2");
  Choose("Equipment level 1");
  EXPECT_EQ(w->EntryNames().size(), 10u);
  Choose("5");
  // Looked up by the key, which shows that the choice reached the store and not just the label.
  EXPECT_EQ(prefs.GetInt("PrecombatCheats.Equipment_0_Grade_equipment_type_weapon", -1), 2);
  EXPECT_EQ(prefs.GetInt("PrecombatCheats.Equipment_0_Level_equipment_type_weapon", -1), 5);
  Choose("Equipment [204]item/warden_greatblade_name");
  Choose("Clear slot");
  // "Clear slot" takes away the grade and level too, so that no leftover values wait for the next
  // item.
  for (const char* sort : {"ID", "Grade", "Level"}) {
    EXPECT_FALSE(prefs.HasKey(std::string("PrecombatCheats.Equipment_0_") + sort + "_equipment_type_weapon")) << sort;
  }
  EXPECT_EQ(Top(), "Equipment [0]");
}

TEST_F(PrecombatPages, TheDefaultSetUpTakesTheFirstCommonWearableItems) {
  OpenSlot(0);
  // No hero: nothing stored, the page stays.
  Choose("Set Default for Hero");
  EXPECT_EQ(w->PathText(), "> Lobby\n> Slot\n>");
  // The grade key stands for the whole set-up here: without a hero not even the grade is written.
  EXPECT_FALSE(prefs.HasKey("PrecombatCheats.HeroGrade_0"));
  Warden(0, 3, 6);
  PrecombatCheats::SetHeroHpPenalty(0, 0.5f);
  PrecombatCheats::SetHeroSkinID(0, 601);
  // Nothing common for the warden's head: the hat stays as it was.
  PrecombatCheats::SetEquipment(0, PrecombatCheats::EQUIPMENT_ID, "equipment_type_hat", 302);
  // Another page of the same slot on top of the first makes the way back visible: the choice
  // closes "Slot again" and uncovers "Slot". Without a hero, above, the page had stayed open.
  w->PushNewCheats(PrecombatCheats::GetSelectHeroes(*w, 0, 3, 6), "Slot again");
  Choose("Set Default for Hero");
  EXPECT_EQ(w->PathText(), "> Lobby\n> Slot\n>");
  EXPECT_EQ(PrecombatCheats::GetHeroGrade(0), 1);
  EXPECT_EQ(PrecombatCheats::GetHeroLevel(0), 1);
  EXPECT_FLOAT_EQ(PrecombatCheats::GetHeroHpPenalty(0), 0.0f);
  EXPECT_FALSE(PrecombatCheats::GetHeroSkinID(0));
  struct Want {
    const char* tag;
    int16_t id;
  };
  // The weapon and the shoes get a new item. Where none is found the ID stays, 302 for the hat and
  // 0 where nothing was stored, yet grade and level become 1 for every tag.
  for (const Want want : {Want{WEAPON, 201}, Want{"equipment_type_shoes", 301}, Want{"equipment_type_hat", 302},
                          Want{"equipment_type_bag", 0}, Want{"equipment_type_shirt", 0},
                          Want{"equipment_type_gloves", 0}}) {
    EXPECT_EQ(PrecombatCheats::GetEquipment(0, PrecombatCheats::EQUIPMENT_ID, want.tag), want.id) << want.tag;
    EXPECT_EQ(PrecombatCheats::GetEquipment(0, PrecombatCheats::EQUIPMENT_GRADE, want.tag), 1) << want.tag;
    EXPECT_EQ(PrecombatCheats::GetEquipment(0, PrecombatCheats::EQUIPMENT_LEVEL, want.tag), 1) << want.tag;
  }
}

TEST_F(PrecombatPages, CopyToLeavesTheTargetsRunesAndStats) {
  Warden(0, 2, 4);
  PrecombatCheats::SetHeroHpPenalty(0, 0.25f);
  PrecombatCheats::SetHeroSkinID(0, 601);
  PrecombatCheats::SetEquipment(0, PrecombatCheats::EQUIPMENT_ID, WEAPON, 204);
  PrecombatCheats::SetEquipment(0, PrecombatCheats::EQUIPMENT_GRADE, WEAPON, 2);
  // The source gets a perk, a stat and the override as well, because only values that exist could
  // be copied by mistake.
  PrecombatCheats::SetRunePerksID(0, 0, 1);
  PrecombatCheats::SetStatParam(0, 0, 5);
  PrecombatCheats::SetStatsOverride(0, true);
  // The target's values differ from the source's, perk 2 against perk 1 for instance, so an
  // overwrite would be noticed.
  PrecombatCheats::SetRunePerksID(3, 0, 2);
  PrecombatCheats::SetRunePerksGrade(3, 0, 4);
  PrecombatCheats::SetStatParam(3, 1, 3);
  PrecombatCheats::SetStatParamValue(3, 1, 7.0f);
  OpenSlot(0);
  Choose("Copy to 'EnemyHero 3'");
  // Copying leads nowhere: the source's slot page stays open.
  EXPECT_EQ(w->PathText(), "> Lobby\n> Slot\n>");
  EXPECT_EQ(PrecombatCheats::GetHeroID(3), 1);
  EXPECT_EQ(PrecombatCheats::GetHeroGrade(3), 2);
  EXPECT_EQ(PrecombatCheats::GetHeroLevel(3), 4);
  EXPECT_FLOAT_EQ(PrecombatCheats::GetHeroHpPenalty(3), 0.25f);
  EXPECT_EQ(PrecombatCheats::GetHeroSkinID(3), int16_t(601));
  EXPECT_EQ(PrecombatCheats::GetWeaponID(3), 204);
  EXPECT_EQ(PrecombatCheats::GetWeaponGrade(3), 2);
  EXPECT_EQ(PrecombatCheats::GetRunePerksID(3, 0), int16_t(2));
  EXPECT_EQ(PrecombatCheats::GetRunePerksGrade(3, 0), int16_t(4));
  EXPECT_EQ(PrecombatCheats::GetStatParam(3, 1), int16_t(3));
  EXPECT_FLOAT_EQ(PrecombatCheats::GetStatParamValue(3, 1), 7.0f);
  // The source has parameter 5 in this stat slot. The target never had it written, so it still
  // reads as parameter 0.
  EXPECT_EQ(PrecombatCheats::GetStatParam(3, 0), int16_t(0));
  EXPECT_FALSE(PrecombatCheats::GetStatsOverride(3));
}

TEST_F(PrecombatPages, RunePerkPagesStorePerkThenGrade) {
  OpenSlot(0);
  Choose("Rune perks");
  EXPECT_EQ(w->EntryNames(), (Names{"Clear", "Slot0 id:(None), grade: (-)", "Slot1 id:(None), grade: (-)"}));
  Choose("Slot1 id:(None), grade: (-)");
  EXPECT_EQ(w->EntryNames(), (Names{"perk/circle 1", "perk/triangle 2"}));
  // The perk is stored at this click, before any grade is chosen, and the grade list then opens on
  // top.
  Choose("perk/triangle 2");
  EXPECT_EQ(w->EntryNames(), (Names{"Grade 0", "Grade 1", "Grade 2", "Grade 3", "Grade 4", "Grade 5"}));
  Choose("Grade 3");
  // Perk list, grade list and the old perks page gone: a fresh one.
  EXPECT_EQ(w->PathText(), "> Lobby\n> Slot\n> Rune perks\n>");
  EXPECT_EQ(w->EntryNames()[2], "Slot1 id:2, grade: (3)");
  // Back out of the grade list: the new perk with the old grade.
  Choose("Slot1 id:2, grade: (3)");
  Choose("perk/circle 1");
  // Two steps back, first out of the grade list and then out of the perk list. The perk chosen on
  // the way stays stored beside the old grade 3.
  w->PopOldCheats();
  w->PopOldCheats();
  EXPECT_EQ(w->EntryNames()[2], "Slot1 id:1, grade: (3)");
  Choose("Clear");
  EXPECT_EQ(w->PathText(), "> Lobby\n> Slot\n> Rune perks\n>");
  EXPECT_EQ(w->EntryNames()[2], "Slot1 id:(None), grade: (-)");
  // Clearing writes -1 instead of removing the key; a missing key would give the fallback 0 here.
  // The grade of slot 0, which was never chosen, is written as well.
  EXPECT_EQ(prefs.GetInt("PrecombatCheats.RunePerks_0_1", 0), -1);
  EXPECT_EQ(prefs.GetInt("PrecombatCheats.RunePerkGrade_0_0", 0), -1);
}

TEST_F(PrecombatPages, ExtraStatPagesEditSlotsThroughTheInput) {
  OpenSlot(2);
  Choose("Rpg stats setup");
  EXPECT_EQ(w->EntryNames(), (Names{"Override stats, Off", "Rpg stats"}));
  // The switch replaces its page with a fresh one: the path is the same, but the label now reads
  // "On".
  Choose("Override stats, Off");
  EXPECT_EQ(w->PathText(), "> Lobby\n> Slot\n> Rpg stats setup\n>");
  EXPECT_EQ(Top(), "Override stats, On");
  EXPECT_TRUE(PrecombatCheats::GetStatsOverride(2));
  Choose("Rpg stats");
  // Never written: parameter 0, which has no name.
  Names stats = w->EntryNames();
  // "Clear" and ten stat slots, so slot n is found in row n + 1.
  ASSERT_EQ(stats.size(), 11u);
  EXPECT_EQ(stats[1], "None, 0");
  Choose("Clear");
  EXPECT_EQ(w->PathText(), "> Lobby\n> Slot\n> Rpg stats setup\n> Rpg stats\n>");
  stats = w->EntryNames();
  EXPECT_EQ(stats[1], "None");
  EXPECT_EQ(stats[10], "None");
  // Row 1 is stat slot 0. It is clicked by row because every slot now reads "None".
  w->OnScrollItemClick(1);
  EXPECT_EQ(w->EntryNames(), (Names{"Clear", "Max Health", "Attack Damage", "Ability Power", "Armor",
                                    "Critical Chance", "Critical Damage", "Cooldown Reduction", "Vampiric",
                                    "Health %", "Attack Damage %"}));
  Choose("Armor");
  // The input opens with the slot's stored value already in it, which is 0 after the clearing.
  EXPECT_EQ(w->inputField->Value(), "0");
  Submit("12.5");
  EXPECT_EQ(w->PathText(), "> Lobby\n> Slot\n> Rpg stats setup\n> Rpg stats\n>");
  EXPECT_EQ(w->EntryNames()[1], "Armor, 12.5");
  EXPECT_EQ(PrecombatCheats::GetStatParam(2, 0), int16_t(5));
  // A slot holding a parameter opens the input at once over a lone "Clear".
  w->OnScrollItemClick(1);
  EXPECT_EQ(w->EntryNames(), (Names{"Clear"}));
  EXPECT_EQ(w->inputField->Value(), "12.5");
  // Text that is no number closes the input just as a number does, but leaves the stored 12.5
  // alone.
  Submit("not a number");
  EXPECT_EQ(w->PathText(), "> Lobby\n> Slot\n> Rpg stats setup\n> Rpg stats\n>");
  EXPECT_EQ(w->EntryNames()[1], "Armor, 12.5");
  w->OnScrollItemClick(1);
  // A negative value is accepted: an extra stat may also lower a parameter.
  Submit("-3");
  EXPECT_EQ(w->EntryNames()[1], "Armor, -3");
  // Closing the input rebuilds nothing.
  w->OnScrollItemClick(1);
  w->onCloseInputField->onClick();
  EXPECT_EQ(w->EntryNames(), (Names{"Clear"}));
  Choose("Clear");
  EXPECT_EQ(w->PathText(), "> Lobby\n> Slot\n> Rpg stats setup\n> Rpg stats\n>");
  EXPECT_EQ(w->EntryNames()[1], "None");
  // Clearing a single slot resets its value along with its parameter, so an old number cannot
  // return with the next parameter chosen.
  EXPECT_FLOAT_EQ(PrecombatCheats::GetStatParamValue(2, 0), 0.0f);
}

}  // namespace
