/*
 * Checks session ids from their bytes on the wire to the map that hands them out. An id is a slot
 * and a generation, written as a block of a length byte and two integers. Acknowledgements carry
 * that block between a text tag and optional user data, and the server's and the client's readings
 * of it differ in strictness. The map raises a slot's generation when the slot is reused, so an id
 * kept from an earlier session finds nothing. Expected bytes are spelled out, so a change made
 * alike to writer and reader still fails.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "net/transport/reconnectable/SessionMap.h"

using namespace Transport::Reconnectable;
using Shared::ByteArraySegment;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Appends the text without a terminating zero, since the tags are followed directly by the block.
std::vector<uint8_t> Concat(std::string_view text, std::vector<uint8_t> rest) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

TEST(SessionIdTests, BlocksOfIds) {
  // The first byte counts the whole block, itself included: 3 for two one-byte values, and 1 + 3 +
  // 5 = 9 for [-200.70000]. Wider values are written low byte first, as 19999 = 0x4E1F gives 1F
  // 4E.
  struct Case {
    SessionId id;
    std::vector<uint8_t> block;
    std::string text;
  } cases[] = {
      {SessionId::Invalid(), {0x03, 0x40, 0x41}, "[-1.0]"},
      {SessionId(0, 1), {0x03, 0x41, 0x42}, "[0.1]"},
      {SessionId(3, 1), {0x04, 0x4D, 0x03, 0x42}, "[3.1]"},
      {SessionId(19999, 2), {0x06, 0x4E, 0x1F, 0x4E, 0x4D, 0x02}, "[19999.2]"},
      {SessionId(-200, 70000), {0x09, 0x4E, 0x38, 0xFF, 0x4F, 0x70, 0x11, 0x01, 0x00}, "[-200.70000]"},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(c.id.Serialize(), ElementsAreArray(c.block)) << c.text;
    EXPECT_EQ(c.id.ToString(), c.text);
    // Starts as another valid id, so the comparison below passes only if the read really replaced
    // it.
    SessionId back(5, 5);
    std::vector<uint8_t> block = c.block;
    ASSERT_TRUE(SessionId::TryDeserialize(back, ByteArraySegment(block))) << c.text;
    EXPECT_EQ(back, c.id) << c.text;
  }
  EXPECT_FALSE(SessionId::Invalid().IsValid());
  EXPECT_TRUE(SessionId(0, 1).IsValid());
  // The slot alone does not identify a session: the same slot with another generation is a
  // different id.
  EXPECT_NE(SessionId(3, 1), SessionId(3, 2));
}

TEST(SessionIdTests, UnreadableBlocks) {
  // The bytes present decide, not the length byte: the last case claims 127 bytes, has three, and
  // is still read. What fails is a missing element, an element of another type, or a value cut off
  // before its last byte.
  struct Case {
    const char* name;
    std::vector<uint8_t> block;
    bool ok;
  } cases[] = {
      {"empty", {}, false},
      {"length only", {0x01}, false},
      {"one element", {0x02, 0x41}, false},
      {"not Int32", {0x03, 0x31, 0x41}, false},
      {"cut value", {0x04, 0x4F, 0x01, 0x02}, false},
      {"inline values beyond 1", {0x03, 0x45, 0x4C}, true},  // 4 and 11
      {"length byte not checked", {0x7F, 0x41, 0x42}, true},
  };
  for (const Case& c : cases) {
    SessionId id(9, 9);
    std::vector<uint8_t> block = c.block;
    EXPECT_EQ(SessionId::TryDeserialize(id, ByteArraySegment(block)), c.ok) << c.name;
    if (!c.ok) {
      // A failed read must overwrite the 9.9 put in before, so a caller who ignores the result
      // cannot go on with a stale id.
      EXPECT_EQ(id, SessionId::Invalid()) << c.name;
    }
  }
}

TEST(ReconnectableAckTests, RequestsAndResponsesCarryTheBlockBetweenTagAndUserData) {
  const std::vector<uint8_t> user = {'k', 'e', 'y'};
  // A request may carry the invalid id, and the block is written for it as for any other.
  EXPECT_THAT(ReconnectableAck::BuildRequest(SessionId::Invalid(), user),
              ElementsAreArray(Concat("ReconnectableAck", {0x03, 0x40, 0x41, 'k', 'e', 'y'})));
  // Without user data the message simply ends after the block.
  EXPECT_THAT(ReconnectableAck::BuildResponse(SessionId(0, 1), std::nullopt),
              ElementsAreArray(Concat("ReconnectableAck-OK", {0x03, 0x41, 0x42})));

  std::vector<uint8_t> request = ReconnectableAck::BuildRequest(SessionId(3, 1), user);
  SessionId id;
  ByteArraySegment data;
  ASSERT_TRUE(ReconnectableAck::ParseRequest(ByteArraySegment(request), id, data));
  EXPECT_EQ(id, SessionId(3, 1));
  EXPECT_EQ(*data.Clone(), user);

  // The id and data filled by the request are used again, so the response's parse has to replace
  // both.
  std::vector<uint8_t> response = ReconnectableAck::BuildResponse(SessionId(0, 1), user);
  ASSERT_EQ(ReconnectableAck::ParseResponse(ByteArraySegment(response), id, data), ReconnectableAck::ResponseResult::Ok);
  EXPECT_EQ(id, SessionId(0, 1));
  EXPECT_EQ(*data.Clone(), user);
}

TEST(ReconnectableAckTests, MalformedAcknowledgements) {
  using R = ReconnectableAck::ResponseResult;
  // The two sides differ on purpose in one row: the invalid session is a good request but a bad
  // response. The client also reports a tail of fewer than two bytes as a wrong tag, although the
  // tag itself is complete.
  struct Case {
    const char* name;
    std::vector<uint8_t> tail;  // after the tag
    bool request;               // the server's reading
    R response;                 // the client's reading
  } cases[] = {
      {"nothing after the tag", {}, false, R::WrongTag},
      {"one byte after the tag", {0x03}, false, R::WrongTag},
      {"block longer than the rest", {0x05, 0x41, 0x42}, false, R::IncorrectSessionId},
      {"zero-length block", {0x00, 0x41, 0x42}, false, R::IncorrectSessionId},
      {"block of another kind", {0x03, 0x31, 0x31}, false, R::IncorrectSessionId},
      {"invalid session", {0x03, 0x40, 0x41}, true, R::IncorrectSessionId},
      {"valid session", {0x03, 0x41, 0x42, 9}, true, R::Ok},
  };
  for (const Case& c : cases) {
    // The same tail goes behind each side's own tag, so a difference in outcome comes from the
    // reading alone.
    std::vector<uint8_t> request = Concat(ReconnectableInfo::AckRequest, c.tail);
    std::vector<uint8_t> response = Concat(ReconnectableInfo::AckOKResponse, c.tail);
    SessionId id;
    ByteArraySegment data;
    EXPECT_EQ(ReconnectableAck::ParseRequest(ByteArraySegment(request), id, data), c.request) << c.name;
    EXPECT_EQ(ReconnectableAck::ParseResponse(ByteArraySegment(response), id, data), c.response) << c.name;
  }
  // Wrong or missing tags.
  for (std::vector<uint8_t> bytes : {std::vector<uint8_t>{}, Concat("ReconnectableAcK", {0x03, 0x41, 0x42}),
                                     Concat("AckRawReliable", {0x03, 0x41, 0x42})}) {
    SessionId id;
    ByteArraySegment data;
    // The tag must match exactly: the second input differs from the real one only in the case of
    // its last letter.
    EXPECT_FALSE(ReconnectableAck::ParseRequest(ByteArraySegment(bytes), id, data));
    EXPECT_EQ(ReconnectableAck::ParseResponse(ByteArraySegment(bytes), id, data), R::WrongTag);
  }
  // A request is not a response: its tag is a prefix of the response's.
  std::vector<uint8_t> request = ReconnectableAck::BuildRequest(SessionId(0, 1), std::nullopt);
  SessionId id;
  ByteArraySegment data;
  // This request has exactly as many bytes as the response's tag, 16 + 3 = 19, so the block stands
  // where "-OK" is expected. Comparing lengths alone would let it through.
  EXPECT_EQ(ReconnectableAck::ParseResponse(ByteArraySegment(request), id, data), R::WrongTag);
}

// The map is given pointers, and the tests compare addresses, so the tag is there only to tell the
// objects apart when debugging.
struct Session {
  int32_t tag = 0;
};

TEST(SessionMapTests, SlotsAreReusedWithTheNextGeneration) {
  SessionMap<Session> map(3);
  Session a{1}, b{2}, c{3}, d{4};
  EXPECT_EQ(map.AddSession(&a), SessionId(0, 1));
  EXPECT_EQ(map.AddSession(&b), SessionId(1, 1));
  EXPECT_EQ(map.AddSession(&c), SessionId(2, 1));
  // A full map answers with the invalid id rather than growing or throwing.
  EXPECT_EQ(map.AddSession(&d), SessionId::Invalid()) << "full";
  EXPECT_EQ(map.Find(SessionId(1, 1)), &b);

  EXPECT_TRUE(map.RemoveSession(SessionId(1, 1)));
  EXPECT_FALSE(map.RemoveSession(SessionId(1, 1))) << "already removed";
  EXPECT_EQ(map.Find(SessionId(1, 1)), nullptr);
  // Slot 1 is the only free one, so it comes back with generation 2, and the id 1.1 held by the
  // removed session stays dead.
  EXPECT_EQ(map.AddSession(&d), SessionId(1, 2));
  EXPECT_EQ(map.Find(SessionId(1, 1)), nullptr) << "an old id never finds the slot's new session";
  EXPECT_EQ(map.Find(SessionId(1, 2)), &d);

  // In order: a negative slot, a slot one past the three there are, a generation below the first,
  // and a generation that slot 0 has not reached yet.
  struct Bad {
    SessionId id;
  } bad[] = {{SessionId(-1, 0)}, {SessionId(3, 1)}, {SessionId(0, 0)}, {SessionId(0, 2)}};
  for (const Bad& x : bad) {
    EXPECT_EQ(map.Find(x.id), nullptr) << x.id.ToString();
    EXPECT_FALSE(map.RemoveSession(x.id)) << x.id.ToString();
  }
  // Freed slots are reused in the order they were freed.
  EXPECT_TRUE(map.RemoveSession(SessionId(2, 1)));
  EXPECT_TRUE(map.RemoveSession(SessionId(0, 1)));
  // Slot 2 was freed before slot 0 and returns first. Taking the latest freed slot would give 0.2
  // here.
  EXPECT_EQ(map.AddSession(&a), SessionId(2, 2));
  EXPECT_EQ(map.AddSession(&c), SessionId(0, 2));
}

TEST(SessionMapTests, TheServerLimitIs20000) {
  SessionMap<Session> map(ReconnectableInfo::ServerConnectionsLimit);
  Session s;
  // The same address is added every time: the map does not refuse duplicates, and each add takes a
  // slot of its own. The loop and the add after it fail if the limit is lower or higher than
  // 20000.
  for (int32_t i = 0; i < 20000; ++i) ASSERT_EQ(map.AddSession(&s), SessionId(i, 1));
  EXPECT_EQ(map.AddSession(&s), SessionId::Invalid());
  EXPECT_TRUE(map.RemoveSession(SessionId(123, 1)));
  EXPECT_EQ(map.AddSession(&s), SessionId(123, 2));
}

// Handshakes add from the inner server's threads while closing sessions
// remove theirs: every id handed out at one time is distinct.
TEST(SessionMapTests, ConcurrentAddsAndRemovesHandOutDistinctIds) {
  SessionMap<Session> map(64);
  constexpr int THREADS = 4;
  constexpr int ROUNDS = 3000;
  std::atomic<int> failures{0};
  // Sized before the threads start, so the addresses handed to the map never move. Each thread has
  // its own element, which makes its sessions recognisable.
  std::vector<Session> sessions(THREADS);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < ROUNDS; ++i) {
        const SessionId id = map.AddSession(&sessions[t]);
        // Each thread holds at most one id at a time, so no more than four of the 64 slots are
        // taken at once.
        if (!id.IsValid()) continue;
        // Had two threads been given the same id, one of them would find the other's session here.
        if (map.Find(id) != &sessions[t]) ++failures;
        if (!map.RemoveSession(id)) ++failures;
        // Another thread may already have the slot again, but under a higher generation, so the
        // old id must still find nothing.
        if (map.Find(id) != nullptr) ++failures;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
