/*
 * Drives the reliable client and server protocols by hand, with a manual clock and with capturing
 * endpoints in place of a network. The protocol under test sends into an endpoint's list; Peer
 * reads that list, records the decoded payloads and produces the datagrams for the way back.
 * Received datagrams take effect at a later tick, so most client tests share one rhythm: schedule
 * on the peer, exchange, tick, then check state, error text and recorded events. Messages and
 * buffers are reference counted by hand, so whoever takes one must release it or pass it on.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/logic/PeriodicLogicManualDriver.h"
#include "net/tests/DeliveryTestSupport.h"
#include "net/tests/TransportTestSupport.h"
#include "net/transport/reliable/ReliableClientServerProtocols.h"
#include "testing/LogCapture.h"

using namespace NetTesting;
using DeliveryTests::BytesOf;
using DeliveryTests::CountedCopy;
using namespace Transport::Protocols::Reliable;
using Shared::Buffer::MemoryBuffer;
using ::testing::ElementsAre;

namespace {

using ClientState = ReliableClientProtocol::ProtocolState;
using ServerState = ReliableServerProtocol::ProtocolState;
namespace D = Transport::Protocols::Reliable::Delivery;

// What a payload holds, element by element, as text: "b:0", "u16:3",
// "i32:5", "a:text".
std::vector<std::string> Describe(const std::vector<uint8_t>& payload) {
  // The buffer reads from this local copy, which is declared first and so outlives it. Bytes that
  // cannot be read give the single entry "undecodable"; a buffer without elements gives an empty
  // list.
  std::vector<uint8_t> bytes = payload;
  MemoryBuffer buffer;
  if (!buffer.ReadFrom(Shared::ByteArraySegment(bytes))) return {"undecodable"};
  std::vector<std::string> out;
  using T = Shared::Buffer::BufferElementType;
  while (buffer.Count() > 0) {
    Shared::Buffer::BufferElement e = buffer.PopFirst();
    bool b = false;
    uint16_t u = 0;
    int32_t i = 0;
    Shared::ByteArraySegment a;
    switch (e.Type()) {
      case T::Bool: e.AsBoolean(b); out.push_back(std::string("b:") + (b ? "1" : "0")); break;
      case T::UInt16: e.AsUInt16(u); out.push_back("u16:" + std::to_string(u)); break;
      case T::Int32: e.AsInt32(i); out.push_back("i32:" + std::to_string(i)); break;
      // An invalid segment and an empty array both come out as "a:", so expectations cannot tell
      // them apart.
      case T::Array: e.AsArray(a); out.push_back("a:" + (a.IsValid() ? Text(a) : std::string())); break;
      // Other element types show up as "?" instead of vanishing, so an unexpected element still
      // breaks an exact match.
      default: e.Clear(); out.push_back("?"); break;
    }
  }
  return out;
}

// The far end as the wire sees it: a delivery manager behind the sorter.
struct Peer {
  // 486 is also what both capturing endpoints report as their maximum, so the two sides agree on
  // the datagram size.
  D::DeliveryManager manager{486, &Shared::Log::StaticLogger(), nullptr};
  D::SortedDeliveryManager sorted{&manager};
  // No test moves the clock by anything near this hour; the longest one covers about 35 seconds.
  DeliveryTests::ResendPolicy policy{Shared::SystemTimeSpan::FromSeconds(3600)};
  std::vector<std::pair<uint16_t, std::vector<std::string>>> payloads;
  uint16_t lastId = 0;

  Peer() {
    // The bytes are turned into text before the release, so the record does not depend on the
    // counted data. Payloads are listed in the order in which the sorter passes them on.
    sorted.Received().Add([this](DeliveryId id, Shared::IMultiRefByteArray* data, int16_t) {
      payloads.emplace_back(id.mId, Describe(BytesOf(data)));
      data->Release();
    });
  }
  // Takes what the protocol sent; acknowledgements may be left out.
  void Take(std::vector<Message>& messages, bool dropAcknowledgements = false) {
    for (Message& m : messages) {
      // Acknowledgements travel under the void id. A dropped one is released here and the others
      // are handed to ProcessIncoming. The list is cleared at the end, so the endpoint's
      // destructor does not release them a second time.
      if (dropAcknowledgements && m.Id == MessageId::Void()) {
        m.Release();
        continue;
      }
      EXPECT_TRUE(sorted.ProcessIncoming(m));
    }
    messages.clear();
  }
  // A payload of the given elements as this side's next delivery.
  template <class F>
  void Schedule(F&& fill) {
    // The first call gives id 1, since Next is taken from 0. Tests that schedule on sorted
    // directly leave lastId as it is.
    lastId = DeliveryId(lastId).Next().mId;
    ASSERT_EQ(sorted.ScheduleDelivery(DeliveryId(lastId), CountedCopy(DeliveryTests::BufferBytes(fill)), 0),
              SendResult::Ok);
  }
  std::vector<Message> Outgoing(Shared::DateTime now) {
    IMessages* batch = sorted.ProcessOutgoing(policy, now);
    std::vector<Message> out;
    // Each message gets its own reference before the batch that lists it is released. The caller
    // then owns the messages and has to release them or hand them to Receive.
    for (int32_t i = 0; i < batch->Count(); ++i) out.push_back(batch->Item(i).Acquire());
    batch->Release();
    return out;
  }
};

// The client's link to the server: it keeps what was sent and returns mResult, which a test can
// change to make a send fail.
class CapturingServerEndpoint final : public INoAckUnreliableRawServerEndpoint {
 public:
  EndPointPtr ServerEndPoint() const override { return StringEndPoint::Make("peer"); }
  void SetClientId(int32_t clientId) override { mClientIds.push_back(clientId); }
  int32_t MessageMaxByteSize() const override { return 486; }
  SendResult Send(IMessages* messages) override {
    // The reference is taken before the batch is released, since the stored messages must outlive
    // it. They are kept even when mResult is a failure.
    for (int32_t i = 0; i < messages->Count(); ++i) mSent.push_back(messages->Item(i).Acquire());
    messages->Release();
    return mResult;
  }
  ~CapturingServerEndpoint() override {
    // Releases what no test took; Peer::Take empties the list, so messages it has handled are not
    // seen here.
    for (Message& m : mSent) m.Release();
  }
  std::vector<Message> mSent;
  std::vector<int32_t> mClientIds;
  SendResult mResult = SendResult::Ok;
};

class CapturingClientEndpoint final : public INoAckUnreliableRawClientEndpoint {
 public:
  int32_t MessageMaxByteSize() const override { return 486; }
  SendResult Send(const EndPointPtr& destination, IMessages* messages) override {
    // A null destination is recorded as an empty string, which would fail the check that each
    // destination is "client-address".
    mDestinations.push_back(destination ? destination->ToString() : "");
    for (int32_t i = 0; i < messages->Count(); ++i) mSent.push_back(messages->Item(i).Acquire());
    messages->Release();
    return SendResult::Ok;
  }
  ~CapturingClientEndpoint() override {
    for (Message& m : mSent) m.Release();
  }
  std::vector<Message> mSent;
  std::vector<std::string> mDestinations;
};

// Throws from OnReceived.
class ThrowingClientRecorder final : public ClientRecorder {
 public:
  void OnReceived(IMemoryBufferHolder* buffer) override {
    // The release has to come before the throw, because nothing after the throw runs and the
    // reference would be kept.
    buffer->Release();
    ++mReceivedCalls;
    throw std::runtime_error("handler broke");
  }
  int32_t mReceivedCalls = 0;
};

// Wires a client protocol to a Peer. Member order matters: the protocol's constructor is given the
// clock, endpoint, handler and owner, so these are declared before it and destroyed after it.
struct ClientHarness {
  explicit ClientHarness(ClientRecorder* recorder = nullptr, int32_t timeoutSeconds = 30,
                         const D::DeliveryLimits& limits = D::DeliveryLimits())
      : handler(recorder != nullptr ? recorder : &ownHandler),
        protocol(&endpoint, Shared::SystemTimeSpan::FromSeconds(timeoutSeconds), handler, owner.Callback(),
                 &Shared::Log::StaticLogger(), clock, limits) {}
  ~ClientHarness() {
    // Stops the logic while the members still exist, so a last call to the handler or the owner
    // finds them alive.
    driver.StopAndTick();
    for (Message& m : toClient) m.Release();
  }

  bool Start() { return driver.Start(&protocol, &Shared::Log::StaticLogger()); }
  // The clock moves first and the driver then ticks at the new time. The default step equals the
  // 50 given to the driver.
  void Tick(int64_t ms = 50) {
    clock.AdvanceMilliseconds(ms);
    driver.Tick(clock.Now());
  }
  // Everything the protocol sent goes to the peer, and back; the peer's
  // acknowledgements may be lost on the way back.
  void Exchange(bool dropAcknowledgements = false) {
    // The peer reads first, so its answer in the same call can already acknowledge what it has
    // just read. Take gets no drop flag here: only the way back to the client loses
    // acknowledgements.
    peer.Take(endpoint.mSent);
    for (Message& m : peer.Outgoing(clock.Now())) {
      if (dropAcknowledgements && m.Id == MessageId::Void()) {
        m.Release();
        continue;
      }
      protocol.Receive(m, endpoint.ServerEndPoint());
    }
  }
  // Only queues the reply; an Exchange carries it over and a Tick then processes it. The order is
  // fixed: flag false, tag, client id, user response.
  void AnswerHandshake(int32_t clientId = 42) {
    peer.Schedule([&](MemoryBuffer& b) {
      b.PushBoolean(false, false);
      std::string tag = "AckRawReliable-OK";
      b.PushArrayCopy(reinterpret_cast<const uint8_t*>(tag.data()), int32_t(tag.size()), false);
      b.PushInt32(clientId, false);
      std::string response = "hello";
      b.PushArrayCopy(reinterpret_cast<const uint8_t*>(response.data()), int32_t(response.size()), false);
    });
  }

  Shared::ManualTickSource clock;
  CapturingServerEndpoint endpoint;
  ClientRecorder ownHandler;
  ClientRecorder* handler;
  StopLog owner;
  ReliableClientProtocol protocol;
  Shared::PeriodicLogicManualDriver driver{Shared::DeltaTime(50)};
  Peer peer;
  std::vector<Message> toClient;
};

// Gives an empty string for no error, the text of a TextFail, and the type name of other reasons.
// "TimeOut" in an expectation is therefore a type, not a message.
std::string LastErrorText(const Transport::Protocols::Reliable::ReliableProtocol& protocol) {
  StopReasonPtr error = protocol.LastError();
  if (!error) return "";
  if (auto* text = dynamic_cast<const StopReasons::TextFail*>(error.get())) return text->Text();
  return error->Type();
}

TEST(ReliableClientProtocolTests, SendsItsRequestAsDeliveryOne) {
  struct Case {
    AckBytes ack;
    std::string expected;
  } cases[] = {{Bytes("client-key"), "a:client-key"}, {ByteArray{}, "a:"}, {std::nullopt, "a:"}};
  // An absent ack and an empty one look the same to the peer: both end in "a:".
  for (const Case& c : cases) {
    ClientRecorder recorder(c.ack);
    ClientHarness h(&recorder);
    ASSERT_TRUE(h.Start());
    EXPECT_EQ(h.protocol.State(), ClientState::Constructed);
    // Start leaves the state at Constructed; it takes this first tick to send the request and
    // begin waiting.
    h.Tick();
    EXPECT_EQ(h.protocol.State(), ClientState::WaitingForAck);
    h.Exchange();
    ASSERT_EQ(h.peer.payloads.size(), 1u);
    EXPECT_EQ(h.peer.payloads[0].first, 1);
    EXPECT_THAT(h.peer.payloads[0].second, ElementsAre("b:0", "a:AckRawReliable", c.expected));
  }
  ClientHarness h;
  EXPECT_EQ(h.protocol.MessageMaxByteSize(), 119329);
  EXPECT_EQ(h.protocol.ProtocolName(), "Reliable.Client");
}

TEST(ReliableClientProtocolTests, RepliesToTheRequest) {
  struct Case {
    const char* name;
    std::function<void(MemoryBuffer&)> reply;
    ClientState state;
    std::string error;
  };
  auto tag = [](MemoryBuffer& b, const std::string& t) {
    b.PushArrayCopy(reinterpret_cast<const uint8_t*>(t.data()), int32_t(t.size()), false);
  };
  // A reply that stops short leaves the client waiting without an error, while a wrong tag or a
  // wrong element in its place is a violation that stops it. A payload without the leading flag
  // fails while it is deserialized, so an error is set although the state is still WaitingForAck.
  const std::vector<Case> cases = {
      {"complete", [&](MemoryBuffer& b) {
         b.PushBoolean(false, false);
         tag(b, "AckRawReliable-OK");
         b.PushInt32(42, false);
         tag(b, "hello");
       }, ClientState::Connected, ""},
      {"no client id", [&](MemoryBuffer& b) {
         b.PushBoolean(false, false);
         tag(b, "AckRawReliable-OK");
       }, ClientState::WaitingForAck, ""},
      {"no response", [&](MemoryBuffer& b) {
         b.PushBoolean(false, false);
         tag(b, "AckRawReliable-OK");
         b.PushInt32(42, false);
       }, ClientState::WaitingForAck, ""},
      {"wrong tag", [&](MemoryBuffer& b) {
         b.PushBoolean(false, false);
         tag(b, "AckRawReliable-NO");
         b.PushInt32(42, false);
         tag(b, "hello");
       }, ClientState::Stopped, "Protocol violation (2)"},
      {"tag of another kind", [&](MemoryBuffer& b) {
         b.PushBoolean(false, false);
         b.PushInt32(1, false);
       }, ClientState::Stopped, "Protocol violation (2)"},
      {"no service flag", [&](MemoryBuffer& b) { b.PushUInt16(1, false); }, ClientState::WaitingForAck,
       "Failed to deserialize incoming data (2)"},
  };
  for (const Case& c : cases) {
    ClientHarness h;
    ASSERT_TRUE(h.Start());
    h.Tick();
    h.peer.Schedule(c.reply);
    h.Exchange();
    // Exchange only hands the reply over; this tick reads it.
    h.Tick();
    EXPECT_EQ(h.protocol.State(), c.state) << c.name;
    EXPECT_EQ(LastErrorText(h.protocol), c.error) << c.name;
    if (c.state == ClientState::Connected) {
      EXPECT_EQ(h.handler->mAckResponse, "hello");
      EXPECT_EQ(h.protocol.ClientId(), 42);
      EXPECT_THAT(h.endpoint.mClientIds, ElementsAre(42));
      EXPECT_EQ(h.handler->Events(), std::vector<std::string>{"connected"});
    }
    if (!c.error.empty()) {
      h.Tick();  // the logic ends
      EXPECT_EQ(h.owner.Count(), 1u) << c.name;
      // These clients never reached Connected, so the handler hears "stopped" without a
      // "disconnected" before it.
      EXPECT_EQ(h.handler->Events(), std::vector<std::string>{"stopped"}) << c.name;
    }
  }
}

TEST(ReliableClientProtocolTests, UserDataBeforeTheRequestIsAViolation) {
  ClientHarness h;
  ASSERT_TRUE(h.Start());
  // No tick has run, so the request is not out yet. Even a well-formed reply is then refused, with
  // violation 1, where a bad answer to a sent request gives 2.
  h.AnswerHandshake();
  for (Message& m : h.peer.Outgoing(h.clock.Now())) h.protocol.Receive(m, nullptr);
  h.Tick();
  EXPECT_EQ(h.protocol.State(), ClientState::Stopped);
  EXPECT_EQ(LastErrorText(h.protocol), "Protocol violation (1)");
}

TEST(ReliableClientProtocolTests, AThrowingHandlerEndsTheConnectionWithTheEventsInOrder) {
  ThrowingClientRecorder recorder;
  ClientHarness h(&recorder);
  ASSERT_TRUE(h.Start());
  h.Tick();
  h.AnswerHandshake();
  h.Exchange();
  h.Tick();
  ASSERT_EQ(h.protocol.State(), ClientState::Connected);
  // The three buffers arrive in one exchange, so the second and third are already waiting when the
  // first makes the handler throw.
  for (int32_t i = 0; i < 3; ++i) {
    h.peer.Schedule([&](MemoryBuffer& b) {
      b.PushBoolean(false, false);
      b.PushInt32(i, false);
    });
  }
  h.Exchange();
  h.Tick();
  h.Tick();
  EXPECT_EQ(recorder.mReceivedCalls, 1) << "the buffers after the throw are ignored";
  ASSERT_NE(h.protocol.LastError(), nullptr);
  EXPECT_EQ(h.protocol.LastError()->Type(), "ExceptionFail");
  EXPECT_EQ(recorder.Events(), (std::vector<std::string>{"connected", "disconnected", "stopped"}));
  ASSERT_EQ(h.owner.Count(), 1u);
  EXPECT_EQ(h.owner.mReasons[0]->Type(), "ExceptionFail");
}

TEST(ReliableClientProtocolTests, StoppedWhileWaitingTellsNoDisconnect) {
  ClientHarness h;
  ASSERT_TRUE(h.Start());
  h.Tick();
  ASSERT_EQ(h.protocol.State(), ClientState::WaitingForAck);
  h.protocol.Stop(MakeReason<StopReasons::UserIntention>("transport", ""));
  h.Tick();
  // A "disconnected" is told only after a "connected", and this client was still waiting for its
  // reply.
  EXPECT_EQ(h.handler->Events(), std::vector<std::string>{"stopped"});
  ASSERT_EQ(h.owner.Count(), 1u);
  EXPECT_EQ(h.owner.mReasons[0]->Type(), "Induced");
  // The owner sees the protocol as the source, not the "transport" string that was given to Stop.
  EXPECT_EQ(h.owner.mReasons[0]->Source(), "Reliable.Client");
  // Sends after the stop are refused and released.
  EXPECT_EQ(h.protocol.Send(BufferOf({1})), SendResult::NotConnected);
  // The null check comes before the connection check: a null buffer gives InvalidMessage even
  // after the stop.
  EXPECT_EQ(h.protocol.Send(static_cast<IMemoryBufferHolder*>(nullptr)), SendResult::InvalidMessage);
}

TEST(ReliableClientProtocolTests, KeepAlivesOncePerSecondFromTheSameIds) {
  ClientHarness h;
  ASSERT_TRUE(h.Start());
  h.Tick();
  h.AnswerHandshake();
  h.Exchange();
  for (int i = 0; i < 60; ++i) {  // 3 s in 50 ms ticks
    h.Tick();
    h.Exchange();
  }
  // A payload with the single element true is a keep-alive. The request took delivery 1, so three
  // seconds bring keep-alives 2, 3 and 4, and the user buffer sent afterwards becomes 5.
  std::vector<uint16_t> keepAlives;
  for (const auto& p : h.peer.payloads) {
    if (p.second == std::vector<std::string>{"b:1"}) keepAlives.push_back(p.first);
  }
  EXPECT_THAT(keepAlives, ElementsAre(2, 3, 4));
  ASSERT_EQ(h.handler->Events(), std::vector<std::string>{"connected"});
  // A user buffer takes the next id of the same sequence.
  ASSERT_EQ(h.protocol.Send(BufferOf({7})), SendResult::Ok);
  h.Tick();
  h.Exchange();
  EXPECT_EQ(h.peer.payloads.back().first, 5);
  EXPECT_THAT(h.peer.payloads.back().second, ElementsAre("b:0", "i32:7"));
}

TEST(ReliableClientProtocolTests, AnUnconfirmedChunkFailsAfterTheTimeOut) {
  ClientHarness h;
  ASSERT_TRUE(h.Start());
  h.Tick();  // the request goes out and is never confirmed
  // The peer keeps talking (its keep-alives), but its acknowledgements are lost.
  for (int i = 0; i < 700 && h.protocol.IsConnected(); ++i) {
    // 700 ticks of 50 ms are 35 s, enough to pass the harness's default 30 s time-out. The loop
    // ends early once the connection has failed.
    h.Tick(50);
    // Every 20th tick is one second, so the client hears the peer often enough that the time-out
    // for silence does not strike first.
    if (i % 20 == 0) {
      h.peer.Schedule([](MemoryBuffer& b) { b.PushBoolean(true, false); });
    }
    h.Exchange(true);
  }
  // The 1 is the delivery id of the request and the 0 is its first chunk.
  EXPECT_EQ(LastErrorText(h.protocol), "Failed to deliver message 1:0");
  EXPECT_EQ(h.owner.Count(), 1u);
}

TEST(ReliableClientProtocolTests, SilenceTimesOut) {
  ClientHarness h(nullptr, 5);
  ASSERT_TRUE(h.Start());
  // 100 ticks of 50 ms make exactly 5000 ms, which is still allowed. The next tick makes 5050 ms
  // and ends the connection, so the comparison is strict.
  for (int i = 0; i < 100; ++i) h.Tick(50);
  EXPECT_EQ(h.protocol.LastError(), nullptr) << "5 s is not more than the time-out";
  h.Tick(50);
  ASSERT_EQ(LastErrorText(h.protocol), "TimeOut");
  EXPECT_EQ(h.protocol.LastError()->Source(), "Reliable.Client");
}

TEST(ReliableClientProtocolTests, TooManyQueuedBuffersFailTheConnection) {
  ClientHarness h;
  ASSERT_TRUE(h.Start());
  // No tick runs, so nothing leaves the queue: 2000 buffers fit and the 2001st overflows. The
  // error is set within Send itself, without waiting for a tick.
  for (int32_t i = 0; i < 2000; ++i) ASSERT_EQ(h.protocol.Send(BufferOf({i})), SendResult::Ok) << i;
  EXPECT_EQ(h.protocol.Send(BufferOf({1})), SendResult::BufferOverflow);
  EXPECT_EQ(LastErrorText(h.protocol), "ToSendQueue overflown");
}

// Every way the connection can fail ends it with its own text, reported to
// the owner once.
TEST(ReliableClientProtocolTests, FailuresEndTheConnectionWithTheirTexts) {
  // An ASSERT inside a lambda leaves only that lambda, so after a failed connect the case still
  // goes on to the checks in the loop below.
  auto connect = [](ClientHarness& h) {
    h.Tick();
    h.AnswerHandshake();
    h.Exchange();
    h.Tick();
    h.Exchange();  // the reply's confirmation reaches the peer
    ASSERT_EQ(h.protocol.State(), ClientState::Connected);
  };
  struct Case {
    const char* name;
    std::function<void(ClientHarness&)> act;
    std::string error;
    // The default lets a case leave the limits out; only the last one passes its own.
    D::DeliveryLimits limits = D::DeliveryLimits();
  };
  D::DeliveryLimits smallHold;
  smallHold.MaxUnfinishedBytes = 100;
  const std::vector<Case> cases = {
      {"datagrams pile up unprocessed",
       [](ClientHarness& h) {
         h.Tick();
         // Counting from 0 to 2000 inclusive gives 2001 datagrams, with ids 1 to 2001, and no tick
         // runs in between to empty the queue.
         for (uint32_t i = 0; i <= 2000; ++i) h.protocol.Receive(DeliveryTests::Codec::Raw(i + 1, {0x00}), nullptr);
       },
       "Incoming buffer overflow"},
      {"the endpoint refuses a batch",
       [](ClientHarness& h) {
         // Set before the first tick, so the refused batch is the one that carries the request.
         h.endpoint.mResult = SendResult::NotConnected;
         h.Tick();
       },
       "Failed to send with result NotConnected"},
      {"a datagram that does not decode",
       [](ClientHarness& h) {
         h.Tick();
         h.protocol.Receive(DeliveryTests::Codec::Raw(1, {0xFF, 0x13, 0x37}), nullptr);
       },
       "Failed to process incoming message"},
      {"a payload that is no element buffer",
       [](ClientHarness& h) {
         h.Tick();
         // These bytes travel as a valid delivery; the failure comes only when the received
         // payload is read as elements.
         ASSERT_EQ(h.peer.sorted.ScheduleDelivery(DeliveryId(1), CountedCopy({0xFF, 0xFE, 0xFD}), 0), SendResult::Ok);
         h.Exchange();
       },
       "Failed to deserialize incoming data"},
      {"a delivery id that was passed on already",
       [&](ClientHarness& h) {
         // The handshake reply was the peer's delivery 1, so the client now expects 2. Scheduling
         // on sorted directly avoids Schedule, which would have picked 2.
         connect(h);
         // The peer numbers a new payload 1 again: it cannot be put in order.
         ASSERT_EQ(h.peer.sorted.ScheduleDelivery(
                       DeliveryId(1), CountedCopy(DeliveryTests::BufferBytes([](MemoryBuffer& b) {
                         b.PushBoolean(false, false);
                       })),
                       0),
                   SendResult::Ok);
         h.Exchange();
       },
       "Failed to restore message order"},
      {"more chunks in flight than the dispatcher holds",
       [](ClientHarness& h) {
         h.Tick();  // the request, delivery 1, stays unconfirmed
         // Deliveries 2 .. 21 of 255 chunks each: the 5001st chunk has no room.
         for (int32_t i = 0; i < 20; ++i) {
           auto* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
           // The array stays six bytes under the 119329 maximum, leaving room for what is added
           // around it. Delivery 1 is one chunk and deliveries 2 to 20 are 19 x 255 = 4845, so
           // 4846 are in flight. Delivery 21 would make it 5101, more than the 5000 that fit.
           std::vector<uint8_t> bytes(119329 - 1 - 5, uint8_t(i));
           buffer->PushArrayCopy(bytes.data(), int32_t(bytes.size()), false);
           ASSERT_EQ(h.protocol.Send(buffer), SendResult::Ok) << i;
         }
       },
       "Failed to deliver packet 21"},
      {"the peer holds too much half-joined",
       [](ClientHarness& h) {
         h.Tick();
         // This delivery is too big for one 486-byte datagram, so it arrives in chunks that are
         // held until they can be joined. With the limit at 100 bytes, the held part is already
         // too much.
         ASSERT_EQ(h.peer.sorted.ScheduleDelivery(DeliveryId(1), DeliveryTests::Payload(1000), 0), SendResult::Ok);
         h.Exchange();
       },
       "Unfinished chunked deliveries from the peer hold more than 100 bytes", smallHold},
  };
  for (const Case& c : cases) {
    ClientHarness h(nullptr, 30, c.limits);
    ASSERT_TRUE(h.Start());
    c.act(h);
    // Two ticks cover both the step that meets the failure and the one that ends the logic and
    // reports to the owner.
    h.Tick();
    h.Tick();
    EXPECT_EQ(LastErrorText(h.protocol), c.error) << c.name;
    EXPECT_FALSE(h.protocol.IsConnected()) << c.name;
    ASSERT_EQ(h.owner.Count(), 1u) << c.name;
    const auto* text = dynamic_cast<const StopReasons::TextFail*>(h.owner.mReasons[0].get());
    ASSERT_NE(text, nullptr) << c.name;
    EXPECT_EQ(text->Source(), "Reliable.Client") << c.name;
    EXPECT_EQ(h.protocol.Send(BufferOf({1})), SendResult::NotConnected) << c.name;
  }
}

TEST(PingCollectorTests, ExtremesOfTheLastSecond) {
  Shared::ManualTickSource clock;
  PingCollector ping("reliable", clock);
  ping.DeliveryStarted(DeliveryId(1));
  ping.DeliveryStarted(DeliveryId(2));
  clock.AdvanceMilliseconds(40);
  ping.DeliveryFinished(DeliveryId(1));
  clock.AdvanceMilliseconds(21);
  ping.DeliveryFinished(DeliveryId(2));
  ping.DeliveryFinished(DeliveryId(3));  // never started
  ping.Refresh();
  int32_t minPing = 0, maxPing = 0, avgPing = 0;
  EXPECT_TRUE(ping.GetPing(minPing, maxPing, avgPing));
  // Delivery 1 took 40 ms and delivery 2 took 40 + 21 = 61 ms. Their average, 50.5, is cut to 50.
  // Delivery 3 has no start to measure from and adds no sample.
  EXPECT_EQ(minPing, 40);
  EXPECT_EQ(maxPing, 61);
  EXPECT_EQ(avgPing, 50);
  ping.SetCollectPing(false);
  // Once collecting is switched off, GetPing returns false, so callers have to check the result
  // before they use the three numbers.
  EXPECT_FALSE(ping.GetPing(minPing, maxPing, avgPing));
}

// ---------------------------------------------------------------- server

struct ServerHarness {
  // The server protocol is given its first datagram in its constructor, so the request is turned
  // into datagrams here, before a protocol exists.
  explicit ServerHarness(std::function<void(MemoryBuffer&)> request) {
    client.Schedule(std::move(request));
    first = client.Outgoing(clock.Now());
  }
  ~ServerHarness() {
    // A test may never construct the protocol, or may have its Start refused; there is then
    // nothing to stop.
    if (protocol && driver.IsStarted()) driver.StopAndTick();
    for (Message& m : first) m.Release();
  }
  void Construct(ReliableServerProtocol::HandlerProducer producer) {
    // The datagram leaves the list before the protocol gets it, so the destructor does not release
    // it as well. The list must not be empty, which means Construct can be called once for a
    // request of one datagram.
    Message datagram = first.front();
    first.erase(first.begin());
    protocol = std::make_unique<ReliableServerProtocol>(
        77, &endpoint, StringEndPoint::Make("client-address"), Shared::SystemTimeSpan::FromSeconds(30), datagram,
        std::move(producer), clock, &Shared::Log::StaticLogger(), nullptr);
  }
  void Tick() {
    clock.AdvanceMilliseconds(10);
    driver.Tick(clock.Now());
  }

  Shared::ManualTickSource clock;
  CapturingClientEndpoint endpoint;
  Peer client;
  std::vector<Message> first;
  std::unique_ptr<ReliableServerProtocol> protocol;
  Shared::PeriodicLogicManualDriver driver{Shared::DeltaTime::Zero()};
};

// Builds a request in the layout the client sends: flag false, tag, ack data. The tag is a
// parameter so that a test can spoil or extend it.
void Request(MemoryBuffer& b, const std::string& tag, const std::string& ack) {
  b.PushBoolean(false, false);
  b.PushArrayCopy(reinterpret_cast<const uint8_t*>(tag.data()), int32_t(tag.size()), false);
  b.PushArrayCopy(reinterpret_cast<const uint8_t*>(ack.data()), int32_t(ack.size()), false);
}

TEST(ReliableServerProtocolTests, AnAcceptedClientGetsTheReplyThenOnConnected) {
  ServerHarness h([](MemoryBuffer& b) { Request(b, "AckRawReliable", "the-key"); });
  auto handler = std::make_shared<ServerRecorder>();
  std::string seen;
  // The producer runs inside the protocol's constructor, so the key is seen and the state is
  // Connected before the driver starts.
  h.Construct([&](const Shared::ByteArraySegment& ack) {
    seen = Text(ack);
    return handler;
  });
  EXPECT_EQ(seen, "the-key");
  EXPECT_TRUE(h.protocol->IsAcknowledged());
  EXPECT_EQ(h.protocol->State(), ServerState::Connected);
  // Capturing begins after construction and before Start, so the session line it finds comes from
  // Start.
  Testing::LogCapture log;
  ASSERT_TRUE(h.driver.Start(h.protocol.get(), &Shared::Log::StaticLogger()));
  EXPECT_THAT(log.Texts(), ::testing::Contains("Opening new session: OK"));
  EXPECT_EQ(handler->Events(), std::vector<std::string>{"connected"});
  // The handler already knows of the connection; the reply is collected after this tick. The 77 in
  // it is the client id that Construct passes to the protocol.
  h.Tick();
  h.client.Take(h.endpoint.mSent);
  ASSERT_EQ(h.client.payloads.size(), 1u);
  EXPECT_EQ(h.client.payloads[0].first, 1);
  EXPECT_THAT(h.client.payloads[0].second, ElementsAre("b:0", "a:AckRawReliable-OK", "i32:77", "a:server-answer"));
  EXPECT_THAT(h.endpoint.mDestinations, ::testing::Each(std::string("client-address")));
  EXPECT_EQ(h.protocol->ProtocolName(), "reliable");
  EXPECT_EQ(h.protocol->RemoteEndPoint()->ToString(), "client-address");
}

TEST(ReliableServerProtocolTests, RequestsThatOpenNoSession) {
  struct Case {
    const char* name;
    std::function<void(MemoryBuffer&)> request;
    bool accept;
    bool throws;
    std::string error;
  };
  // A refusal is a decision and not an error, so its text is empty. For the wrong tag and the
  // absent ack data accept is true, which shows that parsing ends the session and not the
  // handler's answer.
  const std::vector<Case> cases = {
      {"refused", [](MemoryBuffer& b) { Request(b, "AckRawReliable", "k"); }, false, false, ""},
      {"wrong tag", [](MemoryBuffer& b) { Request(b, "AckRawReliablX", "k"); }, true, false,
       "Failed to parse ack request"},
      {"no ack data", [](MemoryBuffer& b) {
         b.PushBoolean(false, false);
         b.PushArrayCopy(reinterpret_cast<const uint8_t*>("AckRawReliable"), 14, false);
       }, true, false, "Failed to parse ack request"},
      {"acknowledger throws", [](MemoryBuffer& b) { Request(b, "AckRawReliable", "k"); }, true, true,
       "User ack handler exception"},
  };
  for (const Case& c : cases) {
    // Created before the harness because the acknowledger runs during construction. The words of
    // its exception are looked for in the log, since LastError holds a fixed text.
    Testing::LogCapture log;
    ServerHarness h(c.request);
    h.Construct([&](const Shared::ByteArraySegment&) -> std::shared_ptr<IAckRawServerHandler> {
      if (c.throws) throw std::runtime_error("acknowledger broke");
      return c.accept ? std::make_shared<ServerRecorder>() : nullptr;
    });
    EXPECT_FALSE(h.protocol->IsAcknowledged()) << c.name;
    EXPECT_EQ(h.protocol->State(), ServerState::Stopped) << c.name;
    EXPECT_EQ(LastErrorText(*h.protocol), c.error) << c.name;
    // It never starts and sends nothing back.
    EXPECT_FALSE(h.driver.Start(h.protocol.get(), &Shared::Log::StaticLogger())) << c.name;
    EXPECT_TRUE(h.endpoint.mSent.empty()) << c.name;
    if (c.throws) {
      bool logged = false;
      for (const auto& t : log.Texts()) logged = logged || t.find("acknowledger broke") != std::string::npos;
      EXPECT_TRUE(logged) << c.name;
    }
  }
  // A longer tag that begins with the prefix passes.
  ServerHarness h([](MemoryBuffer& b) { Request(b, "AckRawReliable+more", "k"); });
  h.Construct([](const Shared::ByteArraySegment&) { return std::make_shared<ServerRecorder>(); });
  EXPECT_TRUE(h.protocol->IsAcknowledged());
}

TEST(ReliableServerProtocolTests, HandshakesThatCannotComplete) {
  {
    // A first datagram that does not decode opens nothing.
    Shared::ManualTickSource clock;
    CapturingClientEndpoint endpoint;
    // Stays false when decoding fails, which shows that the acknowledger is not asked about a
    // datagram that could not be read.
    bool asked = false;
    ReliableServerProtocol protocol(
        5, &endpoint, StringEndPoint::Make("client-address"), Shared::SystemTimeSpan::FromSeconds(30),
        DeliveryTests::Codec::Raw(1, {0xFF, 0x00}),
        [&](const Shared::ByteArraySegment&) -> std::shared_ptr<IAckRawServerHandler> {
          asked = true;
          return std::make_shared<ServerRecorder>();
        },
        clock, &Shared::Log::StaticLogger(), nullptr);
    EXPECT_FALSE(asked);
    EXPECT_EQ(protocol.State(), ServerState::Stopped);
    EXPECT_EQ(LastErrorText(protocol), "Failed to process incoming message (unsafe)");
  }
  {
    // The reply cannot be scheduled: the answer is too big for any delivery.
    ServerHarness h([](MemoryBuffer& b) { Request(b, "AckRawReliable", "k"); });
    auto handler = std::make_shared<ServerRecorder>();
    // 200000 bytes exceed the 119329 that the client protocol reports as its maximum with the same
    // 486-byte datagrams.
    handler->mResponse = std::vector<uint8_t>(200000, uint8_t(7));
    h.Construct([&](const Shared::ByteArraySegment&) { return handler; });
    // Accepting the client already makes the state Connected. The oversized reply is only met in
    // Start, which returns false before the handler is told of a connection.
    ASSERT_EQ(h.protocol->State(), ServerState::Connected);
    EXPECT_FALSE(h.driver.Start(h.protocol.get(), &Shared::Log::StaticLogger()));
    EXPECT_EQ(h.protocol->State(), ServerState::Stopped);
    EXPECT_EQ(LastErrorText(*h.protocol), "Failed to send ACK-OK");
    EXPECT_TRUE(handler->Events().empty()) << "the user never learns of a connection";
    EXPECT_TRUE(h.endpoint.mSent.empty());
  }
}

class ThrowingServerRecorder final : public ServerRecorder {
 public:
  void OnReceived(IMemoryBufferHolder* buffer) override {
    // Released before the throw, as in the client's throwing recorder.
    buffer->Release();
    throw std::runtime_error("server handler broke");
  }
};

TEST(ReliableServerProtocolTests, AThrowingHandlerEndsTheSession) {
  ServerHarness h([](MemoryBuffer& b) { Request(b, "AckRawReliable", "k"); });
  auto handler = std::make_shared<ThrowingServerRecorder>();
  h.Construct([&](const Shared::ByteArraySegment&) { return handler; });
  ASSERT_TRUE(h.driver.Start(h.protocol.get(), &Shared::Log::StaticLogger()));
  // The request in the harness's constructor was delivery 1, so this buffer goes out as the
  // client's delivery 2.
  h.client.Schedule([](MemoryBuffer& b) {
    b.PushBoolean(false, false);
    b.PushInt32(5, false);
  });
  for (Message& m : h.client.Outgoing(h.clock.Now())) h.protocol->Receive(m, StringEndPoint::Make("client-address"));
  Testing::LogCapture log;
  h.Tick();
  EXPECT_EQ(LastErrorText(*h.protocol), "User handler exception");
  // The error is already set after the first tick; after this one the handler has heard
  // "disconnected" too. No "stopped" follows, unlike on the client.
  h.Tick();
  EXPECT_EQ(handler->Events(), (std::vector<std::string>{"connected", "disconnected"}));
}

}  // namespace
