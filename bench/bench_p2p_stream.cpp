// One relay peer's sync stream, tick by tick: the sending peer's protocol
// takes the frame its battle broadcasts, deflates it behind its role byte and
// sends it; an in-process relay end forwards it unchanged; the receiving
// peer's protocol inflates it on that sender's inflater and its battle reads
// the frame back. Against bare zlib raw deflate and inflate with
// Z_SYNC_FLUSH of the same frames' bytes. Both sides check every frame of a
// first pass before timing; heap allocations per frame are counted once
// warm, and the ratio to zlib is printed at the end (below 1 is faster).

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "battle/common/descriptions/AiTemplates.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "bench/BenchSupport.h"
#include "client/battle/peer/P2PBattlePeerProtocol.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/logic/PeriodicLogicManualDriver.h"
#include "core/time/DateTimeProviders.h"
#include "log/Log.h"
#include "meta/database/ItemsDescriptions.h"
#include "net/models/EmptyModels.h"
#include "testing/net/protocol/EngineFakes.h"
#include "testing/net/protocol/ProtocolModelsSupport.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace BattleRelayServer::Protocol;
using namespace TrustedTestNames;
using namespace Shared::Battle::Peer;
using Shared::Buffer::ConcurrentUsageMemoryBufferPool;
using Shared::Buffer::IMemoryBufferHolder;
using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------- the frames

constexpr int32_t FRAMES = 64;

// A peer frame of a busy tick: a dependency vector, some recorded calls (ids
// and values) and one argument blob.
void FillFrame(Shared::Buffer::MemoryBufferAsHolder& frame, int32_t tick) {
  // The content depends on tick alone, so FrameBytes can rebuild any frame later and compare it
  // byte for byte with what arrived. Tick 0 is valid too: its second value is then -1.
  frame.PushInt32(tick, false);
  frame.PushInt32(tick - 1, false);
  // Ids cycle through 1000 to 1004 while the last value moves with both tick and call: tick 2,
  // call 3 gives id 1003, number 3 and value 62 + 21 = 83. Neighbouring frames thus share much of
  // their content, which a compressor with history can use.
  for (int32_t call = 0; call < 24; ++call) {
    frame.PushInt32(1000 + call % 5, false);
    frame.PushUInt16(uint16_t(call), false);
    frame.PushInt32(tick * 31 + call * 7, false);
  }
  uint8_t blob[160];
  // The blob is pseudo-random but repeatable. Unsigned arithmetic wraps, so the overflow is well
  // defined, and the upper half of x is used because the low bits of such a generator repeat
  // quickly. The remainder keeps bytes within 0 to 18, so the blob still compresses somewhat.
  uint32_t x = uint32_t(tick) * 2654435761u;
  for (uint8_t& b : blob) {
    x = x * 1103515245u + 12345u;
    b = uint8_t((x >> 16) % 19);
  }
  frame.PushArrayCopy(blob, int32_t(sizeof(blob)), false);
}

// Gives the expected bytes for the stream check and the input for the zlib side, so both sides
// work on the same frames. The bytes are copied out before the pooled buffer is released.
Bytes FrameBytes(int32_t tick) {
  auto* buffer = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  FillFrame(*buffer, tick);
  Bytes bytes = *Shared::Buffer::Ext_IMemoryBuffer::ToArray(*buffer);
  buffer->Release();
  return bytes;
}

// ---------------------------------------------------------------- the peers

class BenchMission final : public Shared::Battle::Common::IMissionsData {
 public:
  // The uid has to equal the mission name that DescriptionOf puts into the battle description,
  // because GetMission answers null for any other name.
  BenchMission() {
    mMission.Uid = "m1";
    mMission.PathToMapData = "Maps/m1.xml";
  }
  const Shared::Battle::Common::MissionsDifficultyInfo* GetDifficulty(Shared::Battle::Common::DifficultyLevel) const override {
    return nullptr;
  }
  const Shared::Battle::Common::ChapterInfo* GetChapter(const std::string&) const override { return nullptr; }
  const Shared::Battle::Common::ChapterInfo* GetChapterByMission(const std::string&) const override { return nullptr; }
  const Shared::Battle::Common::MissionInfo* GetMission(const std::string& uid) const override {
    return uid == mMission.Uid ? &mMission : nullptr;
  }
  const std::unordered_map<std::string, const Shared::Battle::Common::MissionInfo*>& GetAllMissions() const override {
    return mAll;
  }
  const std::vector<std::unique_ptr<Shared::Battle::Common::MissionsDifficultyInfo>>* DifficultiesList() const override {
    return nullptr;
  }

