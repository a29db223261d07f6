/*
 * Puts a layer's logic between a user's handler and an inner transport, for clients and for
 * servers. Incoming buffers pass the logic before they reach the user, outgoing ones pass it
 * before the inner endpoint, and the user is given the wrapper itself as endpoint so that no send
 * goes round the logic. The client side keeps one handler for its connection, while the server
 * side makes a wrapper for each acknowledgement attempt. Endpoint pointers are borrowed from the
 * inner transport, held in atomics and cleared on disconnect. Client callbacks that change the
 * transport's state are put off until the thread holds no transport lock.
 */
#include "net/transport/layers/ProtocolWrapper.h"

#include <stdexcept>

#include "core/ScopeExit.h"
#include "core/TypeName.h"
#include "log/Log.h"

namespace Transport::Transports::ProtocolWrapper::AckRaw {

using Abstractions::VoidEndPoint;
using Shared::Buffer::IMemoryBufferAccessor;

namespace {

// typeid on the reference names the type that was thrown, not just std::exception.
std::string ExceptionText(const std::exception& e) { return Shared::TypeFullNameOf(typeid(e)) + ": " + e.what(); }

}  // namespace

// ---------------------------------------------------------------- ClientHandler

class AckRawWrapperClient::ClientHandler final : public IAckRawClientHandler, public virtual IAckRawServerEndpoint {
 public:
  // All three pointers are borrowed, so the transport, its logic and the user's handler must
  // outlive this object.
  ClientHandler(AckRawWrapperClient* transport, IAckRawWrapperClientLogic* logic, IAckRawClientHandler* userHandler)
      : mTransport(transport), mWrapperLogic(logic), mUserHandler(userHandler) {}

  // ---- the inner transport's handler

  AckBytes GetAckData() override {
    // Missing data is handed on as it is, and the logic gets to extend only data that exists.
    AckBytes data = mUserHandler->GetAckData();
    if (!data) return data;
    return mWrapperLogic->UpdateAckData(*data);
  }

  // The inner transport calls up with its lock held: what takes this
  // wrapper's lock waits until the thread holds no transport lock
  // (Core::RunWhenUnlocked), so that locks are only ever taken downwards.
  void OnConnected(IAckRawServerEndpoint* endPoint, const ByteArraySegment& ackResponse) override {
    // Stored at once rather than in the deferred part, so that Send already works when the user's
    // OnConnected runs.
    mTransportEndpoint.store(endPoint, std::memory_order_seq_cst);
    const bool valid = ackResponse.IsValid();
    std::vector<uint8_t> response;
    // The deferred call may run after the caller's segment has gone, so the bytes are copied.
    // Validity travels separately, because an empty vector could not tell an empty response from
    // an invalid one.
    if (valid && ackResponse.Count() > 0) {
      const uint8_t* begin = ackResponse.Array()->data() + ackResponse.Offset();
      response.assign(begin, begin + ackResponse.Count());
    }
    Core::RunWhenUnlocked([this, valid, response = std::move(response)]() mutable {
      const ByteArraySegment segment = valid ? ByteArraySegment(response) : ByteArraySegment();
      try {
        // The transport completes its connection first, then the logic, then the user, who may
        // send from within OnConnected. The user gets this object as endpoint, not the inner one.
        mTransport->ConnectionFinished_Internal(this, segment);
        mWrapperLogic->OnConnected();
        mUserHandler->OnConnected(this, segment);
      } catch (const std::exception& e) {
        mTransport->FailException("IAckRawClientHandler.OnConnected", e, "");
      }
    });
  }

