/*
 * Carries element buffers between a user handler and a reliable-UDP peer, and keeps the stream
 * whole when that peer is replaced. Library events and ticks enter at RemoteSession, go down
 * through Guarded to the connection, and climb back up as events that end in handler calls.
 * Protocol faults are thrown as RUdp3Exception by the lower layers; on a guarded path the session
 * catches them, fails and disconnects. Resuming rests on two counts that must agree across the two
 * sides, messages sent and messages received, with the connect response left out of both.
 */
#include "net/sockets/rudp3/RUdp3Connection.h"

#include <algorithm>
#include <cstring>

#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/ByteSinks.h"
#include "core/bytes/PooledByteSegments.h"
#include "core/refcount/RefCounting.h"
#include "core/time/DateTime.h"
#include "log/json/JsonObject.h"

namespace Transport::Transports::RUdp3 {

using Platform::RUdp::DisconnectReasonName;
using Platform::RUdp::NetConstants::DisconnectHeaderSize;
using Shared::Buffer::ConcurrentUsageMemoryBufferPool;
using Shared::Buffer::IMemoryBuffer;
using Shared::Buffer::MemoryBuffer;
using Shared::Buffer::MemoryBufferAsHolder;

namespace {
const std::string kConnectionSource(RUdp3Info::TransportName);
}  // namespace

std::string_view ToString(ConnectionState state) {
  switch (state) {
    case ConnectionState::Connecting: return "Connecting";
    case ConnectionState::Connected: return "Connected";
    case ConnectionState::Disconnected: return "Disconnected";
  }
  return "Unknown";
}

std::string_view ToString(DisconnectReason reason) {
  switch (reason) {
    case DisconnectReason::LocalIntention: return "LocalIntention";
    case DisconnectReason::RemoteIntention: return "RemoteIntention";
    case DisconnectReason::Fail: return "Fail";
  }
  return "Unknown";
}

int64_t UtcNowMs() { return Shared::DateTime::UtcNow().Ticks() / Shared::SystemTimeSpan::TicksPerMillisecond; }

// ---------------------------------------------------------------- Connection

Connection::Connection(PeerPtr peer, NetDataWriter connectResponse, ILogger* logger)
    : mLogger(logger), mNetPeer(std::move(peer)), mConnectResponse(std::move(connectResponse)) {}

// Peers are compared by pointer, not by address. A late event of a replaced peer is therefore
// logged and dropped instead of disturbing the connection that took its place.
bool Connection::IsOwn(const PeerPtr& peer, std::string_view event) const {
  if (peer == mNetPeer) return true;
  mLogger->w("{0} event with unknown peer, EndPoint: {1}", event, peer ? peer->Address().ToString() : "null");
  return false;
}

int32_t Connection::GetNotConfirmedSentCount() const { return mNetPeer->GetPacketsCountInReliableQueue() + 40; }

int32_t Connection::GetNotConfirmedMessageCount() const { return mNetPeer->GetMessagesCountInReliableQueue() + 40; }

// The limit applies to the count with its 40 added: 9960 unacknowledged packets give 10000 and
// pass, 9961 give 10001 and throw. Under a RemoteSession the throw fails the session.
void Connection::Tick() {
  if (GetNotConfirmedSentCount() > MaxUnconfirmedCount) throw RUdp3Exception("Connection too slow");
}

// The scoped release gives back the caller's reference on every way out, the throw included. A
// holder without content still goes out as a message of size 0, because ReconnectableConnection
// has already counted it as sent.
void Connection::Send(IMemoryBufferHolder* bufferToSend) {
  Shared::ScopedRelease<IMemoryBufferHolder> release(bufferToSend);
  if (bufferToSend == nullptr) return;
  IMemoryBuffer* content = bufferToSend->ShowBufferUnsafe();
  const int32_t size = content != nullptr ? content->Size() : 0;
  auto* bytes = Shared::CollectableByteArraySegmentWrapper::Construct(size);
  Shared::ScopedRelease<Shared::CollectableByteArraySegmentWrapper> releaseBytes(bytes);
  if (size > 0) {
    // The segment may start anywhere in its array, so both the write here and the send below begin
    // at Offset().
    Shared::ByteArraySink sink(*bytes->Array(), bytes->Offset());
    bool ok = false;
    if (MemoryBuffer* ours = MemoryBuffer::TryCast(content))
      ok = ours->TryWriteToSink(sink);
    else
      ok = content->TryWriteTo(sink);
    if (!ok) throw RUdp3Exception("Failed to serialize outgoing data");
  }
  mNetPeer->Send(bytes->Array()->data() + bytes->Offset(), static_cast<size_t>(size), DeliveryMethod::ReliableOrdered);
}

std::string Connection::CutReason(const std::string& reason, int32_t mtu) {
  // The limit is in bytes. Without the floor of 0, a very small MTU would give a negative limit
  // that turns huge in the cast to size_t.
  const int32_t limit = std::max(0, mtu - DisconnectHeaderSize - 11);
  if (static_cast<int32_t>(reason.size()) <= limit) return reason;
  // reason[n] is the first byte cut off, and it exists because the text is longer than the limit.
  // With a limit of 4, "abcé" (5 bytes) has the second byte of "é" at index 4, so n steps back to
  // 3 and "abc" is left.
  size_t n = static_cast<size_t>(limit);
  // Whole UTF-8 characters only.
  while (n > 0 && (static_cast<uint8_t>(reason[n]) & 0xC0) == 0x80) --n;
  return reason.substr(0, n);
}

// Leaves mState alone: the connection becomes Disconnected when the library's event arrives in
// ProcessDisconnect. The text is written as a string because ProcessDisconnect on the far side
// reads it with TryGetString.
void Connection::Disconnect(const std::string& reason) {
  NetDataWriter data;
  data.Put(std::string_view(CutReason(reason, mNetPeer->Mtu())));
  mNetPeer->Disconnect(data);
}

void Connection::ProcessConnectionRequest(const PeerPtr& peer) {
  if (!IsOwn(peer, "ProcessConnectionRequest")) return;
  throw RUdp3Exception("ProcessConnectionRequest not expected");
}

// The state stays Connecting here. Only the first message from the far side, its own connect
// response, completes the exchange in ProcessReceive; mIsPeerConnected marks the half-way point
// and makes a second call throw.
void Connection::ProcessConnect(const PeerPtr& peer) {
  if (!IsOwn(peer, "ProcessConnect")) return;
  const ConnectionState state = GetState();
  if (state != ConnectionState::Connecting || mIsPeerConnected)
    throw RUdp3Exception("Connection. ProcessConnect invoked in wrong state: " + std::string(ToString(state)));
  mNetPeer->Send(mConnectResponse, DeliveryMethod::ReliableOrdered);
  mIsPeerConnected = true;
}

void Connection::ProcessReceive(const PeerPtr& peer, NetDataReader& reader, DeliveryMethod deliveryMethod) {
  if (!IsOwn(peer, "ProcessReceive")) return;
  // The counts used for resuming only mean something if messages arrive complete and in order, so
  // any other delivery method is a protocol fault.
  if (deliveryMethod != DeliveryMethod::ReliableOrdered)
    throw RUdp3Exception("Connection. ProcessReceive invoked with wrong deliveryMethod: " +
                         Platform::RUdp::DeliveryMethodName(deliveryMethod));
  if (!mIsPeerConnected) throw RUdp3Exception("Connection. ProcessReceive invoked in noy connected state");
  switch (GetState()) {
    case ConnectionState::Connecting:
      // The first message is the connect response: it goes to Connected, not Received, and so is
      // not counted as data. The state is stored first, so handlers already see Connected.
      mState.store(ConnectionState::Connected, std::memory_order_release);
      mConnected.Invoke(reader);
      return;
    case ConnectionState::Connected:
      mReceived.Invoke(reader);
      return;
    case ConnectionState::Disconnected:
      mLogger->w("ProcessReceive event for disconnected peer, EndPoint: {0}", mNetPeer->Address().ToString());
      reader.SkipRemainingBytes();
      return;
  }
}

// Sorts the library's reasons into three, and the order of the tests matters: a socket error wins
// over everything, then a disconnect called on this side, then the presence of a text. A remote
// close counts as RemoteIntention only if it carries a text; without one it is a Fail, which
// ReconnectableConnection answers by waiting for a new peer instead of ending.
void Connection::ProcessDisconnect(const PeerPtr& peer, const DisconnectInfo& disconnectInfo) {
  if (!IsOwn(peer, "ProcessDisconnect")) return;
  const ConnectionState state = GetState();
  if (state == ConnectionState::Disconnected)
    throw RUdp3Exception("Connection. ProcessDisconnect invoked in wrong state: " + std::string(ToString(state)));
  std::string text;
  NetDataReader data(disconnectInfo.AdditionalData.data(), disconnectInfo.AdditionalData.size());
  if (!data.TryGetString(text)) text.clear();
  DisconnectReason reason;
  std::string info;
  const std::string libraryReason = DisconnectReasonName(disconnectInfo.Reason);
  if (disconnectInfo.SocketErrorCode != Platform::Net::SocketError::Success) {
    reason = DisconnectReason::Fail;
    info = "Reason = " + libraryReason +
           ", SocketErrorCode = " + Platform::Net::SocketErrorName(disconnectInfo.SocketErrorCode) +
           ", AdditionalData = " + text;
  } else if (disconnectInfo.Reason == Platform::RUdp::DisconnectReason::DisconnectPeerCalled) {
    reason = DisconnectReason::LocalIntention;
  } else if (text.empty()) {
    reason = DisconnectReason::Fail;
    info = "Reason = " + libraryReason;
  } else {
    reason = DisconnectReason::RemoteIntention;
    info = text;
  }
  mState.store(ConnectionState::Disconnected, std::memory_order_release);
  mDisconnected.Invoke(reason, info);
}

// ---------------------------------------------------------------- ReconnectableConnection

ReconnectableConnection::ReconnectableConnection(std::unique_ptr<Connection> connection, ILogger* logger)
    : mLogger(logger) {
  UpdateConnection(std::move(connection));
}

// Each queued pointer stands for one reference. mSendQueueTmp can hold some too, when a send threw
// in the middle of Tick.
ReconnectableConnection::~ReconnectableConnection() {
  Unsubscribe();
  std::lock_guard<std::mutex> lock(mSendLock);
  for (auto* queue : {&mSendQueue, &mSendQueueTmp, &mNotConfirmedSendQueue}) {
    for (IMemoryBufferHolder* buffer : *queue) buffer->Release();
    queue->clear();
  }
}

void ReconnectableConnection::Unsubscribe() {
  if (!mConnection) return;
  mConnection->RemoveConnected(mSubConnected);
  mConnection->RemoveReceived(mSubReceived);
  mConnection->RemoveDisconnected(mSubDisconnected);
}

// Does not touch mState: after a lost peer it still reads Connected, and that is how
// OnConnectionConnected tells a resumed stream from a first connection. The old connection is
// retired, not destroyed, since this may run inside one of its events; the next Tick frees it.
void ReconnectableConnection::UpdateConnection(std::unique_ptr<Connection> connection) {
  Unsubscribe();
  if (mConnection) mRetired.push_back(std::move(mConnection));
  mConnection = std::move(connection);
  mSubConnected = mConnection->AddConnected([this](NetDataReader& reader) { OnConnectionConnected(reader); });
  mSubReceived = mConnection->AddReceived([this](NetDataReader& reader) { OnConnectionReceived(reader); });
  mSubDisconnected = mConnection->AddDisconnected(
      [this](DisconnectReason reason, const std::string& info) { OnConnectionDisconnected(reason, info); });
}

void ReconnectableConnection::FireDisconnect(DisconnectReason reason, const std::string& info) {
  mState.store(ConnectionState::Disconnected, std::memory_order_release);
  mDisconnectedEvent.Invoke(reason, info);
}

// Once the user has asked to stop, a disconnect from any cause is reported as LocalIntention. Each
// call raises the event again; under a RemoteSession the first one marks the session stopped, and
// Guarded then lets no further tick through.
bool ReconnectableConnection::DisconnectIfUserIntention() {
  if (!mUserStopReason) return false;
  FireDisconnect(DisconnectReason::LocalIntention, "");
  return true;
}

// Only queues, so it can be called from any thread and while no peer is connected. Tick, on the
// transport's thread, passes the buffers on.
void ReconnectableConnection::Send(IMemoryBufferHolder* bufferToSend) {
  if (bufferToSend == nullptr) return;
  std::lock_guard<std::mutex> lock(mSendLock);
  mSendQueue.push_back(bufferToSend);
}

void ReconnectableConnection::Tick() {
  // Connections replaced earlier are no longer inside one of their events.
  mRetired.clear();
  const ConnectionState state = mConnection->GetState();
  if (state == ConnectionState::Connected) {
    {
      // mSendQueueTmp is empty here, so the swap hands senders an empty queue and the library
      // calls below run without the lock.
      std::lock_guard<std::mutex> lock(mSendLock);
      std::swap(mSendQueue, mSendQueueTmp);
    }
    while (!mSendQueueTmp.empty()) {
      IMemoryBufferHolder* buffer = mSendQueueTmp.front();
      mSendQueueTmp.pop_front();
      // The queue keeps the original reference and Send consumes the one from Acquire(). Storing
      // and counting come before the send, so the index covers every message handed to the
      // connection.
      mNotConfirmedSendQueue.push_back(buffer);
      ++mNotConfirmedQueueIndex;
      mConnection->Send(buffer->Acquire());
    }
    // Counted in messages: many share a datagram. A peer the library has
    // already dropped counts nothing, and its messages may still be missing
    // on the far side: they are kept for the reconnection.
    if (mConnection->Peer()->State() == Platform::RUdp::PeerState::Connected) {
      // The oldest messages go first, as confirmation is in order. With 100 kept and 20
      // unconfirmed in the library, keep is 20 + 40 = 60 and the 40 oldest are released.
      const size_t keep = static_cast<size_t>(std::max(0, mConnection->GetNotConfirmedMessageCount()));
      while (mNotConfirmedSendQueue.size() > keep) {
        mNotConfirmedSendQueue.front()->Release();
        mNotConfirmedSendQueue.pop_front();
      }
    }
  } else if (state == ConnectionState::Disconnected) {
    // Without a user stop nothing happens here: new buffers gather in mSendQueue until a
    // replacement connection is Connected.
    DisconnectIfUserIntention();
    return;
  }
  // Repeated on each tick until the connection is gone, so a stop requested around a reconnection
  // also reaches the replacement peer.
  if (mUserStopReason) mConnection->Disconnect(*mUserStopReason);
  mConnection->Tick();
}

// The reason is stored before the call so that the disconnect event that follows is taken as the
// user's own.
void ReconnectableConnection::Disconnect(const std::string& reason) {
  mUserStopReason = reason;
  mConnection->Disconnect(reason);
}

void ReconnectableConnection::OnConnectionConnected(NetDataReader& reader) {
  mLogger->i("ReconnectableConnection connected. peer: {0}", mConnection->GetEndPoint().ToString());
  if (GetState() == ConnectionState::Connecting) {
    mState.store(ConnectionState::Connected, std::memory_order_release);
    mConnectedEvent.Invoke(reader);
    return;
  }
  // On a reconnection the response starts with the number of messages the far side has received
  // over the whole session, not just from the last peer.
  int32_t received = 0;
  if (!reader.TryGetInt(received)) throw RUdp3Exception("Reconnection response without a received count");
  // Keep only what the far side has not received, then send it again in order.
  const int64_t missing = static_cast<int64_t>(mNotConfirmedQueueIndex) - received;
  if (missing > static_cast<int64_t>(mNotConfirmedSendQueue.size())) {
    // What it missed is no longer here: resuming would skip it unseen.
    throw RUdp3Exception("Reconnection cannot resume: the far side missed " + std::to_string(missing) +
                         " messages, " + std::to_string(mNotConfirmedSendQueue.size()) + " of them are kept");
  }
  while (!mNotConfirmedSendQueue.empty() && static_cast<int64_t>(mNotConfirmedSendQueue.size()) > missing) {
    mNotConfirmedSendQueue.front()->Release();
    mNotConfirmedSendQueue.pop_front();
  }
  // These were counted when first sent, so the index stays as it is. They remain queued until
  // confirmed, and go out before anything new because Tick moves new buffers only later.
  for (IMemoryBufferHolder* buffer : mNotConfirmedSendQueue) mConnection->Send(buffer->Acquire());
}

// Mirrors the far side's mNotConfirmedQueueIndex, so each data message must add exactly one,
// whatever the handler does with it.
void ReconnectableConnection::OnConnectionReceived(NetDataReader& reader) {
  ++mReceivedIndex;
  mReceivedEvent.Invoke(reader);
}

// A Fail raises no event: the session above still sees Connected while a new peer is awaited. Only
// a user stop or a remote intention ends it here.
void ReconnectableConnection::OnConnectionDisconnected(DisconnectReason reason, const std::string& info) {
  mLogger->i("ReconnectableConnection disconnected, waiting reconnect. peer: {0}, reason: {1}, info: {2}",
             mConnection->GetEndPoint().ToString(), ToString(reason), info);
  if (DisconnectIfUserIntention()) return;
  if (reason == DisconnectReason::RemoteIntention) FireDisconnect(DisconnectReason::RemoteIntention, info);
}

// ---------------------------------------------------------------- RemoteSession

RemoteSession::RemoteSession(EndPointPtr endPoint, std::unique_ptr<IConnection> connection,
                             Abstractions::IRawBaseHandler* userHandler, ILogger* logger)
    : mLogger(logger),
      mUserHandler(userHandler),
      mConnection(std::move(connection)),
      mRemoteEndPoint(std::move(endPoint)) {
  // The handlers capture this and are never removed, which holds because the session owns the
  // connection and cannot be copied.
  mConnection->AddConnected([this](NetDataReader& reader) {
    mLogger->i("RemoteSession connected. peer: {0}", mConnection->GetEndPoint().ToString());
    OnSessionConnected(reader);
  });
  mConnection->AddReceived([this](NetDataReader& reader) { OnReceived(reader); });
  mConnection->AddDisconnected(
      [this](DisconnectReason reason, const std::string& info) { OnDisconnected(reason, info); });
}

RemoteSession::~RemoteSession() = default;

std::string RemoteSession::PeerText() const { return mConnection->GetEndPoint().ToString(); }

StopReasonPtr RemoteSession::GetStopReason() const {
  std::lock_guard<std::mutex> lock(mReasonLock);
  return mStopReason;
}

std::shared_ptr<const StopReasons::AnyFail> RemoteSession::GetFail() const {
  std::lock_guard<std::mutex> lock(mReasonLock);
  return mFail;
}

// The reason is in place before the flag is released, so a thread that sees mStopped set also
// finds the reason.
void RemoteSession::SetStopReason(StopReasonPtr reason) {
  {
    std::lock_guard<std::mutex> lock(mReasonLock);
    mStopReason = std::move(reason);
  }
  mStopped.store(true, std::memory_order_release);
}

bool RemoteSession::IsConnected() const {
  // A session stopped from this side reads as disconnected at once, before
  // the library has told the connection.
  return !IsStopped() && mConnection->GetState() == ConnectionState::Connected;
}

void RemoteSession::Tick() {
  Guarded("Tick", [&] { mConnection->Tick(); });
}

void RemoteSession::ProcessConnect(const PeerPtr& peer) {
  Guarded("ProcessConnect", [&] { mConnection->ProcessConnect(peer); });
}

void RemoteSession::ProcessReceive(const PeerPtr& peer, NetDataReader& reader, DeliveryMethod deliveryMethod) {
  Guarded("ProcessReceive", [&] { mConnection->ProcessReceive(peer, reader, deliveryMethod); });
}

void RemoteSession::ProcessDisconnect(const PeerPtr& peer, const DisconnectInfo& info) {
  Guarded("ProcessDisconnect", [&] { mConnection->ProcessDisconnect(peer, info); });
}

// Copies the message into a pooled segment and parses a pooled buffer from it. An exception from
// ReadFrom is turned into a plain failure so that both objects are given back in one place before
// the throw that fails the session.
void RemoteSession::OnReceived(NetDataReader& reader) {
  const size_t size = reader.AvailableBytes();
  auto* bytes = Shared::CollectableByteArraySegmentWrapper::Construct(static_cast<int32_t>(size));
  if (size > 0) std::memcpy(bytes->Array()->data() + bytes->Offset(), reader.RemainingData(), size);
  reader.SkipRemainingBytes();
  ConcurrentUsageMemoryBufferPool* pool = ConcurrentUsageMemoryBufferPool::Instance();
  MemoryBufferAsHolder* buffer = pool->TakeSelfHolding();
  bool ok = false;
  try {
    ok = buffer->ReadFrom(static_cast<Shared::IMultiRefLowLevelByteArray*>(bytes));
  } catch (...) {
    ok = false;
  }
  bytes->Release();
  if (!ok) {
    buffer->Clear();
    pool->ReleaseSelfHolding(buffer);
    throw RUdp3Exception("Failed to deserialize incoming data");
  }
  // From here on the buffer is the handler's; this method no longer releases it.
  buffer->InitIn(pool, pool->Sink());
  mUserHandler->OnReceived(buffer);
}

void RemoteSession::OnDisconnected(DisconnectReason reason, const std::string& info) {
  mLogger->i("RemoteSession disconnected. peer: {0}, reason: {1}, info: {2}", PeerText(), ToString(reason), info);
  StopReasonPtr stop;
  switch (reason) {
    case DisconnectReason::LocalIntention:
      stop = MakeReason<StopReasons::UserIntention>(kConnectionSource, "Disconnect. " + info);
      break;
    case DisconnectReason::Fail:
      stop = StopReasons::TextFail::Make(kConnectionSource, "{0}", "Disconnect. " + info);
      break;
    case DisconnectReason::RemoteIntention:
      stop = std::make_shared<const StopReason>(kConnectionSource, "Remote Disconnect. " + info);
      break;
  }
  // Set before the handler is called, so inside OnDisconnected the session already reads as
  // stopped and a Send from there returns Error.
  SetStopReason(stop);
  mUserHandler->OnDisconnected(stop);
}

// Reached from the catch in Guarded. The failure is kept in mFail, apart from mStopReason, and it
// alone makes IsStopped() true.
void RemoteSession::Fail(const std::exception& exception) {
  mLogger->wtf(exception);
  auto fail = MakeReason<StopReasons::ExceptionFail>(kConnectionSource, exception, "");
  {
    std::lock_guard<std::mutex> lock(mReasonLock);
    mFail = fail;
  }
  mFailed.store(true, std::memory_order_release);
  OnStopped(fail);
}

void RemoteSession::ForceStop(const StopReasonPtr& reason) {
  if (IsStopped()) {
    mLogger->w("ForceStop: RemoteSession is stopped. Peer: {0}", PeerText());
    return;
  }
  SetStopReason(reason);
  OnStopped(reason);
}

// Callers have already marked the session stopped, so Guarded will drop the library's later
// disconnect event. The handler is therefore told here, but only if the connection still reads
// Connected; one still connecting gets no call. Exceptions end here because Fail runs inside a
// catch block and has nobody above it to handle them.
void RemoteSession::OnStopped(const StopReasonPtr& reason) {
  try {
    if (mConnection->GetState() == ConnectionState::Disconnected) return;
    const std::string text = reason ? reason->ToString() : std::string();
    mLogger->i("Session externally stopped, disconnect invoked, reason: {0}", text);
    mConnection->Disconnect(text);
    if (mConnection->GetState() == ConnectionState::Connected) mUserHandler->OnDisconnected(reason);
  } catch (const std::exception& e) {
    mLogger->wtf(e);
  }
}

// The caller's reference is used up on every path, so a stopped session must release it itself.
// With a ReconnectableConnection, Ok means queued, not sent.
SendResult RemoteSession::Send(IMemoryBufferHolder* bufferToSend) {
  if (IsStopped()) {
    mLogger->e("Send: RemoteSession is stopped. Peer: {0}", PeerText());
    if (bufferToSend != nullptr) bufferToSend->Release();
    return SendResult::Error;
  }
  try {
    mConnection->Send(bufferToSend);
  } catch (const std::exception& e) {
    // The buffer is gone either way; the caller hears of the failure here.
    mLogger->wtf(e);
    return SendResult::Error;
  }
  return SendResult::Ok;
}

// Unlike ForceStop, this does not mark the session stopped. The disconnect event must still pass
// Guarded to reach OnDisconnected, which sets the reason and tells the handler. A null reason is
// replaced by Void, and an already stopped session also returns true.
bool RemoteSession::Disconnect(StopReasonPtr reason) {
  if (IsStopped()) {
    mLogger->w("Disconnect: RemoteSession is stopped. Peer: {0}", PeerText());
    return true;
  }
  const StopReasonPtr printed = reason ? reason : StopReason::Void();
  const auto json = printed->Print();
  mLogger->i("Client disconnect. Peer: {endPoint}, {@StopReason}", PeerText(),
             static_cast<JsonFactory::IExternalJson*>(json.get()));
  mConnection->Disconnect(printed->ToString());
  return true;
}

}  // namespace Transport::Transports::RUdp3
