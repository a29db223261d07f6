// Statuses and impacts between two peer worlds of real units, their frames
// carried straight from one peer to the other: a status added on the
// unit's owner stands as a decoy on the other peer, follows the owner's
// stack changes and goes with the owner's removal; and a peer's replayed
// call that acts for a role the peer may not act for is dropped, with what
// it carried back in its pool.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/common/model/BattleModelIds.h"
#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/algorithms/MutableTrajectories.h"
#include "battle/trusted/algorithms/Trajectories.h"
#include "battle/trusted/entities/StatusInfo.h"
#include "battle/trusted/impacts/ImpactKinds.h"
#include "battle/trusted/impacts/RestrictionImpacts.h"
#include "battle/trusted/replication/WrapperIStatusSet.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "battle/trusted/units/LogicSet.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "battle/trusted/world/UnitImpl.h"
#include "core/pools/ObjectPool.h"
#include "testing/LogCapture.h"
#include "testing/battle/SyncRig.h"
#include "testing/trusted/DescribedStatus.h"
#include "testing/trusted/PeerWorlds.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;
using namespace Shared::LogicSynchronizer;
using TrustedTest::Logged;

const PlayerRole kP1(2, 0);
const PlayerRole kP2(3, 0);
constexpr int32_t UNIT_A = 5;  // kP1's
constexpr int32_t UNIT_B = 6;  // kP2's

int32_t InfosInUse() { return Shared::ObjectPool<StatusInfo>::Current().UsingCount(); }
int32_t StacksInUse() { return Shared::ObjectPool<StatusStackableState>::Current().UsingCount(); }

// A status as the status set sees it, over a description of its own; notes
// the calls that reach it.
class NotedStatus final : public Testing::Trusted::DescribedStatus {
 public:
  NotedStatus(int32_t affector, PlayerRole role, uint16_t nameId, uint8_t stacks)
      : DescribedStatus(31, affector, role, nameId,
                        (1u << uint32_t(StatusFlags::Control)) | (1u << uint32_t(StatusFlags::StunAndKnock)), stacks) {}
  void Prolongate() override {
    Calls.push_back("Prolongate");
    StackUp();
  }
  void DecreaseStackCount(int32_t count) override {
    Calls.push_back("DecreaseStackCount " + std::to_string(count));
    StackDown(count);
  }
  void TryInvokeCustomSlot(const std::string& signal) override { Calls.push_back("TryInvokeCustomSlot " + signal); }
  void Cancel() override { Calls.push_back("Cancel"); }

  std::vector<std::string> Calls;
};

RigOptions PeerOptions() {
  RigOptions options;
  options.realUnits = true;
  return options;
}

struct TwoRealPeers : ::testing::Test, Testing::Trusted::PeerWorlds {
  TwoRealPeers() : PeerWorlds(PeerOptions(), kP1, kP2) {
    for (TrustedWorldRig* rig : {A.get(), B.get()}) {
      rig->SpawnUnit(EntityId(UNIT_A), kP1, 7, Geom2d::Vector(1, 1));
      rig->SpawnUnit(EntityId(UNIT_B), kP2, 7, Geom2d::Vector(3, 1));
    }
    Tick();
  }
  // One tick of each, A first, then A again so that B's frame is in.
  void Tick() {
    PeerWorlds::Tick();
    A->Tick();
  }
  static LogicSet* Set(TrustedWorldRig& rig, int32_t id) {
    IUnitImpl* unit = rig.World->FindUnitImpl(EntityId(id));
    return unit != nullptr ? dynamic_cast<LogicSet*>(unit->LogicSet()) : nullptr;
  }
  static Shared::Battle::Common::UnitSyncContext* UnitContext(TrustedWorldRig& rig, int32_t id) {
    auto* unit = dynamic_cast<UnitImpl*>(rig.World->FindUnitImpl(EntityId(id))->Unit());
    return unit->Data()->SyncContext();
  }
  static StatusesSyncContext* Statuses(TrustedWorldRig& rig, int32_t id) {
    StatusesSyncContext* statuses = nullptr;
    UnitContext(rig, id)->TryGetContext<IDKey<IStatusControl>>(ByteKey(1), statuses);
    return statuses;
  }
  // The first stream of the unit's context that a wrapper of that name holds.
  static StreamId StreamOf(TrustedWorldRig& rig, int32_t id, const std::string& name) {
    auto* context = UnitContext(rig, id);
    for (uint16_t s = 2; !context->GetStreamName(StreamId(s)).empty(); ++s) {
      if (context->GetStreamName(StreamId(s)) == name) return StreamId(s);
    }
    return StreamId(0);
  }
};

