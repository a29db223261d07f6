// Both ends of the declarative protocol over real socket chains on
// loopback, at ports the OS picks: messages, raw messages and requests,
// sub-protocols behind one server, the relay battle protocol, and the
// handshake's refusals. Every wait has a deadline of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/buffer/MemoryBufferPools.h"
#include "core/text/Base64.h"
#include "net/models/ProtocolSerializer.h"
#include "net/protocol/BattleYalProtocol.h"
#include "testing/LogCapture.h"
#include "testing/net/protocol/ProtocolModelsSupport.h"
#include "testing/net/protocol/ProtocolTestServer.h"
#include "testing/net/protocol/TestProtocols.h"

namespace {

using namespace ProtocolTesting;
using BattleRelayServer::Protocol::BattleYalProtocol;
using BattleRelayServer::Protocol::BattleYalProtocolVersion;
using Shared::Battle::Common::PlayerRole;
using Shared::Buffer::IMemoryBufferHolder;
using Transport::StopReasons::TextFail;

// A null reason or one of another type gives an empty string, since dynamic_cast yields null for
// both. A comparison with an expected text then fails plainly instead of crashing.
std::string TextOf(const StopReasonPtr& reason) {
  if (const auto* t = dynamic_cast<const TextFail*>(reason.get())) return t->Text();
  return "";
}

// Something both threads look at: guarded values and a signal.
struct Seen {
  // Guards Texts and Raw. Writers let go of it before they notify, because the wait predicates
  // take it again through TextCount and RawCount.
  std::mutex Lock;
  std::vector<std::string> Texts;
  std::vector<std::vector<int32_t>> Raw;
  Signal Changes;
  void AddText(std::string t) {
    {
      std::lock_guard<std::mutex> guard(Lock);
      Texts.push_back(std::move(t));
    }
    Changes.Notify();
  }
  // Takes over the buffer: pops elements from the front until none are left, then releases it. One
  // call adds one entry to Raw, so a frame of 1, 2, 3 stays distinguishable from three frames.
  // Decoding happens outside the lock, on a local vector.
  void AddRaw(IMemoryBufferHolder* buffer) {
    std::vector<int32_t> values;
    auto* b = buffer->ShowBufferUnsafe();
    while (b->Count() > 0) {
      int32_t v = 0;
      b->PopFirst().AsInt32(v);
      values.push_back(v);
    }
    buffer->Release();
    {
      std::lock_guard<std::mutex> guard(Lock);
      Raw.push_back(std::move(values));
    }
    Changes.Notify();
  }
  // The locked way to look at Texts while handlers may still add to it. Tests read the vector
  // itself after the expected count has arrived.
  size_t TextCount() {
    std::lock_guard<std::mutex> guard(Lock);
    return Texts.size();
  }
  size_t RawCount() {
    std::lock_guard<std::mutex> guard(Lock);
    return Raw.size();
  }
};

// The elements are read back by PopFirst in the order given here. The caller owns the returned
// buffer and normally hands it straight to Send.
IMemoryBufferHolder* Ints(std::initializer_list<int32_t> values) {
  auto* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  for (int32_t v : values) buffer->PushInt32(v, false);
  return buffer;
}

// Built on the first call and kept until the program ends, so hosts, clients and sessions can hold
// its address without a lifetime concern. Initialization of a static local is thread-safe.
const NewProtocol::ModelsHashDB& ChatTable() {
  static const auto table = HashTableOf<ChatTestProtocol>();
  return *table;
}
// Holds the models of both protocols, since a multi-factory host is given a single table for all
// its sub-protocols and both of its clients compute their hashes from the same one.
const NewProtocol::ModelsHashDB& OtherTable() {
  static const auto table = [] {
    auto t = HashTableOf<OtherTestProtocol>();
    NewProtocol::HashDbBuilder::Append<ChatTestProtocol>(*t);
    return t;
  }();
  return *table;
}

// The parameter is a transport address in which "{port}" stands for the port the host ends up
// with. With six addresses below and three tests here, the suite makes 18 runs.
class ProtocolOverChain : public ::testing::TestWithParam<std::string> {};

TEST_P(ProtocolOverChain, MessagesRawMessagesAndRequestsTravelBothWays) {
  // Declared before the host and the client. Locals are destroyed in reverse order, so both ends
  // and their handler threads are gone before the objects the handlers write to.
  Seen server;
  Seen client;
  ProtocolTestServer host(GetParam());
  auto& factory = host.Serve<ChatTestProtocol>(&ChatTable(), [&](ChatTestProtocol& p, TestServerSession<ChatTestProtocol>&) {
    p.Say.SetProcessor([&](std::unique_ptr<TestText> m) { server.AddText(m->Text + ":" + std::to_string(m->Number)); });
    p.Upload.SetProcessor([&](IMemoryBufferHolder* b) { server.AddRaw(b); });
    // The envelope carries its content as an interface, so the cast checks that the concrete type
    // survived the wire. Seven bytes give "blob7"; a null or foreign content gives "none".
    p.Wrapped.SetProcessor([&](std::unique_ptr<TestEnvelope> m) {
      auto* inner = dynamic_cast<TestBlob*>(m->Inner.get());
      server.AddText(inner ? "blob" + std::to_string(inner->Data.size()) : "none");
    });
    // The answer is a local of the handler, so it must not be used after Response returns.
    p.Echo.SetProcessor([](auto request) {
      TestText answer(request->Data().Text + "!", request->Data().Number + 1);
      request->Response(&answer);
    });
    // The text given to Fail is what the client's failure callback reads from Error(), checked
    // below. Leaving Fetch without a processor is no alternative: a server protocol with an
    // unanswered request kind doesn't start.
    p.Fetch.SetProcessor([](auto request) { request->Fail("no blobs today"); });
  }, Bytes{'h', 'i'});
  ASSERT_TRUE(host.Start());

  TestClient<ChatTestProtocol> end(ClientTransport(host.ClientAddress()), &ChatTable(), [&](ChatTestProtocol& p) {
    p.Told.SetProcessor([&](std::unique_ptr<TestText> m) { client.AddText(m->Text); });
    p.Download.SetProcessor([&](IMemoryBufferHolder* b) { client.AddRaw(b); });
  }, Bytes{'k', 'e', 'y'});
  ASSERT_TRUE(end.Run());
  ASSERT_TRUE(end.WaitConnected());
  // Both directions of the acknowledgement data are checked: the client sees the server's bytes
  // without the protocol hash, and the server sees the client's key.
  EXPECT_EQ(end.ServerAnswer(), (Bytes{'h', 'i'}));
  auto session = factory.Sessions.WaitConnected();
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(factory.Sessions.AckData().front(), (Bytes{'k', 'e', 'y'}));

  TestText hello("hello", 5);
  end.Declarations()->Say.Send(hello);
  // The buffer goes over to Send, so there is no Release here. The receiving side releases its own
  // in AddRaw.
  EXPECT_EQ(end.Declarations()->Upload.Send(Ints({1, 2, 3})), Transport::SendResult::Ok);
  TestEnvelope envelope;
  envelope.Inner = std::make_unique<TestBlob>(std::vector<uint8_t>(7, 1));
  end.Declarations()->Wrapped.Send(envelope);
  // Two texts and one raw message are due. Raw messages land in a vector of their own, so the
  // order checked below is that between Say and Wrapped.
  ASSERT_TRUE(server.Changes.WaitFor([&] { return server.TextCount() == 2 && server.RawCount() == 1; }));
  EXPECT_EQ(server.Texts, (std::vector<std::string>{"hello:5", "blob7"}));
  EXPECT_EQ(server.Raw.front(), (std::vector<int32_t>{1, 2, 3}));

  TestText told("from server", 0);
  session->Declarations()->Told.Send(told);
  session->Declarations()->Download.Send(Ints({9}));
  ASSERT_TRUE(client.Changes.WaitFor([&] { return client.TextCount() == 1 && client.RawCount() == 1; }));
  EXPECT_EQ(client.Texts.front(), "from server");
  EXPECT_EQ(client.Raw.front(), std::vector<int32_t>{9});

  // Counts the callbacks of both requests. The two strings below have no lock: each is written
  // before its callback increments the count and read after the count has reached 2, so the atomic
  // orders the accesses.
  std::atomic<int32_t> replies{0};
  std::string answer;
  std::string failure;
  TestText question("why", 41);
  TestBlob blob;
  end.Declarations()->Echo.Request(question,
                                   [&](NewProtocol::IRequestSuccess<TestText>& s) {
                                     answer = s.Response()->Text + std::to_string(s.Response()->Number);
                                     ++replies;
                                     end.Changes.Notify();
                                   },
                                   [&](NewProtocol::IRequestFail& f) {
                                     failure = f.Error();
                                     ++replies;
                                     end.Changes.Notify();
                                   });
  end.Declarations()->Fetch.Request(blob, [&](auto&) { ++replies; },
                                    [&](NewProtocol::IRequestFail& f) {
                                      failure = f.Error();
                                      ++replies;
                                      end.Changes.Notify();
                                    });
  ASSERT_TRUE(end.Changes.WaitFor([&] { return replies.load() == 2; }));
  // "why" comes back with "!" added and 41 as 42, which the callback joins to "why!42".
  EXPECT_EQ(answer, "why!42");
  EXPECT_EQ(failure, "no blobs today");

  // A graceful stop tells the server why.
  end.GracefulStop(Shared::DeltaTime(2000), "bye");
  // The stop travels as a message, so the server's session ends with a reason of its own. The
  // source marks it as wished by the other side, and the type carries the text given to
  // GracefulStop.
  ASSERT_TRUE(session->Changes().WaitFor([&] { return session->HasStopped(); }));
  EXPECT_EQ(session->CurrentReasonToStop()->Source(), "protocol-remote-intention");
  EXPECT_EQ(session->CurrentReasonToStop()->Type(), "bye");
  ASSERT_TRUE(end.WaitStopped());
}

// The comparison is made by the client: the server starts and answers, and the client turns the
// connection down when the hash in the answer differs from its own.
TEST_P(ProtocolOverChain, AServerTableDifferingInOneHashIsRefused) {
  NewProtocol::ModelsHashDB serverTable;
  for (const auto& [name, hash] : ChatTable().Entries()) {
    // Thirty-two characters, the length of a real MD5 hash in hex. The table stays well-formed and
    // differs from the client's in its content alone.
    serverTable.Add(name, name == "Testing.Protocol.TestBlob" ? std::string(32, '0') : hash);
  }
  ProtocolTestServer host(GetParam());
  host.Serve<ChatTestProtocol>(&serverTable, [](ChatTestProtocol& p, auto&) {
    // The two request kinds need a processor for the server protocol to start. These empty ones
    // are not expected to run, since the client leaves during the handshake.
    p.Echo.SetProcessor([](auto) {});
    p.Fetch.SetProcessor([](auto) {});
  });
  ASSERT_TRUE(host.Start());
  // In place before the client runs, because the refusal is logged during the handshake.
  Testing::LogCapture log;
  TestClient<ChatTestProtocol> end(ClientTransport(host.ClientAddress()), &ChatTable());
  ASSERT_TRUE(end.Run());
  ASSERT_TRUE(end.WaitStopped());
  EXPECT_FALSE(end.IsConnected());
  EXPECT_EQ(end.ConnectedHooks(), 0);
  const std::string own = NewProtocol::Protocol::GetProtocolHash<ChatTestProtocol>(ChatTable());
  const std::string theirs = NewProtocol::Protocol::GetProtocolHash<ChatTestProtocol>(serverTable);
  ASSERT_NE(own, theirs);
  bool logged = false;
  for (const std::string& t : log.Texts()) {
    // The message is the client's: "Expected" is its own hash and "received" the server's. The
    // whole line is compared, so swapped hashes would be noticed.
    logged = logged || t == "Wrong protocol hash. Expected '" + own + "', received '" + theirs + "'";
  }
  EXPECT_TRUE(logged);
  EXPECT_EQ(end.CurrentReasonToStop()->Source(), "protocol");
  EXPECT_EQ(TextOf(end.CurrentReasonToStop()), "Connection rejected by client logic");
}

// Many requests in flight, the next ones sent from the callbacks of the
// last (as a client's loop does), answered by the server in groups and in
// reverse order, some with failures: every request reaches its own
// callback, and only one, exactly once.
TEST_P(ProtocolOverChain, ManyRequestsInFlightAnsweredOutOfOrderEachReachTheirOwnCallbackOnce) {
  // TOTAL has to be a multiple of GROUP (160 is 10 groups of 16) and IN_FLIGHT no smaller than
  // GROUP. Otherwise a last or first group would never fill, its requests would stay unanswered,
  // and the wait below would run out.
  constexpr int32_t TOTAL = 160;
  constexpr int32_t IN_FLIGHT = 64;
  constexpr size_t GROUP = 16;
  constexpr size_t ANSWER_BYTES = 1500;
  // Reads the tag from the first three bytes, lowest first: {159, 0, 0, 0} gives 159. Data shorter
  // than four bytes gives -1, which equals no tag in use.
  auto tagOf = [](const std::vector<uint8_t>& data) {
    return data.size() < 4 ? -1 : int32_t(data[0]) | (int32_t(data[1]) << 8) | (int32_t(data[2]) << 16);
  };
  using Request = std::unique_ptr<NewProtocol::IRequest<TestBlob, TestBlob>>;
  // The group and its lock come before the host, whose handler refers to them for as long as it
  // exists.
  std::mutex groupLock;
  std::vector<Request> group;
  ProtocolTestServer host(GetParam());
  host.Serve<ChatTestProtocol>(&ChatTable(), [&](ChatTestProtocol& p, auto&) {
    p.Echo.SetProcessor([](auto) {});
    p.Fetch.SetProcessor([&](Request request) {
      std::vector<Request> answered;
      {
        // The first 15 requests of a group are stored and the handler returns without answering.
        // The 16th swaps the full group out under the lock, and the answers are sent after the
        // lock is released, so the lock isn't held during Response or Fail.
        std::lock_guard<std::mutex> guard(groupLock);
        group.push_back(std::move(request));
        if (group.size() < GROUP) return;
        answered.swap(group);
      }
      // From the last request to the first, so the answers run against the order of arrival. A
      // client that matched replies by order instead of by request would deliver them to the wrong
      // callbacks.
      for (auto it = answered.rbegin(); it != answered.rend(); ++it) {
        const int32_t tag = tagOf((*it)->Data().Data);
        // Tags divisible by 5 fail, 0 included. Of 160 tags that makes 32 failures and 128
        // replies.
        if (tag % 5 == 0) {
          (*it)->Fail("fail " + std::to_string(tag));
          continue;
        }
        // Copies the four leading bytes and fills up to 1500 with the tag's low byte. For tag 7
        // that is 7, 0, 0, 0 and then 1496 bytes of 7, so a truncated or mixed-up payload shows in
        // the size or in the last byte.
        std::vector<uint8_t> bytes((*it)->Data().Data.begin(), (*it)->Data().Data.begin() + 4);
        bytes.resize(ANSWER_BYTES, uint8_t(tag));
        TestBlob answer(std::move(bytes));
        (*it)->Response(&answer);
      }
    });
  });
  ASSERT_TRUE(host.Start());

  // Replies and Fails count per tag instead of setting a flag, so a callback that ran twice would
  // show as 2. Lock guards everything here except the signal.
  struct Outcomes {
    std::mutex Lock;
    std::vector<int32_t> Replies = std::vector<int32_t>(size_t(TOTAL), 0);
    std::vector<int32_t> Fails = std::vector<int32_t>(size_t(TOTAL), 0);
    std::vector<std::string> Wrong;
    int32_t Done = 0;
    Signal Changes;
  } outcomes;
  // Hands each caller a tag of its own, as issue() is called from the test's thread and from the
  // client's callbacks. It runs past TOTAL: 64 first calls and one after each of 160 outcomes make
  // 224, of which the last 64 return without sending.
  std::atomic<int32_t> next{0};
  // Declared before the client: its stop may still fail requests.
  std::function<void()> issue;
  TestClient<ChatTestProtocol> end(ClientTransport(host.ClientAddress()), &ChatTable());
  // Held in a std::function because it calls itself through finish, which a plain lambda has no
  // name for. It refers to the client, which is why the first call comes after the client is
  // connected.
  issue = [&] {
    const int32_t tag = next.fetch_add(1);
    if (tag >= TOTAL) return;
    // Three bytes of tag, lowest first, then a zero and two filler bytes. The server returns the
    // first four and replaces the rest.
    TestBlob request(std::vector<uint8_t>{uint8_t(tag), uint8_t(tag >> 8), uint8_t(tag >> 16), 0, 7, 7});
    // Records one outcome, then sends the next request. The lock's scope closes before issue():
    // the mutex isn't recursive, so a callback that ran inside issue() on this thread would block
    // on it.
    auto finish = [&](std::string wrong, bool replied, int32_t which) {
      {
        std::lock_guard<std::mutex> guard(outcomes.Lock);
        ++(replied ? outcomes.Replies : outcomes.Fails)[size_t(which)];
        if (!wrong.empty()) outcomes.Wrong.push_back(std::move(wrong));
        ++outcomes.Done;
      }
      outcomes.Changes.Notify();
      issue();
    };
    // The callbacks capture by value, since tag and finish are locals of this call and are gone
    // when the answer arrives. The references inside finish point to locals of the test, which
    // live longer.
    end.Declarations()->Fetch.Request(
        request,
        [=](NewProtocol::IRequestSuccess<TestBlob>& s) {
          const std::vector<uint8_t>& data = s.Response()->Data;
          // A reply is right when this tag was due a reply at all, the tag came back, and both
          // length and last byte fit. A reply to a tag that should have failed counts as wrong
          // even if its data is intact.
          const bool right = tag % 5 != 0 && tagOf(data) == tag && data.size() == ANSWER_BYTES &&
                             data.back() == uint8_t(tag);
          finish(right ? "" : "reply of " + std::to_string(tag), true, tag);
        },
        [=](NewProtocol::IRequestFail& f) {
          // The exact text is compared, so a failure for another cause, such as a stopped
          // connection, lands in Wrong with its error.
          const bool right = f.Error() == "fail " + std::to_string(tag);
          finish(right ? "" : "failure of " + std::to_string(tag) + ": " + f.Error(), false, tag);
        });
  };
  ASSERT_TRUE(end.Run());
  ASSERT_TRUE(end.WaitConnected());
  // Starts 64 requests; from then on each outcome starts the next one, which keeps 64 under way
  // until the tags run out.
  for (int32_t i = 0; i < IN_FLIGHT; ++i) issue();
  ASSERT_TRUE(outcomes.Changes.WaitFor([&] {
    std::lock_guard<std::mutex> guard(outcomes.Lock);
    return outcomes.Done == TOTAL;
  }));
  // Ends the client's work before the totals are read, so that a late second callback would be
  // counted too.
  end.StopAndJoin();
  std::lock_guard<std::mutex> guard(outcomes.Lock);
  // Compared with an empty vector instead of by size, so a failure prints the collected
  // descriptions.
  EXPECT_EQ(outcomes.Wrong, std::vector<std::string>{});
  for (int32_t tag = 0; tag < TOTAL; ++tag) {
    const bool fails = tag % 5 == 0;
    EXPECT_EQ(outcomes.Replies[size_t(tag)], fails ? 0 : 1) << tag;
    EXPECT_EQ(outcomes.Fails[size_t(tag)], fails ? 1 : 0) << tag;
  }
}

// The names follow the order of the addresses in Values below, and the index isn't checked: adding
// or moving an address means doing the same here. The addresses can't serve as names themselves,
// because test names allow letters, digits and underscores.
std::string ChainName(const ::testing::TestParamInfo<std::string>& param) {
  static const char* const NAMES[] = {"Tcp", "RUdp3", "ZipReconnectableTcp", "TlsTcp", "TlsRUdp3", "ZipReconnectableTlsTcp"};
  return NAMES[param.index];
}

INSTANTIATE_TEST_SUITE_P(Chains, ProtocolOverChain,
                         ::testing::Values("tcp|127.0.0.1:{port}", "rudp3|127.0.0.1:{port}/30",
                                           "zip|reconnectable|30:tcp|127.0.0.1:{port}", "tls|tcp|127.0.0.1:{port}",
                                           "tls|rudp3|127.0.0.1:{port}/30",
                                           "zip|reconnectable|30:tls|localhost:tcp|127.0.0.1:{port}"),
                         ChainName);

// The forms in which bytes could show in a log line: as text, as hex, and
// as Base64 at any alignment behind a prefix (the rudp3 session key is the
// Base64 of the whole acknowledgement data).
std::vector<std::string> ShownForms(const std::string& secret) {
  std::vector<std::string> forms{secret};
  std::string lower;
  std::string upper;
  // Taken as unsigned char, so a byte above 127 doesn't turn into a negative index. The high half
  // comes first: 0x4B gives "4b" and "4B".
  for (unsigned char c : secret) {
    static const char* DIGITS = "0123456789abcdef";
    static const char* UPPER = "0123456789ABCDEF";
    lower += DIGITS[c >> 4];
    lower += DIGITS[c & 15];
    upper += UPPER[c >> 4];
    upper += UPPER[c & 15];
  }
  forms.push_back(lower);
  forms.push_back(upper);
  // Base64 turns three bytes into four characters, so how a secret looks depends on its offset
  // modulo 3. Dropping 0, 1 and 2 leading bytes covers the three cases.
  for (size_t skip = 0; skip < 3; ++skip) {
    const std::string tail = secret.substr(skip);
    // With 23 bytes and skip 2, 21 bytes become 28 characters, of which 24 are kept. A secret
    // needs at least 6 bytes: with 5, skip 2 leaves a single group, cutting it gives an empty
    // form, and find would report that in any line.
    std::string encoded = Shared::Text::Base64::Encode(reinterpret_cast<const uint8_t*>(tail.data()), tail.size());
    // The last group depends on what follows the secret.
    encoded.resize(encoded.size() - 4);
    forms.push_back(encoded);
  }
  return forms;
}

// A suite apart from ProtocolOverChain because its list of chains differs: it includes chains with
// log and monitor layers, which are the likeliest to write out what passes through them.
class ProtocolSecrets : public ::testing::TestWithParam<std::string> {};

// Tied to the order of this suite's own Values list by index, as ChainName is to the other.
std::string SecretsChainName(const ::testing::TestParamInfo<std::string>& param) {
  static const char* const NAMES[] = {"Tcp", "RUdp3", "ZipReconnectableTcp", "ZipMonitorLogTcp", "LogTlsTcp"};
  return NAMES[param.index];
}

TEST_P(ProtocolSecrets, NoLogLineShowsTheAcknowledgementData) {
  const std::string key = "player-key-Qz9vT2mW4xK7";
  const std::string answer = "server-answer-Wv8pL3nR6";
  // Outside the inner block, so that it outlives both ends. Lines written while they stop and are
  // destroyed are searched as well.
  Testing::LogCapture log;
  {
    // A "tcp" server on an event loop of its own.
    ProtocolTestServer host(GetParam(), true);
    auto& factory = host.Serve<ChatTestProtocol>(&ChatTable(), [](ChatTestProtocol& p, auto&) {
      p.Echo.SetProcessor([](auto request) { request->Response(&request->Data()); });
      p.Fetch.SetProcessor([](auto request) { request->Fail("none"); });
    }, Bytes(answer.begin(), answer.end()));
    ASSERT_TRUE(host.Start());
    TestClient<ChatTestProtocol> end(ClientTransport(host.ClientAddress()), &ChatTable(), {},
                                     Bytes(key.begin(), key.end()));
    ASSERT_TRUE(end.Run());
    ASSERT_TRUE(end.WaitConnected());
    EXPECT_EQ(end.ServerAnswer(), Bytes(answer.begin(), answer.end()));
    auto session = factory.Sessions.WaitConnected();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(factory.Sessions.AckData().front(), Bytes(key.begin(), key.end()));
    std::atomic<bool> replied{false};
    TestText question("q", 1);
    // Either outcome ends the wait. The request is there to put ordinary traffic through the
    // chain; what it returns isn't checked.
    end.Declarations()->Echo.Request(question,
                                     [&](auto&) {
                                       replied = true;
                                       end.Changes.Notify();
                                     },
                                     [&](auto&) {
                                       replied = true;
                                       end.Changes.Notify();
                                     });
    ASSERT_TRUE(end.Changes.WaitFor([&] { return replied.load(); }));
    end.GracefulStop(Shared::DeltaTime(200), "bye");
    ASSERT_TRUE(session->Changes().WaitFor([&] { return session->HasStopped(); }));
    ASSERT_TRUE(end.WaitStopped());
  }
  const std::vector<std::string> lines = log.Formatted();
  // The capture saw the connection's own lines.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("Starting ClientProtocol") != std::string::npos; }));
  // Each secret gives six forms: the plain text, two of hex and three of Base64. That makes twelve
  // searches per line.
  for (const std::string& secret : {key, answer}) {
    for (const std::string& form : ShownForms(secret)) {
      for (const std::string& line : lines) EXPECT_EQ(line.find(form), std::string::npos) << form << " in: " << line;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Chains, ProtocolSecrets,
                         ::testing::Values("tcp|127.0.0.1:{port}", "rudp3|127.0.0.1:{port}/30",
                                           "zip|reconnectable|30:tcp|127.0.0.1:{port}",
                                           "zip|monitor|log|tcp|127.0.0.1:{port}", "log|tls|log|tcp|127.0.0.1:{port}"),
                         SecretsChainName);

// Two clients of different protocols behind one address.
class ChatSub final : public NewProtocol::AckRawClientSubProtocol<ChatTestProtocol> {
 public:
  using AckRawClientSubProtocol::AckRawClientSubProtocol;
  Signal Changes;
  std::atomic<bool> Accepted{false};
  // Null until there is a protocol of this class, so the test calls it after IsConnected() has
  // turned true.
  ChatTestProtocol* Declarations() const { return dynamic_cast<ChatTestProtocol*>(GetProtocol()); }

 protected:
  std::unique_ptr<NewProtocol::Protocol> ConstructProtocol() override { return std::make_unique<ChatTestProtocol>(); }
  // Passes on the verdict of the hash check it is given. Returning true regardless would accept a
  // server with other models.
  bool OnConnecting(bool valid, const Shared::ByteArraySegment&) override {
    Accepted = valid;
    Changes.Notify();
    return valid;
  }
  void OnProtocolStopped(const StopReasonPtr&) override { Changes.Notify(); }
  // The user's part alone. The sub-protocol's name is put in front of it elsewhere, and the
  // server's side takes it off again.
  Transport::AckUtils::ByteArray GetUserAckData() override { return {'u'}; }
};
// The counterpart for the second protocol. It sends no user data, so the test can see that the
// server is then left with an empty rest and not with part of the name.
class OtherSub final : public NewProtocol::AckRawClientSubProtocol<OtherTestProtocol> {
 public:
  using AckRawClientSubProtocol::AckRawClientSubProtocol;
  Signal Changes;
  OtherTestProtocol* Declarations() const { return dynamic_cast<OtherTestProtocol*>(GetProtocol()); }

 protected:
  std::unique_ptr<NewProtocol::Protocol> ConstructProtocol() override { return std::make_unique<OtherTestProtocol>(); }
  bool OnConnecting(bool valid, const Shared::ByteArraySegment&) override { return valid; }
  void OnProtocolStopped(const StopReasonPtr&) override { Changes.Notify(); }
  Transport::AckUtils::ByteArray GetUserAckData() override { return {}; }
};

TEST(ProtocolSubProtocols, TwoProtocolsShareOneMultiFactory) {
  Testing::LogCapture capture;
  RegisterTestProtocolNames();
  // The sub-factories keep pointers to these two logs, so they are declared before the host that
  // owns the factories.
  SessionLog<ChatTestProtocol> chatLog;
  SessionLog<OtherTestProtocol> otherLog;
  ProtocolTestServer host("tcp|127.0.0.1:{port}");
  auto& multi = host.ServeMany(&OtherTable());
  ASSERT_TRUE(multi.Register(std::make_unique<TestSubFactory<OtherTestProtocol>>(
      [](OtherTestProtocol& p, auto&) {
        p.Ask.SetProcessor([](auto request) {
          TestText answer("other", 0);
          request->Response(&answer);
        });
      },
      &otherLog)));
  ASSERT_TRUE(multi.Register(std::make_unique<TestSubFactory<ChatTestProtocol>>(
      [](ChatTestProtocol& p, auto&) {
        p.Echo.SetProcessor([](auto request) {
          TestText answer("chat", 0);
          request->Response(&answer);
        });
        p.Fetch.SetProcessor([](auto) {});
      },
      &chatLog)));
  // A second factory for a protocol that is already registered is refused. The first one stays, as
  // the answer from "chat" shows later.
  EXPECT_FALSE(multi.Register(std::make_unique<TestSubFactory<ChatTestProtocol>>(nullptr, &chatLog)));
  ASSERT_TRUE(host.Start());
  // Refused for another reason than above: this protocol isn't registered yet, but the host has
  // started, and the set of sub-protocols is fixed from then on.
  EXPECT_FALSE(multi.Register(std::make_unique<TestSubFactory<ChatTestProtocolV2>>(nullptr, nullptr)));

  // The answers come on the drivers' threads: declared before the drivers,
  // so that those threads are gone before the answers are.
  std::mutex answersLock;
  std::string chatAnswer, otherAnswer;
  // Copies both answers under one lock, so the wait and the checks see a consistent pair while the
  // two drivers' threads write.
  const auto answers = [&] {
    std::lock_guard<std::mutex> guard(answersLock);
    return std::make_pair(chatAnswer, otherAnswer);
  };
  Signal answered;
  ChatSub chat(ClientTransport(host.ClientAddress()), &OtherTable());
  OtherSub other(ClientTransport(host.ClientAddress()), &OtherTable());
  // Declared after the clients they drive and so destroyed before them; no driver is left calling
  // into a client that is gone.
  Shared::PeriodicLogicThreadedDriver chatDriver(Shared::DeltaTime(1));
  Shared::PeriodicLogicThreadedDriver otherDriver(Shared::DeltaTime(1));
  ASSERT_TRUE(chatDriver.Start(&chat, nullptr));
  ASSERT_TRUE(otherDriver.Start(&other, nullptr));
  ASSERT_TRUE(chat.Changes.WaitFor([&] { return chat.IsConnected(); }));
  ASSERT_TRUE(other.Changes.WaitFor([&] { return other.IsConnected(); }));
  // The name is taken off in front: the sub-factory sees the user's part.
  ASSERT_NE(chatLog.WaitConnected(), nullptr);
  EXPECT_EQ(chatLog.AckData().front(), Bytes{'u'});
  // The client has connected, so its acknowledgement has been handled and the entry exists.
  EXPECT_TRUE(otherLog.AckData().front().empty());

  TestText q("q", 0);
  // Both clients send the same question. The answers "chat" and "other" tell which sub-factory
  // served which client.
  chat.Declarations()->Echo.Request(
      q,
      [&](auto& s) {
        {
          std::lock_guard<std::mutex> guard(answersLock);
          chatAnswer = s.Response()->Text;
        }
        answered.Notify();
      },
      [](auto&) {});
  other.Declarations()->Ask.Request(
      q,
      [&](auto& s) {
        {
          std::lock_guard<std::mutex> guard(answersLock);
          otherAnswer = s.Response()->Text;
        }
        answered.Notify();
      },
      [](auto&) {});
  // What follows is built when the assertion fails: the answers so far, both clients' reasons to
  // stop, and the captured log.
  ASSERT_TRUE(answered.WaitFor([&] { return !answers().first.empty() && !answers().second.empty(); }))
      << answers().first << "|" << answers().second << "|" << chat.CurrentReasonToStop()->ToString() << "|"
      << other.CurrentReasonToStop()->ToString() << [&] {
           std::string all;
           for (const auto& t : capture.Texts()) all += "\n" + t;
           return all;
         }();
  EXPECT_EQ(answers().first, "chat");
  EXPECT_EQ(answers().second, "other");
  chat.Stop(nullptr);
  other.Stop(nullptr);
}

// The answer has to begin with the server's protocol hash, 32 characters of hex. Three bytes can't
// hold it, so the client stops before any comparison of hashes.
TEST(ProtocolHandshake, AShortAckAnswerIsRefused) {
  SilentTcpServer silent(Bytes{'a', 'b', 'c'});
  TestClient<ChatTestProtocol> end(ClientTransport("tcp|127.0.0.1:" + std::to_string(silent.Port())), &ChatTable());
  ASSERT_TRUE(end.Run());
  ASSERT_TRUE(end.WaitStopped());
  EXPECT_EQ(TextOf(end.CurrentReasonToStop()), "Failed to get server hash from ack response")
      << end.CurrentReasonToStop()->ToString();
  EXPECT_EQ(end.ConnectedHooks(), 0);
}

TEST(ProtocolHandshake, ASilentServerFailsPendingRequestsOnceTheChainStops) {
  const std::string hash = NewProtocol::Protocol::GetProtocolHash<ChatTestProtocol>(ChatTable());
  // The acknowledgement carries the right hash, so the handshake succeeds. After that the server
  // sends nothing, and a request stays pending.
  SilentTcpServer silent(Bytes(hash.begin(), hash.end()));
  TestClient<ChatTestProtocol> end(ClientTransport("tcp|127.0.0.1:" + std::to_string(silent.Port()) + "/1"), &ChatTable());
  ASSERT_TRUE(end.Run());
  ASSERT_TRUE(end.WaitConnected());
  std::atomic<int32_t> fails{0};
  std::string error;
  TestText q("q", 0);
  end.Declarations()->Echo.Request(q, [](auto&) {}, [&](NewProtocol::IRequestFail& f) {
    error = f.Error();
    ++fails;
    end.Changes.Notify();
  });
  // The test doesn't stop the client itself: the chain has to give up on the silent server. The
  // pending request is failed as a consequence of that stop.
  ASSERT_TRUE(end.WaitStopped());
  ASSERT_TRUE(end.Changes.WaitFor([&] { return fails.load() == 1; }));
  // The text names the declaration, so a caller with several kinds of requests can tell which one
  // ended.
  EXPECT_EQ(error, "Declaration Echo was stopped");
  EXPECT_EQ(fails.load(), 1);
}

}  // namespace

namespace {

using namespace BattleRelayServer::Protocol;

// A relay of two peers: it forwards each peer's sync frames to the other,
// starts the battle when both are ready and answers a completed battle with
// its result.
struct Relay {
  // Guards the peers, the ready count and the completed result, since each session's handlers use
  // them.
  std::mutex Lock;
  std::vector<std::shared_ptr<TestServerSession<BattleYalProtocol>>> Peers;
  // Not reset after the start, so one Relay object serves one battle.
  int32_t Ready = 0;
  Bytes Completed;
  Signal Changes;

  // Runs once for each session's protocol. The session's address serves to leave the sender out
  // when forwarding and to answer the right peer; it is kept as a pointer because capturing the
  // reference by value would copy the session.
  void Setup(BattleYalProtocol& p, TestServerSession<BattleYalProtocol>& self) {
    TestServerSession<BattleYalProtocol>* me = &self;
    p.SyncMessage.SetProcessor([this, me](IMemoryBufferHolder* frame) {
      std::lock_guard<std::mutex> guard(Lock);
      // Each Send consumes a reference of its own, taken by Acquire, and the Release after the
      // loop gives up the handler's. With two peers that is one Acquire and one Release. Frames
      // that arrive before Peers is filled go nowhere.
      for (auto& peer : Peers) {
        if (peer.get() != me) peer->Declarations()->SyncMessageIncoming.Send(frame->Acquire());
      }
      frame->Release();
    });
    p.ReadyToStart.SetProcessor([this](std::unique_ptr<Shared::ArvMeta::EmptyRequest>) {
      std::lock_guard<std::mutex> guard(Lock);
      // The first peer to report returns here. The second one starts the battle for both, so
      // neither receives StartBattle while the other is still preparing.
      if (++Ready < 2) return;
      for (auto& peer : Peers) {
        Shared::ArvMeta::EmptyRequest start;
        peer->Declarations()->StartBattle.Send(start);
      }
      Changes.Notify();
    });
    p.BattleCompleted.SetProcessor([this, me](std::unique_ptr<Shared::Meta::BattleResult> result) {
      {
        std::lock_guard<std::mutex> guard(Lock);
        Completed = FieldsOf(*result);
      }
      // Sent to the peer that reported the result and to no other. Completed is stored first, so
      // whoever has seen this answer can rely on it being set.
      me->Declarations()->FinishBattle.Send(*result);
      Changes.Notify();
    });
    p.Ping.SetProcessor([](auto request) { request->Response(&Shared::ArvMeta::EmptyResponse::Instance()); });
  }
};

// One peer: prepares when told, reports each other participant's frames.
struct Peer {
  explicit Peer(PlayerRole role) : Codec(role) {}
  RelaySyncCodec Codec;
  std::mutex Lock;
  Bytes Description;
  bool Started = false;
  std::vector<std::pair<uint8_t, std::vector<int32_t>>> Frames;
  Bytes Finished;
  // Empty until a failure arrives, so whatever reason the message holds can be told from no
  // message at all.
  std::optional<FailBattleReason> Failed;
  Signal Changes;

  void Setup(BattleYalProtocol& p) {
    BattleYalProtocol* protocol = &p;
    // The description is stored before ReadyToStart goes out. Since StartBattle comes after that
    // message, a peer that has started has its description complete.
    p.PrepareToBattle.SetProcessor([this, protocol](std::unique_ptr<PrepareToBattle> m) {
      {
        std::lock_guard<std::mutex> guard(Lock);
        Description = FieldsOf(*m->Description);
      }
      Shared::ArvMeta::EmptyRequest ready;
      protocol->ReadyToStart.Send(ready);
      Changes.Notify();
    });
    p.StartBattle.SetProcessor([this](auto) {
      std::lock_guard<std::mutex> guard(Lock);
      Started = true;
      Changes.Notify();
    });
    p.SyncMessageIncoming.SetProcessor([this](IMemoryBufferHolder* payload) {
      // Has to come before the loop: it takes the codec's own part off the frame and returns the
      // sender's role. What is left are the integers the sender packed.
      const PlayerRole from = Codec.UnpackIncoming(*payload->ShowBufferUnsafe());
      std::vector<int32_t> values;
      while (payload->ShowBufferUnsafe()->Count() > 0) {
        int32_t v = 0;
        payload->ShowBufferUnsafe()->PopFirst().AsInt32(v);
        values.push_back(v);
      }
      payload->Release();
      std::lock_guard<std::mutex> guard(Lock);
      Frames.emplace_back(from.ConvertTo(), std::move(values));
      Changes.Notify();
    });
    p.FinishBattle.SetProcessor([this](std::unique_ptr<Shared::Meta::BattleResult> result) {
      std::lock_guard<std::mutex> guard(Lock);
      Finished = FieldsOf(*result);
      Changes.Notify();
    });
    p.FailBattle.SetProcessor([this](std::unique_ptr<BattleFailedMessage> m) {
      std::lock_guard<std::mutex> guard(Lock);
      Failed = m->Reason();
      Changes.Notify();
    });
  }
  template <class F>
  bool WaitFor(F&& done) {
    // Runs the condition with Lock held, so it can read the fields directly. It must not take Lock
    // itself, as the mutex isn't recursive.
    return Changes.WaitFor([&] {
      std::lock_guard<std::mutex> guard(Lock);
      return done();
    });
  }
};

// An empty topology and an empty set of players are enough here. Only the role differs between the
// two peers' descriptions.
std::unique_ptr<Shared::Protocol::BattleDescription> DescriptionFor(PlayerRole role) {
  auto players = std::make_unique<Shared::Battle::Common::PlayerDataSet>();
  return std::make_unique<Shared::Protocol::BattleDescription>(
      std::make_unique<Shared::Battle::Common::BattleTopology>(), role, Shared::Battle::Common::ClientId(77), "mission",
      Shared::Battle::Common::BattleScriptType::Basic_1x1, Shared::Battle::Common::MatchMakerBasketType::BeginnerCoop,
      std::move(players), 123456789, Shared::Protocol::ResourcesList::Empty(), true);
}

// An empty list gives an empty buffer, which the test uses to fill a frame from a vector.
IMemoryBufferHolder* Frame(std::initializer_list<int32_t> values) {
  auto* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  for (int32_t v : values) buffer->PushInt32(v, false);
  return buffer;
}

TEST(RelayBattleProtocol, PreparesRelaysSyncFramesAndEndsTheBattle) {
  EnsureProtocolModels();
  const NewProtocol::ModelsHashDB* table = &BattleYalProtocolVersion::TypeHashes();
  // Declared before the host, because the handlers set up on each session refer to it.
  Relay relay;
  ProtocolTestServer host("tcp|127.0.0.1:{port}");
  auto& factory = host.Serve<BattleYalProtocol>(table, [&](BattleYalProtocol& p, auto& session) {
    relay.Setup(p, session);
  });
  ASSERT_TRUE(host.Start());

  const PlayerRole roleA(1, 0), roleB(2, 0);
  // Each peer outlives its client, whose handlers write to it, by being declared first.
  Peer a(roleA), b(roleB);
  TestClient<BattleYalProtocol> clientA(ClientTransport(host.ClientAddress()), table,
                                        [&](BattleYalProtocol& p) { a.Setup(p); }, Bytes{'A'});
  // A is connected before B is started. This fixes the order of the sessions, so index 0 is A and
  // index 1 is B; started together, they could come in either order.
  ASSERT_TRUE(clientA.Run());
  ASSERT_TRUE(clientA.WaitConnected());
  auto sessionA = factory.Sessions.WaitConnected(0);
  TestClient<BattleYalProtocol> clientB(ClientTransport(host.ClientAddress()), table,
                                        [&](BattleYalProtocol& p) { b.Setup(p); }, Bytes{'B'});
  ASSERT_TRUE(clientB.Run());
  ASSERT_TRUE(clientB.WaitConnected());
  auto sessionB = factory.Sessions.WaitConnected(1);
  ASSERT_NE(sessionA, nullptr);
  ASSERT_NE(sessionB, nullptr);
  {
    // Filled before PrepareToBattle is sent. The peers answer that with ReadyToStart, and the
    // relay starts those in this list, so with an empty list nobody would start.
    std::lock_guard<std::mutex> guard(relay.Lock);
    relay.Peers = {sessionA, sessionB};
  }

  auto descriptionA = DescriptionFor(roleA);
  // Taken before the description is moved into the message, which leaves the pointer null.
  const Bytes sentA = FieldsOf(*descriptionA);
  PrepareToBattle prepareA(std::move(descriptionA));
  sessionA->Declarations()->PrepareToBattle.Send(prepareA);
  PrepareToBattle prepareB(DescriptionFor(roleB));
  sessionB->Declarations()->PrepareToBattle.Send(prepareB);
  ASSERT_TRUE(a.WaitFor([&] { return a.Started; }));
  ASSERT_TRUE(b.WaitFor([&] { return b.Started; }));
  // Compared as serialized fields, so a difference in any field that travels shows up.
  EXPECT_EQ(a.Description, sentA);

  // A's frames reach B on one continuous stream, B's reach A.
  for (auto values : {std::vector<int32_t>{1, 2, 3}, std::vector<int32_t>{4}}) {
    // The integers go in first and the codec adds its part afterwards, on the same buffer. Both
    // frames go through one codec in the order they are sent, and Send takes the buffer over.
    IMemoryBufferHolder* frame = Frame({});
    for (int32_t v : values) frame->ShowBufferUnsafe()->PushInt32(v, false);
    ASSERT_TRUE(a.Codec.PackOutgoing(*frame->ShowBufferUnsafe()));
    clientA.Declarations()->SyncMessage.Send(frame);
  }
  IMemoryBufferHolder* fromB = Frame({9});
  ASSERT_TRUE(b.Codec.PackOutgoing(*fromB->ShowBufferUnsafe()));
  clientB.Declarations()->SyncMessage.Send(fromB);
  ASSERT_TRUE(b.WaitFor([&] { return b.Frames.size() == 2; }));
  // One frame and not three: A doesn't get back the two frames it sent.
  ASSERT_TRUE(a.WaitFor([&] { return a.Frames.size() == 1; }));
  EXPECT_EQ(b.Frames[0], (std::pair<uint8_t, std::vector<int32_t>>{roleA.ConvertTo(), {1, 2, 3}}));
  EXPECT_EQ(b.Frames[1], (std::pair<uint8_t, std::vector<int32_t>>{roleA.ConvertTo(), {4}}));
  EXPECT_EQ(a.Frames[0], (std::pair<uint8_t, std::vector<int32_t>>{roleB.ConvertTo(), {9}}));

  // B completes; the relay finishes with the result, which reads back equal.
  Shared::Meta::BattleResult result;
  result.SetBattleId(123456789);
  result.SetWinnerTeamId(Shared::Battle::Common::Team::Red2);
  // The list is optional and absent in a new result, so it has to be created before a player can
  // be added.
  result.PlayerResults().emplace();
  auto player = std::make_unique<Shared::Meta::BattlePlayerResult>();
  player->SetPlayerId(77);
  player->SetExtraData(std::make_unique<Shared::Battle::Common::BattlePlayerStats>());
  player->ExtraData()->Name = "bee";
  result.PlayerResults()->push_back(std::move(player));
  // Its statistics write an empty list where the new model had none: the
  // model as it reads back is what the relay's answer equals.
  bool ok = false;
  // Writes the result and reads it back once, which brings it to the form any later round trip
  // keeps. Comparing with the original object's form could differ though nothing was lost on the
  // way.
  auto sent = ReadFields<Shared::Meta::BattleResult>(FieldsOf(result), ok);
  ASSERT_TRUE(ok);
  clientB.Declarations()->BattleCompleted.Send(*sent);
  ASSERT_TRUE(b.WaitFor([&] { return !b.Finished.empty(); }));
  EXPECT_EQ(b.Finished, FieldsOf(*sent));
  {
    // No wait is needed: the relay stores the result before it sends FinishBattle, which B has
    // already received.
    std::lock_guard<std::mutex> guard(relay.Lock);
    EXPECT_EQ(relay.Completed, FieldsOf(*sent));
  }
  // A's battle fails.
  BattleFailedMessage failed(FailBattleReason::PrepareTimeout);
  sessionA->Declarations()->FailBattle.Send(failed);
  ASSERT_TRUE(a.WaitFor([&] { return a.Failed.has_value(); }));
  EXPECT_EQ(*a.Failed, FailBattleReason::PrepareTimeout);

  // The relay's ping answers.
  std::atomic<bool> pong{false};
  // A failed ping does nothing in its callback, so it shows as the wait below running out.
  clientA.Declarations()->Ping.Request(Shared::ArvMeta::EmptyRequest::Instance(),
                                       [&](auto&) {
                                         pong = true;
                                         clientA.Changes.Notify();
                                       },
                                       [](auto&) {});
  EXPECT_TRUE(clientA.Changes.WaitFor([&] { return pong.load(); }));
  {
    std::lock_guard<std::mutex> guard(relay.Lock);
    // relay is destroyed after the host, so shared pointers left in it could keep sessions alive
    // beyond the host that made them.
    relay.Peers.clear();
  }
}

}  // namespace

namespace {

// Takes a non-const reference, so a temporary doesn't compile: the caller has to keep the bytes in
// a variable of its own while the segment is in use.
Shared::ByteArraySegment SegmentOf(Bytes& bytes) { return Shared::ByteArraySegment(bytes); }

// The layout of a sub-protocol's acknowledgement: the protocol's name directly followed by the
// user's data. With no separator between them, a name that begins another one is ambiguous, which
// the next test settles.
Bytes NameBytes(const std::string& name, const std::string& tail = "") {
  const std::string all = name + tail;
  return Bytes(all.begin(), all.end());
}

TEST(ProtocolMultiFactory, TheFirstRegisteredPrefixWinsAndUnknownNamesAreRefused) {
  RegisterTestProtocolNames();
  SessionLog<OtherTestProtocol> shortLog;
  SessionLog<OtherTestProtocolLong> longLog;
  ProtocolTestServer host("tcp|127.0.0.1:{port}");
  auto& multi = host.ServeMany(&OtherTable());
  // A generic lambda, so both protocols can use it; all it needs from them is an Ask request,
  // which it answers with the question's own data.
  auto answer = [](auto& p, auto&) {
    p.Ask.SetProcessor([](auto request) { request->Response(&request->Data()); });
  };
  // The order of these two registrations decides the result: the shorter name comes first and is
  // tried first. Swapped, the longer name would match its own factory.
  ASSERT_TRUE(multi.Register(std::make_unique<TestSubFactory<OtherTestProtocol>>(answer, &shortLog)));
  ASSERT_TRUE(multi.Register(std::make_unique<TestSubFactory<OtherTestProtocolLong>>(answer, &longLog)));
  // No drivers: a pool of none starts nothing.
  EXPECT_FALSE(multi.Start(&Shared::Log::StaticLogger(), Shared::DeltaTime(5), 0));
  // The refused start with no drivers must leave the factory able to start properly here.
  ASSERT_TRUE(host.Start());

  const std::string shortName = Serializer::ModelNames::NameOf<OtherTestProtocol>();
  const std::string longName = Serializer::ModelNames::NameOf<OtherTestProtocolLong>();
  // The case below depends on this relation between the names, so it is checked and not assumed.
  ASSERT_EQ(longName.rfind(shortName, 0), 0u);
  // The longer name begins with the shorter one, registered first: it wins.
  Bytes toLong = NameBytes(longName, "x");
  EXPECT_NE(multi.TryAck(SegmentOf(toLong), &Shared::Log::StaticLogger()), nullptr);
  ASSERT_EQ(shortLog.AckData().size(), 1u);
  // The factory takes off its own, shorter name and passes on the rest: "Long" from the longer
  // name, then the user's "x".
  EXPECT_EQ(shortLog.AckData()[0], NameBytes("Long", "x"));
  EXPECT_EQ(longLog.AckData().size(), 0u);
  // Exactly a name: that sub-factory sees nothing after it.
  Bytes exact = NameBytes(shortName);
  EXPECT_NE(multi.TryAck(SegmentOf(exact), &Shared::Log::StaticLogger()), nullptr);
  EXPECT_TRUE(shortLog.AckData()[1].empty());
  // Starts capturing after the accepted names, so the warning searched for comes from the unknown
  // one.
  Testing::LogCapture log;
  Bytes unknown = NameBytes("Nobody");
  EXPECT_EQ(multi.TryAck(SegmentOf(unknown), &Shared::Log::StaticLogger()), nullptr);
  bool warned = false;
  for (const std::string& t : log.Texts()) warned = warned || t == "Unknown sub protocol request";
  EXPECT_TRUE(warned);
}

TEST(ProtocolFactory, AProtocolThatCannotStartIsRefused) {
  ProtocolTestServer host("tcp|127.0.0.1:{port}");
  // A server protocol with a request kind nobody answers fails its start.
  auto& factory = host.Serve<ChatTestProtocol>(&ChatTable(), [](ChatTestProtocol&, auto&) {});
  ASSERT_TRUE(host.Start());
  Testing::LogCapture log;
  Bytes ack = {'k'};
  // Called directly, with no client involved. Echo and Fetch have no processor, so the protocol
  // made for this acknowledgement fails to start and the factory returns null instead of a
  // session.
  EXPECT_EQ(factory.TryAck(SegmentOf(ack), &Shared::Log::StaticLogger()), nullptr);
  bool logged = false;
  for (const std::string& t : log.Texts()) logged = logged || t == "AckRawServerProtocolFactory is not ready for ACK";
  EXPECT_TRUE(logged);
  // Disposing twice stops once.
  host.Stop();
  host.Stop();
  EXPECT_FALSE(factory.Transport()->IsStarted());
}

}  // namespace
