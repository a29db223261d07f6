/*
 * Runs both ends of the handshake and then passes each delivery on to the user's handler. The
 * client sends its request on a tick and waits; the server parses that request, asks the producer
 * for a handler and replies once its logic starts. On each side a state machine decides what a
 * received buffer means, and no transition leads out of Stopped. The client also keeps two atomic
 * flags, because its user may be told of the stop from another thread than the one that runs the
 * logic.
 */
#include "net/transport/reliable/ReliableClientServerProtocols.h"

#include <exception>
#include <vector>

#include "core/buffer/MemoryBufferPools.h"
#include "log/Log.h"
#include "net/transport/AckUtils.h"
#include "net/transport/reliable/ReliableInfo.h"

namespace Transport::Protocols::Reliable {

using Shared::Buffer::ConcurrentUsageMemoryBufferPool;
using Shared::Buffer::MemoryBufferAsHolder;

namespace {

using ClientState = ReliableClientProtocol::ProtocolState;
using ServerState = ReliableServerProtocol::ProtocolState;

// The only way to Connected is through WaitingForAck, so a client can't be connected without
// having left Constructed to send its request.
std::unique_ptr<Shared::FSM::IFSM<ClientState>> ClientMachine() {
  auto fsm = std::make_unique<Shared::FSM::FSM<ClientState, int32_t>>(
      ClientState::Constructed, [](ClientState s) { return static_cast<int32_t>(s); });
  fsm->AddTransition(ClientState::Constructed, ClientState::WaitingForAck);
  fsm->AddTransition(ClientState::WaitingForAck, ClientState::Connected);
  fsm->AddTransitions({ClientState::Constructed, ClientState::WaitingForAck, ClientState::Connected},
                      ClientState::Stopped);
  return fsm;
}

// There is no waiting state as on the client: Constructed itself covers the time in which the
// request is still arriving.
std::unique_ptr<Shared::FSM::IFSM<ServerState>> ServerMachine() {
  auto fsm = std::make_unique<Shared::FSM::FSM<ServerState, int32_t>>(
      ServerState::Constructed, [](ServerState s) { return static_cast<int32_t>(s); });
  fsm->AddTransition(ServerState::Constructed, ServerState::Connected);
  fsm->AddTransitions({ServerState::Constructed, ServerState::Connected}, ServerState::Stopped);
  return fsm;
}

void PushBytes(MemoryBufferAsHolder& buffer, std::string_view text) {
  buffer.PushArrayCopy(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()), false);
}

// Null and empty both become an array element of length 0. The element can't be left out, because
// the peer pops its elements by position. NO_BYTES only lends a valid address to go with the count
// of 0.
void PushBytes(MemoryBufferAsHolder& buffer, const AckBytes& bytes) {
  static const uint8_t NO_BYTES = 0;
  if (bytes && !bytes->empty()) {
    buffer.PushArrayCopy(bytes->data(), static_cast<int32_t>(bytes->size()), false);
  } else {
    buffer.PushArrayCopy(&NO_BYTES, 0, false);
  }
}

// Lengths are compared first, so a text that merely begins the same is no match: "AckRawReliable"
// (14 bytes) against "AckRawReliable-OK" (17) fails before a byte is read. An invalid segment
// equals nothing, not even an empty text.
bool SameBytes(const ByteArraySegment& segment, std::string_view text) {
  if (!segment.IsValid() || segment.Count() != static_cast<int32_t>(text.size())) return false;
  const uint8_t* data = segment.Array()->data() + segment.Offset();
  for (size_t i = 0; i < text.size(); ++i) {
    if (data[i] != static_cast<uint8_t>(text[i])) return false;
  }
  return true;
}

}  // namespace

