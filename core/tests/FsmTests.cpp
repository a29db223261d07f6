/*
 * Tests three state machines behind one interface: a graph of declared transitions, a ratchet that
 * moves only forward in a given order, and a wrapper that serialises requests from several
 * threads. A request carries an optional reaction that may refuse the move. In the wrapper one
 * thread drains the queue while others just add to it, so a recording core is used to check order,
 * overlap and what Release drops.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/fsm/ConcurrentFSM.h"
#include "core/fsm/FSM.h"
#include "testing/WtfCounter.h"

using namespace Shared::FSM;

namespace {

// The declaration order matters: the ratchet test compares these values by it, and MakeLink turns
// them into integer keys.
enum class Link : int32_t { Constructed, WaitingForAck, Connected, Stopped };

std::string_view ToString(Link s) {
  switch (s) {
    case Link::Constructed:
      return "Constructed";
    case Link::WaitingForAck:
      return "WaitingForAck";
    case Link::Connected:
      return "Connected";
    default:
      return "Stopped";
  }
}

using LinkFsm = FSM<Link, int32_t>;

// The reliable protocols' machine.
std::unique_ptr<LinkFsm> MakeLink() {
  auto fsm = std::make_unique<LinkFsm>(Link::Constructed, [](Link s) { return int32_t(s); });
  EXPECT_TRUE(fsm->AddTransition(Link::Constructed, Link::WaitingForAck));
  EXPECT_TRUE(fsm->AddTransition(Link::WaitingForAck, Link::Connected));
  // Constructed is not among the sources, so a link has to reach WaitingForAck before it can be
  // stopped.
  EXPECT_TRUE(fsm->AddTransitions({Link::WaitingForAck, Link::Connected}, Link::Stopped));
  return fsm;
}

TEST(FsmTest, OnlyDeclaredTransitionsAcceptedByTheReactionMove) {
  const StateChangeReaction<Link> refuse = [](Link, Link) { return false; };
  struct Step {
    Link request;
    bool refused;
    Link expected;
  };
  // The steps build on one another: the same machine runs through them, and a rejected request
  // leaves the state for the next row.
  const Step steps[] = {
      {Link::Connected, false, Link::Constructed},     // not declared from Constructed
      {Link::Stopped, false, Link::Constructed},       // nor this
      {Link::WaitingForAck, true, Link::Constructed},  // declared, refused
      {Link::WaitingForAck, false, Link::WaitingForAck},
      {Link::WaitingForAck, false, Link::WaitingForAck},  // no self transition
      {Link::Connected, false, Link::Connected},
      {Link::Constructed, false, Link::Connected},  // no way back
      {Link::Stopped, false, Link::Stopped},
  };
  auto fsm = MakeLink();
  for (const Step& s : steps) {
    // Stays empty if the machine turns a request down without asking, so the target is checked
    // only when the reaction ran.
    std::vector<std::pair<Link, Link>> asked;
    fsm->SetState(s.request, [&](Link from, Link to) {
      asked.emplace_back(from, to);
      return !s.refused;
    });
    EXPECT_EQ(fsm->State(), s.expected) << ToString(s.request);
    if (!asked.empty()) {
      EXPECT_EQ(asked.back().second, s.request);
    }
  }
  // Stopped has no outgoing transition, so Reset is the way back to the initial state.
  fsm->Reset();
  EXPECT_EQ(fsm->State(), Link::Constructed);
  EXPECT_EQ(fsm->InitState(), Link::Constructed);
  // A null reaction means consent; the transition itself must still be declared.
  fsm->SetState(Link::WaitingForAck, nullptr);
  EXPECT_EQ(fsm->State(), Link::WaitingForAck);
  fsm->SetState(Link::Stopped, refuse);
  EXPECT_EQ(fsm->State(), Link::WaitingForAck);
}

TEST(FsmTest, TransitionsAreDeclaredOutwardOnce) {
  LinkFsm fsm(Link::Constructed, [](Link s) { return int32_t(s); });
  // A source must already be known, either as the initial state or as the target of an earlier
  // transition. The next line makes WaitingForAck known by naming it as a target.
  EXPECT_FALSE(fsm.AddTransition(Link::WaitingForAck, Link::Connected));  // no node yet
  EXPECT_TRUE(fsm.AddTransition(Link::Constructed, Link::WaitingForAck));
  try {
    fsm.AddTransition(Link::Constructed, Link::WaitingForAck);
    FAIL() << "no error";
  } catch (const Shared::InvalidOperationException& e) {
    EXPECT_STREQ(e.what(), "Transition redefinition (Constructed -> WaitingForAck)");
  }
  // One source without a node: the others are still added.
  EXPECT_FALSE(fsm.AddTransitions({Link::Connected, Link::WaitingForAck}, Link::Stopped));
  // Walks the transition that was added although the call returned false for Connected, which came
  // first in the list.
  fsm.SetState(Link::WaitingForAck, nullptr);
  fsm.SetState(Link::Stopped, nullptr);
  EXPECT_EQ(fsm.State(), Link::Stopped);
}

TEST(FsmTest, AReactionThatRaisesIsReportedAndChangesNothing) {
  WtfCounter wtf;
  auto fsm = MakeLink();
  // The exception does not leave SetState: it is reported with its text and counts as a refusal.
  fsm->SetState(Link::WaitingForAck, [](Link, Link) -> bool { throw std::runtime_error("reaction failed"); });
  EXPECT_EQ(fsm->State(), Link::Constructed);
  EXPECT_EQ(wtf.What(), (std::vector<std::string>{"reaction failed"}));
}

TEST(RatchetFsmTest, MovesOnlyForward) {
  RatchetFSM<int32_t> fsm(&NaturalOrder<int32_t>, 1);
  const int32_t requests[] = {0, 1, 2, 1, 5, 3};
  // From 1, the requests 0 and 1 are not ahead and are ignored, 2 is taken, 1 is ignored, 5 is
  // taken although it skips values, and 3 is ignored.
  const int32_t expected[] = {1, 1, 2, 2, 5, 5};
  for (size_t i = 0; i < std::size(requests); ++i) {
    fsm.SetState(requests[i], nullptr);
    EXPECT_EQ(fsm.State(), expected[i]) << i;
  }
  // 7 would be a forward move, so it is the reaction alone that keeps the state at 5.
  fsm.SetState(7, [](int32_t, int32_t) { return false; });
  EXPECT_EQ(fsm.State(), 5);
  fsm.Reset();
  EXPECT_EQ(fsm.State(), 1);
  EXPECT_EQ(fsm.InitState(), 1);

  // Starting at the second value, Constructed lies behind and is ignored, while Stopped may be
  // reached directly, without passing Connected.
  RatchetFSM<Link> link(&NaturalOrder<Link>, Link::WaitingForAck);
  link.SetState(Link::Constructed, nullptr);
  EXPECT_EQ(link.State(), Link::WaitingForAck);
  link.SetState(Link::Stopped, nullptr);
  EXPECT_EQ(link.State(), Link::Stopped);
}

// A core that records the requests it is given and notices overlapping ones.
class RecordingCore final : public IFSM<int32_t> {
 public:
  std::vector<int32_t> applied;  // -1 for a reset
  std::atomic<int32_t> inside{0};
  std::atomic<int32_t> overlaps{0};
  std::atomic<std::thread::id> lastThread{};
  // Called in the middle of SetState, which lets a test block there and keep the core busy while
  // it queues more requests.
  std::function<void(int32_t)> during;

  int32_t InitState() const override { return 0; }
  int32_t State() const override { return mState; }
  void Reset() override {
    Enter();
    applied.push_back(-1);
    mState = 0;
    Leave();
  }
  void SetState(int32_t next, StateChangeReaction<int32_t> reaction) override {
    Enter();
    applied.push_back(next);
    // Runs after the request is recorded but before the state changes, so State still shows the
    // old value while a test holds the core here.
    if (during) during(next);
    if (!reaction || reaction(mState, next)) mState = next;
    Leave();
  }

 private:
  void Enter() {
    // fetch_add returns the count before the increment, so anything but 0 means that another call
    // has not left yet.
    if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
    lastThread.store(std::this_thread::get_id());
  }
  void Leave() { inside.fetch_sub(1); }
  int32_t mState = 0;
};

// Spins until `done` holds, for at most ten seconds.
template <class F>
bool WaitFor(F&& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    // Giving up with false turns a request that never arrives into a failed assertion instead of a
    // hang.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(ConcurrentFsmTest, RequestsWhileAnotherThreadDrainsAreAppliedInQueueOrder) {
  auto core = std::make_unique<RecordingCore>();
  // Stays valid after the move, because moving a unique_ptr does not relocate its object. The core
  // now belongs to fsm, so rec may be used only while fsm holds it.
  RecordingCore* rec = core.get();
  ConcurrentFSM<int32_t> fsm(std::move(core));
  std::atomic<bool> holding{false};
  std::atomic<bool> release{false};
  // Parks request 1 inside the core: holding tells the test that it got there, release lets it
  // continue.
  rec->during = [&](int32_t next) {
    if (next != 1) return;
    holding.store(true);
    WaitFor([&] { return release.load(); });
  };
  std::thread drainer([&] { fsm.SetState(1, nullptr); });
  ASSERT_TRUE(WaitFor([&] { return holding.load(); }));
  // The drainer is inside request 1: these are queued, and this thread
  // returns at once without applying them.
  fsm.SetState(2, nullptr);
  fsm.Reset();
  // Accepts only a move from 0 to 3, so it succeeds only if the queued Reset was applied after
  // request 2.
  fsm.SetState(3, [](int32_t from, int32_t to) { return from == 0 && to == 3; });
  fsm.SetState(4, [](int32_t, int32_t) { return false; });
  // Request 1 is still parked before its state change, and the queued ones have not started.
  EXPECT_EQ(fsm.State(), 0);
  release.store(true);
  drainer.join();
  // Request 4 was refused by its reaction but still reached the core, so it is listed while the
  // state stays 3. The -1 is the Reset.
  EXPECT_EQ(rec->applied, (std::vector<int32_t>{1, 2, -1, 3, 4}));
  EXPECT_EQ(fsm.State(), 3);
  EXPECT_EQ(rec->overlaps.load(), 0);
}

TEST(ConcurrentFsmTest, ManyThreadsSeeEveryRequestAppliedOnceAndAlone) {
  constexpr int32_t Threads = 4;
  constexpr int32_t PerThread = 500;
  auto core = std::make_unique<RecordingCore>();
  RecordingCore* rec = core.get();
  ConcurrentFSM<int32_t> fsm(std::move(core));
  std::atomic<int32_t> reactions{0};
  std::vector<std::thread> threads;
  for (int32_t t = 0; t < Threads; ++t) {
    threads.emplace_back([&, t] {
      for (int32_t i = 0; i < PerThread; ++i) {
        // The value encodes its thread: thread 2 with i = 7 sends 1007, and 1007 / 500 gives 2
        // again in the order check below.
        fsm.SetState(t * PerThread + i, [&](int32_t, int32_t) {
          reactions.fetch_add(1);
          return true;
        });
        // Reads while other threads write. The value depends on timing, so nothing is asserted
        // about it.
        const int32_t seen = fsm.State();
        (void)seen;
      }
    });
  }
  for (std::thread& th : threads) th.join();
  // Joining is enough to wait for: a request queued behind another thread is applied by that
  // thread before its own SetState returns.
  ASSERT_EQ(rec->applied.size(), size_t(Threads * PerThread));
  EXPECT_EQ(reactions.load(), Threads * PerThread);
  EXPECT_EQ(rec->overlaps.load(), 0);
  // Each thread's requests keep their order.
  std::vector<int32_t> last(Threads, -1);
  for (const int32_t v : rec->applied) {
    const int32_t t = v / PerThread;
    // Strictly increasing per thread, which also rules out a request applied twice.
    EXPECT_GT(v, last[size_t(t)]);
    last[size_t(t)] = v;
  }
  // All reactions agree, so the last request applied must be the final state.
  EXPECT_EQ(fsm.State(), rec->applied.back());
}

TEST(ConcurrentFsmTest, NothingIsAppliedAfterRelease) {
  auto core = std::make_unique<RecordingCore>();
  RecordingCore* rec = core.get();
  ConcurrentFSM<int32_t> fsm(std::move(core));
  fsm.SetState(5, nullptr);
  EXPECT_EQ(fsm.State(), 5);

  // A request still queued behind a running one is dropped by Release.
  std::atomic<bool> holding{false};
  std::atomic<bool> release{false};
  rec->during = [&](int32_t next) {
    if (next != 6) return;
    holding.store(true);
    WaitFor([&] { return release.load(); });
  };
  std::thread drainer([&] { fsm.SetState(6, nullptr); });
  ASSERT_TRUE(WaitFor([&] { return holding.load(); }));
  fsm.SetState(7, nullptr);
  // Called while request 6 is still running: 6 completes and sets the state, but 7, waiting behind
  // it, is never applied.
  fsm.Release();
  release.store(true);
  drainer.join();
  // Requests made after Release are ignored too, Reset included, while both states can still be
  // read.
  fsm.SetState(8, nullptr);
  fsm.Reset();
  EXPECT_EQ(rec->applied, (std::vector<int32_t>{5, 6}));
  EXPECT_EQ(fsm.State(), 6);
  EXPECT_EQ(fsm.InitState(), 0);
}

TEST(ConcurrentFsmTest, WrapsTheProtocolMachinesAndSurvivesFailingRequests) {
  WtfCounter wtf;
  ConcurrentFSM<Link> link(MakeLink());
  EXPECT_EQ(link.InitState(), Link::Constructed);
  // The wrapped machine's rules still hold: Connected is not declared from Constructed, so nothing
  // moves.
  link.SetState(Link::Connected, nullptr);
  EXPECT_EQ(link.State(), Link::Constructed);
  link.SetState(Link::WaitingForAck, nullptr);
  link.SetState(Link::Connected, nullptr);
  EXPECT_EQ(link.State(), Link::Connected);
  link.Reset();
  EXPECT_EQ(link.State(), Link::Constructed);

  // A ratchet's reaction is not guarded by its core: the queue reports it
  // and goes on with the next request.
  ConcurrentFSM<int32_t> ratchet(std::make_unique<RatchetFSM<int32_t>>(&NaturalOrder<int32_t>, 0));
  ratchet.SetState(1, [](int32_t, int32_t) -> bool { throw std::runtime_error("refused loudly"); });
  ratchet.SetState(2, nullptr);
  // The failed request left the ratchet at 0 and did not stop the queue, so the request for 2 is
  // applied as usual.
  EXPECT_EQ(ratchet.State(), 2);
  EXPECT_EQ(wtf.What(), (std::vector<std::string>{"refused loudly"}));
}

}  // namespace
