// What a peer in the middle sees of a battle's connection on each chain
// the offline relay serves (RelayChainTemplate): a forwarder on loopback
// between the participant and the relay keeps every byte, and neither the
// battle's session key nor the frame's bytes are in them, except on the
// plain tcp chain, the control that shows the forwarder sees them. And
// over tls, what one run of the relay's work sends a participant shares
// its records.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/transport/layers/TlsLayer.h"
#include "servers/relay/RelayServer.h"
#include "testing/net/RecordingTcpProxy.h"
#include "testing/net/UdpRelay.h"
#include "testing/net/protocol/ProtocolModelsSupport.h"
#include "testing/net/protocol/ProtocolTestServer.h"
#include "testing/net/protocol/RelayTestClient.h"

namespace {

using namespace Servers::Relay;

const PlayerRole RoleA(1, 0);
const PlayerRole RoleB(1, 1);
constexpr const char* KEY = "battle-5f0e2c9a41d7b3e6a8c2d4f1";

std::unique_ptr<Shared::Protocol::BattleDescription> DescriptionFor(PlayerRole role) {
  return std::make_unique<Shared::Protocol::BattleDescription>(
      std::make_unique<Shared::Battle::Common::BattleTopology>(), role, Shared::Battle::Common::ClientId(5), "mission",
      Shared::Battle::Common::BattleScriptType::Basic_1x1, Shared::Battle::Common::MatchMakerBasketType::BeginnerCoop,
      std::make_unique<Shared::Battle::Common::PlayerDataSet>(), 31, Shared::Protocol::ResourcesList::Empty(), true);
}

// The udp forwarder pumped on a thread of its own until it goes.
class PumpedUdpRelay {
 public:
  explicit PumpedUdpRelay(int32_t port) : mRelay(port) {
    mThread = std::thread([this] {
      while (!mStop.load()) {
        mRelay.WaitReadable(5);
        mRelay.Pump();
      }
    });
  }
  ~PumpedUdpRelay() { Stop(); }
  int32_t Port() const { return mRelay.LocalPort(); }
  // Stops the pump; what it forwarded.
  std::string Stop() {
    mStop.store(true);
    if (mThread.joinable()) mThread.join();
    return mRelay.Seen();
  }

