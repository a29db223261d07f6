// The ability battle end to end (AbilityBattle.h), from the data files of a
// temporary content folder: tick by tick, the slot hears the cast with its
// level's cooldown, the casting state lasts the cast duration (halved at
// attack speed 2), the cast event comes once, the macro-actions run when
// due with the level's constant, the stackable status outlives its ability
// under a root stub, the ability is Done at the end of its life and tells
// its slot, and every node goes back to its pool.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/trusted/tests/AbilityBattle.h"
#include "battle/trusted/algorithms/Predicates.h"
#include "core/pools/ObjectPool.h"

namespace {

using namespace AbilityBattle;

template <class... T>
std::vector<int32_t> InUse() {
  return {Shared::ObjectPool<T>::Current().UsingCount()...};
}

std::vector<int32_t> NodesInUse() {
  return InUse<BasicRangeAttack, FatAlgorithmContext, RootStubContext, RootStub, Testing::Trusted::TestStatus,
               Actions::AbilityMacroaction, Actions::VariableModifierAction, Actions::LogMessage, Actions::CreateStatus,
               Actions::SlotActionSet, Predicates::Distance, DDataCopy, UnitProviderWrapper,
               UniversalTargetProviderWrapper, LifeTimeProvider, ExpressionCalculator, VariableModifier>();
}

// The lines of the tick that name the ability's own log messages.
std::vector<std::string> SurgeLines(const Tick& t) {
  std::vector<std::string> out;
  for (const std::string& text : t.logs) {
    if (text.find("surge done") != std::string::npos) out.push_back("surge done");
    if (text.find("surge status") != std::string::npos) out.push_back("surge status");
  }
  return out;
}

// One run of the ability as the data and the casts make it, in ticks of
// the battle: the tick of its cast, then its figures at the caster's
// attack speed.
struct CastRun {
  int32_t castTick;
  int32_t level;
  float attackSpeed;
  int32_t hitsPerRun;   // trunc(k * 10 + 0.5)
  int32_t cooldownMs;   // the rune cooldown of the level
};

// Ages count from the start of the cast's tick: (tick - castTick) * 50 ms.
int32_t Age(const CastRun& r, int32_t tick) { return (tick - r.castTick) * Testing::Trusted::TrustedWorldRig::TICK_MS; }
bool Alive(const CastRun& r, int32_t tick) { return tick >= r.castTick && Age(r, tick) < LIFE_MS; }
bool Casting(const CastRun& r, int32_t tick) {
  return tick >= r.castTick && float(Age(r, tick)) < float(CAST_MS) / r.attackSpeed;
}
int32_t Runs(const CastRun& r, int32_t tick) {
  int32_t runs = 0;
  for (int32_t n = 0; n < MACRO_A_RUNS; ++n) {
    const float due = float(MACRO_A_OFFSET_MS) / r.attackSpeed + float(n * MACRO_A_PERIOD_MS);
    if (Alive(r, tick) && float(Age(r, tick)) >= due) ++runs;
  }
  return runs;
}
int32_t StatusTick(const CastRun& r) {
  return r.castTick + int32_t(float(MACRO_B_OFFSET_MS) / r.attackSpeed) / Testing::Trusted::TrustedWorldRig::TICK_MS;
}
bool StatusAlive(const CastRun& r, int32_t tick) {
  return tick >= StatusTick(r) &&
         (tick - StatusTick(r)) * Testing::Trusted::TrustedWorldRig::TICK_MS < STATUS_MS;
}
int32_t DoneTick(const CastRun& r) { return r.castTick + LIFE_MS / Testing::Trusted::TrustedWorldRig::TICK_MS; }

TEST(AbilityBattle, ACastFromTheDataFilesRunsItsWholeLifeTickByTick) {
  const std::vector<int32_t> before = NodesInUse();
  Testing::LogCapture errors;
  Battle battle;
  ASSERT_TRUE(battle.Loaded) << "both blobs read from the folder";
  battle.Play();
  ASSERT_EQ(battle.Ticks.size(), size_t(TICKS));

  // The casts of ticks 1 and 17 run; 0 is too far for the start predicate,
  // 8 is within the 800 ms of level 1.
  const CastRun runs[] = {{1, 1, 2.0f, 13, 800}, {17, 0, 1.0f, 7, 1000}};
  // Casting ends at the cast duration over the attack speed: 250 ms, then 500.
  EXPECT_FALSE(Casting(runs[0], 6));
  EXPECT_TRUE(Casting(runs[0], 5));
  EXPECT_FALSE(Casting(runs[1], 27));
  EXPECT_TRUE(Casting(runs[1], 26));

  for (const Tick& t : battle.Ticks) {
    SCOPED_TRACE("tick " + std::to_string(t.tick) + ": " + Line(t).substr(0, 300));
    std::vector<std::string> abilities;
    std::vector<std::string> statuses;
    std::vector<std::string> calls;
    std::vector<std::string> lines;
    bool casting = false;
    int32_t events = 0;
    // The casts refused in ticks 0 and 8 tell the slot nothing: a start the
    // predicate refused ends no work of the slot.
    for (const CastRun& r : runs) {
      if (Alive(r, t.tick)) {
        abilities.push_back("2 hits " + std::to_string(Runs(r, t.tick) * r.hitsPerRun) + " cast " +
                            (Casting(r, t.tick) ? "y" : "n"));
      }
      casting = casting || Casting(r, t.tick);
      if (StatusAlive(r, t.tick)) statuses.push_back("2 on " + std::to_string(HERO.SerializeTo()));
      if (t.tick == r.castTick) {
        ++events;
        calls.push_back("work 0");
        calls.push_back("cast 0 at " + std::to_string(battle.PushedAt.at(r.castTick)) + " cooldown " +
                        std::to_string(r.cooldownMs));
      }
      if (t.tick == StatusTick(r)) lines.push_back("surge status");
      if (t.tick == DoneTick(r)) {
        lines.push_back("surge done");
        calls.push_back("complete 0");
      }
    }
    EXPECT_EQ(t.abilities, abilities);
    EXPECT_EQ(t.casting, casting) << "the hero's logic set holds the casting state";
    EXPECT_EQ(t.statuses, statuses);
    EXPECT_EQ(t.stubs, int32_t(statuses.size())) << "one root stub per status, gone with it";
    EXPECT_EQ(t.castEvents, events);
    EXPECT_EQ(t.calls, calls);
    EXPECT_EQ(SurgeLines(t), lines);
    EXPECT_FALSE(t.messages.empty()) << "the world sends its client every tick";
  }
  // The status outlives its ability: made in 2 and 19, ended in 18 and 35,
  // after the abilities' ends in 13 and 29.
  EXPECT_EQ(StatusTick(runs[0]), 2);
  EXPECT_EQ(StatusTick(runs[1]), 19);
  EXPECT_EQ(DoneTick(runs[0]), 13);
  EXPECT_EQ(DoneTick(runs[1]), 29);
  EXPECT_EQ(battle.Statuses, (std::vector<std::string>{"ability 41 caster 5 hits 0 stub yes",
                                                       "ability 41 caster 5 hits 0 stub yes"}))
      << "each status under a stub holding a copy of its ability's root";

  // The slot set behind the stand-in is locked from the last cast for the
  // cooldown of its level.
  const auto* slot = battle.Hero()->Data()->AbilitiesComponent()->GetSlotInfo(AbilitySlotType::Active, AbilitySlotId(0));
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->LastCastLockTime().MilliSeconds(), battle.PushedAt.at(17));
  EXPECT_EQ(slot->CastReadiness().MilliSeconds(), battle.PushedAt.at(17) + 1000);

