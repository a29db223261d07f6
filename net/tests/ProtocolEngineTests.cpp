// The protocol engine and both ends on in-process stand-ins of their
// transports, driven tick by tick: envelopes, dispatch and its failures,
// request ids, replies and their timing, stops, the handshake and the
// graceful stop.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/PooledByteSegments.h"
#include "core/time/Stopwatch.h"
#include "testing/LogCapture.h"
#include "testing/net/protocol/EngineFakes.h"
#include "testing/net/protocol/TestProtocols.h"

namespace {

using namespace ProtocolTesting;
using Bytes = std::vector<uint8_t>;
using Shared::Buffer::BufferElement;
using namespace Transport::StopReasons;

// Declaration ids of ChatTestProtocol (names in ordinal order).
constexpr uint16_t JOINED = 0, ROOM_B = 1, DISCONNECT = 4, DOWNLOAD = 5, ECHO = 6, FETCH = 7, SAY = 8,
                   TOLD = 9, UPLOAD = 10, DECLARATION_COUNT = 12;

// The tests pass the raw pointer of this table to their ends, so the table has to outlive them
// all. The static in TheTables builds it on first use and keeps it until the program exits.
struct Tables {
  std::unique_ptr<NewProtocol::ModelsHashDB> chat = HashTableOf<ChatTestProtocol>();
};
Tables& TheTables() {
  static Tables tables;
  return tables;
}

// Writes the low n bytes of v, least significant first: Le(7, 4) gives 07 00 00 00. n may be at
// most 8, since a larger one would shift a 64-bit value by its whole width.
Bytes Le(uint64_t v, int n) {
  Bytes out;
  for (int i = 0; i < n; ++i) out.push_back(uint8_t(v >> (8 * i)));
  return out;
}
// One prefix byte holding the length plus one, then each character followed by a zero byte: "hi"
// gives 03 68 00 69 00. The empty string is 01, which keeps it apart from the lone 00 that stands
// for null. The prefix is a single byte, so this is for short texts only.
Bytes Text(const std::string& s) {
  Bytes out{uint8_t(s.size() + 1)};
  for (char c : s) {
    out.push_back(uint8_t(c));
    out.push_back(0);
  }
  return out;
}
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// The bits are copied with memcpy because reading a float through an integer pointer is undefined.
// Le then fixes the byte order whatever the host's is.
Bytes FloatBytes(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, 4);
  return Le(u, 4);
}
// A reply body: id, OK, milliseconds, then the fields or the error.
Bytes Reply(int64_t id, bool ok, float ms, const Bytes& rest) {
  // The fixed part takes 8 + 1 + 4 = 13 bytes, and rest follows with no separator, so rest must
  // match the flag: model fields after true, one error string after false.
  return Join({Le(uint64_t(id), 8), {uint8_t(ok ? 1 : 0)}, FloatBytes(ms), rest});
}

// Builds what a remote end would send: id, true, then the model's bytes as one array. The false
// arguments append at the end of the buffer, where true would put the element in front. Callers
// mostly pass temporaries as modelBytes, so the array takes a copy. The holder belongs to the
// caller, who hands it on or releases it.
IMemoryBufferHolder* Typed(uint16_t id, const Bytes& modelBytes) {
  auto* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  buffer->PushUInt16(id, false);
  buffer->PushBoolean(true, false);
  buffer->PushAbstractArray(Shared::CollectableByteArraySegmentWrapper::CopyOf(Shared::ByteArraySegment::OfConst(modelBytes)),
                            false);
  return buffer;
}

// The declaration id and model bytes of a typed envelope (released).
struct Envelope {
  uint16_t Id = 0;
  bool TypedFlag = false;
  // Stays empty when the envelope carries no byte array, as with raw messages.
  Bytes Model;
  // The integers behind the flag, in the order they were pushed.
  std::vector<int32_t> Ints;
};
// Takes the holder over: it pops the buffer empty and releases it, so a holder can be opened only
// once. The first two elements must be the id and the flag. After them a byte array becomes Model,
// and anything else is read as a 32-bit integer.
Envelope Open(IMemoryBufferHolder* holder) {
  Envelope e;
  auto* buffer = holder->ShowBufferUnsafe();
  BufferElement first = buffer->PopFirst();
  first.AsUInt16(e.Id);
  BufferElement second = buffer->PopFirst();
  second.AsBoolean(e.TypedFlag);
  while (buffer->Count() > 0) {
    BufferElement next = buffer->PopFirst();
    if (next.Type() == Shared::Buffer::BufferElementType::AbstractArray) {
      Shared::IMultiRefByteArray* array = nullptr;
      next.AsAbstractArray(array);
      // The bytes are copied out first, since the array is given back on the next line.
      e.Model = *Shared::Ext_IByteArray::ToRawArray(*array);
      array->Release();
    } else {
      int32_t v = 0;
      next.AsInt32(v);
      e.Ints.push_back(v);
    }
  }
  holder->Release();
  return e;
}

