// The small parts of a trusted unit: the tick's time budget, the destroy
// flag, tags, the limited lifetime, the spawner chain and the strategy slot.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/trusted/units/TrustedUnitSmallComponents.h"
#include "battle/trusted/units/UnitImplInfoStr.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;
using Shared::Battle::Trusted::Strategy;

// Spends from one tick are cumulative: each ConsumeTime moves the start of the idle period forward
// while its end stays at the tick's end. The four rows therefore reach totals of 0, 20, 50 and 60
// ms.
TEST(TimeBudgetTests, IdlePeriodShrinksToEmpty) {
  TrustedWorldRig rig;
  rig.Tick();
  auto* unit = rig.Spawn(EntityId(5), PlayerRole(2, 0), UnitClassType::Hero, Vector(1, 1));
  auto* time = TrustedEntityTimeComponent::Construct(unit->Data(), rig.World.get());
  const Time start = rig.World->TickStart();
  const Time end = rig.World->TickEnd();
  struct Step {
    // Milliseconds taken in this step alone, not the running total.
    int32_t spend;
    bool empty;
    int32_t startOffset;
  };
  // 20 + 30 is the whole tick; more is not refused, the period stays empty.
  for (const Step& s : std::vector<Step>{{0, false, 0}, {20, false, 20}, {30, true, 0}, {10, true, 0}}) {
    time->ConsumeTime(DeltaTime::FromMiliseconds(s.spend));
    const Shared::TimeSpan idle = time->CurrentIdlePeriod();
    EXPECT_EQ(idle.IsEmpty(), s.empty);
    // An empty period has no bounds worth checking, so the startOffset of 0 in the last two rows
    // is a filler.
    if (!s.empty) {
      EXPECT_EQ(idle.Start(), start + DeltaTime::FromMiliseconds(s.startOffset));
      EXPECT_EQ(idle.End(), end);
    }
  }
  // Closing the chunk gives the full tick back: after 60 ms spent against a 50 ms tick the period
  // is 50 ms long again, with no debt carried over.
  time->FinalizeChunk();
  EXPECT_EQ(time->CurrentIdlePeriod().Length(), DeltaTime::FromMiliseconds(TrustedWorldRig::TICK_MS));
  time->Release();
}

// Both components are driven without the world's tick, so each state change comes from the call
// just before the check.
TEST(ExistenceAndTagTests, FlagAndNamesFromTheRecord) {
  TrustedWorldRig rig;
  auto* unit = rig.Spawn(EntityId(5), PlayerRole(2, 0), UnitClassType::Hero, Vector(1, 1));
  auto* core = static_cast<Shared::Battle::Common::EntityCoreComponent*>(unit->CoreComponent());
  auto* existence = TrustedEntityExistenceComponent::Construct(core);
  EXPECT_FALSE(existence->IsReadyToDestroy());
  existence->MarkForDestroy();
  EXPECT_TRUE(existence->IsReadyToDestroy());
  // Clear undoes the destroy mark and also drops the core pointer, so Core() must not be
  // dereferenced after it.
  existence->Clear();
  EXPECT_FALSE(existence->IsReadyToDestroy());
  EXPECT_EQ(existence->Core(), nullptr);
  existence->Release();

  auto* tag = TrustedUnitTagComponent::Construct(unit->Data());
  // The three strings are positional: spawner name, spawn group name, then tag. Swapping two of
  // them still compiles, and only the checks below would notice.
  auto* record = Shared::Battle::Common::UnitDataDynamic::Construct(nullptr, nullptr, Vector(0, 0),
                                                                     Geom2d::Rotation::Identity, "north", "wave 2",
                                                                     "boss", 0, false);
  tag->Init(record);
  EXPECT_EQ(tag->SpawnerName(), "north");
  EXPECT_EQ(tag->SpawnGroupName(), "wave 2");
  EXPECT_EQ(static_cast<ITrustedUnitTag*>(tag)->Tag(), "boss");
  record->Release();
  tag->Release();
  // The pooled component comes back without the old names.
  auto* again = TrustedUnitTagComponent::Construct(unit->Data());
  EXPECT_EQ(again->Tag(), "");
  again->Release();
}

