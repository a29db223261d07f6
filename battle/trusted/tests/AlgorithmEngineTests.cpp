// The algorithm engine's frame: fat algorithm life, children and slot
// wiring, contexts and their dynamic data, the factory's kinds and
// builders, predicate combinators, lifetimes and causes. Nodes are built
// from an "algorithms.bytes" written in the test and installed as the
// thread's data.

#include <gtest/gtest.h>

#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/trusted/algorithms/Actions.h"
#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/algorithms/DataSources.h"
#include "battle/trusted/algorithms/LifeTimeProvider.h"
#include "battle/trusted/algorithms/Predicates.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "testing/LogCapture.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;
using TrustedTest::Logged;

// Counts lines that contain the text, not occurrences: a line holding it twice still adds 1. Tests
// use it where the exact number of reports matters and a plain "was it logged" check would hide a
// repeated one.
int32_t CountLogged(const Testing::LogCapture& log, std::string_view text) {
  int32_t count = 0;
  for (const std::string& line : log.Texts()) count += line.find(text) != std::string::npos ? 1 : 0;
  return count;
}

// Fixture with a fixed order of use: a test adds its records to Data, calls Install, and only then
// builds nodes or contexts from the ids it was given. Nodes come from Root and Child, and the
// tests end and release them by hand.
class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    // TestFat has to be registered before the factory is asked for one. TearDown takes the test
    // rows out again, so the registration is repeated for each test.
    TestFat::Register();
    TestFat::Log().clear();
    // The update hook and the log are static, shared by all TestFat nodes. A hook left over from
    // another test would run inside this test's nodes.
    TestFat::OnUpdate() = {};
    FatAlgorithmContextSData context;
    // An empty context record that Root and Child both build from. It adds no dynamic data of its
    // own, so the first provider a test appends lands at index 0.
    mContextId = Data.Add(43, context);
  }
  void TearDown() override {
    AlgorithmData::Uninstall();
    AlgoFactory::ResetTestRows();
    TestFat::OnUpdate() = {};
  }

  AlgoFactory& Factory() { return Rig.World->Factory().GetAlgoFactory(); }
  // Call it after the last Data.Add of a test, since the records written so far are what becomes
  // the thread's data. The second call is made for its effect; its result is dropped.
  void Install() {
    Data.Install();
    StaticDataFactory::Instance();
  }

  // A slot action set that logs `text` as a warning, listening as given.
  AlgorithmID LoggingSet(const std::string& text,
                         std::vector<std::pair<int32_t, std::string>> childSignals = {}) {
    // The text doubles as a probe: a test looks for it in the captured log to learn whether this
    // set has run.
    LogMessageSData message;
    message.MessageString = text;
    message.Level = LogMessageLevel::Warning;
    const AlgorithmID messageId = Data.Add(10, message);
    SlotActionSetSData set;
    set.Actions.emplace(std::vector<AlgorithmID>{messageId});
    // Without signals Slots stays unset, so the set listens to no child and runs only through the
    // slot that names it.
    if (!childSignals.empty()) {
      set.Slots.emplace();
      // Each pair is the FatId of the child to listen to and the name of that child's slot, so {2,
      // "Done"} means the Done of a child with FatId 2.
      for (auto& [fatId, name] : childSignals) {
        set.Slots->push_back(
            std::make_unique<SlotActionSetSData::SlotInfo>(Shared::Battle::Common::FatAlgorithmId(fatId), name));
      }
    }
    return Data.Add(15, set);
  }
  // Adds a status record for a TestFat. The setup runs before the record is added, so it can still
  // fill in any field. The FatId also prefixes the node's lines in TestFat::Log, as in "1.update".
  AlgorithmID Node(int32_t fatId, std::function<void(BaseStatusSData&)> setup = {}) {
    BaseStatusSData record;
    record.FatId = Shared::Battle::Common::FatAlgorithmId(fatId);
    if (setup) setup(record);
    return Data.Add(TestFat::TypeId, record);
  }
  // Builds a node on a fresh root context, which serves as both the building context and the
  // node's own. The node comes back new-born; the caller starts it.
  TestFat* Root(AlgorithmID id) {
    FatAlgorithmContext* context = FatAlgorithmContext::CreateRootContext(nullptr, false, mContextId, *Rig.World);
    EXPECT_NE(context, nullptr);
    return Factory().BuildFat<TestFat>(*context, id, *context);
  }
  // Builds a node under the given parent. The new context is made from the parent node, and that
  // link is what puts the child into the parent's children count and lets its signals reach the
  // parent's slots.
  TestFat* Child(TestFat& parent, AlgorithmID id) {
    FatAlgorithmContext* context = Factory().Build<FatAlgorithmContext>(mContextId, parent);
    EXPECT_NE(context, nullptr);
    // Here the two contexts differ: the building one is the parent's, the last one is the child's
    // own. In Root they are the same object.
    return Factory().BuildFat<TestFat>(*context->Parent(), id, *context);
  }

  // Members are destroyed in reverse order, so the data goes before the world. Both outlive
  // TearDown, which uninstalls the data first.
  TrustedWorldRig Rig;
  AlgorithmData Data;
  AlgorithmID mContextId;
};

