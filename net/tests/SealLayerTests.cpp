// The "seal" layer under the reliable layer over the in-memory datagram
// network, and over real UDP sockets: what a peer on the path sees, and
// what forged, changed, replayed, late and wrongly keyed datagrams do
// (dropped and counted, the link unharmed); the welcome of a server whose
// key is not pinned; the replay window at its edge.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/bytes/PooledByteSegments.h"
#include "net/tests/ReliableWorld.h"
#include "net/transport/layers/SealLayer.h"
#include "net/transport/layers/TlsLayer.h"
#include "testing/net/protocol/ProtocolTestServer.h"
#include "testing/net/protocol/TestProtocols.h"

namespace {

using namespace NetTesting;
using namespace Transport::Transports::Seal;
using Shared::CollectableByteArraySegmentWrapper;
using Transport::Transports::Tls::ClientTrust;
using Transport::Transports::Tls::TlsServerIdentity;

const std::string Marker = "plain-marker-Zk40";

// Trusts the given pin for the test's length, then puts the trust back.
class PinnedTrust {
 public:
  explicit PinnedTrust(const Transport::Transports::Tls::PublicKeyPin& pin)
      : mBefore(Transport::Transports::Tls::CurrentClientTrust()) {
    Transport::Transports::Tls::SetClientTrust(ClientTrust{false, {pin}});
  }
  ~PinnedTrust() { Transport::Transports::Tls::SetClientTrust(mBefore); }

