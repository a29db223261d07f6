// Move commands on the world's own units: through the unit's movement
// proxy and position component rather than a test unit's straight move, so
// that the speed cap, walls, the tick's time budget and absolute moves are
// the real ones; and slot upgrades of a hero that levels up by its
// experience.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "battle/common/commands/Commands.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "battle/trusted/world/UnitImpl.h"
#include "testing/LogCapture.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace real_unit_commands {

using namespace TrustedTestNames;
using namespace Shared::Battle::Common::Commands;

RigOptions RealUnits() {
  RigOptions options;
  options.realUnits = true;
  options.sharedTransport = true;
  return options;
}

struct RealCommands : ::testing::Test {
  RealCommands() : rig(RealUnits()) {
    hero = dynamic_cast<UnitImpl*>(rig.SpawnUnit(EntityId(5), PlayerRole(2, 0), 7, Vector(0, 0)));
    // A tick gives the world its tick span, which a unit's time budget spans.
    rig.Tick();
  }
  bool Apply(CommandData* command) {
    rig.World->CommandSet().Push(command);
    rig.World->ProcessCommands();
    return true;
  }
  // A fresh tick's budget, the unit put back at the origin.
  void Reset() {
    hero->FinalizeChunk();
    hero->Data()->PositionComponent()->SetPosition(Vector(0, 0), Geom2d::Rotation::Identity, 0.0f,
                                                   Shared::Battle::Common::MoveCollisionType::Teleport);
  }
  TrustedWorldRig rig;
  UnitImpl* hero = nullptr;
};

TEST_F(RealCommands, MovesKeepToTheSpeedCapTheWallsAndTheTicksTime) {
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->MovementType(), Shared::Battle::UnitMovementType::Free);
  const float speed = hero->TrustedUnitSpeed()->Speed();
  ASSERT_GT(speed, 0.0f);
  const float cap = speed * 0.05f;
  struct Case {
    const char* Name;
    Vector Delta;
    bool Absolute;
    bool Wall;
    Vector Expected;
  };
  const Case cases[] = {
      {"a short step", Vector(cap / 4, 0), false, false, Vector(cap / 4, 0)},
      {"a long step, cut to the speed", Vector(100.0f, 0), false, false, Vector(cap, 0)},
      {"diagonal, cut along its direction", Vector(-100.0f, -100.0f), false, false,
       Vector(-cap / std::sqrt(2.0f), -cap / std::sqrt(2.0f))},
      {"an absolute move goes all the way", Vector(7, 7), true, false, Vector(7, 7)},
      {"a wall stops the step short of it", Vector(100.0f, 0), false, true, Vector(cap / 2, 0)},
  };
  for (const Case& c : cases) {
    Reset();
    rig.Movement.HasWall = c.Wall;
    rig.Movement.WallX = cap / 2;
    Apply(MoveToCommandData::Construct(EntityId(5), Shared::DeltaTime(50), c.Delta, Geom2d::Rotation(0.5f), false,
                                       false, c.Absolute));
    EXPECT_NEAR(hero->Position().x, c.Expected.x, 2e-3f) << c.Name;
    EXPECT_NEAR(hero->Position().y, c.Expected.y, 2e-3f) << c.Name;
    if (!c.Absolute) {
      EXPECT_EQ(hero->IsRaycastHit(), c.Wall) << c.Name;
      if (c.Wall) {
        EXPECT_EQ(hero->RaycastNormal(), Vector(-1.0f, 0.0f)) << c.Name;
      }
    }
  }
  rig.Movement.HasWall = false;

  // The tick's time is spent: a second step in it moves nothing and logs
  // nothing; the next tick moves again.
  Reset();
  Apply(MoveToCommandData::Construct(EntityId(5), Shared::DeltaTime(50), Vector(cap, 0), Geom2d::Rotation(0.0f),
                                     false, false, false));
  const Vector after = hero->Position();
  Testing::LogCapture log;
  Apply(MoveToCommandData::Construct(EntityId(5), Shared::DeltaTime(50), Vector(cap, 0), Geom2d::Rotation(0.0f),
                                     false, false, false));
  EXPECT_EQ(hero->Position(), after);
  EXPECT_TRUE(log.Texts().empty());
  EXPECT_FALSE(hero->MoveTime(Shared::DeltaTime(50)));
  EXPECT_TRUE(TrustedTest::Logged(log, "Try move unit without time"));
  hero->FinalizeChunk();
  Apply(MoveToCommandData::Construct(EntityId(5), Shared::DeltaTime(50), Vector(cap, 0), Geom2d::Rotation(0.0f),
                                     false, false, false));
  EXPECT_GT(hero->Position().x, after.x);
}

