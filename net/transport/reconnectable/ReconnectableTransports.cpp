/*
 * Runs sessions that outlive their connections, as a client and a server wrapped around an inner
 * acknowledged transport, and parses the parameter strings they are made from. The client gives a
 * session logic the means to build inner transports, runs it on a shared runner or its own thread,
 * and turns the logic's events into its own connect and stop. The server is the inner server's
 * handler: TryAck opens a session or finds the one a returning client names. The session map finds
 * sessions by id while mLive owns them, so the two are updated together. Sessions need a running
 * driver before the inner server accepts anyone.
 */
#include "net/transport/reconnectable/ReconnectableTransports.h"

#include <algorithm>
#include <charconv>

#include "log/Log.h"
#include "net/transport/TransportFactory.h"

namespace Transport::Transports::Reconnectable {

using Transport::Reconnectable::ReconnectableAck;

namespace {

constexpr int32_t SESSION_STACK_KB = 128;


// The clients produced and still alive, oldest first.
struct Registry {
  // Recursive because StopAll holds it while stopping clients: a stop callback that destroys a
  // client re-enters through Unregister on the same thread.
  std::recursive_mutex mLock;
  std::vector<AckRawReconnectableClient*> mClients;
};
Registry& Clients() {
  // Allocated once and never deleted, so a client destroyed during static destruction can still
  // unregister.
  static Registry* const registry = new Registry();
  return *registry;
}

}  // namespace

// ---------------------------------------------------------------- client

AckRawReconnectableClient::AckRawReconnectableClient(TransportProducer underlyingTransportProducer,
                                                     SystemTimeSpan disconnectTimeout,
                                                     Shared::IPeriodicLogicRunner* reconnectableSharedLogicRunner)
    : AckRawClient(std::string(ReconnectableInfo::TransportName)),
      mUnderlyingTransportProducer(std::move(underlyingTransportProducer)),
      mDisconnectTimeout(disconnectTimeout),
      _reconnectableSharedLogicRunner(reconnectableSharedLogicRunner) {}

// The client leaves the registry first, which also waits for a StopAll under way on another
// thread. The logic must go after the driver, which holds a plain pointer to it.
AckRawReconnectableClient::~AckRawReconnectableClient() {
  AckRawReconnectableClientProducer::Unregister(this);
  Stop(nullptr);
  // The own driver joins its thread: the logic has ended when it is gone.
  mOwnDriver.reset();
  // Both handlers capture this, so they are cleared before a logic that may outlive the client is
  // let go. On a shared runner the logic can still be running here. Orphan then makes it own
  // itself, and the pointer is released instead of deleted. When Orphan returns false the reset
  // below deletes it.
  if (mOwnedLogic) {
    mOwnedLogic->OnConnectedEvent().Clear();
    mOwnedLogic->OnStoppedEvent().Clear();
    if (mOwnedLogic->Orphan()) (void)mOwnedLogic.release();  // its logic deletes it
  }
  mLogic.store(nullptr, std::memory_order_release);
  mOwnedLogic.reset();
  mLogicDriver.reset();
}

std::string AckRawReconnectableClient::ToString() const {
  ReconnectableClientLogic* logic = Logic();
  return "reconnectable-client[" + (logic != nullptr ? logic->GetSessionId().ToString() : std::string("null")) + "]";
}

int32_t AckRawReconnectableClient::MessageMaxByteSize() const {
  ReconnectableClientLogic* logic = Logic();
  return logic != nullptr ? logic->MessageMaxByteSize() : 0;
}

// The logic is created here and not in the constructor because it needs the user's handler. Until
// then Logic() is null, which is why ToString and MessageMaxByteSize have a fallback. False means
// there is no producer or the driver did not take the logic.
bool AckRawReconnectableClient::BeginConnect() {
  if (!mUnderlyingTransportProducer) return false;
  mOwnedLogic = std::make_unique<ReconnectableClientLogic>(mUnderlyingTransportProducer, Handler(),
                                                           mDisconnectTimeout, *mClock, mJitter, mLimits);
  ReconnectableClientLogic* logic = mOwnedLogic.get();
  mLogic.store(logic, std::memory_order_release);
  // Both come up from the inner transport's callbacks: they wait until the
  // thread holds no transport lock, so that locks are only taken downwards.
  logic->OnConnectedEvent().Add([this](Abstractions::IAckRawServerEndpoint* endPoint, const ByteArraySegment& response) {
    const bool valid = response.IsValid();
    // The bytes are copied because the deferred call may run after this callback has returned. The
    // flag travels beside them, since an empty vector alone would not tell an invalid response
    // from an empty one.
    std::vector<uint8_t> bytes = valid ? response.Clone().value_or(std::vector<uint8_t>()) : std::vector<uint8_t>();
    Core::RunWhenUnlocked([this, endPoint, valid, bytes = std::move(bytes)]() mutable {
      ConnectionFinished(endPoint, valid ? ByteArraySegment(bytes) : ByteArraySegment());
    });
  });
  logic->OnStoppedEvent().Add([this](const StopReasonPtr& reason) {
    Core::RunWhenUnlocked([this, reason] { Stop(reason); });
  });
  // A shared runner only hands back a control for this logic, and null means it refused. The
  // private driver below owns a thread that the destructor joins.
  if (_reconnectableSharedLogicRunner != nullptr) {
    mLogicDriver = _reconnectableSharedLogicRunner->Run(logic, Shared::DeltaTime(SessionQuantLength));
    return mLogicDriver != nullptr;
  }
  mOwnDriver = std::make_unique<Shared::PeriodicLogicThreadedDriver>(Shared::DeltaTime(SessionQuantLength),
                                                                     SESSION_STACK_KB);
  return mOwnDriver->Start(logic, Log());
}

void AckRawReconnectableClient::DestroyTransport(const StopReasonPtr& reason) {
  (void)reason;
  // The user has heard of the stop: a tick still under way must not begin
  // another attempt or call it.
  if (ReconnectableClientLogic* logic = Logic()) logic->ReleaseUser();
  // Only asked to stop: this may run on the logic's own thread, and the
  // logic itself is kept until the transport goes.
  if (mLogicDriver) mLogicDriver->Stop();
  // At most one of the two drivers exists, depending on the branch BeginConnect took, and neither
  // does if it gave up earlier.
  if (mOwnDriver) mOwnDriver->Stop();
}

// ---------------------------------------------------------------- server

AckRawReconnectableServer::AckRawReconnectableServer(std::unique_ptr<IAckReliableRawServer> coreTransport,
                                                     SystemTimeSpan disconnectTimeout)
    : AckRawServer(std::string(ReconnectableInfo::TransportName)),
      mCoreTransport(std::move(coreTransport)),
      mDisconnectTimeout(disconnectTimeout),
      mSessionsMap(std::make_unique<SessionMap<ReconnectableServerLogic>>(ReconnectableInfo::ServerConnectionsLimit)) {
  if (mCoreTransport) AppendControl(static_cast<Abstractions::IControlProvider*>(mCoreTransport.get()));
}

AckRawReconnectableServer::~AckRawReconnectableServer() {
  Stop(nullptr);
  if (mCoreTransport) mCoreTransport->Stop(nullptr);
  // The drivers go before the map of live sessions is emptied, because they run the logics through
  // plain pointers while mLive holds the owning ones.
  mSessions.reset();
  std::unordered_map<ReconnectableServerLogic*, Live> live;
  {
    // Swapped out so that the controls are stopped, and the logics released at the end of the
    // scope, without holding the lock.
    std::lock_guard<std::mutex> lock(mLiveLock);
    live.swap(mLive);
  }
  for (auto& entry : live) {
    if (entry.second.mCtl) entry.second.mCtl->Stop();
  }
}

void AckRawReconnectableServer::SetDeliveryLimits(const Transport::Reconnectable::DeliverySystemLimits& limits) {
  // Reaches only sessions opened later: TryAck copies the limits under this lock when it creates a
  // logic.
  std::lock_guard<std::mutex> lock(mLiveLock);
  mLimits = limits;
}

void AckRawReconnectableServer::SetSessionsLimit(int32_t limit) {
  // The new map is empty and is swapped in without a lock, so call this before the start. A
  // session added earlier could no longer be found by its id.
  mSessionsMap = std::make_unique<SessionMap<ReconnectableServerLogic>>(limit);
}

int32_t AckRawReconnectableServer::MessageMaxByteSize() const {
  // What a session can carry: the inner limit less the session's framing.
  const int32_t inner = mCoreTransport ? mCoreTransport->MessageMaxByteSize() : 0;
  // An inner limit at or below the reserve gives 0 and never a negative size; one byte above it
  // leaves room for one user byte.
  return inner > ReconnectableServerLogic::FramingReserve ? inner - ReconnectableServerLogic::FramingReserve : 0;
}

bool AckRawReconnectableServer::TryStart() {
  if (!mCoreTransport) return false;
  // Own drivers are needed only without an outside runner. They start before the inner transport
  // because TryAck may need RunSession as soon as that transport accepts connections.
  if (mSessionRunner == nullptr) {
    std::vector<std::unique_ptr<Shared::IPeriodicLogicDriver>> drivers;
    for (int i = 0; i < 2; ++i) {
      drivers.push_back(
          std::make_unique<Shared::PeriodicLogicThreadedDriver>(Shared::DeltaTime(SessionQuantLength), SESSION_STACK_KB));
    }
    mSessions = std::make_unique<Shared::PeriodicMultiLogicMultiDriver>(std::move(drivers));
    if (!mSessions->Start(Log())) return false;
  }
  if (!mCoreTransport->Init(this)) return false;
  return mCoreTransport->Start(
      [this](const StopReasonPtr& reason) {
        // IsStarted is checked when the deferred call runs, not when it is queued. A stop of this
        // server also stops the inner transport, and that must not be reported as a failure.
        Core::RunWhenUnlocked([this, reason] {
          if (IsStarted()) Fail(reason, "Unexpected underlying transport stop");
        });
      },
      Log());
}

void AckRawReconnectableServer::OnStopped(const StopReasonPtr& reason) {
  if (mCoreTransport) mCoreTransport->Stop(reason);
  {
    std::lock_guard<std::mutex> lock(mLiveLock);
    // Set under the lock that TryAck takes to enter a session. A session is thus either in mLive
    // already and disconnected below, or TryAck sees the flag and refuses it.
    mStopped = true;
    for (auto& entry : mLive) {
      entry.second.mLogic->Disconnect(reason);
      // The control is still null for a session that TryAck has entered but whose driver has not
      // returned one yet.
      if (entry.second.mCtl) entry.second.mCtl->Stop();
    }
  }
  // Runs after mLiveLock is released, as the lock is not recursive and closing sessions call user
  // handlers, which may ask this server for something like LiveSessions. With an outside runner
  // mSessions is null, and the requests above are what ends the sessions.
  if (mSessions) {
    mSessions->Stop();
    mSessions.reset();  // every session logic stops and closes
  }
}

// Null when there is neither a runner nor own drivers, as before the start or after OnStopped;
// TryAck then withdraws the session.
std::shared_ptr<Shared::ILogicDriverCtl> AckRawReconnectableServer::RunSession(ReconnectableServerLogic* logic) {
  if (mSessionRunner != nullptr) return mSessionRunner->Run(logic, Shared::DeltaTime(SessionQuantLength));
  if (mSessions) return mSessions->Append(logic, Shared::DeltaTime(SessionQuantLength));
  return nullptr;
}

// Frees sessions whose LogicStopped has finished; an earlier release could leave a driver with a
// dangling pointer. The owners are moved to a local list so that destructors, including those of
// user handlers, run outside the lock.
void AckRawReconnectableServer::Prune() {
  std::vector<std::shared_ptr<ReconnectableServerLogic>> ended;
  {
    std::lock_guard<std::mutex> lock(mLiveLock);
    for (auto it = mLive.begin(); it != mLive.end();) {
      if (it->second.mLogic->HasEnded()) {
        ended.push_back(std::move(it->second.mLogic));
        it = mLive.erase(it);
      } else {
        ++it;
      }
    }
  }
  ended.clear();
}

int32_t AckRawReconnectableServer::LiveSessions() {
  std::lock_guard<std::mutex> lock(mLiveLock);
  int32_t count = 0;
  // Stopped sessions stay in mLive until the next Prune, so the state decides and not the size:
  // three entries with one stopped count as 2.
  for (auto& entry : mLive) count += entry.first->CurrentState() != ReconnectableServerLogic::State::Stopped;
  return count;
}

// Null refuses the connection. Otherwise the session logic itself is returned as the handler, and
// the user's handler is reached only through it.
std::shared_ptr<Abstractions::IAckRawServerHandler> AckRawReconnectableServer::TryAck(const ByteArraySegment& ackData,
                                                                                      Shared::ILogger* logger) {
  (void)logger;
  Prune();
  SessionId id;
  ByteArraySegment userData;
  if (!ReconnectableAck::ParseRequest(ackData, id, userData)) return nullptr;

  // A negative id asks for a new session. The user judges the data first, before an id or a driver
  // is taken. Each later failure undoes the steps already made.
  if (id.mId < 0) {
    std::shared_ptr<Abstractions::IAckRawServerHandler> user = TryConnectNewClient(userData);
    if (!user) return nullptr;
    Transport::Reconnectable::DeliverySystemLimits limits;
    {
      std::lock_guard<std::mutex> lock(mLiveLock);
      limits = mLimits;
    }
    auto logic = std::make_shared<ReconnectableServerLogic>(user, mDisconnectTimeout, *mClock, limits);
    ReconnectableServerLogic* raw = logic.get();
    // Shared by both handlers so that the user hears OnDisconnected at most once, and only after
    // OnConnected was begun. It is set before the user is called, so a stop arriving during that
    // call is still reported.
    auto told = std::make_shared<std::atomic<bool>>(false);
    logic->OnConnectedEvent().Add([user, told](Abstractions::IAckRawClientEndpoint* endPoint) {
      told->store(true);
      user->OnConnected(endPoint);
    });
    // Captures the plain pointer: an owning one stored in the logic's own event would keep the
    // logic alive for good.
    logic->OnStoppedEvent().Add([this, raw, user, told](const StopReasonPtr& reason) {
      Log()->i("{0} is closed", raw->ToString());
      if (told->exchange(false)) user->OnDisconnected(reason);
      mSessionsMap->RemoveSession(raw->Id());
    });
    const SessionId newId = mSessionsMap->AddSession(raw);
    if (!newId.IsValid()) return nullptr;
    if (!logic->Attach(newId, userData)) {
      mSessionsMap->RemoveSession(newId);
      return nullptr;
    }
    {
      std::lock_guard<std::mutex> lock(mLiveLock);
      if (mStopped) {
        mSessionsMap->RemoveSession(newId);
        return nullptr;
      }
      // Entered before the logic runs, so that OnStopped can find it from its first tick. The
      // control is known only after RunSession and is filled in below.
      mLive.emplace(raw, Live{logic, nullptr});
    }
    std::shared_ptr<Shared::ILogicDriverCtl> ctl = RunSession(raw);
    if (!ctl) {
      std::lock_guard<std::mutex> lock(mLiveLock);
      mLive.erase(raw);
      mSessionsMap->RemoveSession(newId);
      return nullptr;
    }
    {
      std::lock_guard<std::mutex> lock(mLiveLock);
      // Looked up again because the lock was released meanwhile, and a session that ended at once
      // may have been pruned by another request.
      auto it = mLive.find(raw);
      if (it != mLive.end()) it->second.mCtl = std::move(ctl);
    }
    return logic;
  }

  // The map's pointer serves only as a key into mLive and is not dereferenced. The owning pointer
  // taken under the lock keeps the logic alive for the rest of the call, even if it is pruned.
  ReconnectableServerLogic* found = mSessionsMap->Find(id);
  std::shared_ptr<ReconnectableServerLogic> logic;
  if (found != nullptr) {
    std::lock_guard<std::mutex> lock(mLiveLock);
    auto it = mLive.find(found);
    if (it != mLive.end()) logic = it->second.mLogic;
  }
  if (!logic || logic->CurrentState() == ReconnectableServerLogic::State::Stopped) {
    Log()->w("Session[{0}] not found", id.ToString());
    return nullptr;
  }
  if (!logic->Reattach(userData)) {
    Log()->w("Session[{0}] rejected user reconnection", id.ToString());
    return nullptr;
  }
  return logic;
}

// ---------------------------------------------------------------- producers

bool BaseAckRawReconnectableProducer::Parse(std::string_view params, SystemTimeSpan& disconnectTimeout,
                                            std::string& otherParams) {
  // The outputs are reset first, so a refused string leaves zero and an empty rest. For example,
  // "30:a:b" gives 30 seconds and "a:b", as only the first colon splits.
  disconnectTimeout = SystemTimeSpan::Zero();
  otherParams.clear();
  const size_t colon = params.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view number = params.substr(0, colon);
  // from_chars does not accept a leading plus, so one is removed: "+30" reads as 30, while "++30"
  // fails.
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  int32_t seconds = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), seconds);
  // The whole number must be consumed, so "30s" is refused, as is a value beyond 32 bits. Zero and
  // negative values fail the next check.
  if (number.empty() || error != std::errc() || end != number.data() + number.size()) return false;
  if (seconds <= 0) return false;
  // Widened before multiplying, so that a long timeout does not overflow 32 bits.
  disconnectTimeout = SystemTimeSpan(int64_t(seconds) * SystemTimeSpan::TicksPerSecond);
  otherParams = std::string(params.substr(colon + 1));
  return true;
}

