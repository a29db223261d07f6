/*
 * Feeds raw bytes to the protocol engine, the model serializer, the relay models and the
 * connection data, and aborts through Fail when a check breaks. EngineInput builds a buffer and
 * starts a protocol end whose handlers free or answer what they receive; Feed then delivers the
 * buffer and collects the stop reason. The other entry points parse the bytes directly and write
 * what was read back out. Each entry point has a seed function that follows its byte layout, so a
 * layout change has to be made in both places.
 */
#include "fuzz/bodies/ProtocolFuzz.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/PooledByteSegments.h"
#include "core/time/Stopwatch.h"
#include "battle/common/protocol/BattleDescription.h"
#include "battle/common/protocol/BattleResults.h"
#include "net/models/JoinBattleState.h"
#include "net/models/ProtocolSerializer.h"
#include "net/models/TickData.h"
#include "net/models/ValueWrappers.h"
#include "net/protocol/BattleYalProtocol.h"
#include "net/protocol/NetworkCore.h"
#include "serializer/factory/ModelTinyFactory.h"
#include "testing/net/protocol/EngineFakes.h"
#include "testing/net/protocol/ProtocolModelsSupport.h"
#include "testing/net/protocol/TestProtocols.h"

namespace ProtocolFuzz {

namespace {

using BattleRelayServer::Protocol::BattleYalProtocol;
using BattleRelayServer::Protocol::BattleYalProtocolVersion;
using namespace ProtocolTesting;
using Shared::Buffer::ConcurrentUsageMemoryBufferPool;
using Shared::Buffer::IMemoryBufferHolder;
using Bytes = std::vector<uint8_t>;

// Aborts instead of throwing, so the handlers below that catch exceptions cannot swallow a failed
// check.
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "protocol fuzz: %s\n", what.c_str());
  std::abort();
}

// Made on first use and kept for the process, so the ends may hold its address.
const NewProtocol::ModelsHashDB& ChatTable() {
  static const auto table = ProtocolTesting::HashTableOf<ChatTestProtocol>();
  return *table;
}

// The buffer the rest of the input stands for: decoded as a whole, or a
// typed envelope (id from two bytes) around the remaining model bytes.
IMemoryBufferHolder* BufferOf(bool whole, const uint8_t* data, size_t size) {
  if (whole) {
    // Decoded from pooled bytes the buffer keeps as its source.
    const Bytes copy(data, data + size);
    // The pooled copy starts with a reference held by this function, which is released once
    // decoding is over, whether or not a buffer came out.
    auto* bytes = Shared::CollectableByteArraySegmentWrapper::CopyOf(Shared::ByteArraySegment::OfConst(copy));
    IMemoryBufferHolder* decoded = nullptr;
    Shared::Buffer::MemoryBufferPoolExt::AllocateAndDeserialize(ConcurrentUsageMemoryBufferPool::Instance(), bytes, decoded);
    bytes->Release();
    // If decoding yields nothing, an empty buffer stands in for it, so the engine is still run on
    // such input.
    return decoded != nullptr ? decoded : ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  }
  auto* buffer = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  // The id is little-endian: bytes 16 and 0 give id 16. With fewer than two bytes the id is 0 and
  // a single leftover byte is dropped, so the model is empty.
  const uint16_t id = size >= 2 ? uint16_t(data[0] | (data[1] << 8)) : 0;
  const size_t skip = size >= 2 ? 2 : size;
  buffer->PushUInt16(id, false);
  // The flag is true for a typed model; the raw buffer in EngineSeeds carries false in the same
  // place.
  buffer->PushBoolean(true, false);
  Bytes model(data + skip, data + size);
  buffer->PushAbstractArray(Shared::CollectableByteArraySegmentWrapper::CopyOf(Shared::ByteArraySegment::OfConst(model)), false);
  return buffer;
}

// Reasons the engine may stop with on its own.
void CheckReason(const Transport::StopReasonPtr& reason) {
  if (reason == Transport::StopReason::Void()) return;
  // A stop from a source not listed here aborts the run, so a new source in the engine has to be
  // added to this list.
  const std::string& source = reason->Source();
  if (source != "protocol" && source != "protocol-remote-intention" && source != "sync-protocol")
    Fail("unexpected stop reason " + reason->ToString());
}

