// The product relay with several battles at once, driven by plain clients
// of the relay protocol over "tcp" and "rudp3" on loopback (each client on
// a driver thread of its own): battles kept apart by their keys, the
// results handed to the one who added the battle, a participant that
// comes back with its key, keys that no battle knows. Every wait has a
// deadline.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "battle/common/protocol/BattleResults.h"
#include "net/transport/layers/TlsLayer.h"
#include "platform/net/Sockets.h"
#include "servers/relay/RelayServer.h"
#include "testing/LogCapture.h"
#include "testing/net/protocol/ProtocolModelsSupport.h"
#include "testing/net/protocol/ProtocolTestServer.h"
#include "testing/net/protocol/RelayTestClient.h"

namespace {

using namespace Servers::Relay;
using ProtocolTesting::DescriptionFor;
using ProtocolTesting::RelayTestClient;

const PlayerRole RoleA(1, 0);
const PlayerRole RoleB(1, 1);

std::vector<RelayParticipant> Pair(const std::string& keyA, const std::string& keyB, int64_t battleId) {
  std::vector<RelayParticipant> out;
  out.push_back({keyA, DescriptionFor(RoleA, battleId)});
  out.push_back({keyB, DescriptionFor(RoleB, battleId)});
  return out;
}

// The results the relay ended battles with, by battle.
struct Endings {
  std::mutex Lock;
  std::map<BattleId, int64_t> Results;  // -1: ended without a result
  BattleEnded Hook() {
    return [this](BattleId id, std::shared_ptr<Shared::Meta::BattleResult> result) {
      std::lock_guard<std::mutex> guard(Lock);
      Results[id] = result ? result->BattleId() : -1;
    };
  }
  std::map<BattleId, int64_t> Seen() {
    std::lock_guard<std::mutex> guard(Lock);
    return Results;
  }
};

std::unique_ptr<RelayTestClient> Client(RelayServer& relay, PlayerRole role, const std::string& key) {
  return std::make_unique<RelayTestClient>(relay.ClientAddress(), relay.HashTable(), role, key);
}

class RelayServerOverChain : public ::testing::TestWithParam<std::string> {};

TEST_P(RelayServerOverChain, BattlesByKeyStayApartAndEndWithTheirResults) {
  ProtocolTesting::EnsureProtocolModels();
  // The encrypted chains serve the loopback identity, which the clients pin.
  const bool encrypted = Transport::Transports::Tls::IsEncryptedChain(GetParam());
  if (encrypted) ProtocolTesting::TrustLoopbackIdentity();
  RelayServer relay(GetParam(), encrypted ? Transport::Transports::Tls::TlsServerIdentity::Loopback() : nullptr);
  Endings endings;
  const auto first = relay.AddBattle(Pair("k1-a", "k1-b", 101), {}, nullptr, endings.Hook());
  const auto second = relay.AddBattle(Pair("k2-a", "k2-b", 202), {}, nullptr, endings.Hook());
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(relay.Start());
  EXPECT_EQ(relay.BattleCount(), 2u);

  auto a1 = Client(relay, RoleA, "k1-a");
  auto b1 = Client(relay, RoleB, "k1-b");
  auto a2 = Client(relay, RoleA, "k2-a");
  auto b2 = Client(relay, RoleB, "k2-b");
  for (RelayTestClient* c : {a1.get(), b1.get(), a2.get(), b2.get()}) {
    ASSERT_TRUE(c->Connect());
    ASSERT_TRUE(c->WaitLines(1));
    c->SendReady();
  }
  for (RelayTestClient* c : {a1.get(), b1.get(), a2.get(), b2.get()}) ASSERT_TRUE(c->WaitLines(2));
  EXPECT_EQ(a1->Lines()[0], "PrepareToBattle [role(1;0)] 101");
  EXPECT_EQ(a2->Lines()[0], "PrepareToBattle [role(1;0)] 202");
  EXPECT_EQ(b1->Lines()[1], "StartBattle");

  // Each battle's frames reach its own other participant only (role byte 16: team 1, index 0).
  ASSERT_TRUE(a1->SendFrame({1, 2}));
  ASSERT_TRUE(a2->SendFrame({9}));
  ASSERT_TRUE(b1->WaitLines(3));
  ASSERT_TRUE(b2->WaitLines(3));
  EXPECT_EQ(b1->Lines()[2], "frame 16: 1 2");
  EXPECT_EQ(b2->Lines()[2], "frame 16: 9");

  // The second battle ends first; each ends with a result of its own.
  a2->SendResult(202);
  b2->SendResult(202);
  ASSERT_TRUE(a2->WaitLines(3));
  EXPECT_EQ(a2->Lines()[2], "FinishBattle 202");
  a1->SendResult(101);
  b1->SendResult(101);
  ASSERT_TRUE(b1->WaitLines(4));
  EXPECT_EQ(b1->Lines()[3], "FinishBattle 101");
  ASSERT_TRUE(relay.WaitFor([&] { return endings.Seen().size() == 2; }));
  EXPECT_EQ(endings.Seen(), (std::map<BattleId, int64_t>{{*first, 101}, {*second, 202}}));
  ASSERT_TRUE(a1->WaitLines(3));
  EXPECT_EQ(a1->Lines(), (std::vector<std::string>{"PrepareToBattle [role(1;0)] 101", "StartBattle", "FinishBattle 101"}))
      << "nothing of the other battle";

  // A battle whose participants all left is forgotten, its keys with it.
  // (A reconnectable link keeps a stopped client's session for its 30 s,
  // waiting for the client to come back: nobody has left before then.)
  for (RelayTestClient* c : {a1.get(), b1.get(), a2.get(), b2.get()}) c->Client().StopAndJoin();
  // (Nor does a refused client of the reliable datagram layer hear of it
  // before its own time-out.)
  if (GetParam().find("reconnectable") != std::string::npos || GetParam().find("reliable|") == 0) return;
  ASSERT_TRUE(relay.WaitFor([&] { return relay.BattleCount() == 0; }));
  auto late = Client(relay, RoleA, "k1-a");
  ASSERT_TRUE(late->Client().Run());
  EXPECT_TRUE(late->Client().WaitStopped());
}

INSTANTIATE_TEST_SUITE_P(Chains, RelayServerOverChain,
                         ::testing::Values("tcp|127.0.0.1:{port}", "rudp3|127.0.0.1:{port}/30",
                                           "zip|reconnectable|30:tcp|127.0.0.1:{port}", "tls|tcp|127.0.0.1:{port}",
                                           "reliable|30:seal|udp|127.0.0.1:{port}",
                                           "reliable|30:udp|127.0.0.1:{port}", "tls|rudp3|127.0.0.1:{port}/30"));

TEST(RelayServerTest, AParticipantComesBackWithItsKeyIntoTheRunningBattle) {
  ProtocolTesting::EnsureProtocolModels();
  Testing::LogCapture log;
  RelayServer relay("tcp|127.0.0.1:{port}");
  Endings endings;
  const auto id = relay.AddBattle(Pair("s3cr3t-a", "s3cr3t-b", 7), {}, nullptr, endings.Hook());
  ASSERT_TRUE(id);
  ASSERT_TRUE(relay.Start());
  auto a = Client(relay, RoleA, "s3cr3t-a");
  auto b = Client(relay, RoleB, "s3cr3t-b");
  ASSERT_TRUE(a->Connect() && b->Connect());
  ASSERT_TRUE(a->WaitLines(1) && b->WaitLines(1));
  a->SendReady();
  b->SendReady();
  ASSERT_TRUE(a->WaitLines(2) && b->WaitLines(2));

  // While A is there its key admits nobody else; a key nobody gave, never.
  auto twin = Client(relay, RoleA, "s3cr3t-a");
  ASSERT_TRUE(twin->Client().Run());
  EXPECT_TRUE(twin->Client().WaitStopped());
  auto stranger = Client(relay, RoleA, "s3cr3t-x");
  ASSERT_TRUE(stranger->Client().Run());
  EXPECT_TRUE(stranger->Client().WaitStopped());

  a->Client().StopAndJoin();
  ASSERT_TRUE(b->WaitLines(3));
  EXPECT_EQ(b->Lines()[2], "PlayerDisconnected [role(1;0)]");
  // Back with its key: prepared again and told the battle runs, and its
  // frames reach B as before.
  auto again = Client(relay, RoleA, "s3cr3t-a");
  ASSERT_TRUE(again->Connect());
  ASSERT_TRUE(again->WaitLines(2));
  EXPECT_EQ(again->Lines(), (std::vector<std::string>{"PrepareToBattle [role(1;0)] 7", "StartBattle"}));
  ASSERT_TRUE(again->SendFrame({5}));
  ASSERT_TRUE(b->WaitLines(4));
  EXPECT_EQ(b->Lines()[3], "frame 16: 5");
  again->SendResult(7);
  b->SendResult(7);
  ASSERT_TRUE(b->WaitLines(5));
  EXPECT_EQ(b->Lines()[4], "FinishBattle 7");
  ASSERT_TRUE(relay.WaitFor([&] { return endings.Seen().size() == 1; }));

  // An ended battle takes nobody back.
  again->Client().StopAndJoin();
  ASSERT_TRUE(relay.WaitFor([&] { return relay.Figures(*id, RoleA).Connected == false; }));
  auto after = Client(relay, RoleA, "s3cr3t-a");
  ASSERT_TRUE(after->Client().Run());
  EXPECT_TRUE(after->Client().WaitStopped());
  for (const std::string& line : log.Texts()) EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
}

// God's peer that comes back after the others heard it leave (one of them
// took its part) is told so, and of the player who left meanwhile: every
// departure the others heard, its own too. A player who comes back hears
// the others' departures, not its own.
TEST(RelayServerTest, OneBackInTheBattleHearsTheDeparturesTheOthersHeardGodsPeerItsOwnToo) {
  ProtocolTesting::EnsureProtocolModels();
  Testing::LogCapture log;
  RelayServer relay("tcp|127.0.0.1:{port}");
  const PlayerRole god(1, 0), first(2, 0), second(2, 1);
  std::vector<RelayParticipant> participants;
  for (const auto& [role, key] : {std::pair{god, "k-god"}, std::pair{first, "k-first"}, std::pair{second, "k-second"}}) {
    participants.push_back({key, std::make_unique<Shared::Protocol::BattleDescription>(
                                     std::make_unique<Shared::Battle::Common::BattleTopology>(
                                         true, true,
                                         std::vector<std::vector<Shared::Battle::Common::ClientId>>{
                                             {Shared::Battle::Common::ClientId(11), Shared::Battle::Common::ClientId(12)}}),
                                     role, Shared::Battle::Common::ClientId(5), "mission",
                                     Shared::Battle::Common::BattleScriptType::Basic_1x1,
                                     Shared::Battle::Common::MatchMakerBasketType::BeginnerCoop,
                                     std::make_unique<Shared::Battle::Common::PlayerDataSet>(), 8,
                                     Shared::Protocol::ResourcesList::Empty(), true)});
  }
  ASSERT_TRUE(relay.AddBattle(std::move(participants)));
  ASSERT_TRUE(relay.Start());
  auto g = Client(relay, god, "k-god");
  auto a = Client(relay, first, "k-first");
  auto b = Client(relay, second, "k-second");
  ASSERT_TRUE(g->Connect() && a->Connect() && b->Connect());
  ASSERT_TRUE(g->WaitLines(1) && a->WaitLines(1) && b->WaitLines(1));
  for (auto* client : {g.get(), a.get(), b.get()}) client->SendReady();
  ASSERT_TRUE(g->WaitLines(2) && a->WaitLines(2) && b->WaitLines(2));
  // The second player leaves, then God's peer.
  b->Client().StopAndJoin();
  ASSERT_TRUE(g->WaitLines(3) && a->WaitLines(3));
  g->Client().StopAndJoin();
  ASSERT_TRUE(a->WaitLines(4));
  EXPECT_EQ(a->Lines()[3], "PlayerDisconnected " + god.ToString());

  auto godAgain = Client(relay, god, "k-god");
  ASSERT_TRUE(godAgain->Connect());
  ASSERT_TRUE(godAgain->WaitLines(4));
  EXPECT_EQ(godAgain->Lines(), (std::vector<std::string>{"PrepareToBattle " + god.ToString() + " 8", "StartBattle",
                                                         "PlayerDisconnected " + second.ToString(),
                                                         "PlayerDisconnected " + god.ToString()}));
  auto secondAgain = Client(relay, second, "k-second");
  ASSERT_TRUE(secondAgain->Connect());
  ASSERT_TRUE(secondAgain->WaitLines(3));
  // Its frames show that nothing more came before them.
  ASSERT_TRUE(godAgain->SendFrame({1}));
  ASSERT_TRUE(secondAgain->WaitLines(4));
  EXPECT_EQ(secondAgain->Lines(), (std::vector<std::string>{"PrepareToBattle " + second.ToString() + " 8",
                                                            "StartBattle", "PlayerDisconnected " + god.ToString(),
                                                            "frame 16: 1"}));
  ASSERT_TRUE(a->WaitLines(5));
  EXPECT_EQ(a->Lines()[4], "frame 16: 1") << "the first player heard nothing of the returns";
  for (auto* client : {godAgain.get(), a.get(), secondAgain.get()}) client->Client().StopAndJoin();
}

// Bytes that are no handshake, and a handshake with another battle's key,
// on the relay's real socket in the middle of a battle: the relay drops
// them and the battle's participants go on unharmed.
TEST(RelayServerTest, GarbageAndStrangersOnTheSocketLeaveTheBattleUnharmed) {
  ProtocolTesting::EnsureProtocolModels();
  RelayServer relay("tcp|127.0.0.1:{port}");
  const auto id = relay.AddBattle(Pair("g-a", "g-b", 9));
  ASSERT_TRUE(id);
  ASSERT_TRUE(relay.AddBattle(Pair("h-a", "h-b", 10)));
  ASSERT_TRUE(relay.Start());
  auto a = Client(relay, RoleA, "g-a");
  auto b = Client(relay, RoleB, "g-b");
  ASSERT_TRUE(a->Connect() && b->Connect());
  ASSERT_TRUE(a->WaitLines(1) && b->WaitLines(1));
  a->SendReady();
  b->SendReady();
  ASSERT_TRUE(a->WaitLines(2) && b->WaitLines(2));

  const std::vector<std::vector<uint8_t>> garbage = {
      std::vector<uint8_t>(64, 0xff),
      {0x00, 0x00, 0x00, 0x00},
      {0x7f, 0xff, 0xff, 0xff, 1, 2, 3},
      std::vector<uint8_t>(4096, 0x41),
  };
  for (const auto& bytes : garbage) {
    auto stream = Platform::Net::TcpStream::Connect("127.0.0.1", relay.Port(), 2000, 2000);
    ASSERT_NE(stream, nullptr);
    try {
      stream->Send(bytes.data(), bytes.size());
      // The relay closes such a stream (or waits for more); either way it
      // sends no battle there.
      std::vector<uint8_t> reply(256);
      (void)stream->Receive(reply.data(), reply.size(), 200);
    } catch (const std::exception&) {
      // Closed by the relay: what it should do.
    }
  }
  // A participant of the other battle connects and sends a frame: it never
  // reaches this battle.
  auto stranger = Client(relay, RoleA, "h-a");
  ASSERT_TRUE(stranger->Connect());
  ASSERT_TRUE(stranger->WaitLines(1));
  ASSERT_TRUE(stranger->SendFrame({66}));

  ASSERT_TRUE(a->SendFrame({1}));
  ASSERT_TRUE(b->SendFrame({2}));
  ASSERT_TRUE(a->WaitLines(3) && b->WaitLines(3));
  EXPECT_EQ(b->Lines()[2], "frame 16: 1");
  EXPECT_EQ(a->Lines()[2], "frame 17: 2");
  a->SendResult(9);
  b->SendResult(9);
  ASSERT_TRUE(a->WaitLines(4) && b->WaitLines(4));
  EXPECT_EQ(a->Lines().size(), 4u);
  EXPECT_EQ(a->Lines()[3], "FinishBattle 9");
  EXPECT_EQ(relay.Figures(*id, RoleA).FramesIn, 1);
}

TEST(RelayServerTest, ABattleNeedsKeysOfItsOwn) {
  ProtocolTesting::EnsureProtocolModels();
  RelayServer relay("tcp|127.0.0.1:{port}");
  ASSERT_TRUE(relay.AddBattle(Pair("x", "y", 1)));
  EXPECT_FALSE(relay.AddBattle(Pair("y", "z", 2))) << "a key of another battle";
  EXPECT_FALSE(relay.AddBattle(Pair("p", "p", 3))) << "a key twice";
  EXPECT_FALSE(relay.AddBattle(Pair("", "q", 4))) << "an empty key";
  EXPECT_EQ(relay.BattleCount(), 1u);
}

// A relay started again (a new process: a new server) numbers its battles
// apart from the earlier one's, so that whoever still holds an earlier
// battle's number never takes a new battle's end for it.
TEST(RelayServerTest, ARestartedRelayNumbersItsBattlesApartFromTheEarlierOnes) {
  ProtocolTesting::EnsureProtocolModels();
  std::vector<BattleId> first;
  {
    RelayServer before("tcp|127.0.0.1:{port}");
    first.push_back(*before.AddBattle(Pair("a1", "b1", 1)));
    first.push_back(*before.AddBattle(Pair("a2", "b2", 2)));
  }
  EXPECT_EQ(first[1], first[0] + 1);
  RelayServer after("tcp|127.0.0.1:{port}");
  const BattleId next = *after.AddBattle(Pair("a1", "b1", 1));
  EXPECT_GT(next, 0);
  EXPECT_TRUE(next != first[0] && next != first[1]) << next;
}

}  // namespace
