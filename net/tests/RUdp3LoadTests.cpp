/*
 * Runs the reliable-UDP client and server transports over real loopback sockets and wall-clock
 * time, first under load and then with a thread on each side. In the load test the server has its
 * own thread while the test ticks 200 clients in turn, so sends, echoes and ticks interleave. In
 * the thread test the transports run by themselves and the test polls recorded results under a
 * deadline. Both read the server's port only after Start, because port 0 lets the system choose
 * one. Clients are stopped and destroyed before the server.
 */
#include <gtest/gtest.h>

#include <chrono>

#include <sys/resource.h>
#include <thread>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "core/logic/PeriodicLogicManualDriver.h"
#include "log/Log.h"
#include "net/sockets/rudp3/RUdp3Client.h"
#include "net/sockets/rudp3/RUdp3Server.h"
#include "net/tests/TransportTestSupport.h"
#include "testing/net/ManualRunner.h"

namespace {

using namespace NetTesting;
using namespace Transport::Transports::RUdp3;
using Platform::Net::IpAddress;

using Testing::Net::ManualRunner;

// 200 clients echo through one server running on its own thread: every
// buffer comes back once and in order. Half the clients resume sessions
// (their sends are queued for the tick), half send straight to the library
// from the caller's thread.
TEST(RUdp3LoadTests, TwoHundredClientsEchoEveryBufferOnceAndInOrder) {
  constexpr int32_t Clients = 200;
  constexpr int32_t Buffers = 50;
  // Two sockets per client (IPv4 and IPv6): make room if the limit is tight.
  rlimit files{};
  // The soft limit is raised only when it is below 1024 and the hard limit leaves room. The
  // clients alone need 200 * 2 = 400 descriptors.
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 1024 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 1024);
    setrlimit(RLIMIT_NOFILE, &files);
  }
  Acknowledger ack;
  ack.mEcho = true;
  AckRUdp3Server server(IpAddress::IPv4(127, 0, 0, 1), 0, Shared::DeltaTime::FromMiliseconds(10000), 2);
  ASSERT_TRUE(server.Init(&ack));
  ASSERT_TRUE(server.Start(nullptr, &Shared::Log::StaticLogger()));
  const int32_t port = server.LocalPort();
  ASSERT_GT(port, 0);

  // Members are destroyed in reverse order, so the transport goes first, while the handler and
  // runner it was given by raw pointer still exist.
  struct Client {
    ManualRunner runner;
    std::unique_ptr<ClientRecorder> handler;
    std::unique_ptr<AckRUdp3Client> transport;
    int32_t sent = 0;
  };
  // Held by pointer because each transport keeps the address of its client's runner, which must
  // not move when the vector grows.
  std::vector<std::unique_ptr<Client>> clients;
  for (int32_t i = 0; i < Clients; ++i) {
    auto c = std::make_unique<Client>();
    // Each client needs a key of its own: the server takes a second new request with a key in use
    // as a reason to end the older session.
    c->handler = std::make_unique<ClientRecorder>(Bytes("load-client-" + std::to_string(i)));
    // The reconnect attempts are i % 2: client 0 gets none, client 1 gets one.
    c->transport = std::make_unique<AckRUdp3Client>(IpAddress::IPv4(127, 0, 0, 1), port,
                                                    Shared::DeltaTime::FromMiliseconds(10000), i % 2, &c->runner);
    ASSERT_TRUE(c->transport->Init(c->handler.get()));
    ASSERT_TRUE(c->transport->Start(nullptr, &Shared::Log::StaticLogger()));
    clients.push_back(std::move(c));
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(25);
  bool done = false;
  while (!done && std::chrono::steady_clock::now() < deadline) {
    // Each pass starts out as finished and any client short of 50 echoes takes that back, so the
    // loop ends only after a pass in which no client was behind.
    done = true;
    for (int32_t i = 0; i < Clients; ++i) {
      Client& c = *clients[static_cast<size_t>(i)];
      c.runner.Tick();
      // Without an end point a client cannot send yet and is only ticked until it has one.
      if (c.handler->mEndPoint != nullptr && c.sent < Buffers) {
        // A few per tick, so that sends and echoes overlap.
        for (int32_t k = 0; k < 5 && c.sent < Buffers; ++k, ++c.sent)
          EXPECT_EQ(c.handler->mEndPoint->Send(BufferOf({i, c.sent})), SendResult::Ok);
      }
      if (c.handler->Received().size() < static_cast<size_t>(Buffers)) done = false;
    }
  }
  ASSERT_TRUE(done) << "not every echo came back in time";
  for (int32_t i = 0; i < Clients; ++i) {
    const auto received = clients[static_cast<size_t>(i)]->handler->Received();
    ASSERT_EQ(received.size(), static_cast<size_t>(Buffers)) << "client " << i;
    // The first number shows an echo that went to the wrong client, the second one that was lost,
    // repeated or out of order.
    for (int32_t k = 0; k < Buffers; ++k)
      ASSERT_EQ(received[static_cast<size_t>(k)], (std::vector<int32_t>{i, k})) << "client " << i << " buffer " << k;
  }
  // One acknowledgement per client: a client that had to start over as new would add another
  // entry.
  EXPECT_EQ(ack.AckData().size(), static_cast<size_t>(Clients));
  for (auto& c : clients) {
    c->transport->Stop(nullptr);
    // Ticking by hand lets the stop run to its end; the loop leaves early once Tick returns false.
    for (int r = 0; r < 5 && c->runner.Tick(); ++r) {
    }
  }
  clients.clear();
  server.Stop(nullptr);
}

