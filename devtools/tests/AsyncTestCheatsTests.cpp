// The asynchronous test in the client: heroes built from a preset alone
// (equipment of one type replacing each other, runes in the weapon, the
// perks they activate, rune slots by grade), the page's rows and stored
// settings, the refusals that name what is missing, and a grid played
// through the lobby's start with one CSV row per battle.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "battle/trusted/content/FolderResourcesProvider.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/director/Director.h"
#include "client/app/inventory/HeroRpgParametersProvider.h"
#include "client/app/inventory/ItemWithCountNanoPoolObject.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "client/app/loop/BattleContexts.h"
#include "client/app/loop/BattleStates.h"
#include "client/app/utils/DeveloperReports.h"
#include "devtools/battletests/AsyncTestCheats.h"
#include "devtools/battletests/AsyncTestSettings.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/database/MetaRecordRegistration.h"
#include "meta/items/RuneDescriptions.h"
#include "battle/common/protocol/BattleResults.h"
#include "platform/loop/EngineLoop.h"
#include "platform/prefs/Preferences.h"
#include "platform/resources/BuiltInResources.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"
#include "testing/services/CollectorDouble.h"

namespace {

using Devtools::BattleTests::AsyncTestCheats;
using Devtools::BattleTests::AsyncTestEquipmentSettings;
using Devtools::BattleTests::AsyncTestHeroSettings;
using Devtools::BattleTests::AsyncTestRuneSettings;
using Devtools::BattleTests::AsyncTestSettings;
namespace Common = Shared::Battle::Common;
namespace Yal = Shared::CommonData::Yal;
using Totals = Shared::HashDictionary<int16_t, float>;

// The sample content: hero 1 (the warden, start grade 1), weapons 201 and
// 204 (type 1), the chain shirt 304 (type 5), the gloves 305 (type 6),
// runes 401 (circle perk, priority 20) and 402 (triangle perk, priority
// 10), each perk active with two runes; the one mission
// "mission.mossbank_ford".
constexpr const char* MISSION = "mission.mossbank_ford";

AsyncTestEquipmentSettings Piece(int16_t id, int16_t level = 1) {
  AsyncTestEquipmentSettings piece;
  piece.itemId = id;
  piece.level = level;
  return piece;
}

AsyncTestHeroSettings Warden(std::vector<int16_t> weapons) {
  AsyncTestHeroSettings hero;
  hero.name = "warden_test";
  hero.heroItemId = 1;
  hero.grade = 1;
  hero.level = 5;
  for (int16_t id : weapons) hero.weaponsList.weaponsItemIds.push_back(Piece(id));
  return hero;
}

AsyncTestRuneSettings Runes(std::vector<std::pair<int16_t, int16_t>> idAndGrade) {
  AsyncTestRuneSettings runes;
  for (const auto& [id, grade] : idAndGrade) {
    AsyncTestRuneSettings::Data rune;
    rune.runeId = id;
    rune.grade = grade;
    rune.level = 1;
    rune.levelRpgParamInfoIndexes = {0};
    runes.data.push_back(rune);
  }
  return runes;
}

Totals Accumulate(const AsyncTestHeroSettings& hero, int32_t weapon) {
  Totals totals;
  hero.AccumulateRpgParams(totals, weapon);
  return totals;
}

std::vector<std::pair<int16_t, float>> Sorted(const Totals& totals) {
  std::vector<std::pair<int16_t, float>> entries;
  for (const auto& [id, value] : totals) entries.emplace_back(id, value);
  std::sort(entries.begin(), entries.end());
  return entries;
}

class AsyncTestCheatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Yal::RegisterMetaRecords();
    mPreviousPrefs = Platform::Prefs::SetPreferences(&mPrefs);
    auto items = std::make_unique<Yal::ItemsDescriptions>();
    ASSERT_TRUE(items->Load(std::string(CLIENT_CONTENT_DIR))) << items->LoadError();
    mData = std::make_unique<Client::CoreLoop::CoreLoopData>();
    mData->SetItemsDescriptions(std::move(items));
    mData->SetMissionsData(mProvider.TryLoadMissionData().Value);
    mPreviousData = Client::CoreLoop::CoreLoopData::SetCurrent(mData.get());
    mData->TryStartLevelWithContext = [this](const std::shared_ptr<Client::CoreLoop::BattleContext>& context) {
      mStarted.push_back(context);
    };
    Platform::Resources::BuiltInResources::SetRoot(mFolder.Root().string());
    Client::CoreLoop::BattleServices services;
    services.Resources = &mProvider;
    mPreviousServices = Client::CoreLoop::SetBattleServices(services);
    // Without a director the next battle starts at once; the scheduled
    // start has a test of its own.
    Client::Core::Director::DestroyInstance();
    AsyncTestCheats::Reset();
  }
  void TearDown() override {
    AsyncTestCheats::Reset();
    Client::Core::Director::DestroyInstance();
    AsyncTestCheats::SetTeamChatAuthorization("");
    Platform::Loop::Loop().SetTimeScale(1.0);
    Platform::Resources::BuiltInResources::SetRoot(std::nullopt);
    Client::CoreLoop::SetBattleServices(mPreviousServices);
    Client::CoreLoop::CoreLoopData::SetCurrent(mPreviousData);
    Platform::Prefs::SetPreferences(mPreviousPrefs);
  }

  void Preset(const std::string& name, const std::string& text) { mFolder.WriteText("AsyncTest/" + name + ".xml", text); }

  // A log line holding `text`.
  bool Logged(const std::string& text) const {
    for (const std::string& line : mLog.Texts()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  const Yal::ItemsDescriptions& Db() const { return *mData->ItemsDescriptions(); }

  Testing::LogCapture mLog;
  Testing::TempFolder mFolder{"async-test"};
  Platform::Prefs::MemoryPreferences mPrefs;
  Platform::Prefs::IPreferences* mPreviousPrefs = nullptr;
  Shared::Battle::Trusted::Content::FolderResourcesProvider mProvider{std::filesystem::path(CLIENT_CONTENT_DIR)};
  std::unique_ptr<Client::CoreLoop::CoreLoopData> mData;
  Client::CoreLoop::CoreLoopData* mPreviousData = nullptr;
  std::vector<std::shared_ptr<Client::CoreLoop::BattleContext>> mStarted;
  Client::CoreLoop::BattleServices mPreviousServices;
};

TEST_F(AsyncTestCheatsTest, EquipmentOfOneTypeReplacesTheEarlierPiece) {
  const AsyncTestHeroSettings bare = Warden({});
  const Totals heroOnly = Accumulate(bare, 0);
  ASSERT_FALSE(heroOnly.Empty());

  const AsyncTestHeroSettings blade = Warden({201});
  AsyncTestHeroSettings other = Warden({});
  other.weaponsList.weaponsItemIds.push_back(Piece(202, 4));
  EXPECT_NE(Sorted(Accumulate(blade, 0)), Sorted(heroOnly));
  EXPECT_NE(Sorted(Accumulate(blade, 0)), Sorted(Accumulate(other, 0)));
  // A weapon index past the list adds no weapon.
  EXPECT_EQ(Sorted(Accumulate(blade, 1)), Sorted(heroOnly));

  struct Case {
    const char* what;
    AsyncTestHeroSettings hero;
    AsyncTestHeroSettings same;
  };
  std::vector<Case> cases;
  {
    // A weapon worn as a hat replaces the weapon: the later one counts.
    AsyncTestHeroSettings hero = Warden({201});
    hero.hatItemId = Piece(202, 4);
    cases.push_back({"weapon in the hat slot", hero, other});
  }
  {
    // Two shirts: the one in the later slot (bag after shirt) counts.
    AsyncTestHeroSettings hero = Warden({201});
    hero.shirtItemId = Piece(304);
    hero.bagItemId = Piece(304);
    AsyncTestHeroSettings same = Warden({201});
    same.shirtItemId = Piece(304);
    cases.push_back({"one shirt twice", hero, same});
  }
  {
    // Pieces of different types all count, whatever slot holds them.
    AsyncTestHeroSettings hero = Warden({201});
    hero.shirtItemId = Piece(305);
    hero.glovesItemId = Piece(304);
    AsyncTestHeroSettings same = Warden({201});
    same.shirtItemId = Piece(304);
    same.glovesItemId = Piece(305);
    cases.push_back({"swapped slots", hero, same});
  }
  for (const Case& c : cases) EXPECT_EQ(Sorted(Accumulate(c.hero, 0)), Sorted(Accumulate(c.same, 0))) << c.what;

  AsyncTestHeroSettings shirted = Warden({201});
  shirted.shirtItemId = Piece(304);
  EXPECT_NE(Sorted(Accumulate(shirted, 0)), Sorted(Accumulate(blade, 0)));
  // A piece the database lacks adds nothing and says so.
  AsyncTestHeroSettings unknown = Warden({201});
  unknown.hatItemId = Piece(999);
  EXPECT_EQ(Sorted(Accumulate(unknown, 0)), Sorted(Accumulate(blade, 0)));
  EXPECT_TRUE(Logged("no equipment 999"));
  // A hero the database lacks has no totals.
  AsyncTestHeroSettings nobody = Warden({201});
  nobody.heroItemId = 999;
  EXPECT_TRUE(Accumulate(nobody, 0).Empty());
}

TEST_F(AsyncTestCheatsTest, RunesGoIntoTheWeapon) {
  AsyncTestHeroSettings runed = Warden({201});
  runed.runeList = Runes({{401, 1}});
  const Totals withRune = Accumulate(runed, 0);
  EXPECT_NE(Sorted(withRune), Sorted(Accumulate(Warden({201}), 0)));
  // The weapon goes in first, so runes added after any piece still land in it:
  // a hero whose only piece is the weapon gets the same totals.
  AsyncTestHeroSettings unknownRune = Warden({201});
  unknownRune.runeList = Runes({{401, 1}, {999, 1}});
  EXPECT_EQ(Sorted(Accumulate(unknownRune, 0)), Sorted(withRune));

  // Without any weapon or piece there is nothing to hold the runes.
  ArvMeta::HeroRpgParametersProviderHolder provider;
  const Yal::HeroItemDescription* hero = nullptr;
  ASSERT_TRUE(Db().Heroes.TryGetValue(1, hero));
  provider->InitWithHeroItemDescription(hero, 1, 5);
  EXPECT_FALSE(Runes({{401, 1}}).AddToRpgParametersProvider(*provider));
  EXPECT_TRUE(Piece(201).AddToRpgParametersProvider(*provider));
  EXPECT_TRUE(Runes({{401, 1}}).AddToRpgParametersProvider(*provider));
  ASSERT_NE(provider->ItemWithCount(), nullptr);
  ASSERT_EQ(provider->ItemWithCount()->subItems.size(), 1u);
  const ArvMeta::ItemWithCountNanoPoolObject* weapon = provider->ItemWithCount()->subItems.front();
  ASSERT_EQ(weapon->subItems.size(), 1u);
  EXPECT_EQ(weapon->subItems.front()->grade, 1);
  EXPECT_FALSE(Piece(999).AddToRpgParametersProvider(*provider));
}

TEST_F(AsyncTestCheatsTest, RunePerksGiveTheirAbilities) {
  const auto ability = [this](int16_t perkId, int32_t grade) {
    const Yal::RunePerkDescription* perk = nullptr;
    EXPECT_TRUE(Db().RunesPerks.TryGetValue(perkId, perk));
    return Common::AbilityLevel(perk->Grades[size_t(grade)]->Ability->SlotItems.front()->AbilityId, grade);
  };
  struct Case {
    const char* what;
    std::vector<std::pair<int16_t, int16_t>> runes;
    std::vector<Common::AbilityLevel> expected;
  };
  const Case cases[] = {
      {"no runes", {}, {}},
      {"one circle rune does not activate", {{401, 3}}, {}},
      // The level is the grade of the weaker of the two activating runes.
      {"two circle runes", {{401, 3}, {401, 1}}, {ability(1, 1)}},
      // The circle perk has the higher priority: it goes first.
      {"both perks", {{402, 2}, {402, 4}, {401, 3}, {401, 1}}, {ability(1, 1), ability(2, 2)}},
      {"an unknown rune is left out", {{401, 2}, {999, 2}}, {}},
  };
  for (const Case& c : cases) {
    const std::vector<Common::AbilityLevel> got = Runes(c.runes).GetAdditionalAbilities();
    ASSERT_EQ(got.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].AbilityId, c.expected[i].AbilityId) << c.what;
      EXPECT_EQ(got[i].Level, c.expected[i].Level) << c.what;
    }
  }
  EXPECT_FALSE(Warden({201}).GetAdditionalAbilities());
  AsyncTestHeroSettings runed = Warden({201});
  runed.runeList = Runes({{401, 2}, {401, 2}});
  ASSERT_TRUE(runed.GetAdditionalAbilities());
  EXPECT_EQ(runed.GetAdditionalAbilities()->size(), 1u);
}

