// The command queue writer and casts queue wrappers between two trusted
// worlds, each with its own synchronizer: a recorded command is queued on
// the recording peer and applied at once on the other, but only when the
// sending peer owns what it addresses; a replayed cast finds its caster or
// says it cannot.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/commands/Commands.h"
#include "battle/common/sync/Synchronizer.h"
#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/algorithms/MutableTrajectories.h"
#include "battle/trusted/algorithms/Trajectories.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "battle/trusted/world/ClientDB.h"
#include "battle/trusted/world/WorldServiceWrappers.h"
#include "serializer/factory/TypedModelConstructorWithPool.h"
#include "testing/LogCapture.h"
#include "testing/battle/SyncRig.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;
using namespace Shared::LogicSynchronizer;
using Shared::Battle::Common::Commands::UpdateAggroDataCommandData;
using TrustedTest::Logged;
using Shared::Battle::Trusted::P2PSyncModels;

// The rig's roles: environment (0,0), God (1,0), players (2,0), (2,1), (3,0).
const PlayerRole kEnv(0, 0);
const PlayerRole kGod(1, 0);
const PlayerRole kP1(2, 0);
const PlayerRole kP2(3, 0);

TEST(PeerOwnership, GodPeersOwnTheEnvironmentAndDisconnectedPlayers) {
  TrustedWorldRig rig;
  const BattleTopology& topology = *rig.World->Topology();
  ClientDB& clients = rig.World->ClientDB();
  clients.Connect(kP1, Shared::Time());
  struct Case {
    PlayerRole Me;
    PlayerRole Object;
    bool Owner;
  };
  const Case cases[] = {
      {kGod, kEnv, true},  {kGod, kGod, true},  {kGod, kP1, false}, {kGod, kP2, true},
      {kP1, kP1, true},    {kP1, kEnv, false},  {kP1, kGod, false}, {kP1, kP2, false},
      {kP2, kP2, true},    {kP2, kP1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PeerOwnership::IsObjectOwner(topology, clients, c.Me, c.Object), c.Owner)
        << c.Me.ToString() << " of " << c.Object.ToString();
  }
}

std::unique_ptr<Serializer::ModelWrapperFactory> MakeFactory() {
  auto factory = Testing::MakeSyncTestFactory();
  factory->Append(std::make_unique<Serializer::TypedModelConstructorWithPool<UpdateAggroDataCommandData>>());
  return factory;
}

// One peer: its world (a single world stands in for the peer world's
// steps) and its synchronizer with the two wrappers on the root.
struct Peer {
  Peer(int32_t roleIndex)
      : Ids(roleIndex, 2),
        Sync(Ids, *Factory, Testing::SyncTestPool(), false),
        Commands(*Rig.World, Sync.GetRootContext(), &Rig.World->CommandSet(), [this] { return Sync.ApplyingRole(); }),
        Casts(*Rig.World, Sync.GetRootContext(), &Casting, [this] { return Sync.ApplyingRole(); }) {
    Unit5 = Rig.Spawn(EntityId(5), kP1, UnitClassType::Hero, Geom2d::Vector(1, 1));
    Unit6 = Rig.Spawn(EntityId(6), kP2, UnitClassType::Hero, Geom2d::Vector(2, 1));
  }

  // Notes the casts that reach the world's queue.
  struct CastsCore final : ICastsActionQueue {
    bool ApplyCast(CastAction& castAction, bool isWorldOwnerInitiated, CausePtr cause) override {
      Applied.push_back(std::to_string(castAction.CastId.SerializeTo()) + " by " +
                        std::to_string(castAction.CasterId.SerializeTo()) + (isWorldOwnerInitiated ? " owner" : "") +
                        (cause ? " cause" : "") + (castAction.Caster() != nullptr ? " bound" : ""));
      return true;
    }
    std::vector<std::string> Applied;
  };

