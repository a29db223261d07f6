/*
 * Feeds recorded peer frames to a three-peer sync world and also makes such recordings.
 * ApplySyncFrames plays the third peer: it cuts the input into frames, hands those that decode to
 * the peer synchronizer under their sender's role, and lets ApplyTick release and apply what is
 * due. SyncFramesSeeds plays the other two peers and captures what they broadcast in the layout
 * the reader expects. Both build their peers over the one set of descriptions behind Data().
 */
#include "fuzz/bodies/SyncFramesFuzz.h"

#include <deque>
#include <exception>
#include <memory>

#include "battle/common/sync/P2PSynchronizer.h"
#include "core/buffer/MemoryBufferPools.h"
#include "testing/battle/SyncPeerWorld.h"
#include "testing/battle/TestWorld.h"

namespace Shared::Battle::Common::Fuzz {

namespace {

using Shared::Battle::Trusted::P2PSynchronizerInterpolated;
using Shared::Buffer::IMemoryBufferHolder;
using Testing::Battle::SyncPeerWorld;

const PlayerRole ROLES[3] = {PlayerRole(1, 0), PlayerRole(1, 1), PlayerRole(2, 0)};
const DeltaTime TICK(50);

// Descriptions and topology, made once.
struct SyncBattleData {
  SyncBattleData() {
    Testing::Battle::EnsureBattleModels();
    std::vector<std::unique_ptr<UnitDescriptionData>> units;
    units.push_back(Testing::Battle::Description(8, UnitClassType::Minion));
    Descs = Testing::Battle::MakeDescriptions(std::move(units));
  }
  std::unique_ptr<Descriptions> Descs;
  BattleTopology Topology;
};

// Built on the first call and kept until the program ends, because the worlds take raw pointers to
// the descriptions and the topology.
SyncBattleData& Data() {
  static SyncBattleData data;
  return data;
}

// One peer of three with its world, its three units and its peer
// synchronizer.
struct Peer {
  // Units get ids 1 to 3 with owners in ROLES order whatever the index, so id 2 belongs to
  // ROLES[1] on all peers. Factory is declared before World because World's initializer
  // dereferences it.
  explicit Peer(int32_t index)
      : Factory(Testing::MakeSyncTestFactory()),
        World(ROLES[index], index, 3, *Factory, Data().Descs.get(), &Data().Topology),
        P2P(ROLES[index], Testing::SyncTestPool(), DeltaTime(P2PSynchronizerInterpolated::PlayerMaxBufferMs)) {
    for (int32_t u = 0; u < 3; ++u) Units.push_back(World.MakeUnit(EntityId(u + 1), ROLES[u], UnitClassType::Minion, 8));
  }
  // This body runs before the members are destroyed, so the world and its factory still exist
  // while the synchronizer shuts down.
  ~Peer() { P2P.Destroy(); }
  std::unique_ptr<Serializer::ModelWrapperFactory> Factory;
  SyncPeerWorld World;
  P2PSynchronizerInterpolated P2P;
  std::vector<UnitData*> Units;
};

// Releases and applies what the peer synchronizer lets go this tick.
int32_t ApplyTick(Peer& peer) {
  int32_t applied = 0;
  peer.P2P.PrepareMessagesForApply(TICK);
  while (IMemoryBufferHolder* frame = peer.P2P.ExtractNextMessage()) {
    // The try sits inside the loop, so one refused frame does not hold back those queued behind
    // it.
    try {
      peer.World.Sync.ApplySyncFrame(frame);
      ++applied;
    } catch (const std::exception&) {
      // Refused or stopped; the frame is released either way.
    }
  }
  return applied;
}

}  // namespace

int32_t ApplySyncFrames(const uint8_t* data, size_t size) {
  // The decoded frames point into these bytes: they outlive the peer.
  std::deque<std::vector<uint8_t>> inputs;
  Peer receiver(2);
  int32_t applied = 0;
  size_t pos = 0;
  while (pos + 3 <= size) {
    const uint8_t sender = data[pos];
    const size_t length = size_t(data[pos + 1]) | (size_t(data[pos + 2]) << 8);
    pos += 3;
    // An unknown sender or a length past the end stops the parsing, but frames already received
    // still get the drain ticks below. For bytes 01 04 00 and four more, sender is 1, length is 4
    // and pos ends at 7.
    if (sender > 1 || pos + length > size) break;
    // Growing a deque at its end leaves earlier elements in place, so the segment's pointer to
    // this vector stays valid as more frames arrive.
    inputs.emplace_back(data + pos, data + pos + length);
    pos += length;
    std::vector<uint8_t>& bytes = inputs.back();
    IMemoryBufferHolder* frame = nullptr;
    if (!Shared::Buffer::MemoryBufferPoolExt::AllocateAndDeserialize(
            Testing::SyncTestPool(), ByteArraySegment(&bytes, 0, int32_t(bytes.size())), frame)) {
      // An undecodable frame costs no tick; pos is already past it, so parsing resumes at the next
      // header.
      continue;
    }
    receiver.P2P.OnReceived(ROLES[sender], frame, TICK);
    applied += ApplyTick(receiver);
  }
  // The jitter buffers drain a frame per tick.
  for (int32_t t = 0; t < 40; ++t) applied += ApplyTick(receiver);
  return applied;
}

std::vector<std::vector<uint8_t>> SyncFramesSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  Peer a(0), b(1);
  std::vector<std::pair<uint8_t, std::vector<uint8_t>>> frames;
  for (int32_t s = 0; s < 2; ++s) {
    Peer& p = s == 0 ? a : b;
    p.P2P.Broadcasted.Add([&frames, s](IMemoryBufferHolder* frame) {
      auto bytes = Shared::Buffer::Ext_IMemoryBuffer::ToArray(*frame->ShowBufferUnsafe());
      frame->Release();
      if (bytes) frames.emplace_back(uint8_t(s), std::move(*bytes));
    });
  }
  auto seed = [&frames] {
    std::vector<uint8_t> input;
    for (const auto& [sender, bytes] : frames) {
      input.push_back(sender);
      // Low byte first, as ApplySyncFrames reads it: 300 bytes are written as 0x2C, 0x01.
      input.push_back(uint8_t(bytes.size()));
      input.push_back(uint8_t(bytes.size() >> 8));
      input.insert(input.end(), bytes.begin(), bytes.end());
    }
    frames.clear();
    return input;
  };
  // The first frames: the announcements of the root's children and units.
  a.P2P.Send(a.World.Sync.FlushSyncFrame());
  b.P2P.Send(b.World.Sync.FlushSyncFrame());
  // Copied before seed() empties the list; the second seed starts from this copy, so the
  // announcements come before the moves.
  const auto announcements = frames;
  seeds.push_back(seed());
  // Then each peer moves and animates its unit for a few ticks.
  frames = announcements;
  for (int32_t t = 0; t < 4; ++t) {
    for (int32_t s = 0; s < 2; ++s) {
      Peer& p = s == 0 ? a : b;
      UnitData& unit = *p.Units[size_t(s)];
      unit.PositionComponent()->SetPosition(Geom2d::Vector(float(t), float(s)), Geom2d::Rotation(0.5f), 0.0f,
                                            MoveCollisionType::WithCollisions);
      // The flag is true on ticks 0 and 2 and false on 1 and 3, so it changes from tick to tick.
      unit.AnimationStateComponent()->TurnOnCustomAnimation(std::string("attack"), t % 2 == 0);
      unit.ShapeComponent()->SetShapeState(ShapeStateType::Jump);
      p.P2P.Send(p.World.Sync.FlushSyncFrame());
    }
  }
  seeds.push_back(seed());
  return seeds;
}

}  // namespace Shared::Battle::Common::Fuzz
