/*
 * Checks a battle viewer through the calls it makes and the state it exposes. A fixture builds the
 * viewer on a test rig and a fake world, and passes it factories for a recording HUD and a
 * recording dispatches module. Both recorders append lines to one journal in the fixture, so a
 * test can compare exact calls and their order across the two. Tests usually clear the journal
 * after the set-up, drive the viewer directly, then compare the journal or look at its units,
 * camera and debug modules. Anything that needs units first connects the fixture's world control.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "client/app/hooks/Texts.h"
#include "client/ui/battle/LevelDataStorage.h"
#include "client/ui/battle/Viewer.h"
#include "client/ui/framework/AnimationMachine.h"
#include "testing/LogCapture.h"
#include "testing/view/ViewRig.h"
#include "testing/view/ViewWorld.h"

using namespace Client::Battle::View;
namespace Common = Shared::Battle::Common;
namespace CB = Client::Battle;
using Geom2d::Vector;
using Testing::View::ViewUnit;

namespace {

constexpr const char* GNASHER = "Assets/_DATA/Prefabs/Units/Gnasher.prefab";

// Records the viewer's calls on the HUD module.
class RecordingHud final : public IViewerHudModule {
 public:
  // Refers to the fixture's journal, which must outlive this object; the dispatches recorder
  // writes to the same vector, so lines from both interleave in call order.
  std::vector<std::string>& calls;
  explicit RecordingHud(std::vector<std::string>& journal) : calls(journal) {}

  // Hands out the member event by reference, so whatever the viewer subscribes here is what
  // Surrender() later fires.
  PlayerEvent& OnPlayerSurrender() override { return mSurrender; }
  PlayerEvent& OnPlayerSyncCoopLose() override { return mCoopLose; }
  void SetLevelData(const LevelDataStorage* level) override { calls.push_back(level ? "SetLevelData" : "SetLevelData none"); }
  void ConnectToBattle(CB::Untrusted::IUntrustedWorldCtl&) override { calls.push_back("ConnectToBattle"); }
  void UpdateControlledUnitSet(std::span<const Common::EntityId> set) override {
    calls.push_back("UpdateControlledUnitSet " + std::to_string(set.size()));
  }
  // A null unit is a valid call and gets its own line, which lets a test tell "no player unit"
  // from no call at all.
  void ChangePlayerUnit(Shared::Battle::IUnit* unit) override {
    calls.push_back(unit != nullptr ? "ChangePlayerUnit " + unit->Id().ToString() : "ChangePlayerUnit none");
  }
  void RefreshAbilitySlots(Shared::Battle::IUnit&, Common::IAbilitySetComponent&) override { calls.push_back("RefreshAbilitySlots"); }
  void RefreshClassType(Shared::Battle::IUnit&, Common::IUnitClassTypeComponent&) override { calls.push_back("RefreshClassType"); }
  void UpdateUserInputHandler(CB::IUserInputHandler*) override { calls.push_back("UpdateUserInputHandler"); }
  void SetUnitDied(Shared::Battle::IUnit& unit) override { calls.push_back("SetUnitDied " + unit.Id().ToString()); }
  void SetAttackSlot(Common::AbilitySlotId) override { calls.push_back("SetAttackSlot"); }
  void ShowLowHealth(int32_t health, int32_t maxHealth) override {
    calls.push_back("ShowLowHealth " + std::to_string(health) + "/" + std::to_string(maxHealth));
  }
  void StopLowHealth() override { calls.push_back("StopLowHealth"); }
  void ShowInfoMessage(const std::string& text) override { calls.push_back("ShowInfoMessage " + text); }
  void OnBattleEnter() override { calls.push_back("OnBattleEnter"); }
  // Records the result as its number and keeps the continuation without running it, so finishing a
  // battle in a test goes no further by itself.
  void FinishBattle(Common::PlayerResultType result, std::function<void()> onContinue) override {
    calls.push_back("FinishBattle " + std::to_string(int32_t(result)));
    continueAction = std::move(onContinue);
  }
  void DisconnectFromBattle() override { calls.push_back("DisconnectFromBattle"); }
  void Destroy() override { calls.push_back("Destroy"); }
  void ManageWindow(const Shared::Battle::Trusted::ManageWindowEvent&) override { calls.push_back("ManageWindow"); }
  void SetPVEUserInputHandler(Mixed::IPVEUserInputHandler*) override { calls.push_back("SetPVEUserInputHandler"); }
  void ShowDialog(const Shared::Battle::Trusted::PVEDialog&) override { calls.push_back("ShowDialog"); }
  void UpdateQuestInfo(const Shared::Battle::Trusted::QuestInfo&) override { calls.push_back("UpdateQuestInfo"); }
  void ChangeElementVisibility(int32_t element, bool value) override {
    calls.push_back("ChangeElementVisibility " + std::to_string(element) + (value ? " on" : " off"));
  }
  void HighlightElement(int32_t element, const std::string& id) override {
    calls.push_back("HighlightElement " + std::to_string(element) + " " + id);
  }
  void HighlightOffElement(int32_t element, const std::string& id) override {
    calls.push_back("HighlightOffElement " + std::to_string(element) + " " + id);
  }
  void TooltipShow(const std::string& id, const std::string& text) override { calls.push_back("TooltipShow " + id + " " + text); }
  void TooltipHide(const std::string& id) override { calls.push_back("TooltipHide " + id); }
  // Fixed non-zero answers, 42 here and 3 below, so a value passed on by the viewer can't be
  // mistaken for the 0 it reports when it has no HUD.
  int32_t damagePercent() const override { return 42; }
  int32_t characterSwapCount() const override { return 3; }
  CB::IDashboardForStatistics* DebugDashboard() override { return nullptr; }
  // These three leave no line, so a test that expects an exact journal won't notice them.
  void OnChangeHp(const Common::HPChange&) override {}
  void ProcessTryCastResult(const Common::TryCastResult&) override {}
  void EndBattleMessage() override {}

  // Plays the player's part: fires the event that OnPlayerSurrender() gave to the viewer.
  void Surrender() { mSurrender.Invoke(); }
  std::function<void()> continueAction;

 private:
  PlayerEvent mSurrender, mCoopLose;
};

// Stands in for the dispatches module and shares the HUD's journal. Progress refreshes are left
// out of it; adding, removing, origin changes and disconnecting are written.
class RecordingDispatches final : public IViewerDispatchesModule {
 public:
  std::vector<std::string>& calls;
  explicit RecordingDispatches(std::vector<std::string>& journal) : calls(journal) {}
  void AddDispatch(CB::Untrusted::IUntrustedDispatch&, const Shared::Battle::IWorldView*, const AnchorUnitTransformLike&,
                   const AnchorUnitTransformLike&) override {
    calls.push_back("AddDispatch");
  }
  void RemoveDispatch(Common::EntityId id, bool immediate) override {
    // The suffix keeps the flag visible: id 12 with immediate false gives "RemoveDispatch 12
    // later".
    calls.push_back("RemoveDispatch " + id.ToString() + (immediate ? " now" : " later"));
  }
  void RefreshDispatchProgress(Shared::Battle::IDispatch&, Common::IDispatchProgressComponent&) override {}
  void RefreshDispatchOrigin(Shared::Battle::IDispatch&, const AnchorUnitTransformLike&, const AnchorUnitTransformLike&) override {
    calls.push_back("RefreshDispatchOrigin");
  }
  // Carries a prefix because the HUD recorder writes a plain "DisconnectFromBattle" into the same
  // journal.
  void DisconnectFromBattle() override { calls.push_back("Dispatches DisconnectFromBattle"); }
};

// Gives the viewer a world to read and drops the player commands sent through it. It keeps a
// reference, so the world must outlive it.
class WorldCtl final : public CB::Untrusted::IUntrustedWorldCtl {
 public:
  explicit WorldCtl(const Shared::Battle::IWorldView& world) : mWorld(world) {}
  const Shared::Battle::IWorldView& WorldView() const override { return mWorld; }
  void SelectActiveHero(int32_t) override {}
  void TryUpgradeActiveAbility(Common::AbilitySlotId) override {}
  void PushCheat(const std::string&) override {}
  void PushPing(Common::PingNotification, Geom2d::Vector) override {}
  void PushChatMessage(Common::ChatMessageGroup, int16_t) override {}
  void PushSurrender(Common::SurrenderMessageGroup) override {}
  void Respawn() override {}

 private:
  const Shared::Battle::IWorldView& mWorld;
};

// A component with zero health and a fixed coefficient of 1. Units refreshed with it still appear
// while their own Alive flag is set, so the tests steer life and death by that flag and not by
// these numbers.
class NoHealth final : public Common::IUnitHealthComponent {
 public:
  int32_t MaxHealth() const override { return 0; }
  int32_t Health() const override { return 0; }
  int32_t Shield() const override { return 0; }
  float HealthCoeff() const override { return 1.0f; }
};

// Owns everything the viewer points into. The order of the members matters: the world comes before
// the control bound to it, and the journal before the viewer whose modules write to it.
struct ViewerFixture {
  Testing::View::ViewRig rig;
  Testing::View::ViewWorld world;
  WorldCtl ctl{world};
  Common::PlayerDataSet players;
  Common::MissionInfo mission;
  Common::MapData map;
  std::vector<std::string> calls;
  // Not owned: the factory sets it and hands the object over to the viewer. It stays null when the
  // fixture is built without modules.
  RecordingHud* hud = nullptr;
  std::unique_ptr<Viewer> viewer;
  NoHealth health;

  // `stageEnvironment`: the surroundings the stage gives a view (its own
  // texts through the installed lookup), not the test's marked keys.
  explicit ViewerFixture(bool withModules = true, const LevelDataStorage* level = nullptr,
                         bool stageEnvironment = false) {
    std::vector<std::unique_ptr<Common::UnitDescriptionData>> list;
    // Description 4 is the one units in these tests are added with, so their views can find this
    // prefab.
    list.push_back(Testing::View::ViewDescription(4, "Gnasher", {{0, GNASHER}}));
    world.SetDescriptions(std::move(list));
    // The same role the viewer gets below, so a unit added with role (1, 0) is the player's own
    // and one with (2, 0) belongs to another player.
    world.Role = Common::PlayerRole(1, 0);
    // The stage's environment is only a base: scene, pool and rig loader are set below in both
    // cases, while its text lookup is kept.
    ViewerEnvironment env = stageEnvironment ? rig.Environment() : ViewerEnvironment{};
    env.scene = &rig.scene;
    env.pool = &rig.pool;
    env.rigs = rig.assets.RigLoader();
    // Marks keys instead of translating them: "window/player_left" becomes "<window/player_left>",
    // which shows both the key asked for and that the lookup was used.
    if (!stageEnvironment) env.localize = [](std::string_view key) { return "<" + std::string(key) + ">"; };
    env.levelData = level;
    if (withModules) {
      // Captures the fixture's address, so the fixture must stay where it was built.
      env.modules.CreateHud = [this](const HudModuleArgs& args) {
        // The suffix appears only if the units and camera modules both exist already, which pins
        // down that they are made before the HUD.
        calls.push_back(std::string("CreateHud") + (args.units != nullptr && args.camera != nullptr ? " with modules" : ""));
        auto made = std::make_unique<RecordingHud>(calls);
        // The raw pointer has to be taken before the return gives up ownership.
        hud = made.get();
        return made;
      };
      env.modules.CreateDispatches = [this](UnitsModule&) { return std::make_unique<RecordingDispatches>(calls); };
    }
    viewer = std::make_unique<Viewer>(Common::PlayerRole(1, 0), players, Common::BattleMode::AsyncPVE, mission, map,
                                      std::move(env));
  }
  // Ends the viewer first. Members die in reverse order, so the health component, declared after
  // the viewer, would otherwise go before it.
  ~ViewerFixture() { viewer.reset(); }
};

}  // namespace

TEST(ViewerTests, TheViewerMakesItsModulesAndGivesTheHudItsLevelData) {
  ViewerFixture f;
  // The default fixture has no level data, hence "none"; the viewer still makes the call.
  const std::vector<std::string> expected = {"CreateHud with modules", "SetLevelData none"};
  EXPECT_EQ(f.calls, expected);
  ASSERT_NE(f.viewer->CameraModule(), nullptr);
  EXPECT_TRUE(f.viewer->CameraModule()->HasRig());
  EXPECT_NE(f.viewer->UnitsView(), nullptr);
  EXPECT_NE(f.viewer->Dispatches(), nullptr);
  EXPECT_EQ(f.viewer->HeroSwitchCount(), 3);
  EXPECT_EQ(f.viewer->OwnHeroOutputDamagePercent(), 42);
  // No debug interface: no dashboard.
  EXPECT_EQ(f.viewer->GetDashboard(), nullptr);
}

TEST(ViewerTests, TheWorldTickStartCountsWholeSecondsWhileAWorldIsConnected) {
  ViewerFixture f;
  EXPECT_EQ(f.viewer->GetWorldTickStart(), -1);
  f.viewer->ConnectToBattle(f.ctl);
  EXPECT_EQ(f.viewer->GetWorldTickStart(), 0);
  // The game time of the view's last frame.
  f.world.Game = Shared::Time::FromMiliseconds(1999);
  // Still 0: moving the world's clock changes nothing until the viewer's next Update.
  EXPECT_EQ(f.viewer->GetWorldTickStart(), 0);
  f.viewer->Update(0.05f);
  // 1999 ms is cut down to 1 whole second, not rounded to 2; the next step, 2000 ms, gives 2.
  EXPECT_EQ(f.viewer->GetWorldTickStart(), 1);
  f.world.Game = Shared::Time::FromMiliseconds(2000);
  f.viewer->Update(0.05f);
  EXPECT_EQ(f.viewer->BattleGameTimeSeconds(), 2);
  f.viewer->DisconnectFromBattle();
  EXPECT_EQ(f.viewer->GetWorldTickStart(), -1);
}

TEST(ViewerTests, UnitsAppearAtTheirFirstAliveHealthRefreshAndTheHudHearsOfDeaths) {
  ViewerFixture f;
  f.viewer->ConnectToBattle(f.ctl);
  ViewUnit& u = f.world.Add(7, Common::PlayerRole(2, 0), 4);
  // Drops the lines from construction and connecting, so the journal below holds just what the two
  // refreshes caused.
  f.calls.clear();
  // AddUnit alone makes no scene object.
  f.viewer->RefreshHealth(u, f.health);
  ASSERT_NE(f.viewer->UnitsView()->Find(u.Id()), nullptr);
  u.Alive = false;
  f.viewer->RefreshHealth(u, f.health);
  EXPECT_EQ(f.viewer->UnitsView()->Find(u.Id()), nullptr);
  // One line for two refreshes: the unit's appearance isn't reported to the HUD, its death is.
  const std::vector<std::string> expected = {"SetUnitDied 7"};
  EXPECT_EQ(f.calls, expected);
}

TEST(ViewerTests, TheControlledUnitGetsTheCameraOnceItsBehaviourExists) {
  ViewerFixture f;
  f.viewer->ConnectToBattle(f.ctl);
  ViewUnit& hero = f.world.Add(5, Common::PlayerRole(1, 0), 4);
  hero.Where = Vector(2.0f, 1.0f);
  // Below the maximum of 100, so taking control of the hero must also bring the low health
  // warning.
  hero.Hp = 80;
  f.calls.clear();
  // An id that names no unit: no player unit, no health refresh.
  f.viewer->ChangeControlledUnit(Common::EntityId(99));
  EXPECT_EQ(f.viewer->PlayerUnit(), nullptr);
  f.viewer->ChangeControlledUnit(hero.Id());
  EXPECT_EQ(f.viewer->PlayerUnit(), &hero);
  // The first line comes from id 99 and has no health line after it; the other two come from the
  // hero, unit first and then its health.
  const std::vector<std::string> expected = {"ChangePlayerUnit none", "ChangePlayerUnit 5", "ShowLowHealth 80/100"};
  EXPECT_EQ(f.calls, expected);
  UnitBehaviour* b = f.viewer->UnitsView()->Find(hero.Id());
  ASSERT_NE(b, nullptr);
  // The camera holds the address of the behaviour's own node, so it must let go when the view is
  // removed; the checks after the disconnect cover both.
  EXPECT_EQ(f.viewer->CameraModule()->PlayerTransform(), &b->node());
  f.viewer->DisconnectFromBattle();
  EXPECT_EQ(f.viewer->CameraModule()->PlayerTransform(), nullptr);
  EXPECT_EQ(f.viewer->UnitsView()->Find(hero.Id()), nullptr);
  EXPECT_TRUE(f.viewer->UnitsView()->Placed().empty());
}

TEST(ViewerTests, PveRequestsReachTheHudAndTheNothingRowsChangeNothing) {
  ViewerFixture f;
  f.calls.clear();
  f.viewer->ChangeHudElementVisibility(5, true);
  f.viewer->HighlightHudElement(6, "a");
  f.viewer->HighlightOffHudElement(6, "a");
  f.viewer->TooltipShow("t", "text");
  f.viewer->TooltipHide("t");
  // This call and the two after it must add no line to the journal.
  f.viewer->CloseDialog();
  f.viewer->CloseBattleHelpWindow();
  f.viewer->OnTimeScaleChanged(0.5f);
  f.viewer->PlayerDisconnected(Common::PlayerRole(2, 0));
  f.viewer->RemoveDispatch(Common::EntityId(12));
  f.viewer->FinishBattle(Common::PlayerResultType::Win);
  // The dispatch line sits between two HUD lines, in call order, thanks to the shared journal. No
  // world was connected, so these requests don't depend on one.
  const std::vector<std::string> expected = {
      "ChangeElementVisibility 5 on", "HighlightElement 6 a", "HighlightOffElement 6 a", "TooltipShow t text",
      "TooltipHide t", "ShowInfoMessage <window/player_left>", "RemoveDispatch 12 later",
      "FinishBattle " + std::to_string(int32_t(Common::PlayerResultType::Win))};
  EXPECT_EQ(f.calls, expected);
}

TEST(ViewerTests, APlayerWhoLeftIsToldInThePlayersLanguageOnTheStagesView) {
  // The lookup the localization layer installs at start-up.
  Client::Hooks::SetLocalizer([](std::string_view key) {
    // Any other key yields "?", so asking for the wrong text fails the comparison.
    return key == "window/player_left" ? std::string("The other player left.") : std::string("?");
  });
  // The lookup is global and would leak into later tests. Being declared before the fixture, this
  // guard runs after the viewer is gone, and also when a check leaves the test early.
  struct Restore {
    ~Restore() { Client::Hooks::SetLocalizer({}); }
  } restore;
  ViewerFixture f(true, nullptr, true);
  f.calls.clear();
  f.viewer->PlayerDisconnected(Common::PlayerRole(2, 0));
  EXPECT_EQ(f.calls, (std::vector<std::string>{"ShowInfoMessage The other player left."}));
}

TEST(ViewerTests, TheHudsSurrenderReachesTheViewersSubscribersUntilDestroy) {
  ViewerFixture f;
  int32_t surrendered = 0;
  f.viewer->OnPlayerSurrender.Add([&] { ++surrendered; });
  f.hud->Surrender();
  EXPECT_EQ(surrendered, 1);
  f.calls.clear();
  f.viewer->Destroy();
  const std::vector<std::string> expected = {"Destroy"};
  EXPECT_EQ(f.calls, expected);
  EXPECT_EQ(f.viewer->Hud(), nullptr);
  // Destroy empties the object pool too, not just the modules.
  EXPECT_EQ(f.rig.pool.PoolCount(), 0);
}

TEST(ViewerTests, AViewerWithoutModulesStillShowsUnits) {
  // Without factories there is no HUD or dispatches module, so the dialog and dispatch requests
  // below must pass without effect and the swap count falls back to 0.
  ViewerFixture f(false);
  f.viewer->ConnectToBattle(f.ctl);
  ViewUnit& u = f.world.Add(3, Common::PlayerRole(2, 0), 4);
  f.viewer->RefreshHealth(u, f.health);
  EXPECT_NE(f.viewer->UnitsView()->Find(u.Id()), nullptr);
  f.viewer->ShowDialog(Shared::Battle::Trusted::PVEDialog());
  f.viewer->RemoveDispatch(Common::EntityId(1));
  EXPECT_EQ(f.viewer->HeroSwitchCount(), 0);
}

// The debug module hangs its objects in the view's scene and follows the
// controlled unit until the battle is left.
TEST(ViewerTests, TheDebugModuleFollowsTheControlledUnit) {
  ViewerFixture f;
  ASSERT_NE(f.viewer->Debug(), nullptr);
  EXPECT_EQ(f.viewer->Debug()->GizmosObject().Path(), "Scene/Debug/UnitsGizmos");
  f.viewer->ConnectToBattle(f.ctl);
  ViewUnit& hero = f.world.Add(5, Common::PlayerRole(1, 0), 4);
  f.viewer->ChangeControlledUnit(hero.Id());
  // Compared by address: the debug module points at the world's unit itself, so leaving the battle
  // has to reset it to null.
  EXPECT_EQ(f.viewer->Debug()->WorldViewer().PlayerUnit, &hero);
  f.viewer->DisconnectFromBattle();
  EXPECT_EQ(f.viewer->Debug()->WorldViewer().PlayerUnit, nullptr);
}

// The battle script's scene movies play the level's machines: the movie id
// is the machine's place in the level data, the state its tag (the default
// below 2), and a movie made inactive stops; without level data, or for a
// place the level has no machine at, nothing plays.
TEST(ViewerTests, SceneMoviesPlayTheLevelsAnimationMachines) {
  // The level and machine are declared before the fixture because the viewer is given pointers to
  // them and must be gone first.
  LevelDataStorage level;
  Client::UI::AnimationMachine machine;
  for (int32_t tag : {1, 3}) {
    Client::UI::AnimationMachine::State state;
    state.stateTag = tag;
    state.duration = 10.0f;
    machine.states.push_back(state);
  }
  // Place 0 is deliberately empty and place 1 holds the machine, so both an empty place and one
  // past the end, such as 5, can be tried.
  level.animationMachines = {nullptr, &machine};
  // Gives the tag of the running state, or 0 when the machine is off or has no state; the tags in
  // use are 1 and 3, so 0 is unambiguous.
  const auto playing = [&machine] {
    return machine.enabled() && machine.CurrentState() != nullptr ? machine.CurrentState()->stateTag : 0;
  };
  ViewerFixture f(true, &level);
  f.viewer->SetSceneMovie(1, 3, true);
  EXPECT_EQ(playing(), 3);
  // Tag 0 is below 2, so the machine goes to its default state, whose tag is 1.
  f.viewer->SetSceneMovie(1, 0, true);
  EXPECT_EQ(playing(), 1);
  f.viewer->SetSceneMovie(1, 3, false);
  EXPECT_EQ(playing(), 0);
  f.viewer->SetSceneMovie(0, 3, true);
  f.viewer->SetSceneMovie(5, 3, true);
  EXPECT_EQ(playing(), 0);
  // A second viewer without level data: the same call that started the machine at first must now
  // leave it stopped.
  ViewerFixture without;
  without.viewer->SetSceneMovie(1, 3, true);
  EXPECT_EQ(playing(), 0);
}