 private:
  ClientTrust mBefore;
};

IMemoryBufferHolder* Marked(int32_t i) {
  auto* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  buffer->PushInt32(i, false);
  buffer->PushArrayCopy(reinterpret_cast<const uint8_t*>(Marker.data()), static_cast<int32_t>(Marker.size()), false);
  return buffer;
}

std::vector<uint8_t> BytesOf(const Message& message) {
  std::vector<uint8_t> out(static_cast<size_t>(message.Data->Count()));
  if (!out.empty()) message.Data->CopyTo(out, 0, 0, message.Data->Count());
  return out;
}

Message MessageOf(MessageId id, const std::vector<uint8_t>& bytes) {
  auto* array = CollectableByteArraySegmentWrapper::Construct(static_cast<int32_t>(bytes.size()));
  if (!bytes.empty()) std::memcpy(array->Array()->data() + array->Offset(), bytes.data(), bytes.size());
  return Message{id, array};
}

bool Holds(const std::vector<uint8_t>& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

struct SealedWorld {
  explicit SealedWorld(std::shared_ptr<const TlsServerIdentity> identity = TlsServerIdentity::Loopback())
      : world(DatagramNetwork::Settings{}, "reliable|5:seal|memudp|srv") {
    world.serverFactory.Register(std::make_unique<NoAckSealServerProducer>(std::move(identity)));
    world.clientFactory.Register(std::make_unique<NoAckSealClientProducer>());
  }
  NoAckSealServer* Seal() { return world.server->TryGetControl<NoAckSealServer>(); }
  // Every datagram the first client has in flight once its logic ticked,
  // taken off the link.
  std::vector<Message> TakeUp() {
    world.runner.Tick();
    std::vector<Message> taken;
    Message message;
    while (world.Inner(0)->Up().TryReceive(message)) taken.push_back(message);
    return taken;
  }
  void Inject(Message message) {
    world.net.Inject("srv", StringEndPoint::Make("client-0"), world.Inner(0)->ClientId(), message);
  }

  ReliableWorld world;
};

bool Connected(ReliableWorld::ClientEnd& end) { return end.handler.mEndPoint != nullptr; }

TEST(SealLayer, TheReliableChainRunsOverSealedDatagramsThatHideTheirPayload) {
  PinnedTrust trust(TlsServerIdentity::Loopback()->Pin());
  SealedWorld sealed;
  ASSERT_TRUE(sealed.world.StartServer());
  auto& client = sealed.world.AddClient(Bytes("session-key-Wq7"));
  ASSERT_TRUE(sealed.world.StepUntil([&] { return Connected(client); }, 200));
  EXPECT_EQ(sealed.world.ack.AckData(), std::vector<std::string>{"session-key-Wq7"});
  auto server = sealed.world.ack.Handler(0);
  ASSERT_TRUE(sealed.world.StepUntil([&] { return server->mEndPoint != nullptr; }, 50));
  // The room left under the datagram's 486 bytes.
  EXPECT_EQ(sealed.world.server->MessageMaxByteSize(), 486 - SealInfo::Overhead);

  ASSERT_EQ(client.handler.mEndPoint->Send(Marked(7)), SendResult::Ok);
  const std::vector<Message> wire = sealed.TakeUp();
  ASSERT_FALSE(wire.empty());
  for (const Message& message : wire) {
    const std::vector<uint8_t> bytes = BytesOf(message);
    EXPECT_FALSE(Holds(bytes, Marker));
    EXPECT_EQ(bytes[0], static_cast<uint8_t>(SealKind::Data));
    sealed.Inject(message);
  }
  ASSERT_TRUE(sealed.world.StepUntil([&] { return !server->Received().empty(); }, 100));
  EXPECT_EQ(server->Received()[0][0], 7);
  ASSERT_EQ(server->mEndPoint->Send(Marked(8)), SendResult::Ok);
  ASSERT_TRUE(sealed.world.StepUntil([&] { return !client.handler.Received().empty(); }, 100));
  EXPECT_EQ(client.handler.Received()[0][0], 8);
  const SealCounts counts = sealed.Seal()->Counts();
  EXPECT_GT(counts.Accepted, 0);
  EXPECT_EQ(counts.Forged + counts.Replayed + counts.Refused, 0);
}

struct HostileCase {
  const char* name;
  // What the attacker makes of a genuine datagram; the counter it should raise.
  std::vector<uint8_t> (*make)(const std::vector<uint8_t>& genuine);
  bool replay;
};

std::vector<uint8_t> Same(const std::vector<uint8_t>& genuine) { return genuine; }
std::vector<uint8_t> FlipABit(const std::vector<uint8_t>& genuine) {
  // In the ciphertext when there is one, else in the tag.
  std::vector<uint8_t> out = genuine;
  out[out.size() > static_cast<size_t>(SealInfo::Overhead) ? 13 : out.size() - 1] ^= 0x10;
  return out;
}
std::vector<uint8_t> FlipTheCounter(const std::vector<uint8_t>& genuine) {
  std::vector<uint8_t> out = genuine;
  out[5] ^= 0x40;  // a fresh counter, but not the one sealed
  return out;
}
std::vector<uint8_t> Forge(const std::vector<uint8_t>& genuine) {
  // The right session, a fresh counter, bytes of the attacker's own.
  std::vector<uint8_t> out(genuine.size(), 0xA5);
  std::copy(genuine.begin(), genuine.begin() + 5, out.begin());
  out[5] = 0xFF;
  out[6] = 0x7F;
  return out;
}
std::vector<uint8_t> WrongKey(const std::vector<uint8_t>& genuine) {
  // Sealed properly, but with a key the session never agreed.
  SealedMessage decoded;
  EXPECT_TRUE(DecodeSealed(genuine.data(), genuine.size(), decoded));
  SealKey other;
  uint8_t key[32];
  std::memset(key, 0x33, sizeof(key));
  other.Set(key);
  std::vector<uint8_t> plain(decoded.CiphertextSize, 0x11);
  std::vector<uint8_t> out(genuine.size());
  other.Seal(decoded.Session, decoded.Counter + 900, 0, 0, plain.data(), plain.size(), out.data());
  return out;
}
std::vector<uint8_t> UnknownSession(const std::vector<uint8_t>& genuine) {
  std::vector<uint8_t> out = genuine;
  out[1] ^= 0xFF;
  return out;
}
std::vector<uint8_t> Truncated(const std::vector<uint8_t>& genuine) {
  return std::vector<uint8_t>(genuine.begin(), genuine.begin() + 20);
}

class SealHostile : public ::testing::TestWithParam<HostileCase> {};

std::string CaseName(const ::testing::TestParamInfo<HostileCase>& tested) {
  std::string name = tested.param.name;
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
}

TEST_P(SealHostile, IsDroppedAndCountedAndTheLinkGoesOn) {
  const HostileCase& c = GetParam();
  PinnedTrust trust(TlsServerIdentity::Loopback()->Pin());
  SealedWorld sealed;
  ASSERT_TRUE(sealed.world.StartServer());
  auto& client = sealed.world.AddClient();
  ASSERT_TRUE(sealed.world.StepUntil([&] { return Connected(client); }, 200));
  auto server = sealed.world.ack.Handler(0);
  ASSERT_TRUE(sealed.world.StepUntil([&] { return server->mEndPoint != nullptr; }, 50));
  sealed.world.Step();

  ASSERT_EQ(client.handler.mEndPoint->Send(Marked(1)), SendResult::Ok);
  std::vector<Message> wire = sealed.TakeUp();
  ASSERT_FALSE(wire.empty());
  std::vector<std::vector<uint8_t>> genuine;
  std::vector<MessageId> ids;
  for (const Message& message : wire) {
    genuine.push_back(BytesOf(message));
    ids.push_back(message.Id);
  }
  const auto injectGenuine = [&] {
    for (Message& message : wire) sealed.Inject(message);
    wire.clear();
  };
  // A replay follows the genuine datagram; anything else goes first, while
  // its counter is still fresh, and the genuine one after it still counts.
  if (c.replay) injectGenuine();
  const SealCounts before = sealed.Seal()->Counts();
  for (size_t i = 0; i < genuine.size(); ++i) sealed.Inject(MessageOf(ids[i], c.make(genuine[i])));
  const SealCounts after = sealed.Seal()->Counts();
  const int64_t expected = static_cast<int64_t>(genuine.size());
  EXPECT_EQ(after.Accepted, before.Accepted) << c.name;
  EXPECT_EQ(after.Replayed - before.Replayed, c.replay ? expected : 0) << c.name;
  EXPECT_EQ(after.Forged - before.Forged, c.replay ? 0 : expected) << c.name;
  if (!c.replay) injectGenuine();
  ASSERT_TRUE(sealed.world.StepUntil([&] { return server->Received().size() == 1; }, 100)) << c.name;
  EXPECT_EQ(server->Received()[0][0], 1);

  // The link is unharmed: both ways still carry, nobody disconnected.
  ASSERT_EQ(client.handler.mEndPoint->Send(Marked(2)), SendResult::Ok);
  ASSERT_EQ(server->mEndPoint->Send(Marked(3)), SendResult::Ok);
  ASSERT_TRUE(sealed.world.StepUntil(
      [&] { return server->Received().size() == 2 && client.handler.Received().size() == 1; }, 200))
      << c.name;
  EXPECT_EQ(server->Received()[1][0], 2);
  EXPECT_EQ(client.handler.Received()[0][0], 3);
  for (const std::string& event : client.handler.Events()) {
    EXPECT_TRUE(event == "connected" || event == "received") << c.name << ": " << event;
  }
}

INSTANTIATE_TEST_SUITE_P(Datagrams, SealHostile,
                         ::testing::Values(HostileCase{"replayed", &Same, true},
                                           HostileCase{"bit flip", &FlipABit, false},
                                           HostileCase{"counter changed", &FlipTheCounter, false},
                                           HostileCase{"forged", &Forge, false},
                                           HostileCase{"wrong key", &WrongKey, false},
                                           HostileCase{"unknown session", &UnknownSession, false},
                                           HostileCase{"truncated", &Truncated, false}),
                         &CaseName);

TEST(SealLayer, AClientThatPinsAnotherKeyTakesNoWelcomeAndSendsNothingInTheClear) {
  const TlsServerIdentity::Made other = TlsServerIdentity::MakeSelfSigned({"localhost"}, {"127.0.0.1"}, 1);
  std::string error;
  auto stranger = TlsServerIdentity::FromPem(other.CertificatePem, other.PrivateKeyPem, error);
  ASSERT_TRUE(stranger) << error;
  PinnedTrust trust(TlsServerIdentity::Loopback()->Pin());
  SealedWorld sealed(stranger);
  ASSERT_TRUE(sealed.world.StartServer());
  auto& client = sealed.world.AddClient(Bytes("session-key-Wq7"));
  for (int i = 0; i < 100; ++i) {
    for (const Message& message : sealed.TakeUp()) {
      const std::vector<uint8_t> bytes = BytesOf(message);
      // Only hellos leave: the acknowledgement waits for keys.
      EXPECT_EQ(bytes[0], static_cast<uint8_t>(SealKind::Hello));
      EXPECT_FALSE(Holds(bytes, "session-key"));
      sealed.Inject(message);
    }
    sealed.world.Step();
  }
  EXPECT_FALSE(Connected(client));
  EXPECT_TRUE(sealed.world.ack.AckData().empty());
  auto* seal = client.transport->TryGetControl<NoAckSealClient>();
  ASSERT_NE(seal, nullptr);
  EXPECT_FALSE(seal->KeysAgreed());
  EXPECT_GE(seal->Counts().Refused, 1);
}

TEST(SealLayer, AClientWithoutAPinDoesNotStart) {
  PinnedTrust trust(TlsServerIdentity::Loopback()->Pin());
  Transport::Transports::Tls::SetClientTrust(ClientTrust{true, {}});
  SealedWorld sealed;
  ASSERT_TRUE(sealed.world.StartServer());
  auto& client = sealed.world.AddClient();
  sealed.world.Step();
  ASSERT_NE(client.transport, nullptr);
  EXPECT_FALSE(client.transport->IsStarted());
}

TEST(SealLayer, TheReplayWindowTakesEachCounterOnceAndNoneBehindIt) {
  ReplayWindow window;
  EXPECT_FALSE(window.Fresh(0));
  for (uint64_t c : {5u, 3u, 9u}) {
    ASSERT_TRUE(window.Fresh(c));
    window.Mark(c);
    EXPECT_FALSE(window.Fresh(c));
  }
  EXPECT_TRUE(window.Fresh(4));  // late, not seen, inside the window
  window.Mark(9 + SealInfo::ReplayWindow - 1);
  EXPECT_TRUE(window.Fresh(10));  // the oldest counter the window still holds
  EXPECT_FALSE(window.Fresh(9));  // seen, and now at the window's far edge
  EXPECT_FALSE(window.Fresh(8));  // one past it
  window.Mark(9 + SealInfo::ReplayWindow + 1);
  EXPECT_FALSE(window.Fresh(10));  // now one past the edge, never seen
  EXPECT_TRUE(window.Fresh(11));
  // A jump far ahead forgets everything behind.
  window.Mark(100000);
  EXPECT_FALSE(window.Fresh(100000 - SealInfo::ReplayWindow));
  EXPECT_TRUE(window.Fresh(100000 - SealInfo::ReplayWindow + 1));
  EXPECT_TRUE(window.Fresh(100001));
}

TEST(SealLayer, TheDecoderTakesOnlyWellFormedMessages) {
  std::vector<uint8_t> hello(SealInfo::HelloBytes, 0);
  hello[0] = 1;
  SealedMessage out;
  EXPECT_TRUE(DecodeSealed(hello.data(), hello.size(), out));
  EXPECT_FALSE(DecodeSealed(hello.data(), hello.size() - 1, out));  // an unpadded hello
  std::vector<uint8_t> data(SealInfo::Overhead, 0);
  data[0] = 3;
  EXPECT_FALSE(DecodeSealed(data.data(), data.size(), out));  // counter 0
  data[5] = 1;
  EXPECT_TRUE(DecodeSealed(data.data(), data.size(), out));
  EXPECT_EQ(out.CiphertextSize, 0u);
  EXPECT_FALSE(DecodeSealed(data.data(), data.size() - 1, out));
  std::vector<uint8_t> welcome = {2, 0, 0, 0, 1};
  welcome.resize(5 + 32, 7);
  welcome.insert(welcome.end(), {3, 0, 1, 2, 3, 2, 0, 9, 9});
  EXPECT_TRUE(DecodeSealed(welcome.data(), welcome.size(), out));
  EXPECT_EQ(out.IdentitySize, 3u);
  EXPECT_EQ(out.SignatureSize, 2u);
  welcome.push_back(0);  // a byte past the signature
  EXPECT_FALSE(DecodeSealed(welcome.data(), welcome.size(), out));
  const uint8_t other[] = {4, 0, 0};
  EXPECT_FALSE(DecodeSealed(other, sizeof(other), out));
}

TEST(SealLayer, TheMessageProtocolRunsOverRealUdpSockets) {
  using namespace ProtocolTesting;
  static const auto table = HashTableOf<ChatTestProtocol>();
  ProtocolTestServer host("reliable|10:seal|udp|127.0.0.1:{port}", true);
  host.Serve<ChatTestProtocol>(table.get(), [](ChatTestProtocol& p, auto&) {
    p.Echo.SetProcessor([](auto request) { request->Response(&request->Data()); });
    p.Fetch.SetProcessor([](auto request) { request->Fail("none"); });
  });
  ASSERT_TRUE(host.Start());
  TestClient<ChatTestProtocol> end(ClientTransport(host.ClientAddress()), table.get(), {}, NetTesting::Bytes("key"));
  ASSERT_TRUE(end.Run());
  ASSERT_TRUE(end.WaitConnected());
  std::atomic<int> replies{0};
  std::string answer;
  TestText text("over sealed datagrams", 1);
  end.Declarations()->Echo.Request(
      text,
      [&](auto& reply) {
        answer = reply.Response()->Text;
        ++replies;
        end.Changes.Notify();
      },
      [&](auto&) {
        ++replies;
        end.Changes.Notify();
      });
  EXPECT_TRUE(end.Changes.WaitFor([&] { return replies.load() > 0; }));
  EXPECT_EQ(answer, "over sealed datagrams");
  end.StopAndJoin();
}

}  // namespace
