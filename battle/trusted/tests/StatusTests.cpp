// Statuses built from records on the algorithm factory's row 141 and run by
// the trusted world: lifetimes and tenacity, the four stacking rules,
// prolongation and stack decreases, the target's status set, the ways a
// status cannot start, the broken lifetime, the info's bytes, and the
// create-status action that prolongs or builds them.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "battle/common/abilitydata/AbilityRecords.h"
#include "battle/common/abilitydata/PredicateRecords.h"
#include "battle/common/abilitydata/SlotOperationRecords.h"
#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/trusted/algorithms/Ability.h"
#include "battle/trusted/algorithms/DynamicData.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/algorithms/MutableTrajectories.h"
#include "battle/trusted/algorithms/Trajectories.h"
#include "battle/trusted/algorithms/TrajectoryDataSources.h"
#include "battle/trusted/entities/CastAction.h"
#include "battle/trusted/entities/StatusInfo.h"
#include "battle/trusted/impacts/BaseStatus.h"
#include "battle/trusted/impacts/Impact.h"
#include "battle/trusted/impacts/ImpactHolder.h"
#include "battle/trusted/impacts/ImpactKinds.h"
#include "battle/trusted/impacts/MoveStatus.h"
#include "battle/trusted/impacts/RestrictionImpacts.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "battle/trusted/units/LogicSet.h"
#include "battle/trusted/world/TrustedSyncModels.h"
#include "serializer/binary/DataWriter.h"
#include "testing/LogCapture.h"
#include "testing/battle/AbilityDataRig.h"
#include "testing/battle/SyncRig.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;
using TrustedTest::Logged;

constexpr uint32_t StatusBit(StatusFlags flag) { return 1u << uint32_t(flag); }

// What the probe impacts saw, in order.
struct StatusProbe {
  static std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
  }
  static int32_t Count(const std::string& what) {
    int32_t n = 0;
    for (const std::string& line : Log()) n += line == what ? 1 : 0;
    return n;
  }
};

class StatusProbeContinuous final : public ContinuousImpact {
 public:
  void InitConstruct(std::shared_ptr<const ImpactSData>, IFatAlgorithmContextProvider& provider, IStatusInfo* status,
                     IUnitProviderDData* affector, IUnitProviderDData* target) {
    Impact::InitConstruct(provider, status, affector, target);
  }
  bool Start(Time time, DeltaTime lifeTime) override {
    StatusProbe::Log().push_back("start " + std::to_string(time.FromZero().MilliSeconds()));
    return ContinuousImpact::Start(time, lifeTime);
  }
  bool Stop(Time time) override {
    StatusProbe::Log().push_back("stop " + std::to_string(time.FromZero().MilliSeconds()));
    return ContinuousImpact::Stop(time);
  }
  void ActualizeStack() override { StatusProbe::Log().push_back("actualize"); }
};

class StatusProbeInstant final : public InstantaneousImpact {
 public:
  void InitConstruct(std::shared_ptr<const ImpactSData>, IFatAlgorithmContextProvider& provider, IStatusInfo* status,
                     IUnitProviderDData* affector, IUnitProviderDData* target) {
    Impact::InitConstruct(provider, status, affector, target);
  }
  bool Apply(Time time) override {
    if (!InstantaneousImpact::Apply(time)) return false;
    StatusProbe::Log().push_back("apply " + std::to_string(World()->TickStart().FromZero().MilliSeconds()));
    return true;
  }
};

// Rows the probes borrow (kinds none of these tests builds).
constexpr int32_t STATUS_PROBE_INSTANT_ROW = 91;
constexpr int32_t STATUS_PROBE_CONTINUOUS_ROW = 93;

struct StatusRecipe {
  uint8_t maxStack = 0;
  int32_t ttlMs = 1000;
  uint32_t flags = 0;
  // The root context's provider the affector comes from: 1 an enemy, 2 an ally.
  int32_t affector = 1;
  int32_t ttlSource = -1;
  bool noTtl = false;
  bool continuousHolder = false;
  int32_t instantPeriodMs = 0;
  int32_t sharedId = -1;
};

class Statuses : public ::testing::Test {
 protected:
  Statuses() = default;
  explicit Statuses(RigOptions options) : Rig(std::move(options)) {}

  void SetUp() override {
    using namespace AlgoRows;
    // A test kind another suite left on the status row goes first.
    AlgoFactory::ResetTestRows();
    AlgoFactory::Register(STATUS_PROBE_INSTANT_ROW, "ResetAbilitySlotsReplacement", ImpactMaker<StatusProbeInstant, ImpactSData>());
    AlgoFactory::Register(STATUS_PROBE_CONTINUOUS_ROW, "ResetAbilityToGlobalCooldown",
                          ImpactMaker<StatusProbeContinuous, AbilitySlotBaseSData>());
    StatusProbe::Log().clear();
    FatAlgorithmContextSData context;
    mContextId = Data.Add(43, context);
    Target = Rig.Spawn(EntityId(7), PlayerRole(1, 0), UnitClassType::Minion, Geom2d::Vector(1, 1));
    Enemy = Rig.Spawn(EntityId(8), PlayerRole(0, 0), UnitClassType::Hero, Geom2d::Vector(2, 1));
    Ally = Rig.Spawn(EntityId(9), PlayerRole(1, 0), UnitClassType::Hero, Geom2d::Vector(3, 1));
    Set = LogicSet::Construct(Target, Rig.World.get(), PassThroughWrappersFactoryTrusted::Instance());
    Target->LogicSetStandIn = Set;
    Target->Figures().TenacityValue = 0.0f;
  }
  void TearDown() override {
    for (BaseStatus* held : mHeld) held->Release();
    if (mRoot != nullptr) mRoot->Release();
    Target->LogicSetStandIn = nullptr;
    Set->RemoveAllImpacts();
    Set->Release();
    AlgorithmData::Uninstall();
    AlgoFactory::ResetTestRows();
  }

