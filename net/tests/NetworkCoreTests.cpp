// The network core's records byte for byte and its task queue.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "net/protocol/NetworkCore.h"
#include "testing/LogCapture.h"
#include "testing/WtfCounter.h"

namespace {

using namespace Network::Core;
using Network::Core::Shared::MessageQueue;
using Network::Core::Shared::TaskQueue;
using Bytes = std::vector<uint8_t>;

// The record is an eight-byte little-endian player id, then the key and the hash, each behind a
// four-byte little-endian length. Here that makes 8 + 4 + 3 + 4 + 1 = 20 bytes.
TEST(ClientAcknowledgeRecord, WritesAndParsesItsByteForm) {
  ClientAcknowledge ack(7, std::string("abc"), std::string("h"));
  // A record built from its fields does not count as valid, though it can still be written; the
  // one parsed from bytes below does.
  EXPECT_FALSE(ack.IsValid());
  const Bytes expected = {7, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c', 1, 0, 0, 0, 'h'};
  EXPECT_EQ(ack.ToBytes(), expected);
  ClientAcknowledge parsed(expected);
  EXPECT_TRUE(parsed.IsValid());
  EXPECT_EQ(parsed.playerId(), 7);
  EXPECT_EQ(*parsed.secretKey(), "abc");
  EXPECT_EQ(*parsed.protocolHash(), "h");
  // Bytes after the record are ignored.
  Bytes longer = expected;
  longer.push_back(0xEE);
  EXPECT_EQ(*ClientAcknowledge(longer).protocolHash(), "h");
  // Lengths count UTF-8 bytes.
  ClientAcknowledge wide(-1, std::string("\xC3\xA9"), std::string());
  // The id -1 fills eight bytes with 0xFF, the single accented letter counts as 2, and the empty
  // hash still writes its zero length: 18 bytes.
  EXPECT_EQ(wide.ToBytes(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0xC3, 0xA9, 0, 0, 0, 0}));
  // The key never shows in its text form.
  EXPECT_EQ(ack.ToString().find("abc"), std::string::npos);
  // An absent key is not the same as an empty one: the empty hash above becomes a zero length,
  // while a missing string throws.
  EXPECT_THROW(ClientAcknowledge(1, std::nullopt, std::string("h")).ToBytes(), ::Shared::InvalidOperationException);
}

TEST(ClientAcknowledgeRecord, RefusesRecordsThatDoNotHoldTheirFields) {
  // The smallest record has 8 + 4 + 4 = 16 bytes, so 15 is one short. In the last entry the
  // five-byte key ends at byte 17 of 19, which leaves two of the four bytes a hash length needs.
  const std::vector<Bytes> bad = {
      {},
      Bytes(15, 0),
      {7, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 'a', 1, 0, 0, 0, 'h'},                  // key past the end
      {7, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},               // negative key length
      {7, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'a', 2, 0, 0, 0, 'h'},                 // hash past the end
      {7, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'a', 0xFF, 0xFF, 0xFF, 0xFF},          // negative hash length
      {7, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 1, 0},        // hash length cut
  };
  // The braces matter: with parentheses the statement would declare a new variable b instead of
  // parsing the bytes. The printed size helps tell which record was accepted.
  for (const Bytes& b : bad) EXPECT_THROW(ClientAcknowledge{b}, ::Shared::InvalidDataException) << b.size();
}

TEST(CloseConnectionRecord, ReasonAndDescription) {
  const CloseConnectionData finished = CloseConnectionData::FromBytes(Bytes{20});
  EXPECT_EQ(finished.ReasonCode(), uint8_t(CloseReason::BATTLE_FINISHED));
  EXPECT_FALSE(finished.ReasonDesc().has_value());
  // An empty payload and an absent one both read as code 17, and that code is then written out
  // explicitly.
  const CloseConnectionData empty = CloseConnectionData::FromBytes(Bytes{});
  EXPECT_EQ(empty.ReasonCode(), 17);
  EXPECT_EQ(empty.SerializedData(), Bytes{17});
  EXPECT_EQ(CloseConnectionData::FromBytes(std::nullopt).ReasonCode(), 17);
  // The first byte is the reason and the rest is the text, with no length in front. With nothing
  // after the first byte the description is absent, not an empty string.
  const CloseConnectionData text = CloseConnectionData::FromBytes(Bytes{4, 'b', 'y', 'e'});
  EXPECT_EQ(text.ReasonCode(), uint8_t(CloseReason::KICK_CLIENT));
  EXPECT_EQ(*text.ReasonDesc(), "bye");
  const CloseConnectionData made(CloseReason::PLAYER_BANNED, std::string("x"));
  EXPECT_EQ(made.SerializedData(), (Bytes{12, 'x'}));
  EXPECT_EQ(CloseConnectionData(CloseReason::NOT_A_REASON, std::nullopt).SerializedData(), Bytes{22});
}

TEST(NetworkMessageData, LengthAndAge) {
  MessageData none(std::nullopt);
  EXPECT_EQ(none.Length(), 0);
  MessageData some(Bytes{1, 2, 3});
  EXPECT_EQ(some.Length(), 3);
  EXPECT_GE(some.Age().Ticks(), 0);
  EXPECT_EQ(some.GetData(0), (std::optional<Bytes>{Bytes{1, 2, 3}}));
}

// With a limit of 2, the first call runs tasks 0 and 1 and leaves three queued.
TEST(NetworkTaskQueue, RunsAQuantumInOrder) {
  TaskQueue queue(2);
  std::vector<int> ran;
  for (int i = 0; i < 5; ++i) queue.EnqueueTask([&ran, i] { ran.push_back(i); });
  queue.ProcessTasks();
  EXPECT_EQ(ran, (std::vector<int>{0, 1}));
  EXPECT_EQ(queue.TasksInQueue(), 3);
  // A task that queues another runs it in a later quantum.
  queue.EnqueueTask([&] { queue.EnqueueTask([&ran] { ran.push_back(9); }); });
  // Four tasks are waiting now, well under the new limit of 100. The 9 still misses this call,
  // which shows that a quantum is fixed before its first task runs.
  queue.SetTasksPerQuant(100);
  queue.ProcessTasks();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
  queue.ProcessTasks();
  EXPECT_EQ(ran.back(), 9);
  std::string dump;
  queue.DumpState(dump);
  EXPECT_EQ(dump,
            "-------------TaskQueue state begin-----------\n_toExecuteTasks.Count: 0\n_threadTasks.Count: 0\n"
            "-------------TaskQueue state end-----------\n");
}

// All five tasks fit in one quantum, so the stop falls in the middle of it. The three tasks not
// yet run still count as queued, and a call made while stopped runs nothing.
TEST(NetworkTaskQueue, AStopKeepsTheRestOfTheQuantumInOrder) {
  TaskQueue queue(10);
  std::vector<int> ran;
  queue.EnqueueTask([&] { ran.push_back(0); });
  queue.EnqueueTask([&] {
    ran.push_back(1);
    queue.Stop();
  });
  for (int i = 2; i < 5; ++i) queue.EnqueueTask([&ran, i] { ran.push_back(i); });
  queue.ProcessTasks();
  EXPECT_EQ(ran, (std::vector<int>{0, 1}));
  EXPECT_EQ(queue.TasksInQueue(), 3);
  queue.ProcessTasks();
  EXPECT_EQ(ran.size(), 2u);
  // A stopped queue still accepts tasks. After the restart the leftovers 2, 3 and 4 run ahead of
  // this one.
  queue.EnqueueTask([&] { ran.push_back(5); });
  queue.Start();
  queue.ProcessTasks();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

// The exception does not leave ProcessTasks: it is counted once and the quantum carries on with
// the next task.
TEST(NetworkTaskQueue, AFailingTaskIsReportedAndTheNextRuns) {
  TaskQueue queue(10);
  std::vector<int> ran;
  queue.EnqueueTask([] { throw std::runtime_error("task broke"); });
  queue.EnqueueTask([&] { ran.push_back(1); });
  WtfCounter wtf;
  Testing::LogCapture log;
  queue.ProcessTasks();
  EXPECT_EQ(ran, std::vector<int>{1});
  EXPECT_EQ(wtf.Count(), 1u);
  queue.EnqueueTask([&] { ran.push_back(2); });
  queue.Clear();
  queue.ProcessTasks();
  EXPECT_EQ(ran, std::vector<int>{1});
}

TEST(NetworkTaskQueue, ClearOrAProcessCallFromARunningQuantumIsSafe) {
  // A task that clears its own queue: the tasks not yet run and the pending
  // ones are dropped; the running task is not destroyed under itself.
  {
    // A limit of 3 puts task 2 in the running quantum and leaves 3 and 4 pending, so the clear has
    // to drop tasks from both places.
    TaskQueue queue(3);
    std::vector<int> ran;
    queue.EnqueueTask([&] { ran.push_back(0); });
    queue.EnqueueTask([&] {
      ran.push_back(1);
      queue.Clear();
      // This reads the lambda's captures after the clear, so it depends on the running task still
      // being alive.
      ran.push_back(10);
    });
    for (int i = 2; i < 5; ++i) queue.EnqueueTask([&ran, i] { ran.push_back(i); });
    queue.ProcessTasks();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 10}));
    EXPECT_EQ(queue.TasksInQueue(), 0);
    queue.EnqueueTask([&] { ran.push_back(5); });
    queue.ProcessTasks();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 10, 5}));
  }
  // A task that processes its own queue is refused; its quantum goes on.
  {
    TaskQueue queue(10);
    std::vector<int> ran;
    Testing::LogCapture log;
    queue.EnqueueTask([&] { ran.push_back(0); });
    queue.EnqueueTask([&] {
      ran.push_back(1);
      // The nested call logs its message and returns without running anything, so 2 runs once, in
      // its turn.
      queue.ProcessTasks();
    });
    queue.EnqueueTask([&] { ran.push_back(2); });
    queue.ProcessTasks();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    const auto texts = log.Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "_toExecuteTasks must be cleared"), 1);
  }
}