// --- Life ------------------------------------------------------------------------------------

TEST_F(Engine, ANodeRunsItsStatesAndOnlyTheFirstEndingCounts) {
  // Walks one node through NewBorn, Setup, Alive, ReadyToDie and Dead. Each of the five actions
  // logs its own text, so the log shows which of them ran and at what point.
  const AlgorithmID id = Node(1, [&](BaseStatusSData& r) {
    r.OnStartAction = LoggingSet("start ran");
    r.OnDoneAction = LoggingSet("done ran");
    r.OnFailAction = LoggingSet("fail ran");
    r.OnCancelAction = LoggingSet("cancel ran");
    r.OnFinishAction = LoggingSet("finish ran");
  });
  Install();
  Testing::LogCapture log;
  TestFat* node = Root(id);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->State(), LifeState::NewBorn);
  EXPECT_TRUE(node->InstanceId().IsValid());
  node->Tick();
  EXPECT_EQ(node->State(), LifeState::NewBorn) << "a node never started does not update";
  EXPECT_EQ(node->Updates, 0);

  EXPECT_TRUE(node->Start());
  EXPECT_EQ(node->State(), LifeState::Setup);
  EXPECT_TRUE(Logged(log, "start ran"));
  EXPECT_FALSE(node->Start()) << "only a new-born node starts";

  node->Tick();
  EXPECT_EQ(node->State(), LifeState::Alive);
  EXPECT_EQ(node->Updates, 1);

  // An ending called from outside a tick runs its action at once but only marks the node. Death,
  // and with it the finish action, waits for the next tick.
  node->Done();
  EXPECT_EQ(node->State(), LifeState::ReadyToDie);
  // Done has already settled the outcome, so these two must change neither the state nor the log.
  // The checks below find no trace of either action.
  node->Failed();
  node->Cancel();
  EXPECT_TRUE(Logged(log, "done ran"));
  EXPECT_FALSE(Logged(log, "fail ran"));
  EXPECT_FALSE(Logged(log, "cancel ran"));
  EXPECT_FALSE(Logged(log, "finish ran"));

  node->Tick();
  EXPECT_EQ(node->State(), LifeState::Dead) << "nothing pending: it dies in its next tick";
  EXPECT_EQ(node->Updates, 1) << "a node that is ready to die does not update";
  EXPECT_TRUE(Logged(log, "finish ran"));
  // The whole log is compared, so a second update or an entry from the ignored endings would fail
  // here too.
  EXPECT_EQ(TestFat::Log(), (std::vector<std::string>{"1.update", "1.done"}));

  // The node returns to its pool rather than being freed, which is why it can still be read. Its
  // ids are cleared so that a stale pointer no longer answers as the old node, while the state
  // stays Dead.
  node->Release();
  EXPECT_EQ(node->State(), LifeState::Dead);
  EXPECT_FALSE(node->InstanceId().IsValid());
  EXPECT_FALSE(node->FatId().IsValid());
  EXPECT_EQ(node->NameId(), 0);
}

TEST_F(Engine, ARefusedStartFailsAtOnceAndAnEndingInTheFirstUpdateDiesInThatTick) {
  const AlgorithmID id = Node(1, [&](BaseStatusSData& r) { r.OnFailAction = LoggingSet("fail ran"); });
  Install();
  Testing::LogCapture log;
  TestFat* refused = Root(id);
  // Set before Start, which then reports false, runs the fail action and leaves the node dead
  // without a single tick.
  refused->RefuseStart = true;
  EXPECT_FALSE(refused->Start());
  EXPECT_EQ(refused->State(), LifeState::Dead);
  EXPECT_TRUE(Logged(log, "fail ran"));
  refused->Release();

  // The hook ends the node from inside its own update. The tick checks for death after updating,
  // so one tick is enough, whereas a Done between ticks needs the following one.
  TestFat::OnUpdate() = [](TestFat& node) { node.Done(); };
  TestFat* quick = Root(id);
  quick->Start();
  quick->Tick();
  EXPECT_EQ(quick->State(), LifeState::Dead);
  quick->Release();
}

