// The crowd-control, protection and behaviour nodes built from their rows:
// the logic impact each hands to its target with its values, its end at
// the node's stop, the unaffectable check, refusal by the rules, the
// polymorph that waits for the rules, shields and status immunities that
// end their status, and the panic's origin.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/trusted/impacts/CrowdControlImpacts.h"
#include "battle/trusted/impacts/ModifierImpacts.h"
#include "battle/trusted/impacts/RestrictionImpacts.h"
#include "battle/trusted/impacts/StrategiesForced.h"
#include "battle/trusted/tests/ImpactNodeRig.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "battle/trusted/units/TrustedUnitCombatComponents.h"
#include "testing/LogCapture.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace ImpactNodeTest;
using namespace TrustedTestNames;
using TrustedTest::Logged;

// Formulas of the rig's ability.
enum Fn : int32_t { k50 = 0, kZero, kFails };
// The position in this list is the value of Fn, so both have to keep the same order: k50 is 0 and
// picks "50", kZero is 1, and kFails is 2 and picks "target", the formula whose evaluation fails.
const std::vector<std::string> FORMULAS = {"50", "0", "target"};

// The one life that the nodes here are started with; the expected end times are the rig's time
// plus this.
const DeltaTime kLife(2000);

struct Rows {
  // One id per row added by AddRows. Several rows can share a node kind and differ in data, such
  // as the three immunities and the three shields.
  AlgorithmID Stun, Root, Silence, Disarm, Stasis, Knockup, Hide, Invisibility, Invulnerability, Unaffectable,
      Uncontrollable, Untargetable, Catch, Immunity, ImmunityNone, ImmunityPolymorph, StatusImmunity, Shield,
      ShieldZero, ShieldFails, Polymorph, Anim, AnimNone, Charm, Fear, Taunt, Panic, PanicOnPath;
};

// Every row of the tests, added before the rig begins.
Rows AddRows(NodeRig& rig) {
  Rows r;
  // These thirteen kinds need no values of their own, so they all use the same plain data and
  // differ only in the number given to Add.
  ImpactSData plain;
  r.Stun = rig.Add(72, plain);
  r.Root = rig.Add(65, plain);
  r.Silence = rig.Add(69, plain);
  r.Disarm = rig.Add(51, plain);
  r.Stasis = rig.Add(70, plain);
  r.Knockup = rig.Add(62, plain);
  r.Hide = rig.Add(56, plain);
  r.Invisibility = rig.Add(58, plain);
  r.Invulnerability = rig.Add(59, plain);
  r.Unaffectable = rig.Add(73, plain);
  r.Uncontrollable = rig.Add(74, plain);
  r.Untargetable = rig.Add(75, plain);
  r.Catch = rig.Add(48, plain);
  ImmunitySData immunity;
  // The order of the types is kept: the test of this node expects the overrides 8 and 7, Stun
  // before Root.
  immunity.ImpactTypes.emplace(std::vector<int32_t>{int32_t(ImpactType::Stun), int32_t(ImpactType::Root)});
  r.Immunity = rig.Add(57, immunity);
  // ImpactTypes is left unset here, which is different from the other two rows and makes the node
  // refuse its start.
  ImmunitySData none;
  r.ImmunityNone = rig.Add(57, none);
  ImmunitySData polymorphs;
  polymorphs.ImpactTypes.emplace(std::vector<int32_t>{int32_t(ImpactType::Polymorph)});
  r.ImmunityPolymorph = rig.Add(57, polymorphs);
  StatusImmunitySData statusImmunity;
  statusImmunity.BlockLimit = 2;
  r.StatusImmunity = rig.Add(71, statusImmunity);
  ShieldSData shield;
  // The same object is changed and added three times. Each row keeps the values it had at its own
  // Add, so the formula has to be set before the call.
  shield.ShieldFormulaId = CompiledFunctionId(k50);
  r.Shield = rig.Add(68, shield);
  shield.ShieldFormulaId = CompiledFunctionId(kZero);
  r.ShieldZero = rig.Add(68, shield);
  shield.ShieldFormulaId = CompiledFunctionId(kFails);
  r.ShieldFails = rig.Add(68, shield);
  PolymorphSData polymorph;
  // This number is what the target's Shape shows while the polymorph is applied; 0 is its own
  // shape.
  polymorph.UnitDescriptionID = 12;
  polymorph.DeathAnimationID = 2;
  r.Polymorph = rig.Add(64, polymorph);
  PlayAnimationSData anim;
  anim.Animation = 7;
  r.Anim = rig.Add(63, anim);
  anim.Animation = 0;
  r.AnimNone = rig.Add(63, anim);
  // Charm, fear and taunt share these values. The controller is named by a provider, here the
  // caster's, and the strategies have to report that unit back.
  ControllerSlaveStrategySData slave;
  slave.ControllerProviderId = NodeRig::CASTER_PROVIDER;
  slave.Distance = 1.5f;
  slave.IgnoreUnitSize = true;
  r.Charm = rig.Add(44, slave);
  r.Fear = rig.Add(45, slave);
  r.Taunt = rig.Add(47, slave);
  PanicStrategySData panic;
  panic.ControllerProviderId = NodeRig::CASTER_PROVIDER;
  // With -1 no provider gives the origin, and the panic runs around the place where its target
  // stood. The second row differs only in taking the origin from the trajectory.
  panic.OriginProviderId = -1;
  panic.MovingZoneRadius = 4.0f;
  panic.StepDistance = 1.0f;
  r.Panic = rig.Add(46, panic);
  panic.OriginProviderId = NodeRig::TRAJECTORY_PROVIDER;
  r.PanicOnPath = rig.Add(46, panic);
  return r;
}

