// The unit parameter set component: restriction flags and till-times held
// by impacts, written into the replicated parameter component, the custom
// animation and the interrupt rule, the generation.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/trusted/units/TrustedUnitParamSetComponent.h"
#include "testing/LogCapture.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;

// The tests push impacts into one parameter component through its own calls, end or suppress them
// through the parameter list it filled, and read the result from the unit's replicated core.
// ParamFixture owns that setup, and the impact id is the one key that ties a push to its later
// removal or suppression. Most tests follow short scripted sequences with known numbers. The last
// one sends the same random operations to the component and to Reference, a set of separate
// general parameters writing to a second core, and compares the two cores after each step.
ID<LogicImpact> Impact(int32_t v) { return ID<LogicImpact>(v); }
Time Ms(int32_t v) { return Time::FromMiliseconds(v); }

// Rig is declared first and so is destroyed last: the world and the unit are still there while the
// destructor body removes impacts and releases the component.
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
    // List is what Remove and Suppress loop over. Left empty, both would silently do nothing and
    // pushed impacts would stay.
    Params->FillParameters(List);
  }
  ~ParamFixture() {
    // Covers the small ids the tests push; removing an id that holds nothing changes nothing. A
    // new test that uses an id above 20 has to remove it itself.
    for (int32_t i = 1; i <= 20; ++i) Remove(i);
    Params->Release();
  }
  // Reads the core of the fixture's first unit, even after a test has moved Params to another unit
  // with Init.
  UnitParamSetComponent& Core() { return *Unit->Data()->UnitParametersComponent(); }
  // An impact's end is given by id alone, so the caller need not know which flags or times the
  // impact had pushed.
  void Remove(int32_t id) {
    for (IUnitParameter* p : List) p->Remove(Impact(id));
  }
  // With on set, the impact's values stop counting but stay held; with on cleared they count again
  // without a new push.
  void Suppress(int32_t id, bool on) {
    for (IUnitParameter* p : List) p->Suppress(Impact(id), on);
  }
};

