// Two peer worlds of one process over the world's own trusted units: the
// streams a unit's context holds in construction order (a tower two lower),
// and a hit, a partial shield and an impact made on the owner's peer
// leaving both peers' units byte-equal.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/model/BattleModelIds.h"
#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/trusted/algorithms/Causes.h"
#include "battle/trusted/algorithms/MutableTrajectories.h"
#include "battle/trusted/algorithms/Trajectories.h"
#include "battle/trusted/entities/StatusInfo.h"
#include "battle/trusted/events/BattleEvents.h"
#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/ai/AiConfiguration.h"
#include "battle/trusted/algorithms/DynamicData.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/impacts/CheatImpacts.h"
#include "battle/trusted/impacts/ForceImpacts.h"
#include "battle/trusted/impacts/ModifierImpacts.h"
#include "battle/trusted/impacts/RestrictionImpacts.h"
#include "battle/trusted/impacts/StrategiesForced.h"
#include "battle/trusted/impacts/StrategyFactory.h"
#include "battle/trusted/impacts/StrategiesSimple.h"
#include "battle/trusted/impacts/StrategyImpacts.h"
#include "battle/trusted/units/LogicSet.h"
#include "battle/trusted/world/PeerWorldSync.h"
#include "battle/trusted/world/SyncCheck.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "battle/trusted/world/UnitImpl.h"
#include "battle/trusted/tests/ImpactNodeRig.h"
#include "testing/LogCapture.h"
#include "testing/battle/AbilityDataRig.h"
#include "testing/battle/SyncRig.h"
#include "testing/trusted/DescribedStatus.h"
#include "testing/trusted/PeerWorlds.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace peer_real_units {

using namespace TrustedTestNames;
using namespace Shared::LogicSynchronizer;

const PlayerRole kP1(2, 0);
const PlayerRole kP2(3, 0);
// Description 10: a tower.
constexpr int16_t TOWER = 10;

RigOptions PeerOptions() {
  RigOptions options;
  options.realUnits = true;
  options.describe = [](std::vector<std::unique_ptr<Shared::Battle::Common::UnitDescriptionData>>& units) {
    units.push_back(Testing::Battle::Description(TOWER, UnitClassType::Tower));
    units.back()->Health = std::make_unique<Shared::Battle::Common::IntGrowParameter>(300, 0, 0);
  };
  return options;
}

// Every unit on both peers, under the same ids: a hero of each peer and a
// tower of the first.
struct PeerRealWorlds : Testing::Trusted::PeerWorlds {
  PeerRealWorlds() : PeerWorlds(PeerOptions(), kP1, kP2) {
    for (TrustedWorldRig* rig : {A.get(), B.get()}) {
      rig->SpawnUnit(EntityId(5), kP1, 7, Geom2d::Vector(1, 1), rig->Script->Spawners[0]);
      rig->SpawnUnit(EntityId(6), kP2, 7, Geom2d::Vector(3, 1), rig->Script->Spawners[0]);
      rig->SpawnUnit(EntityId(7), kP1, TOWER, Geom2d::Vector(6, 1));
    }
    Tick();
  }
  static UnitImpl* Real(TrustedWorldRig& rig, int32_t id) {
    IUnitImpl* unit = rig.World->FindUnitImpl(EntityId(id));
    return unit != nullptr ? dynamic_cast<UnitImpl*>(unit->Unit()) : nullptr;
  }
};

struct PeerRealUnits : ::testing::Test, PeerRealWorlds {
  // The unit's whole state on both peers.
  void ExpectEqual(int32_t id, const char* step) {
    UnitImpl* a = Real(*A, id);
    UnitImpl* b = Real(*B, id);
    ASSERT_NE(a, nullptr) << step;
    ASSERT_NE(b, nullptr) << step;
    EXPECT_EQ(Testing::Battle::FullState(*a->Data()), Testing::Battle::FullState(*b->Data())) << step;
    EXPECT_EQ(a->Health(), b->Health()) << step;
    EXPECT_EQ(a->Data()->HealthComponent()->Shield(), b->Data()->HealthComponent()->Shield()) << step;
  }
  // Unit id's copy on each peer with its impact set, and B's hero to strike it.
  void Copies(int32_t id, UnitImpl*& onA, UnitImpl*& onB, UnitImpl*& striker, LogicSet*& setA, LogicSet*& setB) {
    onA = Real(*A, id);
    onB = Real(*B, id);
    striker = Real(*B, 6);
    setA = nullptr;
    setB = nullptr;
    ASSERT_NE(onA, nullptr);
    ASSERT_NE(onB, nullptr);
    ASSERT_NE(striker, nullptr);
    setA = dynamic_cast<LogicSet*>(onA->LogicSet());
    setB = dynamic_cast<LogicSet*>(onB->LogicSet());
    ASSERT_NE(setA, nullptr);
    ASSERT_NE(setB, nullptr);
  }
};

// An impact's maker that counts the ends it is told of.
struct Maker final : ILogicImpactOwner {
  int32_t Ended = 0;
  void ImpactTerminated(LogicImpact* impact) override {
    (void)impact;
    ++Ended;
  }
};

std::vector<std::string> StreamNames(Shared::Battle::Common::UnitData& data) {
  std::vector<std::string> names;
  auto* context = data.SyncContext();
  if (context == nullptr) return names;
  for (uint16_t id = 2; id < 64; ++id) {
    std::string name = context->GetStreamName(StreamId(id));
    if (name.empty()) break;
    names.push_back(std::move(name));
  }
  return names;
}

// Position 2-3, shape 4, animation 5-11, effects 12-14, impacts with their
// moves and turns 15-18, the shield 19, health 20-25, slot replacement
// 26-27, the destruction mark 28;
// a tower's position is not wrapped, so its shape stream is 2 and all the
// rest come two lower.
TEST_F(PeerRealUnits, AUnitsContextHoldsItsStreamsInConstructionOrder) {
  std::vector<std::string> unit;
  for (int i = 0; i < 2; ++i) unit.push_back("WrapperIUnitPositionComponent");
  unit.push_back("WrapperIUnitShapeComponent");
  for (int i = 0; i < 7; ++i) unit.push_back("WrapperIUnitAnimationStateComponent");
  for (int i = 0; i < 3; ++i) unit.push_back("WrapperIVisualObjectSet");
  for (int i = 0; i < 4; ++i) unit.push_back("WrapperILogicImpactSet");
  unit.push_back("WrapperIModifyAbleParam");
  for (int i = 0; i < 6; ++i) unit.push_back("WrapperIHealthModifier");
  for (int i = 0; i < 2; ++i) unit.push_back("WrapperIAbilitySetComponentP2p");
  unit.push_back("WrapperIUnitImpl");
  const std::vector<std::string> tower(unit.begin() + 2, unit.end());
  for (TrustedWorldRig* rig : {A.get(), B.get()}) {
    for (int32_t id : {5, 6}) {
      UnitImpl* real = Real(*rig, id);
      ASSERT_NE(real, nullptr);
      EXPECT_EQ(StreamNames(*real->Data()), unit) << "unit " << id;
    }
    UnitImpl* real = Real(*rig, 7);
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(StreamNames(*real->Data()), tower);
    auto* context = Real(*rig, 5)->Data()->SyncContext();
    EXPECT_EQ(context->GetStreamName(StreamId(15)), "WrapperILogicImpactSet");
    EXPECT_EQ(context->GetStreamName(StreamId(18)), "WrapperILogicImpactSet");
    EXPECT_EQ(context->GetStreamName(StreamId(19)), "WrapperIModifyAbleParam");
    EXPECT_EQ(context->GetStreamName(StreamId(20)), "WrapperIHealthModifier");
    EXPECT_EQ(context->GetStreamName(StreamId(25)), "WrapperIHealthModifier");
    EXPECT_EQ(context->GetStreamName(StreamId(28)), "WrapperIUnitImpl");
    EXPECT_EQ(Real(*rig, 7)->Data()->SyncContext()->GetStreamName(StreamId(26)), "WrapperIUnitImpl");
  }
}

