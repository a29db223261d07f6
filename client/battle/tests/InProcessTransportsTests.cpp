/*
 * Runs the two in-process transports that join a client world to a trusted one. Commands leave
 * through SendCommands and are taken by ExtractClientsCommands. In the memory transport, messages
 * go the other way with BroadcastEvent and SendTickData, are read through
 * EnumerateTrustedLogicTicks, and ride home with a later command block once given to
 * ReleaseMessages; the void transport hands them to its subscriber directly. Many checks compare
 * pool counts before and after, because a pooled object has to return to the side that made it.
 * The pools are per thread, so a count must be taken and compared on the same thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "battle/common/commands/Commands.h"
#include "client/battle/session/InProcessTransports.h"
#include "client/battle/tests/SampleBattleRig.h"
#include "core/pools/Lists.h"
#include "core/pools/ObjectPool.h"
#include "core/tests/AllocationProbe.h"
#include "testing/LogCapture.h"
#include "testing/battle/PipeTransport.h"
#include "testing/battle/TestWorld.h"

using namespace ClientBattleTests;
using Shared::DeltaTime;
using Shared::Time;
using Shared::TimeSpan;
namespace Commands = Common::Commands;
using Common::EntityId;

namespace {

// Counts matching lines, not occurrences: a line that holds the text twice still adds one. The
// expected totals therefore rely on one log line per report.
size_t CountText(const Testing::LogCapture& log, const std::string& text) {
  size_t n = 0;
  for (const std::string& line : log.Texts()) {
    if (line.find(text) != std::string::npos) ++n;
  }
  return n;
}

// A command with nothing but a type code, so the type check can be tried with codes that no real
// command class has.
class CodedCommand final : public Commands::ICommandDataCtl {
 public:
  explicit CodedCommand(int32_t code) : mCode(code) {}
  int32_t Type() const override { return mCode; }
  EntityId Target() const override { return EntityId::Invalid; }

 private:
  int32_t mCode;
};

// A client world's view for SendCommands: the tick and its span.
Testing::Battle::TestWorld ClientAt(int32_t tick, int32_t start, int32_t end) {
  Testing::Battle::TestWorld world(Common::WorldType::Untrusted);
  world.mTick = tick;
  world.mTickStart = Time(start);
  world.mTickEnd = Time(end);
  return world;
}

// Five commands, the third of a type the trusted side does not take.
void FiveCommands(Client::Battle::Untrusted::CommandQueueCtl& queue) {
  queue.Push(Commands::SetActiveHeroCommandData::Construct(EntityId::Invalid, Time(0), 1, Common::PlayerRole::InvalidRole));
  queue.Push(Commands::RespawnCommandData::Construct(EntityId(3)));
  queue.Push(Commands::TryBuyBattleItemCommandData::Construct(EntityId(3), Time(0), 4));
  queue.Push(Commands::RespawnCommandData::Construct(EntityId(4)));
  queue.Push(Commands::RespawnCommandData::Construct(EntityId(5)));
}

// Reads the pool of the calling thread. In the threaded test the same call gives the client's
// count on the main thread and the trusted side's count inside the lambda.
int32_t RespawnsInUse() { return Shared::ObjectPool<Commands::RespawnCommandData>::Current().UsingCount(); }

// The wire form of a block of respawn commands for `targets`, made apart
// from the transport.
std::vector<uint8_t> RespawnBlockBytes(int32_t tick, const std::vector<int32_t>& targets) {
  // These commands come from the same pool that the tests count. The local block takes them over
  // and has to give them back when it ends, or the caller's before-and-after respawn counts would
  // not match.
  std::vector<Shared::Battle::UntrustedLogicTickData::CommandRef> commands;
  for (const int32_t target : targets) {
    commands.push_back(Shared::Battle::UntrustedLogicTickData::CommandRef::FromPool(
        Commands::RespawnCommandData::Construct(EntityId(target))));
  }
  Shared::Battle::UntrustedLogicTickData block;
  // The length of 50 matches the tick spans the caller passes to ClientAt, such as 100 to 150 for
  // tick 2. If one changes, the other must too, or the byte comparison no longer compares like
  // with like.
  block.Init(Shared::ID<Common::LogicTick>(tick), DeltaTime(50), std::move(commands));
  // A failed write becomes an empty vector here, so a caller has to check its own write for
  // failure before comparing; otherwise two failures would look equal.
  return Testing::Battle::TryWriteModel(&block).value_or(std::vector<uint8_t>{});
}

// Messages are made through Common::TimeScaleMessage, yet after EnsureClientModels they are
// counted in this pool: twelve broadcasts raise it by twelve. Call EnsureClientModels before
// taking a first count.
int32_t InUse() { return Shared::ObjectPool<Client::Battle::Untrusted::UntrustedTimeScaleMessage>::Current().UsingCount(); }

// The role each transport is built for. Messages sent to another role, such as PlayerRole(3, 0),
// must not reach its subscriber.
const Common::PlayerRole kClient(2, 0);

}  // namespace

TEST(InProcessTransports, OnlyTheClientCommandTypesPass) {
  Testing::LogCapture log;
  // The range runs past the accepted codes at both ends and through the gaps between them, so 0, 8
  // to 10, 16 to 100 and 103 onwards are tried as well.
  for (int32_t code = -1; code <= 110; ++code) {
    const bool accepted = (code >= 1 && code <= 7) || (code >= 11 && code <= 15) || code == 101 || code == 102;
    EXPECT_EQ(Mixed::GetTrustedCommandHelper::CheckTrustedCommand(CodedCommand(code)), accepted) << code;
  }
  // Codes -1 to 110 make 112 calls. Accepted are 7 + 5 + 2 = 14 of them, which leaves 98
  // rejections, each logging one assertion.
  EXPECT_EQ(CountText(log, "Assertion failed"), size_t(112 - 14));
}

// The two transports treat a rejected command differently. The memory transport keeps the slot and
// leaves it null, so later commands keep their index; the void transport drops the slot and the
// block gets shorter. Code that reads a block from the memory transport must expect null entries.
TEST(InProcessTransports, ARejectedCommandLeavesItsSlotEmptyOrIsLeftOutAndGoesBack) {
  EnsureClientModels();
  Testing::LogCapture log;
  const Testing::Battle::TestWorld client = ClientAt(0, 0, 50);
  // Taken before either queue is filled and compared after both scopes have ended, so it covers
  // the buy command given to each transport.
  const int32_t buyBefore = Shared::ObjectPool<Commands::TryBuyBattleItemCommandData>::Current().UsingCount();
  {
    Mixed::MemoryTransport memory(kClient);
    Client::Battle::Untrusted::CommandQueueCtl queue;
    FiveCommands(queue);
    memory.SendCommands(client, queue);
    Shared::List<Common::ClientInfo>* clients = memory.ExtractClientsCommands(TimeSpan(Time(0), Time(50)));
    ASSERT_EQ(clients->size(), 1u);
    ASSERT_EQ((*clients)[0].ticksData.size(), 1u);
    const auto& commands = (*clients)[0].ticksData[0]->Commands();
    // Five slots for five pushed commands: the rejected buy command at index 2 still takes up its
    // place.
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_EQ(commands[2], nullptr);
    for (size_t i : {0u, 1u, 3u, 4u}) EXPECT_NE(commands[i], nullptr) << i;
    Shared::Lists<Common::ClientInfo>::Free(clients);
  }
  {
    Mixed::VoidTransport shared(kClient);
    Client::Battle::Untrusted::CommandQueueCtl queue;
    FiveCommands(queue);
    shared.SendCommands(client, queue);
    // The block can be seen before it is extracted and already holds four commands, so the
    // rejected one is left out while sending, not while extracting.
    EXPECT_EQ(shared.PendingBlock().Commands().size(), 4u);
    Shared::List<Common::ClientInfo>* clients = shared.ExtractClientsCommands(TimeSpan(Time(0), Time(50)));
    ASSERT_EQ(clients->size(), 1u);
    EXPECT_EQ((*clients)[0].Role, kClient);
    EXPECT_EQ((*clients)[0].ticksData[0]->Commands().size(), 4u);
    Shared::Lists<Common::ClientInfo>::Free(clients);
  }
  // Both rejected buy commands went back to their pool.
  EXPECT_EQ(Shared::ObjectPool<Commands::TryBuyBattleItemCommandData>::Current().UsingCount(), buyBefore);
  // One rejected buy command in each of the two transports gives two assertions; the accepted
  // commands add none.
  EXPECT_EQ(CountText(log, "Assertion failed"), 2u);
}

TEST(InProcessTransports, BlocksWaitForTheTrustedTickThatReachesTheirStamp) {
  EnsureClientModels();
  Mixed::MemoryTransport memory(kClient);
  Client::Battle::Untrusted::CommandQueueCtl empty;
  memory.SendCommands(ClientAt(20, 1000, 1050), empty);
  Shared::List<Common::ClientInfo>* early = memory.ExtractClientsCommands(TimeSpan(Time(950), Time(1000)));
  // The client is listed even when none of its blocks is due, so an empty ticksData is a normal
  // result and not a sign that the client is gone.
  ASSERT_EQ(early->size(), 1u);
  EXPECT_TRUE((*early)[0].ticksData.empty());
  Shared::Lists<Common::ClientInfo>::Free(early);
  memory.SendCommands(ClientAt(21, 1050, 1100), empty);
  Shared::List<Common::ClientInfo>* due = memory.ExtractClientsCommands(TimeSpan(Time(1000), Time(1050)));
  // Two blocks are queued by now, for ticks 20 and 21. The span 1000 to 1050 releases only the
  // first; the block that starts at 1050 stays for a later extraction.
  ASSERT_EQ((*due)[0].ticksData.size(), 1u);
  EXPECT_EQ((*due)[0].ticksData[0]->TickId(), Shared::ID<Common::LogicTick>(20));
  Shared::Lists<Common::ClientInfo>::Free(due);
}

TEST(InProcessTransports, ConnectOnceAndMessagesForOthersGoBack) {
  EnsureClientModels();
  Testing::LogCapture log;
  const int32_t before = InUse();
  // The plain message pool is watched as well as the client one, so a message that was made or
  // released through the wrong pool would show up in one of the two counts.
  const int32_t plainBefore = Shared::ObjectPool<Common::TimeScaleMessage>::Current().UsingCount();
  Mixed::VoidTransport shared(kClient);
  int32_t delivered = 0;
  // The counter is read right after each send with no step in between, so the void transport has
  // to call the subscriber within SendEvent or BroadcastEvent itself.
  shared.SubscribeOnReceiveEvent([&delivered](Serializer::IDataStruct&) { ++delivered; });
  int32_t connects = 0;
  shared.SubscribeOnConnect([&connects](Common::PlayerRole) { ++connects; });
  // Not connected: released.
  shared.BroadcastEvent(Common::TimeScaleMessage::Construct(2.0f));
  EXPECT_EQ(delivered, 0);
  shared.FakeConnect();
  shared.FakeConnect();
  // The second FakeConnect only logs a line; the connect callback is not run again.
  EXPECT_EQ(connects, 1);
  EXPECT_EQ(CountText(log, "Player already connected!"), 1u);
  EXPECT_EQ(shared.EnumerateClients().size(), 1u);
  shared.SendEvent(Common::PlayerRole(3, 0), Common::TimeScaleMessage::Construct(2.0f));
  Common::BattleTopology topology(false, false, {{Common::ClientId(1)}, {Common::ClientId(2)}});
  shared.BroadcastEvent(topology.GetPlayerTeamAt(1), Common::TimeScaleMessage::Construct(2.0f));
  EXPECT_EQ(delivered, 0);
  shared.SendEvent(kClient, Common::TimeScaleMessage::Construct(2.0f));
  shared.BroadcastEvent(Common::TimeScaleMessage::Construct(2.0f));
  // One delivery from the event addressed to kClient and one from the broadcast to everyone. The
  // earlier sends, to another role and to a team, added nothing.
  EXPECT_EQ(delivered, 2);
  shared.CloseTrusted();
  shared.BroadcastEvent(Common::TimeScaleMessage::Construct(2.0f));
  EXPECT_EQ(delivered, 2);
  // Closing the trusted side also ends the connection, so no client is listed and the broadcast
  // just before was released without being delivered.
  EXPECT_TRUE(shared.EnumerateClients().empty());
  // Every message, delivered or not, went back.
  EXPECT_EQ(InUse(), before);
  EXPECT_EQ(Shared::ObjectPool<Common::TimeScaleMessage>::Current().UsingCount(), plainBefore);
}

// Follows message arrays on their whole round trip: sent with a tick, read by the client, queued
// by ReleaseMessages, carried by the next command block and released on the trusted side. Several
// arrays may wait at once, and one block has to take them all, or messages would pile up whenever
// the client reads more ticks than it sends blocks.
TEST(InProcessTransports, EveryReturnedArrayRidesBackWithTheNextBlock) {
  EnsureClientModels();
  const int32_t before = InUse();
  Mixed::MemoryTransport memory(kClient);
  memory.FakeConnect();
  // Twelve trusted ticks with one message each.
  for (int32_t tick = 0; tick < 12; ++tick) {
    memory.BroadcastEvent(Common::TimeScaleMessage::Construct(2.0f));
    // BroadcastEvent only collects messages; SendTickData is what sends them off as one tick. The
    // last tick covers 550 to 600, far past the span of 0 to 10 asked for below.
    memory.SendTickData(Shared::ID<Common::LogicTick>(tick), TimeSpan(Time(tick * 50), Time(tick * 50 + 50)), Time(0));
  }
  EXPECT_EQ(InUse(), before + 12);
  Client::Battle::Untrusted::IUntrustedSideTransport::TickEnumerable* ticks =
      memory.EnumerateTrustedLogicTicks(TimeSpan(Time(0), Time(10)));
  // Later ticks than the span come too.
  ASSERT_EQ(ticks->Count(), 12);
  for (int32_t i = 0; i < ticks->Count(); ++i) {
    // The enumerable hands out raw pointers and the caller owns each tick, while Release on the
    // enumerable gives back only the container. The messages have to be passed to ReleaseMessages
    // before the tick is destroyed at the end of the loop body.
    std::unique_ptr<Shared::Protocol::TrustedLogicTickData> tick((*ticks)[i]);
    memory.ReleaseMessages(tick->GetMessages());
  }
  ticks->Release();
  EXPECT_EQ(memory.WaitingArrays(), 12);
  EXPECT_EQ(InUse(), before + 12);  // still out: they go back on the trusted side
  Client::Battle::Untrusted::CommandQueueCtl empty;
  memory.SendCommands(ClientAt(0, 0, 50), empty);
  // An empty command queue still produces a block, and that block took all twelve arrays. A client
  // without input therefore keeps returning messages.
  EXPECT_EQ(memory.WaitingArrays(), 0);
  Shared::List<Common::ClientInfo>* clients = memory.ExtractClientsCommands(TimeSpan(Time(0), Time(50)));
  Shared::Lists<Common::ClientInfo>::Free(clients);
  EXPECT_EQ(InUse(), before);
}

// Tries both closing orders. A message can be in three places when a side closes: held for the
// next tick, on its way to the client, or on its way home. Each has to end up back in the pool.
TEST(InProcessTransports, ClosingEitherSideHandsEverythingBack) {
  EnsureClientModels();
  const int32_t before = InUse();
  {
    Mixed::MemoryTransport memory(kClient);
    memory.FakeConnect();
    memory.BroadcastEvent(Common::TimeScaleMessage::Construct(2.0f));
    memory.SendTickData(Shared::ID<Common::LogicTick>(0), TimeSpan(Time(0), Time(50)), Time(0));
    memory.BroadcastEvent(Common::TimeScaleMessage::Construct(2.0f));  // not yet sent
    // The client applied an earlier tick and closes first.
    auto ticks = memory.EnumerateTrustedLogicTicks(TimeSpan());
    std::unique_ptr<Shared::Protocol::TrustedLogicTickData> tick((*ticks)[0]);
    ticks->Release();
    memory.ReleaseMessages(tick->GetMessages());
    memory.CloseUntrusted();
    // Closing the client side does not release messages itself. One is on its way home and one was
    // broadcast but never sent with a tick, which makes two.
    EXPECT_EQ(InUse(), before + 2);
    // The trusted side's close takes back what rode home and what it held.
    memory.CloseTrusted();
    EXPECT_EQ(InUse(), before);
    EXPECT_FALSE(memory.IsConnected());
  }
  {
    Mixed::MemoryTransport memory(kClient);
    memory.FakeConnect();
    memory.BroadcastEvent(Common::TimeScaleMessage::Construct(2.0f));
    memory.SendTickData(Shared::ID<Common::LogicTick>(0), TimeSpan(Time(0), Time(50)), Time(0));
    // The trusted side closes first: the tick on its way goes back.
    memory.CloseTrusted();
    EXPECT_EQ(InUse(), before);
    auto ticks = memory.EnumerateTrustedLogicTicks(TimeSpan());
    // The tick was taken back by the trusted side's close, so a client that reads afterwards gets
    // an empty enumerable, which it still has to release.
    EXPECT_EQ(ticks->Count(), 0);
    ticks->Release();
    memory.CloseUntrusted();
  }
  EXPECT_EQ(InUse(), before);
}

// The trusted side runs on a thread of its own: blocks and ticks cross the
// pipes, and every message goes back to the pool of the trusted thread.
TEST(InProcessTransports, MessagesGoBackToTheTrustedThreadsPool) {
  EnsureClientModels();
  constexpr int32_t TICKS = 400;
  Mixed::MemoryTransport memory(kClient);
  memory.FakeConnect();
  std::atomic<int32_t> trustedTick{0};
  std::atomic<int32_t> clientTick{0};
  // Starts at -1 so that the final comparison with 0 also fails if the trusted thread never stored
  // a result.
  std::atomic<int32_t> leftInUse{-1};
  std::atomic<int32_t> blocks{0};
  std::atomic<int32_t> respawnCopiesLeft{-1};
  std::thread trusted([&] {
    // Has to be read inside the thread, because the pool that counts here is the trusted thread's
    // own and not that of the main thread.
    const int32_t before = InUse();
    const int32_t respawnsBefore = RespawnsInUse();
    for (int32_t tick = 0; tick < TICKS; ++tick) {
      // Not ahead of the client by more than a few ticks.
      while (tick - clientTick.load(std::memory_order_acquire) > 4) std::this_thread::yield();
      const TimeSpan span(Time(tick * 50), Time(tick * 50 + 50));
      Shared::List<Common::ClientInfo>* clients = memory.ExtractClientsCommands(span);
      // Only blocks taken in this loop are counted. Those picked up by the draining loop below are
      // not, which is why the final check is a lower bound and not an exact number.
      for (auto& client : *clients) blocks.fetch_add(int32_t(client.ticksData.size()), std::memory_order_relaxed);
      Shared::Lists<Common::ClientInfo>::Free(clients);
      memory.BroadcastEvent(Common::TimeScaleMessage::Construct(2.0f));
      memory.BroadcastEvent(Common::TimeScaleMessage::Construct(3.0f));
      memory.SendTickData(Shared::ID<Common::LogicTick>(tick), span, Time(0));
      // Stored with release after the tick is sent, and read with acquire by the client. Once the
      // client sees 400, tick 399 is already in the pipe and its last enumeration cannot miss it.
      trustedTick.store(tick + 1, std::memory_order_release);
    }
    // What is still out comes home with the client's last blocks.
    while (clientTick.load(std::memory_order_acquire) < TICKS + 1) {
      // The endless span makes every queued block due, whatever its stamp, so the message arrays
      // riding on them are released here.
      Shared::List<Common::ClientInfo>* clients = memory.ExtractClientsCommands(TimeSpan(Time(0), Time::Infinity()));
      Shared::Lists<Common::ClientInfo>::Free(clients);
      std::this_thread::yield();
    }
    // The loop can end with the client's last block still unread, since clientTick may reach 401
    // just after an extraction. Closing takes back what is left, so the counts below must be read
    // after it.
    memory.CloseTrusted();
    leftInUse.store(InUse() - before, std::memory_order_release);
    respawnCopiesLeft.store(RespawnsInUse() - respawnsBefore, std::memory_order_release);
  });
  const int32_t clientRespawns = RespawnsInUse();
  Client::Battle::Untrusted::CommandQueueCtl empty;
  Client::Battle::Untrusted::CommandQueueCtl one;
  // Runs one tick more than the trusted side: 401 passes with one respawn command each, which is
  // the TICKS + 1 expected from CommandsReturned.
  for (int32_t tick = 0; tick <= TICKS; ++tick) {
    const Testing::Battle::TestWorld view = ClientAt(tick, tick * 50, tick * 50 + 50);
    // A command of the client thread's pool each tick: it comes back here.
    one.Clear();
    one.Push(Commands::RespawnCommandData::Construct(EntityId(tick)));
    memory.SendCommands(view, one);
    auto* ticks = memory.EnumerateTrustedLogicTicks(TimeSpan());
    for (int32_t i = 0; i < ticks->Count(); ++i) {
      std::unique_ptr<Shared::Protocol::TrustedLogicTickData> arrived((*ticks)[i]);
      memory.ReleaseMessages(arrived->GetMessages());
    }
    ticks->Release();
    if (tick == TICKS) {
      // Wait for the trusted side's last tick, then send its messages home.
      while (trustedTick.load(std::memory_order_acquire) < TICKS) std::this_thread::yield();
      auto* last = memory.EnumerateTrustedLogicTicks(TimeSpan());
      for (int32_t i = 0; i < last->Count(); ++i) {
        std::unique_ptr<Shared::Protocol::TrustedLogicTickData> arrived((*last)[i]);
        memory.ReleaseMessages(arrived->GetMessages());
      }
      last->Release();
      // The last messages were released after this tick's block had gone, so one more block is
      // needed to carry them home. It has no commands and does not change the returned count.
      memory.SendCommands(ClientAt(tick + 1, tick * 50 + 50, tick * 50 + 100), empty);
    }
    // Must come after the sends above: the trusted thread stops draining and closes once it reads
    // 401 here.
    clientTick.store(tick + 1, std::memory_order_release);
  }
  // The join comes before CloseUntrusted so that the trusted side has closed first. The client's
  // commands then return on the main thread, whose pool made them.
  trusted.join();
  memory.CloseUntrusted();
  EXPECT_EQ(leftInUse.load(), 0);
  EXPECT_EQ(memory.CommandsReturned(), TICKS + 1);
  EXPECT_EQ(RespawnsInUse(), clientRespawns);
  EXPECT_EQ(respawnCopiesLeft.load(), 0);
  EXPECT_GT(blocks.load(), TICKS / 2);
}

// The client's blocks go to the trusted side and come back to be sent
// again: once warm, the client's side of a tick allocates nothing, and
// every tick's block carries exactly its own commands.
TEST(InProcessTransports, ClientBlocksComeBackAndAreSentAgainWithoutAllocating) {
  EnsureClientModels();
  const int32_t respawnsBefore = RespawnsInUse();
  const int32_t messagesBefore = InUse();
  {
    Mixed::MemoryTransport memory(kClient);
    memory.FakeConnect();
    Client::Battle::Untrusted::CommandQueueCtl queue;
    uint64_t clientAllocations = 0;
    int32_t sent = 0;
    std::vector<std::string> wrong;
    constexpr int32_t WARM = 4;
    for (int32_t tick = 0; tick < WARM + 30; ++tick) {
      // One to three commands a tick; the warm-up has the most.
      std::vector<int32_t> targets;
      // After the warm-up the count cycles: tick 4 sends two commands, tick 5 three and tick 6
      // one. Targets differ between ticks, such as 50, 51 and 52 for tick 5, so a command left
      // over in a reused block would change the bytes.
      for (int32_t k = 0; k < (tick < WARM ? 3 : tick % 3 + 1); ++k) targets.push_back(tick * 10 + k);
      queue.Clear();
      for (const int32_t target : targets) queue.Push(Commands::RespawnCommandData::Construct(EntityId(target)));
      sent += int32_t(targets.size());
      const Testing::Battle::TestWorld view = ClientAt(tick, tick * 50, tick * 50 + 50);
      {
        // The probe covers only the transport call. Building the targets, constructing the
        // commands and the trusted side's work stay outside it, as they may allocate.
        AllocationProbe::Scope probe;
        memory.SendCommands(view, queue);
        if (tick >= WARM) clientAllocations += probe.Count();
      }
      // The trusted side's tick.
      const TimeSpan span(Time(tick * 50), Time(tick * 50 + 50));
      Shared::List<Common::ClientInfo>* clients = memory.ExtractClientsCommands(span);
      if (clients->size() != 1 || (*clients)[0].ticksData.size() != 1) {
        wrong.push_back("tick " + std::to_string(tick) + ": no single block");
      } else {
        const auto bytes = Testing::Battle::TryWriteModel((*clients)[0].ticksData[0].get());
        // The write is checked before the comparison because RespawnBlockBytes turns its own
        // failure into an empty vector.
        if (!bytes || *bytes != RespawnBlockBytes(tick, targets)) wrong.push_back("tick " + std::to_string(tick));
      }
      Shared::Lists<Common::ClientInfo>::Free(clients);
      memory.BroadcastEvent(Common::TimeScaleMessage::Construct(2.0f));
      memory.SendTickData(Shared::ID<Common::LogicTick>(tick), span, Time(0));
      // The client's frame.
      {
        AllocationProbe::Scope probe;
        auto* ticks = memory.EnumerateTrustedLogicTicks(span);
        for (int32_t i = 0; i < ticks->Count(); ++i) {
          std::unique_ptr<Shared::Protocol::TrustedLogicTickData> arrived((*ticks)[i]);
          memory.ReleaseMessages(arrived->GetMessages());
        }
        ticks->Release();
        if (tick >= WARM) clientAllocations += probe.Count();
      }
    }
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty vector.
    EXPECT_TRUE(wrong.empty()) << wrong.front();
    EXPECT_EQ(clientAllocations, 0u);
    // In step, the one block went round every tick.
    EXPECT_EQ(memory.BlocksMade(), 1);
    // The client's enumeration at the end of each pass takes the block back, so after the last
    // tick it is kept for a send that does not come.
    EXPECT_EQ(memory.SpareBlocks(), 1);
    // Four warm-up ticks with three commands give 12, and the 30 ticks after them are ten cycles
    // of 1 + 2 + 3, giving 60: 72 commands in total.
    EXPECT_EQ(memory.CommandsReturned(), sent);
    EXPECT_EQ(RespawnsInUse(), respawnsBefore);
  }
  EXPECT_EQ(InUse(), messagesBefore);
}

// Blocks on their way, back and waiting, or kept for the next tick when
// either side closes or the transport goes: their commands go back to the
// client's pool, and the blocks are freed (the leak checker sees the rest).
TEST(InProcessTransports, BlocksAndTheirCommandsGoHomeOnCloseAndDestruction) {
  EnsureClientModels();
  const int32_t before = RespawnsInUse();
  // Each call sends one block with two respawn commands, so the counts below move in steps of two
  // per block.
  auto sendTwo = [](Mixed::MemoryTransport& memory, int32_t tick) {
    Client::Battle::Untrusted::CommandQueueCtl queue;
    queue.Push(Commands::RespawnCommandData::Construct(EntityId(1)));
    queue.Push(Commands::RespawnCommandData::Construct(EntityId(2)));
    memory.SendCommands(ClientAt(tick, tick * 50, tick * 50 + 50), queue);
  };
  struct Case {
    const char* name;
    bool extract;       // the trusted side took the first block
    bool enumerate;     // the client then took it back
    bool closeTrusted;  // the trusted side closed with the second on its way
    bool closeClient;
    // Has an effect only together with closeClient; it picks which side closes first when both do.
    bool clientFirst;
  };
  const Case cases[] = {
      {"destroyed with both on their way", false, false, false, false, false},
      {"destroyed with one back and waiting", true, false, false, false, false},
      {"destroyed with one kept", true, true, false, false, false},
      {"trusted closed, then the client", true, false, true, true, false},
      {"trusted closed, destroyed", false, false, true, false, false},
      {"client closed, then the trusted side", true, true, true, true, true},
  };
  for (const Case& c : cases) {
    {
      Mixed::MemoryTransport memory(kClient);
      sendTwo(memory, 0);
      if (c.extract) {
        Shared::List<Common::ClientInfo>* clients = memory.ExtractClientsCommands(TimeSpan(Time(0), Time(50)));
        Shared::Lists<Common::ClientInfo>::Free(clients);
      }
      // The returned ticks are not needed. The call is made because enumerating is also when the
      // client takes back its returned blocks and releases their commands.
      if (c.enumerate) memory.EnumerateTrustedLogicTicks(TimeSpan())->Release();
      sendTwo(memory, 1);
      if (c.closeClient && c.clientFirst) memory.CloseUntrusted();
      // Closing the trusted side must not release the client's commands. If the client has already
      // taken the first block back, only the second block's two are still out; otherwise both
      // blocks count and four are out.
      if (c.closeTrusted) {
        memory.CloseTrusted();
        // Home, but released only on the client's side.
        EXPECT_EQ(RespawnsInUse(), before + (c.enumerate ? 2 : 4)) << c.name;
      }
      if (c.closeClient && !c.clientFirst) {
        memory.CloseUntrusted();
        EXPECT_EQ(RespawnsInUse(), before) << c.name;
        // Two sends of two commands each. The returned count has to include the block that was
        // extracted as well as the one that never was.
        EXPECT_EQ(memory.CommandsReturned(), 4) << c.name;
      }
      // At most one block is made per send; a block that was taken back in between can serve the
      // second send.
      EXPECT_LE(memory.BlocksMade(), 2) << c.name;
    }
    // Checked after the transport is destroyed. For the cases that never close the client side,
    // and for the one where the client closes first, this is the check that the destructor or the
    // late return brings the commands home.
    EXPECT_EQ(RespawnsInUse(), before) << c.name;
  }
}
