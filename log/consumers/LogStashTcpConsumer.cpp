#include "log/consumers/LogStashTcpConsumer.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/Exceptions.h"
#include "log/buffer/LogFormatters.h"
#include "log/consumers/ConsumerRetirement.h"
#include "platform/net/Sockets.h"

namespace LogConsumers {

std::atomic<int32_t> LogStashTcpConsumer::sLiveCount{0};

// ------------------------------------------------------------------ TcpEndpoint

TcpEndpoint::TcpEndpoint(BytesBuffer& dataSource, LogStashEndPoint endPoint)
    : mDataSource(&dataSource), mEndpoint(std::move(endPoint)) {}

TcpEndpoint::~TcpEndpoint() = default;

void TcpEndpoint::Stop() {
  mStopRequested.store(true, std::memory_order_seq_cst);
  if (Shared::ILogicDriverCtl* driver = mDriver.load(std::memory_order_seq_cst)) driver->Stop();
}

bool TcpEndpoint::LogicStarted(Shared::ILogicDriverCtl* driver) {
  if (mStopRequested.load(std::memory_order_seq_cst)) return false;
  try {
    // The name lookup and the blocking connect run here, on the thread that
    // starts the connection.
    mSocket = Platform::Net::TcpStream::Connect(mEndpoint.Host, mEndpoint.Port);
    mDriver.store(driver, std::memory_order_seq_cst);
    return true;
  } catch (const std::exception& error) {
    Shared::LogicDetail::OrFront(driver != nullptr ? driver->Log() : nullptr)->wtf(error);
    return false;
  }
}

void TcpEndpoint::LogicTick() {
  Shared::ILogicDriverCtl* driver = mDriver.load(std::memory_order_seq_cst);
  if (mStopRequested.load(std::memory_order_seq_cst)) {
    if (driver != nullptr) driver->Stop();
    return;
  }
  if (Paused()) return;
  std::exception_ptr failure;
  auto segments = mDataSource->GetEnumerator();
  while (segments.MoveNext()) {
    if (failure) continue;  // the connection is gone: the rest is taken and lost
    const BytesBuffer::Segment& segment = segments.Current();
    try {
      mSocket->Send(segment.Data(), size_t(segment.Count));
    } catch (...) {
      failure = std::current_exception();
      if (driver != nullptr) driver->Stop();
    }
  }
  if (!failure || driver == nullptr) return;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    Shared::LogicDetail::OrFront(driver->Log())->wtf(error);
  } catch (...) {
  }
}

void TcpEndpoint::LogicStopped() {
  mDriver.store(nullptr, std::memory_order_seq_cst);
  if (mSocket) {
    try {
      mSocket->Close();
    } catch (...) {
    }
    mSocket.reset();
  }
  // Last: a handler may hand the endpoint over to be freed.
  mDisconnected.Invoke();
}

// ---------------------------------------------------------- LogStashTcpConsumer

struct LogStashTcpConsumer::Connection {
  std::unique_ptr<TcpEndpoint> Endpoint;
  std::shared_ptr<Shared::ILogicDriverCtl> Driver;
  bool RunReturned = false;
  bool Disconnected = false;
  ~Connection() {
    // The driver first: its thread ends before the endpoint it ran goes.
    Driver.reset();
    Endpoint.reset();
  }
};

LogStashTcpConsumer::LogStashTcpConsumer(const std::string& address, int32_t port,
                                         Shared::IPeriodicLogicRunner& logicRunner, int32_t reconnectDelayMs,
                                         Platform::Threading::ThreadPool& pool)
    : mEndpoint{address, port},
      mRunner(&logicRunner),
      mAccumulator(std::make_unique<Tcp::LogStashLogFormatter>()),
      mReconnectDelayMs(std::max(0, reconnectDelayMs)),
      mPool(&pool) {
  if (port < 1 || port > 65535) throw Shared::ArgumentOutOfRangeException("port");
  sLiveCount.fetch_add(1, std::memory_order_acq_rel);
  Reconnect(nullptr, false);
}

LogStashTcpConsumer::~LogStashTcpConsumer() { sLiveCount.fetch_sub(1, std::memory_order_acq_rel); }

bool LogStashTcpConsumer::Paused() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mPaused;
}

void LogStashTcpConsumer::SetPaused(bool paused) {
  std::lock_guard<std::mutex> lock(mLock);
  mPaused = paused;
  if (mLoggerEp != nullptr) mLoggerEp->Endpoint->SetPaused(paused);
}

void LogStashTcpConsumer::Message(const Shared::Log::MessageData& logMessage) { mAccumulator.Write(logMessage); }

void LogStashTcpConsumer::AddRef() { mRefCount.fetch_add(1, std::memory_order_acq_rel); }

