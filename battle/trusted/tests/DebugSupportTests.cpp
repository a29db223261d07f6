// The world's debug aids: the debug shapes of area tests with their
// collector, stubs and push, the debug view channel per role, and the
// stand-in of a status another peer added (with the status description it
// answers from).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/common/debug/DebugChannel.h"
#include "battle/trusted/entities/StatusDecoy.h"
#include "battle/trusted/entities/StatusInfo.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "battle/trusted/world/LogicInfoCollector.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;
using namespace Shared::Battle;

// Every presenter call as a line: "add 1 3 c(1,2,3)", "update 1", "remove 1".
class RecordingPresenter final : public ILogicInfoPresenterProxy, public ILogicInfoPresenter {
 public:
  explicit RecordingPresenter(bool enabled = true) : mEnabled(enabled) {}
  // One object plays both the proxy and the presenter, so a test can hand it to a collector or to
  // a world's options and read the calls in one place.
  ILogicInfoPresenter& Presenter() override { return *this; }
  bool IsEnabled() const override { return mEnabled; }
  void AddLogicVisualizer(const ILogicInfo& logic) override {
    // The id and the numeric shape type are in every add line. A radius follows for circles only,
    // cut to a whole number, and a name only when there is one.
    std::string line = "add " + std::to_string(logic.Id().SerializeTo()) + " " +
                       std::to_string(int32_t(logic.InfoType()));
    if (const auto* circle = dynamic_cast<const Shared::Battle::ICircleLogicGeometry*>(&logic)) {
      line += " r" + std::to_string(int32_t(circle->Circle().r));
    }
    if (!logic.Name().empty()) line += " '" + logic.Name() + "'";
    Calls.push_back(line);
  }
  void UpdateLogicVisualizer(const ILogicInfoUpdate& update) override {
    std::string line = "update " + std::to_string(update.Id().SerializeTo());
    if (const auto* circle = dynamic_cast<const Shared::Battle::ICircleLogicGeometryUpdate*>(&update)) {
      line += " r" + std::to_string(int32_t(circle->Circle().r));
    }
    Calls.push_back(line);
  }
  void RemoveLogicVisualizer(LogicInfoId id) override { Calls.push_back("remove " + std::to_string(id.SerializeTo())); }

  // The swap empties the record, so each expectation sees only the calls made since the previous
  // Take.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(Calls);
    return out;
  }
  std::vector<std::string> Calls;

 private:
  bool mEnabled;
};

using Lines = std::vector<std::string>;