TEST(ParamSetComponentTests, FlagsFollowTheirImpacts) {
  ParamFixture f;
  // The logic set sees the twenty as one parameter.
  EXPECT_EQ(f.List.size(), 1u);
  // The lambdas in the table capture nothing, so they convert to plain function pointers, and
  // calls with different parameters fit one Push shape.
  struct Case {
    const char* Name;
    void (*Push)(ITrustedUnitParams&, ID<LogicImpact>);
    bool (*Read)(const UnitParamSetComponent&);
  };
  // The times given here just fill the signatures, since the rows read flags alone; till-times
  // have their own test below. Invalid stands as the affector where a call wants one.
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
  // All rows share one fixture, so each has to end with both its impacts removed. The first check
  // also shows that no earlier row raised this row's flag.
  for (const Case& c : cases) {
    EXPECT_FALSE(c.Read(f.Core())) << c.Name;
    c.Push(*f.Params, Impact(1));
    // Two holders are needed to tell a flag held by impacts from a plain switch, which the first
    // removal would turn off.
    c.Push(*f.Params, Impact(2));
    EXPECT_TRUE(c.Read(f.Core())) << c.Name;
    f.Remove(1);
    EXPECT_TRUE(c.Read(f.Core())) << c.Name;
    // Impact 2 is the sole holder now, so suppressing it drops the flag although its push is still
    // held.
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
  // The two times are held side by side: with 3000 and 5000 the core shows 5000, after impact 2
  // goes it falls back to 3000, and with no holder left it is 0.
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
  // The time and the visual flag are worked out apart. The later time, 700, still comes from
  // impact 3, while the visual flag comes from impact 4, whose own time of 400 loses.
  f.Params->ToTheSky(Impact(4), Ms(400), true);
  EXPECT_EQ(f.Core().InTheSkyTillTime().MilliSeconds(), 700);
  EXPECT_TRUE(f.Core().InTheSkyVisual());
  f.Remove(3);
  f.Remove(4);
  EXPECT_FALSE(f.Core().InTheSky());

  // SetCasting takes no impact id, so no removal can end it. The test sets the type back to None
  // itself.
  f.Params->SetCasting(AbilityCastType::Channeling, Ms(900));
  EXPECT_EQ(f.Core().CastingType(), AbilityCastType::Channeling);
  EXPECT_EQ(f.Core().CastingTillTime().MilliSeconds(), 900);
  f.Params->SetCasting(AbilityCastType::None, Ms(0));
}

TEST(ParamSetComponentTests, AnimationAndInterruptRule) {
  ParamFixture f;
  auto* anim = f.Unit->Data()->AnimationStateComponent();
  const EntityId own = f.Unit->Id();
  // No unit with this id is spawned; the rule is exercised with the bare id of somebody other than
  // the owner.
  const EntityId other(77);
  // The unit's own attack animation while casting goes back to idle when
  // another unit restricts its attacks; a cast restriction leaves it.
  f.Params->SetAnimation(Impact(1), own, 5, true);
  // The cast has to be running before the restrictions arrive, as the interrupt concerns an
  // animation played while casting.
  f.Params->SetCasting(AbilityCastType::SimpleCasting, Ms(1000));
  EXPECT_EQ(anim->AnimationId(), 5);
  f.Params->RestrictCasting(Impact(2), other, Ms(100));
  EXPECT_EQ(f.Params->CustomAnimation().AnimId, 5);
  f.Params->RestrictAttacking(Impact(3), own, Ms(100));  // by itself: nothing
  EXPECT_EQ(f.Params->CustomAnimation().AnimId, 5);
  f.Params->RestrictAttacking(Impact(4), other, Ms(100));
  EXPECT_EQ(f.Params->CustomAnimation().AnimId, 0);
  // The interrupting unit is recorded as the affector of the idle animation that replaces the
  // attack.
  EXPECT_EQ(f.Params->CustomAnimation().AffectorId, other);
  // Taking off the interrupting impact does not bring animation 5 back, although impact 1, which
  // set it, was not removed.
  f.Remove(4);
  EXPECT_EQ(f.Params->CustomAnimation().AnimId, 0);

  // Animation 1 is never replaced.
  f.Params->SetAnimation(Impact(5), own, 1, true);
  // The same push by another unit during the same cast ended animation 5 above, so the animation's
  // number is what makes the difference here.
  f.Params->RestrictAttacking(Impact(6), other, Ms(100));
  EXPECT_EQ(f.Params->CustomAnimation().AnimId, 1);
  f.Params->SetCasting(AbilityCastType::None, Ms(0));
}

// Back in use for another unit, the component takes the new owner as the
// unit whose own animation an interrupt may end.
TEST(ParamSetComponentTests, TheInterruptRuleFollowsTheOwnerAfterReuse) {
  ParamFixture f;
  TrustedTestUnit* second = f.Rig.Spawn(EntityId(6), PlayerRole(2, 0), UnitClassType::Hero, Geom2d::Vector(2, 1));
  const EntityId first = f.Unit->Id();
  // Runs a restriction under the first owner before the reuse, so that an owner id remembered from
  // then would show in the checks below.
  f.Params->RestrictAttacking(Impact(1), EntityId(77), Ms(100));
  f.Remove(1);
  // The impact is removed before DeInit, which logs a container that still holds something, and
  // DeInit comes before Init binds the second unit's components.
  f.Params->DeInit();
  f.Params->Init(second->Data()->UnitParametersComponent(), second->Data()->AnimationStateComponent(),
                 second->Data()->SpeedComponent(), f.Rig.World.get());
  f.Params->SetAnimation(Impact(2), second->Id(), 5, true);
  f.Params->SetCasting(AbilityCastType::SimpleCasting, Ms(1000));
  // By the new owner itself: nothing.
  f.Params->RestrictAttacking(Impact(3), second->Id(), Ms(100));
  EXPECT_EQ(f.Params->CustomAnimation().AnimId, 5);
  // The old owner is another unit now.
  f.Params->RestrictAttacking(Impact(4), first, Ms(100));
  // Had the first unit's id still counted as the owner's, this restriction would have been taken
  // as the unit's own and animation 5 would have stayed.
  EXPECT_EQ(f.Params->CustomAnimation().AnimId, 0);
  EXPECT_EQ(f.Params->CustomAnimation().AffectorId, first);
  f.Params->SetCasting(AbilityCastType::None, Ms(0));
}

TEST(ParamSetComponentTests, GenerationAndDeInit) {
  // Declared outside the inner block, so the capture outlives the fixture and its teardown.
  Testing::LogCapture log;
  {
    ParamFixture f;
    f.Params->OnRevive();
    f.Params->OnRevive();
    // Each revive adds one, so two give 2; DeInit below takes the count back to 0.
    EXPECT_EQ(f.Params->UnitGeneration(), 2);
    f.Params->Freeze(Impact(99));  // left behind on purpose
    f.Params->DeInit();
    EXPECT_EQ(f.Params->UnitGeneration(), 0);
    int32_t lines = 0;
    // Counts exact matches of the text, so other lines logged meanwhile do not disturb the result.
    for (const std::string& t : log.Texts()) lines += t == "Params container not empty" ? 1 : 0;
    EXPECT_EQ(lines, 1);
    // Back in use for the fixture's own teardown.
    f.Params->Init(f.Unit->Data()->UnitParametersComponent(), f.Unit->Data()->AnimationStateComponent(),
                   f.Unit->Data()->SpeedComponent(), f.Rig.World.get());
  }
}


// Records the pushes the component reports.
struct Watcher final : IParameterWatcher {
  std::vector<std::pair<int32_t, uint32_t>> Pushes;
  // The id is stored as its plain number so that expected pushes can be written as pairs such as
  // {1, 7}.
  void Pushed(ID<LogicImpact> impactId, uint32_t index) override { Pushes.emplace_back(impactId.SerializeTo(), index); }
};

TEST(ParamSetComponentTests, TheSetIsToldOfAnImpactsFirstPushOnly) {
  ParamFixture f;
  Watcher watcher;
  // The 7 is an arbitrary index: the component hands it back with each report, which lets a
  // watcher of several parameters tell them apart.
  ASSERT_TRUE(f.List[0]->Watch(&watcher, 7));
  f.Params->RestrictCasting(Impact(1), EntityId::Invalid, Ms(100));
  f.Params->RestrictSelfMoving(Impact(1), Ms(200));
  f.Params->Silence(Impact(1));
  f.Params->Freeze(Impact(2));
  f.Params->Hide(Impact(1));
  using Pushes = std::vector<std::pair<int32_t, uint32_t>>;
  // Five pushes give two reports. Impact 1 pushed four different values but was new just once, and
  // impact 2 coming in between does not make it new again.
  EXPECT_EQ(watcher.Pushes, (Pushes{{1, 7}, {2, 7}}));
  // Gone and back: told again.
  f.Remove(1);
  // One removal clears everything impact 1 held, while the freeze of impact 2 stays.
  EXPECT_FALSE(f.Core().NoCast());
  EXPECT_FALSE(f.Core().Silence());
  EXPECT_FALSE(f.Core().Hidden());
  EXPECT_TRUE(f.Core().Freeze());
  f.Params->Disarm(Impact(1));
  EXPECT_EQ(watcher.Pushes, (Pushes{{1, 7}, {2, 7}, {1, 7}}));
  // Ids it never saw change nothing.
  f.Remove(3);
  f.Suppress(3, true);
  EXPECT_TRUE(f.Core().Disarm());
  EXPECT_TRUE(f.Core().Freeze());
  // The watcher is declared after the fixture and so is destroyed before it. Unhooking it keeps
  // the component from holding a dangling pointer during the fixture's teardown.
  f.List[0]->Watch(nullptr, 0);
}

TEST(ParamSetComponentTests, ABitChangedFromOutsideIsSetAgainByTheNextWinner) {
  ParamFixture f;
  f.Params->Silence(Impact(1));
  // Writes the core behind the component's back, so the core says false while impact 1 still holds
  // the silence.
  f.Core().SetSilence(false);
  // A new winner hands its value over even though the flag's value stays.
  f.Params->Silence(Impact(2));
  EXPECT_TRUE(f.Core().Silence());
  f.Core().SetSilence(false);
  // So does the next one when the winner goes.
  f.Remove(2);
  EXPECT_TRUE(f.Core().Silence());
  // Here the outside write comes while nobody holds the flag. Once impact 3 has come and gone, the
  // component writes false and does not restore the outside value.
  f.Core().SetHidden(true);
  f.Params->Hide(Impact(3));
  f.Remove(3);
  EXPECT_FALSE(f.Core().Hidden());
}

// The twenty as separate parameters of the general kinds, each writing
// its value into a core of its own: what the component must match.
struct Reference {
  using Core = UnitParamSetComponent;
  // The setters built here capture this, so a Reference must stay where it was constructed: a
  // moved one would leave them pointing at the old object.
  explicit Reference(Core* core) : C(core) {
    const auto flag = [this](void (Core::*set)(bool)) {
      return std::make_unique<UnitParameter<bool>>([this, set](const bool& v) { (C->*set)(v); });
    };
    // The combining function keeps the later of two times, so 3000 and 5000 give 5000; equal times
    // give the same value either way.
    const auto time = [this](void (Core::*set)(Time)) {
      return std::make_unique<UnitParamEvaluator<Time>>([this, set](const Time& t) { (C->*set)(t); },
                                                        [](const Time& a, const Time& b) { return b < a ? a : b; });
    };
    NoSelfMove = flag(&Core::SetNoSelfMove);
    NoForceMove = flag(&Core::SetNoForceMove);
    NoSelfRotate = flag(&Core::SetNoSelfRotate);
    NoAttack = flag(&Core::SetNoAttack);
    NoCast = flag(&Core::SetNoCast);
    Untargetable = flag(&Core::SetUntargetable);
    Unaffectable = flag(&Core::SetUnaffectable);
    Invulnerable = flag(&Core::SetInvulnerable);
    Freeze = flag(&Core::SetFreeze);
    Hidden = flag(&Core::SetHidden);
    Catch = flag(&Core::SetCatchLetalDamage);
    Control = flag(&Core::SetUncontrollable);
    Silence = flag(&Core::SetSilence);
    Disarm = flag(&Core::SetDisarm);
    SkyVisual = flag(&Core::SetInTheSkyVisual);
    NoSelfMoveTill = time(&Core::SetSelfMoveReadiness);
    NoAttackTill = time(&Core::SetNoAttackTillTime);
    NoCastTill = time(&Core::SetNoCastTillTime);
    SkyTill = time(&Core::SetToTheSky);
  }
  // Removals and suppressions go to every entry, because one impact may sit in several. A
  // parameter added to this struct must be listed here too, or it would keep ended impacts and
  // part from the component.
  std::vector<IUnitParameter*> All() const {
    return {NoSelfMove.get(), NoForceMove.get(),    NoSelfRotate.get(), NoAttack.get(),     NoCast.get(),
            Untargetable.get(), Unaffectable.get(), Invulnerable.get(), Freeze.get(),       Hidden.get(),
            Catch.get(),      Control.get(),        Silence.get(),      Disarm.get(),       NoSelfMoveTill.get(),
            NoAttackTill.get(), NoCastTill.get(),   SkyVisual.get(),    SkyTill.get()};
  }
  Core* C;
  std::unique_ptr<UnitParameter<bool>> NoSelfMove, NoForceMove, NoSelfRotate, NoAttack, NoCast, Untargetable,
      Unaffectable, Invulnerable, Freeze, Hidden, Catch, Control, Silence, Disarm, SkyVisual;
  std::unique_ptr<UnitParamEvaluator<Time>> NoSelfMoveTill, NoAttackTill, NoCastTill, SkyTill;
};

TEST(ParamSetComponentTests, OneParameterMatchesTwentySeparateOnes) {
  ParamFixture f;
  TrustedTestUnit* other = f.Rig.Spawn(EntityId(6), PlayerRole(2, 0), UnitClassType::Hero, Geom2d::Vector(2, 1));
  UnitParamSetComponent& refCore = *other->Data()->UnitParametersComponent();
  // The flags are compared as a whole, and nothing in Reference writes the hidden flag before its
  // first push, so it is put down by hand to start equal.
  refCore.SetHidden(false);
  Reference ref(&refCore);
  ITrustedUnitParams& params = *f.Params;
  // Every kind of push, by id and time: the component's calls and the
  // general kinds' pushes they stand for.
  using Push = std::function<void(ID<LogicImpact>, Time)>;
  // Each pair must describe the same effect on both sides. A call that restricts until a time is
  // two pushes in the reference, one for the flag and one for the time.
  const std::vector<std::pair<Push, Push>> pushes = {
      {[&](ID<LogicImpact> id, Time t) { params.RestrictCasting(id, EntityId::Invalid, t); },
       [&](ID<LogicImpact> id, Time t) {
         ref.NoCast->Push(id, true);
         ref.NoCastTill->Push(id, t);
       }},
      {[&](ID<LogicImpact> id, Time t) { params.RestrictAttacking(id, EntityId::Invalid, t); },
       [&](ID<LogicImpact> id, Time t) {
         ref.NoAttack->Push(id, true);
         ref.NoAttackTill->Push(id, t);
       }},
      {[&](ID<LogicImpact> id, Time t) { params.RestrictSelfMoving(id, t); },
       [&](ID<LogicImpact> id, Time t) {
         ref.NoSelfMove->Push(id, true);
         ref.NoSelfMoveTill->Push(id, t);
       }},
      {[&](ID<LogicImpact> id, Time t) { params.ToTheSky(id, t, id.SerializeTo() % 2 == 0); },
       [&](ID<LogicImpact> id, Time t) {
         ref.SkyTill->Push(id, t);
         // Parity of the id stands in for the visual argument: ids 2, 4 and 6 raise the visual
         // flag, ids 1, 3 and 5 push the time alone, matching the call above.
         if (id.SerializeTo() % 2 == 0) ref.SkyVisual->Push(id, true);
       }},
      {[&](ID<LogicImpact> id, Time) { params.RestrictSelfRotating(id); },
       [&](ID<LogicImpact> id, Time) { ref.NoSelfRotate->Push(id, true); }},
      {[&](ID<LogicImpact> id, Time) { params.RestrictForceMoving(id); },
       [&](ID<LogicImpact> id, Time) { ref.NoForceMove->Push(id, true); }},
      {[&](ID<LogicImpact> id, Time) { params.RestrictAffects(id); },
       [&](ID<LogicImpact> id, Time) { ref.Unaffectable->Push(id, true); }},
      {[&](ID<LogicImpact> id, Time) { params.RestrictTargeting(id); },
       [&](ID<LogicImpact> id, Time) { ref.Untargetable->Push(id, true); }},
      {[&](ID<LogicImpact> id, Time) { params.RestrictTakeDamage(id); },
       [&](ID<LogicImpact> id, Time) { ref.Invulnerable->Push(id, true); }},
      {[&](ID<LogicImpact> id, Time) { params.RestrictControl(id); },
       [&](ID<LogicImpact> id, Time) { ref.Control->Push(id, true); }},
      {[&](ID<LogicImpact> id, Time) { params.Freeze(id); }, [&](ID<LogicImpact> id, Time) { ref.Freeze->Push(id, true); }},
      {[&](ID<LogicImpact> id, Time) { params.Hide(id); }, [&](ID<LogicImpact> id, Time) { ref.Hidden->Push(id, true); }},
      {[&](ID<LogicImpact> id, Time) { params.CatchLethalDamage(id); },
       [&](ID<LogicImpact> id, Time) { ref.Catch->Push(id, true); }},
      {[&](ID<LogicImpact> id, Time) { params.Silence(id); },
       [&](ID<LogicImpact> id, Time) { ref.Silence->Push(id, true); }},
      {[&](ID<LogicImpact> id, Time) { params.Disarm(id); }, [&](ID<LogicImpact> id, Time) { ref.Disarm->Push(id, true); }},
  };
  // A failed ASSERT leaves this lambda, not the test, so the loop goes on and later steps may
  // report as well; the first reported step is the one to look at.
  const auto same = [&](const std::string& what) {
    const UnitParamSetComponent& a = f.Core();
    ASSERT_EQ(a.UnitFlags(), refCore.UnitFlags()) << what;
    ASSERT_EQ(a.SelfMoveReadiness(), refCore.SelfMoveReadiness()) << what;
    ASSERT_EQ(a.NoCastTillTime(), refCore.NoCastTillTime()) << what;
    ASSERT_EQ(a.NoAttackTillTime(), refCore.NoAttackTillTime()) << what;
    ASSERT_EQ(a.InTheSkyTillTime(), refCore.InTheSkyTillTime()) << what;
  };
  // Fixed seeds make each run repeat exactly, so the seed and step in a failure message are enough
  // to reach it again.
  for (uint32_t seed : {3u, 11u, 2024u}) {
    uint32_t state = seed;
    const auto next = [&state](uint32_t n) {
      // The unsigned arithmetic wraps at 32 bits by definition, which keeps the sequence the same
      // on every platform.
      state = state * 1664525u + 1013904223u;
      // The lowest bits of such a generator repeat after short cycles, so eight are dropped before
      // the remainder gives a number from 0 to n - 1.
      return (state >> 8) % n;
    };
    for (int32_t step = 0; step < 600; ++step) {
      // Few ids, so that impacts push into several parameters and again
      // after their removal; few times, so that the latest is often shared.
      const ID<LogicImpact> id = Impact(int32_t(next(6)) + 1);
      // Of the ten values, 0 to 5 push, 6 and 7 remove, 8 suppresses and 9 lifts a suppression.
      // Pushes outnumber removals, so impacts pile up on the parameters.
      const uint32_t op = next(10);
      const std::string what = "seed " + std::to_string(seed) + " step " + std::to_string(step);
      if (op < 6) {
        const auto& push = pushes[next(uint32_t(pushes.size()))];
        // Gives 0, 100, 200 or 300 ms. Zero is included on purpose of coverage: the flag is then
        // raised with a till-time equal to that of no restriction.
        const Time t = Ms(100 * int32_t(next(4)));
        push.first(id, t);
        push.second(id, t);
      } else if (op < 8) {
        f.Remove(id.SerializeTo());
        for (IUnitParameter* p : ref.All()) p->Remove(id);
      } else {
        const bool on = op == 8;
        f.Suppress(id.SerializeTo(), on);
        for (IUnitParameter* p : ref.All()) p->Suppress(id, on);
      }
      same(what);
    }
    // Ids 1 to 6 are all that next(6) + 1 can give, so this empties both sides and the next seed
    // starts without held impacts.
    for (int32_t i = 1; i <= 6; ++i) {
      f.Remove(i);
      for (IUnitParameter* p : ref.All()) p->Remove(Impact(i));
    }
    same("seed " + std::to_string(seed) + " end");
    // Equality alone would also hold if both sides kept a flag, so one flag is checked to be
    // really down.
    EXPECT_FALSE(f.Core().NoCast());
  }
}

}  // namespace
