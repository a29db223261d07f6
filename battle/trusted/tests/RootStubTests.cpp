// Statuses created by a cast: a stackable one under a root stub that
// copies the ability's root and outlives it, a plain one under the ability
// itself, and data whose status creates itself at its start, which stops
// at the nesting bound. The status kind is the tests' own.

#include <gtest/gtest.h>

#include "battle/common/abilitydata/AbilityRecords.h"
#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/trusted/algorithms/Ability.h"
#include "battle/trusted/algorithms/RootStub.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "core/pools/ObjectPool.h"
#include "testing/LogCapture.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;


class StatusesOfACast : public ::testing::Test {
 protected:
  void SetUp() override {
    TestStatus::Register();
    TestStatus::Seen().clear();
  }
  void TearDown() override {
    AlgorithmData::Uninstall();
    AlgoFactory::ResetTestRows();
  }

  // An ability of `lifeMs` whose one macro-action creates the status once.
  // `selfCreating`: the status's start creates the status again.
  void Write(uint8_t maxStack, int32_t lifeMs, int32_t ttlMs, bool selfCreating = false, int32_t target = 1) {
    FatAlgorithmContextSData abilityContext;
    const AlgorithmID abilityContextId = Data.Add(43, abilityContext);
    // A status's context sees its parent's first two providers at the same
    // indices (the ability's primal target and caster).
    FatAlgorithmContextSData context;
    context.ContextDDataProvidersParentContext.emplace();
    for (int32_t index : {0, 1}) {
      DDataCopySData copy;
      copy.DataStreamId = index;
      context.ContextDDataProvidersParentContext->push_back(Data.Add(38, copy));
    }
    const AlgorithmID contextId = Data.Add(43, context);
    BaseStatusSData status;
    status.TargetDData = target;  // 1: the ability's caster provider
    status.Ttl = Rune<DeltaTimeRuneStaticData>({DeltaTime(ttlMs)});
    status.MaxStackCount = Rune<ByteRuneStaticData>({maxStack});
    const AlgorithmID createdStatus = Data.Add(141, status);
    CreateFatAlgorithmSData create;
    create.FatAlgorithmContext = contextId;
    create.FatAlgorithm = createdStatus;
    AlgorithmID createId = Data.Add(6, create);
    if (selfCreating) {
      // A status whose start runs a creator of that same status: records
      // are numbered in order, so the creator names the status record
      // that comes right after it and its start set.
      const AlgorithmID looping(141, createdStatus.DataId() + 1);
      CreateFatAlgorithmSData createLooping;
      createLooping.FatAlgorithmContext = contextId;
      createLooping.FatAlgorithm = looping;
      createId = Data.Add(6, createLooping);
      SlotActionSetSData onStart;
      onStart.Actions.emplace(std::vector<AlgorithmID>{createId});
      BaseStatusSData again;
      again.TargetDData = 1;
      again.Ttl = Rune<DeltaTimeRuneStaticData>({DeltaTime(ttlMs)});
      again.MaxStackCount = Rune<ByteRuneStaticData>({maxStack});
      again.OnStartAction = Data.Add(15, onStart);
      EXPECT_EQ(Data.Add(141, again), looping);
    }
    AbilityMacroactionSData macro;
    macro.Actions.emplace(std::vector<AlgorithmID>{createId});
    macro.RunCount = Rune<IntRuneStaticData>({1});
    macro.Period = Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
    macro.StartOffset = Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
    const AlgorithmID macroId = Data.Add(12, macro);
    BasicRangeAbilitySData ability;
    ability.ActionList.emplace(std::vector<AlgorithmID>{macroId});
    ability.Variables.emplace();
    auto hits = std::make_unique<VariableSData>();
    hits->Name = "hits";
    hits->Value = 7;
    ability.Variables->push_back(std::move(hits));
    ability.LifeTime = Rune<DeltaTimeRuneStaticData>({DeltaTime(lifeMs)});
    ability.CoolDownFuncId = CompiledFunctionId::Invalid;
    const AlgorithmID abilityId = Data.Add(1, ability);
    Data.File().AddAbility(ABILITY, 0, "burning", abilityId, abilityContextId);
    Data.Install();
    StaticDataFactory::Instance();
  }

  bool Cast(EntityId caster) {
    CastAction cast(Shared::ID<ICastAttempt>(1), caster, ABILITY, UniversalTarget::CreatePosition(Geom2d::Vector(3, 0)),
                    AbilitySlotType::Active, AbilitySlotId(0), 0);
    return Rig.World->ApplyCast(cast, true, nullptr);
  }

  // Ticks until every list is empty, at most `limit` ticks; the count.
  int32_t RunOut(int32_t limit) {
    int32_t ticks = 0;
    auto& data = Rig.World->ServerData();
    while ((!data.mAbilities.empty() || !data.mStatuses.empty() || !data.mRootStubs.empty()) && ticks < limit) {
      Rig.Tick();
      ++ticks;
    }
    return ticks;
  }

