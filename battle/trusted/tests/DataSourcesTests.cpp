// The data sources that fill a context's dynamic data from providers already
// there: times from a formula and from a parent's life, the spawn owner of a
// unit, and a target built from another one.

#include <gtest/gtest.h>

#include "battle/common/abilitydata/DynamicDataRecords.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/trusted/algorithms/Actions.h"
#include "battle/trusted/algorithms/AlgoFactory.h"
#include "battle/trusted/algorithms/DataSources.h"
#include "battle/trusted/entities/TrustedEntities.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "testing/LogCapture.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;

// Builds data sources from records in a small world and checks the times, units and targets they
// work out from providers that are already there. Records go into the shared data and are
// installed, then contexts or single sources are built from their ids. A source names its input by
// a provider index, so the order in which a test lists its providers decides what each source
// reads. Results are read back through the provider interfaces, by index or by cast. One test also
// removes the unit a source points at, to see that the answer follows the world.
class DataSources : public ::testing::Test {
 protected:
  // A root context with `providers`, then a child whose parent-context
  // sources are `sources`; the child.
  FatAlgorithmContext& Child(std::vector<IDynamicData*> providers, std::vector<AlgorithmID> sources) {
    // The sources are listed under the parent context, so their ProviderId indexes `providers` of
    // the root, while their results fill the child from index 0.
    FatAlgorithmContextSData root;
    const AlgorithmID rootId = Data.Add(43, root);
    FatAlgorithmContextSData child;
    child.ContextDDataProvidersParentContext.emplace(std::move(sources));
    const AlgorithmID childId = Data.Add(43, child);
    // The data is installed only after the last Add, and the tick and both contexts follow,
    // because the contexts are built from the installed records by id.
    World.Install();
    Rig.Tick();
    FatAlgorithmContext& parent = World.Root(rootId, providers);
    return *World.Build<FatAlgorithmContext>(childId, parent);
  }

  // World must stay declared before Rig and Data: members are initialised in declaration order,
  // and the two below are references into it.
  AlgorithmWorld World;
  TrustedWorldRig& Rig = World.Rig;
  AlgorithmData& Data = World.Data;
};

// The child ends up with five times: index 0 from the formula, 1 to 3 from the rows, and 4 from
// the endless life.
TEST_F(DataSources, TimesFromAFormulaAndFromAParentsLife) {
  TimeByFormulaDDataSourceSData byFormula;
  byFormula.DeltaTime = Duration(DeltaTime(1500));
  const AlgorithmID byFormulaId = Data.Add(40, byFormula);
  struct Row {
    LifeTimeParam param;
    DeltaTime extra;
    DeltaTime expected;
  };
  const DeltaTime inf = DeltaTime::Infinity();
  // Each expected time is the chosen part of the 2000 ms life plus the extra. The total gives 2000
  // + 500 = 2500, the time to start gives 0 + 0 = 0, and a parameter outside the named ones adds
  // nothing, so 700 stays 700.
  const Row rows[] = {{LifeTimeParam::TotalLifeTime, DeltaTime(500), DeltaTime(2500)},
                      {LifeTimeParam::TimeToStart, DeltaTime(0), DeltaTime(0)},
                      {LifeTimeParam(9), DeltaTime(700), DeltaTime(700)}};
  std::vector<AlgorithmID> sources{byFormulaId};
  for (const Row& row : rows) {
    TimeFromSourceDDataSourceSData fromSource;
    fromSource.ProviderId = 0;
    fromSource.SourceTimeParam = row.param;
    fromSource.ExtraTime = Duration(row.extra);
    sources.push_back(Data.Add(41, fromSource));
  }
  TimeFromSourceDDataSourceSData endless;
  // Index 1 is the endless life, while the rows above read index 0. Adding 5 to it must not turn
  // infinity into a finite or wrapped number.
  endless.ProviderId = 1;
  endless.SourceTimeParam = LifeTimeParam::TotalLifeTime;
  endless.ExtraTime = Duration(DeltaTime(5));
  sources.push_back(Data.Add(41, endless));
  Rig.Tick();
  LifeTimeProvider* life = LifeTimeProvider::Construct();
  life->InitConstruct(*Rig.World, Rig.World->TickStart(), DeltaTime(0), DeltaTime(2000));
  LifeTimeProvider* forever = LifeTimeProvider::Construct();
  forever->InitConstruct(*Rig.World, Rig.World->TickStart(), DeltaTime(0), inf);
  // The order in the braces matters: `life` becomes provider 0 and `forever` provider 1, as the
  // records' ProviderId values expect.
  FatAlgorithmContext& child = Child({life, forever}, sources);
  ASSERT_EQ(child.DDataCount(), 5);
  EXPECT_EQ(child.GetDData<IDeltaTime>(0)->DeltaTime(), DeltaTime(1500));
  // Row i is read at i + 1 because the formula source was pushed first and holds index 0.
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(child.GetDData<IDeltaTime>(int32_t(i + 1))->DeltaTime(), rows[i].expected) << i;
  }
  EXPECT_EQ(child.GetDData<IDeltaTime>(4)->DeltaTime(), inf) << "an endless life plus more stays endless";
}

