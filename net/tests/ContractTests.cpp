/*
 * Checks the small contracts the transport code relies on: message identity and payload
 * references, end point comparison, the printed form of stop reasons, acknowledgement bytes,
 * Base64, and the wrappers placed around handlers. The value tests are mostly tables or short
 * sequences that compare exact results, so a change in byte order, spacing or wording fails here.
 * The handler tests put a fake behind a wrapper, call the wrapper in a chosen order, then look at
 * what reached the fake and what reached the callback. Each test builds its own objects, so no
 * state passes from one test to another.
 */
#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

#include "core/text/Base64.h"
#include "log/json/JsonObject.h"
#include "log/json/JsonUtils.h"
#include "net/transport/AckUtils.h"
#include "net/transport/EndPoints.h"
#include "net/transport/HandlerUtils.h"
#include "net/transport/Message.h"
#include "net/transport/StopReason.h"
#include "testing/LogCapture.h"

using namespace Transport;
using namespace Transport::Abstractions;
using namespace Transport::StopReasons;

TEST(MessageIdTests, SourceCountsFromOneAndWraps) {
  MessageIdSource source;
  EXPECT_EQ(source.GenNext(), MessageId{1});
  EXPECT_EQ(source.GenNext(), MessageId{2});
  EXPECT_EQ(MessageId::Void(), MessageId{0});
  EXPECT_EQ(MessageId{7}.ToString(), "7");
  // The hash is the id's 32 bits read as a signed number: all bits set gives -1.
  EXPECT_EQ(MessageId{4294967295u}.GetHashCode(), -1);
  MessageIdSource wrapping;
  for (int i = 0; i < 3; ++i) wrapping.GenNext();
  // Unsigned arithmetic: past the top comes 0.
  MessageId id{4294967295u};
  id.Id += 1u;
  EXPECT_EQ(id, MessageId::Void());
}

namespace {
// Payload fake that only counts references. Release never deletes, so the object can live on the
// stack and its count can still be read after it reaches 0.
class CountedBytes final : public Shared::IMultiRefByteArray {
 public:
  int32_t Count() const override { return 0; }
  bool IsValid() const override { return true; }
  bool CopyTo(std::vector<uint8_t>&, int32_t, int32_t, int32_t) const override { return true; }
  bool IsAlive() const override { return mRefs > 0; }
  void AddRef() override { ++mRefs; }
  void Release() override { --mRefs; }
  // Starts at 1 for the reference its creator holds, which the test then hands to a Message.
  int mRefs = 1;
};
}  // namespace

TEST(MessageTests, ReleaseOnceAndAcquireAddsAReference) {
  Message empty{};
  // A message without data accepts Release any number of times.
  empty.Release();
  empty.Release();
  CountedBytes bytes;
  Message m{MessageId{3}, &bytes};
  Message copy = m.Acquire();
  // Building the message took over the initial reference without adding one; only Acquire raised
  // the count, from 1 to 2.
  EXPECT_EQ(bytes.mRefs, 2);
  EXPECT_EQ(copy.Id, MessageId{3});
  m.Release();
  // The first Release lowers the count to 1 and clears Data, so this second one finds nothing to
  // drop. Without that clearing it would take away the reference that copy still holds.
  m.Release();
  EXPECT_EQ(bytes.mRefs, 1);
  EXPECT_EQ(m.Data, nullptr);
  copy.Release();
  EXPECT_EQ(bytes.mRefs, 0);
}