struct Fixture {
  // Members are initialised in the order of their declaration, so Rig has to stand before R,
  // because AddRows already uses it. The rows are thus in place before Begin, and the impact kinds
  // are registered before a node is built.
  explicit Fixture(uint32_t statusFlags = 0) : Rig(FORMULAS), R(AddRows(Rig)) {
    RegisterImpactKinds();
    Rig.Begin(0, 0, statusFlags);
  }
  ContinuousImpact* Node(AlgorithmID id) { return Rig.Build<ContinuousImpact>(id); }
  NodeRig Rig;
  Rows R;
};

TEST(CrowdControlImpacts, EachNodeHandsItsLogicImpactToTheTargetAndTakesItBackAtItsStop) {
  Fixture f;
  // Worked out once for all cases, so nothing in the loop may move the rig's clock, or the end
  // times in the recorded calls would no longer match this text.
  const std::string till = Ms(f.Rig.Now() + kLife);
  // entries are the calls the target's parameters must receive, in order; check is optional and
  // looks at values that leave no such call.
  struct Case {
    const char* name;
    AlgorithmID row;
    ImpactType type;
    std::vector<std::string> entries;
    std::function<void(LogicImpact&, ContinuousImpact&)> check;
  };
  // The entries show two ways of holding a unit. Stun, root and knock-up pass on the end time,
  // while stasis and hide pass 0 in its place. An empty list means that the node must leave the
  // parameters alone.
  const std::vector<Case> cases = {
      {"stun", f.R.Stun, ImpactType::Stun, {"anim 5 4 0", "selfmove " + till, "selfrotate", "cast 5 " + till,
                                            "attack 5 " + till},
       [](LogicImpact& l, ContinuousImpact&) {
         // The cast to a reference throws if the impact is of another class, so it tests the class
         // as well as giving access to it.
         auto& stun = dynamic_cast<TotalRestrictionImpact&>(l);
         EXPECT_FALSE(stun.RestrictsForceMoving());
       }},
      {"root", f.R.Root, ImpactType::Root, {"selfmove " + till, "selfrotate", "forcemove"}, nullptr},
      {"silence", f.R.Silence, ImpactType::Silence, {"cast 5 " + till, "silence"}, nullptr},
      {"disarm", f.R.Disarm, ImpactType::Disarm, {"attack 5 " + till, "disarm"}, nullptr},
      {"stasis", f.R.Stasis, ImpactType::Stasis,
       {"selfmove 0", "selfrotate", "cast 5 0", "attack 5 0", "freeze", "affects", "targeting"}, nullptr},
      {"knock-up", f.R.Knockup, ImpactType::Knockup,
       {"selfmove " + till, "selfrotate", "forcemove", "cast 5 " + till, "attack 5 " + till, "sky " + till + " 1"},
       nullptr},
      {"hide", f.R.Hide, ImpactType::Hide,
       {"selfmove 0", "selfrotate", "cast 5 0", "attack 5 0", "hide", "affects", "targeting"}, nullptr},
      {"invisibility", f.R.Invisibility, ImpactType::Invisibility, {"hide"}, nullptr},
      {"invulnerability", f.R.Invulnerability, ImpactType::Invulnerability, {"takedamage"}, nullptr},
      {"unaffectable", f.R.Unaffectable, ImpactType::Unaffectable, {"affects"}, nullptr},
      {"uncontrollable", f.R.Uncontrollable, ImpactType::Uncontrollable, {"control"}, nullptr},
      {"untargetable", f.R.Untargetable, ImpactType::Untargetable, {"targeting"}, nullptr},
      {"catch lethal damage", f.R.Catch, ImpactType::CatchLethalDamage, {"catch"}, nullptr},
      {"custom animation", f.R.Anim, ImpactType::CustomAnimState, {"anim 5 7 0"}, nullptr},
      {"immunity", f.R.Immunity, ImpactType::ImpactImmunity, {},
       [](LogicImpact& l, ContinuousImpact&) {
         const auto overrides = l.RulesOverrides();
         EXPECT_EQ(std::vector<int32_t>(overrides.begin(), overrides.end()), (std::vector<int32_t>{8, 7}));
         EXPECT_FALSE(l.NeedCheckRejectRules());
       }},
      {"status immunity", f.R.StatusImmunity, ImpactType::StatusImmunity, {}, nullptr},
      {"shield", f.R.Shield, ImpactType::Shield, {},
       [](LogicImpact& l, ContinuousImpact& node) {
         // The formula "50" is worked out at the start, and the logic impact and the node must
         // both report the result.
         EXPECT_EQ(dynamic_cast<ShieldImpact&>(l).Value(), 50.0f);
         EXPECT_EQ(dynamic_cast<Shield&>(node).Value(), 50.0f);
       }},
      {"polymorph", f.R.Polymorph, ImpactType::Polymorph, {},
       [&](LogicImpact& l, ContinuousImpact& node) {
         EXPECT_EQ(dynamic_cast<PolymorphImpact&>(l).Data()->UnitDescriptionID, 12);
         EXPECT_TRUE(dynamic_cast<Polymorph&>(node).IsApplied());
         EXPECT_EQ(f.Rig.Target->Shape, 12);
       }},
      {"charm", f.R.Charm, ImpactType::Charm, {},
       [&](LogicImpact& l, ContinuousImpact&) {
         // The cast to a reference throws on a wrong impact class, the cast to a pointer gives
         // null on a wrong strategy. The ASSERT that follows leaves only this lambda.
         auto* strategy = dynamic_cast<CharmStrategy*>(dynamic_cast<BehaviourImpact&>(l).ForcedStrategy());
         ASSERT_NE(strategy, nullptr);
         EXPECT_EQ(strategy->Controller(), static_cast<Shared::Battle::IUnit*>(f.Rig.Caster));
         EXPECT_EQ(strategy->Distance(), 1.5f);
         EXPECT_TRUE(strategy->IgnoreUnitSize());
       }},
      {"fear", f.R.Fear, ImpactType::Fear, {},
       [&](LogicImpact& l, ContinuousImpact&) {
         auto* strategy = dynamic_cast<FearStrategy*>(dynamic_cast<BehaviourImpact&>(l).ForcedStrategy());
         ASSERT_NE(strategy, nullptr);
         EXPECT_EQ(strategy->Controller(), static_cast<Shared::Battle::IUnit*>(f.Rig.Caster));
         EXPECT_EQ(strategy->Distance(), 1.5f) << "a feared unit keeps the data's distance";
       }},
      {"taunt", f.R.Taunt, ImpactType::Taunt, {},
       [&](LogicImpact& l, ContinuousImpact&) {
         auto* strategy = dynamic_cast<TauntStrategy*>(dynamic_cast<BehaviourImpact&>(l).ForcedStrategy());
         ASSERT_NE(strategy, nullptr);
         EXPECT_EQ(strategy->Controller(), static_cast<Shared::Battle::IUnit*>(f.Rig.Caster));
       }},
      {"panic", f.R.Panic, ImpactType::Panic, {},
       [&](LogicImpact& l, ContinuousImpact&) {
         // Only the strategy's class is looked at here; the origin of a panic has its own test at
         // the end.
         EXPECT_NE(dynamic_cast<PanicStrategy*>(dynamic_cast<BehaviourImpact&>(l).ForcedStrategy()), nullptr);
       }},
  };
  // All nodes act on the same target, so each must be stopped before the next one starts. An
  // unaffectable impact left on the unit, for example, would make the later charm refuse.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared before the node is built, so a call made by the building would also count as an
    // unexpected entry.
    f.Rig.Params.Calls.clear();
    ContinuousImpact* node = f.Node(c.row);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->Start(f.Rig.Now(), kLife));
    LogicImpact* held = f.Rig.TargetSet->LastImpactOfType(c.type);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(node->CurrentLogicImpact(), held);
    EXPECT_EQ(held->CasterId(), f.Rig.Caster->Id());
    // The node is cast to the owner interface so that both sides are pointers to the same base,
    // which is also what the impact stores.
    EXPECT_EQ(held->ImpactOwner(), static_cast<ILogicImpactOwner*>(node));
    EXPECT_EQ(f.Rig.Params.Calls, c.entries);
    // The check has to run before Stop, which takes the held impact off the target.
    if (c.check) c.check(*held, *node);
    EXPECT_TRUE(node->Update());
    EXPECT_TRUE(node->Stop(f.Rig.Now()));
    EXPECT_EQ(f.Rig.TargetSet->LastImpactOfType(c.type), nullptr);
    EXPECT_EQ(node->CurrentLogicImpact(), nullptr);
  }
  EXPECT_EQ(f.Rig.Target->Shape, 0) << "the polymorph's end gives the unit its own shape back";
}

