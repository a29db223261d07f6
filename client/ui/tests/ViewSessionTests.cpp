#include <gtest/gtest.h>

#include <set>

#include "client/battle/world/InterpolatedPosition.h"
#include "client/ui/battle/Viewer.h"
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
