// Target and free dispatches in a trusted world: what each kind hits and
// when, its registrations in order, level walls, targets that leave the
// world, and the data it cannot do without.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/common/abilitydata/PredicateRecords.h"
#include "battle/trusted/algorithms/Dispatches.h"
#include "battle/trusted/algorithms/ResourceActions.h"
#include "battle/trusted/algorithms/Trajectories.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "testing/LogCapture.h"
#include "testing/battle/Level.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;
using Watch = Testing::Trusted::DispatchWatch;
using TrustedTest::Logged;
using Vector = Geom2d::Vector;

const PlayerRole kEnemy(3, 0);

// Each test follows the same order: add records to Data, call Install, build a context with
// Context, then hand it to Build, which makes the dispatch. The test releases the dispatch itself;
// TearDown releases what the fixture still holds.
class Dispatches : public ::testing::Test {
 protected:
  void SetUp() override {
    TestFat::Register();
    FatAlgorithmContextSData context;
    mContextId = Data.Add(43, context);
    TDispatchMacroactionSData main;
    // Both sets name the action 10, 1, for which the fixture adds no record; the tests look at
    // when the sets run and on whom, not at what an action does.
    main.Actions.emplace(std::vector<AlgorithmID>{AlgorithmID(10, 1)});
    mMainSet = Data.Add(16, main);
    TDispatchTickMacroactionSData tick;
    tick.Actions.emplace(std::vector<AlgorithmID>{AlgorithmID(10, 1)});
    mTickSet = Data.Add(17, tick);
    // Opens the world's first tick, so a test that builds right after SetUp does so in the tick
    // starting at 0 ms and can expect absolute times.
    Rig.Tick();
  }
  void TearDown() override {
    // References go back before the data and the factory rows are taken away. The context is
    // released here only if it never reached Build, because a dispatch that took it over releases
    // it.
    for (auto* held : mHeld) held->Release();
    if (mContext != nullptr) mContext->Release();
    AlgorithmData::Uninstall();
    AlgoFactory::ResetTestRows();
  }

  AlgoFactory& Factory() { return Rig.World->Factory().GetAlgoFactory(); }
  // Call it after the last Data.Add and before anything is built from those ids. Tests that add a
  // record per row call it again in each row.
  void Install() {
    Data.Install();
    StaticDataFactory::Instance();
  }
  // A line from `from` to `to` over `lifeMs`, starting now.
  LineTrajectory* Line(Vector from, Vector to, int32_t lifeMs) {
    LineTrajectory* line = LineTrajectory::Construct();
    line->InitConstruct(*Rig.World, UniversalTarget::CreatePosition(from), UniversalTarget::CreatePosition(to),
                        DeltaTime(lifeMs), DeltaTime(0), Shared::Battle::Common::EaseCurve::Linear);
    // The reference from Construct is kept until TearDown, so the trajectory outlives every
    // dispatch that flies along it.
    mHeld.push_back(line);
    return line;
  }
  // A root context offering [0] the trajectory and [1] the target.
  FatAlgorithmContext& Context(ITrajectory* trajectory, UniversalTarget target) {
    // Holds one context at a time: pass it to Build before asking for another, or the pointer to
    // the first is overwritten and its reference is lost.
    mContext = FatAlgorithmContext::CreateRootContext(nullptr, false, mContextId, *Rig.World);
    EXPECT_NE(mContext, nullptr);
    // The source belongs to the fixture, not to the context, and the next call destroys it. A test
    // with several rows must therefore release a row's dispatch before making the next context.
    mSource = std::make_unique<TrajectorySource>(trajectory);
    mContext->AppendDData(mSource.get());
    UniversalTargetProviderWrapper* wrapper = UniversalTargetProviderWrapper::Create();
    wrapper->SetTarget(target);
    mContext->AppendDData(wrapper);
    // The context keeps its own reference to the wrapper, so the one from Create is given back at
    // once.
    wrapper->Release();
    return *mContext;
  }
  template <class T>
  T* Build(AlgorithmID id, FatAlgorithmContext& context) {
    // The context is passed twice, as the place to build in and as the dispatch's own. BuildFree
    // below passes two different ones. A test may go on using its reference to the context for as
    // long as the dispatch lives.
    T* dispatch = Factory().BuildFat<T>(context, id, context);
    // The dispatch owns its context now.
    mContext = nullptr;
    return dispatch;
  }
  // Ticks the world and the dispatch until the tick starting at `ms`.
  void RunTo(IListedAlgorithm& dispatch, int32_t ms) {
    // The world ticks before the dispatch does, so the dispatch is not updated in the tick that is
    // current on entry; a test that needs that update calls Tick itself first. From 0 ms, RunTo
    // with 50 makes exactly one update, and a time already reached makes none.
    while (Rig.World->TickStart().MilliSeconds() < ms) {
      Rig.Tick();
      dispatch.Tick();
    }
  }