// Walks records through their whole life, with a Take after each push so that the calls of one
// push are compared alone and in order.
TEST(LogicInfoCollector, RecordsAreAddedChangedAndRemovedAtThePushInOrder) {
  RecordingPresenter presenter;
  TrustedLogicInfoCollector collector(presenter);
  // The argument is the owner's id, not the id of the new record: the circle has no owner, and the
  // rectangle below names record 1 as its owner. New ids are handed out in order across all
  // shapes.
  ITrustedCircleLogicGeometry* circle = collector.GetCircleGeometry(LogicInfoId::Invalid);
  ITrustedRectLogicGeometry* rect = collector.GetRectGeometry(LogicInfoId(1));
  collector.GetTorusGeometry(LogicInfoId::Invalid);
  EXPECT_EQ(dynamic_cast<ILogicInfo*>(circle)->Id(), LogicInfoId(1)) << "the first id is 1, whatever the shape";
  EXPECT_EQ(dynamic_cast<ILogicInfo*>(rect)->Id(), LogicInfoId(2));
  EXPECT_EQ(dynamic_cast<ILogicInfo*>(rect)->OwnerId(), LogicInfoId(1));
  EXPECT_EQ(dynamic_cast<TrustedRectLogic*>(rect)->Id(), LogicInfoId(2));
  EXPECT_EQ(dynamic_cast<TrustedRectLogic*>(rect)->InfoType(), LogicInfoType::RectGeometry);

  circle->Update(Geom2d::Circle(1, 2, 3));  // before its first push: announced by the add, no update
  collector.FreeLogicInfo(LogicInfoId(3));    // still unpublished: no effect
  collector.PushCollectedData();
  // The circle's add already carries radius 3 from the update made before the push. Record 3 is
  // still added although it was freed, since freeing works on published records only.
  EXPECT_EQ(presenter.Take(), (Lines{"add 1 3 r3", "add 2 1", "add 3 4"}));
  EXPECT_FALSE(circle->IsChanged()) << "a push clears the changed mark";

  circle->Update(Geom2d::Circle(1, 2, 5));
  circle->Update(Geom2d::Circle(1, 2, 5));
  EXPECT_TRUE(circle->IsChanged());
  collector.PushCollectedData();
  EXPECT_EQ(presenter.Take(), (Lines{"update 1 r5"})) << "the same circle twice is one change";
  collector.PushCollectedData();
  EXPECT_TRUE(presenter.Take().empty()) << "an unchanged record is not sent again";

  // Changed and finished: updated, then removed; the others keep their order.
  circle->Update(Geom2d::Circle(0, 0, 7));
  // The circle has a pending change when it is finished; the change must still reach the presenter
  // before the removal.
  circle->ReadyToDie();
  // Record 3 has been published by now, so the same call that did nothing earlier removes it at
  // the next push.
  collector.FreeLogicInfo(LogicInfoId(3));
  ITrustedCircleSectorLogicGeometry* sector = collector.GetCircleSectorGeometry(LogicInfoId::Invalid);
  sector->ReadyToDie();  // finished in the tick it was made: one add, one remove
  collector.PushCollectedData();
  // New records are announced first, then the known ones are handled by id, each with its update
  // before its removal. Record 4 is therefore added at the head of the push and removed at its
  // end.
  EXPECT_EQ(presenter.Take(), (Lines{"add 4 5", "update 1 r7", "remove 1", "remove 3", "remove 4"}));
  // Of the four records only the rectangle, record 2, is left.
  EXPECT_EQ(collector.PublishedCount(), 1);
  rect->UpdateOrigin(Geom2d::Vector(1, 0), Geom2d::Vector(0, 1));
  collector.PushCollectedData();
  EXPECT_EQ(presenter.Take(), (Lines{"update 2"}));
  collector.FreeLogicInfo(LogicInfoId(99));
  collector.PushCollectedData();
  EXPECT_TRUE(presenter.Take().empty()) << "an unknown id does nothing";
}

// Looks at the changed mark directly instead of the presenter's calls, so that each field can be
// judged apart from the others.
TEST(LogicInfoCollector, EachFieldChangesOnItsOwnAndOnlyWhenItReallyDiffers) {
  RecordingPresenter presenter;
  TrustedLogicInfoCollector collector(presenter);
  const Geom2d::Quad outer = Geom2d::Quad::Rect(Geom2d::Rect(Geom2d::Vector(0, 0), Geom2d::Vector(4, 4)));
  const Geom2d::Quad inner = Geom2d::Quad::Rect(Geom2d::Rect(Geom2d::Vector(1, 1), Geom2d::Vector(3, 3)));
  const Geom2d::Quad wider = Geom2d::Quad::Rect(Geom2d::Rect(Geom2d::Vector(0, 0), Geom2d::Vector(6, 4)));
  ITrustedHollowRectLogicGeometry* hollow = collector.GetHollowRectGeometry(LogicInfoId::Invalid);
  hollow->Update(outer, inner);
  collector.PushCollectedData();
  // Only the outer quad differs here, 6 wide instead of 4. That alone must set the mark, and the
  // inner quad must come through untouched.
  hollow->Update(wider, inner);
  EXPECT_TRUE(hollow->IsChanged());
  const auto* read = dynamic_cast<const Shared::Battle::IHollowRectLogicGeometry*>(hollow);
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(Geom2d::Quad::Equals(read->OuterQuad(), wider));
  EXPECT_TRUE(Geom2d::Quad::Equals(read->InnerQuad(), inner)) << "the inner quad is kept";

  struct Case {
    const char* name;
    std::function<void(ITrustedTorusSectorLogicGeometry&)> change;
    bool changed;
  };
  // Every case starts from this sector of radius 5 and angle 1 with an inner radius of 2, so a
  // case changes exactly what its name says.
  const Geom2d::CircleSector base(Geom2d::Vector(0, 0), 5.0f, Geom2d::Vector(1, 0), 1.0f);
  // UpdateOrigin takes a centre and a direction. A zero direction counts as no change although the
  // base points along (1, 0), while (-1, 0) does count. The last case passes -0.0f, which compares
  // equal to 0, so a comparison of raw bits would fail it.
  const std::vector<Case> cases = {
      {"same sector and radius", [&](auto& g) { g.Update(base, 2.0f); }, false},
      {"inner radius only", [&](auto& g) { g.Update(base, 2.5f); }, true},
      {"sector angle", [&](auto& g) { g.Update(Geom2d::CircleSector(Geom2d::Vector(0, 0), 5.0f, Geom2d::Vector(1, 0), 1.5f), 2.0f); }, true},
      {"same origin", [&](auto& g) { g.UpdateOrigin(Geom2d::Vector(0, 0), Geom2d::Vector(0, 0)); }, false},
      {"direction only", [&](auto& g) { g.UpdateOrigin(Geom2d::Vector(0, 0), Geom2d::Vector(-1, 0)); }, true},
      {"negative zero centre is no change", [&](auto& g) { g.UpdateOrigin(Geom2d::Vector(-0.0f, 0), Geom2d::Vector(0, 0)); }, false},
  };
  for (const Case& c : cases) {
    ITrustedTorusSectorLogicGeometry* torus = collector.GetTorusSectorGeometry(LogicInfoId::Invalid);
    torus->Update(base, 2.0f);
    // This push clears the mark set by the first Update; without it every case would read as
    // changed.
    collector.PushCollectedData();
    c.change(*torus);
    EXPECT_EQ(torus->IsChanged(), c.changed) << c.name;
    // Each shape is finished and pushed out before the next case, so no record is carried over
    // between cases.
    torus->ReadyToDie();
    collector.PushCollectedData();
  }
}