// On A, which owns unit 5: a shield impact, then hits of each mode (the
// first only partly taken by the shield, the next past it), an armor
// modifier; after the frames crossed, both peers' unit is the same bytes.
TEST_F(PeerRealUnits, AHitAPartialShieldAndAnImpactLeaveBothPeersEqual) {
  UnitImpl* onA = Real(*A, 5);
  UnitImpl* attacker = Real(*A, 6);
  ASSERT_NE(onA, nullptr);
  ASSERT_NE(attacker, nullptr);
  ExpectEqual(5, "at the start");
  const int32_t full = onA->Health();
  ASSERT_GT(full, 50);

  const auto shield = onA->LogicSet()->TryApplyImpact(ShieldImpact::Construct(onA->Id(), onA, 20.0f, nullptr));
  ASSERT_TRUE(shield.IsValid());
  EXPECT_EQ(onA->Data()->HealthComponent()->Shield(), 20);
  Tick();
  ExpectEqual(5, "the shield");
  EXPECT_EQ(Real(*B, 5)->Data()->HealthComponent()->Shield(), 20) << "the impact reached the other peer";

  struct Hit {
    const char* Name;
    ChangeHPMode Mode;
    float Damage;
  };
  const Hit hits[] = {{"physical, partly shielded", ChangeHPMode::Physical, 12.0f},
                      {"magical, past the shield", ChangeHPMode::Magical, 25.0f},
                      {"pure", ChangeHPMode::Pure, 7.0f}};
  int32_t before = onA->Health();
  for (const Hit& hit : hits) {
    bool lethal = false;
    bool absorbed = false;
    float delta = 0.0f;
    onA->TrustedUnitDefense()->ApplyDamage(nullptr, attacker, true, false, ChangeHPType::Direct, hit.Mode, hit.Damage,
                                            lethal, absorbed, delta);
    Tick();
    ExpectEqual(5, hit.Name);
    EXPECT_LE(onA->Health(), before) << hit.Name;
    before = onA->Health();
  }
  EXPECT_LT(onA->Health(), full) << "some damage passed the shield";
  EXPECT_EQ(onA->Data()->HealthComponent()->Shield(), 0) << "the shield is spent";

  const auto armor = onA->LogicSet()->TryApplyImpact(RpgParameterModifierImpact::Construct(
      onA->Id(), onA, Shared::Battle::Common::RpgParameter::Armor, 50.0f, true, nullptr));
  ASSERT_TRUE(armor.IsValid());
  Tick();
  ExpectEqual(5, "the armor modifier");
  onA->LogicSet()->RemoveImpact(armor);
  Tick();
  ExpectEqual(5, "the armor modifier removed");
  // B's frame reaches A one tick later; nothing B did undoes A's changes.
  Tick();
  ExpectEqual(5, "a tick later");
  ExpectEqual(6, "the other peer's hero");
}

// B's hero strikes units of A: the hit goes to A whole, before shields,
// and B's copy changes only when A's frame brings what A made of it. A
// shield absorbs a hit, then part of the next; a hit the unit catches as
// lethal raises the lethal-damage event of B's hero, and a killing hit the
// killing event of B's hero, on A, which made them, and on B, which
// replays them.
TEST_F(PeerRealUnits, AHitOnAUnitAnotherPeerOwnsIsMadeByTheOwnerAndCreditsTheStriker) {
  UnitImpl* heroA = Real(*A, 5);
  ASSERT_NE(heroA, nullptr);
  const int32_t full = heroA->Health();
  ASSERT_GT(full, 60);
  ASSERT_TRUE(heroA->LogicSet()->TryApplyImpact(ShieldImpact::Construct(heroA->Id(), heroA, 20.0f, nullptr)).IsValid());
  // On both copies, as the impact that sets it would be.
  for (TrustedWorldRig* rig : {A.get(), B.get()}) {
    Real(*rig, 5)->TrustedUnitParams()->CatchLethalDamage(Shared::ID<LogicImpact>(900));
  }
  Tick();
  ExpectEqual(5, "the shield");

  // What each world raised of the hits' events, once each, seen at the
  // end of each tick (before the tick's events go).
  std::set<std::string> raised;
  for (const auto& [name, rig] : {std::pair<const char*, TrustedWorldRig*>{"A", A.get()}, {"B", B.get()}}) {
    rig->Script->OnPostTick = [&raised, name = std::string(name), rig = rig] {
      auto& events = rig->World->EventManager();
      for (Events::KillingEvent* evt : events.Events<Events::KillingEvent>()) {
        // A unit's own end after its death names itself; only strikes count here.
        if (evt->AffectorId() == evt->TargetId()) continue;
        raised.insert(name + " kill " + std::to_string(evt->TargetId().mId) + " by " +
                      std::to_string(evt->AffectorId().mId));
      }
      for (Events::LethalDamageEvent* evt : events.Events<Events::LethalDamageEvent>()) {
        raised.insert(name + " lethal " + std::to_string(evt->TargetId().mId) + " by " +
                      std::to_string(evt->AffectorId().mId) + " ability " + std::to_string(evt->AbilityId()));
      }
    };
  }
  struct Row {
    const char* Name;
    int32_t Target;
    float Damage;
    // What B's copy tells of the hit: minus health and shield taken.
    int32_t Told;
    // A's unit after the frames crossed.
    int32_t Shield;
    int32_t HealthLost;
    bool Alive;
  };
  const Row rows[] = {{"taken by the shield", 5, 12.0f, -12, 8, 0, true},
                      {"past the shield", 5, 30.0f, -30, 0, 22, true},
                      {"caught as lethal", 5, 10000.0f, -(full - 22), 0, full - 1, true},
                      {"killing", 7, 10000.0f, -300, 0, 300, false}};
  for (const Row& row : rows) {
    UnitImpl* onA = Real(*A, row.Target);
    UnitImpl* onB = Real(*B, row.Target);
    UnitImpl* striker = Real(*B, 6);
    ASSERT_NE(onA, nullptr) << row.Name;
    ASSERT_NE(onB, nullptr) << row.Name;
    ASSERT_NE(striker, nullptr) << row.Name;
    const int32_t health = onB->Health();
    const int32_t shield = onB->Data()->HealthComponent()->Shield();
    HitSource source;
    source.AffectorId = striker->Id();
    source.SlotType = Shared::Battle::Common::AbilitySlotType::Active;
    source.AbilityId = 41;
    bool lethal = false;
    bool absorbed = false;
    float delta = 0.0f;
    const int32_t told = onB->TrustedUnitDefense()->ApplyDamageBy(source, nullptr, striker, true, false,
                                                                  ChangeHPType::Direct, ChangeHPMode::Pure, row.Damage,
                                                                  lethal, absorbed, delta);
    EXPECT_EQ(told, row.Told) << row.Name;
    EXPECT_EQ(absorbed, shield > 0) << row.Name;
    EXPECT_FALSE(lethal) << row.Name << ": only the owner knows";
    EXPECT_EQ(onB->Health(), health) << row.Name << ": B only asks";
    EXPECT_EQ(onB->Data()->HealthComponent()->Shield(), shield) << row.Name << ": B only asks";
    for (int i = 0; i < 6; ++i) Tick();
    onA = Real(*A, row.Target);
    if (!row.Alive && onA == nullptr) {
      // A killed unit that does not come back goes on both.
      EXPECT_EQ(Real(*B, row.Target), nullptr) << row.Name;
      continue;
    }
    ASSERT_NE(onA, nullptr) << row.Name;
    EXPECT_EQ(onA->Data()->HealthComponent()->Shield(), row.Shield) << row.Name;
    const int32_t start = row.Target == 5 ? full : 300;
    EXPECT_EQ(onA->IsAlive() ? start - onA->Health() : start, row.HealthLost) << row.Name;
    EXPECT_EQ(onA->IsAlive(), row.Alive) << row.Name;
    ExpectEqual(row.Target, row.Name);
  }
  EXPECT_EQ(raised, (std::set<std::string>{"A kill 7 by 6", "A lethal 5 by 6 ability 41", "B kill 7 by 6",
                                            "B lethal 5 by 6 ability 41"}));
  for (TrustedWorldRig* rig : {A.get(), B.get()}) rig->Script->OnPostTick = nullptr;
}