// The production set-up: client and server each tick on a thread of their
// own; the test only sends and waits (bounded) for the echoes.
TEST(RUdp3ThreadTests, ClientAndServerOnTheirOwnThreadsEchoAndStop) {
  Acknowledger ack;
  ack.mEcho = true;
  auto server = std::make_unique<AckRUdp3Server>(IpAddress::IPv4(127, 0, 0, 1), 0,
                                                 Shared::DeltaTime::FromMiliseconds(5000), 1);
  ASSERT_TRUE(server->Init(&ack));
  ASSERT_TRUE(server->Start(nullptr, &Shared::Log::StaticLogger()));
  ClientRecorder handler;
  StopLog stops;
  // The null runner gives the client a thread of its own; the load test passes a runner here
  // instead.
  auto client = std::make_unique<AckRUdp3Client>(IpAddress::IPv4(127, 0, 0, 1), server->LocalPort(),
                                                 Shared::DeltaTime::FromMiliseconds(5000), 1, nullptr);
  ASSERT_TRUE(client->Init(&handler));
  ASSERT_TRUE(client->Start(stops.Callback(), &Shared::Log::StaticLogger()));
  // The condition is read once more after the deadline, so one that comes true at the last moment
  // still counts.
  auto waitFor = [](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return done();
  };
  // Waiting for the first event must come before Events()[0] and mEndPoint are used, since the
  // client's thread fills them in.
  ASSERT_TRUE(waitFor([&] { return !handler.Events().empty(); }));
  ASSERT_EQ(handler.Events()[0], "connected");
  for (int32_t i = 0; i < 200; ++i) EXPECT_EQ(handler.mEndPoint->Send(BufferOf({i})), SendResult::Ok);
  ASSERT_TRUE(waitFor([&] { return handler.Received().size() == 200; }));
  for (int32_t i = 0; i < 200; ++i) EXPECT_EQ(handler.Received()[static_cast<size_t>(i)], std::vector<int32_t>{i});
  EXPECT_TRUE(client->Stop(nullptr));
  ASSERT_TRUE(waitFor([&] { return handler.Events().back() == "stopped"; }));
  client.reset();
  // The server hears of it and ends the session.
  ASSERT_TRUE(waitFor([&] { return ack.Handler(0) && ack.Handler(0)->Events().back() == "disconnected"; }));
  server->Stop(nullptr);
  server.reset();
  // Counted after both transports are gone, so that a second, late call of the stop callback would
  // show.
  EXPECT_EQ(stops.Count(), 1u);
}

}  // namespace