void LogStashTcpConsumer::Release() {
  if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  RegisteredWaitHandleWrapper* cancelled = nullptr;
  {
    std::lock_guard<std::mutex> lock(mLock);
    mClosed = true;
    // Its Disconnected follows once its driver has stopped.
    if (mLoggerEp != nullptr) mLoggerEp->Endpoint->Stop();
    mLoggerEp = nullptr;
    // A pending reconnection that has not begun never will; one that has
    // begun finds the consumer closed.
    if (mPending != nullptr && mPending->Handle.Unregister()) {
      cancelled = mPending;
      mPending = nullptr;
    }
  }
  if (cancelled != nullptr) {
    cancelled->Event->Close();
    delete cancelled;
    LeaveActivity();
  }
  LeaveActivity();
}

void LogStashTcpConsumer::LeaveActivity() {
  if (mActivity.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void LogStashTcpConsumer::Reconnect(RegisteredWaitHandleWrapper* param, bool /*isTimeout*/) {
  // A delay cut short by the pool's shutdown (the process ending) makes no
  // new connection, which could hold up the exit.
  const bool cutShort = param != nullptr && mPool->IsShuttingDown();
  // A delayed attempt holds one activity; read before param is freed.
  const bool delayed = param != nullptr;
  if (param != nullptr) {
    {
      std::lock_guard<std::mutex> lock(mLock);
      if (mPending == param) mPending = nullptr;
    }
    param->Event->Close();
    param->Handle.Unregister();
    delete param;
  }

  auto* connection = new Connection();
  connection->Endpoint = std::make_unique<TcpEndpoint>(mAccumulator, mEndpoint);
  bool start = false;
  {
    std::lock_guard<std::mutex> lock(mLock);
    start = !mClosed && mRefCount.load(std::memory_order_acquire) > 0 && !cutShort;
    if (start) {
      connection->Endpoint->SetPaused(mPaused);
      mLoggerEp = connection;
      mActivity.fetch_add(1, std::memory_order_acq_rel);
    }
  }
  if (!start) {
    delete connection;
    if (delayed) LeaveActivity();
    return;
  }
  connection->Endpoint->Disconnected().Add([this, connection] { OnDisconnected(connection); });

  // The runner starts the endpoint here: the connect happens on this thread,
  // and a failed one has raised Disconnected before Run returns.
  std::shared_ptr<Shared::ILogicDriverCtl> driver;
  bool failed = false;
  try {
    driver = mRunner->Run(connection->Endpoint.get(), Shared::DeltaTime(SendPeriodMs));
  } catch (const std::exception& error) {
    Shared::Log::wtf(error);
    failed = true;
  } catch (...) {
    failed = true;
  }
  bool retire = false;
  bool disconnect = false;
  {
    std::lock_guard<std::mutex> lock(mLock);
    connection->Driver = std::move(driver);
    connection->RunReturned = true;
    retire = connection->Disconnected;
    disconnect = failed && !connection->Disconnected;
  }
  if (disconnect) {
    // The runner failed without stopping the endpoint: it never ran.
    OnDisconnected(connection);
  } else if (retire) {
    Retire(connection);
  }
  if (delayed) LeaveActivity();
}

void LogStashTcpConsumer::OnDisconnected(Connection* connection) {
  bool retire = false;
  {
    std::lock_guard<std::mutex> lock(mLock);
    if (mLoggerEp == connection) mLoggerEp = nullptr;
    connection->Disconnected = true;
    retire = connection->RunReturned;
    if (!mClosed && mPending == nullptr) {
      // Registered under the lock: the callback may start at once, and then
      // waits here until the registration is recorded.
      auto* wait = new RegisteredWaitHandleWrapper();
      wait->Event = std::make_unique<Platform::Threading::AutoResetEvent>(false);
      wait->Handle = mPool->RegisterWaitForSingleObject(
          *wait->Event, [this, wait](bool timedOut) { Reconnect(wait, timedOut); }, mReconnectDelayMs);
      if (wait->Handle.IsValid()) {
        mPending = wait;
        mActivity.fetch_add(1, std::memory_order_acq_rel);
      } else {
        delete wait;
      }
    }
  }
  if (retire) Retire(connection);
}

namespace {

// Frees a finished connection off the logging threads, then lets its
// consumer go on towards its own end.
template <class TConnection, class TOwner>
struct ConnectionRetiree {
  TConnection* Connection;
  TOwner Leave;
  ~ConnectionRetiree() {
    delete Connection;
    Leave();
  }
};

}  // namespace

void LogStashTcpConsumer::Retire(Connection* connection) {
  auto leave = [this] { LeaveActivity(); };
  Detail::RetireOnPool(*mPool, new ConnectionRetiree<Connection, decltype(leave)>{connection, leave});
}

}  // namespace LogConsumers