TEST_F(AsyncTestCheatsTest, TheBattleHeroRecord) {
  AsyncTestSettings settings;
  settings.playerHeroes = {Warden({201, 204})};
  settings.enemyHeroes = {Warden({204, 201})};
  settings.playerHeroes[0].runeList = Runes({{401, 2}, {401, 2}});

  struct Case {
    int16_t grade;
    std::optional<std::vector<uint8_t>> runes;
  };
  // Start grade 1: grades at or below it open no rune slot.
  const Case cases[] = {{0, std::nullopt}, {1, std::nullopt}, {2, std::vector<uint8_t>{0}},
                        {4, std::vector<uint8_t>{0, 1, 2}}};
  for (const Case& c : cases) {
    settings.playerHeroes[0].grade = c.grade;
    const std::unique_ptr<Common::PlayerHero> hero = settings.GetPlayerHero(0, 1, MISSION);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->Runes(), c.runes) << c.grade;
    EXPECT_EQ(hero->HealthCoeff(), 1.0f);
    ASSERT_NE(hero->PlayerItems, nullptr);
    EXPECT_EQ(hero->PlayerItems->Hero->ItemId, 1);
    EXPECT_EQ(hero->PlayerItems->WeaponFirst->ItemId, 204);
    EXPECT_EQ(hero->PlayerItems->WeaponSecond, nullptr);
    EXPECT_EQ(hero->PlayerItems->Special->ItemId, 115);
    EXPECT_FALSE(hero->PlayerItems->RpgParams.empty());
    ASSERT_EQ(hero->PlayerItems->AdditionalPassiveAbilities.size(), 1u);
    EXPECT_EQ(hero->PlayerItems->AdditionalPassiveAbilities[0]->Level, 2);
  }
  // The enemy plays its first weapon.
  const std::unique_ptr<Common::PlayerHero> enemy = settings.GetEnemyHero(0, MISSION);
  ASSERT_NE(enemy, nullptr);
  EXPECT_EQ(enemy->PlayerItems->WeaponFirst->ItemId, 204);
  EXPECT_TRUE(enemy->PlayerItems->AdditionalPassiveAbilities.empty());

  EXPECT_EQ(settings.GetPlayerHero(1, 0, MISSION), nullptr);
  EXPECT_EQ(settings.GetPlayerHero(-1, 0, MISSION), nullptr);
  EXPECT_EQ(settings.GetPlayerHero(0, 2, MISSION), nullptr);
  EXPECT_EQ(settings.GetEnemyHero(1, MISSION), nullptr);
  settings.playerHeroes[0].heroItemId = 999;
  EXPECT_EQ(settings.GetPlayerHero(0, 0, MISSION), nullptr);
}

