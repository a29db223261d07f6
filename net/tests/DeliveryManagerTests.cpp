/*
 * Drives DeliveryManager by hand: a test schedules payloads, asks for an outgoing pass at a time
 * it names, decodes the batch and answers with datagrams built by the codec. Times are passed in,
 * so resends can be checked to the millisecond. The fixture collects what the manager reports
 * through its events, and the tests compare those lists with what was sent. Further tests take the
 * resend timer, the deduplicator and the held bytes alone, then an end with tight limits, and last
 * two ends joined by lossy links.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "net/sockets/udp/ChunkCodec.h"
#include "net/tests/DeliveryTestSupport.h"
#include "net/transport/HeldBytes.h"
#include "testing/LogCapture.h"
#include "testing/Deadline.h"

using namespace DeliveryTests;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// What a batch of datagrams carries, decoded.
struct Sent {
  uint32_t messageId = 0;
  // 0 for acknowledgements, 1 for a single message, 2 for a chunk; it stays -1 if the bytes decode
  // to none of these.
  int16_t index = -1;  // model index
  uint16_t id = 0;
  uint8_t part = 0;
  uint8_t parts = 0;
  std::vector<uint8_t> data;
  std::vector<DeliveryInfo> acks;
};

// Takes over the batch and releases it, so a batch can be decoded once. Data is copied out before
// the decoded message is released. Each datagram yields one entry, even an undecodable one, so the
// size of the result is the number of datagrams sent.
std::vector<Sent> Decode(Codec& codec, IMessages* batch) {
  std::vector<Sent> out;
  for (int32_t i = 0; i < batch->Count(); ++i) {
    const Message& message = batch->Item(i);
    Sent sent;
    sent.messageId = message.Id.Id;
    IMessage* decoded = codec.Decode(BytesOf(message.Data));
    if (auto* single = dynamic_cast<UserSingleMessage*>(decoded)) {
      sent.index = 1;
      sent.id = single->Id().mId;
      sent.data = BytesOf(single->Data());
    } else if (auto* multi = dynamic_cast<UserMultiMessage*>(decoded)) {
      sent.index = 2;
      sent.id = multi->Id().mId;
      sent.part = multi->PartId();
      sent.parts = multi->PartsNumber();
      sent.data = BytesOf(multi->Data());
    } else if (auto* acks = dynamic_cast<DeliveryInfoMessage*>(decoded)) {
      sent.index = 0;
      sent.acks = acks->ConfirmedDeliveries();
    }
    if (decoded != nullptr) decoded->Release();
    out.push_back(std::move(sent));
  }
  batch->Release();
  return out;
}

DateTime T0() { return DateTime(2020, 1, 1, 0, 0, 0, 0, Shared::DateTimeKind::Utc); }
// Tests name times as milliseconds after T0; At(100) is when the fixture's default policy makes
// its first resend of something sent at T0.
DateTime At(int64_t ms) { return T0().AddTicks(ms * SystemTimeSpan::TicksPerMillisecond); }

struct Fixture : ::testing::Test {
  Codec codec;
  DeliveryManager manager{486, &Shared::Log::StaticLogger(), nullptr};
  ResendPolicy policy;
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> received;
  std::vector<uint16_t> delivered;
  std::vector<uint16_t> failed;
  std::vector<std::string> limits;

  // The listeners record ids in the order reported. The one for received data is handed a
  // reference along with the bytes and gives it back after copying.
  Fixture() {
    manager.Received().Add([this](DeliveryId id, IMultiRefByteArray* data, int16_t) {
      received.emplace_back(id.mId, BytesOf(data));
      data->Release();
    });
    manager.Delivered().Add([this](DeliveryId id) { delivered.push_back(id.mId); });
    manager.FailedToDeliver().Add([this](DeliveryId id) { failed.push_back(id.mId); });
    manager.LimitExceeded().Add([this](const std::string& text) { limits.push_back(text); });
  }
  // Runs one outgoing pass. Scheduling just queues, so a test sees a send or resend at the first
  // pass at or after its due time.
  std::vector<Sent> Out(int64_t ms) { return Decode(codec, manager.ProcessOutgoing(policy, At(ms))); }
};

using DeliveryManagerTests = Fixture;

// A single message carries up to 472 bytes, 14 below the limit, and a chunk up to 468, 18 below
// it. So 472 bytes still go whole, 473 become 468 and 5, and 937 become 468, 468 and 1.
TEST_F(DeliveryManagerTests, CutsPayloadsIntoChunksAtThe486ByteLimit) {
  struct Case {
    int32_t size;
    std::vector<int32_t> chunks;  // empty: a single message
  } cases[] = {
      {1, {}},
      {472, {}},
      {473, {468, 5}},
      {936, {468, 468}},
      {937, {468, 468, 1}},
  };
  uint16_t id = 0;
  for (const Case& c : cases) {
    ++id;
    ASSERT_EQ(manager.ScheduleDelivery(DeliveryId(id), Payload(c.size, uint8_t(id)), 0), SendResult::Ok);
    std::vector<Sent> sent = Out(0);
    std::vector<uint8_t> joined;
    if (c.chunks.empty()) {
      ASSERT_EQ(sent.size(), 1u) << c.size;
      EXPECT_EQ(sent[0].index, 1);
      joined = sent[0].data;
    } else {
      ASSERT_EQ(sent.size(), c.chunks.size()) << c.size;
      for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].index, 2);
        EXPECT_EQ(sent[i].part, i);
        EXPECT_EQ(sent[i].parts, c.chunks.size());
        EXPECT_EQ(static_cast<int32_t>(sent[i].data.size()), c.chunks[i]) << c.size << " chunk " << i;
        joined.insert(joined.end(), sent[i].data.begin(), sent[i].data.end());
      }
    }
    EXPECT_TRUE(joined == PayloadBytes(c.size, uint8_t(id))) << c.size;
    for (const Sent& s : sent) EXPECT_EQ(s.id, id);
    // The chunks just sent are still unconfirmed; dropping them keeps them out of the next case.
    manager.Clear();
  }
}

TEST_F(DeliveryManagerTests, LargestPayloadAndRefusals) {
  // The part count is a byte, so 255 chunks of 468 bytes, 119340 in total, are the most a delivery
  // can have. One byte more would need a 256th chunk.
  ASSERT_EQ(manager.ScheduleDelivery(DeliveryId(1), Payload(255 * 468), 0), SendResult::Ok);
  EXPECT_EQ(manager.QueuedToSend(), 255);
  manager.Clear();

  // Refused payloads are released; a missing one is nothing to release.
  auto* big = Shared::CollectableByteArraySegmentWrapper::Construct(255 * 468 + 1);
  // The second reference lets the test read the count after the manager has given back its own: 2
  // before the call, 1 after the refusal.
  big->AddRef();
  EXPECT_EQ(manager.ScheduleDelivery(DeliveryId(2), big, 0), SendResult::MessageToBig);
  EXPECT_EQ(big->RefCount(), 1);
  big->Release();
  EXPECT_EQ(manager.ScheduleDelivery(DeliveryId(3), nullptr, 0), SendResult::InvalidMessage);
  EXPECT_EQ(manager.ScheduleDelivery(DeliveryId(4), Shared::VoidByteArray::Instance(), 0), SendResult::InvalidMessage);
  EXPECT_EQ(manager.QueuedToSend(), 0);
}

// An element buffer's byte form (what the protocol hands over) is split as
// the bytes it stands for.
TEST_F(DeliveryManagerTests, SplitsTheByteFormOfAnElementBuffer) {
  auto* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  buffer->PushBoolean(false, false);
  buffer->PushAbstractArray(Payload(2000, 3), false);
  // Read before scheduling, because the manager takes over the buffer. The form is longer than the
  // 2000 bytes inside it, so it needs at least five chunks; four carry 1872.
  const std::vector<uint8_t> form = BytesOf(buffer);
  ASSERT_EQ(manager.ScheduleDelivery(DeliveryId(1), buffer, 0), SendResult::Ok);
  std::vector<uint8_t> joined;
  for (const Sent& s : Out(0)) joined.insert(joined.end(), s.data.begin(), s.data.end());
  EXPECT_TRUE(joined == form);
}

TEST_F(DeliveryManagerTests, ResendsOnTheGrowingScheduleUntilTheTimeout) {
  ASSERT_EQ(manager.ScheduleDelivery(DeliveryId(1), Payload(10), 0), SendResult::Ok);
  std::vector<int64_t> sendTimes;
  uint32_t messageId = 0;
  // The expected times are multiples of this 10 ms step, so each resend is seen exactly when it is
  // due. The waits grow by 100 ms: 100, 200 and 300 put the sends at 100, 300 and 600.
  for (int64_t ms = 0; ms <= 40000; ms += 10) {
    for (const Sent& s : Out(ms)) {
      sendTimes.push_back(ms);
      // Zero can stand for "none seen yet" because it is the void id, which data messages do not
      // get.
      if (messageId == 0) messageId = s.messageId;
      EXPECT_EQ(s.messageId, messageId) << "a resend keeps its message id";
    }
  }
  ASSERT_GE(sendTimes.size(), 7u);
  EXPECT_THAT(std::vector<int64_t>(sendTimes.begin(), sendTimes.begin() + 7),
              ElementsAre(0, 100, 300, 600, 1000, 1500, 2100));
  // Given up on the first send more than 30 s after the first scheduling.
  EXPECT_GT(sendTimes.back(), 30000);
  EXPECT_THAT(failed, ElementsAre(1));
  ASSERT_EQ(policy.mGivenUp.size(), 1u);
  // The policy records the chunk, here chunk 0 of delivery 1, while the failure event names just
  // the delivery.
  EXPECT_EQ(policy.mGivenUp[0].ToString(), "1:0");
  EXPECT_EQ(manager.Dispatcher().QueuedTasks(), 0);
}

// Round-trip timing: a chunk confirmed after its only send gives one round
// trip, measured at the next outgoing pass; the resends of another chunk
// then wait the smoothed round trip plus four times its variation, doubled
// per send. A confirmation of a resent chunk measures nothing.
TEST_F(DeliveryManagerTests, RoundTripTimingFollowsConfirmationsOfSingleSends) {
  // The policy is passed in with each pass, so replacing it before the first one is enough.
  policy = ResendPolicy::Forever(ResendSettings::RoundTrip());
  ASSERT_EQ(manager.ScheduleDelivery(DeliveryId(1), Payload(10), 0), SendResult::Ok);
  ASSERT_EQ(Out(0).size(), 1u);
  // ProcessIncoming is given no time, so the round trip cannot be measured here. The pass at 40
  // brings the time, and 40 - 0 becomes the sample.
  EXPECT_TRUE(manager.ProcessIncoming(codec.Acks(0, {DeliveryInfo(DeliveryId(1), 0)})));
  EXPECT_FALSE(policy.Timer().Estimator().HasSample()) << "measured at the next pass";
  EXPECT_TRUE(Out(40).empty());
  ASSERT_TRUE(policy.Timer().Estimator().HasSample());
  // First sample 40 ms: smoothed 40, variation 20, time-out 40 + 4 * 20.
  EXPECT_EQ(policy.Timer().Timeout(), SystemTimeSpan::FromMilliseconds(120));

  ASSERT_EQ(manager.ScheduleDelivery(DeliveryId(2), Payload(10), 0), SendResult::Ok);
  std::vector<int64_t> sendTimes;
  // Ends before a fifth send, which would be due at 890 + 960 = 1850.
  for (int64_t ms = 50; ms <= 1200; ms += 10) {
    if (!Out(ms).empty()) sendTimes.push_back(ms);
  }
  // 120 ms, then 240 and 480 ms.
  EXPECT_THAT(sendTimes, ElementsAre(50, 170, 410, 890));
  // Delivery 2 went out four times, so its confirmation could belong to any of those sends and
  // gives no usable time. The pass at 1300 is still needed, since that is where a sample would be
  // taken.
  EXPECT_TRUE(manager.ProcessIncoming(codec.Acks(0, {DeliveryInfo(DeliveryId(2), 0)})));
  Out(1300);
  EXPECT_EQ(policy.Timer().Timeout(), SystemTimeSpan::FromMilliseconds(120)) << "a resent chunk measures nothing";
  EXPECT_THAT(delivered, ElementsAre(1, 2));
}

// Feeds round trips to a timer and reads the wait after each send. The wait is the smoothed time
// plus four variations, raised to a floor of 5 ms, then doubled per send up to a ceiling of 2 s
// unless the settings lower it.
TEST(ResendTimerTests, WaitsBeforeEachResend) {
  const SystemTimeSpan ms = SystemTimeSpan(SystemTimeSpan::TicksPerMillisecond);
  struct Case {
    const char* name;
    ResendSettings settings;
    std::vector<int64_t> samplesMs;
    std::vector<int64_t> delaysMs;  // after the 1st, 2nd, ... send
  };
  ResendSettings capped = ResendSettings::RoundTrip();
  capped.mMaxTimeout = SystemTimeSpan::FromMilliseconds(300);
  // With a sample of 1000 the wait would be 1000 + 4 * 500 = 3000 and is cut to 2000. With 40 and
  // a ceiling of 300 it runs 120, 240, and then 480 is cut to 300. The fixed row is given a sample
  // to show that it has no effect there.
  const std::vector<Case> cases = {
      {"fixed: the step times the sends", ResendSettings::Fixed(), {1}, {100, 200, 300, 400}},
      {"round trip before a sample: the initial wait doubled", ResendSettings::RoundTrip(), {}, {100, 200, 400, 800}},
      // 1 ms: smoothed 1, variation 0.5, 3 ms below the floor of 5.
      {"round trip below the floor", ResendSettings::RoundTrip(), {1}, {5, 10, 20, 40}},
      // 40: (40, 20); 80: variation (3 * 20 + 40) / 4 = 25, smoothed (7 * 40 + 80) / 8 = 45; 45 + 100.
      {"smoothed round trip and variation", ResendSettings::RoundTrip(), {40, 80}, {145, 290, 580, 1160}},
      {"the doubling stops at the ceiling", capped, {40}, {120, 240, 300, 300}},
      {"up to two seconds by default", ResendSettings::RoundTrip(), {1000}, {2000, 2000}},
  };
  for (const Case& c : cases) {
    ResendTimer timer(c.settings);
    for (int64_t sample : c.samplesMs) timer.RoundTripMeasured(SystemTimeSpan(sample * ms.Ticks()));
    // Sends are counted from 1: RetryDelay(1) is the wait between the first send and the first
    // resend.
    for (size_t i = 0; i < c.delaysMs.size(); ++i) {
      EXPECT_EQ(timer.RetryDelay(int32_t(i + 1)).Ticks(), c.delaysMs[i] * ms.Ticks()) << c.name << ", send " << i + 1;
    }
  }
  // A huge count of sends stays at the ceiling.
  EXPECT_EQ(ResendTimer().RetryDelay(1000000), SystemTimeSpan::FromSeconds(2));
}

// 1000 bytes make chunks of 468, 468 and 64. None is confirmed, yet the delivery must be reported
// as failed once, not three times.
TEST_F(DeliveryManagerTests, AChunkGivenUpFailsItsDeliveryOnce) {
  ASSERT_EQ(manager.ScheduleDelivery(DeliveryId(7), Payload(1000), 0), SendResult::Ok);  // 3 chunks
  for (int64_t ms = 0; ms <= 40000; ms += 50) Out(ms);
  EXPECT_THAT(failed, ElementsAre(7));
  EXPECT_TRUE(delivered.empty());
}

TEST_F(DeliveryManagerTests, ConfirmationsStopResendsAndDeliverOnce) {
  ASSERT_EQ(manager.ScheduleDelivery(DeliveryId(9), Payload(1000), 0), SendResult::Ok);  // chunks 0, 1, 2
  ASSERT_EQ(Out(0).size(), 3u);
  // Two separate messages, as each one is handed over to ProcessIncoming. Both have message id 0,
  // so the second is not refused as a repeat and reaches the delivery, which must not count chunk
  // 0 twice.
  Message acks0 = codec.Acks(0, {DeliveryInfo(DeliveryId(9), 0)});
  Message acks0Again = codec.Acks(0, {DeliveryInfo(DeliveryId(9), 0)});
  EXPECT_TRUE(manager.ProcessIncoming(acks0));
  EXPECT_TRUE(manager.ProcessIncoming(acks0Again));
  EXPECT_TRUE(delivered.empty());
  // Chunk 0 is confirmed: only chunks 1 and 2 go again.
  std::vector<Sent> again = Out(100);
  ASSERT_EQ(again.size(), 2u);
  // Parts 1 and 2 add up to 3 in either order.
  EXPECT_EQ(again[0].part + again[1].part, 3);
  EXPECT_TRUE(manager.ProcessIncoming(codec.Acks(0, {DeliveryInfo(DeliveryId(9), 1)})));
  EXPECT_TRUE(delivered.empty());
  // The last chunk is confirmed twice within one batch, and Delivered must still fire once.
  EXPECT_TRUE(manager.ProcessIncoming(codec.Acks(0, {DeliveryInfo(DeliveryId(9), 2), DeliveryInfo(DeliveryId(9), 2)})));
  EXPECT_THAT(delivered, ElementsAre(9));
  // The confirmed tasks are dropped when they come due, unsent.
  for (int64_t ms = 200; ms <= 5000; ms += 100) EXPECT_TRUE(Out(ms).empty()) << ms;
  EXPECT_EQ(manager.Dispatcher().QueuedTasks(), 0);
  // A confirmation of something unknown changes nothing.
  EXPECT_TRUE(manager.ProcessIncoming(codec.Acks(0, {DeliveryInfo(DeliveryId(9), 2), DeliveryInfo(DeliveryId(77), 0)})));
  EXPECT_THAT(delivered, ElementsAre(9));
}

TEST_F(DeliveryManagerTests, ConfirmsReceivedChunksInBatchesAheadOfDueChunks) {
  // 200 chunks received: 95 confirmations fit one batch at 486 bytes.
  for (uint32_t i = 1; i <= 200; ++i) {
    // Message ids and delivery ids both run from 1 to 200. They belong to the peer's direction, so
    // the manager's own delivery 1 below does not clash with them.
    ASSERT_TRUE(manager.ProcessIncoming(codec.Single(i, uint16_t(i), {uint8_t(i)})));
  }
  ASSERT_EQ(manager.ScheduleDelivery(DeliveryId(1), Payload(5), 0), SendResult::Ok);
  std::vector<Sent> sent = Out(0);
  // Three acknowledgement batches, 95 + 95 + 10 = 200, and then the payload.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].acks.size(), 95u);
  EXPECT_EQ(sent[1].acks.size(), 95u);
  EXPECT_EQ(sent[2].acks.size(), 10u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sent[size_t(i)].messageId, 0u) << "acknowledgements travel with the void id";
  EXPECT_EQ(sent[0].acks.front(), DeliveryInfo(DeliveryId(1), 0));
  EXPECT_EQ(sent[2].acks.back(), DeliveryInfo(DeliveryId(200), 0));
  EXPECT_EQ(sent[3].index, 1);
  // The first data message gets id 1: the three batches ahead of it used up no ids.
  EXPECT_EQ(sent[3].messageId, 1u);
  // Acknowledgements are sent once.
  EXPECT_TRUE(Out(1).empty());
  EXPECT_EQ(received.size(), 200u);
}

// A peer that repeats a message may have missed the confirmation, so the repeat is answered with
// another one although the payload is passed on once.
TEST_F(DeliveryManagerTests, DuplicatesAreConfirmedAgainButNotPassedOn) {
  ASSERT_TRUE(manager.ProcessIncoming(codec.Single(1, 1, {1})));
  ASSERT_TRUE(manager.ProcessIncoming(codec.Single(1, 1, {1})));
  EXPECT_EQ(received.size(), 1u);
  std::vector<Sent> sent = Out(0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].acks.size(), 2u);
  // A repeated acknowledgement batch (with a message id) cannot go on.
  ASSERT_TRUE(manager.ProcessIncoming(codec.Acks(2, {})));
  // Refused because this batch carries id 2, already seen. Batches with id 0 may repeat, as
  // ConfirmationsStopResendsAndDeliverOnce shows.
  EXPECT_FALSE(manager.ProcessIncoming(codec.Acks(2, {})));
}

TEST_F(DeliveryManagerTests, JoinsChunksInPartOrderWhateverTheArrival) {
  const std::vector<uint8_t> whole = PayloadBytes(30, 1);
  // Part i holds bytes 10 * i to 10 * i + 9 of the payload.
  auto part = [&](uint8_t i) { return std::vector<uint8_t>(whole.begin() + i * 10, whole.begin() + i * 10 + 10); };
  // The arguments are message id, delivery id, part, number of parts and data. Message ids rise
  // with arrival while the parts come in as 2, 0, 1.
  ASSERT_TRUE(manager.ProcessIncoming(codec.Multi(1, 4, 2, 3, part(2))));
  ASSERT_TRUE(manager.ProcessIncoming(codec.Multi(2, 4, 0, 3, part(0))));
  // A whole payload goes on before the earlier chunked one is complete.
  ASSERT_TRUE(manager.ProcessIncoming(codec.Single(3, 5, {42})));
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].first, 5);
  EXPECT_EQ(manager.Recipient().UnfinishedDeliveries(), 1);
  ASSERT_TRUE(manager.ProcessIncoming(codec.Multi(4, 4, 1, 3, part(1))));
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].first, 4);
  EXPECT_EQ(received[1].second, whole);
  // Both the entry and its bytes must be gone after the join; otherwise finished deliveries would
  // use up the room meant for unfinished ones.
  EXPECT_EQ(manager.Recipient().UnfinishedDeliveries(), 0);
  EXPECT_EQ(manager.Recipient().HeldBytes(), 0);
}

TEST_F(DeliveryManagerTests, RefusedDatagrams) {
  struct Case {
    const char* name;
    Message message;
    std::vector<std::string> log;
  };
  std::vector<Case> cases;
  cases.push_back({"not an element buffer", Codec::Raw(1, {0xFF, 0xFF}), {}});
  // Index 3 lies just past the known 0, 1 and 2.
  cases.push_back({"unknown index", Codec::Raw(2, BufferBytes([](auto& b) { b.PushUInt16(3, false); })), {}});
  cases.push_back({"no data", Message{MessageId{3}, nullptr}, {}});
  // The index announces a single message and a delivery id follows, but the buffer ends before the
  // data.
  cases.push_back({"cut body", Codec::Raw(4, BufferBytes([](auto& b) {
                     b.PushUInt16(1, false);
                     b.PushUInt16(1, false);
                   })),
                   {"ERROR Failed to deserialize buffer"}});
  // A new window covers ids 1 to 1024, so 1030 falls outside it.
  cases.push_back({"beyond the window", codec.Single(1030, 1, {1}),
                   {"ERROR Deduplicator overflow. Consider increase deduplicator buffer size"}});
  for (Case& c : cases) {
    // A manager per case keeps earlier message ids out of the window. The capture starts after it
    // is built, so the log holds just what this datagram caused.
    DeliveryManager fresh(486, &Shared::Log::StaticLogger(), nullptr);
    Testing::LogCapture log;
    EXPECT_FALSE(fresh.ProcessIncoming(c.message)) << c.name;
    EXPECT_THAT(log.Formatted(), ElementsAreArray(c.log)) << c.name;
  }
}

TEST_F(DeliveryManagerTests, FullDispatcherFailsTheDeliveryAndCollisionsAreLogged) {
  ASSERT_EQ(manager.ScheduleDelivery(DeliveryId(1), Payload(255 * 468), 0), SendResult::Ok);
  // Scheduling accepts these, since the bound of 5000 is applied in the pass: 19 deliveries take
  // 4845 places, and the 20th finds room for 155 of its 255 chunks.
  for (uint16_t id = 2; id <= 20; ++id) ASSERT_EQ(manager.ScheduleDelivery(DeliveryId(id), Payload(255 * 468), 0), SendResult::Ok);
  Out(0);  // 20 x 255 = 5100 chunks: the last 100 do not fit
  EXPECT_EQ(manager.Dispatcher().QueuedTasks(), 5000);
  EXPECT_FALSE(failed.empty());
  EXPECT_EQ(failed.front(), 20);
  manager.Clear();
  failed.clear();

  Testing::LogCapture log;
  ASSERT_EQ(manager.ScheduleDelivery(DeliveryId(5), Payload(3), 0), SendResult::Ok);
  // The reused id is accepted here too. The clash shows in the pass, which sends one message and
  // logs an error without failing the delivery.
  ASSERT_EQ(manager.ScheduleDelivery(DeliveryId(5), Payload(3), 0), SendResult::Ok);
  EXPECT_EQ(Out(0).size(), 1u);
  EXPECT_THAT(log.Formatted(), ElementsAre("ERROR Error: message id collision"));
  EXPECT_TRUE(failed.empty());
}

// A confirmed chunk lets go of its bytes at once (its task leaves the queue
// when it comes due); at the queue's bound the confirmed tasks make room, and
// the chunks still waiting come due in the order they would have.
TEST_F(DeliveryManagerTests, ConfirmedChunksGiveTheirBytesAndRoomBack) {
  auto* watched = Shared::CollectableByteArraySegmentWrapper::CopyOf(Shared::ByteArraySegment::OfConst(PayloadBytes(1000, 4)));  // 3 chunks
  // The test's own reference. The count falls back to 1 once the manager's chunks have let go of
  // the bytes, which is checked while their tasks are still queued.
  watched->AddRef();
  ASSERT_EQ(manager.ScheduleDelivery(DeliveryId(1), watched, 0), SendResult::Ok);
  ASSERT_EQ(Out(0).size(), 3u);
  EXPECT_GT(watched->RefCount(), 1);
  ASSERT_TRUE(manager.ProcessIncoming(codec.Acks(0, {DeliveryInfo(DeliveryId(1), 0), DeliveryInfo(DeliveryId(1), 1),
                                                     DeliveryInfo(DeliveryId(1), 2)})));
  EXPECT_THAT(delivered, ElementsAre(1));
  EXPECT_EQ(watched->RefCount(), 1);
  // The three tasks stay until the pass at 100 ms, when their resends would have been due.
  EXPECT_EQ(manager.Dispatcher().QueuedTasks(), 3);
  watched->Release();
  EXPECT_TRUE(Out(100).empty());
  EXPECT_EQ(manager.Dispatcher().QueuedTasks(), 0);

  // 19 x 255 chunks in flight, the first two deliveries confirmed: 255 more
  // pass the bound of 5000 only with the confirmed ones counted.
  for (uint16_t id = 2; id <= 20; ++id) {
    ASSERT_EQ(manager.ScheduleDelivery(DeliveryId(id), Payload(255 * 468), 0), SendResult::Ok);
  }
  Out(1000);
  // Confirms 2 * 255 = 510 chunks. Their tasks stay in the queue, which still counts 19 * 255 =
  // 4845 until room is needed.
  std::vector<DeliveryInfo> confirmed;
  for (uint16_t id = 2; id <= 3; ++id) {
    for (int32_t part = 0; part < 255; ++part) confirmed.emplace_back(DeliveryId(id), uint8_t(part));
  }
  ASSERT_TRUE(manager.ProcessIncoming(codec.Acks(0, confirmed)));
  EXPECT_THAT(delivered, ElementsAre(1, 2, 3));
  EXPECT_EQ(manager.Dispatcher().QueuedTasks(), 19 * 255);
  ASSERT_EQ(manager.ScheduleDelivery(DeliveryId(21), Payload(255 * 468), 0), SendResult::Ok);
  // 4845 + 255 = 5100 would pass the bound of 5000. Removing the 510 confirmed tasks leaves 4335,
  // and the new chunks make it 4590, which is 18 * 255. At 1050 no resend is due yet, so the batch
  // holds delivery 21 alone.
  EXPECT_EQ(Out(1050).size(), 255u);
  EXPECT_TRUE(failed.empty());
  EXPECT_EQ(manager.Dispatcher().QueuedTasks(), 18 * 255);
  // The first resends: deliveries 4 to 20, each in part order.
  const std::vector<Sent> resent = Out(1100);
  // Delivery 21 first went out at 1050 and is due again at 1150, so it is absent here.
  ASSERT_EQ(resent.size(), 17u * 255u);
  // Entry 255, for example, must be delivery 4 + 255 / 255 = 5, part 255 % 255 = 0.
  for (size_t i = 0; i < resent.size(); ++i) {
    ASSERT_EQ(resent[i].id, 4 + i / 255) << i;
    ASSERT_EQ(resent[i].part, i % 255) << i;
  }
}

// Chunks that come off the socket into pooled bytes are joined in part order
// whatever their arrival order; a second round reuses the first round's
// bytes for shorter chunks.
TEST_F(DeliveryManagerTests, JoinsChunksFromPooledDatagramBytesInAnyOrder) {
  // The later rounds have parts of one or two bytes after parts of five, so bytes left over from
  // the first round would show in the joined payload.
  struct Round {
    std::vector<std::vector<uint8_t>> parts;  // in part order
    std::vector<uint8_t> order;               // arrival
    std::vector<uint8_t> whole;
  } rounds[] = {
      {{{'r', 'e', 'l', 'i', 'a'}, {'b', 'l', 'e', ' ', 'u'}, {'d', 'p', '!', '!', '!'}},
       {2, 0, 1},
       {'r', 'e', 'l', 'i', 'a', 'b', 'l', 'e', ' ', 'u', 'd', 'p', '!', '!', '!'}},
      {{{'o', 'k'}, {'g', 'o'}, {'!'}}, {1, 2, 0}, {'o', 'k', 'g', 'o', '!'}},
      {{{'a'}, {'b', 'c'}, {'d'}}, {0, 2, 1}, {'a', 'b', 'c', 'd'}},
  };
  const Transport::Transports::Udp::MemoryChunkDecoder decoder(0);
  uint32_t messageId = 0;
  uint16_t id = 0;
  for (const Round& round : rounds) {
    ++id;
    received.clear();
    for (uint8_t part : round.order) {
      // One chunk per datagram: length (payload + 4), message id, payload.
      Message chunk = codec.Multi(++messageId, id, part, 3, round.parts[part]);
      const std::vector<uint8_t> body = BytesOf(chunk.Data);
      chunk.Release();
      // Length and id are written low byte first. One byte is enough for each, as the bodies are
      // short and the ids stop at 9.
      std::vector<uint8_t> datagram = {uint8_t(body.size() + 4), 0, uint8_t(messageId), 0, 0, 0};
      datagram.insert(datagram.end(), body.begin(), body.end());
      int32_t clientId = -1;
      IMessages* batch = decoder.DecodeAll(datagram, static_cast<int32_t>(datagram.size()), clientId);
      ASSERT_EQ(batch->Count(), 1);
      // Makes sure the bytes really sit in a HeldChunk, or the join below would not test pooled
      // bytes.
      EXPECT_NE(dynamic_cast<Transport::HeldChunk*>(batch->Item(0).Data), nullptr);
      // Acquire gives the manager a reference of its own, so the batch can be released while a
      // chunk still waits for its missing parts.
      ASSERT_TRUE(manager.ProcessIncoming(batch->Item(0).Acquire()));
      batch->Release();
    }
    ASSERT_EQ(received.size(), 1u) << id;
    EXPECT_EQ(received[0].first, id);
    EXPECT_EQ(received[0].second, round.whole) << id;
    EXPECT_EQ(manager.Recipient().UnfinishedDeliveries(), 0);
  }
}

// Held bytes show the count they were made with, also over a kept array.
TEST(HeldBytesTests, CountsAndCopies) {
  using Transport::HeldChunk;
  // 600 bytes are filled and given back first, so the chunk of 3 may be handed the larger array;
  // its count must still be 3.
  HeldChunk* first = HeldChunk::Make(600);
  std::fill(first->Data(), first->Data() + 600, uint8_t(0xAA));
  first->Release();
  HeldChunk* made = HeldChunk::Make(3);
  EXPECT_TRUE(made->IsValid());
  EXPECT_EQ(made->Count(), 3);
  EXPECT_EQ(made->Offset(), 0);
  made->Release();
  const std::vector<uint8_t> bytes = {1, 2, 3, 4};
  IMultiRefByteArray* source = CountedCopy(bytes);
  HeldChunk* copy = HeldChunk::CopyOf(source);
  // Released before the copy is read, so the copy must hold bytes of its own.
  source->Release();
  EXPECT_EQ(BytesOf(copy), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(copy->Item(3), 4);
  copy->Release();
  // Copying null gives an object, not null: it is invalid, has no array and still has to be
  // released.
  HeldChunk* none = HeldChunk::CopyOf(nullptr);
  EXPECT_FALSE(none->IsValid());
  EXPECT_EQ(none->Array(), nullptr);
  none->Release();
  // Bytes that claim a count and cannot give it: no earlier bytes show.
  struct Unreadable final : Shared::IByteArray {
    int32_t Count() const override { return 5; }
    bool IsValid() const override { return true; }
    bool CopyTo(std::vector<uint8_t>&, int32_t, int32_t, int32_t) const override { return false; }
  } unreadable;
  HeldChunk* failed = HeldChunk::CopyOf(&unreadable);
  EXPECT_FALSE(failed->IsValid());
  failed->Release();
}

// From is the first id still missing, or the newest id if there is no gap: 2 after 1, 4, 3, but 3
// after 1, 3, 2. The window takes 1024 ids starting there, so with From at 2 the id 1025 fits and
// 1026 overflows. In the rows that overflow, Till ends at From + 1023.
TEST(DeduplicatorTests, WindowOfReceivedIds) {
  const Testing::Deadline deadline("the deduplicator window");
  struct Step {
    uint32_t id;
    Deduplicator::Result result;
  };
  using R = Deduplicator::Result;
  struct Case {
    const char* name;
    std::vector<Step> steps;
    uint32_t from, till;
  } cases[] = {
      {"out of order", {{1, R::New}, {3, R::New}, {2, R::New}, {2, R::Duplicate}}, 3, 3},
      {"gap kept open", {{1, R::New}, {4, R::New}, {4, R::Duplicate}, {3, R::New}}, 2, 4},
      {"below the window", {{1, R::New}, {2, R::New}, {1, R::Duplicate}}, 2, 2},
      {"first at the edge", {{1024, R::New}}, 1, 1024},
      {"first beyond the edge", {{1025, R::Overflow}}, 1, 1024},
      {"far jump", {{1, R::New}, {2000, R::Overflow}}, 1, 1024},
      // The first id holds a slot until an older one is trimmed: the window
      // then reaches 1023 ids further, not 1024.
      {"a full window after the first", {{1, R::New}, {1025, R::Overflow}}, 1, 1024},
      {"the last slot after the first", {{1, R::New}, {1024, R::New}}, 2, 1024},
      {"the window slides", {{1, R::New}, {2, R::New}, {1026, R::Overflow}}, 2, 1025},
      {"the slid window's last slot", {{1, R::New}, {2, R::New}, {1025, R::New}}, 3, 1025},
  };
  for (const Case& c : cases) {
    Deduplicator dedup;
    for (const Step& step : c.steps) {
      // Check must leave the window as it is: had it recorded a new id, Received would answer
      // Duplicate right after it.
      EXPECT_EQ(dedup.Check(step.id), step.result) << c.name << " check " << step.id;
      EXPECT_EQ(dedup.Received(step.id), step.result) << c.name << " id " << step.id;
    }
    EXPECT_EQ(dedup.From(), c.from) << c.name;
    EXPECT_EQ(dedup.Till(), c.till) << c.name;
  }
}

// A peer cannot make the receiver hold unbounded half-joined or out-of-order
// data: past the limits the connection is refused with the reason.
TEST(DeliveryLimitsTests, HeldDataIsBounded) {
  const Testing::Deadline deadline("the held data bounds");
  DeliveryLimits limits;
  // The bounds are small enough for a few datagrams to pass them. Each case breaks one and stays
  // within the others, so the reported text can come from that bound alone.
  limits.MaxUnfinishedDeliveries = 3;
  limits.MaxUnfinishedBytes = 100;
  limits.MaxOutOfOrderPayloads = 2;
  limits.MaxOutOfOrderBytes = 50;
  struct Case {
    const char* name;
    std::function<std::vector<Message>(Codec&)> datagrams;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"half-joined deliveries",
       [](Codec& c) {
         std::vector<Message> m;
         // Each delivery gets the first of its two parts and stays unfinished; the fourth passes
         // the bound of 3.
         for (uint16_t id = 1; id <= 4; ++id) m.push_back(c.Multi(id, id, 0, 2, {1}));
         return m;
       },
       "Too many unfinished chunked deliveries from the peer (more than 3)"},
      {"half-joined bytes",
       [](Codec& c) {
         // 60 + 60 = 120 bytes are held for one delivery, as its third part is not sent.
         return std::vector<Message>{c.Multi(1, 1, 0, 3, PayloadBytes(60)), c.Multi(2, 1, 1, 3, PayloadBytes(60))};
       },
       "Unfinished chunked deliveries from the peer hold more than 100 bytes"},
      {"payloads behind a gap",
       [](Codec& c) {
         std::vector<Message> m{c.Single(1, 1, {1})};
         // Delivery 2 is missing, so 3, 4 and 5 have to wait, and the third of them passes the
         // bound of 2.
         for (uint16_t id = 3; id <= 5; ++id) m.push_back(c.Single(id, id, {1}));
         return m;
       },
       "Too many payloads from the peer held out of order (more than 2)"},
      {"the same id again and again",
       [](Codec& c) {
         std::vector<Message> m{c.Single(1, 1, {1})};
         // The message ids differ, so these are not dropped as duplicates, and the repeats of
         // delivery 5 count one by one towards the bound.
         for (uint32_t i = 2; i <= 4; ++i) m.push_back(c.Single(i, 5, {1}));
         return m;
       },
       "Too many payloads from the peer held out of order (more than 2)"},
      {"bytes behind a gap",
       [](Codec& c) {
         // Deliveries 3 and 4 wait for the missing 2 with 30 + 30 = 60 bytes.
         return std::vector<Message>{c.Single(1, 1, {1}), c.Single(2, 3, PayloadBytes(30)), c.Single(3, 4, PayloadBytes(30))};
       },
       "Payloads from the peer held out of order take more than 50 bytes"},
  };
  for (const Case& c : cases) {
    Codec codec;
    End end(486, limits);
    std::vector<Message> datagrams = c.datagrams(codec);
    bool ok = true;
    size_t i = 0;
    // Stops after the first refused datagram, with i already on the next one. Those not handed
    // over still belong to the test, which releases them.
    for (; i < datagrams.size() && ok; ++i) ok = end.mSorted.ProcessIncoming(datagrams[i]);
    for (; i < datagrams.size(); ++i) datagrams[i].Release();
    EXPECT_FALSE(ok) << c.name;
    EXPECT_THAT(end.mLimits, ElementsAre(c.text)) << c.name;
    end.mSorted.Clear();
  }
}

// Honest traffic under the default limits: every payload once, in order,
// over links that lose, duplicate and reorder.
TEST(DeliveryPairTests, LossyLinksDeliverEveryPayloadOnceInOrder) {
  struct Case {
    double loss, duplicate, reorder;
    uint64_t seed;
  } cases[] = {{0, 0, 0, 1}, {0.2, 0.1, 0.2, 7}, {0.2, 0.1, 0.2, 8}, {0.4, 0.2, 0.3, 9}};
  for (const Case& c : cases) {
    Testing::LossyDatagramLink::Settings ab{c.loss, c.duplicate, c.reorder, 3, c.seed};
    // The way back gets another seed, for example 7 * 31 + 5 = 222, so that its losses do not
    // mirror those of the way there.
    Testing::LossyDatagramLink::Settings ba{c.loss, c.duplicate, c.reorder, 3, c.seed * 31 + 5};
    Pair pair(486, ab, ba);
    std::vector<std::vector<uint8_t>> sentA, sentB;
    for (int round = 0; round < 150; ++round) {
      // Sizes from one byte to several chunks.
      const int32_t size = 1 + static_cast<int32_t>(pair.mAToB.Random().NextBelow(2000));
      sentA.push_back(PayloadBytes(size, uint8_t(round)));
      ASSERT_EQ(pair.Send(pair.mA, CountedCopy(sentA.back())), SendResult::Ok);
      // B sends in 50 of the 150 rounds, with payloads of 1 to 148 bytes, so data and
      // confirmations share the way back.
      if (round % 3 == 0) {
        sentB.push_back(PayloadBytes(round + 1, uint8_t(round * 7)));
        ASSERT_EQ(pair.Send(pair.mB, CountedCopy(sentB.back())), SendResult::Ok);
      }
      pair.Step(10);
    }
    // Allows up to 3000 more steps. It waits for confirmations as well as payloads, because the
    // last payload can arrive while its confirmation is lost and has to be repeated.
    for (int i = 0; i < 3000 && (pair.mA.mReceived.size() < sentB.size() || pair.mB.mReceived.size() < sentA.size() ||
                                 pair.mA.mDelivered.size() < sentA.size() || pair.mB.mDelivered.size() < sentB.size());
         ++i) {
      pair.Step(10);
    }
    EXPECT_FALSE(pair.mA.mBroken || pair.mB.mBroken) << c.loss;
    // Compared as a bool, so a failure prints the two counts and not the payload bytes.
    EXPECT_TRUE(pair.mB.mReceived == sentA) << "loss " << c.loss << " seed " << c.seed << ": "
                                            << pair.mB.mReceived.size() << " of " << sentA.size();
    EXPECT_TRUE(pair.mA.mReceived == sentB) << "loss " << c.loss << " seed " << c.seed << ": "
                                            << pair.mA.mReceived.size() << " of " << sentB.size();
    EXPECT_EQ(pair.mA.mDelivered.size(), sentA.size());
    EXPECT_TRUE(pair.mA.mFailed.empty() && pair.mB.mFailed.empty());
    EXPECT_EQ(pair.mA.mFailedToSort + pair.mB.mFailedToSort, 0);
    // Without these checks the test could pass over links that did no harm at all.
    if (c.loss > 0) {
      EXPECT_GT(pair.mAToB.Lost(), 0u);
      EXPECT_GT(pair.mAToB.Duplicated(), 0u);
      EXPECT_GT(pair.mAToB.Reordered(), 0u);
    }
  }
}

}  // namespace
