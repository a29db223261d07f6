// The slot signal graph: depth-first firing over a copy of the outgoing
// connections, one-time signals, destruction and clean-up, and the bound on
// the firing depth that stops a cycle.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "battle/common/slots/SlotSignals.h"
#include "core/pools/ObjectPool.h"
#include "testing/LogCapture.h"

namespace {

using namespace Shared::Battle::Common;

// Public default construction leaves the signal blank; its unit, name, action and flags arrive
// later through InitConstruct.
class TestSignal final : public SlotSignalData {
 public:
  TestSignal() = default;
};

// Records which receiver fired, and may run something while firing.
class Recorder final : public ISlotSignalAction {
 public:
  void Invoke(int32_t actionId, Slot* receiver, Signal* sender) override {
    // An entry reads receiver<sender. A signal fired directly is recorded as its own sender, so
    // a->Invoke() gives "A<A".
    Fired.push_back(receiver->Name() + "<" + (sender != nullptr ? sender->Name() : std::string("-")));
    if (OnFire) OnFire(actionId);
  }
  std::vector<std::string> Fired;
  std::function<void(int32_t)> OnFire;
};

class Owner final : public ISSUnitOwner {
 public:
  std::string Name() const override { return "owner"; }
};

// The destructor body runs before any member is destroyed, so the signals are torn down while the
// unit and the recorder they point to still exist.
struct Graph {
  Owner owner;
  SlotSignalUnit unit{&owner};
  Recorder recorder;
  // A test may already have destroyed a signal that is still listed. Destroy then just returns
  // false, and the Release is still made.
  ~Graph() {
    for (SlotSignalData* signal : unit.Signals()) {
      signal->Destroy();
      signal->Release();
    }
  }
  // The order of Add calls sets the ids: the second signal added has id 1. The actionId comes back
  // in Recorder::OnFire, which lets a test react to one chosen signal.
  TestSignal* Add(const std::string& name, bool oneTime = false, bool isDefault = false, int32_t actionId = 0) {
    TestSignal* signal = Shared::ObjectPool<TestSignal>::Allocate();
    signal->InitConstruct(&unit, name, SlotAction(&recorder, actionId), oneTime, isDefault);
    return signal;
  }
};

TEST(SlotSignals, FiringIsDepthFirstInConnectionOrder) {
  Graph g;
  TestSignal* a = g.Add("A");
  TestSignal* b = g.Add("B");
  TestSignal* c = g.Add("C");
  TestSignal* d = g.Add("D");
  // The receiver is the object and the sender the argument: B now fires after A.
  EXPECT_TRUE(b->Connect(a));
  EXPECT_TRUE(c->Connect(a));
  EXPECT_TRUE(d->Connect(b));
  a->Invoke();
  EXPECT_EQ(g.recorder.Fired, (std::vector<std::string>{"A<A", "B<A", "D<B", "C<A"}));
  EXPECT_TRUE(a->HasOutgoingConnections());
  EXPECT_TRUE(d->HasIncomingConnections());
  EXPECT_FALSE(a->HasIncomingConnections());
}

TEST(SlotSignals, ConnectionsChangedWhileFiringDoNotChangeThatFiring) {
  Graph g;
  TestSignal* a = g.Add("A");
  // Action id 1 marks B, so the callback edits A's connections while A's loop is still running: C
  // has yet to fire and Late is new.
  TestSignal* b = g.Add("B", false, false, 1);
  TestSignal* c = g.Add("C");
  TestSignal* late = g.Add("Late");
  b->Connect(a);
  c->Connect(a);
  g.recorder.OnFire = [&](int32_t actionId) {
    if (actionId != 1) return;
    c->Disconnect(a);
    late->Connect(a);
  };
  a->Invoke();
  EXPECT_EQ(g.recorder.Fired, (std::vector<std::string>{"A<A", "B<A", "C<A"}));
  g.recorder.Fired.clear();
  // Without this reset B would edit the connections again during the second firing.
  g.recorder.OnFire = nullptr;
  a->Invoke();
  EXPECT_EQ(g.recorder.Fired, (std::vector<std::string>{"A<A", "B<A", "Late<A"}));
}

TEST(SlotSignals, OneTimeSlotRunsOnceThenIsGone) {
  Graph g;
  TestSignal* a = g.Add("A");
  TestSignal* once = g.Add("Once", true);
  once->Connect(a);
  a->Invoke();
  a->Invoke();
  EXPECT_EQ(g.recorder.Fired, (std::vector<std::string>{"A<A", "Once<A", "A<A"}));
  EXPECT_FALSE(once->IsValid());
  EXPECT_FALSE(a->HasOutgoingConnections());
  // A alone is left; the one-time signal was counted out when it destroyed itself.
  EXPECT_EQ(g.unit.AliveCount(), 1);
  EXPECT_FALSE(once->Connect(a)) << "a destroyed slot refuses connections";
  EXPECT_FALSE(a->Connect(once)) << "so does a destroyed signal";
}

TEST(SlotSignals, CleanupKeepsOnlyDefaultSignalsUntilActivated) {
  Graph g;
  TestSignal* keep = g.Add(SlotSignalName::Start, false, true);
  TestSignal* other = g.Add(SlotSignalName::Done);
  g.Add(SlotSignalName::Fail)->Connect(other);
  g.unit.Cleanup();
  ASSERT_EQ(g.unit.Signals().size(), 1u);
  EXPECT_EQ(g.unit.Signals()[0], keep);
  // The default signal stays listed but is invalid, so lookups miss it until Activate.
  EXPECT_FALSE(keep->IsValid());
  EXPECT_EQ(g.unit.AliveCount(), 0);
  // Starting from 5 shows that a failed lookup writes -1 and does not leave the id alone.
  int32_t id = 5;
  EXPECT_EQ(g.unit.FindSlotSignal(SlotSignalName::Start, id), nullptr);
  EXPECT_EQ(id, -1);
  g.unit.Activate();
  EXPECT_EQ(g.unit.FindSlotSignal(SlotSignalName::Start, id), keep);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(g.unit.AliveCount(), 1);
}

TEST(SlotSignals, CustomSlotsFireByName) {
  Graph g;
  g.Add("X");
  g.Add("Y");
  g.Add("X");
  // The name is shared by ids 0 and 2, and both fire, each as its own sender.
  g.unit.TryInvokeCustomSlot("X");
  EXPECT_EQ(g.recorder.Fired, (std::vector<std::string>{"X<X", "X<X"}));
  EXPECT_EQ(g.unit.FindSlotSignalID("Y"), 1);
}

TEST(SlotSignals, TooManyDestroysAssert) {
  Graph g;
  TestSignal* a = g.Add("A");
  Testing::LogCapture log;
  EXPECT_TRUE(a->Destroy());
  EXPECT_FALSE(a->Destroy()) << "already invalid";
  // One signal was added and its destroy is already counted, so this call reports one too many.
  g.unit.SlotSignalDestroyed();
  bool asserted = false;
  for (const auto& line : log.Lines()) asserted |= line.Text.find("Too many destroy calls") != std::string::npos;
  EXPECT_TRUE(asserted);
}

TEST(SlotSignals, ACycleStopsAtTheDepthBoundWithAnError) {
  Graph g;
  TestSignal* a = g.Add("A");
  TestSignal* b = g.Add("B");
  b->Connect(a);
  a->Connect(b);
  Testing::LogCapture log;
  a->Invoke();
  // Each signal has one outgoing connection, so each level of depth adds exactly one entry.
  EXPECT_EQ(int32_t(g.recorder.Fired.size()), SlotSignalData::MAX_FIRING_DEPTH);
  int32_t errors = 0;
  for (const auto& line : log.Lines()) errors += line.Text.find("has a cycle") != std::string::npos;
  EXPECT_EQ(errors, 1);
  g.recorder.Fired.clear();
  // A count left at its bound by the first run would cut this one short.
  b->Invoke();
  EXPECT_EQ(int32_t(g.recorder.Fired.size()), SlotSignalData::MAX_FIRING_DEPTH) << "the depth count was restored";
}

}  // namespace