// The owner named by a summon's spawner controller.
class SpawnedBy final : public ITrustedSpawnerController {
 public:
  explicit SpawnedBy(EntityId owner) : mOwner(owner) {}
  EntityId SpawnOwnerId() const override { return mOwner; }
  // Answering null here while the id is set means that a unit found by the source can only have
  // come from a lookup of the id.
  IUnitImpl* SpawnOwner() const override { return nullptr; }
  IUnitImpl* GetRootSpawnOwner() const override { return nullptr; }
  bool SkinDependent() const override { return false; }
  bool RpgDependent() const override { return false; }

 private:
  EntityId mOwner;
};

// One source record serves two units, a summon with an owner and a placed unit without one.
// Afterwards the owner is destroyed and the summon's source is asked again.
TEST_F(DataSources, TheSpawnOwnerIsFoundByIdAndReadsAsNoneOnceGone) {
  SpawnOwnerDDataSourceSData owner;
  // Index 0 is the unit whose owner is wanted; the source's own answer lands behind it at index 1.
  owner.UnitProviderDDataId = 0;
  const AlgorithmID ownerId = Data.Add(39, owner);
  FatAlgorithmContextSData current;
  current.ContextDDataProvidersCurrentContext.emplace(std::vector<AlgorithmID>{ownerId});
  const AlgorithmID currentId = Data.Add(43, current);
  World.Install();
  Rig.Tick();
  auto* hero = Rig.Spawn(EntityId(5), PlayerRole(0, 0), UnitClassType::Hero, Geom2d::Vector(0, 0));
  auto* summon = Rig.Spawn(EntityId(6), PlayerRole(0, 0), UnitClassType::Summoned, Geom2d::Vector(1, 0));
  SpawnedBy byHero(hero->Id());
  // The summon keeps a plain pointer to a local object, so it has to be cleared before this test
  // body ends; the world is a fixture member and outlives the body.
  summon->SpawnerControllerStandIn = &byHero;
  struct Row {
    const char* name;
    IUnitImpl* unit;
    EntityId expected;
  };
  // The hero has no spawner controller set, so its owner id is Invalid and the unit behind it is
  // null.
  const Row rows[] = {{"a summon of the hero", summon, hero->Id()}, {"a placed unit", hero, EntityId::Invalid}};
  std::vector<FatAlgorithmContext*> contexts;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // In the current context: the unit provider first, then the source.
    FatAlgorithmContext& context = World.Root(currentId, {AlgorithmWorld::UnitProvider(row.unit)});
    contexts.push_back(&context);
    // Loading is a separate call after the root has its unit provider, since the source reads
    // index 0 of the very context it is being added to.
    context.LoadExtDDataProvidersFromSDataLokingToCurrentContext();
    auto* found = context.GetDData<IUnitProvider>(1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->UnitId(), row.expected);
    EXPECT_EQ(found->Unit() != nullptr, row.expected.IsValid());
  }
  // This is the provider already read in the first row, not a new one, so the null below shows
  // that it does not hold on to the unit it found earlier.
  auto* fromSummon = contexts.front()->GetDData<IUnitProvider>(1);
  ASSERT_NE(fromSummon, nullptr);
  hero->MarkForDestroy();
  Rig.Tick();
  EXPECT_EQ(fromSummon->Unit(), nullptr) << "a gone owner is looked up anew and not found";
  summon->SpawnerControllerStandIn = nullptr;
}

