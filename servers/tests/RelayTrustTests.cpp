// Whom the relay's ends trust, with hostile peers on loopback: the relay
// on its default chain (tls over tcp) admits no plain client, even one
// holding a battle's key, and that key stays free for the participant who
// comes over tls; God's peer of the servers' process, which trusts only
// its relay's pinned key, refuses a relay of another certificate before
// its key leaves it (a recording forwarder in front of the impostor sees
// no key), and the impostor never sees it connect.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "servers/OfflineServers.h"
#include "servers/game/GodPeers.h"
#include "servers/relay/RelayServer.h"
#include "testing/LogCapture.h"
#include "testing/net/RecordingTcpProxy.h"
#include "testing/net/protocol/ProtocolModelsSupport.h"
#include "testing/net/protocol/ProtocolTestServer.h"
#include "testing/net/protocol/RelayTestClient.h"

namespace {

using namespace Servers::Relay;

const PlayerRole God(1, 0);
const PlayerRole RoleA(2, 0);
const PlayerRole RoleB(3, 0);
constexpr const char* GOD_KEY = "god-7c41e9b2d05a83f6e1c4";
constexpr const char* KEY_A = "player-a-93d1f07b2c6e45a8";
constexpr const char* KEY_B = "player-b-2e8a61c4f9d03b7e";

std::unique_ptr<Shared::Protocol::BattleDescription> DescriptionFor(PlayerRole role) {
  return std::make_unique<Shared::Protocol::BattleDescription>(
      std::make_unique<Shared::Battle::Common::BattleTopology>(), role, Shared::Battle::Common::ClientId(5), "mission",
      Shared::Battle::Common::BattleScriptType::Basic_1x1, Shared::Battle::Common::MatchMakerBasketType::BeginnerCoop,
      std::make_unique<Shared::Battle::Common::PlayerDataSet>(), 41, Shared::Protocol::ResourcesList::Empty(), true);
}

std::string WithPort(std::string address, int32_t port) {
  address.replace(address.find("{port}"), 6, std::to_string(port));
  return address;
}

TEST(RelayTrust, APlainClientWithABattlesKeyIsNotAdmittedByTheTlsRelay) {
  ProtocolTesting::EnsureProtocolModels();
  ProtocolTesting::TrustLoopbackIdentity();
  const std::string chain = *RelayChainTemplate("tls", "127.0.0.1");
  RelayServer relay(chain, Transport::Transports::Tls::TlsServerIdentity::Loopback());
  std::vector<RelayParticipant> participants;
  participants.push_back({KEY_A, DescriptionFor(RoleA)});
  participants.push_back({KEY_B, DescriptionFor(RoleB)});
  const std::optional<BattleId> battle = relay.AddBattle(std::move(participants));
  ASSERT_TRUE(battle);
  ASSERT_TRUE(relay.Start());

  // Plain bytes at the tls port: the handshake never completes.
  ProtocolTesting::RelayTestClient plain("tcp|127.0.0.1:" + std::to_string(relay.Port()), relay.HashTable(), RoleA,
                                         KEY_A);
  ASSERT_TRUE(plain.Client().Run());
  ASSERT_TRUE(plain.Client().WaitStopped());
  EXPECT_EQ(plain.Client().ConnectedHooks(), 0);
  EXPECT_TRUE(plain.Lines().empty());
  EXPECT_FALSE(relay.Figures(*battle, RoleA).Connected);

  // The key was not taken: its participant comes over tls and is prepared.
  ProtocolTesting::RelayTestClient a(relay.ClientAddress(), relay.HashTable(), RoleA, KEY_A);
  ASSERT_TRUE(a.Connect());
  ASSERT_TRUE(a.WaitLines(1));
  EXPECT_EQ(a.Lines()[0].rfind("PrepareToBattle", 0), 0u) << a.Lines()[0];
  EXPECT_TRUE(relay.WaitFor([&] { return relay.Figures(*battle, RoleA).Connected; }));
  a.Client().StopAndJoin();
}

TEST(RelayTrust, GodsPeerRefusesARelayOfAnotherCertificateBeforeItsKeyLeaves) {
  ProtocolTesting::EnsureProtocolModels();
  // The servers' process trusts its own relay's key (here the loopback
  // identity); the impostor has a key of its own for the same address.
  ProtocolTesting::TrustLoopbackIdentity();
  std::string error;
  const auto stranger = Servers::MakeServerIdentity("127.0.0.1", error);
  ASSERT_NE(stranger, nullptr) << error;
  const std::string chain = *RelayChainTemplate("tls", "127.0.0.1");
  RelayServer impostor(chain, stranger);
  std::vector<RelayParticipant> participants;
  participants.push_back({GOD_KEY, DescriptionFor(God)});
  participants.push_back({KEY_A, DescriptionFor(RoleA)});
  const std::optional<BattleId> battle = impostor.AddBattle(std::move(participants));
  ASSERT_TRUE(battle);
  ASSERT_TRUE(impostor.Start());
  Testing::RecordingTcpProxy wire(impostor.Port());

  Testing::LogCapture log;
  {
    Servers::Game::GodPeers gods(CLIENT_CONTENT_DIR);
    Servers::Game::FormedBattle formed;
    formed.RelayBattle = *battle;
    formed.BattleId = 41;
    formed.RelayAddress = WithPort(chain, wire.Port());
    formed.GodKey = GOD_KEY;
    ASSERT_TRUE(gods.Join(formed));
    const auto refused = [&] {
      for (const std::string& line : log.Formatted()) {
        if (line.find("certificate does not verify") != std::string::npos) return true;
      }
      return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!refused() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_TRUE(refused());
  }
  EXPECT_GE(wire.Connections(), 1);
  const std::string seen = wire.Seen();
  EXPECT_EQ(seen.find(std::string(GOD_KEY).substr(4, 12)), std::string::npos);
  EXPECT_FALSE(impostor.Figures(*battle, God).Connected);
  EXPECT_EQ(impostor.Figures(*battle, God).FramesIn, 0);
  for (const std::string& line : log.Formatted()) EXPECT_EQ(line.find(GOD_KEY), std::string::npos) << line;
}

}  // namespace