// A parent that has ended stays ReadyToDie until the last child is dead. The children end in
// different ways, one done and one cancelled, and both free the parent alike.
TEST_F(Engine, AParentWaitsForTheFinishOfItsChildren) {
  const AlgorithmID parentId = Node(1);
  const AlgorithmID childId = Node(2);
  Install();
  TestFat* parent = Root(parentId);
  parent->Start();
  TestFat* first = Child(*parent, childId);
  TestFat* second = Child(*parent, childId);
  first->Start();
  second->Start();
  EXPECT_EQ(parent->ChieldsCount(), 2);
  // One more than the two children, so this number is not the same as ChieldsCount and the two
  // must not be swapped.
  EXPECT_EQ(parent->SlotsLeftBeforeFinish(), 3);

  parent->Done();
  parent->Tick();
  EXPECT_EQ(parent->State(), LifeState::ReadyToDie);

  first->Done();
  // The child leaves the parent's count by dying in its own tick. The count is 1 afterwards, but
  // the parent still has to be ticked to notice.
  first->Tick();
  EXPECT_EQ(first->State(), LifeState::Dead);
  EXPECT_EQ(parent->ChieldsCount(), 1);
  parent->Tick();
  EXPECT_EQ(parent->State(), LifeState::ReadyToDie) << "one child still runs";

  second->Cancel();
  second->Tick();
  EXPECT_EQ(parent->ChieldsCount(), 0);
  EXPECT_EQ(parent->State(), LifeState::ReadyToDie) << "the parent is looked at in its own tick";
  parent->Tick();
  EXPECT_EQ(parent->State(), LifeState::Dead);
  // Nodes are released only once all of them are dead, children before the parent.
  for (TestFat* node : {first, second, parent}) node->Release();
}

TEST_F(Engine, TerminateCancelsTheSubtreeDeepestFirstAndLeavesEndedNodes) {
  const AlgorithmID rootId = Node(1);
  const AlgorithmID childId = Node(2);
  const AlgorithmID grandId = Node(3);
  const AlgorithmID endedId = Node(4);
  Install();
  TestFat* root = Root(rootId);
  root->Start();
  TestFat* child = Child(*root, childId);
  child->Start();
  TestFat* grand = Child(*child, grandId);
  grand->Start();
  TestFat* ended = Child(*root, endedId);
  ended->Start();
  // This node has ended but not died when Terminate runs, so it is still among the root's children
  // and has to be passed over.
  ended->Done();
  // Drops the "4.done" entry and whatever else came before, leaving only what Terminate writes.
  TestFat::Log().clear();

  root->Terminate();
  // The grandchild 3 ends before its parent 2, and 2 before the root 1. Node 4 has no entry
  // because its earlier ending stands.
  EXPECT_EQ(TestFat::Log(), (std::vector<std::string>{"3.ended", "2.ended", "1.ended"}));
  EXPECT_EQ(ended->State(), LifeState::ReadyToDie);
  // Deepest first, so that each node finds its children already dead when its turn comes. The
  // second round gives a parent one more tick should it need it, and also ticks nodes that are
  // dead by then.
  for (TestFat* node : {grand, child, ended, root}) node->Tick();
  for (TestFat* node : {grand, child, ended, root}) node->Tick();
  EXPECT_EQ(root->State(), LifeState::Dead);
  for (TestFat* node : {grand, child, ended, root}) node->Release();
}

TEST_F(Engine, SlotsOfAParentHearTheSignalsOfItsChildrenTheyAreWiredTo) {
  // One set listens to two signals of the same child and the other to one. Each case below must
  // wake exactly the set wired to its signal.
  const AlgorithmID heard = LoggingSet("heard done or cancel", {{2, "Done"}, {2, "Cancel"}});
  const AlgorithmID heardFail = LoggingSet("heard fail", {{2, "Fail"}});
  const AlgorithmID parentId = Node(1, [&](BaseStatusSData& r) {
    r.CustomSlots.emplace();
    // Each custom slot names the set it runs. The slots are held by unique_ptr, hence the move
    // into the list.
    for (auto [name, set] : {std::pair{"Heard", heard}, std::pair{"HeardFail", heardFail}}) {
      auto slot = std::make_unique<SlotSData>();
      slot->Name = name;
      slot->OnAction = set;
      r.CustomSlots->push_back(std::move(slot));
    }
  });
  const AlgorithmID childId = Node(2);
  Install();
  struct Case {
    const char* name;
    // A plain function pointer is enough, because the lambdas in the table capture nothing.
    void (*end)(TestFat&);
    bool heard;
    bool heardFail;
  };
  const Case cases[] = {
      {"done", [](TestFat& c) { c.Done(); }, true, false},
      {"cancel", [](TestFat& c) { c.Cancel(); }, true, false},
      {"fail", [](TestFat& c) { c.Failed(); }, false, true},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so that a line heard in an earlier case cannot satisfy a later
    // one.
    Testing::LogCapture log;
    TestFat* parent = Root(parentId);
    parent->Start();
    TestFat* child = Child(*parent, childId);
    child->Start();
    c.end(*child);
    EXPECT_EQ(Logged(log, "heard done or cancel"), c.heard) << c.name;
    EXPECT_EQ(Logged(log, "heard fail"), c.heardFail) << c.name;
    // The child has to die first. Otherwise the parent would still be waiting for it, and its
    // single tick below would not bring it to Dead.
    child->Tick();
    parent->Done();
    parent->Tick();
    EXPECT_EQ(parent->State(), LifeState::Dead) << c.name;
    child->Release();
    parent->Release();
  }
}

