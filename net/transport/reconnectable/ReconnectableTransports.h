#pragma once

// The session layer in a chain: "reconnectable|" + the disconnect time-out in
// seconds + ":" + the inner address. The client runs one session logic per
// start and builds a fresh inner chain for every connection attempt; the
// server answers its inner server's acknowledgement requests with the
// session handshake and runs the sessions on a shared pair of drivers.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "core/logic/PeriodicMultiLogicDriver.h"
#include "net/transport/TransportBase.h"
#include "net/transport/reconnectable/ReconnectableLogic.h"
#include "net/transport/reconnectable/SessionMap.h"

namespace Transport::Transports::Reconnectable {

using Abstractions::IAckReliableRawClient;
using Abstractions::IAckReliableRawServer;
using Transport::Reconnectable::ReconnectableClientLogic;
using Transport::Reconnectable::ReconnectableInfo;
using Transport::Reconnectable::ReconnectableServerLogic;
using Transport::Reconnectable::SessionId;
using Transport::Reconnectable::SessionMap;
using Shared::SystemTimeSpan;

// Tick period of every session logic, milliseconds.
constexpr int32_t SessionQuantLength = 20;

class AckRawReconnectableClient final : public Core::AckRawClient, public virtual IAckReliableRawClient {
 public:
  using TransportProducer = std::function<std::unique_ptr<IAckReliableRawClient>()>;

  AckRawReconnectableClient(TransportProducer underlyingTransportProducer, SystemTimeSpan disconnectTimeout,
                            Shared::IPeriodicLogicRunner* reconnectableSharedLogicRunner);
  ~AckRawReconnectableClient() override;

  // "reconnectable-client[" + the session id + "]", or "...[null]" before a start.
  std::string ToString() const override;
  int32_t MessageMaxByteSize() const override;

  // Before the start: the sessions' clock and reconnection jitter (the
  // caller's, outliving the transport).
  void SetClock(const Shared::IDateTimeProvider* clock) { mClock = clock; }
  void SetJitter(ReconnectableClientLogic::Jitter jitter) { mJitter = std::move(jitter); }
  // What the server may leave unconfirmed (before the start).
  void SetDeliveryLimits(const Transport::Reconnectable::DeliverySystemLimits& limits) { mLimits = limits; }
  ReconnectableClientLogic* Logic() const { return mLogic.load(std::memory_order_acquire); }

 protected:
  bool BeginConnect() override;
  void OnReadyToConnect() override {}
  void DestroyTransport(const StopReasonPtr& reason) override;

 private:
  TransportProducer mUnderlyingTransportProducer;
  SystemTimeSpan mDisconnectTimeout;
  Shared::IPeriodicLogicRunner* _reconnectableSharedLogicRunner;
  const Shared::IDateTimeProvider* mClock = &Shared::UtcNowDateTimeProvider::Instance();
  ReconnectableClientLogic::Jitter mJitter;
  Transport::Reconnectable::DeliverySystemLimits mLimits;
  std::atomic<ReconnectableClientLogic*> mLogic{nullptr};
  std::unique_ptr<ReconnectableClientLogic> mOwnedLogic;
  std::shared_ptr<Shared::ILogicDriverCtl> mLogicDriver;
  std::unique_ptr<Shared::PeriodicLogicThreadedDriver> mOwnDriver;
};

class AckRawReconnectableServer final : public Core::AckRawServer,
                                        public virtual IAckReliableRawServer,
                                        public virtual Abstractions::IRawServerAcknowledger<Abstractions::IAckRawServerHandler> {
 public:
  AckRawReconnectableServer(std::unique_ptr<IAckReliableRawServer> coreTransport, SystemTimeSpan disconnectTimeout);
  ~AckRawReconnectableServer() override;

  std::string ToString() const override { return "reconnectable-server"; }
  int32_t MessageMaxByteSize() const override;

  // The server side of the session handshake for one inner connection.
  std::shared_ptr<Abstractions::IAckRawServerHandler> TryAck(const ByteArraySegment& ackData,
                                                             Shared::ILogger* logger) override;

  // Before the start: run the sessions on this runner instead of the two
  // threads of its own, on this clock. Both outlive the server; a runner
  // must run the sessions' stop before the server goes.
  void SetSessionRunner(Shared::IPeriodicLogicRunner* runner) { mSessionRunner = runner; }
  void SetClock(const Shared::IDateTimeProvider* clock) { mClock = clock; }
  void SetSessionsLimit(int32_t limit);
  // What each client may leave unconfirmed (for the sessions made after).
  void SetDeliveryLimits(const Transport::Reconnectable::DeliverySystemLimits& limits);
  // Sessions whose logic has not ended.
  int32_t LiveSessions();
  ReconnectableServerLogic* FindSession(SessionId id) { return mSessionsMap->Find(id); }

 protected:
  bool TryStart() override;
  void OnStopped(const StopReasonPtr& reason) override;

 private:
  struct Live {
    std::shared_ptr<ReconnectableServerLogic> mLogic;
    std::shared_ptr<Shared::ILogicDriverCtl> mCtl;
  };
  std::shared_ptr<Shared::ILogicDriverCtl> RunSession(ReconnectableServerLogic* logic);
  // Forgets the sessions whose logic has ended.
  void Prune();

  std::unique_ptr<IAckReliableRawServer> mCoreTransport;
  SystemTimeSpan mDisconnectTimeout;
  std::unique_ptr<SessionMap<ReconnectableServerLogic>> mSessionsMap;
  std::unique_ptr<Shared::PeriodicMultiLogicMultiDriver> mSessions;
  Shared::IPeriodicLogicRunner* mSessionRunner = nullptr;
  const Shared::IDateTimeProvider* mClock = &Shared::UtcNowDateTimeProvider::Instance();
  std::mutex mLiveLock;
  std::unordered_map<ReconnectableServerLogic*, Live> mLive;
  bool mStopped = false;
  Transport::Reconnectable::DeliverySystemLimits mLimits;
};

class BaseAckRawReconnectableProducer : public Abstractions::ITransportProducer {
 public:
  std::string Name() const override { return std::string(ReconnectableInfo::TransportName); }
  // Whole seconds before the first ':' (above 0), the inner address after it.
  static bool Parse(std::string_view params, SystemTimeSpan& disconnectTimeout, std::string& otherParams);
};

class AckRawReconnectableClientProducer final : public BaseAckRawReconnectableProducer {
 public:
  std::unique_ptr<Abstractions::ITransport> Produce(std::string_view params, Abstractions::ITransportFactory& factory,
                                                    Shared::IPeriodicLogicRunner* logicRunner) override;

  // The client produced last that is still alive, or null.
  static AckRawReconnectableClient* chokak();
  // Every produced client still alive, oldest first.
  static std::vector<AckRawReconnectableClient*> LiveClients();
  // The application's quit: stops every produced client still alive.
  static void StopAll();

  // The registry the clients join when made and leave when destroyed.
  static void Register(AckRawReconnectableClient* client);
  static void Unregister(AckRawReconnectableClient* client);
};

class AckRawReconnectableServerProducer final : public BaseAckRawReconnectableProducer {
 public:
  std::unique_ptr<Abstractions::ITransport> Produce(std::string_view params, Abstractions::ITransportFactory& factory,
                                                    Shared::IPeriodicLogicRunner* logicRunner) override;
};

}  // namespace Transport::Transports::Reconnectable
