/*
 * Gives the socket tests handlers that record their callbacks and let the test thread block until
 * a wanted state is reached. Callbacks alter the recorded state inside Change, which takes the
 * lock and wakes the waiters, while tests read it through Locked or WaitFor under the same lock.
 * An Acceptor creates a Session for each client it accepts and copies its public settings into it,
 * so those must be set before the client connects. The free functions build and read buffers,
 * match log lines and unwrap stop reasons.
 */
#pragma once

// Waitable handlers and helpers of the socket transport tests: every wait
// is on a condition with a deadline, never a sleep.

#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/buffer/MemoryBufferPools.h"
#include "net/tests/TransportTestSupport.h"
#include "net/transport/Abstractions.h"
#include "net/transport/StopReason.h"
#include "platform/net/SocketAddress.h"

namespace SocketTesting {

using namespace Transport;
using namespace Transport::Abstractions;
using Clock = std::chrono::steady_clock;

// An upper bound and not a delay: a wait that succeeds returns as soon as its condition holds, so
// a long value costs time just in failing tests.
inline constexpr auto WAIT = std::chrono::seconds(10);

// For states no callback announces (an object gone, a counter back down):
// asks until the predicate holds or the deadline passes.
template <class F>
bool WaitUntil(F&& predicate, std::chrono::milliseconds timeout = std::chrono::duration_cast<std::chrono::milliseconds>(WAIT)) {
  // Fixed once before the loop, so a slow predicate cannot push the deadline back.
  const auto deadline = Clock::now() + timeout;
  // The predicate is asked before the clock is read, so it runs at least once even with a timeout
  // of zero.
  while (!predicate()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

inline Platform::Net::IpAddress Loopback() { return Platform::Net::IpAddress::IPv4(127, 0, 0, 1); }

// A condition variable over a state the test reads; WaitFor checks the
// predicate on every change until the deadline.
class Waitable {
 public:
  template <class F>
  bool WaitFor(F&& predicate, std::chrono::milliseconds timeout = std::chrono::duration_cast<std::chrono::milliseconds>(WAIT)) {
    std::unique_lock<std::recursive_mutex> lock(mLock);
    // On timeout the result is the predicate's last value, so a change that lands right at the
    // deadline still counts. The calling thread must not hold mLock already: the wait gives back
    // one level of the recursive lock, and a Change on another thread could then never get in.
    return mChanged.wait_for(lock, timeout, [&] { return predicate(); });
  }
  // The plain auto return type drops references, so the caller gets a copy that stays valid after
  // the lock is given back.
  template <class F>
  auto Locked(F&& read) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return read();
  }

 protected:
  // Notifies under the lock: a waiter that wakes may destroy the object, so
  // nothing of it is touched once the lock is given back.
  template <class F>
  void Change(F&& change) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    change();
    mChanged.notify_all();
  }

  // Recursive: a predicate may call the locked accessors.
  std::recursive_mutex mLock;
  // The _any variant is needed because std::condition_variable works with std::mutex alone, not
  // with a recursive one.
  std::condition_variable_any mChanged;
};

inline IMemoryBufferHolder* IntsBuffer(std::initializer_list<int32_t> values) { return NetTesting::BufferOf(values); }

// The count must not be negative, as the cast to size_t would turn it into a huge length. The
// local bytes are gone on return, so the buffer has to take a copy of them. Nothing here releases
// the holder; that is left to whoever receives it.
inline IMemoryBufferHolder* BytesBuffer(int32_t count, uint8_t fill = 0x5A) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count), fill);
  auto* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  buffer->PushArrayCopy(bytes.data(), count, false);
  return buffer;
}

// The Int32 elements, then releases the holder.
inline std::vector<int32_t> TakeInts(IMemoryBufferHolder* holder) { return NetTesting::Ints(holder); }

inline std::string SegmentText(const ByteArraySegment& segment) { return NetTesting::Text(segment); }

inline ByteArray BytesOf(const std::string& text) { return NetTesting::Bytes(text); }

// Whether a logged text is `text`: the whole line, or the quoted message
// after the tags ("tag=value; \"text\"").
inline bool Logged(const std::vector<std::string>& texts, const std::string& text) {
  // Both quotes are part of the comparison: for the text "hello", a line ending in "hello" with
  // its quotes matches, while one ending in "say hello" does not.
  const std::string quoted = "\"" + text + "\"";
  for (const std::string& t : texts) {
    if (t == text) return true;
    // The size test comes first because the unsigned subtraction would wrap for a line shorter
    // than the quoted text.
    if (t.size() >= quoted.size() && t.compare(t.size() - quoted.size(), quoted.size(), quoted) == 0) return true;
  }
  return false;
}

