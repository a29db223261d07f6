// Dispatches over an area: entry and loss by unit and generation, caps
// above, at and below 0, ranking, "NoTargets", lost-target and tick
// actions, and one random draw per candidate.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "battle/common/abilitydata/PredicateRecords.h"
#include "battle/trusted/algorithms/GeomPredicates.h"
#include "battle/trusted/algorithms/MultiTargetDispatches.h"
#include "battle/trusted/algorithms/Trajectories.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "testing/LogCapture.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;
using namespace Shared::Battle::Trusted::TDispatches;
using Watch = Testing::Trusted::DispatchWatch;
using TrustedTest::Logged;
using Vector = Geom2d::Vector;

// Drives multi-target dispatches by hand on a test world and compares the strings their watched
// actions leave in one shared list, Runs. The fixture makes the common records first, a test fills
// a dispatch record through Area, and Build installs the data, creates the dispatch and attaches a
// watcher. After Start, a Step moves the world one tick and then ticks the dispatch, so an entry
// such as 50:1 holds the start of that tick and the unit's id. No test moves a unit: one leaves an
// area by being made unaffectable. The lingering fixture adds watchers for ticks and lost targets
// that write to the same list, so the order between kinds of action is checked too.
const PlayerRole kEnemy(3, 0);
// NaN compares false with everything, itself included, so the ranking rows and the expected order
// below have to treat it apart.
constexpr float NA_N = std::numeric_limits<float>::quiet_NaN();

class Areas : public ::testing::Test {
 protected:
  void SetUp() override {
    FatAlgorithmContextSData context;
    mContextId = Data.Add(43, context);
    TDispatchMacroactionSData set;
    set.Actions.emplace(std::vector<AlgorithmID>{AlgorithmID(10, 1)});
    mSet = Data.Add(16, set);
    TDispatchTickMacroactionSData tick;
    tick.Actions.emplace(std::vector<AlgorithmID>{AlgorithmID(10, 1)});
    mTickSet = Data.Add(17, tick);
    PredicateSData truth;
    mTrue = Data.Add(118, truth);
    TrueGeomPredicateSData everywhere;
    mEverywhere = Data.Add(114, everywhere);
    LogMessageSData message;
    message.MessageString = "no targets";
    message.Level = LogMessageLevel::Warning;
    SlotActionSetSData noTargets;
    noTargets.Actions.emplace(std::vector<AlgorithmID>{Data.Add(10, message)});
    mNoTargets = Data.Add(15, noTargets);
    // This tick starts at 0, so the first Step of a test starts at 50. The absolute times in the
    // lingering test count on it.
    Rig.Tick();
  }
  void TearDown() override {
    // The line is a raw pointer that no member frees, and it stays null in a test that never calls
    // Build.
    if (mLine != nullptr) mLine->Release();
    AlgorithmData::Uninstall();
    AlgoFactory::ResetTestRows();
  }
  template <class T>
  void Area(T& r, int32_t cap) {
    // Fills what the instantaneous and the lingering records have in common. Callers change single
    // fields afterwards, so a new default here reaches every area test.
    r.TrajectoryProviderId = 0;
    r.ActionList = std::vector<AlgorithmID>{mSet};
    r.PriorityPredicates = std::vector<AlgorithmID>{mTrue};
    r.GeomPredicate = mEverywhere;
    r.MaxUnitsCount = Testing::AbilityData::Rune<IntRuneStaticData>({cap});
    r.OnNoTargetsAction = mNoTargets;
  }
  template <class T>
  T* Build(AlgorithmID id) {
    // The data is installed only here, so records have to be added before this point. Callers do
    // that by passing Data.Add(...) as the argument, which is evaluated before the body runs.
    Data.Install();
    StaticDataFactory::Instance();
    // One line serves all the dispatches a test builds. Both of its ends are (0, 0), so its
    // position stays put while time runs, and a unit at (3, 0) is 3 away from it.
    if (mLine == nullptr) {
      mLine = LineTrajectory::Construct();
      mLine->InitConstruct(*Rig.World, UniversalTarget::CreatePosition(Vector(0, 0)),
                           UniversalTarget::CreatePosition(Vector(0, 0)), DeltaTime(10000), DeltaTime(0),
                           Shared::Battle::Common::EaseCurve::Linear);
    }
    FatAlgorithmContext* context = FatAlgorithmContext::CreateRootContext(nullptr, false, mContextId, *Rig.World);
    // The context gets a bare pointer, so the fixture keeps the source alive. Another Build
    // replaces and destroys it, which is why the looping tests release their dispatch before they
    // build the next.
    mSource = std::make_unique<TrajectorySource>(mLine);
    context->AppendDData(mSource.get());
    T* dispatch = Rig.World->Factory().GetAlgoFactory().BuildFat<T>(*context, id, *context);
    // A function that returns a value cannot use ASSERT, so a failed build is recorded here and
    // null goes back to the caller, which has to check it before use.
    EXPECT_NE(dispatch, nullptr);
    if (dispatch != nullptr) Hits.emplace_back(std::make_unique<Watch>(*dispatch, "", *Rig.World, Runs))->On(dispatch->MainActions());
    return dispatch;
  }
  void Step(IListedAlgorithm& dispatch) {
    // The world moves first, so the dispatch works with the new tick's start time. In the other
    // order its entries would carry the time of the tick before.
    Rig.Tick();
    dispatch.Tick();
  }
  TrustedTestUnit* Unit(int32_t id, Vector at) {
    // All units share one role and class, so the areas tell them apart only by id, position and
    // state.
    return Rig.Spawn(EntityId(id), kEnemy, UnitClassType::Minion, at);
  }

