#pragma once

// The meta server's end of one player's connection: the meta declaration
// set with a processor on every request and one-way message, answering
// through the tap, the rules or the plain reply (MetaService), and the
// pushes to the player. Its processors run on the protocol's own thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/app/network/MetaYalProtocol.h"
#include "net/protocol/ServerProtocol.h"
#include "servers/protocol/ChangeSignal.h"

namespace Servers::Meta {

class MetaService;

class MetaSession : public NewProtocol::AckRawServerProtocol {
 public:
  MetaSession(MetaService& service, int32_t keyNumber, int64_t playerId);
  ~MetaSession() override;

  MetaYalProtocol* Declarations() const { return dynamic_cast<MetaYalProtocol*>(GetProtocol()); }
  bool IsConnectedToClient() const { return mConnected.load(); }
  bool HasStopped() const { return mStopped.load(); }
  int32_t KeyNumber() const { return mKeyNumber; }
  int64_t PlayerId() const { return mPlayerId; }
  MetaService& Service() const { return mService; }

  // A model written with the session's model table, as requests are recorded.
  std::vector<uint8_t> Write(Serializer::IDataStruct& model) const;
  // Pushes one item update part; false once the session has stopped.
  bool PushItems(Shared::ArvMeta::Items::ItemsUpdate& update);
  // Pushes mail changes; false once the session has stopped.
  bool PushMail(::Meta::Common::Yal::MailMessages::MailMessagesUpdates& update);
  bool EnterPlayer();
  bool CloseConnection(Shared::Protocol::CloseConnectionReason reason, const std::string& text);

 protected:
  std::unique_ptr<NewProtocol::Protocol> ConstructProtocol() override;
  Transport::AckUtils::ByteArray GetServerAckResponse() override { return {}; }
  void OnClientConnected() override;

 private:
  template <class TRequest, class TResponse>
  void Answer(NewProtocol::RRDecl<TRequest, TResponse>& decl);
  template <class TMessage>
  void Take(NewProtocol::C2SMessageDecl<TMessage>& decl);
  void Setup(MetaYalProtocol& p);

  MetaService& mService;
  int32_t mKeyNumber;
  int64_t mPlayerId;
  std::shared_ptr<Protocol::ChangeSignal> mChanges;
  std::atomic<bool> mConnected{false};
  std::atomic<bool> mStopped{false};
};

}  // namespace Servers::Meta
