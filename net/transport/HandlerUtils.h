#pragma once

// The points where a transport may put a checking decorator around a
// handler, the decorators that check the event order of Abstractions.h, and
// the safe wrapper that keeps a server handler's exceptions away from the
// transport.

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/diag/InvariantChecker.h"
#include "net/transport/Abstractions.h"

namespace Transport {

using Abstractions::IAckRawClientEndpoint;
using Abstractions::IAckRawClientHandler;
using Abstractions::IAckRawServerEndpoint;
using Abstractions::IAckRawServerHandler;

// The states of the checking decorators (AckRawClientHandler::Wrapper::
// HandlerState and AckRawServerHandler::TestWrapper::HandlerState).
enum class ClientHandlerState : int32_t { Constructed = 0, Connected = 1, Disconnected = 2, Stopped = 3 };
enum class ServerHandlerState : int32_t { Constructed = 0, Connected = 1, Disconnected = 2 };
std::string_view ToString(ClientHandlerState state);
std::string_view ToString(ServerHandlerState state);

class AckRawClientHandler {
 public:
  // Checks the order OnConnected, OnReceived..., OnDisconnected, OnStopped
  // and reports violations; every call is forwarded all the same.
  class Wrapper final : public IAckRawClientHandler, public Shared::InvariantChecker<ClientHandlerState> {
   public:
    using HandlerState = ClientHandlerState;
    Wrapper(IAckRawClientHandler* core, OnFail onFail);

    std::string ToString() const override;
    AckBytes GetAckData() override { return mCore->GetAckData(); }
    void OnConnected(IAckRawServerEndpoint* endPoint, const ByteArraySegment& ackResponse) override;
    void OnReceived(IMemoryBufferHolder* receivedBuffer) override;
    void OnDisconnected(const StopReasonPtr& reason) override;
    void OnStopped(const StopReasonPtr& reason) override;

   private:
    IAckRawClientHandler* mCore;
    std::atomic<int32_t> mReceiveDepth{0};
  };

  // Where a decorator may go: the handler comes back unchanged.
  static IAckRawClientHandler* Test(IAckRawClientHandler* core, const std::function<void(const std::string&)>& onFail) {
    (void)onFail;
    return core;
  }
};

class AckRawServerHandler {
 public:
  using Ptr = std::shared_ptr<IAckRawServerHandler>;

  // The server-side order check: OnConnected, OnReceived..., OnDisconnected.
  class TestWrapper final : public IAckRawServerHandler, public Shared::InvariantChecker<ServerHandlerState> {
   public:
    using HandlerState = ServerHandlerState;
    TestWrapper(Ptr core, OnFail onFail);

    std::string ToString() const override;
    AckBytes GetAckResponse() override { return mCore->GetAckResponse(); }
    void OnConnected(IAckRawClientEndpoint* endPoint) override;
    void OnReceived(IMemoryBufferHolder* receivedBuffer) override;
    void OnDisconnected(const StopReasonPtr& reason) override;

   private:
    Ptr mCore;
    std::atomic<int32_t> mReceiveDepth{0};
  };

  // Passes everything through; OnDisconnected and OnReceived in a guard whose
  // caught exception goes to `_onException` and no further.
  class SafeWrapper final : public IAckRawServerHandler {
   public:
    SafeWrapper(Ptr handler, std::function<void(const std::exception&)> onException)
        : _handler(std::move(handler)), _onException(std::move(onException)) {}

    AckBytes GetAckResponse() override { return _handler->GetAckResponse(); }
    void OnConnected(IAckRawClientEndpoint* endPoint) override { _handler->OnConnected(endPoint); }
    void OnDisconnected(const StopReasonPtr& reason) override;
    void OnReceived(IMemoryBufferHolder* receivedBuffer) override;

    const Ptr& Wrapped() const { return _handler; }

   private:
    Ptr _handler;
    std::function<void(const std::exception&)> _onException;
  };

  static Ptr Test(Ptr core, const std::function<void(const std::string&)>& onFail) {
    (void)onFail;
    return core;
  }
  static Ptr GetSafe(Ptr core, std::function<void(const std::exception&)> onFail) {
    return std::make_shared<SafeWrapper>(std::move(core), std::move(onFail));
  }
};

}  // namespace Transport