// Only two reason types carry a text here. Any other type gives the empty string, and so does a
// null reason, because dynamic_cast of null yields null.
std::string TextOf(const StopReasonPtr& reason) {
  if (const auto* t = dynamic_cast<const TextFail*>(reason.get())) return t->Text();
  if (const auto* u = dynamic_cast<const UserIntention*>(reason.get())) return u->Text();
  return "";
}

// The server side answers every request kind.
void ServeRequests(ChatTestProtocol& p) {
  // Both processors are needed even in tests that send no request: Begin fails on a server that
  // leaves a request declaration unanswered, as ModeCheckOfRequestDeclarations shows. Each one
  // answers with the data it was sent.
  p.Echo.SetProcessor([](auto request) { request->Response(&request->Data()); });
  p.Fetch.SetProcessor([](auto request) { request->Response(&request->Data()); });
}

// Compares whole texts, so a log line that merely contains the wanted text does not count.
bool Logged(const Testing::LogCapture& log, const std::string& text) {
  for (const std::string& t : log.Texts()) {
    if (t == text) return true;
  }
  return false;
}

// Each case feeds one faulty envelope to a fresh server and checks three things: the log line, the
// reason recorded at once, and the stop with its disconnection after the next tick.
TEST(ProtocolEngine, MalformedEnvelopesStopTheProtocolWithTheirReason) {
  struct Case {
    const char* Name;
    // A factory and not a ready buffer, because OnReceived consumes the holder and each one should
    // be made only when its case runs.
    std::function<IMemoryBufferHolder*()> Make;
    const char* Log;
    const char* Reason;
  };
  auto pool = [] { return Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding(); };
  const std::vector<Case> cases = {
      {"empty", [&] { return static_cast<IMemoryBufferHolder*>(pool()); }, "Failed to parse protocol message",
       "Failed to parse message"},
      {"int id",
       [&] {
         // The flag is right, but the id is pushed as a 32-bit integer where a 16-bit one is
         // expected, so the element's type alone makes the envelope unreadable.
         auto* b = pool();
         b->PushInt32(1, false);
         b->PushBoolean(true, false);
         return static_cast<IMemoryBufferHolder*>(b);
       },
       "Failed to parse protocol message", "Failed to parse message"},
      {"no flag",
       [&] {
         // Here the id is valid and the integer stands where the boolean flag belongs.
         auto* b = pool();
         b->PushUInt16(SAY, false);
         b->PushInt32(1, false);
         return static_cast<IMemoryBufferHolder*>(b);
       },
       "Failed to parse protocol message", "Failed to parse message"},
      {"id = count", [&] { return Typed(DECLARATION_COUNT, Join({Text("a"), Le(1, 4)})); },
       "Failed to parse protocol message. Invalid id.", "Failed to parse ID"},
      {"typed without bytes",
       [&] {
         // Id and flag parse, so this envelope gets as far as its declaration. It fails there
         // because an integer takes the place of the byte array, hence the different log and
         // reason.
         auto* b = pool();
         b->PushUInt16(SAY, false);
         b->PushBoolean(true, false);
         b->PushInt32(5, false);
         return static_cast<IMemoryBufferHolder*>(b);
       },
       "Failed to deserialize protocol message", "Failed to deserialize message"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Testing::LogCapture log;
    ManualServerEnd<ChatTestProtocol> server(TheTables().chat.get(), [](ChatTestProtocol& p) {
      ServeRequests(p);
      // Say needs a processor for the last case: without one, the message would be dropped before
      // its model is looked at.
      p.Say.SetProcessor([](std::unique_ptr<TestText>) {});
    });
    ASSERT_TRUE(server.Begin());
    // The reason is recorded inside this call. The server itself goes down only in the Tick below.
    server.OnReceived(c.Make());
    EXPECT_TRUE(Logged(log, c.Log));
    EXPECT_EQ(TextOf(server.CurrentReasonToStop()), c.Reason);
    EXPECT_EQ(server.CurrentReasonToStop()->Source(), "protocol");
    server.Tick();
    EXPECT_FALSE(server.IsRunning());
    EXPECT_TRUE(server.Endpoint.Disconnected());
  }
}

TEST(ProtocolEngine, AModelThatCannotBeReadIsAnExceptionStop) {
  ManualServerEnd<ChatTestProtocol> server(TheTables().chat.get(), [](ChatTestProtocol& p) {
    ServeRequests(p);
    p.Say.SetProcessor([](std::unique_ptr<TestText>) {});
  });
  ASSERT_TRUE(server.Begin());
  // The prefix 09 announces eight characters, 16 bytes, and only one byte follows.
  server.OnReceived(Typed(SAY, Bytes{0x09, 0x41}));  // a string cut short
  EXPECT_NE(dynamic_cast<const ExceptionFail*>(server.CurrentReasonToStop().get()), nullptr);
  EXPECT_EQ(server.CurrentReasonToStop()->Source(), "protocol");
  // A message for a declaration without processor is read no further.
  ManualServerEnd<ChatTestProtocol> quiet(TheTables().chat.get(), ServeRequests);
  ASSERT_TRUE(quiet.Begin());
  // The same broken bytes as above, but nobody listens to this declaration, so they are never
  // decoded and the reason stays Void.
  quiet.OnReceived(Typed(ROOM_B, Bytes{0x09, 0x41}));
  EXPECT_EQ(quiet.CurrentReasonToStop(), Transport::StopReason::Void());
}

TEST(ProtocolEngine, TypedAndRawMessagesReachTheirDeclarations) {
  std::vector<std::string> said;
  std::vector<int32_t> uploaded;
  int32_t uploadElements = -1;
  ManualServerEnd<ChatTestProtocol> server(TheTables().chat.get(), [&](ChatTestProtocol& p) {
    ServeRequests(p);
    p.Say.SetProcessor([&](std::unique_ptr<TestText> m) { said.push_back(m->Text + std::to_string(m->Number)); });
    p.Upload.SetProcessor([&](IMemoryBufferHolder* b) {
      // Counted before anything is popped, to show that id and flag have already been taken off.
      uploadElements = b->ShowBufferUnsafe()->Count();
      while (b->ShowBufferUnsafe()->Count() > 0) {
        int32_t v = 0;
        b->ShowBufferUnsafe()->PopFirst().AsInt32(v);
        uploaded.push_back(v);
      }
      // The handler of a raw message owns the buffer and has to release it.
      b->Release();
    });
  });
  ASSERT_TRUE(server.Begin());
  // Text "hi" and number 7 are joined by the processor to "hi7".
  server.OnReceived(Typed(SAY, Join({Text("hi"), Le(7, 4)})));
  auto* raw = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  raw->PushUInt16(UPLOAD, false);
  raw->PushBoolean(false, false);
  raw->PushInt32(11, false);
  raw->PushInt32(12, false);
  server.OnReceived(raw);
  EXPECT_EQ(said, std::vector<std::string>{"hi7"});
  // The handler sees the raw message's own elements only.
  EXPECT_EQ(uploadElements, 2);
  EXPECT_EQ(uploaded, (std::vector<int32_t>{11, 12}));

  // Sending: a typed envelope is id, true, the model's own bytes.
  TestText told("ok", 3);
  // Nothing needs a tick in this test: received messages reach their processors inside OnReceived,
  // and sent ones are at the endpoint when Send returns.
  server.Declarations()->Told.Send(told);
  auto* download = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  download->PushInt32(42, false);
  EXPECT_EQ(server.Declarations()->Download.Send(download), SendResult::Ok);
  auto sent = server.Endpoint.Take();
  ASSERT_EQ(sent.size(), 2u);
  const Envelope typed = Open(sent[0]);
  EXPECT_EQ(typed.Id, TOLD);
  EXPECT_TRUE(typed.TypedFlag);
  EXPECT_EQ(typed.Model, Join({Text("ok"), Le(3, 4)}));
  const Envelope rawOut = Open(sent[1]);
  EXPECT_EQ(rawOut.Id, DOWNLOAD);
  EXPECT_FALSE(rawOut.TypedFlag);
  EXPECT_EQ(rawOut.Ints, std::vector<int32_t>{42});
  EXPECT_EQ(server.CurrentReasonToStop(), Transport::StopReason::Void());
}

// A typed envelope written straight into its buffer goes out with the
// bytes of the same envelope pushed element by element (the id, the flag,
// the model's bytes as a counted array, in the short and the long length
// form), and a layer below still puts its header in front of it.
TEST(ProtocolEngine, ATypedEnvelopeHasTheBytesOfTheSameEnvelopePushed) {
  ManualServerEnd<ChatTestProtocol> server(TheTables().chat.get(), ServeRequests);
  ASSERT_TRUE(server.Begin());
  // The two lengths pick the two length forms. "ok" makes a model of 1 + 4 + 4 = 9 bytes, while
  // 300 characters take more than 600.
  for (const std::string& text : {std::string("ok"), std::string(300, 'x')}) {
    SCOPED_TRACE(text.size());
    TestText told(text, 3);
    server.Declarations()->Told.Send(told);
    // Sent twice because Open empties and releases the first envelope. The second stays whole for
    // the comparison of bytes.
    server.Declarations()->Told.Send(told);
    auto sent = server.Endpoint.Take();
    ASSERT_EQ(sent.size(), 2u);
    const Envelope first = Open(sent[0]);
    // Text has a one-byte prefix, and 301 does not fit in it, so the model is checked by hand for
    // the short text only.
    if (text.size() < 10) {
      EXPECT_EQ(first.Model, Join({Text(text), Le(3, 4)}));
    }
    // Reuses the model bytes the engine itself produced, so a difference below can only come from
    // how the envelope is put together.
    IMemoryBufferHolder* pushed = Typed(TOLD, first.Model);
    // The true argument puts the element in front, as a lower layer does with its header. Both
    // buffers get it, so they must still be equal afterwards.
    for (IMemoryBufferHolder* b : {sent[1], pushed}) b->ShowBufferUnsafe()->PushBoolean(false, true);
    const auto bytes = Shared::Buffer::Ext_IMemoryBuffer::ToArray(*sent[1]->ShowBufferUnsafe());
    const auto want = Shared::Buffer::Ext_IMemoryBuffer::ToArray(*pushed->ShowBufferUnsafe());
    // ToArray can come back without a value. Without this check, two failed conversions would
    // compare as equal.
    ASSERT_TRUE(want.has_value());
    EXPECT_EQ(bytes, want);
    // Converting to an array does not consume the buffers, so both are released here.
    sent[1]->Release();
    pushed->Release();
  }
  EXPECT_EQ(server.CurrentReasonToStop(), Transport::StopReason::Void());
}

TEST(ProtocolEngine, RemoteDisconnectStopsTheServerWithTheClientsReason) {
  ManualServerEnd<ChatTestProtocol> server(TheTables().chat.get(), ServeRequests);
  ASSERT_TRUE(server.Begin());
  server.OnReceived(Typed(DISCONNECT, Text("bye now")));
  // The source marks the stop as the other end's wish. The text the client sent comes back as the
  // reason's Type, not as a text that TextOf could read.
  EXPECT_EQ(server.CurrentReasonToStop()->Source(), "protocol-remote-intention");
  EXPECT_EQ(server.CurrentReasonToStop()->Type(), "bye now");
}

TEST(ProtocolEngine, ModeCheckOfRequestDeclarations) {
  // A server must answer every request kind; a client must not. The
  // driver reports the failed start.
  Testing::LogCapture log;
  // Echo is answered and Fetch is not. Fetch is the TestBlob declaration, so only that type may
  // show up in the server's log line.
  ManualServerEnd<ChatTestProtocol> server(TheTables().chat.get(), [](ChatTestProtocol& p) {
    p.Echo.SetProcessor([](auto) {});
  });
  EXPECT_FALSE(server.Begin());
  Shared::ManualTickSource clock;
  ManualClientEnd<ChatTestProtocol> client(TheTables().chat.get(), [](ChatTestProtocol& p) {
    p.Fetch.SetProcessor([](auto) {});
  }, clock);
  EXPECT_FALSE(client.Begin());
  int server_ = 0, client_ = 0;
  for (const std::string& t : log.Texts()) {
    if (t.find("Wrong RRDecl<ProtocolTesting::TestBlob, ProtocolTesting::TestBlob> work mode on server") !=
        std::string::npos)
      ++server_;
    if (t.find("Wrong RRDecl<ProtocolTesting::TestBlob, ProtocolTesting::TestBlob> work mode on client") !=
        std::string::npos)
      ++client_;
  }
  // Exactly one line for each end: Echo must not be reported, and a failed start must not be
  // logged twice.
  EXPECT_EQ(server_, 1);
  EXPECT_EQ(client_, 1);
}

// Records what the callbacks of one request saw. Replies and Fails are counters, not flags, so
// that a callback run twice is noticed.
struct Outcome {
  int32_t Replies = 0;
  int32_t Fails = 0;
  std::string Error;
  std::string Name;
  std::string Response;
  Shared::DeltaTime Network;
  Shared::DeltaTime Process;
};

// The callback keeps a reference, so the Outcome must stay at its address and alive until the
// request has been answered or failed.
NewProtocol::IRequester<TestText, TestText>::OnResponse OnReply(Outcome& o) {
  return [&o](NewProtocol::IRequestSuccess<TestText>& s) {
    ++o.Replies;
    o.Response = s.Response()->Text;
    o.Network = s.NetworkTime();
    o.Process = s.ProcessTime();
    o.Name = s.Name();
  };
}
// A failure fills in no network time and no response, so those two keep their defaults. The same
// lifetime rule holds as for OnReply.
NewProtocol::IRequester<TestText, TestText>::OnFail OnFail(Outcome& o) {
  return [&o](NewProtocol::IRequestFail& f) {
    ++o.Fails;
    o.Error = f.Error();
    o.Process = f.ProcessTime();
    o.Name = f.Name();
  };
}

// Starts each test with a client that is already connected with the right hash. The tests read the
// requests it sent from the endpoint and play the server by delivering replies.
class ClientRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(client.Begin());
    client.ConnectValid();
    ASSERT_TRUE(client.IsConnected());
  }
  // The request ids sent since the last call.
  std::vector<std::pair<uint16_t, int64_t>> Sent() {
    std::vector<std::pair<uint16_t, int64_t>> out;
    for (IMemoryBufferHolder* b : client.Endpoint.Take()) {
      const Envelope e = Open(b);
      int64_t id = 0;
      // The reverse of Le: the first eight model bytes are the request id, lowest byte first. The
      // second bound keeps a model shorter than that from being read past its end.
      for (int i = 0; i < 8 && i < int(e.Model.size()); ++i) id |= int64_t(e.Model[size_t(i)]) << (8 * i);
      out.emplace_back(e.Id, id);
    }
    return out;
  }
  // Receive only queues the message. The tick dispatches it, so the callbacks have run by the time
  // this returns.
  void Deliver(uint16_t decl, const Bytes& body) {
    client.Fake().Receive(Typed(decl, body));
    client.Tick();
  }

  // Outlive the client: its stop may still fail requests.
  std::deque<Outcome> outcomes;
  // Declared before the client, which works with it, so it is destroyed after the client. The
  // outcomes above are a deque because emplace_back leaves references to earlier elements valid,
  // and the tests and callbacks hold such references.
  Shared::ManualTickSource clock;
  ManualClientEnd<ChatTestProtocol> client{TheTables().chat.get(), {}, clock};
};