// Firing the slot by name runs the action attached to it, but it is not an ending: the node that
// was never started remains new-born.
TEST_F(Engine, ABuiltInSlotFiredByNameRunsItsWorkerOnly) {
  const AlgorithmID id = Node(1, [&](BaseStatusSData& r) { r.OnDoneAction = LoggingSet("done ran"); });
  Install();
  Testing::LogCapture log;
  TestFat* node = Root(id);
  node->TryInvokeCustomSlot("Done");
  EXPECT_TRUE(Logged(log, "done ran"));
  EXPECT_EQ(node->State(), LifeState::NewBorn);
  // A new-born node can be cancelled too. This and the tick bring it to its end so that it can be
  // released.
  node->Cancel();
  node->Tick();
  node->Release();
}

TEST_F(Engine, AReportLineNamesTheNodeItsAbilityAndTheRoot) {
  const AlgorithmID id = Node(1);
  Install();
  TestFat* node = Root(id);
  // Owner and ability carry the same name because this lone node is the root of its own tree. With
  // no caster, target or variables set, the line shows NULL twice and ends after "Variables: ".
  const std::string expected = "Katastrofa!!! boom, Owner \"TestFat\"\nAbility \"TestFat\", Caster NULL, Target NULL\n"
                               "Primal target " +
                               UniversalTarget().ToString() + "\nVariables: ";
  EXPECT_EQ(node->ContextInfoText("boom", true, false), expected);
  // With the two flags swapped, the line starts with the tick id and a milder heading. The rest is
  // the same, so the test cuts the 18 characters of "Katastrofa!!! boom" from the expected text
  // and reuses the remainder.
  EXPECT_EQ(node->ContextInfoText("hm", false, true),
            Rig.World->TickId().ToString() + " Attention! hm" + expected.substr(std::string("Katastrofa!!! boom").size()));
  node->Cancel();
  node->Tick();
  node->Release();
}

// --- Contexts --------------------------------------------------------------------------------

TEST_F(Engine, AContextKeepsIndicesOfFailedAppendsAndReportsBadLookups) {
  Install();
  Testing::LogCapture log;
  // The true passed here is what IsWorldOwnerInitiated returns below; Root passes false.
  FatAlgorithmContext* context = FatAlgorithmContext::CreateRootContext(nullptr, true, mContextId, *Rig.World);
  ASSERT_NE(context, nullptr);
  EXPECT_TRUE(context->IsWorldOwnerInitiated());
  UniversalTargetProviderWrapper* target = UniversalTargetProviderWrapper::Create();
  target->SetTarget(UniversalTarget::CreatePosition(Geom2d::Vector(1, 2)));
  // The append fails but still uses up index 0 with a null. Data refers to providers by index, so
  // skipping the slot would shift every later one.
  EXPECT_FALSE(context->AppendDData(nullptr));
  EXPECT_EQ(log.Texts().back(), "Try uppend null dynamic data.");
  EXPECT_TRUE(context->AppendDData(target));
  // Gives up the test's own reference. The context holds another, which is why the target can
  // still be looked up afterwards.
  target->Release();

  EXPECT_EQ(context->GetDData<IUniversalTargetProvider>(1), target) << "the failed append kept index 0";
  // Baseline for counting reports. The null at index 0 adds one, for the failed cast; index 2,
  // past the end, adds two more, which gives before + 3.
  const size_t before = log.Texts().size();
  EXPECT_EQ(context->GetDData<IUniversalTargetProvider>(0), nullptr);
  EXPECT_EQ(log.Texts().size(), before + 1);
  EXPECT_TRUE(Logged(log, "Can't cast dynamic data in type \"null\" name \"null\" at index \"0\""));
  EXPECT_EQ(context->GetDData<IUniversalTargetProvider>(2), nullptr);
  EXPECT_EQ(log.Texts().size(), before + 3) << "not found, then not castable";
  EXPECT_TRUE(Logged(log, "Can't find dynamic data in type null at index 2"));
  EXPECT_EQ(context->GetDData<IUnitProvider>(1), nullptr) << "a target is no unit provider";

  EXPECT_EQ(context->Clone(), nullptr);
  EXPECT_EQ(log.Texts().back(), "Clone method for Fat Algorithm Context is not implemented, return null");

  int32_t collected = 0;
  // The callback captures a local counter by reference and fires once, when the context is
  // released. The next context may be the same pooled object, so a callback that survived would
  // raise the counter to 2.
  context->SubscribeBeforeCollect([&] { ++collected; });
  context->Release();
  EXPECT_EQ(collected, 1);
  FatAlgorithmContext* again = FatAlgorithmContext::CreateRootContext(nullptr, false, mContextId, *Rig.World);
  again->Release();
  EXPECT_EQ(collected, 1) << "a reused context starts without callbacks";
}

