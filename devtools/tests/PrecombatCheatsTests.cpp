/*
 * Drives the stored pre-battle set-up from both ends: values go in through the PrecombatCheats
 * setters or straight into the preferences, and come out as labels, as a battle hero record or as
 * the arguments of a battle start. The PrecombatCheats calls are static and take neither a store
 * nor game data, so the fixture makes an in-memory store and a CoreLoopData of its own the current
 * ones and puts the previous ones back afterwards. A set-up is addressed by slot index, and writes
 * within one test pile up in the same store. Refused values are recognised by the exact log line
 * they cause.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "battle/trusted/content/FolderResourcesProvider.h"
#include "client/app/core/CoreLoopData.h"
#include "core/Numeric.h"
#include "devtools/battletests/PrecombatCheats.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/database/MetaRecordRegistration.h"
#include "platform/prefs/Preferences.h"
#include "testing/LogCapture.h"

using Devtools::BattleTests::PrecombatCheats;
namespace Common = Shared::Battle::Common;

namespace {

// The sample content's items and missions in a data root of its own, and a
// fresh preferences store.
class PrecombatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Shared::CommonData::Yal::RegisterMetaRecords();
    mPreviousPrefs = Platform::Prefs::SetPreferences(&mPrefs);
    auto items = std::make_unique<Shared::CommonData::Yal::ItemsDescriptions>();
    // A failed load ends SetUp here; GoogleTest then skips the test body but still runs TearDown.
    ASSERT_TRUE(items->Load(std::string(CLIENT_CONTENT_DIR))) << items->LoadError();
    mData = std::make_unique<Client::CoreLoop::CoreLoopData>();
    mData->SetItemsDescriptions(std::move(items));
    mData->SetMissionsData(mProvider.TryLoadMissionData().Value);
    mPreviousData = Client::CoreLoop::CoreLoopData::SetCurrent(mData.get());
  }
  void TearDown() override {
    // Runs before the fixture's members are destroyed, so the current data and preferences no
    // longer point at mData and mPrefs by the time those go.
    Client::CoreLoop::CoreLoopData::SetCurrent(mPreviousData);
    Platform::Prefs::SetPreferences(mPreviousPrefs);
  }

  // Slot `index`: the warden (item 1, start grade 1) at `grade`, level 3.
  static void Warden(int32_t index, int16_t grade) {
    PrecombatCheats::SetHeroID(index, 1);
    PrecombatCheats::SetHeroGrade(index, grade);
    PrecombatCheats::SetHeroLevel(index, 3);
  }

  Testing::LogCapture mLog;
  Platform::Prefs::MemoryPreferences mPrefs;
  Platform::Prefs::IPreferences* mPreviousPrefs = nullptr;
  // Declared before mData and therefore destroyed after it: the mission data given to mData comes
  // from this provider.
  Shared::Battle::Trusted::Content::FolderResourcesProvider mProvider{std::filesystem::path(CLIENT_CONTENT_DIR)};
  std::unique_ptr<Client::CoreLoop::CoreLoopData> mData;
  Client::CoreLoop::CoreLoopData* mPreviousData = nullptr;
};

TEST_F(PrecombatTest, AFreshInstallationFightsZeroAgainst7750) {
  EXPECT_EQ(PrecombatCheats::MissionID(), "");
  EXPECT_FALSE(PrecombatCheats::MissionName());
  EXPECT_EQ(PrecombatCheats::TargetPower(), 7750);
  // With no mission there are no slots to add up, so the name shows a power of 0 over the default
  // target.
  EXPECT_EQ(PrecombatCheats::GetFightName(), "Fight 0/7750");
  EXPECT_TRUE(PrecombatCheats::HeroSlotLabels().empty());
  // A stored 0 still reads as the default.
  PrecombatCheats::SetTargetPower(0);
  EXPECT_EQ(PrecombatCheats::TargetPower(), 7750);
  PrecombatCheats::SetTargetPower(5000);
  EXPECT_EQ(PrecombatCheats::TargetPower(), 5000);
  // Read from the store itself with a fallback of -1, which shows that the value was written under
  // this key and not merely remembered.
  EXPECT_EQ(mPrefs.GetInt("PrecombatCheats.TargetPower", -1), 5000);
  EXPECT_FALSE(PrecombatCheats::StartMission(""));
}

// The key texts are spelled out because stored set-ups are found by them: a renamed key would
// leave the values saved under the old one unread.
TEST_F(PrecombatTest, TheStoredKeys) {
  // The key is put together from the slot index, the kind of value and the tag: slot 2, the ID and
  // the weapon tag give "Equipment_2_ID_equipment_type_weapon".
  PrecombatCheats::SetEquipment(2, PrecombatCheats::EQUIPMENT_ID, PrecombatCheats::WEAPON_TAG, 201);
  EXPECT_EQ(mPrefs.GetInt("PrecombatCheats.Equipment_2_ID_equipment_type_weapon", -1), 201);
  PrecombatCheats::SetEquipment(2, PrecombatCheats::EQUIPMENT_GRADE, PrecombatCheats::WEAPON_TAG, 2);
  PrecombatCheats::SetEquipment(2, PrecombatCheats::EQUIPMENT_LEVEL, PrecombatCheats::WEAPON_TAG, 4);
  EXPECT_EQ(PrecombatCheats::GetWeaponID(2), 201);
  EXPECT_EQ(PrecombatCheats::GetWeaponGrade(2), 2);
  EXPECT_EQ(PrecombatCheats::GetWeaponLevel(2), 4);
  EXPECT_EQ(PrecombatCheats::GetEquipmentName(2, PrecombatCheats::WEAPON_TAG), "item/warden_blade_name");
  // Clearing removes the keys instead of storing 0, so HasKey is what tells the two apart.
  PrecombatCheats::ClearEquipment(2, PrecombatCheats::WEAPON_TAG);
  EXPECT_FALSE(mPrefs.HasKey("PrecombatCheats.Equipment_2_ID_equipment_type_weapon"));
  EXPECT_FALSE(mPrefs.HasKey("PrecombatCheats.Equipment_2_Level_equipment_type_weapon"));

  struct Case {
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*set)();
    const char* key;
  };
  // Where a key ends in two numbers, the hero slot comes first and the inner slot second:
  // SetStatParam(1, 9, 3) writes the value 3 under "Stat_1_9".
  const Case cases[] = {
      {[] { PrecombatCheats::SetHeroID(1, 3); }, "PrecombatCheats.HeroID_1"},
      {[] { PrecombatCheats::SetHeroGrade(1, 3); }, "PrecombatCheats.HeroGrade_1"},
      {[] { PrecombatCheats::SetHeroLevel(1, 3); }, "PrecombatCheats.HeroLevel_1"},
      {[] { PrecombatCheats::SetHeroSkinID(1, 3); }, "PrecombatCheats.HeroSkin_1"},
      {[] { PrecombatCheats::SetHeroHpPenalty(1, 0.5f); }, "PrecombatCheats.HeroHpPenalty_1"},
      {[] { PrecombatCheats::SetStatsOverride(1, true); }, "PrecombatCheats.StatsOverride_1"},
      {[] { PrecombatCheats::SetStatParam(1, 9, 3); }, "PrecombatCheats.Stat_1_9"},
      {[] { PrecombatCheats::SetStatParamValue(1, 9, 3); }, "PrecombatCheats.StatValue_1_9"},
      {[] { PrecombatCheats::SetRunePerksID(1, 1, 3); }, "PrecombatCheats.RunePerks_1_1"},
      {[] { PrecombatCheats::SetRunePerksGrade(1, 1, 3); }, "PrecombatCheats.RunePerkGrade_1_1"},
  };
  for (const Case& c : cases) {
    // Checked before the call as well, so that the key is known to come from this setter and not
    // from an earlier case.
    EXPECT_FALSE(mPrefs.HasKey(c.key)) << c.key;
    c.set();
    EXPECT_TRUE(mPrefs.HasKey(c.key)) << c.key;
  }
}

TEST_F(PrecombatTest, OptionalValuesAndWhatTheyReadAsWhenStoredOddly) {
  // Skins and perks below 1 are none; a stat slot is empty only when
  // negative (never written reads as parameter 0).
  EXPECT_FALSE(PrecombatCheats::GetHeroSkinID(0));
  PrecombatCheats::SetHeroSkinID(0, -4);
  EXPECT_FALSE(PrecombatCheats::GetHeroSkinID(0));
  PrecombatCheats::SetHeroSkinID(0, 601);
  EXPECT_EQ(PrecombatCheats::GetHeroSkinID(0), 601);
  EXPECT_EQ(PrecombatCheats::GetStatParam(0, 0), 0);
  PrecombatCheats::SetStatParam(0, 0, -1);
  EXPECT_FALSE(PrecombatCheats::GetStatParam(0, 0));
  EXPECT_FALSE(PrecombatCheats::GetRunePerksGrade(0, 0));
  PrecombatCheats::SetRunePerksGrade(0, 0, 0);
  EXPECT_FALSE(PrecombatCheats::GetRunePerksGrade(0, 0));
  // Stored integers are used as 16-bit values: 65537 is 1.
  mPrefs.SetInt("PrecombatCheats.HeroID_0", 65537);
  EXPECT_EQ(PrecombatCheats::GetHeroID(0), 1);
  // 65535 cut to 16 bits is -1, which is below 1 and so reads as no skin, although the stored
  // integer is positive.
  mPrefs.SetInt("PrecombatCheats.HeroSkin_0", 65535);
  EXPECT_FALSE(PrecombatCheats::GetHeroSkinID(0));
  // The name is looked up with the narrowed ID: the stored 65537 finds item 1.
  EXPECT_EQ(PrecombatCheats::GetHeroName(0), "item/warden_name");
  PrecombatCheats::SetHeroID(0, 99);
  // The slot keeps the ID 99, but no item of the sample content has it, so there is no name to
  // give.
  EXPECT_FALSE(PrecombatCheats::GetHeroName(0));
}

TEST_F(PrecombatTest, HeroSlotsOfTheMission) {
  PrecombatCheats::SetMissionID("mission.mossbank_ford");
  EXPECT_EQ(PrecombatCheats::MissionName(), "MossbankFord");
  // A PvE mission: three allies, no enemies.
  EXPECT_EQ(PrecombatCheats::HeroSlotLabels(), (std::vector<std::string>{"AllyHero 0", "AllyHero 1", "AllyHero 2"}));
  // An ID that matches no mission gives no slots, just as an empty one does.
  PrecombatCheats::SetMissionID("mission.none");
  EXPECT_TRUE(PrecombatCheats::HeroSlotLabels().empty());
}

TEST_F(PrecombatTest, TheBattleHeroRecord) {
  // Nothing is stored for slot 0 yet, and a slot without a hero gives a null record, not an empty
  // one.
  EXPECT_EQ(PrecombatCheats::GetPlayerHero("mission.mossbank_ford", 0), nullptr);
  struct Case {
    int16_t grade;
    // Optional because the record distinguishes no rune list from an empty one: a hero with
    // nothing opened must compare equal to nullopt.
    std::optional<std::vector<uint8_t>> runes;
  };
  // Start grade 1: grade 1 opens none, grade 3 the runes 0 and 1.
  const Case cases[] = {{0, std::nullopt}, {1, std::nullopt}, {2, std::vector<uint8_t>{0}},
                        {3, std::vector<uint8_t>{0, 1}}};
  // Each grade above the start grade opens one more rune, counted from 0: grade 3 is two above 1
  // and gives {0, 1}, while grade 0, below the start grade, gives none.
  for (const Case& c : cases) {
    Warden(0, c.grade);
    const auto hero = PrecombatCheats::GetPlayerHero("mission.mossbank_ford", 0);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->Runes(), c.runes) << c.grade;
  }
  // The loop left grade 3 in the slot, and the checks below continue from the start grade.
  Warden(0, 1);
  PrecombatCheats::SetHeroHpPenalty(0, 0.25f);
  PrecombatCheats::SetEquipment(0, PrecombatCheats::EQUIPMENT_ID, PrecombatCheats::WEAPON_TAG, 204);
  auto hero = PrecombatCheats::GetPlayerHero("mission.mossbank_ford", 0);
  ASSERT_NE(hero, nullptr);
  // The penalty is what is taken away: 1 - 0.25 = 0.75. Both numbers are exact in binary, so they
  // can be compared without a tolerance.
  EXPECT_EQ(hero->HealthCoeff(), 0.75f);
  // The warden's unit description.
  EXPECT_EQ(hero->HeroId(), 101);
  ASSERT_NE(hero->PlayerItems, nullptr);
  // The item ID stored for the slot, as opposed to 101, the ID of the unit that this item
  // describes.
  EXPECT_EQ(hero->HeroItemId(), 1);
  EXPECT_EQ(hero->WeaponItemId(), 204);
  // The test stores no special item; the record brings this one along by itself.
  EXPECT_EQ(hero->SpecialItemId(), 115);
  EXPECT_EQ(hero->PlayerItems->WeaponSecond, nullptr);
  EXPECT_TRUE(hero->PlayerItems->AdditionalPassiveAbilities.empty());

  // Override and no extra stats: nothing; two slots of one parameter add up
  // (armor, 5: kept as it is).
  PrecombatCheats::SetStatsOverride(0, true);
  // Every slot has to be written with -1, because a slot never written reads as parameter 0 and
  // would not count as empty.
  for (int32_t slot = 0; slot < PrecombatCheats::RPG_STATS_COUNT; ++slot) PrecombatCheats::SetStatParam(0, slot, -1);
  hero = PrecombatCheats::GetPlayerHero("mission.mossbank_ford", 0);
  EXPECT_TRUE(hero->PlayerItems->RpgParams.empty());
  PrecombatCheats::SetStatParam(0, 2, 5);
  PrecombatCheats::SetStatParamValue(0, 2, 10.0f);
  PrecombatCheats::SetStatParam(0, 7, 5);
  PrecombatCheats::SetStatParamValue(0, 7, 2.5f);
  hero = PrecombatCheats::GetPlayerHero("mission.mossbank_ford", 0);
  // Slots 2 and 7 both name parameter 5, so they become one entry with 10 + 2.5 = 12.5 rather than
  // two.
  ASSERT_EQ(hero->PlayerItems->RpgParams.size(), 1u);
  EXPECT_EQ(hero->PlayerItems->RpgParams[0]->RpgParameter, Common::RpgParameter::Armor);
  EXPECT_EQ(hero->PlayerItems->RpgParams[0]->Value, 12.5f);
  // A perk the database lacks adds nothing.
  PrecombatCheats::SetRunePerksID(0, 0, 999);
  EXPECT_TRUE(PrecombatCheats::GetPlayerHero("mission.mossbank_ford", 0)->PlayerItems->AdditionalPassiveAbilities.empty());
}

// Compares whole lines, so a changed word in a message fails the test even if the message is still
// logged.
bool Logged(const Testing::LogCapture& log, const std::string& line) {
  const std::vector<std::string> lines = log.Texts();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Stored numbers a battle cannot use are refused with an error line: a
// penalty outside 0 to 1 (or no number) leaves full health, an extra stat
// that is no number leaves its slot out.
TEST_F(PrecombatTest, StoredNumbersTheBattleCannotUseAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float penalty;
    float health;
    bool refused;
  };
  // The health is 1 minus the penalty, and both ends are allowed: 0 gives full health and 1 gives
  // none. NaN needs its own case because it compares false with both bounds.
  const Case penalties[] = {{0.0f, 1.0f, false}, {1.0f, 0.0f, false}, {0.5f, 0.5f, false}, {-0.5f, 1.0f, true},
                            {1.5f, 1.0f, true},  {nan, 1.0f, true},   {inf, 1.0f, true},   {-inf, 1.0f, true}};
  for (const Case& c : penalties) {
    Warden(0, 1);
    PrecombatCheats::SetHeroHpPenalty(0, c.penalty);
    // Without this, the line of an earlier refused case would still be found in a case that is
    // accepted.
    mLog.Clear();
    const auto hero = PrecombatCheats::GetPlayerHero("mission.mossbank_ford", 0);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->HealthCoeff(), c.health) << c.penalty;
    // Compared with the flag in both directions: an accepted penalty must also leave the log
    // without this line.
    EXPECT_EQ(Logged(mLog, "Precombat hero 0: hp penalty is not a fraction 0 to 1, the hero starts at full health"),
              c.refused)
        << c.penalty;
  }
  // The last case left minus infinity stored; 0 keeps the penalty out of the stat checks.
  PrecombatCheats::SetHeroHpPenalty(0, 0.0f);
  PrecombatCheats::SetStatsOverride(0, true);
  // Empties the other slots, so that the armor found below can come from slots 1 and 4 alone.
  for (int32_t slot = 0; slot < PrecombatCheats::RPG_STATS_COUNT; ++slot) PrecombatCheats::SetStatParam(0, slot, -1);
  // Armor (5) in slots 1 and 4: only the finite value counts.
  struct Stat {
    float value;
    // The sum expected over both slots: 2 + 3 = 5 when slot 1 counts, and the 3 of slot 4 when it
    // does not.
    float armor;
  };
  for (const Stat& c : {Stat{nan, 3.0f}, Stat{inf, 3.0f}, Stat{-inf, 3.0f}, Stat{2.0f, 5.0f}}) {
    PrecombatCheats::SetStatParam(0, 1, 5);
    PrecombatCheats::SetStatParamValue(0, 1, c.value);
    PrecombatCheats::SetStatParam(0, 4, 5);
    PrecombatCheats::SetStatParamValue(0, 4, 3.0f);
    mLog.Clear();
    const auto hero = PrecombatCheats::GetPlayerHero("mission.mossbank_ford", 0);
    ASSERT_EQ(hero->PlayerItems->RpgParams.size(), 1u) << c.value;
    EXPECT_EQ(hero->PlayerItems->RpgParams[0]->Value, c.armor) << c.value;
    // The line names the stat slot, 1, and not the parameter, 5, that is stored in it.
    EXPECT_EQ(Logged(mLog, "Precombat hero 0: extra stat 1 is not a number, the slot is left out"),
              !std::isfinite(c.value))
        << c.value;
  }
}

TEST_F(PrecombatTest, StartMissionHandsTheSlotsAndPowersToTheStart) {
  PrecombatCheats::SetMissionID("mission.mossbank_ford");
  PrecombatCheats::SetTargetPower(4321);
  Warden(0, 1);
  // Slot 1 left empty: no hero and no power.
  Warden(2, 3);
  // Each power is cut to a whole number before the two are added, and the fight name and the start
  // are expected to do the same. Adding first could give one more: 10.6 + 10.6 is 21 when cut
  // afterwards, but 20 when cut before.
  const int32_t p0 = Shared::Numeric::TruncToInt32(PrecombatCheats::GetHeroPower(0));
  const int32_t p2 = Shared::Numeric::TruncToInt32(PrecombatCheats::GetHeroPower(2));
  EXPECT_GT(p0, 0);
  EXPECT_GE(p2, p0);
  EXPECT_EQ(PrecombatCheats::GetFightName(), "Fight " + std::to_string(p0 + p2) + "/4321");

  int32_t calls = 0;
  int32_t allyMax = -1, allySum = -1, missionPower = -1;
  // The starting values -1 and 99 differ from the results expected below, so a callback that never
  // ran cannot pass for a correct one.
  size_t allies = 99, enemies = 99;
  std::string mission;
  // Stands in for the lobby's start and only notes what it is handed. It captures the test's
  // locals by reference, so it may be called only while this test body runs.
  mData->TryStartCheatBattleAsync = [&](const Common::MissionInfo& info, int32_t max, int32_t sum, int32_t power,
                                        Client::CoreLoop::CoreLoopData::PlayerHeroes a,
                                        Client::CoreLoop::CoreLoopData::PlayerHeroes e) {
    ++calls;
    mission = info.Uid;
    allyMax = max;
    allySum = sum;
    missionPower = power;
    allies = a.size();
    enemies = e.size();
  };
  // Takes no mission: it starts the one stored above.
  EXPECT_TRUE(PrecombatCheats::StartMissionButton());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(mission, "mission.mossbank_ford");
  // Slot 1 is dropped from the list instead of being passed on as a gap, so three ally slots give
  // two heroes.
  EXPECT_EQ(allies, 2u);
  EXPECT_EQ(enemies, 0u);
  EXPECT_EQ(allyMax, std::max(p0, p2));
  EXPECT_EQ(allySum, p0 + p2);
  // No enemy slots: the stored target power.
  EXPECT_EQ(missionPower, 4321);
  EXPECT_FALSE(PrecombatCheats::StartMission("mission.none"));
  // The unknown mission is turned down before the start is called, so the count has not moved.
  EXPECT_EQ(calls, 1);
}

}  // namespace
