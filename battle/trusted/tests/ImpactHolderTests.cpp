// Impact holders driving test impacts in a status's context: the cycle
// timing of both kinds, one-time cycles and their re-arming, stack scaling,
// the hand-over of logic impacts and what a collected impact still held.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/abilitydata/PredicateRecords.h"
#include "battle/common/abilitydata/SlotOperationRecords.h"
#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/trusted/algorithms/DynamicData.h"
#include "battle/trusted/entities/StatusInfo.h"
#include "battle/trusted/impacts/Impact.h"
#include "battle/trusted/impacts/ImpactHolder.h"
#include "battle/trusted/impacts/ImpactKinds.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "battle/trusted/units/LogicSet.h"
#include "testing/LogCapture.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;
using TrustedTest::Logged;

// A logic impact that marks nothing; the tests watch the set.
class MarkImpact final : public LogicImpact {
 public:
  // Gives the mark no owner. The tests use this form for the stasis put straight on the set and
  // for the marks offered through Hand.
  static MarkImpact* Make(ImpactType type, ITrustedUnit* target) {
    MarkImpact* impact = Shared::ObjectPool<MarkImpact>::Allocate();
    impact->ConstructInternal(type, EntityId::Invalid, target, nullptr);
    return impact;
  }
  // The test impacts pass themselves as the owner, which ties the mark to the impact that placed
  // it.
  static MarkImpact* Make(ImpactType type, ITrustedUnit* target, ILogicImpactOwner* owner) {
    MarkImpact* impact = Shared::ObjectPool<MarkImpact>::Allocate();
    impact->ConstructInternal(type, EntityId::Invalid, target, owner);
    return impact;
  }
  void Apply() override {}
};

// What the test impacts did, in order.
struct Journal {
  // The factory makes the impacts, so the tests reach them through this one shared object, both to
  // set their behaviour and to read what they did. SetUp and TearDown clear it so that nothing
  // carries over to the next test.
  static Journal& Get() {
    static Journal journal;
    return journal;
  }
  std::vector<std::pair<int32_t, int32_t>> Applied;  // tick start, due time
  // Entries read "start 250" or "stop 1250". The number is the time handed to the impact, which
  // can be earlier than the tick in which the call is made.
  std::vector<std::string> Events;
  std::vector<int32_t> Lifetimes;
  // What a test impact puts on its target at each application or start.
  ImpactType Mark = ImpactType::MAX;
  bool TerminateOnLogicEnd = false;
  bool AlwaysNewCycle = false;
  // Left empty, the impact's Update succeeds; a test sets it to make an update fail.
  std::function<bool()> UpdateResult;
  // Assigning a new Journal also brings the switches back to their defaults and drops the stored
  // function.
  void Clear() { *this = Journal(); }
};

class TestInstantImpact final : public InstantaneousImpact {
 public:
  void InitConstruct(std::shared_ptr<const ImpactSData> record, IFatAlgorithmContextProvider& provider,
                     IStatusInfo* status, IUnitProviderDData* affector, IUnitProviderDData* target) {
    (void)record;
    // The record is not looked at, which is why a test may pass null for it.
    Impact::InitConstruct(provider, status, affector, target);
  }
  bool Apply(Time time) override {
    // A refused application leaves no entry, so the size of Applied counts successful ones.
    if (!InstantaneousImpact::Apply(time)) return false;
    Journal& j = Journal::Get();
    j.Applied.emplace_back(World()->TickStart().FromZero().MilliSeconds(), time.FromZero().MilliSeconds());
    if (j.Mark != ImpactType::MAX) TryApplyLogicImpact(MarkImpact::Make(j.Mark, Target(), this));
    return true;
  }
};