std::unique_ptr<Abstractions::ITransport> AckRawReconnectableClientProducer::Produce(
    std::string_view params, Abstractions::ITransportFactory& factory, Shared::IPeriodicLogicRunner* logicRunner) {
  SystemTimeSpan timeout;
  std::string inner;
  if (!Parse(params, timeout, inner)) return nullptr;
  // Built once only to check its kind; never started.
  if (!ConstructNested<IAckReliableRawClient>(factory, inner, logicRunner)) return nullptr;
  // The logic calls this for every connection attempt. The factory is captured by reference and
  // the runner as a plain pointer, so both must outlive the client.
  auto client = std::make_unique<AckRawReconnectableClient>(
      [&factory, inner, logicRunner]() { return ConstructNested<IAckReliableRawClient>(factory, inner, logicRunner); },
      timeout, logicRunner);
  Register(client.get());
  return client;
}

void AckRawReconnectableClientProducer::Register(AckRawReconnectableClient* client) {
  Registry& registry = Clients();
  std::lock_guard<std::recursive_mutex> lock(registry.mLock);
  registry.mClients.push_back(client);
}

void AckRawReconnectableClientProducer::Unregister(AckRawReconnectableClient* client) {
  Registry& registry = Clients();
  std::lock_guard<std::recursive_mutex> lock(registry.mLock);
  auto& clients = registry.mClients;
  // Does nothing for a client that was constructed directly and never registered.
  clients.erase(std::remove(clients.begin(), clients.end(), client), clients.end());
}

