// The walk-and-shoot bot on a trusted world of real units: what it pushes
// for each arrangement of enemies, allies and slots around its hero.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/battle/peer/P2pWalkAndShootStrategy.h"
#include "client/battle/tests/P2pBotWorld.h"

namespace p2p_walk_and_shoot {

using namespace p2p_bot_world;
using namespace Shared::Battle::Common;
using Shared::Battle::Common::Commands::MoveToCommandData;
using Shared::Battle::Common::Commands::TryCastAbilityCommandData;
using Shared::Battle::Peer::P2pWalkAndShootStrategy;
using Shared::Battle::Trusted::IUnitImpl;
using Shared::DeltaTime;
using Vector = Geom2d::Vector;
using BotWorld = p2p_bot_world::BotWorld<P2pWalkAndShootStrategy>;

// The walking step: speed 10 over a tick of 50 ms, a fifth of it.
constexpr float STEP = 0.1f;

// The minion stands well within the attack distance, so the empty result comes from the missing
// hero and not from a lack of targets.
TEST(P2pWalkAndShootStrategyTests, WithoutAUnitTheBotDoesNothing) {
  BotWorld w;
  w.Spawn(kEnemy, MINION, Vector(1, 0));
  P2pWalkAndShootStrategy idle;
  Recorder commands;
  idle.ProcessStep(*w.Rig->World, commands);
  EXPECT_TRUE(commands.Commands.empty());
  EXPECT_EQ(idle.GetUnitsCount(), 0);
}

// In numbers: 10 per second over 0.05 s is 0.5, and a fifth of that is 0.1. With nobody around,
// the bot walks right, along positive x.
TEST(P2pWalkAndShootStrategyTests, AWalkingStepIsAFifthOfTheSpeedOverTheTick) {
  BotWorld w;
  // These two checks pin what STEP is worked out from, so a changed tick or hero speed fails here,
  // by name, and not as an odd delta below.
  ASSERT_EQ(w.Rig->World->TickSpan().LengthMs(), 50);
  ASSERT_FLOAT_EQ(w.Hero->Speed(), 10.0f);
  w.Step();
  ASSERT_EQ(w.Commands.Kinds(), (std::vector<std::string>{"move"}));
  const MoveToCommandData* move = w.Commands.Move();
  EXPECT_EQ(move->Target(), w.Hero->Id());
  EXPECT_FLOAT_EQ(move->Delta().x, STEP);
  EXPECT_EQ(move->Delta().y, 0.0f);
  EXPECT_EQ(move->Direction(), Geom2d::Rotation::Identity);
  EXPECT_EQ(move->Duration(), DeltaTime(50));
  EXPECT_FALSE(move->IsTryJump());
  EXPECT_FALSE(move->IsTryCrouch());
}

// Where the enemies and allies stand, and what the bot does about it.
struct Arrangement {
  const char* Name;
  // Each entry is the role, then the description and the position; units are spawned in this
  // order.
  std::vector<std::pair<PlayerRole, std::pair<int16_t, Vector>>> Units;
  // "attack", "right", "left" or "wait".
  std::string Expected;
};

TEST(P2pWalkAndShootStrategyTests, TheBotAttacksWalksOrWaitsByWhatStandsAroundIt) {
  // Both limits are strict. A minion is attacked at 8.99 but not at 9, and an ally is waited for
  // at 12.5 behind but not at 12. The reach is a straight distance and not one per axis: (5.4,
  // 7.2) gives sqrt(29.16 + 51.84) = 9, so that minion is out of reach too. Behind means toward
  // negative x, and there a far minion turns the bot back even when a far ally would have made it
  // wait.
  const std::vector<Arrangement> rows = {
      {"nobody around", {}, "right"},
      {"a minion at 9 exactly is out of reach", {{kEnemy, {MINION, Vector(9, 0)}}}, "right"},
      {"a minion at 8.99 is attacked", {{kEnemy, {MINION, Vector(8.99f, 0)}}}, "attack"},
      {"a minion at 9 diagonally is out of reach", {{kEnemy, {MINION, Vector(5.4f, 7.2f)}}}, "right"},
      {"a neutral unit is a target", {{kEnemy, {NEUTRAL, Vector(3, 0)}}}, "attack"},
      {"a summoned unit is a target", {{kEnemy, {SUMMONED, Vector(3, 0)}}}, "attack"},
      {"a boss is a target", {{kEnemy, {BOSS, Vector(3, 0)}}}, "attack"},
      {"an environment minion is an enemy", {{PlayerRole(0, 0), {MINION, Vector(3, 0)}}}, "attack"},
      {"an allied minion is no target", {{kAlly, {MINION, Vector(3, 0)}}}, "right"},
      {"a far minion behind turns the bot back", {{kEnemy, {MINION, Vector(-20, 0)}}}, "left"},
      {"an enemy behind beats a far ally", {{kEnemy, {MINION, Vector(-20, 0)}}, {kAlly, {HERO, Vector(-13, 0)}}},
       "left"},
      {"an ally more than 12 behind is waited for", {{kAlly, {HERO, Vector(-12.5f, 0)}}}, "wait"},
      {"an ally 12 behind is not", {{kAlly, {HERO, Vector(-12, 0)}}}, "right"},
      {"an ally far ahead is not", {{kAlly, {HERO, Vector(30, 0)}}}, "right"},
      {"an enemy hero far behind is no ally", {{kEnemy, {ENEMY_HERO, Vector(-20, 0)}}}, "right"},
      {"towers, glyphs, supervisors, destroyables and heroes neither stop nor turn the bot",
       {{kEnemy, {TOWER, Vector(1, 0)}},
        {kEnemy, {GLYPH, Vector(-1, 0)}},
        {kEnemy, {SUPERVISOR_ID, Vector(-2, 0)}},
        {kEnemy, {DESTROYABLE, Vector(2, 0)}},
        {kEnemy, {ENEMY_HERO, Vector(-3, 0)}}},
       "right"},
  };
  for (const Arrangement& row : rows) {
    BotWorld w;
    for (const auto& [role, unit] : row.Units) ASSERT_NE(w.Spawn(role, unit.first, unit.second), nullptr) << row.Name;
    w.Step();
    // Stays "wait" when there is neither a cast nor a leading move. Another kind of command would
    // leave it so too, which is why "wait" rows also check below that nothing was pushed.
    std::string seen = "wait";
    // The cast is looked for first, since an attack pushes a facing move as well and that move
    // alone would not show the cast.
    if (const TryCastAbilityCommandData* cast = w.Commands.Cast()) {
      (void)cast;
      seen = "attack";
    } else if (const MoveToCommandData* move = w.Commands.Move()) {
      // A move that goes nowhere only turns the hero toward a target, so it counts as an attack
      // even without a cast.
      if (move->Delta().x == 0.0f) seen = "attack";
      if (move->Delta().x > 0.0f) seen = "right";
      if (move->Delta().x < 0.0f) seen = "left";
    }
    EXPECT_EQ(seen, row.Expected) << row.Name;
    // The sign has settled the direction; this adds the length. The step to the right is measured
    // in the walking step test.
    if (row.Expected == "left") {
      EXPECT_FLOAT_EQ(w.Commands.Move()->Delta().x, -STEP) << row.Name;
    }
    if (row.Expected == "wait") {
      EXPECT_TRUE(w.Commands.Commands.empty()) << row.Name;
    }
    // Only an attacked enemy is counted, not one the bot merely turns back for.
    EXPECT_EQ(w.Bot.GetUnitsCount(), row.Expected == "attack" ? 1 : 0) << row.Name;
  }
}

// Both units are within 9 and both are on the left. If one still counted, the bot would stand and
// attack or turn back, so a step to the right rules out both.
TEST(P2pWalkAndShootStrategyTests, DeadOrInvulnerableEnemiesAreNoTargets) {
  BotWorld w;
  IUnitImpl* corpse = w.Spawn(kEnemy, MINION, Vector(-2, 0));
  IUnitImpl* invulnerable = w.Spawn(kEnemy, MINION, Vector(-1, 0));
  ASSERT_NE(corpse, nullptr);
  ASSERT_NE(invulnerable, nullptr);
  w.Kill(*corpse);
  invulnerable->MarkInvulnerable(true);
  w.Rig->Tick();
  ASSERT_FALSE(corpse->IsAlive());
  ASSERT_TRUE(invulnerable->UnitParams()->Invulnerable());
  w.Step();
  ASSERT_EQ(w.Commands.Kinds(), (std::vector<std::string>{"move"}));
  EXPECT_FLOAT_EQ(w.Commands.Move()->Delta().x, STEP) << "neither stops the walk nor counts as behind";
}

// The first three minions are all at distance 5, since (3, 4) is 5 long, and the fourth is at 7.
// The bot must face the one spawned first.
TEST(P2pWalkAndShootStrategyTests, TheNearestEnemyIsFacedAndTheFirstOfEqualsWins) {
  BotWorld w;
  IUnitImpl* first = w.Spawn(kEnemy, MINION, Vector(3, 4));
  w.Spawn(kEnemy, MINION, Vector(5, 0));
  w.Spawn(kEnemy, MINION, Vector(0, -5));
  w.Spawn(kEnemy, MINION, Vector(7, 0));
  w.Step();
  ASSERT_FALSE(w.Commands.Commands.empty());
  const MoveToCommandData* face = w.Commands.Move();
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->Delta(), Vector(0, 0));
  // This is atan2(4, 3), the direction of the first minion; the other two at distance 5 would give
  // 0 and about -1.571.
  EXPECT_FLOAT_EQ(face->Direction().Angle(), 0.9272952f);
  EXPECT_EQ(face->Duration(), DeltaTime(50));
  EXPECT_EQ(w.Bot.GetUnitsCount(), 1);
  // A later, strictly nearer one takes over; the count is of distinct ones.
  IUnitImpl* nearer = w.Spawn(kEnemy, MINION, Vector(-1, 1));
  // The new minion is sqrt(2), about 1.41, away, so it wins although it comes last in order. Its
  // direction is atan2(1, -1), three quarters of pi.
  w.Step();
  EXPECT_FLOAT_EQ(w.Commands.Move()->Direction().Angle(), 2.3561945f);
  w.Step();
  // Three steps have attacked two different minions; the third step met the same one as the second
  // and added nothing.
  EXPECT_EQ(w.Bot.GetUnitsCount(), 2);
  (void)first;
  (void)nearer;
}