TEST(CrowdControlImpacts, AnUnaffectableTargetRefusesEveryNodeButTheAnimationUnlessTheStatusAllowsIt) {
  for (bool allowed : {false, true}) {
    SCOPED_TRACE(allowed);
    // The enum gives a bit's position and not a mask, so it is shifted into place. Without the
    // flag the status has no bits set.
    Fixture f(allowed ? 1u << uint32_t(StatusFlags::ApplyOnUnaffectable) : 0u);
    f.Rig.SetUnaffectable(f.Rig.Target, true);
    for (AlgorithmID row : {f.R.Stun, f.R.Root, f.R.Hide, f.R.Invisibility, f.R.Immunity, f.R.Shield, f.R.Polymorph,
                            f.R.Charm, f.R.Panic}) {
      SCOPED_TRACE(row.ToString());
      ContinuousImpact* node = f.Node(row);
      ASSERT_NE(node, nullptr);
      // Here the start itself fails, unlike a refusal by the target's rules, after which the node
      // still counts as started.
      EXPECT_EQ(node->Start(f.Rig.Now(), kLife), allowed);
      EXPECT_EQ(node->CurrentLogicImpact() != nullptr, allowed);
      // Stop is called after a refused start as well. In the allowed run it clears the target
      // before the next row.
      node->Stop(f.Rig.Now());
    }
    f.Rig.Params.Calls.clear();
    ContinuousImpact* anim = f.Node(f.R.Anim);
    EXPECT_TRUE(anim->Start(f.Rig.Now(), kLife));
    EXPECT_EQ(f.Rig.Params.Calls, std::vector<std::string>{"anim 5 7 0"}) << "an animation plays all the same";
    ContinuousImpact* none = f.Node(f.R.AnimNone);
    // The start succeeds though no impact is made, so a true result alone does not prove that
    // something was put on the unit.
    EXPECT_TRUE(none->Start(f.Rig.Now(), kLife));
    EXPECT_EQ(none->CurrentLogicImpact(), nullptr) << "animation 0 plays nothing";
  }
}