  static constexpr int32_t ABILITY = 51;
  TrustedWorldRig Rig;
  AlgorithmData Data;
};

TEST_F(StatusesOfACast, AStackableStatusOutlivesItsAbilityUnderARootStub) {
  Write(3, 100, 400);
  Rig.Tick();
  auto* hero = Rig.Spawn(EntityId(5), PlayerRole(0, 0), UnitClassType::Hero, Geom2d::Vector(0, 0));
  auto& data = Rig.World->ServerData();
  const int32_t stubsInUse = Shared::ObjectPool<RootStub>::Current().UsingCount();
  for (int32_t cast = 0; cast < 2; ++cast) {
    SCOPED_TRACE("cast " + std::to_string(cast));
    ASSERT_TRUE(Cast(hero->Id()));
    Rig.Tick();
    ASSERT_EQ(data.mStatuses.size(), 1u);
    ASSERT_EQ(data.mRootStubs.size(), 1u);
    ASSERT_EQ(TestStatus::Seen().size(), size_t(cast + 1));
    EXPECT_EQ(TestStatus::Seen().back(), "ability 51 caster 5 hits 7 stub yes");
    EXPECT_EQ(data.mStatuses[0]->Target(), hero->Id());
    // The ability ends first; the stub stays while its status runs.
    int32_t ticks = 0;
    while (!data.mAbilities.empty() && ticks < 10) {
      Rig.Tick();
      ++ticks;
    }
    EXPECT_TRUE(data.mAbilities.empty());
    EXPECT_EQ(data.mStatuses.size(), 1u);
    EXPECT_EQ(data.mRootStubs.size(), 1u);
    // Terminating through the stub ends its child but not the stub.
    auto* stub = dynamic_cast<RootStub*>(data.mRootStubs[0]);
    ASSERT_NE(stub, nullptr);
    EXPECT_EQ(stub->ChieldsCount(), 1);
    if (cast == 1) stub->Terminate();
    EXPECT_LE(RunOut(20), 12);
    EXPECT_TRUE(data.mStatuses.empty());
    EXPECT_TRUE(data.mRootStubs.empty()) << "the stub dies once its child has finished";
  }
  EXPECT_EQ(Shared::ObjectPool<RootStub>::Current().UsingCount(), stubsInUse) << "every stub back in its pool";
}

TEST_F(StatusesOfACast, AStatusThatDoesNotStackRunsUnderItsAbility) {
  Write(0, 100, 400);
  Rig.Tick();
  auto* hero = Rig.Spawn(EntityId(5), PlayerRole(0, 0), UnitClassType::Hero, Geom2d::Vector(0, 0));
  auto& data = Rig.World->ServerData();
  ASSERT_TRUE(Cast(hero->Id()));
  Rig.Tick();
  ASSERT_EQ(data.mStatuses.size(), 1u);
  EXPECT_TRUE(data.mRootStubs.empty());
  EXPECT_EQ(TestStatus::Seen().back(), "ability 51 caster 5 hits 7 stub no");
  // The ability waits for its child's Finish.
  Rig.Tick();
  Rig.Tick();
  Rig.Tick();
  EXPECT_FALSE(data.mAbilities.empty());
  RunOut(20);
  EXPECT_TRUE(data.mStatuses.empty());
  EXPECT_TRUE(data.mAbilities.empty());
}

TEST_F(StatusesOfACast, AStatusWithoutATargetIsNotCreated) {
  // Index 0 of the ability's context is its primal target, no unit.
  Write(3, 100, 400, false, 0);
  Rig.Tick();
  auto* hero = Rig.Spawn(EntityId(5), PlayerRole(0, 0), UnitClassType::Hero, Geom2d::Vector(0, 0));
  ASSERT_TRUE(Cast(hero->Id()));
  Testing::LogCapture log;
  Rig.Tick();
  EXPECT_TRUE(Rig.World->ServerData().mStatuses.empty());
  EXPECT_TRUE(TrustedTest::Logged(log, "Target is null. Creating status"));
  RunOut(20);
  EXPECT_TRUE(Rig.World->ServerData().mRootStubs.empty());
}

TEST_F(StatusesOfACast, AStatusThatCreatesItselfStopsAtTheBound) {
  Write(0, 100, 100, true);
  Rig.Tick();
  auto* hero = Rig.Spawn(EntityId(5), PlayerRole(0, 0), UnitClassType::Hero, Geom2d::Vector(0, 0));
  Testing::LogCapture log;
  ASSERT_TRUE(Cast(hero->Id()));
  Rig.Tick();
  EXPECT_TRUE(TrustedTest::Logged(log, "nests more than 32 deep"));
  const size_t created = Rig.World->ServerData().mStatuses.size();
  EXPECT_GE(created, 2u);
  EXPECT_LE(created, size_t(Actions::CreateFatAlgorithm::MAX_NESTED_CREATIONS) + 1);
  RunOut(40);
  EXPECT_TRUE(Rig.World->ServerData().mStatuses.empty());
  EXPECT_TRUE(Rig.World->ServerData().mAbilities.empty());
}

}  // namespace
