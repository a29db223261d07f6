// The relay double driven by plain clients of the relay protocol over
// "tcp" and "rudp3" on loopback (each client on a driver thread of its own).
// Every wait has a deadline.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/buffer/MemoryBufferPools.h"
#include "battle/common/protocol/BattleResults.h"
#include "net/models/EmptyModels.h"
#include "net/protocol/BattleYalProtocol.h"
#include "testing/LogCapture.h"
#include "testing/net/protocol/ProtocolModelsSupport.h"
#include "testing/net/protocol/RelayDouble.h"
#include "testing/net/protocol/RelayTestClient.h"

namespace RelayDoubleTestsNs {

using namespace ProtocolTesting;
using BattleRelayServer::Protocol::BattleYalProtocol;
using Shared::Buffer::IMemoryBufferHolder;

// These three roles cover two teams. On frames a role travels as one byte, so RoleA shows up as
// 16, RoleB as 17 and RoleC as 32.
const PlayerRole RoleA(1, 0);
const PlayerRole RoleB(1, 1);
const PlayerRole RoleC(2, 0);

// Keeps the order of the list, and the order matters: the relay finishes a battle with the result
// of the first participant. The 4242 given to each description comes back as the last number of
// the PrepareToBattle lines.
std::vector<RelayParticipant> Participants(std::initializer_list<std::pair<const char*, PlayerRole>> list) {
  std::vector<RelayParticipant> out;
  for (const auto& [key, role] : list) out.push_back(RelayParticipant{key, DescriptionFor(role, 4242)});
  return out;
}

// The relay double's participant.
class Participant : public RelayTestClient {
 public:
  // The address and the hash table come from the relay, so the relay has to outlive its
  // participants. The tests start it before they build any.
  Participant(RelayDouble& relay, PlayerRole role, const std::string& key)
      : RelayTestClient(relay.ClientAddress(), relay.HashTable(), role, key) {}
  // ASSERT_TRUE returns only from this function. A failed send marks the test as failed, but the
  // test body goes on to its next line.
  void SendFrame(std::initializer_list<int32_t> values) { ASSERT_TRUE(RelayTestClient::SendFrame(values)); }
};

// The parameter is the chain string that GetParam() hands to the relay, so the same battle runs
// once per transport.
class RelayDoubleOverChain : public ::testing::TestWithParam<std::string> {};

}  // namespace RelayDoubleTestsNs

using namespace RelayDoubleTestsNs;