class TestContinuousImpact final : public ContinuousImpact {
 public:
  void InitConstruct(std::shared_ptr<const ImpactSData> record, IFatAlgorithmContextProvider& provider,
                     IStatusInfo* status, IUnitProviderDData* affector, IUnitProviderDData* target) {
    (void)record;
    Impact::InitConstruct(provider, status, affector, target);
  }
  bool AlwaysStartNewCicle() const override { return Journal::Get().AlwaysNewCycle; }
  bool Start(Time time, DeltaTime lifeTime) override {
    Journal& j = Journal::Get();
    // The base starts first, so the impact is already active when it is given its mark. The event
    // is logged even if the start was refused, but the mark is placed only after a successful one.
    const bool ok = ContinuousImpact::Start(time, lifeTime);
    j.Events.push_back("start " + std::to_string(time.FromZero().MilliSeconds()));
    j.Lifetimes.push_back(lifeTime.MilliSeconds());
    if (ok && j.Mark != ImpactType::MAX) TryApplyLogicImpact(MarkImpact::Make(j.Mark, Target(), this));
    return ok;
  }
  bool Stop(Time time) override {
    // Logged before the base stops the impact, so the entry is there before the logic impact ends.
    Journal::Get().Events.push_back("stop " + std::to_string(time.FromZero().MilliSeconds()));
    return ContinuousImpact::Stop(time);
  }
  bool Update() override {
    Journal& j = Journal::Get();
    return j.UpdateResult ? j.UpdateResult() : true;
  }
  // Lets a test offer a logic impact in the middle of a cycle, without waiting for the next start.
  void Hand(LogicImpact* logicImpact) { TryApplyLogicImpact(logicImpact); }
  void OnLogicImpactTerminated() override {
    // Passes the end of the logic impact on as a request to end the status, which the holder then
    // shows through NeedTerminateStatus.
    if (Journal::Get().TerminateOnLogicEnd) TrySetNeedTerminate();
  }
};

// Rows the tests borrow for their impacts (kinds nobody here builds).
constexpr int32_t INSTANT_ROW = 91;     // "ResetAbilitySlotsReplacement"
constexpr int32_t CONTINUOUS_ROW = 93;  // "ResetAbilityToGlobalCooldown"

// A test adds its holder records with Instant or Continuous, then calls Begin, which installs them
// and creates the status side, and then builds holders with Build. Records depend on mTrue and
// mFalse from SetUp, and holders on the context, status and provider that Begin leaves in the
// fixture.
class Holders : public ::testing::Test {
 protected:
  void SetUp() override {
    using namespace Shared::Battle::Trusted::AlgoRows;
    TestFat::Register();
    // Both rows must be in place before holders are built from them; ResetTestRows in TearDown
    // gives them back.
    AlgoFactory::Register(INSTANT_ROW, "ResetAbilitySlotsReplacement", ImpactMaker<TestInstantImpact, ImpactSData>());
    AlgoFactory::Register(CONTINUOUS_ROW, "ResetAbilityToGlobalCooldown",
                          ImpactMaker<TestContinuousImpact, AbilitySlotBaseSData>());
    Journal::Get().Clear();
    FatAlgorithmContextSData context;
    mContextId = Data.Add(43, context);
    PredicateSData yes;
    mTrue = Data.Add(118, yes);
    // Wraps the true predicate and serves as its opposite: a holder built with it has its
    // applications refused.
    SinglePredicateSData no;
    no.Predicate1 = mTrue;
    mFalse = Data.Add(116, no);
    BaseStatusSData status;
    mStatusId = Data.Add(TestFat::TypeId, status);
    Target = Rig.Spawn(EntityId(7), PlayerRole(2, 0), UnitClassType::Minion, Geom2d::Vector(1, 1));
    Set = LogicSet::Construct(Target, Rig.World.get(), PassThroughWrappersFactoryTrusted::Instance());
    // From here on the target answers with this set, so the tests can count the logic impacts
    // placed on it.
    Target->LogicSetStandIn = Set;
  }
  void TearDown() override {
    // Holders go before the provider, the status and the context they were built with. The null
    // checks cover a Begin that stopped early.
    for (ImpactHolder* holder : mHolders) holder->Release();
    if (mProvider != nullptr) mProvider->Release();
    if (mStatus != nullptr) mStatus->Release();
    if (mFat != nullptr) mFat->Release();
    // Unhooked before the set is released, so the target is not left pointing at a set that is
    // gone.
    Target->LogicSetStandIn = nullptr;
    Set->RemoveAllImpacts();
    Set->Release();
    AlgorithmData::Uninstall();
    AlgoFactory::ResetTestRows();
    Journal::Get().Clear();
  }