constexpr const char* GOOD = R"(<AsyncTestSettings repetitionsCount="2" missionUid="mission.mossbank_ford"
    missionType="BasePVE" heroPower="2500" missionPower="7500">
  <playerHeroes>
    <hero name="warden_test" heroItemId="1" grade="2" level="9"><weapon itemId="201"/><weapon itemId="204"/></hero>
  </playerHeroes>
</AsyncTestSettings>)";

TEST_F(AsyncTestCheatsTest, ThePageRowsAndTheirStoredSettings) {
  Preset("Zeta", GOOD);
  Preset("Alpha", GOOD);
  // The balance room's lists share the folder; they are no presets.
  mFolder.WriteText("AsyncTest/Balance.xml", std::string(R"(<BalanceRoom type="WEAPONS" missionUid="m"/>)"));
  mFolder.WriteText("AsyncTest/notes.txt", std::string("not a preset"));
  EXPECT_EQ(AsyncTestCheats::GetPresets(), (std::vector<std::string>{"Alpha", "Zeta"}));
  EXPECT_EQ(AsyncTestCheats::SelectedPreset(), "Alpha");

  Devtools::Cheats::LobbyCheatsWindow window;
  Devtools::Cheats::CheatList page = AsyncTestCheats::GetElements(window, nullptr);
  const auto names = [&page] {
    std::vector<std::string> out;
    for (const auto& e : *page) out.push_back(e.Name());
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"Start", "Preset 'Alpha'", "Time scale 1"}));
  EXPECT_EQ(AsyncTestCheats::Get(window).Name(), "Async Test");
  Devtools::Cheats::CheatList presets = AsyncTestCheats::GetPresetsCheatElement(window);
  ASSERT_EQ(presets->size(), 2u);
  EXPECT_EQ((*presets)[1].Name(), "Zeta");

  // Stored, and re-read as the page redraws.
  AsyncTestCheats::SetSelectedPreset("Zeta");
  EXPECT_EQ(mPrefs.GetString("AsyncTest.SelectedPreset", ""), "Zeta");
  struct Case {
    const char* text;
    bool taken;
    float scale;
  };
  const Case cases[] = {{"2.5", true, 2.5f}, {"abc", false, 2.5f}, {"0", false, 2.5f}, {"-3", false, 2.5f},
                        {"", false, 2.5f},   {"101", false, 2.5f}, {"8", true, 8.0f},   {"nan", false, 8.0f}};
  for (const Case& c : cases) {
    EXPECT_EQ(AsyncTestCheats::SubmitTimeScale(c.text), c.taken) << c.text;
    EXPECT_EQ(AsyncTestCheats::TimeScale(), c.scale) << c.text;
    EXPECT_EQ(mPrefs.GetFloat("AsyncTest.TimeScale", 0.0f), c.scale) << c.text;
  }
  EXPECT_TRUE(Logged("Time scale 'abc' is not a number above 0 and at most 100; it stays 2.5"));
  // The labels are read again at every redraw, and a rebuilt page is the same list.
  EXPECT_EQ(names(), (std::vector<std::string>{"Start", "Preset 'Zeta'", "Time scale 8"}));
  const Devtools::Cheats::CheatList before = page;
  page = AsyncTestCheats::GetElements(window, page);
  EXPECT_EQ(page, before);
  EXPECT_EQ(names(), (std::vector<std::string>{"Start", "Preset 'Zeta'", "Time scale 8"}));
  // A stored preset that is gone reads as the first one.
  std::filesystem::remove(mFolder.Path("AsyncTest/Zeta.xml"));
  EXPECT_EQ(AsyncTestCheats::SelectedPreset(), "Alpha");
}

