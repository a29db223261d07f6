// The balance room's page in the cheat menu over the sample content: its
// entries and what they change, the refusals of a test that cannot run,
// and a whole test of two slots started through the core loop's callback,
// one result line per battle's end.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "battle/common/descriptions/PlayerData.h"
#include "battle/trusted/content/FolderResourcesProvider.h"
#include "client/app/core/CoreLoopData.h"
#include "client/app/director/Director.h"
#include "client/app/loop/BattleContexts.h"
#include "client/app/loop/BattleStates.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ArvWindowSettings.h"
#include "client/ui/framework/WindowList.h"
#include "devtools/battletests/BalanceRoomCheats.h"
#include "devtools/battletests/BattleTestPages.h"
#include "devtools/battletests/PrecombatCheats.h"
#include "devtools/cheats/CheatPages.h"
#include "devtools/cheats/LobbyCheatsWindow.h"
#include "client/app/config/YALGameConfig.h"
#include "devtools/tests/CheatPageTest.h"
#include "platform/loop/EngineLoop.h"
#include "platform/prefs/Preferences.h"
#include "platform/resources/BuiltInResources.h"
#include "testing/LogCapture.h"
#include "testing/app/MetaRig.h"
#include "testing/ui/UiRig.h"

namespace {

using Devtools::BattleTests::BalanceRoomCheats;
using Devtools::BattleTests::PrecombatCheats;
using Devtools::Cheats::LobbyCheatsWindow;
using Names = std::vector<std::string>;

// Works through BalanceRoomCheats' static settings and results, with a fixture that shows the
// cheat menu and puts two hooks in place. Battle services read the sample content, and a
// TryStartLevelWithContext callback records the hero and weapon of each start instead of playing a
// battle. Finish takes the part of a battle's end: it reports a play time, then calls the
// scheduled RunMission by hand, so a whole test passes without waiting for the clock. The settings
// outlive a test, so SetUp and TearDown both call Reset.
constexpr const char* MISSION = "mission.mossbank_ford";

// Takes the pointer type from the map's own values, so one helper serves both Weapons and Heroes.
// An id without a description fails the expectation and names the id, but EXPECT does not stop the
// test, so the caller goes on with null.
template <class TMap>
auto Desc(const TMap& map, int16_t id) {
  // Stripping const and reference leaves a plain variable that TryGetValue can fill.
  typename std::remove_cvref_t<decltype(map.begin()->second)> found = nullptr;
  map.TryGetValue(id, found);
  EXPECT_NE(found, nullptr) << id;
  return found;
}

class StandInWindow final : public Client::UI::ArvBaseWindow {
 public:
  StandInWindow() : ArvBaseWindow("StandIn") { root().SetStretch(); }
};

// What SetUp installs outside the fixture, TearDown takes out again: the start callback, the
// battle services and the time scale. A test that changes further shared state has to restore it
// itself.
class BalanceRoomPage : public DevtoolsTest::CheatPageTest {
 protected:
  void SetUp() override {
    // A failed ASSERT inside a called function leaves only that function. The macro makes SetUp
    // return too, so the hooks below are not installed over a menu that failed to build.
    ASSERT_NO_FATAL_FAILURE(ShowMenu([](Client::UI::ArvWindowSettings& s) {
      // Stand-ins for the three after-battle windows a test closes.
      for (const int32_t id : BalanceRoomCheats::AFTER_BATTLE_WINDOWS) {
        Client::UI::ArvWindowSettings::Entry e;
        e.id = id;
        e.name = "AfterBattle" + std::to_string(id);
        // The template is a factory that captures nothing, so it stays valid after the loop, and
        // each call hands a new window to its caller. The unique_ptr is spelled out with the base
        // type because that is what the lambda has to return.
        e.windowTemplate = [] { return std::unique_ptr<Client::UI::ArvBaseWindow>(new StandInWindow()); };
        s.data.push_back(std::move(e));
      }
      Devtools::BattleTests::BattleTestPages::AddTo(s);
    }));
    BalanceRoomCheats::Reset();
    // The missions' unit descriptions come from the sample content.
    Client::CoreLoop::BattleServices services;
    services.Resources = &provider;
    // SetBattleServices returns the services it replaces; they are kept so that TearDown can
    // install them again.
    previousServices = Client::CoreLoop::SetBattleServices(std::move(services));
    // Each start hands the shared context over; the hero is read as it
    // enters the battle.
    meta.Data().TryStartLevelWithContext = [this](const std::shared_ptr<Client::CoreLoop::BattleContext>& context) {
      auto* async = dynamic_cast<Client::CoreLoop::AsyncBattleContext*>(context.get());
      // An ASSERT in here leaves only the callback, so a wrong context shows up twice: as this
      // failure and as an entry missing from starts.
      ASSERT_NE(async, nullptr);
      ASSERT_NE(async->playersSet, nullptr);
      const Shared::Battle::Common::PlayerData* player = async->playersSet->Players().front();
      // Only the first player's first hero is read. That is the hero the tests choose with
      // PrecombatCheats::SetHeroID(0, ...).
      const Shared::Battle::Common::PlayerHero& hero = *player->Heroes().front();
      starts.push_back({hero.HeroId(), hero.HeroItemId(), hero.WeaponItemId()});
    };
  }
  void TearDown() override {
    BalanceRoomCheats::Reset();
    Platform::Loop::Loop().SetTimeScale(1.0);
    // The callback holds this fixture's pointer, so it has to go before the fixture does. The
    // services below are swapped back for the same reason: they point at provider.
    meta.Data().TryStartLevelWithContext = nullptr;
    Client::CoreLoop::SetBattleServices(std::move(previousServices));
    CheatPageTest::TearDown();
  }

