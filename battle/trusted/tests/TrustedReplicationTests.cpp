// The recording wrappers of the trusted units between two peers of one
// process: the streams each wrapper takes in a unit's context, the
// elements it records, what a replay reaches, the ownership gates, and the
// factories that wrap a unit's trusted parts or wrap nothing.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/trusted/entities/StatusInfo.h"
#include "battle/trusted/events/BattleEvents.h"
#include "battle/trusted/replication/TrustedWrappers.h"
#include "battle/trusted/units/UnitParameter.h"
#include "core/pools/ObjectPool.h"
#include "serializer/factory/TypedModelConstructorWithPool.h"
#include "testing/LogCapture.h"
#include "testing/battle/SyncPeerWorld.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedTestUnit.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;
using namespace Shared::LogicSynchronizer;
using Testing::ElementsText;
using Testing::Battle::SyncPeerWorld;
using ImpactId = Shared::ID<LogicImpact>;

const PlayerRole kOwner(1, 0);
const PlayerRole OTHER(2, 0);

// Notes every call it gets.
struct Calls {
  std::vector<std::string> List;
  std::string Last() const { return List.empty() ? std::string() : List.back(); }
};

class TestHealth final : public IHealthModifier {
 public:
  explicit TestHealth(Calls& calls) : mCalls(calls) {}
  void ChangeHp(const CausePtr& cause, int32_t hpDelta, int32_t generation) override {
    mCalls.List.push_back("ChangeHp " + std::string(cause ? "cause" : "none") + " " + std::to_string(hpDelta) + " " +
                          std::to_string(generation));
  }
  void ClumpHeal(int64_t hpClump, int32_t generation) override {
    mCalls.List.push_back("ClumpHeal " + std::to_string(hpClump) + " " + std::to_string(generation));
  }
  void ClumpDmg(int64_t hpClump, int32_t generation) override {
    mCalls.List.push_back("ClumpDmg " + std::to_string(hpClump) + " " + std::to_string(generation));
  }
  void Kill(int32_t generation) override { mCalls.List.push_back("Kill " + std::to_string(generation)); }
  void Revive(int32_t startHealth, int32_t generation) override {
    mCalls.List.push_back("Revive " + std::to_string(startHealth) + " " + std::to_string(generation));
  }
  void RequestDamage(const CausePtr& cause, int32_t damage, int32_t generation, Events::LogicEvent* credit) override {
    mCalls.List.push_back("RequestDamage " + std::string(cause ? "cause" : "none") + " " + std::to_string(damage) +
                          " " + std::to_string(generation) + " by " + std::to_string(credit->AffectorId().mId) +
                          " ability " + std::to_string(credit->AbilityId()));
    credit->Release();
  }

 private:
  Calls& mCalls;
};

class TestImpactSet final : public ILogicImpactSet {
 public:
  explicit TestImpactSet(Calls& calls) : mCalls(calls) {}
  bool TryAddImpact(ImpactId impactId, LogicImpact*) override {
    mCalls.List.push_back("TryAddImpact " + std::to_string(impactId.SerializeTo()));
    return false;
  }
  // Refuses: the refusal is recorded all the same.
  bool TryRemoveImpact(ImpactId impactId) override {
    mCalls.List.push_back("TryRemoveImpact " + std::to_string(impactId.SerializeTo()));
    return false;
  }
  bool ForceMove(ImpactId impactId, DeltaTime, Geom2d::Vector, Shared::Battle::Common::UnitMoveType, bool,
                 float) override {
    mCalls.List.push_back("ForceMove " + std::to_string(impactId.SerializeTo()));
    return false;
  }
  bool ForceRotate(Shared::Battle::Trusted::StatusId statusId, float angle) override {
    mCalls.List.push_back("ForceRotate " + std::to_string(statusId.SerializeTo()) + " " +
                          std::to_string(int32_t(angle * 10)));
    return false;
  }

 private:
  Calls& mCalls;
};

class TestShield final : public IModifyAbleParam {
 public:
  explicit TestShield(Calls& calls) : mCalls(calls) {}
  void Modify(ImpactId impactId, float value) override {
    mCalls.List.push_back("Modify " + std::to_string(impactId.SerializeTo()) + " " + std::to_string(int32_t(value * 10)));
  }

 private:
  Calls& mCalls;
};

