// The battle pages of the cheat menu over a HUD module whose world records
// what it is handed: the pages' entries in their order ("Respawn" only in
// synchronous PvP), the texts each entry sends (the second of "Force win" a
// second later), the statistics switch and its return in the next battle,
// and the battle settings' cycles.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "client/app/core/CoreLoopData.h"
#include "client/app/loop/LoopWindows.h"
#include "client/battle/session/AsyncBattleNest.h"
#include "client/ui/battle/HUDModule.h"
#include "client/ui/battle/HudWindows.h"
#include "client/ui/framework/WindowList.h"
#include "devtools/battletests/BattleCheats.h"
#include "devtools/battletests/BattleTestPages.h"
#include "devtools/cheats/LobbyCheatsWindow.h"
#include "client/app/config/YALGameConfig.h"
#include "devtools/tests/DevelopersConfig.h"
#include "platform/loop/EngineLoop.h"
#include "platform/resources/BuiltInResources.h"
#include "testing/app/MetaRig.h"
#include "testing/ui/HudModuleFakes.h"
#include "testing/ui/UiRig.h"

namespace {

using Devtools::BattleTests::BattleCheats;
using Devtools::BattleTests::BattleSettingsCheats;
using Devtools::Cheats::CheatList;
using Devtools::Cheats::LobbyCheatsWindow;
using Shared::Battle::Common::BattleMode;

// Clicks entries of the battle cheat pages and checks what comes out: texts recorded by a fake
// world control, or changed settings. The fixture connects a HUD module to that control and opens
// the menu over the module, so a click ends up in ctl->cheats. Both tests run once in asynchronous
// PvE and once in synchronous PvP. Delayed texts arrive only when the application's loop is
// pumped. Many of the settings are shared by the whole process, so a test puts back what it
// changes.
std::vector<std::string> Names(const CheatList& list) {
  std::vector<std::string> names;
  for (const auto& e : *list) names.push_back(e.Name());
  return names;
}

// Finds an entry by the start of its name, because names such as FreezeBattle(False) end in a
// value that changes. The first match wins. Without a match the test fails but still gets the
// first entry to refer to, so the list must not be empty. The reference is valid only as long as
// the list lives.
const Devtools::Cheats::CheatElement& Entry(const CheatList& list, const std::string& prefix) {
  for (const auto& e : *list) {
    // Searching backwards from position 0 can match only at the very start of the name.
    if (e.Name().rfind(prefix, 0) == 0) return e;
  }
  ADD_FAILURE() << "no entry " << prefix;
  return list->front();
}

// A developers build's menu over a battle of `mode`.
class BattlePages : public ::testing::TestWithParam<BattleMode> {
 protected:
  void SetUp() override {
    DevtoolsTest::LoadDevelopersConfig(meta.App().Dir().Root());
    Testing::Ui::UiRig::Options o;
    o.windows = [](Client::UI::ArvWindowSettings& s) {
      Devtools::BattleTests::BattleTestPages::AddTo(s);
      Client::Battle::View::HudWindows::AddTo(s);
    };
    ui = std::make_unique<Testing::Ui::UiRig>(o);
    mission.Uid = "m1";
    players = std::make_unique<Shared::Battle::Common::PlayerDataSet>();
    // The module is given plain pointers to the mission's players, the camera and the units, so
    // these must exist before it and outlive it.
    hud = std::make_unique<Client::Battle::View::HUDModule>(Shared::Battle::Common::PlayerRole(0, 0), GetParam(), mission,
                                                            &camera, &units, players.get(),
                                                            Client::Battle::View::HUDModule::Services{});
    ctl = std::make_unique<HudTest::FakeWorldCtl>(world);
    hud->ConnectToBattle(ctl.get());
    window = LobbyCheatsWindow::ShowBattleCheats(hud.get());
    ASSERT_NE(window, nullptr);
    window->SetBodyVisible(true);
    ui->Frame();
  }
  void TearDown() override {
    // The window was opened over hud, so it is closed while hud still exists; only then do the
    // module and the rig go.
    ui->Manager().Close(Client::UI::WindowList::LobbyCheatsWindow, true);
    hud.reset();
    ui.reset();
    // The developers configuration is shared by the process. The root, the text read from it and
    // the loaded values are all dropped, so that later tests do not run as a developers build.
    Platform::Resources::BuiltInResources::SetRoot(std::nullopt);
    Client::YALGameConfig::ForgetBuiltInText();
    Client::YALGameConfig::LoadConfig({}, false);
  }
  // Seconds of the application's loop (its schedulers run in its frames).
  void Seconds(double s) { meta.Pump(static_cast<int32_t>(s / meta.App().Loop().FixedDeltaTime() + 0.5)); }

