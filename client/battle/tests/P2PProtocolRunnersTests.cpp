// The pieces that run a relay battle's protocol and its transports from one
// tick: the hand-over queue, the manual multi-logic driver, the pair of the
// protocol and its transport runner, and the transport chain of an address.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "client/battle/peer/P2PProtocolRunners.h"
#include "core/logic/PeriodicLogicManualDriver.h"
#include "core/time/DateTimeProviders.h"
#include "testing/net/protocol/ProtocolTestServer.h"

namespace {

using Shared::DateTime;
using Shared::DeltaTime;
using Shared::ILogicDriverCtl;
using Shared::IPeriodicLogic;
using Shared::ThreadSafeDateTime;
using Shared::Battle::Peer::BlockingGroupQueue;
using Shared::Battle::Peer::NestRunLogic;
using Shared::Battle::Peer::PeriodicMultiLogicManualDriver;
using Shared::Battle::Peer::TransportLogic;

// A logic that writes what happens to it into a shared journal.
class JournalLogic final : public IPeriodicLogic {
 public:
  JournalLogic(std::string name, std::vector<std::string>& journal) : mName(std::move(name)), mJournal(&journal) {}

  bool LogicStarted(ILogicDriverCtl* driver) override {
    Driver = driver;
    mJournal->push_back(mName + ".start");
    return AcceptStart;
  }
  void LogicTick() override {
    mJournal->push_back(mName + ".tick");
    ++Ticks;
    if (ThrowOnTick) throw std::runtime_error("tick failed");
    if (StopAfterTicks > 0 && Ticks >= StopAfterTicks) Driver->Stop();
  }
  void LogicStopped() override {
    mJournal->push_back(mName + ".stop");
    ++Stops;
  }

  bool AcceptStart = true;
  bool ThrowOnTick = false;
  int32_t StopAfterTicks = 0;
  int32_t Ticks = 0;
  int32_t Stops = 0;
  ILogicDriverCtl* Driver = nullptr;