TEST(CrowdControlImpacts, ANodeRefusedByTheRulesStillStartsAndLeavesTheUnitAsItWas) {
  Fixture f;
  // This row blocks stun and root. It stays on the target for the rest of the test, and its own
  // calls are cleared next so that any call from the stun would be seen.
  ContinuousImpact* immunity = f.Node(f.R.Immunity);
  ASSERT_TRUE(immunity->Start(f.Rig.Now(), kLife));
  f.Rig.Params.Calls.clear();
  ContinuousImpact* stun = f.Node(f.R.Stun);
  EXPECT_TRUE(stun->Start(f.Rig.Now(), kLife)) << "refusal by the unit is no failure of the start";
  EXPECT_EQ(stun->CurrentLogicImpact(), nullptr);
  EXPECT_EQ(f.Rig.TargetSet->LastImpactOfType(ImpactType::Stun), nullptr);
  EXPECT_TRUE(f.Rig.Params.Calls.empty());
  // A node that holds no impact can still be stopped with success.
  EXPECT_TRUE(stun->Stop(f.Rig.Now()));

  // Nodes that refuse by themselves.
  Testing::LogCapture log;
  ContinuousImpact* noTypes = f.Node(f.R.ImmunityNone);
  EXPECT_FALSE(noTypes->Start(f.Rig.Now(), kLife)) << "an immunity without impact types";
  // The capture above has to be open already, because the failed formula is reported in the log
  // and not only by the false result.
  ContinuousImpact* fails = f.Node(f.R.ShieldFails);
  EXPECT_FALSE(fails->Start(f.Rig.Now(), kLife));
  EXPECT_TRUE(Logged(log, "Formula failed"));
  ContinuousImpact* zero = f.Node(f.R.ShieldZero);
  EXPECT_TRUE(zero->Start(f.Rig.Now(), kLife)) << "a shield of 0 starts";
  EXPECT_EQ(f.Rig.TargetSet->LastImpactOfType(ImpactType::Shield), nullptr) << "and puts no shield on";
}