// The developer cheats' own impacts travel as the other impacts do: the
// accumulated parameter changes and the god-mode invulnerability reach the
// other peer, and their removal does too.
TEST_F(PeerRealUnits, TheCheatImpactsReachTheOtherPeer) {
  UnitImpl* onA = Real(*A, 5);
  ASSERT_NE(onA, nullptr);
  CheatRPGParamImpact* params = CheatRPGParamImpact::Construct(onA);
  params->AddParam(Shared::Battle::Common::RpgParameter::Armor, 40.0f, false);
  params->AddParam(Shared::Battle::Common::RpgParameter::Armor, 25.0f, true);
  const auto cheat = onA->LogicSet()->TryApplyImpact(params);
  ASSERT_TRUE(cheat.IsValid());
  Tick();
  ExpectEqual(5, "the cheat's parameters");

  const auto god = onA->LogicSet()->TryApplyImpact(GodModeInvulnerabilityImpact::Construct(onA));
  ASSERT_TRUE(god.IsValid());
  Tick();
  ExpectEqual(5, "god mode");
  UnitImpl* onB = Real(*B, 5);
  ASSERT_NE(onB, nullptr);
  EXPECT_TRUE(onB->Data()->UnitParametersComponent()->Invulnerable()) << "the invulnerability reached the other peer";

  onA->LogicSet()->RemoveImpact(god);
  onA->LogicSet()->RemoveImpact(cheat);
  Tick();
  Tick();
  ExpectEqual(5, "both removed");
  EXPECT_FALSE(onB->Data()->UnitParametersComponent()->Invulnerable());
}

// B's hero puts armor on A's tower, held by a maker of B's as a status's
// impact holds it: B only asks, and its copy changes only when A's frame
// brings A's copy of the impact (never before A's). B's end of it is asked
// of A as well (its maker told at once, its copy following A's frame); an
// end A makes of one B asked ends the one B's maker holds.
TEST_F(PeerRealUnits, AnImpactOnAUnitAnotherPeerOwnsIsPutOnAndTakenOffByTheOwner) {
  UnitImpl *onA, *onB, *striker;
  LogicSet *setA, *setB;
  ASSERT_NO_FATAL_FAILURE(Copies(7, onA, onB, striker, setA, setB));
  const auto armor = [](UnitImpl* unit) { return unit->TrustedUnitDefense()->Armor(); };
  const float base = armor(onA);
  ASSERT_EQ(armor(onB), base);
  // Ticks until both peers agree, B's copy never ahead of A's.
  const auto cross = [&](bool held, const char* step) {
    const float from = armor(onB);
    for (int i = 0; i < 6; ++i) {
      Tick();
      if (armor(onB) != from) {
        EXPECT_EQ(armor(onA), armor(onB)) << step << ": B's copy changed before A's, at tick " << i;
      }
    }
    ExpectEqual(7, step);
    EXPECT_EQ(armor(onB), armor(onA)) << step;
    EXPECT_EQ(armor(onA) != base, held) << step;
  };

  Maker first;
  RpgParameterModifierImpact* asked = RpgParameterModifierImpact::Construct(
      striker->Id(), onB, Shared::Battle::Common::RpgParameter::Armor, 40.0f, false, &first);
  const int32_t heldB = setB->ImpactsCount();
  const auto id = onB->LogicSet()->TryApplyImpact(asked);
  ASSERT_TRUE(id.IsValid());
  EXPECT_TRUE(asked->IsRequested());
  EXPECT_EQ(armor(onB), base) << "B only asks";
  EXPECT_EQ(setB->ImpactsCount(), heldB);
  EXPECT_EQ(setB->Requested().Count(), 1);
  cross(true, "asked");
  EXPECT_TRUE(setA->HasImpact(id)) << "A took it under B's id";
  EXPECT_TRUE(setB->HasImpact(id)) << "from A's frame";
  EXPECT_EQ(first.Ended, 0);
  EXPECT_TRUE(asked->IsRequested()) << "B's maker still holds its own";

  // B's maker ends it, as an impact's end does through the set.
  EXPECT_TRUE(onB->LogicSet()->RemoveImpact(id));
  EXPECT_EQ(first.Ended, 1) << "the maker is told at once";
  EXPECT_EQ(setB->Requested().Count(), 0);
  EXPECT_TRUE(setB->HasImpact(id)) << "B's copy keeps A's until A's frame";
  EXPECT_NE(armor(onB), base);
  cross(false, "its end asked");
  EXPECT_FALSE(setA->HasImpact(id));
  EXPECT_FALSE(setB->HasImpact(id));

  // Asked again; A ends this one itself.
  Maker second;
  const auto again = onB->LogicSet()->TryApplyImpact(RpgParameterModifierImpact::Construct(
      striker->Id(), onB, Shared::Battle::Common::RpgParameter::Armor, 25.0f, false, &second));
  ASSERT_TRUE(again.IsValid());
  EXPECT_NE(again, id);
  cross(true, "asked again");
  ASSERT_TRUE(setA->HasImpact(again));
  EXPECT_TRUE(onA->LogicSet()->RemoveImpact(again));
  EXPECT_EQ(second.Ended, 0) << "B hears of it in A's frame";
  cross(false, "ended by the owner");
  EXPECT_EQ(second.Ended, 1);
  EXPECT_EQ(setB->Requested().Count(), 0);
  EXPECT_EQ(setB->ImpactsCount(), heldB);
  EXPECT_EQ(setA->ImpactsCount(), heldB);
  EXPECT_EQ(first.Ended, 1);
}

// A request still out when the unit goes ends with it: its maker is told.
TEST_F(PeerRealUnits, AnImpactStillAskedEndsWhenTheUnitGoes) {
  Maker maker;
  UnitImpl *onA, *onB, *striker;
  LogicSet *setA, *setB;
  ASSERT_NO_FATAL_FAILURE(Copies(7, onA, onB, striker, setA, setB));
  ASSERT_TRUE(onB->LogicSet()
                  ->TryApplyImpact(RpgParameterModifierImpact::Construct(
                      striker->Id(), onB, Shared::Battle::Common::RpgParameter::Armor, 40.0f, false, &maker))
                  .IsValid());
  EXPECT_EQ(setB->Requested().Count(), 1);
  setB->RemoveAllImpacts();
  EXPECT_EQ(maker.Ended, 1);
  EXPECT_EQ(setB->Requested().Count(), 0);
}

