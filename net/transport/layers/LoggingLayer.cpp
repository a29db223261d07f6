/*
 * Passes calls between an acknowledged raw transport, the core, and its user, and writes a log
 * line before each logged call goes on. User calls go down through the wrapper; at Init the
 * wrapper gives itself to the core, so callbacks come up through it to the user's handler or
 * acknowledger. The user also gets a logging endpoint, which forwards to the inner one stored when
 * the connection opens. Init therefore has to come before the core's first callback, and the core
 * is destroyed before the logger its callbacks write to. The producers build the inner transport
 * first, then wrap it.
 */
#include "net/transport/layers/LoggingLayer.h"

#include "core/TypeName.h"
#include "log/Loggers.h"
#include "net/transport/TransportFactory.h"

namespace Transport::Transports::Logging {

// ---------------------------------------------------------------- text forms

std::string LogForms::Of(IMemoryBufferHolder* buffer) {
  // A call without a buffer is still logged; the check keeps ShowBufferUnsafe from being called
  // through a null pointer.
  if (buffer == nullptr) return "null";
  return Shared::Buffer::Ext_IMemoryBuffer::SizeText(buffer->ShowBufferUnsafe());
}

std::string LogForms::Of(const ByteArraySegment& bytes) {
  // Tested before Count, so that an invalid segment is told apart from a valid one of length zero:
  // the first prints [invalid], the second [0 bytes], and a segment of 32 bytes prints [32 bytes].
  if (!bytes.IsValid()) return "[invalid]";
  return "[" + std::to_string(bytes.Count()) + " bytes]";
}

std::string LogForms::Of(const AckBytes& bytes) {
  // Null means that there is no data at all; data that is present but empty prints [0 bytes].
  if (!bytes) return "null";
  return "[" + std::to_string(bytes->size()) + " bytes]";
}

std::string LogForms::Of(const StopReasonPtr& reason) { return reason ? reason->ToString() : std::string("null"); }

std::string LogForms::Of(const EndPointPtr& endPoint) { return endPoint ? endPoint->ToString() : std::string("null"); }

namespace {

// Builds the line for both control lookups. They differ in the text for a missing name:
// TryGetControl passes null and its line ends in (null), while GetControls passes an empty text
// and its line ends in ().
std::string ControlCall(std::string_view call, const ControlType& type, std::optional<std::string_view> name,
                        std::string_view absent) {
  std::string text(call);
  text += "<";
  text += Shared::TypeNameOf(*type.Info);
  text += ">(";
  // The test is for a name being given, not for its length: an empty name given to TryGetControl
  // prints (), not (null).
  text += name ? std::string(*name) : std::string(absent);
  text += ")";
  return text;
}

}  // namespace

// ---------------------------------------------------------------- client

AckReliableRawClientWrapper::AckReliableRawClientWrapper(std::unique_ptr<IAckReliableRawClient> core,
                                                         std::unique_ptr<ILogger> logger)
    : mLog(std::move(logger)), mCore(std::move(core)) {}

// Destroying the core may still raise callbacks into this wrapper. Resetting it in the body runs
// them while the logger, the handler pointer and the endpoint are all alive.
AckReliableRawClientWrapper::~AckReliableRawClientWrapper() { mCore.reset(); }

bool AckReliableRawClientWrapper::Start(OnStoppedCallback onStopped, ILogger* logger) {
  Info("Start()");
  // The callback captures this, so it relies on the core being destroyed before the wrapper's
  // other members. The logger argument goes to the core; the wrapper's own lines go to mLog.
  return mCore->Start(
      [this, onStopped = std::move(onStopped)](const StopReasonPtr& reason) {
        Info("OnStopped(" + LogForms::Of(reason) + ")");
        // A caller may pass no callback; the stop is then only logged.
        if (onStopped) onStopped(reason);
      },
      logger);
}

bool AckReliableRawClientWrapper::Stop(StopReasonPtr reason) {
  // The text is made before the reason is moved into the core, as a moved-from pointer may no
  // longer hold it.
  Info("Stop(" + LogForms::Of(reason) + ")");
  return mCore->Stop(std::move(reason));
}

bool AckReliableRawClientWrapper::Init(IAckRawClientHandler* handler) {
  Info("Init()");
  // Stored before the core learns of this wrapper, so that a callback made during the core's Init
  // already finds the user's handler.
  mUserHandler.store(handler, std::memory_order_release);
  return mCore->Init(this);
}

IControl* AckReliableRawClientWrapper::TryGetControl(const ControlType& type, std::optional<std::string_view> name) {
  Info(ControlCall("TryGetControl", type, name, "null"));
  return mCore->TryGetControl(type, name);
}

void AckReliableRawClientWrapper::GetControls(const ControlType& type, std::optional<std::string_view> name,
                                              std::vector<IControl*>& out) {
  Info(ControlCall("TryGetControls", type, name, ""));
  mCore->GetControls(type, name, out);
}

// Like the other callbacks below, this calls straight through the stored pointer, so Init must
// have been given a handler before the core runs.
AckBytes AckReliableRawClientWrapper::GetAckData() {
  Info("UserHandler.GetAckData()");
  return mUserHandler.load(std::memory_order_acquire)->GetAckData();
}

void AckReliableRawClientWrapper::OnConnected(IAckRawServerEndpoint* endPoint, const ByteArraySegment& ackResponse) {
  Info("UserHandler.OnConnected(" + (endPoint ? LogForms::Of(endPoint->RemoteEndPoint()) : std::string("null")) + ", " +
       LogForms::Of(ackResponse) + ")");
  // Stored before the user is told. A handler may send from within OnConnected, and with the
  // pointer still null that send would return NotConnected and its buffer would be released.
  mEndPoint.store(endPoint, std::memory_order_release);
  mUserHandler.load(std::memory_order_acquire)->OnConnected(&mUserEndPoint, ackResponse);
}

void AckReliableRawClientWrapper::OnReceived(IMemoryBufferHolder* receivedBuffer) {
  // The size is read before the buffer is handed on, because the handler may release it during the
  // call.
  Info("UserHandler.OnReceived(" + LogForms::Of(receivedBuffer) + ")");
  mUserHandler.load(std::memory_order_acquire)->OnReceived(receivedBuffer);
}

// The stored inner endpoint is not cleared here. A user who keeps the logging endpoint still
// reaches the inner one afterwards, so that one must stay valid for as long as the user may call
// it.
void AckReliableRawClientWrapper::OnDisconnected(const StopReasonPtr& reason) {
  Info("UserHandler.OnDisconnected(" + LogForms::Of(reason) + ")");
  mUserHandler.load(std::memory_order_acquire)->OnDisconnected(reason);
}

// Separate from the callback given to Start, whose line reads OnStopped without the UserHandler
// prefix; one stop can therefore leave two lines.
void AckReliableRawClientWrapper::OnStopped(const StopReasonPtr& reason) {
  Info("UserHandler.OnStopped(" + LogForms::Of(reason) + ")");
  mUserHandler.load(std::memory_order_acquire)->OnStopped(reason);
}

EndPointPtr AckReliableRawClientWrapper::EndPoint::RemoteEndPoint() const {
  IAckRawServerEndpoint* ep = mOwner->mEndPoint.load(std::memory_order_acquire);
  // Before the first connection the caller gets the void endpoint, not null.
  return ep != nullptr ? ep->RemoteEndPoint() : Abstractions::VoidEndPoint::Instance();
}

bool AckReliableRawClientWrapper::EndPoint::IsConnected() const {
  IAckRawServerEndpoint* ep = mOwner->mEndPoint.load(std::memory_order_acquire);
  return ep != nullptr && ep->IsConnected();
}

int32_t AckReliableRawClientWrapper::EndPoint::MessageMaxByteSize() const {
  IAckRawServerEndpoint* ep = mOwner->mEndPoint.load(std::memory_order_acquire);
  // Zero until OnConnected has stored an endpoint. The wrapper's own MessageMaxByteSize asks the
  // core instead and does not depend on a connection.
  return ep != nullptr ? ep->MessageMaxByteSize() : 0;
}

SendResult AckReliableRawClientWrapper::EndPoint::Send(IMemoryBufferHolder* bufferToSend) {
  // Logged before the send, which takes over the buffer; afterwards its size may no longer be
  // readable.
  mOwner->Info("EndPoint.Send(" + LogForms::Of(bufferToSend) + ")");
  IAckRawServerEndpoint* ep = mOwner->mEndPoint.load(std::memory_order_acquire);
  SendResult result = SendResult::NotConnected;
  if (ep != nullptr) {
    result = ep->Send(bufferToSend);
  } else if (bufferToSend != nullptr) {
    // Send takes the caller's reference on both paths. With no inner endpoint to pass it to, it
    // has to be released here or the buffer would leak.
    bufferToSend->Release();
  }
  // Lines logged by calls made inside the send come before this one, so it need not directly
  // follow its Send line.
  mOwner->Info("Result: " + std::string(Transport::ToString(result)));
  return result;
}

bool AckReliableRawClientWrapper::EndPoint::Disconnect(StopReasonPtr reason) {
  mOwner->Info("EndPoint.Disconnect(" + LogForms::Of(reason) + ")");
  IAckRawServerEndpoint* ep = mOwner->mEndPoint.load(std::memory_order_acquire);
  // Without an inner endpoint the reason is dropped and the result is false.
  return ep != nullptr && ep->Disconnect(std::move(reason));
}

// ---------------------------------------------------------------- server

// One accepted client's handler and endpoint: every connection has its own.
class AckRawReliableServerLogger::ClientLogger final : public IAckRawServerHandler,
                                                       public virtual IAckRawClientEndpoint {
 public:
  // The log is borrowed from the server wrapper and must outlive this object; the user's handler
  // is shared and lives at least as long as this object does.
  ClientLogger(ILogger* log, std::shared_ptr<IAckRawServerHandler> userHandler)
      : mLog(log), mUserHandler(std::move(userHandler)) {}

  AckBytes GetAckResponse() override {
    Info("UserHandler.GetAckResponse()");
    return mUserHandler->GetAckResponse();
  }
  void OnConnected(IAckRawClientEndpoint* endPoint) override {
    Info("UserHandler.OnConnected()");
    // Set before the user is told, so that a reply sent from within OnConnected already finds the
    // inner endpoint.
    mEndPoint.store(endPoint, std::memory_order_release);
    // This object is both the core's handler and the user's endpoint, so the user gets it as a
    // plain pointer, good only while this object lives.
    mUserHandler->OnConnected(this);
  }
  void OnReceived(IMemoryBufferHolder* receivedBuffer) override {
    Info("UserHandler.OnReceived(" + LogForms::Of(receivedBuffer) + ")");
    mUserHandler->OnReceived(receivedBuffer);
  }
  void OnDisconnected(const StopReasonPtr& reason) override {
    Info("UserHandler.OnDisconnected(" + LogForms::Of(reason) + ")");
    mUserHandler->OnDisconnected(reason);
  }

  EndPointPtr RemoteEndPoint() const override {
    IAckRawClientEndpoint* ep = mEndPoint.load(std::memory_order_acquire);
    return ep != nullptr ? ep->RemoteEndPoint() : Abstractions::VoidEndPoint::Instance();
  }
  bool IsConnected() const override {
    IAckRawClientEndpoint* ep = mEndPoint.load(std::memory_order_acquire);
    return ep != nullptr && ep->IsConnected();
  }
  int32_t MessageMaxByteSize() const override {
    IAckRawClientEndpoint* ep = mEndPoint.load(std::memory_order_acquire);
    return ep != nullptr ? ep->MessageMaxByteSize() : 0;
  }
  SendResult Send(IMemoryBufferHolder* bufferToSend) override {
    Info("EndPoint.Send(" + LogForms::Of(bufferToSend) + ")");
    IAckRawClientEndpoint* ep = mEndPoint.load(std::memory_order_acquire);
    SendResult result = SendResult::NotConnected;
    if (ep != nullptr) {
      result = ep->Send(bufferToSend);
    } else if (bufferToSend != nullptr) {
      // As on the client side, an unsent buffer is released here, since the caller has given up
      // its reference.
      bufferToSend->Release();
    }
    Info("Result: " + std::string(Transport::ToString(result)));
    return result;
  }
  bool Disconnect(StopReasonPtr reason) override {
    Info("EndPoint.Disconnect(" + LogForms::Of(reason) + ")");
    IAckRawClientEndpoint* ep = mEndPoint.load(std::memory_order_acquire);
    return ep != nullptr && ep->Disconnect(std::move(reason));
  }

 private:
  void Info(const std::string& text) { mLog->i("{0}", text); }

  ILogger* mLog;
  std::shared_ptr<IAckRawServerHandler> mUserHandler;
  std::atomic<IAckRawClientEndpoint*> mEndPoint{nullptr};
};

AckRawReliableServerLogger::AckRawReliableServerLogger(std::unique_ptr<IAckReliableRawServer> core,
                                                       std::unique_ptr<ILogger> logger)
    : mLog(std::move(logger)), mCore(std::move(core)) {}

// Connected clients may be told of the disconnect while the core goes down, and their loggers
// write through mLog, so the core has to go first.
AckRawReliableServerLogger::~AckRawReliableServerLogger() { mCore.reset(); }

bool AckRawReliableServerLogger::Start(OnStoppedCallback onStopped, ILogger* logger) {
  mLog->i("{0}", "Start()");
  // A server has no handler with an OnStopped of its own here, so this callback is the one place
  // where its stop is logged.
  return mCore->Start(
      [this, onStopped = std::move(onStopped)](const StopReasonPtr& reason) {
        mLog->i("{0}", "OnStopped(" + LogForms::Of(reason) + ")");
        if (onStopped) onStopped(reason);
      },
      logger);
}

bool AckRawReliableServerLogger::Stop(StopReasonPtr reason) {
  mLog->i("{0}", "Stop(" + LogForms::Of(reason) + ")");
  return mCore->Stop(std::move(reason));
}

bool AckRawReliableServerLogger::Init(IRawServerAcknowledger<IAckRawServerHandler>* acknowledger) {
  mLog->i("{0}", "Init()");
  // Set before the core can ask for an acknowledgement; until then TryAck refuses every client.
  mUserAcknowledger.store(acknowledger, std::memory_order_release);
  return mCore->Init(this);
}

IControl* AckRawReliableServerLogger::TryGetControl(const ControlType& type, std::optional<std::string_view> name) {
  mLog->i("{0}", ControlCall("TryGetControl", type, name, "null"));
  return mCore->TryGetControl(type, name);
}

void AckRawReliableServerLogger::GetControls(const ControlType& type, std::optional<std::string_view> name,
                                             std::vector<IControl*>& out) {
  mLog->i("{0}", ControlCall("TryGetControls", type, name, ""));
  mCore->GetControls(type, name, out);
}

std::shared_ptr<IAckRawServerHandler> AckRawReliableServerLogger::TryAck(const ByteArraySegment& ackData,
                                                                        ILogger* logger) {
  mLog->i("{0}", "UserAcknowledger.TryAck(" + LogForms::Of(ackData) + ")");
  IRawServerAcknowledger<IAckRawServerHandler>* user = mUserAcknowledger.load(std::memory_order_acquire);
  // Without an acknowledger nobody can accept the client, so it is refused.
  if (user == nullptr) return nullptr;
  std::shared_ptr<IAckRawServerHandler> handler = user->TryAck(ackData, logger);
  // The user's refusal is passed on as null. Wrapping it would turn it into an acceptance with no
  // handler behind it.
  if (!handler) return nullptr;
  // A new object for each accepted client keeps their endpoints apart; one shared logger would
  // send replies to whichever client connected last.
  return std::make_shared<ClientLogger>(mLog.get(), std::move(handler));
}

// ---------------------------------------------------------------- producers

namespace {
// Builds on the static logger, with the inner transport's type in the prefix to tell the layers'
// lines apart.
std::unique_ptr<ILogger> LayerLogger(const std::string& innerType) {
  return Shared::PrefixLoggerWrapperExt::Wrap(Shared::Log::StaticLogger(), "TRANSPORT", innerType);
}
}  // namespace

std::unique_ptr<Abstractions::ITransport> AckRawLoggerClientProducer::Produce(std::string_view params,
                                                                              Abstractions::ITransportFactory& factory,
                                                                              IPeriodicLogicRunner* logicRunner) {
  (void)logicRunner;
  auto inner = ConstructNested<IAckReliableRawClient>(factory, params, nullptr);
  // The wrappers use their core without checking it, so a failed inner construction ends here with
  // null.
  if (!inner) return nullptr;
  // Made before the wrapping call, which moves inner away; its type has to be read while the
  // pointer still holds it.
  std::unique_ptr<ILogger> logger = LayerLogger(inner->Type());
  return AckReliableRawClientWrapper_Ext::WrapWithLogger(std::move(inner), std::move(logger));
}

std::unique_ptr<Abstractions::ITransport> AckRawLoggerServerProducer::Produce(std::string_view params,
                                                                              Abstractions::ITransportFactory& factory,
                                                                              IPeriodicLogicRunner* logicRunner) {
  (void)logicRunner;
  auto inner = ConstructNested<IAckReliableRawServer>(factory, params, nullptr);
  if (!inner) return nullptr;
  // Same order as for the client: read the type first, then give up the pointer.
  std::unique_ptr<ILogger> logger = LayerLogger(inner->Type());
  return AckReliableRawServerWrapper_Ext::WrapWithLogger(std::move(inner), std::move(logger));
}

}  // namespace Transport::Transports::Logging