TEST_F(AsyncTestCheatsTest, AStartThatCannotPlayIsRefusedNamingWhy) {
  struct Case {
    const char* what;
    const char* text;
    const char* refusal;
  };
  const Case cases[] = {
      {"missing mission", R"(<AsyncTestSettings missionUid="mission.none"><playerHeroes>
          <hero name="w" heroItemId="1"><weapon itemId="201"/></hero></playerHeroes></AsyncTestSettings>)",
       "no mission 'mission.none'"},
      {"default mission absent", R"(<AsyncTestSettings missionUid=""><playerHeroes>
          <hero name="w" heroItemId="1"><weapon itemId="201"/></hero></playerHeroes></AsyncTestSettings>)",
       "no mission '7667c470-8ee3-454b-8a07-c5e08aaa2d3a'"},
      {"no player hero", R"(<AsyncTestSettings missionUid="mission.mossbank_ford"><playerHeroes/></AsyncTestSettings>)",
       "the preset 'P' does not read: line 1: the preset has no player hero"},
      {"missing hero", R"(<AsyncTestSettings missionUid="mission.mossbank_ford"><playerHeroes>
          <hero name="w" heroItemId="77"><weapon itemId="201"/></hero></playerHeroes></AsyncTestSettings>)",
       "player hero 'w': no hero 77"},
      {"empty weapon slot", R"(<AsyncTestSettings missionUid="mission.mossbank_ford"><playerHeroes>
          <hero name="w" heroItemId="1"/></playerHeroes></AsyncTestSettings>)",
       "the preset 'P' does not read: line 2: hero 'w' has no <weapon>: it would play no battle"},
      {"missing weapon", R"(<AsyncTestSettings missionUid="mission.mossbank_ford"><playerHeroes>
          <hero name="w" heroItemId="1"><weapon itemId="888"/></hero></playerHeroes></AsyncTestSettings>)",
       "player hero 'w': no equipment 888"},
      {"missing enemy piece", R"(<AsyncTestSettings missionUid="mission.mossbank_ford"><playerHeroes>
          <hero name="w" heroItemId="1"><weapon itemId="201"/></hero></playerHeroes><enemyHeroes>
          <hero name="e" heroItemId="1"><weapon itemId="201"/><shoes itemId="777"/></hero></enemyHeroes>
          </AsyncTestSettings>)",
       "enemy hero 'e': no equipment 777"},
      {"unreadable preset", "<AsyncTestSettings", "the preset 'P' does not read: "},
  };
  // No preset at all.
  EXPECT_FALSE(AsyncTestCheats::StartTest());
  EXPECT_EQ(AsyncTestCheats::Refusal(), "no preset under 'AsyncTest'");
  for (const Case& c : cases) {
    Preset("P", c.text);
    mLog.Clear();
    EXPECT_FALSE(AsyncTestCheats::StartTest()) << c.what;
    // The unreadable preset is no preset of the folder at all.
    if (std::string(c.what) == "unreadable preset") {
      EXPECT_EQ(AsyncTestCheats::Refusal(), "no preset under 'AsyncTest'");
    } else {
      EXPECT_EQ(AsyncTestCheats::Refusal(), c.refusal) << c.what;
      EXPECT_TRUE(Logged(std::string("Async Test refused: ") + c.refusal)) << c.what;
    }
    EXPECT_FALSE(AsyncTestCheats::TestRunning()) << c.what;
  }
  EXPECT_TRUE(mStarted.empty());
  // Without the lobby's start there is nothing to play on.
  Preset("P", GOOD);
  mData->TryStartLevelWithContext = nullptr;
  EXPECT_FALSE(AsyncTestCheats::StartTest());
  EXPECT_EQ(AsyncTestCheats::Refusal(), "no battle start outside the lobby");
}