class TestStatus final : public IStatusControl {
 public:
  explicit TestStatus(Calls& calls) : mCalls(calls) {}
  IStatusInfo* Info() const override { return nullptr; }
  bool HasTag(StatusFlags tag) const override { return tag == StatusFlags::NoAggro; }
  Shared::Battle::Common::EntityId AffectorId() const override { return Shared::Battle::Common::EntityId(3); }
  PlayerRole AffectorRole() const override { return kOwner; }
  bool IsLifeComplete() const override { return false; }
  uint16_t NameId() const override { return 41; }
  bool HasTags(uint32_t tags) const override { return (tags & 4u) != 0; }
  Shared::Battle::Common::AlgorithmID AlgorithmId() const override { return {}; }
  int32_t SharedStatusId() const override { return 0; }
  StatusId GetStatusId() const override { return StatusId(9); }
  bool IsStackable() const override { return true; }
  uint8_t CurStackCount() const override { return mStacks; }
  bool IsUndispellable() const override { return false; }
  bool IsAlwaysAlive() const override { return false; }
  void Prolongate() override {
    ++mStacks;
    mCalls.List.push_back("Prolongate");
  }
  void TryInvokeCustomSlot(const std::string& signalName) override {
    mCalls.List.push_back("TryInvokeCustomSlot " + signalName);
  }
  void Cancel() override { mCalls.List.push_back("Cancel"); }
  void DecreaseStackCount(int32_t count) override {
    mStacks = uint8_t(mStacks - count);
    mCalls.List.push_back("DecreaseStackCount " + std::to_string(count));
  }
  void RestartStatusEffects() override { mCalls.List.push_back("RestartStatusEffects"); }
  bool GetVariable(const std::string&, float& value) const override {
    value = 2.0f;
    return true;
  }

 private:
  Calls& mCalls;
  uint8_t mStacks = 5;
};

class TestStatusSet final : public IStatusSet {
 public:
  void AddStatus(StatusId id, IStatusControl* status) override { Held.push_back({id, status}); }
  void RemoveStatus(StatusId id) override {
    for (auto it = Held.begin(); it != Held.end(); ++it) {
      if (it->first == id) {
        Held.erase(it);
        return;
      }
    }
  }
  void Destroy() override { ++Destroyed; }
  std::vector<std::pair<StatusId, IStatusControl*>> Held;
  int32_t Destroyed = 0;
};

// The sync test models (the cause at 0), then a status's description (1),
// its stacking state (2) and the lethal-damage event a hit's request
// carries (3).
std::unique_ptr<Serializer::ModelWrapperFactory> MakeFactory() {
  auto factory = Testing::MakeSyncTestFactory();
  factory->Append(std::make_unique<Serializer::TypedModelConstructorWithPool<StatusInfo>>());
  factory->Append(std::make_unique<Serializer::TypedModelConstructorWithPool<StatusStackableState>>());
  factory->Append(std::make_unique<Serializer::TypedModelConstructorWithPool<Events::LethalDamageEvent>>());
  return factory;
}

std::unique_ptr<Shared::Battle::Common::Descriptions> OneMinion() {
  Testing::Battle::EnsureBattleModels();
  std::vector<std::unique_ptr<Shared::Battle::Common::UnitDescriptionData>> units;
  units.push_back(Testing::Battle::Description(8, UnitClassType::Minion));
  return Testing::Battle::MakeDescriptions(std::move(units));
}

struct TwoPeers : ::testing::Test, Testing::Battle::SyncPeerPair {
  TwoPeers() : SyncPeerPair(kOwner, OTHER, MakeFactory(), MakeFactory(), OneMinion()) {}
  // The same unit (role A's) on both peers.
  std::pair<UnitData*, UnitData*> Unit(int32_t id) {
    return UnitOnBoth(EntityId(id), kOwner, UnitClassType::Minion, 8);
  }
  static std::string Ctx(UnitData* unit) { return "I32:" + std::to_string(unit->SyncContext()->ID().SerializeTo()); }
};