 private:
  Testing::UdpRelay mRelay;
  std::atomic<bool> mStop{false};
  std::thread mThread;
};

struct WireCase {
  const char* Transport;
  bool Datagrams;
  bool Plain;
};

class RelayWire : public ::testing::TestWithParam<WireCase> {};

TEST_P(RelayWire, TheSessionKeyAndTheFramesCrossOnlyEncrypted) {
  const WireCase c = GetParam();
  ProtocolTesting::EnsureProtocolModels();
  ProtocolTesting::TrustLoopbackIdentity();
  const std::optional<std::string> chain = RelayChainTemplate(c.Transport, "127.0.0.1");
  ASSERT_TRUE(chain);
  EXPECT_EQ(Transport::Transports::Tls::IsEncryptedChain(*chain), !c.Plain) << *chain;
  RelayServer relay(*chain, Transport::Transports::Tls::TlsServerIdentity::Loopback());
  std::vector<RelayParticipant> participants;
  participants.push_back({KEY, DescriptionFor(RoleA)});
  participants.push_back({"battle-other-side", DescriptionFor(RoleB)});
  ASSERT_TRUE(relay.AddBattle(std::move(participants)));
  ASSERT_TRUE(relay.Start());

  std::unique_ptr<Testing::RecordingTcpProxy> tcp;
  std::unique_ptr<PumpedUdpRelay> udp;
  int32_t port = 0;
  if (c.Datagrams) {
    udp = std::make_unique<PumpedUdpRelay>(relay.Port());
    port = udp->Port();
  } else {
    tcp = std::make_unique<Testing::RecordingTcpProxy>(relay.Port());
    port = tcp->Port();
  }
  std::string address = *chain;
  address.replace(address.find("{port}"), 6, std::to_string(port));
  auto a = std::make_unique<ProtocolTesting::RelayTestClient>(address, relay.HashTable(), RoleA, KEY);
  auto b = std::make_unique<ProtocolTesting::RelayTestClient>(relay.ClientAddress(), relay.HashTable(), RoleB,
                                                              "battle-other-side");
  ASSERT_TRUE(a->Connect());
  ASSERT_TRUE(b->Connect());
  ASSERT_TRUE(a->WaitLines(1) && b->WaitLines(1));
  a->SendReady();
  b->SendReady();
  ASSERT_TRUE(a->WaitLines(2));
  // A frame whose bytes stand out: 0x5A17C0DE twice.
  ASSERT_TRUE(a->SendFrame({0x5A17C0DE, 0x5A17C0DE}));
  ASSERT_TRUE(b->WaitLines(3));
  a->Client().StopAndJoin();
  b->Client().StopAndJoin();
  const std::string wire = udp ? udp->Stop() : tcp->Seen();

  EXPECT_GT(wire.size(), 100u);
  const std::string key(KEY);
  const std::string frame = "\xDE\xC0\x17\x5A\xDE\xC0\x17\x5A";
  const bool sawKey = wire.find(key.substr(7, 16)) != std::string::npos;
  const bool sawFrame = wire.find(frame) != std::string::npos || wire.find("\x5A\x17\xC0\xDE\x5A\x17\xC0\xDE") !=
                                                                      std::string::npos;
  EXPECT_EQ(sawKey, c.Plain);
  if (!c.Plain) {
    EXPECT_FALSE(sawFrame);
  }
}

// TLS application-data records (type 23, TLS 1.2 framing, which TLS 1.3
// keeps on the wire) in a stretch of one direction's bytes. A record's head
// gives its length, and the search goes on past its end, so bytes of the
// ciphertext are never taken for a head; the transport's own framing
// between records is skipped by the search.
int32_t RecordsIn(const std::string& wire) {
  int32_t records = 0;
  for (size_t at = wire.find("\x17\x03\x03"); at != std::string::npos && at + 5 <= wire.size();) {
    ++records;
    const size_t length = (size_t(uint8_t(wire[at + 3])) << 8) | uint8_t(wire[at + 4]);
    at = wire.find("\x17\x03\x03", at + 5 + length);
  }
  return records;
}

struct GatherCase {
  const char* Name;
  // Values of each frame sent in one run of the relay's work, in order.
  std::vector<int32_t> Sizes;
  // Records on the wire: the frames up to a record's worth (16 KiB) share
  // one; a frame larger than that goes after them in records of its own
  // (here 6,000 values that do not compress: two records), and the
  // frames behind it start another.
  int32_t Records;
};

// The relay's tls chain, with the models registered and the loopback
// identity trusted.
std::string TrustedTlsChain() {
  ProtocolTesting::EnsureProtocolModels();
  ProtocolTesting::TrustLoopbackIdentity();
  return *RelayChainTemplate("tls", "127.0.0.1");
}

// The relay over tls with a battle of A, behind a proxy that keeps what
// crossed, and B, both ready (A has its two lines).
struct ReadyTlsPair {
  explicit ReadyTlsPair(std::chrono::milliseconds window = std::chrono::milliseconds(-1))
      : Chain(TrustedTlsChain()), Relay(Chain, Transport::Transports::Tls::TlsServerIdentity::Loopback()) {
    if (window.count() >= 0) Relay.SetGatherWindow(window);
  }
  ::testing::AssertionResult Start() {
    std::vector<RelayParticipant> participants;
    participants.push_back({KEY, DescriptionFor(RoleA)});
    participants.push_back({"battle-other-side", DescriptionFor(RoleB)});
    Battle = Relay.AddBattle(std::move(participants));
    if (!Battle || !Relay.Start()) return ::testing::AssertionFailure() << "the relay did not start its battle";
    Proxy = std::make_unique<Testing::RecordingTcpProxy>(Relay.Port());
    std::string address = Chain;
    address.replace(address.find("{port}"), 6, std::to_string(Proxy->Port()));
    A = std::make_unique<ProtocolTesting::RelayTestClient>(address, Relay.HashTable(), RoleA, KEY);
    B = std::make_unique<ProtocolTesting::RelayTestClient>(Relay.ClientAddress(), Relay.HashTable(), RoleB,
                                                           "battle-other-side");
    if (!A->Connect() || !B->Connect()) return ::testing::AssertionFailure() << "a client did not connect";
    if (!A->WaitLines(1) || !B->WaitLines(1)) return ::testing::AssertionFailure() << "no battle for a client";
    A->SendReady();
    B->SendReady();
    if (!A->WaitLines(2)) return ::testing::AssertionFailure() << "the battle did not start";
    return ::testing::AssertionSuccess();
  }
  void Stop() {
    A->Client().StopAndJoin();
    B->Client().StopAndJoin();
  }

