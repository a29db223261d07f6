#pragma once

// The declarative protocol between a relay battle's client and the relay
// server: preparation, the start signal, the relayed per-participant sync
// stream, departures of other participants, and the end of the battle.
// BattleYalProtocolVersion is its checked-in table of model hashes.
//
// Sync stream (SyncMessage, SyncMessageIncoming): the payload's first element
// is one Byte, the sender's role; the rest is one sync frame packed by the
// compression layer's compressor, one continuous stream per sender.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "battle/common/protocol/BattleResults.h"
#include "net/models/EmptyModels.h"
#include "net/protocol/Protocol.h"
#include "net/protocol/RelayModels.h"

namespace Transport::Transports::Zip {
class ZLibCompressor;
class ZLibDecompressor;
}  // namespace Transport::Transports::Zip

namespace BattleRelayServer::Protocol {

namespace Models = ::BattleRelayServer::Protocol;
using NewProtocol::C2SMessageDecl;
using NewProtocol::C2SRawMessageDecl;
using NewProtocol::RRDecl;
using NewProtocol::S2CMessageDecl;
using NewProtocol::S2CRawMessageDecl;

class BattleYalProtocol final : public NewProtocol::Protocol {
 public:
  BattleYalProtocol();

  S2CMessageDecl<::BattleRelayServer::Protocol::PrepareToBattle> PrepareToBattle;
  C2SMessageDecl<::BattleRelayServer::Protocol::Progress> PrepareToBattleProgress;
  S2CMessageDecl<::BattleRelayServer::Protocol::PlayerProgress> PrepareToBattlePlayerProgress;
  C2SMessageDecl<Shared::ArvMeta::EmptyRequest> ReadyToStart;
  S2CMessageDecl<Shared::ArvMeta::EmptyRequest> StartBattle;
  C2SMessageDecl<::BattleRelayServer::Protocol::BattleMessage> Message;
  S2CMessageDecl<::BattleRelayServer::Protocol::PlayerBattleMessage> MessageIncoming;
  C2SRawMessageDecl SyncMessage;
  S2CRawMessageDecl SyncMessageIncoming;
  C2SMessageDecl<Shared::Meta::BattleResult> BattleCompleted;
  S2CMessageDecl<Shared::Meta::BattleResult> FinishBattle;
  S2CMessageDecl<::BattleRelayServer::Protocol::BattleFailedMessage> FailBattle;
  S2CMessageDecl<::BattleRelayServer::Protocol::PlayerDisconnected> PlayerDisconnected;
  RRDecl<Shared::ArvMeta::EmptyRequest, Shared::ArvMeta::EmptyResponse> Ping;
  C2SMessageDecl<::BattleRelayServer::Protocol::Ping> PingBroadcast;
  S2CMessageDecl<::BattleRelayServer::Protocol::Ping> PingBroadcastIncoming;
  C2SMessageDecl<::BattleRelayServer::Protocol::Pong> PongBroadcast;
  S2CMessageDecl<::BattleRelayServer::Protocol::Pong> PongBroadcastIncoming;

  // Adds FactoryTypes.
  void FillModelTypes(NewProtocol::ModelTypeSet& types) override;
  void EnumerateMembers(NewProtocol::MemberVisitor& visitor) override;
};

// The protocol's table of model hashes (TypeHashes), built once from its
// checked-in list, the extra factory types and the hash the list was
// written with.
class BattleYalProtocolVersion {
 public:
  static const char* const PROTOCOL_HASH;
  // Relative to the repository root; what tools/modelhashes rewrites.
  static const char* const LIST_PATH;
  static const NewProtocol::ModelsHashDB& TypeHashes();
  static const std::vector<Serializer::TypeHandle>& FactoryTypes();
};

// The relay's own handshake answer (after its hash) to a session key no
// battle waits for: the connection is up only long enough for the client to
// read why it is refused. A relay that admits answers nothing.
inline constexpr std::string_view UNKNOWN_SESSION_KEY_ANSWER = "refused:UnknownSessionKey";

// The two ends of the sync stream of one connection: the own frames packed
// by one compressor, every other role's frames unpacked by a decompressor of
// its own (made when the role is first seen), so that each role's stream is
// one continuous deflate stream.
class RelaySyncCodec {
 public:
  explicit RelaySyncCodec(PlayerRole ownRole, int32_t level = 6);
  ~RelaySyncCodec();
  RelaySyncCodec(const RelaySyncCodec&) = delete;
  RelaySyncCodec& operator=(const RelaySyncCodec&) = delete;

  // Packs the frame's elements into one and puts the own role's byte in
  // front; false when the frame cannot be packed.
  bool PackOutgoing(Shared::Buffer::IMemoryBuffer& frame);
  // Takes the role byte off and unpacks the rest in place with that role's
  // decompressor; the role. A first element that is not a Byte raises
  // Shared::InvalidDataException "Error reading PlayerRole data"; damaged
  // data raises the compression layer's DecompressException.
  PlayerRole UnpackIncoming(Shared::Buffer::IMemoryBuffer& payload);

 private:
  PlayerRole mOwnRole;
  int32_t mLevel;
  Transport::Transports::Zip::ZLibCompressor* mCompressor;
  std::map<uint8_t, Transport::Transports::Zip::ZLibDecompressor*> mDecompressors;
};

// Names the relay protocol and its models; idempotent.
void RegisterRelayModelNames();

}  // namespace BattleRelayServer::Protocol