TEST_F(ClientRequests, IdsCountPerDeclarationFromOne) {
  Outcome& o = outcomes.emplace_back();
  TestText request("q", 1);
  TestBlob blob;
  client.Declarations()->Echo.Request(request, OnReply(o), OnFail(o));
  client.Declarations()->Echo.Request(request, OnReply(o), OnFail(o));
  client.Declarations()->Fetch.Request(blob, [](auto&) {}, [](auto&) {});
  // Echo counts 1, 2 and Fetch begins at 1 again, so an id is unique only together with its
  // declaration.
  EXPECT_EQ(Sent(), (std::vector<std::pair<uint16_t, int64_t>>{{ECHO, 1}, {ECHO, 2}, {FETCH, 1}}));
  EXPECT_EQ(client.Declarations()->Echo.PendingCount(), 2);
}

TEST_F(ClientRequests, RepliesReachTheirCallbacksOnceWithTheirTimes) {
  Testing::LogCapture log;
  Outcome& first = outcomes.emplace_back();
  Outcome& second = outcomes.emplace_back();
  Outcome& third = outcomes.emplace_back();
  TestText request("q", 1);
  client.Declarations()->Echo.Request(request, OnReply(first), OnFail(first));
  client.Declarations()->Echo.Request(request, OnReply(second), OnFail(second));
  client.Declarations()->Echo.Request(request, OnReply(third), OnFail(third));
  // Takes the three requests off the endpoint and releases their buffers. Their ids are known to
  // be 1, 2 and 3.
  Sent();
  // Answered out of order; processing times round halves away from zero;
  // a processing time above the round trip gives a negative network time.
  Deliver(ECHO, Reply(2, true, 100000.5f, Join({Text("two"), Le(2, 4)})));
  EXPECT_EQ(second.Replies, 1);
  EXPECT_EQ(second.Response, "two");
  // 100000.5 is a half and goes up to 100001. The network time is the round trip less this value,
  // about -100000, and the limit below leaves room for whatever the round trip took.
  EXPECT_EQ(second.Process.MilliSeconds(), 100001);
  EXPECT_LT(second.Network.MilliSeconds(), -90000);
  EXPECT_EQ(second.Name, "Echo");
  Deliver(ECHO, Reply(1, false, 0.0f, Bytes{0x00}));  // OK false, null error
  EXPECT_EQ(first.Fails, 1);
  // The null string arrives in the callback as an empty error.
  EXPECT_EQ(first.Error, "");
  Deliver(ECHO, Reply(3, false, -2.5f, Text("nope")));
  EXPECT_EQ(third.Fails, 1);
  EXPECT_EQ(third.Error, "nope");
  // Halves round away from zero on the negative side too: -2.5 becomes -3, not -2.
  EXPECT_EQ(third.Process.MilliSeconds(), -3);
  // A second reply for an id, and one for an id never sent, are dropped.
  Deliver(ECHO, Reply(2, true, 0.0f, Join({Text("again"), Le(0, 4)})));
  EXPECT_EQ(second.Replies, 1);
  EXPECT_TRUE(Logged(log, "Failed to find messageId=2 for RRDecl=RRDecl<ProtocolTesting::TestText, ProtocolTesting::TestText>"))
      << log.Texts().back();
  // A reply that matches no pending request is logged and dropped. It does not stop the protocol.
  EXPECT_EQ(client.CurrentReasonToStop(), Transport::StopReason::Void());
}