  // Members are destroyed in reverse order, so hud goes before ctl, world, units, camera and
  // players, which it or the control refers to.
  Testing::App::MetaRig meta;
  std::unique_ptr<Testing::Ui::UiRig> ui;
  Shared::Battle::Common::MissionInfo mission;
  std::unique_ptr<Shared::Battle::Common::PlayerDataSet> players;
  HudTest::FakeCamera camera;
  HudTest::FakeUnits units;
  HudTest::FakeWorldView world;
  std::unique_ptr<HudTest::FakeWorldCtl> ctl;
  std::unique_ptr<Client::Battle::View::HUDModule> hud;
  LobbyCheatsWindow* window = nullptr;
};

TEST_P(BattlePages, BattleCheatsSendTheirTexts) {
  const bool sync = GetParam() == BattleMode::SyncPVP;
  CheatList page = BattleCheats::GetElements(*window);
  std::vector<std::string> expected{"Free input",          "Force win", "Toggle Invulnerability", "Toggle Block Cooldown",
                                    "Restart",             "FreezeBattle(False)", "Show/Hide Stats"};
  if (sync) expected.push_back("Respawn");
  EXPECT_EQ(Names(page), expected);

  Entry(page, "Force win").OnClick();
  EXPECT_EQ(ctl->cheats, std::vector<std::string>{"/cmd quests"});
  Seconds(0.5);
  // Half a second in, only the first text is out. The next 0.6 s bring the total to 1.1 s, just
  // past the one-second delay.
  EXPECT_EQ(ctl->cheats.size(), 1u);
  Seconds(0.6);
  EXPECT_EQ(ctl->cheats, (std::vector<std::string>{"/cmd quests", "/cmd win"}));
  ctl->cheats.clear();
  Entry(page, "Toggle Invulnerability").OnClick();
  Entry(page, "Toggle Block Cooldown").OnClick();
  EXPECT_EQ(ctl->cheats, (std::vector<std::string>{"/cmd toggle_invulnerability", "/cmd toggle_block_cd"}));

  Entry(page, "FreezeBattle").OnClick();
  EXPECT_TRUE(meta.Data().FreezeBattle());
  // The page was built before the click, so this also shows that an entry works out its name each
  // time it is asked.
  EXPECT_EQ(Entry(page, "FreezeBattle").Name(), "FreezeBattle(True)");
  meta.Data().SetFreezeBattle(false);

  // The switch follows the panel: hidden, it subscribes; shown, it stops.
  ctl->cheats.clear();
  Entry(page, "Show/Hide Stats").OnClick();
  EXPECT_TRUE(BattleCheats::IsStatsShown());
  // The panel is shown by hand, since the click has only sent the subscription. The next click
  // then finds it shown and unsubscribes.
  window->ShowStatsPanel(0.75f);
  Entry(page, "Show/Hide Stats").OnClick();
  EXPECT_FALSE(BattleCheats::IsStatsShown());
  EXPECT_EQ(ctl->cheats, (std::vector<std::string>{"/cmd subscribe", "/cmd unsubscribe"}));

  // On when the next battle's menu shows: subscribed again a second later.
  window->HideStatsPanel();
  Entry(page, "Show/Hide Stats").OnClick();
  ui->Manager().Close(Client::UI::WindowList::LobbyCheatsWindow, true);
  ui->Frame();
  // Emptied before the new menu shows, so that whatever is recorded from here on comes from the
  // menu and not from the click above.
  ctl->cheats.clear();
  window = LobbyCheatsWindow::ShowBattleCheats(hud.get());
  ASSERT_NE(window, nullptr);
  Seconds(0.5);
  EXPECT_TRUE(ctl->cheats.empty());
  Seconds(0.6);
  EXPECT_EQ(ctl->cheats, std::vector<std::string>{"/cmd subscribe"});
  // The panel is off again for the next test.
  window->ShowStatsPanel(0.75f);
  // The switch is static and outlives this fixture. With the panel shown, it takes the branch that
  // turns the statistics off.
  BattleCheats::SwitchStats(*window);

  if (sync) {
    // The temporary list lives until the end of the full statement, so the entry is still valid
    // when it is clicked.
    Entry(BattleCheats::GetElements(*window), "Respawn").OnClick();
    EXPECT_EQ(ctl->respawns, 1);
  }
}

TEST_P(BattlePages, BattleSettingsCycle) {
  Client::CoreLoop::ScreenSettings& screen = Client::CoreLoop::ScreenSettings::Current();
  // A copy, while screen is a reference to the live settings; assigning it back at the end
  // restores every field at once.
  const Client::CoreLoop::ScreenSettings before = screen;
  const int32_t tick = Mixed::AsyncBattleNest::GetTickRate();
  CheatList page = BattleSettingsCheats::GetElements(*window);
  EXPECT_EQ(page->size(), 8u);
  EXPECT_EQ(page->at(0).Name(), "Time scale(1.000)");

  // LTICK: 50 and 100 in turn; any other value goes to 50.
  Mixed::AsyncBattleNest::SetTickRate(70);
  const int32_t ticks[] = {50, 100, 50};
  for (int32_t want : ticks) {
    Entry(page, "LTICK").OnClick();
    EXPECT_EQ(Mixed::AsyncBattleNest::GetTickRate(), want);
    EXPECT_EQ(Entry(page, "LTICK").Name(), "LTICK(" + std::to_string(want) + ")");
  }
  // VSync 0, 1, 2, 0, each with the frame rate 0; then the frame rate
  // 60 and 30 in turn, stored, vertical sync off.
  screen.VSyncCount = 0;
  for (int32_t want : {1, 2, 0}) {
    Entry(page, "VSync").OnClick();
    EXPECT_EQ(screen.VSyncCount, want);
    EXPECT_EQ(screen.TargetFrameRate, 0);
  }
  // Set to 1 first, so that the 0 expected after each click shows the frame rate entry turning
  // vertical sync off.
  screen.VSyncCount = 1;
  const struct {
    int32_t rate;
    bool fps60;
  } rates[] = {{60, true}, {30, false}, {60, true}};
  for (const auto& r : rates) {
    Entry(page, "Target FPS").OnClick();
    EXPECT_EQ(screen.TargetFrameRate, r.rate);
    EXPECT_EQ(Client::YALGameConfig::Data().fps60.Value(), r.fps60);
    EXPECT_EQ(screen.VSyncCount, 0);
  }
  // Time scales with their fixed steps.
  Platform::Loop::EngineLoop& loop = Platform::Loop::Loop();
  // Choosing a time scale also changes the fixed step, so the step found here is kept and set
  // again after the loop.
  const double step = loop.FixedDeltaTime();
  // 1.000 comes last and leaves the loop at normal speed. Steps do not follow the scale in
  // proportion: 0.25 and 0.1 share 0.005.
  const struct {
    const char* label;
    double scale;
    double fixed;
  } scales[] = {{"0.750", 0.75, 0.02}, {"0.100", 0.1, 0.005}, {"0.250", 0.25, 0.005}, {"1.000", 1.0, 0.025}};
  for (const auto& s : scales) {
    CheatList times = BattleSettingsCheats::GetTimeScales(*window);
    ASSERT_EQ(Names(times), (std::vector<std::string>{"1.000", "0.750", "0.500", "0.250", "0.100"}));
    Entry(times, s.label).OnClick();
    EXPECT_DOUBLE_EQ(loop.TimeScale(), s.scale);
    EXPECT_DOUBLE_EQ(loop.FixedDeltaTime(), s.fixed);
    EXPECT_EQ(Entry(page, "Time scale").Name(), std::string("Time scale(") + s.label + ")");
  }
  loop.SetFixedDeltaTime(step);
  const bool colliders = Client::CoreLoop::CoreLoopData::ShowColliders();
  // The parenthesis belongs to the prefix, so that an entry whose name merely begins with
  // ShowColliders is not taken.
  Entry(page, "ShowColliders(").OnClick();
  EXPECT_NE(Client::CoreLoop::CoreLoopData::ShowColliders(), colliders);
  Client::CoreLoop::CoreLoopData::SetShowColliders(colliders);
  Mixed::AsyncBattleNest::SetTickRate(tick);
  screen = before;
}

INSTANTIATE_TEST_SUITE_P(Modes, BattlePages, ::testing::Values(BattleMode::AsyncPVE, BattleMode::SyncPVP),
                         [](const ::testing::TestParamInfo<BattleMode>& p) {
                           // The names become part of the test names, where gtest accepts only
                           // letters, digits and underscores.
                           return std::string(p.param == BattleMode::SyncPVP ? "SyncPvp" : "AsyncPve");
                         });

}  // namespace
