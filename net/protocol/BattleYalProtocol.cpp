/*
 * Defines the declarations of a battle relay protocol, the tables that version it and the codec of
 * its sync stream. BattleYalProtocol presents its members and model types;
 * BattleYalProtocolVersion supplies the type list and, from one included hash list, the protocol
 * hash and the model hashes. RelaySyncCodec works on buffers beside them, packing outgoing frames
 * under its own role and unpacking incoming ones with a decompressor kept for the sender's role.
 */
#include "net/protocol/BattleYalProtocol.h"

#include <mutex>

#include "core/Exceptions.h"
#include "net/models/NetModels.h"
#include "net/transport/layers/ZipLayer.h"
#include "serializer/naming/ModelNames.h"

namespace BattleRelayServer::Protocol {

using Serializer::TypeHandle;
using Shared::Battle::Common::AbilityLevel;
using Shared::Battle::Common::BattlePlayerStats;
using Shared::Battle::Common::BattleTeamStats;
using Shared::Battle::Common::BattleTopology;
using Shared::Battle::Common::MetaRpgParam;
using Shared::Battle::Common::PlayerDataSet;
using Shared::Battle::Common::PlayerItem;
using Shared::Battle::Common::PlayerItems;
using Shared::Protocol::BattleDescription;
using Shared::Protocol::ResourcesList;

BattleYalProtocol::BattleYalProtocol()
    : PrepareToBattle({TypeHandle::Of<BattleDescription>(), TypeHandle::Of<BattleTopology>(),
                       TypeHandle::Of<PlayerDataSet>(), TypeHandle::Of<PlayerItems>(), TypeHandle::Of<PlayerItem>(),
                       TypeHandle::Of<ResourcesList>(), TypeHandle::Of<ResourcesList::UnitResource>(),
                       TypeHandle::Of<ResourcesList::AbilityResource>(), TypeHandle::Of<MetaRpgParam>(),
                       TypeHandle::Of<AbilityLevel>()}),
      FinishBattle({TypeHandle::Of<Shared::Meta::BattlePlayerResult>(), TypeHandle::Of<Shared::Meta::BattleTeamResult>(),
                    TypeHandle::Of<BattleTeamStats>(), TypeHandle::Of<BattlePlayerStats>()}) {
  // Runs on construction, so the names are in place before the engine asks the new object for its
  // info and hash.
  RegisterRelayModelNames();
}

void BattleYalProtocol::FillModelTypes(NewProtocol::ModelTypeSet& types) {
  types.AddAll(BattleYalProtocolVersion::FactoryTypes());
  NewProtocol::Protocol::FillModelTypes(types);
}

// Order counts: the engine numbers declarations by position in the protocol's list, so moving or
// inserting a member can shift the ids of those after it and break the match with the peer.
void BattleYalProtocol::EnumerateMembers(NewProtocol::MemberVisitor& visitor) {
  PROTOCOL_MEMBER(visitor, PrepareToBattle);
  PROTOCOL_MEMBER(visitor, PrepareToBattleProgress);
  PROTOCOL_MEMBER(visitor, PrepareToBattlePlayerProgress);
  PROTOCOL_MEMBER(visitor, ReadyToStart);
  PROTOCOL_MEMBER(visitor, StartBattle);
  PROTOCOL_MEMBER(visitor, Message);
  PROTOCOL_MEMBER(visitor, MessageIncoming);
  PROTOCOL_MEMBER(visitor, SyncMessage);
  PROTOCOL_MEMBER(visitor, SyncMessageIncoming);
  PROTOCOL_MEMBER(visitor, BattleCompleted);
  PROTOCOL_MEMBER(visitor, FinishBattle);
  PROTOCOL_MEMBER(visitor, FailBattle);
  PROTOCOL_MEMBER(visitor, PlayerDisconnected);
  PROTOCOL_MEMBER(visitor, Ping);
  PROTOCOL_MEMBER(visitor, PingBroadcast);
  PROTOCOL_MEMBER(visitor, PingBroadcastIncoming);
  PROTOCOL_MEMBER(visitor, PongBroadcast);
  PROTOCOL_MEMBER(visitor, PongBroadcastIncoming);
}

// ---------------------------------------------------------------- version table

#define MODEL_HASHES_PROTOCOL(hash) const char* const BattleYalProtocolVersion::PROTOCOL_HASH = hash;
// The hash list is included twice with different macros. Here model lines expand to nothing and
// the protocol line becomes the definition of PROTOCOL_HASH; in TypeHashes the protocol line
// vanishes and each model line turns into an Add.
#define MODEL_HASH(name, hash)
#include "net/protocol/hashes/BattleYalProtocol.hashes.inc"
#undef MODEL_HASH
#undef MODEL_HASHES_PROTOCOL

const char* const BattleYalProtocolVersion::LIST_PATH = "net/protocol/hashes/BattleYalProtocol.hashes.inc";

// Built on the first call, under the language's guard for local statics, and never deleted: the
// engine keeps a plain pointer to its hash table, so the table must outlive the protocols that use
// it.
const NewProtocol::ModelsHashDB& BattleYalProtocolVersion::TypeHashes() {
  static const NewProtocol::ModelsHashDB* table = [] {
    auto* db = new NewProtocol::ModelsHashDB();
#define MODEL_HASHES_PROTOCOL(hash)
#define MODEL_HASH(name, hash) db->Add(name, hash);
#include "net/protocol/hashes/BattleYalProtocol.hashes.inc"
#undef MODEL_HASH
#undef MODEL_HASHES_PROTOCOL
    return db;
  }();
  return *table;
}

// Holds 23 types. A factory list that contains them is beyond the engine's limit of 10 for the
// linear factory, so by default it gets the table shared between connections.
const std::vector<TypeHandle>& BattleYalProtocolVersion::FactoryTypes() {
  static const std::vector<TypeHandle> types = {
      TypeHandle::Of<BattleFailedMessage>(),
      TypeHandle::Of<BattleMessage>(),
      TypeHandle::Of<::BattleRelayServer::Protocol::Ping>(),
      TypeHandle::Of<PlayerBattleMessage>(),
      TypeHandle::Of<::BattleRelayServer::Protocol::PlayerDisconnected>(),
      TypeHandle::Of<PlayerProgress>(),
      TypeHandle::Of<Pong>(),
      TypeHandle::Of<::BattleRelayServer::Protocol::PrepareToBattle>(),
      TypeHandle::Of<Progress>(),
      TypeHandle::Of<NewProtocol::DisconnectMessage>(),
      TypeHandle::Of<BattlePlayerStats>(),
      TypeHandle::Of<BattleTeamStats>(),
      TypeHandle::Of<BattleTopology>(),
      TypeHandle::Of<PlayerDataSet>(),
      TypeHandle::Of<Shared::Meta::BattlePlayerResult>(),
      TypeHandle::Of<Shared::Meta::BattleResult>(),
      TypeHandle::Of<Shared::Meta::BattleTeamResult>(),
      TypeHandle::Of<Shared::ArvMeta::EmptyRequest>(),
      TypeHandle::Of<Shared::ArvMeta::EmptyResponse>(),
      TypeHandle::Of<BattleDescription>(),
      TypeHandle::Of<ResourcesList>(),
      TypeHandle::Of<ResourcesList::AbilityResource>(),
      TypeHandle::Of<ResourcesList::UnitResource>(),
  };
  return types;
}

// ---------------------------------------------------------------- sync stream

RelaySyncCodec::RelaySyncCodec(PlayerRole ownRole, int32_t level)
    : mOwnRole(ownRole), mLevel(level), mCompressor(Transport::Transports::Zip::ZLibCompressor::Acquire(level)) {}

RelaySyncCodec::~RelaySyncCodec() {
  Transport::Transports::Zip::ZLibCompressor::Release(mCompressor);
  for (auto& [role, decompressor] : mDecompressors) Transport::Transports::Zip::ZLibDecompressor::Release(decompressor);
}

// Compresses first and then puts the role byte in front, so that the byte stays uncompressed and
// the receiver can read it before choosing a decompressor. When Pack fails, no role byte is added
// and the caller gets false.
bool RelaySyncCodec::PackOutgoing(Shared::Buffer::IMemoryBuffer& frame) {
  if (!mCompressor->Pack(frame)) return false;
  frame.PushByte(mOwnRole.ConvertTo(), true);
  return true;
}

// Reverses PackOutgoing: pops the role byte, then unpacks the rest in place, so the payload holds
// the unpacked message on return. A missing role byte or failed unpacking raises
// InvalidDataException.
PlayerRole RelaySyncCodec::UnpackIncoming(Shared::Buffer::IMemoryBuffer& payload) {
  Shared::Buffer::BufferElement first = payload.PopFirst();
  uint8_t roleByte = 0;
  if (!first.AsByte(roleByte)) throw Shared::InvalidDataException("Error reading PlayerRole data");
  PlayerRole role;
  role.ConvertFrom(roleByte);
  // A reference to the map's slot, null when the role byte is new; assigning through it stores the
  // decompressor for later frames and for the destructor to release. Senders with bytes 1 and 2
  // thus get two decompressors, and their streams do not mix.
  Transport::Transports::Zip::ZLibDecompressor*& decompressor = mDecompressors[roleByte];
  if (decompressor == nullptr) decompressor = Transport::Transports::Zip::ZLibDecompressor::Acquire(mLevel);
  if (!decompressor->Unpack(payload, payload)) throw Shared::InvalidDataException("Protocol decompression error");
  return role;
}

// Each BattleYalProtocol constructed calls this, but the body completes once per process;
// concurrent callers wait until it is done, and a run that throws is tried again by the next call.
void RegisterRelayModelNames() {
  static std::once_flag once;
  std::call_once(once, [] {
    Shared::Protocol::RegisterNetModelNames();
    using Serializer::ModelNames;
    ModelNames::Register<BattleYalProtocol>("BattleRelayServer.Protocol.BattleYalProtocol");
    ModelNames::Register<::BattleRelayServer::Protocol::PrepareToBattle>("BattleRelayServer.Protocol.PrepareToBattle");
    ModelNames::Register<Progress>("BattleRelayServer.Protocol.Progress");
    ModelNames::Register<PlayerProgress>("BattleRelayServer.Protocol.PlayerProgress");
    ModelNames::Register<BattleMessage>("BattleRelayServer.Protocol.BattleMessage");
    ModelNames::Register<PlayerBattleMessage>("BattleRelayServer.Protocol.PlayerBattleMessage");
    ModelNames::Register<::BattleRelayServer::Protocol::PlayerDisconnected>(
        "BattleRelayServer.Protocol.PlayerDisconnected");
    ModelNames::Register<BattleFailedMessage>("BattleRelayServer.Protocol.BattleFailedMessage");
    ModelNames::Register<::BattleRelayServer::Protocol::Ping>("BattleRelayServer.Protocol.Ping");
    ModelNames::Register<Pong>("BattleRelayServer.Protocol.Pong");
  });
}

}  // namespace BattleRelayServer::Protocol
