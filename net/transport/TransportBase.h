#pragma once

// The bases every transport derives from: AbstractTransport owns the lock,
// the validity and started flags, the stop callback, the attached controls
// and the logger; AckRawClient and AckRawServer add the life cycles of an
// acknowledged raw client (initialise with a handler, connect, be connected,
// stop) and server (initialise with an acknowledger, accept clients).
//
// The lock is re-entrant and held while the base calls into the concrete
// transport, its handler and the owner's stop callback, so they may call
// back into the transport; they must not wait for another thread that needs
// it.

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <functional>

#include "core/diag/LogArg.h"
#include "net/transport/Abstractions.h"
#include "net/transport/HandlerUtils.h"

namespace Transport::Transports::Core {

using Abstractions::ControlType;
using Abstractions::IAckRawClient;
using Abstractions::IAckRawServer;
using Abstractions::IControl;
using Abstractions::IControlProvider;
using Abstractions::IRawServerAcknowledger;
using Abstractions::ITransport;

// The transports' re-entrant lock. A thread that holds it already takes it
// again without touching the mutex, and every thread counts the transport
// locks it holds, so that calls going up a chain of layers (an inner
// transport telling the layer above it) can wait until the thread holds none:
// a layer's lock is then never taken while an inner layer's is held, the
// reverse of the order in which layers call down.
class TransportLock {
 public:
  TransportLock() = default;
  TransportLock(const TransportLock&) = delete;
  TransportLock& operator=(const TransportLock&) = delete;

  void lock();
  void unlock();

 private:
  std::mutex mMutex;
  std::atomic<std::thread::id> mOwner{};
  int32_t mDepth = 0;
};

// Runs `action` at once when the calling thread holds no transport lock,
// else as soon as it has released the last one (actions in the order given).
// What an action throws is reported through the logging front.
void RunWhenUnlocked(std::function<void()> action);

class AbstractTransport : public virtual ITransport {
 public:
  ~AbstractTransport() override;
  AbstractTransport(const AbstractTransport&) = delete;
  AbstractTransport& operator=(const AbstractTransport&) = delete;

  bool IsValid() const override;
  bool IsStarted() const override;
  bool Start(OnStoppedCallback onStopped, ILogger* logger) override;
  bool Stop(StopReasonPtr reason) override;
  ILogger* Log() const override { return mLogger.load(std::memory_order_acquire); }
  void SetLog(ILogger* logger);
  // The concrete transport class's name.
  std::string ToString() const override;

  IControl* TryGetControl(const ControlType& type, std::optional<std::string_view> name) override;
  void GetControls(const ControlType& type, std::optional<std::string_view> name, std::vector<IControl*>& out) override;
  using IControlProvider::GetControls;
  using IControlProvider::TryGetControl;

  // Attaches controls; those attached earlier are found first. Neither the
  // provider nor the control is owned: they must outlive the transport.
  void AppendControl(IControlProvider* provider);
  void AppendControl(IControl* control);

 protected:
  AbstractTransport();

  // Under the lock, from Start; false fails the start.
  virtual bool TryStart() = 0;
  // Under the lock, once the transport is marked started.
  virtual void OnStarted() = 0;
  // Under the lock, when the started transport stops.
  virtual void OnStopped(const StopReasonPtr& reason) = 0;

  // Makes the transport invalid for good and, when started, stops it with
  // the reason unchanged.
  void Fail(const std::shared_ptr<const StopReasons::AnyFail>& reason);
  // Fail with ChainFail(Type, cause, failMessage).
  void Fail(const StopReasonPtr& cause, std::string failMessage);
  // Fail with TextFail(Type, text, args), logged as "[{}()]: {@failReason}".
  template <class... A>
  void Fail(std::string_view method, std::string_view text, const A&... args) {
    FailWithText(method, text, Shared::LogArgPack<A...>(args...).Span());
  }
  void FailWithText(std::string_view method, std::string_view text, Shared::LogArgs args);
  // Fail with a built reason, logged the same way.
  void FailReason(std::string_view method, const std::shared_ptr<const StopReasons::AnyFail>& reason);
  // Fail with ExceptionFail(Type, exception, text), logged the same way.
  void FailException(std::string_view method, const std::exception& exception, std::string text);