 private:
  std::string mName;
  std::vector<std::string>* mJournal;
};

using Journal = std::vector<std::string>;

DateTime At(int64_t ms) { return DateTime(2026, 1, 1).AddTicks(ms * Shared::SystemTimeSpan::TicksPerMillisecond); }

TEST(BlockingGroupQueue, ExtractsInOrderAndRefusesOnceStopped) {
  BlockingGroupQueue<int> queue;
  EXPECT_TRUE(queue.TryAdd(1));
  EXPECT_TRUE(queue.TryAdd(2));
  std::vector<int> out{0};
  queue.Extract(out);
  EXPECT_EQ(out, (std::vector<int>{0, 1, 2}));
  queue.Extract(out);
  EXPECT_EQ(out.size(), 3u);  // nothing new

  EXPECT_TRUE(queue.TryAdd(3));
  queue.Stop();
  EXPECT_TRUE(queue.IsStopped());
  EXPECT_FALSE(queue.TryAdd(4));
  // What came before the stop is still handed over.
  queue.Extract(out);
  EXPECT_EQ(out, (std::vector<int>{0, 1, 2, 3}));
}

TEST(BlockingGroupQueue, EveryValueAddedFromManyThreadsIsExtractedOnce) {
  BlockingGroupQueue<int> queue;
  constexpr int THREADS = 4, EACH = 2000;
  std::vector<int> out;
  {
    std::vector<std::thread> writers;
    for (int t = 0; t < THREADS; ++t) {
      writers.emplace_back([&queue, t] {
        for (int i = 0; i < EACH; ++i) EXPECT_TRUE(queue.TryAdd(t * EACH + i));
      });
    }
    // The reader extracts while the writers add.
    for (int i = 0; i < 200; ++i) queue.Extract(out);
    for (std::thread& w : writers) w.join();
  }
  queue.Extract(out);
  ASSERT_EQ(out.size(), size_t(THREADS * EACH));
  std::vector<int> seen(out.size(), 0);
  for (int v : out) ++seen[size_t(v)];
  for (int count : seen) EXPECT_EQ(count, 1);
  // Each writer's values keep their order.
  std::vector<int> last(THREADS, -1);
  for (int v : out) {
    EXPECT_GT(v, last[size_t(v / EACH)]);
    last[size_t(v / EACH)] = v;
  }
}

TEST(PeriodicMultiLogicManualDriver, TicksFromTheLastAndMovesTheLastLiveDriverIntoAnEndedOnesPlace) {
  Journal journal;
  JournalLogic a("A", journal), b("B", journal), c("C", journal), d("D", journal);
  b.StopAfterTicks = 1;
  ThreadSafeDateTime clock(At(0));
  PeriodicMultiLogicManualDriver multi(nullptr, clock);
  ASSERT_TRUE(multi.LogicStarted(nullptr));
  for (JournalLogic* logic : {&a, &b, &c, &d}) ASSERT_NE(multi.Run(logic, DeltaTime::Zero()), nullptr);
  // Each logic started on the calling thread, at once.
  EXPECT_EQ(journal, (Journal{"A.start", "B.start", "C.start", "D.start"}));
  journal.clear();

  multi.LogicTick();  // B asks to stop during this tick
  multi.LogicTick();  // B stops: D takes its place
  multi.LogicTick();
  EXPECT_EQ(journal, (Journal{"D.tick", "C.tick", "B.tick", "A.tick",  //
                              "D.tick", "C.tick", "B.stop", "A.tick",  // D, moved, not again
                              "C.tick", "D.tick", "A.tick"}));
  EXPECT_EQ(multi.Count(), 3);
  journal.clear();

  multi.LogicStopped();
  EXPECT_EQ(journal, (Journal{"C.stop", "D.stop", "A.stop"}));
  EXPECT_EQ(multi.Count(), 0);
}

TEST(PeriodicMultiLogicManualDriver, EachLogicTicksOnItsOwnPeriod) {
  Journal journal;
  JournalLogic fast("fast", journal), slow("slow", journal);
  ThreadSafeDateTime clock(At(0));
  PeriodicMultiLogicManualDriver multi(nullptr, clock);
  ASSERT_TRUE(multi.LogicStarted(nullptr));
  ASSERT_NE(multi.Run(&fast, DeltaTime::Zero()), nullptr);
  ASSERT_NE(multi.Run(&slow, DeltaTime(100)), nullptr);
  const int64_t times[] = {0, 50, 99, 100, 150, 200};
  for (int64_t ms : times) {
    clock.SetTime(At(ms));
    multi.LogicTick();
  }
  EXPECT_EQ(fast.Ticks, 6);
  EXPECT_EQ(slow.Ticks, 3);  // at 0, 100 and 200
  multi.LogicStopped();
}

TEST(PeriodicMultiLogicManualDriver, RefusalsThrowsAndTheStop) {
  Journal journal;
  JournalLogic refusing("R", journal), thrower("T", journal), waiting("W", journal), late("L", journal),
      steady("S", journal);
  refusing.AcceptStart = false;
  thrower.ThrowOnTick = true;
  ThreadSafeDateTime clock(At(0));
  PeriodicMultiLogicManualDriver multi(nullptr, clock);
  ASSERT_TRUE(multi.LogicStarted(nullptr));

  // A logic that refuses its start is not run (its driver gives it its stop).
  EXPECT_EQ(multi.Run(&refusing, DeltaTime::Zero()), nullptr);
  EXPECT_EQ(refusing.Stops, 1);

  // A throwing tick ends that logic alone, without a stop call.
  ASSERT_NE(multi.Run(&steady, DeltaTime::Zero()), nullptr);
  ASSERT_NE(multi.Run(&thrower, DeltaTime::Zero()), nullptr);
  multi.LogicTick();
  multi.LogicTick();
  EXPECT_EQ(thrower.Ticks, 1);
  EXPECT_EQ(thrower.Stops, 0);
  EXPECT_EQ(steady.Ticks, 2);
  EXPECT_EQ(multi.Count(), 1);

  // A logic added but not ticked yet gets its stop with the others.
  ASSERT_NE(multi.Run(&waiting, DeltaTime::Zero()), nullptr);
  multi.LogicStopped();
  EXPECT_EQ(waiting.Ticks, 0);
  EXPECT_EQ(waiting.Stops, 1);
  EXPECT_EQ(steady.Stops, 1);
  EXPECT_TRUE(multi.IsStopped());

  // After the stop nothing starts; a second stop does nothing.
  EXPECT_EQ(multi.Run(&late, DeltaTime::Zero()), nullptr);
  EXPECT_EQ(late.Ticks + late.Stops, 0);
  multi.LogicStopped();
  EXPECT_EQ(steady.Stops, 1);
}

TEST(PeriodicMultiLogicManualDriver, LogicsRunFromOtherThreadsJoinAtTheNextTick) {
  Journal journalA, journalB;
  JournalLogic a("A", journalA), b("B", journalB);
  PeriodicMultiLogicManualDriver multi;
  ASSERT_TRUE(multi.LogicStarted(nullptr));
  std::shared_ptr<ILogicDriverCtl> ctlA, ctlB;
  std::thread first([&] { ctlA = multi.Run(&a, DeltaTime::Zero()); });
  std::thread second([&] { ctlB = multi.Run(&b, DeltaTime::Zero()); });
  first.join();
  second.join();
  ASSERT_NE(ctlA, nullptr);
  ASSERT_NE(ctlB, nullptr);
  EXPECT_EQ(a.Ticks + b.Ticks, 0);
  multi.LogicTick();
  EXPECT_EQ(a.Ticks, 1);
  EXPECT_EQ(b.Ticks, 1);
  // A stop through the returned control ends the logic at the next tick.
  ctlA->Stop();
  multi.LogicTick();
  EXPECT_EQ(a.Stops, 1);
  EXPECT_EQ(b.Ticks, 2);
  multi.LogicStopped();
  EXPECT_EQ(b.Stops, 1);
}

// Logics run from other threads while the owner ticks: each joins, ticks
// and gets exactly one stop; those run after the stop are refused.
TEST(PeriodicMultiLogicManualDriver, RunWhileTickingFromOtherThreads) {
  class Counting final : public IPeriodicLogic {
   public:
    bool LogicStarted(ILogicDriverCtl*) override { return true; }
    void LogicTick() override { Ticks.fetch_add(1); }
    void LogicStopped() override { Stops.fetch_add(1); }
    std::atomic<int32_t> Ticks{0};
    std::atomic<int32_t> Stops{0};
  };
  constexpr int THREADS = 3, EACH = 50;
  // The logics outlive the threads and the driver's stop.
  std::vector<std::unique_ptr<Counting>> logics;
  for (int i = 0; i < THREADS * EACH; ++i) logics.push_back(std::make_unique<Counting>());
  std::atomic<int32_t> accepted{0};
  PeriodicMultiLogicManualDriver multi;
  ASSERT_TRUE(multi.LogicStarted(nullptr));
  {
    std::vector<std::thread> runners;
    std::atomic<bool> go{false};
    for (int t = 0; t < THREADS; ++t) {
      runners.emplace_back([&, t] {
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < EACH; ++i) {
          if (multi.Run(logics[size_t(t * EACH + i)].get(), DeltaTime::Zero()) != nullptr) accepted.fetch_add(1);
        }
      });
    }
    go.store(true);
    for (int i = 0; i < 200; ++i) multi.LogicTick();
    for (std::thread& r : runners) r.join();
  }
  multi.LogicTick();
  EXPECT_EQ(accepted.load(), THREADS * EACH);
  for (const auto& logic : logics) EXPECT_GE(logic->Ticks.load(), 1);
  multi.LogicStopped();
  for (const auto& logic : logics) EXPECT_EQ(logic->Stops.load(), 1);
}

