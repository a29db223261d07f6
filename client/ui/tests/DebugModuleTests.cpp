/*
 * Exercises the battle's debug views: scene gizmos for the units, and text messages for a stats
 * panel. The gizmo tests feed units to the module, let its viewer draw into a gizmo list and
 * compare shapes and colours. The text tests follow one route in two halves: a blueprint executor
 * turns messages into calls on a debug module, and the real module passes such calls on to an open
 * window. Recording classes note each call as a string, so both contents and order can be
 * compared.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/battle/DebugModule.h"
#include "client/ui/framework/WindowList.h"
#include "testing/battle/AimWorld.h"
#include "testing/ui/UiRig.h"

namespace {

using namespace Client::Battle::View;
using Platform::Engine::Vector3;
using Platform::Scene::SceneNode;
using Shared::Battle::Common::PlayerRole;
using Shared::Battle::Common::UnitClassType;
using Testing::Aiming::AimUnit;

// The debug objects: "Debug" below the scene, "UnitsGizmos" below it, both
// found when the scene has them (a gizmo object elsewhere moves under
// "Debug" keeping its local place).
TEST(DebugModule, FindsOrMakesItsSceneObjects) {
  // The nodes belong to the scene, not to the module: they outlive the first module, and the
  // second one finds them again.
  SceneNode scene("Scene");
  {
    DebugModule debug(scene);
    EXPECT_EQ(debug.DebugRoot().Path(), "Scene/Debug");
    EXPECT_EQ(debug.GizmosObject().Path(), "Scene/Debug/UnitsGizmos");
  }
  {
    DebugModule again(scene);
    EXPECT_EQ(scene.children().size(), 1u) << "the objects are found, not made twice";
    EXPECT_EQ(again.DebugRoot().children().size(), 1u);
  }
  SceneNode other("Scene");
  SceneNode& level = other.AddChild("Level");
  SceneNode& gizmos = level.AddChild("UnitsGizmos");
  gizmos.localPosition = Vector3(3, 4, 0);
  DebugModule moved(other);
  // Compares addresses: the same node was moved, not replaced by a copy.
  EXPECT_EQ(&moved.GizmosObject(), &gizmos);
  EXPECT_EQ(gizmos.Path(), "Scene/Debug/UnitsGizmos");
  EXPECT_EQ(gizmos.localPosition, Vector3(3, 4, 0));
}

// The drawer's gizmos: per living unit a sphere of its body and an arrow of
// three lines along its direction, in the colour of its side.
TEST(DebugModule, TheUnitsAreDrawnInTheirSidesColours) {
  SceneNode scene("Scene");
  DebugModule debug(scene);
  AimUnit hero(1, PlayerRole(0, 0), UnitClassType::Hero, Geom2d::Vector(1, 2), 0.75f);
  // No radius is given, so the unit's default applies, which the table below expects to be 0.5.
  AimUnit mate(2, PlayerRole(0, 1), UnitClassType::Hero, Geom2d::Vector(3, 2));
  AimUnit foe(3, PlayerRole(1, 0), UnitClassType::Minion, Geom2d::Vector(-4, 0), 1.5f);
  AimUnit dead(4, PlayerRole(1, 0), UnitClassType::Minion, Geom2d::Vector(9, 9));
  dead.Alive = false;
  // The dead unit is added and counted like the others and is left out only when drawing: four
  // units held, but three spheres and three times three lines.
  for (AimUnit* u : {&hero, &mate, &foe, &dead, &hero}) debug.AddUnit(*u);
  EXPECT_EQ(debug.WorldViewer().Count(), 4u) << "a unit held once";
  // Has to come before drawing, since it is what gives the hero the player's colour and not the
  // ally's. The mate shares the hero's first role number 0, the foe has 1.
  debug.ChangePlayerUnit(&hero);
  Platform::Scene::SceneGizmos gizmos;
  debug.WorldViewer().OnDrawGizmos(gizmos);
  const struct {
    Vector3 centre;
    float radius;
    Platform::Render::Color color;
  } expected[] = {
      {Vector3(1, 2, 0), 0.75f, DebugWorldViewer::PLAYER},
      {Vector3(3, 2, 0), 0.5f, DebugWorldViewer::ALLY},
      {Vector3(-4, 0, 0), 1.5f, DebugWorldViewer::ENEMY},
  };
  ASSERT_EQ(gizmos.Spheres().size(), 3u);
  ASSERT_EQ(gizmos.Lines().size(), 9u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(gizmos.Spheres()[i].center, expected[i].centre) << i;
    EXPECT_EQ(gizmos.Spheres()[i].radius, expected[i].radius) << i;
    EXPECT_EQ(gizmos.Spheres()[i].color, expected[i].color) << i;
    // The shaft starts at the unit and runs two radii along its direction
    // (the default facing is +x).
    const auto& shaft = gizmos.Lines()[i * 3];
    EXPECT_EQ(shaft.from, expected[i].centre) << i;
    // For the hero this is 2 * 0.75 = 1.5, for the foe 2 * 1.5 = 3.
    EXPECT_NEAR(shaft.to.x - shaft.from.x, 2.0f * expected[i].radius, 1e-5f) << i;
    EXPECT_NEAR(shaft.to.y, shaft.from.y, 1e-5f) << i;
    EXPECT_EQ(gizmos.Lines()[i * 3 + 1].color, expected[i].color) << i;
  }
  // Leaving: the player's unit goes with it; the battle's end forgets all.
  debug.RemoveUnit(hero.Id());
  EXPECT_EQ(debug.WorldViewer().PlayerUnit, nullptr);
  EXPECT_EQ(debug.WorldViewer().Count(), 3u);
  debug.DisconnectFromBattle();
  EXPECT_EQ(debug.WorldViewer().Count(), 0u);
}

// The cheat window's stats panel as a test window (id 14).
class StatsWindow final : public Client::UI::ArvBaseWindow, public IDebugStatsWindow {
 public:
  StatsWindow() : ArvBaseWindow("Stats") {}
  void ShowStatsPanel(float a) override { calls.push_back("show " + std::to_string(a)); }
  void HideStatsPanel() override { calls.push_back("hide"); }
  void SetStat(const std::string& path, const std::string& text) override { calls.push_back(path + "=" + text); }
  std::vector<std::string> calls;
};

// Notes each call as one string in order. The position and the last number of InstantiatePrefab
// are dropped, so the tests say nothing about them.
class RecordingXDebug final : public Client::Battle::IXDebugBlueprintModule {
 public:
  void InstantiatePrefab(const std::string& id, const std::string& path, Geom3d::Vector3, float) override {
    calls.push_back("make " + id + " " + path);
  }
  void DestroyInstance(const std::string& id) override { calls.push_back("destroy " + id); }
  void SetText(const std::string& id, const std::string& path, const std::string& text) override {
    calls.push_back("text " + id + " " + path + " " + text);
  }
  std::vector<std::string> calls;
};

// Offers only the debug module. A message that reaches for another module aborts the test run
// instead of passing unnoticed.
class XViewer final : public Client::Battle::IBlueprintViewer {
 public:
  explicit XViewer(RecordingXDebug& x) : mX(x) {}
  Client::Battle::IUnitsBlueprintModule& Units() override { std::abort(); }
  Client::Battle::IHudBlueprintModule& HUD() override { std::abort(); }
  Client::Battle::IXDebugBlueprintModule& XDebug() override { return mX; }
  Client::Battle::ICameraBlueprintModule& Camera() override { std::abort(); }

 private:
  RecordingXDebug& mX;
};

// The stats texts reach the open cheat window's panel; with none open,
// nothing happens.
TEST(XDebugModule, TextsGoToTheOpenCheatWindowsPanel) {
  Testing::Ui::UiRig::Options o;
  // Puts the stats window under the cheat window's id, so the module meets it when it looks for
  // that window.
  o.windows = [](Client::UI::ArvWindowSettings& s) {
    Client::UI::ArvWindowSettings::Entry e;
    e.id = Client::UI::WindowList::LobbyCheatsWindow;
    e.name = "Stats";
    e.windowTemplate = [] { return std::make_unique<StatsWindow>(); };
    s.data.push_back(std::move(e));
  };
  Testing::Ui::UiRig rig(o);
  XDebugModule x;
  // The full round of calls with no window open. None of it may be kept and replayed once the
  // window opens.
  x.InstantiatePrefab("a", "p", Geom3d::Vector3(), 1.0f);
  x.SetText("a", "fps", "60");
  x.DestroyInstance("a");
  auto* w = rig.Manager().Open<StatsWindow>(Client::UI::WindowList::LobbyCheatsWindow);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->calls.empty()) << "kept from before it opened: none";
  x.InstantiatePrefab("a", "p", Geom3d::Vector3(), 1.0f);
  x.SetText("a", "fps", "60");
  x.DestroyInstance("a");
  // The panel hears only the alpha, the text and the hiding. The instance id "a" and the prefab
  // path "p" do not reach it.
  EXPECT_EQ(w->calls, (std::vector<std::string>{"show " + std::to_string(XDebugModule::STATS_ALPHA), "fps=60", "hide"}));
}

// A GUI blueprint's messages in their order; other messages and empty
// entries are skipped.
TEST(GUIDebug, RunsTheMessagesInOrder) {
  std::vector<std::shared_ptr<Serializer::IDataStruct>> data;
  data.push_back(std::make_shared<XDebug::InstantiateTemplateMessage>("g1", "Stats", Geom3d::Vector3(), 2.0f));
  // An empty entry in the middle must not end the run: the text and the destroy call after it are
  // still expected.
  data.push_back(nullptr);
  data.push_back(std::make_shared<XDebug::SetTextMessage>("g1", "hp", "12"));
  data.push_back(std::make_shared<XDebug::DestroyInstance>("g1"));
  Shared::Battle::Common::GUIDebugDataHandler handler(data);
  RecordingXDebug x;
  XViewer viewer(x);
  auto executor = GUIDebug::Factory()(&handler);
  ASSERT_NE(executor, nullptr);
  executor->Execute(viewer);
  EXPECT_EQ(x.calls, (std::vector<std::string>{"make g1 Stats", "text g1 hp 12", "destroy g1"}));
  // The factory gives no executor without data, while an executor built directly on null runs and
  // does nothing, so the count stays at three.
  EXPECT_EQ(GUIDebug::Factory()(nullptr), nullptr);
  GUIDebug none(nullptr);
  none.Execute(viewer);
  EXPECT_EQ(x.calls.size(), 3u);
}

}  // namespace