  // A constant time: one base value, with the count set by hand to match the list.
  static std::unique_ptr<DeltaTimeRuneStaticData> Ms(int32_t ms) {
    auto value = std::make_unique<DeltaTimeRuneStaticData>();
    value->BaseValues.emplace(std::vector<DeltaTime>{DeltaTime(ms)});
    value->_baseValueCount = 1;
    return value;
  }
  AlgorithmID Instant(int32_t offset, int32_t period, bool oneTime = false, bool restart = false, bool yes = true) {
    InstantaneousImpactHolderSData record;
    record.Impact = Data.Add(INSTANT_ROW, mImpactRecord);
    record.Predicate = yes ? mTrue : mFalse;
    record.Offset = DeltaTime(offset);
    record.OneTime = oneTime;
    record.RestartOnChangeStack = restart;
    record.Period = Ms(period);
    return Data.Add(77, record);
  }
  // The period runs from start to start and not from stop to start: active for 1000 with a period
  // of 3000 leaves 2000 idle.
  AlgorithmID Continuous(int32_t offset, int32_t active, int32_t period, bool oneTime = false) {
    ContinuousImplactHolderSData record;
    record.Impact = Data.Add(CONTINUOUS_ROW, mSlotRecord);
    record.Predicate = mTrue;
    record.Offset = DeltaTime(offset);
    record.OneTime = oneTime;
    record.ImpactActiveTime = Ms(active);
    record.ImpactPeriod = Ms(period);
    return Data.Add(76, record);
  }
  // The status stand-in, its info (3 of 5 stacks) and the target; after the
  // records are all added.
  void Begin(uint8_t stacks = 3) {
    Data.Install();
    Shared::Battle::Trusted::StaticDataFactory::Instance();
    FatAlgorithmContext* context = FatAlgorithmContext::CreateRootContext(nullptr, false, mContextId, *Rig.World);
    mFat = Factory().BuildFat<TestFat>(*context, mStatusId, *context);
    ASSERT_NE(mFat, nullptr);
    // The life of 7000 ms is what an endless cycle is expected to receive as its lifetime.
    mStatus = StatusInfo::Construct(ID<Algorithm>(1), mStatusId, -1, DeltaTime(7000), 1, 0,
                                    StatusStackableState::Construct(5, stacks, false, false, false, false));
    // The info keeps a reference of its own, so the one that came from Construct is given back
    // here.
    mStatus->GetStackableState()->Release();
    mProvider = UnitProviderWrapper::Create(Target);
  }
  ImpactHolder* Build(AlgorithmID id) {
    // The same provider is passed as affector and as target, so the unit acts on itself.
    ImpactHolder* holder = Factory().Build<ImpactHolder>(id, *mFat, mStatus, mProvider, mProvider);
    if (holder != nullptr) mHolders.push_back(holder);
    return holder;
  }
  int32_t Now() const { return Rig.World->TickStart().FromZero().MilliSeconds(); }
  // Ticks the world until its tick start reaches `ms`.
  void RunTo(int32_t ms) {
    while (Now() < ms) Rig.Tick();
  }
  AlgoFactory& Factory() { return Rig.World->Factory().GetAlgoFactory(); }

  TrustedWorldRig Rig;
  AlgorithmData Data;
  TrustedTestUnit* Target = nullptr;
  LogicSet* Set = nullptr;
  AlgorithmID mContextId, mTrue, mFalse, mStatusId;
  ImpactSData mImpactRecord;
  AbilitySlotBaseSData mSlotRecord;
  TestFat* mFat = nullptr;
  StatusInfo* mStatus = nullptr;
  UnitProviderWrapper* mProvider = nullptr;
  std::vector<ImpactHolder*> mHolders;
};

