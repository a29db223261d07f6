#pragma once

// The two ends of a reliable connection. On top of the reliable delivery
// they shake hands with one request and one reply, both ordinary deliveries
// (each side's delivery 1):
//   request: flag false, Array "AckRawReliable", Array the client's ack data
//   reply:   flag false, Array "AckRawReliable-OK", Int32 client id,
//            Array the server's ack response
// Afterwards each protocol is its user's endpoint.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/fsm/ConcurrentFSM.h"
#include "core/fsm/FSM.h"
#include "net/transport/reliable/ReliableProtocol.h"

namespace Transport::Protocols::Reliable {

using Abstractions::IAckRawClientEndpoint;
using Abstractions::IAckRawClientHandler;
using Abstractions::IAckRawServerEndpoint;
using Abstractions::IAckRawServerHandler;
using Abstractions::INoAckUnreliableRawClientEndpoint;
using Abstractions::INoAckUnreliableRawServerEndpoint;

class ReliableClientProtocol final : public ReliableProtocol, public virtual IAckRawServerEndpoint {
 public:
  enum class ProtocolState : int32_t { Constructed = 0, WaitingForAck = 1, Connected = 2, Stopped = 3 };
  using OnStoppedCallback = std::function<void(const StopReasonPtr&)>;

  // The endpoint, handler and clock are the caller's and outlive the protocol.
  ReliableClientProtocol(INoAckUnreliableRawServerEndpoint* serverEp, SystemTimeSpan disconnectTimeout,
                         IAckRawClientHandler* userHandler, OnStoppedCallback onStopped, Shared::ILevelLogger* logger,
                         const Shared::IDateTimeProvider& clock = Shared::UtcNowDateTimeProvider::Instance(),
                         const DeliveryLimits& limits = DeliveryLimits());
  ~ReliableClientProtocol() override;

  std::string ProtocolName() const override { return "Reliable.Client"; }
  EndPointPtr RemoteEndPoint() const override { return mRemoteEp->ServerEndPoint(); }
  using ReliableProtocol::Send;

  ProtocolState State() const { return mState.State(); }
  // 0 until the server's reply.
  int32_t ClientId() const { return mClientId.load(std::memory_order_acquire); }
  // Tells the user of the stop, once, from the thread that gets here first:
  // the transport's Stop tells it before returning, while the logic ends
  // later on its own thread. The user hears nothing after it.
  void TellUserStopped(const StopReasonPtr& reason);

 protected:
  bool OnLogicStarted() override { return true; }
  void OnTick() override;
  void OnReceived(IMemoryBufferHolder* buffer) override;
  void OnStopped(const StopReasonPtr& reason) override;
  SendResult Send(IMessages* messages) override { return mRemoteEp->Send(messages); }

 private:
  void MoveTo(ProtocolState state, Shared::FSM::StateChangeReaction<ProtocolState> reaction = nullptr) {
    mState.SetState(state, std::move(reaction));
  }

  Shared::FSM::ConcurrentFSM<ProtocolState> mState;
  std::atomic<int32_t> mClientId{0};
  INoAckUnreliableRawServerEndpoint* mRemoteEp;
  IAckRawClientHandler* mUserHandler;
  OnStoppedCallback mOnStopped;
  std::atomic<bool> mReachedConnected{false};
  std::atomic<bool> mUserTold{false};
};

class ReliableServerProtocol final : public ReliableProtocol, public virtual IAckRawClientEndpoint {
 public:
  enum class ProtocolState : int32_t { Constructed = 0, Connected = 1, Stopped = 2 };
  using HandlerProducer = std::function<std::shared_ptr<IAckRawServerHandler>(const ByteArraySegment& ackData)>;

  // Runs the first datagram through the delivery manager at once: a whole
  // request reaches the acknowledger before the constructor returns. A
  // request of several datagrams leaves the protocol half-open
  // (Constructed) until ReceiveHandshake brings the rest.
  ReliableServerProtocol(int32_t clientId, INoAckUnreliableRawClientEndpoint* serverEp, EndPointPtr clientAddress,
                         SystemTimeSpan disconnectTimeout, Message firstMessage, HandlerProducer userHandlerProducer,
                         const Shared::IDateTimeProvider& timeProvider, Shared::ILevelLogger* logger,
                         IDeliveryControllerSink* deliveryController, const DeliveryLimits& limits = DeliveryLimits());
  ~ReliableServerProtocol() override;

  std::string ProtocolName() const override { return "reliable"; }
  EndPointPtr RemoteEndPoint() const override;
  using ReliableProtocol::Send;
  // Makes `endPoint` the client's address, then queues the datagram.
  void Receive(Message message, const EndPointPtr& endPoint) override;

  int32_t ClientId() const { return mClientId; }
  bool IsAcknowledged() const { return mUserHandler != nullptr; }
  // Neither acknowledged nor refused yet: the request is incomplete.
  bool IsHalfOpen() const { return State() == ProtocolState::Constructed; }
  // One more datagram of a half-open protocol, before its logic starts.
  void ReceiveHandshake(Message message);
  ProtocolState State() const { return mState.State(); }

 protected:
  bool OnLogicStarted() override;
  void OnTick() override {}
  void OnReceived(IMemoryBufferHolder* buffer) override;
  void OnStopped(const StopReasonPtr& reason) override;
  SendResult Send(IMessages* messages) override;

 private:
  void MoveTo(ProtocolState state) { mState.SetState(state, nullptr); }
  // Connected once acknowledged, Stopped once the request was refused or
  // the protocol failed; half-open otherwise.
  void Settle();

  HandlerProducer mHandlerProducer;
  std::shared_ptr<IAckRawServerHandler> mUserHandler;
  INoAckUnreliableRawClientEndpoint* mRemoteEp;
  mutable std::mutex mAddressLock;
  EndPointPtr mClientAddress;
  int32_t mClientId;
  Shared::FSM::ConcurrentFSM<ProtocolState> mState;
  // OnConnected was called: OnDisconnected follows at the end.
  bool mUserConnected = false;
  // The request reached the acknowledger (whatever it answered).
  bool mRequestSeen = false;
};

std::string_view ToString(ReliableClientProtocol::ProtocolState state);
std::string_view ToString(ReliableServerProtocol::ProtocolState state);

}  // namespace Transport::Protocols::Reliable