 private:
  Shared::Battle::Common::MissionInfo mMission;
  std::unordered_map<std::string, const Shared::Battle::Common::MissionInfo*> mAll;
};

// Each loader that returns data builds a fresh object that the caller owns. The items and AI
// templates come back as null.
class BenchResources final : public Shared::Battle::Peer::IP2PBattleResourcesProvider {
 public:
  std::unique_ptr<Shared::Battle::Common::IMissionsData> LoadMissionData() override {
    return std::make_unique<BenchMission>();
  }
  std::unique_ptr<Shared::Battle::Common::IMapData> LoadMapData(const std::string&) override {
    return std::make_unique<Shared::Battle::Common::MapData>();
  }
  std::unique_ptr<Shared::Battle::Common::Descriptions> LoadUnitsDescriptions(const std::string&) override {
    return std::make_unique<Shared::Battle::Common::Descriptions>();
  }
  std::unique_ptr<Shared::CommonData::Yal::ItemsDescriptions> LoadItemsDescriptions() override { return nullptr; }
  std::unique_ptr<Shared::Battle::Common::AiTemplateDescContainer> LoadAiTemplatesData() override { return nullptr; }
};

// The sender's battle broadcasts one frame per tick; the receiver's reads
// every frame it is given (and keeps its bytes when asked to).
class BenchBattle final : public IP2PBattle {
 public:
  // Keeps only a pointer, so the transport has to outlive the battle. In this benchmark it is the
  // BenchPeer that constructs the battle.
  explicit BenchBattle(Shared::Battle::Peer::IP2PFromBattleTransport& transport) : mTransport(&transport) {}

  void Transfer(PlayerRole, IMemoryBufferHolder* buffer) override {
    Shared::Buffer::IMemoryBuffer& frame = *buffer->ShowBufferUnsafe();
    // The copy has to come before the loop below, which pops the frame until nothing is left in
    // it.
    if (Keep != nullptr) Keep->push_back(*Shared::Buffer::Ext_IMemoryBuffer::ToArray(frame));
    int32_t read = 0;
    while (frame.Count() > 0) {
      (void)frame.PopFirst();
      ++read;
    }
    // The running total gives the reading a visible result; StreamOurs passes it to DoNotOptimize
    // after the timed loop.
    Elements += read;
  }
  void Disconnect(PlayerRole) override {}
  DeltaTime GetInterpolationLag() override { return DeltaTime::Zero(); }
  std::shared_ptr<Shared::Meta::BattleResult> GetResult() override { return nullptr; }
  void Tick(DeltaTime) override {
    if (!Sends) return;
    auto* frame = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
    // Frame numbers wrap after 64, so the tick with NextTick 64 sends frame 0 again and the frame
    // check can use the same remainder.
    FillFrame(*frame, NextTick++ % FRAMES);
    mTransport->Transfer(frame);
  }
  // The battle never reports an end, so the stream can run for as many iterations as the benchmark
  // library asks for.
  bool IsFinished() const override { return false; }
  void Destroy() override {}

  bool Sends = false;
  int32_t NextTick = 0;
  int64_t Elements = 0;
  std::vector<Bytes>* Keep = nullptr;

 private:
  Shared::Battle::Peer::IP2PFromBattleTransport* mTransport;
};

class BenchPeer final : public P2PBattlePeerProtocol {
 public:
  BenchPeer(TransportLogic logic, const Shared::IDateTimeProvider& clock, BenchResources& resources)
      : P2PBattlePeerProtocol(std::move(logic), clock, "bench-key", resources, Shared::Log::StaticLogger(),
                              *ConcurrentUsageMemoryBufferPool::Instance()) {}
  BenchBattle* Battle = nullptr;

