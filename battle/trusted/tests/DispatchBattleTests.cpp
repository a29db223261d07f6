// The dispatch battle end to end (DispatchBattle.h), from "algorithms.bytes"
// written into a temporary folder and read back: the bolt's dispatch entity
// moves each tick and its hit runs on A when the flight completes, the
// material shot fails at the wall, the lingering field hits entering units
// once, ticks per period and loses units, the trigger answers the kill, and
// every node goes back to its pool.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/tests/AbilityDataSupport.h"
#include "battle/trusted/algorithms/GeomPredicates.h"
#include "battle/trusted/algorithms/MultiTargetDispatches.h"
#include "battle/trusted/algorithms/Triggers.h"
#include "battle/trusted/tests/DispatchBattle.h"
#include "core/pools/ObjectPool.h"

namespace {

using namespace DispatchBattle;

template <class... T>
std::vector<int32_t> InUse() {
  return {Shared::ObjectPool<T>::Current().UsingCount()...};
}

std::vector<int32_t> NodesInUse() {
  return InUse<BasicRangeAttack, FatAlgorithmContext, Actions::AbilityMacroaction, Actions::CreateTDispatch,
               Actions::CreateStatus, Actions::CreateTrigger, TDispatches::TargetChaseTDispatch,
               TDispatches::ContiniousMultiTargetTDispatch, BaseStatus, KillingTrigger,
               Predicates::GeomPredicates::CircleGeomPredicate, MoveToTargetTrajectoryDDataSource,
               PointTrajectoryDDataSource, DDataCopy, UnitProviderWrapper, UniversalTargetProviderWrapper,
               LifeTimeProvider, Actions::DispatchResourceMacroaction>();
}

std::vector<uint8_t> ThroughAFile(const std::vector<uint8_t>& bytes) {
  AbilityDataTest::TempFolder folder;
  const std::string path = folder.Write(SetResorcesBlobDataHelper::ALGORITHMS_BLOB_NAME, bytes);
  return AbilityDataTest::TempFolder::Read(path);
}

struct Seen {
  int32_t tick;
  std::string hit;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) { return out << s.tick << ":" << s.hit; }

TEST(DispatchBattle, ProjectilesAnAreaAndATriggerFromTheDataFiles) {
  const std::vector<int32_t> before = NodesInUse();
  Testing::Trusted::AlgorithmData data;
  const Ids ids = Write(data);
  std::vector<Seen> hits;
  std::vector<const Tick*> ticks;
  std::map<std::string, int> counts, peaks;
  {
    Battle battle(ThroughAFile(data.File().Bytes()), ids);
    battle.Play();
    battle.Finish();
    counts = battle.Counts;
    peaks = battle.Peaks;
    ASSERT_EQ(battle.Ticks.size(), size_t(TICKS));
    for (const Tick& t : battle.Ticks) {
      for (const HitSeen& h : t.hits) hits.push_back({t.tick, std::string(HitName(h.hit)) + "@" + std::to_string(h.target)});
    }

    // The bolt: 10 m/s from the hero at 0 to A at 6, 0.5 m a tick; its
    // dispatch entity moves every tick it flies; it arrives in tick 12 and
    // hits A there.
    float lastEntityX = -1.0f;
    int32_t boltTicks = 0;
    for (const Tick& t : battle.Ticks) {
      for (const Flight& f : t.flights) {
        if (f.ability != BOLT) continue;
        ++boltTicks;
        EXPECT_FALSE(f.failed) << t.tick;
        if (t.tick <= 12) {
          EXPECT_FLOAT_EQ(f.at.x, 0.5f * float(t.tick)) << t.tick;
          EXPECT_FLOAT_EQ(f.at.y, 0.0f) << t.tick;
        } else {
          EXPECT_FLOAT_EQ(f.at.x, 6.0f) << "it stays where it hit " << t.tick;
        }
        if (t.tick < 12) {
          ASSERT_TRUE(f.hasEntity) << t.tick;
          EXPECT_GT(f.entityAt.x, lastEntityX) << "the dispatch entity moves each tick " << t.tick;
          lastEntityX = f.entityAt.x;
        } else {
          EXPECT_FALSE(f.hasEntity) << "the entity goes when the flight ends " << t.tick;
        }
      }
      // caster.AttackDamage * 2 - target.Armor = 30 * 2 - 0.25 = 59.75, an
      // int of 60; the status takes 60 off A's 100, less its armor's quarter.
      EXPECT_EQ(t.dealt, t.tick < 12 ? 0 : 60) << t.tick;
      EXPECT_EQ(t.healthA, t.tick < 12 ? 100 : 55) << t.tick;
      EXPECT_EQ(t.healthB, 100) << "the shot never reaches B " << t.tick;
      EXPECT_EQ(t.answered, t.tick == KILL_AT_TICK ? 1 : 0) << t.tick;
    }
    EXPECT_GT(boltTicks, 12) << "it waits for the status it made";

    // The shot: the wall's face is at -3.5; the move of tick 6 (-3 to -3.5
    // and on) crosses it, and the shot stops on the hero's side and fails.
    bool shotEnded = false;
    for (const Tick& t : battle.Ticks) {
      for (const Flight& f : t.flights) {
        if (f.ability != SHOT) continue;
        EXPECT_FALSE(shotEnded);
        if (t.tick < 6) {
          EXPECT_FALSE(f.failed) << t.tick;
          EXPECT_FLOAT_EQ(f.at.x, -0.5f * float(t.tick)) << t.tick;
          continue;
        }
        EXPECT_EQ(t.tick, 6);
        EXPECT_TRUE(f.failed && f.dead);
        EXPECT_NEAR(f.at.x, -3.5f, 1e-3f);
        EXPECT_GT(f.at.x, -3.5f) << "corrected to the near side of the face";
        shotEnded = true;
      }
    }
    EXPECT_TRUE(shotEnded);

    // The field lives 3 s (ticks 0 to 60) at 20 with radius 2; the stander
    // is inside from the start, the walker (radius 0.5, 0.25 m a tick from
    // 14) touches it at 17.5 in tick 14 and leaves past 22.5 in tick 35.
    // Tick statuses every 500 ms on whoever is inside; the units still
    // inside at the end are lost too.
    bool fieldEnded = false;
    for (const Tick& t : battle.Ticks) {
      for (const Flight& f : t.flights) {
        if (f.ability != FIELD) continue;
        EXPECT_EQ(f.at, kFieldAt);
        fieldEnded = fieldEnded || f.dead;
      }
    }
    EXPECT_TRUE(fieldEnded);
  }
  const std::vector<Seen> expected = {
      {0, "enter@9"},  {0, "tick@9"},  {10, "tick@9"}, {12, "bolt@6"}, {14, "enter@8"}, {20, "tick@9"},
      {20, "tick@8"},  {30, "tick@9"}, {30, "tick@8"}, {35, "lost@8"}, {40, "tick@9"},  {50, "tick@9"},
      {60, "tick@9"},  {60, "lost@9"},
  };
  EXPECT_EQ(hits, expected);
  EXPECT_EQ(NodesInUse(), before) << "every node back in its pool";
  // The dashboard saw them live and saw every one go.
  for (const char* tag : {"Ability", "TDispatch", "Status", "Trigger"}) {
    EXPECT_GT(peaks[tag], 0) << tag;
    EXPECT_EQ(counts[tag], 0) << tag;
  }
}

}  // namespace
