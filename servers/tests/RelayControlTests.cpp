// The relay's control channel: battle orders and ended battles through
// their wire form (and the decoders' refusals), and the match-maker's
// remote relay ordering a battle from the relay's control service on
// loopback (HTTPS with the relay's certificate: a forwarder between them
// sees neither the token nor the battle's keys), refused with a wrong
// token or by a server of another certificate, told of the battle's end.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/protocol/BattleDescription.h"
#include "battle/common/protocol/BattleResults.h"
#include "servers/control/BattleOrders.h"
#include "servers/OfflineServers.h"
#include "servers/control/RelayControl.h"
#include "testing/LogCapture.h"
#include "testing/TempFolder.h"
#include "testing/net/RecordingTcpProxy.h"
#include "testing/net/protocol/ProtocolModelsSupport.h"
#include "testing/net/protocol/RelayTestClient.h"

namespace {

using namespace Servers::Control;
using Servers::Relay::PlayerRole;
using Servers::Relay::RelayParticipant;
using ProtocolTesting::DescriptionFor;

std::vector<RelayParticipant> Order(const std::string& prefix, int64_t battleId) {
  std::vector<RelayParticipant> out;
  out.push_back({prefix + "-god", DescriptionFor(PlayerRole(1, 0), battleId)});
  out.push_back({prefix + "-a", DescriptionFor(PlayerRole(2, 0), battleId)});
  out.push_back({prefix + "-b", DescriptionFor(PlayerRole(3, 0), battleId)});
  return out;
}

TEST(BattleOrders, AnOrderComesBackWithItsKeysRolesAndBattle) {
  ProtocolTesting::EnsureProtocolModels();
  const std::vector<uint8_t> bytes = EncodeBattleOrder(Order("k", 41));
  std::string error;
  const auto decoded = DecodeBattleOrder(bytes, error);
  ASSERT_TRUE(decoded) << error;
  ASSERT_EQ(decoded->size(), 3u);
  EXPECT_EQ((*decoded)[0].SessionKey, "k-god");
  EXPECT_EQ((*decoded)[2].SessionKey, "k-b");
  EXPECT_EQ((*decoded)[1].Description->Role(), PlayerRole(2, 0));
  EXPECT_EQ((*decoded)[2].Description->BattleId(), 41);
  EXPECT_EQ((*decoded)[2].Description->MissionId(), "mission");
}

TEST(BattleOrders, DamagedOrdersAreRefusedWithAReason) {
  ProtocolTesting::EnsureProtocolModels();
  const std::vector<uint8_t> whole = EncodeBattleOrder(Order("k", 41));
  struct Case {
    const char* Name;
    std::vector<uint8_t> Bytes;
    const char* Says;
  };
  std::vector<uint8_t> longer = whole;
  longer.push_back(0);
  std::vector<Case> cases = {
      {"empty", {}, "does not read"},
      {"cut in a description", std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2)),
       "does not read"},
      {"a byte after its end", longer, "after its end"},
      {"too large", std::vector<uint8_t>(MAX_ORDER_BYTES + 1, 1), "larger than"},
  };
  // Six participants: more than God and four players.
  std::vector<RelayParticipant> six = Order("a", 1);
  for (auto& p : Order("b", 1)) six.push_back(std::move(p));
  cases.push_back({"six participants", EncodeBattleOrder(six), "names 6 participants"});
  std::vector<RelayParticipant> keyless = Order("k", 1);
  keyless[1].SessionKey.clear();
  cases.push_back({"an empty key", EncodeBattleOrder(keyless), "session key of 0 bytes"});
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(DecodeBattleOrder(c.Bytes, error)) << c.Name;
    EXPECT_NE(error.find(c.Says), std::string::npos) << c.Name << ": " << error;
  }
}

TEST(BattleOrders, EndedBattlesComeBackInOrderWithTheirResults) {
  ProtocolTesting::EnsureProtocolModels();
  auto result = std::make_shared<Shared::Meta::BattleResult>();
  result->SetBattleId(77);
  result->SetDuration(41250);
  result->SetWinnerTeamId(Shared::Battle::Common::Team(2));
  const std::vector<EndedBattle> ended = {{3, 10, result}, {4, 11, nullptr}};
  std::string error;
  const auto decoded = DecodeEnded(EncodeEnded(ended), error);
  ASSERT_TRUE(decoded) << error;
  ASSERT_EQ(decoded->size(), 2u);
  EXPECT_EQ((*decoded)[0].Sequence, 3);
  EXPECT_EQ((*decoded)[0].Battle, 10);
  ASSERT_NE((*decoded)[0].Result, nullptr);
  EXPECT_EQ((*decoded)[0].Result->BattleId(), 77);
  EXPECT_EQ((*decoded)[0].Result->Duration(), 41250);
  EXPECT_EQ((*decoded)[1].Result, nullptr);
  // Out of order: refused.
  const std::vector<EndedBattle> backwards = {{4, 10, nullptr}, {4, 11, nullptr}};
  EXPECT_FALSE(DecodeEnded(EncodeEnded(backwards), error));
  EXPECT_NE(error.find("not in order"), std::string::npos) << error;
}