  battle.Finish();
  for (const auto& [tag, count] : battle.Counts) {
    if (tag != "Unit") {
      EXPECT_EQ(count, 0) << tag;
    }
  }
  EXPECT_EQ(battle.Peaks["Ability"], 1);
  EXPECT_EQ(NodesInUse(), before) << "every node back in its pool";
  // No error but the resources factory's look-up of the glyph abilities,
  // which this content does not have.
  for (const auto& line : errors.Lines()) {
    if (line.Text.rfind("Can't find ability \"", 0) == 0) continue;
    EXPECT_NE(line.Severity, "ERROR") << line.Text;
  }
}

// A cast of the running ability's slot that its start predicate refuses
// fails without telling the slot the work ended: the running one stays
// counted until its own end.
TEST(AbilityBattle, ARefusedStartLeavesTheRunningWorkOfItsSlotCounted) {
  Battle battle;
  ASSERT_TRUE(battle.Loaded);
  bool refused = false;
  battle.BeforeTick = [&](int32_t tick) {
    if (tick != 4) return;
    CastAction cast(Shared::ID<ICastAttempt>(50), HERO, SURGE, UniversalTarget::CreatePosition(Geom2d::Vector(30, 0)),
                    AbilitySlotType::Active, AbilitySlotId(0), 1);
    refused = !battle.Rig().World->ApplyCast(cast, true, nullptr);
  };
  battle.Play();
  EXPECT_TRUE(refused);
  int32_t working = 0;
  std::vector<int32_t> perTick;
  for (const Tick& t : battle.Ticks) {
    for (const std::string& call : t.calls) {
      if (call == "work 0") ++working;
      if (call == "complete 0") --working;
    }
    perTick.push_back(working);
  }
  // Running from the casts of ticks 1 and 17 to their ends in 13 and 29.
  for (size_t tick = 0; tick < perTick.size(); ++tick) {
    const int32_t expected = (tick >= 1 && tick < 13) || (tick >= 17 && tick < 29) ? 1 : 0;
    EXPECT_EQ(perTick[tick], expected) << "tick " << tick;
  }
  EXPECT_EQ(battle.Ticks[4].calls, std::vector<std::string>{}) << "the refused cast told the slot nothing";
}

}  // namespace