// Raw buffers arrive as plain pointers and are released by their handler, or they would stay taken
// from the pool. Say's message comes in a unique_ptr and frees itself.
void ServeChat(ChatTestProtocol& p) {
  p.Say.SetProcessor([](std::unique_ptr<TestText>) {});
  p.Wrapped.SetProcessor([](auto) {});
  p.AB.SetProcessor([](auto) {});
  p.A.b.SetProcessor([](auto) {});
  p.Upload.SetProcessor([](IMemoryBufferHolder* b) { b->Release(); });
  // Echo answers with the request's own data, so a decoded model is also written out again, while
  // Fetch takes the failure path.
  p.Echo.SetProcessor([](auto request) { request->Response(&request->Data()); });
  p.Fetch.SetProcessor([](auto request) { request->Fail("no"); });
}

void ClientChat(ChatTestProtocol& p) {
  p.Told.SetProcessor([](auto) {});
  p.Ab.SetProcessor([](auto) {});
  p.A.Joined.SetProcessor([](auto) {});
  p.Download.SetProcessor([](IMemoryBufferHolder* b) { b->Release(); });
}

void ClientRelay(BattleYalProtocol& p) {
  p.PrepareToBattle.SetProcessor([](auto m) {
    // A message without a description is accepted, but a description that is present must have its
    // players object.
    if (m->Description && m->Description->PlayersData() == nullptr) Fail("a read description without players");
  });
  p.StartBattle.SetProcessor([](auto) {});
  p.FinishBattle.SetProcessor([](auto) {});
  p.FailBattle.SetProcessor([](auto) {});
  p.PlayerDisconnected.SetProcessor([](auto) {});
  p.PrepareToBattlePlayerProgress.SetProcessor([](auto) {});
  p.MessageIncoming.SetProcessor([](auto) {});
  p.PingBroadcastIncoming.SetProcessor([](auto) {});
  p.PongBroadcastIncoming.SetProcessor([](auto) {});
  p.SyncMessageIncoming.SetProcessor([](IMemoryBufferHolder* b) { b->Release(); });
}

void ServeRelay(BattleYalProtocol& p) {
  p.Ping.SetProcessor([](auto request) { request->Response(&Shared::ArvMeta::EmptyResponse::Instance()); });
  p.BattleCompleted.SetProcessor([](auto) {});
  p.SyncMessage.SetProcessor([](IMemoryBufferHolder* b) { b->Release(); });
  p.ReadyToStart.SetProcessor([](auto) {});
}

// Delivers one buffer to a started end, lets it tick once and shuts it down. The result is empty
// when the end had no reason to stop, else the reason's text.
template <class TEnd>
std::string Feed(TEnd& end, IMemoryBufferHolder* buffer) {
  // Chosen at compile time: an end type with a Fake() member gets the buffer through that fake,
  // any other through its own OnReceived.
  if constexpr (requires { end.Fake(); }) {
    end.Fake().Receive(buffer);
  } else {
    end.OnReceived(buffer);
  }
  end.Tick();
  // Taken before Finish, so the result tells how the end stood after the input and not after the
  // shutdown.
  const Transport::StopReasonPtr reason = end.CurrentReasonToStop();
  CheckReason(reason);
  end.Finish();
  return reason == Transport::StopReason::Void() ? std::string() : reason->ToString();
}

}  // namespace

// The first byte sets up the run: bit 0 picks the client end, bit 1 the relay protocol instead of
// the chat one, bit 2 a buffer decoded as a whole. Mode 3 is thus a relay client with a typed
// envelope, and mode 4 a chat server with a whole buffer. Higher bits are ignored. Empty input
// returns an empty string, as does a run that ends without a stop reason.
std::string EngineInput(const uint8_t* data, size_t size) {
  ProtocolTesting::EnsureProtocolModels();
  if (size == 0) return "";
  const uint8_t mode = data[0];
  const bool client = (mode & 1) != 0;
  const bool relay = (mode & 2) != 0;
  const bool whole = (mode & 4) != 0;
  IMemoryBufferHolder* buffer = BufferOf(whole, data + 1, size - 1);
  // One clock serves every client end in the process, and nothing in this function moves it
  // forward.
  static Shared::ManualTickSource clock;
  if (relay) {
    const NewProtocol::ModelsHashDB* table = &BattleYalProtocolVersion::TypeHashes();
    if (client) {
      ManualClientEnd<BattleYalProtocol> end(table, ClientRelay, clock);
      if (!end.Begin()) Fail("relay client did not start");
      // Client ends are connected after Begin and before the buffer goes in; server ends receive
      // it straight after Begin.
      end.ConnectValid();
      return Feed(end, buffer);
    }
    ManualServerEnd<BattleYalProtocol> end(table, ServeRelay);
    if (!end.Begin()) Fail("relay server did not start");
    return Feed(end, buffer);
  }
  if (client) {
    ManualClientEnd<ChatTestProtocol> end(&ChatTable(), ClientChat, clock);
    if (!end.Begin()) Fail("client did not start");
    end.ConnectValid();
    return Feed(end, buffer);
  }
  ManualServerEnd<ChatTestProtocol> end(&ChatTable(), ServeChat);
  if (!end.Begin()) Fail("server did not start");
  return Feed(end, buffer);
}