TEST_F(ClientRequests, ARepliesResponseCanBeKept) {
  std::unique_ptr<TestText> kept;
  TestText request("q", 1);
  // TakeResponse moves the response out of the reply, which would otherwise end with the callback.
  // The second request is there to show that a later reply does not write into the kept object.
  client.Declarations()->Echo.Request(
      request, [&](NewProtocol::IRequestSuccess<TestText>& s) { kept = s.TakeResponse(); }, [](auto&) {});
  Outcome& next = outcomes.emplace_back();
  client.Declarations()->Echo.Request(request, OnReply(next), OnFail(next));
  Deliver(ECHO, Reply(1, true, 0.0f, Join({Text("kept"), Le(1, 4)})));
  Deliver(ECHO, Reply(2, true, 0.0f, Join({Text("next"), Le(2, 4)})));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->Text, "kept");
  EXPECT_EQ(next.Response, "next");
}

TEST_F(ClientRequests, NotANumberProcessTimeStopsTheProtocol) {
  Outcome& o = outcomes.emplace_back();
  TestText request("q", 1);
  client.Declarations()->Echo.Request(request, OnReply(o), OnFail(o));
  Deliver(ECHO, Reply(1, true, std::numeric_limits<float>::quiet_NaN(), Join({Text("x"), Le(0, 4)})));
  // NaN has no value in whole milliseconds, so reading the reply throws and the exception becomes
  // the stop reason. The request is still pending at this point.
  EXPECT_NE(dynamic_cast<const ExceptionFail*>(client.CurrentReasonToStop().get()), nullptr);
  client.Tick();
  // The stop failed the pending request once.
  EXPECT_EQ(o.Replies, 0);
  EXPECT_EQ(o.Fails, 1);
  EXPECT_EQ(o.Error, "Declaration Echo was stopped");
}

