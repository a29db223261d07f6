/*
 * Builds the UDP clients and servers on top of the senders and receivers, along with the producers
 * that create them from parameter strings. Starting a transport binds a socket, publishes a sender
 * through an atomic pointer and sets up a receiver, whose datagrams reach the transport through a
 * CallGate. Each batch is handed to the handler message by message and then released. Stopping
 * detaches the handler, ends the runs and disposes the socket, while the sender object is kept for
 * threads that are still using it. Destructors stop first and then tear down, closing the gate so
 * that late callbacks no longer touch the object.
 */
#include "net/sockets/udp/UdpTransports.h"

#include <random>
#include <utility>

#include "core/TypeName.h"
#include "core/refcount/RefCounting.h"
#include "log/Log.h"

namespace Transport::Transports::Udp {

using Platform::Net::AddressFamily;
using Platform::Net::IpAddress;
using Platform::Net::SocketError;
using Platform::Net::SocketException;

namespace {
const std::string kUdp(UdpInfo::TransportName);
const std::string kUdpRR(UdpInfo::RRTransportName);
constexpr int32_t SenderPeriodMs = UdpAsyncSender::PeriodMs;
constexpr int32_t BindAttempts = 20;

// The generator is per thread, so no lock is needed. An offset of 0 to 29999 gives ports 10000 to
// 39999.
int32_t RandomClientPort() {
  thread_local std::mt19937 random(std::random_device{}());
  return 10000 + static_cast<int32_t>(std::uniform_int_distribution<int32_t>(0, 29999)(random));
}

// Binds a client socket to a random port of 10000..39999 on the any-address.
bool BindRandomPort(UdpSocket& socket) {
  // A port that cannot be bound throws, and the same socket tries another random one. After 20
  // failures the caller gets false and has to dispose the socket.
  for (int32_t attempt = 0; attempt < BindAttempts; ++attempt) {
    try {
      socket.Bind(SocketAddress(IpAddress::Any(socket.Family()), RandomClientPort()));
      return true;
    } catch (const SocketException&) {
    }
  }
  return false;
}

// Gives nothing for a null end point or one that is not an IP end point; the servers' Send methods
// turn that into InvalidAddress.
std::optional<SocketAddress> AddressOf(const EndPointPtr& endPoint) {
  const auto* ip = dynamic_cast<const Endpoints::IpEndPoint*>(endPoint.get());
  if (ip == nullptr) return std::nullopt;
  return ip->EP();
}

// Parameters that parse but carry no address are refused too, because the producers dereference
// the result without a further check.
bool ParseParams(std::string_view params, std::optional<IpAddress>& ip, int32_t& port) {
  return Sockets::UrlStringParser::TryParseAddress(params, ip, port) && ip.has_value();
}

using EndPointTable = Shared::TemporaryMap<SocketAddress, EndPointPtr, Platform::Net::SocketAddressHash>;

// The end point of a datagram's source. Past the table's bound a new
// address gets one that is not kept: end points compare by address, so
// only the allocation per datagram differs.
EndPointPtr KeptEndPoint(EndPointTable& table, const SocketAddress& source, const std::atomic<int32_t>& maxKept,
                         std::atomic<int32_t>& kept) {
  EndPointPtr endPoint;
  if (!table.TryGetValue(source, endPoint)) {
    endPoint = Endpoints::IpEndPoint::Make(source);
    // With a bound of 2 and two addresses kept, a third source gets a fresh end point for each of
    // its datagrams until an entry leaves the table.
    if (table.Count() < maxKept.load(std::memory_order_relaxed)) table.Add(source, endPoint);
  }
  // Publishes the table's size so that it can be read without touching the table itself.
  kept.store(table.Count(), std::memory_order_relaxed);
  return endPoint;
}

std::string AddressText(const std::optional<SocketAddress>& address) {
  return address ? address->ToString() : std::string("null");
}
}  // namespace

// ---------------------------------------------------------------- UdpTransportBase

UdpTransportBase::~UdpTransportBase() { TearDown(); }

// Derived destructors call this while their own members still exist, and the base destructor calls
// it again, so every step has to bear being repeated.
void UdpTransportBase::TearDown() {
  // Closed first: from here on a callback is turned away at the gate and cannot reach a transport
  // that is being destroyed.
  mGate->Close();
  mSenderRun.Reset();
  // Disposed before the receiver's run is joined: that ends a receiver's
  // wait on the socket at once.
  DisposeSocket();
  mReceiverRun.Reset();
}

// The pointer is kept after the dispose, so later calls still find the socket object. The lock
// guards the pointer against a TryStart that replaces it.
void UdpTransportBase::DisposeSocket() {
  std::lock_guard<std::mutex> lock(mSocketLock);
  if (mSocket) mSocket->Dispose();
}

std::optional<SocketAddress> UdpTransportBase::LocalAddress() const {
  std::lock_guard<std::mutex> lock(mSocketLock);
  return mSocket ? mSocket->LocalAddress() : std::nullopt;
}

// Takes the wanted address in `local` and leaves the bound one there; a request for port 0 comes
// back with the port the system chose.
void UdpTransportBase::BindServer(UdpSocket& socket, SocketAddress& local) {
  try {
    socket.Bind(local);
  } catch (const SocketException& e) {
    // Only an address this machine does not have is retried, and only with the fallback turned on:
    // the same port is then bound on the IPv4 any-address. Other errors go to the caller.
    if (e.SocketErrorCode() != SocketError::AddressNotAvailable || !mBindAnyFallback) throw;
    local = SocketAddress(IpAddress::Any(AddressFamily::InterNetwork), local.Port());
    socket.Bind(local);
  }
  if (std::optional<SocketAddress> bound = socket.LocalAddress()) local = *bound;
}

// ---------------------------------------------------------------- UdpClientBase

UdpClientBase::UdpClientBase(IpAddress ipAddress, int32_t port)
    : mRemoteEndPoint(ipAddress, port),
      mManagedRemoteEndPoint(Endpoints::IpEndPoint::Make(mRemoteEndPoint)),
      mTrafficCollector(kUdp, Shared::UtcNowDateTimeProvider::Instance()) {
  AppendControl(&mTrafficCollector);
}

std::string UdpClientBase::ClientText() const {
  try {
    return "udp-client[" + mRemoteEndPoint.ToString() + "]";
  } catch (...) {
    return "udp-client[unknown]";
  }
}

// Opens the socket, publishes the sender, tells the handler and then starts the receiver. Finding
// no free port returns false without a report, while an exception is cleaned up after and passed
// to FailException.
bool UdpClientBase::OpenLink(int32_t clientIdPrefix, Shared::IPeriodicLogicRunner* runner,
                             const std::function<void()>& tellStarted) {
  std::shared_ptr<UdpSocket> socket;
  try {
    socket = std::make_shared<UdpSocket>(mRemoteEndPoint.Family());
    socket->SetBufferSizes(UdpInfo::SocketBufferBytes, UdpInfo::SocketBufferBytes);
    if (!BindRandomPort(*socket)) {
      socket->Dispose();
      return false;
    }
    {
      // LocalAddress and DisposeSocket may be called from other threads, so the pointer is set
      // under the lock.
      std::lock_guard<std::mutex> lock(mSocketLock);
      mSocket = socket;
    }
    const std::string local = AddressText(socket->LocalAddress());
    auto encoder = std::make_unique<MemoryChunkEncoder>(UdpInfo::ClientEncoderCapacity, clientIdPrefix);
    Log()->i("UDP.Sender from local='{0}' to remote='{1}'", local, mRemoteEndPoint.ToString());
    // The callbacks hold a share in the gate, so it outlives the transport if they do. They use
    // `this` only inside Run, which a closed gate refuses.
    std::shared_ptr<Sockets::CallGate> gate = mGate;
    mSenderKeep = std::make_unique<UdpSyncSender>(
        socket, mRemoteEndPoint, UdpInfo::MessageMaxByteSize, std::move(encoder),
        [gate, this](const std::exception& e) { gate->Run([&] { FailException("Sender.Exception", e, ""); }); },
        &mTrafficCollector);
    // Published before tellStarted, so the handler can already send from within its start call.
    mSender.store(mSenderKeep.get(), std::memory_order_release);
    Log()->i("UDP.Listener from local='{0}' of remote='{1}'", local, mRemoteEndPoint.ToString());
    auto receiver = std::make_shared<UdpReceiver>(
        socket, mRemoteEndPoint, MemoryChunkDecoder(0),
        [gate, this](const SocketAddress& source, IMessages* batch, int32_t) {
          // A refused Run leaves the batch with this callback, which then has to release it;
          // otherwise OnDatagrams does.
          if (!gate->Run([&] { OnDatagrams(source, batch); })) batch->Release();
        },
        [gate, this](const SocketException& e) { gate->Run([&] { FailException("UDP.Receiver", e, ""); }); },
        &mTrafficCollector);
    // Told before the receiver runs, so the handler hears of the start before its first message.
    tellStarted();
    if (!mReceiverRun.Start(receiver, Shared::DeltaTime(UdpInfo::ReceiverPeriodMs), runner, Log())) {
      // Thrown so that this failure goes through the same clean-up as the others.
      throw Shared::InvalidOperationException("Couldn't start the UDP receiver");
    }
    return true;
  } catch (const std::exception& e) {
    // Disposing first ends a receiver's wait on the socket, so stopping its run does not have to
    // sit out the period.
    if (socket) socket->Dispose();
    mSender.store(nullptr, std::memory_order_release);
    mReceiverRun.Stop();
    FailException("TryStart", e, "");
    return false;
  }
}

// The socket is bound to the any-address and can receive from anyone, so datagrams whose source is
// not exactly the server's address and port are dropped.
void UdpClientBase::OnDatagrams(const SocketAddress& source, IMessages* batch) {
  Shared::ScopedRelease<IMessages> release(batch);
  if (!(source == mRemoteEndPoint)) return;
  Deliver(batch);
}

// Clearing the pointer first makes new sends return NotConnected. A send that has already loaded
// it stays valid, because mSenderKeep still owns the sender.
void UdpClientBase::CloseLink() {
  mSender.store(nullptr, std::memory_order_release);
  mReceiverRun.Stop();
  DisposeSocket();
}

// Takes the batch over whatever the result. UdpSyncSender::Send releases it on its own, so only
// the path without a sender has to do it here.
SendResult UdpClientBase::SendToServer(IMessages* messages) {
  if (messages == nullptr) return SendResult::InvalidMessage;
  UdpSyncSender* sender = mSender.load(std::memory_order_acquire);
  if (sender == nullptr) {
    messages->Release();
    return SendResult::NotConnected;
  }
  return sender->Send(messages);
}

// ---------------------------------------------------------------- UdpClientOf

// The calls of the two client handler types.
template <class Handler>
struct UdpClientCalls;

// The two handler interfaces name their methods differently, OnStarted in one and Started in the
// other. These specializations give them common names, so that UdpClientOf is written once and the
// choice is made at compile time.
template <>
struct UdpClientCalls<Abstractions::INoAckUnreliableRawClientHandler> {
  template <class Client>
  static void Started(Abstractions::INoAckUnreliableRawClientHandler& handler, Client* client) {
    handler.OnStarted(client);
  }
  static void Received(Abstractions::INoAckUnreliableRawClientHandler& handler, const Message& message) {
    handler.OnReceived(message);
  }
  static void Stopped(Abstractions::INoAckUnreliableRawClientHandler& handler) { handler.OnStopped(); }
};

template <>
struct UdpClientCalls<Abstractions::INoAckUnreliableRRClientHandler> {
  template <class Client>
  static void Started(Abstractions::INoAckUnreliableRRClientHandler& handler, Client* client) {
    handler.Started(client);
  }
  static void Received(Abstractions::INoAckUnreliableRRClientHandler& handler, const Message& message) {
    handler.Received(message);
  }
  static void Stopped(Abstractions::INoAckUnreliableRRClientHandler& handler) { handler.Stopped(); }
};

// Without a handler nothing is opened. The cast to Client is valid only because Client derives
// from this very instantiation.
template <class Client, class Handler>
bool UdpClientOf<Client, Handler>::TryStart() {
  Handler* handler = mHandler.load(std::memory_order_acquire);
  if (handler == nullptr) return false;
  return OpenLink(mClientIdPrefix, mLogicRunner, [&] {
    // A throwing handler is reported here and does not reach OpenLink, which goes on to start the
    // receiver.
    try {
      UdpClientCalls<Handler>::Started(*handler, static_cast<Client*>(this));
    } catch (const std::exception& e) {
      FailException(Shared::TypeNameOfObject(*handler) + ".Started()", e, "");
    }
  });
}

// The handler is loaded once, so a stop in the middle of a batch does not leave a null pointer in
// the loop.
template <class Client, class Handler>
void UdpClientOf<Client, Handler>::Deliver(IMessages* batch) {
  Handler* handler = mHandler.load(std::memory_order_acquire);
  if (handler == nullptr) return;
  const int32_t count = batch->Count();
  for (int32_t i = 0; i < count; ++i) {
    try {
      // Acquire gives the handler a reference of its own, because OnDatagrams releases the batch
      // as soon as this returns. The handler has to release each message it gets.
      UdpClientCalls<Handler>::Received(*handler, batch->Item(i).Acquire());
    } catch (const std::exception& e) {
      // Caught per message, so a throw over one does not lose the rest of the batch.
      FailException(Shared::TypeNameOfObject(*handler) + ".Received()", e, "");
    }
  }
}

template <class Client, class Handler>
void UdpClientOf<Client, Handler>::OnStopped(const StopReasonPtr&) {
  // The exchange lets only one caller see the handler, so it is told of the stop once even if this
  // runs again. The link is still open at that point.
  if (Handler* handler = mHandler.exchange(nullptr)) {
    try {
      UdpClientCalls<Handler>::Stopped(*handler);
    } catch (const std::exception& e) {
      Log()->wtf(e);
    }
  }
  CloseLink();
}

// The member bodies are in this source file, so each client type needs an explicit instantiation
// here or it will not link.
template class UdpClientOf<NoAckUnreliableRawUdpClient, Abstractions::INoAckUnreliableRawClientHandler>;
template class UdpClientOf<NoAckRRUdpClient, Abstractions::INoAckUnreliableRRClientHandler>;

// ---------------------------------------------------------------- NoAckUnreliableRawUdpClient

NoAckUnreliableRawUdpClient::NoAckUnreliableRawUdpClient(IpAddress ipAddress, int32_t port,
                                                         Shared::IPeriodicLogicRunner* logicRunner)
    : UdpClientOf(ipAddress, port, UdpInfo::ClientIdPrefix, logicRunner) {}

// Stop has to run while the object is still whole: in a base destructor virtual calls no longer
// reach this class's overrides. Exceptions are swallowed because one that left a destructor would
// end the program.
NoAckUnreliableRawUdpClient::~NoAckUnreliableRawUdpClient() {
  try {
    Stop(nullptr);
  } catch (...) {
  }
  TearDown();
}

// Works only while a sender is published, that is from the start until the stop; otherwise the
// error is logged. WithEncoder takes the sender's lock, so the id cannot change while a batch is
// being packed.
void NoAckUnreliableRawUdpClient::SetClientId(int32_t clientId) {
  bool ok = false;
  if (UdpSyncSender* sender = mSender.load(std::memory_order_acquire)) {
    sender->WithEncoder([&](MemoryChunkEncoder& encoder) { ok = encoder.TrySetOffsetData(clientId); });
  }
  if (!ok) Log()->e("TrySetOffsetData error!");
}

// ---------------------------------------------------------------- NoAckUnreliableRawUdpServer

NoAckUnreliableRawUdpServer::NoAckUnreliableRawUdpServer(IpAddress ipAddress, int32_t port,
                                                         Shared::IPeriodicLogicRunner* runner)
    : mLocalEndPoint(ipAddress, port),
      mCurTime(Shared::DateTime::UtcNow()),
      mEPointsMap(mCurTime, Shared::SystemTimeSpan::FromSeconds(UdpInfo::EndPointLifetimeSeconds)),
      mLogicRunner(runner),
      mTrafficCollector(kUdp, mCurTime) {
  AppendControl(&mTrafficCollector);
}

NoAckUnreliableRawUdpServer::~NoAckUnreliableRawUdpServer() {
  try {
    Stop(nullptr);
  } catch (...) {
  }
  TearDown();
}

std::string NoAckUnreliableRawUdpServer::ToString() const {
  try {
    return "udp-server[" + mLocalEndPoint.ToString() + "]";
  } catch (...) {
    return "udp-server[unknown]";
  }
}

// A null handler is stored as well, and TryStart then refuses to start.
bool NoAckUnreliableRawUdpServer::Init(Abstractions::INoAckUnreliableRawServerHandler* handler) {
  mHandler.store(handler, std::memory_order_release);
  return handler != nullptr;
}

// Binds the socket, sets up the receiver in one of two modes, starts the sender and tells the
// handler last. A failure on the way undoes what was set up and returns false.
bool NoAckUnreliableRawUdpServer::TryStart() {
  Abstractions::INoAckUnreliableRawServerHandler* handler = mHandler.load(std::memory_order_acquire);
  if (handler == nullptr) {
    Log()->e("Starting.Result = 'NULL_HANDLER'");
    return false;
  }
  std::shared_ptr<UdpSocket> socket;
  try {
    socket = std::make_shared<UdpSocket>(AddressFamily::InterNetwork);
    socket->SetBufferSizes(UdpInfo::SocketBufferBytes, UdpInfo::SocketBufferBytes);
    // The start goes on if this option cannot be set: resets that still come up are filtered out
    // by the receiver's failure callback.
    try {
      socket->IgnoreConnectionResets();
    } catch (const std::exception& e) {
      Log()->e("Socket icmp exception 'MAGIC FIX' throw error!", e);
    }
    SocketAddress local = mLocalEndPoint;
    if (local.Family() != AddressFamily::InterNetwork) {
      local = SocketAddress(IpAddress::Any(AddressFamily::InterNetwork), local.Port());
    }
    BindServer(*socket, local);
    // From here on ToString and the log show the address really bound, including a port the system
    // chose.
    mLocalEndPoint = local;
    {
      std::lock_guard<std::mutex> lock(mSocketLock);
      mSocket = socket;
    }
    std::shared_ptr<Sockets::CallGate> gate = mGate;
    auto receiver = std::make_shared<UdpReceiver>(
        socket, SocketAddress(IpAddress::Any(AddressFamily::InterNetwork), 0),
        // A datagram packed past what a client's holds is no client's: its
        // decoding costs no more than theirs.
        MemoryChunkDecoder(UdpInfo::ClientIdPrefix,
                           MemoryChunkDecoder::MaxChunksIn(UdpInfo::ClientEncoderCapacity, UdpInfo::ClientIdPrefix)),
        [gate, this](const SocketAddress& source, IMessages* batch, int32_t clientId) {
          if (!gate->Run([&] { OnReceived(source, batch, clientId); })) batch->Release();
        },
        [gate, this](const SocketException& e) {
          // On a UDP socket a reset tells of a peer's closed port, not of a fault in the server's
          // own socket, so it is not logged.
          if (e.SocketErrorCode() == SocketError::ConnectionReset) return;
          gate->Run([&] {
            Log()->e("UDP.Receiver SocketException with code " + std::to_string(static_cast<int32_t>(e.SocketErrorCode())) +
                     " received. Continue working!!!");
          });
        },
        &mTrafficCollector);
    receiver->OnTick.Add([this, gate] {
      const Shared::DateTime now = Shared::DateTime::UtcNow();
      // mCurTime is the time source given to the end point table and the traffic collector, so
      // their clock moves on with the receiver's ticks.
      mCurTime.SetTime(now);
      // Addresses that went silent are forgotten though no datagram comes:
      // a pass a second, as a lookup would run it.
      if (now.Ticks() >= mNextExpiryTicks) {
        mNextExpiryTicks = now.Ticks() + Shared::SystemTimeSpan::TicksPerSecond;
        gate->Run([&] {
          mEPointsMap.Expire();
          mKeptEndPoints.store(mEPointsMap.Count(), std::memory_order_relaxed);
        });
      }
    });
    Log()->i("UDP.Sender from local={0}", mLocalEndPoint.ToString());
    // In this mode the receiver gets no thread: it is only stored, and ReadReady drains it on the
    // caller's thread.
    if (mReadOnCaller.load(std::memory_order_acquire)) {
      std::lock_guard<std::mutex> lock(mCallerLock);
      mCallerReceiver = receiver;
    } else if (!mReceiverRun.Start(receiver, Shared::DeltaTime(UdpInfo::ReceiverPeriodMs), nullptr, Log())) {
      throw Shared::InvalidOperationException("Couldn't start the UDP receiver");
    }
    mSenderKeep = std::make_shared<UdpAsyncSender>(
        socket, UdpInfo::MessageMaxByteSize,
        [gate, this](const std::exception&) {
          gate->Run([&] { Log()->e("UDP.Sender Exception received. Continue working!!!"); });
        },
        &mTrafficCollector);
    // Read by its handler, the server is written by it too: its handler's
    // sends are its tick's, gathered under a hold.
    if (mReadOnCaller.load(std::memory_order_acquire)) mSenderKeep->SendOnCaller();
    mSender.store(mSenderKeep.get(), std::memory_order_release);
    // On the caller's thread datagrams leave as they are queued or at the last Unhold, so the
    // sender's own tick can be as rare as 1000 ms. Otherwise it is 5 ms.
    const int32_t senderPeriod = mSenderKeep->SendsOnCaller() ? UdpAsyncSender::OnCallerPeriodMs : SenderPeriodMs;
    if (!mSenderRun.Start(mSenderKeep, Shared::DeltaTime(senderPeriod), mLogicRunner, Log()) &&
        mLogicRunner != nullptr) {
      Log()->e("UDP.Sender couldn't start sender in runner");
    }
    Log()->i("Starting.Result = 'OK'");
    // Called inside the try block: a throw from the handler undoes the whole start, unlike in the
    // clients, where it is only reported.
    handler->OnStarted(this);
    return true;
  } catch (const std::exception& e) {
    Log()->e("Starting.Result = 'EXCEPTION'");
    if (socket) socket->Dispose();
    {
      std::lock_guard<std::mutex> lock(mCallerLock);
      mCallerReceiver.reset();
    }
    mReceiverRun.Stop();
    mSenderRun.Stop();
    mSender.store(nullptr, std::memory_order_release);
    FailException("TryStart", e, "");
    return false;
  }
}

// The end point is looked up once per datagram and shared by all its messages. The batch is
// released even if the handler throws.
void NoAckUnreliableRawUdpServer::OnReceived(const SocketAddress& source, IMessages* batch, int32_t clientId) {
  Shared::ScopedRelease<IMessages> release(batch);
  Abstractions::INoAckUnreliableRawServerHandler* handler = mHandler.load(std::memory_order_acquire);
  if (handler == nullptr) return;
  const EndPointPtr endPoint = KeptEndPoint(mEPointsMap, source, mMaxKeptEndPoints, mKeptEndPoints);
  const int32_t count = batch->Count();
  for (int32_t i = 0; i < count; ++i) handler->OnReceived(endPoint, clientId, batch->Item(i).Acquire());
}

// Apart from a null one, the batch is taken over whatever the result. With no sender the result is
// Error even if the destination is bad as well.
SendResult NoAckUnreliableRawUdpServer::Send(const EndPointPtr& destination, IMessages* messages) {
  if (messages == nullptr) return SendResult::InvalidMessage;
  UdpAsyncSender* sender = mSender.load(std::memory_order_acquire);
  const std::optional<SocketAddress> address = AddressOf(destination);
  if (sender != nullptr && address) return sender->Send(messages, address);
  messages->Release();
  return sender != nullptr ? SendResult::InvalidAddress : SendResult::Error;
}

// The held sender is kept: a stop between the two leaves it alive (the
// transport keeps its last sender) and its hold is let go on it.
void NoAckUnreliableRawUdpServer::HoldSends() {
  // Only the outermost call takes a hold. Two HoldSends and two FlushSends move the depth through
  // 1, 2, 1 and 0, with one Hold at the first step and one Unhold at the last. No lock guards
  // mHeldSender, so both methods belong on one thread.
  if (mHoldDepth++ > 0) return;
  mHeldSender = mSender.load(std::memory_order_acquire);
  if (mHeldSender != nullptr) mHeldSender->Hold();
}

void NoAckUnreliableRawUdpServer::FlushSends() {
  // A flush without a matching hold does nothing, so the depth cannot fall below zero.
  if (mHoldDepth == 0 || --mHoldDepth > 0) return;
  if (UdpAsyncSender* held = std::exchange(mHeldSender, nullptr)) held->Unhold();
}

// Allowed only before the start, because TryStart reads the flag to decide how the receiver and
// the sender run.
bool NoAckUnreliableRawUdpServer::ReadOnCaller() {
  if (IsStarted()) return false;
  mReadOnCaller.store(true, std::memory_order_release);
  return true;
}

// Returns how many datagrams were handed over, or 0 when no receiver is stored. mCallerLock is
// held while the handler runs, so the handler must not call this again, and a stop on another
// thread waits for the drain to end.
int32_t NoAckUnreliableRawUdpServer::ReadReady() {
  std::lock_guard<std::mutex> lock(mCallerLock);
  return mCallerReceiver ? mCallerReceiver->Drain(MostReadAtOnce) : 0;
}

void NoAckUnreliableRawUdpServer::OnStopped(const StopReasonPtr&) {
  // Detached first, so batches that arrive during the stop are dropped in OnReceived.
  if (Abstractions::INoAckUnreliableRawServerHandler* handler = mHandler.exchange(nullptr)) {
    try {
      handler->OnStopped();
    } catch (const std::exception& e) {
      Log()->wtf(e);
    }
  }
  {
    std::lock_guard<std::mutex> lock(mCallerLock);
    mCallerReceiver.reset();
  }
  mReceiverRun.Stop();
  // Cleared before the sender's run is stopped, so new sends fail with Error rather than join a
  // queue nobody empties.
  mSender.store(nullptr, std::memory_order_release);
  mSenderRun.Stop();
  DisposeSocket();
}

// ---------------------------------------------------------------- NoAckRRUdpClient

NoAckRRUdpClient::NoAckRRUdpClient(IpAddress ipAddress, int32_t port) : UdpClientOf(ipAddress, port, 0, nullptr) {}

// Stops here, before the handler pointer in the UdpClientOf base is destroyed.
NoAckRRUdpClient::~NoAckRRUdpClient() {
  try {
    Stop(nullptr);
  } catch (...) {
  }
  TearDown();
}

// ---------------------------------------------------------------- NoAckRRUdpServer

NoAckRRUdpServer::NoAckRRUdpServer(IpAddress ipAddress, int32_t port)
    : mLocalEndPoint(ipAddress, port),
      mEPointsMap(Shared::UtcNowDateTimeProvider::Instance(),
                  Shared::SystemTimeSpan::FromSeconds(UdpInfo::EndPointLifetimeSeconds)) {}

NoAckRRUdpServer::~NoAckRRUdpServer() {
  try {
    Stop(nullptr);
  } catch (...) {
  }
  TearDown();
}

std::string NoAckRRUdpServer::ToString() const {
  try {
    return "udp-server[" + mLocalEndPoint.ToString() + "]";
  } catch (...) {
    return "udp-server[unknown]";
  }
}

bool NoAckRRUdpServer::Init(Abstractions::INoAckUnreliableRRServerHandler* handler) {
  mHandler.store(handler, std::memory_order_release);
  return handler != nullptr;
}

// Follows the raw server's start, but without a traffic collector, without the option against
// connection resets and without telling the handler.
bool NoAckRRUdpServer::TryStart() {
  if (mHandler.load(std::memory_order_acquire) == nullptr) {
    Log()->e("Starting.Result = 'NULL_HANDLER'");
    return false;
  }
  std::shared_ptr<UdpSocket> socket;
  try {
    socket = std::make_shared<UdpSocket>(AddressFamily::InterNetwork);
    socket->SetBufferSizes(UdpInfo::SocketBufferBytes, UdpInfo::SocketBufferBytes);
    SocketAddress local = mLocalEndPoint;
    if (local.Family() != AddressFamily::InterNetwork) {
      local = SocketAddress(IpAddress::Any(AddressFamily::InterNetwork), local.Port());
    }
    BindServer(*socket, local);
    mLocalEndPoint = local;
    {
      std::lock_guard<std::mutex> lock(mSocketLock);
      mSocket = socket;
    }
    std::shared_ptr<Sockets::CallGate> gate = mGate;
    auto receiver = std::make_shared<UdpReceiver>(
        socket, SocketAddress(IpAddress::Any(AddressFamily::InterNetwork), 0),
        MemoryChunkDecoder(0, MemoryChunkDecoder::MaxChunksIn(UdpInfo::ClientEncoderCapacity, 0)),
        [gate, this](const SocketAddress& source, IMessages* batch, int32_t) {
          if (!gate->Run([&] { OnReceived(source, batch); })) batch->Release();
        },
        [gate, this](const SocketException& e) {
          if (e.SocketErrorCode() == SocketError::ConnectionReset) return;
          gate->Run([&] {
            Log()->e("UDP.Receiver SocketException with code " + std::to_string(static_cast<int32_t>(e.SocketErrorCode())) +
                     " received. Continue working!!!");
          });
        },
        nullptr);
    Log()->i("UDP.Sender from local={0}", mLocalEndPoint.ToString());
    mSenderKeep = std::make_shared<UdpAsyncSender>(
        socket, UdpInfo::MessageMaxByteSize,
        [gate, this](const std::exception&) {
          gate->Run([&] { Log()->e("UDP.Sender Exception received. Continue working!!!"); });
        },
        nullptr);
    // Published before the receiver runs, so the first request can be answered from within its
    // callback.
    mSender.store(mSenderKeep.get(), std::memory_order_release);
    // The sender is started only if the receiver was. If either fails the start fails, and the
    // catch block stops both runs.
    if (!mReceiverRun.Start(receiver, Shared::DeltaTime(UdpInfo::ReceiverPeriodMs), nullptr, Log()) ||
        !mSenderRun.Start(mSenderKeep, Shared::DeltaTime(SenderPeriodMs), nullptr, Log())) {
      throw Shared::InvalidOperationException("Couldn't start the UDP receiver or sender");
    }
    Log()->i("Starting.Result = 'OK'");
    return true;
  } catch (const std::exception& e) {
    Log()->e("Starting.Result = 'EXCEPTION'");
    // Done before the runs are stopped, so a receiver waiting on the socket wakes at once.
    if (socket) socket->Dispose();
    mReceiverRun.Stop();
    mSenderRun.Stop();
    mSender.store(nullptr, std::memory_order_release);
    FailException("TryStart", e, "");
    return false;
  }
}

void NoAckRRUdpServer::OnReceived(const SocketAddress& source, IMessages* batch) {
  Shared::ScopedRelease<IMessages> release(batch);
  Abstractions::INoAckUnreliableRRServerHandler* handler = mHandler.load(std::memory_order_acquire);
  if (handler == nullptr) return;
  EndPointPtr endPoint;
  {
    // The lock covers only the lookup; the handler runs without it and so cannot block other users
    // of the table.
    std::lock_guard<std::mutex> lock(mMapLock);
    endPoint = KeptEndPoint(mEPointsMap, source, mMaxKeptEndPoints, mKeptEndPoints);
  }
  const int32_t count = batch->Count();
  for (int32_t i = 0; i < count; ++i) handler->OnRequest(endPoint, batch->Item(i).Acquire());
}

// Takes over the caller's reference to the payload: the sender releases it whatever its result,
// and the Release below covers the paths that never reach the sender.
SendResult NoAckRRUdpServer::Send(const EndPointPtr& client, const Message& message) {
  Message owned = message;
  if (owned.Data == nullptr) return SendResult::InvalidMessage;
  UdpAsyncSender* sender = mSender.load(std::memory_order_acquire);
  const std::optional<SocketAddress> address = AddressOf(client);
  if (sender != nullptr && address) return sender->Send(owned, address);
  owned.Release();
  return sender != nullptr ? SendResult::InvalidAddress : SendResult::Error;
}

SendResult NoAckRRUdpServer::Send(const EndPointPtr& client, IMessages* messages) {
  if (messages == nullptr) return SendResult::InvalidMessage;
  UdpAsyncSender* sender = mSender.load(std::memory_order_acquire);
  const std::optional<SocketAddress> address = AddressOf(client);
  // From this call on the batch is the sender's to release; the Release below is only for a
  // missing sender or an unusable address.
  if (sender != nullptr && address) return sender->Send(messages, address);
  messages->Release();
  return sender != nullptr ? SendResult::InvalidAddress : SendResult::Error;
}

// The handler is detached without being told. Requests that still arrive find no handler and are
// released in OnReceived.
void NoAckRRUdpServer::OnStopped(const StopReasonPtr&) {
  mHandler.store(nullptr, std::memory_order_release);
  mReceiverRun.Stop();
  mSender.store(nullptr, std::memory_order_release);
  mSenderRun.Stop();
  DisposeSocket();
}

// ---------------------------------------------------------------- producers

std::unique_ptr<Abstractions::ITransport> NoAckUnreliableRawUdpClientProducer::Produce(
    std::string_view params, Abstractions::ITransportFactory&, Shared::IPeriodicLogicRunner* logicRunner) {
  std::optional<IpAddress> ip;
  int32_t port = -1;
  // A null result tells the caller that the parameters hold no usable address. The port stays -1
  // only on this path or if the parser leaves it unset.
  if (!ParseParams(params, ip, port)) return nullptr;
  return std::make_unique<NoAckUnreliableRawUdpClient>(*ip, port, logicRunner);
}

std::unique_ptr<Abstractions::ITransport> NoAckUnreliableRawUdpServerProducer::Produce(
    std::string_view params, Abstractions::ITransportFactory&, Shared::IPeriodicLogicRunner* logicRunner) {
  std::optional<IpAddress> ip;
  int32_t port = -1;
  if (!ParseParams(params, ip, port)) return nullptr;
  // The runner given here drives only the server's sender; its receiver is started without one.
  return std::make_unique<NoAckUnreliableRawUdpServer>(*ip, port, logicRunner);
}

std::unique_ptr<Abstractions::ITransport> NoAckRRUdpClientProducer::Produce(std::string_view params,
                                                                             Abstractions::ITransportFactory&,
                                                                             Shared::IPeriodicLogicRunner*) {
  std::optional<IpAddress> ip;
  int32_t port = -1;
  if (!ParseParams(params, ip, port)) return nullptr;
  // This client takes no runner: its constructor passes null for it, and 0 as the client id
  // prefix.
  return std::make_unique<NoAckRRUdpClient>(*ip, port);
}

std::unique_ptr<Abstractions::ITransport> NoAckRRUdpServerProducer::Produce(std::string_view params,
                                                                             Abstractions::ITransportFactory&,
                                                                             Shared::IPeriodicLogicRunner*) {
  std::optional<IpAddress> ip;
  int32_t port = -1;
  if (!ParseParams(params, ip, port)) return nullptr;
  // The runner is ignored here as well, since the server starts both its runs with a null one.
  return std::make_unique<NoAckRRUdpServer>(*ip, port);
}

}  // namespace Transport::Transports::Udp
