/*
 * Turns the connect and close records into bytes and back, and carries work from the threads that
 * enqueue it to the thread that runs it. ClientAcknowledge is written with PutLe and read with
 * GetLe and ReadText, which checks each length before it touches the text. TaskQueue::ProcessTasks
 * moves a quantum out of mThreadTasks under mLock, runs it unlocked, then locks again to requeue
 * or drop what did not run. MessageQueue wraps each received message in such a task, so the
 * processor is called on the thread that calls Process.
 */
#include "net/protocol/NetworkCore.h"

#include <cstring>

#include "core/Exceptions.h"
#include "core/time/DateTimeProviders.h"
#include "log/Log.h"

namespace Network::Core {

namespace {

// Lowest byte first: 258 in 4 bytes goes out as 02 01 00 00.
void PutLe(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Unchecked: the caller makes sure that at + bytes lies within the record.
uint64_t GetLe(const std::vector<uint8_t>& in, size_t at, int bytes) {
  uint64_t v = 0;
  // The cast comes before the shift: a byte promotes only to int, where the shifts by 32 and more
  // that an 8-byte field needs would be undefined.
  for (int i = 0; i < bytes; ++i) v |= uint64_t(in[at + size_t(i)]) << (8 * i);
  return v;
}

// A length field and the text behind it, both within the record.
std::string ReadText(const std::vector<uint8_t>& bytes, size_t& at, const char* field) {
  // at never passes bytes.size(), so the unsigned subtraction cannot wrap. Comparing with what is
  // left also avoids an overflow in at + length.
  if (bytes.size() - at < 4) throw ::Shared::InvalidDataException(std::string("ClientAcknowledge: no length of ") + field);
  const int32_t length = int32_t(uint32_t(GetLe(bytes, at, 4)));
  at += 4;
  if (length < 0 || size_t(length) > bytes.size() - at) {
    throw ::Shared::InvalidDataException(std::string("ClientAcknowledge: ") + field + " reaches past the record");
  }
  std::string text(reinterpret_cast<const char*>(bytes.data() + at), size_t(length));
  at += size_t(length);
  return text;
}

}  // namespace

ClientAcknowledge::ClientAcknowledge(const std::vector<uint8_t>& bytes) {
  // 8 bytes of player id plus two 4-byte lengths: the size of a record whose texts are both empty.
  // The read of the id below relies on it.
  if (bytes.size() < 16) throw ::Shared::InvalidDataException("ClientAcknowledge: the record is too short");
  mPlayerId = int64_t(GetLe(bytes, 0, 8));
  size_t at = 8;
  mSecretKey = ReadText(bytes, at, "secretKey");
  mProtocolHash = ReadText(bytes, at, "protocolHash");
  mIsValid = true;
}

std::vector<uint8_t> ClientAcknowledge::ToBytes() const {
  if (!mSecretKey || !mProtocolHash) throw ::Shared::InvalidOperationException("ClientAcknowledge needs a key and a hash");
  // ReadText takes a length as a signed 32-bit number, so a text longer than INT32_MAX could not
  // be read back.
  if (mSecretKey->size() > size_t(INT32_MAX) || mProtocolHash->size() > size_t(INT32_MAX)) {
    throw ::Shared::InvalidOperationException("ClientAcknowledge text too long");
  }
  std::vector<uint8_t> out;
  out.reserve(16 + mSecretKey->size() + mProtocolHash->size());
  PutLe(out, uint64_t(mPlayerId), 8);
  PutLe(out, uint64_t(mSecretKey->size()), 4);
  out.insert(out.end(), mSecretKey->begin(), mSecretKey->end());
  PutLe(out, uint64_t(mProtocolHash->size()), 4);
  out.insert(out.end(), mProtocolHash->begin(), mProtocolHash->end());
  return out;
}

std::string ClientAcknowledge::ToString() const {
  return "ClientAcknowledge(playerId=" + std::to_string(mPlayerId) +
         ", secretKey=" + (mSecretKey ? "<hidden>" : "<none>") + ", protocolHash=" + mProtocolHash.value_or("<none>") +
         ")";
}

CloseConnectionData::CloseConnectionData(CloseReason reasonCode, std::optional<std::string> reasonDesc)
    : mReasonCode(uint8_t(reasonCode)), mReasonDesc(std::move(reasonDesc)) {
  // Sized once and copied into: an insert behind the pushed code trips
  // g++ 12's array-bounds check at -O3.
  const size_t descBytes = mReasonDesc ? mReasonDesc->size() : 0;
  mSerializedData.resize(1 + descBytes);
  mSerializedData[0] = mReasonCode;
  if (descBytes > 0) std::memcpy(mSerializedData.data() + 1, mReasonDesc->data(), descBytes);
}

CloseConnectionData CloseConnectionData::FromBytes(const std::optional<std::vector<uint8_t>>& bytes) {
  if (!bytes || bytes->empty()) {
    const uint8_t unspecified = uint8_t(CloseReason::UNSPECIFIED_ERROR);
    return CloseConnectionData(unspecified, std::nullopt, std::vector<uint8_t>{unspecified});
  }
  std::optional<std::string> desc;
  // A lone code byte means no description, so an empty description written by the other
  // constructor comes back as none.
  if (bytes->size() > 1) desc.emplace(reinterpret_cast<const char*>(bytes->data() + 1), bytes->size() - 1);
  return CloseConnectionData((*bytes)[0], std::move(desc), *bytes);
}

MessageData::MessageData(std::optional<std::vector<uint8_t>> data)
    : mData(std::move(data)), mReceiveTime(::Shared::HighResDateTime::UtcNow()) {}

::Shared::SystemTimeSpan MessageData::Age() const { return ::Shared::HighResDateTime::UtcNow() - mReceiveTime; }

}  // namespace Network::Core

namespace Network::Core::Shared {

TaskQueue::TaskQueue(int32_t tps) : mTasksPerQuant(tps) { mToExecuteTasks.reserve(EXEC_QUEUE_CAPACITY); }

void TaskQueue::EnqueueTask(ThreadTask task) {
  std::lock_guard<std::mutex> guard(mLock);
  mThreadTasks.push_back(std::move(task));
  mPendingCount.store(int32_t(mThreadTasks.size()));
}

void TaskQueue::ProcessTasks() {
  if (IsStopped()) return;
  {
    std::lock_guard<std::mutex> guard(mLock);
    if (!mToExecuteTasks.empty()) ::Shared::Log::e("_toExecuteTasks must be cleared");
    // A task that processes its own queue would run its quantum again from
    // the start, itself included, without end.
    if (mRunning) return;
    mRunning = true;
    mDropTaken.store(false);
    const int32_t quantum = mTasksPerQuant.load();
    // Fixed before anything runs: tasks that the running ones enqueue wait for a later call. A
    // quantum of zero or less takes nothing.
    int32_t n = quantum < int32_t(mThreadTasks.size()) ? quantum : int32_t(mThreadTasks.size());
    for (; n > 0; --n) {
      mToExecuteTasks.push_back(std::move(mThreadTasks.front()));
      mThreadTasks.pop_front();
    }
    mPendingCount.store(int32_t(mThreadTasks.size()));
    mTakenCount.store(int32_t(mToExecuteTasks.size()));
  }
  size_t ran = 0;
  for (; ran < mToExecuteTasks.size(); ++ran) {
    // Checked before each task, so a Stop or Clear from inside a task takes effect once that task
    // returns.
    if (IsStopped() || mDropTaken.load()) break;
    try {
      mToExecuteTasks[ran]();
    } catch (const std::exception& e) {
      ::Shared::Log::wtf("Task execution exception", e);
    } catch (...) {
      ::Shared::Log::e("Task execution exception");
    }
  }
  std::lock_guard<std::mutex> guard(mLock);
  // What a stop cut short goes back in front, in order: a stop keeps the
  // tasks that did not run. A Clear meanwhile dropped them.
  if (!mDropTaken.load()) {
    // Walked from the back, since each push goes in front. With A, B, C taken and A calling Stop,
    // ran is 1: C goes in first, then B, and the queue starts with B, C ahead of anything enqueued
    // meanwhile.
    for (size_t i = mToExecuteTasks.size(); i > ran; --i) mThreadTasks.push_front(std::move(mToExecuteTasks[i - 1]));
  }
  mToExecuteTasks.clear();
  mRunning = false;
  mDropTaken.store(false);
  mPendingCount.store(int32_t(mThreadTasks.size()));
  mTakenCount.store(0);
}

void TaskQueue::Clear() {
  std::lock_guard<std::mutex> guard(mLock);
  mThreadTasks.clear();
  // The running quantum owns its list until it ends; it drops the rest.
  if (mRunning) {
    mDropTaken.store(true);
  } else {
    mToExecuteTasks.clear();
  }
  mPendingCount.store(0);
  mTakenCount.store(0);
}

void TaskQueue::DumpState(std::string& builder) const {
  builder += "-------------TaskQueue state begin-----------\n";
  builder += "_toExecuteTasks.Count: " + std::to_string(mTakenCount.load()) + "\n";
  builder += "_threadTasks.Count: " + std::to_string(mPendingCount.load()) + "\n";
  builder += "-------------TaskQueue state end-----------\n";
}

void MessageQueue::Stop() {
  mTaskQueue.Stop();
  ::Shared::Log::d("NetworkBase stopped");
}

void MessageQueue::Start() {
  mTaskQueue.Start();
  ::Shared::Log::d("NetworkBase started");
}

void MessageQueue::EnqueueMessageData(std::shared_ptr<IEndPoint> endPoint, MessageData messageData) {
  mTaskQueue.EnqueueTask(ThreadTask([this, endPoint = std::move(endPoint), messageData = std::move(messageData)] {
    if (messageData.Length() == 0) {
      ::Shared::Log::e("Received data is empty");
      // The stop also ends the quantum this task belongs to: the messages behind it go back to the
      // queue.
      Stop();
      return;
    }
    // Loaded when the task runs, not when it was queued; with no processor set the message is
    // dropped.
    if (IRCallProcessor* processor = mRCallProcessor.load()) processor->ProcessRCall(endPoint, messageData);
  }));
}

}  // namespace Network::Core::Shared