  AlgorithmID Add(const StatusRecipe& recipe) {
    BaseStatusSData status;
    status.TargetDData = 0;
    status.AffectorDData = recipe.affector;
    status.SharedStatusId = recipe.sharedId;
    status.NameId = 3;
    if (!recipe.noTtl) status.Ttl = Rune<DeltaTimeRuneStaticData>({DeltaTime(recipe.ttlMs)});
    status.TtlSourceId = recipe.ttlSource;
    status.MaxStackCount = Rune<ByteRuneStaticData>({recipe.maxStack});
    status.Flags = recipe.flags;
    std::vector<AlgorithmID> holders;
    if ((recipe.continuousHolder || recipe.instantPeriodMs > 0) && !mTrue.IsValid()) {
      PredicateSData yes;
      mTrue = Data.Add(118, yes);
    }
    if (recipe.continuousHolder) {
      ContinuousImplactHolderSData holder;
      holder.Predicate = mTrue;
      holder.Impact = Data.Add(STATUS_PROBE_CONTINUOUS_ROW, mSlotRecord);
      holder.ImpactActiveTime = Rune<DeltaTimeRuneStaticData>({DeltaTime::Infinity()});
      holder.ImpactPeriod = Rune<DeltaTimeRuneStaticData>({DeltaTime::Infinity()});
      holders.push_back(Data.Add(76, holder));
    }
    if (recipe.instantPeriodMs > 0) {
      InstantaneousImpactHolderSData holder;
      holder.Predicate = mTrue;
      holder.Impact = Data.Add(STATUS_PROBE_INSTANT_ROW, mImpactRecord);
      holder.Period = Rune<DeltaTimeRuneStaticData>({DeltaTime(recipe.instantPeriodMs)});
      holders.push_back(Data.Add(77, holder));
    }
    if (!holders.empty()) status.ImpactsHolders.emplace(std::move(holders));
    return Data.Add(141, status);
  }
  // After the records: the root context with the target (0), the enemy (1)
  // and the ally (2) as its providers.
  void Begin() {
    Data.Install();
    StaticDataFactory::Instance();
    Rig.Tick();
    mRoot = FatAlgorithmContext::CreateRootContext(nullptr, false, mContextId, *Rig.World);
    for (TrustedTestUnit* unit : {Target, Enemy, Ally}) {
      UnitProviderWrapper* provider = UnitProviderWrapper::Create(unit);
      mRoot->AppendDData(provider);
      provider->Release();
    }
  }
  // Built as the create action builds it; not started.
  BaseStatus* Build(AlgorithmID id) {
    FatAlgorithmContext* context = Factory().Build<FatAlgorithmContext>(mContextId, *mRoot);
    BaseStatus* status = Factory().BuildFat<BaseStatus>(*mRoot, id, *context);
    if (status == nullptr) {
      context->Release();
      return nullptr;
    }
    status->SetStatusId(id);
    return status;
  }
  // Built and handed to the world, which keeps it while it runs; the test
  // holds a reference of its own so that it can look at it afterwards.
  BaseStatus* Start(AlgorithmID id) {
    BaseStatus* status = Build(id);
    if (status == nullptr) return nullptr;
    status->AddRef();
    mHeld.push_back(status);
    Rig.World->AddStatus(status);
    return status;
  }
  int32_t Now() const { return Rig.World->TickStart().FromZero().MilliSeconds(); }
  // Ticks until the status is dead; the start of the tick it died in.
  int32_t RunOut(BaseStatus* status, int32_t limitMs = 20000) {
    while (!status->IsDead() && Now() < limitMs) Rig.Tick();
    return Now();
  }
  int32_t ApplyEvents() { return Rig.World->EventManager().Events<Events::ApplyStatusEvent>().Count(); }
  AlgoFactory& Factory() { return Rig.World->Factory().GetAlgoFactory(); }

  TrustedWorldRig Rig;
  AlgorithmData Data;
  TrustedTestUnit* Target = nullptr;
  TrustedTestUnit* Enemy = nullptr;
  TrustedTestUnit* Ally = nullptr;
  LogicSet* Set = nullptr;
  AlgorithmID mContextId, mTrue;
  ImpactSData mImpactRecord;
  AbilitySlotBaseSData mSlotRecord;
  FatAlgorithmContext* mRoot = nullptr;
  std::vector<BaseStatus*> mHeld;
};

TEST_F(Statuses, TenacityShortensOnlyControlFromEnemies) {
  struct Case {
    const char* name;
    bool control;
    int32_t affector;
    float tenacity;
    int32_t ttlMs;
    int32_t lifeMs;
  };
  const Case cases[] = {
      {"control from an enemy", true, 1, 0.25f, 2000, 1500},
      {"control from an ally", true, 2, 0.25f, 2000, 2000},
      {"no control tag", false, 1, 0.25f, 2000, 2000},
      {"endless", true, 1, 0.25f, DeltaTime::Infinity().MilliSeconds(), DeltaTime::Infinity().MilliSeconds()},
      {"no tenacity", true, 1, 0.0f, 2000, 2000},
      {"negative tenacity is none", true, 1, -0.5f, 2000, 2000},
      {"tenacity 1 leaves nothing", true, 1, 1.0f, 2000, 0},
      // -1000 + 0.5, truncated toward zero.
      {"no upper clamp", true, 1, 1.5f, 2000, -999},
      {"rounded to the nearest ms", true, 1, 0.3f, 1001, 701},
  };
  std::vector<AlgorithmID> ids;
  for (const Case& c : cases) {
    StatusRecipe recipe;
    recipe.flags = c.control ? StatusBit(StatusFlags::Control) : 0;
    recipe.affector = c.affector;
    recipe.ttlMs = c.ttlMs;
    ids.push_back(Add(recipe));
  }
  Begin();
  for (size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    Target->Figures().TenacityValue = cases[i].tenacity;
    BaseStatus* status = Build(ids[i]);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetStatusInfo()->LifeTime().MilliSeconds(), cases[i].lifeMs);
    EXPECT_EQ(status->LifeTime().MilliSeconds(), cases[i].lifeMs);
    status->Release();
  }
}

TEST_F(Statuses, AControlStatusEndsAtItsShortenedLifetime) {
  StatusRecipe recipe;
  recipe.flags = StatusBit(StatusFlags::Control);
  recipe.ttlMs = 2000;
  const AlgorithmID id = Add(recipe);
  Begin();
  Target->Figures().TenacityValue = 0.25f;
  const int32_t start = Now();
  BaseStatus* status = Start(id);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(RunOut(status) - start, 1500);
}

TEST_F(Statuses, StackingRulesAtTheEndOfTheLifetimeAndOnProlongation) {
  struct Case {
    const char* name;
    uint8_t maxStack;
    uint32_t flags;
    int32_t applications;
    int32_t prolongAtMs;  // when the applications after the first come
    std::vector<int32_t> counts;
    int32_t actualized;
    int32_t endsAfterMs;
  };
  const uint32_t refresh = StatusBit(StatusFlags::Stack_RefreshLifeTime);
  const uint32_t removeBy1 = StatusBit(StatusFlags::Stack_RemoveBy1);
  const uint32_t always = StatusBit(StatusFlags::Stack_AlwaysChanged);
  const Case cases[] = {
      {"not stacking", 0, 0, 1, 0, {0}, 0, 1000},
      {"up to 3, four times", 3, 0, 4, 0, {1, 2, 3, 3}, 2, 1000},
      {"always changed", 3, always, 4, 0, {1, 2, 3, 3}, 3, 1000},
      {"a prolongation without refresh keeps the end", 3, 0, 2, 900, {1, 2}, 1, 1000},
      {"refresh restarts the lifetime", 3, refresh, 2, 900, {1, 2}, 1, 1900},
      {"remove by 1 lives a lifetime per stack", 3, removeBy1, 3, 0, {1, 2, 3}, 2 + 2, 3000},
  };
  std::vector<AlgorithmID> ids;
  for (const Case& c : cases) {
    StatusRecipe recipe;
    recipe.maxStack = c.maxStack;
    recipe.flags = c.flags;
    recipe.continuousHolder = true;
    ids.push_back(Add(recipe));
  }
  Begin();
  for (size_t i = 0; i < ids.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    StatusProbe::Log().clear();
    Rig.Tick();
    const int32_t start = Now();
    const int32_t eventsBefore = ApplyEvents();
    BaseStatus* status = Start(ids[i]);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(ApplyEvents() - eventsBefore, 1);
    Rig.Tick();  // the holder's impact is in progress from the first update
    std::vector<int32_t> counts = {status->CurStackCount()};
    while (Now() - start < c.prolongAtMs) Rig.Tick();
    const int32_t prolongEvents = ApplyEvents();
    for (int32_t n = 1; n < c.applications; ++n) {
      status->Prolongate();
      counts.push_back(status->CurStackCount());
    }
    EXPECT_EQ(counts, c.counts);
    EXPECT_EQ(ApplyEvents() - prolongEvents, c.applications - 1);
    const int32_t end = RunOut(status);
    EXPECT_EQ(end - start, c.endsAfterMs);
    EXPECT_EQ(StatusProbe::Count("actualize"), c.actualized);
    EXPECT_EQ(status->CurStackCount(), 0);
  }
}