// The stub's shapes are shared by all callers, so nothing one caller does may be visible to
// another.
TEST(LogicInfoCollector, TheStubHandsEveryCallerTheSameShapeThatIgnoresEverything) {
  LogicInfoCollectorStub& stub = LogicInfoCollectorStub::Instance();
  ITrustedCircleLogicGeometry* first = stub.GetCircleGeometry(LogicInfoId::Invalid);
  EXPECT_EQ(first, stub.GetCircleGeometry(LogicInfoId(5)));
  EXPECT_EQ(stub.GetRectGeometry(LogicInfoId::Invalid), &TrustedRectStub::Instance());
  EXPECT_EQ(stub.GetTorusSectorGeometry(LogicInfoId::Invalid), &TrustedTorusSectorStub::Instance());
  // These three calls would change or finish a real record. The checks below expect the shape to
  // be still alive, unmarked and of radius 0, not 9.
  first->Update(Geom2d::Circle(1, 1, 9));
  first->UpdateOrigin(Geom2d::Vector(3, 3), Geom2d::Vector(1, 0));
  first->ReadyToDie();
  EXPECT_TRUE(first->IsAlive()) << "a shared stub is never finished by one of its takers";
  EXPECT_FALSE(first->IsChanged());
  const auto* read = dynamic_cast<const Shared::Battle::ICircleLogicGeometry*>(first);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Circle().r, 0.0f);
  EXPECT_EQ(read->Id(), LogicInfoId::Invalid) << "a stub takes no id";
  EXPECT_EQ(read->InfoType(), LogicInfoType::CircleGeometry);
  EXPECT_EQ(TrustedCircleStub::Instance().Id(), LogicInfoId::Invalid);
  // There is nothing to collect and no presenter to tell; the push only has to run.
  stub.PushCollectedData();
}

// Covers the three ways to set up a world: with an enabled presenter, with a disabled one and with
// none. Only the first gets a real collector.
TEST(LogicInfoCollector, AWorldPushesItsShapesInTheSendStepOnlyWithAnEnabledPresenter) {
  RecordingPresenter presenter;
  RigOptions options;
  // The world works with a pointer to the presenter, so the presenter is declared before the rig
  // and is destroyed after it.
  options.lipProxy = &presenter;
  TrustedWorldRig rig(options);
  ITrustedCircleLogicGeometry* circle = rig.World->LogicInfoCollector().GetCircleGeometry(LogicInfoId::Invalid);
  EXPECT_NE(circle, LogicInfoCollectorStub::Instance().GetCircleGeometry(LogicInfoId::Invalid));
  rig.Tick();
  // The circle was never updated, so it is announced with radius 0. No push is called here: the
  // tick does it.
  EXPECT_EQ(presenter.Take(), (Lines{"add 1 3 r0"}));
  circle->ReadyToDie();
  rig.Tick();
  EXPECT_EQ(presenter.Take(), (Lines{"remove 1"}));

  RecordingPresenter off(false);
  RigOptions disabled;
  disabled.lipProxy = &off;
  TrustedWorldRig quiet(disabled);
  // Getting the stub's own shape back shows that a disabled presenter costs no records at all,
  // rather than records that are later dropped.
  EXPECT_EQ(quiet.World->LogicInfoCollector().GetCircleGeometry(LogicInfoId::Invalid),
            LogicInfoCollectorStub::Instance().GetCircleGeometry(LogicInfoId::Invalid));
  quiet.Tick();
  EXPECT_TRUE(off.Calls.empty());
  TrustedWorldRig none;
  EXPECT_EQ(&none.World->LogicInfoCollector(), static_cast<ITrustedLogicInfoCollector*>(&LogicInfoCollectorStub::Instance()));
}