  TrustedWorldRig Rig;
  std::unique_ptr<Serializer::ModelWrapperFactory> Factory = MakeFactory();
  Shared::IDSourceImpl<ISyncContextCtl<>> Ids;
  Synchronizer<ByteKey> Sync;
  CastsCore Casting;
  WrapperICommandQueueWriter Commands;
  WrapperICastsActionQueue Casts;
  TrustedTestUnit* Unit5 = nullptr;
  TrustedTestUnit* Unit6 = nullptr;
};

UpdateAggroDataCommandData* Aggro(int32_t target, float range) {
  return UpdateAggroDataCommandData::Construct(EntityId(target), Shared::Time(0), range, {}, {}, EntityId::Invalid);
}

// Player 1's peer records; player 2's applies with player 1 as the sender.
TEST(CommandQueueWriterWrapper, ARecordedCommandIsQueuedHereAndAppliedAtOnceWhereItsSenderMayGiveIt) {
  Peer a(0), b(1);
  a.Commands.Push(Aggro(5, 3.5f));
  // Queued on the recording peer, applied in its command step.
  EXPECT_EQ(a.Unit5->AggroRadius, 0.0f);
  EXPECT_EQ(a.Rig.World->CommandQueue().Count(), 1);
  a.Rig.World->ProcessCommands();
  EXPECT_EQ(a.Unit5->AggroRadius, 3.5f);
  Shared::Buffer::IMemoryBufferHolder* frame = a.Sync.FlushSyncFrame();
  b.Sync.ApplySyncFrame(frame, kP1);
  EXPECT_EQ(b.Unit5->AggroRadius, 3.5f);
  EXPECT_EQ(b.Rig.World->CommandQueue().Count(), 0) << "a replayed command skips the queue";

  // Player 1's peer may not move player 2's unit: dropped on the other peer.
  a.Commands.Push(Aggro(6, 7.0f));
  b.Sync.ApplySyncFrame(a.Sync.FlushSyncFrame(), kP1);
  EXPECT_EQ(b.Unit6->AggroRadius, 0.0f);
  // Nor does a frame without a known sender give any command.
  a.Commands.Push(Aggro(5, 9.0f));
  b.Sync.ApplySyncFrame(a.Sync.FlushSyncFrame());
  EXPECT_EQ(b.Unit5->AggroRadius, 3.5f);
  // The God peer gives commands for a disconnected player's units.
  a.Commands.Push(Aggro(6, 2.0f));
  b.Sync.ApplySyncFrame(a.Sync.FlushSyncFrame(), kGod);
  EXPECT_EQ(b.Unit6->AggroRadius, 2.0f);
  b.Rig.World->ClientDB().Connect(kP2, Shared::Time());
  a.Commands.Push(Aggro(6, 4.0f));
  b.Sync.ApplySyncFrame(a.Sync.FlushSyncFrame(), kGod);
  EXPECT_EQ(b.Unit6->AggroRadius, 2.0f);
  a.Rig.World->ProcessCommands();
  // A wrong stream: an error and a refusal.
  Testing::LogCapture log;
  BufferDataReader reader(*a.Factory, nullptr);
  EXPECT_FALSE(a.Commands.Receive(StreamId(9), reader));
  EXPECT_TRUE(Logged(log, "Wrong streamId!"));
}