TEST_P(RelayDoubleOverChain, CarriesABattleFromPreparationToItsFinish) {
  EnsureProtocolModels();
  RelayDouble relay(GetParam(), Participants({{"key-a", RoleA}, {"key-b", RoleB}, {"key-c", RoleC}}));
  ASSERT_TRUE(relay.Start());
  Participant a(relay, RoleA, "key-a");
  Participant b(relay, RoleB, "key-b");
  Participant c(relay, RoleC, "key-c");
  for (Participant* p : {&a, &b, &c}) ASSERT_TRUE(p->Connect());
  // Counts passed to WaitLines are running totals since the client was made, not new lines, so
  // each later wait has to include the earlier ones.
  for (Participant* p : {&a, &b, &c}) ASSERT_TRUE(p->WaitLines(1));
  EXPECT_EQ(a.Lines(), (std::vector<std::string>{"PrepareToBattle [role(1;0)] 4242"}));
  EXPECT_EQ(b.Lines(), (std::vector<std::string>{"PrepareToBattle [role(1;1)] 4242"}));
  EXPECT_EQ(c.Lines(), (std::vector<std::string>{"PrepareToBattle [role(2;0)] 4242"}));

  // Not started until the last one is ready.
  a.SendReady();
  b.SendReady();
  // The two clients send on separate connections, so either line may come first. Both must be in
  // the journal before the check below, or the absence of a start would prove nothing.
  ASSERT_TRUE(relay.WaitForLine("ready [role(1;1)]"));
  ASSERT_TRUE(relay.WaitForLine("ready [role(1;0)]"));
  {
    const auto journal = relay.Journal();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "StartBattle -> [role(1;0)]"), 0);
  }
  c.SendReady();
  for (Participant* p : {&a, &b, &c}) ASSERT_TRUE(p->WaitLines(2));

  // Each stream reaches every other participant whole and in order: the
  // receivers inflate it as one continuous stream.
  a.SendFrame({1, 2});
  b.SendFrame({7});
  a.SendFrame({3});
  a.SendFrame({});
  // Two lines, prepare and start, are already there. B adds the three frames of A (5), C adds
  // those and the one of B (6), and A adds only the frame of B (3), as no sender gets its own
  // frames back.
  ASSERT_TRUE(b.WaitLines(5));
  ASSERT_TRUE(c.WaitLines(6));
  ASSERT_TRUE(a.WaitLines(3));
  // The role bytes: team in the high nibble, index in the low one.
  const std::vector<std::string> fromA{"frame 16: 1 2", "frame 16: 3", "frame 16:"};
  // A is the only one sending to B, so everything after the first two lines must match exactly.
  const std::vector<std::string> atB = b.Lines();
  EXPECT_EQ(std::vector<std::string>(atB.begin() + 2, atB.end()), fromA);
  std::vector<std::string> atC = c.Lines();
  std::vector<std::string> fromAatC;
  // C hears two senders whose frames may interleave in any way. Only the order within the stream
  // of A is fixed, so its lines are picked out before comparing.
  for (const std::string& line : atC) {
    if (line.rfind("frame 16", 0) == 0) fromAatC.push_back(line);
  }
  EXPECT_EQ(fromAatC, fromA);
  EXPECT_NE(std::find(atC.begin(), atC.end(), "frame 17: 7"), atC.end());
  EXPECT_EQ(a.Lines()[2], "frame 17: 7");
  EXPECT_EQ(relay.FramesFrom(RoleA), 3);
  // Counted per delivery: three frames to two receivers each make 6.
  EXPECT_EQ(relay.FramesForwarded(RoleA), 6);

  // C leaves: the others are told.
  c.Client().StopAndJoin();
  ASSERT_TRUE(a.WaitLines(4));
  ASSERT_TRUE(b.WaitLines(6));
  EXPECT_EQ(a.Lines()[3], "PlayerDisconnected [role(2;0)]");
  EXPECT_EQ(b.Lines()[5], "PlayerDisconnected [role(2;0)]");

  // Finished once both that are left sent their result; the relay's result
  // is the first participant's.
  b.SendResult(22);
  // Once the relay has journaled the result of B, B must still have only its six lines, since A
  // has not reported yet.
  ASSERT_TRUE(relay.WaitForLine("result [role(1;1)]"));
  EXPECT_EQ(b.Lines().size(), 6u);
  a.SendResult(11);
  ASSERT_TRUE(a.WaitLines(5));
  ASSERT_TRUE(b.WaitLines(7));
  // 11 wins although 22 arrived first: the place in the participant list decides, not the time of
  // arrival.
  EXPECT_EQ(a.Lines()[4], "FinishBattle 11");
  EXPECT_EQ(b.Lines()[6], "FinishBattle 11");
  EXPECT_EQ(relay.ResultsFrom(RoleA), 1);

  // After the finish a departure is not reported.
  b.Client().StopAndJoin();
  // The journal is read only after the departure is in it. An earlier snapshot would show no
  // report simply because nothing had happened yet.
  ASSERT_TRUE(relay.WaitForLine("departed [role(1;1)]"));
  const auto journal = relay.Journal();
  EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                          [](const std::string& l) { return l.rfind("PlayerDisconnected [role(1;1)]", 0) == 0; }),
            0);
  // The departure of C and the results must not have set off a second start.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "StartBattle -> [role(1;0)]"), 1);
}

INSTANTIATE_TEST_SUITE_P(Chains, RelayDoubleOverChain,
                         ::testing::Values("tcp|127.0.0.1:{port}", "rudp3|127.0.0.1:{port}/30"));

TEST(RelayDoubleTest, ADoubtfulKeyIsRefusedAndNoKeyIsEverShown) {
  EnsureProtocolModels();
  // Declared before the relay, so that it also captures what is logged while the relay starts and,
  // being destroyed last, while it shuts down.
  Testing::LogCapture log;
  RelayDouble relay("tcp|127.0.0.1:{port}", Participants({{"s3cr3t-key-a", RoleA}, {"s3cr3t-key-b", RoleB}}));
  ASSERT_TRUE(relay.Start());
  {
    // The role is one the relay expects and nobody has taken it yet, so the unknown key is the
    // only thing that can cause the refusal.
    Participant stranger(relay, RoleB, "s3cr3t-key-x");
    ASSERT_TRUE(stranger.Client().Run());
    EXPECT_TRUE(stranger.Client().WaitStopped());
    EXPECT_FALSE(stranger.Client().IsConnected());
  }
  Participant a(relay, RoleA, "s3cr3t-key-a");
  ASSERT_TRUE(a.Connect());
  ASSERT_TRUE(a.WaitLines(1));
  {
    // The same key a second time.
    Participant twin(relay, RoleA, "s3cr3t-key-a");
    // Run() succeeds even for a client that will be refused. The refusal shows only afterwards,
    // when the client stops by itself. A is still connected here, which makes this key a
    // duplicate.
    ASSERT_TRUE(twin.Client().Run());
    EXPECT_TRUE(twin.Client().WaitStopped());
  }
  a.Client().StopAndJoin();
  ASSERT_TRUE(relay.WaitForLine("departed [role(1;0)]"));
  const auto journal = relay.Journal();
  // One refusal for the stranger and one for the twin.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "refused a connection"), 2);
  // All three keys share this prefix, so one search covers the accepted and the refused ones.
  for (const std::string& line : journal) EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
  for (const std::string& line : log.Texts()) EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
}

