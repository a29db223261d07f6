// The reliable-UDP chain names: parameter parsing, the rewritten addresses
// and a reliable echo over real UDP sockets built from "rudp2".

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "core/logic/PeriodicMultiLogicDriver.h"
#include "log/Log.h"
#include "net/sockets/rudp/RUdpChains.h"
#include "net/sockets/udp/UdpTransports.h"
#include "net/tests/SocketTestSupport.h"
#include "net/transport/TransportFactory.h"
#include "net/transport/reliable/ReliableTransports.h"

namespace {

using namespace SocketTesting;
using namespace Transport::Transports::RUdp;

// Parse is run over a table of good and bad parameters. The outputs hold junk beforehand, so a
// failing row proves that Parse resets them to an empty address and 0 seconds and does not merely
// leave them alone.
TEST(RUdpChains, ParametersAreAddressSlashSeconds) {
  struct Case {
    std::string Params;
    bool Ok;
    std::string Address;
    int32_t Seconds;
  };
  // The seconds are read leniently: leading zeros, blanks and a plus sign pass, and a second slash
  // ends the number. 99999999999 is refused because an int32_t ends at 2147483647.
  const std::vector<Case> cases = {
      {"127.0.0.1:7777/30", true, "127.0.0.1:7777", 30},
      {"127.0.0.1:7777/030", true, "127.0.0.1:7777", 30},
      {"127.0.0.1:7777/ 30 ", true, "127.0.0.1:7777", 30},
      {"127.0.0.1:7777/+7", true, "127.0.0.1:7777", 7},
      {"127.0.0.1:7777/30/ignored", true, "127.0.0.1:7777", 30},
      {"127.0.0.1:7777", false, "", 0},
      {"127.0.0.1:7777/", false, "", 0},
      {"127.0.0.1:7777/x", false, "", 0},
      {"127.0.0.1:7777/99999999999", false, "", 0},
  };
  for (const Case& c : cases) {
    std::string address = "stale";
    int32_t seconds = -1;
    EXPECT_EQ(AckReliableRawUdpProducer::Parse(c.Params, address, seconds), c.Ok) << c.Params;
    EXPECT_EQ(address, c.Address) << c.Params;
    EXPECT_EQ(seconds, c.Seconds) << c.Params;
  }
}

// Records what a producer asks of its factory.
class RecordingFactory : public Transport::Abstractions::ITransportFactory {
 public:
  // Returning null is enough here, since the test looks only at what was asked for. The address is
  // copied into a string because a string_view need not outlive the call.
  std::unique_ptr<Transport::Abstractions::ITransport> Construct(std::string_view address,
                                                                 Shared::IPeriodicLogicRunner* logicRunner) override {
    addresses.emplace_back(address);
    runners.push_back(logicRunner);
    return nullptr;
  }
  std::vector<std::string> addresses;
  std::vector<Shared::IPeriodicLogicRunner*> runners;
};

TEST(RUdpChains, ProducersRewriteTheirAddress) {
  // The driver is not started; the runner matters only as a pointer that can be recognized later
  // among the recorded ones.
  Shared::PeriodicMultiLogicDriver driver(std::make_unique<Shared::PeriodicLogicThreadedDriver>(Shared::DeltaTime(10)));
  Shared::PeriodicLogicMultiRunner runner(driver);
  RecordingFactory factory;
  AckReliableRawUdpProducer rudp2;
  AckRawRUdpClientProducer rudpClient;
  AckRawRUdpServerProducer rudpServer;
  EXPECT_EQ(rudp2.Name(), "rudp2");
  EXPECT_EQ(rudpClient.Name(), "rudp");
  EXPECT_EQ(rudpServer.Name(), "rudp");
  // The seconds are written as 030 but appear as 30 in the rewritten address, so the address is
  // built from the parsed number, not from the original text.
  rudp2.Produce("h:7777/030", factory, &runner);
  rudpClient.Produce("h:7777/30", factory, &runner);
  rudpServer.Produce("h:7777/30", factory, &runner);
  rudp2.Produce("h:7777", factory, &runner);  // no time-out: nothing asked
  // Four calls leave three addresses, because the one without a time-out returns before it reaches
  // the factory.
  EXPECT_EQ(factory.addresses, (std::vector<std::string>{"reliable|30:udp|h:7777", "reliable1|reliable2|30:udp_rr|h:7777",
                                                         "reliable1|reliable2|30:udp_rr|h:7777"}));
  // Only rudp2 hands its runner on to the inner transport; both rudp producers ask with null.
  EXPECT_EQ(factory.runners, (std::vector<Shared::IPeriodicLogicRunner*>{&runner, nullptr, nullptr}));
}

TEST(RUdpChains, ClientFactoryBuildsRudp2AndNothingForRudp) {
  auto& factory = Transport::ClientTransportFactory::Instance();
  // The cast shows what the rewriting leads to: the outermost object is the reliable client
  // itself, with no rudp2 wrapper around it.
  auto reliable = factory.Construct("rudp2|127.0.0.1:7777/30", nullptr);
  EXPECT_NE(dynamic_cast<Transport::Transports::Reliable::AckRawReliableClientNew*>(reliable.get()), nullptr);
  EXPECT_EQ(factory.Construct("rudp2|127.0.0.1:7777", nullptr), nullptr);
  EXPECT_EQ(factory.Construct("rudp|127.0.0.1:7777/30", nullptr), nullptr);
}

TEST(RUdpChains, Rudp2EchoesInOrderOverUdpSockets) {
  // A free port for the server (the reliable server does not tell its inner one).
  int32_t port = 0;
  {
    // Binding to port 0 lets the system choose a free port. The inner block destroys the probe
    // before the server binds the same number.
    Platform::Net::UdpSocket probe;
    probe.Bind(Platform::Net::SocketAddress(Loopback(), 0));
    port = probe.LocalPort();
  }
  const std::string address = "rudp2|127.0.0.1:" + std::to_string(port) + "/30";
  // The rudp2 address is rewritten to a reliable layer over udp, and those names are looked up in
  // the same factory, so all three producers have to be registered.
  Transport::TransportFactory servers;
  ASSERT_TRUE(servers.Register(std::make_unique<AckReliableRawUdpProducer>()));
  ASSERT_TRUE(servers.Register(std::make_unique<Transport::Transports::Reliable::AckRawReliableServerProducerNew>()));
  ASSERT_TRUE(servers.Register(std::make_unique<Transport::Transports::Udp::NoAckUnreliableRawUdpServerProducer>()));
  Acceptor acceptor;
  auto server = servers.ConstructAs<Transport::Abstractions::IAckRawServer>(address, nullptr);
  ASSERT_NE(server, nullptr);
  // Echoing is switched on before Init and Start, so it already holds when the first client
  // connects.
  acceptor.mEcho = true;
  ASSERT_TRUE(server->Init(&acceptor));
  ASSERT_TRUE(server->Start(nullptr, &Shared::Log::StaticLogger()));

  ClientHandler handler(BytesOf("rudp2-key"));
  auto client = Transport::ClientTransportFactory::Instance().ConstructAckRawClient(address, nullptr);
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(client->Init(&handler));
  ASSERT_TRUE(client->Start(nullptr, &Shared::Log::StaticLogger()));
  ASSERT_TRUE(handler.WaitConnected());
  EXPECT_EQ(acceptor.AckData(), std::vector<std::string>{"rudp2-key"});
  auto* endPoint = handler.EndPoint();
  ASSERT_NE(endPoint, nullptr);
  constexpr int32_t MESSAGE_COUNT = 200;
  // All 200 buffers are sent without waiting for replies; each holds i and 2 * i, so a swapped or
  // damaged one shows up by its index.
  for (int32_t i = 0; i < MESSAGE_COUNT; ++i) ASSERT_EQ(endPoint->Send(IntsBuffer({i, 2 * i})), SendResult::Ok) << i;
  // This wait has to succeed before the loop below, which indexes 200 entries without checking the
  // size.
  ASSERT_TRUE(handler.WaitReceived(MESSAGE_COUNT));
  const auto received = handler.Received();
  for (int32_t i = 0; i < MESSAGE_COUNT; ++i) EXPECT_EQ(received[static_cast<size_t>(i)], (std::vector<int32_t>{i, 2 * i}));
  client->Stop(nullptr);
  server->Stop(nullptr);
}

}  // namespace