TEST(P2pWalkAndShootStrategyTests, TheFirstReadyOfSlotsZeroAndThreeIsCastElseSlotFourIsTried) {
  struct Row {
    const char* Name;
    std::vector<int8_t> Cooled;
    // An int32_t, so that -1 can mark a row without a cast; it is narrowed to a slot id only after
    // that row has been left.
    int32_t CastSlot;  // -1: nothing cast
  };
  // Slot 0 wins whenever it is ready, and slot 3 gets its turn only while slot 0 cools. The last
  // row leaves slot 4 alone, which the hero does not have, so the bot just faces the enemy.
  const Row rows[] = {
      {"both ready", {}, 0},
      {"slot 0 on cooldown", {0}, 3},
      {"slot 3 on cooldown", {3}, 0},
      {"neither ready and no slot 4", {0, 3}, -1},
  };
  for (const Row& row : rows) {
    BotWorld w;
    IUnitImpl* enemy = w.Spawn(kEnemy, MINION, Vector(1, 0));
    for (const int8_t id : row.Cooled) w.Cool(id);
    // Makes sure the cooldown took hold before the bot is judged by it; otherwise a row could pass
    // or fail for the wrong reason.
    for (const int8_t id : row.Cooled) {
      ASSERT_FALSE(w.HeroSlot(id)->CanCast(w.Rig->World->TickStart())) << row.Name;
    }
    // The hero's description has slots 0 and 3 alone, and the last row rests on that.
    ASSERT_EQ(w.HeroSlot(4), nullptr);
    w.Step();
    ASSERT_FALSE(w.Commands.Commands.empty()) << row.Name;
    EXPECT_EQ(w.Commands.Kinds().front(), "move") << row.Name << ": the facing move comes first, cast or not";
    EXPECT_EQ(w.Commands.Move()->Delta(), Vector(0, 0)) << row.Name;
    const TryCastAbilityCommandData* cast = w.Commands.Cast();
    if (row.CastSlot < 0) {
      EXPECT_EQ(cast, nullptr) << row.Name;
      // The facing move is the one command, so a failed try at slot 4 leaves nothing behind.
      EXPECT_EQ(w.Commands.Commands.size(), 1u) << row.Name;
      continue;
    }
    ASSERT_NE(cast, nullptr) << row.Name;
    EXPECT_EQ(cast->Caster(), w.Hero->Id()) << row.Name;
    EXPECT_EQ(cast->SlotType(), AbilitySlotType::Active) << row.Name;
    EXPECT_EQ(cast->SlotTypeId(), AbilitySlotId(int8_t(row.CastSlot))) << row.Name;
    // Ties the slot to the ability that BotWorld put in it: MELEE in slot 0, SHOT in slot 3.
    EXPECT_EQ(cast->AbilityId(),
              row.CastSlot == 0 ? Testing::Trusted::AiBattle::MELEE : Testing::Trusted::AiBattle::SHOT)
        << row.Name;
    EXPECT_TRUE(cast->CanCastNonPublicSlot()) << row.Name;
    EXPECT_TRUE(cast->AbilityTarget().IsValid()) << row.Name;
    // The target need not be a unit; it must be valid, and if it does name a unit, that has to be
    // the enemy.
    if (cast->AbilityTarget().HasEntity()) {
      EXPECT_EQ(cast->AbilityTarget().TargetAsEntity(), enemy->Id()) << row.Name;
    }
  }
}