  void OnReceived(IMemoryBufferHolder* receivedBuffer) override {
    if (receivedBuffer == nullptr) return;
    try {
      // The reference the accessor was opened with goes when the scope ends.
      IMemoryBufferAccessor* access = receivedBuffer->ExposeAccessorOnce();
      Shared::ScopeExit dispose([access] { access->Dispose(); });
      if (mWrapperLogic->ProcessReceivedData(*access->Buffer())) {
        // Acquire gives the user a reference of its own, so the buffer outlasts the Dispose at the
        // end of the scope.
        mUserHandler->OnReceived(access->Acquire());
      } else {
        Core::RunWhenUnlocked(
            [this] { mTransport->Fail("IAckRawClientHandler.OnReceived", "Failed to process incomming data"); });
      }
    } catch (const std::exception& e) {
      // Built here and not in the deferred call, since the exception does not live beyond this
      // catch block.
      const auto reason = MakeReason<StopReasons::ExceptionFail>(mTransport->Type(), e, "Failed to process received data");
      Core::RunWhenUnlocked([this, reason] { mTransport->FailReason("IAckRawClientHandler.OnReceived", reason); });
    }
  }

  void OnDisconnected(const StopReasonPtr& reason) override {
    // The user hears of the disconnect while the endpoint is still set, so RemoteEndPoint keeps
    // answering inside the callback. Stop runs even when a callback threw, and the pointer is
    // cleared last.
    Core::RunWhenUnlocked([this, reason] {
      try {
        mUserHandler->OnDisconnected(reason);
        mWrapperLogic->OnDisconnected();
      } catch (const std::exception& e) {
        mTransport->FailException("IAckRawClientHandler.OnDisconnected", e, "");
      }
      mTransport->Stop(reason);
      mTransportEndpoint.store(nullptr, std::memory_order_seq_cst);
    });
  }

  // The inner transport may report a disconnect and a stop, so the wrapper's Stop can be reached
  // twice for one ending.
  void OnStopped(const StopReasonPtr& reason) override {
    Core::RunWhenUnlocked([this, reason] {
      mUserHandler->OnStopped(reason);
      mTransport->Stop(reason);
    });
  }

  // ---- the user's server endpoint

  EndPointPtr RemoteEndPoint() const override {
    // Loaded once into a local, here and in the methods below, so that the pointer tested is the
    // pointer used even if OnDisconnected clears the member in between. Without a connection the
    // answers are the void endpoint, false and 0.
    IAckRawServerEndpoint* ep = mTransportEndpoint.load(std::memory_order_seq_cst);
    return ep != nullptr ? ep->RemoteEndPoint() : VoidEndPoint::Instance();
  }
  bool IsConnected() const override {
    IAckRawServerEndpoint* ep = mTransportEndpoint.load(std::memory_order_seq_cst);
    return ep != nullptr && ep->IsConnected();
  }
  int32_t MessageMaxByteSize() const override {
    IAckRawServerEndpoint* ep = mTransportEndpoint.load(std::memory_order_seq_cst);
    return ep != nullptr ? ep->MessageMaxByteSize() : 0;
  }
  SendResult Send(IMemoryBufferHolder* bufferToSend) override {
    if (bufferToSend == nullptr) return SendResult::InvalidMessage;
    // Held across both the logic and the inner send: buffers then reach the inner transport in the
    // order the logic processed them, which matters to a logic that keeps state from one buffer to
    // the next.
    std::lock_guard<std::mutex> lock(mSendCallSerializer);
    IMemoryBufferAccessor* access = bufferToSend->ExposeAccessorOnce();
    Shared::ScopeExit dispose([access] { access->Dispose(); });
    try {
      // Tested before the logic runs, so that a send without a connection leaves the logic's state
      // alone; the monitoring client, for one, counts no traffic for it.
      IAckRawServerEndpoint* ep = mTransportEndpoint.load(std::memory_order_seq_cst);
      if (ep == nullptr) return SendResult::Error;
      if (!mWrapperLogic->ProcessSentData(*access->Buffer())) return SendResult::Error;
      // The inner endpoint receives its own reference, and the accessor's is given back by the
      // scope exit on success and failure alike.
      return ep->Send(access->Acquire());
    } catch (const std::exception& e) {
      mTransport->Log()->wtf(e);
      return SendResult::Error;
    }
  }
  bool Disconnect(StopReasonPtr reason) override {
    IAckRawServerEndpoint* ep = mTransportEndpoint.load(std::memory_order_seq_cst);
    return ep != nullptr && ep->Disconnect(std::move(reason));
  }

