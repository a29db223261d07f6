/*
 * Runs the client side of the meta server connection and tracks its progress as a state that moves
 * only forward. The base protocol's callbacks and the enter-player event all go through SetState,
 * which rejects invalid moves, stores the new state and then tells the listener. Stopped and
 * ProtocolMismatch are final, so a new connection needs a new object.
 */
#include "client/app/network/ClientToMetaServerProtocol.h"

#include "log/Log.h"
#include "log/json/JsonObject.h"
#include "meta/models/MetaCommands.h"
#include "meta/models/MetaYalProtocolVersion.h"
#include "serializer/factory/ModelTinyFactory.h"

namespace Meta2ClientProtocol {

ClientToMetaServerProtocol::ClientToMetaServerProtocol(const std::string& secretKey,
                                                       std::unique_ptr<Transport::Abstractions::IAckRawClient> transport,
                                                       StateCallback onStateChanged)
    : NewProtocol::AckRawClientProtocol(std::move(transport), &Network::Core::MetaYalProtocolVersion::TypeHashes(),
                                        Shared::UtcNowDateTimeProvider::Instance(), true),
      mOnStateChanged(std::move(onStateChanged)) {
  // The handshake data is derived once from the key; GetAckData then hands out this same data.
  MetaGame::MetaAcknowledger acknowledger(secretKey);
  mAckData = acknowledger.GetAckData();
}

ClientToMetaServerProtocol::~ClientToMetaServerProtocol() {
  // The handshake data is the session key: it does not stay in freed memory.
  if (mAckData) {
    // The volatile pointer keeps the compiler from removing these writes as useless just before
    // the memory is released.
    volatile uint8_t* p = mAckData->data();
    for (size_t i = 0; i < mAckData->size(); ++i) p[i] = 0;
  }
}

// Already true before the player has entered; code that needs the player must check for Active.
bool ClientToMetaServerProtocol::IsConnected() const {
  const State state = CurrentState();
  return state == State::Connected || state == State::Active;
}

Transport::AckBytes ClientToMetaServerProtocol::GetAckData() { return mAckData; }

const char* ClientToMetaServerProtocol::StateName(State state) {
  switch (state) {
    case State::Constructed:
      return "Constructed";
    case State::Connected:
      return "Connected";
    case State::Active:
      return "Active";
    case State::Stopped:
      return "Stopped";
    case State::ProtocolMismatch:
      return "ProtocolMismatch";
  }
  return "Unknown";
}

std::unique_ptr<NewProtocol::Protocol> ClientToMetaServerProtocol::ConstructProtocol() {
  auto protocol = std::make_unique<MetaYalProtocol>();
  // A non-owning pointer: the protocol itself belongs to the caller through the returned
  // unique_ptr.
  mDeclarations = protocol.get();
  // The content of the event is not used; its arrival alone marks the session as active.
  protocol->OnEnterPlayer.SetProcessor([this](std::unique_ptr<EnterPlayerEvent>) { OnEnterPlayer(); });
  return protocol;
}

std::unique_ptr<Serializer::IDataStructFactory> ClientToMetaServerProtocol::ConstructFactory(
    const std::vector<Serializer::TypeHandle>& models) {
  return std::make_unique<Serializer::RegularModelFactory>(models);
}

bool ClientToMetaServerProtocol::OnConnecting(bool protocolIsValid, const Shared::ByteArraySegment&) {
  if (!protocolIsValid) SetState(State::ProtocolMismatch);
  return protocolIsValid;
}

void ClientToMetaServerProtocol::OnConnected() { SetState(State::Connected); }

void ClientToMetaServerProtocol::OnProtocolStopped(const Transport::StopReasonPtr& reason) {
  // The reason may be null. The printed object is held in a local so that the raw pointer given to
  // the log stays valid during the call.
  const auto json = reason ? reason->Print() : nullptr;
  Shared::Log::i("Meta protocol stopped with reason: {@}", static_cast<JsonFactory::IExternalJson*>(json.get()));
  SetState(State::Stopped);
}

void ClientToMetaServerProtocol::OnEnterPlayer() { SetState(State::Active); }

void ClientToMetaServerProtocol::SetState(State newState) {
  const State old = CurrentState();
  // Relies on the numeric order of the enum, so reordering its values changes which moves are
  // allowed. A repeated event is refused as well, and a stop after a mismatch leaves
  // ProtocolMismatch in place.
  if (old == State::Stopped || old == State::ProtocolMismatch || int32_t(newState) <= int32_t(old)) {
    Shared::Log::w("Invalid SetState_A(). Old value = {0}, new value = {1}", StateName(old), StateName(newState));
    return;
  }
  // Skipping a stage is only logged and the move still happens; Stopped is exempt because a stop
  // may come at any stage.
  if (newState != State::Stopped && int32_t(newState) > int32_t(old) + 1) {
    Shared::Log::w("Invalid SetState_B(). Old value = {0}, new value = {1}", StateName(old), StateName(newState));
  }
  // Stored before the callback, so a listener that asks for the state sees the new one.
  mState.store(newState, std::memory_order_release);
  if (mOnStateChanged) mOnStateChanged(newState);
}

}  // namespace Meta2ClientProtocol