TEST_F(Holders, AnInstantaneousHolderAppliesOncePerUpdateWithoutCatchingUp) {
  struct Case {
    int32_t offset, period, step, until;
    std::vector<std::pair<int32_t, int32_t>> applied;  // tick start, due time
  };
  // In the second case updates come 2000 apart. The one at 2000 applies what was due at 500, and
  // the next due time moves on by one period to 1500 and not to the present, so it waits for the
  // update at 4000. With a period of 0 the due time stays at 0 and each update applies once.
  const std::vector<Case> cases = {
      {500, 1000, 50, 2600, {{500, 500}, {1500, 1500}, {2500, 2500}}},
      {500, 1000, 2000, 6000, {{2000, 500}, {4000, 1500}, {6000, 2500}}},
      {0, 0, 50, 150, {{0, 0}, {50, 0}, {100, 0}, {150, 0}}},
  };
  std::vector<AlgorithmID> ids;
  for (const Case& c : cases) ids.push_back(Instant(c.offset, c.period));
  Begin();
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    Journal::Get().Applied.clear();
    // The world's clock runs on from case to case, so the expected times are written from 0 and
    // shifted by this start.
    const int32_t start = Now();
    ImpactHolder* holder = Build(ids[i]);
    ASSERT_NE(holder, nullptr);
    EXPECT_FALSE(holder->IsContinuous());
    for (int32_t t = start; t <= start + cases[i].until; t += cases[i].step) {
      RunTo(t);
      holder->Update(true, 0);
    }
    std::vector<std::pair<int32_t, int32_t>> expected;
    for (auto [at, due] : cases[i].applied) expected.emplace_back(start + at, start + due);
    EXPECT_EQ(Journal::Get().Applied, expected);
  }
}

TEST_F(Holders, AOneTimeCycleIsSpentEvenWhenThePredicateFailsAndAStackChangeRearmsIt) {
  // The three holders differ only in their predicate and in whether a stack change restarts them;
  // all are one-time cycles.
  const AlgorithmID refused = Instant(0, 100, true, true, false);
  const AlgorithmID once = Instant(0, 100, true, false);
  const AlgorithmID rearmed = Instant(0, 100, true, true);
  Begin();
  ImpactHolder* never = Build(refused);
  ImpactHolder* single = Build(once);
  ImpactHolder* again = Build(rearmed);
  for (int i = 0; i < 4; ++i) {
    for (ImpactHolder* h : {never, single, again}) h->Update(true, 0);
    Rig.Tick();
  }
  EXPECT_EQ(never->TicksCount(), 1) << "the refused cycle still counts";
  // One application each from single and again, although all holders were updated four times.
  EXPECT_EQ(Journal::Get().Applied.size(), 2u);
  single->ActualizeStack();
  again->ActualizeStack();
  for (ImpactHolder* h : {never, single, again}) h->Update(true, 0);
  ASSERT_EQ(Journal::Get().Applied.size(), 3u) << "only the holder that re-arms on a stack change applies again";
  EXPECT_EQ(Journal::Get().Applied.back().first, Now());
}

TEST_F(Holders, AContinuousHolderRunsItsCyclesByOffsetActiveTimeAndPeriod) {
  struct Case {
    int32_t offset, active, period;
    // The first argument to Update; when it is false, the holder is expected to begin no cycle.
    bool oneTime, canStart;
    std::vector<std::string> events;
  };
  const int32_t inf = DeltaTime::Infinity().MilliSeconds();
  // In the third case cycles fall due every 500 but last 1000 from the time they were due. The
  // second, due at 750, can start only when the first stops at 1250, yet it still stops at 1750.
  // From then on each stop is followed by a start at the same time.
  const std::vector<Case> cases = {
      {0, 1000, 3000, false, true, {"start 0", "stop 1000", "start 3000", "stop 4000"}},
      {0, 1000, 3000, true, true, {"start 0", "stop 1000"}},
      // A negative idle time: stopped and started in the same update.
      {250, 1000, 500, false, true, {"start 250", "stop 1250", "start 1250", "stop 1750", "start 1750", "stop 2250",
                                     "start 2250", "stop 2750", "start 2750", "stop 3250", "start 3250", "stop 3750",
                                     "start 3750", "stop 4250", "start 4250"}},
      {0, inf, 3000, false, true, {"start 0"}},
      {0, 1000, 3000, false, false, {}},
  };
  std::vector<AlgorithmID> ids;
  for (const Case& c : cases) ids.push_back(Continuous(c.offset, c.active, c.period, c.oneTime));
  Begin();
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    Journal::Get().Events.clear();
    Journal::Get().Lifetimes.clear();
    const int32_t start = Now();
    auto* holder = dynamic_cast<ContinuousImpactHolder*>(Build(ids[i]));
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(holder->IsContinuous());
    // 4400 lies after the last expected event, the start at 4250, and before the next ones due,
    // such as the stop at 4750.
    for (int32_t t = start; t <= start + 4400; t += 50) {
      RunTo(t);
      holder->Update(cases[i].canStart, 0);
    }
    std::vector<std::string> expected;
    for (const std::string& e : cases[i].events) {
      const size_t space = e.find(' ');
      // Keeps the word with its space and shifts the number: "start 250" with a start of 4400
      // becomes "start 4650".
      expected.push_back(e.substr(0, space + 1) + std::to_string(start + std::stoi(e.substr(space + 1))));
    }
    EXPECT_EQ(Journal::Get().Events, expected);
    if (cases[i].active == inf) {
      EXPECT_EQ(Journal::Get().Lifetimes, std::vector<int32_t>{7000}) << "an endless cycle lasts the status's life";
      EXPECT_TRUE(holder->Impact()->InProgress());
      // An endless cycle has no end of its own, so Finish has to stop it, and the stop carries the
      // present tick start.
      holder->Finish();
      EXPECT_FALSE(holder->Impact()->InProgress());
      EXPECT_EQ(Journal::Get().Events.back(), "stop " + std::to_string(Now()));
    }
  }
}