TEST(CrowdControlImpacts, APolymorphBlockedByTheRulesTakesEffectAtTheFirstUpdateThatAllowsItInEveryCycle) {
  Fixture f;
  ContinuousImpact* immunity = f.Node(f.R.ImmunityPolymorph);
  // The immunity goes on first, so the polymorph starts with success but is not applied. Unlike a
  // stun it keeps trying: each Update asks the rules again.
  ASSERT_TRUE(immunity->Start(f.Rig.Now(), kLife));
  auto* polymorph = dynamic_cast<Polymorph*>(f.Node(f.R.Polymorph));
  ASSERT_NE(polymorph, nullptr);
  ASSERT_TRUE(polymorph->Start(f.Rig.Now(), kLife));
  EXPECT_FALSE(polymorph->IsApplied());
  EXPECT_TRUE(polymorph->Update());
  EXPECT_FALSE(polymorph->IsApplied()) << "still blocked";
  EXPECT_EQ(f.Rig.Target->Shape, 0);
  immunity->Stop(f.Rig.Now());
  EXPECT_TRUE(polymorph->Update());
  EXPECT_TRUE(polymorph->IsApplied());
  EXPECT_EQ(f.Rig.Target->Shape, 12);
  polymorph->Stop(f.Rig.Now());
  EXPECT_EQ(f.Rig.Target->Shape, 0);

  // The next cycle takes the shape again; a blocked one left waiting at a
  // stop is dropped with nothing undone.
  ASSERT_TRUE(polymorph->Start(f.Rig.Now(), kLife));
  EXPECT_TRUE(polymorph->IsApplied());
  EXPECT_EQ(f.Rig.Target->Shape, 12);
  polymorph->Stop(f.Rig.Now());
  // The same two nodes are started again, which shows that neither keeps anything from its earlier
  // cycle. This time the polymorph is stopped while it is still blocked.
  ASSERT_TRUE(immunity->Start(f.Rig.Now(), kLife));
  ASSERT_TRUE(polymorph->Start(f.Rig.Now(), kLife));
  EXPECT_FALSE(polymorph->IsApplied());
  polymorph->Stop(f.Rig.Now());
  EXPECT_EQ(f.Rig.Target->Shape, 0);
}