TEST_F(Statuses, StackDecreasesCancelOnlyAtZeroOrWithoutStacks) {
  struct Case {
    const char* name;
    uint8_t maxStack;
    int32_t stacks;
    int32_t count;
    bool cancelled;
    int32_t left;
  };
  const Case cases[] = {
      {"zero changes nothing", 5, 3, 0, false, 3},
      {"negative changes nothing", 5, 3, -2, false, 3},
      {"one of three", 5, 3, 1, false, 2},
      {"all three", 5, 3, 3, true, 0},
      {"300 removes at most all", 5, 5, 300, true, 0},
      {"any decrease without stacks", 0, 0, 1, true, 0},
      {"zero without stacks", 0, 0, 0, false, 0},
  };
  std::vector<AlgorithmID> ids;
  for (const Case& c : cases) {
    StatusRecipe recipe;
    recipe.maxStack = c.maxStack;
    recipe.ttlMs = 5000;
    ids.push_back(Add(recipe));
  }
  Begin();
  for (size_t i = 0; i < ids.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    BaseStatus* status = Start(ids[i]);
    ASSERT_NE(status, nullptr);
    for (int32_t n = 1; n < c.stacks; ++n) status->Prolongate();
    ASSERT_EQ(status->CurStackCount(), c.stacks);
    status->DecreaseStackCount(c.count);
    EXPECT_EQ(status->CurStackCount(), c.left);
    EXPECT_EQ(!status->IsActive(), c.cancelled);
    Rig.Tick();
    EXPECT_EQ(status->IsDead(), c.cancelled);
  }
}

TEST_F(Statuses, TheTargetsStatusSetHoldsARunningStatusUntilItEnds) {
  StatusRecipe recipe;
  recipe.maxStack = 2;
  recipe.sharedId = 4;
  recipe.flags = StatusBit(StatusFlags::Silence);
  const AlgorithmID id = Add(recipe);
  StatusRecipe alive = recipe;
  alive.flags = StatusBit(StatusFlags::AlwaysAlive);
  alive.sharedId = -1;
  const AlgorithmID aliveId = Add(alive);
  Begin();
  BaseStatus* status = Start(id);
  BaseStatus* always = Start(aliveId);
  ASSERT_NE(status, nullptr);
  ASSERT_NE(always, nullptr);
  EXPECT_TRUE(status->StatusInstanceId().IsValid());
  EXPECT_EQ(Set->GetStatus(id, Enemy->Id()), status);
  EXPECT_EQ(Set->GetStatus(id, EntityId::Invalid), status);
  EXPECT_EQ(Set->GetStatus(id, Ally->Id()), nullptr);
  EXPECT_EQ(Set->GetSharedStatus(4, Enemy->Id()), status);
  EXPECT_EQ(Set->GetStatus(status->GetStatusId()), status);
  EXPECT_EQ(status->AlgorithmId(), id);
  EXPECT_EQ(status->AffectorId(), Enemy->Id());
  EXPECT_EQ(status->AffectorRole(), Enemy->Role());
  EXPECT_EQ(status->Target(), Target->Id());
  EXPECT_TRUE(status->HasTags(StatusBit(StatusFlags::Silence) | StatusBit(StatusFlags::Disarm)));
  EXPECT_FALSE(status->HasTags(StatusBit(StatusFlags::Disarm)));
  // Death's cancelling spares what is always alive.
  Set->CancelAllStatuses(true);
  Rig.Tick();
  EXPECT_TRUE(status->IsDead());
  EXPECT_FALSE(always->IsDead());
  EXPECT_EQ(Set->GetStatus(id, EntityId::Invalid), nullptr);
  EXPECT_FALSE(status->StatusInstanceId().IsValid());
  EXPECT_EQ(Set->GetStatus(aliveId, EntityId::Invalid), always);
  Set->CancelAllStatuses(false);
  Rig.Tick();
  EXPECT_TRUE(always->IsDead());
  EXPECT_EQ(Set->GetStatus(aliveId, EntityId::Invalid), nullptr);
}

TEST_F(Statuses, WhatCannotStart) {
  struct Case {
    const char* name;
    uint32_t flags;
    bool dead;
    bool uncontrollable;
    bool starts;
  };
  const Case cases[] = {
      {"a live target", 0, false, false, true},
      {"a dead target", 0, true, false, false},
      {"always alive on a dead target", StatusBit(StatusFlags::AlwaysAlive), true, false, true},
      {"control on an uncontrollable target", StatusBit(StatusFlags::Control), false, true, false},
      {"no control on an uncontrollable target", StatusBit(StatusFlags::Silence), false, true, true},
  };
  std::vector<AlgorithmID> ids;
  for (const Case& c : cases) {
    StatusRecipe recipe;
    recipe.flags = c.flags;
    ids.push_back(Add(recipe));
  }
  Begin();
  for (size_t i = 0; i < ids.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    Target->Data()->UnitParametersComponent()->SetUncontrollable(c.uncontrollable);
    if (c.dead) Target->Data()->HealthComponent()->Kill(0);
    BaseStatus* status = Start(ids[i]);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(!status->IsDead(), c.starts);
    EXPECT_EQ(Set->GetStatus(ids[i], EntityId::Invalid) == status, c.starts);
    if (c.dead) Target->Data()->HealthComponent()->Revive(100, 0);
    status->Cancel();
    Rig.Tick();
  }
}

TEST_F(Statuses, WithoutTargetOrAffectorNothingStarts) {
  StatusRecipe noAffector;
  noAffector.affector = 6;
  const AlgorithmID id = Add(noAffector);
  Begin();
  Testing::LogCapture log;
  BaseStatus* status = Start(id);
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->IsDead());
  EXPECT_TRUE(Logged(log, "Katastrofa!!! Status"));
  EXPECT_EQ(Set->GetStatus(id, EntityId::Invalid), nullptr);
}