  TransportLock& Locker() const { return mLocker; }

 private:
  void ReportFailure(std::string_view method, const StopReasonPtr& reason);
  // Runs `call` and logs what escapes it; the stop goes on.
  template <class F>
  void Guarded(F&& call) noexcept;
  void StopUnderLock(const StopReasonPtr& reported);

  mutable TransportLock mLocker;
  bool mIsValid = true;
  bool mStarted = false;
  OnStoppedCallback mOnStopped;
  std::atomic<IControlProvider*> mControlProvider;
  std::atomic<ILogger*> mLogger;
  // What the transport made and keeps for its life: combined providers and
  // the tagged loggers of its starts.
  std::mutex mOwnedLock;
  std::vector<std::unique_ptr<IControlProvider>> mOwnedProviders;
  std::vector<std::unique_ptr<ILogger>> mOwnedLoggers;
};

class AckRawClient : public AbstractTransport, public virtual IAckRawClient {
 public:
  enum class State : int32_t { Constructed = 0, Initialized = 1, Connecting = 2, Connected = 3, Disconnected = 4 };

  std::string Type() const override { return mTypeName; }
  bool Init(Abstractions::IAckRawClientHandler* handler) override;

  bool IsInited() const;
  bool IsConnected() const;
  Abstractions::IAckRawClientHandler* Handler() const { return mHandler.load(std::memory_order_acquire); }
  State CurrentState() const { return mState.load(std::memory_order_acquire); }

 protected:
  explicit AckRawClient(std::string typeName);

  // What the base keeps as its handler (the wrapper layers put themselves here).
  virtual Abstractions::IAckRawClientHandler* SetupHandler(Abstractions::IAckRawClientHandler* handler) {
    return handler;
  }
  // Under the lock, inside Start, before the transport is marked started: the
  // connection must not be finished here.
  virtual bool BeginConnect() = 0;
  // Under the lock, once started: the earliest point to finish the connection.
  virtual void OnReadyToConnect() = 0;
  // Under the lock, when a connecting or connected client stops.
  virtual void DestroyTransport(const StopReasonPtr& reason) = 0;

  // From any thread, by the concrete transport.
  void ConnectionFinished(Abstractions::IAckRawServerEndpoint* endPoint, const ByteArraySegment& ackResponse);
  void ConnectionFailed();
  // Stop without a reason.
  void Disconnected();
  // Under the lock only.
  void SetState(State state) { mState.store(state, std::memory_order_release); }

 private:
  bool TryStart() final;
  void OnStarted() final;
  void OnStopped(const StopReasonPtr& reason) final;

  std::atomic<State> mState{State::Constructed};
  std::string mTypeName;
  std::atomic<Abstractions::IAckRawClientHandler*> mHandler{nullptr};
};
std::string_view ToString(AckRawClient::State state);

class AckRawServer : public AbstractTransport, public virtual IAckRawServer {
 public:
  using Acknowledger = IRawServerAcknowledger<Abstractions::IAckRawServerHandler>;

  std::string Type() const override { return mTypeName; }
  bool Init(Acknowledger* acknowledger) override;
  bool IsInitialized() const;

 protected:
  explicit AckRawServer(std::string typeName);

  // What the base keeps as its acknowledger.
  virtual Acknowledger* SetupAcknowledger(Acknowledger* acknowledger) { return acknowledger; }
  void OnStarted() override {}

  // For each client whose acknowledgement data (this server's own prefix
  // removed) has arrived: its handler, or null when it is rejected. The
  // acknowledger runs outside the lock.
  std::shared_ptr<Abstractions::IAckRawServerHandler> TryConnectNewClient(const ByteArraySegment& ackData);

 private:
  bool mIsInitialized = false;
  std::string mTypeName;
  std::atomic<Acknowledger*> mAcknowledger{nullptr};
};

}  // namespace Transport::Transports::Core
