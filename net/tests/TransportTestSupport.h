#pragma once

// Handlers, acknowledgers and buffers the transport tests share.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/buffer/MemoryBufferPools.h"
#include "net/transport/Abstractions.h"

namespace NetTesting {

using namespace Transport;
using namespace Transport::Abstractions;

inline IMemoryBufferHolder* BufferOf(std::initializer_list<int32_t> values) {
  auto* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  for (int32_t v : values) buffer->PushInt32(v, false);
  return buffer;
}

// A buffer with its number first and `padding` bytes after it.
inline IMemoryBufferHolder* Numbered(int32_t i, int32_t padding) {
  auto* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  buffer->PushInt32(i, false);
  if (padding > 0) {
    std::vector<uint8_t> bytes(static_cast<size_t>(padding), uint8_t(i));
    buffer->PushArrayCopy(bytes.data(), padding, false);
  }
  return buffer;
}

// The first number of every message received (-1 for an empty one).
inline std::vector<int32_t> Firsts(const std::vector<std::vector<int32_t>>& received) {
  std::vector<int32_t> out;
  for (const auto& r : received) out.push_back(r.empty() ? -1 : r[0]);
  return out;
}

// 0, 1, ..., n - 1.
inline std::vector<int32_t> Range(int32_t n) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < n; ++i) out.push_back(i);
  return out;
}

// The Int32 elements of a buffer, then releases it.
inline std::vector<int32_t> Ints(IMemoryBufferHolder* holder) {
  std::vector<int32_t> out;
  IMemoryBuffer* buffer = holder->ShowBufferUnsafe();
  while (buffer->Count() > 0) {
    Shared::Buffer::BufferElement element = buffer->PopFirst();
    int32_t value = 0;
    out.push_back(element.AsInt32(value) ? value : -999999);
  }
  holder->Release();
  return out;
}

inline std::string Text(const ByteArraySegment& segment) {
  if (!segment.IsValid()) return "<invalid>";
  const auto* begin = segment.Array()->data() + segment.Offset();
  return std::string(begin, begin + segment.Count());
}

inline ByteArray Bytes(const std::string& text) { return ByteArray(text.begin(), text.end()); }

// What a handler heard, in order: its events and the Int32 elements of every
// buffer it took. Any thread may write it while the test reads.
class HandlerLog {
 public:
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(mLock);
    return mEvents;
  }
  std::vector<std::vector<int32_t>> Received() {
    std::lock_guard<std::mutex> lock(mLock);
    return mReceived;
  }

 protected:
  // `change`, then `event`, under the one lock.
  template <class F>
  void Note(const char* event, F&& change) {
    std::lock_guard<std::mutex> lock(mLock);
    change();
    mEvents.push_back(event);
  }
  void Note(const char* event) {
    Note(event, [] {});
  }
  // Reads and releases the buffer.
  void Take(IMemoryBufferHolder* receivedBuffer) {
    std::vector<int32_t> ints = Ints(receivedBuffer);
    Note("received", [&] { mReceived.push_back(std::move(ints)); });
  }

 private:
  std::mutex mLock;
  std::vector<std::string> mEvents;
  std::vector<std::vector<int32_t>> mReceived;
};

// Records every event; received buffers are read and released.
class ClientRecorder : public IAckRawClientHandler, public HandlerLog {
 public:
  explicit ClientRecorder(AckBytes ackData = Bytes("client-key")) : mAckData(std::move(ackData)) {}

  AckBytes GetAckData() override { return mAckData; }
  void OnConnected(IAckRawServerEndpoint* endPoint, const ByteArraySegment& ackResponse) override {
    Note("connected", [&] {
      mEndPoint = endPoint;
      mAckResponse = Text(ackResponse);
    });
  }
  void OnReceived(IMemoryBufferHolder* receivedBuffer) override { Take(receivedBuffer); }
  void OnDisconnected(const StopReasonPtr& reason) override {
    Note("disconnected", [&] { mDisconnectReason = reason; });
  }
  void OnStopped(const StopReasonPtr& reason) override {
    Note("stopped", [&] { mStopReason = reason; });
  }

  AckBytes mAckData;
  IAckRawServerEndpoint* mEndPoint = nullptr;
  std::string mAckResponse;
  StopReasonPtr mDisconnectReason;
  StopReasonPtr mStopReason;
};

// A server connection's handler: records, and echoes when asked to.
class ServerRecorder : public IAckRawServerHandler, public HandlerLog {
 public:
  AckBytes GetAckResponse() override { return mResponse; }
  void OnConnected(IAckRawClientEndpoint* endPoint) override {
    Note("connected", [&] { mEndPoint = endPoint; });
  }
  void OnReceived(IMemoryBufferHolder* receivedBuffer) override {
    if (mEcho) {
      mEndPoint->Send(receivedBuffer);
      Note("echoed");
      return;
    }
    Take(receivedBuffer);
  }
  void OnDisconnected(const StopReasonPtr& reason) override {
    Note("disconnected", [&] { mDisconnectReason = reason; });
  }

  AckBytes mResponse = Bytes("server-answer");
  bool mEcho = false;
  IAckRawClientEndpoint* mEndPoint = nullptr;
  StopReasonPtr mDisconnectReason;
};

// Accepts every client (or none) and remembers the acknowledgement data.
class Acknowledger : public IRawServerAcknowledger<IAckRawServerHandler> {
 public:
  std::shared_ptr<IAckRawServerHandler> TryAck(const ByteArraySegment& ackData, ILogger*) override {
    std::lock_guard<std::mutex> lock(mLock);
    mAckData.push_back(Text(ackData));
    if (!mAccept) return nullptr;
    auto handler = std::make_shared<ServerRecorder>();
    handler->mEcho = mEcho;
    mHandlers.push_back(handler);
    return handler;
  }
  std::shared_ptr<ServerRecorder> Handler(size_t i) {
    std::lock_guard<std::mutex> lock(mLock);
    return i < mHandlers.size() ? mHandlers[i] : nullptr;
  }
  std::vector<std::string> AckData() {
    std::lock_guard<std::mutex> lock(mLock);
    return mAckData;
  }

  bool mAccept = true;
  bool mEcho = false;

 private:
  std::mutex mLock;
  std::vector<std::string> mAckData;
  std::vector<std::shared_ptr<ServerRecorder>> mHandlers;
};

// Stop reasons as the owner's callback receives them.
struct StopLog {
  std::mutex mLock;
  std::vector<StopReasonPtr> mReasons;
  OnStoppedCallback Callback() {
    return [this](const StopReasonPtr& r) {
      std::lock_guard<std::mutex> lock(mLock);
      mReasons.push_back(r);
    };
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mLock);
    return mReasons.size();
  }
};

// A unique server name per test, so tests never meet in the registry.
inline std::string UniqueName(const std::string& base) {
  static std::atomic<int32_t> counter{0};
  return base + "-" + std::to_string(counter.fetch_add(1));
}

}  // namespace NetTesting
