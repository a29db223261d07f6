// The duel bot on a trusted world of real units: whom it hits, where it
// walks and when it asks for a respawn.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "client/battle/peer/P2pDuelStrategy.h"
#include "client/battle/tests/P2pBotWorld.h"

namespace p2p_duel {

using namespace p2p_bot_world;
using namespace Shared::Battle::Common;
using Shared::Battle::Common::Commands::MoveToCommandData;
using Shared::Battle::Common::Commands::TryCastAbilityCommandData;
using Shared::Battle::Peer::P2pDuelStrategy;
using Shared::Battle::Trusted::IUnitImpl;
using Vector = Geom2d::Vector;
using BotWorld = p2p_bot_world::BotWorld<P2pDuelStrategy>;

// A full walking step: speed 10 over a tick of 50 ms.
constexpr float STEP = 0.5f;

// A unit to spawn before the step. The hero stands at the origin, so `At` is also the offset from
// the hero to the unit.
struct Placed {
  PlayerRole Role;
  int16_t Description;
  Vector At;
};

// What the bot does: "cast" (stands facing the unit and casts at it),
// "face" (stands facing it, nothing cast), "walk" (a full step toward the
// unit, facing it) or "none" (pushes nothing). `Unit` indexes `Units`.
struct Row {
  const char* Name;
  std::vector<Placed> Units;
  // Ids of the hero's slots put on cooldown before the step.
  std::vector<int8_t> Cooled;
  std::string Expected;
  // Counts in spawn order from 0 and is not read for "none".
  size_t Unit = 0;
  // Read only for "cast": 0 is the melee hit, 3 the shot.
  int8_t CastSlot = 0;
};

TEST(P2pDuelStrategyTests, TheBotHitsTheNearestEnemyInReachElseWalksToTheNearestEnemyHero) {
  // The rows at distance 4 show whose reach counts. With both slots ready the bot walks on,
  // although the shot would carry that far, because the melee hit comes first; with slot 0
  // cooling, the shot is cast from the same place. The minion rows set reach against rank: at 1 it
  // is hit before a hero at 1.2, but at 6 it is passed over for a hero at 20.
  const std::vector<Row> rows = {
      {"an enemy hero within the melee hit's reach is hit", {{kEnemy, ENEMY_HERO, Vector(1, 0)}}, {}, "cast"},
      {"an enemy hero far left is walked to", {{kEnemy, ENEMY_HERO, Vector(-20, 0)}}, {}, "walk"},
      {"an enemy hero far right is walked to", {{kEnemy, ENEMY_HERO, Vector(20, 0)}}, {}, "walk"},
      {"an enemy hero off the line is walked to straight", {{kEnemy, ENEMY_HERO, Vector(30, 40)}}, {}, "walk"},
      {"a minion nearer than the hero is hit first",
       {{kEnemy, ENEMY_HERO, Vector(-1.2f, 0)}, {kEnemy, MINION, Vector(1, 0)}},
       {},
       "cast",
       1},
      {"a minion out of reach does not draw the bot from the hero",
       {{kEnemy, MINION, Vector(-6, 0)}, {kEnemy, ENEMY_HERO, Vector(20, 0)}},
       {},
       "walk",
       1},
      {"with no enemy hero the nearest enemy is walked to",
       {{kEnemy, MINION, Vector(-30, 0)}, {kEnemy, MINION, Vector(20, 0)}},
       {},
       "walk",
       1},
      {"the shot's reach counts while the melee hit cools down",
       {{kEnemy, ENEMY_HERO, Vector(4, 0)}},
       {0},
       "cast",
       0,
       3},
      {"the melee hit's reach is short of a hero at 4", {{kEnemy, ENEMY_HERO, Vector(4, 0)}}, {}, "walk"},
      {"with nothing ready the bot still stands and faces", {{kEnemy, ENEMY_HERO, Vector(1, 0)}}, {0, 3}, "face"},
      {"a tower is an enemy to hit", {{kEnemy, TOWER, Vector(1, 0)}}, {}, "cast"},
      {"an environment minion is an enemy", {{PlayerRole(0, 0), MINION, Vector(1, 0)}}, {}, "cast"},
      {"allied heroes and minions are neither hit nor walked to",
       {{kAlly, HERO, Vector(1, 0)}, {kAlly, MINION, Vector(-1, 0)}, {kEnemy, ENEMY_HERO, Vector(20, 0)}},
       {},
       "walk",
       2},
      {"glyphs and supervisors are no targets",
       {{kEnemy, GLYPH, Vector(1, 0)}, {kEnemy, SUPERVISOR_ID, Vector(-1, 0)}, {kEnemy, ENEMY_HERO, Vector(-20, 0)}},
       {},
       "walk",
       2},
      {"nobody around", {}, {}, "none"},
  };
  for (const Row& row : rows) {
    // A new world for each row keeps units, cooldowns and the bot's count from leaking into the
    // next.
    BotWorld w;
    std::vector<IUnitImpl*> units;
    // Filled in the order of row.Units, so one index finds both the placement and the spawned
    // unit.
    for (const Placed& placed : row.Units) {
      units.push_back(w.Spawn(placed.Role, placed.Description, placed.At));
      ASSERT_NE(units.back(), nullptr) << row.Name;
    }
    for (const int8_t id : row.Cooled) w.Cool(id);
    w.Step();
    const std::vector<std::string> kinds = w.Commands.Kinds();
    if (row.Expected == "none") {
      EXPECT_TRUE(kinds.empty()) << row.Name;
      EXPECT_EQ(w.Bot.GetUnitsCount(), 0) << row.Name;
      continue;
    }
    ASSERT_FALSE(kinds.empty()) << row.Name;
    ASSERT_EQ(kinds.front(), "move") << row.Name;
    const MoveToCommandData* move = w.Commands.Move();
    const Vector to = row.Units[row.Unit].At;
    // For the unit at (30, 40) this is atan2(40, 30), about 0.927 rad; for one straight to the
    // left it is pi.
    EXPECT_FLOAT_EQ(move->Direction().Angle(), std::atan2(to.y, to.x)) << row.Name << ": faces the unit";
    EXPECT_EQ(move->Duration(), DeltaTime(50)) << row.Name;
    if (row.Expected == "walk") {
      EXPECT_EQ(kinds, (std::vector<std::string>{"move"})) << row.Name;
      // Scales the offset to the length of a step: (30, 40) is 50 long, which gives a delta of
      // (0.3, 0.4).
      const float length = std::sqrt(to.x * to.x + to.y * to.y);
      EXPECT_FLOAT_EQ(move->Delta().x, STEP * to.x / length) << row.Name;
      // Uses an absolute tolerance because y is 0 for units on the axis, where a comparison in
      // units of the last place would refuse even a tiny rounding remainder.
      EXPECT_NEAR(move->Delta().y, STEP * to.y / length, 1e-6f) << row.Name;
      // Walking toward a unit does not count it; the count rises once the bot stands against an
      // enemy it can hit, as the check further down shows even for "face", where nothing is cast.
      EXPECT_EQ(w.Bot.GetUnitsCount(), 0) << row.Name;
      continue;
    }
    EXPECT_EQ(move->Delta(), Vector(0, 0)) << row.Name << ": stands to hit";
    EXPECT_EQ(w.Bot.GetUnitsCount(), 1) << row.Name;
    const TryCastAbilityCommandData* cast = w.Commands.Cast();
    if (row.Expected == "face") {
      EXPECT_EQ(cast, nullptr) << row.Name;
      continue;
    }
    ASSERT_NE(cast, nullptr) << row.Name;
    EXPECT_EQ(cast->Caster(), w.Hero->Id()) << row.Name;
    EXPECT_EQ(cast->SlotTypeId(), AbilitySlotId(row.CastSlot)) << row.Name;
    ASSERT_TRUE(cast->AbilityTarget().HasEntity()) << row.Name;
    EXPECT_EQ(cast->AbilityTarget().TargetAsEntity(), units[row.Unit]->Id()) << row.Name;
  }
}

// The corpse and the invulnerable minion both stand within melee reach, on opposite sides. Had
// either been taken as a target, the bot would have stood still, so a full step to the left can
// only be meant for the hero at -20.
TEST(P2pDuelStrategyTests, DeadOrInvulnerableEnemiesAreNotHit) {
  BotWorld w;
  IUnitImpl* corpse = w.Spawn(kEnemy, ENEMY_HERO, Vector(1, 0));
  IUnitImpl* invulnerable = w.Spawn(kEnemy, MINION, Vector(-1, 0));
  IUnitImpl* hero = w.Spawn(kEnemy, ENEMY_HERO, Vector(-20, 0));
  ASSERT_NE(hero, nullptr);
  w.Kill(*corpse);
  invulnerable->MarkInvulnerable(true);
  // The kill and the mark are followed by a tick before the bot looks at the world.
  w.Rig->Tick();
  ASSERT_FALSE(corpse->IsAlive());
  w.Step();
  ASSERT_EQ(w.Commands.Kinds(), (std::vector<std::string>{"move"}));
  EXPECT_FLOAT_EQ(w.Commands.Move()->Delta().x, -STEP) << "to the living hero";
  EXPECT_EQ(w.Bot.GetUnitsCount(), 0);
}

// Unlike the invulnerable minion in the test above, an invulnerable hero still draws the bot: it
// is walked to and faced, but neither cast at nor counted.
TEST(P2pDuelStrategyTests, AnInvulnerableEnemyHeroIsWaitedForInReachNotHit) {
  for (const float x : {1.0f, 20.0f}) {
    BotWorld w;
    IUnitImpl* hero = w.Spawn(kEnemy, ENEMY_HERO, Vector(x, 0));
    ASSERT_NE(hero, nullptr);
    hero->MarkInvulnerable(true);
    w.Rig->Tick();
    ASSERT_TRUE(hero->UnitParams()->Invulnerable());
    w.Step();
    ASSERT_EQ(w.Commands.Kinds(), (std::vector<std::string>{"move"})) << x;
    EXPECT_EQ(w.Commands.Move()->Direction(), Geom2d::Rotation::Identity) << x << ": faces it";
    // The 5 merely tells the two distances apart and is not the reach, which for the melee hit is
    // already short of 4.
    EXPECT_FLOAT_EQ(w.Commands.Move()->Delta().x, x < 5.0f ? 0.0f : STEP) << x << ": stands in reach, else walks";
    EXPECT_EQ(w.Bot.GetUnitsCount(), 0) << x;
  }
}

// Both heroes are at distance 1, so only the order decides. A search that let an equal distance
// replace the best one found would pick the second.
TEST(P2pDuelStrategyTests, OfEqualDistancesTheFirstInTheRepositoryWins) {
  BotWorld w;
  IUnitImpl* first = w.Spawn(kEnemy, ENEMY_HERO, Vector(0, 1));
  w.Spawn(kEnemy, ENEMY_HERO, Vector(0, -1));
  w.Step();
  ASSERT_NE(w.Commands.Cast(), nullptr);
  EXPECT_EQ(w.Commands.Cast()->AbilityTarget().TargetAsEntity(), first->Id());
}

TEST(P2pDuelStrategyTests, ADeadHeroAsksForOneRespawnPerDeath) {
  BotWorld w;
  w.Spawn(kEnemy, ENEMY_HERO, Vector(1, 0));
  ExpectOneRespawnPerDeath(w);
  if (HasFatalFailure()) return;
  // Reads the step the helper ended with: the hero came back at the origin, so the enemy at 1 is
  // in melee reach again.
  EXPECT_NE(w.Commands.Cast(), nullptr) << "and back at the enemy";
  // Proves that the wait ended with the respawn; a bot still waiting would push nothing here.
  w.Kill(*w.Hero);
  w.Rig->Tick();
  w.Step();
  EXPECT_EQ(w.Commands.Kinds(), (std::vector<std::string>{"respawn"})) << "a second death asks again";
}

TEST(P2pDuelStrategyTests, WithoutAUnitTheBotDoesNothing) {
  BotWorld w;
  w.Spawn(kEnemy, ENEMY_HERO, Vector(1, 0));
  // Never given a unit, unlike w.Bot. The enemy at 1 is there so that a bot with a hero would have
  // had something to do.
  P2pDuelStrategy idle;
  Recorder commands;
  idle.ProcessStep(*w.Rig->World, commands);
  EXPECT_TRUE(commands.Commands.empty());
}

}  // namespace p2p_duel
