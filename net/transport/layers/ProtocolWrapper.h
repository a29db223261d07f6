#pragma once

// The frame of the layers that put a per-connection transformation (a
// logic) between an inner acknowledged raw transport and the handler of
// whoever uses the layer. The wrapper is itself an acknowledged raw client
// or server, so layers stack in addresses; it does the acknowledgement and
// handler plumbing, serialises sends per connection, propagates stops and
// reports failures. The compression and monitoring layers are such logics.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "net/transport/TransportBase.h"

namespace Transport::Transports::ProtocolWrapper::AckRaw {

using Abstractions::EndPointPtr;
using Abstractions::IAckRawClientEndpoint;
using Abstractions::IAckRawClientHandler;
using Abstractions::IAckRawServerEndpoint;
using Abstractions::IAckRawServerHandler;
using Abstractions::IControlProvider;
using Abstractions::IRawServerAcknowledger;

class IAckRawWrapperClientLogic {
 public:
  virtual ~IAckRawWrapperClientLogic() = default;
  // Controls the wrapper adds to its own; null when there are none.
  virtual IControlProvider* Controls() = 0;
  // The inner transport is acknowledged; before the user's handler hears of it.
  virtual void OnConnected() = 0;
  // The inner connection is gone; after the user's handler heard of it.
  virtual void OnDisconnected() = 0;
  // The user's acknowledgement data as it goes to the inner transport.
  virtual ByteArray UpdateAckData(const ByteArray& originalAck) = 0;
  // May change the buffer in place; false: the data cannot be used.
  virtual bool ProcessReceivedData(IMemoryBuffer& receivedData) = 0;
  // May change the buffer in place; false refuses the send.
  virtual bool ProcessSentData(IMemoryBuffer& sentData) = 0;
};

class IAckRawWrapperServerLogic {
 public:
  virtual ~IAckRawWrapperServerLogic() = default;
  // The part of the inner server's acknowledgement data meant for the
  // wrapped acknowledger; an invalid segment rejects the client.
  virtual ByteArraySegment ProcessAckData(const ByteArraySegment& data) = 0;
  // After the user's handler heard of the connection.
  virtual void OnConnected() = 0;
  // Before the user's handler hears of the disconnection.
  virtual void OnDisconnected() = 0;
  virtual bool ProcessReceivedData(IMemoryBuffer& receivedData) = 0;
  virtual bool ProcessSentData(IMemoryBuffer& sentData) = 0;
};

class IHandlerWrapper : public virtual IAckRawServerHandler {
 public:
  virtual void Init(std::shared_ptr<IAckRawServerHandler> wrappedHandler) = 0;
  virtual ByteArraySegment CheckAckData(const ByteArraySegment& ackData) = 0;
};

// ---------------------------------------------------------------- client

class AckRawWrapperClient : public Core::AckRawClient, public virtual Abstractions::IAckReliableRawClient {
 public:
  // Takes the inner transport and the logic over; the inner transport's
  // controls, then the logic's, join this transport's.
  AckRawWrapperClient(std::string typeName, std::unique_ptr<Abstractions::IAckRawClient> transportToWrap,
                      std::unique_ptr<IAckRawWrapperClientLogic> logic);
  ~AckRawWrapperClient() override;

  int32_t MessageMaxByteSize() const override;
  // "{type}<{inner}>".
  std::string ToString() const override;

  IAckRawWrapperClientLogic* Logic() const { return mLogic.get(); }
  Abstractions::IAckRawClient* BaseTransport() const { return mBaseTransport.get(); }

 protected:
  IAckRawClientHandler* SetupHandler(IAckRawClientHandler* handler) override;
  bool BeginConnect() override;
  void OnReadyToConnect() override {}
  void DestroyTransport(const StopReasonPtr& reason) override;

 private:
  class ClientHandler;
  // The handler the base keeps: only OnDisconnected does something (it
  // disconnects the inner endpoint); the user's handler hears everything
  // through the inner transport's events.
  class BaseHandler final : public IAckRawClientHandler {
   public:
    explicit BaseHandler(AckRawWrapperClient* owner) : mOwner(owner) {}
    AckBytes GetAckData() override;
    void OnConnected(IAckRawServerEndpoint* endPoint, const ByteArraySegment& ackResponse) override;
    void OnReceived(IMemoryBufferHolder* receivedBuffer) override;
    void OnDisconnected(const StopReasonPtr& reason) override;
    void OnStopped(const StopReasonPtr& reason) override;

   private:
    AckRawWrapperClient* mOwner;
  };
  void SetupLogic(std::unique_ptr<IAckRawWrapperClientLogic> logic);
  void ConnectionFinished_Internal(IAckRawServerEndpoint* endPoint, const ByteArraySegment& ackResponse);
  void OnInnerStopped(const StopReasonPtr& reason);

