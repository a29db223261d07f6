// The unit parameter set component: restriction flags and till-times held
// by impacts, written into the replicated parameter component, the custom
// animation and the interrupt rule, the generation.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/trusted/units/TrustedUnitParamSetComponent.h"
#include "testing/LogCapture.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace Shared::Battle::Trusted;
using Shared::ID;
using Shared::Time;
using Shared::Battle::Common::AbilityCastType;
using Shared::Battle::Common::EntityId;
using Shared::Battle::Common::PlayerRole;
using Shared::Battle::Common::UnitClassType;
using Shared::Battle::Common::UnitParamSetComponent;
using Testing::Trusted::TrustedTestUnit;
using Testing::Trusted::TrustedWorldRig;

ID<LogicImpact> Impact(int32_t v) { return ID<LogicImpact>(v); }
Time Ms(int32_t v) { return Time::FromMiliseconds(v); }

struct ParamFixture {
  TrustedWorldRig Rig;
  TrustedTestUnit* Unit;
  TrustedUnitParamSetComponent* Params;
  UnitParameterList List;

  ParamFixture() {
    Unit = Rig.Spawn(EntityId(5), PlayerRole(2, 0), UnitClassType::Hero, Geom2d::Vector(1, 1));
    Params = TrustedUnitParamSetComponent::Construct(Unit->Data()->UnitParametersComponent(),
                                                     Unit->Data()->AnimationStateComponent(),
                                                     Unit->Data()->SpeedComponent(), Rig.World.get());
    Params->FillParameters(List);
  }
  ~ParamFixture() {
    for (int32_t i = 1; i <= 20; ++i) Remove(i);
    Params->Release();
  }
  UnitParamSetComponent& Core() { return *Unit->Data()->UnitParametersComponent(); }
  void Remove(int32_t id) {
    for (IUnitParameter* p : List) p->Remove(Impact(id));
  }
  void Suppress(int32_t id, bool on) {
    for (IUnitParameter* p : List) p->Suppress(Impact(id), on);
  }
};

TEST(ParamSetComponentTests, FlagsFollowTheirImpacts) {
  ParamFixture f;
  EXPECT_EQ(f.List.size(), 20u);
  struct Case {
    const char* Name;
    void (*Push)(ITrustedUnitParams&, ID<LogicImpact>);
    bool (*Read)(const UnitParamSetComponent&);
  };
  const Case cases[] = {
      {"root", [](ITrustedUnitParams& p, ID<LogicImpact> id) { p.RestrictSelfMoving(id, Ms(100)); },
       [](const UnitParamSetComponent& c) { return c.NoSelfMove(); }},
      {"rotate", [](ITrustedUnitParams& p, ID<LogicImpact> id) { p.RestrictSelfRotating(id); },
       [](const UnitParamSetComponent& c) { return c.NoSelfRotate(); }},
      {"force", [](ITrustedUnitParams& p, ID<LogicImpact> id) { p.RestrictForceMoving(id); },
       [](const UnitParamSetComponent& c) { return c.NoForceMove(); }},
      {"affects", [](ITrustedUnitParams& p, ID<LogicImpact> id) { p.RestrictAffects(id); },
       [](const UnitParamSetComponent& c) { return c.Unaffectable(); }},
      {"targeting", [](ITrustedUnitParams& p, ID<LogicImpact> id) { p.RestrictTargeting(id); },
       [](const UnitParamSetComponent& c) { return c.Untargetable(); }},
      {"damage", [](ITrustedUnitParams& p, ID<LogicImpact> id) { p.RestrictTakeDamage(id); },
       [](const UnitParamSetComponent& c) { return c.Invulnerable(); }},
      {"control", [](ITrustedUnitParams& p, ID<LogicImpact> id) { p.RestrictControl(id); },
       [](const UnitParamSetComponent& c) { return c.Uncontrollable(); }},
      {"freeze", [](ITrustedUnitParams& p, ID<LogicImpact> id) { p.Freeze(id); },
       [](const UnitParamSetComponent& c) { return c.Freeze(); }},
      {"hide", [](ITrustedUnitParams& p, ID<LogicImpact> id) { p.Hide(id); },
       [](const UnitParamSetComponent& c) { return c.Hidden(); }},
      {"lethal", [](ITrustedUnitParams& p, ID<LogicImpact> id) { p.CatchLethalDamage(id); },
       [](const UnitParamSetComponent& c) { return c.CatchLetalDamage(); }},
      {"silence", [](ITrustedUnitParams& p, ID<LogicImpact> id) { p.Silence(id); },
       [](const UnitParamSetComponent& c) { return c.Silence(); }},
      {"disarm", [](ITrustedUnitParams& p, ID<LogicImpact> id) { p.Disarm(id); },
       [](const UnitParamSetComponent& c) { return c.Disarm(); }},
      {"no cast", [](ITrustedUnitParams& p, ID<LogicImpact> id) { p.RestrictCasting(id, EntityId::Invalid, Ms(5)); },
       [](const UnitParamSetComponent& c) { return c.NoCast(); }},
      {"no attack",
       [](ITrustedUnitParams& p, ID<LogicImpact> id) { p.RestrictAttacking(id, EntityId::Invalid, Ms(5)); },
       [](const UnitParamSetComponent& c) { return c.NoAttack(); }},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.Read(f.Core())) << c.Name;
    c.Push(*f.Params, Impact(1));
    c.Push(*f.Params, Impact(2));
    EXPECT_TRUE(c.Read(f.Core())) << c.Name;
    f.Remove(1);
    EXPECT_TRUE(c.Read(f.Core())) << c.Name;
    f.Suppress(2, true);
    EXPECT_FALSE(c.Read(f.Core())) << c.Name;
    f.Suppress(2, false);
    EXPECT_TRUE(c.Read(f.Core())) << c.Name;
    f.Remove(2);
    EXPECT_FALSE(c.Read(f.Core())) << c.Name;
  }
}

