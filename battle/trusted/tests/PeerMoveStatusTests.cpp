// A real move status of one peer on another peer's unit, run on the
// striker's side across two peer worlds: the owner's copy of the unit ends
// where a one-process battle of the same status puts it.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/abilitydata/DynamicDataRecords.h"
#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/trusted/algorithms/DynamicData.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/algorithms/MutableTrajectories.h"
#include "battle/trusted/algorithms/Trajectories.h"
#include "battle/trusted/impacts/MoveStatus.h"
#include "battle/trusted/units/LogicSet.h"
#include "battle/trusted/world/PeerWorldSync.h"
#include "battle/trusted/world/SyncCheck.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "battle/trusted/world/UnitImpl.h"
#include "testing/LogCapture.h"
#include "testing/battle/AbilityDataRig.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/PeerWorlds.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace peer_move_status {

using namespace TrustedTestNames;
using Shared::Battle::Common::CollisionMode;
using Shared::Battle::Common::UnitMoveType;

const PlayerRole kP1(2, 0);
const PlayerRole kP2(3, 0);
// How close the owner's copy comes to the one-process battle's unit.
constexpr float TOLERANCE = 1e-4f;

RigOptions RealUnits() {
  RigOptions options;
  options.realUnits = true;
  return options;
}

// The first peer's hero (5) at (1, 1) and the second's (6) at (3, 1), on
// the world given.
void SpawnHeroes(TrustedWorldRig& rig) {
  rig.SpawnUnit(EntityId(5), kP1, 7, Geom2d::Vector(1, 1), rig.Script->Spawners[0]);
  rig.SpawnUnit(EntityId(6), kP2, 7, Geom2d::Vector(3, 1), rig.Script->Spawners[0]);
}

UnitImpl* Real(TrustedWorldRig& rig, int32_t id) {
  IUnitImpl* unit = rig.World->FindUnitImpl(EntityId(id));
  return unit != nullptr ? dynamic_cast<UnitImpl*>(unit->Unit()) : nullptr;
}

using PathMaker = std::function<Trajectory*(IServerWorld& world)>;

UniversalTarget At(float x, float y) { return UniversalTarget::CreatePosition(Geom2d::Vector(x, y)); }

// The second peer's hero's move status of one type on the first's hero,
// over a path offered by the root context (provider 2, the target 0 and
// the affector 1) and copied into the status's own context.
class MoveRecords {
 public:
  explicit MoveRecords(UnitMoveType type) {
    FatAlgorithmContextSData root;
    mRootId = mData.Add(43, root);
    FatAlgorithmContextSData own;
    own.ContextDDataProvidersParentContext.emplace();
    DDataCopySData copy;
    copy.DataStreamId = 2;
    own.ContextDDataProvidersParentContext->push_back(mData.Add(38, copy));
    mOwnId = mData.Add(43, own);
    MoveStatusSData status;
    status.TargetDData = 0;
    status.AffectorDData = 1;
    status.NameId = 4;
    status.Ttl = Testing::AbilityData::Rune<DeltaTimeRuneStaticData>({DeltaTime(5000)});
    status.MaxStackCount = Testing::AbilityData::Rune<ByteRuneStaticData>({uint8_t(0)});
    status.SetMoveType(type);
    status.TrajectoryProviderId = 0;
    mStatusId = mData.Add(142, status);
    mData.Install();
    StaticDataFactory::Instance();
  }
  ~MoveRecords() { AlgorithmData::Uninstall(); }
  MoveRecords(const MoveRecords&) = delete;
  MoveRecords& operator=(const MoveRecords&) = delete;

  // The status built and started on `rig`'s world by hero 6 on its copy of
  // hero 5, with one reference of the caller's; the root context stays
  // with the caller too.
  MoveStatus* Start(TrustedWorldRig& rig, const PathMaker& path, FatAlgorithmContext*& root) {
    IServerWorld& world = *rig.World;
    root = FatAlgorithmContext::CreateRootContext(nullptr, false, mRootId, world);
    for (int32_t id : {5, 6}) {
      UnitProviderWrapper* provider = UnitProviderWrapper::Create(world.FindUnitImpl(EntityId(id)));
      root->AppendDData(provider);
      provider->Release();
    }
    TrajectoryProviderWrapper* provider = TrajectoryProviderWrapper::Create(path(world));
    root->AppendDData(provider);
    provider->Release();
    AlgoFactory& factory = world.Factory().GetAlgoFactory();
    FatAlgorithmContext* context = factory.Build<FatAlgorithmContext>(mOwnId, *root);
    auto* status = factory.BuildFat<MoveStatus>(*root, mStatusId, *context);
    if (status == nullptr) {
      context->Release();
      return nullptr;
    }
    status->SetStatusId(mStatusId);
    status->AddRef();
    world.AddStatus(status);
    return status;
  }

 private:
  AlgorithmData mData;
  AlgorithmID mRootId;
  AlgorithmID mOwnId;
  AlgorithmID mStatusId;
};

// Ticks until the status is over and a round trip more.
template <class TickFn>
void RunOut(MoveStatus* status, TickFn tick) {
  for (int32_t i = 0; i < 100 && !status->IsDead(); ++i) tick();
  for (int32_t i = 0; i < 4; ++i) tick();
}