// The owner adds a status: the other peer holds a decoy that answers from
// the recorded description in a "Status" context of its own; the owner's
// prolongation reaches it, the other peer's stack decrease is made by the
// owner and reaches the decoy from there, its cancel reaches the owner's
// status; the owner's removal
// takes decoy and context; every description goes back to its pool.
TEST_F(TwoRealPeers, AStatusOfTheOwnerIsADecoyOnTheOtherPeer) {
  const int32_t infos = InfosInUse();
  const int32_t stacks = StacksInUse();
  {
    NotedStatus status(UNIT_A, kP1, 41, 2);
    LogicSet* setA = Set(*A, UNIT_A);
    LogicSet* setB = Set(*B, UNIT_A);
    ASSERT_NE(setA, nullptr);
    ASSERT_NE(setB, nullptr);
    const StatusId id = setA->AddStatus(&status);
    ASSERT_TRUE(id.IsValid());
    Tick();
    ASSERT_EQ(setB->StatusesCount(), 1);
    IStatusControl* decoy = setB->GetStatus(uint16_t(41));
    ASSERT_NE(decoy, nullptr);
    EXPECT_EQ(decoy->AffectorId(), EntityId(UNIT_A));
    EXPECT_EQ(decoy->AffectorRole(), kP1);
    EXPECT_EQ(decoy->CurStackCount(), 2);
    EXPECT_TRUE(decoy->HasTag(StatusFlags::StunAndKnock));
    EXPECT_FALSE(decoy->HasTag(StatusFlags::Shield));
    EXPECT_EQ(decoy->SharedStatusId(), 7);
    EXPECT_EQ(decoy->GetStatusId(), StatusId(31));
    EXPECT_EQ(decoy->Info()->LifeTime(), Shared::DeltaTime(3000));
    StatusesSyncContext* statusesB = Statuses(*B, UNIT_A);
    ASSERT_NE(statusesB, nullptr);
    SyncContext<IDKey<IStatusControl>, VoidKey>* contextB = nullptr;
    EXPECT_TRUE(statusesB->TryGetContext(IDKey<IStatusControl>(id), contextB));
    ASSERT_NE(contextB, nullptr);
    EXPECT_EQ(contextB->Name(), statusesB->Name() + ".[Status]#" + id.ToString());

    setA->GetStatus(uint16_t(41))->Prolongate();
    EXPECT_EQ(status.Calls, (std::vector<std::string>{"Prolongate"}));
    Tick();
    EXPECT_EQ(decoy->CurStackCount(), 3);

    // B does not own the unit: its stack change is asked of A, which makes
    // it its own, and B's decoy changes with A's record only.
    decoy->DecreaseStackCount(1);
    decoy->Cancel();
    decoy->TryInvokeCustomSlot("hit");
    EXPECT_EQ(decoy->CurStackCount(), 3);
    Tick();
    EXPECT_EQ(status.Calls,
              (std::vector<std::string>{"Prolongate", "DecreaseStackCount 1", "Cancel", "TryInvokeCustomSlot hit"}));
    Tick();
    EXPECT_EQ(status.CurStackCount(), 2);
    EXPECT_EQ(decoy->CurStackCount(), 2);

    setA->RemoveStatus(id, kP1);
    EXPECT_EQ(setA->StatusesCount(), 0);
    Tick();
    EXPECT_EQ(setB->StatusesCount(), 0);
    EXPECT_FALSE(statusesB->TryGetContext(IDKey<IStatusControl>(id), contextB));
  }
  EXPECT_EQ(InfosInUse(), infos);
  EXPECT_EQ(StacksInUse(), stacks);
}

