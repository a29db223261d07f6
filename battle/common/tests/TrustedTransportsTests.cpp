// The trusted-side transports over a pipe transport: virtual connections,
// injected commands, requests from other threads and the void transport;
// and the pipe's storage handed back between ticks.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "battle/common/messages/BattleMessages.h"
#include "battle/common/tick/TrustedTransports.h"
#include "testing/LogCapture.h"
#include "testing/battle/PipeTransport.h"
#include "testing/battle/TestWorld.h"

namespace {

using namespace Shared::Battle::Common;
using Shared::Battle::Common::Commands::MoveToCommandData;
using Testing::Battle::PipeTransport;

// R1 and R2 share their first number and R3 differs in it, so an expected text such as
// "[role(1;1)]" or "[role(2;0)]" shows at once which role an event was about.
const PlayerRole R1(1, 0), R2(1, 1), R3(2, 0);

// "+role" for a connect, "-role" for a disconnect.
struct Events {
  // The handlers capture this, so the object must stay where it was built for as long as the
  // transport may raise events; a copy would leave them filling the first one's list. Roles
  // connected before the subscription are not replayed: the first test has R1 connected by then
  // and expects no "+" for it.
  explicit Events(ITrustedSideTransport& transport) {
    transport.SubscribeOnConnect([this](PlayerRole r) { Seen.push_back("+" + r.ToString()); });
    transport.SubscribeOnDisconnect([this](PlayerRole r) { Seen.push_back("-" + r.ToString()); });
  }
  std::vector<std::string> Seen;
};

std::vector<PlayerRole> Listed(const ITrustedSideTransport& t) {
  const auto span = t.EnumerateClients();
  return std::vector<PlayerRole>(span.begin(), span.end());
}

// Only the target varies, so a test can tell by it which command came out where.
MoveToCommandData* Move(int32_t target) {
  return MoveToCommandData::Construct(EntityId(target), Shared::DeltaTime(50), Geom2d::Vector(1, 0),
                                      Geom2d::Rotation(), false, false, false);
}

TEST(TransportVirtual, ConnectsByHandAndThroughTheWrappedTransport) {
  Testing::LogCapture log;
  PipeTransport pipe;
  // R1 is in the pipe before the wrapper exists, so the wrapper has to take over the roles it
  // finds and not just follow later connects.
  pipe.Connect(R1);
  TransportVirtual transport(pipe);
  Events events(transport);
  EXPECT_EQ(Listed(transport), (std::vector<PlayerRole>{R1}));
  transport.Connect(R2);
  pipe.Connect(R3);
  EXPECT_EQ(Listed(transport), (std::vector<PlayerRole>{R1, R2, R3}));
  // A repeated connect is logged and raises no event, which is why R2 appears once with "+" in the
  // list below. The repeated disconnect further down behaves the same way.
  transport.Connect(R2);
  EXPECT_EQ(log.Texts().back(), "Try connect connected player!");
  transport.Disconnect(R2);
  transport.Disconnect(R2);
  EXPECT_EQ(log.Texts().back(), "Player not connected!");
  EXPECT_EQ(events.Seen, (std::vector<std::string>{"+[role(1;1)]", "+[role(2;0)]", "-[role(1;1)]"}));
  events.Seen.clear();
  // Closing disconnects the roles still there, R1 and R3, with one event each, and then the pipe
  // is closed too. The second close finds no roles left and so reports nothing.
  transport.Close();
  EXPECT_EQ(events.Seen, (std::vector<std::string>{"-[role(1;0)]", "-[role(2;0)]"}));
  EXPECT_TRUE(Listed(transport).empty());
  EXPECT_TRUE(pipe.Closed);
  events.Seen.clear();
  transport.Close();
  EXPECT_TRUE(events.Seen.empty());
}

TEST(TransportInjector, InjectedCommandsBecomeOneMoreBlockOfTheRole) {
  Testing::Battle::EnsureBattleModels();
  PipeTransport pipe;
  pipe.Connect(R1);
  TransportInjector injector(pipe);
  // R3 is connected in the injector alone and sends no block of its own, so whatever is extracted
  // for it can only come from its queue.
  injector.Connect(R3);
  ASSERT_NE(injector.GetCommandsInjector(R1), nullptr);
  EXPECT_EQ(injector.GetCommandsInjector(R2), nullptr);

  Shared::Battle::UntrustedLogicTickData block;
  block.Init(Shared::ID<LogicTick>(7), Shared::DeltaTime(50), {});
  pipe.ClientSend(R1, block, Shared::Time(0));
  // The queue takes the command over: the test keeps no reference and releases nothing.
  injector.GetCommandsInjector(R1)->Push(Move(11));
  injector.GetCommandsInjector(R1)->Push(Move(12));
  injector.GetCommandsInjector(R3)->Push(Move(13));

  // The blocks a client sent come first and the injected commands follow as a single block, in the
  // order they were pushed. The list goes back through Lists::Free once it has been read.
  Shared::List<ClientInfo>* clients = injector.ExtractClientsCommands(Shared::TimeSpan(0, 50));
  ASSERT_EQ(clients->size(), 2u);
  const ClientInfo& r1 = (*clients)[0];
  EXPECT_EQ(r1.Role, R1);
  ASSERT_EQ(r1.ticksData.size(), 2u);
  EXPECT_EQ(r1.ticksData[0]->TickId(), Shared::ID<LogicTick>(7));
  // No client tick stands behind the injected block, so its id is Invalid. Its length is that of
  // the span asked for: 50 - 0 = 50.
  EXPECT_EQ(r1.ticksData[1]->TickId(), Shared::ID<LogicTick>::Invalid);
  EXPECT_EQ(r1.ticksData[1]->Length(), Shared::DeltaTime(50));
  ASSERT_EQ(r1.ticksData[1]->Commands().size(), 2u);
  EXPECT_EQ(r1.ticksData[1]->Commands()[0]->Target(), EntityId(11));
  EXPECT_EQ(r1.ticksData[1]->Commands()[1]->Target(), EntityId(12));
  const ClientInfo& r3 = (*clients)[1];
  EXPECT_EQ(r3.Role, R3);
  ASSERT_EQ(r3.ticksData.size(), 1u);
  EXPECT_EQ(r3.ticksData[0]->Commands()[0]->Target(), EntityId(13));
  Shared::Lists<ClientInfo>::Free(clients);

  // Queues are emptied: nothing the next tick.
  clients = injector.ExtractClientsCommands(Shared::TimeSpan(50, 100));
  // Both roles are still connected here, so a role without blocks or commands gets no entry at
  // all, not an empty one.
  EXPECT_TRUE(clients->empty());
  Shared::Lists<ClientInfo>::Free(clients);

  // A disconnect drops the queue with its commands.
  injector.GetCommandsInjector(R3)->Push(Move(14));
  injector.Disconnect(R3);
  EXPECT_EQ(injector.GetCommandsInjector(R3), nullptr);
  injector.GetCommandsInjector(R1)->Push(Move(15));
  injector.Close();
  EXPECT_EQ(injector.GetCommandsInjector(R1), nullptr);
}

TEST(TransportInjectorConcurrent, RequestsFromManyThreadsRunAtTheNextTick) {
  PipeTransport pipe;
  TransportVirtual inner(pipe);
  TransportInjectorConcurrent transport(inner);
  Events events(transport);
  Testing::Battle::TestWorld world(WorldType::Trusted);

  // One thread connects and disconnects a role before the tick.
  std::thread([&] {
    // Calls from another thread are only queued. The join makes reading Seen from the test's
    // thread well defined, and it must still be empty until the next tick is prepared.
    transport.Connect(R1);
    transport.Disconnect(R1);
  }).join();
  EXPECT_TRUE(events.Seen.empty());
  transport.PrepareForTick(world);
  // Requests run in the order they were made, and a disconnect does not cancel the connect before
  // it: subscribers see both.
  EXPECT_EQ(events.Seen, (std::vector<std::string>{"+[role(1;0)]", "-[role(1;0)]"}));
  // The call goes down through the inner transport and reaches the pipe exactly once per tick.
  EXPECT_EQ(pipe.Prepared, 1);

  // Eight threads request sixteen roles each while the world ticks.
  events.Seen.clear();
  // 8 * 16 = 128 different roles. None repeats, so each request must give exactly one event and
  // one listed client.
  constexpr int THREADS = 8, ROLES = 16;
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < ROLES; ++r) transport.Connect(PlayerRole(t % 8, r % 16));
      done.fetch_add(1);
    });
  }
  while (done.load() < THREADS) transport.PrepareForTick(world);
  for (std::thread& thread : threads) thread.join();
  // A thread can queue its last requests after the loop's final tick has emptied the queue and
  // before the counter is read again. This extra tick, after the joins, picks them up.
  transport.PrepareForTick(world);
  EXPECT_EQ(events.Seen.size(), size_t(THREADS * ROLES));
  EXPECT_EQ(Listed(inner).size(), size_t(THREADS * ROLES));
}