// The first source turns and moves a bare position, the second moves a target that is a unit. Both
// have a ProjectDistance of 0 and leave ProjectToGround unset.
TEST_F(DataSources, AConstructedTargetTurnsMovesAndHoldsItsUnit) {
  UniversalTargetConstructorDDataSourceSData turned;
  turned.UniversalTargetProviderId = 0;
  // An angle of 90 degrees turns the offset of 1 from the x axis onto y, so the base (2, 3)
  // becomes (2, 4).
  turned.Angle = Number(90.0f);
  turned.Offset = Number(1.0f);
  turned.ProjectDistance = Number(0.0f);
  const AlgorithmID turnedId = Data.Add(37, turned);
  UniversalTargetConstructorDDataSourceSData held;
  held.UniversalTargetProviderId = 1;
  held.Angle = Number(0.0f);
  held.Offset = Number(2.0f);
  held.ProjectDistance = Number(0.0f);
  // Holding the unit keeps the hero's id in the result along with the moved position: the hero
  // stands at x = 1, and the offset of 2 at angle 0 gives x = 3.
  held.TryHoldUnit = true;
  const AlgorithmID heldId = Data.Add(37, held);
  Rig.Tick();
  auto* hero = Rig.Spawn(EntityId(5), PlayerRole(0, 0), UnitClassType::Hero, Geom2d::Vector(1, 1));
  FatAlgorithmContextSData rootRecord;
  const AlgorithmID rootId = Data.Add(43, rootRecord);
  World.Install();
  FatAlgorithmContext& root =
      World.Root(rootId, {AlgorithmWorld::TargetProvider(UniversalTarget::CreatePosition(Geom2d::Vector(2, 3))),
                          AlgorithmWorld::TargetProvider(UniversalTarget::CreateEntity(hero->Id()))});
  IFatAlgorithmContextProvider& provider = root;
  // These sources are built straight from their ids against the root rather than through a
  // context's list, so they are read by a cast and not by index.
  auto* first = World.Build<DDataSource>(turnedId, provider);
  auto* second = World.Build<DDataSource>(heldId, provider);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const UniversalTarget a = dynamic_cast<IUniversalTargetProvider*>(first)->Target();
  EXPECT_EQ(a.Type(), UniversalTargetType::PositionDirection);
  EXPECT_NEAR(a.RawPosition().x, 2.0f, 1e-5f);
  EXPECT_NEAR(a.RawPosition().y, 4.0f, 1e-5f) << "one unit along y from the base";
  const UniversalTarget b = dynamic_cast<IUniversalTargetProvider*>(second)->Target();
  EXPECT_EQ(b.Type(), UniversalTargetType::EntityPositionDirection);
  EXPECT_EQ(b.TargetAsEntity(), hero->Id());
  EXPECT_NEAR(b.RawPosition().x, 3.0f, 1e-5f);
}

// With no turn and no offset, only the drop to the ground can change the position.
TEST_F(DataSources, AConstructedTargetDropsToPassableGroundOnly) {
  UniversalTargetConstructorDDataSourceSData dropped;
  dropped.UniversalTargetProviderId = 0;
  dropped.Angle = Number(0.0f);
  dropped.Offset = Number(0.0f);
  dropped.ProjectToGround = true;
  // The drop reaches 5 down from y = 3, so the lowest point is (2, -2). If that point is not
  // passable, the source keeps the starting point (2, 3).
  dropped.ProjectDistance = Number(5.0f);
  const AlgorithmID droppedId = Data.Add(37, dropped);
  FatAlgorithmContextSData rootRecord;
  const AlgorithmID rootId = Data.Add(43, rootRecord);
  World.Install();
  Rig.Tick();
  struct Row {
    const char* name;
    float wallX;
    Geom2d::Vector expected;
  };
  // No ray down meets the level's vertical wall; the lowest point is
  // inside it when the wall starts left of it.
  const Row rows[] = {{"the lowest point is passable", 10.0f, Geom2d::Vector(2, -2)},
                      {"the lowest point lies in the wall", 1.0f, Geom2d::Vector(2, 3)}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Rig.Movement.HasWall = true;
    // The wall is placed before the source is built, so its position counts whether the target is
    // worked out at the build or at the read. With x = 2, a wall from 10 leaves the point free and
    // a wall from 1 covers it.
    Rig.Movement.WallX = row.wallX;
    FatAlgorithmContext& root =
        World.Root(rootId, {AlgorithmWorld::TargetProvider(UniversalTarget::CreatePosition(Geom2d::Vector(2, 3)))});
    auto* source = World.Build<DDataSource>(droppedId, root);
    ASSERT_NE(source, nullptr);
    const UniversalTarget target = dynamic_cast<IUniversalTargetProvider*>(source)->Target();
    EXPECT_EQ(target.Type(), UniversalTargetType::PositionDirection);
    EXPECT_EQ(target.RawPosition(), row.expected);
  }
  Rig.Movement.HasWall = false;
}

}  // namespace