TEST_F(AsyncTestCheatsTest, AGridPlaysOneBattleAfterTheOtherAndWritesItsRows) {
  Preset("Blades", GOOD);
  ASSERT_TRUE(AsyncTestCheats::SubmitTimeScale("3"));
  ASSERT_TRUE(AsyncTestCheats::StartTest()) << AsyncTestCheats::Refusal();
  EXPECT_TRUE(AsyncTestCheats::TestRunning());
  EXPECT_EQ(Platform::Loop::Loop().TimeScale(), 3.0);
  ASSERT_EQ(mStarted.size(), 1u);

  // Weapons 201, 201, 204, 204 (two repetitions each); each battle's row,
  // then the next battle.
  const int16_t weapons[] = {201, 201, 204, 204};
  const Common::PlayerResultType results[] = {Common::PlayerResultType::Win, Common::PlayerResultType::DefeatHeroDeath,
                                              Common::PlayerResultType::Win, Common::PlayerResultType::DefeatHeroDeath};
  for (int32_t battle = 0; battle < 4; ++battle) {
    ASSERT_EQ(mStarted.size(), size_t(battle + 1));
    auto* context = dynamic_cast<Client::CoreLoop::AsyncBattleContext*>(mStarted.back().get());
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->BattleMode(), Common::BattleMode::AsyncPVE);
    EXPECT_EQ(context->PlayerID(), Common::ClientId(-11));
    ASSERT_NE(context->playersSet, nullptr);
    ASSERT_NE(context->targetTopology, nullptr);
    const Common::PlayerRole role = context->targetTopology->FindPlayer(Common::ClientId(-11));
    Common::PlayerData* mine = context->playersSet->GetPlayerRoleHeroes(role);
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(mine->Heroes().size(), 1u);
    EXPECT_EQ(mine->Heroes()[0]->PlayerItems->WeaponFirst->ItemId, weapons[battle]);
    mine->Heroes()[0]->SetHealthCoeffAtBattleEnd(0.25f * float(battle));

    Shared::Meta::BattleResult result;
    auto player = std::make_unique<Shared::Meta::BattlePlayerResult>();
    player->SetPlayerId(-11);
    player->SetResultType(results[battle]);
    Shared::Meta::BattleResult::PlayerResultArray array;
    array.push_back(std::move(player));
    result.PlayerResults() = std::move(array);
    result.SetDuration(61500);
    AsyncTestCheats::BattleFinish(&result, context->playersSet.get(), role);
    EXPECT_EQ(AsyncTestCheats::CurrentIndex(), battle + 1);
  }
  EXPECT_FALSE(AsyncTestCheats::TestRunning());
  EXPECT_EQ(Platform::Loop::Loop().TimeScale(), 1.0);
  EXPECT_TRUE(Logged("no team chat; the results stay in memory"));

  // The header, then per row every field after the time.
  const std::string& csv = AsyncTestCheats::Csv();
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = csv.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(csv.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0],
            "time;preset;hero_id_1;hero_name_1;hero_id_2;hero_name_2;weapon_1;weapon_2;player_win;hp_1;hp_2;duration;"
            "mission;mission_type;mission_power;hero_power");
  const char* rows[] = {
      "Blades;1;warden_test;0;;201;0;True;0;0;61.5;mission.mossbank_ford;BasePVE;7500;2500",
      "Blades;1;warden_test;0;;201;0;False;0.25;0;61.5;mission.mossbank_ford;BasePVE;7500;2500",
      "Blades;1;warden_test;0;;204;0;True;0.5;0;61.5;mission.mossbank_ford;BasePVE;7500;2500",
      "Blades;1;warden_test;0;;204;0;False;0.75;0;61.5;mission.mossbank_ford;BasePVE;7500;2500",
  };
  for (size_t i = 0; i < 4; ++i) {
    const size_t first = lines[i + 1].find(';');
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(lines[i + 1].substr(first + 1), rows[i]) << i;
  }
  // A finish after the grid adds nothing.
  AsyncTestCheats::BattleFinish(nullptr, nullptr, Common::PlayerRole::InvalidRole);
  EXPECT_EQ(AsyncTestCheats::Csv(), csv);
}