// A's hero walks in A's ticks (moves made after the tick ended the last
// chunk, as its movement makes them); B, behind, replays several of A's
// ticks within one of its own: a move blending the external share, a tick
// without a move, a move ignoring collisions. Each of A's records (chunk
// start, end, share, collision type) must hold on B as it replays it, and
// after B's tick the hero is the same bytes on both.
TEST_F(PeerRealUnits, OwnerTicksReplayedWithinOneTickKeepEachTicksChunk) {
  using Shared::Battle::Common::MoveCollisionType;
  struct Move {
    bool Moves;
    Geom2d::Vector To;
    float External;
    MoveCollisionType Collision;
  };
  // Rounds of A's ticks, B ticking once after each round.
  const std::vector<std::vector<Move>> rounds = {
      {{true, {2.0f, 1.0f}, 0.5f, MoveCollisionType::WithCollisions},
       {true, {2.5f, 1.5f}, 0.0f, MoveCollisionType::WithCollisions},
       {false, {}, 0.0f, MoveCollisionType::WithCollisions},
       {true, {3.0f, 2.0f}, 1.0f, MoveCollisionType::IgnoreCollisions}},
      {{true, {3.5f, 2.0f}, 0.25f, MoveCollisionType::IgnoreCollisions}},
      {{false, {}, 0.0f, MoveCollisionType::WithCollisions},
       {true, {4.0f, 2.5f}, 0.0f, MoveCollisionType::WithCollisions}},
  };
  A->World->Peer()->Check().SetEnabled(true);
  std::vector<int32_t> replayed;
  B->World->Peer()->Check().SetStateObserver(
      [&replayed](bool recorded, PlayerRole owner, int32_t tick, EntityId unit, const SyncObjectState&) {
        if (!recorded && owner == kP1 && unit == EntityId(5)) replayed.push_back(tick);
      });
  const Move* current = nullptr;
  A->Script->OnPostTick = [this, &current] {
    if (current == nullptr || !current->Moves) return;
    Real(*A, 5)->Data()->PositionComponent()->SetPosition(current->To, Geom2d::Rotation::Identity, current->External,
                                                          current->Collision);
  };
  int32_t ownerTicks = 0;
  for (size_t round = 0; round < rounds.size(); ++round) {
    for (const Move& move : rounds[round]) {
      current = &move;
      A->Tick();
      ++ownerTicks;
    }
    current = nullptr;
    B->Tick();
    const std::string step = "after round " + std::to_string(round);
    EXPECT_EQ(int32_t(replayed.size()), ownerTicks) << step;
    const std::optional<SyncDivergence>& divergence = B->World->Peer()->Check().FirstDivergence();
    EXPECT_FALSE(divergence.has_value()) << step << ": " << (divergence ? divergence->ToString() : std::string());
    ExpectEqual(5, step.c_str());
  }
  const Geom2d::Vector end = Real(*B, 5)->Data()->PositionComponent()->Position();
  EXPECT_EQ(end.x, 4.0f);
  EXPECT_EQ(end.y, 2.5f);
  A->Script->OnPostTick = nullptr;
}

// A move is taken only for a movement impact the owner holds of a caster
// the asker may act for: B asking A to move A's hero for A's own dash, or
// for an impact A does not hold, moves nothing.
TEST_F(PeerRealUnits, AMoveForAnImpactOfACasterTheAskerMayNotActForIsRefused) {
  using Shared::Battle::Common::UnitMoveType;
  Testing::LogCapture log;
  UnitImpl* onA = Real(*A, 5);
  UnitImpl* onB = Real(*B, 5);
  ASSERT_NE(onA, nullptr);
  ASSERT_NE(onB, nullptr);
  const ID<LogicImpact> own = onA->LogicSet()->TryApplyImpact(ForceMovementImpact::Construct(
      ImpactType::DashPushPull, onA->Id(), onA, A->World->TickStart(), Shared::DeltaTime(5000), 0, nullptr));
  ASSERT_TRUE(own.IsValid());
  Tick();
  Tick();
  ASSERT_NE(onB->LogicSet()->LastImpactOfType(ImpactType::DashPushPull), nullptr) << "B holds A's copy";
  const Geom2d::Vector at = onA->Position();
  const Shared::DeltaTime tick(TrustedWorldRig::TICK_MS);
  EXPECT_TRUE(onB->LogicSet()->AskForceMove(own, tick, Geom2d::Vector(4, 4), UnitMoveType::DashPushPull, false, 0.0f));
  EXPECT_TRUE(onB->LogicSet()->AskForceMove(ID<LogicImpact>(977), tick, Geom2d::Vector(4, 4),
                                            UnitMoveType::DashPushPull, false, 0.0f));
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(onA->Position().x, at.x);
  EXPECT_EQ(onA->Position().y, at.y);
  const std::vector<std::string> texts = log.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Move for impact " + own.ToString() + " refused from a peer"),
            texts.end());
  ExpectEqual(5, "nothing moved");
}

// A knockback B's status asked of A, of 10 units a second (half a unit a
// tick): a move B asks for it anywhere, or just past half a unit, moves
// nothing (logged once however often asked), one within it moves A's hero
// as asked for both peers. The speed travels with the impact.
TEST_F(PeerRealUnits, AnAskedMovePastWhatItsImpactMovesInATickIsRefused) {
  using Shared::Battle::Common::UnitMoveType;
  Testing::LogCapture log;
  UnitImpl* onA = Real(*A, 5);
  UnitImpl* onB = Real(*B, 5);
  UnitImpl* striker = Real(*B, 6);
  ASSERT_NE(onA, nullptr);
  ASSERT_NE(onB, nullptr);
  ASSERT_NE(striker, nullptr);
  A->World->Peer()->Check().SetEnabled(true);
  KnockImpact* knock = KnockImpact::Construct(ImpactType::Knockback, striker->Id(), onB, B->World->TickStart(),
                                              Shared::DeltaTime(5000), nullptr);
  knock->SetMoveSpeed(10.0f);
  const ID<LogicImpact> id = onB->LogicSet()->TryApplyImpact(knock);
  ASSERT_TRUE(id.IsValid());
  Tick();
  Tick();
  auto* held = dynamic_cast<KnockImpact*>(onA->LogicSet()->LastImpactOfType(ImpactType::Knockback));
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->MoveSpeed(), 10.0f);
  ASSERT_EQ(onA->Position().x, 1.0f);
  ASSERT_EQ(onA->Position().y, 1.0f);
  struct Ask {
    const char* Name;
    Geom2d::Vector To;
    bool Moves;
  };
  const Ask asks[] = {
      {"anywhere", {9.0f, 7.0f}, false},
      // 0.515 of a unit.
      {"just past half a unit", {1.5f, 1.125f}, false},
      // 0.45 of a unit.
      {"within", {1.25f, 1.375f}, true},
  };
  const Shared::DeltaTime tick(TrustedWorldRig::TICK_MS);
  for (const Ask& ask : asks) {
    const Geom2d::Vector before = onA->Position();
    EXPECT_TRUE(onB->LogicSet()->AskForceMove(id, tick, ask.To, UnitMoveType::Knockback, true, 0.0f)) << ask.Name;
    Tick();
    Tick();
    const Geom2d::Vector want = ask.Moves ? ask.To : before;
    EXPECT_EQ(onA->Position().x, want.x) << ask.Name;
    EXPECT_EQ(onA->Position().y, want.y) << ask.Name;
    ExpectEqual(5, ask.Name);
  }
  const std::vector<std::string> texts = log.Texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(),
                       "Move for impact " + id.ToString() + " refused: farther than the impact moves its unit"),
            1);
  const std::optional<SyncDivergence>& divergence = B->World->Peer()->Check().FirstDivergence();
  EXPECT_FALSE(divergence.has_value()) << (divergence ? divergence->ToString() : std::string());
}

