/*
 * Checks that SynchronizedAckRawClientHandler holds callbacks back and passes them to the real
 * handler when Service is called. The ack data is the exception and is answered at once. The
 * waiting data is bounded both by number of buffers and by bytes; going past either bound drops
 * the data and tells the owner once. CountingBuffers keeps a reference of its own to each buffer,
 * which lets the tests see that the handler released it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/Exceptions.h"
#include "net/tests/TransportTestSupport.h"
#include "testing/LogCapture.h"
#include "net/transport/SynchronizedAckRawClientHandler.h"

using namespace NetTesting;
using Transport::Handlers::SynchronizedAckRawClientHandler;

namespace {

// Has to outlive the handler under test, so that Alive can still be asked once the handler is
// gone.
struct CountingBuffers {
  // Buffers of the process pool report their releases through their count:
  // a buffer the handler dropped is no longer alive.
  std::vector<IMemoryBufferHolder*> mBuffers;
  IMemoryBufferHolder* Make(int32_t v) {
    IMemoryBufferHolder* b = BufferOf({v});
    b->AddRef();  // the test's own reference, to see the handler's release
    mBuffers.push_back(b);
    return b;
  }
  int32_t Alive() const {
    int32_t n = 0;
    // A count of 1 is the test's own reference; 2 or more means that somebody else still holds the
    // buffer. The cast is used unchecked, so mBuffers may contain just holders of this type.
    for (auto* b : mBuffers) n += dynamic_cast<Shared::Buffer::MemoryBufferAsHolder*>(b)->RefCount() > 1 ? 1 : 0;
    return n;
  }
  ~CountingBuffers() {
    // Gives back the reference taken in Make.
    for (auto* b : mBuffers) b->Release();
  }
};

}  // namespace

TEST(SynchronizedHandlerTests, NeedsAHandler) {
  // The null is refused on construction and not at the first callback.
  EXPECT_THROW(SynchronizedAckRawClientHandler(nullptr, {}), Shared::ArgumentNullException);
}

TEST(SynchronizedHandlerTests, EventOrdersAcrossServiceCalls) {
  struct Case {
    const char* name;
    int32_t buffersBeforeFirst;
    bool disconnectBeforeFirst;
    std::vector<std::string> afterFirst;
    std::vector<std::string> afterSecond;
  } cases[] = {
      {"all before one Service", 3, true, {"connected", "disconnected", "stopped"}, {}},
      {"data, then the end", 3, false, {"connected", "received", "received", "received"}, {"disconnected", "stopped"}},
  };
  for (const Case& c : cases) {
    auto realHolder = std::make_unique<ClientRecorder>();
    [[maybe_unused]] auto& real = *realHolder;
    int overflows = 0;
    // Declared after the real handler and so destroyed before it, as it works on a plain pointer
    // to it.
    auto syncHolder = std::make_unique<SynchronizedAckRawClientHandler>(&real, [&] { ++overflows; });
    [[maybe_unused]] auto& sync = *syncHolder;
    EXPECT_EQ(*sync.GetAckData(), Bytes("client-key"));  // at once
    std::vector<uint8_t> response = Bytes("resp");
    sync.OnConnected(nullptr, ByteArraySegment(response));
    response.assign(response.size(), 'x');  // the handler kept its own copy
    for (int32_t i = 0; i < c.buffersBeforeFirst; ++i) sync.OnReceived(BufferOf({i}));
    // In the first case three buffers are still waiting when the connection ends, and the expected
    // events have no "received": data not yet handed on is dropped with the close. In the second
    // case a Service comes in between, and all three arrive.
    if (c.disconnectBeforeFirst) {
      sync.OnDisconnected(MakeReason<StopReasons::Unknown>("t"));
      sync.OnStopped(MakeReason<StopReasons::Unknown>("t"));
    }
    EXPECT_TRUE(real.Events().empty()) << c.name;
    sync.Service();
    EXPECT_EQ(real.Events(), c.afterFirst) << c.name;
    EXPECT_EQ(real.mAckResponse, "resp");
    if (!c.disconnectBeforeFirst) {
      sync.OnDisconnected(MakeReason<StopReasons::Unknown>("t"));
      sync.OnReceived(BufferOf({99}));  // after the close: released, never delivered
      sync.OnStopped(MakeReason<StopReasons::Unknown>("t"));
    }
    sync.Service();
    std::vector<std::string> all = c.afterFirst;
    all.insert(all.end(), c.afterSecond.begin(), c.afterSecond.end());
    // Compares the whole history, so an event repeated by the second Service would fail too.
    EXPECT_EQ(real.Events(), all) << c.name;
    EXPECT_EQ(overflows, 0);
  }
}

TEST(SynchronizedHandlerTests, FiveHundredBuffersWaitInOrder) {
  auto realHolder = std::make_unique<ClientRecorder>();
  [[maybe_unused]] auto& real = *realHolder;
  // An empty overflow callback is accepted; this test stays within the capacity.
  auto syncHolder = std::make_unique<SynchronizedAckRawClientHandler>(&real, std::function<void()>());
  [[maybe_unused]] auto& sync = *syncHolder;
  sync.OnConnected(nullptr, ByteArraySegment());
  for (int32_t i = 0; i < SynchronizedAckRawClientHandler::QueueCapacity; ++i) sync.OnReceived(BufferOf({i}));
  sync.Service();
  const auto received = real.Received();
  // Pins the usual capacity to 500, and stops before the loop indexes a shorter list.
  ASSERT_EQ(received.size(), 500u);
  for (int32_t i = 0; i < 500; ++i) EXPECT_EQ(received[size_t(i)], std::vector<int32_t>{i});
}

// An owner that expects bursts (a relay peer back from a long cut) gives
// a capacity of its own: as many buffers wait, in order, and one more
// overflows as at the usual capacity, with one line saying what waited.
TEST(SynchronizedHandlerTests, AnOwnersCapacityHoldsItsBurstInOrderAndOnePastItOverflows) {
  auto recorder = std::make_unique<ClientRecorder>();
  // A capacity of zero buffers is refused by the constructor.
  EXPECT_THROW(
      SynchronizedAckRawClientHandler(recorder.get(), {}, SynchronizedAckRawClientHandler::QueueByteCapacity, 0),
      Shared::ArgumentOutOfRangeException);
  constexpr int32_t CAPACITY = 1200;
  // Both sides of the bound: 1200 buffers fit, 1201 do not.
  for (const int32_t sent : {CAPACITY, CAPACITY + 1}) {
    SCOPED_TRACE(sent);
    Testing::LogCapture log;
    auto real = std::make_unique<ClientRecorder>();
    int overflows = 0;
    auto buffers = std::make_unique<CountingBuffers>();
    {
      SynchronizedAckRawClientHandler sync(real.get(), [&] { ++overflows; },
                                           SynchronizedAckRawClientHandler::QueueByteCapacity, CAPACITY);
      EXPECT_EQ(sync.Capacity(), CAPACITY);
      sync.OnConnected(nullptr, ByteArraySegment());
      for (int32_t i = 0; i < sent; ++i) sync.OnReceived(buffers->Make(i));
      sync.Service();
      // A second call must neither deliver again nor report the overflow again.
      sync.Service();
      const auto received = real->Received();
      if (sent == CAPACITY) {
        EXPECT_EQ(overflows, 0);
        ASSERT_EQ(received.size(), size_t(CAPACITY));
        for (int32_t i = 0; i < CAPACITY; ++i) EXPECT_EQ(received[size_t(i)], std::vector<int32_t>{i});
      } else {
        EXPECT_EQ(overflows, 1);
        // All 1201 buffers are lost, not just the one that was too many.
        EXPECT_TRUE(received.empty());
      }
    }
    // Asked after the handler is destroyed, so this covers delivered and dropped buffers alike.
    EXPECT_EQ(buffers->Alive(), 0);
    size_t lines = 0;
    for (const std::string& line : log.Formatted()) {
      // The text searched for stops before the byte figure, which depends on the size of a buffer.
      // Other log lines are passed over.
      if (line.find("The received data overflowed its queue: " + std::to_string(CAPACITY + 1) + " buffers of ") ==
          std::string::npos) {
        continue;
      }
      // A reverse search from position 0 can match at the start alone, which makes this a prefix
      // test.
      EXPECT_EQ(line.rfind("ERROR", 0), 0u) << line;
      // The byte bound stays at its usual value here: 64 * 1048576 = 67108864.
      EXPECT_NE(line.find("(the queue holds 1200 buffers and 67108864 bytes)"), std::string::npos) << line;
      ++lines;
    }
    EXPECT_EQ(lines, sent == CAPACITY ? 0u : 1u);
  }
}

TEST(SynchronizedHandlerTests, OverflowIsToldOnceAndDropsEverything) {
  auto realHolder = std::make_unique<ClientRecorder>();
  [[maybe_unused]] auto& real = *realHolder;
  int overflows = 0;
  auto buffersHolder = std::make_unique<CountingBuffers>();
  [[maybe_unused]] auto& buffers = *buffersHolder;
  {
    auto syncHolder = std::make_unique<SynchronizedAckRawClientHandler>(&real, [&] { ++overflows; });
    [[maybe_unused]] auto& sync = *syncHolder;
    sync.OnConnected(nullptr, ByteArraySegment());
    // One more than the usual capacity of 500.
    for (int32_t i = 0; i < 501; ++i) sync.OnReceived(buffers.Make(i));
    // Asked before Service: the overflow releases the buffers at once and does not wait for the
    // next call.
    EXPECT_EQ(buffers.Alive(), 0);  // all 501 released
    sync.Service();
    EXPECT_EQ(overflows, 1);
    // The connect was waiting along with the data and is still delivered; the overflow drops just
    // the buffers.
    EXPECT_EQ(real.Events(), (std::vector<std::string>{"connected"}));
    // 600 is more than a whole capacity, so a handler that began to queue afresh would overflow a
    // second time and fail the count below.
    for (int32_t i = 0; i < 600; ++i) sync.OnReceived(buffers.Make(i));
    // The stop must still reach the real handler after an overflow.
    sync.OnStopped(MakeReason<StopReasons::Unknown>("t"));
    sync.Service();
    EXPECT_EQ(overflows, 1);
    EXPECT_EQ(real.Events(), (std::vector<std::string>{"connected", "stopped"}));
    EXPECT_EQ(buffers.Alive(), 0);
  }
}

TEST(SynchronizedHandlerTests, TheQueuedBytesAreBoundedAtTheirCapacityAndOnePastItOverflows) {
  EXPECT_EQ(SynchronizedAckRawClientHandler::QueueByteCapacity, int64_t(64) << 20);
  IMemoryBufferHolder* probe = BufferOf({7});
  // Measured on a real buffer of one int, so the cases below do not depend on how large such a
  // buffer is.
  const int64_t each = probe->ShowBufferUnsafe()->Size();
  probe->Release();
  // With a size of zero the capacities below would not tell the cases apart.
  ASSERT_GT(each, 0);
  // Four buffers fill a capacity of four exactly; a fifth, or the same
  // four under one byte less, overflows.
  struct Case {
    int64_t capacity;
    int32_t sent;
    bool overflows;
  };
  // If a buffer had 8 bytes, a capacity of 32 would take four and overflow at the fifth with 40,
  // and a capacity of 31 would overflow at the fourth.
  for (const Case c : {Case{4 * each, 4, false}, Case{4 * each, 5, true}, Case{4 * each - 1, 4, true}}) {
    SCOPED_TRACE(testing::Message() << c.capacity << " " << c.sent);
    auto realHolder = std::make_unique<ClientRecorder>();
    auto& real = *realHolder;
    int overflows = 0;
    auto buffersHolder = std::make_unique<CountingBuffers>();
    auto& buffers = *buffersHolder;
    {
      SynchronizedAckRawClientHandler sync(&real, [&] { ++overflows; }, c.capacity);
      sync.OnConnected(nullptr, ByteArraySegment());
      // Four or five buffers are far below the bound on their number, so just the bytes can cause
      // an overflow here.
      for (int32_t i = 0; i < c.sent; ++i) sync.OnReceived(buffers.Make(7));
      sync.Service();
      EXPECT_EQ(overflows, c.overflows ? 1 : 0);
      EXPECT_EQ(real.Received().size(), c.overflows ? 0u : size_t(c.sent));
      if (!c.overflows) {
        // What was handed on no longer counts: as much again fits.
        for (int32_t i = 0; i < c.sent; ++i) sync.OnReceived(BufferOf({7}));
        sync.Service();
        EXPECT_EQ(overflows, 0);
        // The recorder keeps the first batch, hence twice the number sent.
        EXPECT_EQ(real.Received().size(), size_t(2 * c.sent));
      }
    }
    // Covers the first batch alone, since the second was made without the test's own references.
    EXPECT_EQ(buffers.Alive(), 0);
  }
}