// A dash, a jump, knockbacks along a line, a speeding chase and a free arc,
// and a blink, each made by B's hero on A's hero: run on B, B's status asks
// A of every move, and A's hero ends where the same status puts it in one
// process (within the tolerance), B's copy with it. No move is refused: the
// path's own bound holds every move it makes. The sync check finds nothing.
TEST(PeerMoveStatuses, AnotherPeersMoveStatusMovesTheOwnersUnitAsOneProcessDoes) {
  struct Row {
    const char* Name;
    UnitMoveType Type;
    PathMaker Path;
  };
  const auto line = [](float x, float y, int32_t ms) -> PathMaker {
    return [x, y, ms](IServerWorld& world) -> Trajectory* {
      LineTrajectory* path = LineTrajectory::Construct();
      path->InitConstruct(world, At(1, 1), At(x, y), DeltaTime(ms), DeltaTime::Zero(), EaseCurve::Linear);
      return path;
    };
  };
  const Row rows[] = {
      {"a dash", UnitMoveType::DashPushPull, line(3.0f, 2.0f, 400)},
      {"a jump", UnitMoveType::Jump, line(2.5f, 1.5f, 300)},
      {"a knockback along a line", UnitMoveType::Knockback, line(2.0f, 3.0f, 350)},
      {"a knockback along a speeding chase", UnitMoveType::Knockback,
       [](IServerWorld& world) -> Trajectory* {
         MoveToTargetTrajectory* chase = MoveToTargetTrajectory::Construct();
         chase->InitConstruct(world, At(1, 1), At(4, 2), DeltaTime(1000), DeltaTime::Zero(), 2.0f, 4.0f, 10.0f,
                              false);
         return chase;
       }},
      {"a knockback along a free arc", UnitMoveType::Knockback,
       [](IServerWorld& world) -> Trajectory* {
         ParabolicTrajectory* arc = ParabolicTrajectory::Construct();
         arc->InitConstruct(world, kP2, At(1, 1), At(3, 1), DeltaTime(500), DeltaTime::Zero(), 60.0f, 6.0f, false,
                            false, false, false, -10.0f, 8.0f, CollisionMode::NoCollisions, true);
         return arc;
       }},
      {"a blink", UnitMoveType::TeleportBlink, line(3.5f, 2.0f, 100)},
  };
  for (const Row& row : rows) {
    MoveRecords records(row.Type);
    Testing::LogCapture log;

    // One process: the status on a unit of its own world.
    Geom2d::Vector alone;
    {
      TrustedWorldRig solo(RealUnits());
      SpawnHeroes(solo);
      solo.Tick();
      FatAlgorithmContext* root = nullptr;
      MoveStatus* status = records.Start(solo, row.Path, root);
      ASSERT_NE(status, nullptr) << row.Name;
      RunOut(status, [&] { solo.Tick(); });
      UnitImpl* hero = Real(solo, 5);
      ASSERT_NE(hero, nullptr) << row.Name;
      alone = hero->Position();
      status->Release();
      root->Release();
      solo.Tick();
    }
    EXPECT_GT((alone - Geom2d::Vector(1, 1)).Magnitude(), 0.5f) << row.Name << ": the status moves the hero";

    // Two peers: B's status on A's hero.
    Testing::Trusted::PeerWorlds peers(RealUnits(), kP1, kP2);
    for (TrustedWorldRig* rig : {peers.A.get(), peers.B.get()}) SpawnHeroes(*rig);
    peers.Tick();
    peers.A->World->Peer()->Check().SetEnabled(true);
    UnitImpl* onA = Real(*peers.A, 5);
    UnitImpl* onB = Real(*peers.B, 5);
    ASSERT_NE(onA, nullptr) << row.Name;
    ASSERT_NE(onB, nullptr) << row.Name;
    FatAlgorithmContext* root = nullptr;
    MoveStatus* status = records.Start(*peers.B, row.Path, root);
    ASSERT_NE(status, nullptr) << row.Name;
    // B's copy follows A's frames: it only ever stands where A had the hero.
    std::vector<Geom2d::Vector> ownerAt = {onA->Position()};
    bool aheadOfA = false;
    bool asked = false;
    bool heldOnA = false;
    const ImpactType moving = LogicSet::MoveImpactType(row.Type);
    RunOut(status, [&] {
      peers.Tick();
      if (LogicImpact* impact = status->GetImpact()) asked = asked || impact->IsRequested();
      heldOnA = heldOnA || onA->LogicSet()->LastImpactOfType(moving) != nullptr;
      ownerAt.push_back(onA->Position());
      const Geom2d::Vector copy = onB->Position();
      aheadOfA = aheadOfA || std::none_of(ownerAt.begin(), ownerAt.end(), [copy](Geom2d::Vector owner) {
                   return (owner - copy).Magnitude() <= TOLERANCE;
                 });
    });
    EXPECT_FALSE(aheadOfA) << row.Name << ": B's copy moves only as A moves the hero";
    EXPECT_TRUE(asked) << row.Name << ": B only asks";
    EXPECT_TRUE(heldOnA) << row.Name << ": A holds the movement impact";
    EXPECT_EQ(onA->LogicSet()->LastImpactOfType(moving), nullptr) << row.Name << ": and took it off";
    EXPECT_NEAR(onA->Position().x, alone.x, TOLERANCE) << row.Name;
    EXPECT_NEAR(onA->Position().y, alone.y, TOLERANCE) << row.Name;
    EXPECT_EQ(onB->Position().x, onA->Position().x) << row.Name;
    EXPECT_EQ(onB->Position().y, onA->Position().y) << row.Name;
    for (const std::string& text : log.Texts()) {
      EXPECT_EQ(text.find("refused"), std::string::npos) << row.Name << ": " << text;
    }
    const std::optional<SyncDivergence>& divergence = peers.B->World->Peer()->Check().FirstDivergence();
    EXPECT_FALSE(divergence.has_value()) << row.Name << ": " << (divergence ? divergence->ToString() : std::string());
    status->Release();
    root->Release();
    peers.Tick();
  }
}

}  // namespace peer_move_status