// Returns whether the first read gave a model. The later reads do not affect the result; they are
// there to exercise the packed form and the segment overload on the same input.
bool FromArrayInput(const uint8_t* data, size_t size) {
  ProtocolTesting::EnsureProtocolModels();
  using Shared::Protocol::ProtocolSerializer;
  const Bytes bytes(data, data + size);
  bool ok = false;
  std::unique_ptr<Serializer::IDataStruct> model = ProtocolSerializer::fromArray<Serializer::IDataStruct>(bytes, ok);
  if (model) {
    const Bytes again = ProtocolSerializer::toArray(model.get());
    // What was read is written, packed and read once more, so the unpacking path also sees
    // well-formed data.
    ProtocolSerializer::fromArray<Serializer::IDataStruct>(ProtocolSerializer::packData(again));
  }
  // The segment read has its own copy and its own flag, which keeps the answer about the first
  // read intact.
  Bytes copy = bytes;
  bool segmentOk = false;
  ProtocolSerializer::fromArray<Serializer::IDataStruct>(Shared::ByteArraySegment(copy), segmentOk);
  return ok && model != nullptr;
}

namespace {

using ModelMaker = std::function<std::unique_ptr<Serializer::IDataStruct>()>;

// Gives a function that makes a fresh, default-constructed model, so T needs a default constructor
// and has to derive from IDataStruct.
template <class T>
ModelMaker Maker() {
  return [] { return std::make_unique<T>(); };
}

const std::vector<ModelMaker>& Makers() {
  using namespace BattleRelayServer::Protocol;
  using namespace Shared::Protocol;
  // Positions in this list are part of the input format, because RelayModelInput picks a model by
  // its first byte. New models belong at the end, although any change of the count also shifts
  // which model the larger bytes pick.
  static const std::vector<ModelMaker> makers = {
      Maker<BattleRelayServer::Protocol::PrepareToBattle>(), Maker<Progress>(), Maker<PlayerProgress>(),
      Maker<BattleMessage>(), Maker<PlayerBattleMessage>(), Maker<BattleRelayServer::Protocol::PlayerDisconnected>(),
      Maker<BattleFailedMessage>(), Maker<BattleRelayServer::Protocol::Ping>(), Maker<Pong>(),
      Maker<Shared::Meta::BattleResult>(), Maker<Shared::Meta::BattlePlayerResult>(), Maker<Shared::Meta::BattleTeamResult>(),
      Maker<Shared::Meta::HandlerResponse>(), Maker<BattleDescription>(), Maker<ResourcesList>(),
      Maker<JoinBattleState>(), Maker<JoinBattleMatchData>(), Maker<TrustedLogicTickData>(), Maker<MessageWrapper>(),
      Maker<SystemMessage>(), Maker<CloseConnection>(), Maker<CheatData>(), Maker<BattleOverallLoadingProgress>(),
      Maker<NameValueDataContainer>(), Maker<ObjectValueShortArray>(), Maker<ObjectValueString>(),
      Maker<NewProtocol::DisconnectMessage>(),
  };
  return makers;
}

// The relay protocol's factory: model indexes are positions in its sorted
// factory models.
Serializer::IDataStructFactory& RelayFactory() {
  static const std::unique_ptr<Serializer::IDataStructFactory> factory = [] {
    const auto info = NewProtocol::Protocol::GetProtocolInfo<BattleYalProtocol>(BattleYalProtocolVersion::TypeHashes());
    return std::unique_ptr<Serializer::IDataStructFactory>(
        std::make_unique<Serializer::RegularModelFactory>(info->FactoryModels));
  }();
  return *factory;
}

// The first read may refuse the bytes by returning false or by throwing, and both count as
// unreadable. Once it has succeeded, the bytes written from the model must read again, and either
// kind of refusal then aborts. The same factory serves both reads and the write, because model
// indexes have meaning only within one factory's table.
bool ReadWith(const ModelMaker& make, const Bytes& bytes, Serializer::IDataStructFactory& factory) {
  std::unique_ptr<Serializer::IDataStruct> model = make();
  bool ok = false;
  try {
    Serializer::Extensions::Pool::DataReaderWithPool reader(factory, nullptr);
    // The reader takes 32-bit lengths, so the input has to stay below 2 GiB.
    reader.Reader.Reset(bytes.data(), int32_t(bytes.size()), 0, int32_t(bytes.size()));
    ok = model->Serialize(reader);
    reader.Reader.Reset();
  } catch (const std::exception&) {
    return false;
  }
  if (!ok) return false;
  // What read is written again and reads again.
  const Bytes written = ProtocolTesting::FieldsOf(*model, factory);
  // A new object is read into, so values left over from the first read cannot hide something that
  // was not written.
  std::unique_ptr<Serializer::IDataStruct> again = make();
  Serializer::Extensions::Pool::DataReaderWithPool reader(factory, nullptr);
  reader.Reader.Reset(written.data(), int32_t(written.size()), 0, int32_t(written.size()));
  try {
    if (!again->Serialize(reader)) Fail("a model written back does not read");
  } catch (const std::exception& e) {
    Fail(std::string("a model written back does not read: ") + e.what());
  }
  reader.Reader.Reset();
  return true;
}

}  // namespace