  // Pushes the page onto the menu directly, so a test need not click through the root row first.
  void Open() {
    Devtools::Cheats::CheatPages::Register();
    w->PushNewCheats(BalanceRoomCheats::GetElements(*w, nullptr), "Balance Room");
  }
  // Compares whole lines, not parts of them, so an expected text must be the complete message with
  // its prefix and ending.
  bool Logged(const std::string& line) const {
    const std::vector<std::string> lines = log.Texts();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // The scheduled record of the balance room's action `method`, if any.
  static std::optional<Client::Core::ScheduleRecord> Scheduled(const std::string& method) {
    for (const auto& record : Client::Core::Director::Instance().GlobalScheduler().Records()) {
      // The record is returned as a copy, so Finish can still read and call it after unscheduling
      // the original.
      if (record.Action.Method() == method) return record;
    }
    return std::nullopt;
  }
  // A battle's end: the next one is scheduled 2 x the time scale later,
  // and run here at once.
  void Finish(int32_t playTime, double scale) {
    Client::CoreLoop::BalanceRoomCheats::BattleFinish(playTime);
    ASSERT_TRUE(Client::Core::Director::Exists());
    const std::optional<Client::Core::ScheduleRecord> next = Scheduled("RunMission");
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->Type, Client::Core::ScheduleRecordType::Once);
    EXPECT_EQ(next->Delay, 2.0 * scale);
    // Taken off the schedule before it is called; otherwise a later frame could run the same
    // action again and start another slot. The last battle's end needs a scheduled RunMission too:
    // the test is over once that one has run.
    Client::Core::Director::Instance().GlobalScheduler().Unschedule(next->Action, false);
    next->Action();
  }

  // heroId is the unit description's id and heroItem the item's id, two different numbers for one
  // hero: 101 and 1 for the warden. The defaulted comparison lets a test check the whole list of
  // starts at once.
  struct Start {
    int16_t heroId;
    int16_t heroItem;
    int16_t weapon;
    bool operator==(const Start&) const = default;
  };

