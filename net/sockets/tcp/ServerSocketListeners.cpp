#include "net/sockets/tcp/ServerSocketListeners.h"

#include <future>
#include <utility>

#include "platform/net/Sockets.h"

namespace Transport::Transports::Tcp {

using Platform::Net::SocketError;
using Platform::Net::SocketException;
using Platform::Net::SocketResult;

// ---------------------------------------------------------------- listener events

void ServerSocketListenerEvents::RaiseFailed(const std::exception& error) {
  try {
    mFailed.Invoke(error);
  } catch (...) {
  }
}

void ServerSocketListenerEvents::RaiseStoppedAndClear() {
  try {
    mStopped.Invoke();
  } catch (const std::exception& e) {
    RaiseFailed(e);
  }
  mStopped.Clear();
}

// ---------------------------------------------------------------- AsyncServerSocketListener

bool AsyncServerSocketListener::Start() {
  {
    std::lock_guard<std::mutex> lock(mLocker);
    if (mState != State::Constructed) return false;
    mState = State::Started;
  }
  return BeginAccept();
}

AsyncServerSocketListener::State AsyncServerSocketListener::CurrentState() const {
  std::lock_guard<std::mutex> lock(mLocker);
  return mState;
}

bool AsyncServerSocketListener::BeginAccept() {
  try {
    {
      std::lock_guard<std::mutex> lock(mLocker);
      if (mState != State::Started) return false;
    }
    mListener->AsyncAccept([self = shared_from_this()](const SocketResult& result,
                                                       std::shared_ptr<AsyncTcpSocket> socket) {
      self->OnAccepted(result, std::move(socket));
    });
    return true;
  } catch (const std::exception& e) {
    RaiseFailed(e);
    Stop();
    return false;
  }
}

void AsyncServerSocketListener::OnAccepted(const SocketResult& result, std::shared_ptr<AsyncTcpSocket> socket) {
  if (CurrentState() != State::Started) {
    if (socket) socket->Close();
    return;
  }
  if (socket) {
    if (mConnected.Count() > 0) {
      try {
        mConnected.Invoke(socket);
      } catch (const std::exception& e) {
        RaiseFailed(e);
      }
    } else {
      socket->Close();
    }
  } else if (!result.Ok() && result.Error != SocketError::OperationAborted) {
    RaiseFailed(SocketException(result.Message(), result.SystemError, result.Error));
  }
  {
    std::lock_guard<std::mutex> lock(mLocker);
    if (mHeld) {
      mPaused = true;
      return;
    }
  }
  BeginAccept();
}

void AsyncServerSocketListener::Hold() {
  std::lock_guard<std::mutex> lock(mLocker);
  mHeld = true;
}

void AsyncServerSocketListener::Resume() {
  {
    std::lock_guard<std::mutex> lock(mLocker);
    mHeld = false;
    if (!mPaused) return;
    mPaused = false;
  }
  BeginAccept();
}

void AsyncServerSocketListener::Stop() {
  {
    std::lock_guard<std::mutex> lock(mLocker);
    if (mState != State::Started) return;
    mState = State::Stopped;
  }
  mConnected.Clear();
  RaiseStoppedAndClear();
  mFailed.Clear();
  try {
    mListener->Close();
  } catch (const std::exception& e) {
    RaiseFailed(e);
  }
}

// ---------------------------------------------------------------- SyncServerSocketListener

SyncServerSocketListener::~SyncServerSocketListener() {
  Stop();
  if (mThread.joinable()) mThread.join();
}

bool SyncServerSocketListener::Start() {
  std::lock_guard<std::mutex> lock(mLock);
  if (mThread.joinable()) return false;
  mThread = std::thread([this] { Loop(); });
  return true;
}

void SyncServerSocketListener::Loop() {
  while (!mStopping.load(std::memory_order_acquire)) {
    auto accepted = std::make_shared<std::promise<std::pair<SocketResult, std::shared_ptr<AsyncTcpSocket>>>>();
    std::future<std::pair<SocketResult, std::shared_ptr<AsyncTcpSocket>>> next = accepted->get_future();
    try {
      mListener->AsyncAccept([accepted](const SocketResult& result, std::shared_ptr<AsyncTcpSocket> socket) {
        accepted->set_value({result, std::move(socket)});
      });
    } catch (const std::exception& e) {
      RaiseFailed(e);
      Stop();
      return;
    }
    auto [result, socket] = next.get();
    if (mStopping.load(std::memory_order_acquire)) {
      if (socket) socket->Close();
      return;
    }
    if (!socket) {
      RaiseFailed(SocketException(result.Message(), result.SystemError, result.Error));
      Stop();
      return;
    }
    if (mConnected.Count() == 0) {
      socket->Close();
      continue;
    }
    try {
      mConnected.Invoke(socket);
    } catch (const std::exception& e) {
      RaiseFailed(e);
    }
  }
}

void SyncServerSocketListener::Stop() {
  if (mStopping.exchange(true, std::memory_order_acq_rel)) return;
  try {
    mListener->Close();
  } catch (...) {
  }
  mConnected.Clear();
  if (!mStoppedRaised.exchange(true)) RaiseStoppedAndClear();
  mFailed.Clear();
}

}  // namespace Transport::Transports::Tcp