// A status as the sets see it, with a description that travels: known on
// every peer by its status id.
using HeldStatus = Testing::Trusted::DescribedStatus;

// A rotate impact of B's status on A's hero turns it: B asks, A turns its
// hero for both peers, the sync check finding nothing. A turn asked for a
// status A does not hold, or for A's own status (an affector B may not act
// for), turns nothing.
TEST_F(PeerRealUnits, AnotherPeersTurnOfAUnitIsMadeByTheOwnerForAStatusItHolds) {
  Testing::LogCapture log;
  UnitImpl* onA = Real(*A, 5);
  UnitImpl* onB = Real(*B, 5);
  ASSERT_NE(onA, nullptr);
  ASSERT_NE(onB, nullptr);
  A->World->Peer()->Check().SetEnabled(true);
  HeldStatus fromB(31, 6, kP2, 44);
  HeldStatus own(32, 5, kP1, 45);
  const StatusId inSetB = onB->LogicSet()->AddStatus(&fromB);
  const StatusId inSetA = onA->LogicSet()->AddStatus(&own);
  ASSERT_TRUE(inSetB.IsValid());
  ASSERT_TRUE(inSetA.IsValid());
  // Gone from both sets before they are.
  struct Remove {
    UnitImpl* A;
    UnitImpl* B;
    StatusId InA, InB;
    ~Remove() {
      B->LogicSet()->RemoveStatus(InB, kP2);
      A->LogicSet()->RemoveStatus(InA, kP1);
    }
  } remove{onA, onB, inSetA, inSetB};
  Tick();
  Tick();
  const StatusId fromBId = fromB.GetStatusId();
  const StatusId ownId = own.GetStatusId();
  ASSERT_NE(onA->LogicSet()->GetStatus(fromBId), nullptr);
  ASSERT_NE(onB->LogicSet()->GetStatus(ownId), nullptr);
  const float start = onA->Data()->Direction().Angle();
  struct Ask {
    const char* Name;
    StatusId Status;
    float Angle;
    bool Turns;
  };
  const Ask asks[] = {
      {"for A's own status", ownId, 2.0f, false},
      {"for a status A does not hold", StatusId(977), 2.5f, false},
      {"for B's status", fromBId, 1.0f, true},
  };
  for (const Ask& ask : asks) {
    EXPECT_TRUE(onB->LogicSet()->AskForceRotate(ask.Status, ask.Angle)) << ask.Name << ": B only asks";
    EXPECT_EQ(onB->Data()->Direction().Angle(), start) << ask.Name << ": B's copy waits for A";
    Tick();
    Tick();
    const float want = ask.Turns ? Geom2d::Rotation(ask.Angle).Angle() : start;
    EXPECT_EQ(onA->Data()->Direction().Angle(), want) << ask.Name;
    EXPECT_EQ(onB->Data()->Direction().Angle(), want) << ask.Name;
    ExpectEqual(5, ask.Name);
  }
  EXPECT_NE(onA->Data()->Direction().Angle(), start);
  const std::vector<std::string> texts = log.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Turn for status " + ownId.ToString() + " refused from a peer"),
            texts.end());
  const std::optional<SyncDivergence>& divergence = B->World->Peer()->Check().FirstDivergence();
  EXPECT_FALSE(divergence.has_value()) << (divergence ? divergence->ToString() : std::string());
}

// B's own nodes of its status on A's hero, as they run on B: a wind's
// update asks A to move the hero by what the wind does in a tick (10 units
// a second east), a rotation asks A to turn it along its trajectory
// (north). A makes both, for both peers, the sync check finding nothing;
// B's copy never moves or turns before A's frame says so.
TEST_F(PeerRealUnits, AWindAndARotationOfAnotherPeersStatusAskTheOwner) {
  UnitImpl* onA = Real(*A, 5);
  UnitImpl* onB = Real(*B, 5);
  UnitImpl* striker = Real(*B, 6);
  ASSERT_NE(onA, nullptr);
  ASSERT_NE(onB, nullptr);
  ASSERT_NE(striker, nullptr);
  A->World->Peer()->Check().SetEnabled(true);
  HeldStatus status(31, 6, kP2, 44);
  const StatusId inSetB = onB->LogicSet()->AddStatus(&status);
  ASSERT_TRUE(inSetB.IsValid());
  Tick();
  Tick();
  ImpactNodeTest::FakeTrajectoryProvider path;
  path.Path.Direction = Geom2d::Vector(0, 1);
  FatAlgorithmContext* context = Shared::ObjectPool<FatAlgorithmContext>::Allocate();
  context->SetWorld(B->World.get());
  context->AppendDData(&path);
  std::vector<UnitProviderWrapper*> providers;
  const auto provider = [&providers](IUnitImpl* unit) {
    providers.push_back(UnitProviderWrapper::Create(unit));
    return providers.back();
  };
  auto windData = std::make_shared<Shared::Battle::Common::DirectionForceFieldSData>();
  windData->Direction = Testing::AbilityData::Rune<Shared::Battle::Common::IntRuneStaticData>({0});
  windData->Velocity = Testing::AbilityData::Rune<Shared::Battle::Common::FloatRuneStaticData>({10.0f});
  Wind* wind = Shared::ObjectPool<Wind>::Allocate();
  wind->InitConstruct(windData, *context, status.Info(), provider(striker), provider(onB));
  auto rotateData = std::make_shared<Shared::Battle::Common::RotateSData>();
  rotateData->TrajectoryProviderId = 0;
  Rotate* rotate = Shared::ObjectPool<Rotate>::Allocate();
  rotate->InitConstruct(rotateData, *context, status.Info(), provider(striker), provider(onB));

  ASSERT_TRUE(wind->Start(B->World->TickStart(), Shared::DeltaTime(1000)));
  ASSERT_NE(wind->CurrentLogicImpact(), nullptr);
  EXPECT_TRUE(wind->CurrentLogicImpact()->IsRequested()) << "B only asks";
  ASSERT_TRUE(rotate->Start(B->World->TickStart(), Shared::DeltaTime(1000)));
  EXPECT_EQ(onB->Data()->Direction().Angle(), onA->Data()->Direction().Angle()) << "B's copy waits for A";
  Tick();
  Tick();
  EXPECT_NE(onA->LogicSet()->LastImpactOfType(ImpactType::SingularityWind), nullptr) << "A holds the wind";
  EXPECT_EQ(onA->Data()->Direction().Angle(), Geom2d::Rotation(Geom2d::Vector(0, 1)).Angle()) << "and turned";
  // Each update's push, asked while B's copy is still a round trip behind.
  for (int32_t step = 1; step <= 3; ++step) {
    const float before = onB->Position().x;
    wind->Update();
    EXPECT_EQ(onB->Position().x, before) << "step " << step << ": B's copy waits for A";
    Tick();
  }
  Tick();
  Tick();
  EXPECT_FLOAT_EQ(onA->Position().x, 2.5f);
  EXPECT_EQ(onA->Position().y, 1.0f);
  ExpectEqual(5, "pushed");
  rotate->Stop(B->World->TickStart());
  wind->Stop(B->World->TickStart());
  Tick();
  Tick();
  EXPECT_EQ(onA->LogicSet()->LastImpactOfType(ImpactType::SingularityWind), nullptr);
  const std::optional<SyncDivergence>& divergence = B->World->Peer()->Check().FirstDivergence();
  EXPECT_FALSE(divergence.has_value()) << (divergence ? divergence->ToString() : std::string());
  rotate->Release();
  wind->Release();
  for (UnitProviderWrapper* p : providers) p->Release();
  context->Release();
  onB->LogicSet()->RemoveStatus(inSetB, kP2);
  Tick();
}