  // Declared first and so destroyed last: the watchers and the source below go away while the
  // world they were made with still exists.
  TrustedWorldRig Rig;
  AlgorithmData Data;
  AlgorithmID mContextId, mSet, mTickSet, mTrue, mEverywhere, mNoTargets;
  LineTrajectory* mLine = nullptr;
  std::unique_ptr<TrajectorySource> mSource;
  std::vector<std::unique_ptr<Watch>> Hits;
  // Entries in the order they happened, across all watchers of the test: "50:1" for a hit, "tick
  // 50:1" and "lost 200:1" for the others.
  std::vector<std::string> Runs;
};

std::string At(int32_t ms, int32_t id) { return std::to_string(ms) + ":" + std::to_string(id); }

// --- Ranking -----------------------------------------------------------------------------------

TEST(NewTargetInfo, RanksByPredicateThenFormulaThenDistanceWithNaNLast) {
  using Info = MultiTargetTDispatch::NewTargetInfo;
  // The row expects a < b to equal less, where the smaller element is the one that ranks first.
  struct Row {
    const char* name;
    Info a, b;
    bool less;
  };
  // Each row lets one criterion decide. In the first, predicate 0 beats 1 although its formula
  // value and distance are both 9 against 0. For a maximum the order turns round: 1 against 2 is
  // not less. Two NaN formulas have to count as equal, or the distance would never be reached and
  // the ordering would be unfit for sorting.
  const Row rows[] = {
      {"predicate first", Info(nullptr, 0, 9, FunctionSortType::Minimum, 9, DistanceSortType::Nearest),
       Info(nullptr, 1, 0, FunctionSortType::Minimum, 0, DistanceSortType::Nearest), true},
      {"minimum formula", Info(nullptr, 0, 1, FunctionSortType::Minimum, 0, DistanceSortType::Ignore),
       Info(nullptr, 0, 2, FunctionSortType::Minimum, 0, DistanceSortType::Ignore), true},
      {"maximum formula", Info(nullptr, 0, 1, FunctionSortType::Maximum, 0, DistanceSortType::Ignore),
       Info(nullptr, 0, 2, FunctionSortType::Maximum, 0, DistanceSortType::Ignore), false},
      {"nearest", Info(nullptr, 0, 0, FunctionSortType::Minimum, 1, DistanceSortType::Nearest),
       Info(nullptr, 0, 0, FunctionSortType::Minimum, 2, DistanceSortType::Nearest), true},
      {"farthest", Info(nullptr, 0, 0, FunctionSortType::Minimum, 1, DistanceSortType::Farthest),
       Info(nullptr, 0, 0, FunctionSortType::Minimum, 2, DistanceSortType::Farthest), false},
      {"NaN formula after a number", Info(nullptr, 0, NA_N, FunctionSortType::Minimum, 0, DistanceSortType::Ignore),
       Info(nullptr, 0, 5, FunctionSortType::Minimum, 0, DistanceSortType::Ignore), false},
      {"a number before NaN", Info(nullptr, 0, 5, FunctionSortType::Minimum, 0, DistanceSortType::Ignore),
       Info(nullptr, 0, NA_N, FunctionSortType::Minimum, 0, DistanceSortType::Ignore), true},
      {"two NaN formulas tie, distance decides",
       Info(nullptr, 0, NA_N, FunctionSortType::Minimum, 1, DistanceSortType::Nearest),
       Info(nullptr, 0, NA_N, FunctionSortType::Minimum, 2, DistanceSortType::Nearest), true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.a < row.b, row.less) << row.name;
  }
  // A maximum is ranked by the negated value, so that smaller still means first: 3 becomes -3.
  EXPECT_FLOAT_EQ(Info(nullptr, 0, 3, FunctionSortType::Maximum, 0, DistanceSortType::Ignore).FunctionPriority(), -3);
  // For a random order the distance argument is the draw itself and is kept unchanged.
  EXPECT_FLOAT_EQ(Info(nullptr, 0, 0, FunctionSortType::Minimum, 0.25f, DistanceSortType::Random).DistancePriority(),
                  0.25f);
  Testing::LogCapture log;
  // An unknown sort type yields 0 instead of the distance 7, so it gives no unit an advantage, and
  // the type's number is logged.
  EXPECT_EQ(Info(nullptr, 0, 0, FunctionSortType::Minimum, 7, DistanceSortType(9)).DistancePriority(), 0.0f);
  EXPECT_TRUE(Logged(log, "Incorrect DistanceSortType 9"));

  // Equal ranks keep their order; NaN ranks go last, in their order: a
  // short list and one of several merged runs.
  const float ranks[] = {2, NA_N, 1, 2, NA_N, 1};
  // The same buffer goes through both sorts, so the second one also shows that contents left from
  // the first do no harm.
  std::vector<Info> scratch;
  // Six entries cover the rank pattern once. Forty-five cover it seven times and then its first
  // three values, so each rank has many equals whose order must survive.
  for (const size_t count : {size_t(6), size_t(45)}) {
    std::vector<Info> list;
    for (size_t i = 0; i < count; ++i) {
      // The pointers are only labels: the position plus one, cast, so that none is null. They
      // point at no unit and must never be dereferenced.
      list.emplace_back(reinterpret_cast<IUnitImpl*>(i + 1), 0, ranks[i % 6], FunctionSortType::Minimum, 0,
                        DistanceSortType::Ignore);
    }
    Info::StableSort(list, scratch);
    std::vector<uintptr_t> order;
    for (const Info& info : list) order.push_back(reinterpret_cast<uintptr_t>(info.Unit()));
    // By rank 1, 2, NaN; within a rank in the order given.
    std::vector<uintptr_t> expected;
    // For six entries the ranks 2, NaN, 1, 2, NaN, 1 give positions 3, 6, then 1, 4, then 2, 5.
    for (const float rank : {1.0f, 2.0f, NA_N}) {
      for (size_t i = 0; i < count; ++i) {
        const float r = ranks[i % 6];
        // NaN never equals itself, so r == rank alone would leave the NaN entries out of the
        // expected order.
        if ((std::isnan(rank) && std::isnan(r)) || r == rank) expected.push_back(i + 1);
      }
    }
    EXPECT_EQ(order, expected) << count;
  }
}