// The cast action alone is recorded; the replay binds its caster and
// builds the flag and the cause itself, or stops.
TEST(CastsActionQueueWrapper, ReplaysACastForItsCasterOrSaysItCannot) {
  Peer a(0), b(1);
  CastAction cast(Shared::ID<Shared::Battle::Common::ICastAttempt>(12), EntityId(5), 40,
                  Shared::Battle::Common::UniversalTarget(), Shared::Battle::Common::AbilitySlotType::Invalid,
                  Shared::Battle::Common::AbilitySlotId::Invalid, 2);
  EXPECT_TRUE(a.Casts.ApplyCast(cast, true, nullptr));
  ASSERT_EQ(a.Casting.Applied.size(), 1u);
  EXPECT_EQ(a.Casting.Applied[0], "12 by 5 owner");
  b.Sync.ApplySyncFrame(a.Sync.FlushSyncFrame(), kP1);
  ASSERT_EQ(b.Casting.Applied.size(), 1u);
  // A single world owns every role (so the replaying peer calls the cast
  // its own) and gives casts no cause.
  EXPECT_EQ(b.Casting.Applied[0], "12 by 5 owner bound");

  // The caster belongs to a role the sender does not own: dropped.
  CastAction foreign(Shared::ID<Shared::Battle::Common::ICastAttempt>(14), EntityId(6), 40,
                     Shared::Battle::Common::UniversalTarget(), Shared::Battle::Common::AbilitySlotType::Invalid,
                     Shared::Battle::Common::AbilitySlotId::Invalid, 2);
  a.Casts.ApplyCast(foreign, true, nullptr);
  b.Sync.ApplySyncFrame(a.Sync.FlushSyncFrame(), kP1);
  EXPECT_EQ(b.Casting.Applied.size(), 1u);

  // A caster this peer does not know.
  CastAction unknown(Shared::ID<Shared::Battle::Common::ICastAttempt>(16), EntityId(77), 40,
                     Shared::Battle::Common::UniversalTarget(), Shared::Battle::Common::AbilitySlotType::Invalid,
                     Shared::Battle::Common::AbilitySlotId::Invalid, 2);
  Testing::LogCapture log;
  a.Casts.ApplyCast(unknown, true, nullptr);
  b.Sync.ApplySyncFrame(a.Sync.FlushSyncFrame(), kP1);
  EXPECT_TRUE(Logged(log, "Remote caster not found!"));
  EXPECT_EQ(b.Casting.Applied.size(), 1u);

  // A dead caster: nothing, and nothing logged.
  b.Unit5->Data()->HealthComponent()->Kill(0);
  Testing::LogCapture quiet;
  a.Casts.ApplyCast(cast, true, nullptr);
  b.Sync.ApplySyncFrame(a.Sync.FlushSyncFrame(), kP1);
  EXPECT_EQ(b.Casting.Applied.size(), 1u);
  EXPECT_FALSE(Logged(quiet, "Remote caster not found!"));
}

// Dispatches between two worlds, each with its own "Dispatches" context
// and the model table of the peers (causes and trajectories in their rows).
struct DispatchPeer {
  explicit DispatchPeer(int32_t roleIndex)
      : Ids(roleIndex, 2),
        Factory(MakeTable()),
        Sync(Ids, *Factory, Testing::SyncTestPool(), false),
        Context(Sync.GetRootContext()->NewSubContext<IDEntityKey>(ByteKey(1), "Dispatches")),
        Builder(*Rig.World, Context, nullptr) {}
  static std::unique_ptr<Serializer::ModelWrapperFactory> MakeTable() {
    RegisterCauseModels();
    TrajectoryWire::RegisterSyncModels();
    return P2PSyncModels::ConstructModelFactory();
  }
  // A point trajectory at (x, 0); the caller owns the reference.
  PointTrajectory* Point(float x) {
    PointTrajectory* t = PointTrajectory::Construct();
    const auto at = Shared::Battle::Common::UniversalTarget::CreatePosition(Geom2d::Vector(x, 0));
    t->InitConstruct(*Rig.World, at, at, Shared::DeltaTime(5000), Geom2d::Vector::Zero);
    return t;
  }
  IDispatchImpl* Build(const CausePtr& cause, int32_t id, float x) {
    PointTrajectory* t = Point(x);
    IDispatchImpl* d = Builder.BuildDispatchObject(cause, EntityId(id), EntityId(5), kP1,
                                                   Shared::Battle::Common::ResourceID(), t, false);
    t->Release();
    return d;
  }
  IDispatchImpl* Find(int32_t id) { return Rig.World->FindDispatchImpl(EntityId(id)); }

  TrustedWorldRig Rig;
  Shared::IDSourceImpl<ISyncContextCtl<>> Ids;
  std::unique_ptr<Serializer::ModelWrapperFactory> Factory;
  Synchronizer<ByteKey> Sync;
  SyncContext<ByteKey, IDEntityKey>* Context;
  WrapperIDispatchBuilder Builder;
};

