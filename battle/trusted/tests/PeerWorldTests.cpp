// Two peer worlds of one process, each on its own peer synchronizer, with
// their frames carried straight from one to the other: the contexts and
// streams every peer builds alike, a respawn recorded on one peer applied
// on the other in its abilities step, casts replayed for their caster, one
// dispatch per cause, and the strategy gate on the peer that does not own a
// unit.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/common/commands/Commands.h"
#include "battle/common/model/BattleModelIds.h"
#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/algorithms/MutableTrajectories.h"
#include "battle/trusted/algorithms/Trajectories.h"
#include "battle/trusted/tests/TrustedSupport.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "testing/LogCapture.h"
#include "testing/battle/SyncRig.h"
#include "testing/trusted/PeerWorlds.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;
using namespace Shared::LogicSynchronizer;
using TrustedTest::Logged;

const PlayerRole kP1(2, 0);
const PlayerRole kP2(3, 0);

struct TwoPeerWorlds : ::testing::Test, Testing::Trusted::PeerWorlds {
  TwoPeerWorlds() : PeerWorlds(RigOptions(), kP1, kP2) {
    // Every unit on both peers, under the same ids.
    for (TrustedWorldRig* rig : {A.get(), B.get()}) {
      rig->Spawn(EntityId(5), kP1, UnitClassType::Hero, Geom2d::Vector(1, 1), rig->Script->Spawners[0]);
      rig->Spawn(EntityId(6), kP2, UnitClassType::Hero, Geom2d::Vector(3, 1), rig->Script->Spawners[0]);
    }
    Tick();
  }
  static TrustedTestUnit* Test(TrustedWorldRig& rig, int32_t id) {
    IUnitImpl* unit = rig.World->FindUnitImpl(EntityId(id));
    return unit != nullptr ? dynamic_cast<TrustedTestUnit*>(unit->Unit()) : nullptr;
  }
};

TEST_F(TwoPeerWorlds, EveryPeerBuildsTheSameContextsAndStreams) {
  for (TrustedWorldRig* rig : {A.get(), B.get()}) {
    PeerWorldSync* peer = rig->World->Peer();
    ASSERT_NE(peer, nullptr);
    auto* root = peer->Sync().GetRootContext();
    EXPECT_EQ(root->GetStreamName(StreamId(2)), "WrapperICommandQueueWriter");
    EXPECT_EQ(root->GetStreamName(StreamId(3)), "WrapperICastsActionQueue");
    EXPECT_EQ(root->GetStreamName(StreamId(4)), "WrapperIEventManager");
    EXPECT_EQ(root->GetStreamName(StreamId(5)), "WrapperIMessageTransport");
    EXPECT_EQ(root->GetStreamName(StreamId(6)), "WrapperIBattleFinish");
    EXPECT_EQ(root->GetStreamName(StreamId(7)), "WrapperISyncCheck");
    EXPECT_EQ(root->GetStreamName(StreamId(8)), "WrapperIBattleTimeLimit");
    EXPECT_EQ(root->GetStreamName(StreamId(9)), "WrapperIAbilitySetStates");
    EXPECT_EQ(root->GetStreamName(StreamId(10)), "WrapperIChunksEnd");
    EXPECT_EQ(root->GetStreamName(StreamId(11)), "");
    EXPECT_EQ(peer->Units()->Name(), "[root]#<void>.[Units]#0");
    EXPECT_EQ(peer->DispatchesContext()->Name(), "[root]#<void>.[Dispatches]#1");
    EXPECT_EQ(peer->DispatchesContext()->GetStreamName(StreamId(2)), "WrapperIDispatchBuilder");
    EXPECT_EQ(peer->DispatchesContext()->GetStreamName(StreamId(4)), "");
    SyncContext<IDKey<IUnitSpawner>, VoidKey>* none = nullptr;
    (void)none;
    // A unit's destruction mark is its context's last stream.
    Shared::Battle::Common::UnitData* data = Test(*rig, 5)->Data();
    auto* context = data->SyncContext();
    ASSERT_NE(context, nullptr);
    int32_t last = 2;
    while (!context->GetStreamName(StreamId(uint16_t(last + 1))).empty()) ++last;
    EXPECT_EQ(context->GetStreamName(StreamId(uint16_t(last))), "WrapperIUnitImpl");
    EXPECT_EQ(context->GetStreamName(StreamId(2)), "WrapperIUnitPositionComponent");
  }
  EXPECT_EQ(A->World->WorldRole(), kP1);
  EXPECT_TRUE(A->World->IsObjectOwner(kP1));
  EXPECT_FALSE(A->World->IsObjectOwner(kP2));
  EXPECT_TRUE(A->World->IsModificationAllowed(kP1, kP2));
  EXPECT_FALSE(A->World->IsModificationAllowed(kP2, kP1));
}

