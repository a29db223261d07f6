#pragma once

// The engine both ends of the declarative protocol share. A periodic logic:
// its start builds the protocol object, the model factory and the hash and
// numbers the declarations; it wraps every outgoing model or raw message in
// the envelope and hands it to the transport's endpoint, unwraps every
// incoming buffer and dispatches it by declaration id, and stops itself on
// malformed input, failed sends and exceptions of handlers.
//
// Envelope, one element buffer: the declaration id (UInt16), a Bool (true:
// typed), then for a typed message one AbstractArray of the model's bytes
// (its own Serialize with the protocol's factory, no index or presence byte
// in front), for a raw message the raw message's own elements.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Event.h"
#include "core/concurrent/Intention.h"
#include "core/logic/PeriodicLogic.h"
#include "core/time/DateTimeProviders.h"
#include "net/protocol/Protocol.h"
#include "net/transport/Abstractions.h"
#include "net/transport/StopReason.h"
#include "serializer/binary/IDataStructFactory.h"

namespace NewProtocol {

using Shared::ILevelLogger;
using Shared::ILogicDriverCtl;
using Transport::StopReasonPtr;
using Transport::Abstractions::IAckRawBaseEndpoint;
using Transport::Abstractions::IRawBaseHandler;

class IAnyProtocolCtl {
 public:
  virtual ~IAnyProtocolCtl() = default;
  // The table is the caller's and outlives the protocol.
  virtual void SetProtocolHashes(const IModelsHashDB* protocolModelHashes) = 0;
};

class AnySideProtocolBase : public Shared::IPeriodicLogic,
                            public IAnyProtocolCtl,
                            public virtual IRawBaseHandler,
                            public IDataModelSender {
 public:
  ~AnySideProtocolBase() override;
  AnySideProtocolBase(const AnySideProtocolBase&) = delete;
  AnySideProtocolBase& operator=(const AnySideProtocolBase&) = delete;

  // Raised once when the logic has stopped, on the driver's thread.
  Shared::Event<> Stopped;
  // Raised when the connection is up (a client: once the handshake accepted).
  Shared::Event<> Connected;

  bool LogicStarted(ILogicDriverCtl* driver) override;
  void LogicTick() override;
  void LogicStopped() override;

  void OnDisconnected(const StopReasonPtr& reason) override;
  // The engine owns the buffer (released whatever happens).
  void OnReceived(IMemoryBufferHolder* buffer) override;

  SendResult Send(uint16_t declId, IMemoryBufferHolder* data) override;
  SendResult SendModel(uint16_t declId, Serializer::IDataStruct& data) override;

  void SetProtocolHashes(const IModelsHashDB* protocolModelHashes) override;

  // From any thread; null means UserIntention. The first reason wins.
  void Stop(StopReasonPtr reason = nullptr);
  // Every declaration is stopped at the next tick.
  void InvalidateProtocol();

  // Known once started.
  const std::string& ProtocolHash() const { return mProtocolHash; }
  Protocol* GetProtocol() const { return mProtocol.get(); }
  const std::vector<IDeclaration*>& ProtocolDeclarations() const { return mProtocolDeclarations; }
  const Serializer::IDataStructFactory* Factory() const { return mFactory.get(); }
  // The peer's address, VoidEndPoint when not connected.
  Transport::Abstractions::EndPointPtr RemoteEndPoint() const;
  // StopReason::Void until a reason was recorded.
  StopReasonPtr CurrentReasonToStop() const;
  bool IsRunning() const;
  ILevelLogger* Log() const { return mLog.load(std::memory_order_acquire); }

 protected:
  explicit AnySideProtocolBase(const Shared::IDateTimeProvider& timeProvider);

  virtual std::unique_ptr<Protocol> ConstructProtocol() = 0;
  virtual void BindToProtocol(Protocol& protocol) { (void)protocol; }
  // Index = position in the list: a linear factory for a few types, a
  // hashed one for more.
  virtual std::unique_ptr<Serializer::IDataStructFactory> ConstructFactory(const std::vector<TypeHandle>& models);
  virtual bool TryStart() = 0;
  virtual void OnTick(Shared::DateTime now) { (void)now; }
  // The transport's disconnection, after the engine took note of it.
  virtual void HandleDisconnected(const StopReasonPtr& reason) = 0;
  // Once, when the logic has stopped (before Stopped is raised).
  virtual void OnProtocolStopped(const StopReasonPtr& reason) = 0;
  // Once the endpoint is let go at the logic's stop: where a side stops
  // its transport.
  virtual void StopTransport(const StopReasonPtr& reason) { (void)reason; }

  // The connection is up: keeps the endpoint, raises Connected.
  void ConnectEndpoint(IAckRawBaseEndpoint* endpoint);
  IAckRawBaseEndpoint* BaseEndPoint() const { return mEndPoint.load(std::memory_order_acquire); }
  SendResult DoSend(IMemoryBufferHolder* buffer);
  const Shared::IDateTimeProvider& TimeProvider() const { return *mTimeProvider; }
  // The logger for transports (the driver's when it is a full logger).
  Shared::ILogger* TransportLogger() const;

 private:
  void StopDeclarations();
  void Dispatch(IMemoryBufferHolder* buffer);
  void FailOnException(const std::exception& e);

  std::unique_ptr<Protocol> mProtocol;
  std::vector<IDeclaration*> mProtocolDeclarations;
  std::unique_ptr<Serializer::IDataStructFactory> mFactory;
  mutable std::mutex mDriverLock;
  ILogicDriverCtl* mLogicDriver = nullptr;
  bool mRunning = false;
  std::atomic<ILevelLogger*> mLog;
  std::string mProtocolHash;
  std::atomic<IAckRawBaseEndpoint*> mEndPoint{nullptr};
  mutable std::mutex mReasonLock;
  StopReasonPtr mCurrentReasonToStop;
  const IModelsHashDB* mProtocolModelHashes = nullptr;
  Shared::Concurrent::Intention mIntentionToInvalidateProtocol;
  const Shared::IDateTimeProvider* mTimeProvider;
};

// The engine with the endpoint type of its side.
template <class TEndpoint>
class AnySideProtocol : public AnySideProtocolBase {
 public:
  TEndpoint* EndPoint() const { return dynamic_cast<TEndpoint*>(BaseEndPoint()); }

 protected:
  using AnySideProtocolBase::AnySideProtocolBase;
};

// The typed face of a running protocol.
template <class TProtocolDeclarations>
class IGenericProtocol {
 public:
  virtual ~IGenericProtocol() = default;
  virtual Shared::Event<>::Subscription AddStopped(std::function<void()> handler) = 0;
  virtual void RemoveStopped(Shared::Event<>::Subscription subscription) = 0;
  virtual Shared::Event<>::Subscription AddConnected(std::function<void()> handler) = 0;
  virtual void RemoveConnected(Shared::Event<>::Subscription subscription) = 0;
  virtual TProtocolDeclarations* TypedProtocol() const = 0;
  virtual void Stop(StopReasonPtr reason) = 0;
};

}  // namespace NewProtocol