// --- the debug view channel ---------------------------------------------------------------------

// The number of debug records of each debug message delivered to `role`.
std::vector<size_t> DebugMessagesOf(const TrustedWorldRig& rig, PlayerRole role) {
  // A size of 0 stands for a debug message whose handler is not the expected type, so such a
  // message still shows up in the count.
  std::vector<size_t> out;
  for (const auto& tick : rig.Pipe.Delivered) {
    for (size_t i = 0; i < tick.Messages.size(); ++i) {
      // Messages and Receivers are parallel lists, so index i gives a message and the role it went
      // to, compared here as text.
      if (tick.Receivers[i] != role.ToString()) continue;
      auto message = Testing::Battle::TryReadModel<LogicMessage>(tick.Messages[i]);
      auto* blueprint = dynamic_cast<DebugUniversalBlueprint*>(message.get());
      // Other traffic to the same role is passed over, which lets a test tick the world without
      // its ordinary messages disturbing the result.
      if (blueprint == nullptr) continue;
      auto* handler = dynamic_cast<GUIDebugDataHandler*>(blueprint->SafeHandler());
      out.push_back(handler != nullptr ? handler->Data().size() : 0);
    }
  }
  return out;
}

// Each role has its own list of waiting messages, and flushing one list must leave the others as
// they are.
TEST(DebugChannel, AFlushSendsTheRolesMessagesAsOneDebugMessageToThatRoleOnly) {
  const PlayerRole a(2, 0);
  const PlayerRole b(3, 0);
  TrustedWorldRig rig;
  rig.Pipe.Connect(a);
  rig.Pipe.Connect(b);
  rig.Tick();
  // Drops whatever the connecting and the first tick delivered, so only debug messages sent from
  // here on are counted.
  rig.Pipe.Delivered.clear();
  Shared::Battle::Common::Sender& debug = rig.World->XDebug();
  // Two texts for the same label are not merged: with the DestroyInstance they make three records
  // in a single message.
  debug.SetText(a, "panel", "label", "one");
  debug.SetText(a, "panel", "label", "two");
  debug.DestroyInstance(a, "panel");
  debug.RemoveAllEntitiesProperty(b, "hp");
  debug.Flush(a);
  debug.Flush(PlayerRole(1, 0));  // no messages: nothing sent
  rig.Tick();
  EXPECT_EQ(DebugMessagesOf(rig, a), (std::vector<size_t>{3}));
  EXPECT_TRUE(DebugMessagesOf(rig, b).empty()) << "b's list waits for its own flush";
  rig.Pipe.Delivered.clear();
  // Role a's list was emptied by its own flush, so only b's single record goes out now.
  debug.FlushAll();
  rig.Tick();
  EXPECT_TRUE(DebugMessagesOf(rig, a).empty());
  EXPECT_EQ(DebugMessagesOf(rig, b), (std::vector<size_t>{1}));
}

// --- statuses of other peers --------------------------------------------------------------------

