// Base strategies by type, the strategies impacts force on units and the
// logic impact that carries them onto a unit's strategy stack.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/commands/Commands.h"
#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/common/units/UnitHealthComponent.h"
#include "battle/common/units/UnitMovementComponents.h"
#include "battle/trusted/impacts/StrategiesForced.h"
#include "battle/trusted/impacts/StrategiesSimple.h"
#include "battle/trusted/impacts/StrategyFactory.h"
#include "battle/trusted/impacts/StrategyImpacts.h"
#include "battle/trusted/units/LogicSet.h"
#include "battle/trusted/units/TrustedUnitSmallComponents.h"
#include "testing/LogCapture.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;
using Shared::Battle::Trusted::Strategy;
using namespace Shared::Battle::Common::Commands;

// Keeps what strategies push, releasing it at the end.
class Recorder final : public CommandWriter {
 public:
  ~Recorder() override { Clear(); }
  // Takes over the pusher's reference; Clear gives it back, so a command must not be used after
  // Clear.
  void Push(CommandData* cmd) override { mCommands.push_back(cmd); }
  void Clear() {
    for (CommandData* c : mCommands) c->Release();
    mCommands.clear();
  }
  size_t Count() const { return mCommands.size(); }
  // Gives null when the command is of another kind, while an index past the end throws from at().
  // Tests therefore assert the count before they read a command.
  MoveToCommandData* Move(size_t i) const { return dynamic_cast<MoveToCommandData*>(mCommands.at(i)); }
  TryCastAbilityCommandData* Cast(size_t i) const { return dynamic_cast<TryCastAbilityCommandData*>(mCommands.at(i)); }

 private:
  std::vector<CommandData*> mCommands;
};

// A world with one unit of team 2 whose idle period is the whole tick.
struct StrategyRig {
  TrustedWorldRig Rig;
  TrustedTestUnit* Unit;
  Recorder Commands;

  explicit StrategyRig(Vector at = Vector(0, 0), float speed = 4.0f) {
    // Past the first tick, whose start is the strategies' "no time".
    Rig.Tick();
    Rig.Tick();
    Unit = Spawn(EntityId(5), PlayerRole(2, 0), at, speed);
  }
  TrustedTestUnit* Spawn(EntityId id, PlayerRole role, Vector at, float speed = 4.0f) {
    TrustedTestUnit* unit = Rig.Spawn(id, role, UnitClassType::Minion, at);
    // A strategy may move only within the unit's idle period, so a full tick span gives it the
    // whole tick to spend. Tests of a used-up tick overwrite this value.
    unit->IdlePeriod = Rig.World->TickSpan();
    unit->Data()->SpeedComponent()->SetSpeed(speed);
    return unit;
  }
  // The next tick; the unit's idle period follows it.
  void Tick() {
    Rig.Tick();
    // Only the main unit is refreshed; units made later through Spawn keep the idle period they
    // were given there.
    for (TrustedTestUnit* u : {Unit}) u->IdlePeriod = Rig.World->TickSpan();
  }
  void Step(Strategy& strategy) { strategy.ProcessStep(*Rig.World, Commands); }
  // Moves the unit as the command would.
  void Apply(size_t i) {
    // The command has to be applied before Commands.Clear() releases it. A failed assertion here
    // returns from Apply alone, not from the calling test.
    MoveToCommandData* move = Commands.Move(i);
    ASSERT_NE(move, nullptr);
    Unit->Move(move->Duration(), move->Delta(), move->Direction(), false, false);
  }
  void Place(TrustedTestUnit* unit, Vector at) {
    // Sets the position directly without a command, so to a strategy it looks like a push from
    // outside.
    unit->Data()->PositionComponent()->SetPosition(at, Geom2d::Rotation::Identity, 0.0f,
                                                   Shared::Battle::Common::MoveCollisionType::WithCollisions);
  }
  // Returns a copy, so drawing from it predicts what a strategy will draw without advancing the
  // world's generator. Comparing the next value of both afterwards shows how many draws the
  // strategy made.
  SubtractiveRandom RandomNow() const { return Rig.Random; }
};

void ExpectNear(Vector actual, Vector expected, float eps = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
}