TEST_F(ClientRequests, StoppingFailsEveryPendingRequestOnce) {
  Outcome& a = outcomes.emplace_back();
  Outcome& b = outcomes.emplace_back();
  TestText request("q", 1);
  client.Declarations()->Echo.Request(request, OnReply(a), OnFail(a));
  client.Declarations()->Echo.Request(request, OnReply(b), OnFail(b));
  // Stop only asks for the stop. The pending requests are failed in the Tick that follows.
  client.Stop(nullptr);
  client.Tick();
  EXPECT_FALSE(client.Running());
  for (const Outcome* o : {&a, &b}) {
    EXPECT_EQ(o->Fails, 1);
    EXPECT_EQ(o->Error, "Declaration Echo was stopped");
    // No reply came, so there is no processing time to report and it is zero.
    EXPECT_EQ(o->Process, Shared::DeltaTime::Zero());
  }
  // Stopped: a new request fails at once.
  Outcome& late = outcomes.emplace_back();
  client.Declarations()->Echo.Request(request, OnReply(late), OnFail(late));
  // No tick lies between the request and this check: the failure callback runs inside Request
  // itself.
  EXPECT_EQ(late.Fails, 1);
  EXPECT_EQ(late.Error, "Declaration Echo is not ready or stopped");
  // A reply after the sweep is dropped unread.
  Deliver(ECHO, Reply(1, true, 0.0f, Join({Text("late"), Le(0, 4)})));
  // Id 1 was a's request, which has already failed. A late reply must not call it back a second
  // time.
  EXPECT_EQ(a.Replies, 0);
}