// After the unit data's own wrappers (position 2-3, shape 4, animation
// 5-11), the impact set, the shield holder and the health modifier take
// the next streams in that order; health's streams go by member name
// (ChangeHp, ClumpDmg, ClumpHeal, Kill, Revive, RequestDamage). The
// owner's calls are recorded and replayed into the other's core; the
// impact set's on the calling peer, owner or not.
TEST_F(TwoPeers, ImpactSetShieldAndHealthRecordAndReplayInTheUnitsContext) {
  auto [a, b] = Unit(5);
  Calls callsA, callsB;
  TestImpactSet impactsA(callsA), impactsB(callsB);
  TestShield shieldA(callsA), shieldB(callsB);
  TestHealth healthA(callsA), healthB(callsB);
  SyncWrappersFactoryTrusted factoryA(a->SyncContext(), [] { return false; });
  SyncWrappersFactoryTrusted factoryB(b->SyncContext(), [] { return true; });
  std::unique_ptr<ILogicImpactSet> impactSetA(factoryA.TryWrap(static_cast<ILogicImpactSet*>(&impactsA)));
  std::unique_ptr<ILogicImpactSet> impactSetB(factoryB.TryWrap(static_cast<ILogicImpactSet*>(&impactsB)));
  std::unique_ptr<IModifyAbleParam> shieldWrapA(factoryA.TryWrap(static_cast<IModifyAbleParam*>(&shieldA)));
  std::unique_ptr<IModifyAbleParam> shieldWrapB(factoryB.TryWrap(static_cast<IModifyAbleParam*>(&shieldB)));
  std::unique_ptr<IHealthModifier> healthWrapA(factoryA.TryWrap(static_cast<IHealthModifier*>(&healthA)));
  std::unique_ptr<IHealthModifier> healthWrapB(factoryB.TryWrap(static_cast<IHealthModifier*>(&healthB)));
  // The two "Statuses" sub-contexts are announced and bound.
  Deliver();
  const std::string ctxA = Ctx(a);
  const std::string ctxB = Ctx(b);
  struct Case {
    const char* Name;
    std::function<void()> Call;
    std::string Elements;
    std::string Replayed;
  };
  const Case cases[] = {
      {"TryRemoveImpact", [&] { EXPECT_FALSE(impactSetA->TryRemoveImpact(ImpactId(6))); },
       "[U16:1] " + ctxA + " U16:15 I32:6", "TryRemoveImpact 6"},
      {"ForceRotate", [&] { EXPECT_FALSE(impactSetA->ForceRotate(Shared::Battle::Trusted::StatusId(3), 1.5f)); },
       "[U16:2] " + ctxA + " U16:13 I32:3 F:1.5", "ForceRotate 3 15"},
      {"Modify", [&] { shieldWrapA->Modify(ImpactId(7), 2.5f); }, "[U16:2] " + ctxA + " U16:16 I32:7 F:2.5",
       "Modify 7 25"},
      // No cause: the model index -1 (as an unsigned 16-bit element).
      {"ChangeHp", [&] { healthWrapA->ChangeHp(nullptr, -30, 1); },
       "[U16:3] " + ctxA + " U16:17 U16:65535 I32:-30 I32:1", "ChangeHp none -30 1"},
      {"ClumpDmg", [&] { healthWrapA->ClumpDmg(9, 2); }, "[U16:2] " + ctxA + " U16:18 Int64 I32:2", "ClumpDmg 9 2"},
      {"ClumpHeal", [&] { healthWrapA->ClumpHeal(7, 2); }, "[U16:2] " + ctxA + " U16:19 Int64 I32:2", "ClumpHeal 7 2"},
      {"Kill", [&] { healthWrapA->Kill(3); }, "[U16:1] " + ctxA + " U16:20 I32:3", "Kill 3"},
      {"Revive", [&] { healthWrapA->Revive(100, 4); }, "[U16:2] " + ctxA + " U16:21 I32:100 I32:4", "Revive 100 4"},
  };
  for (const Case& c : cases) {
    c.Call();
    EXPECT_EQ(callsA.Last(), c.Replayed) << c.Name << ": the caller's core runs";
    EXPECT_EQ(FlushA(), c.Elements) << c.Name;
    EXPECT_EQ(callsB.Last(), c.Replayed) << c.Name << ": replayed";
    EXPECT_EQ(FlushB(), "[]") << c.Name << ": a replay records nothing";
  }
  // The non-owner only asks: its change of health is recorded and made on
  // the owner's side (taken as it comes here, with no world to say who
  // sent it), never on its own copy; its corrections and revivals are made
  // on its copy alone, unrecorded.
  const size_t heldB = callsB.List.size();
  healthWrapB->ChangeHp(nullptr, -5, 1);
  EXPECT_EQ(FlushB(), "[U16:3] " + ctxB + " U16:17 U16:65535 I32:-5 I32:1");
  EXPECT_EQ(callsA.Last(), "ChangeHp none -5 1");
  healthWrapB->Kill(5);
  healthWrapB->ClumpDmg(9, 5);
  healthWrapB->ClumpHeal(9, 5);
  healthWrapB->Revive(100, 5);
  EXPECT_EQ(FlushB(), "[]");
  EXPECT_EQ(callsA.Last(), "ChangeHp none -5 1");
  EXPECT_EQ(callsB.List.size(), heldB + 4);
  EXPECT_EQ(callsB.Last(), "Revive 100 5");
  // A hit only ever asks: the non-owner's goes, with the striker's
  // lethal-damage event, to the owner; the owner's own reaches its core
  // unrecorded.
  const auto credit = [] {
    return Events::LethalDamageEvent::Construct(EntityId(5), EntityId(6), Shared::Battle::Common::AbilitySlotType::Active,
                                                Shared::Battle::Common::AbilitySlotId(1), 41, nullptr);
  };
  const size_t heldHit = callsB.List.size();
  healthWrapB->RequestDamage(nullptr, 12, 1, credit());
  const std::string hit = FlushB();
  EXPECT_EQ(hit.rfind("[", 0), 0u) << hit;
  EXPECT_NE(hit.find(ctxB + " U16:22 U16:65535 I32:12 I32:1 U16:3 "), std::string::npos) << hit;
  EXPECT_EQ(callsA.Last(), "RequestDamage none 12 1 by 6 ability 41");
  EXPECT_EQ(callsB.List.size(), heldHit) << "nothing made on the asker's copy";
  healthWrapA->RequestDamage(nullptr, 4, 2, credit());
  EXPECT_EQ(FlushA(), "[]");
  EXPECT_EQ(callsA.Last(), "RequestDamage none 4 2 by 6 ability 41");
  EXPECT_EQ(callsB.List.size(), heldHit);
  // So does a shield's change on the non-owner.
  shieldWrapB->Modify(ImpactId(8), 1.5f);
  EXPECT_EQ(FlushB(), "[U16:2] " + ctxB + " U16:16 I32:8 F:1.5");
  EXPECT_EQ(callsA.Last(), "Modify 8 15");
  EXPECT_EQ(callsB.List.size(), heldHit);

  Testing::LogCapture log;
  BufferDataReader reader(*FactoryA, nullptr);
  auto* stream = dynamic_cast<ILogicStream*>(healthWrapA.get());
  ASSERT_NE(stream, nullptr);
  EXPECT_FALSE(stream->Receive(StreamId(23), reader));
  EXPECT_EQ(log.Texts().back(), "Wrong streamId!");
}