  TrustedWorldRig Rig;
  AlgorithmData Data;
  AlgorithmID mContextId;
  AlgorithmID mMainSet;
  AlgorithmID mTickSet;
  // Set only between Context and Build.
  FatAlgorithmContext* mContext = nullptr;
  std::unique_ptr<TrajectorySource> mSource;
  // One reference each, released in TearDown.
  std::vector<Trajectory*> mHeld;
};

// Fills what the fixed target records have in common. The indices must match the order in which
// Context appends its providers: 0 is the trajectory and 1 the target.
template <class T>
void FixedRecord(T& r, int32_t targetIndex, AlgorithmID main) {
  r.TrajectoryProviderId = 0;
  r.TargetDDataId = targetIndex;
  r.ActionList = std::vector<AlgorithmID>{main};
}

// --- Fixed targets -----------------------------------------------------------------------------

TEST_F(Dispatches, AnInstantaneousDispatchHitsItsTargetInTheFirstUpdateAndRegistersInOrder) {
  TrustedTestUnit* enemy = Rig.Spawn(EntityId(7), kEnemy, UnitClassType::Minion, Vector(5, 0));
  InstantaneousFixedTargetTDispatchSData record;
  FixedRecord(record, 1, mMainSet);
  const AlgorithmID id = Data.Add(145, record);
  Install();
  // The line takes 500 ms but the hit is expected at 50 ms, which shows that this kind does not
  // wait for its trajectory to arrive.
  FatAlgorithmContext& context = Context(Line(Vector(0, 0), Vector(5, 0), 500), UniversalTarget::CreateEntity(enemy->Id()));
  auto* dispatch = Build<TDispatches::InstantaneousFixedTargetTDispatch>(id, context);
  ASSERT_NE(dispatch, nullptr);
  // After the two the test offered: position, target, target's shape centre.
  EXPECT_EQ(context.DDataCount(), 5);
  // Records refer to providers by index, so this order is a contract with the data: moving a
  // registration would make existing records read the wrong provider.
  EXPECT_EQ(context.GetDData<IUniversalTargetProvider>(2), dispatch->CurrentPosition());
  EXPECT_EQ(context.GetDData<IUnitProviderDData>(3), dispatch->CurrentTarget());
  EXPECT_EQ(context.GetDData<IUniversalTargetProvider>(4), dispatch->CurrentTargetShapeCenter());
  EXPECT_EQ(dispatch->CurrentTarget()->UnitId(), EntityId(7)) << "the target is current from construction";

  // Each run is noted as the tick's start in ms and the current target's id, so "50:7" is a run on
  // unit 7 in the tick starting at 50 ms. The optional prefix tells two watches apart.
  Watch watch(*dispatch, "", *Rig.World);
  watch.On(dispatch->MainActions());
  ASSERT_TRUE(dispatch->Start());
  RunTo(*dispatch, 50);
  EXPECT_EQ(watch.Runs, (std::vector<std::string>{"50:7"}));
  EXPECT_TRUE(dispatch->IsDead()) << "done and finished in the same tick";
  dispatch->Release();
}