TEST_F(Statuses, ABrokenLifetimeEndsAtTheFirstUpdate) {
  struct Case {
    const char* name;
    int32_t ttlSource;
    bool noTtl;
  };
  const Case cases[] = {
      {"a missing duration source wins over Ttl", 9, false},
      {"neither source nor Ttl", -1, true},
  };
  std::vector<AlgorithmID> ids;
  for (const Case& c : cases) {
    StatusRecipe recipe;
    recipe.ttlSource = c.ttlSource;
    recipe.noTtl = c.noTtl;
    recipe.instantPeriodMs = 100;
    ids.push_back(Add(recipe));
  }
  Begin();
  for (size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    StatusProbe::Log().clear();
    Testing::LogCapture log;
    const int32_t start = Now();
    BaseStatus* status = Start(ids[i]);
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(Logged(log, "Status life time broken!!!"));
    EXPECT_EQ(status->GetStatusInfo()->LifeTime(), DeltaTime::Zero());
    const int32_t firstUpdate = start + TrustedWorldRig::TICK_MS;
    EXPECT_EQ(RunOut(status), firstUpdate);
    // An instantaneous holder still applies once in that update.
    EXPECT_EQ(StatusProbe::Log(), (std::vector<std::string>{"apply " + std::to_string(firstUpdate)}));
  }
}

TEST_F(Statuses, AContinuousHolderStartsNoCycleOnceTheLifetimeIsOver) {
  StatusRecipe recipe;
  recipe.ttlMs = 0;
  recipe.continuousHolder = true;
  recipe.instantPeriodMs = 100;
  const AlgorithmID id = Add(recipe);
  Begin();
  const int32_t start = Now();
  BaseStatus* status = Start(id);
  ASSERT_NE(status, nullptr);
  const int32_t firstUpdate = start + TrustedWorldRig::TICK_MS;
  EXPECT_EQ(RunOut(status), firstUpdate);
  EXPECT_EQ(StatusProbe::Log(), (std::vector<std::string>{"apply " + std::to_string(firstUpdate)}));
}

TEST_F(Statuses, TheInfoCrossesWithTheStatussOwnFields) {
  StatusRecipe recipe;
  recipe.maxStack = 4;
  recipe.ttlMs = 1500;
  recipe.sharedId = 2;
  recipe.flags = StatusBit(StatusFlags::Shield) | StatusBit(StatusFlags::Stack_UniqueStatus);
  const AlgorithmID id = Add(recipe);
  Begin();
  BaseStatus* status = Start(id);
  ASSERT_NE(status, nullptr);
  status->Prolongate();
  RegisterStatusInfoModels();
  auto factory = P2PSyncModels::ConstructModelFactory();
  Serializer::DataWriter writer(*factory);
  ASSERT_TRUE(status->GetStatusInfo()->Serialize(writer));
  const int32_t statusId = status->GetStatusInfo()->StatusId().SerializeTo();
  const std::vector<uint8_t> expected = {
      uint8_t(statusId), uint8_t(statusId >> 8), 0x00, 0x00,  // status id
      0x8D, 0x00, 0x00, 0x00,                                 // type id 141
      uint8_t(id.DataId()), 0x00, 0x00, 0x00,                 // record id
      0x02, 0x00, 0x00, 0x00,                                 // shared status 2
      0xDC, 0x05, 0x00, 0x00,                                 // 1500 ms
      0x03, 0x00,                                             // name id 3
      0x00, 0x01, 0x04, 0x00,                                 // Shield and Stack_UniqueStatus
      0x42, 0x00,                                             // the stacking state's model row, 66
      0x04, 0x02, 0x00, 0x00, 0x01, 0x00,                     // 2 of 4, unique
  };
  EXPECT_EQ(writer.ToArray(), expected);
}

TEST_F(Statuses, ItsOwnContextOffersItsTargetAndItsLifetimeAfterTheContextsOwnData) {
  StatusRecipe recipe;
  recipe.ttlMs = 1500;
  const AlgorithmID id = Add(recipe);
  Begin();
  BaseStatus* status = Start(id);
  ASSERT_NE(status, nullptr);
  FatAlgorithmContext* context = status->DDataContext();
  ASSERT_NE(context, nullptr);
  // The test's status context lists no data of its own: "Status Target"
  // comes first, "Status Life Time" second.
  ASSERT_EQ(context->DDataCount(), 2);
  auto* target = context->GetDData<IUnitProviderDData>(0);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->Unit(), static_cast<IUnitImpl*>(Target));
  auto* life = context->GetDData<LifeTimeProvider>(1);
  EXPECT_EQ(life, status->GetLifeTimeProvider());
  ASSERT_NE(life, nullptr);
  EXPECT_EQ(life->LifeTime(), DeltaTime(1500));
}

// The create-status action of a cast: the status on the caster (its own
// target) carries the record's id, the same caster's second cast prolongs it
// when it stacks, and builds a second status when it does not.
class CastStatuses : public ::testing::Test {
 public:
  void SetUp() override { AlgoFactory::ResetTestRows(); }
  void TearDown() override {
    if (Hero != nullptr) Hero->LogicSetStandIn = nullptr;
    if (Set != nullptr) {
      Set->RemoveAllImpacts();
      Set->Release();
    }
    AlgorithmData::Uninstall();
    AlgoFactory::ResetTestRows();
  }

  AlgorithmID Write(uint8_t maxStack) {
    FatAlgorithmContextSData abilityContext;
    const AlgorithmID abilityContextId = Data.Add(43, abilityContext);
    FatAlgorithmContextSData context;
    const AlgorithmID contextId = Data.Add(43, context);
    BaseStatusSData status;
    status.TargetDData = 1;  // the ability's caster provider
    status.Ttl = Rune<DeltaTimeRuneStaticData>({DeltaTime(400)});
    status.MaxStackCount = Rune<ByteRuneStaticData>({maxStack});
    const AlgorithmID statusId = Data.Add(141, status);
    CreateFatAlgorithmSData create;
    create.FatAlgorithmContext = contextId;
    create.FatAlgorithm = statusId;
    const AlgorithmID createId = Data.Add(6, create);
    AbilityMacroactionSData macro;
    macro.Actions.emplace(std::vector<AlgorithmID>{createId});
    macro.RunCount = Rune<IntRuneStaticData>({1});
    macro.Period = Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
    macro.StartOffset = Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
    const AlgorithmID macroId = Data.Add(12, macro);
    BasicRangeAbilitySData ability;
    ability.ActionList.emplace(std::vector<AlgorithmID>{macroId});
    ability.LifeTime = Rune<DeltaTimeRuneStaticData>({DeltaTime(100)});
    ability.CoolDownFuncId = CompiledFunctionId::Invalid;
    const AlgorithmID abilityId = Data.Add(1, ability);
    Data.File().AddAbility(ABILITY, 0, "burning", abilityId, abilityContextId);
    Data.Install();
    StaticDataFactory::Instance();
    Rig.Tick();
    Hero = Rig.Spawn(EntityId(5), PlayerRole(0, 0), UnitClassType::Hero, Geom2d::Vector(0, 0));
    Set = LogicSet::Construct(Hero, Rig.World.get(), PassThroughWrappersFactoryTrusted::Instance());
    Hero->LogicSetStandIn = Set;
    return statusId;
  }
  bool Cast() {
    CastAction cast(Shared::ID<ICastAttempt>(1), Hero->Id(), ABILITY,
                    UniversalTarget::CreatePosition(Geom2d::Vector(3, 0)), AbilitySlotType::Active, AbilitySlotId(0), 0);
    const bool cast1 = Rig.World->ApplyCast(cast, true, nullptr);
    Rig.Tick();
    return cast1;
  }
  BaseStatus* Listed(size_t index) {
    auto& statuses = Rig.World->ServerData().mStatuses;
    return index < statuses.size() ? dynamic_cast<BaseStatus*>(statuses[index]) : nullptr;
  }