// B's own singularity of its status on A's hero, as it runs on B: each
// update names the field's centre, and A works the pull (or push) out from
// where it has the hero, 10 units a second, so that the hero rests on the
// border (1.75) as the force would stop it in one process, though B asks
// four times while its copy is a round trip behind (four of its pushes
// would have taken the hero past the centre). Both peers equal, the sync
// check finding nothing.
TEST(PeerRealUnitsForces, ASingularityOfAnotherPeersStatusStopsTheOwnersUnitAtItsBorder) {
  struct Row {
    const char* Name;
    Geom2d::Vector Centre;
    float Velocity;
    float Border;
  };
  const Row rows[] = {
      {"a pull towards (2, 1) resting 0.25 from it", {2.0f, 1.0f}, 10.0f, 0.25f},
      {"a push away from (0.75, 1) resting 1 from it", {0.75f, 1.0f}, -10.0f, 1.0f},
  };
  for (const Row& row : rows) {
    PeerRealWorlds peers;
    UnitImpl* onA = PeerRealWorlds::Real(*peers.A, 5);
    UnitImpl* onB = PeerRealWorlds::Real(*peers.B, 5);
    UnitImpl* striker = PeerRealWorlds::Real(*peers.B, 6);
    ASSERT_NE(onA, nullptr) << row.Name;
    ASSERT_NE(onB, nullptr) << row.Name;
    ASSERT_NE(striker, nullptr) << row.Name;
    ASSERT_EQ(onA->Position().x, 1.0f) << row.Name;
    peers.A->World->Peer()->Check().SetEnabled(true);
    HeldStatus status(31, 6, kP2, 44);
    const StatusId inSetB = onB->LogicSet()->AddStatus(&status);
    ASSERT_TRUE(inSetB.IsValid()) << row.Name;
    peers.Tick();
    peers.Tick();
    ImpactNodeTest::FakeTrajectoryProvider centre;
    centre.Path.At = row.Centre;
    FatAlgorithmContext* context = Shared::ObjectPool<FatAlgorithmContext>::Allocate();
    context->SetWorld(peers.B->World.get());
    context->AppendDData(&centre);
    std::vector<UnitProviderWrapper*> providers;
    const auto provider = [&providers](IUnitImpl* unit) {
      providers.push_back(UnitProviderWrapper::Create(unit));
      return providers.back();
    };
    auto data = std::make_shared<Shared::Battle::Common::PositionForceFieldSData>();
    data->TrajectoryProviderId = 0;
    data->Velocity = Testing::AbilityData::Rune<Shared::Battle::Common::FloatRuneStaticData>({row.Velocity});
    data->Border = Testing::AbilityData::Rune<Shared::Battle::Common::FloatRuneStaticData>({row.Border});
    Singularity* field = Shared::ObjectPool<Singularity>::Allocate();
    field->InitConstruct(data, *context, status.Info(), provider(striker), provider(onB));
    ASSERT_TRUE(field->Start(peers.B->World->TickStart(), Shared::DeltaTime(1000))) << row.Name;
    ASSERT_NE(field->CurrentLogicImpact(), nullptr) << row.Name;
    EXPECT_TRUE(field->CurrentLogicImpact()->IsRequested()) << row.Name << ": B only asks";
    peers.Tick();
    peers.Tick();
    ASSERT_NE(onA->LogicSet()->LastImpactOfType(ImpactType::SingularityWind), nullptr) << row.Name << ": A holds it";
    std::vector<float> seen;
    for (int32_t step = 1; step <= 4; ++step) {
      const float before = onB->Position().x;
      field->Update();
      EXPECT_EQ(onB->Position().x, before) << row.Name << ", step " << step << ": B's copy waits for A";
      peers.Tick();
      seen.push_back(onA->Position().x);
    }
    for (int i = 0; i < 3; ++i) {
      peers.Tick();
      seen.push_back(onA->Position().x);
    }
    for (size_t k = 0; k < seen.size(); ++k) {
      EXPECT_LE(seen[k], 1.75f + 1e-5f) << row.Name << ", tick " << k << ": never past the border";
    }
    EXPECT_FLOAT_EQ(onA->Position().x, 1.75f) << row.Name;
    EXPECT_EQ(onA->Position().y, 1.0f) << row.Name;
    EXPECT_EQ(onB->Position().x, onA->Position().x) << row.Name;
    field->Stop(peers.B->World->TickStart());
    peers.Tick();
    peers.Tick();
    EXPECT_EQ(onA->LogicSet()->LastImpactOfType(ImpactType::SingularityWind), nullptr) << row.Name;
    const std::optional<SyncDivergence>& divergence = peers.B->World->Peer()->Check().FirstDivergence();
    EXPECT_FALSE(divergence.has_value()) << row.Name << ": " << (divergence ? divergence->ToString() : std::string());
    field->Release();
    for (UnitProviderWrapper* p : providers) p->Release();
    context->Release();
    onB->LogicSet()->RemoveStatus(inSetB, kP2);
    peers.Tick();
  }
}

// A forced strategy B's status asked of A that gives up on A (a panic whose
// zone A's hero is outside of) has its impact ended by A for both peers;
// the maker of B's hears of it from A's frame.
TEST_F(PeerRealUnits, AnAskedForcedStrategyThatGivesUpOnTheOwnerEndsItsImpact) {
  Maker maker;
  UnitImpl *onA, *onB, *striker;
  LogicSet *setA, *setB;
  ASSERT_NO_FATAL_FAILURE(Copies(5, onA, onB, striker, setA, setB));
  // Heroes' strategies step from 2 s into the battle on.
  while (A->World->TickStart() < Shared::Time::FromSeconds(2.0)) Tick();
  const ID<LogicImpact> id = onB->LogicSet()->TryApplyImpact(BehaviourImpact::Construct(
      ImpactType::Panic, striker->Id(), onB,
      std::make_shared<PanicStrategy>(striker, Geom2d::Vector(50, 50), 1.0f, 0.5f), 0.0f, &maker));
  ASSERT_TRUE(id.IsValid());
  // A takes it in its next tick, its strategy gives up at its first step,
  // and A's frame of that tick brings both to B.
  Tick();
  EXPECT_EQ(maker.Ended, 0) << "B's maker hears of it from A";
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_FALSE(setA->HasImpact(id)) << "A ended it once its strategy gave up";
  EXPECT_FALSE(setB->HasImpact(id));
  EXPECT_EQ(maker.Ended, 1);
  EXPECT_EQ(setB->Requested().Count(), 0);
  ExpectEqual(5, "the panic ended");
}