TEST(RelayDoubleTest, ScriptsChangeWhatThePhasesSend) {
  EnsureProtocolModels();
  struct Case {
    const char* name;
    RelayScript script;
    std::vector<std::string> lines;  // what A gets
  };
  // Each script replaces only the phases it assigns and leaves the others at their defaults. Here
  // the default start still follows once all are ready, so A sees StartBattle twice.
  RelayScript misordered;
  misordered.OnConnected = {RelayPhase::Start, RelayPhase::Prepare};
  RelayScript repeated;
  repeated.OnAllResults = {RelayPhase::Finish, RelayPhase::Finish};
  RelayScript failed;
  failed.OnAllReady = {RelayPhase::Fail};
  // An empty list sends nothing at that point, so the failure stays the last line even though both
  // results still arrive.
  failed.OnAllResults = {};
  failed.FailReason = FailBattleReason::PrepareTimeout;
  RelayScript finishedEarly;
  finishedEarly.OnConnected = {RelayPhase::Prepare, RelayPhase::Finish};
  finishedEarly.OnAllResults = {};
  const std::string prepare = "PrepareToBattle [role(1;0)] 4242";
  const Case cases[] = {
      {"plain", RelayScript{}, {prepare, "StartBattle", "FinishBattle 11"}},
      {"start before prepare", misordered, {"StartBattle", prepare, "StartBattle", "FinishBattle 11"}},
      {"finish twice", repeated, {prepare, "StartBattle", "FinishBattle 11", "FinishBattle 11"}},
      {"failed when ready", failed, {prepare, "FailBattle 4"}},
      // Before any result the relay's finish carries an empty one.
      {"finish before start", finishedEarly, {prepare, "FinishBattle 0", "StartBattle"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets its own relay and clients, so no line or count carries over from the case
    // before.
    RelayDouble relay("tcp|127.0.0.1:{port}", Participants({{"a", RoleA}, {"b", RoleB}}), c.script);
    ASSERT_TRUE(relay.Start());
    Participant a(relay, RoleA, "a");
    Participant b(relay, RoleB, "b");
    ASSERT_TRUE(a.Connect());
    ASSERT_TRUE(b.Connect());
    // Each scripted phase gives one line per participant. For "start before prepare" that means 2
    // lines on connecting, 3 once all are ready and 4 in the end.
    const size_t opening = c.script.OnConnected.size();
    ASSERT_TRUE(a.WaitLines(opening));
    ASSERT_TRUE(b.WaitLines(opening));
    a.SendReady();
    b.SendReady();
    const size_t ready = opening + c.script.OnAllReady.size();
    ASSERT_TRUE(a.WaitLines(ready));
    ASSERT_TRUE(b.WaitLines(ready));
    a.SendResult(11);
    b.SendResult(22);
    // Where no finish follows the results, the expected number of lines is already there and
    // WaitLines returns at once. These two waits then make sure the results were handled before
    // the lines are compared.
    ASSERT_TRUE(relay.WaitForLine("result [role(1;1)]"));
    ASSERT_TRUE(relay.WaitForLine("result [role(1;0)]"));
    ASSERT_TRUE(a.WaitLines(c.lines.size()));
    ASSERT_TRUE(b.WaitLines(c.lines.size()));
    EXPECT_EQ(a.Lines(), c.lines);
  }
}

TEST(RelayDoubleTest, StreamsAreHeldBackRelabelledForgedAndConnectionsDropped) {
  EnsureProtocolModels();
  RelayDouble relay("tcp|127.0.0.1:{port}", Participants({{"a", RoleA}, {"b", RoleB}, {"c", RoleC}}));
  ASSERT_TRUE(relay.Start());
  Participant a(relay, RoleA, "a");
  Participant b(relay, RoleB, "b");
  Participant c(relay, RoleC, "c");
  for (Participant* p : {&a, &b, &c}) ASSERT_TRUE(p->Connect());
  for (Participant* p : {&a, &b, &c}) p->SendReady();
  for (Participant* p : {&a, &b, &c}) ASSERT_TRUE(p->WaitLines(2));

  // Held: they reach the relay but nobody else until released, then in order.
  relay.Hold(RoleA);
  a.SendFrame({1});
  a.SendFrame({2});
  // FramesFrom counts frames on arrival, held or not. Waiting for 2 proves that both reached the
  // relay, so the zero forwarded below is due to the hold.
  ASSERT_TRUE(relay.WaitFor([&] { return relay.FramesFrom(RoleA) == 2; }));
  EXPECT_EQ(relay.FramesForwarded(RoleA), 0);
  EXPECT_EQ(b.Lines().size(), 2u);
  relay.Release(RoleA);
  ASSERT_TRUE(b.WaitLines(4));
  EXPECT_EQ(b.Lines()[2], "frame 16: 1");
  EXPECT_EQ(b.Lines()[3], "frame 16: 2");
  // Brings C to exactly four lines, which the indexes of its later lines rely on.
  ASSERT_TRUE(c.WaitLines(4));

  // A's stream claims to be B's: B sees its own role on it.
  relay.Relabel(RoleA, RoleB.ConvertTo());
  a.SendFrame({3});
  ASSERT_TRUE(b.WaitLines(5));
  EXPECT_EQ(b.Lines()[4], "frame 17: unreadable");

  // A forged payload arrives as it was made.
  IMemoryBufferHolder* forged = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  // The first byte is read as the role: 0x21 is 33, team 2 and index 1, which no participant here
  // has. The three bytes after it are no valid stream.
  forged->ShowBufferUnsafe()->PushByte(0x21, false);
  std::vector<uint8_t> junk{1, 2, 3};
  forged->ShowBufferUnsafe()->PushArray(Shared::ByteArraySegment(junk), false);
  relay.Forge(RoleC, forged);
  Shared::Buffer::IMemoryBufferHolder* bare = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  // An integer stands where the role byte belongs, so the receiver cannot even name a sender.
  bare->ShowBufferUnsafe()->PushInt32(5, false);
  relay.Forge(RoleC, bare);
  // Four lines from before, the relabelled frame of A at index 4, then the two forged ones at 5
  // and 6 in the order they were sent.
  ASSERT_TRUE(c.WaitLines(7));
  EXPECT_EQ(c.Lines()[5], "frame 33: unreadable");
  EXPECT_EQ(c.Lines()[6], "frame without role");

  // The relay drops C: C's client stops, the others hear of it.
  relay.Drop(RoleC);
  EXPECT_TRUE(c.Client().WaitStopped());
  ASSERT_TRUE(a.WaitLines(3));
  EXPECT_EQ(a.Lines()[2], "PlayerDisconnected [role(2;0)]");
  EXPECT_FALSE(relay.IsConnected(RoleC));
}

TEST(RelayDoubleTest, ThoseWhoLeaveEarlyAreNotWaitedForAndProgressReachesTheOthers) {
  EnsureProtocolModels();
  RelayDouble relay("tcp|127.0.0.1:{port}", Participants({{"a", RoleA}, {"b", RoleB}, {"c", RoleC}}));
  ASSERT_TRUE(relay.Start());
  Participant a(relay, RoleA, "a");
  Participant b(relay, RoleB, "b");
  Participant c(relay, RoleC, "c");
  for (Participant* p : {&a, &b, &c}) ASSERT_TRUE(p->Connect());
  for (Participant* p : {&a, &b, &c}) ASSERT_TRUE(p->WaitLines(1));

  // Progress is sent before anyone is ready. B is checked last, when A and C already have the
  // line, to show that it is not echoed to its sender.
  BattleRelayServer::Protocol::Progress progress(60);
  b.Protocol().PrepareToBattleProgress.Send(progress);
  ASSERT_TRUE(a.WaitLines(2));
  ASSERT_TRUE(c.WaitLines(2));
  EXPECT_EQ(a.Lines()[1], "PlayerProgress [role(1;1)] 60");
  EXPECT_EQ(c.Lines()[1], "PlayerProgress [role(1;1)] 60");
  EXPECT_EQ(b.Lines().size(), 1u);

  // C leaves while loading; A and B start without it.
  a.SendReady();
  b.SendReady();
  // Both must count as ready before C leaves, so that its departure is what completes the set.
  // This also fixes the order expected below: first the disconnect, then the start.
  ASSERT_TRUE(relay.WaitForLine("ready [role(1;1)]"));
  ASSERT_TRUE(relay.WaitForLine("ready [role(1;0)]"));
  c.Client().StopAndJoin();
  ASSERT_TRUE(a.WaitLines(4));
  ASSERT_TRUE(b.WaitLines(3));
  EXPECT_EQ(a.Lines(), (std::vector<std::string>{"PrepareToBattle [role(1;0)] 4242", "PlayerProgress [role(1;1)] 60",
                                                 "PlayerDisconnected [role(2;0)]", "StartBattle"}));
  EXPECT_EQ(b.Lines(), (std::vector<std::string>{"PrepareToBattle [role(1;1)] 4242", "PlayerDisconnected [role(2;0)]",
                                                 "StartBattle"}));
}