TEST(StrategyFactoryTests, MakesTheSimpleTypesAndRefusesTheOthers) {
  StrategyRig s;
  struct Row {
    StrategyType type;
    bool made;
    const char* assertion;
  };
  // Undefined gives null silently, while the last two rows give null and one logged assertion,
  // with the name in the text for TemplateStrategy and the bare number for 7.
  const Row rows[] = {{StrategyType::Undefined, false, nullptr},
                      {StrategyType::NOP, true, nullptr},
                      {StrategyType::BrownianMotion, true, nullptr},
                      {StrategyType::ReturnToOrigin, true, nullptr},
                      {StrategyType::DebugReturnToOrigin, true, nullptr},
                      {StrategyType::TemplateStrategy, false, "Assertion failed: Strategy TemplateStrategy is not implemented"},
                      {StrategyType(7), false, "Assertion failed: Strategy 7 is not implemented"}};
  for (const Row& row : rows) {
    // A fresh capture for each row keeps the counts below from including earlier rows' messages.
    Testing::LogCapture log;
    std::unique_ptr<Strategy> made = Factory::CreateStrategy(row.type, s.Unit);
    EXPECT_EQ(made != nullptr, row.made) << int32_t(row.type);
    if (row.assertion != nullptr) {
      ASSERT_EQ(log.Count(), 1u);
      EXPECT_EQ(log.Texts()[0], row.assertion);
    } else {
      EXPECT_EQ(log.Count(), 0u) << int32_t(row.type);
    }
  }
  // The table only tells null from non-null; these casts check that each type gives its own class.
  EXPECT_NE(dynamic_cast<NOP*>(Factory::CreateStrategy(StrategyType::NOP, s.Unit).get()), nullptr);
  EXPECT_NE(dynamic_cast<BrownianMotion*>(Factory::CreateStrategy(StrategyType::BrownianMotion, s.Unit).get()),
            nullptr);
  EXPECT_NE(dynamic_cast<ReturnToOrigin*>(Factory::CreateStrategy(StrategyType::ReturnToOrigin, s.Unit).get()),
            nullptr);
  EXPECT_NE(
      dynamic_cast<DebugReturnToOrigin*>(Factory::CreateStrategy(StrategyType::DebugReturnToOrigin, s.Unit).get()),
      nullptr);
}

// Tells when it ends.
struct EndsVisibly final : Strategy {
  // Holds a reference, so the flag must outlive the strategy that sets it.
  explicit EndsVisibly(bool& ended) : Ended(ended) {}
  ~EndsVisibly() override { Ended = true; }
  void ProcessStep(IServerWorld&, CommandWriter&) override {}
  bool& Ended;
};

TEST(StrategyFactoryTests, TheWorldBuildsBaseStrategiesAndKeepsThemWhileTheUnitLives) {
  StrategyRig s;
  // The world's own AI object: base strategies by type, no template bots.
  IAIResourcesHandler* ai = s.Rig.World->AiTrustedResources();
  ASSERT_NE(ai, nullptr);
  EXPECT_EQ(ai->BuildStrategy(StrategyType::TemplateStrategy, s.Unit, *s.Rig.World, nullptr, 3), nullptr);
  std::unique_ptr<Strategy> built = ai->BuildStrategy(StrategyType::ReturnToOrigin, s.Unit, *s.Rig.World, nullptr, 0);
  EXPECT_NE(dynamic_cast<ReturnToOrigin*>(built.get()), nullptr);

  TrustedStrategyComponent* component = TrustedStrategyComponent::Construct(s.Unit, s.Unit->Data());
  s.Unit->StrategyStandIn = component;
  s.Rig.World->SetStrategy(StrategyType::BrownianMotion, 0, nullptr, nullptr, s.Unit);
  EXPECT_NE(dynamic_cast<BrownianMotion*>(component->Current()), nullptr);
  // A null unit changes nothing; a template type leaves the unit without one.
  s.Rig.World->SetStrategy(StrategyType::NOP, 0, nullptr, nullptr, nullptr);
  // The brownian strategy set above is dropped even though nothing could be built to take its
  // place.
  s.Rig.World->SetStrategy(StrategyType::TemplateStrategy, 4, nullptr, nullptr, s.Unit);
  EXPECT_EQ(component->Current(), nullptr);
  bool ended = false;
  s.Rig.World->SetStrategy(s.Unit, std::make_unique<EndsVisibly>(ended));
  EXPECT_NE(dynamic_cast<EndsVisibly*>(component->Current()), nullptr);
  // A new one replaces it, the old one ends once the unit has let it go.
  s.Rig.World->SetStrategy(s.Unit, std::make_unique<NOP>());
  EXPECT_TRUE(ended);
  EXPECT_NE(dynamic_cast<NOP*>(component->Current()), nullptr);
  // From here on the unit has no component standing in, so the last part checks the strategy's
  // lifetime through the unit's removal instead of a replacement.
  component->Free();
  s.Unit->StrategyStandIn = nullptr;
  component->Release();
  // The unit's removal takes its strategy with it.
  ended = false;
  // The flag is cleared just before, since the replacement above left it true and the last check
  // would pass regardless.
  s.Rig.World->SetStrategy(s.Unit, std::make_unique<EndsVisibly>(ended));
  s.Unit->MarkForDestroy();
  s.Rig.World->UnitRepository().ClearDestroyed(true);
  EXPECT_TRUE(ended);
}

