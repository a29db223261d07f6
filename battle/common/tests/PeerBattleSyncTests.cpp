// Three peers in one process, each with its world, synchronizer and
// interpolated peer synchronizer, exchanging frames as bytes through a
// relay that delays and bunches each sender's frames (in order).

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/common/tests/EntitySupport.h"
#include "core/buffer/MemoryBufferPools.h"
#include "testing/LogCapture.h"
#include "testing/battle/SyncPeerWorld.h"

using namespace EntityTest;

namespace {

using Shared::Battle::Trusted::P2PSynchronizerInterpolated;
using Shared::Buffer::IMemoryBufferHolder;
using Testing::Battle::SyncPeerWorld;

constexpr int32_t PEERS = 3;
const PlayerRole ROLES[PEERS] = {PlayerRole(1, 0), PlayerRole(1, 1), PlayerRole(2, 0)};
const Shared::DeltaTime TICK(50);

struct Relayed {
  int32_t From;
  int32_t DueTick;
  std::vector<uint8_t> Bytes;
  // The sender's vector when it sent the frame.
  std::map<int32_t, int32_t> Vector;
};

struct Peer {
  Peer(int32_t index, const Descriptions* descriptions, const BattleTopology* topology)
      : Index(index),
        Factory(Testing::MakeSyncTestFactory()),
        World(ROLES[index], index, PEERS, *Factory, descriptions, topology),
        P2P(ROLES[index], Testing::SyncTestPool(), Shared::DeltaTime(P2PSynchronizerInterpolated::PlayerMaxBufferMs)) {}
  int32_t Index;
  std::unique_ptr<Serializer::ModelWrapperFactory> Factory;
  SyncPeerWorld World;
  P2PSynchronizerInterpolated P2P;
  std::vector<UnitData*> Units;
  int32_t Delivered[PEERS] = {};
};

TEST(PeerBattleSync, ThreePeersEndWithEqualUnits) {
  EnsureBattleModels();
  Testing::LogCapture log;
  std::vector<std::unique_ptr<UnitDescriptionData>> descriptions;
  descriptions.push_back(Description(8, UnitClassType::Minion));
  auto descs = MakeDescriptions(std::move(descriptions));
  BattleTopology topology;
  std::vector<std::unique_ptr<Peer>> peers;
  for (int32_t i = 0; i < PEERS; ++i) peers.push_back(std::make_unique<Peer>(i, descs.get(), &topology));

  std::vector<Relayed> relay;
  int32_t tick = 0;
  int32_t ownCalls = 0;
  for (auto& peer : peers) {
    Peer* p = peer.get();
    p->P2P.Broadcasted.Add([p, &relay, &tick, &ownCalls](IMemoryBufferHolder* frame) {
      // Frames cross as their byte form; the relay delays each sender's
      // frames by 1 to 4 ticks, never reordering them.
      auto bytes = Shared::Buffer::Ext_IMemoryBuffer::ToArray(*frame->ShowBufferUnsafe());
      const auto* sizes = Shared::Buffer::MemoryBuffer::TryCast(frame->ShowBufferUnsafe());
      // The sizes list is the element after the vector (3 + 2 per entry).
      const int32_t entries = p->P2P.SelfVector().Count();
      Shared::Buffer::BufferElement list = sizes->At(2 + 2 * entries);
      EXPECT_EQ(list.ObjectHolder()->ShowBufferUnsafe()->Count(), ownCalls) << "own calls only";
      frame->Release();
      int32_t due = tick + 1 + (tick * 7 + p->Index * 3) % 4;
      for (const Relayed& r : relay) {
        if (r.From == p->Index && r.DueTick > due) due = r.DueTick;
      }
      Relayed r{p->Index, due, std::move(*bytes), {}};
      for (int32_t i = 0; i < PEERS; ++i) r.Vector[i] = p->P2P.SelfVector().GetGeneration(ROLES[i]);
      relay.push_back(std::move(r));
    });
  }
  // The creation of every unit is replayed in the same order everywhere.
  for (auto& peer : peers) {
    for (int32_t u = 0; u < PEERS; ++u) {
      peer->Units.push_back(peer->World.MakeUnit(EntityId(u + 1), ROLES[u], UnitClassType::Minion, 8));
    }
  }

  // Calls for 60 ticks, frames for 160, then 100 ticks to drain the relay
  // and the jitter buffers.
  const int32_t scriptTicks = 60, sendTicks = 160, totalTicks = 260;
  for (tick = 0; tick < totalTicks; ++tick) {
    for (auto& peer : peers) {
      Peer& p = *peer;
      // Arrivals of this tick, each sender's in order.
      for (Relayed& r : relay) {
        if (r.DueTick > tick || r.From == p.Index) continue;
        const int32_t gen = r.Vector[r.From];
        if (gen <= p.Delivered[r.From]) continue;
        IMemoryBufferHolder* holder = nullptr;
        ASSERT_TRUE(Shared::Buffer::MemoryBufferPoolExt::AllocateAndDeserialize(
            Testing::SyncTestPool(), Shared::ByteArraySegment(&r.Bytes, 0, int32_t(r.Bytes.size())), holder));
        p.P2P.OnReceived(ROLES[r.From], holder, TICK);
        p.Delivered[r.From] = gen;
      }
      p.P2P.PrepareMessagesForApply(TICK);
      while (IMemoryBufferHolder* frame = p.P2P.ExtractNextMessage()) p.World.Sync.ApplySyncFrame(frame);
      // Nothing was released before what its sender had applied.
      for (int32_t s = 0; s < PEERS; ++s) {
        if (s == p.Index) continue;
        const int32_t applied = p.P2P.SelfVector().GetGeneration(ROLES[s]);
        for (const Relayed& r : relay) {
          if (r.From != s || r.Vector.at(s) > applied) continue;
          for (int32_t o = 0; o < PEERS; ++o) {
            if (o == s) continue;
            EXPECT_LE(r.Vector.at(o), p.P2P.SelfVector().GetGeneration(ROLES[o])) << "peer " << p.Index;
          }
        }
      }

      ownCalls = 0;
      if (tick < scriptTicks) {
        for (int32_t u = 0; u < PEERS; ++u) {
          UnitData& unit = *p.Units[size_t(u)];
          const bool own = u == p.Index;
          const float t = float(tick);
          // Every peer tries; only the owner's calls happen and record.
          unit.PositionComponent()->SetPosition(Geom2d::Vector(t + float(p.Index), t * 0.5f),
                                                Geom2d::Rotation(t * 0.01f), 0.5f, MoveCollisionType::WithCollisions);
          unit.AnimationStateComponent()->SetMoveFlags(uint8_t(tick % 5 + p.Index), 1.0f + t);
          if (tick % 7 == 0) unit.ShapeComponent()->SetShapeState(ShapeStateType(uint8_t(tick % 3)));
          if (tick % 11 == 0) unit.AnimationStateComponent()->TurnOnCustomAnimation(std::string("anim") + char('a' + p.Index), true);
          if (own) ownCalls += 2 + (tick % 7 == 0) + (tick % 11 == 0);
        }
      }
      if (tick == 0) ownCalls += 4 + PEERS;  // the root's children and the units' contexts
      if (tick < sendTicks) p.P2P.Send(p.World.Sync.FlushSyncFrame());
    }
  }
  for (int32_t u = 0; u < PEERS; ++u) {
    const auto expected = Testing::Battle::FullState(*peers[0]->Units[size_t(u)]);
    for (int32_t i = 1; i < PEERS; ++i) {
      EXPECT_EQ(Testing::Battle::FullState(*peers[size_t(i)]->Units[size_t(u)]), expected) << "unit " << u << " peer " << i;
    }
  }
  EXPECT_EQ(peers[1]->Units[0]->Position(), Geom2d::Vector(59.0f, 29.5f));
  for (auto& peer : peers) {
    for (int32_t s = 0; s < PEERS; ++s) {
      EXPECT_EQ(peer->P2P.SelfVector().GetGeneration(ROLES[s]), sendTicks) << "all frames applied";
    }
  }
  for (const auto& line : log.Lines()) {
    EXPECT_NE(line.Severity, "ERROR") << line.Text;
  }
  for (auto& peer : peers) peer->P2P.Destroy();
}

}  // namespace