// A's respawn command is queued and applied in A's command step, recorded,
// and applied on B while B applies A's frame in its abilities step.
TEST_F(TwoPeerWorlds, ARespawnRecordedOnOnePeerAppliesOnTheOther) {
  for (TrustedWorldRig* rig : {A.get(), B.get()}) Test(*rig, 5)->Data()->HealthComponent()->Kill(0);
  A->World->CommandSet().Push(Shared::Battle::Common::Commands::RespawnCommandData::Construct(EntityId(5)));
  A->Tick();
  EXPECT_EQ(A->Script->Spawners[0]->RevivedUnit, A->World->FindUnitImpl(EntityId(5)));
  EXPECT_EQ(B->Script->Spawners[0]->RevivedUnit, nullptr);
  B->World->ProcessAbilities();
  EXPECT_EQ(B->Script->Spawners[0]->RevivedUnit, B->World->FindUnitImpl(EntityId(5)));
  // B may not respawn A's unit for A: its replay on A is dropped.
  A->Script->Spawners[0]->RevivedUnit = nullptr;
  B->World->CommandSet().Push(Shared::Battle::Common::Commands::RespawnCommandData::Construct(EntityId(5)));
  Tick();
  A->Tick();
  EXPECT_EQ(A->Script->Spawners[0]->RevivedUnit, nullptr);
}

// A cast is started on A and replayed on B for B's copy of the caster; a
// cast for a caster B does not know is logged.
TEST_F(TwoPeerWorlds, ACastReplaysForItsCasterOrLogsThatItIsMissing) {
  std::vector<std::string> built;
  CastAction::SetAbilityBuilder([&](CastAction& cast, IServerWorld& world, bool owner, CausePtr cause) -> IListedAbility* {
    built.push_back(std::string(&world == static_cast<IServerWorld*>(A->World.get()) ? "A" : "B") + " " +
                    std::to_string(cast.CasterId.SerializeTo()) + (owner ? " owner" : " replica") +
                    (cause ? " cause" : ""));
    return nullptr;
  });
  const auto cast = [](int32_t castId, int32_t caster) {
    return CastAction(Shared::ID<Shared::Battle::Common::ICastAttempt>(castId), EntityId(caster), 40,
                      Shared::Battle::Common::UniversalTarget(), Shared::Battle::Common::AbilitySlotType::Invalid,
                      Shared::Battle::Common::AbilitySlotId::Invalid, 1);
  };
  CastAction first = cast(2, 5);
  first.Init(A->World->FindUnitImpl(EntityId(5)));
  A->World->CastsActionQueueWrapper().ApplyCast(first, true, AbilityCastCause::Construct(first.CastId, *A->World));
  Tick();
  EXPECT_EQ(built, (std::vector<std::string>{"A 5 owner cause", "B 5 replica cause"}));
  Testing::LogCapture log;
  CastAction unknown = cast(4, 77);
  A->World->CastsActionQueueWrapper().ApplyCast(unknown, true, nullptr);
  Tick();
  EXPECT_TRUE(Logged(log, "Remote caster not found!"));
  CastAction::SetAbilityBuilder({});
}

// Both peers build a dispatch for one cause; each keeps its own, and A's
// destroy of it destroys B's.
TEST_F(TwoPeerWorlds, OneDispatchPerCause) {
  const CausePtr cause = std::make_shared<AbilityCastCause>(Shared::ID<Shared::Battle::Common::ICastAttempt>(8));
  const auto build = [&](TrustedWorldRig& rig, int32_t id) {
    rig.World->DispatchCreateCauseHistory().TryAddCause(cause, EntityId(id), rig.World->TickEnd());
    PointTrajectory* t = PointTrajectory::Construct();
    const auto at = Shared::Battle::Common::UniversalTarget::CreatePosition(Geom2d::Vector(2, 0));
    t->InitConstruct(*rig.World, at, at, Shared::DeltaTime(5000), Geom2d::Vector::Zero);
    rig.World->GetDispatchBuilderWrapper().BuildDispatchObject(cause, EntityId(id), EntityId(5), kP1,
                                                               Shared::Battle::Common::ResourceID(), t, false);
    t->Release();
  };
  build(*A, 20);
  build(*B, 21);
  Tick();
  A->Tick();
  EXPECT_NE(A->World->FindDispatchImpl(EntityId(20)), nullptr);
  EXPECT_EQ(A->World->FindDispatchImpl(EntityId(21)), nullptr);
  EXPECT_NE(B->World->FindDispatchImpl(EntityId(21)), nullptr);
  EXPECT_EQ(B->World->FindDispatchImpl(EntityId(20)), nullptr);
  A->World->GetDispatchBuilderWrapper().MarkDispatchForDestroy(cause, EntityId(20));
  A->World->SendSyncWorld();
  B->World->ProcessAbilities();
  EXPECT_TRUE(B->World->FindDispatchImpl(EntityId(21))->IsReadyToDestroy());
}

// On B, which does not own A's unit, the unit's strategy neither ticks nor
// steps; on A it does.
TEST_F(TwoPeerWorlds, TheStrategyRunsOnlyOnTheOwningPeer) {
  TrustedTestUnit* onA = Test(*A, 5);
  TrustedTestUnit* onB = Test(*B, 5);
  const int32_t ticksA = onA->Strategy.NewTicks;
  const int32_t ticksB = onB->Strategy.NewTicks;
  Tick();
  EXPECT_GT(onA->Strategy.NewTicks, ticksA);
  EXPECT_EQ(onB->Strategy.NewTicks, ticksB);
  EXPECT_GT(Test(*B, 6)->Strategy.NewTicks, 0);
}

}  // namespace