TEST(BrownianMotionTests, TurnsOnTheFirstStepAndPullsTowardsTheOrigin) {
  struct Row {
    Vector at;
    bool idle;
  };
  // The rows cover no pull, a strong pull, and a unit without idle time, which still picks a
  // direction but pushes no command.
  for (const Row& row : {Row{Vector(0, 0), true}, Row{Vector(40, 0), true}, Row{Vector(3, -2), false}}) {
    StrategyRig s(row.at);
    if (!row.idle) s.Unit->IdlePeriod = TimeSpan::Empty();
    BrownianMotion strategy;
    strategy.AttachTo(s.Unit);
    // Copied before the step, so the draws can be replayed here in the strategy's order: the turn
    // length first, then the angle. Swapping the two lines below would give other values.
    SubtractiveRandom expected = s.RandomNow();
    s.Step(strategy);
    // A draw of 0.25 gives a turn of 0.75 s; the added 0.5 keeps a turn from being shorter than
    // half a second.
    const double turn = expected.NextDouble() + 0.5;
    const double angle = expected.NextDouble() * 2.0 * 3.141592653589793;
    // A circle of radius 4 plus a tenth of the way back to the origin. At (40, 0) the pull is (-4,
    // 0), so angle 0 gives a standstill and half a turn gives (-8, 0): the unit cannot drift
    // further out along x from there.
    const Vector direction =
        Vector(4.0f * float(std::cos(angle)), 4.0f * float(std::sin(angle))) - 0.1f * row.at;
    EXPECT_EQ(strategy.LastTurn(), s.Rig.World->TickStart());
    EXPECT_EQ(strategy.TurnLength(), turn);
    // Compared exactly, so the expression above must keep the same mix of double and float as the
    // strategy's.
    EXPECT_EQ(strategy.Direction(), direction);
    // Exactly two draws.
    EXPECT_EQ(s.Rig.Random.Next(), expected.Next());
    if (!row.idle) {
      EXPECT_EQ(s.Commands.Count(), 0u);
      continue;
    }
    ASSERT_EQ(s.Commands.Count(), 1u);
    MoveToCommandData* move = s.Commands.Move(0);
    EXPECT_EQ(move->Target(), EntityId(5));
    EXPECT_EQ(move->Duration(), DeltaTime::FromMiliseconds(TrustedWorldRig::TICK_MS));
    EXPECT_EQ(move->Delta(), direction * 0.05f);
    // Only at the origin is there no pull, so only there is the length known in advance: 4 per
    // second over 0.05 s is 0.2, whatever the angle.
    if (row.at == Vector(0, 0)) {
      EXPECT_NEAR(move->Delta().Magnitude(), 0.2f, 1e-6f);
    }
  }
}