// The stacked parameter's wrapper puts the base interface's members first
// (Remove, Suppress, then Push); replays keep both peers' values equal.
TEST_F(TwoPeers, AStackedParameterReplaysPushSuppressAndRemove) {
  auto [a, b] = Unit(6);
  UnitParameter<float> paramA, paramB;
  SyncWrappersFactoryTrusted factoryA(a->SyncContext(), [] { return false; });
  SyncWrappersFactoryTrusted factoryB(b->SyncContext(), [] { return true; });
  std::unique_ptr<IUnitParameterCmttv<float>> wrapA(factoryA.TryWrap(static_cast<IUnitParameterCmttv<float>*>(&paramA)));
  std::unique_ptr<IUnitParameterCmttv<float>> wrapB(factoryB.TryWrap(static_cast<IUnitParameterCmttv<float>*>(&paramB)));
  Deliver();
  const std::string ctx = Ctx(a);
  const auto same = [&](const char* step) {
    EXPECT_EQ(paramB.HasValues(), paramA.HasValues()) << step;
    EXPECT_EQ(paramB.ActiveValue(), paramA.ActiveValue()) << step;
    std::vector<float> valuesA, valuesB;
    for (float v : paramA.ActiveValues()) valuesA.push_back(v);
    for (float v : wrapB->ActiveValues()) valuesB.push_back(v);
    EXPECT_EQ(valuesB, valuesA) << step;
    return valuesB;
  };
  wrapA->Push(ImpactId(1), 1.5f);
  wrapA->Push(ImpactId(2), 4.0f);
  EXPECT_EQ(FlushA(), "[U16:2 U16:2] " + ctx + " U16:14 I32:1 F:1.5 " + ctx + " U16:14 I32:2 F:4");
  EXPECT_TRUE(wrapB->HasValues());
  // Newest first.
  EXPECT_EQ(same("push"), (std::vector<float>{4.0f, 1.5f}));
  wrapA->Suppress(ImpactId(1), true);
  EXPECT_EQ(FlushA(), "[U16:2] " + ctx + " U16:13 I32:1 Bool:1");
  EXPECT_EQ(same("suppress"), (std::vector<float>{4.0f}));
  wrapA->Remove(ImpactId(2));
  EXPECT_EQ(FlushA(), "[U16:1] " + ctx + " U16:12 I32:2");
  EXPECT_EQ(same("remove"), (std::vector<float>{}));
}

