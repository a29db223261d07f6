/*
 * Drives a client connection from start through handshake to stop. TryStart starts the transport,
 * whose events reach the handler methods directly or, when synchronizing, out of OnTick.
 * OnConnected compares the protocol hash and lets the derived class accept or refuse; both
 * outcomes, like a disconnection and GracefulStop, go through RequestState, which runs the derived
 * hooks. GracefulStop stores a deadline that OnTick checks on each tick.
 */
#include "net/protocol/ClientProtocol.h"

#include <string>

#include "core/text/Utf16.h"
#include "log/json/JsonObject.h"

namespace NewProtocol {

using Transport::StopReasons::TextFail;
using Transport::StopReasons::UserIntention;

namespace {

// Keeps the deadline test in OnTick false until GracefulStop stores a real time.
constexpr int64_t NO_DEADLINE = Shared::DateTime::MaxTicks;

bool IsUtf8(const uint8_t* bytes, size_t count) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), count);
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t length = Shared::Utf16::SequenceLength(text, pos);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

}  // namespace

AckRawClientProtocol::AckRawClientProtocol(std::unique_ptr<IAckRawClient> transport,
                                           const IModelsHashDB* protocolModelHashes,
                                           const Shared::IDateTimeProvider& timeProvider, bool synchronize,
                                           std::optional<int32_t> queueCapacity)
    : AnySideProtocol<IAckRawServerEndpoint>(timeProvider),
      mTimeWhenStop(NO_DEADLINE),
      mState(std::make_unique<Shared::FSM::RatchetFSM<State>>(Shared::FSM::NaturalOrder<State>, State::Constructed)) {
  SetProtocolHashes(protocolModelHashes);
  mTransport = std::move(transport);
  if (!mTransport) return;
  // The transport gets exactly one handler: the wrapper, which holds events until OnTick services
  // it, or this object itself. A queue that overflows stops the protocol with a failure.
  if (synchronize) {
    using Transport::Handlers::SynchronizedAckRawClientHandler;
    mSynchronized = std::make_unique<SynchronizedAckRawClientHandler>(
        this, [this] { Stop(TextFail::Make("sync-protocol", "Buffer overflow")); },
        SynchronizedAckRawClientHandler::QueueByteCapacity,
        queueCapacity.value_or(SynchronizedAckRawClientHandler::QueueCapacity));
    mTransport->Init(mSynchronized.get());
  } else {
    mTransport->Init(this);
  }
}

AckRawClientProtocol::~AckRawClientProtocol() {
  // The transport goes first: it may still call its handler while it stops.
  if (mTransport) {
    mTransport->Stop(nullptr);
    mTransport.reset();
  }
  mState.Release();
}

void AckRawClientProtocol::BindToProtocol(Protocol& protocol) {
  // The release store pairs with the acquire load in GracefulStop on the owner's thread; before
  // it, that load gives null and GracefulStop stops at once.
  mBoundProtocol.store(&protocol, std::memory_order_release);
  AnySideProtocol<IAckRawServerEndpoint>::BindToProtocol(protocol);
}

bool AckRawClientProtocol::TryStart() {
  const Protocol* protocol = GetProtocol();
  const std::string className = protocol != nullptr ? Shared::TypeNameOf(typeid(*protocol)) : std::string("<none>");
  Log()->i("Starting ClientProtocol[{0}]. Hash = '{1}'", className, ProtocolHash());
  if (!mTransport) return false;
  ILevelLogger* log = Log();
  // A named placeholder takes the first automatic index, the same argument
  // as "{0}": the class name goes into the text, so that the reason fills
  // its own placeholder.
  std::string stoppedText = "Stopped ClientProtocol[{0}] underlying transport with reason '{@stopReason}'";
  std::string shownName = className;
  // Braces in the class name would be read as placeholders of the log format, so they are dropped
  // before the name goes in.
  std::erase_if(shownName, [](char c) { return c == '{' || c == '}'; });
  stoppedText.replace(stoppedText.find("{0}"), 3, shownName);
  return mTransport->Start(
      [log, stoppedText = std::move(stoppedText)](const StopReasonPtr& reason) {
        const auto json = reason ? reason->Print() : nullptr;
        log->i(stoppedText, static_cast<JsonFactory::IExternalJson*>(json.get()));
      },
      TransportLogger());
}

void AckRawClientProtocol::RequestState(State state) {
  // With Constructed 0, Connected 1 and Disconnected 2, a refused handshake goes from 0 to 2 and
  // runs neither hook; 0 to 1 to 2 runs OnConnected, then OnDisconnected.
  mState.SetState(state, [this](State oldState, State newState) {
    if (newState == State::Connected && oldState == State::Constructed) OnConnected();
    if (newState == State::Disconnected && oldState == State::Connected) OnDisconnected();
    return true;
  });
}