TEST(EndPointTests, EqualityAndHashesByKindAndDatum) {
  const auto guid = Serializer::Guid::NewGuid();
  // Equality needs the same kind as well as the same datum: the string "1" differs from the number
  // 1, and an empty string differs from the void end point. Strings compare case-sensitively.
  struct Case {
    EndPointPtr a, b;
    bool equal;
  } cases[] = {
      {StringEndPoint::Make("srv"), StringEndPoint::Make("srv"), true},
      {StringEndPoint::Make("srv"), StringEndPoint::Make("Srv"), false},
      {StringEndPoint::Make("1"), LongEndPoint::Make(1), false},
      {LongEndPoint::Make(-5), LongEndPoint::Make(-5), true},
      {GuidEndPoint::Make(guid), GuidEndPoint::Make(guid), true},
      {GuidEndPoint::Make(guid), GuidEndPoint::Make(Serializer::Guid::NewGuid()), false},
      {VoidEndPoint::Instance(), VoidEndPoint::Instance(), true},
      {VoidEndPoint::Instance(), StringEndPoint::Make(""), false},
      {std::make_shared<const StringEndPoint>(), std::make_shared<const StringEndPoint>(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a->Equals(*c.b), c.equal) << c.a->ToString() << " / " << c.b->ToString();
    // The functor takes the pointers but has to agree with Equals on what they point to.
    EXPECT_EQ(EndPointEqual()(c.a, c.b), c.equal);
    // Hashes are compared just for equal pairs, since unequal end points may share a hash.
    if (c.equal) {
      EXPECT_EQ(c.a->GetHashCode(), c.b->GetHashCode());
    }
  }
  // An end point built without a string equals itself, though two separate ones in the table above
  // are unequal. Its hash is still defined, as 0.
  const auto absent = std::make_shared<const StringEndPoint>();
  EXPECT_TRUE(absent->Equals(*absent));
  EXPECT_EQ(absent->GetHashCode(), 0);
  EXPECT_EQ(VoidEndPoint::Instance()->ToString(), "VoidEndPoint");
  EXPECT_EQ(LongEndPoint::Make(42)->ToString(), "42");
  // 32 hexadecimal digits and 4 hyphens.
  EXPECT_EQ(GuidEndPoint::Make(guid)->ToString().size(), 36u);
}

namespace {
std::string Json(const StopReason& reason) { return reason.ToString(); }
}  // namespace

TEST(StopReasonTests, PrintsSourceTypeThenMembersNested) {
  // The expected text is exact, including the space after each colon and comma. An empty Text is
  // printed, not dropped. Nested reasons print as objects in place, under Cause for Induced and
  // under Nested, after Text, for ChainFail. Placeholders are already filled in: "bye {0}" with 3
  // prints "bye 3".
  struct Case {
    StopReasonPtr reason;
    std::string json;
  } cases[] = {
      {StopReason::Void(), R"({"Source": "unspecified", "Type": "Void"})"},
      {StopReason::UserIntention(), R"({"Source": "user", "Type": "UserIntention", "Text": ""})"},
      {MakeReason<Unknown>("tcp"), R"({"Source": "tcp", "Type": "Unknown"})"},
      {MakeReason<TimeOut>("tcp"), R"({"Source": "tcp", "Type": "TimeOut"})"},
      {MakeReason<AckRejected>("direct"), R"({"Source": "direct", "Type": "AckRejected"})"},
      {MakeReason<GracefulRemoteIntention>("p"), R"({"Source": "p", "Type": "GracefulRemoteIntention"})"},
      {MakeReason<UnknownRemoteIntention>("p"), R"({"Source": "p", "Type": "UnknownRemoteIntention"})"},
      {MakeReason<Induced>("tcp", MakeReason<UserIntention>("client-protocol", "graceful stop")),
       R"({"Source": "tcp", "Type": "Induced", "Cause": {"Source": "client-protocol", "Type": "UserIntention", "Text": "graceful stop"}})"},
      {MakeReason<Induced>("a", MakeReason<ChainFail>("b", MakeReason<TimeOut>("c"), "lost")),
       R"({"Source": "a", "Type": "Induced", "Cause": {"Source": "b", "Type": "ChainFail", "Text": "lost", "Nested": {"Source": "c", "Type": "TimeOut"}}})"},
      {TextFail::Make("direct", "Transport has wrong state '{0}' instead of 'Connecting'", "Connected"),
       R"({"Source": "direct", "Type": "TextFail", "Text": "Transport has wrong state 'Connected' instead of 'Connecting'"})"},
      {MakeReason<UserFail>("bye {0}", Shared::LogArgPack<int>(3).Span()),
       R"({"Source": "user", "Type": "UserFail", "Text": "bye 3"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(Json(*c.reason), c.json);
  const ExceptionFail failure("tcp", std::runtime_error("boom"), "while reading");
  const std::string printed = Json(failure);
  // Checks order by position. If Text were missing, find would return npos, the largest size_t,
  // and the comparison would fail.
  EXPECT_LT(printed.find("\"Text\": \"while reading\""), printed.find("\"Exception\": "));
  EXPECT_NE(printed.find("boom"), std::string::npos);
  // The single constructor argument is not the source, which stays at its default.
  EXPECT_EQ(StopReason("x").Source(), "unspecified");
}

TEST(AckUtilsTests, PrefixesAndGuids) {
  // Despite the name, AppendPrefix puts the prefix in front: 9 bytes of prefix and 3 of data make
  // 12.
  std::vector<uint8_t> data = AckUtils::AppendPrefix(AckUtils::AckString("abc"), "AckTcp-OK");
  ASSERT_EQ(data.size(), 12u);
  const ByteArraySegment rest = AckUtils::CheckPrefix(ByteArraySegment(data), "AckTcp-OK");
  ASSERT_TRUE(rest.IsValid());
  EXPECT_EQ(rest.Count(), 3);
  EXPECT_EQ(rest[0], 'a');
  std::vector<uint8_t> exact = AckUtils::AckString("AckTcp-OK");
  // A full match with nothing after it yields a valid segment of length 0, which callers can tell
  // from the invalid segment that means no match.
  const ByteArraySegment empty = AckUtils::CheckPrefix(ByteArraySegment(exact), "AckTcp-OK");
  EXPECT_TRUE(empty.IsValid());
  EXPECT_EQ(empty.Count(), 0);
  std::vector<uint8_t> shorter = AckUtils::AckString("AckTcp-O");
  EXPECT_FALSE(AckUtils::CheckPrefix(ByteArraySegment(shorter), "AckTcp-OK").IsValid());
  // Same length as the prefix, but with the digit 0 in place of the letter O, so only comparing
  // the bytes can reject it.
  std::vector<uint8_t> differs = AckUtils::AckString("AckTcp-0K");
  EXPECT_FALSE(AckUtils::CheckPrefix(ByteArraySegment(differs), "AckTcp-OK").IsValid());
  // An invalid segment is refused even for an empty prefix, while valid data with an empty prefix
  // comes back whole.
  EXPECT_FALSE(AckUtils::CheckPrefix(ByteArraySegment(), "").IsValid());
  EXPECT_EQ(AckUtils::CheckPrefix(ByteArraySegment(exact), "").Count(), 9);

  // Mixed-endian order: the first three fields least significant byte first.
  const Serializer::Guid guid(0x00112233u, 0x4455, 0x6677, {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF});
  // As with the prefix, the 16 guid bytes go before the existing data, so 1 and 2 end up last.
  std::vector<uint8_t> withGuid = AckUtils::AppendGuid({1, 2}, guid);
  const std::vector<uint8_t> expected = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99,
                                         0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 1,    2};
  EXPECT_EQ(withGuid, expected);
  Serializer::Guid read;
  const ByteArraySegment after = AckUtils::GetGuid(ByteArraySegment(withGuid), read);
  EXPECT_EQ(read, guid);
  EXPECT_EQ(after.Count(), 2);
  // One byte short of a guid. The variable still holds the guid read above, so this also shows
  // that a failed read overwrites it with the empty guid.
  std::vector<uint8_t> fifteen(15, 7);
  const ByteArraySegment none = AckUtils::GetGuid(ByteArraySegment(fifteen), read);
  EXPECT_EQ(read, Serializer::Guid::Empty());
  EXPECT_FALSE(none.IsValid());
}

TEST(Base64Tests, RoundTripsAndRefusesMalformedText) {
  // Covers each padding length. The last pair has bytes above 0x7F: FF FE splits into the six-bit
  // values 63, 63 and 56, giving "//4" and one padding sign.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe", "//4="}};
  for (const auto& [plain, encoded] : cases) {
    std::vector<uint8_t> bytes(plain.begin(), plain.end());
    EXPECT_EQ(Shared::Text::Base64::Encode(bytes), encoded);
    std::vector<uint8_t> back;
    ASSERT_TRUE(Shared::Text::Base64::Decode(encoded, back));
    EXPECT_EQ(back, bytes);
  }
  std::vector<uint8_t> out;
  // In turn: incomplete padding, a lone symbol that carries only 6 bits, data after padding, a
  // character outside the alphabet, and padding at the start.
  for (const char* bad : {"Zg=", "Z===", "Zg==Zg==", "Zm9v!", "=Zm9"}) EXPECT_FALSE(Shared::Text::Base64::Decode(bad, out)) << bad;
  // Whitespace is skipped before, between and after the symbols.
  EXPECT_TRUE(Shared::Text::Base64::Decode(" Zm9v\nYg== ", out));
  // The text decodes to 4 bytes, "foob", so a limit of 3 refuses it.
  EXPECT_FALSE(Shared::Text::Base64::Decode("Zm9vYg==", out, 3));
}

namespace {
// Records the order of callbacks and ignores their arguments, which lets the tests pass null for
// them.
struct RecordingClient final : IAckRawClientHandler {
  std::vector<std::string> events;
  AckBytes GetAckData() override { return ByteArray{}; }
  void OnConnected(IAckRawServerEndpoint*, const ByteArraySegment&) override { events.push_back("connected"); }
  void OnReceived(IMemoryBufferHolder*) override { events.push_back("received"); }
  void OnDisconnected(const StopReasonPtr&) override { events.push_back("disconnected"); }
  void OnStopped(const StopReasonPtr&) override { events.push_back("stopped"); }
};
// Throws from two callbacks but answers GetAckResponse normally, so one fake shows both how
// failures and how plain results pass through a wrapper.
struct ThrowingServer final : IAckRawServerHandler {
  AckBytes GetAckResponse() override { return ByteArray{9}; }
  void OnConnected(IAckRawClientEndpoint*) override {}
  void OnReceived(IMemoryBufferHolder*) override { throw std::runtime_error("handler broke"); }
  void OnDisconnected(const StopReasonPtr&) override { throw std::runtime_error("disconnect broke"); }
};
}  // namespace

TEST(HandlerDecoratorTests, ClientOrderViolationsAreReportedAndForwarded) {
  auto coreHolder = std::make_unique<RecordingClient>();
  [[maybe_unused]] auto& core = *coreHolder;
  std::vector<std::string> violations;
  // The wrapper gets a raw pointer and the holder keeps ownership. Declared earlier, the holder
  // and the violations list are destroyed after the wrapper that refers to them.
  auto checkedHolder = std::make_unique<AckRawClientHandler::Wrapper>(&core, [&](const std::string& v) { violations.push_back(v); });
  [[maybe_unused]] auto& checked = *checkedHolder;
  checked.OnReceived(nullptr);  // before OnConnected
  checked.OnConnected(nullptr, ByteArraySegment());
  checked.OnStopped(nullptr);  // while connected
  // All three calls arrive, in order: the wrapper reports a violation but does not block the call.
  EXPECT_EQ(core.events, (std::vector<std::string>{"received", "connected", "stopped"}));
  ASSERT_EQ(violations.size(), 2u);
  // Each report names the state found at the time of the call, Constructed for the early
  // OnReceived and Connected for the early OnStopped.
  EXPECT_NE(violations[0].find("Wrapper["), std::string::npos);
  EXPECT_NE(violations[0].find("invariants violation. msg = 'Constructed'"), std::string::npos);
  EXPECT_NE(violations[1].find("msg = 'Connected'"), std::string::npos);
  // Connected, received, disconnected, stopped: the order the contract allows
  // reports nothing.
  auto goodHolder = std::make_unique<RecordingClient>();
  [[maybe_unused]] auto& good = *goodHolder;
  violations.clear();
  auto orderedHolder = std::make_unique<AckRawClientHandler::Wrapper>(&good, [&](const std::string& v) { violations.push_back(v); });
  [[maybe_unused]] auto& ordered = *orderedHolder;
  ordered.OnConnected(nullptr, ByteArraySegment());
  ordered.OnReceived(nullptr);
  ordered.OnDisconnected(nullptr);
  ordered.OnStopped(nullptr);
  EXPECT_TRUE(violations.empty());
  // Stopped is final for this call: a late OnDisconnected gives one report naming both the
  // required and the actual state.
  ordered.OnDisconnected(nullptr);
  ASSERT_EQ(violations.size(), 1u);
  EXPECT_NE(violations[0].find("required Connected, but found Stopped"), std::string::npos);
  // With no callback to report to, Test returns the handler itself, unwrapped.
  EXPECT_EQ(AckRawClientHandler::Test(&good, nullptr), &good);
}

TEST(HandlerDecoratorTests, SafeWrapperKeepsExceptionsFromTheTransport) {
  auto core = std::make_shared<ThrowingServer>();
  std::vector<std::string> caught;
  auto safe = AckRawServerHandler::GetSafe(core, [&](const std::exception& e) { caught.push_back(e.what()); });
  EXPECT_NO_THROW(safe->OnReceived(nullptr));
  EXPECT_NO_THROW(safe->OnDisconnected(nullptr));
  // The exceptions do not vanish: each goes to the callback, in call order.
  EXPECT_EQ(caught, (std::vector<std::string>{"handler broke", "disconnect broke"}));
  EXPECT_EQ(*safe->GetAckResponse(), ByteArray{9});
  std::vector<std::string> violations;
  AckRawServerHandler::TestWrapper checked(std::make_shared<ThrowingServer>(),
                                           [&](const std::string& v) { violations.push_back(v); });
  // Unlike the safe wrapper, this one lets the handler's exception out, and the order violation is
  // still recorded.
  EXPECT_THROW(checked.OnReceived(nullptr), std::runtime_error);
  ASSERT_EQ(violations.size(), 1u);
  EXPECT_NE(violations[0].find("msg = 'Constructed'"), std::string::npos);
}