TEST_F(Dispatches, AContinuousDispatchTicksEachPeriodAndHitsOnceAtTheEndOfItsLife) {
  TrustedTestUnit* enemy = Rig.Spawn(EntityId(7), kEnemy, UnitClassType::Minion, Vector(5, 0));
  ContiniousFixedTargetTDispatchSData record;
  FixedRecord(record, 1, mMainSet);
  // With a life of 1000 ms, a period of 300 ms and no offset, periods fall at 0, 300, 600 and 900
  // ms; the next, at 1200 ms, lies beyond the life. The main action runs once, at 1000 ms.
  record.LifeTime = Testing::AbilityData::Rune<DeltaTimeRuneStaticData>({DeltaTime(1000)});
  record.TickTime = Testing::AbilityData::Rune<DeltaTimeRuneStaticData>({DeltaTime(300)});
  record.TickTimeStartOffset = Testing::AbilityData::Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
  record.TickActionsList = std::vector<AlgorithmID>{mTickSet};
  const AlgorithmID id = Data.Add(143, record);
  Install();
  // The build happens in the tick starting at 0 ms.
  ASSERT_EQ(Rig.World->TickStart(), Time(0));
  // The line lasts 5000 ms, well past the life, so it is the life and not the trajectory that ends
  // the dispatch.
  FatAlgorithmContext& context = Context(Line(Vector(0, 0), Vector(5, 0), 5000), UniversalTarget::CreateEntity(enemy->Id()));
  auto* dispatch = Build<TDispatches::ContiniousFixedTargetTDispatch>(id, context);
  ASSERT_NE(dispatch, nullptr);
  EXPECT_EQ(context.GetDData<LifeTimeProvider>(5), dispatch->GetLifeTimeProvider()) << "the life comes last";
  Watch hits(*dispatch, "hit ", *Rig.World);
  hits.On(dispatch->MainActions());
  Watch ticks(*dispatch, "tick ", *Rig.World);
  ticks.On(dispatch->TickActions());
  ASSERT_TRUE(dispatch->Start());
  // Updates the dispatch in the tick at 0 ms, which RunTo would skip; the run "tick 0:7" depends
  // on it.
  dispatch->Tick();
  // Goes one tick past the end of the life, so a second hit or a late period would show up in the
  // lists.
  RunTo(*dispatch, 1050);
  EXPECT_EQ(ticks.Runs, (std::vector<std::string>{"tick 0:7", "tick 300:7", "tick 600:7", "tick 900:7"}));
  EXPECT_EQ(hits.Runs, (std::vector<std::string>{"hit 1000:7"}));
  EXPECT_TRUE(dispatch->IsDead());
  dispatch->Release();
}

TEST_F(Dispatches, AChaseKeepsFlyingWhenItsTargetLeavesAndHitsNoUnitOnArrival) {
  TrustedTestUnit* enemy = Rig.Spawn(EntityId(7), kEnemy, UnitClassType::Minion, Vector(5, 0));
  TargetChaseTDispatchSData record;
  FixedRecord(record, 1, mMainSet);
  const AlgorithmID id = Data.Add(148, record);
  Install();
  FatAlgorithmContext& context = Context(Line(Vector(0, 0), Vector(5, 0), 200), UniversalTarget::CreateEntity(enemy->Id()));
  auto* dispatch = Build<TDispatches::TargetChaseTDispatch>(id, context);
  ASSERT_NE(dispatch, nullptr);
  Watch watch(*dispatch, "", *Rig.World);
  watch.On(dispatch->MainActions());
  ASSERT_TRUE(dispatch->Start());
  // The target is still in the world for the first update and leaves only afterwards, in
  // mid-flight.
  dispatch->Tick();
  enemy->MarkForDestroy();
  // Stops one tick short of the arrival at 200 ms: the unit is gone by now, yet nothing has run
  // and the dispatch still flies.
  RunTo(*dispatch, 150);
  EXPECT_EQ(Rig.World->FindUnitImpl(EntityId(7)), nullptr);
  EXPECT_TRUE(watch.Runs.empty());
  EXPECT_FALSE(dispatch->IsDead()) << "it lives by its trajectory";
  RunTo(*dispatch, 200);
  EXPECT_EQ(watch.Runs, (std::vector<std::string>{"200:none"}));
  EXPECT_TRUE(dispatch->IsDead());
  dispatch->Release();
}