  std::unique_ptr<IAckRawWrapperClientLogic> mLogic;
  std::atomic<bool> mInConnectionProcess{false};
  BaseHandler mBaseHandler{this};
  std::unique_ptr<ClientHandler> mClientHandler;
  // Last: destroyed first, while its handler and the logic still exist.
  std::unique_ptr<Abstractions::IAckRawClient> mBaseTransport;
  // The inner transport's threads name it through ToString while it is being
  // torn down.
  mutable std::mutex mBaseTextLock;
};

// ---------------------------------------------------------------- server

class AcknowledgerWrapper : public IRawServerAcknowledger<IAckRawServerHandler> {
 public:
  using OnFail = std::function<void(const std::string&)>;

  void Init(IRawServerAcknowledger<IAckRawServerHandler>* wrappedAcknowledger, OnFail onFail);
  std::shared_ptr<IAckRawServerHandler> TryAck(const ByteArraySegment& ackData, ILogger* logger) override;

 protected:
  // A new handler wrapper (with a new logic) for each attempt.
  virtual std::shared_ptr<IHandlerWrapper> ConstructWrapper() = 0;

 private:
  OnFail mOnFail;
  std::atomic<IRawServerAcknowledger<IAckRawServerHandler>*> mWrappedAcknowledger{nullptr};
};

// One connection: the handler the inner server calls and the endpoint the
// user's handler talks to.
class HandlerWrapper final : public IHandlerWrapper, public virtual IAckRawClientEndpoint {
 public:
  explicit HandlerWrapper(std::unique_ptr<IAckRawWrapperServerLogic> logic) : mLogic(std::move(logic)) {}

  IAckRawWrapperServerLogic* Logic() const { return mLogic.get(); }

  void Init(std::shared_ptr<IAckRawServerHandler> wrappedHandler) override;
  ByteArraySegment CheckAckData(const ByteArraySegment& ackData) override { return mLogic->ProcessAckData(ackData); }

  AckBytes GetAckResponse() override;
  void OnConnected(IAckRawClientEndpoint* endPoint) override;
  void OnReceived(IMemoryBufferHolder* receivedBuffer) override;
  void OnDisconnected(const StopReasonPtr& reason) override;

  EndPointPtr RemoteEndPoint() const override;
  bool IsConnected() const override;
  int32_t MessageMaxByteSize() const override;
  SendResult Send(IMemoryBufferHolder* bufferToSend) override;
  bool Disconnect(StopReasonPtr reason) override;

 private:
  std::unique_ptr<IAckRawWrapperServerLogic> mLogic;
  std::shared_ptr<IAckRawServerHandler> mWrappedHandler;
  std::atomic<IAckRawClientEndpoint*> mWrappedEndpoint{nullptr};
  std::mutex mSendCallSerializer;
};

// An acknowledger wrapper whose handler wrappers get their logic from a maker.
class LogicAcknowledgerWrapper final : public AcknowledgerWrapper {
 public:
  using LogicMaker = std::function<std::unique_ptr<IAckRawWrapperServerLogic>()>;
  explicit LogicAcknowledgerWrapper(LogicMaker makeLogic) : mCtor(std::move(makeLogic)) {}

 protected:
  std::shared_ptr<IHandlerWrapper> ConstructWrapper() override {
    return std::make_shared<HandlerWrapper>(mCtor());
  }

 private:
  LogicMaker mCtor;
};

class AckRawWrapperServer : public Core::AckRawServer, public virtual Abstractions::IAckReliableRawServer {
 public:
  using WrapperConstructor = std::function<std::unique_ptr<AcknowledgerWrapper>()>;

  AckRawWrapperServer(std::string typeName, std::unique_ptr<Abstractions::IAckRawServer> core,
                      WrapperConstructor wrapperConstructor);
  ~AckRawWrapperServer() override;

  int32_t MessageMaxByteSize() const override;
  std::string ToString() const override;

 protected:
  Acknowledger* SetupAcknowledger(Acknowledger* baseAcknowledger) override;
  bool TryStart() override;
  void OnStopped(const StopReasonPtr& reason) override;

 private:
  WrapperConstructor mWrapperConstructor;
  std::unique_ptr<AcknowledgerWrapper> mAcknowledgerWrapper;
  // Last: destroyed first, while the acknowledger wrapper still exists.
  std::unique_ptr<Abstractions::IAckRawServer> mCore;
  // The core's threads name it through ToString while it is being torn down.
  mutable std::mutex mCoreTextLock;
};

}  // namespace Transport::Transports::ProtocolWrapper::AckRaw