// A's battle script puts its hero somewhere before A's tick ends the hero's
// movement chunk (as a scripted teleport does), the hero's own move comes
// after the end; B replays each on its side of the end as A made them, and
// the sync check finds the hero's chunk the same on both.
TEST_F(PeerRealUnits, APositionSetBeforeTheOwnersChunksEndReplaysBeforeIt) {
  using Shared::Battle::Common::MoveCollisionType;
  A->World->Peer()->Check().SetEnabled(true);
  float x = 2.0f;
  A->Script->OnTick = [this, &x] {
    Real(*A, 5)->Data()->PositionComponent()->SetPosition(Geom2d::Vector(x, 1.0f), Geom2d::Rotation::Identity, 1.0f,
                                                          MoveCollisionType::Teleport);
  };
  A->Script->OnPostTick = [this, &x] {
    Real(*A, 5)->Data()->PositionComponent()->SetPosition(Geom2d::Vector(x, 1.5f), Geom2d::Rotation::Identity, 0.5f,
                                                          MoveCollisionType::WithCollisions);
  };
  for (int32_t step = 0; step < 4; ++step, x += 0.5f) {
    Tick();
    const std::string name = "step " + std::to_string(step);
    const std::optional<SyncDivergence>& divergence = B->World->Peer()->Check().FirstDivergence();
    EXPECT_FALSE(divergence.has_value()) << name << ": " << (divergence ? divergence->ToString() : std::string());
    ExpectEqual(5, name.c_str());
  }
  A->Script->OnTick = nullptr;
  A->Script->OnPostTick = nullptr;
}