// A status's wrapper lives in its own "Status" context under the unit's
// "Statuses": Cancel 2, DecreaseStackCount 3, Prolongate 4,
// TryInvokeCustomSlot 5. A peer that does not own the unit records its
// stack and lifetime changes as requests and makes none on its copy; the
// owner takes them (here, with no world to say who sent them, as they
// come). Cancels and signals are recorded and made on whichever peer.
TEST_F(TwoPeers, AStatusChangesItsStacksOnlyOnTheOwningPeer) {
  auto [a, b] = Unit(7);
  SyncWrappersFactoryTrusted factoryA(a->SyncContext(), [] { return false; });
  SyncWrappersFactoryTrusted factoryB(b->SyncContext(), [] { return true; });
  Calls callsA, callsB;
  TestStatus statusA(callsA), statusB(callsB);
  using StatusKey = IDKey<IStatusControl>;
  auto* contextA = factoryA.GetStatusesContext()->NewSubContext(StatusKey(StatusId(9)), "Status");
  auto* contextB = factoryB.GetStatusesContext()->NewSubContext(StatusKey(StatusId(9)), "Status");
  auto wrapA = std::make_unique<OwnerGated::WrapperIStatusControl>(contextA, &statusA, OwnerRule([] { return false; }, {}));
  auto wrapB = std::make_unique<OwnerGated::WrapperIStatusControl>(contextB, &statusB, OwnerRule([] { return true; }, {}));
  Deliver();
  const std::string ctxA = "I32:" + std::to_string(contextA->ID().SerializeTo());
  const std::string ctxB = "I32:" + std::to_string(contextB->ID().SerializeTo());
  EXPECT_EQ(contextA->Name(), "[root]#<void>.[Units]#0.[Unit]#7.[Statuses]#1.[Status]#9");

  wrapB->DecreaseStackCount(3);
  wrapB->Prolongate();
  EXPECT_TRUE(callsB.List.empty());
  EXPECT_EQ(FlushB(), "[U16:1 U16:0] " + ctxB + " U16:3 I32:3 " + ctxB + " U16:4");
  EXPECT_EQ(wrapB->CurStackCount(), 5);
  EXPECT_EQ(callsA.List, (std::vector<std::string>{"DecreaseStackCount 3", "Prolongate"}));
  EXPECT_EQ(wrapA->CurStackCount(), 3);
  callsA.List.clear();
  wrapB->Cancel();
  wrapB->TryInvokeCustomSlot("hit");
  EXPECT_EQ(FlushB(), "[U16:0 U16:4] " + ctxB + " U16:2 " + ctxB + " U16:5 I32:3 U16:104 U16:105 U16:116");
  EXPECT_EQ(callsA.List, (std::vector<std::string>{"Cancel", "TryInvokeCustomSlot hit"}));
  EXPECT_EQ(callsB.List, callsA.List);

  wrapA->DecreaseStackCount(2);
  wrapA->Prolongate();
  EXPECT_EQ(FlushA(), "[U16:1 U16:0] " + ctxA + " U16:3 I32:2 " + ctxA + " U16:4");
  EXPECT_EQ(callsB.List.back(), "Prolongate");
  EXPECT_EQ(wrapB->CurStackCount(), 4);
  EXPECT_EQ(FlushB(), "[]") << "the owner's replayed changes are made, not asked again";
  // Queries forward.
  float value = 0;
  EXPECT_TRUE(wrapB->GetVariable("x", value));
  EXPECT_EQ(value, 2.0f);
  EXPECT_EQ(wrapB->NameId(), 41);
  EXPECT_TRUE(wrapB->HasTags(4));
}

