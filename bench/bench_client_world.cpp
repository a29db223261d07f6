// The client battle world's hot paths.
//
// Pipes: the memory transport's two pipes between a client thread and a
// trusted thread, a client block one way (with the message arrays of the
// applied ticks riding back) and a trusted tick with its message array the
// other, one round trip per iteration; against moodycamel's
// ReaderWriterQueue carrying the same blocks with the same look-ahead (the
// consumer holds back the one item stamped too late) and the same return
// path. Both sides count the ticks and messages that arrive and go back.
//
// Frame: a separate client world with 200 (then 500) units applies one
// trusted tick in which every unit moved, then prepares the frame's
// interpolation (one visual tick); no peer.

#include <benchmark/benchmark.h>
#include <readerwriterqueue/readerwriterqueue.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/common/events/EventUnion.h"
#include "battle/common/messages/BattleMessages.h"
#include "battle/common/messages/EntityMessages.h"
#include "battle/common/model/BattleModelIds.h"
#include "bench/BenchSupport.h"
#include "client/battle/session/InProcessTransports.h"
#include "client/battle/world/ClientMessages.h"
#include "client/battle/world/Interpolators.h"
#include "client/battle/world/SyncClient.h"
#include "core/bytes/ByteArray.h"
#include "net/models/NetModels.h"
#include "net/models/TickData.h"
#include "testing/battle/TestWorld.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

namespace Common = Shared::Battle::Common;
namespace Untrusted = Client::Battle::Untrusted;
using Common::EntityId;
using namespace TrustedTestNames;
using Untrusted::MessageArray;
using Block = Shared::Battle::UntrustedLogicTickData;
using Tick = Shared::Protocol::TrustedLogicTickData;

constexpr int32_t MESSAGES_PER_TICK = 4;
constexpr int64_t WARM_ROUNDS = 2000;

void EnsureModels() {
  static const bool done = [] {
    Testing::Battle::EnsureBattleModels();
    Shared::Protocol::RegisterNetBattleModels();
    Common::RegistrateProtoModelsHelper::RegistrateProtoModels();
    Common::RegistrateProtoModelsHelperExt::RegistrateProtoModels();
    Untrusted::ExtendProtoModelsHelper::ExtendProtoModels();
    Untrusted::ExtendProtoModelsHelperBP::ExtendProtoModelsBP();
    return true;
  }();
  (void)done;
}

// What both sides of a round trip count: the ticks and blocks that crossed
// and the messages released on the trusted thread.
struct Counts {
  int64_t Blocks = 0;
  int64_t Ticks = 0;
  int64_t Released = 0;
  int64_t TickIds = 0;
  bool operator==(const Counts&) const = default;
};

Counts Expected(int64_t rounds) {
  Counts counts;
  counts.Blocks = rounds;
  counts.Ticks = rounds;
  // Every array but the last round's rides back with the next block.
  counts.Released = (rounds - 1) * MESSAGES_PER_TICK;
  counts.TickIds = rounds * (rounds - 1) / 2;
  return counts;
}

// A message of the trusted thread's pool.
Serializer::ModelRef<Serializer::IDataStruct> Message() {
  return Serializer::ModelRef<Serializer::IDataStruct>::FromPool(Common::TimeScaleMessage::Construct(1.0f));
}

// --- Ours: the memory transport's pipes ---------------------------------------------------

struct OursRound {
  Mixed::MemoryTransport::DataPipeWithMessageReturn ToTrusted;
  Mixed::DataPipeConcurrent<Tick*> ToClient;
};

// Runs `rounds` round trips; the trusted side's counts come back in `trusted`.
template <class Pipes, class Client, class Trusted>
void RoundTrips(benchmark::State* state, int64_t rounds, Client client, Trusted trusted) {
  std::atomic<bool> stop{false};
  std::thread trustedThread([&] { trusted(stop); });
  if (state != nullptr) {
    BenchSupport::AllocationCount allocations(*state);
    for (auto _ : *state) client();
  } else {
    for (int64_t i = 0; i < rounds; ++i) client();
  }
  stop.store(true, std::memory_order_release);
  trustedThread.join();
}