TEST_F(ClientRequests, InvalidatingStopsDeclarationsAtTheNextTickOnly) {
  Outcome& o = outcomes.emplace_back();
  TestText request("q", 1);
  client.Declarations()->Echo.Request(request, OnReply(o), OnFail(o));
  client.InvalidateProtocol();
  // Invalidating calls nobody back by itself, so code that invalidates from within a callback sees
  // no failures until the tick.
  EXPECT_EQ(o.Fails, 0);
  client.Tick();
  EXPECT_EQ(o.Fails, 1);
  // The full stop goes over the declarations again and must find nothing left to fail.
  client.Finish();
  EXPECT_EQ(o.Fails, 1);
}

TEST_F(ClientRequests, ASendWithoutEndpointFailsAndStops) {
  client.Fake().Disconnect(Transport::MakeReason<Transport::StopReasons::TimeOut>("fake"));
  client.Tick();
  Outcome& o = outcomes.emplace_back();
  TestText request("q", 1);
  // The error below shows that the declaration was still running after the disconnection's tick:
  // the request was accepted and failed at the send, not as "not ready or stopped".
  client.Declarations()->Echo.Request(request, OnReply(o), OnFail(o));
  EXPECT_EQ(o.Fails, 1);
  EXPECT_EQ(o.Error, "Send result at status NotConnected");
  // The disconnection's reason is kept: it came first.
  EXPECT_EQ(client.CurrentReasonToStop()->Type(), "TimeOut");
  EXPECT_EQ(client.DisconnectedHooks, 1);
}

TEST(ProtocolEngine, ASendThatFailsStopsWithItsResult) {
  ManualServerEnd<ChatTestProtocol> server(TheTables().chat.get(), ServeRequests);
  ASSERT_TRUE(server.Begin());
  // Makes the endpoint turn down each send while the server itself keeps running.
  server.Endpoint.Refuse = true;
  TestText told("x", 1);
  server.Declarations()->Told.Send(told);
  // The number in the text is the declaration id, here TOLD, not a request id.
  EXPECT_EQ(TextOf(server.CurrentReasonToStop()), "Failed to send request#9 with result: NotConnected");
}

// Unlike ClientRequests, the client is not begun here, so each test can choose the answer it
// connects with or stop before there is a connection.
class Handshake : public ::testing::Test {
 protected:
  Shared::ManualTickSource clock;
  ManualClientEnd<ChatTestProtocol> client{TheTables().chat.get(), {}, clock};
  // The raw characters of the client's own hash, which is what the server's answer has to begin
  // with.
  Bytes HashBytes() {
    const std::string& h = client.ProtocolHash();
    return Bytes(h.begin(), h.end());
  }
};