  static constexpr int32_t ABILITY = 52;
  TrustedWorldRig Rig;
  AlgorithmData Data;
  TrustedTestUnit* Hero = nullptr;
  LogicSet* Set = nullptr;
};

// Two casts, then the statuses listed, the first one's stacks, and both gone
// at the end.
void CastTwice(CastStatuses& f, uint8_t maxStack, size_t statuses, uint8_t stacks) {
  const AlgorithmID statusId = f.Write(maxStack);
  ASSERT_TRUE(f.Cast());
  ASSERT_TRUE(f.Cast());
  ASSERT_EQ(f.Rig.World->ServerData().mStatuses.size(), statuses);
  BaseStatus* status = f.Listed(0);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->AlgorithmId(), statusId);
  EXPECT_EQ(status->CurStackCount(), stacks);
  EXPECT_EQ(f.Set->GetStatus(statusId, f.Hero->Id()), status);
  for (int32_t ticks = 0; !f.Rig.World->ServerData().mStatuses.empty() && ticks < 100; ++ticks) f.Rig.Tick();
  EXPECT_TRUE(f.Rig.World->ServerData().mStatuses.empty());
  EXPECT_EQ(f.Set->GetStatus(statusId, EntityId::Invalid), nullptr);
}

TEST_F(CastStatuses, TheSameCastersSecondCastProlongsAStackingStatus) { CastTwice(*this, 3, 1, 2); }

TEST_F(CastStatuses, ANonStackingStatusIsBuiltAgain) { CastTwice(*this, 0, 2, 0); }

// Move statuses over a 500 ms line from (1, 1) to (5, 1), offered by the
// root context (provider 3) and copied into the status's own context first.
class MoveStatuses : public Statuses {
 protected:
  AlgorithmID AddMove(UnitMoveType type, int32_t ttlMs, bool firstImpact, int32_t offsetMs = 0,
                      int32_t trajectoryProvider = 0, uint32_t flags = 0, int32_t affector = 1, int32_t line = 0) {
    while (int32_t(mMoveContextIds.size()) <= line) {
      FatAlgorithmContextSData context;
      context.ContextDDataProvidersParentContext.emplace();
      DDataCopySData copy;
      copy.DataStreamId = 3 + int32_t(mMoveContextIds.size());
      context.ContextDDataProvidersParentContext->push_back(Data.Add(38, copy));
      mMoveContextIds.push_back(Data.Add(43, context));
    }
    MoveStatusSData status;
    status.TargetDData = 0;
    status.AffectorDData = affector;
    status.Flags = flags;
    status.NameId = 4;
    status.Ttl = Rune<DeltaTimeRuneStaticData>({DeltaTime(ttlMs)});
    status.MaxStackCount = Rune<ByteRuneStaticData>({uint8_t(0)});
    status.SetMoveType(type);
    status.TrajectoryProviderId = trajectoryProvider;
    status.Offset = DeltaTime(offsetMs);
    status.FirstImpact = firstImpact;
    status.Animaton = 6;
    PredicateSData yes;
    InstantaneousImpactHolderSData holder;
    holder.Predicate = Data.Add(118, yes);
    holder.Impact = Data.Add(STATUS_PROBE_INSTANT_ROW, mImpactRecord);
    holder.Period = Rune<DeltaTimeRuneStaticData>({DeltaTime(50)});
    status.ImpactsHolders.emplace(std::vector<AlgorithmID>{Data.Add(77, holder)});
    return Data.Add(142, status);
  }
  void BeginMoves() {
    Begin();
    AppendLine();
    Target->OnForcedMove = [this](DeltaTime, Geom2d::Vector delta, UnitMoveType type, bool dontRotate) {
      Moves.push_back({Now(), delta, type, dontRotate});
      return !(Collides ? Collides(Now()) : Collide);
    };
  }
  // A new line starting now, the root's next provider (3 for line 0, 4 for
  // line 1, ...).
  void AppendLine() {
    LineTrajectory* line = LineTrajectory::Construct();
    line->InitConstruct(*Rig.World, UniversalTarget::CreatePosition(Geom2d::Vector(1, 1)),
                        UniversalTarget::CreatePosition(Geom2d::Vector(5, 1)), DeltaTime(500), DeltaTime::Zero(),
                        EaseCurve::Linear);
    TrajectoryProviderWrapper* provider = TrajectoryProviderWrapper::Create(line);
    mRoot->AppendDData(provider);
    provider->Release();
  }
  // Over line `line` (made by BeginMoves for 0, by AppendLine after).
  MoveStatus* StartMove(AlgorithmID id, int32_t line = 0) {
    FatAlgorithmContext* context = Factory().Build<FatAlgorithmContext>(mMoveContextIds[size_t(line)], *mRoot);
    auto* status = Factory().BuildFat<MoveStatus>(*mRoot, id, *context);
    if (status == nullptr) {
      context->Release();
      return nullptr;
    }
    status->SetStatusId(id);
    status->AddRef();
    mHeld.push_back(status);
    Rig.World->AddStatus(status);
    return status;
  }
  void TearDown() override {
    Target->OnForcedMove = {};
    Rig.Movement.Closest = {};
    Rig.Script->OnTick = {};
    Statuses::TearDown();
  }
  struct Move {
    int32_t at;
    Geom2d::Vector delta;
    UnitMoveType type;
    bool dontRotate;
  };
  std::vector<Move> Moves;
  bool Collide = false;
  // When given, whether a forced move at that time meets a collision.
  std::function<bool(int32_t)> Collides;
  std::vector<AlgorithmID> mMoveContextIds;
};