// One pipe pair run for `rounds` (or the state's iterations): the client
// sends block k stamped at its end, waits for tick k, gives its messages
// back; the trusted side waits for block k, answers with tick k.
Counts RunOurs(benchmark::State* state, int64_t rounds) {
  OursRound pipes;
  Counts client;
  std::atomic<int64_t> trustedReleased{0};
  Block blocks[2];
  Tick* ticks[2] = {new Tick(), new Tick()};
  std::vector<MessageArray> spare;
  auto clientStep = [&] {
    Block* block = &blocks[client.Blocks & 1];
    const Time end(int32_t(client.Blocks * 50 + 50));
    pipes.ToTrusted.SendData(block, end);
    ++client.Blocks;
    Tick* tick = nullptr;
    Time stamp;
    while (!pipes.ToClient.TryExtractTillTime(end, tick, stamp)) {
    }
    ++client.Ticks;
    client.TickIds += tick->TickId().SerializeTo();
    pipes.ToTrusted.ReleaseMessages(tick->GetMessages());
  };
  auto trustedLoop = [&](std::atomic<bool>& stop) {
    int64_t answered = 0;
    int64_t released = 0;
    while (!stop.load(std::memory_order_acquire)) {
      Block* block = nullptr;
      Time stamp;
      if (!pipes.ToTrusted.TryExtractTillTime(Time::Infinity(), block, stamp, spare)) continue;
      if (answered > 0) released += MESSAGES_PER_TICK;
      Tick* tick = ticks[answered & 1];
      MessageArray array;
      if (!spare.empty()) {
        array = std::move(spare.back());
        spare.pop_back();
      }
      for (int32_t i = 0; i < MESSAGES_PER_TICK; ++i) array.push_back(Message());
      *tick = Tick(Shared::ID<Common::LogicTick>(int32_t(answered)), stamp, stamp, std::move(array));
      pipes.ToClient.SendData(tick, stamp);
      ++answered;
    }
    trustedReleased.store(released, std::memory_order_release);
  };
  RoundTrips<OursRound>(state, rounds, clientStep, trustedLoop);
  client.Released = trustedReleased.load();
  // The last arrays go back here.
  for (Tick* tick : ticks) {
    tick->GetMessages().clear();
    delete tick;
  }
  pipes.ToTrusted.ReleaseWaiting();
  return client;
}

// --- The peer: ReaderWriterQueue both ways with the same look-ahead -----------------------

struct PeerChunk {
  Block* Data = nullptr;
  MessageArray Messages;
  Time Stamp;
};

struct PeerTick {
  Tick* Data = nullptr;
  Time Stamp;
};

Counts RunPeer(benchmark::State* state, int64_t rounds) {
  moodycamel::ReaderWriterQueue<PeerChunk> toTrusted(64);
  moodycamel::ReaderWriterQueue<PeerTick> toClient(64);
  Counts client;
  std::atomic<int64_t> trustedReleased{0};
  Block blocks[2];
  Tick* ticks[2] = {new Tick(), new Tick()};
  std::vector<MessageArray> returned;
  std::vector<MessageArray> spare;
  std::optional<PeerTick> heldTick;
  auto clientStep = [&] {
    Block* block = &blocks[client.Blocks & 1];
    const Time end(int32_t(client.Blocks * 50 + 50));
    PeerChunk chunk;
    chunk.Data = block;
    chunk.Stamp = end;
    if (!returned.empty()) {
      chunk.Messages = std::move(returned.front());
      for (size_t i = 1; i < returned.size(); ++i) {
        for (auto& message : returned[i]) chunk.Messages.push_back(std::move(message));
      }
      returned.clear();
    }
    toTrusted.enqueue(std::move(chunk));
    ++client.Blocks;
    for (;;) {
      if (!heldTick) {
        PeerTick next;
        if (!toClient.try_dequeue(next)) continue;
        heldTick = next;
      }
      if (heldTick->Stamp > end) continue;
      break;
    }
    Tick* tick = heldTick->Data;
    heldTick.reset();
    ++client.Ticks;
    client.TickIds += tick->TickId().SerializeTo();
    returned.push_back(std::move(tick->GetMessages()));
    tick->GetMessages().clear();
  };
  auto trustedLoop = [&](std::atomic<bool>& stop) {
    int64_t answered = 0;
    int64_t released = 0;
    std::optional<PeerChunk> held;
    while (!stop.load(std::memory_order_acquire)) {
      if (!held) {
        PeerChunk next;
        if (!toTrusted.try_dequeue(next)) continue;
        held = std::move(next);
      }
      PeerChunk chunk = std::move(*held);
      held.reset();
      for (auto& message : chunk.Messages) {
        if (message) ++released;
      }
      chunk.Messages.clear();
      if (chunk.Messages.capacity() > 0) spare.push_back(std::move(chunk.Messages));
      Tick* tick = ticks[answered & 1];
      MessageArray array;
      if (!spare.empty()) {
        array = std::move(spare.back());
        spare.pop_back();
      }
      for (int32_t i = 0; i < MESSAGES_PER_TICK; ++i) array.push_back(Message());
      *tick = Tick(Shared::ID<Common::LogicTick>(int32_t(answered)), chunk.Stamp, chunk.Stamp, std::move(array));
      toClient.enqueue(PeerTick{tick, chunk.Stamp});
      ++answered;
    }
    trustedReleased.store(released, std::memory_order_release);
  };
  RoundTrips<void>(state, rounds, clientStep, trustedLoop);
  client.Released = trustedReleased.load();
  for (Tick* tick : ticks) {
    tick->GetMessages().clear();
    delete tick;
  }
  for (auto& messages : returned) messages.clear();
  return client;
}