TEST(RelayControl, TheRemoteRelayOrdersABattleAndHearsOfItsEnd) {
  ProtocolTesting::EnsureProtocolModels();
  Testing::LogCapture log;
  Servers::Relay::RelayServer relay("tcp|127.0.0.1:{port}");
  ASSERT_TRUE(relay.Start());
  const auto identity = Transport::Transports::Tls::TlsServerIdentity::Loopback();
  RelayControlServer control(relay, identity);
  ASSERT_TRUE(control.Start());
  Testing::TempFolder folder("relay-control");
  std::string error;
  ASSERT_TRUE(control.Point().Write(folder.Root() / "relay.json", error)) << error;
  EXPECT_EQ(std::filesystem::status(folder.Root() / "relay.json").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const auto point = RelayControlPoint::Read(folder.Root() / "relay.json", error);
  ASSERT_TRUE(point) << error;
  EXPECT_EQ(point->Address, relay.ClientAddress());
  EXPECT_EQ(point->Pin(), Transport::Transports::Tls::PinText(identity->Pin()));

  // A server of another certificate at the channel's place is refused
  // before anything is asked of it.
  const auto other = Servers::MakeServerIdentity("127.0.0.1", error);
  ASSERT_NE(other, nullptr) << error;
  RelayControlServer impostor(relay, other);
  ASSERT_TRUE(impostor.Start());
  RelayControlPoint misled = *point;
  misled.ControlPort = impostor.Point().ControlPort;
  RemoteRelay fooled(misled);
  EXPECT_FALSE(fooled.Connect(error));
  impostor.Stop();
  // A control file without the certificate is no control file.
  RelayControlPoint bare = *point;
  bare.Certificate.clear();
  ASSERT_TRUE(bare.Write(folder.Root() / "bare.json", error)) << error;
  EXPECT_FALSE(RelayControlPoint::Read(folder.Root() / "bare.json", error));
  EXPECT_NE(error.find("certificate"), std::string::npos) << error;

  // A wrong token is refused at the door.
  RelayControlPoint wrong = *point;
  wrong.Token = "ctl-guess";
  RemoteRelay stranger(wrong);
  EXPECT_FALSE(stranger.Connect(error));
  EXPECT_NE(error.find("401"), std::string::npos) << error;

  // The channel runs through a forwarder that keeps what it passed.
  Testing::RecordingTcpProxy wire(point->ControlPort);
  RelayControlPoint watched = *point;
  watched.ControlPort = wire.Port();
  RemoteRelay remote(watched);
  ASSERT_TRUE(remote.Connect(error)) << error;
  EXPECT_EQ(remote.ClientAddress(), relay.ClientAddress());
  std::mutex lock;
  std::condition_variable told;
  int ends = 0;
  int64_t resultId = 0;
  const auto battle = remote.AddBattle(Order("k", 5), [&](Servers::Relay::BattleId, auto result) {
    std::lock_guard<std::mutex> guard(lock);
    resultId = result != nullptr ? result->BattleId() : -1;
    ++ends;
    told.notify_all();
  });
  ASSERT_TRUE(battle);
  EXPECT_EQ(relay.BattleCount(), 1u);
  EXPECT_EQ(control.Ordered(), 1);
  // The same keys again: the relay refuses them.
  EXPECT_FALSE(remote.AddBattle(Order("k", 6), nullptr));

  // The three participants play it to a result: its end reaches the
  // match-maker's side through the channel.
  std::vector<std::unique_ptr<ProtocolTesting::RelayTestClient>> peers;
  const std::vector<std::pair<PlayerRole, std::string>> roles = {
      {PlayerRole(1, 0), "k-god"}, {PlayerRole(2, 0), "k-a"}, {PlayerRole(3, 0), "k-b"}};
  for (const auto& [role, key] : roles) {
    peers.push_back(std::make_unique<ProtocolTesting::RelayTestClient>(relay.ClientAddress(), relay.HashTable(), role, key));
    ASSERT_TRUE(peers.back()->Connect());
  }
  for (auto& peer : peers) peer->SendReady();
  for (auto& peer : peers) peer->SendResult(5);
  {
    std::unique_lock<std::mutex> guard(lock);
    EXPECT_TRUE(told.wait_for(guard, std::chrono::seconds(10), [&] { return ends > 0; }));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(resultId, 5);
  }
  for (const auto& line : log.Formatted()) EXPECT_EQ(line.find(point->Token), std::string::npos) << line;
  const std::string seen = wire.Seen();
  EXPECT_GE(wire.Connections(), 3);
  EXPECT_GT(seen.size(), 1000u);
  EXPECT_EQ(seen.find(point->Token.substr(4)), std::string::npos);
  EXPECT_EQ(seen.find("k-god"), std::string::npos);
  EXPECT_EQ(seen.find("Bearer"), std::string::npos);
}

// A stop's last look: an end the poller has not asked for yet (its
// period here longer than the test) reaches the match-maker's side when
// asked for at once, as the servers ask before they count ended battles.
TEST(RelayControl, AnEndIsHeardWhenAskedForBeforeThePollerComes) {
  ProtocolTesting::EnsureProtocolModels();
  Testing::LogCapture log;
  Servers::Relay::RelayServer relay("tcp|127.0.0.1:{port}");
  ASSERT_TRUE(relay.Start());
  RelayControlServer control(relay, Transport::Transports::Tls::TlsServerIdentity::Loopback());
  ASSERT_TRUE(control.Start());
  RemoteRelay remote(control.Point(), std::chrono::hours(1));
  std::string error;
  ASSERT_TRUE(remote.Connect(error)) << error;
  // Nothing waited for yet: nothing to ask.
  EXPECT_TRUE(remote.AskForEnds());
  std::atomic<int> ends{0};
  std::atomic<int64_t> resultId{0};
  ASSERT_TRUE(remote.AddBattle(Order("s", 8), [&](Servers::Relay::BattleId, auto result) {
    resultId = result != nullptr ? result->BattleId() : -1;
    ++ends;
  }));
  std::vector<std::unique_ptr<ProtocolTesting::RelayTestClient>> peers;
  const std::vector<std::pair<PlayerRole, std::string>> roles = {
      {PlayerRole(1, 0), "s-god"}, {PlayerRole(2, 0), "s-a"}, {PlayerRole(3, 0), "s-b"}};
  for (const auto& [role, key] : roles) {
    peers.push_back(std::make_unique<ProtocolTesting::RelayTestClient>(relay.ClientAddress(), relay.HashTable(), role, key));
    ASSERT_TRUE(peers.back()->Connect());
  }
  for (auto& peer : peers) peer->SendReady();
  for (auto& peer : peers) peer->SendResult(8);
  // Every player heard the end (the relay reports it as it sends it).
  for (auto& peer : peers) {
    size_t n = 1;
    while (peer->WaitLines(n) && peer->Lines()[n - 1] != "FinishBattle 8") ++n;
    ASSERT_EQ(peer->Lines().size() >= n ? peer->Lines()[n - 1] : std::string(), "FinishBattle 8");
  }
  EXPECT_EQ(ends.load(), 0);
  // The relay's thread tells its control channel just after it sends the
  // end; a few asks at most bridge that.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ends.load() == 0 && std::chrono::steady_clock::now() < deadline) ASSERT_TRUE(remote.AskForEnds());
  EXPECT_EQ(ends.load(), 1);
  EXPECT_EQ(resultId.load(), 8);
  // Told once: a second ask tells nothing again.
  EXPECT_TRUE(remote.AskForEnds());
  EXPECT_EQ(ends.load(), 1);
}

}  // namespace

#include "fuzz/bodies/RelayControlFuzz.h"
#include "testing/FuzzCorpus.h"

namespace {

TEST(RelayControlFuzzTests, CorpusAndRegressionsReplay) {
  ProtocolTesting::EnsureProtocolModels();
  const auto corpus = Testing::ContentsOf(Testing::FuzzDir() / "corpus" / "relay_control");
  EXPECT_FALSE(corpus.empty());
  int32_t read = 0;
  for (const auto& input : corpus) {
    read += Servers::Fuzz::RelayControlInput(input.data(), input.size()) ? 1 : 0;
    for (size_t cut = 0; cut < input.size(); cut += 3) {
      Servers::Fuzz::RelayControlInput(input.data(), cut);
    }
  }
  // The seeds are whole orders and ends.
  EXPECT_EQ(read, int32_t(corpus.size()));
  for (const auto& input : Testing::ContentsOf(Testing::FuzzDir() / "regressions" / "relay_control")) {
    Servers::Fuzz::RelayControlInput(input.data(), input.size());
  }
}

}  // namespace