// The child context takes the same parent provider twice, once shared and once cloned. Changing
// the original afterwards tells the two apart.
TEST_F(Engine, ADataCopyOffersTheParentsProviderOrAClone) {
  Shared::Battle::Common::DDataCopySData shared;
  // The index of the provider in the parent's context. Both records use 0, where the target is
  // appended below.
  shared.DataStreamId = 0;
  Shared::Battle::Common::DDataCopySData cloned;
  cloned.DataStreamId = 0;
  cloned.NeedClone = true;
  FatAlgorithmContextSData childContext;
  childContext.ContextDDataProvidersParentContext.emplace(
      std::vector<AlgorithmID>{Data.Add(38, shared), Data.Add(38, cloned)});
  const AlgorithmID childContextId = Data.Add(43, childContext);
  const AlgorithmID rootId = Node(1);
  Install();
  TestFat* root = Root(rootId);
  UniversalTargetProviderWrapper* target = UniversalTargetProviderWrapper::Create();
  target->SetTarget(UniversalTarget::CreatePosition(Geom2d::Vector(1, 0)));
  // Must come before the child context is built, because building it is what looks up index 0 in
  // the parent.
  root->Context()->AppendDData(target);
  FatAlgorithmContext* child = Factory().Build<FatAlgorithmContext>(childContextId, *root);
  ASSERT_NE(child, nullptr);
  ASSERT_EQ(child->DDataCount(), 2);
  EXPECT_EQ(child->GetDData<IUniversalTargetProvider>(0), target);
  IUniversalTargetProvider* copy = child->GetDData<IUniversalTargetProvider>(1);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, target);
  // Moves the original from (1, 0) to (5, 0). The shared entry at index 0 now reads (5, 0), while
  // the clone at index 1 still holds (1, 0).
  target->SetTarget(UniversalTarget::CreatePosition(Geom2d::Vector(5, 0)));
  EXPECT_TRUE(child->GetDData<IUniversalTargetProvider>(0)->Target().IsSame(target->Target()));
  EXPECT_FALSE(copy->Target().IsSame(target->Target())) << "the clone keeps the value it had";
  child->Release();
  target->Release();
  root->Cancel();
  root->Tick();
  root->Release();
}

// --- The factory -----------------------------------------------------------------------------

