#pragma once

// The transport contract: what every transport, layer and protocol of the
// network stack is written against. Interfaces keep the slot order of their
// operations; the sub-namespaces are inline, so that every name is also
// reachable as Transport::Abstractions::<Name>.
//
// Ownership: whoever receives an element buffer holder owns one reference
// and releases it or passes it on (Send takes over the caller's reference
// whatever its result; OnReceived hands the handler a reference of its own).
// Client handlers and acknowledgers are the caller's and must outlive the
// transport they are given to; a server handler returned by an acknowledger
// is shared by the transport for its connection. An endpoint handed to
// OnConnected stays good until OnDisconnected (and at least while the
// transport object lives); after the disconnect it answers NotConnected.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "core/buffer/MemoryBuffer.h"
#include "core/bytes/ByteArraySegment.h"
#include "core/logic/PeriodicLogic.h"
#include "core/pools/MultiRefCollectable.h"
#include "log/ILogger.h"
#include "net/transport/EndPoints.h"
#include "net/transport/Message.h"
#include "net/transport/StopReason.h"

namespace Transport {

using Shared::Buffer::IMemoryBuffer;
using Shared::Buffer::IMemoryBufferHolder;
using Shared::ByteArraySegment;
using Shared::ILogger;
using Shared::IPeriodicLogicRunner;
using ByteArray = std::vector<uint8_t>;
// Acknowledgement data on the sending side: absent or a byte array.
using AckBytes = std::optional<ByteArray>;
using OnStoppedCallback = std::function<void(const StopReasonPtr&)>;

enum class SendResult : int32_t {
  Ok = 0,
  MessageToBig = 1,
  InvalidMessage = 2,
  InvalidAddress = 3,
  NotConnected = 4,
  BufferOverflow = 5,
  Error = 6,
};
std::string_view ToString(SendResult result);

enum class DisconnectReason : int32_t { ConnectionFailed = 0, Disconnected = 1, Forcibly = 2 };
std::string_view ToString(DisconnectReason reason);

namespace Abstractions {

// The 16-bit delivery id of the reliable layers (defined with them).
struct DeliveryId;

enum class NoAckReliableRRFailReason : int32_t { Rejected = 0, BufferOverflow = 1, Timeout = 2 };

// A pooled, counted list of messages (the unacknowledged interfaces).
using IMessages = Shared::IMacroOwner<Message>;

inline namespace Flags {
class IReliabiltyFlag {
 public:
  virtual ~IReliabiltyFlag() = default;
};
class IReliable : public virtual IReliabiltyFlag {};
class IUnreliable : public virtual IReliabiltyFlag {};
class IReliableOrUnreliable : public virtual IReliabiltyFlag {};
}  // namespace Flags

// ---------------------------------------------------------------- core

class IControl {
 public:
  virtual ~IControl() = default;
  virtual std::string Name() const = 0;
};

// How a control type is asked for: its printed type and a type test.
struct ControlType {
  const std::type_info* Info;
  bool (*Test)(IControl* control);

  template <class TControl>
  static ControlType Of() {
    return ControlType{&typeid(TControl), [](IControl* c) { return dynamic_cast<TControl*>(c) != nullptr; }};
  }
};

class IControlProvider {
 public:
  virtual ~IControlProvider() = default;
  // A control of the type (and of the name when one is given), or null.
  virtual IControl* TryGetControl(const ControlType& type, std::optional<std::string_view> name) = 0;
  // Every such control, in order.
  virtual void GetControls(const ControlType& type, std::optional<std::string_view> name,
                           std::vector<IControl*>& out) = 0;

