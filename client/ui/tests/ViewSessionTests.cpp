#include <gtest/gtest.h>

#include <map>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "battle/common/descriptions/UnitDescriptionData.h"
#include "client/battle/world/InterpolatedPosition.h"
#include "client/ui/battle/AfterBattleWindows.h"
#include "client/ui/battle/BattleHud.h"
#include "client/ui/battle/BattleWindowCatalogue.h"
#include "client/ui/battle/HudWindows.h"
#include "client/ui/battle/Viewer.h"
#include "client/ui/battle/ViewerHud.h"
#include "client/ui/framework/WindowList.h"
#include "testing/ui/UiRig.h"
#include "testing/view/ViewSession.h"

using namespace Client::Battle::View;
namespace Untrusted = Client::Battle::Untrusted;

// The sample mission played with the real view: after every frame each
// shown unit's node stands at its client unit's nice position, facing its
// direction; units that die play out and go back to their pools.
TEST(ViewSessionTests, TheSampleMissionsUnitsFollowTheClientWorldAndDieBackIntoThePool) {
  Testing::View::ViewSession session;
  ASSERT_TRUE(session.Loaded());
  constexpr float FRAME = 0.05f;
  constexpr int32_t MAX_FRAMES = 60 * 20;
  int64_t checked = 0;
  size_t mostShown = 0;
  std::set<UnitBehaviour*> died;
  for (int32_t frame = 0; frame < MAX_FRAMES && !session.Exited(); ++frame) {
    session.Step(FRAME);
    Viewer* view = session.View();
    if (view == nullptr || view->UnitsView() == nullptr || view->World() == nullptr) continue;
    UnitsModule& units = *view->UnitsView();
    mostShown = std::max(mostShown, units.managedUnits().size());
    for (const auto& [id, entry] : units.Entries()) {
      Shared::Battle::IUnit* unit = view->World()->FindUnit(id);
      ASSERT_NE(unit, nullptr) << id.ToString();
      EXPECT_TRUE(unit->IsAlive()) << id.ToString();
      auto* client = dynamic_cast<Untrusted::IUntrustedEntity*>(unit);
      ASSERT_NE(client, nullptr);
      const Untrusted::IInterpolatedPosition* source = client->Interpolation();
      if (source == nullptr) continue;
      Geom2d::Vector p;
      Geom2d::Rotation r;
      source->GetNicePosition(p, r);
      const SceneNode& node = entry.unitBehaviour->node();
      ASSERT_TRUE(node.activeSelf());
      EXPECT_EQ(node.localPosition, Vector3(p.x, p.y, 0.0f)) << id.ToString() << " frame " << frame;
      EXPECT_EQ(entry.unitBehaviour->currentDirection() == Direction::Right, r.Direction().x >= -1e-6f);
      ++checked;
    }
    for (UnitBehaviour* b : units.Placed()) {
      if (b->IsDying()) died.insert(b);
    }
    if (!died.empty() && checked > 1000 && frame > 400) break;
  }
  EXPECT_GT(checked, 0);
  EXPECT_GT(mostShown, 1u);
  ASSERT_FALSE(died.empty()) << "no unit died";
  // Their deaths play out (a second at most) and they go back to the pool.
  for (int32_t frame = 0; frame < 30 && !session.Exited(); ++frame) session.Step(FRAME);
  ASSERT_NE(session.View(), nullptr);
  std::set<UnitBehaviour*> shown;
  for (const auto& [id, entry] : session.View()->UnitsView()->Entries()) shown.insert(entry.unitBehaviour);
  for (UnitBehaviour* b : died) {
    // Back in the pool, or taken again by a unit shown since.
    EXPECT_TRUE(!b->InScene() || shown.count(b) == 1);
    EXPECT_FALSE(b->InScene() && b->IsDying());
  }
}

// The session hands the view the loaded unit descriptions: each shown unit
// of the sample mission is an instance of the template its compiled skin
// names (the sample's units all wear skin 0, whose template is named after
// the unit), heroes and creeps alike.
TEST(ViewSessionTests, TheSampleMissionsUnitsAreTheTemplatesTheirCompiledSkinsName) {
  Testing::View::ViewSession session;
  ASSERT_TRUE(session.Loaded());
  std::set<std::string> seen;
  for (int32_t frame = 0; frame < 20 * 60 && !session.Exited() && seen.size() < 5; ++frame) {
    session.Step(0.05f);
    Viewer* view = session.View();
    if (view == nullptr || view->UnitsView() == nullptr || view->World() == nullptr) continue;
    for (const auto& [id, entry] : view->UnitsView()->Entries()) {
      Shared::Battle::IUnit* unit = view->World()->FindUnit(id);
      ASSERT_NE(unit, nullptr);
      const auto* description = view->World()->Descriptions()->GetUnitDescription(unit->DescriptionId());
      ASSERT_NE(description, nullptr);
      ASSERT_NE(description->SkinData(), nullptr) << description->Name();
      const std::string expected = "Assets/_DATA/Prefabs/Units/" + description->Name() + ".prefab";
      EXPECT_EQ(description->SkinData()->GetData(Shared::Battle::Common::UnitSkinDataKind::Model, unit->SkinId(), true),
                expected);
      EXPECT_EQ(entry.unitBehaviour->poolId, session.rig.pool.GetPoolId(expected)) << description->Name();
      seen.insert(description->Name());
    }
  }
  // The three heroes and the creeps of the first waves.
  for (const char* name : {"Warden", "Ranger", "Mender", "Gnasher"}) EXPECT_EQ(seen.count(name), 1u) << name;
}