TEST_F(Engine, TheKindTableIsTheDataFormatsAndUnknownIdsAreRefused) {
  const auto& kinds = AlgoFactory::Kinds();
  const auto& types = Shared::Battle::Common::StaticDataTypes::Instance();
  for (int32_t typeId = 1; typeId <= AlgoFactory::MAX_ALGORITHM_TYPE_ID; ++typeId) {
    // Type ids start at 1 and the table at 0, so the row of an id sits one lower: id 43 is
    // kinds[42] and id 157 is kinds[156].
    const AlgoKindRow& row = kinds[size_t(typeId - 1)];
    EXPECT_EQ(row.TypeId, typeId);
    const auto* record = types.Find(typeId);
    // Ids without a record in the data format are passed over; only their own number is checked.
    if (record != nullptr) {
      EXPECT_EQ(*record->ClassName, row.Record) << typeId;
    }
  }
  // A context is built by the node builder even though it belongs to fat algorithms.
  EXPECT_EQ(kinds[42].Builder, AlgoBuilder::Node);
  EXPECT_EQ(kinds[156].Builder, AlgoBuilder::Impact) << "157 is built by the impact builder";
  // Id 43 already belongs to the context, so a registration under another class name is turned
  // down.
  EXPECT_FALSE(AlgoFactory::Register(43, "NotAContext", nullptr));

  LogMessageSData message;
  const AlgorithmID messageId = Data.Add(10, message);
  const AlgorithmID nodeId = Node(1);
  Install();
  FatAlgorithmContext* context = FatAlgorithmContext::CreateRootContext(nullptr, false, mContextId, *Rig.World);
  struct Case {
    const char* name;
    AlgorithmID id;
    bool suppress;
    int32_t reports;
  };
  // The last two cases fail differently. A fat kind is refused with a report. The log message is a
  // valid node that does get built, then proves to be no predicate, so the result is null with no
  // report.
  const Case cases[] = {
      {"type id 0", AlgorithmID(0, 1), false, 1},
      {"type id 161", AlgorithmID(161, 1), false, 1},
      {"suppressed", AlgorithmID(161, 1), true, 0},
      {"a fat kind asked of the node builder", nodeId, false, 1},
      {"a registered node of another kind", messageId, false, 0},
  };
  for (const Case& c : cases) {
    Testing::LogCapture log;
    // Pool use is noted before the build because the object of a wrong kind may already have been
    // taken. The same number afterwards shows it was given back.
    const int32_t fats = Shared::ObjectPool<TestFat>::Current().UsingCount();
    const int32_t messages = Shared::ObjectPool<Actions::LogMessage>::Current().UsingCount();
    EXPECT_EQ(Factory().Build<Predicates::BasePredicate>(c.id, *context, c.suppress), nullptr) << c.name;
    EXPECT_EQ(CountLogged(log, "unknown algorithm type id"), c.reports) << c.name;
    EXPECT_EQ(Shared::ObjectPool<TestFat>::Current().UsingCount(), fats) << c.name << ": no pool object left out";
    EXPECT_EQ(Shared::ObjectPool<Actions::LogMessage>::Current().UsingCount(), messages) << c.name;
  }
  {
    // The reverse mix-up: the fat builder refuses a kind that belongs to the node builder, and
    // reports it.
    Testing::LogCapture log;
    EXPECT_EQ(Factory().BuildFat<FatAlgorithm>(*context, messageId, *context), nullptr);
    EXPECT_EQ(CountLogged(log, "unknown algorithm type id"), 1) << "a node kind asked of the fat builder";
  }
  context->Release();

  Factory().InstantiateAllAlgoTypes(2);
  // At least 2, not exactly 2, since objects released by this or earlier tests may also be lying
  // free in the pools.
  EXPECT_GE(Shared::ObjectPool<FatAlgorithmContext>::Current().FreeObjectsCount(), 2);
  EXPECT_GE(Shared::ObjectPool<TestFat>::Current().FreeObjectsCount(), 2);
}

// --- Predicates ------------------------------------------------------------------------------

TEST_F(Engine, CombinatorsBuildTheirSecondOperandOnlyWhenNeededAndStopSelfReference) {
  using Shared::Battle::Common::DoublePredicateSData;
  using Shared::Battle::Common::PredicateSData;
  using Shared::Battle::Common::SinglePredicateSData;
  // A plain predicate record evaluates to true, and the record of type 116 negates it. These two
  // are the constants for the cases below.
  PredicateSData always;
  const AlgorithmID trueId = Data.Add(118, always);
  SinglePredicateSData notTrue;
  notTrue.Predicate1 = trueId;
  const AlgorithmID falseId = Data.Add(116, notTrue);
  // Works as a probe: trying to build this id leaves a report, so the number of reports tells
  // whether the second operand was touched.
  const AlgorithmID unknown(161, 1);
  // Type 97 is the and, 117 the or. Both use the same record, so only the type id differs.
  auto pair = [&](int32_t typeId, AlgorithmID first, AlgorithmID second) {
    DoublePredicateSData record;
    record.Predicate1 = first;
    record.Predicate2 = second;
    return Data.Add(typeId, record);
  };
  // Two ands that name each other.
  const AlgorithmID loopA = pair(97, AlgorithmID(97, 2), trueId);
  // Closes the circle: A names record 2 of type 97, which is this one, and this one names A.
  const AlgorithmID loopB = pair(97, loopA, trueId);
  // An id is the type and the order of adding, and A had to name B before B existed. These must
  // therefore stay the first two records of type 97; an and added earlier would break the loop.
  ASSERT_EQ(loopA, AlgorithmID(97, 1));
  ASSERT_EQ(loopB, AlgorithmID(97, 2));
  struct Case {
    const char* name;
    AlgorithmID id;
    bool result;
    int32_t reports;
  };
  const Case cases[] = {
      {"and of false skips the second", pair(97, falseId, unknown), false, 0},
      {"or of true skips the second", pair(117, trueId, unknown), true, 0},
      {"and of true builds the second", pair(97, trueId, unknown), false, 1},
      {"or of false and true", pair(117, falseId, trueId), true, 0},
  };
  // Comes after the case table, because filling that table still adds records.
  Install();
  FatAlgorithmContext* context = FatAlgorithmContext::CreateRootContext(nullptr, false, mContextId, *Rig.World);
  for (const Case& c : cases) {
    Testing::LogCapture log;
    Predicates::BasePredicate* predicate = Factory().Build<Predicates::BasePredicate>(c.id, *context);
    ASSERT_NE(predicate, nullptr) << c.name;
    EXPECT_EQ(predicate->Evaluate(), c.result) << c.name;
    // The second evaluation must not build the operand again. For "and of true" the failed build
    // leaves one report and a false result, and it stays at one report.
    EXPECT_EQ(predicate->Evaluate(), c.result) << c.name << ", again";
    EXPECT_EQ(CountLogged(log, "unknown algorithm type id"), c.reports) << c.name << ": built once";
    predicate->Release();
  }
  Testing::LogCapture log;
  Predicates::BasePredicate* loop = Factory().Build<Predicates::BasePredicate>(loopA, *context);
  // Evaluation notices that it has come back to an and already under way, reports it and answers
  // false instead of recursing without end.
  EXPECT_FALSE(loop->Evaluate());
  EXPECT_TRUE(Logged(log, "the data refers to itself"));
  loop->Release();
  context->Release();
}