bool RelayModelInput(const uint8_t* data, size_t size) {
  ProtocolTesting::EnsureProtocolModels();
  BattleRelayServer::Protocol::RegisterRelayModelNames();
  if (size == 0) return false;
  const std::vector<ModelMaker>& makers = Makers();
  // The remainder makes every byte value pick a model. With the 27 makers, 9 picks BattleResult,
  // and so does 36, since 36 % 27 is 9.
  const ModelMaker& make = makers[data[0] % makers.size()];
  const Bytes bytes(data + 1, data + size);
  // The top bit picks the factory that both the reads and the write back use: RelayFactory when
  // set, TrivialFactory when clear.
  const bool indexed = (data[0] & 0x80) != 0;
  if (indexed) return ReadWith(make, bytes, RelayFactory());
  return ReadWith(make, bytes, Serializer::TrivialFactory::Instance());
}

// Runs both parsers on the same bytes, whatever the first one made of them. The result tells only
// whether the acknowledgement parsed.
bool NetworkCoreInput(const uint8_t* data, size_t size) {
  const Bytes bytes(data, data + size);
  bool parsed = false;
  try {
    Network::Core::ClientAcknowledge ack(bytes);
    // Set before writing back, so it records the parse alone.
    parsed = true;
    // What is written has to be a prefix of the input, so this check tolerates bytes after the
    // acknowledgement. The size is compared first, which keeps std::equal from reading past the
    // end of the input.
    const Bytes written = ack.ToBytes();
    if (written.size() > bytes.size() || !std::equal(written.begin(), written.end(), bytes.begin()))
      Fail("a parsed acknowledgement writes other bytes");
  } catch (const Shared::InvalidDataException&) {
  }
  // This stands outside the try, so an exception from it would leave the function: close data has
  // to be readable from any bytes. Empty input is left out of the comparison below.
  const auto close = Network::Core::CloseConnectionData::FromBytes(bytes);
  if (!bytes.empty() && close.SerializedData() != bytes) Fail("close data lost its bytes");
  return parsed;
}

// ---------------------------------------------------------------- seeds

namespace {

// Builds input for EngineInput's typed route, so bit 2 of the mode has to be clear. The id goes
// low byte first, as BufferOf reads it: mode 3, id 16 and no model give the bytes 3, 16, 0.
Bytes Typed(uint8_t mode, uint16_t id, const Bytes& model) {
  Bytes out{mode, uint8_t(id), uint8_t(id >> 8)};
  out.insert(out.end(), model.begin(), model.end());
  return out;
}

// Builds input for the route that decodes a whole buffer, so the mode needs bit 2. It takes over
// the buffer: the bytes are copied out before the release, and the caller must not use the buffer
// afterwards.
Bytes Whole(uint8_t mode, IMemoryBufferHolder* buffer) {
  Bytes out{mode};
  const auto bytes = Shared::Buffer::Ext_IMemoryBuffer::ToArray(*buffer->ShowBufferUnsafe());
  buffer->Release();
  out.insert(out.end(), bytes->begin(), bytes->end());
  return out;
}

}  // namespace