void PipesOurs(benchmark::State& state) {
  EnsureModels();
  const bool same = BenchSupport::Check(state, RunOurs(nullptr, WARM_ROUNDS) == Expected(WARM_ROUNDS),
                                        "the pipes lost or repeated a block, a tick or a message");
  if (same) RunOurs(&state, 0);
}

void PipesPeer(benchmark::State& state) {
  EnsureModels();
  const bool same = BenchSupport::Check(state, RunPeer(nullptr, WARM_ROUNDS) == Expected(WARM_ROUNDS),
                                        "the queues lost or repeated a block, a tick or a message");
  if (same) RunPeer(&state, 0);
}

BENCHMARK(PipesOurs)->Name("BlockRoundTrip/ours")->UseRealTime();
BENCHMARK(PipesPeer)->Name("BlockRoundTrip/readerwriterqueue")->UseRealTime();

// --- The client frame ---------------------------------------------------------------------

// A transport that hands the world one prepared tick per frame and takes
// the tick object back for the next one.
class FrameTransport final : public Untrusted::IUntrustedSideTransport {
 public:
  void SendCommands(const Shared::Battle::IWorld&, const Untrusted::ICommandReader&) override {}
  TickEnumerable* EnumerateTrustedLogicTicks(Shared::TimeSpan) override {
    TickEnumerable* ticks = Shared::ObjectPool<TickEnumerable>::Allocate();
    if (Next != nullptr) ticks->Add(Next.release());
    return ticks;
  }
  void ReleaseMessages(MessageArray& messages) override {
    messages.clear();
    Spare = std::move(messages);
  }
  void Close() override { Next.reset(); }
  void RecycleTick(std::unique_ptr<Tick> tick) override { Free = std::move(tick); }

  std::unique_ptr<Tick> Next;
  std::unique_ptr<Tick> Free;
  MessageArray Spare;
};