TEST(CrowdControlImpacts, AShieldUsedUpAndAStatusImmunityThatEndsAskTheirStatusToEndUnlessRestarting) {
  Fixture f;
  // The rig's target gets a real defence component, because a shield is used up by damage only
  // there. It is joined to the target's impacts and parameters and filled to full health before
  // the shield starts.
  TrustedUnitDefenseComponent* defense = TrustedUnitDefenseComponent::Construct(
      f.Rig.Target, f.Rig.Target->Data()->HealthComponent(), f.Rig.TargetSet, f.Rig.Target->Data()->UnitParams(),
      f.Rig.Rig.World.get(), PassThroughWrappersFactoryTrusted::Instance());
  f.Rig.TargetSet->AddUnitParamsFromProvider(*defense);
  defense->SetMaxHealth();
  f.Rig.Target->DefenseStandIn = defense;

  ContinuousImpact* shield = f.Node(f.R.Shield);
  ASSERT_TRUE(shield->Start(f.Rig.Now(), kLife));
  EXPECT_EQ(defense->Shield(), 50);
  bool catched = false, absorbed = false;
  float delta = 0.0f;
  // The shield is worth 50. The first hit of 30 leaves 20, so the status goes on; the second hit
  // of 20 brings it to 0, and the impact leaves the unit before the node is stopped.
  defense->ApplyDamage(nullptr, f.Rig.Caster, false, false, Shared::Battle::Common::ChangeHPType::Direct,
                       Shared::Battle::Common::ChangeHPMode::Physical, 30.0f, catched, absorbed, delta);
  EXPECT_FALSE(shield->NeedTerminateStatus()) << "20 of the shield left";
  defense->ApplyDamage(nullptr, f.Rig.Caster, false, false, Shared::Battle::Common::ChangeHPType::Direct,
                       Shared::Battle::Common::ChangeHPMode::Physical, 20.0f, catched, absorbed, delta);
  EXPECT_EQ(shield->CurrentLogicImpact(), nullptr) << "the used-up shield left the unit";
  EXPECT_TRUE(shield->NeedTerminateStatus());
  shield->Stop(f.Rig.Now());

  for (bool restarting : {false, true}) {
    SCOPED_TRACE(restarting);
    ContinuousImpact* immunity = f.Node(f.R.StatusImmunity);
    // Set before Start. When the status is restarting, the loss of the immunity must not ask for
    // its end, so the expected answer is the reverse of this flag.
    immunity->SetIsRestarting(restarting);
    ASSERT_TRUE(immunity->Start(f.Rig.Now(), kLife));
    ASSERT_NE(immunity->CurrentLogicImpact(), nullptr);
    // The set ends it as it does when the block limit is spent.
    EXPECT_TRUE(f.Rig.TargetSet->RemoveImpact(immunity->CurrentLogicImpact()->Id()));
    EXPECT_EQ(immunity->NeedTerminateStatus(), !restarting);
    immunity->Stop(f.Rig.Now());
  }
  // The order matters: the target first lets go of its pointer, then the impacts leave while the
  // component still exists, and only then is it released.
  f.Rig.Target->DefenseStandIn = nullptr;
  f.Rig.TargetSet->RemoveAllImpacts();
  defense->Release();
}

TEST(CrowdControlImpacts, APanicRunsAroundWhereItsTargetStoodWhenItWasBuiltOrAroundItsTrajectory) {
  Fixture f;
  // The path's point is set before the nodes are built, so the panic on the trajectory can take
  // its origin from it.
  f.Rig.Trajectory.Path.At = Geom2d::Vector(-4, 2);
  auto* panic = dynamic_cast<Panic*>(f.Node(f.R.Panic));
  auto* onPath = dynamic_cast<Panic*>(f.Node(f.R.PanicOnPath));
  ASSERT_NE(panic, nullptr);
  ASSERT_NE(onPath, nullptr);
  // The move falls between building and starting. The first panic must still report (3, 0), where
  // the target stood at the building; an origin taken at the start would show the new place.
  f.Rig.Target->TrustedSelfMove(DeltaTime(0), Geom2d::Vector(9, 0), Geom2d::Rotation::Identity);
  ASSERT_TRUE(panic->Start(f.Rig.Now(), kLife));
  EXPECT_EQ(panic->Origin(), Geom2d::Vector(3, 0));
  EXPECT_EQ(onPath->Origin(), Geom2d::Vector(-4, 2));
  panic->Stop(f.Rig.Now());
}

}  // namespace