TEST(StatusInfo, StacksRiseToTheMaximumAndFallByClampedCounts) {
  struct Case {
    const char* name;
    uint8_t max, cur;
    bool increased;
    uint8_t afterIncrease;
  };
  // The result is true only when a stack is added on top of an existing one. Going from 0 to 1
  // raises the count but returns false, so the returned value cannot be used to tell whether the
  // count moved.
  const std::vector<Case> increases = {
      {"does not stack", 0, 0, false, 0},
      {"first stack", 3, 0, false, 1},
      {"a real extra stack", 3, 1, true, 2},
      {"full", 3, 3, false, 3},
  };
  for (const Case& c : increases) {
    StatusStackableState* state = StatusStackableState::Construct(c.max, c.cur, false, false, false, false);
    EXPECT_EQ(state->TryIncreaseStack(), c.increased) << c.name;
    EXPECT_EQ(state->CurStackCount(), c.afterIncrease) << c.name;
    state->Release();
  }
  // `left` is the returned value and `decreased` the out parameter. They differ when the last
  // stack goes: taking 3 from 3 did decrease, but nothing is left.
  struct Down {
    int32_t count;
    uint8_t cur;
    bool left, decreased;
    uint8_t after;
  };
  // A negative count takes nothing and returns false even though 3 stacks remain. Taking 1000 from
  // 200 stops at 0 instead of wrapping in the byte.
  const std::vector<Down> decreases = {
      {1, 3, true, true, 2}, {3, 3, false, true, 0}, {-4, 3, false, false, 3},
      {1000, 200, false, true, 0}, {1, 0, false, false, 0},
  };
  for (const Down& d : decreases) {
    StatusStackableState* state = StatusStackableState::Construct(255, d.cur, false, false, false, false);
    // Starts as the opposite of the expected value, so the check fails if the method does not
    // write it.
    bool decreased = !d.decreased;
    EXPECT_EQ(state->TryDecreaseStack(d.count, decreased), d.left) << d.count;
    EXPECT_EQ(decreased, d.decreased) << d.count;
    EXPECT_EQ(state->CurStackCount(), d.after) << d.count;
    state->Release();
  }
}

// Compares the exact bytes first and then reads the same bytes into a fresh object, so the written
// layout and the reading are both pinned.
TEST(StatusInfo, CrossesAsItsFieldsThenTheStackingStateBehindAPresenceByte) {
  StatusStackableState* state = StatusStackableState::Construct(4, 2, true, false, true, false);
  StatusInfo* info = StatusInfo::Construct(Shared::ID<Algorithm>(9), Shared::Battle::Common::AlgorithmID(141, 3), -1,
                                           Shared::DeltaTime(1500), 0x0102, (1u << 10) | (1u << 16), state);
  // The description holds its own reference to the state, so the test can give its reference up
  // before the state is written.
  state->Release();
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  info->Serialize(writer);
  // Numbers are written low byte first: 1500 is 0x05DC and gives DC 05, and bits 10 and 16 make
  // 0x00010400, which gives 00 04 01 00.
  const std::vector<uint8_t> expected = {
      9,    0, 0,    0,    // status id
      141,  0, 0,    0,    3, 0, 0, 0,  // algorithm id: type, record
      0xFF, 0xFF, 0xFF, 0xFF,  // shared status id -1
      0xDC, 5, 0,    0,    // lifetime 1500 ms
      0x02, 0x01,          // name id
      0x00, 0x04, 0x01, 0x00,  // flags: AlwaysAlive and Stack_RefreshLifeTime
      1,                   // the stacking state is there
      4,    2, 1,    0,    1, 0,  // maximum, current, the four rules
  };
  EXPECT_EQ(writer.ToArray(), expected);

  Serializer::DataReader reader(Serializer::TrivialFactory::Instance(), nullptr);
  reader.Reader.Reset(expected, 0, int32_t(expected.size()));
  // An empty object from the pool is filled by the same Serialize method that wrote the bytes; the
  // direction depends on whether it is given a writer or a reader.
  StatusInfo* read = Shared::ObjectPool<StatusInfo>::Allocate();
  EXPECT_TRUE(read->Serialize(reader));
  EXPECT_EQ(read->StatusId(), Shared::ID<Algorithm>(9));
  EXPECT_EQ(read->AlgorithmId(), Shared::Battle::Common::AlgorithmID(141, 3));
  EXPECT_EQ(read->LifeTime(), Shared::DeltaTime(1500));
  EXPECT_TRUE(read->HasTag(StatusFlags::AlwaysAlive));
  EXPECT_FALSE(read->HasTag(StatusFlags::Undispellable));
  // Bit 11 is not set and bit 16 is, so one matching bit is enough for HasTags.
  EXPECT_TRUE(read->HasTags((1u << 11) | (1u << 16)));
  ASSERT_NE(read->StackableState(), nullptr);
  EXPECT_EQ(read->StackableState()->MaxStackCount(), 4);
  EXPECT_TRUE(read->StackableState()->IsStackUniqueStatus());
  read->Release();
  info->Release();
}