TEST_F(Handshake, AnAnswerOfExactlyTheHashIsAccepted) {
  ASSERT_TRUE(client.Begin());
  client.Connect(HashBytes());
  EXPECT_TRUE(client.IsConnected());
  EXPECT_TRUE(client.Answer.empty());
  EXPECT_EQ(client.ConnectedHooks, 1);
  // Whatever follows the hash is handed to the connection's logic without the hash, so only "srv"
  // is left.
  Bytes longer = Join({HashBytes(), {'s', 'r', 'v'}});
  ManualClientEnd<ChatTestProtocol> other(TheTables().chat.get(), {}, clock);
  ASSERT_TRUE(other.Begin());
  other.Connect(longer);
  EXPECT_EQ(other.Answer, (Bytes{'s', 'r', 'v'}));
}

TEST_F(Handshake, AShortAnswerOrAnotherHashIsRejected) {
  struct Case {
    const char* Name;
    // Receives the client's own hash and returns the faulty answer made from it.
    std::function<Bytes(const Bytes&)> Answer;
    const char* Reason;
    const char* Log;
  };
  const std::vector<Case> cases = {
      {"short", [](const Bytes&) { return Bytes{'a', 'b', 'c'}; }, "Failed to get server hash from ack response", ""},
      {"other hash",
       [](const Bytes& own) {
         Bytes b = own;
         // Picks a letter that surely differs from the present one. The length stays the same, so
         // the comparison fails and not the length check.
         b[0] = b[0] == 'a' ? 'b' : 'a';
         return b;
       },
       "Connection rejected by client logic", "Wrong protocol hash. Expected '{own}', received '{other}'"},
      {"not UTF-8",
       [](const Bytes& own) {
         Bytes b = own;
         // The byte FF never occurs in UTF-8, so the received hash cannot be printed and the log
         // shows a placeholder.
         b[3] = 0xFF;
         return b;
       },
       "Connection rejected by client logic", "Wrong protocol hash. Expected '{own}', received '<invalid>'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Testing::LogCapture log;
    ManualClientEnd<ChatTestProtocol> end(TheTables().chat.get(), {}, clock);
    ASSERT_TRUE(end.Begin());
    const std::string own = end.ProtocolHash();
    const Bytes answer = c.Answer(Bytes(own.begin(), own.end()));
    end.Connect(answer);
    EXPECT_FALSE(end.IsConnected());
    EXPECT_EQ(end.ConnectionState(), NewProtocol::AckRawClientProtocol::State::Disconnected);
    ASSERT_NE(end.Endpoint.DisconnectReason(), nullptr);
    EXPECT_EQ(TextOf(end.Endpoint.DisconnectReason()), c.Reason);
    EXPECT_EQ(end.Endpoint.DisconnectReason()->Source(), "protocol");
    // The connection was never accepted, so neither hook may run, not even the one for
    // disconnection.
    EXPECT_EQ(end.ConnectedHooks, 0);
    EXPECT_EQ(end.DisconnectedHooks, 0);
    std::string expected = c.Log;
    // The short answer has no expected log line and skips this part.
    if (!expected.empty()) {
      // 5 and 7 are the lengths of the placeholders {own} and {other}. The last case has no
      // {other}, which is why its position is checked first.
      expected.replace(expected.find("{own}"), 5, own);
      const size_t other = expected.find("{other}");
      if (other != std::string::npos) expected.replace(other, 7, std::string(answer.begin(), answer.end()));
      EXPECT_TRUE(Logged(log, expected));
    }
  }
  // The connection's logic may accept another hash all the same.
  ManualClientEnd<ChatTestProtocol> lenient(TheTables().chat.get(), {}, clock);
  // Ignores the argument and accepts. The 32 bytes sent below are enough to count as a hash, so
  // the decision is reached at all.
  lenient.Decide = [](bool) { return true; };
  ASSERT_TRUE(lenient.Begin());
  lenient.Connect(Bytes(32, 'x'));
  EXPECT_TRUE(lenient.IsConnected());
}

TEST_F(Handshake, ADisconnectionAfterAcceptanceCallsTheHookOnceThenStops) {
  ASSERT_TRUE(client.Begin());
  client.Connect(HashBytes());
  client.Fake().Disconnect(Transport::MakeReason<Transport::StopReasons::TimeOut>("fake"));
  // The first tick handles the disconnection and calls the hook. The stop takes effect in the
  // second.
  client.Tick();
  EXPECT_EQ(client.DisconnectedHooks, 1);
  client.Tick();
  EXPECT_FALSE(client.Running());
  EXPECT_EQ(client.StopReason->Type(), "TimeOut");
}

TEST_F(Handshake, AStopBeforeTheConnectionStopsTheTransportToo) {
  ASSERT_TRUE(client.Begin());
  EXPECT_TRUE(client.Fake().IsStarted());
  client.Stop(nullptr);
  client.Tick();
  EXPECT_FALSE(client.Running());
  EXPECT_FALSE(client.Fake().IsStarted());
  // At least one call, because the transport may be told to stop more than once on the way down.
  // What matters is that it was told.
  EXPECT_GE(client.Fake().StopCalls.load(), 1);
}

TEST_F(Handshake, TheTransportStoppingStopsTheProtocol) {
  ASSERT_TRUE(client.Begin());
  client.ConnectValid();
  // Set up only after the connection, so the texts searched below come from the stop alone.
  Testing::LogCapture log;
  client.Fake().Stop(Transport::MakeReason<Transport::StopReasons::TimeOut>("fake"));
  client.Tick();
  client.Tick();
  EXPECT_FALSE(client.Running());
  bool logged = false;
  bool stoppedLogged = false;
  for (const std::string& t : log.Texts()) {
    // rfind with position 0 tests for a prefix.
    logged = logged || t.rfind("ClientProtocol.Stop: ", 0) == 0;
    // The transport's stop shows its reason, not the class name again.
    if (t.rfind("Stopped ClientProtocol[ChatTestProtocol] underlying transport with reason '", 0) == 0) {
      stoppedLogged = true;
      EXPECT_NE(t.find("TimeOut"), std::string::npos) << t;
      EXPECT_NE(t.find("fake"), std::string::npos) << t;
    }
  }
  // The checks inside the loop run only when a line matches, so these flags make sure that both
  // lines were there.
  EXPECT_TRUE(logged);
  EXPECT_TRUE(stoppedLogged);
}

TEST_F(Handshake, GracefulStopSendsDisconnectAndStopsAtTheDeadline) {
  ASSERT_TRUE(client.Begin());
  client.ConnectValid();
  // The clock stands still, so the deadline is 5000 ms from the present reading.
  client.GracefulStop(Shared::DeltaTime(5000), "done");
  client.GracefulStop(Shared::DeltaTime(1), "again");  // no new deadline, nothing sent
  auto sent = client.Endpoint.Take();
  ASSERT_EQ(sent.size(), 1u);
  const Envelope e = Open(sent[0]);
  EXPECT_EQ(e.Id, DISCONNECT);
  EXPECT_EQ(e.Model, Text("done"));
  // A request made before the next tick is accepted, then fails there.
  Outcome o;
  TestText request("q", 1);
  client.Declarations()->Echo.Request(request, OnReply(o), OnFail(o));
  EXPECT_EQ(o.Fails, 0);
  // Fails what is pending but keeps the client running until the deadline. It also ends the use of
  // the local Outcome, which is gone before the client is.
  client.Tick();
  EXPECT_EQ(o.Fails, 1);
  EXPECT_EQ(o.Error, "Declaration Echo was stopped");
  EXPECT_EQ(client.DisconnectedHooks, 1);
  // 4999 ms is one short of the deadline, and the next millisecond reaches it: the stop is due at
  // exactly 5000, not after it.
  clock.AdvanceMilliseconds(4999);
  client.Tick();
  EXPECT_TRUE(client.Running());
  clock.AdvanceMilliseconds(1);
  client.Tick();
  // The tick before notices the deadline and this one completes the stop.
  client.Tick();
  EXPECT_FALSE(client.Running());
  EXPECT_EQ(client.StopReason->Source(), "client-protocol");
  EXPECT_EQ(TextOf(client.StopReason), "graceful stop");
}

TEST_F(Handshake, GracefulStopOfNoTimeOrBeforeTheStartStopsAtOnce) {
  ASSERT_TRUE(client.Begin());
  client.ConnectValid();
  client.GracefulStop(Shared::DeltaTime(0), "now");
  // Without time to wait, no disconnect message goes out.
  EXPECT_TRUE(client.Endpoint.Take().empty());
  client.Tick();
  EXPECT_FALSE(client.Running());

  ManualClientEnd<ChatTestProtocol> unstarted(TheTables().chat.get(), {}, clock);
  unstarted.GracefulStop(Shared::DeltaTime(1000), "early");
  // Before the start there is nobody to notify and no deadline to wait for, so the reason is set
  // without a tick.
  EXPECT_EQ(unstarted.CurrentReasonToStop(), Transport::StopReason::UserIntention());
}

TEST_F(Handshake, AFullEventQueueStopsTheProtocol) {
  ASSERT_TRUE(client.Begin());
  client.ConnectValid();
  // No tick runs during the loop, so all 501 messages pile up in the queue, which cannot hold that
  // many.
  for (int i = 0; i < 501; ++i) {
    client.Fake().Receive(Typed(TOLD, Join({Text("x"), Le(0, 4)})));
  }
  // The overflow becomes visible as the stop reason once the client ticks.
  client.Tick();
  EXPECT_EQ(client.CurrentReasonToStop()->Source(), "sync-protocol");
  EXPECT_EQ(TextOf(client.CurrentReasonToStop()), "Buffer overflow");
}

}  // namespace