AckRawReconnectableClient* AckRawReconnectableClientProducer::chokak() {
  Registry& registry = Clients();
  std::lock_guard<std::recursive_mutex> lock(registry.mLock);
  // The most recently produced client still alive. The caller does not own it, and nothing keeps
  // it alive once the lock is released.
  return registry.mClients.empty() ? nullptr : registry.mClients.back();
}

std::vector<AckRawReconnectableClient*> AckRawReconnectableClientProducer::LiveClients() {
  Registry& registry = Clients();
  std::lock_guard<std::recursive_mutex> lock(registry.mLock);
  return registry.mClients;
}

void AckRawReconnectableClientProducer::StopAll() {
  Registry& registry = Clients();
  // Held throughout, so that no client goes away on another thread while it
  // is stopped; one destroyed by a stop callback leaves the list on the way.
  std::lock_guard<std::recursive_mutex> lock(registry.mLock);
  std::vector<AckRawReconnectableClient*> stopped;
  // Each round searches from the beginning, because a stop callback may change the list and
  // invalidate iterators. With A, B and C, if stopping A destroys B, the next round skips A and
  // finds C.
  for (;;) {
    AckRawReconnectableClient* next = nullptr;
    for (AckRawReconnectableClient* client : registry.mClients) {
      if (std::find(stopped.begin(), stopped.end(), client) == stopped.end()) {
        next = client;
        break;
      }
    }
    if (next == nullptr) return;
    stopped.push_back(next);
    next->Stop(nullptr);
  }
}

std::unique_ptr<Abstractions::ITransport> AckRawReconnectableServerProducer::Produce(
    std::string_view params, Abstractions::ITransportFactory& factory, Shared::IPeriodicLogicRunner* logicRunner) {
  (void)logicRunner;
  SystemTimeSpan timeout;
  std::string inner;
  if (!Parse(params, timeout, inner)) return nullptr;
  // Unlike the client's trial transport, this one is kept and carries all sessions. No runner is
  // passed to it.
  auto core = ConstructNested<IAckReliableRawServer>(factory, inner, nullptr);
  if (!core) return nullptr;
  return std::make_unique<AckRawReconnectableServer>(std::move(core), timeout);
}

}  // namespace Transport::Transports::Reconnectable