// The finished grid's CSV reaches a loopback double of the team-chat
// service as a file; the token goes only into the form's field.
TEST_F(AsyncTestCheatsTest, TheFinishedGridIsUploadedAsACsvFile) {
  Preset("One", R"(<AsyncTestSettings missionUid="mission.mossbank_ford" missionType="BasePVE">
  <playerHeroes><hero name="w;1" heroItemId="1"><weapon itemId="201"/></hero></playerHeroes>
</AsyncTestSettings>)");
  const std::string token = "xoxb-async-token-73";
  Testing::Services::CollectorDouble collector("k", token);
  const std::string before = Client::Utils::TeamChatClient::UPLOAD_FILE_URL();
  Client::Utils::TeamChatClient::SetUploadFileUrl(collector.BaseUrl() + "/files.upload");
  Platform::Loop::EngineLoop loop;
  Platform::Loop::EngineLoop* previous = Platform::Loop::SetLoop(&loop);
  AsyncTestCheats::SetTeamChatAuthorization(token);
  ASSERT_TRUE(AsyncTestCheats::HasTeamChat());
  const int64_t earliest = (Shared::DateTime::Now().Ticks() - Shared::DateTime(1970, 1, 1).Ticks()) / 10000000;
  ASSERT_TRUE(AsyncTestCheats::StartTest()) << AsyncTestCheats::Refusal();
  ASSERT_EQ(mStarted.size(), 1u);
  AsyncTestCheats::BattleFinish(nullptr, nullptr, Common::PlayerRole::InvalidRole);
  EXPECT_FALSE(AsyncTestCheats::TestRunning());
  const auto start = std::chrono::steady_clock::now();
  while (collector.Count("/files.upload") < 1 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    loop.Frame(0.05);
  }
  const auto journal = collector.Journal("/files.upload");
  ASSERT_EQ(journal.size(), 1u);
  auto field = [&journal](const std::string& name) {
    for (const auto& [key, value] : journal[0].Fields) {
      if (key == name) return value;
    }
    return std::string("<none>");
  };
  EXPECT_TRUE(journal[0].Authorized);
  EXPECT_EQ(field("channels"), "#tolvane_async_tests");
  EXPECT_EQ(field("filetype"), "csv");
  const std::string filename = field("filename");
  ASSERT_GT(filename.size(), 4u);
  EXPECT_EQ(filename.substr(filename.size() - 4), ".csv");
  const int64_t seconds = std::stoll(filename.substr(0, filename.size() - 4));
  EXPECT_GE(seconds, earliest);
  EXPECT_LE(seconds, earliest + 60);
  // The header and one row; the hero's ";" became "," so the row keeps its
  // 16 columns.
  const std::string content = field("content");
  EXPECT_EQ(content.rfind("time;preset;hero_id_1;", 0), 0u);
  const std::string row = content.substr(content.find('\n') + 1);
  EXPECT_EQ(std::count(row.begin(), row.end(), ';'), 15);
  EXPECT_NE(row.find(";One;1;w,1;0;;201;0;False;0;0;0;mission.mossbank_ford;BasePVE;0;0\n"), std::string::npos) << row;
  for (const auto& line : mLog.Texts()) EXPECT_EQ(line.find(token), std::string::npos) << line;
  AsyncTestCheats::SetTeamChatAuthorization("");
  Platform::Loop::SetLoop(previous);
  Client::Utils::TeamChatClient::SetUploadFileUrl(before);
}