// A real hero of the world levels up by its experience and upgrades its
// slots by command: by hand one slot, automatically the ultimate first,
// then the others in order.
TEST(RealHeroUpgrades, ExperienceLevelsTheHeroAndCommandsUpgradeItsSlots) {
  using Shared::Battle::Common::AbilitySlotId;
  using Shared::Battle::Common::AbilitySlotType;
  TrustedWorldRig rig(RealUnits());
  auto& progress = rig.Map.mMissionConstants.mHeroProgress;
  progress.mMaximumExperience = 1000;
  progress.mMaxLevel = 3;
  progress.LevelTransitions = {Shared::Battle::Common::HeroProgress::LevelTransition{1, 0, 0.0f, 1.0f},
                               Shared::Battle::Common::HeroProgress::LevelTransition{2, 50, 0.1f, 2.0f},
                               Shared::Battle::Common::HeroProgress::LevelTransition{3, 120, 0.2f, 3.0f}};
  rig.Map.mAbilitySlotsSettings.SlotsLevels = {5, 5, 3};
  rig.Map.mAbilitySlotsSettings.UltimateAvailabilityLevels = {2};
  auto* hero = dynamic_cast<UnitImpl*>(rig.SpawnUnit(EntityId(5), PlayerRole(2, 0), 7, Vector(0, 0)));
  ASSERT_NE(hero, nullptr);
  auto* core = hero->Data()->AbilitiesComponent();
  for (int8_t id = 0; id <= 3; ++id) {
    ASSERT_TRUE(core->SetSlotAbility(10 + id, AbilitySlotType::Active, AbilitySlotId(id), false, 0, 0,
                                     Shared::DeltaTime(), Shared::DeltaTime(), false, false, false, 0, 0, false));
  }
  rig.Tick();
  ASSERT_TRUE(hero->TrustedAbilitySet()->CanUpgradeSlots());
  const auto level = [&](int8_t id) {
    return core->GetSlotInfo(AbilitySlotType::Active, AbilitySlotId(id))->SlotLevel();
  };
  const auto upgrade = [&](int8_t id) {
    rig.World->CommandSet().Push(TryUpgradeAbilityCommandData::Construct(EntityId(5), rig.World->TickStart(),
                                                                         AbilitySlotType::Active, AbilitySlotId(id)));
    rig.World->ProcessCommands();
  };
  const auto autoUpgrade = [&] {
    rig.World->CommandSet().Push(TryUpgradeAbilityCommandData::Construct(EntityId(5), rig.World->TickStart()));
    rig.World->ProcessCommands();
  };
  EXPECT_EQ(hero->Progress()->Level(), 1);
  upgrade(3);  // the ultimate is closed at level 1
  upgrade(2);
  // Slots given after the unit was made start at level 0.
  EXPECT_EQ(level(2), 1);
  EXPECT_EQ(level(3), 0);
  upgrade(1);  // level 1 has had its upgrade
  EXPECT_EQ(level(1), 0);

  hero->SetResource(hero->Id(), Shared::Battle::Common::UnitResourcesType::Experience, 130, true, false);
  rig.Tick();
  EXPECT_EQ(hero->Progress()->Level(), 3);
  autoUpgrade();
  EXPECT_EQ(level(3), 1);
  EXPECT_EQ(level(1), 1);
  EXPECT_EQ(level(2), 1) << "two levels, two upgrades: the ultimate, then slot 1";
  std::vector<int32_t> history;
  auto* set = dynamic_cast<TrustedAbilitySetComponent*>(hero->TrustedAbilitySet());
  ASSERT_NE(set, nullptr);
  for (AbilitySlotId id : set->UpgradeHistory()) history.push_back(id.mId);
  EXPECT_EQ(history, (std::vector<int32_t>{2, 3, 1}));
}

}  // namespace real_unit_commands
