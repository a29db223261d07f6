/*
 * Connects clients and servers within one process by passing buffers between two linked end
 * points. A client looks its server up by name in the process-wide manager, the server's handler
 * accepts or refuses its ack data, and a DirectTransport then joins both sides. Sending on one end
 * queues an action on the other. The server's first message carries the ack prefix, and only on
 * seeing it does the client count as connected. Either side, an overflow or a server stop ends in
 * DirectTransport::Disconnect, which takes effect once and tells both controls.
 */
#include "net/transport/direct/DirectTransport.h"

#include <stdexcept>

#include "core/buffer/MemoryBufferPools.h"
#include "core/concurrent/LimitedConcurrentQueue.h"
#include "log/Log.h"
#include "net/transport/AckUtils.h"

namespace Transport::Transports::Direct {

using Abstractions::GuidEndPoint;
using Abstractions::StringEndPoint;
using Abstractions::VoidEndPoint;

namespace {
const std::string kDirect(DirectInfo::TransportName);
}  // namespace

// ---------------------------------------------------------------- TransportEndPoint

TransportEndPoint::TransportEndPoint(DirectTransport* owner, IAnyDirectCtl* ctl, EndPointPtr localEndPoint)
    : mOwner(owner),
      mCtl(ctl),
      mActionSerializer(std::make_unique<Shared::LimitedConcurrentQueue<SendReceiveAction>>(DirectInfo::BufferCapacity)),
      mLocalEndPoint(std::move(localEndPoint)) {}

// The remote address is the peer's local one; once Detach has cleared the link, the void end point
// is returned instead.
EndPointPtr TransportEndPoint::RemoteEndPoint() const {
  const TransportEndPoint* other = mOther.load(std::memory_order_acquire);
  return other != nullptr ? other->mLocalEndPoint : VoidEndPoint::Instance();
}

// Takes over the caller's reference whatever the result, so the caller must not release the buffer
// after a failure. The peer is a member of the same DirectTransport, so the loaded pointer holds
// as long as the transport does, even if Detach clears the link meanwhile.
SendResult TransportEndPoint::Send(IMemoryBufferHolder* bufferToSend) {
  TransportEndPoint* other = mOther.load(std::memory_order_acquire);
  if (other == nullptr) {
    if (bufferToSend != nullptr) bufferToSend->Release();
    return SendResult::NotConnected;
  }
  return other->Receive(bufferToSend);
}

SendResult TransportEndPoint::Receive(IMemoryBufferHolder* buffer) {
  if (buffer == nullptr) return SendResult::InvalidMessage;
  switch (mActionSerializer.PutEx(SendReceiveAction(mCtl, buffer))) {
    case Shared::ValveEnqueueResult::Ok: return SendResult::Ok;
    // This side is closed: the action has released the buffer.
    case Shared::ValveEnqueueResult::Rejected: return SendResult::NotConnected;
    case Shared::ValveEnqueueResult::Overflown: break;
  }
  // Unlike a rejected action, an overflown one leaves the reference with this method, so it is
  // released here.
  buffer->Release();
  Shared::Log::e("Direct transport buffer overflow");
  // The whole connection goes: both ends are told.
  mOwner->Disconnect(StopReasons::TextFail::Make(kDirect, "Buffer overflow"));
  return SendResult::BufferOverflow;
}

void TransportEndPoint::Detach(const StopReasonPtr& reason) {
  // The link is cut before the control is told, so a Send made from within OnDisconnected gets
  // NotConnected instead of reaching the peer.
  mOther.store(nullptr, std::memory_order_release);
  mCtl->OnDisconnected(reason);
}

bool TransportEndPoint::Disconnect(StopReasonPtr reason) {
  // This side's queue closes before anyone is told of the disconnect; the peer's queue is not
  // closed here. The result is false when the connection had already been ended elsewhere.
  CloseQueue();
  return mOwner->Disconnect(reason);
}

// ---------------------------------------------------------------- DirectTransport

DirectTransport::DirectTransport(std::shared_ptr<IServerDirectCtl> serverCtl, IClientDirectCtl* clientCtl,
                                 EndPointPtr serverEp, EndPointPtr clientEp, OnDisconnected onDisconnected)
    : ClientSide(this, clientCtl, std::move(clientEp)),
      ServerSide(this, serverCtl.get(), std::move(serverEp)),
      mServerCtl(std::move(serverCtl)),
      mOnDisconnected(std::move(onDisconnected)) {
  // Linked only after both ends are constructed; from here on a Send on either end reaches the
  // other.
  ClientSide.Link(&ServerSide);
  ServerSide.Link(&ClientSide);
}

// The first caller wins and later ones get false. The lock covers only the flag and the callback:
// the controls are told outside it, because they may call Disconnect again, as the client does
// through DestroyTransport, and would otherwise block on the same mutex.
bool DirectTransport::Disconnect(const StopReasonPtr& reason) {
  OnDisconnected callback;
  {
    std::lock_guard<std::mutex> lock(mOnDisconnectedLock);
    if (mDisconnected) return false;
    mDisconnected = true;
    callback = std::move(mOnDisconnected);
    mOnDisconnected = nullptr;
  }
  ServerSide.Detach(reason);
  ClientSide.Detach(reason);
  // Comes after both ends are detached. The server's callback drops its table's reference to this
  // transport, so nothing after this line may touch a member.
  if (callback) callback(this);
  return true;
}

// ---------------------------------------------------------------- DirectServer

std::shared_ptr<DirectTransport> DirectServer::NewTransport(EndPointPtr clientAddress, IClientDirectCtl* clientCtl) {
  if (mStopped.load(std::memory_order_acquire)) return nullptr;
  std::shared_ptr<DirectTransport> existing;
  // One client address holds at most one connection; a second attempt is refused before the
  // handler is asked.
  if (mConnectedClients.TryGetValue(clientAddress, existing)) return nullptr;
  // The accept decision: the handler sees the client's ack data, and a null control means refusal.
  std::shared_ptr<IServerDirectCtl> serverCtl = mOnConnecting(clientCtl->GetAckData());
  if (!serverCtl) return nullptr;
  // The table owns the transport and the transport owns the callback, so a strong reference to the
  // server in it would form a cycle. If the server is already gone, there is no table left to
  // clean.
  std::weak_ptr<DirectServer> weakSelf = weak_from_this();
  auto transport = std::make_shared<DirectTransport>(
      serverCtl, clientCtl, mServerEp, clientAddress, [weakSelf](DirectTransport* disconnected) {
        if (auto self = weakSelf.lock()) self->mConnectedClients.Remove(disconnected->ClientEp());
      });
  // The control learns its transport before the table makes it reachable for Stop, which may
  // disconnect it at once.
  serverCtl->Init(transport.get());
  mConnectedClients.Add(clientAddress, transport);
  // A stop that ran meanwhile did not see this one.
  if (mStopped.load(std::memory_order_acquire)) {
    // Stop sets the flag before it takes its snapshot, so a transport added too late for the
    // snapshot finds the flag set here. If Stop did catch it as well, the second Disconnect merely
    // returns false.
    transport->Disconnect(MakeReason<StopReasons::Unknown>(kDirect));
    return nullptr;
  }
  return transport;
}

void DirectServer::Stop(const StopReasonPtr& reason) {
  mStopped.store(true, std::memory_order_release);
  // Works on a snapshot because each Disconnect removes its entry from mConnectedClients through
  // the callback.
  for (auto& [client, transport] : mConnectedClients.Snapshot()) transport->Disconnect(reason);
}

// ---------------------------------------------------------------- DirectTransportManager

DirectTransportManager& DirectTransportManager::Instance() {
  // Never deleted, so clients and servers destroyed during static destruction still find a live
  // manager.
  static DirectTransportManager* const instance = new DirectTransportManager();
  return *instance;
}

std::shared_ptr<DirectServer> DirectTransportManager::StartServer(EndPointPtr serverEp,
                                                                  DirectServer::OnConnecting onConnecting) {
  auto server = std::make_shared<DirectServer>(serverEp, std::move(onConnecting));
  // A taken name makes Add fail: the running server keeps the name and the new one is dropped.
  if (!mServers.Add(std::move(serverEp), server)) return nullptr;
  return server;
}

// Only frees the name; disconnecting the clients is left to DirectServer::Stop. The identity check
// keeps a late call from removing another server that has since started under the same name.
void DirectTransportManager::StopServer(const std::shared_ptr<DirectServer>& server) {
  std::shared_ptr<DirectServer> registered;
  if (mServers.TryGetValue(server->ServerEp(), registered) && registered == server) mServers.Remove(server->ServerEp());
}

std::shared_ptr<DirectTransport> DirectTransportManager::NewTransport(const EndPointPtr& serverEp, EndPointPtr clientEp,
                                                                      IClientDirectCtl* clientCtl) {
  std::shared_ptr<DirectServer> server;
  // An unknown server name and a refusal by the server both come back as null, so the caller can't
  // tell them apart.
  if (!mServers.TryGetValue(serverEp, server)) return nullptr;
  return server->NewTransport(std::move(clientEp), clientCtl);
}

bool DirectTransportManager::IsRegistered(const EndPointPtr& serverEp) {
  std::shared_ptr<DirectServer> server;
  return mServers.TryGetValue(serverEp, server);
}

// ---------------------------------------------------------------- Session

void Session::OnClientPrepared() {
  // A handler without a response still has the bare prefix sent, as the client waits for it.
  const AckBytes response = mHandler->GetAckResponse();
  const std::vector<uint8_t> data = AckUtils::AppendPrefix(response ? *response : std::vector<uint8_t>(),
                                                           DirectInfo::AckOKResponse);
  Shared::Buffer::MemoryBufferAsHolder* buffer =
      Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  buffer->PushArrayCopy(data.data(), static_cast<int32_t>(data.size()), false);
  // Must precede OnConnected: a handler may send from there, and the client takes the first
  // message it gets as the ack. Data arriving first would lack the prefix and end the connection
  // with AckRejected. Send also takes over the buffer.
  mTransport->ServerSide.Send(buffer);
  try {
    mHandler->OnConnected(&mTransport->ServerSide);
  } catch (const std::exception& e) {
    Shared::Log::wtf(e);
    // A handler that throws from OnConnected loses the whole connection, so the client hears of it
    // too.
    mTransport->Disconnect(MakeReason<StopReasons::ExceptionFail>("direct-server", e, ""));
  }
}

// ---------------------------------------------------------------- AckRawDirectClient

std::string_view ToString(AckRawDirectClient::State state) {
  switch (state) {
    case AckRawDirectClient::State::Constructed: return "Constructed";
    case AckRawDirectClient::State::Connecting: return "Connecting";
    case AckRawDirectClient::State::Connected: return "Connected";
    case AckRawDirectClient::State::Disconnected: return "Disconnected";
  }
  return "Unknown";
}

// The state machine compares states by the difference of their enum values, so the declaration
// order of State is part of its logic.
AckRawDirectClient::AckRawDirectClient(std::string serverName)
    : AckRawClient(kDirect),
      mServerEp(StringEndPoint::Make(std::move(serverName))),
      mState(std::make_unique<Shared::FSM::RatchetFSM<State>>(
          [](State a, State b) { return static_cast<int32_t>(a) - static_cast<int32_t>(b); }, State::Constructed)) {}

AckRawDirectClient::~AckRawDirectClient() {
  // Set before the disconnect, which calls back into OnDisconnected on this same object; the flag
  // makes that call return without stopping a client that is being destroyed.
  mDestroying.store(true, std::memory_order_release);
  if (mTransport) {
    mTransport->ClientSide.CloseQueue();
    mTransport->Disconnect(MakeReason<StopReasons::Unknown>(kDirect));
  }
  mState.Release();
}

ByteArraySegment AckRawDirectClient::GetAckData() {
  Abstractions::IAckRawClientHandler* handler = Handler();
  if (handler == nullptr) return ByteArraySegment();
  AckBytes data = handler->GetAckData();
  if (!data) return ByteArraySegment();
  // Kept in a member so that the returned segment does not refer to a local vector; the next call
  // replaces the bytes.
  mAckData = std::move(*data);
  return ByteArraySegment(mAckData);
}

// The server's decision falls within this call: false means no handler, no server of that name, a
// stopped server or a refusal. On success the client is only Connecting until the ack message
// arrives.
bool AckRawDirectClient::BeginConnect() {
  if (Handler() == nullptr) return false;
  // A fresh address for each attempt, so the server does not take a reconnect for a client that is
  // still in its table.
  EndPointPtr clientEp = GuidEndPoint::Make(Serializer::Guid::NewGuid());
  std::shared_ptr<DirectTransport> transport =
      DirectTransportManager::Instance().NewTransport(mServerEp, std::move(clientEp), this);
  if (!transport) return false;
  mTransport = std::move(transport);
  MoveTo(State::Connecting);
  return true;
}

// Relies on a BeginConnect that returned true, since only that sets mTransport.
void AckRawDirectClient::OnReadyToConnect() { mTransport->FinishConnection(); }

// Owns one reference to the buffer. It passes to the handler once connected; every other path
// leaves the switch and releases it at the end.
void AckRawDirectClient::OnReceived(IMemoryBufferHolder* buffer) {
  if (buffer == nullptr) return;
  switch (DirectState()) {
    case State::Connected:
      if (Abstractions::IAckRawClientHandler* handler = Handler()) {
        handler->OnReceived(buffer);  // our reference goes with it
        return;
      }
      break;
    case State::Connecting: {
      ByteArraySegment response;
      Shared::Buffer::BufferElement first = buffer->ShowBufferUnsafe()->PopFirst();
      const bool isArray = first.AsArray(response);
      // A first element that is not an array counts like a missing prefix: both leave an invalid
      // segment and so end in AckRejected.
      const ByteArraySegment rest =
          isArray ? AckUtils::CheckPrefix(response, DirectInfo::AckOKResponse) : ByteArraySegment();
      if (rest.IsValid()) {
        // The state changes before the handler is told, so messages after the ack are treated as
        // data. The buffer is released only after ConnectionFinished, which still reads the rest
        // of the response.
        MoveTo(State::Connected);
        ConnectionFinished(&mTransport->ClientSide, rest);
      } else {
        Log()->w("Failed to parse ack response. Disconnecting...");
        Stop(MakeReason<StopReasons::AckRejected>(kDirect));
      }
      break;
    }
    default:
      Fail(MakeReason<StopReasons::TextFail>("direct-client", "Wrong state"));
      break;
  }
  buffer->Release();
}

void AckRawDirectClient::OnDisconnected(const StopReasonPtr& reason) {
  if (mDestroying.load(std::memory_order_acquire)) return;
  // Also reached when the client itself ends the transport, through Disconnect; the check limits
  // Stop to a client that is still started.
  if (IsStarted()) Stop(reason);
}

void AckRawDirectClient::DestroyTransport(const StopReasonPtr& reason) {
  MoveTo(State::Disconnected);
  // The local copy keeps the transport alive during Disconnect, whose callback drops the server's
  // reference.
  if (std::shared_ptr<DirectTransport> transport = mTransport) transport->Disconnect(reason);
}

// ---------------------------------------------------------------- AckRawDirectServer

AckRawDirectServer::AckRawDirectServer(std::string name)
    : AckRawServer(kDirect), mLocalEp(StringEndPoint::Make(std::move(name))) {}

AckRawDirectServer::~AckRawDirectServer() { ReleaseServer(MakeReason<StopReasons::Unknown>(kDirect)); }

bool AckRawDirectServer::TryStart() {
  // Null when another server already holds the name, in which case the start fails.
  mServer = DirectTransportManager::Instance().StartServer(
      mLocalEp, [this](const ByteArraySegment& ackData) { return OnConnecting(ackData); });
  return mServer != nullptr;
}

// Runs inside the client's BeginConnect; a null handler travels back through NewTransport and
// makes that call return false.
std::shared_ptr<IServerDirectCtl> AckRawDirectServer::OnConnecting(const ByteArraySegment& ackData) {
  std::shared_ptr<IAckRawServerHandler> handler = TryConnectNewClient(ackData);
  if (!handler) return nullptr;
  return std::make_shared<Session>(std::move(handler));
}

void AckRawDirectServer::OnStopped(const StopReasonPtr& reason) { ReleaseServer(reason); }

void AckRawDirectServer::ReleaseServer(const StopReasonPtr& reason) {
  // Taking the server out of the member makes a second call do nothing, as when the destructor
  // runs after OnStopped.
  std::shared_ptr<DirectServer> server = std::move(mServer);
  mServer = nullptr;
  if (!server) return;
  // The name is free again and no client stays connected to a stopped server.
  // The clients hear of it once this thread holds no transport lock: a
  // client's lock is never taken under the server's.
  DirectTransportManager::Instance().StopServer(server);
  // Captures the server and the reason by value, so the deferred stop does not depend on this
  // object still existing.
  Core::RunWhenUnlocked([server, reason] { server->Stop(reason); });
}

// ---------------------------------------------------------------- producers

std::unique_ptr<Abstractions::ITransport> AckRawDirectClientProducer::Produce(std::string_view params,
                                                                              Abstractions::ITransportFactory& factory,
                                                                              IPeriodicLogicRunner* logicRunner) {
  (void)factory;
  (void)logicRunner;
  // The whole of `params` is the server's name: a client made with "lobby" reaches the server made
  // with "lobby". Nothing is nested below this layer, so the factory is not needed.
  return std::make_unique<AckRawDirectClient>(std::string(params));
}

std::unique_ptr<Abstractions::ITransport> AckRawDirectServerProducer::Produce(std::string_view params,
                                                                              Abstractions::ITransportFactory& factory,
                                                                              IPeriodicLogicRunner* logicRunner) {
  (void)factory;
  (void)logicRunner;
  // The name is only stored here; it is claimed in TryStart, so two servers may be produced with
  // one name but only one can hold it at a time.
  return std::make_unique<AckRawDirectServer>(std::string(params));
}

}  // namespace Transport::Transports::Direct