  template <class TControl>
  TControl* TryGetControl(std::optional<std::string_view> name = std::nullopt) {
    return dynamic_cast<TControl*>(TryGetControl(ControlType::Of<TControl>(), name));
  }
  template <class TControl>
  std::vector<TControl*> GetControls(std::optional<std::string_view> name = std::nullopt) {
    std::vector<IControl*> found;
    GetControls(ControlType::Of<TControl>(), name, found);
    std::vector<TControl*> out;
    out.reserve(found.size());
    for (IControl* c : found) out.push_back(dynamic_cast<TControl*>(c));
    return out;
  }
};

class ITransport : public virtual IControlProvider {
 public:
  // The transport kind's name.
  virtual std::string Type() const = 0;
  virtual bool IsValid() const = 0;
  virtual bool IsStarted() const = 0;
  // `onStopped` receives the reason once when the started transport stops.
  virtual bool Start(OnStoppedCallback onStopped, ILogger* logger) = 0;
  // `reason` may be null.
  virtual bool Stop(StopReasonPtr reason) = 0;
  virtual ILogger* Log() const = 0;
  // The text form that logs name the transport by.
  virtual std::string ToString() const = 0;
};

class ITransportFactory;

class ITransportProducer {
 public:
  virtual ~ITransportProducer() = default;
  virtual std::string Name() const = 0;
  // A new transport for the params, or null.
  virtual std::unique_ptr<ITransport> Produce(std::string_view params, ITransportFactory& factory,
                                              IPeriodicLogicRunner* logicRunner) = 0;
};

class ITransportFactory {
 public:
  virtual ~ITransportFactory() = default;
  virtual std::unique_ptr<ITransport> Construct(std::string_view address, IPeriodicLogicRunner* logicRunner) = 0;
};

class ITransportFactoryCtl : public virtual ITransportFactory {
 public:
  // Takes the producer over only when it is registered.
  virtual bool Register(std::unique_ptr<ITransportProducer>&& producer) = 0;
};

// ---------------------------------------------------------------- endpoints

inline namespace Endpoints {
class IAckRawBaseEndpoint {
 public:
  virtual ~IAckRawBaseEndpoint() = default;
  virtual EndPointPtr RemoteEndPoint() const = 0;
  virtual bool IsConnected() const = 0;
  virtual int32_t MessageMaxByteSize() const = 0;
  // Takes over the caller's reference whatever the result.
  virtual SendResult Send(IMemoryBufferHolder* bufferToSend) = 0;
  // `reason` may be null.
  virtual bool Disconnect(StopReasonPtr reason) = 0;
};
// An endpoint that can gather sends: what is sent between HoldSends and the
// matching FlushSends leaves together, in order, in as few writes as fit.
// Pairs nest; one thread at a time. Found on an endpoint by a cast: one
// that is not such an endpoint sends each message as it comes.
class ISendBatching {
 public:
  virtual ~ISendBatching() = default;
  virtual void HoldSends() = 0;
  virtual void FlushSends() = 0;
};
// A datagram server whose handler reads for it: after ReadOnCaller (before
// the start) the server starts no reader of its own, each ReadReady hands
// its handler, on the calling thread, the datagrams that have arrived (none
// is waited for), and a send goes out on the sending thread (under a hold,
// at its flush) instead of waking a writer. Found on a server by a cast.
// The handler then sees every datagram of one wake-up before it does
// anything else, and answers them all in one write.
class IReadOnCaller {
 public:
  virtual ~IReadOnCaller() = default;
  // False when the server cannot (it started already).
  virtual bool ReadOnCaller() = 0;
  // Datagrams handed over; one thread at a time.
  virtual int32_t ReadReady() = 0;
};
// The client's view of its server.
class IAckRawServerEndpoint : public virtual IAckRawBaseEndpoint {};
// The server's view of one client.
class IAckRawClientEndpoint : public virtual IAckRawBaseEndpoint {};

class INoAckRRServerEndpoint {
 public:
  virtual ~INoAckRRServerEndpoint() = default;
  virtual EndPointPtr EndPoint() const = 0;
  virtual int32_t MessageMaxByteSize() const = 0;
};
class INoAckUnreliableRRServerEndpoint : public virtual INoAckRRServerEndpoint {
 public:
  virtual SendResult Send(IMessages* messages) = 0;
};
}  // namespace Endpoints

inline namespace Handlers {
inline namespace Client {
class INoAckReliableRRCallback {
 public:
  virtual ~INoAckReliableRRCallback() = default;
  virtual void Response(const DeliveryId& id, Shared::IMultiRefByteArray* data) = 0;
  virtual void Failed(NoAckReliableRRFailReason reason) = 0;
};
}  // namespace Client
}  // namespace Handlers

inline namespace Endpoints {
class INoAckReliableRRServerEndpoint : public virtual INoAckRRServerEndpoint {
 public:
  virtual SendResult Send(Shared::IMultiRefByteArray* data, Handlers::Client::INoAckReliableRRCallback* callback) = 0;
};
namespace Server {
class INoAckReliableRRCallback {
 public:
  virtual ~INoAckReliableRRCallback() = default;
  virtual int32_t MessageMaxByteSize() const = 0;
  virtual SendResult Response(Shared::IMultiRefByteArray* data) = 0;
};
}  // namespace Server
class INoAckUnreliableRawEndpoint {
 public:
  virtual ~INoAckUnreliableRawEndpoint() = default;
  virtual int32_t MessageMaxByteSize() const = 0;
};
class INoAckUnreliableRawServerEndpoint : public virtual INoAckUnreliableRawEndpoint {
 public:
  virtual EndPointPtr ServerEndPoint() const = 0;
  virtual void SetClientId(int32_t clientId) = 0;
  virtual SendResult Send(IMessages* messages) = 0;
};
class INoAckUnreliableRawClientEndpoint : public virtual INoAckUnreliableRawEndpoint {
 public:
  virtual SendResult Send(const EndPointPtr& destination, IMessages* messages) = 0;
};
}  // namespace Endpoints

// ---------------------------------------------------------------- handlers

inline namespace Handlers {
class IHandler {
 public:
  virtual ~IHandler() = default;
};

class IAckHandler : public virtual IHandler {
 public:
  // The acknowledgement data the client sends; may be absent.
  virtual AckBytes GetAckData() = 0;
};

class IRawBaseHandler : public virtual IHandler {
 public:
  virtual void OnDisconnected(const StopReasonPtr& reason) = 0;
  // The handler owns the reference it is given.
  virtual void OnReceived(IMemoryBufferHolder* receivedBuffer) = 0;
};

inline namespace Client {
class IAckRawClientHandler : public virtual IRawBaseHandler, public virtual IAckHandler {
 public:
  // `ackResponse` is good for the call only.
  virtual void OnConnected(IAckRawServerEndpoint* endPoint, const ByteArraySegment& ackResponse) = 0;
  virtual void OnStopped(const StopReasonPtr& reason) = 0;
};
class IAckRRClientHandler : public virtual IAckHandler {};
class INoAckUnreliableRawClientHandler : public virtual IHandler {
 public:
  virtual void OnStarted(INoAckUnreliableRawServerEndpoint* endpoint) = 0;
  virtual void OnReceived(const Message& message) = 0;
  virtual void OnStopped() = 0;
};
class INoAckUnreliableRRClientHandler : public virtual IHandler {
 public:
  virtual void Started(INoAckUnreliableRRServerEndpoint* endpoint) = 0;
  virtual void Received(const Message& message) = 0;
  virtual void Stopped() = 0;
};
class INoAckReliableRRClientHandler : public virtual IHandler {
 public:
  virtual void Started(INoAckReliableRRServerEndpoint* endpoint) = 0;
  virtual void Stopped() = 0;
};
}  // namespace Client

inline namespace Server {
class IAckRawServerHandler : public virtual IRawBaseHandler {
 public:
  virtual AckBytes GetAckResponse() = 0;
  virtual void OnConnected(IAckRawClientEndpoint* endPoint) = 0;
};
class IAckRRServerHandler : public virtual IHandler {};
class INoAckUnreliableRawServerHandler : public virtual IHandler {
 public:
  virtual void OnStarted(INoAckUnreliableRawClientEndpoint* endpoint) = 0;
  virtual void OnStopped() = 0;
  virtual void OnReceived(const EndPointPtr& sender, int32_t clientId, const Message& message) = 0;
};
class INoAckUnreliableRRServerHandler : public virtual IHandler {
 public:
  virtual void OnRequest(const EndPointPtr& client, const Message& message) = 0;
};
class INoAckReliableRRClientSession {
 public:
  virtual ~INoAckReliableRRClientSession() = default;
  using ClosedHandler = std::function<void(const std::string&)>;
  virtual int32_t SubscribeOnClosed(ClosedHandler handler) = 0;
  virtual void UnsubscribeOnClosed(int32_t subscription) = 0;
  virtual void OnRequested(const DeliveryId& id, Shared::IMultiRefByteArray* data,
                           Endpoints::Server::INoAckReliableRRCallback* callback) = 0;
  virtual void Close(const std::string& reason) = 0;
};
class INoAckReliableRRServerHandler : public virtual IHandler {
 public:
  virtual std::shared_ptr<INoAckReliableRRClientSession> OpenSession(const EndPointPtr& client) = 0;
};
}  // namespace Server
}  // namespace Handlers

// ---------------------------------------------------------------- acknowledgers

inline namespace Acknowledgers {
template <class THandler>
class IRawServerAcknowledger {
 public:
  virtual ~IRawServerAcknowledger() = default;
  // The handler of the connecting client, or null to reject it.
  virtual std::shared_ptr<THandler> TryAck(const ByteArraySegment& ackData, ILogger* logger) = 0;
};
template <class THandler>
class IRRServerAcknowledger {
 public:
  virtual ~IRRServerAcknowledger() = default;
  virtual std::shared_ptr<THandler> TryAck(const ByteArray& ackData) = 0;
};
}  // namespace Acknowledgers

// ---------------------------------------------------------------- clients, servers

inline namespace Clients {
class IAckRawClient : public virtual ITransport {
 public:
  virtual bool Init(IAckRawClientHandler* handler) = 0;
  virtual int32_t MessageMaxByteSize() const = 0;
};
class IAckReliableRawClient : public virtual IAckRawClient, public virtual IReliable {};
class IAckUnreliableRawClient : public virtual IAckRawClient, public virtual IUnreliable {};

class IAckRRClient : public virtual ITransport {
 public:
  virtual bool Init(IAckRRClientHandler* handler) = 0;
};
class IAckReliableRRClient : public virtual IAckRRClient, public virtual IReliable {};
class IAckUnreliableRRClient : public virtual IAckRRClient, public virtual IUnreliable {};

class INoAckRRClient : public virtual ITransport {};
class INoAckReliableRRClient : public virtual INoAckRRClient, public virtual IReliable {
 public:
  virtual bool Init(INoAckReliableRRClientHandler* handler) = 0;
};
class INoAckUnreliableRRClient : public virtual INoAckRRClient, public virtual IUnreliable {
 public:
  virtual bool Init(INoAckUnreliableRRClientHandler* handler) = 0;
  virtual int32_t MessageMaxByteSize() const = 0;
};

class INoAckUnreliableRawClient : public virtual ITransport, public virtual IUnreliable {
 public:
  virtual bool Init(INoAckUnreliableRawClientHandler* handler) = 0;
};
}  // namespace Clients

inline namespace Servers {
class IAckRawServer : public virtual ITransport {
 public:
  virtual bool Init(IRawServerAcknowledger<IAckRawServerHandler>* acknowledger) = 0;
  virtual int32_t MessageMaxByteSize() const = 0;
};
class IAckReliableRawServer : public virtual IAckRawServer, public virtual IReliable {};
class IAckUnreliableRawServer : public virtual IAckRawServer, public virtual IUnreliable {};

class IAckRRServer : public virtual ITransport {
 public:
  virtual bool Init(IRRServerAcknowledger<IAckRRServerHandler>* acknowledger) = 0;
};
class IAckReliableRRServer : public virtual IAckRRServer, public virtual IReliable {};
class IAckUnreliableRRServer : public virtual IAckRRServer, public virtual IUnreliable {};

class INoAckRRServer : public virtual ITransport {
 public:
  virtual int32_t MessageMaxByteSize() const = 0;
};
class INoAckReliableRRServer : public virtual INoAckRRServer, public virtual IReliable {
 public:
  virtual bool Init(INoAckReliableRRServerHandler* handler) = 0;
};
class INoAckUnreliableRRServer : public virtual INoAckRRServer, public virtual IUnreliable {
 public:
  virtual bool Init(INoAckUnreliableRRServerHandler* handler) = 0;
  virtual SendResult Send(const EndPointPtr& client, const Message& message) = 0;
  virtual SendResult Send(const EndPointPtr& client, IMessages* messages) = 0;
};

class INoAckUnreliableRawServer : public virtual ITransport, public virtual IUnreliable {
 public:
  virtual bool Init(INoAckUnreliableRawServerHandler* handler) = 0;
};
}  // namespace Servers

// ---------------------------------------------------------------- controls

inline namespace Controls {
class ICCUController : public virtual IControl {
 public:
  virtual int32_t CCU() const = 0;
};
class IDeliveryController : public virtual IControl {
 public:
  virtual int32_t DeliveredPS() const = 0;
  virtual int32_t AttemptsPS() const = 0;
};
class IDeliveryControllerSink {
 public:
  virtual ~IDeliveryControllerSink() = default;
  virtual void AttemptToDeliver(bool first) = 0;
};
class IPingCollector : public virtual IControl {
 public:
  virtual bool CollectPing() const = 0;
  virtual void SetCollectPing(bool value) = 0;
  // Whether the three values are meaningful.
  virtual bool GetPing(int32_t& minPing, int32_t& maxPing, int32_t& avgPing) = 0;
};
class ITrafficCollector : public virtual IControl {
 public:
  virtual int64_t InTraffic() const = 0;
  virtual int64_t OutTraffic() const = 0;
  virtual int32_t InSpeed() const = 0;
  virtual int32_t OutSpeed() const = 0;
  virtual int32_t InPacketsSpeed() const = 0;
  virtual int32_t OutPacketsSpeed() const = 0;
};
class ITrafficCollectorSink {
 public:
  virtual ~ITrafficCollectorSink() = default;
  virtual void IncInTraffic(int32_t bytes, int32_t packets) = 0;
  virtual void IncOutTraffic(int32_t bytes, int32_t packets) = 0;
};
}  // namespace Controls

}  // namespace Abstractions

// ---------------------------------------------------------------- the byte-array server family

class IClientEndPoint {
 public:
  virtual ~IClientEndPoint() = default;
  virtual bool Send(const ByteArray& data) = 0;
  virtual bool Disconnect() = 0;
  virtual bool IsConnected() const = 0;
};
class IClientEndPointHandler {
 public:
  virtual ~IClientEndPointHandler() = default;
  virtual void OnConnected(IClientEndPoint* endPoint) = 0;
  virtual void OnDisconnected() = 0;
  virtual void OnReceived(const ByteArray& data) = 0;
};
class IReconnectableClientEndPointHandler : public virtual IClientEndPointHandler {
 public:
  virtual void OnReconnected(IClientEndPoint* endPoint) = 0;
};
class ISynchronizedClientEndPointHandler : public virtual IClientEndPointHandler {};

template <class THandler>
class IAcknowledger {
 public:
  virtual ~IAcknowledger() = default;
  virtual std::shared_ptr<THandler> Acknowledge(const ByteArray& data) = 0;
};
using IReconnectableAcknowledger = IAcknowledger<IReconnectableClientEndPointHandler>;
using ISynchronizedAcknowledger = IAcknowledger<ISynchronizedClientEndPointHandler>;

class IServerBase {
 public:
  virtual ~IServerBase() = default;
};

template <class THandler>
class IServer : public virtual IServerBase {
 public:
  virtual std::string Type() const = 0;
  virtual bool Start(IAcknowledger<THandler>* acknowledger, std::function<void()> onStopped) = 0;
  virtual bool Stop() = 0;
};
using IReconnectableServer = IServer<IReconnectableClientEndPointHandler>;
using ISynchronizedServer = IServer<ISynchronizedClientEndPointHandler>;

class IServerWrapper {
 public:
  virtual ~IServerWrapper() = default;
  // The first server of the type in the chain of wrappers, or null.
  template <class TServer>
  TServer* FindFirstNested() {
    return dynamic_cast<TServer*>(FindFirstNested([](IServerBase* s) { return dynamic_cast<TServer*>(s) != nullptr; }));
  }
  virtual IServerBase* FindFirstNested(bool (*test)(IServerBase*)) = 0;
};

}  // namespace Transport