// The innermost reason of an Induced chain.
inline StopReasonPtr Innermost(StopReasonPtr reason) {
  // A null reason, or a chain that ends in a null cause, gives null.
  while (reason) {
    const auto* induced = dynamic_cast<const StopReasons::Induced*>(reason.get());
    if (induced == nullptr) break;
    // The raw pointer looks into the object that reason holds, so it must not be used once reason
    // has moved on to the cause.
    reason = induced->Cause();
  }
  return reason;
}

// A null reason and a reason of another kind both give the empty string, since dynamic_cast of a
// null pointer is null.
inline std::string TextOf(const StopReasonPtr& reason) {
  if (const auto* text = dynamic_cast<const StopReasons::TextFail*>(reason.get())) return text->Text();
  if (const auto* user = dynamic_cast<const StopReasons::UserIntention*>(reason.get())) return user->Text();
  return "";
}

// Data and lifecycle events go to separate lists, so the order of a buffer relative to
// "disconnected" cannot be read from here. The endpoint pointer is borrowed and is not reset on
// disconnect.
class ClientHandler : public IAckRawClientHandler, public Waitable {
 public:
  explicit ClientHandler(AckBytes ackData = BytesOf("client-key")) : mAckData(std::move(ackData)) {}

  AckBytes GetAckData() override { return mAckData; }
  void OnConnected(IAckRawServerEndpoint* endPoint, const ByteArraySegment& ackResponse) override {
    Change([&] {
      mEndPoint = endPoint;
      mAckResponse = SegmentText(ackResponse);
      mEvents.push_back("connected");
    });
  }
  void OnReceived(IMemoryBufferHolder* receivedBuffer) override {
    // The buffer is read and released before the lock is taken; under the lock the result is just
    // moved in.
    std::vector<int32_t> ints = TakeInts(receivedBuffer);
    Change([&] { mReceived.push_back(std::move(ints)); });
  }
  void OnDisconnected(const StopReasonPtr& reason) override {
    Change([&] {
      mDisconnectReason = reason;
      mEvents.push_back("disconnected");
    });
  }
  void OnStopped(const StopReasonPtr& reason) override {
    Change([&] {
      mStopReason = reason;
      mEvents.push_back("stopped");
    });
  }

  bool WaitConnected() {
    // Looks at the first event alone: if something else was recorded first, this runs to its
    // deadline and returns false.
    return WaitFor([&] { return !mEvents.empty() && mEvents[0] == "connected"; });
  }
  bool WaitStopped() {
    // Waits for the reason itself, so a stop reported with a null reason would not be noticed.
    return WaitFor([&] { return mStopReason != nullptr; });
  }
  bool WaitReceived(size_t count) {
    // The count is the total since creation: after two buffers, asking for 3 waits for one more.
    return WaitFor([&] { return mReceived.size() >= count; });
  }
  std::vector<std::string> Events() {
    return Locked([&] { return mEvents; });
  }
  std::vector<std::vector<int32_t>> Received() {
    return Locked([&] { return mReceived; });
  }
  StopReasonPtr StopReasonSeen() {
    return Locked([&] { return mStopReason; });
  }
  IAckRawServerEndpoint* EndPoint() {
    return Locked([&] { return mEndPoint; });
  }
  std::string AckResponse() {
    return Locked([&] { return mAckResponse; });
  }

 private:
  AckBytes mAckData;
  IAckRawServerEndpoint* mEndPoint = nullptr;
  std::string mAckResponse;
  StopReasonPtr mDisconnectReason;
  StopReasonPtr mStopReason;
  std::vector<std::string> mEvents;
  std::vector<std::vector<int32_t>> mReceived;
};

