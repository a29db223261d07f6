#pragma once

// The tcp server's listeners: they accept connections on a bound, listening
// socket and raise Connected with every accepted one, Stopped once at their
// stop and Failed with the errors of accepting. The asynchronous listener
// keeps one accept outstanding and may be held at the server's connection
// limit; the synchronous one blocks a thread of its own on each accept.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "core/Event.h"
#include "platform/net/AsyncTcp.h"

namespace Transport::Transports::Tcp {

using Platform::Net::AsyncTcpListener;
using Platform::Net::AsyncTcpSocket;

class IServerSocketListener {
 public:
  using Subscription = Shared::Event<>::Subscription;
  using ConnectedHandler = std::function<void(std::shared_ptr<AsyncTcpSocket>)>;
  using StoppedHandler = std::function<void()>;
  using FailedHandler = std::function<void(const std::exception&)>;

  virtual ~IServerSocketListener() = default;
  virtual Subscription AddConnected(ConnectedHandler handler) = 0;
  virtual void RemoveConnected(Subscription subscription) = 0;
  virtual Subscription AddStopped(StoppedHandler handler) = 0;
  virtual void RemoveStopped(Subscription subscription) = 0;
  virtual Subscription AddFailed(FailedHandler handler) = 0;
  virtual void RemoveFailed(Subscription subscription) = 0;
  virtual bool Start() = 0;
  virtual void Stop() = 0;
};

// The listener's events; subscriber lists change by copy and swap.
class ServerSocketListenerEvents : public IServerSocketListener {
 public:
  Subscription AddConnected(ConnectedHandler handler) override { return mConnected.Add(std::move(handler)); }
  void RemoveConnected(Subscription subscription) override { mConnected.Remove(subscription); }
  Subscription AddStopped(StoppedHandler handler) override { return mStopped.Add(std::move(handler)); }
  void RemoveStopped(Subscription subscription) override { mStopped.Remove(subscription); }
  Subscription AddFailed(FailedHandler handler) override { return mFailed.Add(std::move(handler)); }
  void RemoveFailed(Subscription subscription) override { mFailed.Remove(subscription); }

 protected:
  // Failed subscribers' own errors are swallowed.
  void RaiseFailed(const std::exception& error);
  // Raises Stopped (errors to Failed) and drops the subscribers.
  void RaiseStoppedAndClear();

  Shared::Event<std::shared_ptr<AsyncTcpSocket>> mConnected;
  Shared::Event<> mStopped;
  Shared::Event<const std::exception&> mFailed;
};

// Asynchronous accepts, one outstanding. A Connected subscriber may hold up
// the next accept (Hold) until it resumes it (Resume).
class AsyncServerSocketListener final : public ServerSocketListenerEvents,
                                        public std::enable_shared_from_this<AsyncServerSocketListener> {
 public:
  enum class State : int32_t { Constructed = 0, Started = 1, Stopped = 2 };

  explicit AsyncServerSocketListener(std::unique_ptr<AsyncTcpListener> listener) : mListener(std::move(listener)) {}

  bool Start() override;
  void Stop() override;
  // From a Connected subscriber: no further accept until Resume.
  void Hold();
  void Resume();
  State CurrentState() const;

 private:
  bool BeginAccept();
  void OnAccepted(const Platform::Net::SocketResult& result, std::shared_ptr<AsyncTcpSocket> socket);

  std::unique_ptr<AsyncTcpListener> mListener;
  mutable std::mutex mLocker;
  State mState = State::Constructed;
  bool mHeld = false;
  bool mPaused = false;
};

// Blocking accepts on a thread of its own.
class SyncServerSocketListener final : public ServerSocketListenerEvents {
 public:
  explicit SyncServerSocketListener(std::unique_ptr<AsyncTcpListener> listener) : mListener(std::move(listener)) {}
  ~SyncServerSocketListener() override;

  bool Start() override;
  void Stop() override;

 private:
  void Loop();

  std::unique_ptr<AsyncTcpListener> mListener;
  std::mutex mLock;
  std::condition_variable mAccepted;
  std::thread mThread;
  std::atomic<bool> mStopping{false};
  std::atomic<bool> mStoppedRaised{false};
};

}  // namespace Transport::Transports::Tcp