TEST(BrownianMotionTests, KeepsItsDirectionUntilTheTurnIsDue) {
  StrategyRig s;
  BrownianMotion strategy;
  strategy.AttachTo(s.Unit);
  s.Step(strategy);
  const Vector first = strategy.Direction();
  const double length = strategy.TurnLength();
  int32_t ticks = 0;
  // No new draw while no more than the turn length has passed.
  while ((s.Rig.World->TickStart() - strategy.LastTurn()).Seconds() + 0.05 <= length) {
    // The loop condition already adds the coming tick's 0.05 s, so this step still falls within
    // the turn. With a length of 0.72 s the body runs 14 times and ends at 0.70 s, since 0.75
    // would be too late.
    s.Tick();
    SubtractiveRandom before = s.RandomNow();
    s.Step(strategy);
    EXPECT_EQ(strategy.Direction(), first);
    EXPECT_EQ(s.Rig.Random.Next(), before.Next());
    ++ticks;
  }
  // A turn lasts at least 0.5 s, about ten ticks, so this low bound only proves that the loop
  // really ran.
  EXPECT_GT(ticks, 5);
  // This tick takes the elapsed time past the turn length, so the step must record a new turn.
  s.Tick();
  s.Step(strategy);
  EXPECT_EQ(strategy.LastTurn(), s.Rig.World->TickStart());
}

TEST(ReturnToOriginTests, WalksBackAfterItsRestWithAnExactLastStep) {
  StrategyRig s(Vector(1, 1));
  ReturnToOrigin strategy;
  strategy.AttachTo(s.Unit);
  // The origin is the place where the unit stood when the strategy was attached.
  EXPECT_EQ(strategy.Origin(), Vector(1, 1));
  // Pushed away: the first step only notices.
  s.Place(s.Unit, Vector(1.95f, 1));
  SubtractiveRandom before = s.RandomNow();
  s.Step(strategy);
  EXPECT_EQ(s.Commands.Count(), 0u);
  EXPECT_EQ(s.Rig.Random.Next(), before.Next());
  // Then the rest starts with one draw of 0 to 2 s.
  s.Tick();
  SubtractiveRandom expected = s.RandomNow();
  const Time restFrom = s.Rig.World->TickStart();
  s.Step(strategy);
  // The draw is replayed from the copy. StartWait is the tick's start plus this delta and so may
  // lie in the future: a draw of 0.5 puts it 1 s ahead, and the walk begins a little over 6 s
  // after this step.
  const DeltaTime delta = DeltaTime::FromSeconds(2.0 * expected.NextDouble());
  EXPECT_EQ(strategy.WaitDelta(), delta);
  EXPECT_EQ(strategy.StartWait(), restFrom + delta);
  EXPECT_EQ(s.Commands.Count(), 0u);
  // Nothing until more than 5 s after the rest's start.
  const Time walkFrom = strategy.StartWait();
  while (s.Commands.Count() == 0) {
    // Ends the test if the walk never starts, as the loop has no other bound. It is checked before
    // the tick, so the walk may begin at most one tick of 50 ms after the 5 s.
    ASSERT_LE(s.Rig.World->TickStart() - walkFrom, DeltaTime::FromMiliseconds(5000));
    s.Tick();
    s.Step(strategy);
  }
  EXPECT_GT(s.Rig.World->TickStart() - walkFrom, DeltaTime::FromMiliseconds(5000));
  EXPECT_LE(s.Rig.World->TickStart() - walkFrom, DeltaTime::FromMiliseconds(5050));
  // 0.95 away at 2 per second: nine stretches of 0.1, then the 0.05 left at once.
  for (int32_t i = 0; i < 10; ++i) {
    // The first pass reads the command that ended the waiting loop; each later pass reads the one
    // pushed by the step at the end of the pass before.
    ASSERT_EQ(s.Commands.Count(), 1u) << i;
    const Vector delta1 = s.Commands.Move(0)->Delta();
    if (i < 9) {
      EXPECT_NEAR(delta1.x, -0.1f, 1e-5f) << i;
    } else {
      EXPECT_NEAR(delta1.x, -0.05f, 1e-4f);
      // The rest is cleared as soon as the last stretch is pushed, before the unit has moved.
      EXPECT_EQ(strategy.StartWait(), Time::Zero());
    }
    // The strategy only pushes commands, so without this the unit would stay in place and the
    // distance left would not shrink.
    s.Apply(0);
    s.Commands.Clear();
    s.Tick();
    s.Step(strategy);
  }
  ExpectNear(s.Unit->Position(), Vector(1, 1), 1e-4f);
  EXPECT_EQ(s.Commands.Count(), 0u);
}