TEST_F(MoveStatuses, ADashLivesByItsTrajectoryAndMovesToTheTickEndEachUpdate) {
  const AlgorithmID id = AddMove(UnitMoveType::DashPushPull, 5000, false);
  BeginMoves();
  const int32_t start = Now();
  MoveStatus* status = StartMove(id);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->LifeTime(), DeltaTime(500));
  // The data's holder first, the move last.
  ASSERT_EQ(status->HoldersCount(), 2);
  EXPECT_EQ(status->Holder(1), static_cast<IImpactHolder*>(status));
  Rig.Tick();
  ASSERT_EQ(Moves.size(), 1u);
  EXPECT_EQ(Moves[0].type, UnitMoveType::DashPushPull);
  // At the end of the first update's tick (100 ms of 500) the line is at x = 1.8.
  EXPECT_NEAR(Moves[0].delta.x, 0.8f, 1e-4f);
  EXPECT_NEAR(Moves[0].delta.y, 0.0f, 1e-4f);
  LogicImpact* moving = Set->LastImpactOfType(ImpactType::DashPushPull);
  ASSERT_NE(moving, nullptr);
  EXPECT_EQ(moving->CasterId(), Enemy->Id());
  EXPECT_EQ(RunOut(status), start + 500);
  EXPECT_EQ(Set->LastImpactOfType(ImpactType::DashPushPull), nullptr);
  EXPECT_EQ(int32_t(Moves.size()), status->TicksCount());
}

TEST_F(MoveStatuses, FirstImpactPutsTheMoveBeforeTheDatasHolders) {
  const AlgorithmID id = AddMove(UnitMoveType::Jump, 5000, true);
  BeginMoves();
  MoveStatus* status = StartMove(id);
  ASSERT_NE(status, nullptr);
  ASSERT_EQ(status->HoldersCount(), 2);
  EXPECT_EQ(status->Holder(0), static_cast<IImpactHolder*>(status));
  Rig.Tick();
  EXPECT_NE(Set->LastImpactOfType(ImpactType::Jump), nullptr);
  status->Cancel();
  Rig.Tick();
  EXPECT_TRUE(status->IsDead());
  EXPECT_EQ(Set->LastImpactOfType(ImpactType::Jump), nullptr);
}

// A movement impact carries the most its path moves the unit in a second,
// which bounds what the unit's owner takes when another peer asks its
// moves: the line's 4 units in 500 ms, 8 a second, and the 0.4 of a unit
// the line is ahead of the target when the impact is made (it starts the
// tick before), in one tick of 50 ms, for a dash and a knockback; for a
// blink its 4 units twice over (onto a passable point no farther from the
// end) in one tick. Each case on a line of its own.
TEST_F(MoveStatuses, AMovementImpactCarriesThePathsSpeed) {
  struct Case {
    const char* name;
    UnitMoveType type;
    ImpactType impact;
    float speed;
  };
  const Case cases[] = {{"dash", UnitMoveType::DashPushPull, ImpactType::DashPushPull, 16.0f},
                        {"knockback", UnitMoveType::Knockback, ImpactType::Knockback, 16.0f},
                        {"blink", UnitMoveType::TeleportBlink, ImpactType::TeleportBlink, 160.0f}};
  std::vector<AlgorithmID> ids;
  for (size_t i = 0; i < std::size(cases); ++i) ids.push_back(AddMove(cases[i].type, 1000, false, 0, 0, 0, 1, int32_t(i)));
  BeginMoves();
  for (size_t i = 0; i < ids.size(); ++i) {
    const Case& c = cases[i];
    ASSERT_EQ(Target->Position().x, 1.0f) << c.name;
    ASSERT_EQ(Target->Position().y, 1.0f) << c.name;
    if (i > 0) AppendLine();
    MoveStatus* status = StartMove(ids[i], int32_t(i));
    ASSERT_NE(status, nullptr) << c.name;
    Rig.Tick();
    auto* moving = dynamic_cast<ForceMovementImpact*>(Set->LastImpactOfType(c.impact));
    ASSERT_NE(moving, nullptr) << c.name;
    EXPECT_FLOAT_EQ(moving->MoveSpeed(), c.speed) << c.name;
    ASSERT_FALSE(Moves.empty()) << c.name;
    // The first move the path makes is within it.
    EXPECT_LE(Moves.back().delta.Magnitude(), c.speed * 0.05f) << c.name;
    status->Cancel();
    Rig.Tick();
    EXPECT_EQ(Set->LastImpactOfType(c.impact), nullptr) << c.name;
  }
}

// The paths that integrate their motion or follow another path bound their
// moves by what they define themselves: a knockback along each, run out in
// one process (the target standing still, so that its moves are the path's
// steps), never steps past its impact's speed in a tick, nor past it over
// the time so far, and its fastest step comes within a factor of it (the
// bound is no cap of 1,000 a second). A chase that speeds up within its
// distance, one that slows down, a free arc under its speed limit, a line
// whose end follows another line, and an arc onto a fixed end (whose
// landing on the end makes the factor loose).
TEST_F(MoveStatuses, AKnockbackAlongAChaseAnArcOrAFollowingLineCarriesItsOwnBound) {
  using Shared::Battle::Common::CollisionMode;
  struct Case {
    const char* name;
    std::function<Trajectory*()> make;
    // The fastest tick's step is at least the bound's tick over this.
    float factor;
  };
  const auto at = [](float x, float y) { return UniversalTarget::CreatePosition(Geom2d::Vector(x, y)); };
  const Case cases[] = {
      {"a chase speeding up within 3 units",
       [&] {
         MoveToTargetTrajectory* chase = MoveToTargetTrajectory::Construct();
         chase->InitConstruct(*Rig.World, at(1, 1), at(9, 1), DeltaTime(1000), DeltaTime::Zero(), 3.0f, 2.0f, 20.0f,
                              false);
         return chase;
       },
       1.5f},
      {"a chase slowing down",
       [&] {
         MoveToTargetTrajectory* chase = MoveToTargetTrajectory::Construct();
         chase->InitConstruct(*Rig.World, at(1, 1), at(9, 1), DeltaTime(1000), DeltaTime::Zero(), 20.0f, 8.0f, -6.0f,
                              false);
         return chase;
       },
       1.5f},
      {"a free arc under its limit",
       [&] {
         ParabolicTrajectory* arc = ParabolicTrajectory::Construct();
         arc->InitConstruct(*Rig.World, PlayerRole(0, 0), at(1, 1), at(5, 1), DeltaTime(600), DeltaTime::Zero(), 60.0f,
                            12.0f, false, false, false, false, -10.0f, 7.0f, CollisionMode::NoCollisions, true);
         return arc;
       },
       1.5f},
      {"a line whose end follows a line",
       [&] {
         LineTrajectory* end = LineTrajectory::Construct();
         end->InitConstruct(*Rig.World, at(5, 1), at(5, 5), DeltaTime(1000), DeltaTime::Zero(), EaseCurve::Linear);
         LineTrajectory* line = LineTrajectory::Construct();
         line->InitConstruct(*Rig.World, at(1, 1), nullptr, at(5, 1), end, DeltaTime(1000), DeltaTime::Zero(),
                             EaseCurve::Linear);
         end->Release();
         return line;
       },
       2.5f},
      {"an arc onto a fixed end",
       [&] {
         ParabolicTrajectory* arc = ParabolicTrajectory::Construct();
         arc->InitConstruct(*Rig.World, PlayerRole(0, 0), at(1, 1), at(3, 1), DeltaTime(400), DeltaTime::Zero(), 45.0f,
                            6.0f, false, false, false, true, -10.0f, 50.0f, CollisionMode::NoCollisions, true);
         return arc;
       },
       100.0f},
  };
  std::vector<AlgorithmID> ids;
  for (size_t i = 0; i < std::size(cases); ++i) {
    ids.push_back(AddMove(UnitMoveType::Knockback, 5000, false, 0, 0, 0, 1, int32_t(i)));
  }
  Begin();
  Target->OnForcedMove = [this](DeltaTime, Geom2d::Vector delta, UnitMoveType type, bool dontRotate) {
    Moves.push_back({Now(), delta, type, dontRotate});
    return true;
  };
  const float tick = 0.05f;
  for (size_t i = 0; i < ids.size(); ++i) {
    const Case& c = cases[i];
    Trajectory* path = c.make();
    TrajectoryProviderWrapper* provider = TrajectoryProviderWrapper::Create(path);
    mRoot->AppendDData(provider);
    provider->Release();
    Moves.clear();
    MoveStatus* status = StartMove(ids[i], int32_t(i));
    ASSERT_NE(status, nullptr) << c.name;
    Rig.Tick();
    auto* moving = dynamic_cast<ForceMovementImpact*>(Set->LastImpactOfType(ImpactType::Knockback));
    ASSERT_NE(moving, nullptr) << c.name;
    const float speed = moving->MoveSpeed();
    EXPECT_LT(speed, AskedMoveBound::MAX_SPEED) << c.name;
    RunOut(status);
    // The unit stands still: each move's delta is where the path is.
    ASSERT_GT(Moves.size(), 3u) << c.name;
    Geom2d::Vector previous;
    float fastest = 0.0f;
    double travelled = 0.0;
    for (size_t k = 0; k < Moves.size(); ++k) {
      const float step = (Moves[k].delta - previous).Magnitude();
      previous = Moves[k].delta;
      travelled += step;
      fastest = std::max(fastest, step);
      EXPECT_LE(step, speed * tick * 1.001f + 0.001f) << c.name << ", move " << k;
      EXPECT_LE(travelled, double(speed) * tick * double(k + 1) * 1.001 + 0.001) << c.name << ", move " << k;
    }
    EXPECT_GE(fastest * c.factor, speed * tick) << c.name;
  }
}