// --- Caps ----------------------------------------------------------------------------------------

TEST_F(Areas, AnInstantaneousAreaHitsTheNearestUpToItsCapOnceThenEnds) {
  struct Row {
    const char* name;
    int32_t cap;
    int32_t units;
    std::vector<int32_t> hit;
    bool noTargets;
  };
  const Row rows[] = {
      {"cap 2 of 4, nearest", 2, 4, {1, 2}, false},
      {"cap 0 takes the whole first look", 0, 4, {1, 2, 3, 4}, false},
      {"cap 0 with nobody inside", 0, 0, {}, true},
      {"cap above the count", 9, 3, {1, 2, 3}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Runs.clear();
    // Drops the watcher of the row before, so that only the dispatch built next writes to Runs.
    Hits.clear();
    // Farther units spawned first: the order found is not the order hit.
    std::vector<TrustedTestUnit*> units;
    for (int32_t i = row.units; i >= 1; --i) units.push_back(Unit(i, Vector(float(i), 0)));
    InstantaneousMultiTargetTDispatchSData record;
    Area(record, row.cap);
    record.TargetsDistanceSort = DistanceSortType::Nearest;
    Testing::LogCapture log;
    auto* dispatch = Build<InstantaneousMultiTargetTDispatch>(Data.Add(146, record));
    ASSERT_NE(dispatch, nullptr);
    ASSERT_TRUE(dispatch->Start());
    Step(*dispatch);
    // Read after the step, so it is the start of the tick in which the hits ran. In the first row
    // that is 50, and the entries are 50:1 and 50:2.
    const int32_t now = Rig.World->TickStart().MilliSeconds();
    std::vector<std::string> expected;
    for (int32_t id : row.hit) expected.push_back(At(now, id));
    EXPECT_EQ(Runs, expected);
    EXPECT_TRUE(dispatch->IsDead());
    EXPECT_EQ(Logged(log, "no targets"), row.noTargets);
    dispatch->Release();
    // The next row spawns the same ids again, so the marked units get a world tick before that.
    for (TrustedTestUnit* unit : units) unit->MarkForDestroy();
    Rig.Tick();
  }
}

// --- A lingering area ------------------------------------------------------------------------

class Lingering : public Areas {
 protected:
  ContiniousMultiTargetTDispatch* Linger(std::function<void(ContiniousMultiTargetTDispatchSData&)> setup) {
    ContiniousMultiTargetTDispatchSData record;
    // With a cap of -1 the area goes on admitting units after its first look, as the unit that
    // enters at 100 in the next test shows.
    Area(record, -1);
    record.LifeTime = Testing::AbilityData::Rune<DeltaTimeRuneStaticData>({DeltaTime(1000)});
    record.TickTime = Testing::AbilityData::Rune<DeltaTimeRuneStaticData>({DeltaTime(200)});
    record.TickTimeStartOffset = Testing::AbilityData::Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
    record.TickActionsList = std::vector<AlgorithmID>{mTickSet};
    record.TargetLostActionsList = std::vector<AlgorithmID>{mSet};
    // Runs after the defaults are set, so a test can override or clear any of them. An empty
    // function leaves the record as it is.
    if (setup) setup(record);
    auto* dispatch = Build<ContiniousMultiTargetTDispatch>(Data.Add(144, record));
    if (dispatch == nullptr) return nullptr;
    // The prefix is all that tells these entries from plain hits in the shared list.
    Extra.push_back(std::make_unique<Watch>(*dispatch, "tick ", *Rig.World, Runs));
    Extra.back()->On(dispatch->TickActionsList());
    Extra.push_back(std::make_unique<Watch>(*dispatch, "lost ", *Rig.World, Runs));
    Extra.back()->On(dispatch->TargetLostActions());
    return dispatch;
  }
  // Belongs to the derived fixture, so it is destroyed before the base's Runs and world, which the
  // watchers were given.
  std::vector<std::unique_ptr<Watch>> Extra;
};

TEST_F(Lingering, HitsOnEntryTicksPerTargetAndRunsLostActionsOnLeaving) {
  TrustedTestUnit* a = Unit(1, Vector(1, 0));
  auto* dispatch = Linger([](ContiniousMultiTargetTDispatchSData& r) { r.TickOnlyForTargets = true; });
  ASSERT_NE(dispatch, nullptr);
  ASSERT_TRUE(dispatch->Start());
  Step(*dispatch);  // 50: a enters; the first tick is due at 0
  TrustedTestUnit* b = Unit(2, Vector(2, 0));
  Step(*dispatch);  // 100: b enters
  Step(*dispatch);  // 150
  // Stands for leaving the area, since the geometric predicate does not depend on where the unit
  // is.
  a->Data()->UnitParametersComponent()->SetUnaffectable(true);
  Step(*dispatch);  // 200: a is lost; the tick runs for b only
  a->Data()->UnitParametersComponent()->SetUnaffectable(false);
  Step(*dispatch);  // 250: a is back but barred
  // Within a step, entries and losses come before the tick actions: a is hit and then ticked at
  // 50, and is lost at 200 before b is ticked. The tick due at 0 ran late, at 50, yet the next
  // came at 200 and not at 250, so the interval counts from the due time.
  EXPECT_EQ(Runs, (std::vector<std::string>{"50:1", "tick 50:1", "100:2", "lost 200:1", "tick 200:2"}));
  // Having been hit once, a is remembered as a former target. That is what keeps it out at 250,
  // and only b counts as current.
  EXPECT_TRUE(dispatch->IsPrevTarget(EntityId(1)));
  EXPECT_EQ(dispatch->CurrentTargetsCount(), 1);

  // A destroyed unit leaves without lost actions.
  Runs.clear();
  // The first call takes b off the targets. The second finds nothing left to take and returns
  // false.
  EXPECT_TRUE(dispatch->TryRemoveFromTargets(EntityId(2)));
  EXPECT_FALSE(dispatch->TryRemoveFromTargets(EntityId(2)));
  b->MarkForDestroy();
  // This step starts at 300, between the ticks due at 200 and 400, so an empty list can only mean
  // that no hit and no lost action ran.
  Step(*dispatch);
  EXPECT_TRUE(Runs.empty());
  dispatch->Release();
}

TEST_F(Lingering, ReEntryAndTheEnd) {
  struct Row {
    const char* name;
    bool reEnter;
    bool lostOnTerminate;
    std::vector<std::string> runs;
  };
  // a enters at 50, leaves at 100 (unaffectable), comes back at 150; the
  // area is cancelled at 200.
  const Row rows[] = {
      {"barred after leaving", false, false, {"A:1", "lost B:1"}},
      {"hit again on re-entry", true, false, {"A:1", "lost B:1", "C:1"}},
      {"lost again when the area ends", true, true, {"A:1", "lost B:1", "C:1", "lost D:1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Runs.clear();
    TrustedTestUnit* a = Unit(1, Vector(1, 0));
    auto* dispatch = Linger([&](ContiniousMultiTargetTDispatchSData& r) {
      r.UseReEnterTargets = row.reEnter;
      r.LostTargetsOnTerminate = row.lostOnTerminate;
      // Without tick actions the list holds hits and losses only, which keeps the expected rows
      // short.
      r.TickActionsList.reset();
    });
    ASSERT_NE(dispatch, nullptr);
    ASSERT_TRUE(dispatch->Start());
    // Times are counted from here, because the clock runs on from one row to the next.
    const int32_t t0 = Rig.World->TickStart().MilliSeconds();
    Step(*dispatch);
    a->Data()->UnitParametersComponent()->SetUnaffectable(true);
    Step(*dispatch);
    a->Data()->UnitParametersComponent()->SetUnaffectable(false);
    Step(*dispatch);
    // Only the world moves, not the dispatch, so Cancel happens at the start time of step D with
    // no further look for targets.
    Rig.Tick();
    dispatch->Cancel();
    std::vector<std::string> expected;
    for (std::string run : row.runs) {
      const size_t colon = run.find(':');
      // The letter before the colon is the step, A being 1. With t0 at 0, "lost B:1" becomes "lost
      // 100:1" and "C:1" becomes "150:1".
      const int32_t step = run[colon - 1] - 'A' + 1;
      expected.push_back(run.substr(0, colon - 1) + std::to_string(t0 + 50 * step) + run.substr(colon));
    }
    // Compared before the last Tick: the lost actions of an ending area run inside Cancel itself,
    // while death is checked only after that Tick.
    EXPECT_EQ(Runs, expected);
    dispatch->Tick();
    EXPECT_TRUE(dispatch->IsDead());
    dispatch->Release();
    a->MarkForDestroy();
    Rig.Tick();
  }
}

// Trusted parameters that only count the unit's lives.
struct RevivableParams final : ITrustedUnitParams {
  void RestrictCasting(Shared::ID<LogicImpact>, EntityId, Time) override {}
  void RestrictAttacking(Shared::ID<LogicImpact>, EntityId, Time) override {}
  void RestrictSelfMoving(Shared::ID<LogicImpact>, Time) override {}
  void RestrictSelfRotating(Shared::ID<LogicImpact>) override {}
  void RestrictForceMoving(Shared::ID<LogicImpact>) override {}
  void RestrictAffects(Shared::ID<LogicImpact>) override {}
  void RestrictTargeting(Shared::ID<LogicImpact>) override {}
  void RestrictTakeDamage(Shared::ID<LogicImpact>) override {}
  void RestrictControl(Shared::ID<LogicImpact>) override {}
  void Freeze(Shared::ID<LogicImpact>) override {}
  void Hide(Shared::ID<LogicImpact>) override {}
  void CatchLethalDamage(Shared::ID<LogicImpact>) override {}
  void SetAnimation(Shared::ID<LogicImpact>, EntityId, uint8_t, bool) override {}
  void SetCasting(Shared::Battle::Common::AbilityCastType, Time) override {}
  void Silence(Shared::ID<LogicImpact>) override {}
  void Disarm(Shared::ID<LogicImpact>) override {}
  void ToTheSky(Shared::ID<LogicImpact>, Time, bool) override {}
  int32_t UnitGeneration() const override { return Generation; }
  // Raised by the test to stand for a revival. The unit's id stays the same, so this number alone
  // marks the new life.
  int32_t Generation = 0;
};

// A unit is known to an area by its id and its life: once revived it is a
// new unit, hit again though the area bars re-entry, and the old life
// counts as lost.
TEST_F(Lingering, ARevivedUnitIsANewTarget) {
  struct Row {
    const char* name;
    bool away;  // out of the area while it revives
    std::vector<std::string> runs;
  };
  // Inside the area, the loss of the old life and the hit on the new one fall in the same step,
  // the loss first. Away from it, the loss comes at B and the hit waits until the unit is back at
  // C.
  const Row rows[] = {
      {"revived inside the area", false, {"A:1", "lost B:1", "B:1"}},
      {"revived while away, back inside", true, {"A:1", "lost B:1", "C:1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Runs.clear();
    RevivableParams lives;
    TrustedTestUnit* a = Unit(1, Vector(1, 0));
    a->ParamsStandIn = &lives;
    auto* dispatch = Linger([](ContiniousMultiTargetTDispatchSData& r) { r.TickActionsList.reset(); });
    ASSERT_NE(dispatch, nullptr);
    ASSERT_TRUE(dispatch->Start());
    const int32_t t0 = Rig.World->TickStart().MilliSeconds();
    Step(*dispatch);  // A: the first life enters
    if (row.away) a->Data()->UnitParametersComponent()->SetUnaffectable(true);
    // Changed between two steps, so the area meets the same id with another generation at B.
    lives.Generation = 1;
    Step(*dispatch);  // B
    a->Data()->UnitParametersComponent()->SetUnaffectable(false);
    Step(*dispatch);  // C
    std::vector<std::string> expected;
    for (std::string run : row.runs) {
      const size_t colon = run.find(':');
      const int32_t step = run[colon - 1] - 'A' + 1;
      expected.push_back(run.substr(0, colon - 1) + std::to_string(t0 + 50 * step) + run.substr(colon));
    }
    EXPECT_EQ(Runs, expected);
    // The old life is no longer counted, although both lives share an id.
    EXPECT_EQ(dispatch->CurrentTargetsCount(), 1);
    dispatch->Cancel();
    dispatch->Tick();
    dispatch->Release();
    a->ParamsStandIn = nullptr;
    a->MarkForDestroy();
    Rig.Tick();
  }
}

TEST_F(Areas, AnAreaWithoutPriorityPredicatesTakesNobodyAndSaysSo) {
  Unit(1, Vector(1, 0));
  InstantaneousMultiTargetTDispatchSData record;
  Area(record, -1);
  // The list is present but empty. The unit is in reach and the cap is open, so the missing
  // predicates alone keep it from being hit.
  record.PriorityPredicates = std::vector<AlgorithmID>{};
  Testing::LogCapture log;
  auto* dispatch = Build<InstantaneousMultiTargetTDispatch>(Data.Add(146, record));
  ASSERT_NE(dispatch, nullptr);
  ASSERT_TRUE(dispatch->Start());
  Step(*dispatch);
  EXPECT_TRUE(Runs.empty());
  EXPECT_TRUE(dispatch->IsDead());
  EXPECT_TRUE(Logged(log, "no targets"));
  dispatch->Release();
}

TEST_F(Areas, ARandomOrderDrawsOncePerCandidateInOrder) {
  for (int32_t i = 1; i <= 3; ++i) Unit(i, Vector(float(i), 0));
  InstantaneousMultiTargetTDispatchSData record;
  Area(record, -1);
  record.TargetsDistanceSort = DistanceSortType::Random;
  auto* dispatch = Build<InstantaneousMultiTargetTDispatch>(Data.Add(146, record));
  ASSERT_NE(dispatch, nullptr);
  ASSERT_TRUE(dispatch->Start());
  // World and dispatch are ticked apart here, so that the generator can be copied in between.
  // Draws made by the world's own tick are then not counted against the dispatch.
  Rig.Tick();
  Shared::Battle::Common::SubtractiveRandom before = Rig.Random;
  std::vector<std::pair<double, int32_t>> draws;
  // The draw is narrowed to float, the precision the dispatch ranks with. Compared as doubles, two
  // draws that are equal as floats could come out in another order.
  for (int32_t i = 1; i <= 3; ++i) draws.emplace_back(static_cast<float>(before.NextDouble()), i);
  dispatch->Tick();
  std::stable_sort(draws.begin(), draws.end());
  const int32_t now = Rig.World->TickStart().MilliSeconds();
  std::vector<std::string> expected;
  for (const auto& draw : draws) expected.push_back(At(now, draw.second));
  EXPECT_EQ(Runs, expected);
  // Both generators give the same next number only if the dispatch drew exactly as often as the
  // copy did, three times.
  EXPECT_EQ(Rig.Random.Next(), before.Next()) << "three draws, no more";
  dispatch->Release();
}

TEST_F(Areas, AnAreaWithoutItsPredicateFailsInsteadOfLooking) {
  InstantaneousMultiTargetTDispatchSData record;
  Area(record, -1);
  record.GeomPredicate = AlgorithmID::Invalid;
  Testing::LogCapture log;
  auto* dispatch = Build<InstantaneousMultiTargetTDispatch>(Data.Add(146, record));
  // The dispatch is still built when the predicate is missing. The error is logged during the
  // build, and the refusal comes from Start.
  ASSERT_NE(dispatch, nullptr);
  EXPECT_TRUE(Logged(log, "MultiTargetTDispatch without geometric predicate"));
  EXPECT_FALSE(dispatch->Start());
  dispatch->Tick();
  EXPECT_TRUE(dispatch->IsDead());
  dispatch->Release();
}

}  // namespace