TEST(ReturnToOriginTests, AHurtUnitAtItsOriginAsksForTheHealingCastEveryTick) {
  StrategyRig s(Vector(2, 0));
  auto* health = s.Unit->Data()->HealthComponent();
  // Hurt again before every step: the world's regeneration heals it meanwhile.
  auto hurt = [&] {
    if (s.Unit->Health() >= s.Unit->MaxHealth()) {
      // Brings a full unit to 10 below its maximum: at 100 of 100 the change is -10. A unit
      // already below its maximum is left as it is.
      health->ChangeHp(s.Unit->MaxHealth() - s.Unit->Health() - 10, health->GetGeneration());
    }
    ASSERT_LT(s.Unit->Health(), s.Unit->MaxHealth());
  };
  hurt();
  ReturnToOrigin strategy;
  strategy.AttachTo(s.Unit);
  // This step only starts the rest, whose start is kept as the reference for every later tick.
  s.Step(strategy);
  const Time restFrom = strategy.StartHeal();
  EXPECT_EQ(restFrom, s.Rig.World->TickStart());
  int32_t casts = 0;
  for (int32_t tick = 0; tick < 60; ++tick) {
    s.Tick();
    s.Commands.Clear();
    // Has to come after the tick, which may heal the unit to full, and before the step, which must
    // find it hurt.
    hurt();
    s.Step(strategy);
    // The comparison is strict: pass 39 is exactly 2000 ms after the rest's start and still
    // silent, and pass 40, at 2050 ms, is the first to ask.
    const bool due = s.Rig.World->TickStart() - restFrom > DeltaTime::FromMiliseconds(2000);
    ASSERT_EQ(s.Commands.Count(), due ? 1u : 0u) << tick;
    if (!due) continue;
    ++casts;
    TryCastAbilityCommandData* cast = s.Commands.Cast(0);
    ASSERT_NE(cast, nullptr);
    EXPECT_EQ(cast->Caster(), EntityId(5));
    EXPECT_EQ(cast->SlotType(), AbilitySlotType::Active);
    EXPECT_EQ(cast->SlotTypeId().SerializeTo(), 4);
    EXPECT_EQ(cast->AbilityTarget().TargetAsEntity(), EntityId(5));
    EXPECT_EQ(cast->AbilityId(), -1);
    EXPECT_FALSE(cast->CanCastNonPublicSlot());
  }
  // Passes 0 to 39 are silent, which leaves 20 casts, one per tick: the strategy does not wait
  // between its requests.
  EXPECT_EQ(casts, 60 - 40);
}

TEST(ReturnToOriginTests, AUsedUpTickMovesNothingAndKeepsTheExpectedPlace) {
  StrategyRig s(Vector(0, 0));
  ReturnToOrigin strategy;
  strategy.AttachTo(s.Unit);
  s.Place(s.Unit, Vector(1, 0));
  s.Step(strategy);  // the displacement is noticed
  // No command is expected, so the time limit is what ends this loop. A rest takes at most about 2
  // s of draw plus 5 s, so by 9 s the strategy would be walking if it had time to.
  while (s.Commands.Count() == 0 && s.Rig.World->TickStart() < Time::FromSeconds(9.0)) {
    s.Tick();
    // Tick sets the idle period to the full span, so it must be emptied after the tick and before
    // the step.
    s.Unit->IdlePeriod = TimeSpan::Empty();
    s.Step(strategy);
  }
  EXPECT_EQ(s.Commands.Count(), 0u);
  // With time again it walks, from where the strategy expects it.
  s.Tick();
  s.Step(strategy);
  ASSERT_EQ(s.Commands.Count(), 1u);
  // One ordinary stretch of 0.1: the ticks without time have not been saved up into a longer step.
  ExpectNear(s.Commands.Move(0)->Delta(), Vector(-0.1f, 0));
}