class FrameWorld {
 public:
  explicit FrameWorld(int32_t units) : mUnits(units), mTrusted(Common::WorldType::Trusted) {
    EnsureModels();
    mTopology = std::make_unique<Common::BattleTopology>(
        false, false, std::vector<std::vector<Common::ClientId>>{{Common::ClientId(1)}, {Common::ClientId(2)}});
    std::vector<std::unique_ptr<Common::UnitDescriptionData>> descriptions;
    descriptions.push_back(Testing::Battle::Description(1, Common::UnitClassType::Minion));
    mDescriptions = Testing::Battle::MakeDescriptions(std::move(descriptions));
    mTrusted.World.mDescriptions = mDescriptions.get();
    mTrusted.World.mTopology = mTopology.get();
    Untrusted::SyncClientConstructionDataYal data;
    data.Setup(&mListener);
    // Trusted ticks arrive at the frames' pace: each frame applies one.
    data.Setup(Common::BattleScriptType::BattleScene_PVE_1, mTopology.get(), mTopology->FindPlayer(Common::ClientId(1)),
               &mMap, mDescriptions.get(), nullptr, &mTransport, DeltaTime(0), 0.0f, nullptr, nullptr, &mRandom, nullptr,
               nullptr, Untrusted::Interpolators::ConstructTrivialInterpolator());
    mClient = data.Construct();
    MessageArray creations;
    const Common::PlayerRole enemy = mTopology->FindPlayer(Common::ClientId(2));
    for (int32_t i = 0; i < units; ++i) {
      auto* record = Common::UnitDataStatic::Construct(enemy, Common::UnitClassValue(Common::UnitClassType::Minion), 1, 0);
      Testing::Battle::TestUnit* unit = mTrusted.Spawn(EntityId(i + 1), *record);
      record->Release();
      auto* message = static_cast<Common::UnitCreateMessage*>(unit->Data()->SerializeStaticData());
      const std::vector<uint8_t> state = Testing::Battle::FullState(*unit->Data());
      message->SetData(Shared::ByteArray::Allocate(state, 0, int32_t(state.size())));
      creations.push_back(Mixed::MixedTransportHelper::MessageToUntrusted(message));
    }
    mTransport.Next = std::make_unique<Tick>(Shared::ID<Common::LogicTick>(0), Time(0), Time(0), std::move(creations));
    mClient->VisualTick(DeltaTime(0));
  }
  ~FrameWorld() { mClient->Destroy(); }

  // One trusted tick in which every unit moved, then the frame.
  void Frame() {
    ++mTick;
    const Time serverTime(mTick * 50);
    Common::EntitiesUpdateMessage* update = Common::EntitiesUpdateMessage::Construct();
    for (int32_t i = 0; i < mUnits; ++i) {
      Common::ComponentEvents::UnitPositionChangeEvent move;
      move.Position = Geom2d::Vector(float(mTick % 100) * 0.1f, float(i));
      update->AddChangeEvent(EntityId(i + 1), Common::ComponentId(1), Common::EventUnion::ConstructUnitPosition(move));
    }
    MessageArray messages = std::move(mTransport.Spare);
    messages.push_back(Mixed::MixedTransportHelper::MessageToUntrusted(update));
    std::unique_ptr<Tick> tick = mTransport.Free != nullptr ? std::move(mTransport.Free) : std::make_unique<Tick>();
    *tick = Tick(Shared::ID<Common::LogicTick>(mTick), serverTime, serverTime, std::move(messages));
    mTransport.Next = std::move(tick);
    mClient->VisualTick(DeltaTime(50));
  }

  // Every unit stands where the last tick put it.
  bool InStep() const {
    for (int32_t i = 0; i < mUnits; ++i) {
      Untrusted::IUnitImpl* unit = mClient->World().FindUnitImpl(EntityId(i + 1));
      if (unit == nullptr) return false;
      Geom2d::Vector position;
      Geom2d::Rotation direction;
      unit->Interpolation()->GetFuturePosition(position, direction);
      if (position != Geom2d::Vector(float(mTick % 100) * 0.1f, float(i))) return false;
    }
    return mClient->World().UnitRepository().Count() == mUnits;
  }

 private:
  int32_t mUnits;
  int32_t mTick = 0;
  Testing::Battle::WorldSide mTrusted;
  std::unique_ptr<Common::BattleTopology> mTopology;
  std::unique_ptr<Common::Descriptions> mDescriptions;
  Common::MapData mMap;
  Common::SubtractiveRandom mRandom{3};
  Client::Battle::VoidBattleEventListener mListener;
  FrameTransport mTransport;
  std::unique_ptr<Untrusted::SyncClient> mClient;
};

void ClientFrame(benchmark::State& state) {
  FrameWorld world(int32_t(state.range(0)));
  for (int32_t i = 0; i < 200; ++i) world.Frame();
  if (!BenchSupport::Check(state, world.InStep(), "the units do not stand where the trusted tick put them")) return;
  BenchSupport::Floor(state);
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) world.Frame();
}

BENCHMARK(ClientFrame)->Name("ClientFrame/units")->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Client battle world: the memory transport's pipes and the frame",
                                     {{"/ours", "/readerwriterqueue", 1.2}});
}
