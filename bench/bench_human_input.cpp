// Human input's target search over 500 candidates: the automatic choice and
// the direction search in one walk over the HUD's unit list, beside a boost.geometry
// R-tree built from the same units each tick and queried for the same
// circle. Both sides find the same candidates before timing.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>

#include "BenchSupport.h"
#include "battle/common/descriptions/MissionConstants.h"
#include "client/battle/world/HumanInput.h"
#include "testing/battle/HumanInputRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using namespace Shared;
using namespace Shared::Battle;
using namespace TrustedTestNames;
using Client::Battle::JoystickButtonType;
using Client::Battle::Untrusted::HumanInput;
using Testing::Aiming::AimUnit;
using Testing::Aiming::AimWorld;
using namespace Testing::PlayerInput;

// At 500 units spread evenly over 40 x 40, a circle of radius 8 covers about 201 of 1,600 square
// units, so roughly an eighth of the candidates are in reach and the rest must be turned away.
constexpr int32_t CANDIDATES = 500;
constexpr float RANGE = 8.0f;
constexpr float RADIUS = 0.5f;

// A hero among 500 enemies scattered over 40 x 40 around it.
struct SearchWorld {
  // The hero gets its ability set and parameters, and the attack slot its single-target selector,
  // before the input is attached to the hero. The listener is filled from the world after every
  // unit is added, so it holds the hero as well as the 500 enemies.
  SearchWorld() {
    TargetSelectorConstructor::RegisterAdditionalTargetSelectors();
    world.Constants = &constants;
    hero = world.Add(1, PlayerRole(1, 0), UnitClassType::Hero, Vector(0, 0));
    hero->Abilities = &abilities;
    hero->Params = &params;
    attack = abilities.Add(AbilitySlotType::Active, 0, 10,
                           SelectorRecord(AreaOfEffectType::SingleTarget, RANGE, RANGE));
    // The seed is fixed, so both benchmarks search the same scattered units. The shift keeps the
    // upper 24 bits, which a float holds exactly; dividing by 2^24 gives a value from 0 up to but
    // not including 1, and the scaling below turns 0.75 into 30 - 20 = 10.
    uint32_t seed = 12345;
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return float(seed >> 8) / float(1u << 24);
    };
    for (int32_t i = 0; i < CANDIDATES; ++i) {
      world.Add(100 + i, PlayerRole(2, 0), UnitClassType::Minion, Vector(next() * 40.0f - 20.0f, next() * 40.0f - 20.0f),
                RADIUS);
    }
    listener.SetUnits(world.AllUnits());
    input.SetTargetListener(&listener);
    input.AttachTo(hero);
  }
  // Detaches the input while the hero, world and listener are all still alive; members are
  // destroyed only after this body.
  ~SearchWorld() { input.AttachTo(nullptr); }

  AimWorld world;
  MissionConstants constants;
  FakeAbilitySet abilities;
  FakeParams params;
  RecordingTargetListener listener;
  AimUnit* hero = nullptr;
  FakeSlot* attack = nullptr;
  BattleInput store;
  // Declared last because it is built from world and store, and so that it is destroyed before
  // them.
  HumanInput input{world, store};
};

using Point = bg::model::point<float, 2, bg::cs::cartesian>;
using Box = bg::model::box<Point>;
using Entry = std::pair<Box, IUnit*>;