TEST(TrustedTransportVoid, DropsWhatItIsSent) {
  TrustedTransportVoid transport;
  EXPECT_TRUE(transport.IsSharedTransport());
  EXPECT_TRUE(transport.EnumerateClients().empty());
  // The query answers with the object for its own type and with null for a type it does not
  // implement.
  EXPECT_EQ(transport.QueryImplementator(typeid(TrustedTransportVoid)), &transport);
  EXPECT_EQ(transport.QueryImplementator(typeid(TransportVirtual)), nullptr);
  Shared::List<ClientInfo>* clients = transport.ExtractClientsCommands(Shared::TimeSpan(0, 50));
  EXPECT_TRUE(clients->empty());
  Shared::Lists<ClientInfo>::Free(clients);
  // Released at once (a leak otherwise).
  transport.SendEvent(R1, EndBattle::Construct());
  transport.BroadcastEvent(EndBattle::Construct());
}

// Recycled buffers are written over whole: the same messages give the same
// bytes and receivers whichever buffer they land in, longer or shorter.
TEST(PipeTransport, RecycledStorageGivesTheSameBytes) {
  Testing::Battle::EnsureBattleModels();
  PipeTransport pipe;
  auto send = [&pipe](bool castFirst) {
    auto cast = [&pipe] {
      pipe.SendEvent(R1, TryCastResult::Construct(EntityId(7), AbilitySlotType::Active, 5, Shared::Time(100), true));
    };
    if (castFirst) cast();
    pipe.BroadcastEvent(EndBattle::Construct());
    if (!castFirst) cast();
    pipe.SendTickData(Shared::ID<LogicTick>(1), Shared::TimeSpan(0, 50), Shared::Time(0));
  };
  send(true);
  ASSERT_EQ(pipe.Delivered.size(), 1u);
  // A copy, since the recycling below takes the delivered storage back.
  const std::vector<std::vector<uint8_t>> first = pipe.Delivered[0].Messages;
  ASSERT_EQ(first.size(), 2u);
  // The two messages must differ in length, or swapping their order would never put a short one
  // where a long one had been.
  ASSERT_GT(first[0].size(), first[1].size());
  for (int32_t round = 0; round < 3; ++round) {
    pipe.Recycle();
    EXPECT_TRUE(pipe.Delivered.empty());
    // Rounds 0 and 2 send the end of battle first and round 1 the cast result, so the order flips
    // with every send, counting the one before the loop.
    const bool castFirst = round % 2 == 1;
    send(castFirst);
    ASSERT_EQ(pipe.Delivered.size(), 1u);
    const std::vector<std::vector<uint8_t>> cast_end{first[0], first[1]}, end_cast{first[1], first[0]};
    EXPECT_EQ(pipe.Delivered[0].Messages, castFirst ? cast_end : end_cast) << "round " << round;
    const std::vector<std::string> receivers = castFirst ? std::vector<std::string>{R1.ToString(), "all"}
                                                         : std::vector<std::string>{"all", R1.ToString()};
    EXPECT_EQ(pipe.Delivered[0].Receivers, receivers) << "round " << round;
  }
}

}  // namespace