  std::vector<Start> starts;
  Client::CoreLoop::BattleServices previousServices;
};

TEST_F(BalanceRoomPage, TheRootRowAndThePageInOrder) {
  const auto root = Devtools::Cheats::CheatRoots::Build(*w, LobbyCheatsWindow::CheatsVariant::Lobby);
  Names rows;
  for (const auto& entry : *root) rows.push_back(entry.Name());
  // Tenth in the lobby's list, and built there.
  EXPECT_EQ(Devtools::Cheats::CheatRoots::Rows(LobbyCheatsWindow::CheatsVariant::Lobby).at(9), "Balance Room");
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Balance Room"), rows.end()) << ::testing::PrintToString(rows);
  Open();
  // Five fixed entries come first, so the time scale is at index 2, the count at 4 and slot n at 5
  // + n. The tests below reach entries by these positions.
  EXPECT_EQ(w->EntryNames(), (Names{"Print stat", "Start", "Time scale 1", "Type WEAPONS", "Elements count 0"}));
  // The count grows the page by a slot each; the type names them.
  Choose("Elements count 0");
  Submit("2");
  EXPECT_EQ(w->EntryNames(), (Names{"Print stat", "Start", "Time scale 1", "Type WEAPONS", "Elements count 2",
                                    "Weapon 0 []", "Weapon 1 []"}));
  // An entry's name carries its present value, so each Choose must use the name as the previous
  // step left it.
  Choose("Weapon 1 []");
  Choose("item/warden_greatblade_name [204]");
  // Choosing the type row switches to the other type. Each type has a list of its own, so the hero
  // slots are empty although a weapon was just chosen.
  Choose("Type WEAPONS");
  EXPECT_EQ(w->EntryNames(), (Names{"Print stat", "Start", "Time scale 1", "Type HEROES", "Elements count 2",
                                    "Hero 0 []", "Hero 1 []"}));
  Choose("Hero 0 []");
  Choose("item/ranger_name [2]");
  EXPECT_EQ(w->EntryNames().at(5), "Hero 0 [item/ranger_name]");
  // Lowering the count hides a slot and keeps its choice.
  Choose("Type HEROES");
  Choose("Elements count 2");
  Submit("1");
  EXPECT_EQ(w->EntryNames().size(), 6u);
  Choose("Elements count 1");
  Submit("2");
  EXPECT_EQ(w->EntryNames().at(6), "Weapon 1 [item/warden_greatblade_name]");
}

TEST_F(BalanceRoomPage, TypedValuesThatDoNotFitKeepTheOldOnes) {
  Open();
  struct Case {
    std::string typed;
    std::string shown;
    bool refused;
  };
  // Each case starts from the value the case before it left, so the order matters. 4 is taken, the
  // next three are refused and still show 4, and 0.5 proves that a positive fraction below 1 is
  // accepted.
  const Case scales[] = {{"4", "Time scale 4", false},   {"abc", "Time scale 4", true}, {"0", "Time scale 4", true},
                         {"-2", "Time scale 4", true},   {"0.5", "Time scale 0.5", false}};
  for (const Case& c : scales) {
    log.Clear();
    Choose(w->EntryNames().at(2));
    Submit(c.typed);
    EXPECT_EQ(w->EntryNames().at(2), c.shown) << c.typed;
    // Any log line counts as a refusal here, which is why the log is cleared before each case.
    EXPECT_EQ(log.Count() > 0, c.refused) << c.typed;
  }
  // Unlike the time scale, the count accepts 0. Both refused cases come while 3 is in force, so
  // the message checked below can end in a fixed 'it stays 3'.
  const Case counts[] = {{"3", "Elements count 3", false}, {"x", "Elements count 3", true},
                         {"-1", "Elements count 3", true}, {"0", "Elements count 0", false}};
  for (const Case& c : counts) {
    log.Clear();
    Choose(w->EntryNames().at(4));
    Submit(c.typed);
    EXPECT_EQ(w->EntryNames().at(4), c.shown) << c.typed;
    EXPECT_EQ(Logged("Elements count '" + c.typed + "' is not a whole number of 0 or more; it stays 3"), c.refused)
        << c.typed;
  }
}

TEST_F(BalanceRoomPage, ATestThatCannotRunRefusesWithAnAlertNamingWhy) {
  struct Case {
    std::string mission;
    int16_t hero;
    int32_t count;
    std::string reason;
  };
  // Each case spoils one thing and leaves the rest in order. In the last one the count is 2 but
  // the list holds one weapon, so slot 0 is filled and slot 1, counted from 0, is the empty one.
  const Case cases[] = {
      {"", 1, 1, "no mission ''"},
      {"mission.none", 1, 1, "no mission 'mission.none'"},
      {MISSION, 0, 1, "pre-battle slot 0 has no hero"},
      {MISSION, 1, 2, "slot 1 is empty"},
  };
  for (const Case& c : cases) {
    BalanceRoomCheats::Reset();
    PrecombatCheats::SetMissionID(c.mission);
    PrecombatCheats::SetHeroID(0, c.hero);
    BalanceRoomCheats::ElementsCount = c.count;
    BalanceRoomCheats::WeaponsList = {Desc(meta.Data().ItemsDescriptions()->Weapons, 201)};
    log.Clear();
    EXPECT_FALSE(BalanceRoomCheats::StartTest()) << c.reason;
    EXPECT_FALSE(BalanceRoomCheats::TestRunning);
    EXPECT_TRUE(Logged("Balance Room: " + c.reason + "; the test does not start")) << c.reason;
    EXPECT_TRUE(ui->Manager().IsOpened(Client::UI::WindowList::AlertWindow)) << c.reason;
    // Closed before the next round, so that IsOpened there can only be true because of a new
    // alert.
    ui->Manager().Close(Client::UI::WindowList::AlertWindow, true);
  }
  // The callback records every start that reaches it, so an empty list shows that no refused test
  // got as far as a battle.
  EXPECT_TRUE(starts.empty());
}

TEST_F(BalanceRoomPage, AWeaponsTestPlaysEachSlotOnceAndWritesALinePerBattle) {
  PrecombatCheats::SetMissionID(MISSION);
  PrecombatCheats::SetHeroID(0, 1);
  PrecombatCheats::SetHeroGrade(0, 1);
  PrecombatCheats::SetHeroLevel(0, 1);
  const auto& weapons = meta.Data().ItemsDescriptions()->Weapons;
  BalanceRoomCheats::ElementsCount = 2;
  // 204 stands before 201 on purpose of the check: the starts must follow the slots, not the ids
  // in rising order.
  BalanceRoomCheats::WeaponsList = {Desc(weapons, 204), Desc(weapons, 201)};
  BalanceRoomCheats::TimeScale = 3.0f;
  // An end while no test runs writes nothing.
  Client::CoreLoop::BalanceRoomCheats::BattleFinish(5);
  EXPECT_EQ(BalanceRoomCheats::Results(), "");
  ASSERT_TRUE(BalanceRoomCheats::StartTest()) << ::testing::PrintToString(log.Texts());
  EXPECT_EQ(Platform::Loop::Loop().TimeScale(), 3.0);
  // The warden (unit 101, item 1) with the first slot's weapon.
  ASSERT_EQ(starts, (std::vector<Start>{{101, 1, 204}}));
  // The after-battle windows are closed every 2 x the time scale.
  const std::optional<Client::Core::ScheduleRecord> closing = Scheduled("CloseAfterBattleWindows");
  ASSERT_TRUE(closing.has_value());
  EXPECT_EQ(closing->Type, Client::Core::ScheduleRecordType::Repeated);
  EXPECT_EQ(closing->Delay, 6.0);
  Finish(12, 3.0);
  ASSERT_EQ(starts, (std::vector<Start>{{101, 1, 204}, {101, 1, 201}}));
  EXPECT_TRUE(BalanceRoomCheats::TestRunning);
  // A play time of -1 is no special case for the results: it is written into the line as it
  // stands.
  Finish(-1, 3.0);
  EXPECT_EQ(starts.size(), 2u);
  // The end of the test must also remove the repeated closing of windows, or it would go on
  // closing them in ordinary play.
  EXPECT_FALSE(Scheduled("CloseAfterBattleWindows").has_value());
  EXPECT_FALSE(BalanceRoomCheats::TestRunning);
  EXPECT_EQ(BalanceRoomCheats::CurrentElement, -1);
  EXPECT_EQ(Platform::Loop::Loop().TimeScale(), 1.0);
  // The text opens with an empty line, then has one line per slot in slot order. The 5 reported
  // before the start must not appear.
  EXPECT_EQ(BalanceRoomCheats::Results(),
            "\nWEAPONS;item/warden_greatblade_name;Time;12;Mission;mission.mossbank_ford\n"
            "WEAPONS;item/warden_blade_name;Time;-1;Mission;mission.mossbank_ford\n");
}

TEST_F(BalanceRoomPage, AHeroesTestChangesTheHeroAndACountOfZeroEndsAtOnce) {
  PrecombatCheats::SetMissionID(MISSION);
  PrecombatCheats::SetHeroID(0, 1);
  const auto& heroes = meta.Data().ItemsDescriptions()->Heroes;
  BalanceRoomCheats::TargetTestType = BalanceRoomCheats::TestType::HEROES;
  BalanceRoomCheats::ElementsCount = 1;
  BalanceRoomCheats::HeroesList = {Desc(heroes, 2)};
  ASSERT_TRUE(BalanceRoomCheats::StartTest());
  ASSERT_EQ(starts.size(), 1u);
  // The hero under test takes the place of the one set in pre-battle slot 0: item 2 is started
  // although item 1 was chosen there. The unit id is read from the description, as it differs from
  // the item id.
  EXPECT_EQ(starts[0].heroId, Desc(heroes, 2)->HeroDescId);
  EXPECT_EQ(starts[0].heroItem, 2);
  // TimeScale is still 1 after Reset, so the next run is expected after 2 x 1 = 2.
  Finish(30, 1.0);
  EXPECT_EQ(BalanceRoomCheats::Results(), "\nHEROES;item/ranger_name;Time;30;Mission;mission.mossbank_ford\n");

  BalanceRoomCheats::ElementsCount = 0;
  BalanceRoomCheats::TimeScale = 5.0f;
  // A test without slots counts as started, so StartTest returns true here, unlike the refusals
  // above. It is over by the time the call returns, with the time scale at 1 and not at the 5
  // asked for.
  ASSERT_TRUE(BalanceRoomCheats::StartTest());
  EXPECT_FALSE(BalanceRoomCheats::TestRunning);
  EXPECT_EQ(Platform::Loop::Loop().TimeScale(), 1.0);
  // The start has dropped the line of the test before, leaving only the opening line break.
  EXPECT_EQ(BalanceRoomCheats::Results(), "\n");
  // Still the one start of the heroes test; the empty test added none.
  EXPECT_EQ(starts.size(), 1u);
}

}  // namespace