TEST_F(Holders, NewCyclesAfterTheStatusLifeOnlyForImpactsThatAskAndAFailedUpdateFinishes) {
  const AlgorithmID id = Continuous(0, 100, 200);
  Begin();
  Journal::Get().AlwaysNewCycle = true;
  ImpactHolder* holder = Build(id);
  // False would normally keep a cycle from starting, as the last case of the previous test shows.
  holder->Update(false, 0);
  EXPECT_EQ(Journal::Get().Events.size(), 1u) << "an impact that always starts new cycles starts one";
  Journal::Get().UpdateResult = [] { return false; };
  Rig.Tick();
  holder->Update(true, 0);
  EXPECT_TRUE(holder->Finished());
  // The stop carries the time of the failed update and not the end of the cycle, which was due at
  // 100.
  EXPECT_EQ(Journal::Get().Events.back(), "stop " + std::to_string(Now()));
  // Long enough for several periods of 200, so a holder that was still running would have started
  // again.
  RunTo(Now() + 1000);
  holder->Update(true, 0);
  EXPECT_EQ(Journal::Get().Events.size(), 2u) << "a finished holder starts nothing";
  holder->Restart();
  holder->Update(true, 0);
  // UpdateResult still returns false here. A count of 3 means that the new cycle started and was
  // not stopped within the same update.
  EXPECT_EQ(Journal::Get().Events.size(), 3u) << "a restart re-arms it";
}

TEST_F(Holders, StackScalingOfValues) {
  Begin(1);
  struct Case {
    uint8_t stacks;
    uint8_t max;
    float coeff;
    float expected;
  };
  // The value grows by the coefficient for each stack after the first: 10 * (1 + 0.5 * 2) = 20 for
  // three stacks, and 0 with -0.5. A maximum of 0 or no stacks leaves 10. The tiny coefficient
  // would give 10.00002, outside what EXPECT_FLOAT_EQ accepts, so it has to count as none.
  const std::vector<Case> cases = {
      {1, 5, 0.5f, 10.0f}, {2, 5, 0.5f, 15.0f}, {3, 5, 0.5f, 20.0f}, {3, 5, 0.000001f, 10.0f},
      {3, 0, 0.5f, 10.0f}, {0, 5, 0.5f, 10.0f}, {3, 5, -0.5f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.stacks));
    StatusStackableState* state = StatusStackableState::Construct(c.max, c.stacks, false, false, false, false);
    StatusInfo* info = StatusInfo::Construct(ID<Algorithm>(2), mStatusId, -1, DeltaTime(1000), 1, 0, state);
    state->Release();
    auto* impact = Shared::ObjectPool<TestInstantImpact>::Allocate();
    // Built without a holder, since the scaling needs just the impact and its status info; both
    // are released by hand below.
    impact->InitConstruct(nullptr, *mFat, info, mProvider, mProvider);
    EXPECT_FLOAT_EQ(impact->TryModifyValueByStack(10.0f, c.coeff), c.expected);
    impact->Release();
    info->Release();
  }
}