TEST_F(MoveStatuses, ATeleportMovesOnceAfterItsOffsetAndLastsItsOwnLifetime) {
  const AlgorithmID id = AddMove(UnitMoveType::TeleportBlink, 1000, false, 300);
  BeginMoves();
  const int32_t start = Now();
  MoveStatus* status = StartMove(id);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->LifeTime(), DeltaTime(1000));
  while (Now() < start + 250) Rig.Tick();
  EXPECT_TRUE(Moves.empty());
  EXPECT_EQ(RunOut(status), start + 1000);
  ASSERT_EQ(Moves.size(), 1u);
  EXPECT_EQ(Moves[0].at, start + 300);
  EXPECT_EQ(Moves[0].type, UnitMoveType::TeleportBlink);
  EXPECT_NEAR(Moves[0].delta.x, 4.0f, 1e-4f);  // to the line's end, (5, 1)
}

TEST_F(MoveStatuses, CollisionsFailSafeMovesOnly) {
  struct Case {
    const char* name;
    UnitMoveType type;
    bool failsAtOnce;
  };
  const Case cases[] = {{"a dash into a wall", UnitMoveType::DashPushPull, true},
                        {"a knockback keeps going", UnitMoveType::Knockback, false}};
  std::vector<AlgorithmID> ids;
  for (const Case& c : cases) ids.push_back(AddMove(c.type, 5000, false));
  BeginMoves();
  Collide = true;
  for (size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    Moves.clear();
    MoveStatus* status = StartMove(ids[i]);
    ASSERT_NE(status, nullptr);
    Rig.Tick();
    Rig.Tick();
    EXPECT_EQ(status->IsDead(), cases[i].failsAtOnce);
    EXPECT_EQ(Moves.size(), cases[i].failsAtOnce ? 1u : 2u);
    status->Cancel();
    Rig.Tick();
    EXPECT_TRUE(status->IsDead());
    EXPECT_EQ(Set->LastImpactOfType(ImpactType::Knockback), nullptr);
    EXPECT_EQ(Set->LastImpactOfType(ImpactType::DashPushPull), nullptr);
  }
}

TEST_F(MoveStatuses, WithoutATrajectoryTheStatusIsCancelled) {
  const AlgorithmID id = AddMove(UnitMoveType::DashPushPull, 5000, false, 0, 7);
  BeginMoves();
  Testing::LogCapture log;
  MoveStatus* status = StartMove(id);
  ASSERT_NE(status, nullptr);
  Rig.Tick();
  EXPECT_TRUE(status->IsDead());
  EXPECT_TRUE(Logged(log, "Move trajectory is null"));
  EXPECT_TRUE(Moves.empty());
}

// An unsafe move whose last forced move met a collision ends with one more
// forced move, of its own type and without rotating, to the nearest
// passable point found within 1.0 of where the unit stands, whatever ends
// it; an unsafe move whose last move was free ends where it is.
TEST_F(MoveStatuses, AnUnsafeMoveEndingInACollisionIsCorrectedWithinOne) {
  struct Case {
    const char* name;
    UnitMoveType type;
    // Moves at or after this many ms of the status's life are free.
    int32_t freeFromMs;
    // Cancelled at this many ms; never when 0.
    int32_t cancelAtMs;
    bool corrected;
  };
  const Case cases[] = {
      {"a knockback into a wall", UnitMoveType::Knockback, 10000, 0, true},
      {"a jump into a wall", UnitMoveType::Jump, 10000, 0, true},
      {"a knockback cancelled in a wall", UnitMoveType::Knockback, 10000, 200, true},
      {"a knockback that came free again", UnitMoveType::Knockback, 300, 0, false},
  };
  std::vector<AlgorithmID> ids;
  for (const Case& c : cases) ids.push_back(AddMove(c.type, 5000, false, 0, 0, 0, 1, int32_t(ids.size())));
  BeginMoves();
  // The unit stands at (1, 1), inside a wall from x = 0.5 on.
  Rig.Movement.HasWall = true;
  Rig.Movement.WallX = 0.5f;
  std::vector<float> seeks;
  Rig.Movement.Closest = [&](Shared::Battle::Common::CollisionMask, Geom2d::Vector p, float radius) {
    seeks.push_back(radius);
    return Geom2d::Vector(0.25f, p.y);
  };
  for (size_t i = 0; i < ids.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    Moves.clear();
    seeks.clear();
    const int32_t start = Now();
    Collides = [&](int32_t at) { return at - start < c.freeFromMs; };
    if (i > 0) AppendLine();
    MoveStatus* status = StartMove(ids[i], int32_t(i));
    ASSERT_NE(status, nullptr);
    while (!status->IsDead() && Now() < start + 2000) {
      if (c.cancelAtMs > 0 && Now() >= start + c.cancelAtMs) status->Cancel();
      Rig.Tick();
    }
    ASSERT_TRUE(status->IsDead());
    const size_t updates = size_t(status->TicksCount());
    ASSERT_GT(updates, 0u);
    ASSERT_EQ(Moves.size(), updates + (c.corrected ? 1u : 0u));
    if (c.corrected) {
      const Move& last = Moves.back();
      EXPECT_EQ(last.type, c.type);
      EXPECT_TRUE(last.dontRotate);
      EXPECT_NEAR(last.delta.x, -0.75f, 1e-5f);
      EXPECT_NEAR(last.delta.y, 0.0f, 1e-5f);
      EXPECT_EQ(seeks, std::vector<float>{1.0f});
    } else {
      EXPECT_TRUE(seeks.empty());
    }
    EXPECT_EQ(Set->LastImpactOfType(ImpactType::Knockback), nullptr);
    EXPECT_EQ(Set->LastImpactOfType(ImpactType::Jump), nullptr);
  }
}