TEST(ReturnToOriginTests, DebugVariantKeepsItsFirstOriginRestsAFlatThreeSecondsAndMarksInvulnerable) {
  StrategyRig s(Vector(0, 0));
  DebugReturnToOrigin strategy(s.Unit);
  strategy.AttachTo(s.Unit);
  // Detaching and attaching again at another place would give a plain ReturnToOrigin a new origin;
  // this one must keep (0, 0).
  strategy.AttachTo(nullptr);
  s.Place(s.Unit, Vector(0, 1));
  strategy.AttachTo(s.Unit);
  ASSERT_TRUE(strategy.Origin().has_value());
  EXPECT_EQ(*strategy.Origin(), Vector(0, 0));
  // Construction, two attachments and one detachment leave exactly two marks, both true, so the
  // detachment does not take the mark back.
  EXPECT_EQ(s.Unit->InvulnerableMarks, (std::vector<bool>{true, true}));
  SubtractiveRandom before = s.RandomNow();
  const Time restFrom = s.Rig.World->TickStart();
  s.Step(strategy);
  while (s.Commands.Count() == 0) {
    s.Tick();
    s.Step(strategy);
  }
  // At least 3 s, and no draws.
  EXPECT_EQ(s.Rig.World->TickStart() - restFrom, DeltaTime::FromMiliseconds(3000));
  EXPECT_EQ(s.Rig.Random.Next(), before.Next());
  ExpectNear(s.Commands.Move(0)->Delta(), Vector(0, -0.1f));
}

// --- forced strategies ---------------------------------------------------------------------

TEST(ForcedStrategyTests, CharmWalksToTheCharmerAndStopsWhenItDies) {
  StrategyRig s(Vector(0, 0));
  s.Rig.Movement.AvoidanceReachesTarget = true;
  TrustedTestUnit* charmer = s.Spawn(EntityId(6), PlayerRole(3, 0), Vector(3, 0));
  CharmStrategy strategy(charmer, -1.0f, true);
  // The distance went in as -1 and its sign is dropped.
  EXPECT_EQ(strategy.Distance(), 1.0f);
  strategy.AttachTo(s.Unit);
  s.Step(strategy);
  ASSERT_EQ(s.Commands.Count(), 1u);
  // Speed 4 over a tick of 0.05 s gives 0.2, far less than the 2 left before the stopping
  // distance.
  ExpectNear(s.Commands.Move(0)->Delta(), Vector(0.2f, 0));
  EXPECT_EQ(s.Rig.Movement.LastLookDistance, 0.00001f);
  // Within the distance the step ends exactly there.
  s.Commands.Clear();
  // The charmer at x = 3 is 1.1 away and the distance to keep is 1, so only 0.1 of the possible
  // 0.2 is walked.
  s.Place(s.Unit, Vector(1.9f, 0));
  s.Step(strategy);
  ASSERT_EQ(s.Commands.Count(), 1u);
  ExpectNear(s.Commands.Move(0)->Delta(), Vector(0.1f, 0));
  s.Commands.Clear();
  s.Place(s.Unit, Vector(2, 0));
  s.Step(strategy);
  EXPECT_EQ(s.Commands.Count(), 0u);
  // A dead charmer stops the strategy for good.
  charmer->KillMe(false);
  // Moved back out of the stopping distance, where a living charmer would draw a step, so the
  // missing command can only come from the death.
  s.Place(s.Unit, Vector(0, 0));
  s.Step(strategy);
  EXPECT_TRUE(strategy.IsStopped());
  EXPECT_EQ(s.Commands.Count(), 0u);
}

TEST(ForcedStrategyTests, FearStepsAwayToItsDistanceAndAStrategyOfItsOwnUnitStops) {
  StrategyRig s(Vector(1, 0));
  s.Rig.Movement.AvoidanceReachesTarget = true;
  TrustedTestUnit* controller = s.Spawn(EntityId(6), PlayerRole(3, 0), Vector(0, 0));
  // Without further arguments the distance is 0, so the unit already counts as far enough away.
  FearStrategy still(controller);
  still.AttachTo(s.Unit);
  s.Step(still);
  EXPECT_EQ(s.Commands.Count(), 0u);  // distance 0: never a step
  FearStrategy fear(controller, 1.1f, true);
  fear.AttachTo(s.Unit);
  s.Step(fear);
  ASSERT_EQ(s.Commands.Count(), 1u);
  // The unit is 1 away and has to reach 1.1, so the step is cut from 0.2 to 0.1.
  ExpectNear(s.Commands.Move(0)->Delta(), Vector(0.1f, 0));

  FearStrategy self(s.Unit, 3.0f, true);
  self.AttachTo(s.Unit);
  EXPECT_TRUE(self.IsSelfControlled());
  // Being its own controller stops the strategy on attachment, without a step; a null controller,
  // below, is noticed only at the first step.
  EXPECT_TRUE(self.IsStopped());
  // A controller that was never found counts as dead.
  CharmStrategy none(nullptr, 0.0f, true);
  none.AttachTo(s.Unit);
  EXPECT_FALSE(none.IsStopped());
  s.Commands.Clear();
  s.Step(none);
  EXPECT_TRUE(none.IsStopped());
  EXPECT_EQ(s.Commands.Count(), 0u);
}

