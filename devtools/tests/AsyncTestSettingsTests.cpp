/*
 * Pins down the settings, presets and report lines behind the battle tests by comparing results
 * with values worked out by hand. Small in-memory settings check how a battle number becomes hero,
 * weapon and enemy indices, and XML literals go through the two readers, which return an optional
 * and put the reason for a refusal in an error string. Further tests cover CSV rows, the upload
 * record, seed ranges and time scales. The tests share no state beyond three small helpers, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devtools/battletests/AsyncTestCsv.h"
#include "devtools/battletests/AsyncTestSettings.h"
#include "devtools/battletests/BalanceRoom.h"
#include "devtools/battletests/HeadlessGrid.h"

using namespace Devtools::BattleTests;

namespace {

// Weapon ids count up from 200, so Hero("a", 3) carries 200, 201 and 202. Everything else keeps
// its default, since the grid tests look only at counts and indices.
AsyncTestHeroSettings Hero(const std::string& name, int32_t weapons) {
  AsyncTestHeroSettings hero;
  hero.name = name;
  for (int32_t w = 0; w < weapons; ++w) {
    AsyncTestEquipmentSettings weapon;
    weapon.itemId = int16_t(200 + w);
    hero.weaponsList.weaponsItemIds.push_back(weapon);
  }
  return hero;
}

// Two player heroes with 3 and 1 weapons, two enemies, two repetitions.
AsyncTestSettings Grid() {
  AsyncTestSettings settings;
  settings.repetitionsCount = 2;
  settings.playerHeroes = {Hero("a", 3), Hero("b", 1)};
  settings.enemyHeroes = {Hero("x", 1), Hero("y", 1)};
  return settings;
}

// Counts separators plus one, so an empty line is one column. Quoting is not understood: a ';'
// left inside a name adds a column, which is how the CSV test notices a separator that was not
// replaced.
int32_t Columns(const std::string& line) {
  int32_t columns = 1;
  for (char c : line) columns += c == ';' ? 1 : 0;
  return columns;
}

}  // namespace

// The enemy changes slowest, then the hero, then the weapon, and the repetition fastest. Changing
// that order would give the same battle number to a different pairing.
TEST(AsyncTestSettingsTest, GridNumbersWalkEnemyHeroWeaponRepetition) {
  const AsyncTestSettings settings = Grid();
  // 3 + 1 weapons make 4 hero and weapon pairs; times 2 enemies and 2 repetitions that is 16.
  EXPECT_EQ(settings.Count(), 16);
  // index -> hero, weapon, enemy
  struct Case {
    int32_t index, hero, weapon, enemy;
  };
  // Each enemy takes 8 numbers. 13 is 5 into enemy 1, and 5 / 2 gives pair 2, hero 0 with weapon
  // 2. 15 is 7 into enemy 1, and 7 / 2 gives pair 3, which is past the three weapons of hero 0 and
  // so hero 1 with weapon 0.
  const Case cases[] = {
      {0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 1, 0}, {3, 0, 1, 0},  {4, 0, 2, 0},  {5, 0, 2, 0},
      {6, 1, 0, 0}, {7, 1, 0, 0}, {8, 0, 0, 1}, {9, 0, 0, 1},  {13, 0, 2, 1}, {15, 1, 0, 1},
  };
  for (const Case& c : cases) {
    // 7 is no valid index in this grid, so an output that the call forgot to write shows up.
    int32_t h = 7, w = 7, e = 7;
    ASSERT_TRUE(settings.GetIndices(c.index, h, w, e)) << c.index;
    EXPECT_EQ(h, c.hero) << c.index;
    EXPECT_EQ(w, c.weapon) << c.index;
    EXPECT_EQ(e, c.enemy) << c.index;
  }
  // 16 is the first number past the end. A refused number must also overwrite all three outputs
  // with -1, so that no old index stays in use.
  for (int32_t past : {16, 17, -1, INT32_MAX}) {
    int32_t h = 7, w = 7, e = 7;
    EXPECT_FALSE(settings.GetIndices(past, h, w, e)) << past;
    EXPECT_EQ(h, -1);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(e, -1);
  }
}

// Count() multiplies by the number of enemies and falls to 0, while BattleCount() still gives 4
// pairs times 2 repetitions, 8. Code that walks the battles of such a preset needs BattleCount()
// as its bound.
TEST(AsyncTestSettingsTest, WithoutEnemiesTheHeroesPlayAloneWhileCountSaysZero) {
  AsyncTestSettings settings = Grid();
  settings.enemyHeroes.clear();
  EXPECT_EQ(settings.Count(), 0);
  EXPECT_EQ(settings.BattleCount(), 8);
  int32_t h = 0, w = 0, e = 0;
  ASSERT_TRUE(settings.GetIndices(7, h, w, e));
  EXPECT_EQ(h, 1);
  EXPECT_EQ(w, 0);
  // Here -1 comes with a successful call and means that there is no enemy, so the return value and
  // not the enemy index tells whether the number was valid.
  EXPECT_EQ(e, -1);
  EXPECT_FALSE(settings.GetIndices(8, h, w, e));
}

TEST(AsyncTestSettingsTest, AnEmptyMissionUidPlaysTheDefaultMission) {
  AsyncTestSettings settings;
  EXPECT_EQ(settings.MissionToPlay(), AsyncTestSettings::DefaultMissionUid);
  settings.missionUid = "";
  // The uid is spelled out instead of using the constant, so a changed default fails here.
  EXPECT_EQ(settings.MissionToPlay(), "7667c470-8ee3-454b-8a07-c5e08aaa2d3a");
  settings.missionUid = "m";
  EXPECT_EQ(settings.MissionToPlay(), "m");
}

TEST(AsyncTestPresetReaderTest, AWholePresetReadsEveryField) {
  const std::string text =
      "<?xml version=\"1.0\"?>\n"
      "<AsyncTestSettings repetitionsCount=\"3\" missionUid=\"\" heroPower=\"2500\" missionType=\"TowerPVE\"\n"
      "                   missionPower=\"-4\">\n"
      "  <playerHeroes>\n"
      "    <hero name=\"w\" heroItemId=\"1\" grade=\"2\" level=\"9\" skinItemId=\"601\">\n"
      "      <weapon itemId=\"201\" level=\"3\" rpgParametersIndices=\"0, 1 2\"/>\n"
      "      <weapon itemId=\"204\"/>\n"
      "      <rune runeId=\"700\" levelRpgParamInfoIndexes=\"5\"/>\n"
      "      <rune runeId=\"701\" level=\"2\" grade=\"3\"/>\n"
      "      <hat itemId=\"302\" level=\"1\"/><shirt itemId=\"304\"/><bag itemId=\"303\"/>\n"
      "      <gloves itemId=\"305\"/><shoes itemId=\"306\"/>\n"
      "    </hero>\n"
      "  </playerHeroes>\n"
      "  <enemyHeroes><hero name=\"e\" heroItemId=\"2\"><weapon itemId=\"202\"/></hero></enemyHeroes>\n"
      "</AsyncTestSettings>\n";
  std::string error;
  // The second argument becomes the name of the settings; the XML itself carries none.
  const std::optional<AsyncTestSettings> read = ReadAsyncTestPreset(text, "P", error);
  // A fatal check, because the lines below dereference the optional.
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->name, "P");
  EXPECT_EQ(read->repetitionsCount, 3);
  // An attribute that is present but empty stays empty here, while a missing one gets the default
  // uid. MissionToPlay() turns both into the default mission.
  EXPECT_EQ(read->missionUid, "");
  EXPECT_EQ(read->heroPower, 2500);
  EXPECT_EQ(read->missionType, MissionType::TowerPVE);
  EXPECT_EQ(read->missionPower, -4);
  ASSERT_EQ(read->playerHeroes.size(), 1u);
  const AsyncTestHeroSettings& hero = read->playerHeroes[0];
  EXPECT_EQ(hero.name, "w");
  EXPECT_EQ(hero.heroItemId, 1);
  EXPECT_EQ(hero.grade, 2);
  EXPECT_EQ(hero.level, 9);
  EXPECT_EQ(hero.skinItemId, 601);
  ASSERT_EQ(hero.weaponsList.weaponsItemIds.size(), 2u);
  EXPECT_EQ(hero.weaponsList.weaponsItemIds[0].level, 3);
  // The list in the text is "0, 1 2": commas and blanks both separate the numbers.
  EXPECT_EQ(hero.weaponsList.weaponsItemIds[0].rpgParametersIndices, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(hero.weaponsList.weaponsItemIds[1].itemId, 204);
  ASSERT_TRUE(hero.runeList);
  ASSERT_EQ(hero.runeList->data.size(), 2u);
  // A rune's level and grade default to 1.
  EXPECT_EQ(hero.runeList->data[0].level, 1);
  EXPECT_EQ(hero.runeList->data[0].grade, 1);
  EXPECT_EQ(hero.runeList->data[0].levelRpgParamInfoIndexes, (std::vector<int32_t>{5}));
  EXPECT_EQ(hero.runeList->data[1].grade, 3);
  ASSERT_TRUE(hero.hatItemId && hero.shirtItemId && hero.bagItemId && hero.glovesItemId && hero.shoesItemId);
  EXPECT_EQ(hero.shoesItemId->itemId, 306);
  ASSERT_EQ(read->enemyHeroes.size(), 1u);
  // A hero without <rune> elements has no rune list at all, not an empty one, so it must be tested
  // before use.
  EXPECT_FALSE(read->enemyHeroes[0].runeList);
  // 2 weapons times 1 enemy times 3 repetitions.
  EXPECT_EQ(read->Count(), 6);
}

// Leaving out <enemyHeroes> is no error either: the smallest preset is one hero with one weapon.
TEST(AsyncTestPresetReaderTest, DefaultsOfAnAttributeLessPreset) {
  std::string error;
  const auto read = ReadAsyncTestPreset(
      "<AsyncTestSettings><playerHeroes><hero name=\"h\" heroItemId=\"1\"><weapon itemId=\"2\"/></hero>"
      "</playerHeroes></AsyncTestSettings>",
      "D", error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->repetitionsCount, 1);
  EXPECT_EQ(read->missionUid, AsyncTestSettings::DefaultMissionUid);
  EXPECT_EQ(read->missionType, MissionType::AsyncPVP);
  EXPECT_EQ(read->heroPower, 0);
}

TEST(AsyncTestPresetReaderTest, TextsThatAreNoWholePresetAreRefusedWithTheirLine) {
  const std::string hero = "<hero name=\"h\" heroItemId=\"1\"><weapon itemId=\"2\"/></hero>";
  struct Case {
    std::string text;
    std::string error;
  };
  // Some texts have more than one fault, and the expected message fixes which is reported. With
  // repetitionsCount "2x" there is no hero either, yet the attribute is named. 40000 does not fit
  // the 16-bit item id. In the last case 2000000000 repetitions of a single pair go over the limit
  // of 1000000.
  const Case cases[] = {
      {"", "line 1: "},
      {"<!-- only a comment -->", "line 1: "},
      {"<AsyncTestSettings>", "line 1"},
      {"<Other/>", "not <AsyncTestSettings>"},
      {"<AsyncTestSettings/><AsyncTestSettings/>", "a second root element"},
      {"<AsyncTestSettings/>", "no player hero"},
      {"<AsyncTestSettings repetitionsCount=\"0\"><playerHeroes>" + hero + "</playerHeroes></AsyncTestSettings>",
       "'repetitionsCount' must be at least 1"},
      {"<AsyncTestSettings repetitionsCount=\"2x\"/>", "'repetitionsCount' is not a whole number"},
      {"<AsyncTestSettings repetitionsCount=\"99999999999\"/>", "from -2147483648 to 2147483647"},
      {"<AsyncTestSettings missionType=\"Arena\"/>", "no mission type 'Arena'"},
      {"<AsyncTestSettings repetitions=\"2\"/>", "has no attribute 'repetitions'"},
      {"<AsyncTestSettings>\n<playerHeroes>\n<hero name=\"h\" heroItemId=\"40000\"/>", "line 3"},
      {"<AsyncTestSettings><playerHeroes>\n\n<hero name=\"h\" heroItemId=\"40000\"><weapon itemId=\"2\"/></hero>"
       "</playerHeroes></AsyncTestSettings>",
       "line 3: 'heroItemId' is not a whole number from -32768 to 32767: '40000'"},
      {"<AsyncTestSettings><playerHeroes><hero heroItemId=\"1\"/></playerHeroes></AsyncTestSettings>",
       "needs a 'name'"},
      {"<AsyncTestSettings><playerHeroes><hero name=\"h\"/></playerHeroes></AsyncTestSettings>",
       "needs 'heroItemId'"},
      {"<AsyncTestSettings><playerHeroes><hero name=\"h\" heroItemId=\"1\"/></playerHeroes></AsyncTestSettings>",
       "hero 'h' has no <weapon>"},
      {"<AsyncTestSettings><playerHeroes><hero name=\"h\" heroItemId=\"1\"><weapon itemId=\"2\"/><hat itemId=\"3\"/>"
       "<hat itemId=\"4\"/></hero></playerHeroes></AsyncTestSettings>",
       "a second <hat>"},
      {"<AsyncTestSettings><playerHeroes><hero name=\"h\" heroItemId=\"1\"><weapon itemId=\"2\" "
       "rpgParametersIndices=\"1 x\"/></hero></playerHeroes></AsyncTestSettings>",
       "'rpgParametersIndices' is not a whole number"},
      {"<AsyncTestSettings><playerHeroes><helmet/></playerHeroes></AsyncTestSettings>", "holds no <helmet>"},
      {"<AsyncTestSettings><playerHeroes>" + hero + "</playerHeroes><playerHeroes/></AsyncTestSettings>",
       "a second <playerHeroes>"},
      {"<AsyncTestSettings>text<playerHeroes>" + hero + "</playerHeroes></AsyncTestSettings>", "holds no text"},
      {"<AsyncTestSettings repetitionsCount=\"2000000000\"><playerHeroes>" + hero +
           "</playerHeroes></AsyncTestSettings>",
       "more than 1000000"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ReadAsyncTestPreset(c.text, "bad", error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << "\n  gave: " << error;
    // rfind with position 0 can match only at the start, so this demands that each message begins
    // with its line.
    EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
  }
}

TEST(AsyncTestCsvTest, TheHeaderAndEveryRowHaveSixteenColumnsWhateverTheNamesHold) {
  EXPECT_EQ(Columns(AsyncTestCsv::HEADER), AsyncTestCsv::COLUMNS);
  EXPECT_EQ(AsyncTestCsv::Header(),
            "time;preset;hero_id_1;hero_name_1;hero_id_2;hero_name_2;weapon_1;weapon_2;player_win;hp_1;hp_2;"
            "duration;mission;mission_type;mission_power;hero_power\n");
  AsyncTestRow row;
  row.time = Shared::DateTime(2026, 3, 4, 5, 6, 7, 0, Shared::DateTimeKind::Utc);
  row.preset = "p;1";
  row.heroId1 = 1;
  row.heroName1 = "line\nbreak";
  row.heroName2 = "cr\r";
  row.weapon1 = 201;
  row.playerWin = true;
  row.hp1 = 0.5f;
  row.hp2 = 0.0f;
  row.duration = 61.25f;
  row.mission = "";
  row.missionType = MissionType::BasePVE;
  row.missionPower = 7500;
  row.heroPower = -1;
  const std::string line = AsyncTestCsv::Row(row);
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line.back(), '\n');
  // The first line break is also the last character, so the one inside heroName1 did not split the
  // row.
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  EXPECT_EQ(line.find('\r'), std::string::npos);
  EXPECT_EQ(Columns(line.substr(0, line.size() - 1)), 16);
  // Starts after the time, whose format is not checked here. If the ';' in the preset name were
  // kept, the search would fail and substr would throw.
  const std::string tail = line.substr(line.find(";p,1;"));
  // ';' became ',' and both kinds of line break became a blank. The unset second id and weapon
  // print as 0, and the empty mission keeps its place as an empty field.
  EXPECT_EQ(tail, ";p,1;1;line break;0;cr ;201;0;True;0.5;0;61.25;;BasePVE;7500;-1\n");
  row.playerWin = false;
  EXPECT_NE(AsyncTestCsv::Row(row).find(";False;"), std::string::npos);
}

TEST(BalanceRoomTest, ResultLinesAndTheListFile) {
  EXPECT_EQ(BalanceRoomSettings::ResultLine(BalanceRoomSettings::TestType::WEAPONS, "item/blade", 42, "m.1"),
            "WEAPONS;item/blade;Time;42;Mission;m.1\n");
  // An empty item and a negative time are written as they are, so the number of fields stays the
  // same.
  EXPECT_EQ(BalanceRoomSettings::ResultLine(BalanceRoomSettings::TestType::HEROES, "", -1, "m"),
            "HEROES;;Time;-1;Mission;m\n");
  std::string error;
  const auto read = ReadBalanceRoomFile(
      "<BalanceRoom type=\"HEROES\" missionUid=\"m\" targetPower=\"0\">\n"
      "  <hero heroItemId=\"1\" level=\"9\" weaponItemId=\"201\"/>\n"
      "  <item id=\"2\"/><item id=\"3\"/>\n"
      "</BalanceRoom>",
      error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->TargetTestType, BalanceRoomSettings::TestType::HEROES);
  // A stored target power of 0 reads as the default.
  EXPECT_EQ(read->TargetPower, 7750);
  EXPECT_EQ(read->HeroLevel, 9);
  EXPECT_EQ(read->Items, (std::vector<int16_t>{2, 3}));

  const std::pair<const char*, const char*> bad[] = {
      {"<BalanceRoom missionUid=\"m\"><hero heroItemId=\"1\" weaponItemId=\"2\"/></BalanceRoom>", "needs a 'type'"},
      {"<BalanceRoom type=\"ARMOR\" missionUid=\"m\"/>", "no test type 'ARMOR'"},
      {"<BalanceRoom type=\"WEAPONS\"/>", "needs a 'missionUid'"},
      {"<BalanceRoom type=\"WEAPONS\" missionUid=\"m\"/>", "needs the <hero>"},
      {"<BalanceRoom type=\"WEAPONS\" missionUid=\"m\">\n<item/></BalanceRoom>", "line 2: <item> needs 'id'"},
      {"<BalanceRoom type=\"WEAPONS\" missionUid=\"m\"><item id=\"1\" count=\"2\"/></BalanceRoom>",
       "has no attribute 'count'"},
      {"<BalanceRoom", "line 1"},
  };
  for (const auto& [text, expected] : bad) {
    EXPECT_FALSE(ReadBalanceRoomFile(text, error)) << text;
    EXPECT_NE(error.find(expected), std::string::npos) << text << "\n  gave: " << error;
  }
}

// A dash is both sign and separator: "-5--2" splits at the second dash into -5 and -2, and "-2-3"
// runs from -2 to 3. A single seed gives first and last the same value. Backward ranges and
// numbers beyond 32 bits are refused.
TEST(SeedRangeTest, RangesAndSingleSeeds) {
  struct Case {
    const char* text;
    bool ok;
    int32_t first, last;
  };
  const Case cases[] = {
      {"1-20", true, 1, 20},   {"7", true, 7, 7},           {"-3", true, -3, -3},
      {"-5--2", true, -5, -2}, {"-2-3", true, -2, 3},       {"0-0", true, 0, 0},
      {"5-4", false, 0, 0},    {"", false, 0, 0},           {"-", false, 0, 0},
      {"1-", false, 0, 0},     {"a-3", false, 0, 0},        {"1-2-3", false, 0, 0},
      {"2147483648", false, 0, 0}, {"-2147483648-2147483647", true, INT32_MIN, INT32_MAX},
  };
  for (const Case& c : cases) {
    int32_t first = 99, last = 99;
    EXPECT_EQ(ParseSeedRange(c.text, first, last), c.ok) << c.text;
    // What a refused text leaves in the outputs is not checked, so callers should not rely on it.
    if (!c.ok) continue;
    EXPECT_EQ(first, c.first) << c.text;
    EXPECT_EQ(last, c.last) << c.text;
  }
}

// The file name is the given number of seconds plus the extension, and the content passes through
// unchanged.
TEST(AsyncTestUploadTest, TheFinishedCsvGoesToTheAsyncChannelAsSecondsDotCsv) {
  const Client::Utils::UploadFile file = AsyncTestCsv::UploadFileOf("time;preset\n", 1767225600);
  EXPECT_EQ(file.channels, "#tolvane_async_tests");
  EXPECT_EQ(file.filetype, "csv");
  EXPECT_EQ(file.filename, "1767225600.csv");
  EXPECT_EQ(file.title, "");
  EXPECT_EQ(file.content, "time;preset\n");
}

TEST(TimeScaleTest, ATextThatIsNoScaleKeepsTheOldOne) {
  struct Case {
    const char* text;
    bool ok;
    float scale;
  };
  // The range excludes 0 and includes 100, and blanks around the number are allowed. "NaN" needs
  // care because every ordered comparison with it is false, so a test for too small or too large
  // alone would let it through.
  const Case cases[] = {{"2", true, 2.0f},  {"0.5", true, 0.5f}, {" 4 ", true, 4.0f}, {"0", false, 3.0f},
                        {"-1", false, 3.0f}, {"abc", false, 3.0f}, {"", false, 3.0f},  {"NaN", false, 3.0f},
                        {"1e9", false, 3.0f}, {"100", true, 100.0f}};
  for (const Case& c : cases) {
    // Starting from -7 shows that a refusal writes the old scale, 3, to the output instead of
    // leaving it untouched.
    float scale = -7.0f;
    std::string error;
    EXPECT_EQ(ParseTimeScale(c.text, 3.0f, scale, error), c.ok) << c.text;
    // Exact comparison works because all these scales have an exact binary form.
    EXPECT_EQ(scale, c.scale) << c.text;
    EXPECT_EQ(error.empty(), c.ok) << c.text;
  }
  float scale = 0;
  std::string error;
  ParseTimeScale("x", 1.5f, scale, error);
  EXPECT_EQ(error, "Time scale 'x' is not a number above 0 and at most 100; it stays 1.5");
}