// Checks the answers, the stack changes and the reference count of the description, both when
// Destroy is called and when only the destructor runs.
TEST(StatusDecoy, AnswersFromTheDescriptionAndChangesOnlyItsStacks) {
  StatusStackableState* state = StatusStackableState::Construct(3, 1, false, false, false, false);
  StatusInfo* info = StatusInfo::Construct(Shared::ID<Algorithm>(12), Shared::Battle::Common::AlgorithmID(141, 8), 4,
                                           Shared::DeltaTime(3000), 77, (1u << 11) | (1u << 5), state);
  // `state` stays usable further down because `info` keeps it alive until its own last release.
  state->Release();
  {
    StatusDecoy decoy(Shared::Battle::Common::EntityId(6), PlayerRole(3, 0), info);
    EXPECT_EQ(info->RefCount(), 2) << "the decoy holds a reference of its own";
    EXPECT_EQ(decoy.Info(), info);
    EXPECT_EQ(decoy.AffectorId(), Shared::Battle::Common::EntityId(6));
    EXPECT_EQ(decoy.AffectorRole(), PlayerRole(3, 0));
    EXPECT_EQ(decoy.NameId(), 77);
    EXPECT_EQ(decoy.AlgorithmId(), Shared::Battle::Common::AlgorithmID(141, 8));
    EXPECT_EQ(decoy.SharedStatusId(), 4);
    EXPECT_EQ(decoy.GetStatusId(), StatusId(12));
    EXPECT_TRUE(decoy.IsUndispellable());
    EXPECT_FALSE(decoy.IsAlwaysAlive());
    EXPECT_TRUE(decoy.HasTags(1u << 5));
    EXPECT_FALSE(decoy.HasTags(1u << 6));
    EXPECT_TRUE(decoy.IsStackable());
    // The decoy knows no variables, whatever the name. It also overwrites the caller's value, 5
    // becoming 0, so a caller cannot go on with an old number after a false.
    for (const char* name : {"@hits", "", "anything"}) {
      float value = 5.0f;
      EXPECT_FALSE(decoy.GetVariable(name, value));
      EXPECT_EQ(value, 0.0f);
    }
    EXPECT_FALSE(decoy.IsLifeComplete());
    // Prolongate adds a stack, from 1 to 2 of at most 3, and the decrease below takes it back to
    // 1.
    decoy.Prolongate();
    EXPECT_EQ(decoy.CurStackCount(), 2);
    decoy.DecreaseStackCount(1);
    EXPECT_EQ(decoy.CurStackCount(), 1);
    // Nothing is expected of these three calls except that they can be made on a decoy; the count
    // of 1 checked later shows that they leave the stacks alone.
    decoy.Cancel();
    decoy.RestartStatusEffects();
    decoy.TryInvokeCustomSlot("Done");
    // Destroy gives back the decoy's reference and forgets the description, so later calls have
    // nothing to change and the destructor has nothing left to release.
    decoy.Destroy();
    EXPECT_EQ(info->RefCount(), 1);
    decoy.Prolongate();
    decoy.DecreaseStackCount(1);
    EXPECT_EQ(state->CurStackCount(), 1) << "after Destroy the stacks stay as they were";
    EXPECT_EQ(decoy.Info(), nullptr);
  }
  EXPECT_EQ(info->RefCount(), 1) << "a destroyed decoy releases nothing again";
  {
    // This decoy is never destroyed by hand, so the drop back to 1 after the block comes from the
    // destructor alone.
    StatusDecoy second(Shared::Battle::Common::EntityId(6), PlayerRole(3, 0), info);
    EXPECT_EQ(info->RefCount(), 2);
  }
  EXPECT_EQ(info->RefCount(), 1) << "the destructor gives the reference back";
  // A decoy without a description is allowed: it answers that it does not stack, and its
  // destructor must cope with the null.
  StatusDecoy empty(Shared::Battle::Common::EntityId(6), PlayerRole(3, 0), nullptr);
  EXPECT_FALSE(empty.IsStackable());
  info->Release();
}

}  // namespace