// The unit's own wrapper records only its destruction mark, after all its
// components' streams; everything else goes to the unit unrecorded.
TEST_F(TwoPeers, TheUnitWrapperRecordsOnlyItsDestructionMark) {
  auto [a, b] = Unit(8);
  auto* unitA = new Testing::Trusted::TrustedTestUnit(a, &A->World, nullptr, nullptr, false);
  auto* unitB = new Testing::Trusted::TrustedTestUnit(b, &B->World, nullptr, nullptr, false);
  auto* wrapA = new WrapperIUnitImpl(a->SyncContext(), unitA);
  auto* wrapB = new WrapperIUnitImpl(b->SyncContext(), unitB);
  IUnitImpl* asUnit = wrapA;
  EXPECT_EQ(asUnit->Unit(), unitA);
  EXPECT_EQ(asUnit->Id(), EntityId(8));
  EXPECT_EQ(asUnit->Role(), kOwner);
  asUnit->Tick();
  asUnit->KillMe(false);
  EXPECT_EQ(unitA->Ticks, 1);
  EXPECT_EQ(FlushA(), "[]");
  EXPECT_FALSE(unitB->IsReadyToDestroy());
  // Any peer may mark it: recorded and applied locally, replayed on the other.
  wrapB->MarkForDestroy();
  EXPECT_TRUE(unitB->IsReadyToDestroy());
  EXPECT_EQ(FlushB(), "[U16:0] " + Ctx(b) + " U16:12");
  EXPECT_TRUE(unitA->IsReadyToDestroy());
  // Marking the inner unit directly records nothing.
  unitA->MarkForDestroy();
  EXPECT_EQ(FlushA(), "[]");
  Testing::LogCapture log;
  BufferDataReader reader(*FactoryA, nullptr);
  EXPECT_FALSE(wrapA->Receive(StreamId(13), reader));
  EXPECT_EQ(log.Texts().back(), "Wrong streamId!");
  // Releasing the wrapper gives the unit up with it.
  wrapA->Release();
  wrapB->Release();
}

// The strategy gate: a non-owner neither ticks nor steps the strategy, but
// pauses and enables it; the gate registers no stream.
TEST_F(TwoPeers, TheStrategyGateRunsTheStrategyOnlyOnTheOwner) {
  auto [a, b] = Unit(9);
  (void)a;
  bool readOnly = true;
  SyncWrappersFactoryTrusted factory(b->SyncContext(), [&] { return readOnly; });
  FlushB();  // the "Statuses" context's announcement
  Testing::Trusted::TestStrategyComponent strategy;
  std::unique_ptr<ITrustedStrategyComponent> gate(factory.TryWrap(static_cast<ITrustedStrategyComponent*>(&strategy)));
  ASSERT_NE(gate.get(), &strategy);
  Testing::Trusted::TrustedWorldRig rig;
  IServerWorld& world = *rig.World;
  CommandWriter& queue = world.CommandSet();
  gate->OnNewTick(world);
  gate->ProcessStep(world, queue);
  EXPECT_EQ(strategy.NewTicks, 0);
  EXPECT_EQ(strategy.Steps, 0);
  gate->SetPaused(true);
  gate->SetEnabled(false);
  EXPECT_TRUE(strategy.Paused());
  EXPECT_FALSE(gate->Enabled());
  // Ownership moves: asked again at the next call.
  readOnly = false;
  gate->OnNewTick(world);
  gate->ProcessStep(world, queue);
  EXPECT_EQ(strategy.NewTicks, 1);
  EXPECT_EQ(strategy.Steps, 1);
  EXPECT_EQ(FlushB(), "[]");
}

// The factory's construction announces the "Statuses" context before any
// part is wrapped; the status set's wrapper takes its two streams there,
// not in the unit's context.
TEST_F(TwoPeers, TheTrustedFactoryAddsTheStatusesContextFirst) {
  auto [a, b] = Unit(10);
  (void)b;
  SyncWrappersFactoryTrusted factory(a->SyncContext(), [] { return false; });
  auto* statuses = factory.GetStatusesContext();
  ASSERT_NE(statuses, nullptr);
  EXPECT_EQ(statuses->Key(), ByteKey(1));
  EXPECT_EQ(statuses->Name(), "[root]#<void>.[Units]#0.[Unit]#10.[Statuses]#1");
  TestStatusSet set;
  std::unique_ptr<IStatusSet> wrappedSet(factory.TryWrap(static_cast<IStatusSet*>(&set)));
  ASSERT_NE(wrappedSet.get(), &set);
  EXPECT_EQ(statuses->StreamCount(), 2);
  EXPECT_EQ(statuses->GetStreamName(StreamId(2)), "WrapperIStatusSet");
  EXPECT_EQ(statuses->GetStreamName(StreamId(3)), "WrapperIStatusSet");
  // The next stream of the unit's context is still 12.
  Calls calls;
  TestShield shield(calls);
  std::unique_ptr<IModifyAbleParam> wrapped(factory.TryWrap(static_cast<IModifyAbleParam*>(&shield)));
  wrapped->Modify(ImpactId(1), 1.0f);
  // Kept from B, which has no wrappers for this unit: the announcement of
  // the sub-context (id 2 + 2 k of A's source, key 1) comes first.
  Shared::Buffer::IMemoryBufferHolder* frame = A->Sync.FlushSyncFrame();
  const std::string text = ElementsText(frame->ShowBufferUnsafe());
  frame->Release();
  const std::string statusesId = std::to_string(statuses->ID().SerializeTo());
  EXPECT_EQ(text, "[U16:2 U16:2] " + Ctx(a) + " U16:0 I32:" + statusesId + " B:1 " + Ctx(a) + " U16:12 I32:1 F:1");
}

