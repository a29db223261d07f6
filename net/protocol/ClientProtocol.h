#pragma once

// The client end of the declarative protocol over an acknowledged raw
// client transport: the acknowledgement handshake with the protocol-hash
// check, a forward-only connection state, the transport's events brought
// onto the protocol's own tick, and the graceful stop that tells the server
// why the client leaves. Abstract: a connection supplies the protocol
// object, its acknowledgement data and the decision on a hash mismatch.
//
// Handshake: the server's acknowledgement answer starts with the UTF-8 bytes
// of its protocol hash; the rest is its own answer, handed to OnConnecting.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/concurrent/Intention.h"
#include "core/fsm/ConcurrentFSM.h"
#include "core/fsm/FSM.h"
#include "net/models/NetModels.h"
#include "net/protocol/AnySideProtocol.h"
#include "net/transport/AckUtils.h"
#include "net/transport/SynchronizedAckRawClientHandler.h"
#include "serializer/naming/ModelNames.h"

namespace NewProtocol {

using Transport::AckBytes;
using Transport::Abstractions::IAckRawClient;
using Transport::Abstractions::IAckRawClientHandler;
using Transport::Abstractions::IAckRawServerEndpoint;

class AckRawClientProtocol : public AnySideProtocol<IAckRawServerEndpoint>, public virtual IAckRawClientHandler {
 public:
  enum class State : int32_t { Constructed = 0, Connected = 1, Disconnected = 2 };

  // The protocol owns the transport and is (or its synchronizing wrapper
  // is) its handler; with `synchronize` the transport's events wait for the
  // protocol's tick, at most `queueCapacity` received buffers of them
  // (none: the wrapper's own capacity). The table is the caller's.
  AckRawClientProtocol(std::unique_ptr<IAckRawClient> transport, const IModelsHashDB* protocolModelHashes,
                       const Shared::IDateTimeProvider& timeProvider, bool synchronize,
                       std::optional<int32_t> queueCapacity = std::nullopt);
  ~AckRawClientProtocol() override;

  bool IsConnected() const { return mState.State() == State::Connected; }
  State ConnectionState() const { return mState.State(); }
  // Leaves with a reason the server sees: Disconnect goes out, every
  // declaration stops at the next tick and the protocol stops `dt` later.
  // Below 1 ms, or before the start, it stops at once.
  void GracefulStop(DeltaTime dt, const std::string& reason);
  template <class TControl>
  TControl* TryGetTransportControl() {
    return mTransport ? mTransport->TryGetControl<TControl>() : nullptr;
  }
  IAckRawClient* Transport() const { return mTransport.get(); }

  void OnConnected(IAckRawServerEndpoint* endpoint, const Shared::ByteArraySegment& ackResponse) override;
  void OnStopped(const StopReasonPtr& reason) override;
  using AnySideProtocolBase::OnDisconnected;
  using AnySideProtocolBase::OnReceived;

 protected:
  // Whether to accept the server: `protocolIsValid` tells whether the
  // hashes agree, `ackResponse` is the server's own answer after its hash.
  virtual bool OnConnecting(bool protocolIsValid, const Shared::ByteArraySegment& ackResponse) = 0;
  // The reason to stop with once OnConnecting refused; null: a TextFail
  // "Connection rejected by client logic" from "protocol".
  virtual StopReasonPtr RefusalReason(bool protocolIsValid) {
    (void)protocolIsValid;
    return nullptr;
  }
  // Once, when the connection is accepted.
  virtual void OnConnected() {}
  // Once, when an accepted connection ends.
  virtual void OnDisconnected() {}

  void BindToProtocol(Protocol& protocol) override;
  bool TryStart() override;
  void OnTick(Shared::DateTime now) override;
  void HandleDisconnected(const StopReasonPtr& reason) override;
  void StopTransport(const StopReasonPtr& reason) override;
  bool IsServerMode() const override { return false; }

 private:
  void RequestState(State state);

  std::unique_ptr<Transport::Handlers::SynchronizedAckRawClientHandler> mSynchronized;
  std::unique_ptr<IAckRawClient> mTransport;
  Shared::Concurrent::Intention mIntentionToStop;
  std::atomic<int64_t> mTimeWhenStop;
  // Set on the driver's thread at the start, read by GracefulStop on the owner's.
  std::atomic<Protocol*> mBoundProtocol{nullptr};
  Shared::FSM::ConcurrentFSM<State> mState;
};

// A client of one protocol among several behind one server address: the
// protocol's printed name goes in front of the acknowledgement data.
template <class TProtocol>
class AckRawClientSubProtocol : public AckRawClientProtocol {
 public:
  AckRawClientSubProtocol(std::unique_ptr<IAckRawClient> transport, const IModelsHashDB* protocolModelHashes)
      : AckRawClientProtocol(std::move(transport), protocolModelHashes, Shared::UtcNowDateTimeProvider::Instance(),
                             true) {}

  AckBytes GetAckData() override {
    Shared::Protocol::RegisterNetModelNames();
    const Transport::AckUtils::ByteArray user = GetUserAckData();
    return Transport::AckUtils::AppendPrefix(user, Serializer::ModelNames::NameOf<TProtocol>());
  }

 protected:
  virtual Transport::AckUtils::ByteArray GetUserAckData() = 0;
};

}  // namespace NewProtocol