 protected:
  void BeginPreparingToBattle() override {}
  void BeginBattle() override {}
  void EndBattle(std::unique_ptr<Shared::Meta::BattleResult>) override {}
  void FailBattle(const BattleFailedMessage&) override {}
  std::unique_ptr<IP2PBattle> ConstructBattle() override {
    auto battle = std::make_unique<BenchBattle>(*this);
    // The raw pointer is taken before ownership goes to the caller. It is null until the protocol
    // constructs its battle, and it is usable only while that battle lives.
    Battle = battle.get();
    return battle;
  }
  DeltaTime CurrentTickLength() override { return DeltaTime(50); }
};

// Both peers get the same topology, two groups of one client each, and the same mission; only the
// role differs between them.
std::unique_ptr<Shared::Protocol::BattleDescription> DescriptionOf(PlayerRole role) {
  auto topology = std::make_unique<Shared::Battle::Common::BattleTopology>(
      true, true, std::vector<std::vector<ClientId>>{{ClientId(7)}, {ClientId(8)}});
  return std::make_unique<Shared::Protocol::BattleDescription>(
      std::move(topology), role, ClientId(7), "m1", Shared::Battle::Common::BattleScriptType::Basic_1x1,
      Shared::Battle::Common::MatchMakerBasketType::Common, std::make_unique<Shared::Battle::Common::PlayerDataSet>(),
      1, Shared::Protocol::ResourcesList::Empty(), true);
}

// What a sent buffer meets: handed straight on, no queue in between.
class PassOn final : public Transport::Abstractions::IAckRawClientEndpoint,
                     public Transport::Abstractions::IAckRawServerEndpoint {
 public:
  std::function<void(IMemoryBufferHolder*)> To;
  Transport::Abstractions::EndPointPtr RemoteEndPoint() const override {
    return Transport::Abstractions::VoidEndPoint::Instance();
  }
  bool IsConnected() const override { return true; }
  int32_t MessageMaxByteSize() const override { return 65536; }
  // The buffer's ownership moves with the call: To takes it over, and without a target it is
  // released here so that it is not lost to the pool. The target runs inside Send, so the relay
  // end handles a frame within the sending peer's own call.
  Transport::SendResult Send(IMemoryBufferHolder* buffer) override {
    if (To) {
      To(buffer);
    } else {
      buffer->Release();
    }
    return Transport::SendResult::Ok;
  }
  bool Disconnect(Transport::StopReasonPtr) override { return true; }
};

// One peer and its relay end, connected by PassOn endpoints.
struct PeerLink {
  explicit PeerLink(PlayerRole role, std::function<void(BattleYalProtocol&)> relaySetup)
      : Relay(&BattleYalProtocolVersion::TypeHashes(), [relaySetup](BattleYalProtocol& p) {
          // Pings are answered at once with the shared empty response. The setup passed in runs
          // afterwards and adds what differs between the two links; it is captured by value, so it
          // does not depend on the constructor's parameter staying alive.
          p.Ping.SetProcessor([](std::unique_ptr<NewProtocol::IRequest<Shared::ArvMeta::EmptyRequest,
                                                                       Shared::ArvMeta::EmptyResponse>> r) {
            r->Response(&Shared::ArvMeta::EmptyResponse::Instance());
          });
          relaySetup(p);
        }),
        Role(role) {
    auto transport = std::make_unique<ProtocolTesting::FakeClientTransport>();
    // The pointer is read before the transport is moved into the peer's logic, and it stays the
    // way to feed received buffers to the peer.
    Fake = transport.get();
    Peer = std::make_unique<BenchPeer>(
        TransportLogic(std::make_unique<PeriodicMultiLogicManualDriver>(), std::move(transport)), Clock, Resources);
    Driver.Start(&Peer->RunLogic(), nullptr);
    // The relay end's sends reach the peer's transport; the peer's reach the relay end.
    Relay.Begin();
    ToPeer.To = [this](IMemoryBufferHolder* b) { Fake->Receive(b); };
    // The target is set before OnConnected, since PassOn would drop whatever the peer sends while
    // it has none.
    ToRelay.To = [this](IMemoryBufferHolder* b) { Relay.OnReceived(b); };
    // The connect answer is the peer's own protocol hash, so the two cannot differ. The bytes stay
    // alive through the tick that ends the constructor.
    const std::string& hash = Peer->ProtocolHash();
    Bytes answer(hash.begin(), hash.end());
    Fake->Handler()->OnConnected(&ToRelay, Shared::ByteArraySegment(answer));
    Driver.Tick();
  }
  ~PeerLink() {
    // The logic is stopped while the peer it runs still exists; the members are destroyed only
    // after this body. The relay end is finished next, and then what its endpoint still holds is
    // cleared.
    if (Driver.IsStarted()) Driver.StopAndTick();
    Relay.Finish();
    Relay.Endpoint.Clear();
  }
  // Sends of the relay end go to the peer instead of being kept.
  void Route() {
    for (IMemoryBufferHolder* b : Relay.Endpoint.Take()) Fake->Receive(b);
  }
  void IntoBattle() {
    // The relay end's sends wait in its endpoint until Route moves them, and the peer acts on them
    // in a driver tick, so each step is send, route, tick. Preparation has to be finished before
    // StartBattle goes out. Callers may use Peer->Battle after this returns.
    BattleRelayServer::Protocol::PrepareToBattle prepare(DescriptionOf(Role));
    Relay.Declarations()->PrepareToBattle.Send(prepare);
    Route();
    Driver.Tick();
    Peer->FinishPreparingForBattle();
    Driver.Tick();
    Relay.Declarations()->StartBattle.Send(Shared::ArvMeta::EmptyRequest::Instance());
    Route();
    Driver.Tick();
  }

