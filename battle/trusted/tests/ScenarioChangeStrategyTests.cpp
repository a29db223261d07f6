// The scenario action that changes the strategy of tagged units in a PvE
// mission of real units: for good, or overriding until it is completed
// from outside; waypoints force the template strategy; a tag nobody has.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "battle/common/descriptions/UnitDescriptionData.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "battle/trusted/impacts/StrategiesSimple.h"
#include "battle/trusted/scripts/ScenarioAction.h"
#include "battle/trusted/units/TrustedUnitSmallComponents.h"
#include "battle/trusted/world/UnitImpl.h"
#include "testing/LogCapture.h"
#include "testing/trusted/PveMission.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;
using Shared::Battle::Trusted::Strategy;
using Testing::LogCapture;
using Lines = std::vector<std::string>;

// Runs PvE missions whose timer triggers carry a strategy or an animation action, and checks what
// the tagged units do as a result. Folder builders describe the action and its trigger, the
// mission is stepped in ticks of 50 ms, and small helpers read back the running strategy, the
// impacts and the log. A timer fires in the first tick that ends above its time and its action
// takes its first step one tick later, so the tick counts in the tests follow from the timer's
// value.
Folder Change(const std::string& tag, StrategyType type, bool overriding) {
  return Folder()
      .Int("Type", PVEActionType::ChangeStrategy)
      .Str("Name", "change")
      .Str("Tag", tag)
      .Int("StrategyType", int32_t(type))
      .Bool("Overrided", overriding);
}
// The ID is fixed at 1, so a second trigger in the same mission needs its own, and
// CompleteTriggerAction can address this one. Cooldown only matters with runOnce false; a run-once
// trigger does not read it.
Folder OnTimer(float at, Folder action, bool runOnce = true) {
  return Folder()
      .Int("ID", 1)
      .Int("Type", PVETriggerType::Timer)
      .Str("Name", "T")
      .Float("ACTIVATION_TIME", at)
      .Bool("RunOnce", runOnce)
      .Double("Cooldown", 0.1)
      .Actions({action});
}
// Null stands both for a unit whose component has another type and for one that runs nothing;
// CountRunning casts that null to null and so does not count the unit.
Strategy* Current(IUnitImpl* unit) {
  auto* component = dynamic_cast<TrustedStrategyComponent*>(unit->TrustedStrategy());
  return component != nullptr ? component->Current() : nullptr;
}
template <class S>
size_t CountRunning(const std::vector<IUnitImpl*>& units) {
  size_t n = 0;
  for (IUnitImpl* unit : units) n += dynamic_cast<S*>(Current(unit)) != nullptr;
  return n;
}
// Looks for impacts the unit has cast on itself: its own id is passed as the caster. An overriding
// change shows up here as one impact, a lasting one as none.
size_t CustomStrategyImpacts(IUnitImpl* unit) {
  size_t n = 0;
  for (auto it : unit->LogicSet()->ImpactsByCaster(ImpactType::CustomStrategy, unit->Id())) {
    (void)it;
    ++n;
  }
  return n;
}
size_t Count(const LogCapture& log, const std::string& line) {
  const Lines lines = log.Formatted();
  return size_t(std::count(lines.begin(), lines.end(), line));
}

PveMission::Points TwoCreepsAndABoss() {
  PveMission::Points points;
  points.push_back(CreepPoint(1, "North", {8, 8}, "creep"));
  points.push_back(CreepPoint(2, "Boss", {9}, "boss"));
  return points;
}

TEST(ScenarioActionChangeStrategy, GivesEveryTaggedUnitItsNewStrategyForGood) {
  PveMission m(TwoCreepsAndABoss(), {OnTimer(0.2f, Change("creep", StrategyType::ReturnToOrigin, false))});
  m.Ticks(2);
  ASSERT_EQ(m.Tagged("creep").size(), 2u);
  EXPECT_EQ(CountRunning<NOP>(m.Tagged("creep")), 2u);
  // The first two ticks ended at 0.1 s. The timer fires in the fifth, ending at 0.25 s, and the
  // action steps in the sixth, so four more are just enough.
  m.Ticks(4);
  EXPECT_EQ(CountRunning<ReturnToOrigin>(m.Tagged("creep")), 2u);
  EXPECT_EQ(CountRunning<NOP>(m.Tagged("boss")), 1u) << "another tag keeps its strategy";
  EXPECT_EQ(m.Trigger(0).Action(0)->CurrentState(), ScenarioAction::State::Complete);
  EXPECT_EQ(CustomStrategyImpacts(m.Tagged("creep")[0]), 0u);
}

TEST(ScenarioActionChangeStrategy, OverridingHoldsTheUnitsUntilCompletedFromOutsideThenLetsGoInOrder) {
  PveMission m(TwoCreepsAndABoss(), {OnTimer(0.2f, Change("creep", StrategyType::BrownianMotion, true))});
  m.Ticks(6);
  std::vector<IUnitImpl*> creeps = m.Tagged("creep");
  ASSERT_EQ(creeps.size(), 2u);
  EXPECT_EQ(CountRunning<BrownianMotion>(creeps), 2u);
  for (IUnitImpl* creep : creeps) EXPECT_EQ(CustomStrategyImpacts(creep), 1u);
  EXPECT_EQ(m.Trigger(0).Action(0)->CurrentState(), ScenarioAction::State::InProgress);
  m.Ticks(20);
  EXPECT_EQ(m.Trigger(0).Action(0)->CurrentState(), ScenarioAction::State::InProgress) << "it waits to be completed";
  EXPECT_EQ(m.Trigger(0).CurrentState(), ScenarioTrigger::State::InProgress);
  // A dead creep's impact goes with it; the living one's with the action.
  creeps[0]->KillMe(false);
  // The kill gets a tick of its own, so the action is completed when one of its units is already
  // gone and has only the other to release.
  m.Ticks(1);
  m.Script->CompleteTriggerAction(Shared::ID<ScenarioTrigger>(1), 0);
  m.Ticks(1);
  std::vector<IUnitImpl*> left = m.Tagged("creep");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(CustomStrategyImpacts(left[0]), 0u);
  EXPECT_EQ(CountRunning<NOP>(left), 1u) << "back to its base strategy";
  EXPECT_EQ(m.Trigger(0).Action(0)->CurrentState(), ScenarioAction::State::Complete);
}

