#pragma once

// The client end of the meta connection: the declarative protocol over an
// acknowledged raw client with the meta declaration set, the session key as
// its handshake data, and a forward-only five-value state reported to one
// callback. Transport events wait for the protocol's own tick (synchronized
// delivery), so the state, the callback and every handler run on the thread
// that ticks it: the main thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/app/network/MetaYalProtocol.h"
#include "net/protocol/ClientProtocol.h"

namespace Meta2ClientProtocol {

class ClientToMetaServerProtocol final : public NewProtocol::AckRawClientProtocol {
 public:
  enum class State : int32_t { Constructed = 0, Connected = 1, Active = 2, Stopped = 3, ProtocolMismatch = 4 };
  using StateCallback = std::function<void(State)>;

  // The key becomes the handshake data at once and is not kept otherwise.
  ClientToMetaServerProtocol(const std::string& secretKey, std::unique_ptr<Transport::Abstractions::IAckRawClient> transport,
                             StateCallback onStateChanged);
  ~ClientToMetaServerProtocol() override;

  // Connected or Active.
  bool IsConnected() const;
  State CurrentState() const { return mState.load(std::memory_order_acquire); }
  // The declaration set, once the protocol has started.
  MetaYalProtocol* Protocol() const { return mDeclarations; }

  Transport::AckBytes GetAckData() override;

  static const char* StateName(State state);

 protected:
  std::unique_ptr<NewProtocol::Protocol> ConstructProtocol() override;
  // The model index on the wire is the position in the sorted factory list.
  std::unique_ptr<Serializer::IDataStructFactory> ConstructFactory(
      const std::vector<Serializer::TypeHandle>& models) override;
  bool OnConnecting(bool protocolIsValid, const Shared::ByteArraySegment& ackResponse) override;
  void OnConnected() override;
  void OnProtocolStopped(const Transport::StopReasonPtr& reason) override;

 private:
  void SetState(State newState);
  void OnEnterPlayer();

  Transport::AckBytes mAckData;
  StateCallback mOnStateChanged;
  std::atomic<State> mState{State::Constructed};
  MetaYalProtocol* mDeclarations = nullptr;
};

}  // namespace Meta2ClientProtocol