// Each case runs eight ticks and records the loop index at which the callback came, so both a late
// shot and a repeated one fail the test.
TEST(LifeTimeTests, FiresOnceWhenTheTimeIsUp) {
  struct Case {
    const char* name;
    DeltaTime life;
    int32_t firesAtTick;  // -1: never within the run
  };
  const std::vector<Case> cases = {
      {"infinite never fires", DeltaTime::Infinity(), -1},
      {"zero fires at the first tick", DeltaTime::Zero(), 0},
      {"120 ms fires at the third tick after", DeltaTime::FromMiliseconds(120), 3},
      {"a life past the clock's end never fires", DeltaTime::FromMiliseconds(2147483000), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrustedWorldRig rig;
    rig.Tick();
    auto* unit = rig.Spawn(EntityId(5), PlayerRole(2, 0), UnitClassType::Hero, Vector(1, 1));
    // The last argument, 5, is the animation number that the die callback must receive unchanged.
    auto* life = TrustedLifeTime::Construct(unit->Data(), rig.World.get(), c.life, 5);
    life->Clear();
    std::vector<int32_t> fired;
    std::vector<uint8_t> anims;
    int32_t tick = 0;
    // The lambda captures tick by reference, which is why the counter is declared outside the
    // loop: the handler reads the index current at the moment it fires.
    life->AddOnDieByTimer([&](uint8_t anim) {
      fired.push_back(tick);
      anims.push_back(anim);
    });
    for (tick = 0; tick < 8; ++tick) {
      // The life ticks before the world does, so index 0 sees no elapsed time and a zero life
      // fires there.
      life->Tick();
      rig.Tick();
    }
    if (c.firesAtTick < 0) {
      EXPECT_TRUE(fired.empty());
    } else {
      // ASSERT rather than EXPECT, because the lines below index the first element and must not
      // run on an empty vector.
      ASSERT_EQ(fired.size(), 1u);
      EXPECT_EQ(fired[0], c.firesAtTick);
      EXPECT_EQ(anims[0], 5);
      EXPECT_TRUE(life->IsTimeToDesintegrate());
    }
    // A new spawn starts the countdown again.
    life->Clear();
    if (c.life == DeltaTime::Zero()) {
      life->Tick();
      EXPECT_EQ(fired.size(), 2u);
    }
    life->Release();
  }
}

// The two flags differ on purpose, so a controller that mixed them up would fail the checks.
struct Owner final : ISpawnOwner {
  explicit Owner(EntityId id) : Id(id) {}
  EntityId OwnerId() const override { return Id; }
  bool SkinDependent() const override { return true; }
  bool RpgDependent() const override { return false; }
  EntityId Id;
};

// The chain is 7 owned by 6, owned by 5. The walk from 7 goes to the summon, follows the summon's
// own controller to the hero, and stops there because the hero has none.
TEST(SpawnerControllerTests, RootThroughEveryGenerationAndGoneOwners) {
  TrustedWorldRig rig;
  auto* hero = rig.Spawn(EntityId(5), PlayerRole(2, 0), UnitClassType::Hero, Vector(1, 1));
  auto* summon = rig.Spawn(EntityId(6), PlayerRole(2, 0), UnitClassType::Minion, Vector(1, 1));
  auto* summonOfSummon = rig.Spawn(EntityId(7), PlayerRole(2, 0), UnitClassType::Minion, Vector(1, 1));
  // The Owner is a temporary that dies at the end of this statement, so nothing checked later may
  // read through it.
  auto* first = TrustedSpawnerControllerComponent::Construct(summon->Data(), rig.World.get(), Owner(EntityId(5)));
  auto* second =
      TrustedSpawnerControllerComponent::Construct(summonOfSummon->Data(), rig.World.get(), Owner(EntityId(6)));
  // The walk can only climb past a unit whose controller is reachable from it, so both must be set
  // before the root is asked for.
  summon->SpawnerControllerStandIn = first;
  summonOfSummon->SpawnerControllerStandIn = second;
  EXPECT_TRUE(second->SkinDependent());
  EXPECT_FALSE(second->RpgDependent());
  EXPECT_EQ(second->SpawnOwnerId(), EntityId(6));
  EXPECT_EQ(second->SpawnOwner(), summon);
  EXPECT_EQ(second->GetRootSpawnOwner(), hero);
  EXPECT_EQ(first->GetRootSpawnOwner(), hero);

  // Owners that name each other end the walk instead of hanging it.
  auto* loop = TrustedSpawnerControllerComponent::Construct(hero->Data(), rig.World.get(), Owner(EntityId(7)));
  hero->SpawnerControllerStandIn = loop;
  EXPECT_NE(second->GetRootSpawnOwner(), nullptr);
  // Detached before the release, so the hero, which stays in the world, keeps no pointer to a
  // released controller.
  hero->SpawnerControllerStandIn = nullptr;
  loop->Release();

  // The middle owner is gone: no owner, no root.
  summon->MarkForDestroy();
  // The mark is followed by a world tick before the owner is expected to be gone. The hero still
  // exists, but with the middle link missing it can no longer be reached.
  rig.Tick();
  EXPECT_EQ(second->SpawnOwner(), nullptr);
  EXPECT_EQ(second->GetRootSpawnOwner(), nullptr);
  first->Release();
  summonOfSummon->SpawnerControllerStandIn = nullptr;
  second->Release();
}

// Counts the calls it receives, so the test can tell which of two strategies the component
// forwarded to.
struct CountingStrategy final : Strategy {
  void Attaching(Shared::Battle::IUnit*) override { ++Attached; }
  void Detaching() override { ++Detached; }
  void OnNewTick(Shared::Battle::IWorld&) override { ++NewTicks; }
  void ProcessStep(IServerWorld&, CommandWriter&) override { ++Steps; }
  void SendCommand(const std::string& cmd) override { Commands.push_back(cmd); }
  void UpdateAbilitySet() override { ++AbilitySets; }
  int32_t Attached = 0;
  int32_t Detached = 0;
  int32_t NewTicks = 0;
  int32_t Steps = 0;
  int32_t AbilitySets = 0;
  std::vector<std::string> Commands;
};

TEST(StrategyComponentTests, OverridesPauseDisableAndControl) {
  TrustedWorldRig rig;
  auto* unit = rig.Spawn(EntityId(5), PlayerRole(2, 0), UnitClassType::Hero, Vector(1, 1));
  auto* data = unit->Data();
  auto* strategy = TrustedStrategyComponent::Construct(unit, data);
  UnitParameterList params;
  // The component exposes one parameter. The test uses it further down to end the override by
  // impact id, without calling the component itself.
  strategy->FillParameters(params);
  ASSERT_EQ(params.size(), 1u);

  // Both live on the stack, so the component has to let go of them before the test returns.
  CountingStrategy base, fear;
  EXPECT_EQ(strategy->Current(), nullptr);
  strategy->SetBaseStrategy(&base);
  EXPECT_EQ(strategy->Current(), &base);
  EXPECT_EQ(base.Attached, 1);
  EXPECT_EQ(data->ControlComponent()->ControlledBy(), WorldType::Trusted);

  strategy->PushImpactStrategy(nullptr, ID<LogicImpact>(3));  // ignored
  EXPECT_EQ(strategy->Current(), &base);
  strategy->PushImpactStrategy(&fear, ID<LogicImpact>(3));
  EXPECT_EQ(strategy->Current(), &fear);
  EXPECT_EQ(base.Detached, 1);

  // Both advance, only the active one steps.
  strategy->OnNewTick(*rig.World);
  EXPECT_EQ(base.NewTicks, 1);
  EXPECT_EQ(fear.NewTicks, 1);
  strategy->ProcessStep(*rig.World, rig.World->CommandSet());
  EXPECT_EQ(fear.Steps, 1);
  EXPECT_EQ(base.Steps, 0);
  // Commands go to the base strategy even while the override is the current one.
  strategy->SendCommand("go");
  EXPECT_EQ(base.Commands, std::vector<std::string>{"go"});

  // Paused under an override: nothing changes until the override ends.
  strategy->SetPaused(true);
  EXPECT_EQ(strategy->Current(), &fear);
  // The id matches the one given at the push; it is the key by which an override is removed.
  params[0]->Remove(ID<LogicImpact>(3));
  EXPECT_NE(strategy->Current(), nullptr);
  EXPECT_NE(strategy->Current(), &fear);
  EXPECT_NE(strategy->Current(), &base);  // the do-nothing strategy
  strategy->SetPaused(false);
  EXPECT_EQ(strategy->Current(), &base);

  // Disabled: no strategy, the client side steers.
  strategy->SetEnabled(false);
  // Null here differs from the paused state, where Current() still returns a strategy object.
  EXPECT_EQ(strategy->Current(), nullptr);
  EXPECT_EQ(data->ControlComponent()->ControlledBy(), WorldType::Untrusted);
  strategy->SetEnabled(true);
  EXPECT_EQ(data->ControlComponent()->ControlledBy(), WorldType::Trusted);

  // The ability set's changes reach the active strategy.
  data->AbilitiesComponent()->OnAbilitySetChanged.Invoke();
  EXPECT_EQ(base.AbilitySets, 1);

  // Free empties the slot first; the event raised after Release then shows that the subscription
  // is gone too, as the count stays at 1.
  strategy->Free();
  EXPECT_EQ(strategy->Current(), nullptr);
  strategy->Release();
  data->AbilitiesComponent()->OnAbilitySetChanged.Invoke();  // unsubscribed
  EXPECT_EQ(base.AbilitySets, 1);
}

}  // namespace

namespace {

// The null case needs no world, so it runs before the rig is built.
TEST(UnitInfoStrTests, NullAndUnitText) {
  EXPECT_EQ(UnitImplInfoStrHelper::UnitImplInfoStr(nullptr), "NULL");
  TrustedWorldRig rig;
  auto* hero = rig.Spawn(EntityId(5), PlayerRole(2, 0), UnitClassType::Hero, Vector(1, 1));
  auto* creep = rig.Spawn(EntityId(12), PlayerRole(3, 0), UnitClassType::Minion, Vector(1, 1));
  hero->mTag = "boss";
  EXPECT_EQ(UnitImplInfoStrHelper::UnitImplInfoStr(hero), "[Id = 5, DescId = 7, Tag = boss]");
  // An empty tag keeps its label and the space after the equals sign, so the text has the same
  // shape for every unit.
  EXPECT_EQ(UnitImplInfoStrHelper::UnitImplInfoStr(creep), "[Id = 12, DescId = 8, Tag = ]");
}

}  // namespace
