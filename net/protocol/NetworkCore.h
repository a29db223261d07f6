#pragma once

// The network core: the record a client sends when it connects, the record
// that says why a connection was closed, one received message, the endpoint
// and processor contracts that go with them, and the task queue that
// carries work from network threads to the one thread that owns the state.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/time/DateTime.h"

namespace Network::Core {

// What a client sends when it connects. Byte form, little-endian: player id
// (8 bytes), the secret key's UTF-8 length (4) and bytes, the protocol
// hash's UTF-8 length (4) and bytes; nothing follows.
class ClientAcknowledge {
 public:
  ClientAcknowledge(int64_t playerId, std::optional<std::string> secretKey, std::optional<std::string> protocolHash)
      : mPlayerId(playerId), mSecretKey(std::move(secretKey)), mProtocolHash(std::move(protocolHash)) {}
  // Parses the byte form; a record too short for a field or text, or with a
  // negative length, raises Shared::InvalidDataException. Bytes after the
  // record are ignored.
  explicit ClientAcknowledge(const std::vector<uint8_t>& bytes);

  // Raises Shared::InvalidOperationException without a key or hash.
  std::vector<uint8_t> ToBytes() const;

  int64_t playerId() const { return mPlayerId; }
  void set_playerId(int64_t v) { mPlayerId = v; }
  // A credential: never logged or shown.
  const std::optional<std::string>& secretKey() const { return mSecretKey; }
  void set_secretKey(std::optional<std::string> v) { mSecretKey = std::move(v); }
  const std::optional<std::string>& protocolHash() const { return mProtocolHash; }
  void set_protocolHash(std::optional<std::string> v) { mProtocolHash = std::move(v); }
  bool IsValid() const { return mIsValid; }
  void SetIsValid(bool v) { mIsValid = v; }
  // The player and the hash; the key only as whether there is one.
  std::string ToString() const;

 private:
  int64_t mPlayerId = 0;
  std::optional<std::string> mSecretKey;
  std::optional<std::string> mProtocolHash;
  bool mIsValid = false;
};

enum class CloseReason : uint8_t {
  CONNECTION_TIMEOUT = 0,
  FORCE_MAJOR = 1,
  BAD_CLIENT_ACKNOWLEDGE = 2,
  INACTIVE_TIMEOUT = 3,
  KICK_CLIENT = 4,
  INVALID_OPERATION = 5,
  AUTHORIZATION_FAILED = 6,
  INVALID_CLIENT_VERSION = 7,
  RELIABILITY_FAILURE = 8,
  EXECUTE_OPERATION_EXCEPTION = 9,
  CONNECTED_FROM_OTHER_PLACE = 10,
  SERVER_SHUTDOWN = 11,
  PLAYER_BANNED = 12,
  NO_FREE_SLOTS = 13,
  TOO_MUCH_OPERATIONS = 14,
  ERROR_BATTLE_NOT_FOUND = 15,
  UNKNOWN_OPERATION = 16,
  UNSPECIFIED_ERROR = 17,
  BATTLE_SERVER_SHUTDOWN = 18,
  BATTLE_FORCE_STOP = 19,
  BATTLE_FINISHED = 20,
  DISCONNECT_BY_CLIENT = 21,
  NOT_A_REASON = 22,
};

// Why a connection was closed. Byte form: the reason code, then the
// description in UTF-8 (nothing when there is none).
class CloseConnectionData {
 public:
  // Stored as given, unchecked.
  CloseConnectionData(uint8_t reasonCode, std::optional<std::string> reasonDesc, std::vector<uint8_t> serializedData)
      : mReasonCode(reasonCode), mReasonDesc(std::move(reasonDesc)), mSerializedData(std::move(serializedData)) {}
  CloseConnectionData(CloseReason reasonCode, std::optional<std::string> reasonDesc);
  // Absent or empty bytes: UNSPECIFIED_ERROR without description.
  static CloseConnectionData FromBytes(const std::optional<std::vector<uint8_t>>& bytes);

  uint8_t ReasonCode() const { return mReasonCode; }
  const std::optional<std::string>& ReasonDesc() const { return mReasonDesc; }
  const std::vector<uint8_t>& SerializedData() const { return mSerializedData; }

 private:
  uint8_t mReasonCode;
  std::optional<std::string> mReasonDesc;
  std::vector<uint8_t> mSerializedData;
};

// One received message and when it came.
class MessageData {
 public:
  // Received now (the high-resolution UTC clock).
  explicit MessageData(std::optional<std::vector<uint8_t>> data);
  MessageData(std::optional<std::vector<uint8_t>> data, Shared::DateTime receiveTime)
      : mData(std::move(data)), mReceiveTime(receiveTime) {}

  int32_t Length() const { return mData ? int32_t(mData->size()) : 0; }
  Shared::SystemTimeSpan Age() const;
  Shared::DateTime ReceiveTime() const { return mReceiveTime; }
  // The data itself; the age is not consulted.
  const std::optional<std::vector<uint8_t>>& GetData(int32_t allowedMessageAge) const {
    (void)allowedMessageAge;
    return mData;
  }