// One client's handler on the server side; echoes when asked to.
class Session : public IAckRawServerHandler, public Waitable {
 public:
  AckBytes GetAckResponse() override { return mResponse; }
  void OnConnected(IAckRawClientEndpoint* endPoint) override {
    Change([&] {
      mEndPoint = endPoint;
      mConnected = true;
    });
  }
  void OnReceived(IMemoryBufferHolder* receivedBuffer) override {
    // Read without the lock, so it has to be set before callbacks can arrive, as Acceptor does. In
    // echo mode the received buffer itself is sent back, neither read nor released here, and
    // Received stays empty.
    if (mEcho) {
      IAckRawClientEndpoint* endPoint = Locked([&] { return mEndPoint; });
      endPoint->Send(receivedBuffer);
      Change([&] { ++mEchoed; });
      return;
    }
    std::vector<int32_t> ints = TakeInts(receivedBuffer);
    Change([&] { mReceived.push_back(std::move(ints)); });
  }
  void OnDisconnected(const StopReasonPtr& reason) override {
    Change([&] {
      mDisconnectReason = reason;
      ++mDisconnects;
    });
  }

  bool WaitDisconnected() {
    // Goes by the counter and not by the reason, so a null reason is noticed too, and Disconnects
    // can then show whether it was told more than once.
    return WaitFor([&] { return mDisconnects > 0; });
  }
  StopReasonPtr DisconnectReason() {
    return Locked([&] { return mDisconnectReason; });
  }
  int32_t Disconnects() {
    return Locked([&] { return mDisconnects; });
  }
  std::vector<std::vector<int32_t>> Received() {
    return Locked([&] { return mReceived; });
  }
  IAckRawClientEndpoint* EndPoint() {
    return Locked([&] { return mEndPoint; });
  }

  AckBytes mResponse = BytesOf("server-answer");
  bool mEcho = false;

 private:
  IAckRawClientEndpoint* mEndPoint = nullptr;
  bool mConnected = false;
  int32_t mEchoed = 0;
  int32_t mDisconnects = 0;
  StopReasonPtr mDisconnectReason;
  std::vector<std::vector<int32_t>> mReceived;
};

class Acceptor : public IRawServerAcknowledger<IAckRawServerHandler>, public Waitable {
 public:
  // The ack data is recorded even when the client is refused and null is returned. The two lists
  // can therefore differ in length: two refusals and one acceptance give three texts and one
  // session, so their indices do not line up.
  std::shared_ptr<IAckRawServerHandler> TryAck(const ByteArraySegment& ackData, ILogger*) override {
    const std::string text = SegmentText(ackData);
    std::shared_ptr<Session> session;
    if (mAccept) {
      session = std::make_shared<Session>();
      // Copied before the session is published below; changing the acceptor's settings later
      // affects just the sessions made afterwards.
      session->mEcho = mEcho;
      session->mResponse = mResponse;
    }
    Change([&] {
      mAckData.push_back(text);
      // The shared pointer kept here lets the test read a session after the transport has let go
      // of it.
      if (session) mSessions.push_back(session);
    });
    return session;
  }
  std::shared_ptr<Session> SessionAt(size_t i) {
    // An index past the end gives null instead of failing.
    return Locked([&] { return i < mSessions.size() ? mSessions[i] : nullptr; });
  }
  bool WaitSessions(size_t count) {
    return WaitFor([&] { return mSessions.size() >= count; });
  }
  std::vector<std::string> AckData() {
    return Locked([&] { return mAckData; });
  }
  size_t SessionCount() {
    return Locked([&] { return mSessions.size(); });
  }

  bool mAccept = true;
  bool mEcho = false;
  AckBytes mResponse = BytesOf("server-answer");

 private:
  std::vector<std::string> mAckData;
  std::vector<std::shared_ptr<Session>> mSessions;
};

class StopRecorder : public Waitable {
 public:
  // The callback captures this, so the recorder must outlive whatever holds the callback.
  OnStoppedCallback Callback() {
    return [this](const StopReasonPtr& reason) { Change([&] { mReasons.push_back(reason); }); };
  }
  bool WaitCount(size_t count) {
    return WaitFor([&] { return mReasons.size() >= count; });
  }
  std::vector<StopReasonPtr> Reasons() {
    return Locked([&] { return mReasons; });
  }

 private:
  std::vector<StopReasonPtr> mReasons;
};

// Raises the soft descriptor limit towards `wanted` (up to the hard one);
// the limit in force afterwards.
inline rlim_t RaiseDescriptorLimit(rlim_t wanted) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur < wanted) {
    // With a soft limit of 1024, a hard one of 4096 and 10000 wanted, this asks for 4096. A limit
    // already high enough is left alone.
    limit.rlim_cur = std::min(wanted, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
    // Read again because the call above may fail; the caller has to compare the result with what
    // it wanted.
    getrlimit(RLIMIT_NOFILE, &limit);
  }
  return limit.rlim_cur;
}

}  // namespace SocketTesting
