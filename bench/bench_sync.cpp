// Call replication: 1000 mixed wrapper calls recorded, flushed into a sync
// frame, encoded, decoded and applied on a second peer, beside msgpack
// packing the same calls as arrays and dispatching them when unpacked.

#include <benchmark/benchmark.h>

#include <msgpack.hpp>

#include <array>
#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/buffer/MemoryBufferPools.h"
#include "log/Log.h"
#include "testing/battle/SyncPeerWorld.h"
#include "testing/battle/TestWorld.h"

namespace {

using namespace Shared::Battle::Common;
using Testing::Battle::SyncPeerWorld;

constexpr int32_t CALLS = 1000;
const PlayerRole kA(1, 0), kB(1, 1);

// Owns the descriptions and the topology that peers and worlds take by raw pointer, so a Battle
// has to be declared before them and outlive them.
struct Battle {
  Battle() {
    Testing::Battle::EnsureBattleModels();
    std::vector<std::unique_ptr<UnitDescriptionData>> units;
    units.push_back(Testing::Battle::Description(8, UnitClassType::Minion));
    Descs = Testing::Battle::MakeDescriptions(std::move(units));
  }
  std::unique_ptr<Descriptions> Descs;
  BattleTopology Topology;
};

// Peer A's unit, called through its wrappers; the same unit on peer B.
struct Pair {
  // Members are built in declaration order, so the factories must stay declared above A and B,
  // whose constructors take references to them.
  explicit Pair(Battle& battle)
      : FactoryA(Testing::MakeSyncTestFactory()),
        FactoryB(Testing::MakeSyncTestFactory()),
        A(kA, 0, 2, *FactoryA, battle.Descs.get(), &battle.Topology),
        B(kB, 1, 2, *FactoryB, battle.Descs.get(), &battle.Topology) {
    // Both peers build the unit with the same id, role, class and description number, so the two
    // states can be compared later.
    UnitA = A.MakeUnit(EntityId(1), kA, UnitClassType::Minion, 8);
    UnitB = B.MakeUnit(EntityId(1), kA, UnitClassType::Minion, 8);
    // Each peer applies the other's first frame before any call is made, which keeps this exchange
    // out of the warm-up and the timed rounds.
    B.Sync.ApplySyncFrame(A.Sync.FlushSyncFrame());
    A.Sync.ApplySyncFrame(B.Sync.FlushSyncFrame());
  }
  std::unique_ptr<Serializer::ModelWrapperFactory> FactoryA, FactoryB;
  SyncPeerWorld A, B;
  UnitData* UnitA = nullptr;
  UnitData* UnitB = nullptr;
};

// The mixed calls: call i of a frame.
void Call(UnitData& unit, int32_t i) {
  const float f = float(i);
  // A frame of 1000 calls holds 250 of each kind. Call 5 sets move flags 5 & 7 = 5, call 6 sets
  // shape state 6 % 3 = 0, and call 7 rotates to 0.007. Frames_Msgpack repeats these cases and
  // values, so change both together.
  switch (i % 4) {
    case 0:
      unit.PositionComponent()->SetPosition(Geom2d::Vector(f, -f), Geom2d::Rotation(0.25f), 0.5f,
                                            MoveCollisionType::WithCollisions);
      break;
    case 1: unit.AnimationStateComponent()->SetMoveFlags(uint8_t(i & 7), 1.5f); break;
    case 2: unit.ShapeComponent()->SetShapeState(ShapeStateType(uint8_t(i % 3))); break;
    default: unit.PositionComponent()->RotateToDirection(Geom2d::Rotation(f * 0.001f)); break;
  }
}

void Frames_Ours(benchmark::State& state) {
  Battle battle;
  Pair pair(battle);
  auto* pool = Testing::SyncTestPool();
  // Kept outside the lambda so that its capacity is reused from round to round.
  std::vector<uint8_t> bytes;
  auto once = [&] {
    for (int32_t i = 0; i < CALLS; ++i) Call(*pair.UnitA, i);
    Shared::Buffer::IMemoryBufferHolder* frame = pair.A.Sync.FlushSyncFrame();
    Shared::Buffer::IMemoryBuffer* buffer = frame->ShowBufferUnsafe();
    // The vector gets its full size first, because the sink writes into it from offset 0.
    bytes.resize(size_t(buffer->Size()));
    Shared::ByteArraySink sink(bytes, 0);
    buffer->TryWriteTo(sink);
    // Released only after its bytes have been copied out; peer B works from the copy alone.
    frame->Release();
    Shared::Buffer::IMemoryBufferHolder* received = nullptr;
    Shared::Buffer::MemoryBufferPoolExt::AllocateAndDeserialize(
        pool, Shared::ByteArraySegment(&bytes, 0, int32_t(bytes.size())), received);
    pair.B.Sync.ApplySyncFrame(received);
  };
  // Untimed rounds let buffers grow to their working size and give the check below a replayed
  // state to compare.
  for (int i = 0; i < 3; ++i) once();
  if (!BenchSupport::Check(state, Testing::Battle::FullState(*pair.UnitA) == Testing::Battle::FullState(*pair.UnitB),
                           "the replayed unit differs")) {
    return;
  }
  {
    // The scope covers just the timed loop, so setup and warm-up stay out of the count, which is
    // given per call.
    BenchSupport::AllocationCount count(state, CALLS);
    for (auto _ : state) once();
  }
  state.SetItemsProcessed(state.iterations() * CALLS);
}

// The same calls as msgpack arrays [member, args...] dispatched by member
// straight to the second unit's components.
void Frames_Msgpack(benchmark::State& state) {
  Battle battle;
  // Two units without wrappers: the calling side's and the receiving side's.
  Testing::Battle::TestWorld worldA(WorldType::Trusted), worldB(WorldType::Trusted);
  for (Testing::Battle::TestWorld* world : {&worldA, &worldB}) {
    world->mDescriptions = battle.Descs.get();
    world->mTopology = &battle.Topology;
  }
  // One record serves both units, and this function drops its own hold once both are constructed.
  auto* record = UnitDataStatic::Construct(kA, UnitClassType::Minion, 8, 0);
  UnitData* unitA = new UnitData(EntityId(1), *record, worldA, EmptyWrappersFactory::Instance());
  UnitData* unitB = new UnitData(EntityId(1), *record, worldB, EmptyWrappersFactory::Instance());
  record->Release();
  // Starts at 65536 bytes. A frame packs to roughly 10 KB, so the buffer does not need to grow.
  msgpack::sbuffer buffer(1 << 16);
  msgpack::zone zone;
  UnitData& target = *unitB;
  using Handler = void (*)(const msgpack::object* args, UnitData& unit);
  // The position in this table is the member number packed as element 0 of each call, so the order
  // must match the cases below. Handlers get a pointer to the first argument, past that number.
  std::array<Handler, 4> handlers = {
      [](const msgpack::object* a, UnitData& u) {
        u.PositionComponent()->SetPosition(Geom2d::Vector(a[0].as<float>(), a[1].as<float>()),
                                           Geom2d::Rotation(a[2].as<float>()), a[3].as<float>(),
                                           MoveCollisionType(a[4].as<uint8_t>()));
      },
      [](const msgpack::object* a, UnitData& u) {
        u.AnimationStateComponent()->SetMoveFlags(a[0].as<uint8_t>(), a[1].as<float>());
      },
      [](const msgpack::object* a, UnitData& u) { u.ShapeComponent()->SetShapeState(ShapeStateType(a[0].as<uint8_t>())); },
      [](const msgpack::object* a, UnitData& u) { u.PositionComponent()->RotateToDirection(Geom2d::Rotation(a[0].as<float>())); },
  };
  auto once = [&] {
    buffer.clear();
    msgpack::packer<msgpack::sbuffer> packer(buffer);
    // The header promises exactly CALLS elements, so every pass of the loop must pack one array.
    packer.pack_array(uint32_t(CALLS));
    for (int32_t i = 0; i < CALLS; ++i) {
      Call(*unitA, i);  // the same calls on the calling side
      const float f = float(i);
      switch (i % 4) {
        case 0:
          // Six elements are the member number and five arguments: call 4 becomes [0, 4, -4,
          // angle, 0.5, collision type]. The count has to change with the arguments.
          packer.pack_array(6);
          packer.pack_uint8(0);
          packer.pack_float(f);
          packer.pack_float(-f);
          // The angle travels as a plain float, and the handler builds the Rotation again from it.
          packer.pack_float(Geom2d::Rotation(0.25f).Angle());
          packer.pack_float(0.5f);
          packer.pack_uint8(uint8_t(MoveCollisionType::WithCollisions));
          break;
        case 1:
          packer.pack_array(3);
          packer.pack_uint8(1);
          packer.pack_uint8(uint8_t(i & 7));
          packer.pack_float(1.5f);
          break;
        case 2:
          packer.pack_array(2);
          packer.pack_uint8(2);
          packer.pack_uint8(uint8_t(i % 3));
          break;
        default:
          packer.pack_array(2);
          packer.pack_uint8(3);
          packer.pack_float(Geom2d::Rotation(f * 0.001f).Angle());
          break;
      }
    }
    // Frees the objects of the previous round, which live in the zone, so it must come before the
    // new unpack and never while `calls` is in use.
    zone.clear();
    std::size_t offset = 0;
    const msgpack::object calls = msgpack::unpack(zone, buffer.data(), buffer.size(), offset);
    for (uint32_t c = 0; c < calls.via.array.size; ++c) {
      const msgpack::object& call = calls.via.array.ptr[c];
      const uint8_t member = call.via.array.ptr[0].as<uint8_t>();
      // A member number outside the table is skipped.
      if (member < handlers.size()) handlers[member](call.via.array.ptr + 1, target);
    }
  };
  for (int i = 0; i < 3; ++i) once();
  // There is no early return here, as both units must be released below whether or not the states
  // match.
  if (BenchSupport::Check(state, Testing::Battle::FullState(*unitA) == Testing::Battle::FullState(*unitB),
                          "the dispatched unit differs")) {
    BenchSupport::AllocationCount count(state, CALLS);
    for (auto _ : state) once();
    state.SetItemsProcessed(state.iterations() * CALLS);
  }
  unitA->Release();
  unitB->Release();
}

BENCHMARK(Frames_Ours);
BENCHMARK(Frames_Msgpack);

}  // namespace

int main(int argc, char** argv) {
  Shared::Log::PushContext(nullptr);
  // The pair is looked up by name, so these strings must match the functions registered above.
  return BenchSupport::RunWithRatios(argc, argv, "Call replication",
                                     {{"Frames_Ours", "Frames_Msgpack", 1.0}});
}