namespace {

// The after-battle windows a running test closes, each on its own and
// together; other windows stay.
TEST_F(BalanceRoomPage, TheAfterBattleWindowsAreClosedAndOthersStay) {
  using Client::UI::WindowList;
  const int32_t afterBattle[] = {WindowList::AfterBattleTowerWindow, WindowList::AfterBattleWindow,
                                 WindowList::AfterBattleAsyncPvp};
  std::vector<int32_t> opened;
  for (const int32_t id : afterBattle) {
    // Opened ids are collected instead of asserted one by one, so the count below fails once,
    // before any closing is tried.
    if (ui->Manager().Open(id) != nullptr && ui->Manager().IsOpened(id)) opened.push_back(id);
  }
  ASSERT_EQ(opened.size(), 3u) << "the rig opens the three stand-ins";
  // The menu has to be open beforehand, or finding it open after the closing would prove nothing.
  ASSERT_TRUE(ui->Manager().IsOpened(WindowList::LobbyCheatsWindow));
  BalanceRoomCheats::CloseAfterBattleWindows();
  ui->Frame();
  for (const int32_t id : opened) EXPECT_FALSE(ui->Manager().IsOpened(id)) << id;
  EXPECT_TRUE(ui->Manager().IsOpened(WindowList::LobbyCheatsWindow));
  // Nothing open: nothing happens.
  BalanceRoomCheats::CloseAfterBattleWindows();
}

}  // namespace