// B's hero puts on A's hero what does not change a parameter the other
// impacts change: a forced behaviour, a custom strategy, an immunity, a
// move along a path, a blink, a wind's or a singularity's force. B only
// asks, the owner holds and moves its unit, and both peers' copies go
// through the same states, the sync check finding nothing. Made straight
// on B's copy (the routing off), the copies part and the check says so.
TEST(PeerRealUnitsKinds, AnotherPeersForcedBehaviourImmunityOrMoveReachesTheOwner) {
  using Shared::Battle::Common::UnitMoveType;
  struct Side {
    UnitImpl* Target;
    UnitImpl* Striker;
    LogicSet* Set;
  };
  struct Row {
    const char* Name;
    // The impact B's hero makes, or null for a move alone.
    std::function<LogicImpact*(const Side&)> Make;
    ImpactType Type;
    // Moves asked each tick while the impact lasts (none: it only stays).
    UnitMoveType Move;
    std::vector<Geom2d::Vector> Path;
    // Made on B's copy itself, past the owner.
    bool RoutingOff;
    // A centred force's centre, which B names in each ask.
    std::optional<Geom2d::Vector> Centre = std::nullopt;
  };
  const auto charm = [](ImpactType type) {
    return [type](const Side& b) -> LogicImpact* {
      std::shared_ptr<Shared::Battle::Trusted::Strategy> strategy;
      switch (type) {
        case ImpactType::Charm:
          strategy = std::make_shared<CharmStrategy>(b.Striker, 1.5f, true);
          break;
        case ImpactType::Fear:
          strategy = std::make_shared<FearStrategy>(b.Striker, 4.0f, false);
          break;
        case ImpactType::Taunt:
          strategy = std::make_shared<TauntStrategy>(b.Striker);
          break;
        default:
          strategy = std::make_shared<PanicStrategy>(b.Striker, Geom2d::Vector(1, 2), 3.0f, 0.5f);
          break;
      }
      return BehaviourImpact::Construct(type, b.Striker->Id(), b.Target, std::move(strategy), 0.25f, nullptr);
    };
  };
  static const int32_t kStunOnly[] = {int32_t(ImpactType::Stun)};
  static Shared::Battle::Common::StatusCheckParamsData kNegative = [] {
    Shared::Battle::Common::StatusCheckParamsData params;
    params.State = Shared::Battle::Common::StatusState::Negative;
    params.Tags = 1u << 2;
    return params;
  }();
  const auto force = [](ImpactType type) {
    return [type](const Side& b) -> LogicImpact* {
      return ForceMovementImpact::Construct(type, b.Striker->Id(), b.Target, b.Target->World()->TickStart(),
                                            Shared::DeltaTime(1000), 0, nullptr);
    };
  };
  // 10 units a second: half a unit a tick.
  const auto wind = [](const Side& b) -> LogicImpact* {
    DirectionForce* blow = Shared::ObjectPool<DirectionForce>::Allocate();
    blow->InitConstruct(0, 10.0f);
    return ForceImpact::Construct(b.Striker->Id(), b.Target, blow, nullptr);
  };
  // 10 units a second towards a centre, resting 0.5 from it.
  const auto singularity = [](const Side& b) -> LogicImpact* {
    PositionForce* pull = Shared::ObjectPool<PositionForce>::Allocate();
    pull->InitConstruct(nullptr, 10.0f, 0.5f);
    return ForceImpact::Construct(b.Striker->Id(), b.Target, pull, nullptr);
  };
  // A scenario's strategy with its configuration's waypoints.
  const auto custom = [](const Side& b) -> LogicImpact* {
    Shared::Battle::Trusted::Ai::AiConfiguration::RegisterReader();
    std::shared_ptr<Shared::Battle::Trusted::Strategy> strategy =
        Factory::CreateStrategy(Shared::Battle::Common::StrategyType::ReturnToOrigin, b.Target);
    BehaviourImpact* impact =
        BehaviourImpact::Construct(ImpactType::CustomStrategy, b.Striker->Id(), b.Target, std::move(strategy), 0.0f,
                                   nullptr);
    auto configuration = std::make_unique<Shared::Battle::Trusted::Ai::AiConfiguration>();
    configuration->mName = "TeplateWithCustomWP";
    configuration->CustomWp = std::vector<Geom2d::Vector>{{2, 2}, {5, 1}};
    impact->DescribeCustom(Shared::Battle::Common::StrategyType::ReturnToOrigin, 0, std::move(configuration));
    return impact;
  };
  const std::vector<Geom2d::Vector> dash = {{1.5f, 1.0f}, {2.0f, 1.25f}, {2.5f, 1.5f}};
  const std::vector<Geom2d::Vector> blown = {{1.5f, 1.0f}, {2.0f, 1.0f}, {2.5f, 1.0f}};
  const Row rows[] = {
      {"charm", charm(ImpactType::Charm), ImpactType::Charm, UnitMoveType::Unknown, {}, false},
      {"fear", charm(ImpactType::Fear), ImpactType::Fear, UnitMoveType::Unknown, {}, false},
      {"taunt", charm(ImpactType::Taunt), ImpactType::Taunt, UnitMoveType::Unknown, {}, false},
      {"panic", charm(ImpactType::Panic), ImpactType::Panic, UnitMoveType::Unknown, {}, false},
      {"impact immunity",
       [](const Side& b) -> LogicImpact* {
         return ImmunityImpact::Construct(b.Striker->Id(), b.Target, kStunOnly, false, nullptr);
       },
       ImpactType::ImpactImmunity, UnitMoveType::Unknown, {}, false},
      {"status immunity",
       [](const Side& b) -> LogicImpact* {
         return StatusImmunityImpact::Construct(nullptr, b.Striker->Id(), b.Target, &kNegative, false, 2, nullptr);
       },
       ImpactType::StatusImmunity, UnitMoveType::Unknown, {}, false},
      {"dash", force(ImpactType::DashPushPull), ImpactType::DashPushPull, UnitMoveType::DashPushPull, dash, false},
      {"knockback",
       [](const Side& b) -> LogicImpact* {
         return KnockImpact::Construct(ImpactType::Knockback, b.Striker->Id(), b.Target,
                                       b.Target->World()->TickStart(), Shared::DeltaTime(1000), nullptr);
       },
       ImpactType::Knockback, UnitMoveType::Knockback, {{0.5f, 1.0f}, {0.0f, 1.0f}}, false},
      {"blink", force(ImpactType::TeleportBlink), ImpactType::TeleportBlink, UnitMoveType::TeleportBlink,
       {{4.0f, 3.0f}}, false},
      {"custom strategy", custom, ImpactType::CustomStrategy, UnitMoveType::Unknown, {}, false},
      {"wind", wind, ImpactType::SingularityWind, UnitMoveType::DashPushPull, blown, false},
      {"singularity", singularity, ImpactType::SingularityWind, UnitMoveType::DashPushPull,
       {{1.5f, 1.0f}, {2.0f, 1.0f}}, false, Geom2d::Vector(4.0f, 1.0f)},
      {"a charm on B's copy itself", charm(ImpactType::Charm), ImpactType::Charm, UnitMoveType::Unknown, {}, true},
      {"a custom strategy on B's copy itself", custom, ImpactType::CustomStrategy, UnitMoveType::Unknown, {}, true},
      {"a dash on B's copy itself", force(ImpactType::DashPushPull), ImpactType::DashPushPull,
       UnitMoveType::DashPushPull, dash, true},
  };
  const Shared::DeltaTime tick(TrustedWorldRig::TICK_MS);
  for (const Row& row : rows) {
    PeerRealWorlds peers;
    const auto side = [](TrustedWorldRig& rig) {
      UnitImpl* target = PeerRealWorlds::Real(rig, 5);
      return Side{target, PeerRealWorlds::Real(rig, 6), dynamic_cast<LogicSet*>(target->LogicSet())};
    };
    const Side a = side(*peers.A);
    const Side b = side(*peers.B);
    ASSERT_NE(a.Set, nullptr) << row.Name;
    ASSERT_NE(b.Set, nullptr) << row.Name;
    peers.A->World->Peer()->Check().SetEnabled(true);
    // The unit's bytes and the impacts held on it, by type.
    const auto state = [](const Side& of) {
      const std::vector<uint8_t> bytes = Testing::Battle::FullState(*of.Target->Data());
      std::string text(bytes.begin(), bytes.end());
      for (int32_t type = 0; type < int32_t(ImpactType::MAX); ++type) {
        if (LogicImpact* held = of.Set->LastImpactOfType(ImpactType(type))) {
          text += " " + std::to_string(type) + ":" + std::to_string(held->Id().SerializeTo());
        }
      }
      return text;
    };
    std::vector<std::string> seenA;
    std::vector<std::string> seenB;
    const auto tickBoth = [&] {
      peers.Tick();
      for (auto [seen, from] : {std::pair{&seenA, &a}, std::pair{&seenB, &b}}) {
        std::string now = state(*from);
        if (seen->empty() || seen->back() != now) seen->push_back(std::move(now));
      }
    };
    const Geom2d::Vector start = a.Target->Position();

    LogicImpact* impact = row.Make(b);
    ID<LogicImpact> id = ID<LogicImpact>::Invalid;
    if (row.RoutingOff) {
      id = b.Set->GenNewImpactId();
      ASSERT_TRUE(b.Set->TryAddImpact(id, impact)) << row.Name;
    } else {
      id = b.Target->LogicSet()->TryApplyImpact(impact);
      ASSERT_TRUE(id.IsValid()) << row.Name;
      EXPECT_TRUE(impact->IsRequested()) << row.Name << ": B only asks";
    }
    bool heldOnA = false;
    for (size_t step = 0; step < std::max<size_t>(row.Path.size(), 1) + 3; ++step) {
      if (step < row.Path.size()) {
        if (row.RoutingOff) {
          b.Target->ForcedMove(tick, row.Path[step] - b.Target->Position(), row.Move, false);
        } else if (row.Centre) {
          // A centred force names its centre; the owner pulls from where it has the unit.
          EXPECT_TRUE(b.Set->AskForceMove(id, tick, *row.Centre, row.Move, false, 0.0f)) << row.Name;
        } else if (row.Type == ImpactType::SingularityWind) {
          // A force asks its push of the tick.
          const Geom2d::Vector from = step > 0 ? row.Path[step - 1] : start;
          EXPECT_TRUE(b.Set->AskForceMove(id, tick, row.Path[step] - from, row.Move, false, 0.0f)) << row.Name;
        } else {
          EXPECT_TRUE(b.Set->AskForceMove(id, tick, row.Path[step], row.Move, false, 0.0f)) << row.Name;
        }
      }
      tickBoth();
      if (auto* held = dynamic_cast<BehaviourImpact*>(a.Set->LastImpactOfType(ImpactType::CustomStrategy))) {
        EXPECT_NE(dynamic_cast<ReturnToOrigin*>(held->ForcedStrategy()), nullptr) << row.Name << ": A made its own";
      }
      heldOnA = heldOnA || a.Set->LastImpactOfType(row.Type) != nullptr;
    }
    if (!row.Path.empty() && row.Move == UnitMoveType::Knockback) {
      // A finished knockback puts the unit on a passable point, the owner's to find.
      EXPECT_TRUE(b.Set->AskForceMove(id, tick, b.Target->Position(), row.Move, true,
                                      LogicSet::MAX_FORCE_MOVE_SEEK_RADIUS))
          << row.Name;
    }
    if (row.RoutingOff) {
      b.Set->TryRemoveImpact(id);
    } else {
      EXPECT_TRUE(b.Target->LogicSet()->RemoveImpact(id)) << row.Name;
    }
    for (int i = 0; i < 3; ++i) tickBoth();

    const std::optional<SyncDivergence>& divergence = peers.B->World->Peer()->Check().FirstDivergence();
    if (row.RoutingOff) {
      EXPECT_FALSE(heldOnA) << row.Name << ": the owner never heard of it";
      EXPECT_NE(seenA, seenB) << row.Name;
      EXPECT_TRUE(divergence.has_value()) << row.Name << ": the sync check finds it";
      continue;
    }
    EXPECT_TRUE(heldOnA) << row.Name << ": the owner holds it";
    EXPECT_EQ(a.Set->LastImpactOfType(row.Type), nullptr) << row.Name << ": and took it off";
    EXPECT_EQ(seenA, seenB) << row.Name;
    EXPECT_FALSE(divergence.has_value()) << row.Name << ": " << (divergence ? divergence->ToString() : std::string());
    if (!row.Path.empty()) {
      const Geom2d::Vector end = a.Target->Position();
      EXPECT_EQ(end.x, row.Path.back().x) << row.Name;
      EXPECT_EQ(end.y, row.Path.back().y) << row.Name;
      EXPECT_NE(end.x, start.x) << row.Name;
      EXPECT_EQ(b.Target->Position().x, end.x) << row.Name;
    }
    EXPECT_EQ(b.Set->Requested().Count(), 0) << row.Name;
  }
}

}  // namespace peer_real_units
