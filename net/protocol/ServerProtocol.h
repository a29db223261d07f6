#pragma once

// The server end of the declarative protocol: one AckRawServerProtocol per
// connected client, made by a factory when the client's acknowledgement
// request reaches an acknowledged raw server transport. The plain factory
// serves one protocol; the multi factory serves several behind one transport
// and picks one by the protocol name a sub-protocol client puts in front of
// its acknowledgement data. The server answers the handshake with its
// protocol hash, which the client checks.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/logic/PeriodicMultiLogicDriver.h"
#include "net/models/NetModels.h"
#include "net/protocol/AnySideProtocol.h"
#include "net/transport/AckUtils.h"
#include "serializer/naming/ModelNames.h"

namespace NewProtocol {

using Transport::AckBytes;
using Transport::Abstractions::IAckRawClientEndpoint;
using Transport::Abstractions::IAckRawServer;
using Transport::Abstractions::IAckRawServerHandler;
using Transport::Abstractions::IRawServerAcknowledger;

class AckRawServerProtocol : public AnySideProtocol<IAckRawClientEndpoint>,
                             public virtual IAckRawServerHandler,
                             public std::enable_shared_from_this<AckRawServerProtocol> {
 public:
  explicit AckRawServerProtocol(const Shared::IDateTimeProvider& timeProvider = Shared::UtcNowDateTimeProvider::Instance());

  // The UTF-8 bytes of the protocol hash, then the server's own answer.
  AckBytes GetAckResponse() final;
  void OnConnected(IAckRawClientEndpoint* endpoint) final;
  using AnySideProtocolBase::OnDisconnected;
  using AnySideProtocolBase::OnReceived;

  // The driver holds only a plain pointer: the protocol keeps itself alive
  // from its start until its logic has stopped.
  void KeepAliveUntilStopped();
  // Drops that hold for a protocol whose start failed.
  void ReleaseKeepAlive();
  void LogicStopped() override;

 protected:
  // The server's own acknowledgement answer.
  virtual Transport::AckUtils::ByteArray GetServerAckResponse() = 0;
  // Once the connection is up.
  virtual void OnClientConnected() = 0;

  void BindToProtocol(Protocol& protocol) override;
  bool TryStart() override { return true; }
  void HandleDisconnected(const StopReasonPtr& reason) override;
  void OnProtocolStopped(const StopReasonPtr& reason) override { (void)reason; }
  bool IsServerMode() const override { return true; }

 private:
  std::mutex mSelfLock;
  std::shared_ptr<AckRawServerProtocol> mSelf;
};

class AckRawServerProtocolFactoryBase : public IRawServerAcknowledger<IAckRawServerHandler> {
 public:
  using OnTickDelay = std::function<void(int32_t)>;

  // Registers itself as the transport's acknowledger. The factory owns the
  // transport; the table is the caller's.
  AckRawServerProtocolFactoryBase(const IModelsHashDB* protocolModelHashes, std::unique_ptr<IAckRawServer> transport,
                                  OnTickDelay onTickDelay = {});
  ~AckRawServerProtocolFactoryBase() override;
  AckRawServerProtocolFactoryBase(const AckRawServerProtocolFactoryBase&) = delete;
  AckRawServerProtocolFactoryBase& operator=(const AckRawServerProtocolFactoryBase&) = delete;

  // `threadPoolSize` threaded drivers of `tickPeriod` under one multi-logic
  // driver, then the transport. False for a pool size below 1. After
  // UseLogicDriver, that driver instead, each protocol on it with the
  // period `tickPeriod` (the pool size is not used).
  virtual bool Start(Shared::ILogger* logger, DeltaTime tickPeriod, int32_t threadPoolSize);
  // Before Start: the driver the protocols run on (a driver that wakes a
  // protocol by its work, say, rather than ticking them all each period).
  void UseLogicDriver(std::unique_ptr<Shared::IPeriodicMultiLogicDriver> driver);
  std::shared_ptr<IAckRawServerHandler> TryAck(const Shared::ByteArraySegment& ackData, Shared::ILogger* logger) override;
  // Once: the drivers, then the transport.
  void Dispose();