  // Clock and Resources are handed to the peer by reference, so they are declared ahead of it and
  // destroyed after it.
  Shared::ThreadSafeDateTime Clock{Shared::DateTime(2026, 1, 1)};
  BenchResources Resources;
  ProtocolTesting::ManualServerEnd<BattleYalProtocol> Relay;
  PassOn ToPeer;
  PassOn ToRelay;
  ProtocolTesting::FakeClientTransport* Fake = nullptr;
  std::unique_ptr<BenchPeer> Peer;
  Shared::PeriodicLogicManualDriver Driver{DeltaTime::Zero()};
  PlayerRole Role;
};

void StreamOurs(benchmark::State& state) {
  ProtocolTesting::EnsureProtocolModels();
  // The relay forwards the sender's stream unchanged: the payload goes to
  // the receiver's transport in the envelope of SyncMessageIncoming.
  std::unique_ptr<PeerLink> receiver;
  // Declared before the sender, like receiver, because the sender's relay callback refers to both.
  // The id is known only once the receiver's relay end exists, so it is filled in below, before
  // any frame is sent.
  uint16_t incomingId = 0;
  PeerLink sender(PlayerRole(2, 0), [&receiver, &incomingId](BattleYalProtocol& p) {
    p.SyncMessage.SetProcessor([&receiver, &incomingId](IMemoryBufferHolder* frame) {
      // The envelope is pushed onto the arriving buffer itself, so forwarding copies nothing here.
      // The buffer then belongs to the receiver's transport.
      frame->ShowBufferUnsafe()->PushBoolean(false, true);
      frame->ShowBufferUnsafe()->PushUInt16(incomingId, true);
      receiver->Fake->Receive(frame);
    });
  });
  receiver = std::make_unique<PeerLink>(PlayerRole(1, 0), [](BattleYalProtocol&) {});
  incomingId = receiver->Relay.Declarations()->SyncMessageIncoming.DeclarationId();
  sender.IntoBattle();
  receiver->IntoBattle();
  BenchBattle& out = *sender.Peer->Battle;
  BenchBattle& in = *receiver->Peer->Battle;
  // Only the sender's battle broadcasts, and only once both peers are in battle, so the stream
  // runs one way.
  out.Sends = true;
  auto tick = [&] {
    // The sender goes first so that its frame is already at the receiver's transport when the
    // receiver ticks.
    sender.Driver.Tick();
    receiver->Driver.Tick();
  };
  // Warm, and every frame must arrive as it was sent.
  std::vector<Bytes> got;
  in.Keep = &got;
  // The 128 ticks go through the frame set twice, so the second round meets compression history.
  // Arrival 64 is compared with frame 0 again. Keep is cleared before timing, as its copies would
  // count as allocations.
  for (int32_t i = 0; i < 2 * FRAMES; ++i) tick();
  in.Keep = nullptr;
  bool same = got.size() == size_t(2 * FRAMES);
  for (size_t i = 0; same && i < got.size(); ++i) same = got[i] == FrameBytes(int32_t(i % FRAMES));
  if (!BenchSupport::Check(state, same, "frames arrived as sent")) return;
  {
    BenchSupport::AllocationCount count(state);
    for (auto _ : state) tick();
  }
  benchmark::DoNotOptimize(in.Elements);
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void StreamBareZlib(benchmark::State& state) {
  std::vector<Bytes> inputs;
  for (int32_t i = 0; i < FRAMES; ++i) inputs.push_back(FrameBytes(i));
  // Zeroed streams make zlib use its default allocator, and inflateInit2 needs the input fields
  // set beforehand.
  z_stream deflater{};
  z_stream inflater{};
  // Negative window bits select raw deflate, without header or checksum, over a 32 KB window; the
  // inflater has to match. Both streams live across frames, so frames must be inflated in the
  // order they were deflated.
  deflateInit2(&deflater, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  inflateInit2(&inflater, -15);
  Bytes packed(inputs[0].size() * 2 + 64);
  Bytes unpacked(inputs[0].size() * 2 + 64);
  int32_t next = 0;
  auto once = [&] {
    const Bytes& input = inputs[size_t(next++ % FRAMES)];
    deflater.next_in = const_cast<Bytef*>(input.data());
    deflater.avail_in = uInt(input.size());
    deflater.next_out = packed.data();
    deflater.avail_out = uInt(packed.size());
    // The sync flush pushes out everything pending up to a byte boundary and keeps the history, so
    // this frame can be inflated without waiting for the next. It is called once per frame, so
    // packed has to hold the whole output.
    deflate(&deflater, Z_SYNC_FLUSH);
    inflater.next_in = packed.data();
    // The packed length is the capacity minus the room left: with 1000 bytes of capacity and 700
    // left, 300 go to the inflater.
    inflater.avail_in = uInt(packed.size()) - deflater.avail_out;
    inflater.next_out = unpacked.data();
    inflater.avail_out = uInt(unpacked.size());
    inflate(&inflater, Z_SYNC_FLUSH);
    return size_t(unpacked.size() - inflater.avail_out);
  };
  bool same = true;
  for (int32_t i = 0; i < 2 * FRAMES; ++i) {
    // Runs even after a mismatch, so the frame counter stays in step with i and timing starts
    // again at frame 0.
    const size_t n = once();
    same = same && Bytes(unpacked.begin(), unpacked.begin() + ptrdiff_t(n)) == inputs[size_t(i % FRAMES)];
  }
  // A failed check skips the timing but still reaches the two End calls, which free zlib's state.
  if (BenchSupport::Check(state, same, "frames inflated back")) {
    BenchSupport::AllocationCount count(state);
    for (auto _ : state) benchmark::DoNotOptimize(once());
    state.SetItemsProcessed(int64_t(state.iterations()));
  }
  deflateEnd(&deflater);
  inflateEnd(&inflater);
}

// What the two battles do themselves in ours (build the frame, read it
// back), without the stream: the part of ours no peer does.
void FrameOnly(benchmark::State& state) {
  BenchSupport::Floor(state);
  auto* pool = ConcurrentUsageMemoryBufferPool::Instance();
  int32_t next = 0;
  int64_t elements = 0;
  auto once = [&] {
    auto* frame = pool->AllocateSelfHolding();
    FillFrame(*frame, next++ % FRAMES);
    while (frame->Count() > 0) {
      (void)frame->PopFirst();
      ++elements;
    }
    // Returning the frame lets the pool hand it out again, and the pass of 64 frames below warms
    // the pool before allocations are counted.
    frame->Release();
  };
  for (int32_t i = 0; i < FRAMES; ++i) once();
  {
    BenchSupport::AllocationCount count(state);
    for (auto _ : state) once();
  }
  benchmark::DoNotOptimize(elements);
  state.SetItemsProcessed(int64_t(state.iterations()));
}

// The endings matter: main pairs /ours with /zlib for the ratio, while the frame-only row ends in
// /floor and so stays out of that pair.
BENCHMARK(StreamOurs)->Name("P2PSyncStream/ours");
BENCHMARK(FrameOnly)->Name("P2PSyncFrameOnly/floor");
BENCHMARK(StreamBareZlib)->Name("P2PSyncStream/zlib");

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "A relay peer's sync stream against bare zlib",
                                     {{"/ours", "/zlib", 1.2}});
}