// The sample mission with the viewer's HUD module over a window manager:
// the HUD follows the controlled hero (its ability set, the timer of the
// client world's time), and the end of the battle opens the after-battle
// window, whose continue leaves the battle.
TEST(ViewSessionTests, TheHudFollowsTheHeroAndTheAfterBattleWindowLeavesTheBattle) {
  Testing::Ui::UiRig::Options o;
  o.windows = [](Client::UI::ArvWindowSettings& s) {
    HudWindows::AddTo(s);
    BattleWindowCatalogue::AddTo(s);
  };
  Testing::Ui::UiRig ui(o);
  Testing::View::ViewSession session(Testing::View::ViewSession::Options{true});
  ASSERT_TRUE(session.Loaded());
  constexpr float FRAME = 0.05f;
  AfterBattleWindow* after = nullptr;
  int64_t timerChecks = 0, heroFrames = 0;
  for (int32_t frame = 0; frame < 20 * 60 * 10 && !session.Exited() && after == nullptr; ++frame) {
    session.Step(FRAME);
    Viewer* view = session.View();
    if (view == nullptr || view->Hud() == nullptr) continue;
    auto& hud = dynamic_cast<ViewerHud&>(*view->Hud()).Module();
    ASSERT_NE(hud.Hud(), nullptr);
    if (view->PlayerUnit() != nullptr && view->World() != nullptr) {
      EXPECT_EQ(hud.PlayerUnit(), view->PlayerUnit());
      if (view->PlayerUnit()->IsAlive()) {
        EXPECT_NE(hud.AbilitySet(), nullptr) << "frame " << frame;
        ++heroFrames;
      }
      const ScoreBoardWidget* timer = hud.Hud()->scoreboardWidget;
      if (timer != nullptr && timer->timeLabel != nullptr && !timer->timeLabel->text.empty()) {
        const int32_t s = int32_t(std::nearbyint(view->World()->GameTime().Seconds()));
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d", s / 60, s % 60);
        EXPECT_EQ(timer->timeLabel->text, text) << "frame " << frame;
        ++timerChecks;
      }
    }
    after = ui.Manager().SearchWindow<AfterBattleWindow>(Client::UI::WindowList::AfterBattleWindow);
  }
  EXPECT_GT(heroFrames, 0);
  EXPECT_GT(timerChecks, 0);
  ASSERT_NE(after, nullptr) << "the battle did not end in the after-battle window";
  ASSERT_FALSE(session.Exited());
  ASSERT_NE(after->continueButton, nullptr);
  ASSERT_TRUE(after->continueButton->onClick);
  after->continueButton->onClick();
  for (int32_t frame = 0; frame < 100 && !session.Exited(); ++frame) session.Step(FRAME);
  EXPECT_TRUE(session.Exited());
}

// The battle's templates are pooled while it loads: once it runs, no pool
// is made for anything it shows.
TEST(ViewSessionTests, TheTemplatesWarmUpWhileTheBattleLoads) {
  Testing::View::ViewSession session;
  ASSERT_TRUE(session.Loaded());
  int32_t pools = -1;
  std::map<std::string, int32_t> warm;
  for (int32_t frame = 0; frame < 20 * 20 && !session.Exited(); ++frame) {
    session.Step(0.05f);
    Viewer* view = session.View();
    if (view == nullptr || view->World() == nullptr) continue;
    if (pools < 0) {
      EXPECT_EQ(session.rig.pool.QueuedPaths(), 0u);
      EXPECT_EQ(session.rig.pool.PendingLoads(), 0u);
      pools = session.rig.pool.PoolCount();
      warm = session.rig.pool.PoolIds();
      EXPECT_GT(pools, 0);
    }
    if (session.rig.pool.PoolCount() != pools) {
      for (const auto& [path, id] : session.rig.pool.PoolIds()) {
        EXPECT_EQ(warm.count(path), 1u) << "frame " << frame << " made the pool of " << path;
      }
      break;
    }
  }
  EXPECT_GT(pools, 0);
}

// Without the HUD there is no after-battle window to leave: the finished
// battle is left on the view's next frame (else the session would wait
// for a continue forever).
TEST(ViewSessionTests, WithoutTheHudTheFinishedBattleIsLeftByTheViewItself) {
  Testing::View::ViewSession session;
  ASSERT_TRUE(session.Loaded());
  for (int32_t frame = 0; frame < 20 * 60 * 10 && !session.Exited(); ++frame) session.Step(0.05f);
  EXPECT_TRUE(session.Exited());
}