// B's status on A's unit runs on B, a decoy on A. B's own prolongation of
// it is a request: nothing changes on B until A, which owns the unit, has
// made it on its decoy and B replays A's record into the running status.
TEST_F(TwoRealPeers, AStatusOnAUnitThePeerDoesNotOwnChangesItsStacksThroughTheOwner) {
  NotedStatus status(UNIT_B, kP2, 42, 1);
  LogicSet* setA = Set(*A, UNIT_A);
  LogicSet* setB = Set(*B, UNIT_A);
  ASSERT_NE(setA, nullptr);
  ASSERT_NE(setB, nullptr);
  const StatusId id = setB->AddStatus(&status);
  ASSERT_TRUE(id.IsValid());
  Tick();
  IStatusControl* decoy = setA->GetStatus(uint16_t(42));
  ASSERT_NE(decoy, nullptr);
  EXPECT_EQ(decoy->CurStackCount(), 1);

  setB->GetStatus(uint16_t(42))->Prolongate();
  EXPECT_TRUE(status.Calls.empty()) << "only asked";
  EXPECT_EQ(status.CurStackCount(), 1);
  Tick();
  EXPECT_EQ(decoy->CurStackCount(), 2) << "made by the owner";
  PeerWorlds::Tick();
  EXPECT_EQ(status.Calls, (std::vector<std::string>{"Prolongate"}));
  EXPECT_EQ(status.CurStackCount(), 2);
  // The owner's record is replayed, not asked again.
  Tick();
  Tick();
  EXPECT_EQ(status.Calls, (std::vector<std::string>{"Prolongate"}));
  EXPECT_EQ(decoy->CurStackCount(), 2);
  setB->RemoveStatus(id, kP2);
  Tick();
  EXPECT_EQ(setA->StatusesCount(), 0);
}

// Decoys still held when the worlds end go with the status sets.
TEST_F(TwoRealPeers, DecoysLeftAtTheEndGoWithTheirSets) {
  const int32_t infos = InfosInUse();
  auto status = std::make_unique<NotedStatus>(UNIT_A, kP1, 42, 1);
  ASSERT_TRUE(Set(*A, UNIT_A)->AddStatus(status.get()).IsValid());
  ASSERT_TRUE(Set(*A, UNIT_B)->AddStatus(status.get()).IsValid());
  Tick();
  EXPECT_EQ(Set(*B, UNIT_A)->StatusesCount(), 1);
  EXPECT_EQ(Set(*B, UNIT_B)->StatusesCount(), 1);
  // The status's info, and B's two decoys' descriptions.
  EXPECT_EQ(InfosInUse(), infos + 3);
  B.reset();
  EXPECT_EQ(InfosInUse(), infos + 1);
  A.reset();
  status.reset();
  EXPECT_EQ(InfosInUse(), infos);
}