// The message ids are written out by hand. If a protocol's ids change, these seeds still run but
// reach other messages, so they have to be kept in step.
std::vector<Bytes> EngineSeeds() {
  std::vector<Bytes> seeds;
  // A server's Say (id 8) and Echo request (id 6) of ChatTestProtocol.
  seeds.push_back(Typed(0, 8, Bytes{0x03, 'h', 0, 'i', 0, 7, 0, 0, 0}));
  seeds.push_back(Typed(0, 6, Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0x02, 'q', 0, 1, 0, 0, 0}));
  // A client's Told (id 9).
  seeds.push_back(Typed(1, 9, Bytes{0x02, 'x', 0, 2, 0, 0, 0}));
  // The relay client's FailBattle (id 2) and StartBattle (id 16).
  seeds.push_back(Typed(3, 2, Bytes{7}));
  seeds.push_back(Typed(3, 16, Bytes{}));
  // A raw Upload (id 10) as a whole buffer.
  auto* raw = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  // Same order as the envelope in BufferOf: the id, then the flag, here false, and then the
  // content pushed directly instead of a model's byte array.
  raw->PushUInt16(10, false);
  raw->PushBoolean(false, false);
  raw->PushInt32(5, false);
  seeds.push_back(Whole(4, raw));
  return seeds;
}

// FromArrayInput takes the serialized bytes as they are, so these seeds have no leading mode byte.
std::vector<Bytes> FromArraySeeds() {
  ProtocolTesting::EnsureProtocolModels();
  using Shared::Protocol::ProtocolSerializer;
  std::vector<Bytes> seeds;
  Shared::Protocol::ObjectValueInt value(-1);
  seeds.push_back(ProtocolSerializer::toArray(&value));
  auto response = Shared::Meta::HandlerResponse::Success(std::make_unique<Shared::Protocol::ObjectValueString>(std::string("s")));
  seeds.push_back(ProtocolSerializer::toArray(response.get()));
  Shared::Protocol::ObjectValueString big(std::string(1500, 'z'));
  // This seed is packed after serializing, so the corpus holds a packed input as well as plain
  // ones.
  seeds.push_back(ProtocolSerializer::packData(ProtocolSerializer::toArray(&big)));
  Shared::Protocol::BattleDescription description(std::make_unique<Shared::Battle::Common::BattleTopology>(),
                                                  Shared::Battle::Common::PlayerRole(1, 0), Shared::Battle::Common::ClientId(3),
                                                  "m", Shared::Battle::Common::BattleScriptType::Basic_1x1,
                                                  Shared::Battle::Common::MatchMakerBasketType::Common,
                                                  std::make_unique<Shared::Battle::Common::PlayerDataSet>(), 9,
                                                  Shared::Protocol::ResourcesList::Empty(), false);
  seeds.push_back(ProtocolSerializer::toArray(&description));
  return seeds;
}

// The handwritten seeds begin with a position in Makers, 2, 6 and 3, followed by the model's
// fields. Reordering that list would hand these fields to other models.
std::vector<Bytes> RelayModelSeeds() {
  std::vector<Bytes> seeds;
  seeds.push_back(Bytes{2, 0x12, 1, 0, 0, 0});      // PlayerProgress
  seeds.push_back(Bytes{6, 7});                     // BattleFailedMessage
  seeds.push_back(Bytes{3, 0x02, 0xAA});            // BattleMessage
  Shared::Meta::BattleResult result;
  // The list is optional and starts out absent, so it has to be created before a result is added
  // through the arrow operator.
  result.PlayerResults().emplace();
  result.PlayerResults()->push_back(std::make_unique<Shared::Meta::BattlePlayerResult>());
  // 9 is the position of BattleResult in Makers.
  Bytes resultBytes{9};
  const Bytes fields = ProtocolTesting::FieldsOf(result);
  resultBytes.insert(resultBytes.end(), fields.begin(), fields.end());
  seeds.push_back(resultBytes);
  Bytes indexed{uint8_t(0x80 | 9)};
  const Bytes indexedFields = ProtocolTesting::FieldsOf(result, RelayFactory());
  indexed.insert(indexed.end(), indexedFields.begin(), indexedFields.end());
  seeds.push_back(indexed);
  return seeds;
}

// No byte selects a parser here, since NetworkCoreInput passes each seed whole to both of them.
std::vector<Bytes> NetworkCoreSeeds() {
  return {
      Bytes{7, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c', 1, 0, 0, 0, 'h'},
      Bytes{20},
      Bytes{4, 'b', 'y', 'e'},
  };
}

}  // namespace ProtocolFuzz