// --- Causes ----------------------------------------------------------------------------------

CausePtr Cast(int32_t id) { return std::make_shared<const AbilityCastCause>(Shared::ID<Shared::Battle::Common::ICastAttempt>(id)); }

TEST(Causes, EqualByValueHashedWrappingAndPrinted) {
  const CausePtr unknown = UnknownCause::Instance();
  // An unknown cause says nothing about its origin, so it is not equal even to itself.
  EXPECT_FALSE(unknown->Equals(*unknown));
  const EventCause a(2, Cast(5));
  const EventCause b(2, Cast(5));
  EXPECT_TRUE(a.Equals(b));
  EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
  EXPECT_FALSE(a.Equals(EventCause(3, Cast(5))));
  // A missing inner cause is compared from both sides, since either could be the one that is null.
  // Two missing ones count as equal.
  EXPECT_FALSE(a.Equals(EventCause(2, nullptr)));
  EXPECT_FALSE(EventCause(2, nullptr).Equals(a));
  EXPECT_TRUE(EventCause(2, nullptr).Equals(EventCause(2, nullptr)));
  // Holds the same 5 and 2 as a, but as another type of cause, so equal contents are not enough.
  EXPECT_FALSE(a.Equals(FatAlgorithmCause(Cast(5), Shared::Battle::Common::FatAlgorithmId(2))));
  // 0x01000000 x 397 keeps its low 32 bits, 0x8D000000, then xor 1.
  EXPECT_EQ(CauseStack(Cast(0x01000000), Cast(1)).GetHashCode(), int32_t(0x8D000001u));
  // 397 xor 2 is 399. The null base leaves no trace in the result.
  EXPECT_EQ(ImpactInvokeCause(nullptr, 1, 2).GetHashCode(), (397 * 1) ^ 2);

  // Expected texts, with inner causes printed in place. A missing inner cause prints as null,
  // whereas an unknown one prints its own name.
  const std::pair<CausePtr, std::string> texts[] = {
      {std::make_shared<CauseStack>(Cast(5), unknown), "CauseStack(AbilityCastCause(5), UnknownCause)"},
      {std::make_shared<EntityIDCause>(Shared::Battle::Common::EntityId(7)), "IDCause<IEntity>(7)"},
      {std::make_shared<SpawnerIDCause>(Shared::ID<IUnitSpawner>(3)), "IDCause<IUnitSpawner>(3)"},
      {std::make_shared<ImpactInvokeCause>(nullptr, 1, 2), "ImpactInvokeCause(null, 1, 2)"},
      {std::make_shared<PassiveAbilityCause>(Cast(1), 40, Shared::Battle::Common::AbilitySlotId(2)),
       "PassiveAbilityCause(AbilityCastCause(1), 40, 2)"},
      {std::make_shared<UnitExistenceCause>(nullptr, 3), "UnitExistenceCause(null, 3)"},
      {std::make_shared<FatAlgorithmCause>(Cast(1), Shared::Battle::Common::FatAlgorithmId(9)),
       "FatAlgorithmCause(AbilityCastCause(1), 9)"},
      {std::make_shared<EventCause>(2, Cast(8)), "EventCause(2, AbilityCastCause(8))"},
  };
  for (const auto& [cause, text] : texts) EXPECT_EQ(cause->ToString(), text);

  // The generation is written as a bare number, but a missing creation cause becomes the quoted
  // text "null". In the next case the inner cause is an object and the numbers are quoted.
  EXPECT_EQ(Shared::Battle::Common::PrintAsJson(UnitExistenceCause(nullptr, 3)),
            "{\"name\": \"UnitExistenceCause\", \"Generation\": 3, \"creation_cause\": \"null\"}");
  EXPECT_EQ(Shared::Battle::Common::PrintAsJson(ImpactInvokeCause(Cast(4), 1, 2)),
            "{\"name\": \"ImpactInvokeCause\", \"base\": {\"name\": \"AbilityCastCause\", \"castId\": \"4\"}, "
            "\"impactIndex\": \"1\", \"invokeIndex\": \"2\"}");
}