// Wrapping nothing: each overload of the trusted parts gives its argument
// back (the shared parts' overloads are the shared factory's).
TEST(VoidWrappersFactory, GivesEveryArgumentBackAndHasNoContexts) {
  VoidWrappersFactory& f = VoidWrappersFactory::Instance();
  EXPECT_EQ(f.GetContext(), nullptr);
  EXPECT_EQ(f.GetStatusesContext(), nullptr);
  EXPECT_TRUE(f.IsReadOnly());
  EXPECT_TRUE(f.IsWorldOwnerInitiated());
  Calls calls;
  TestImpactSet impacts(calls);
  TestShield shield(calls);
  TestHealth health(calls);
  TestStatusSet statuses;
  UnitParameter<float> parameter;
  Testing::Trusted::TestStrategyComponent strategy;
  EXPECT_EQ(f.TryWrap(static_cast<ILogicImpactSet*>(&impacts)), &impacts);
  EXPECT_EQ(f.TryWrap(static_cast<IModifyAbleParam*>(&shield)), &shield);
  EXPECT_EQ(f.TryWrap(static_cast<IHealthModifier*>(&health)), &health);
  EXPECT_EQ(f.TryWrap(static_cast<IStatusSet*>(&statuses)), &statuses);
  EXPECT_EQ(f.TryWrap(static_cast<IUnitParameterCmttv<float>*>(&parameter)),
            static_cast<IUnitParameterCmttv<float>*>(&parameter));
  EXPECT_EQ(f.TryWrap(static_cast<ITrustedStrategyComponent*>(&strategy)), &strategy);
  Shared::Battle::Common::IAbilitySetComponentP2p* none = nullptr;
  EXPECT_EQ(f.TryWrap(none), nullptr);
}