 private:
  std::optional<std::vector<uint8_t>> mData;
  Shared::DateTime mReceiveTime;
};

enum class EndPointState : int32_t { Disconnected = 0, Connecting = 1, Connected = 3, Disconnecting = 4, Undefined = 5 };

struct EndpointStatistic {
  int64_t BytesIn = 0;
  int64_t BytesOut = 0;
  int32_t ConnectionTime = 0;
};

class IEndPoint {
 public:
  virtual ~IEndPoint() = default;
  virtual EndPointState State() const = 0;
  virtual void SendData(const MessageData& data) = 0;
  virtual void CloseConnection() = 0;
  virtual std::string RemoteHost() const = 0;
  virtual EndpointStatistic Statistics() const = 0;
};

class IRCallProcessor {
 public:
  virtual ~IRCallProcessor() = default;
  virtual void ProcessRCall(const std::shared_ptr<IEndPoint>& endPoint, const MessageData& messageData) = 0;
};

}  // namespace Network::Core

namespace Network::Core::Shared {

// A callable bound to any number of targets, called in the order bound.
class ThreadTask {
 public:
  ThreadTask() = default;
  template <class F>
    requires(std::is_invocable_v<F&> && !std::is_same_v<std::decay_t<F>, ThreadTask>)
  ThreadTask(F target) {  // NOLINT: a target converts implicitly
    Bind(std::function<void()>(std::move(target)));
  }
  void Bind(std::function<void()> target) {
    if (target) mTargets.push_back(std::move(target));
  }
  void operator()() const {
    for (const auto& target : mTargets) target();
  }
  bool Empty() const { return mTargets.empty(); }

 private:
  std::vector<std::function<void()>> mTargets;
};

// Tasks queued from any thread and run by one owning thread, a quantum per
// ProcessTasks call.
class TaskQueue {
 public:
  static constexpr int32_t EXEC_QUEUE_CAPACITY = 1000;

  explicit TaskQueue(int32_t tps);

  void SetTasksPerQuant(int32_t n) { mTasksPerQuant.store(n); }
  void Start() { mShouldStop.store(false, std::memory_order_seq_cst); }
  void Stop() { mShouldStop.store(true, std::memory_order_seq_cst); }
  bool IsStopped() const { return mShouldStop.load(std::memory_order_seq_cst); }

  void EnqueueTask(ThreadTask task);
  // Runs up to the quantum of the oldest tasks, in order, outside the lock.
  // A stop raised while the quantum runs ends it: the tasks it did not run
  // go back to the front of the queue, in their order. One thread only; a
  // task that calls it again is refused with an error log.
  void ProcessTasks();
  // Pending and taken tasks; a snapshot that may be stale.
  int32_t TasksInQueue() const { return mPendingCount.load() + mTakenCount.load(); }
  // Drops every pending task and the taken ones that have not run yet; from
  // any thread, also from a running task.
  void Clear();
  void DumpState(std::string& builder) const;
  static void SwapQueues(std::vector<ThreadTask>& lhs, std::vector<ThreadTask>& rhs) { lhs.swap(rhs); }

 private:
  mutable std::mutex mLock;
  std::vector<ThreadTask> mToExecuteTasks;
  std::deque<ThreadTask> mThreadTasks;
  std::atomic<int32_t> mTasksPerQuant;
  std::atomic<bool> mShouldStop{false};
  std::atomic<int32_t> mPendingCount{0};
  std::atomic<int32_t> mTakenCount{0};
  // A quantum is running (guarded by mLock): Clear leaves the taken list to
  // it and raises mDropTaken instead of emptying a list in use.
  bool mRunning = false;
  std::atomic<bool> mDropTaken{false};
};

class MessageQueue {
 public:
  static constexpr int32_t DEFAULT_TASK_PER_QUANT = 1000;

  MessageQueue() : mTaskQueue(DEFAULT_TASK_PER_QUANT) {}
  virtual ~MessageQueue() = default;

  virtual void Process() { mTaskQueue.ProcessTasks(); }
  virtual void Stop();
  virtual void Start();

  void SetTaskPerQuant(int32_t n) { mTaskQueue.SetTasksPerQuant(n); }
  // Not owned; set before tasks run.
  void SetRCallProcessor(IRCallProcessor* processor) { mRCallProcessor.store(processor); }
  void EnqueueTask(ThreadTask task) { mTaskQueue.EnqueueTask(std::move(task)); }
  // A task that hands the message to the processor; empty data stops the
  // queue instead ("Received data is empty").
  void EnqueueMessageData(std::shared_ptr<IEndPoint> endPoint, MessageData messageData);
  const TaskQueue& Tasks() const { return mTaskQueue; }

 private:
  TaskQueue mTaskQueue;
  std::atomic<IRCallProcessor*> mRCallProcessor{nullptr};
};

}  // namespace Network::Core::Shared