// With the application's scheduler the next battle waits 2 x the time
// scale seconds of game time, and the after-battle window is closed on a
// repeating schedule that the end of the grid removes.
TEST_F(AsyncTestCheatsTest, TheNextBattleWaitsTwiceTheTimeScaleOfGameTime) {
  Preset("Blades", GOOD);
  Platform::Loop::EngineLoop loop;
  Platform::Loop::EngineLoop* previous = Platform::Loop::SetLoop(&loop);
  Client::Core::Scheduler& scheduler = Client::Core::Director::Instance().GlobalScheduler();
  ASSERT_TRUE(AsyncTestCheats::SubmitTimeScale("2"));
  ASSERT_TRUE(AsyncTestCheats::StartTest()) << AsyncTestCheats::Refusal();
  ASSERT_EQ(mStarted.size(), 1u);
  const auto closer = [&scheduler] {
    for (const Client::Core::ScheduleRecord& record : scheduler.Records()) {
      if (record.Action.Method() == "CloseAfterBattleWindows") return &record;
    }
    return static_cast<const Client::Core::ScheduleRecord*>(nullptr);
  };
  ASSERT_NE(closer(), nullptr);
  EXPECT_EQ(closer()->Type, Client::Core::ScheduleRecordType::Repeated);
  EXPECT_EQ(closer()->Delay, 4.0);

  AsyncTestCheats::BattleFinish(nullptr, nullptr, Common::PlayerRole::InvalidRole);
  // 3.9 s of game time (1.95 s of real time at scale 2): still waiting.
  for (int i = 0; i < 39; ++i) loop.Frame(0.05);
  EXPECT_EQ(mStarted.size(), 1u);
  for (int i = 0; i < 4; ++i) loop.Frame(0.05);
  EXPECT_EQ(mStarted.size(), 2u);
  // One closing schedule, replaced for the new battle.
  int closers = 0;
  for (const Client::Core::ScheduleRecord& record : scheduler.Records()) {
    closers += record.Action.Method() == "CloseAfterBattleWindows" ? 1 : 0;
  }
  EXPECT_EQ(closers, 1);
  for (int battle = 1; battle < 4; ++battle) {
    AsyncTestCheats::BattleFinish(nullptr, nullptr, Common::PlayerRole::InvalidRole);
    for (int i = 0; i < 50; ++i) loop.Frame(0.05);
  }
  EXPECT_EQ(mStarted.size(), 4u);
  EXPECT_FALSE(AsyncTestCheats::TestRunning());
  EXPECT_EQ(closer(), nullptr);
  Client::Core::Director::DestroyInstance();
  Platform::Loop::SetLoop(previous);
}

}  // namespace