  std::string Chain;
  RelayServer Relay;
  std::optional<BattleId> Battle;
  std::unique_ptr<Testing::RecordingTcpProxy> Proxy;
  std::unique_ptr<ProtocolTesting::RelayTestClient> A;
  std::unique_ptr<ProtocolTesting::RelayTestClient> B;
};

class RelayGather : public ::testing::TestWithParam<GatherCase> {};

TEST_P(RelayGather, FramesOfOneRunOfWorkShareARecordAndArriveApartInOrder) {
  const GatherCase c = GetParam();
  ReadyTlsPair pair;
  ASSERT_TRUE(pair.Start());
  RelayServer& relay = pair.Relay;
  const BattleId battle = *pair.Battle;
  ProtocolTesting::RelayTestClient& a = *pair.A;
  const size_t before = pair.Proxy->FromServer().size();

  // B's frames as the relay forwards them, packed by B's codec; each
  // frame's first value is its number.
  BattleRelayServer::Protocol::RelaySyncCodec codec(RoleB);
  std::vector<Shared::Buffer::IMemoryBufferHolder*> frames;
  uint32_t noise = 12345;
  for (size_t f = 0; f < c.Sizes.size(); ++f) {
    auto* frame = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
    frame->ShowBufferUnsafe()->PushInt32(int32_t(100 + f), false);
    for (int32_t v = 1; v < c.Sizes[f]; ++v) {
      noise = noise * 1664525u + 1013904223u;
      frame->ShowBufferUnsafe()->PushInt32(int32_t(noise), false);
    }
    ASSERT_TRUE(codec.PackOutgoing(*frame->ShowBufferUnsafe()));
    frames.push_back(frame);
  }
  relay.Post([&] {
    const std::optional<size_t> to = relay.IndexOf(battle, RoleA);
    for (auto* frame : frames) {
      if (to) {
        (void)relay.SendIncoming(battle, *to, frame);
      } else {
        frame->Release();
      }
    }
  });
  ASSERT_TRUE(a.WaitLines(2 + c.Sizes.size()));
  const std::vector<std::string> lines = a.Lines();
  for (size_t f = 0; f < c.Sizes.size(); ++f) {
    const std::string head = "frame " + std::to_string(RoleB.ConvertTo()) + ": " + std::to_string(100 + f);
    EXPECT_EQ(lines[2 + f].substr(0, head.size()), head) << f;
  }
  // A read the frames; every record that carried them has passed the proxy.
  EXPECT_EQ(RecordsIn(pair.Proxy->FromServer().substr(before)), c.Records);
  pair.Stop();
}

struct WindowCase {
  const char* Name;
  // The gather window, in ms.
  int64_t WindowMs;
  // Each a run of work of its own, in order: 'F' a frame of B's that the
  // relay forwards to A, 'C' any other work (it sends nothing).
  std::string Runs;
  // Records on the wire: the frames of the runs within one window share
  // one (all of them fit a record); other work sends what was held before
  // it runs; without a window each run's frames go in a record of their own.
  int32_t Records;
};

class RelayGatherWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(RelayGatherWindow, FramesOfRunsWithinTheWindowShareARecord) {
  const WindowCase c = GetParam();
  // Long enough that the runs below, posted one after the other, fall in
  // one window on any machine.
  ReadyTlsPair pair{std::chrono::milliseconds(c.WindowMs)};
  ASSERT_TRUE(pair.Start());
  RelayServer& relay = pair.Relay;
  const BattleId battle = *pair.Battle;
  ProtocolTesting::RelayTestClient& a = *pair.A;
  ProtocolTesting::RelayTestClient& b = *pair.B;
  // The start's own record is on the wire before the frames' runs.
  ASSERT_TRUE(relay.WaitFor([&] { return RecordsIn(pair.Proxy->FromServer()) > 0; }));
  const size_t before = pair.Proxy->FromServer().size();

  // Each of B's frames is taken in a run of its own: the next goes once the
  // relay has counted it.
  int32_t frames = 0;
  for (char run : c.Runs) {
    if (run == 'C') {
      relay.Post([] {});
      continue;
    }
    std::vector<int32_t> values{100 + frames++};
    ASSERT_TRUE(b.SendFrame({values[0], 7919, 2 * 7919, 3 * 7919}));
    ASSERT_TRUE(relay.WaitFor([&] { return relay.Figures(battle, RoleB).FramesIn == frames; }));
  }
  ASSERT_TRUE(a.WaitLines(2 + size_t(frames)));
  const std::vector<std::string> lines = a.Lines();
  for (int32_t f = 0; f < frames; ++f) {
    const std::string head = "frame " + std::to_string(RoleB.ConvertTo()) + ": " + std::to_string(100 + f);
    EXPECT_EQ(lines[2 + size_t(f)].substr(0, head.size()), head) << f;
  }
  EXPECT_EQ(RecordsIn(pair.Proxy->FromServer().substr(before)), c.Records);
  pair.Stop();
}

INSTANTIATE_TEST_SUITE_P(Windows, RelayGatherWindow,
                         ::testing::Values(WindowCase{"ThreeRunsInOneWindow", 300, "FFF", 1},
                                           WindowCase{"OtherWorkBetween", 300, "FFCF", 2},
                                           WindowCase{"NoWindow", 0, "FFF", 3}),
                         [](const auto& c) { return std::string(c.param.Name); });

INSTANTIATE_TEST_SUITE_P(Runs, RelayGather,
                         ::testing::Values(GatherCase{"FiveSmall", {30, 30, 30, 30, 30}, 1},
                                           GatherCase{"AroundALargeOne", {30, 30, 30, 6000, 30, 30}, 4}),
                         [](const auto& c) { return std::string(c.param.Name); });

INSTANTIATE_TEST_SUITE_P(Chains, RelayWire,
                         ::testing::Values(WireCase{"tls", false, false}, WireCase{"seal", true, false},
                                           WireCase{"rudp3", true, false}, WireCase{"tcp", false, true},
                                           WireCase{"udp", true, true}),
                         [](const auto& c) { return std::string(c.param.Transport); });

}  // namespace
