// The impact node that forces a strategy on its target: its logic impact
// puts the strategy on the unit's stack, and a strategy that gives up ends
// the status that carries it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/trusted/algorithms/DynamicData.h"
#include "battle/trusted/entities/StatusInfo.h"
#include "battle/trusted/impacts/StrategiesForced.h"
#include "battle/trusted/impacts/StrategyImpacts.h"
#include "battle/trusted/units/LogicSet.h"
#include "battle/trusted/units/TrustedUnitSmallComponents.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;

// A charm node as the crowd-control nodes build one.
class CharmNode final : public Behaviour {
 public:
  // The base start goes first and the charm is built only when it succeeds, so a refused start
  // returns false without this override having applied a logic impact. Controller() is read here,
  // so the node must already have its providers from InitConstruct.
  bool Start(Shared::Time time, DeltaTime lifeTime) override {
    const bool ok = ContinuousImpact::Start(time, lifeTime);
    if (ok) CreateAndApplyLogicImpact(ImpactType::Charm, std::make_shared<CharmStrategy>(Controller(), 0.0f, true));
    return ok;
  }
};

// The status the node's info names, as the target's set holds it.
class CountedStatus final : public IStatusControl {
 public:
  IStatusInfo* Info() const override { return nullptr; }
  EntityId AffectorId() const override { return EntityId::Invalid; }
  PlayerRole AffectorRole() const override { return PlayerRole(2, 0); }
  bool IsLifeComplete() const override { return false; }
  uint16_t NameId() const override { return 0; }
  bool HasTags(uint32_t) const override { return false; }
  bool HasTag(Shared::Battle::Common::StatusFlags) const override { return false; }
  AlgorithmID AlgorithmId() const override { return {}; }
  int32_t SharedStatusId() const override { return -1; }
  // The same number as the ID<Algorithm>(1) the test builds its StatusInfo with.
  StatusId GetStatusId() const override { return StatusId(1); }
  bool IsStackable() const override { return false; }
  uint8_t CurStackCount() const override { return 0; }
  bool IsUndispellable() const override { return false; }
  bool IsAlwaysAlive() const override { return false; }
  void Prolongate() override {}
  void TryInvokeCustomSlot(const std::string&) override {}
  // Only counted: the status stays in the set after a cancel, and the test takes it out itself
  // with RemoveStatus.
  void Cancel() override { ++Cancels; }
  void DecreaseStackCount(int32_t) override {}
  void RestartStatusEffects() override {}
  bool GetVariable(const std::string&, float&) const override { return false; }
  int32_t Cancels = 0;
};

// Control passes through two objects in turn: the node starts and applies its logic impact, the
// component steps the strategy, and the node's next Update reports the outcome. Each stage is
// checked before the next one runs.
TEST(BehaviourNodeTests, ForcesItsStrategyWhileItRunsAndEndsTheStatusOnceTheStrategyGivesUp) {
  TrustedWorldRig rig;
  rig.Tick();
  rig.Tick();
  AlgorithmData data;
  TestFat::Register();
  FatAlgorithmContextSData contextRecord;
  // Both records are added before Install, and the ids Add returns are what the context and the
  // fat are built from below.
  const AlgorithmID contextId = data.Add(43, contextRecord);
  BaseStatusSData statusRecord;
  const AlgorithmID statusId = data.Add(TestFat::TypeId, statusRecord);
  data.Install();
  StaticDataFactory::Instance();

  TrustedTestUnit* target = rig.Spawn(EntityId(7), PlayerRole(2, 0), UnitClassType::Minion, Geom2d::Vector(0, 0));
  TrustedTestUnit* charmer = rig.Spawn(EntityId(8), PlayerRole(3, 0), UnitClassType::Minion, Geom2d::Vector(3, 0));
  // The component hands its parameters to the set and the unit is pointed at both, so an impact
  // applied to the unit reaches this component's strategy stack.
  LogicSet* set = LogicSet::Construct(target, rig.World.get(), PassThroughWrappersFactoryTrusted::Instance());
  TrustedStrategyComponent* component = TrustedStrategyComponent::Construct(target, target->Data());
  set->AddUnitParamsFromProvider(*component);
  target->LogicSetStandIn = set;
  target->StrategyStandIn = component;
  CountedStatus status;
  const StatusId key = set->AddStatus(&status);

  FatAlgorithmContext* context = FatAlgorithmContext::CreateRootContext(nullptr, false, contextId, *rig.World);
  TestFat* fat = rig.World->Factory().GetAlgoFactory().BuildFat<TestFat>(*context, statusId, *context);
  ASSERT_NE(fat, nullptr);
  StatusInfo* info = StatusInfo::Construct(ID<Algorithm>(1), statusId, -1, DeltaTime(5000), 1, 0, nullptr);
  UnitProviderWrapper* targetProvider = UnitProviderWrapper::Create(target);
  UnitProviderWrapper* charmerProvider = UnitProviderWrapper::Create(charmer);
  BehaviourStrategySData record;
  // Read before the append, the count is the index the charmer's provider is about to get: with
  // three entries there, 0 to 2, it would become entry 3.
  record.ControllerProviderId = fat->Context()->DDataCount();
  ASSERT_TRUE(fat->Context()->AppendDData(charmerProvider));

  CharmNode* node = Shared::ObjectPool<CharmNode>::Allocate();
  // The target goes in for both providers, so Controller() can turn out to be the charmer only by
  // way of ControllerProviderId.
  node->InitConstruct(&record, *fat, info, targetProvider, targetProvider);
  EXPECT_EQ(node->Controller(), charmer);
  ASSERT_TRUE(node->Start(rig.World->TickStart(), DeltaTime(5000)));
  ASSERT_NE(node->CurrentStrategy(), nullptr);
  EXPECT_EQ(component->Current(), node->CurrentStrategy());
  EXPECT_TRUE(node->Update());
  EXPECT_EQ(status.Cancels, 0);

  // The charmer dies: the strategy stops at its step, the next update ends the status.
  charmer->KillMe(false);
  Shared::Battle::Common::CommandQueue<Shared::Battle::Common::Commands::CommandData*> commands;
  // The strategy looks at its charmer during its own step, so this has to run before the Update
  // that is expected to return false.
  component->ProcessStep(*rig.World, commands);
  EXPECT_TRUE(node->CurrentStrategy()->IsStopped());
  EXPECT_FALSE(node->Update());
  // With the zero checked before the death, a count of one ties the cancel to the strategy giving
  // up.
  EXPECT_EQ(status.Cancels, 1);

  // Stopping ends the logic impact and takes the strategy off the stack.
  node->Stop(rig.World->TickStart());
  EXPECT_EQ(node->CurrentStrategy(), nullptr);
  EXPECT_EQ(component->Current(), nullptr);

  // The node goes first, then the status and the impacts leave the set, and the component is freed
  // before the unit's pointers are cleared and both objects released. The data is uninstalled
  // after everything built from it has been let go here.
  node->Release();
  set->RemoveStatus(key, PlayerRole(2, 0));
  set->RemoveAllImpacts();
  component->Free();
  target->StrategyStandIn = nullptr;
  target->LogicSetStandIn = nullptr;
  component->Release();
  set->Release();
  targetProvider->Release();
  charmerProvider->Release();
  info->Release();
  fat->Release();
  AlgorithmData::Uninstall();
  AlgoFactory::ResetTestRows();
}

}  // namespace