void AckRawClientProtocol::OnConnected(IAckRawServerEndpoint* endpoint, const Shared::ByteArraySegment& ackResponse) {
  const std::string& hash = ProtocolHash();
  std::string error;
  const size_t hashLength = hash.size();
  // An answer shorter than the hash is refused before a byte is read; one of equal length goes on
  // with an empty rest.
  if (!ackResponse.IsValid() || size_t(ackResponse.Count()) < hashLength) {
    error = "Failed to get server hash from ack response";
  } else {
    const uint8_t* bytes = ackResponse.Array()->data() + ackResponse.Offset();
    // The cast matters where char is signed: a hash byte 0xC3 would be -61 there and never equal
    // the received 195.
    const bool protocolIsValid = std::equal(bytes, bytes + hashLength, hash.begin(), hash.end(),
                                            [](uint8_t a, char b) { return a == uint8_t(b); });
    if (!protocolIsValid) {
      const std::string received = IsUtf8(bytes, hashLength)
                                       ? std::string(reinterpret_cast<const char*>(bytes), hashLength)
                                       : std::string("<invalid>");
      Log()->e("Wrong protocol hash. Expected '{0}', received '{1}'", hash, received);
    }
    // With a 32-byte hash, a 40-byte answer leaves 8 bytes for OnConnecting. A mismatch has only
    // been logged so far; OnConnecting may still accept it.
    const Shared::ByteArraySegment rest(ackResponse.Array(), ackResponse.Offset() + int32_t(hashLength),
                                        ackResponse.Count() - int32_t(hashLength));
    if (OnConnecting(protocolIsValid, rest)) {
      // Comes before the state change, so that the OnConnected hook run by RequestState finds this
      // step done.
      ConnectEndpoint(endpoint);
      RequestState(State::Connected);
      return;
    }
    if (StopReasonPtr refusal = RefusalReason(protocolIsValid)) {
      Stop(refusal);
      if (endpoint != nullptr) endpoint->Disconnect(refusal);
      RequestState(State::Disconnected);
      return;
    }
    error = "Connection rejected by client logic";
  }
  // The refusal is the reason the protocol stops with, not the transport's
  // report of the disconnection that follows it.
  const StopReasonPtr reason = TextFail::Make("protocol", error);
  Stop(reason);
  if (endpoint != nullptr) endpoint->Disconnect(reason);
  RequestState(State::Disconnected);
}

void AckRawClientProtocol::OnStopped(const StopReasonPtr& reason) {
  const auto json = reason ? reason->Print() : nullptr;
  Log()->i("ClientProtocol.Stop: {@stopReason}", static_cast<JsonFactory::IExternalJson*>(json.get()));
  // The transport's reason goes to the log only; this stop carries none.
  Stop(nullptr);
}

void AckRawClientProtocol::HandleDisconnected(const StopReasonPtr&) { RequestState(State::Disconnected); }

void AckRawClientProtocol::StopTransport(const StopReasonPtr& reason) {
  // Also a transport that never connected: left alone it would try on.
  if (mTransport) mTransport->Stop(reason);
}

void AckRawClientProtocol::OnTick(Shared::DateTime now) {
  if (now.Ticks() >= mTimeWhenStop.load(std::memory_order_acquire)) {
    Stop(std::make_shared<const UserIntention>("client-protocol", "graceful stop"));
  }
  // Held transport events are handled here, on the ticking thread and ahead of the base class's
  // own tick work.
  if (mSynchronized) mSynchronized->Service();
  AnySideProtocol<IAckRawServerEndpoint>::OnTick(now);
}

void AckRawClientProtocol::GracefulStop(DeltaTime dt, const std::string& reason) {
  Protocol* protocol = mBoundProtocol.load(std::memory_order_acquire);
  if (dt.MilliSeconds() < 1 || protocol == nullptr) {
    Stop(nullptr);
    return;
  }
  // When Set returns false, the call ends here: the stored deadline stays and no second Disconnect
  // goes out.
  if (!mIntentionToStop.Set()) return;
  // With dt at 500 ms, the first tick at or after now plus 500 ms requests the stop, which leaves
  // the Disconnect message time to go out.
  const Shared::DateTime deadline = TimeProvider().Now().AddMilliseconds(dt.MilliSeconds());
  mTimeWhenStop.store(deadline.Ticks(), std::memory_order_release);
  DisconnectMessage message(reason);
  protocol->Disconnect.Send(message);
  InvalidateProtocol();
  RequestState(State::Disconnected);
}

}  // namespace NewProtocol