TEST(ForcedStrategyTests, TauntWalksUpToTheTaunterUnlessItIsHiddenOrUntargetable) {
  StrategyRig s(Vector(0, 0));
  s.Rig.Movement.AvoidanceReachesTarget = true;
  TrustedTestUnit* taunter = s.Spawn(EntityId(6), PlayerRole(3, 0), Vector(5, 0));
  // No distance is passed, so how close the unit walks depends on its attack or, without an attack
  // slot as here, on the bodies.
  TauntStrategy strategy(taunter);
  strategy.AttachTo(s.Unit);
  // No attack slot: out of the body's reach, so closer.
  s.Step(strategy);
  ASSERT_EQ(s.Commands.Count(), 1u);
  ExpectNear(s.Commands.Move(0)->Delta(), Vector(0.2f, 0));
  EXPECT_FALSE(strategy.IgnoreUnitSize());

  auto* params = taunter->Data()->UnitParametersComponent();
  struct Row {
    const char* what;
    bool hidden;
    bool untargetable;
  };
  for (const Row& row : {Row{"hidden", true, false}, Row{"untargetable", false, true}}) {
    s.Commands.Clear();
    // Both flags are written in each row, so the second row also takes back the hiding of the
    // first.
    params->SetHidden(row.hidden);
    params->SetUntargetable(row.untargetable);
    s.Step(strategy);
    EXPECT_EQ(s.Commands.Count(), 0u) << row.what;
    // Unlike a charmer's death this does not end the strategy: it stands still but stays in force.
    EXPECT_FALSE(strategy.IsStopped()) << row.what;
  }
}

TEST(ForcedStrategyTests, PanicWandersInsideItsZoneAndStopsOutsideIt) {
  StrategyRig s(Vector(0, 0));
  s.Rig.Movement.AvoidanceReachesTarget = true;
  // The unit is 10 from the zone's centre, outside a radius of 2, and this is settled on
  // attachment without a step.
  PanicStrategy outside(nullptr, Vector(10, 0), -2.0f, 1.0f);
  outside.AttachTo(s.Unit);
  EXPECT_TRUE(outside.IsStopped());

  PanicStrategy panic(nullptr, Vector(0, 0), 0.5f, -1.0f);
  panic.AttachTo(s.Unit);
  EXPECT_FALSE(panic.IsStopped());
  SubtractiveRandom expected = s.RandomNow();
  s.Step(panic);
  // One draw gives the angle. The shortened constant has to stay as it is, because the direction
  // is compared exactly.
  const Vector direction = Vector::FromRadiansAngle(float(expected.NextDouble() * 6.283184));
  EXPECT_EQ(panic.Direction(), direction);
  // A leg of length 1, given as -1 above, takes 0.25 s at speed 4. The division is done in float
  // and only then widened, which the exact comparison relies on.
  EXPECT_EQ(panic.TurnTime(), double(1.0f / 4.0f));
  ASSERT_EQ(s.Commands.Count(), 1u);
  ExpectNear(s.Commands.Move(0)->Delta(), direction * 0.2f);
  // A leg that would leave the zone moves nothing and the next step turns.
  s.Commands.Clear();
  // At 0.45 along the direction a step of 0.2 would end at 0.65, outside the radius of 0.5.
  s.Place(s.Unit, direction * 0.45f);
  s.Tick();
  s.Step(panic);
  EXPECT_EQ(s.Commands.Count(), 0u);
  // Zeroing the turn time makes the next step draw a new direction instead of running into the
  // edge again.
  EXPECT_EQ(panic.TurnTime(), 0.0);
  s.Tick();
  // Taken after the tick and right before the step, so that the next draw belongs to the strategy.
  SubtractiveRandom again = s.RandomNow();
  s.Step(panic);
  EXPECT_EQ(panic.Direction(), Vector::FromRadiansAngle(float(again.NextDouble() * 6.283184)));
  // Out of the zone: stopped.
  s.Place(s.Unit, Vector(3, 0));
  s.Step(panic);
  EXPECT_TRUE(panic.IsStopped());
}