TEST(ParamSetComponentTests, TillTimesAreTheLatest) {
  ParamFixture f;
  f.Params->RestrictSelfMoving(Impact(1), Ms(3000));
  f.Params->RestrictSelfMoving(Impact(2), Ms(5000));
  EXPECT_EQ(f.Core().SelfMoveReadiness().MilliSeconds(), 5000);
  f.Remove(2);
  EXPECT_EQ(f.Core().SelfMoveReadiness().MilliSeconds(), 3000);
  f.Remove(1);
  EXPECT_EQ(f.Core().SelfMoveReadiness().MilliSeconds(), 0);
  EXPECT_FALSE(f.Core().NoSelfMove());

  f.Params->ToTheSky(Impact(3), Ms(700), false);
  EXPECT_TRUE(f.Core().InTheSky());
  EXPECT_FALSE(f.Core().InTheSkyVisual());
  f.Params->ToTheSky(Impact(4), Ms(400), true);
  EXPECT_EQ(f.Core().InTheSkyTillTime().MilliSeconds(), 700);
  EXPECT_TRUE(f.Core().InTheSkyVisual());
  f.Remove(3);
  f.Remove(4);
  EXPECT_FALSE(f.Core().InTheSky());

  f.Params->SetCasting(AbilityCastType::Channeling, Ms(900));
  EXPECT_EQ(f.Core().CastingType(), AbilityCastType::Channeling);
  EXPECT_EQ(f.Core().CastingTillTime().MilliSeconds(), 900);
  f.Params->SetCasting(AbilityCastType::None, Ms(0));
}

TEST(ParamSetComponentTests, AnimationAndInterruptRule) {
  ParamFixture f;
  auto* anim = f.Unit->Data()->AnimationStateComponent();
  const EntityId own = f.Unit->Id();
  const EntityId other(77);
  // The unit's own attack animation while casting goes back to idle when
  // another unit restricts its attacks; a cast restriction leaves it.
  f.Params->SetAnimation(Impact(1), own, 5, true);
  f.Params->SetCasting(AbilityCastType::SimpleCasting, Ms(1000));
  EXPECT_EQ(anim->AnimationId(), 5);
  f.Params->RestrictCasting(Impact(2), other, Ms(100));
  EXPECT_EQ(f.Params->CustomAnimation().AnimId, 5);
  f.Params->RestrictAttacking(Impact(3), own, Ms(100));  // by itself: nothing
  EXPECT_EQ(f.Params->CustomAnimation().AnimId, 5);
  f.Params->RestrictAttacking(Impact(4), other, Ms(100));
  EXPECT_EQ(f.Params->CustomAnimation().AnimId, 0);
  EXPECT_EQ(f.Params->CustomAnimation().AffectorId, other);
  f.Remove(4);
  EXPECT_EQ(f.Params->CustomAnimation().AnimId, 0);

  // Animation 1 is never replaced.
  f.Params->SetAnimation(Impact(5), own, 1, true);
  f.Params->RestrictAttacking(Impact(6), other, Ms(100));
  EXPECT_EQ(f.Params->CustomAnimation().AnimId, 1);
  f.Params->SetCasting(AbilityCastType::None, Ms(0));
}

TEST(ParamSetComponentTests, GenerationAndDeInit) {
  Testing::LogCapture log;
  {
    ParamFixture f;
    f.Params->OnRevive();
    f.Params->OnRevive();
    EXPECT_EQ(f.Params->UnitGeneration(), 2);
    f.Params->Freeze(Impact(99));  // left behind on purpose
    f.Params->DeInit();
    EXPECT_EQ(f.Params->UnitGeneration(), 0);
    int32_t lines = 0;
    for (const std::string& t : log.Texts()) lines += t == "Params container not empty" ? 1 : 0;
    EXPECT_EQ(lines, 1);
    // Back in use for the fixture's own teardown.
    f.Params->Init(f.Unit->Data()->UnitParametersComponent(), f.Unit->Data()->AnimationStateComponent(),
                   f.Unit->Data()->SpeedComponent(), f.Rig.World.get());
  }
}

}  // namespace