// The second step can cast again at once because the recorder never carries out the first cast, so
// slot 0 does not start to cool.
TEST(P2pWalkAndShootStrategyTests, EachCastTakesANewCastId) {
  BotWorld w;
  w.Spawn(kEnemy, MINION, Vector(1, 0));
  w.Step();
  ASSERT_NE(w.Commands.Cast(), nullptr);
  // Taken by value, because the next step clears the recorder and releases the cast it was read
  // from.
  const auto first = w.Commands.Cast()->Id();
  w.Step();
  ASSERT_NE(w.Commands.Cast(), nullptr);
  EXPECT_NE(w.Commands.Cast()->Id(), first);
}

TEST(P2pWalkAndShootStrategyTests, ADeadHeroAsksForOneRespawnPerDeath) {
  BotWorld w;
  ExpectOneRespawnPerDeath(w);
  if (HasFatalFailure()) return;
  // No enemy was spawned, so a revived bot goes back to walking: a single move and no second
  // respawn request.
  EXPECT_EQ(w.Commands.Kinds(), (std::vector<std::string>{"move"}));
  // The hero was seen alive in the helper's last step, so this death counts as a new one and gets
  // its own request.
  w.Kill(*w.Hero);
  w.Rig->Tick();
  w.Step();
  EXPECT_EQ(w.Commands.Kinds(), (std::vector<std::string>{"respawn"})) << "a second death asks again";
}

}  // namespace p2p_walk_and_shoot