std::string_view ToString(ReliableClientProtocol::ProtocolState state) {
  switch (state) {
    case ClientState::Constructed: return "Constructed";
    case ClientState::WaitingForAck: return "WaitingForAck";
    case ClientState::Connected: return "Connected";
    case ClientState::Stopped: return "Stopped";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return "Unknown";
}

std::string_view ToString(ReliableServerProtocol::ProtocolState state) {
  switch (state) {
    case ServerState::Constructed: return "Constructed";
    case ServerState::Connected: return "Connected";
    case ServerState::Stopped: return "Stopped";
  }
  return "Unknown";
}

// ---------------------------------------------------------------- client

ReliableClientProtocol::ReliableClientProtocol(INoAckUnreliableRawServerEndpoint* serverEp,
                                               SystemTimeSpan disconnectTimeout, IAckRawClientHandler* userHandler,
                                               OnStoppedCallback onStopped, Shared::ILevelLogger* logger,
                                               const Shared::IDateTimeProvider& clock, const DeliveryLimits& limits)
    : ReliableProtocol(serverEp->MessageMaxByteSize(), disconnectTimeout, clock, logger, nullptr, limits),
      mState(ClientMachine()),
      mRemoteEp(serverEp),
      mUserHandler(userHandler),
      mOnStopped(std::move(onStopped)) {}

ReliableClientProtocol::~ReliableClientProtocol() { mState.Release(); }

void ReliableClientProtocol::OnTick() {
  // A client whose user was told of the stop before the first tick sends no request at all.
  if (State() != ClientState::Constructed || mUserTold.load(std::memory_order_seq_cst)) return;
  // The request is built in the reaction to the transition, which ties it to the single move out
  // of Constructed; later ticks return above and don't send it again.
  MoveTo(ClientState::WaitingForAck, [this](ClientState, ClientState) {
    MemoryBufferAsHolder* request = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
    request->PushBoolean(false, false);
    PushBytes(*request, ReliableInfo::AckPrefix);
    PushBytes(*request, mUserHandler->GetAckData());
    ScheduleSend(request);
    return true;
  });
}

void ReliableClientProtocol::OnReceived(IMemoryBufferHolder* buffer) {
  // The guard releases the buffer on every way out of this method, early returns included, except
  // where Detach takes it back.
  Shared::ScopedRelease<IMemoryBufferHolder> owned(buffer);
  switch (State()) {
    case ClientState::Constructed:
      // Nothing can be a valid reply before the request has gone out. With the state at Stopped, a
      // buffer that still arrives is dropped by the last case.
      MoveTo(ClientState::Stopped);
      Fail("Protocol violation (1)");
      return;
    case ClientState::WaitingForAck: {
      IMemoryBuffer* elements = buffer->ShowBufferUnsafe();
      ByteArraySegment tag;
      if (!elements->PopFirst().AsArray(tag) || !SameBytes(tag, ReliableInfo::AckOKResponse)) {
        MoveTo(ClientState::Stopped);
        Fail("Protocol violation (2)");
        return;
      }
      int32_t clientId = 0;
      ByteArraySegment response;
      if (!elements->PopFirst().AsInt32(clientId) || !elements->PopFirst().AsArray(response)) return;
      // The handler gets a copy of its own, good for the call.
      std::vector<uint8_t> copy = response.IsValid() ? *response.Clone() : std::vector<uint8_t>();
      // The id is stored and given to the endpoint before OnConnected, so the handler can already
      // rely on ClientId() inside that call. mReachedConnected is set ahead of the call too: if
      // the user is first told of a stop while OnConnected runs, OnDisconnected is still delivered
      // before OnStopped.
      MoveTo(ClientState::Connected, [this, clientId, &copy](ClientState, ClientState) {
        mClientId.store(clientId, std::memory_order_release);
        mRemoteEp->SetClientId(clientId);
        // A client stopped meanwhile has told its user already.
        if (mUserTold.load(std::memory_order_seq_cst)) return true;
        mReachedConnected.store(true, std::memory_order_seq_cst);
        mUserHandler->OnConnected(this, ByteArraySegment(copy));
        return true;
      });
      return;
    }
    case ClientState::Connected:
      // TellUserStopped doesn't change the state, so Connected can still hold after the user was
      // told. The buffer is then released by the guard and not delivered.
      if (mUserTold.load(std::memory_order_seq_cst)) return;
      try {
        // Detach empties the guard, so the reference goes to the handler and is not released here
        // as well.
        mUserHandler->OnReceived(owned.Detach());
      } catch (const std::exception& e) {
        MoveTo(ClientState::Stopped);
        Fail(MakeReason<StopReasons::ExceptionFail>(ProtocolName(), e, ""));
      }
      return;
    case ClientState::Stopped:
      return;
  }
}

void ReliableClientProtocol::TellUserStopped(const StopReasonPtr& reason) {
  // exchange returns the old value, so of two racing callers just one reads false and goes on. A
  // client stopped in WaitingForAck gets OnStopped alone; one that reached Connected gets
  // OnDisconnected first.
  if (mUserTold.exchange(true, std::memory_order_seq_cst)) return;
  if (mReachedConnected.load(std::memory_order_seq_cst)) mUserHandler->OnDisconnected(reason);
  mUserHandler->OnStopped(reason);
}

// If the user was told earlier, the second step does nothing, but mOnStopped is still called. The
// callback may be empty.
void ReliableClientProtocol::OnStopped(const StopReasonPtr& reason) {
  MoveTo(ClientState::Stopped);
  TellUserStopped(reason);
  if (mOnStopped) mOnStopped(reason);
}

// ---------------------------------------------------------------- server

ReliableServerProtocol::ReliableServerProtocol(int32_t clientId, INoAckUnreliableRawClientEndpoint* serverEp,
                                               EndPointPtr clientAddress, SystemTimeSpan disconnectTimeout,
                                               Message firstMessage, HandlerProducer userHandlerProducer,
                                               const Shared::IDateTimeProvider& timeProvider,
                                               Shared::ILevelLogger* logger,
                                               IDeliveryControllerSink* deliveryController,
                                               const DeliveryLimits& limits)
    : ReliableProtocol(serverEp->MessageMaxByteSize(), disconnectTimeout, timeProvider, logger, deliveryController,
                       limits),
      mHandlerProducer(std::move(userHandlerProducer)),
      mRemoteEp(serverEp),
      mClientAddress(std::move(clientAddress)),
      mClientId(clientId),
      mState(ServerMachine()) {
  // This must stay in the constructor body: by now the members are initialised and virtual calls
  // reach this class, so a complete request can run OnReceived with the producer and the state
  // machine ready.
  ReceiveUnsafe(firstMessage);
  Settle();
}

void ReliableServerProtocol::ReceiveHandshake(Message message) {
  // Once the request is decided the datagram is of no use here, but it was handed over and has to
  // be released.
  if (State() != ServerState::Constructed) {
    message.Release();
    return;
  }
  ReceiveUnsafe(message);
  Settle();
}

// OnReceived only records the outcome while Constructed; the state follows here, after the
// datagram is through. A handler gives Connected. A producer that returned null leaves just
// mRequestSeen, which gives Stopped. The first of two chunks sets neither, so the protocol stays
// half-open.
void ReliableServerProtocol::Settle() {
  if (State() != ServerState::Constructed) return;
  if (mUserHandler) {
    MoveTo(ServerState::Connected);
  } else if (mRequestSeen || HasFailed()) {
    MoveTo(ServerState::Stopped);
  }
}

ReliableServerProtocol::~ReliableServerProtocol() { mState.Release(); }

EndPointPtr ReliableServerProtocol::RemoteEndPoint() const {
  // Receive may replace the address meanwhile, so it is copied out under the lock.
  std::lock_guard<std::mutex> lock(mAddressLock);
  return mClientAddress;
}

void ReliableServerProtocol::Receive(Message message, const EndPointPtr& endPoint) {
  {
    // The block ends the lock before the datagram is queued, so the mutex covers the assignment
    // alone.
    std::lock_guard<std::mutex> lock(mAddressLock);
    mClientAddress = endPoint;
  }
  ReliableProtocol::Receive(message, endPoint);
}

// The address is read anew for each send, so datagrams follow a client to the address it last sent
// from.
SendResult ReliableServerProtocol::Send(IMessages* messages) { return mRemoteEp->Send(RemoteEndPoint(), messages); }

void ReliableServerProtocol::OnReceived(IMemoryBufferHolder* buffer) {
  Shared::ScopedRelease<IMemoryBufferHolder> owned(buffer);
  switch (State()) {
    case ServerState::Constructed: {
      if (mUserHandler) return;  // one request only; anything before the start is dropped
      // Set before parsing, so that a malformed request or a throwing producer also counts as
      // answered and doesn't leave the protocol half-open.
      mRequestSeen = true;
      IMemoryBuffer* elements = buffer->ShowBufferUnsafe();
      ByteArraySegment tag;
      ByteArraySegment ackData;
      if (!elements->PopFirst().AsArray(tag) || !elements->PopFirst().AsArray(ackData) ||
          !AckUtils::CheckPrefix(tag, ReliableInfo::AckPrefix).IsValid()) {
        Fail("Failed to parse ack request");
        return;
      }
      try {
        // No producer, or a null from it, is a refusal and not a failure: nothing is reported
        // here, and Settle stops the protocol.
        mUserHandler = mHandlerProducer ? mHandlerProducer(ackData) : nullptr;
      } catch (const std::exception& e) {
        Log()->wtf(e);
        mUserHandler = nullptr;
        Fail("User ack handler exception");
      }
      return;
    }
    case ServerState::Connected:
      try {
        mUserHandler->OnReceived(owned.Detach());
      } catch (const std::exception& e) {
        Log()->wtf(e);
        Fail("User handler exception");
      }
      return;
    case ServerState::Stopped:
      return;
  }
}

bool ReliableServerProtocol::OnLogicStarted() {
  // A protocol that was refused or is still half-open doesn't start.
  if (State() != ServerState::Connected) return false;
  try {
    Log()->i("Opening new session: {0}", "OK");
    MemoryBufferAsHolder* reply = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
    reply->PushBoolean(false, false);
    PushBytes(*reply, ReliableInfo::AckOKResponse);
    reply->PushInt32(mClientId, false);
    PushBytes(*reply, mUserHandler->GetAckResponse());
    // The reply is scheduled before OnConnected, so whatever the handler sends from there comes
    // after it. The client takes the first delivery it gets as the reply and would stop with a
    // violation on anything else.
    if (ScheduleSend(reply) != SendResult::Ok) {
      MoveTo(ServerState::Stopped);
      Fail("Failed to send ACK-OK");
      return false;
    }
    // Set before the call, so a handler that throws from OnConnected still gets its OnDisconnected
    // when OnStopped runs.
    mUserConnected = true;
    mUserHandler->OnConnected(this);
  } catch (const std::exception& e) {
    MoveTo(ServerState::Stopped);
    Fail(MakeReason<StopReasons::ExceptionFail>(ProtocolName(), e, ""));
    return false;
  }
  return true;
}

void ReliableServerProtocol::OnStopped(const StopReasonPtr& reason) {
  MoveTo(ServerState::Stopped);
  // A handler whose OnConnected was never called hears nothing of the stop. Clearing the flag
  // first keeps a repeated OnStopped from telling it twice.
  if (mUserConnected && mUserHandler) {
    mUserConnected = false;
    mUserHandler->OnDisconnected(reason);
  }
}

}  // namespace Transport::Protocols::Reliable