void Exchange(DispatchPeer& from, DispatchPeer& to) { to.Sync.ApplySyncFrame(from.Sync.FlushSyncFrame(), kP1); }

TEST(DispatchBuilderWrapper, OneDispatchPerCauseAndTheDestroyOfThisPeersOwn) {
  DispatchPeer a(0), b(1);
  Exchange(a, b);
  Exchange(b, a);
  const CausePtr cast12 = std::make_shared<AbilityCastCause>(Shared::ID<Shared::Battle::Common::ICastAttempt>(12));
  // Built here and replayed there under the recording peer's id.
  ASSERT_NE(a.Build(cast12, 7, 3.0f), nullptr);
  a.Rig.World->DispatchCreateCauseHistory().TryAddCause(cast12, EntityId(7), a.Rig.World->TickEnd());
  Exchange(a, b);
  ASSERT_NE(b.Find(7), nullptr);
  EXPECT_EQ(b.Find(7)->Position().x, 3.0f);
  // The same cause again within the window: no second dispatch.
  a.Build(cast12, 9, 4.0f);
  Exchange(a, b);
  EXPECT_EQ(b.Find(9), nullptr);

  // Both peers build for one cause under their own ids; each keeps its own.
  const CausePtr cast13 = std::make_shared<AbilityCastCause>(Shared::ID<Shared::Battle::Common::ICastAttempt>(13));
  b.Rig.World->DispatchCreateCauseHistory().TryAddCause(cast13, EntityId(8), b.Rig.World->TickEnd());
  b.Build(cast13, 8, 1.0f);
  a.Rig.World->DispatchCreateCauseHistory().TryAddCause(cast13, EntityId(11), a.Rig.World->TickEnd());
  a.Build(cast13, 11, 1.0f);
  Exchange(a, b);
  Exchange(b, a);
  EXPECT_EQ(b.Find(11), nullptr);
  EXPECT_EQ(a.Find(8), nullptr);
  // A destroy of the cause's dispatch names this peer's own.
  a.Builder.MarkDispatchForDestroy(cast13, EntityId(11));
  EXPECT_TRUE(a.Find(11)->IsReadyToDestroy());
  Exchange(a, b);
  EXPECT_TRUE(b.Find(8)->IsReadyToDestroy());

  // Without a cause every replayed build creates, and a destroy uses the id.
  a.Build(nullptr, 13, 2.0f);
  a.Build(nullptr, 15, 2.0f);
  Exchange(a, b);
  ASSERT_NE(b.Find(13), nullptr);
  ASSERT_NE(b.Find(15), nullptr);
  a.Builder.MarkDispatchForDestroy(nullptr, EntityId(15));
  Exchange(a, b);
  EXPECT_TRUE(b.Find(15)->IsReadyToDestroy());
  EXPECT_FALSE(b.Find(13)->IsReadyToDestroy());

  Testing::LogCapture log;
  BufferDataReader reader(*a.Factory, nullptr);
  EXPECT_FALSE(a.Builder.Receive(StreamId(4), reader));
  EXPECT_TRUE(Logged(log, "Wrong streamId!"));
}

// A replayed build under an id this peer holds already (a peer's bad or
// raced frame) is refused with a log line: the held dispatch stays as it
// was and the refused one is freed.
TEST(DispatchBuilderWrapper, AReplayedBuildUnderAHeldIdIsRefused) {
  DispatchPeer a(0), b(1);
  Exchange(a, b);
  Exchange(b, a);
  ASSERT_NE(b.Build(nullptr, 21, 1.0f), nullptr);
  Testing::LogCapture log;
  a.Build(nullptr, 21, 6.0f);
  Exchange(a, b);
  EXPECT_TRUE(Logged(log, "Entity 21 is in the repository already"));
  ASSERT_NE(b.Find(21), nullptr);
  EXPECT_EQ(b.Find(21)->Position().x, 1.0f) << "the held dispatch stays";
  EXPECT_EQ(b.Rig.World->DispatchRepository().Count(), 1);
}

}  // namespace