// A peer may put its own role's statuses and impacts on another peer's
// unit, but not act for that unit's role: forged calls are dropped on the
// owner, the statuses and impacts they carried back in their pools.
TEST_F(TwoRealPeers, APeersCallsForARoleItDoesNotHoldAreDropped) {
  Testing::LogCapture log;
  LogicSet* setA = Set(*A, UNIT_A);
  NotedStatus own(UNIT_A, kP1, 43, 1);
  const StatusId ownId = setA->AddStatus(&own);
  Tick();
  const int32_t infos = InfosInUse();

  // B's own status on A's unit goes through B's set and stands on A.
  NotedStatus fromB(UNIT_B, kP2, 44, 1);
  const StatusId fromBId = Set(*B, UNIT_A)->AddStatus(&fromB);
  ASSERT_TRUE(fromBId.IsValid());
  Tick();
  EXPECT_NE(setA->GetStatus(uint16_t(44)), nullptr);
  EXPECT_EQ(setA->StatusesCount(), 2);
  const int32_t infosWithDecoy = InfosInUse();

  // B writes an add for A's role and a removal of A's status straight into
  // the unit's "Statuses" streams, as a forging peer would.
  NotedStatus forged(UNIT_A, kP1, 45, 1);
  {
    Session session = Statuses(*B, UNIT_A)->Send(StreamId(2));
    session.Writer().AddInt32(77);
    session.Writer().AddInt32(UNIT_A);
    PlayerRole role = kP1;
    SerializerHelpers::Write(session.Writer(), role);
    SerializerHelpers::WriteModel(session.Writer(), forged.Info());
    session.Dispose();
  }
  {
    Session session = Statuses(*B, UNIT_A)->Send(StreamId(3));
    session.Writer().AddInt32(ownId.SerializeTo());
    session.Dispose();
  }
  Tick();
  EXPECT_EQ(setA->GetStatus(uint16_t(45)), nullptr);
  EXPECT_NE(setA->GetStatus(uint16_t(43)), nullptr);
  EXPECT_EQ(setA->StatusesCount(), 2);
  // Only the forging side's own description is still out.
  EXPECT_EQ(InfosInUse(), infosWithDecoy + 1);
  EXPECT_TRUE(Logged(log, "Status 77 for role " + kP1.ToString() + " refused from a peer"));
  EXPECT_TRUE(Logged(log, "Removal of status " + ownId.ToString() + " refused from a peer"));

  // Impacts alike: B's unit may root A's unit; a root B writes in the name
  // of A's unit is refused and released.
  const int32_t roots = Shared::ObjectPool<RootImpact>::Current().UsingCount();
  IUnitImpl* targetOnB = B->World->FindUnitImpl(EntityId(UNIT_A));
  const Shared::Time now = B->World->TickStart();
  const Shared::ID<LogicImpact> rooted = targetOnB->LogicSet()->TryApplyImpact(
      RootImpact::Construct(EntityId(UNIT_B), targetOnB, now, Shared::DeltaTime(5000), nullptr));
  ASSERT_TRUE(rooted.IsValid());
  Tick();
  EXPECT_TRUE(setA->HasImpact(rooted));
  // The set's streams: its moves, its turns, then its adds.
  const StreamId moves = StreamOf(*B, UNIT_A, "WrapperILogicImpactSet");
  ASSERT_NE(moves, StreamId(0));
  const StreamId addImpact(uint16_t(moves.Id + 2));
  RootImpact* forgedRoot = RootImpact::Construct(EntityId(UNIT_A), targetOnB, now, Shared::DeltaTime(5000), nullptr);
  {
    Session session = UnitContext(*B, UNIT_A)->Send(addImpact);
    session.Writer().AddInt32(991);
    SerializerHelpers::WriteModel(session.Writer(), forgedRoot);
    session.Dispose();
  }
  forgedRoot->Release();
  const int32_t impactsA = setA->ImpactsCount();
  Tick();
  EXPECT_FALSE(setA->HasImpact(Shared::ID<LogicImpact>(991)));
  EXPECT_EQ(setA->ImpactsCount(), impactsA);
  EXPECT_TRUE(Logged(log, "Impact 991 of caster " + std::to_string(UNIT_A) + " refused from a peer"));
  // The admitted root on each peer (A's, whose frame brought it to B's
  // copy) and the one B asked of A, kept by its maker; nothing more.
  EXPECT_TRUE(Set(*B, UNIT_A)->HasImpact(rooted));
  EXPECT_EQ(Set(*B, UNIT_A)->Requested().Count(), 1);
  EXPECT_EQ(Shared::ObjectPool<RootImpact>::Current().UsingCount(), roots + 3);

  Set(*B, UNIT_A)->RemoveStatus(fromBId, kP2);
  setA->RemoveStatus(ownId, kP1);
  Tick();
  // B's decoy of A's status went, the descriptions of the two statuses
  // made since are still held by them.
  EXPECT_EQ(InfosInUse(), infos - 1 + 2);
}

}  // namespace