TEST(NestRunLogic, StartsTicksAndStopsBothSidesInTheirOrder) {
  struct Case {
    const char* name;
    bool transportAccepts;
    bool protocolAccepts;
    Journal expected;
  };
  const Case cases[] = {
      {"both run", true, true,
       {"T.start", "P.start", "T.tick", "P.tick", "T.tick", "T.tick", "P.tick", "T.tick", "P.stop", "T.stop"}},
      {"the transport side declines", false, true, {"T.start", "T.stop"}},
      {"the protocol declines", true, false, {"T.start", "P.start", "P.stop", "T.stop"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Journal journal;
    JournalLogic protocol("P", journal), transport("T", journal);
    transport.AcceptStart = c.transportAccepts;
    protocol.AcceptStart = c.protocolAccepts;
    NestRunLogic nest(&protocol, &transport);
    Shared::PeriodicLogicManualDriver driver(DeltaTime::Zero());
    if (driver.Start(&nest, nullptr)) {
      // Both sides see the driver that runs them.
      EXPECT_EQ(protocol.Driver, &driver);
      EXPECT_EQ(transport.Driver, &driver);
      driver.Tick();
      driver.Tick();
      driver.StopAndTick();
    }
    EXPECT_EQ(journal, c.expected);
  }
}

TEST(TransportLogic, AnAddressThatBuildsNoClientRaisesWithTheAddress) {
  const char* addresses[] = {"rudp|127.0.0.1:1", "nosuch|x", ""};
  for (const char* address : addresses) {
    SCOPED_TRACE(address);
    try {
      TransportLogic logic(address);
      ADD_FAILURE() << "no error";
    } catch (const Shared::InvalidOperationException& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Failed to construct transport for '") + address + "'");
    }
  }
}

// A handler that takes whatever the transport reports and keeps nothing.
class QuietHandler final : public Transport::Abstractions::IAckRawClientHandler {
 public:
  Transport::AckBytes GetAckData() override { return std::vector<uint8_t>{}; }
  void OnConnected(Transport::Abstractions::IAckRawServerEndpoint*, const Shared::ByteArraySegment&) override {}
  void OnStopped(const Transport::StopReasonPtr&) override {}
  void OnDisconnected(const Transport::StopReasonPtr&) override {}
  void OnReceived(Shared::Buffer::IMemoryBufferHolder* buffer) override { buffer->Release(); }
};

TEST(TransportLogic, TheChainsLogicsRunOnItsOwnDriver) {
  // A peer that answers the handshake and stays silent keeps the connection
  // up; the client's keep-alive runs on the multi-logic driver. The handler
  // outlives the transport, whose I/O thread calls it.
  ProtocolTesting::SilentTcpServer server({});
  QuietHandler handler;
  TransportLogic logic("tcp|127.0.0.1:" + std::to_string(server.Port()));
  ASSERT_NE(logic.Logic, nullptr);
  ASSERT_NE(logic.Transport, nullptr);
  ASSERT_TRUE(logic.Logic->LogicStarted(nullptr));
  ASSERT_TRUE(logic.Transport->Init(&handler));
  ASSERT_TRUE(logic.Transport->Start({}, nullptr));
  logic.Logic->LogicTick();
  EXPECT_EQ(logic.Logic->Count(), 1);
  logic.Transport->Stop(nullptr);
  logic.Logic->LogicStopped();
  EXPECT_EQ(logic.Logic->Count(), 0);
}

}  // namespace
