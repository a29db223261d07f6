/*
 * Checks how DeliverySystem numbers outgoing buffers, accepts incoming ones in sequence and holds
 * sent buffers as pending until the peer confirms them. Both directions put the same header before
 * the payload: the buffer's id, a count n and n confirmed ids. Schedule sends a buffer and returns
 * the header written into it, while PeerBuffer builds what the other side would send. Ids accepted
 * by Received go out as confirmations in a later Schedule, and confirmations inside a received
 * buffer release pending ones. Buffers are reference counted: a test hands one reference to
 * ScheduleToSend or Received, and calls Acquire for it when it still needs the buffer afterwards.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/buffer/MemoryBufferPools.h"
#include "net/transport/reconnectable/DeliverySystem.h"

using namespace Transport;
using namespace Transport::Reconnectable;
using namespace Shared::Buffer;
using Result = DeliverySystem::OpResult;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

IMemoryBufferHolder* NewBuffer() { return ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding(); }

// A buffer with one payload element.
IMemoryBufferHolder* UserBuffer(int32_t value) {
  IMemoryBufferHolder* buffer = NewBuffer();
  buffer->ShowBufferUnsafe()->PushInt32(value, false);
  return buffer;
}

// The UInt16 header values of a buffer, then whatever follows as text.
struct Header {
  std::vector<uint16_t> values;
  // Number of elements after the leading UInt16 values; 1 when only the payload of UserBuffer
  // follows.
  int32_t rest = 0;
};
Header ReadHeader(IMemoryBufferHolder* holder) {
  Header header;
  IMemoryBuffer* buffer = holder->ShowBufferUnsafe();
  auto* ours = Shared::Buffer::MemoryBuffer::TryCast(buffer);
  int32_t i = 0;
  // The header is taken to be the leading run of UInt16 elements. That holds because the payloads
  // here are Int32; a payload starting with a UInt16 would be read as part of the header.
  for (; i < ours->Count() && ours->At(i).Type() == Shared::Buffer::BufferElementType::UInt16; ++i) {
    Shared::Buffer::BufferElement element = ours->At(i);
    uint16_t v = 0;
    element.AsUInt16(v);
    header.values.push_back(v);
  }
  header.rest = ours->Count() - i;
  return header;
}

// A buffer as the peer would send it: id, confirmations, then a payload.
IMemoryBufferHolder* PeerBuffer(uint16_t id, const std::vector<uint16_t>& confirmations) {
  IMemoryBufferHolder* buffer = UserBuffer(7);
  IMemoryBuffer* b = buffer->ShowBufferUnsafe();
  // Each push goes to the front, so the header is built backwards. For id 1 and confirmations 2, 3
  // the buffer grows from 7 to 3 7, then 2 3 7, then the count gives 2 2 3 7, and the id gives 1 2
  // 2 3 7.
  for (size_t i = confirmations.size(); i-- > 0;) b->PushUInt16(confirmations[i], true);
  b->PushUInt16(static_cast<uint16_t>(confirmations.size()), true);
  b->PushUInt16(id, true);
  return buffer;
}

// Schedules a buffer and returns the header written into it.
Header Schedule(DeliverySystem& system, Result expected = Result::Ok) {
  IMemoryBufferHolder* buffer = UserBuffer(1);
  // The system gets its own reference, so the buffer can still be read below, even after a
  // refusal.
  EXPECT_EQ(system.ScheduleToSend(buffer->Acquire()), expected);
  Header header = ReadHeader(buffer);
  buffer->Release();
  return header;
}

TEST(DeliverySystemTests, NumbersBuffersFromOneAndWraps) {
  DeliverySystem system;
  EXPECT_THAT(Schedule(system).values, ElementsAre(1, 0));
  EXPECT_THAT(Schedule(system).values, ElementsAre(2, 0));
  EXPECT_EQ(system.PendingCount(), 2);
  // Confirmed as they go; after 65534 the numbering goes on with 1.
  DeliverySystem wrap;
  uint16_t peer = 0;
  // Uses up ids 1 to 65533. Confirming each buffer at once keeps the pending list from growing to
  // its limit.
  for (int i = 0; i < 65533; ++i) {
    const Header header = Schedule(wrap);
    peer = DeliveryId(peer).Next().mId;
    ASSERT_EQ(wrap.Received(PeerBuffer(peer, {header.values[0]})), Result::Ok) << i;
  }
  EXPECT_EQ(wrap.NextId().mId, 65534);
  // Only the front is compared, because this header also confirms the last peer buffer: 65534, 1,
  // 65533.
  EXPECT_EQ(Schedule(wrap).values.front(), 65534);
  EXPECT_EQ(Schedule(wrap).values.front(), 1);
}

TEST(DeliverySystemTests, HeadersCarryTheConfirmationsOfAcceptedBuffers) {
  DeliverySystem system;
  EXPECT_FALSE(system.HasDeliveryReports());
  EXPECT_EQ(system.Received(PeerBuffer(1, {})), Result::Ok);
  EXPECT_EQ(system.Received(PeerBuffer(2, {})), Result::Ok);
  EXPECT_TRUE(system.HasDeliveryReports());
  const Header first = Schedule(system);
  // Id 1, count 2, then the confirmed ids 1 and 2 in the order they were accepted.
  EXPECT_THAT(first.values, ElementsAre(1, 2, 1, 2));
  EXPECT_EQ(first.rest, 1);
  EXPECT_FALSE(system.HasDeliveryReports());
  // Nothing received since: n = 0.
  EXPECT_THAT(Schedule(system).values, ElementsAre(2, 0));
}

TEST(DeliverySystemTests, AcceptsIncomingBuffersStrictlyInSequence) {
  struct Case {
    const char* name;
    int32_t offset;  // from the expected id
    Result result;
  } cases[] = {
      {"expected", 0, Result::Ok},           {"one before", -1, Result::DuplicateMessage},
      {"one after", 1, Result::InternalError}, {"40000 after", 40000, Result::DuplicateMessage},
      {"40000 before", -40000, Result::InternalError},
  };
  // Ids 1 to 5 are accepted first, so 6 is expected. An id behind it on the circle is a duplicate,
  // an id ahead of it means a gap. 40006 is more than half a circle ahead and so counts as behind;
  // 6 - 40000 wraps to 25542, which is ahead.
  for (const Case& c : cases) {
    DeliverySystem system;
    for (uint16_t id = 1; id <= 5; ++id) ASSERT_EQ(system.Received(PeerBuffer(id, {})), Result::Ok);
    const int32_t reports = system.ReportCount();
    // Adding 65536 brings 6 - 40000 back into the id range before the cast; 6 - 1 needs no
    // correction.
    const uint16_t b = static_cast<uint16_t>(6 + c.offset + (c.offset < -5 ? 65536 : 0));
    EXPECT_EQ(system.Received(PeerBuffer(b, {})), c.result) << c.name;
    if (c.result == Result::Ok) {
      EXPECT_EQ(system.LastReceivedMessageId().mId, 6) << c.name;
      EXPECT_EQ(system.ReportCount(), reports + 1) << c.name;
    } else {
      // A refused buffer must leave no trace: confirming it would tell the peer that it had
      // arrived in sequence.
      EXPECT_EQ(system.LastReceivedMessageId().mId, 5) << c.name;
      EXPECT_EQ(system.ReportCount(), reports) << c.name;
    }
  }
}

TEST(DeliverySystemTests, LeavesTheBufferAtItsPayload) {
  DeliverySystem system;
  IMemoryBufferHolder* buffer = PeerBuffer(1, {});
  ASSERT_EQ(system.Received(buffer->Acquire()), Result::Ok);
  int32_t value = 0;
  // Received has taken the header elements off the front, so the first one left is the 7 that
  // PeerBuffer put in.
  EXPECT_TRUE(buffer->ShowBufferUnsafe()->PopFirst().AsInt32(value));
  EXPECT_EQ(value, 7);
  buffer->Release();
}

TEST(DeliverySystemTests, ConfirmationsReleasePendingBuffersInOrder) {
  struct Case {
    const char* name;
    std::vector<uint16_t> confirmations;
    Result result;
    int32_t pendingAfter;  // of 3 pending: 1, 2, 3
  } cases[] = {
      {"all three in one header", {1, 2, 3}, Result::Ok, 0},
      {"the oldest", {1}, Result::Ok, 2},
      {"one confirmed before", {1, 1}, Result::Ok, 2},
      {"not the oldest", {2}, Result::InternalError, 3},
      {"the id before the oldest", {65534}, Result::Ok, 3},
  };
  // Confirmations must follow the order of sending. The id just before the oldest pending one is
  // taken as a repeat and ignored: after 1 is released, a second 1 precedes 2. With 1 still
  // pending, that id is 65534, since 65535 and 0 are not used. Any other id, such as 2 while 1 is
  // pending, is an error and releases nothing.
  for (const Case& c : cases) {
    DeliverySystem system;
    for (int i = 0; i < 3; ++i) Schedule(system);
    EXPECT_EQ(system.Received(PeerBuffer(1, c.confirmations)), c.result) << c.name;
    EXPECT_EQ(system.PendingCount(), c.pendingAfter) << c.name;
  }
  DeliverySystem empty;
  EXPECT_EQ(empty.Received(PeerBuffer(1, {1})), Result::InternalError) << "nothing pending";
}

TEST(DeliverySystemTests, MalformedHeaders) {
  struct Case {
    const char* name;
    std::function<void(IMemoryBuffer&)> fill;
  } cases[] = {
      {"a Bool first", [](IMemoryBuffer& b) { b.PushBoolean(true, false); }},
      {"empty", [](IMemoryBuffer&) {}},
      {"no count", [](IMemoryBuffer& b) { b.PushUInt16(1, false); }},
      {"count beyond the elements", [](IMemoryBuffer& b) {
         b.PushUInt16(1, false);
         b.PushUInt16(2, false);
         b.PushUInt16(1, false);
       }},
      {"confirmation of another kind", [](IMemoryBuffer& b) {
         b.PushUInt16(1, false);
         b.PushUInt16(1, false);
         b.PushInt32(1, false);
       }},
  };
  for (const Case& c : cases) {
    DeliverySystem system;
    // Leaves id 1 pending, so a confirmation of 1 would be valid and only the form of the header
    // can cause the refusal.
    Schedule(system);
    IMemoryBufferHolder* buffer = NewBuffer();
    c.fill(*buffer->ShowBufferUnsafe());
    EXPECT_EQ(system.Received(buffer), Result::WrongMessageFormat) << c.name;
  }
}

TEST(DeliverySystemTests, ScheduledBuffersAreTheBuffersAsSent) {
  DeliverySystem system;
  IMemoryBufferHolder* a = UserBuffer(1);
  IMemoryBufferHolder* b = UserBuffer(2);
  ASSERT_EQ(system.ScheduleToSend(a->Acquire()), Result::Ok);
  ASSERT_EQ(system.ScheduleToSend(b->Acquire()), Result::Ok);
  std::vector<IMemoryBufferHolder*> pending = system.ScheduledBuffers();
  ASSERT_EQ(pending.size(), 2u);
  // The same holders come back, oldest first, not copies; a resend therefore carries the header
  // written at scheduling.
  EXPECT_EQ(pending[0], a);
  EXPECT_EQ(pending[1], b);
  // ScheduledBuffers hands out a reference with each holder, which the caller has to release.
  for (IMemoryBufferHolder* p : pending) p->Release();
  a->Release();
  b->Release();
}

TEST(DeliverySystemTests, DestroyIsFinal) {
  DeliverySystem system;
  Schedule(system);
  // Received after Schedule, so that its confirmation is still unsent and Destroy has both a
  // pending buffer and a report to drop.
  ASSERT_EQ(system.Received(PeerBuffer(1, {})), Result::Ok);
  system.Destroy();
  EXPECT_EQ(system.ScheduleToSend(UserBuffer(1)), Result::DeliverySystemStopped);
  EXPECT_EQ(system.Received(PeerBuffer(1, {})), Result::DeliverySystemStopped);
  EXPECT_FALSE(system.HasDeliveryReports());
  EXPECT_TRUE(system.ScheduledBuffers().empty());
  EXPECT_EQ(system.PendingBytes(), 0);
}

// More confirmations than a header can count wait for the next header.
TEST(DeliverySystemTests, ConfirmationsBeyondOneHeaderGoInTheNext) {
  DeliverySystem system;
  // 65545 buffers: one header takes 65535 confirmations, as many as its UInt16 count can state,
  // and 10 are left over.
  const int32_t total = DeliverySystem::MaxConfirmationsPerHeader + 10;
  uint16_t id = 0;
  for (int32_t i = 0; i < total; ++i) {
    id = DeliveryId(id).Next().mId;
    ASSERT_EQ(system.Received(PeerBuffer(id, {})), Result::Ok);
  }
  const Header first = Schedule(system);
  // Id and count, then the confirmations 1 to 65534 followed by 1 again.
  ASSERT_EQ(first.values.size(), 2u + 65535u);
  EXPECT_EQ(first.values[1], 65535);
  EXPECT_EQ(first.values[2], 1);
  const Header second = Schedule(system);
  ASSERT_EQ(second.values.size(), 2u + 10u);
  EXPECT_EQ(second.values[1], 10);
  // The numbering wrapped: the 65535th accepted id is 1 again.
  EXPECT_EQ(second.values[2], 2);
  EXPECT_FALSE(system.HasDeliveryReports());
}

// A peer that never confirms cannot make this side keep unbounded data.
TEST(DeliverySystemTests, PendingBuffersAreBounded) {
  struct Case {
    const char* name;
    // The first set stops at 3 buffers with bytes to spare. The second would allow 1000 buffers,
    // but its 7 bytes are used up after two.
    DeliverySystemLimits limits;
    int32_t accepted;
  } cases[] = {
      {"by count", {3, int64_t(1) << 30}, 3},
      {"by bytes", {1000, 7}, 2},
  };
  for (const Case& c : cases) {
    DeliverySystem system(c.limits);
    ASSERT_EQ(system.Received(PeerBuffer(1, {})), Result::Ok);
    for (int32_t i = 0; i < c.accepted; ++i) Schedule(system);
    const Header refused = Schedule(system, Result::PendingLimitExceeded);
    // A refused buffer still begins with its Int32 payload, so ReadHeader finds no UInt16 in it.
    EXPECT_THAT(refused.values, ::testing::IsEmpty()) << c.name << ": nothing written";
    EXPECT_EQ(system.PendingCount(), c.accepted) << c.name;
    // Confirmations make room again.
    std::vector<uint16_t> all;
    // Ids 1 to the accepted number, oldest first, so that one header empties the pending list.
    for (int32_t i = 1; i <= c.accepted; ++i) all.push_back(uint16_t(i));
    ASSERT_EQ(system.Received(PeerBuffer(2, all)), Result::Ok) << c.name;
    Schedule(system);
    EXPECT_EQ(system.PendingCount(), 1) << c.name;
  }
}

// The session's logic thread schedules and receives while the inner
// transport's thread asks for the pending buffers to resend.
TEST(DeliverySystemTests, PendingBuffersCanBeTakenFromAnotherThread) {
  DeliverySystem system;
  std::atomic<bool> done{false};
  std::thread resender([&] {
    for (int i = 0; i < 2000 && !done.load(); ++i) {
      // Each holder carries its own reference, so it stays valid here even if the other thread has
      // its confirmation processed in the meantime.
      for (IMemoryBufferHolder* buffer : system.ScheduledBuffers()) buffer->Release();
      (void)system.HasDeliveryReports();
    }
  });
  uint16_t peerId = 0;
  for (int i = 0; i < 2000; ++i) {
    Schedule(system);
    peerId = DeliveryId(peerId).Next().mId;
    // Numbering starts at 1, so round i confirms id i + 1, the buffer just scheduled; 2000 rounds
    // do not reach the wrap.
    ASSERT_EQ(system.Received(PeerBuffer(peerId, {uint16_t(i + 1)})), Result::Ok);
  }
  done.store(true);
  // Joined before the last check, while the system that the thread uses still exists.
  resender.join();
  EXPECT_EQ(system.PendingCount(), 0);
}

}  // namespace
