/*
 * Runs the life cycle shared by transports: one re-entrant lock per transport guards the valid and
 * started flags, and a start, stop or failure goes through it into the concrete transport and its
 * handler. Start calls TryStart, then OnStarted; Stop and Fail meet in StopUnderLock, which tells
 * OnStopped first and the owner's callback last. Fail also clears the valid flag, which nothing
 * here sets again, whereas a plain Stop leaves the transport valid. On top of this the client
 * keeps its connection states and the server hands arriving clients to its acknowledger; both need
 * Init before Start.
 */
#include "net/transport/TransportBase.h"

#include <stdexcept>

#include "core/TypeName.h"
#include "log/Loggers.h"
#include "log/json/JsonObject.h"
#include "net/transport/Utils.h"

namespace Transport::Transports::Core {

using Abstractions::IAckRawClientHandler;
using Abstractions::IAckRawServerHandler;
using Abstractions::IAckRawServerEndpoint;

// ---------------------------------------------------------------- TransportLock

namespace {
// Counts the different locks this thread holds, not re-entries: an outer lock taken twice and an
// inner one taken once give 2.
thread_local int32_t tHeldLocks = 0;
thread_local std::vector<std::function<void()>> tDeferred;

// A throwing action is logged and the next one still runs: this is reached from unlock(), usually
// inside a lock_guard's destructor, which must not throw.
void RunDeferred() noexcept {
  while (tHeldLocks == 0 && !tDeferred.empty()) {
    std::vector<std::function<void()>> actions;
    // Taken out before running: an action may lock a transport and defer more calls, and appending
    // to the vector being iterated would invalidate the loop.
    actions.swap(tDeferred);
    for (auto& action : actions) {
      try {
        action();
      } catch (const std::exception& e) {
        Shared::LogFront::wtf(e);
      } catch (...) {
        Shared::LogFront::wtf(std::runtime_error("non-standard exception in a deferred transport call"));
      }
    }
  }
}
}  // namespace

void TransportLock::lock() {
  const std::thread::id self = std::this_thread::get_id();
  // Relaxed order is enough: only this thread stores its own id, so a match proves it is the
  // holder, and any other value leads to the mutex, which does the ordering.
  if (mOwner.load(std::memory_order_relaxed) == self) {
    ++mDepth;
    return;
  }
  mMutex.lock();
  mOwner.store(self, std::memory_order_relaxed);
  mDepth = 1;
  ++tHeldLocks;
}

void TransportLock::unlock() {
  // Taken twice, the depth is 2: the first unlock leaves 1 and returns, the second goes on to free
  // the mutex.
  if (--mDepth > 0) return;
  // Cleared while the mutex is still held; after the release it could wipe the id the next holder
  // has just stored.
  mOwner.store(std::thread::id(), std::memory_order_relaxed);
  mMutex.unlock();
  // Comes after the mutex is free, so a deferred action can take this or another layer's lock.
  // With two layers locked, releasing the inner one takes the count from 2 to 1 and runs nothing;
  // releasing the outer one reaches 0 and runs the queue.
  if (--tHeldLocks == 0) RunDeferred();
}

void RunWhenUnlocked(std::function<void()> action) {
  if (tHeldLocks == 0) {
    action();
    return;
  }
  tDeferred.push_back(std::move(action));
}

// ---------------------------------------------------------------- AbstractTransport

AbstractTransport::AbstractTransport()
    : mControlProvider(&Utils::VoidControlProvider::Instance()), mLogger(&Shared::Log::VoidLogger()) {}

AbstractTransport::~AbstractTransport() = default;

bool AbstractTransport::IsValid() const {
  std::lock_guard<TransportLock> lock(mLocker);
  return mIsValid;
}

bool AbstractTransport::IsStarted() const {
  std::lock_guard<TransportLock> lock(mLocker);
  return mIsValid && mStarted;
}

// Null selects the void logger, so users of Log() need no null check.
void AbstractTransport::SetLog(ILogger* logger) {
  mLogger.store(logger != nullptr ? logger : &Shared::Log::VoidLogger(), std::memory_order_release);
}

std::string AbstractTransport::ToString() const { return Shared::TypeNameOfObject(*this); }

template <class F>
void AbstractTransport::Guarded(F&& call) noexcept {
  try {
    call();
  } catch (const std::exception& e) {
    // The logger may throw too, and an exception leaving this noexcept function would end the
    // process.
    try {
      Log()->wtf(e);
    } catch (...) {
    }
  } catch (...) {
    try {
      Log()->wtf(std::runtime_error("non-standard exception during a transport stop"));
    } catch (...) {
    }
  }
}

// Starting a transport that already runs is a failure: it becomes invalid and is stopped. True
// means that TryStart succeeded; OnStarted may already have stopped the transport again by the
// time this returns.
bool AbstractTransport::Start(OnStoppedCallback onStopped, ILogger* logger) {
  std::lock_guard<TransportLock> lock(mLocker);
  if (!mIsValid) return false;
  if (mStarted) {
    Fail("Start", "Started more than once");
    return false;
  }
  // Done before TryStart so that its failures reach the tagged logger. Loggers of earlier starts
  // are kept, since another thread may still be using a pointer it got from Log().
  if (logger != nullptr) {
    auto tagged = Shared::DynamicPrefixLoggerWrapperExt::Wrap(*logger, "transport", [this] { return ToString(); });
    ILogger* raw = tagged.get();
    {
      std::lock_guard<std::mutex> owned(mOwnedLock);
      mOwnedLoggers.push_back(std::move(tagged));
    }
    mLogger.store(raw, std::memory_order_release);
  }
  if (TryStart()) {
    // Stored only after TryStart succeeded, so a failed start is told by the return value and the
    // log, not by the callback. The started flag is set before OnStarted, because a stop from
    // inside it would otherwise be ignored.
    mOnStopped = std::move(onStopped);
    mStarted = true;
    OnStarted();
    return true;
  }
  Fail("Start", "Failed to start");
  return false;
}

// The flag falls first, so a Stop or Fail made from OnStopped or the callback finds nothing to
// stop and the notices are not repeated.
void AbstractTransport::StopUnderLock(const StopReasonPtr& reported) {
  mStarted = false;
  Guarded([&] { OnStopped(reported); });
  // Moved out before the call: a callback that starts the transport again can store a new one
  // without it being cleared here.
  OnStoppedCallback callback = std::move(mOnStopped);
  mOnStopped = nullptr;
  if (callback) Guarded([&] { callback(reported); });
}

// False only for an invalid transport; a valid one that is not running gives true and notifies
// nobody. A given reason is wrapped in Induced with this transport's type, so each layer that
// passes a stop on adds one level.
bool AbstractTransport::Stop(StopReasonPtr reason) {
  std::lock_guard<TransportLock> lock(mLocker);
  if (!mIsValid) return false;
  if (mStarted) {
    StopReasonPtr reported = reason ? StopReasonPtr(MakeReason<StopReasons::Induced>(Type(), std::move(reason)))
                                    : StopReasonPtr(MakeReason<StopReasons::Unknown>(Type()));
    StopUnderLock(reported);
  }
  return true;
}

// Validity goes first, so whoever is notified already sees an invalid transport. A second failure
// finds the started flag down and reports no second stop.
void AbstractTransport::Fail(const std::shared_ptr<const StopReasons::AnyFail>& reason) {
  std::lock_guard<TransportLock> lock(mLocker);
  mIsValid = false;
  if (mStarted) StopUnderLock(reason);
}

void AbstractTransport::Fail(const StopReasonPtr& cause, std::string failMessage) {
  Fail(MakeReason<StopReasons::ChainFail>(Type(), cause, std::move(failMessage)));
}

void AbstractTransport::ReportFailure(std::string_view method, const StopReasonPtr& reason) {
  // Kept in a local because the logger gets only a raw pointer to the printed object.
  const auto json = reason->Print();
  Log()->e("[{}()]: {@failReason}", method, static_cast<JsonFactory::IExternalJson*>(json.get()));
}

void AbstractTransport::FailWithText(std::string_view method, std::string_view text, Shared::LogArgs args) {
  auto reason = std::make_shared<const StopReasons::TextFail>(Type(), text, args);
  ReportFailure(method, reason);
  Fail(reason);
}

void AbstractTransport::FailReason(std::string_view method, const std::shared_ptr<const StopReasons::AnyFail>& reason) {
  ReportFailure(method, reason);
  Fail(reason);
}

void AbstractTransport::FailException(std::string_view method, const std::exception& exception, std::string text) {
  auto reason = MakeReason<StopReasons::ExceptionFail>(Type(), exception, std::move(text));
  ReportFailure(method, reason);
  Fail(reason);
}

// Grows a chain without the transport lock: after A and then B are attached, the root combines
// (void, A) with B. Older roots stay owned because newer ones refer to them and lookups may still
// be walking them.
void AbstractTransport::AppendControl(IControlProvider* provider) {
  if (provider == nullptr) return;
  IControlProvider* old = mControlProvider.load(std::memory_order_acquire);
  for (;;) {
    auto combined = std::make_unique<Utils::CombinedControlProvider>(old, provider);
    IControlProvider* raw = combined.get();
    // On failure `old` receives the current root, and the next round builds a fresh pair on it, so
    // an attachment made by another thread meanwhile is not lost.
    if (mControlProvider.compare_exchange_weak(old, raw, std::memory_order_acq_rel, std::memory_order_acquire)) {
      std::lock_guard<std::mutex> owned(mOwnedLock);
      mOwnedProviders.push_back(std::move(combined));
      return;
    }
  }
}

void AbstractTransport::AppendControl(IControl* control) {
  if (control == nullptr) return;
  auto single = std::make_unique<Utils::SingleControlProvider>(control);
  IControlProvider* raw = single.get();
  {
    std::lock_guard<std::mutex> owned(mOwnedLock);
    mOwnedProviders.push_back(std::move(single));
  }
  AppendControl(raw);
}

IControl* AbstractTransport::TryGetControl(const ControlType& type, std::optional<std::string_view> name) {
  return mControlProvider.load(std::memory_order_acquire)->TryGetControl(type, name);
}

void AbstractTransport::GetControls(const ControlType& type, std::optional<std::string_view> name,
                                    std::vector<IControl*>& out) {
  mControlProvider.load(std::memory_order_acquire)->GetControls(type, name, out);
}

// ---------------------------------------------------------------- AckRawClient

std::string_view ToString(AckRawClient::State state) {
  switch (state) {
    case AckRawClient::State::Constructed: return "Constructed";
    case AckRawClient::State::Initialized: return "Initialized";
    case AckRawClient::State::Connecting: return "Connecting";
    case AckRawClient::State::Connected: return "Connected";
    case AckRawClient::State::Disconnected: return "Disconnected";
  }
  return "Unknown";
}

AckRawClient::AckRawClient(std::string typeName) : mTypeName(std::move(typeName)) {}

// Allowed once, before the start; another call fails the client for good and stops it if it runs.
bool AckRawClient::Init(IAckRawClientHandler* handler) {
  std::lock_guard<TransportLock> lock(Locker());
  if (!IsValid()) return false;
  if (handler == nullptr) {
    Fail("Init", "handler is null");
    return false;
  }
  // The callback asks for Log() at each violation, so it follows the logger that Start installs
  // later.
  IAckRawClientHandler* tested =
      AckRawClientHandler::Test(handler, [this](const std::string& violation) { Log()->e("{0}", violation); });
  IAckRawClientHandler* setUp = SetupHandler(tested);
  if (setUp == nullptr) {
    Fail("Init", "failed to setup handler");
    return false;
  }
  const State state = CurrentState();
  if (IsStarted() || state != State::Constructed) {
    Fail("Init", "Wrong transport state (state={0}, started={1})", state, IsStarted());
    return false;
  }
  mHandler.store(setUp, std::memory_order_release);
  SetState(State::Initialized);
  return true;
}

bool AckRawClient::IsInited() const {
  std::lock_guard<TransportLock> lock(Locker());
  return CurrentState() != State::Constructed;
}

bool AckRawClient::IsConnected() const {
  std::lock_guard<TransportLock> lock(Locker());
  return CurrentState() == State::Connected;
}

// Needs the Initialized state, which a stop of a connecting or connected client replaces by
// Disconnected: such a client cannot be started again.
bool AckRawClient::TryStart() {
  if (CurrentState() != State::Initialized) {
    Fail("TryStart", "Transport is not initialized");
    return false;
  }
  if (!BeginConnect()) {
    Fail("TryStart", "Transport implementation failed to begin connection process");
    return false;
  }
  // BeginConnect may have moved the state itself, which must not be overwritten.
  if (CurrentState() == State::Initialized) SetState(State::Connecting);
  return true;
}

void AckRawClient::OnStarted() { OnReadyToConnect(); }

void AckRawClient::ConnectionFinished(IAckRawServerEndpoint* endPoint, const ByteArraySegment& ackResponse) {
  std::lock_guard<TransportLock> lock(Locker());
  const State state = CurrentState();
  if (state == State::Connecting) {
    // Set before the handler is told, so a stop made from OnConnected is followed by
    // OnDisconnected.
    SetState(State::Connected);
    if (IAckRawClientHandler* handler = Handler()) handler->OnConnected(endPoint, ackResponse);
    return;
  }
  // An answer that comes after the client has stopped ends here without effect, since Stop ignores
  // a transport that is not started; a second one while connected stops the client.
  Stop(StopReasons::TextFail::Make(Type(), "Transport has wrong state '{0}' instead of 'Connecting'", state));
}

void AckRawClient::ConnectionFailed() {
  std::lock_guard<TransportLock> lock(Locker());
  const State state = CurrentState();
  if (state == State::Connecting) {
    Fail("ConnectionFinished", "Connection failed");
    return;
  }
  Stop(StopReasons::TextFail::Make(Type(), "Transport has wrong state '{0}' instead of 'Connecting'", state));
}

void AckRawClient::Disconnected() { Stop(nullptr); }

// A client that was still connecting gets OnStopped alone; a connected one gets OnDisconnected
// first. Both calls are made before the state changes and the connection is destroyed.
void AckRawClient::OnStopped(const StopReasonPtr& reason) {
  const State state = CurrentState();
  if (state != State::Connecting && state != State::Connected) return;
  IAckRawClientHandler* handler = Handler();
  if (handler != nullptr) {
    if (state == State::Connected) handler->OnDisconnected(reason);
    handler->OnStopped(reason);
  }
  SetState(State::Disconnected);
  DestroyTransport(reason);
}

// ---------------------------------------------------------------- AckRawServer

AckRawServer::AckRawServer(std::string typeName) : mTypeName(std::move(typeName)) {}

bool AckRawServer::Init(Acknowledger* acknowledger) {
  std::lock_guard<TransportLock> lock(Locker());
  if (!IsValid()) return false;
  if (IsStarted() || mIsInitialized) {
    Fail("Init", "Wrong transport state (initialized={0}, started={1})", mIsInitialized, IsStarted());
    return false;
  }
  if (acknowledger == nullptr) {
    Fail("Init", "acknowledger is null");
    return false;
  }
  Acknowledger* setUp = SetupAcknowledger(acknowledger);
  if (setUp == nullptr) {
    Fail("Init", "SetupAcknowledger() returned null");
    return false;
  }
  mAcknowledger.store(setUp, std::memory_order_release);
  mIsInitialized = true;
  return true;
}

bool AckRawServer::IsInitialized() const {
  std::lock_guard<TransportLock> lock(Locker());
  return mIsInitialized;
}

// Calling this before Init or Start, or after a stop, fails the server for good; a null from the
// acknowledger only rejects that one client.
std::shared_ptr<IAckRawServerHandler> AckRawServer::TryConnectNewClient(const ByteArraySegment& ackData) {
  Acknowledger* acknowledger = nullptr;
  {
    std::lock_guard<TransportLock> lock(Locker());
    if (!IsValid()) {
      Fail("TryConnectNewClient", "Transport is not valid");
      return nullptr;
    }
    if (!IsStarted() || !mIsInitialized) {
      Fail("TryConnectNewClient", "Wrong transport state (initialized={0}, started={1})", mIsInitialized, IsStarted());
      return nullptr;
    }
    acknowledger = mAcknowledger.load(std::memory_order_acquire);
  }
  std::shared_ptr<IAckRawServerHandler> handler = acknowledger->TryAck(ackData, Log());
  if (!handler) return nullptr;
  // The callbacks of both wrappers capture this server, so the returned handler must not outlive
  // it.
  handler = AckRawServerHandler::Test(std::move(handler),
                                      [this](const std::string& violation) { Log()->e("{0}", violation); });
  return AckRawServerHandler::GetSafe(std::move(handler), [this](const std::exception& e) {
    Log()->e("{0}", std::string(Shared::TypeFullNameOf(typeid(e))) + ": " + e.what());
  });
}

}  // namespace Transport::Transports::Core
