#pragma once

// In-process stand-ins for the protocol engine's transports: an endpoint
// that keeps what is sent to it, a client transport that connects when the
// test says so, and protocol ends over them, driven by a manual driver. For
// tests and fuzz bodies that feed the engine buffers directly.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/logic/PeriodicLogicManualDriver.h"
#include "core/time/Stopwatch.h"
#include "log/Log.h"
#include "net/protocol/ClientProtocol.h"
#include "net/protocol/ServerProtocol.h"

namespace ProtocolTesting {

using Shared::Buffer::IMemoryBufferHolder;
using Transport::SendResult;
using Transport::StopReasonPtr;

// Keeps every buffer sent to it (one reference each) until taken.
class FakeEndpoint final : public Transport::Abstractions::IAckRawClientEndpoint,
                           public Transport::Abstractions::IAckRawServerEndpoint {
 public:
  ~FakeEndpoint() override { Clear(); }
  Transport::Abstractions::EndPointPtr RemoteEndPoint() const override {
    return Transport::Abstractions::VoidEndPoint::Instance();
  }
  bool IsConnected() const override { return !mDisconnected.load(); }
  int32_t MessageMaxByteSize() const override { return 65536; }
  SendResult Send(IMemoryBufferHolder* buffer) override {
    if (mDisconnected.load() || Refuse) {
      buffer->Release();
      return SendResult::NotConnected;
    }
    std::lock_guard<std::mutex> guard(mLock);
    mSent.push_back(buffer);
    return SendResult::Ok;
  }
  bool Disconnect(StopReasonPtr reason) override {
    std::lock_guard<std::mutex> guard(mLock);
    if (!mDisconnected.exchange(true)) mReason = std::move(reason);
    return true;
  }

  // The buffers sent so far; the caller releases them.
  std::vector<IMemoryBufferHolder*> Take() {
    std::lock_guard<std::mutex> guard(mLock);
    return std::exchange(mSent, {});
  }
  void Clear() {
    for (IMemoryBufferHolder* b : Take()) b->Release();
  }
  StopReasonPtr DisconnectReason() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mReason;
  }
  bool Disconnected() const { return mDisconnected.load(); }

  std::atomic<bool> Refuse{false};

 private:
  mutable std::mutex mLock;
  std::vector<IMemoryBufferHolder*> mSent;
  std::atomic<bool> mDisconnected{false};
  StopReasonPtr mReason;
};

// A client transport that starts at once and connects when told.
class FakeClientTransport final : public Transport::Abstractions::IAckRawClient {
 public:
  std::string Type() const override { return "fake"; }
  bool IsValid() const override { return true; }
  bool IsStarted() const override { return mStarted.load(); }
  bool Start(Transport::OnStoppedCallback onStopped, Shared::ILogger*) override {
    mOnStopped = std::move(onStopped);
    mStarted.store(true);
    return StartResult;
  }
  bool Stop(StopReasonPtr reason) override {
    ++StopCalls;
    if (!mStarted.exchange(false)) return false;
    if (mHandler) mHandler->OnStopped(reason ? reason : Transport::StopReason::UserIntention());
    if (mOnStopped) mOnStopped(reason ? reason : Transport::StopReason::UserIntention());
    return true;
  }
  Shared::ILogger* Log() const override { return &Shared::Log::StaticLogger(); }
  std::string ToString() const override { return "FakeClientTransport"; }
  Transport::Abstractions::IControl* TryGetControl(const Transport::Abstractions::ControlType&,
                                                   std::optional<std::string_view>) override {
    return nullptr;
  }
  void GetControls(const Transport::Abstractions::ControlType&, std::optional<std::string_view>,
                   std::vector<Transport::Abstractions::IControl*>&) override {}
  bool Init(Transport::Abstractions::IAckRawClientHandler* handler) override {
    mHandler = handler;
    return true;
  }
  int32_t MessageMaxByteSize() const override { return 65536; }

  Transport::Abstractions::IAckRawClientHandler* Handler() const { return mHandler; }
  // The transport's acknowledgement answer arrives (after its own tags).
  void Connect(FakeEndpoint* endpoint, const std::vector<uint8_t>& ackResponse) {
    std::vector<uint8_t> copy = ackResponse;
    mHandler->OnConnected(endpoint, Shared::ByteArraySegment(copy));
  }
  void Receive(IMemoryBufferHolder* buffer) { mHandler->OnReceived(buffer); }
  void Disconnect(StopReasonPtr reason) { mHandler->OnDisconnected(reason); }

  bool StartResult = true;
  std::atomic<int32_t> StopCalls{0};