TEST_F(Holders, ALogicImpactIsReplacedOnlyWhenTheNewOneIsAdmitted) {
  // The active time outlasts the test, so the logic impact changes only through Hand and Finish.
  const AlgorithmID id = Continuous(0, 100000, 100000);
  Begin();
  Journal::Get().Mark = ImpactType::Silence;
  auto* holder = dynamic_cast<ContinuousImpactHolder*>(Build(id));
  holder->Update(true, 0);
  // GetImpact gives the logic impact that the cycle holds, while Impact, used below, gives the
  // test impact itself.
  LogicImpact* first = holder->GetImpact();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Type(), ImpactType::Silence);
  EXPECT_EQ(Set->ImpactsCount(), 1);

  // Another's stasis rejects every later root: the silence stays.
  const ID<LogicImpact> stasis = Set->TryApplyImpact(MarkImpact::Make(ImpactType::Stasis, Target));
  ASSERT_TRUE(stasis.IsValid());
  auto* impact = static_cast<TestContinuousImpact*>(holder->Impact());
  impact->Hand(MarkImpact::Make(ImpactType::Root, Target));
  EXPECT_EQ(holder->GetImpact(), first) << "a refused logic impact keeps the current one";
  // The silence and the stasis; the refused root did not enter the set.
  EXPECT_EQ(Set->ImpactsCount(), 2);
  // With the stasis gone, the disarm offered next can be admitted.
  Set->RemoveImpact(stasis);

  impact->Hand(MarkImpact::Make(ImpactType::Disarm, Target));
  ASSERT_NE(holder->GetImpact(), nullptr);
  EXPECT_EQ(holder->GetImpact()->Type(), ImpactType::Disarm);
  EXPECT_EQ(Set->ImpactsCount(), 1) << "the admitted one replaced the silence";
  holder->Finish();
  EXPECT_EQ(holder->GetImpact(), nullptr);
  EXPECT_EQ(Set->ImpactsCount(), 0) << "a stop ends the logic impact through the set";
}

TEST_F(Holders, AnImpactAsksItsStatusToEndOnANormalStopButNotDuringRestart) {
  // The long period leaves room for a single cycle, so the stop at 100 is not followed by another
  // start.
  const AlgorithmID id = Continuous(0, 100, 100000);
  Begin();
  Journal::Get().Mark = ImpactType::Shield;
  Journal::Get().TerminateOnLogicEnd = true;
  ImpactHolder* restarted = Build(id);
  restarted->Update(true, 0);
  ASSERT_NE(restarted->GetImpact(), nullptr);
  // Ends the shield as a normal stop does, and the test impact asks for the status to end again,
  // but during a restart that request has no effect.
  restarted->Restart();
  EXPECT_FALSE(restarted->NeedTerminateStatus()) << "a restart cannot end the status";
  EXPECT_EQ(Set->ImpactsCount(), 0);

  ImpactHolder* stopped = Build(id);
  stopped->Update(true, 0);
  // Reaches the end of the active time, so the next update stops the cycle in the normal way.
  RunTo(Now() + 100);
  stopped->Update(true, 0);
  EXPECT_TRUE(stopped->NeedTerminateStatus());
}

TEST_F(Holders, ACollectedImpactStillHoldingALogicImpactReportsAndClearsIt) {
  Begin();
  Testing::LogCapture log;
  auto* impact = Shared::ObjectPool<TestContinuousImpact>::Allocate();
  impact->InitConstruct(nullptr, *mFat, mStatus, mProvider, mProvider);
  // Has to be set before Start, which reads it to decide whether to place a mark.
  Journal::Get().Mark = ImpactType::Root;
  impact->Start(Time::Zero(), DeltaTime(100));
  ASSERT_EQ(Set->ImpactsCount(), 1);
  // Gives up the reference without a Stop, so the impact is collected while still activated and
  // with its root on the target. Collecting it has to write the report and take the root off the
  // set.
  impact->Release();
  EXPECT_TRUE(Logged(log, "Collect undestroyed impact: state Activated, "));
  EXPECT_TRUE(Logged(log, ", target: [, "));
  EXPECT_EQ(Set->ImpactsCount(), 0);
}

}  // namespace