 private:
  AckRawWrapperClient* mTransport;
  IAckRawWrapperClientLogic* mWrapperLogic;
  IAckRawClientHandler* mUserHandler;
  std::atomic<IAckRawServerEndpoint*> mTransportEndpoint{nullptr};
  std::mutex mSendCallSerializer;
};

// ---------------------------------------------------------------- AckRawWrapperClient

AckRawWrapperClient::AckRawWrapperClient(std::string typeName, std::unique_ptr<Abstractions::IAckRawClient> transportToWrap,
                                         std::unique_ptr<IAckRawWrapperClientLogic> logic)
    : AckRawClient(std::move(typeName)), mBaseTransport(std::move(transportToWrap)) {
  // Checked before the first use below; a wrapper without an inner transport cannot be
  // constructed.
  if (!mBaseTransport) throw std::invalid_argument("transportToWrap");
  AppendControl(static_cast<IControlProvider*>(mBaseTransport.get()));
  SetupLogic(std::move(logic));
}

AckRawWrapperClient::~AckRawWrapperClient() {
  // The inner transport goes first: it may still call its handler.
  std::unique_ptr<Abstractions::IAckRawClient> inner;
  {
    // The lock covers only the move of the pointer, which ToString reads under the same lock.
    // Destruction happens outside it, so a callback that asks for ToString meanwhile does not
    // deadlock and gets "null-core" as the inner text.
    std::lock_guard<std::mutex> lock(mBaseTextLock);
    inner = std::move(mBaseTransport);
  }
  inner.reset();
}

void AckRawWrapperClient::SetupLogic(std::unique_ptr<IAckRawWrapperClientLogic> logic) {
  if (!logic) throw std::invalid_argument("logic");
  mLogic = std::move(logic);
  // The controls are a plain pointer and can point into the logic, as the monitoring client's do,
  // so mLogic has to be stored and kept while they are in use.
  AppendControl(mLogic->Controls());
}

int32_t AckRawWrapperClient::MessageMaxByteSize() const { return mBaseTransport->MessageMaxByteSize(); }

std::string AckRawWrapperClient::ToString() const {
  // A monitoring client reads "monitor<...>" with the inner transport's own text between the
  // brackets.
  std::lock_guard<std::mutex> lock(mBaseTextLock);
  return Type() + "<" + (mBaseTransport ? mBaseTransport->ToString() : std::string("null-core")) + ">";
}

// Splits the two directions: the inner transport reports to ClientHandler, which calls the user
// directly, while the base class gets mBaseHandler. ClientHandler borrows the logic, so SetupLogic
// must have run before; null tells the base class that the inner transport refused.
IAckRawClientHandler* AckRawWrapperClient::SetupHandler(IAckRawClientHandler* handler) {
  mClientHandler = std::make_unique<ClientHandler>(this, mLogic.get(), handler);
  if (!mBaseTransport->Init(mClientHandler.get())) return nullptr;
  return &mBaseHandler;
}

bool AckRawWrapperClient::BeginConnect() {
  // Set before the inner start, since ConnectionFinished_Internal does nothing without it and may
  // be called while Start is still running.
  mInConnectionProcess.store(true, std::memory_order_seq_cst);
  // Connecting before the inner start: an inner transport that connects
  // within its own Start (the in-process one) finishes this connection too.
  SetState(State::Connecting);
  return mBaseTransport->Start([this](const StopReasonPtr& reason) { OnInnerStopped(reason); }, Log());
}

void AckRawWrapperClient::ConnectionFinished_Internal(IAckRawServerEndpoint* endPoint,
                                                      const ByteArraySegment& ackResponse) {
  // The exchange lets one caller through for each attempt: either this finishes the connection or
  // OnInnerStopped fails it, never both.
  if (mInConnectionProcess.exchange(false, std::memory_order_seq_cst)) ConnectionFinished(endPoint, ackResponse);
}

void AckRawWrapperClient::OnInnerStopped(const StopReasonPtr& reason) {
  Core::RunWhenUnlocked([this, reason] {
    // A flag still set means the inner transport stopped before the connection was finished. Later
    // stops skip this and only end the wrapper, with the inner reason kept inside the ChainFail.
    if (mInConnectionProcess.exchange(false, std::memory_order_seq_cst)) ConnectionFailed();
    if (IsStarted()) Stop(MakeReason<StopReasons::ChainFail>(Type(), reason, "Unexpected underlying transport stop"));
  });
}

void AckRawWrapperClient::DestroyTransport(const StopReasonPtr& reason) {
  (void)reason;
  mBaseTransport->Stop(nullptr);
}

// The inner transport asks ClientHandler for the data, so a call arriving here is an error; the
// empty array only satisfies the return type.
AckBytes AckRawWrapperClient::BaseHandler::GetAckData() {
  mOwner->Fail("GetAckData", "this method must not be called");
  return ByteArray();
}

// Left empty because ClientHandler::OnConnected tells the user itself, and passing it on here
// would report the connection twice.
void AckRawWrapperClient::BaseHandler::OnConnected(IAckRawServerEndpoint* endPoint,
                                                   const ByteArraySegment& ackResponse) {
  (void)endPoint;
  (void)ackResponse;
}

void AckRawWrapperClient::BaseHandler::OnReceived(IMemoryBufferHolder* receivedBuffer) {
  // The reference came with the call and is given back before failing, otherwise the buffer would
  // leak.
  if (receivedBuffer != nullptr) receivedBuffer->Release();
  mOwner->Fail("OnReceived", "this method must not be called");
}

// Turns the base class's notice into a disconnect of the inner endpoint. It has no effect before
// SetupHandler or while no endpoint is set.
void AckRawWrapperClient::BaseHandler::OnDisconnected(const StopReasonPtr& reason) {
  if (mOwner->mClientHandler) mOwner->mClientHandler->Disconnect(reason);
}

// The user is told by ClientHandler::OnStopped.
void AckRawWrapperClient::BaseHandler::OnStopped(const StopReasonPtr& reason) { (void)reason; }

// ---------------------------------------------------------------- AcknowledgerWrapper

void AcknowledgerWrapper::Init(IRawServerAcknowledger<IAckRawServerHandler>* wrappedAcknowledger, OnFail onFail) {
  // Written before the atomic store that publishes the acknowledger, because TryAck reads the
  // callback only after it has loaded that pointer.
  mOnFail = std::move(onFail);
  mWrappedAcknowledger.store(wrappedAcknowledger, std::memory_order_seq_cst);
}

// Makes a fresh wrapper for each attempt, so logic state is not shared through it. The wrapped
// acknowledger sees the data as CheckAckData returned it, without this layer's part. Invalid data,
// no wrapped acknowledger yet or a refusal by it all end in null, and the new wrapper is dropped.
std::shared_ptr<IAckRawServerHandler> AcknowledgerWrapper::TryAck(const ByteArraySegment& ackData, ILogger* logger) {
  std::shared_ptr<IHandlerWrapper> wrapper = ConstructWrapper();
  const ByteArraySegment data = wrapper->CheckAckData(ackData);
  if (!data.IsValid()) return nullptr;
  IRawServerAcknowledger<IAckRawServerHandler>* wrapped = mWrappedAcknowledger.load(std::memory_order_seq_cst);
  if (wrapped == nullptr) return nullptr;
  std::shared_ptr<IAckRawServerHandler> handler = wrapped->TryAck(data, logger);
  if (!handler) return nullptr;
  // A copy for the lambda to hold, so that a handler which outlives this acknowledger can still
  // report its exceptions.
  OnFail onFail = mOnFail;
  wrapper->Init(AckRawServerHandler::GetSafe(std::move(handler), [onFail](const std::exception& e) {
    if (onFail) onFail(ExceptionText(e));
  }));
  return wrapper;
}

// ---------------------------------------------------------------- HandlerWrapper

void HandlerWrapper::Init(std::shared_ptr<IAckRawServerHandler> wrappedHandler) {
  // Set before the inner server receives this wrapper.
  mWrappedHandler = std::move(wrappedHandler);
}

AckBytes HandlerWrapper::GetAckResponse() { return mWrappedHandler->GetAckResponse(); }

void HandlerWrapper::OnConnected(IAckRawClientEndpoint* endPoint) {
  // Stored first so that the user can send from within OnConnected. The logic is told after the
  // user here, unlike on the client, so ProcessSentData may run before the logic's own
  // OnConnected.
  mWrappedEndpoint.store(endPoint, std::memory_order_seq_cst);
  mWrappedHandler->OnConnected(this);
  mLogic->OnConnected();
}

void HandlerWrapper::OnReceived(IMemoryBufferHolder* receivedBuffer) {
  if (receivedBuffer == nullptr) return;
  IMemoryBufferAccessor* access = receivedBuffer->ExposeAccessorOnce();
  // Also runs when the logic throws, so the rethrow below does not leak the buffer.
  Shared::ScopeExit dispose([access] { access->Dispose(); });
  bool processed = false;
  try {
    processed = mLogic->ProcessReceivedData(*access->Buffer());
  } catch (const std::exception& e) {
    // Data the logic cannot even process ends the connection, then the
    // error goes on to the inner server.
    if (IAckRawClientEndpoint* ep = mWrappedEndpoint.load(std::memory_order_seq_cst)) {
      ep->Disconnect(MakeReason<StopReasons::ExceptionFail>("???", e, "Failed to process received data"));
    }
    throw;
  }
  if (processed) {
    // Only buffers the logic accepted get this far; a refused one ends the connection below
    // without the user seeing it.
    mWrappedHandler->OnReceived(access->Acquire());
    return;
  }
  if (IAckRawClientEndpoint* ep = mWrappedEndpoint.load(std::memory_order_seq_cst)) {
    ep->Disconnect(StopReasons::TextFail::Make("???", "Failed to process received data"));
  }
}

void HandlerWrapper::OnDisconnected(const StopReasonPtr& reason) {
  // The logic goes first here. The endpoint is cleared after the user's callback, which can
  // therefore still ask for the remote address.
  mLogic->OnDisconnected();
  mWrappedHandler->OnDisconnected(reason);
  mWrappedEndpoint.store(nullptr, std::memory_order_seq_cst);
}

EndPointPtr HandlerWrapper::RemoteEndPoint() const {
  // Same pattern as in ClientHandler: one load, then a neutral answer when no client is connected.
  IAckRawClientEndpoint* ep = mWrappedEndpoint.load(std::memory_order_seq_cst);
  return ep != nullptr ? ep->RemoteEndPoint() : VoidEndPoint::Instance();
}

bool HandlerWrapper::IsConnected() const {
  IAckRawClientEndpoint* ep = mWrappedEndpoint.load(std::memory_order_seq_cst);
  return ep != nullptr && ep->IsConnected();
}

int32_t HandlerWrapper::MessageMaxByteSize() const {
  IAckRawClientEndpoint* ep = mWrappedEndpoint.load(std::memory_order_seq_cst);
  return ep != nullptr ? ep->MessageMaxByteSize() : 0;
}

SendResult HandlerWrapper::Send(IMemoryBufferHolder* bufferToSend) {
  if (bufferToSend == nullptr) return SendResult::InvalidMessage;
  // Keeps the logic's step and the inner send together, so concurrent senders cannot swap buffers
  // between the two.
  std::lock_guard<std::mutex> lock(mSendCallSerializer);
  IMemoryBufferAccessor* access = bufferToSend->ExposeAccessorOnce();
  Shared::ScopeExit dispose([access] { access->Dispose(); });
  IAckRawClientEndpoint* ep = mWrappedEndpoint.load(std::memory_order_seq_cst);
  // The order of the test matters: without an endpoint the logic is not run, so a waiting ping,
  // for example, is not used up by a buffer that never leaves.
  if (ep == nullptr || !mLogic->ProcessSentData(*access->Buffer())) return SendResult::Error;
  return ep->Send(access->Acquire());
}

bool HandlerWrapper::Disconnect(StopReasonPtr reason) {
  IAckRawClientEndpoint* ep = mWrappedEndpoint.load(std::memory_order_seq_cst);
  return ep != nullptr && ep->Disconnect(std::move(reason));
}

// ---------------------------------------------------------------- AckRawWrapperServer

AckRawWrapperServer::AckRawWrapperServer(std::string typeName, std::unique_ptr<Abstractions::IAckRawServer> core,
                                         WrapperConstructor wrapperConstructor)
    : AckRawServer(std::move(typeName)), mWrapperConstructor(std::move(wrapperConstructor)), mCore(std::move(core)) {
  if (!mCore) throw std::invalid_argument("core");
  AppendControl(static_cast<IControlProvider*>(mCore.get()));
}

AckRawWrapperServer::~AckRawWrapperServer() {
  std::unique_ptr<Abstractions::IAckRawServer> core;
  {
    // As in the client wrapper, the lock guards just the pointer against ToString, and the core is
    // destroyed outside it.
    std::lock_guard<std::mutex> lock(mCoreTextLock);
    core = std::move(mCore);
  }
  core.reset();
}

int32_t AckRawWrapperServer::MessageMaxByteSize() const { return mCore->MessageMaxByteSize(); }

std::string AckRawWrapperServer::ToString() const {
  std::lock_guard<std::mutex> lock(mCoreTextLock);
  return Type() + "<" + (mCore ? mCore->ToString() : std::string("null-core")) + ">";
}

AckRawWrapperServer::Acknowledger* AckRawWrapperServer::SetupAcknowledger(Acknowledger* baseAcknowledger) {
  std::unique_ptr<AcknowledgerWrapper> wrapper = mWrapperConstructor();
  // The text goes in as an argument and not as the format, so braces in an exception message are
  // not taken for placeholders. This Init comes before the core's, since TryAck turns clients away
  // until it has an acknowledger to ask.
  wrapper->Init(baseAcknowledger, [this](const std::string& text) { Log()->e("{0}", text); });
  if (!mCore->Init(wrapper.get())) {
    Fail("SetupAcknowledger", "Failed to init nested transport");
    return nullptr;
  }
  // The core was given a raw pointer, so the wrapper has to stay owned here for as long as the
  // core may use it.
  mAcknowledgerWrapper = std::move(wrapper);
  return mAcknowledgerWrapper.get();
}

bool AckRawWrapperServer::TryStart() {
  return mCore->Start(
      [this](const StopReasonPtr& reason) {
        Core::RunWhenUnlocked([this, reason] {
          // Deferred like the client's callbacks, and checked only when it runs: if this server is
          // no longer started by then, the core's stop is not reported as a failure.
          if (IsStarted()) Fail(reason, "Unexpected underlying transport stop");
        });
      },
      Log());
}

// Stopping this server takes the core down with it, under the same reason.
void AckRawWrapperServer::OnStopped(const StopReasonPtr& reason) { mCore->Stop(reason); }

}  // namespace Transport::Transports::ProtocolWrapper::AckRaw