TEST_F(Dispatches, FixedTargetsByKindOfAim) {
  Rig.Spawn(EntityId(7), kEnemy, UnitClassType::Minion, Vector(5, 0));
  TrustedTestUnit* hidden = Rig.Spawn(EntityId(8), kEnemy, UnitClassType::Minion, Vector(5, 0));
  // Stands on the same point as unit 7, so the rows differ by the kind of aim and not by distance.
  hidden->Data()->UnitParametersComponent()->SetUntargetable(true);
  struct Row {
    const char* name;
    UniversalTarget aim;
    bool notIgnoreUntargetable;
    bool starts;
    // Written as if the row began at 0 ms; the loop below moves the times to the row's real start.
    std::vector<std::string> runs;
    // Null means that the log is not checked, not that it has to be empty.
    const char* logged;
  };
  const Row rows[] = {
      {"a point", UniversalTarget::CreatePosition(Vector(5, 0)), false, true, {"50:none"}, nullptr},
      {"an untargetable unit", UniversalTarget::CreateEntity(EntityId(8)), false, false, {}, nullptr},
      {"an untargetable unit, allowed", UniversalTarget::CreateEntity(EntityId(8)), true, true, {"50:8"}, nullptr},
      {"a unit not in the world", UniversalTarget::CreateEntity(EntityId(99)), false, false, {}, "FixedTargetTDispatch"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    InstantaneousFixedTargetTDispatchSData record;
    FixedRecord(record, 1, mMainSet);
    record.NotIgnoreUntargetable = row.notIgnoreUntargetable;
    const AlgorithmID id = Data.Add(145, record);
    Install();
    Testing::LogCapture log;
    auto* dispatch =
        Build<TDispatches::InstantaneousFixedTargetTDispatch>(id, Context(Line(Vector(0, 0), Vector(5, 0), 500), row.aim));
    ASSERT_NE(dispatch, nullptr);
    Watch watch(*dispatch, "", *Rig.World);
    watch.On(dispatch->MainActions());
    EXPECT_EQ(dispatch->Start(), row.starts);
    // The rows share one world whose clock runs on, so times are taken from here. The third row
    // begins at 100 ms, and its "50:8" loses the leading "50" and becomes "150:8".
    const int32_t now = Rig.World->TickStart().MilliSeconds();
    // Runs even when Start has refused, to show that a refused dispatch hits nothing and is dead
    // after an update.
    RunTo(*dispatch, now + 50);
    std::vector<std::string> expected;
    for (const std::string& run : row.runs) expected.push_back(std::to_string(now + 50) + run.substr(2));
    EXPECT_EQ(watch.Runs, expected);
    EXPECT_TRUE(dispatch->IsDead());
    if (row.logged != nullptr) {
      EXPECT_TRUE(Logged(log, row.logged));
    }
    dispatch->Release();
  }
}

// --- Level walls -------------------------------------------------------------------------------

TEST_F(Dispatches, AMaterialDispatchStopsAtTheWallItCrossesAndFailsInsideOne) {
  Testing::Battle::Level level;
  // Centred at 5.25 and 1 wide, the wall spans x from 4.75 to 5.75, so the line from 0 meets the
  // face at 4.75.
  level.Box(1, Vector(5.25f, 0), Vector(1, 20));
  auto movement = level.Build();
  // The world gets a plain pointer to a local object, so the rig's own movement is put back at the
  // end of the test.
  Rig.Shared->Movement = movement.get();
  struct Row {
    const char* name;
    Vector from;
    bool material;
    bool starts;
    bool fails;
    // Compared only in rows that fail. A crossing dispatch ends just on the near side of the face,
    // while one born in the wall stays where it was.
    float stopX;
  };
  // 10 units over 1000 ms: the face at 4.75 lies on the move of the tick starting at 450 ms.
  const Row rows[] = {
      {"crossing", Vector(0, 0), true, true, true, 4.749f},
      {"not material", Vector(0, 0), false, true, false, 0.0f},
      {"born in the wall", Vector(5.25f, 0), true, false, true, 5.25f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TDispatchSData record;
    record.TrajectoryProviderId = 0;
    record.IsMaterial = row.material;
    const AlgorithmID id = Data.Add(149, record);
    Install();
    const int32_t start = Rig.World->TickStart().MilliSeconds();
    Trajectory* line = Line(row.from, row.from + Vector(10, 0), 1000);
    auto* dispatch = Build<VisualTDispatch>(id, Context(line, UniversalTarget()));
    ASSERT_NE(dispatch, nullptr);
    EXPECT_EQ(dispatch->Start(), row.starts);
    // A refused start counts as a failure too, which is how the row born in the wall fails without
    // ever moving.
    bool failed = !row.starts;
    // The limit leaves two ticks beyond the 1000 ms of the line, enough for the row that passes
    // through the wall to end by itself, and keeps the loop finite if a dispatch never dies.
    while (!dispatch->IsDead() && Rig.World->TickStart().MilliSeconds() < start + 1100) {
      Rig.Tick();
      dispatch->Tick();
    }
    failed = failed || dispatch->IsFailed();
    EXPECT_EQ(failed, row.fails);
    EXPECT_TRUE(dispatch->IsDead());
    if (row.fails) {
      UniversalTarget at = dispatch->CurrentPosition()->Target();
      EXPECT_NEAR(at.Position(*Rig.World).x, row.stopX, 1e-3f);
      EXPECT_GT(at.Direction(*Rig.World).Direction().x, 0.0f) << "facing its way";
    }
    // At 0.5 units a tick, the tick starting at 450 ms moves from 4.5 to 5.0 and so crosses 4.75.
    // The row born in the wall never flies and has no such time.
    if (row.fails && row.starts) {
      EXPECT_EQ(Rig.World->TickStart().MilliSeconds(), start + 450) << "it fails in the tick whose end crosses";
    }
    dispatch->Release();
  }
  Rig.Shared->Movement = &Rig.Movement;
}

TEST_F(Dispatches, ADispatchWithoutTrajectoryReportsAndFailsInsteadOfMoving) {
  TDispatchSData record;
  record.TrajectoryProviderId = 0;
  record.IsMaterial = true;
  const AlgorithmID id = Data.Add(149, record);
  Install();
  Testing::LogCapture log;
  // The context still offers a source at index 0, but that source holds no trajectory. The report
  // is expected from the build already, before Start is called.
  auto* dispatch = Build<VisualTDispatch>(id, Context(nullptr, UniversalTarget()));
  ASSERT_NE(dispatch, nullptr);
  EXPECT_TRUE(Logged(log, "TDispatch without trajectory"));
  EXPECT_FALSE(dispatch->Start());
  dispatch->Tick();
  EXPECT_TRUE(dispatch->IsDead());
  EXPECT_EQ(dispatch->GetTrajectory(), nullptr);
  dispatch->Release();
}

// --- Dispatch objects --------------------------------------------------------------------------

TEST_F(Dispatches, ADispatchShowsItselfThroughOneDispatchObjectThatGoesWithIt) {
  Shared::Battle::Common::ResourceActionSData show;
  show.IsEnabled = Testing::AbilityData::Rune<Shared::Battle::Common::BoolRuneStaticData>({true});
  show.Offset = Testing::AbilityData::Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
  show.Resources.emplace();
  show.Resources->push_back(
      std::make_unique<Shared::Battle::Common::SkinnedResource>(std::nullopt, Shared::Battle::Common::ResourceID(3, 9)));
  // The chain of records runs from the dispatch to this set, from the set to the action, and from
  // the action to the resource shown.
  Shared::Battle::Common::ActionSetSData resources;
  resources.Actions.emplace(std::vector<AlgorithmID>{Data.Add(21, show)});
  TDispatchSData record;
  record.TrajectoryProviderId = 0;
  record.ResourceActions = Data.Add(25, resources);
  const AlgorithmID id = Data.Add(149, record);
  Install();
  auto* dispatch = Build<VisualTDispatch>(id, Context(Line(Vector(0, 0), Vector(5, 0), 200), UniversalTarget()));
  ASSERT_NE(dispatch, nullptr);
  ASSERT_TRUE(dispatch->Start());
  ASSERT_NE(dispatch->DispatchResources(), nullptr);
  RunTo(*dispatch, 50);
  ASSERT_EQ(dispatch->DispatchResources()->ActionsCount(), 1);
  // The id is kept because the object is looked up by it again after the dispatch has ended.
  const EntityId shown = dispatch->DispatchResources()->ActionAt(0)->DispatchId();
  ASSERT_TRUE(shown.IsValid());
  IDispatchImpl* object = Rig.World->FindDispatchImpl(shown);
  ASSERT_NE(object, nullptr);
  // 50 ms of a 200 ms line over 5 units gives 5 * 50 / 200 = 1.25.
  EXPECT_FLOAT_EQ(object->Position().x, 1.25f) << "where the trajectory is when it is made";
  RunTo(*dispatch, 100);
  EXPECT_EQ(Rig.World->DispatchRepository().Count(), 1) << "made once";
  RunTo(*dispatch, 200);
  EXPECT_TRUE(dispatch->IsDead());
  // The object is looked for only after one more world tick, which follows the dispatch's last
  // update.
  Rig.Tick();
  EXPECT_EQ(Rig.World->FindDispatchImpl(shown), nullptr) << "removed when the dispatch ended";
  dispatch->Release();
}

// Every peer draws the same entity ids in the same order, so a dispatch
// object draws its id whether or not it can be made.
TEST_F(Dispatches, ADispatchObjectDrawsAnEntityIdOnEveryPath) {
  Shared::Battle::Common::ResourceActionSData show;
  show.IsEnabled = Testing::AbilityData::Rune<Shared::Battle::Common::BoolRuneStaticData>({true});
  show.Offset = Testing::AbilityData::Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
  show.Resources.emplace();
  show.Resources->push_back(
      std::make_unique<Shared::Battle::Common::SkinnedResource>(std::nullopt, Shared::Battle::Common::ResourceID(3, 9)));
  Shared::Battle::Common::ActionSetSData resources;
  resources.Actions.emplace(std::vector<AlgorithmID>{Data.Add(21, show)});
  const AlgorithmID resourcesId = Data.Add(25, resources);
  // The resource set is built here without a dispatch, so a plain root algorithm stands in as its
  // owner.
  Shared::Battle::Common::FatAlgorithmSData rootRecord;
  const AlgorithmID rootId = Data.Add(TestFat::TypeId, rootRecord);
  Install();
  struct Row {
    const char* name;
    bool withTrajectory;
    int32_t objects;
    const char* logged;
  };
  const Row rows[] = {
      {"shown along its trajectory", true, 1, nullptr},
      {"without a trajectory", false, 0, "Dispatch resource without trajectory"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // This context does not go into mContext, so TearDown does not release it; it goes to the
    // owner, which the row releases itself.
    FatAlgorithmContext* root = FatAlgorithmContext::CreateRootContext(nullptr, false, mContextId, *Rig.World);
    TestFat* owner = Factory().BuildFat<TestFat>(*root, rootId, *root);
    ASSERT_NE(owner, nullptr);
    auto* set = Factory().Build<Actions::DispatchResourceMacroaction>(resourcesId, *owner);
    ASSERT_NE(set, nullptr);
    set->LateConstruct(row.withTrajectory ? Line(Vector(0, 0), Vector(5, 0), 200) : nullptr, false);
    auto& ids = Rig.World->EntityIdSource();
    // Two draws measure the distance between ids without assuming its size. They give first and
    // first + step; if InvokeActions draws one id, the next draw below gives first + 3 * step.
    // Drawing none would give 2 steps, and drawing two would give 4.
    const int32_t first = ids.GenNewId();
    const int32_t step = ids.GenNewId() - first;
    // Counts are taken relative to this one, since both rows use the same world.
    const int32_t objects = Rig.World->DispatchRepository().Count();
    Testing::LogCapture log;
    set->InvokeActions();
    set->InvokeActions();  // made at most once
    EXPECT_EQ(ids.GenNewId(), first + 3 * step) << "one id drawn";
    EXPECT_EQ(Rig.World->DispatchRepository().Count() - objects, row.objects);
    if (row.logged != nullptr) {
      EXPECT_TRUE(Logged(log, row.logged));
    }
    // Clear drops what the set shows, and the count is back at its old value after the world's
    // next tick.
    set->Clear();
    Rig.Tick();
    EXPECT_EQ(Rig.World->DispatchRepository().Count(), objects);
    set->Release();
    owner->Release();
  }
}

// --- Free dispatches ---------------------------------------------------------------------------

class FreeDispatches : public Dispatches {
 protected:
  // A root fat algorithm whose context offers [0] the unit; the free
  // dispatch's own context is its child.
  FDispatch* BuildFree(AlgorithmID id, IUnitImpl* unit) {
    // The unit is at index 0 of the root context, where the record's TargetDData looks for it; a
    // null unit still gets a provider. Building the second context on mRoot makes it the child.
    // mRootId must be set and installed before this is called.
    FatAlgorithmContext* root = FatAlgorithmContext::CreateRootContext(nullptr, false, mContextId, *Rig.World);
    UnitProviderWrapper* provider = UnitProviderWrapper::Create(unit);
    root->AppendDData(provider);
    provider->Release();
    mRoot = Factory().BuildFat<TestFat>(*root, mRootId, *root);
    FatAlgorithmContext* own = Factory().Build<FatAlgorithmContext>(mContextId, *mRoot);
    return Factory().BuildFat<FDispatch>(*root, id, *own);
  }
  void TearDown() override {
    // The root goes first, while the data and factory rows that the base class removes are still
    // in place.
    if (mRoot != nullptr) mRoot->Release();
    Dispatches::TearDown();
  }
  AlgorithmID mRootId;
  TestFat* mRoot = nullptr;
};

TEST_F(FreeDispatches, RunOnceOnTheirUnitOnlyWhenThePredicateHolds) {
  TrustedTestUnit* enemy = Rig.Spawn(EntityId(7), kEnemy, UnitClassType::Minion, Vector(5, 0));
  Shared::Battle::Common::FatAlgorithmSData rootRecord;
  mRootId = Data.Add(TestFat::TypeId, rootRecord);
  PredicateSData truth;
  const AlgorithmID yes = Data.Add(118, truth);
  FDispatchMacroactionSData set;
  set.Actions.emplace(std::vector<AlgorithmID>{AlgorithmID(10, 1)});
  const AlgorithmID setId = Data.Add(13, set);
  struct Row {
    const char* name;
    bool withUnit;
    AlgorithmID predicate;
    bool starts;
    int32_t runs;
    const char* logged;
  };
  const Row rows[] = {
      {"true predicate", true, yes, true, 1, nullptr},
      {"no predicate", true, AlgorithmID::Invalid, false, 0, nullptr},
      {"no unit", false, yes, false, 0, "FDispatch"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FDispatchSData record;
    record.TargetDData = 0;
    record.Predicate = row.predicate;
    // The invalid id cannot be built into a set, so the finished list has one entry and not two.
    record.ActionList = std::vector<AlgorithmID>{setId, AlgorithmID::Invalid};
    const AlgorithmID id = Data.Add(27, record);
    Install();
    Testing::LogCapture log;
    FDispatch* dispatch = BuildFree(id, row.withUnit ? enemy : nullptr);
    ASSERT_NE(dispatch, nullptr);
    int32_t runs = 0;
    // Supplies the actions in place of the factory, whatever id is asked for, so the set's action
    // needs no record. The count goes up when an action runs, not when it is created, and the
    // action keeps a copy of the pointer rather than the Counter itself.
    struct Counter final : Actions::IAlgorithmConstructor<Actions::Action> {
      int32_t* runs;
      Actions::Action* CreateAction(AlgorithmID) override { return new Actions::DebugAction([r = runs] { ++*r; }); }
    } counter;
    counter.runs = &runs;
    // Without a unit, only the refusal, the report and the end of the dispatch are checked.
    if (row.withUnit) {
      ASSERT_NE(dispatch->MacroActions(), nullptr);
      EXPECT_EQ(dispatch->MacroActions()->size(), 1u) << "a list that cannot be built is left out";
      EXPECT_EQ(dispatch->Target()->UnitId(), EntityId(7));
      // Has to happen before Start, so that any run goes through the counter.
      for (auto* action : *dispatch->MacroActions()) action->SetExternalAlgorithmConstructor(&counter);
    }
    EXPECT_EQ(dispatch->Start(), row.starts);
    Rig.Tick();
    dispatch->Tick();
    EXPECT_EQ(runs, row.runs);
    EXPECT_TRUE(dispatch->IsDead());
    if (row.logged != nullptr) {
      EXPECT_TRUE(Logged(log, row.logged));
    }
    dispatch->Release();
    // Released after the dispatch, whose context is a child of the root's, and cleared so that
    // TearDown does not release it again.
    mRoot->Release();
    mRoot = nullptr;
  }
}

}  // namespace