  IAckRawServer* Transport() const { return mTransport.get(); }
  const IModelsHashDB* HashModels() const { return mHashModels; }
  // Protocols running now.
  int32_t Count() const;

 protected:
  // The protocol for one client; null rejects it.
  virtual std::shared_ptr<AckRawServerProtocol> ConstructSSP(const Shared::ByteArraySegment& ackData,
                                                             Shared::ILogger* logger) = 0;
  virtual void Dispose(bool disposing);

 private:
  std::unique_ptr<IAckRawServer> mTransport;
  OnTickDelay mOnTickDelay;
  mutable std::mutex mLock;
  std::unique_ptr<Shared::IPeriodicMultiLogicDriver> mMultiLogic;
  std::unique_ptr<Shared::IPeriodicMultiLogicDriver> mChosenDriver;
  DeltaTime mPeriod;
  const IModelsHashDB* mHashModels;
  bool disposedValue = false;
};

// The factory of one protocol class.
template <class TProtocol>
class AckRawServerProtocolFactory : public AckRawServerProtocolFactoryBase {
 public:
  using AckRawServerProtocolFactoryBase::AckRawServerProtocolFactoryBase;

  bool Start(Shared::ILogger* logger, DeltaTime tickPeriod, int32_t threadPoolSize) override {
    if (!AckRawServerProtocolFactoryBase::Start(logger, tickPeriod, threadPoolSize)) return false;
    logger->i("Started ServerProtocolFactory[{0}]. Hash = '{1}'", Shared::TypeNameOf(typeid(*this)),
              Protocol::GetProtocolHash<TProtocol>(*HashModels()));
    return true;
  }
};

class IAckRawServerProtocolSubFactory {
 public:
  virtual ~IAckRawServerProtocolSubFactory() = default;
  virtual std::string ProtocolName() const = 0;
  virtual std::string CalculateHash(const IModelsHashDB& protocolModelHashes) = 0;
  virtual std::shared_ptr<AckRawServerProtocol> ConstructSSP(const Shared::ByteArraySegment& ackData,
                                                             Shared::ILogger* logger) = 0;
};

template <class TProtocol>
class AckRawServerProtocolSubFactory : public IAckRawServerProtocolSubFactory {
 public:
  // The protocol class's printed name.
  std::string ProtocolName() const override {
    Shared::Protocol::RegisterNetModelNames();
    return Serializer::ModelNames::NameOf<TProtocol>();
  }
  std::string CalculateHash(const IModelsHashDB& protocolModelHashes) override {
    return Protocol::GetProtocolHash<TProtocol>(protocolModelHashes);
  }
};

class AckRawServerProtocolMultiFactory final : public AckRawServerProtocolFactoryBase {
 public:
  struct SubFactory {
    std::string Hash;
    std::string Name;
    std::vector<uint8_t> NameBytes;
    std::unique_ptr<IAckRawServerProtocolSubFactory> Instance;
  };

  using AckRawServerProtocolFactoryBase::AckRawServerProtocolFactoryBase;

  // Refused once started and for a name registered already.
  bool Register(std::unique_ptr<IAckRawServerProtocolSubFactory> subProtocolFactory);
  bool Start(Shared::ILogger* logger, DeltaTime tickPeriod, int32_t threadPoolSize) override;

 protected:
  // The first sub-factory, in registration order, whose name begins the data.
  std::shared_ptr<AckRawServerProtocol> ConstructSSP(const Shared::ByteArraySegment& ackData,
                                                     Shared::ILogger* logger) override;

 private:
  std::mutex mListLock;
  std::vector<SubFactory> mSubFactories;
  bool mStarted = false;
};

}  // namespace NewProtocol