// --- the strategy stack ---------------------------------------------------------------------

struct StackRig : StrategyRig {
  LogicSet* Set;
  TrustedStrategyComponent* Component;

  StackRig() : StrategyRig(Vector(0, 0)) {
    Set = LogicSet::Construct(Unit, Rig.World.get(), PassThroughWrappersFactoryTrusted::Instance());
    Component = TrustedStrategyComponent::Construct(Unit, Unit->Data());
    // The component's parameters must be in the set before any forced impact is applied, as that
    // is the link by which the set changes the strategy stack.
    Set->AddUnitParamsFromProvider(*Component);
    Unit->LogicSetStandIn = Set;
    Unit->StrategyStandIn = Component;
  }
  ~StackRig() {
    // Impacts go while the component still exists, so that their strategies can leave its stack;
    // the set itself is released last.
    Set->RemoveAllImpacts();
    Component->Free();
    Component->Release();
    Unit->LogicSetStandIn = nullptr;
    Unit->StrategyStandIn = nullptr;
    Set->Release();
  }
  ID<LogicImpact> Force(ImpactType type, std::shared_ptr<Strategy> strategy) {
    // The source id is 6 for every forced strategy, whichever unit it follows. A refused impact
    // shows as an invalid id, which callers assert on.
    return Set->TryApplyImpact(BehaviourImpact::Construct(type, EntityId(6), Unit, std::move(strategy), 0.0f, nullptr));
  }
};

TEST(StrategyStackTests, TheNewestUnsuppressedForcedStrategyRunsAndAnUncoveredOneAttachesAgain) {
  StackRig s;
  s.Rig.Movement.AvoidanceReachesTarget = true;
  TrustedTestUnit* charmer = s.Spawn(EntityId(6), PlayerRole(3, 0), Vector(4, 0));
  TrustedTestUnit* scarer = s.Spawn(EntityId(7), PlayerRole(3, 0), Vector(-1, 0));
  ReturnToOrigin base;
  // The component keeps a plain pointer to this local. The local is destroyed before the rig, so
  // the test has to take it off again at its end.
  s.Component->SetBaseStrategy(&base);
  EXPECT_EQ(base.Origin(), Vector(0, 0));

  auto charm = std::make_shared<CharmStrategy>(charmer, 0.0f, true);
  const ID<LogicImpact> charmId = s.Force(ImpactType::Charm, charm);
  ASSERT_TRUE(charmId.IsValid());
  EXPECT_EQ(s.Component->Current(), charm.get());
  s.Component->ProcessStep(*s.Rig.World, s.Commands);
  ASSERT_EQ(s.Commands.Count(), 1u);
  // Moves the unit off (0, 0), without which the later check of the base's new origin would prove
  // nothing.
  s.Apply(0);
  s.Commands.Clear();

  // A newer fear suppresses the charm.
  auto fear = std::make_shared<FearStrategy>(scarer, 3.0f, true);
  const ID<LogicImpact> fearId = s.Force(ImpactType::Fear, fear);
  ASSERT_TRUE(fearId.IsValid());
  EXPECT_EQ(s.Component->Current(), fear.get());
  // A suppressed strategy is detached from the unit but stays alive, as its impact is still in the
  // set.
  EXPECT_EQ(charm->ControlledUnit(), nullptr);
  // The fear ends: the charm is uncovered and attached again.
  ASSERT_TRUE(s.Set->RemoveImpact(fearId));
  EXPECT_EQ(s.Component->Current(), charm.get());
  EXPECT_EQ(charm->ControlledUnit(), s.Unit);
  // Only the test's own pointer is left, so neither the set nor the component still holds the
  // ended fear.
  EXPECT_EQ(fear.use_count(), 1);
  // The charm ends: the base takes the unit's new place as its origin.
  ASSERT_TRUE(s.Set->RemoveImpact(charmId));
  EXPECT_EQ(s.Component->Current(), &base);
  // The base is attached afresh when it is uncovered, so it returns to where the charm left the
  // unit, not to where it first stood.
  EXPECT_EQ(base.Origin(), s.Unit->Position());
  EXPECT_NE(base.Origin(), Vector(0, 0));
  EXPECT_EQ(charm.use_count(), 1);
  s.Component->SetBaseStrategy(nullptr);
}

}  // namespace