// The two promises place the clear inside the first task: it signals, the other thread queues 7
// and clears, and only then does the task return. Tasks 1 to 3 and the new 7 are all dropped. A
// clear that waited for the quantum to end would run into the ten-second limit and fail the test.
TEST(NetworkTaskQueue, ClearFromAnotherThreadWhileAQuantumRuns) {
  TaskQueue queue(10);
  std::vector<int> ran;
  std::promise<void> started;
  std::future<void> startedSeen = started.get_future();
  std::promise<void> cleared;
  std::future<void> clearedSeen = cleared.get_future();
  queue.EnqueueTask([&] {
    ran.push_back(0);
    started.set_value();
    // Bounded: the clearing thread answers at once.
    ASSERT_EQ(clearedSeen.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  });
  for (int i = 1; i < 4; ++i) queue.EnqueueTask([&ran, i] { ran.push_back(i); });
  std::thread other([&] {
    startedSeen.wait_for(std::chrono::seconds(10));
    queue.EnqueueTask([&ran] { ran.push_back(7); });
    queue.Clear();
    cleared.set_value();
  });
  queue.ProcessTasks();
  other.join();
  EXPECT_EQ(ran, std::vector<int>{0});
  EXPECT_EQ(queue.TasksInQueue(), 0);
}

// Keeps the bare end point pointer, which is null in the test below, and the message length, but
// not the bytes.
class RecordingProcessor final : public IRCallProcessor {
 public:
  void ProcessRCall(const std::shared_ptr<IEndPoint>& endPoint, const MessageData& messageData) override {
    calls.emplace_back(endPoint.get(), messageData.Length());
  }
  std::vector<std::pair<IEndPoint*, int32_t>> calls;
};

// The two-byte message is delivered, then the empty one is logged and stops the queue. The
// one-byte message behind it is kept, and it is delivered only once the queue is started again.
TEST(NetworkMessageQueue, HandsMessagesToItsProcessorAndStopsOnAnEmptyOne) {
  MessageQueue queue;
  RecordingProcessor processor;
  queue.SetRCallProcessor(&processor);
  Testing::LogCapture log;
  queue.Start();
  queue.EnqueueMessageData(nullptr, MessageData(Bytes{1, 2}));
  queue.EnqueueMessageData(nullptr, MessageData(Bytes{}));
  queue.EnqueueMessageData(nullptr, MessageData(Bytes{3}));
  queue.Process();
  ASSERT_EQ(processor.calls.size(), 1u);
  EXPECT_EQ(processor.calls[0].second, 2);
  bool logged = false;
  for (const std::string& t : log.Texts()) logged = logged || t == "Received data is empty";
  EXPECT_TRUE(logged);
  queue.Process();
  EXPECT_EQ(processor.calls.size(), 1u);
  queue.Start();
  queue.Process();
  EXPECT_EQ(processor.calls.size(), 2u);
}

}  // namespace