// The trajectory's 500 ms become the move's lifetime through the tenacity
// rule: a control move from an enemy on a target of tenacity 0.5 ends at
// 250 ms though its trajectory goes on; from an ally or without the tag it
// lives the whole trajectory; a tenacity of 1 or more leaves no lifetime.
TEST_F(MoveStatuses, TenacityShortensAControlMoveFromAnEnemy) {
  constexpr uint32_t CONTROL = StatusBit(StatusFlags::Control);
  struct Case {
    const char* name;
    uint32_t flags;
    int32_t affector;  // 1 an enemy, 2 an ally
    float tenacity;
    int32_t lifeMs;
  };
  const Case cases[] = {
      {"control from an enemy", CONTROL, 1, 0.5f, 250},
      {"control from an ally", CONTROL, 2, 0.5f, 500},
      {"no control tag", 0, 1, 0.5f, 500},
      {"no tenacity", CONTROL, 1, 0.0f, 500},
      {"tenacity 1", CONTROL, 1, 1.0f, 0},
      {"tenacity 1.5: the product plus 0.5, truncated", CONTROL, 1, 1.5f, -249},
  };
  std::vector<AlgorithmID> ids;
  for (const Case& c : cases) {
    ids.push_back(AddMove(UnitMoveType::DashPushPull, 5000, false, 0, 0, c.flags, c.affector, int32_t(ids.size())));
  }
  BeginMoves();
  for (size_t i = 0; i < ids.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    Target->Figures().TenacityValue = c.tenacity;
    Moves.clear();
    // Each case over a line of its own, starting with it.
    const int32_t start = Now();
    if (i > 0) AppendLine();
    MoveStatus* status = StartMove(ids[i], int32_t(i));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->LifeTime(), DeltaTime(c.lifeMs));
    if (c.lifeMs <= 0) {
      Rig.Tick();
      EXPECT_TRUE(status->IsDead());
      continue;
    }
    EXPECT_EQ(RunOut(status), start + c.lifeMs);
    EXPECT_EQ(Set->LastImpactOfType(ImpactType::DashPushPull), nullptr);
  }
}

// An unaffectable target is not moved unless the status applies on such
// targets; the status waits, uncancelled, and ends with its trajectory.
// The test is made at every update, so a target that becomes affectable
// starts moving then, and one that becomes unaffectable stops.
TEST_F(MoveStatuses, AnUnaffectableTargetIsMovedOnlyByApplyOnUnaffectable) {
  constexpr uint32_t ON_UNAFFECTABLE = StatusBit(StatusFlags::ApplyOnUnaffectable);
  struct Case {
    const char* name;
    uint32_t flags;
    // Unaffectable from..to these ms of the status's life.
    int32_t fromMs;
    int32_t toMs;
    bool movedFirst;  // in the first update
    bool movedLast;   // in the last update
  };
  const Case cases[] = {
      {"unaffectable throughout", 0, 0, 10000, false, false},
      {"unaffectable throughout, applies on such targets", ON_UNAFFECTABLE, 0, 10000, true, true},
      {"affectable from 200 ms", 0, 0, 200, false, true},
      {"unaffectable from 200 ms", 0, 200, 10000, true, false},
  };
  std::vector<AlgorithmID> ids;
  for (const Case& c : cases) {
    ids.push_back(AddMove(UnitMoveType::DashPushPull, 5000, false, 0, 0, c.flags, 1, int32_t(ids.size())));
  }
  BeginMoves();
  for (size_t i = 0; i < ids.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    Moves.clear();
    const int32_t start = Now();
    const auto unaffectable = [&] {
      const int32_t age = Now() - start;
      Target->Data()->UnitParametersComponent()->SetUnaffectable(age >= c.fromMs && age < c.toMs);
    };
    unaffectable();
    Rig.Script->OnTick = unaffectable;
    if (i > 0) AppendLine();
    MoveStatus* status = StartMove(ids[i], int32_t(i));
    ASSERT_NE(status, nullptr);
    Rig.Tick();
    EXPECT_EQ(!Moves.empty() && Moves.front().at == start + TrustedWorldRig::TICK_MS, c.movedFirst);
    EXPECT_EQ(RunOut(status), start + 500);
    EXPECT_EQ(!Moves.empty() && Moves.back().at == start + 500, c.movedLast);
    EXPECT_EQ(int32_t(Moves.size()), status->TicksCount());
    Rig.Script->OnTick = {};
    Target->Data()->UnitParametersComponent()->SetUnaffectable(false);
  }
}

// A peer synchronizer for a world of its own, made before the world and
// destroyed after it.
struct PeerStatusSync {
  PeerStatusSync() : P2P(PlayerRole(0, 0), Testing::SyncTestPool()) {}
  ~PeerStatusSync() { P2P.Destroy(); }
  Shared::Battle::Trusted::P2PSynchronizer P2P;
};

// In a peer world a status's apply event stays on the world's own bus: it
// has no row in the peers' model table, so raising it through the recorder
// failed the whole frame.
class PeerStatuses : private PeerStatusSync, public Statuses {
 protected:
  PeerStatuses() : Statuses(Options(P2P)) {}
  static RigOptions Options(Shared::Battle::Trusted::P2PSynchronizer& p2p) {
    RegisterTrustedSyncModels();
    RigOptions options;
    options.p2p = &p2p;
    return options;
  }
};

TEST_F(PeerStatuses, TheApplyEventIsRaisedOnTheWorldsOwnBus) {
  StatusRecipe recipe;
  recipe.maxStack = 3;
  recipe.continuousHolder = true;
  const AlgorithmID id = Add(recipe);
  Begin();
  const int32_t before = ApplyEvents();
  BaseStatus* status = Start(id);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(ApplyEvents() - before, 1);
  Rig.Tick();
  const int32_t beforeProlongation = ApplyEvents();
  status->Prolongate();
  EXPECT_EQ(ApplyEvents() - beforeProlongation, 1);
  Rig.Tick();
  EXPECT_FALSE(status->IsDead());
}

}  // namespace