 private:
  Transport::Abstractions::IAckRawClientHandler* mHandler = nullptr;
  Transport::OnStoppedCallback mOnStopped;
  std::atomic<bool> mStarted{false};
};

// A server end of any protocol class on a manual driver, connected to a
// fake endpoint.
template <class TProtocol>
class ManualServerEnd final : public NewProtocol::AckRawServerProtocol {
 public:
  using Setup = std::function<void(TProtocol&)>;
  ManualServerEnd(const NewProtocol::IModelsHashDB* table, Setup setup)
      : mSetup(std::move(setup)), mDriver(Shared::DeltaTime(1)) {
    SetProtocolHashes(table);
    Stopped.Add([this] { mStoppedCount++; });
  }
  ~ManualServerEnd() override { Finish(); }
  bool Begin() {
    if (!mDriver.Start(this, nullptr)) return false;
    OnConnected(&Endpoint);
    return true;
  }
  void Tick() { mDriver.Tick(); }
  void Finish() {
    if (mDriver.IsStarted()) mDriver.StopAndTick();
  }
  TProtocol* Declarations() const { return dynamic_cast<TProtocol*>(GetProtocol()); }
  int32_t StoppedCount() const { return mStoppedCount; }

  FakeEndpoint Endpoint;

 protected:
  std::unique_ptr<NewProtocol::Protocol> ConstructProtocol() override {
    auto protocol = std::make_unique<TProtocol>();
    if (mSetup) mSetup(*protocol);
    return protocol;
  }
  Transport::AckUtils::ByteArray GetServerAckResponse() override { return {}; }
  void OnClientConnected() override {}

 private:
  Setup mSetup;
  Shared::PeriodicLogicManualDriver mDriver;
  int32_t mStoppedCount = 0;
};

// A client end of any protocol class over a fake transport on a manual
// driver; its clock is the test's.
template <class TProtocol>
class ManualClientEnd final : public NewProtocol::AckRawClientProtocol {
 public:
  using Setup = std::function<void(TProtocol&)>;
  ManualClientEnd(const NewProtocol::IModelsHashDB* table, Setup setup, const Shared::IDateTimeProvider& clock)
      : AckRawClientProtocol(std::make_unique<FakeClientTransport>(), table, clock, true),
        mSetup(std::move(setup)),
        mFake(dynamic_cast<FakeClientTransport*>(Transport())),
        mDriver(Shared::DeltaTime(1)) {}
  ~ManualClientEnd() override { Finish(); }
  bool Begin() { return mDriver.Start(this, nullptr); }
  bool Tick() { return mDriver.Tick(); }
  void Finish() {
    if (mDriver.IsStarted()) mDriver.StopAndTick();
  }
  // Connects with the given answer (the server's hash first) and ticks once.
  void Connect(const std::vector<uint8_t>& ackResponse) {
    mFake->Connect(&Endpoint, ackResponse);
    Tick();
  }
  // Connects with this protocol's own hash.
  void ConnectValid() {
    const std::string& hash = ProtocolHash();
    Connect(std::vector<uint8_t>(hash.begin(), hash.end()));
  }
  TProtocol* Declarations() const { return dynamic_cast<TProtocol*>(GetProtocol()); }
  FakeClientTransport& Fake() { return *mFake; }
  bool Running() const { return mDriver.IsStarted(); }

  FakeEndpoint Endpoint;
  std::function<bool(bool)> Decide;
  int32_t ConnectedHooks = 0;
  int32_t DisconnectedHooks = 0;
  std::vector<uint8_t> Answer;
  StopReasonPtr StopReason;

  Transport::AckBytes GetAckData() override { return std::vector<uint8_t>{'k'}; }

 protected:
  std::unique_ptr<NewProtocol::Protocol> ConstructProtocol() override {
    auto protocol = std::make_unique<TProtocol>();
    if (mSetup) mSetup(*protocol);
    return protocol;
  }
  bool OnConnecting(bool protocolIsValid, const Shared::ByteArraySegment& ackResponse) override {
    Answer.clear();
    if (ackResponse.IsValid() && ackResponse.Count() > 0) {
      Answer.assign(ackResponse.Array()->data() + ackResponse.Offset(),
                    ackResponse.Array()->data() + ackResponse.Offset() + ackResponse.Count());
    }
    return Decide ? Decide(protocolIsValid) : protocolIsValid;
  }
  void OnConnected() override { ++ConnectedHooks; }
  void OnDisconnected() override { ++DisconnectedHooks; }
  void OnProtocolStopped(const StopReasonPtr& reason) override { StopReason = reason; }

 private:
  Setup mSetup;
  FakeClientTransport* mFake = nullptr;
  Shared::PeriodicLogicManualDriver mDriver;
};

}  // namespace ProtocolTesting