TEST(ScenarioActionChangeStrategy, WaypointsForceTheTemplateStrategyOnceAndANobodyTagWarns) {
  LogCapture log;
  Folder withPoints = Change("creep", StrategyType::ReturnToOrigin, false);
  withPoints.List("WayPoints", {Folder().Int("ID", 1).Sub("Position", Folder().Float("X", 1).Float("Y", 2)),
                                Folder().Int("ID", 2)});
  // With runOnce false and a cooldown of 0.1 s this trigger fires several times in the 3 s below.
  // A single error line shows that the strategy type is corrected once and not at each firing.
  PveMission m(TwoCreepsAndABoss(), {OnTimer(0.2f, withPoints, false),
                                     Folder().Int("ID", 2).Int("Type", PVETriggerType::Timer).Str("Name", "U")
                                         .Float("ACTIVATION_TIME", 0.2f)
                                         .Actions({Change("nobody", StrategyType::NOP, false)})});
  m.Ticks(60);
  const std::string forced =
      "ERROR Wrong strategy type to use waypoints - ReturnToOrigin. Force use TemplateStrategy. Trigger: T, Action: change";
  EXPECT_EQ(Count(log, forced), 1u) << "logged once, though the trigger fired again";
  auto* action = dynamic_cast<ScenarioActionChangeStrategy*>(m.Trigger(0).Action(0));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->StrategyType(), StrategyType::TemplateStrategy);
  EXPECT_EQ(Count(log, "WARN Try change strategy for units with tag 'nobody', but have no one unit with that tag. "
                       "Trigger: U, Action: change"),
            1u);
  EXPECT_EQ(m.Trigger(1).Action(0)->CurrentState(), ScenarioAction::State::Complete);
}

// The unit animation action plays its animation on every unit with the tag
// from its first step until the play time is over; a tag nobody has is a
// warning and the action completes at once.
TEST(ScenarioActionPlayUnitAnimation, PlaysOnTheTaggedUnitsForItsPlayTime) {
  struct Case {
    const char* tag;
    Lines warnings;
    int32_t completeAt;  // tick start of the completing step
  };
  // The timer of 0.1 s fires in the tick starting at 100 ms, the first step comes at 150 ms, and 1
  // s of play ends at 1150 ms. With nobody to animate, the first step is also the last.
  const std::vector<Case> cases = {
      {"creep", {}, 1150},
      {"nobody", {"WARN Try to start animation for units with tag 'nobody', but have no one unit with that tag"}, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    LogCapture log;
    PveMission::Points points;
    points.push_back(CreepPoint(1, "North", {8, 9}));
    Folder play = Folder().Int("Type", PVEActionType::PlayUnitAnimation).Str("Tag", c.tag).Str("AnimationName", "Dance")
                      .Bool("IsLoop", true).Float("PlayTile", 1.0f);
    PveMission m(std::move(points), {OnTimer(0.1f, play)});
    // Counts the creeps whatever tag the action names, so the nobody case also shows that units
    // without the tag are left alone.
    auto dancing = [&m] {
      size_t n = 0;
      for (IUnitImpl* unit : m.Tagged("creep")) {
        auto* state = dynamic_cast<UnitImpl*>(unit)->Data()->AnimationStateComponent();
        n += state->AnimationName() == "Dance" && state->IsLoop();
      }
      return n;
    };
    ScenarioAction* action = m.Trigger(0).Action(0);
    int32_t completedAt = -1;
    // Forty ticks are 2 s, well past 1150 ms; an action that does not complete leaves -1 and fails
    // the comparison instead of looping on.
    for (int32_t tick = 0; tick < 40 && completedAt < 0; ++tick) {
      m.Rig.Tick();
      if (action->CurrentState() == ScenarioAction::State::Complete ||
          m.Trigger(0).CurrentState() == ScenarioTrigger::State::Inactive) {
        completedAt = m.Rig.World->TickStart().MilliSeconds();
        break;
      }
      // The completing tick has already left the loop, so this check covers just the ticks in
      // which the action is still running.
      if (m.Rig.World->TickStart().MilliSeconds() >= 150) {
        EXPECT_EQ(dancing(), std::string(c.tag) == "creep" ? 2u : 0u) << m.Rig.World->TickStart().MilliSeconds();
      }
    }
    EXPECT_EQ(completedAt, c.completeAt);
    EXPECT_EQ(dancing(), 0u);
    Lines warnings;
    for (const std::string& line : log.Formatted()) {
      if (line.rfind("WARN", 0) == 0) warnings.push_back(line);
    }
    EXPECT_EQ(warnings, c.warnings);
  }
}

}  // namespace