// The status set records an add as id, affector id, affector role (one
// byte) and the description as a model, then announces the status's own
// "Status" context; the other peer holds a decoy of the description in its
// inner set, under the same id, and a removal takes both. Destroy ends the
// decoys still held, then the inner set.
TEST_F(TwoPeers, TheStatusSetRecordsAnAddAndTheOtherPeerHoldsADecoy) {
  auto [a, b] = Unit(11);
  SyncWrappersFactoryTrusted factoryA(a->SyncContext(), [] { return false; });
  SyncWrappersFactoryTrusted factoryB(b->SyncContext(), [] { return true; });
  TestStatusSet setA, setB;
  std::unique_ptr<IStatusSet> wrapA(factoryA.TryWrap(static_cast<IStatusSet*>(&setA)));
  std::unique_ptr<IStatusSet> wrapB(factoryB.TryWrap(static_cast<IStatusSet*>(&setB)));
  Deliver();
  const int32_t infos = Shared::ObjectPool<StatusInfo>::Current().UsingCount();
  StatusStackableState* stack = StatusStackableState::Construct(4, 2, true, false, false, true);
  StatusInfo* info = StatusInfo::Construct(Shared::ID<Algorithm>(31), Shared::Battle::Common::AlgorithmID(141, 9), 7,
                                           Shared::DeltaTime(3000), 41, 0x10005u, stack);
  stack->Release();
  struct DescribedStatus final : IStatusControl {
    explicit DescribedStatus(StatusInfo* info) : mInfo(info) {}
    IStatusInfo* Info() const override { return mInfo; }
    Shared::Battle::Common::EntityId AffectorId() const override { return Shared::Battle::Common::EntityId(3); }
    PlayerRole AffectorRole() const override { return kOwner; }
    uint16_t NameId() const override { return 41; }
    bool HasTags(uint32_t) const override { return false; }
    bool HasTag(StatusFlags) const override { return false; }
    Shared::Battle::Common::AlgorithmID AlgorithmId() const override { return {}; }
    int32_t SharedStatusId() const override { return 0; }
    StatusId GetStatusId() const override { return StatusId(31); }
    bool IsAlwaysAlive() const override { return false; }
    bool IsUndispellable() const override { return false; }
    bool IsStackable() const override { return true; }
    uint8_t CurStackCount() const override { return 2; }
    bool GetVariable(const std::string&, float&) const override { return false; }
    bool IsLifeComplete() const override { return false; }
    void Prolongate() override {}
    void DecreaseStackCount(int32_t) override {}
    void TryInvokeCustomSlot(const std::string&) override {}
    void Cancel() override {}
    void RestartStatusEffects() override {}
    StatusInfo* mInfo;
  } status(info);

  wrapA->AddStatus(StatusId(6), &status);
  ASSERT_EQ(setA.Held.size(), 1u);
  EXPECT_EQ(setA.Held[0].first, StatusId(6));
  EXPECT_NE(setA.Held[0].second, &status);
  auto* statusesA = factoryA.GetStatusesContext();
  SyncContext<IDKey<IStatusControl>, VoidKey>* contextA = nullptr;
  ASSERT_TRUE(statusesA->TryGetContext(IDKey<IStatusControl>(StatusId(6)), contextA));
  const std::string ctx = "I32:" + std::to_string(statusesA->ID().SerializeTo());
  const std::string statusCtx = "I32:" + std::to_string(contextA->ID().SerializeTo());
  // Id, affector, role 1.0 as 0x10; the description (model 1): status id,
  // type and record id, shared id, lifetime, name id, flags, then its
  // stacking state (model 2): maximum, current and the four rules. The
  // status's context is announced after the call.
  EXPECT_EQ(FlushA(), "[U16:18 U16:2] " + ctx + " U16:2 I32:6 I32:3 B:16 U16:1 I32:31 I32:141 I32:9 I32:7 I32:3000 U16:41 " +
                          "I32:65541 U16:2 B:4 B:2 Bool:1 Bool:0 Bool:0 Bool:1 " + ctx + " U16:0 " + statusCtx + " I32:6");
  ASSERT_EQ(setB.Held.size(), 1u);
  EXPECT_EQ(setB.Held[0].first, StatusId(6));
  IStatusControl* decoy = setB.Held[0].second;
  EXPECT_EQ(decoy->AffectorId(), Shared::Battle::Common::EntityId(3));
  EXPECT_EQ(decoy->AffectorRole(), kOwner);
  EXPECT_EQ(decoy->NameId(), 41);
  EXPECT_EQ(decoy->CurStackCount(), 2);
  EXPECT_EQ(decoy->AlgorithmId(), Shared::Battle::Common::AlgorithmID(141, 9));
  EXPECT_EQ(decoy->SharedStatusId(), 7);
  EXPECT_TRUE(decoy->HasTag(StatusFlags::StunAndKnock));
  EXPECT_EQ(dynamic_cast<WrapperIStatusSet*>(wrapB.get())->DecoyCount(), 1);
  // B's description is a copy of its own; A's status keeps its one.
  EXPECT_EQ(Shared::ObjectPool<StatusInfo>::Current().UsingCount(), infos + 2);

  wrapA->RemoveStatus(StatusId(6));
  // The context's removal takes no size entry.
  EXPECT_EQ(FlushA(), "[U16:1] " + ctx + " U16:3 I32:6 " + statusCtx + " U16:1");
  EXPECT_TRUE(setA.Held.empty());
  EXPECT_TRUE(setB.Held.empty());
  EXPECT_EQ(dynamic_cast<WrapperIStatusSet*>(wrapB.get())->DecoyCount(), 0);
  EXPECT_EQ(Shared::ObjectPool<StatusInfo>::Current().UsingCount(), infos + 1);

  // Left held at the end: Destroy gives the decoy's description back, then
  // ends the inner set.
  wrapA->AddStatus(StatusId(8), &status);
  FlushA();
  EXPECT_EQ(Shared::ObjectPool<StatusInfo>::Current().UsingCount(), infos + 2);
  wrapB->Destroy();
  EXPECT_EQ(setB.Destroyed, 1);
  EXPECT_EQ(Shared::ObjectPool<StatusInfo>::Current().UsingCount(), infos + 1);
  info->Release();
  EXPECT_EQ(Shared::ObjectPool<StatusInfo>::Current().UsingCount(), infos);

  Testing::LogCapture log;
  BufferDataReader reader(*FactoryA, nullptr);
  EXPECT_FALSE(dynamic_cast<ILogicStream*>(wrapA.get())->Receive(StreamId(4), reader));
  EXPECT_EQ(log.Texts().back(), "Wrong streamId!");
}

}  // namespace