// The units' boxes into a packed R-tree, then the boxes meeting the
// circle's bounds, kept when the body lies within the range.
void RtreeCandidates(const SearchWorld& w, std::vector<Entry>& entries, std::vector<IUnit*>& out) {
  // Clearing keeps the capacity, so a caller that reuses the vectors pays for their growth once.
  entries.clear();
  for (IUnit* unit : w.world.AllUnits()) {
    // The box is the square around the body's circumcircle: centre (5, 3) with radius 0.5 gives
    // (4.5, 2.5) to (5.5, 3.5).
    const Vector c = unit->Position() + unit->Shape().Center();
    const float r = unit->Shape().CircumcircleRadius();
    entries.emplace_back(Box(Point(c.x - r, c.y - r), Point(c.x + r, c.y + r)), unit);
  }
  // Building from the whole range packs the tree in one go instead of inserting entry by entry.
  // Nodes hold at most 16 entries.
  bgi::rtree<Entry, bgi::quadratic<16>> tree(entries.begin(), entries.end());
  const Vector p = w.hero->Position();
  out.clear();
  // This box test is only a coarse filter: with the hero at the origin it spans -8 to 8 on both
  // axes, so a corner point such as (7, 7) passes although it is 9.9 away. The distance test in
  // the callback drops such units.
  tree.query(bgi::intersects(Box(Point(p.x - RANGE, p.y - RANGE), Point(p.x + RANGE, p.y + RANGE))),
             boost::make_function_output_iterator([&](const Entry& e) {
               IUnit* unit = e.second;
               // The hero is in AllUnits too and its own box meets the query, so it has to be left
               // out here.
               if (unit == w.hero) return;
               if (w.world.GeometryManager()->DistanceToUnitBody(p, unit) <= RANGE) out.push_back(unit);
             }));
}

// Sorted, because the tree hands out its hits in node order and the unit list in its own; only the
// sets must match.
std::vector<int32_t> Ids(const std::vector<IUnit*>& units) {
  std::vector<int32_t> ids;
  for (IUnit* u : units) ids.push_back(u->Id().mId);
  std::sort(ids.begin(), ids.end());
  return ids;
}

void TargetSearchOurs(benchmark::State& state) {
  SearchWorld w;
  std::vector<IUnit*> ours;
  w.input.CollectTargets(JoystickButtonType::ATTACK, ours);
  std::vector<Entry> entries;
  std::vector<IUnit*> peer;
  RtreeCandidates(w, entries, peer);
  // Two empty results would compare equal, so an empty one fails the check as well.
  if (!BenchSupport::Check(state, !ours.empty() && Ids(ours) == Ids(peer), "the candidates differ")) return;
  const Vector aim(0.6f, 0.8f);
  // The one walk finds what the two searches find apart (and warms the
  // search lists).
  IUnit* best = nullptr;
  IUnit* inDirection = nullptr;
  w.input.SearchTargets(aim, JoystickButtonType::ATTACK, 0.01f, best, inDirection);
  IUnit* apartBest = w.input.ChooseBestTarget(JoystickButtonType::ATTACK);
  IUnit* apartDirection = w.input.FindTargetByDirection(aim, JoystickButtonType::ATTACK, 0.01f);
  // Both targets must be non-null, otherwise searches that all found nothing would pass as
  // agreeing.
  if (!BenchSupport::Check(state, best != nullptr && inDirection != nullptr && best == apartBest && inDirection == apartDirection,
                           "the one walk chose other targets than the two searches")) {
    return;
  }
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    w.input.SearchTargets(aim, JoystickButtonType::ATTACK, 0.01f, best, inDirection);
    benchmark::DoNotOptimize(best);
    benchmark::DoNotOptimize(inDirection);
  }
}

void TargetSearchPeer(benchmark::State& state) {
  SearchWorld w;
  std::vector<Entry> entries;
  // One more than the candidates, as the hero gets a box too; the result list below never holds
  // the hero.
  entries.reserve(CANDIDATES + 1);
  std::vector<IUnit*> peer;
  peer.reserve(CANDIDATES);
  RtreeCandidates(w, entries, peer);
  std::vector<IUnit*> ours;
  w.input.CollectTargets(JoystickButtonType::ATTACK, ours);
  if (!BenchSupport::Check(state, Ids(ours) == Ids(peer), "the candidates differ")) return;
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    // The tree is a local of this call, so its build and its node allocations are part of each
    // timed iteration; only the two vectors are reused.
    RtreeCandidates(w, entries, peer);
    benchmark::DoNotOptimize(peer.data());
  }
}

BENCHMARK(TargetSearchOurs)->Name("TargetSearch500/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(TargetSearchPeer)->Name("TargetSearch500/rtree")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The strings are the endings of the names registered above and have to follow any rename there.
  return BenchSupport::RunWithRatios(argc, argv, "Human input: target search over 500 candidates",
                                     {{"/ours", "/rtree", 1.0}});
}