TEST(Causes, CrossAsNestedModelsOfTheSyncTable) {
  // The models have to be registered before the factory is constructed from them, or it would not
  // know the causes.
  RegisterCauseModels();
  auto factory = P2PSyncModels::ConstructModelFactory();
  // Between them the causes cover a missing inner cause, nesting two levels deep and a negative
  // slot id.
  const CausePtr causes[] = {
      std::make_shared<CauseStack>(Cast(5), std::make_shared<EventCause>(2, nullptr)),
      std::make_shared<PassiveAbilityCause>(
          std::make_shared<UnitExistenceCause>(std::make_shared<SpawnerIDCause>(Shared::ID<IUnitSpawner>(3)), 1), 40,
          Shared::Battle::Common::AbilitySlotId(-2)),
      std::make_shared<ImpactInvokeCause>(std::make_shared<FatIDCause>(Shared::Battle::Common::FatAlgorithmId(6)), 7,
                                          8),
      std::make_shared<FatAlgorithmCause>(nullptr, Shared::Battle::Common::FatAlgorithmId(9)),
      std::make_shared<EntityIDCause>(Shared::Battle::Common::EntityId(11)),
  };
  for (const CausePtr& cause : causes) {
    Serializer::DataWriter writer(*factory);
    // The writer takes a unique_ptr, but the shared_ptr owns the cause. It is only lent, and must
    // be let go before the ASSERT below can leave the test, or the cause would be deleted twice.
    std::unique_ptr<ICause> lent(const_cast<ICause*>(cause.get()));
    const bool written = writer.Add(lent);
    (void)lent.release();
    ASSERT_TRUE(written) << cause->ToString();
    const std::vector<uint8_t> bytes = writer.ToArray();
    Serializer::DataReader reader(*factory, nullptr);
    reader.Reader.Reset(bytes, 0, int32_t(bytes.size()));
    std::unique_ptr<ICause> read;
    ASSERT_TRUE(reader.Add(read)) << cause->ToString();
    ASSERT_NE(read, nullptr);
    // Equality is by value, as the object read is a new one. The texts are compared as well, which
    // also covers the inner causes.
    EXPECT_TRUE(read->Equals(*cause)) << cause->ToString();
    EXPECT_EQ(read->ToString(), cause->ToString());
  }
}

// Construct needs the world to have a synchronizer and gives null without one. The tests above
// avoid this by making their causes directly with make_shared.
TEST_F(Engine, WithoutASynchronizerEveryCauseIsNull) {
  IServerWorld& world = *Rig.World;
  EXPECT_EQ(AbilityCastCause::Construct(Shared::ID<Shared::Battle::Common::ICastAttempt>(1), world), nullptr);
  EXPECT_EQ(CauseStack::Construct(Cast(1), Cast(2), world), nullptr);
  EXPECT_EQ(EventCause::Construct(2, Cast(1), world), nullptr);
  EXPECT_EQ(UnitExistenceCause::Construct(nullptr, 1, world), nullptr);
  EXPECT_EQ(EntityIDCause::Construct(Shared::Battle::Common::EntityId(1), world), nullptr);
  EXPECT_EQ(FatAlgorithmCause::Construct(nullptr, Shared::Battle::Common::FatAlgorithmId(1), world), nullptr);
  EXPECT_EQ(ImpactInvokeCause::Construct(nullptr, 1, 1, world), nullptr);
  EXPECT_EQ(PassiveAbilityCause::Construct(nullptr, 1, Shared::Battle::Common::AbilitySlotId(0), world), nullptr);
}

}  // namespace
