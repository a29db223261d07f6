#pragma once

// A battle of dispatches over a level of colliders, from "algorithms.bytes":
// a hero of the world's own units casts four abilities at once
//   bolt:  a projectile chasing enemy A on a move-to-target trajectory; when
//          it arrives, "dealt" = caster.AttackDamage * 2 - target.Armor and
//          a status on A whose health change is -dealt;
//   shot:  a material projectile at enemy B behind a wall: it fails there;
//   field: a lingering circle at a point that two walkers cross or stand in:
//          a status on each unit that enters, one per period on each unit
//          inside, one on each unit it loses (also at its end);
//   vigil: a killing trigger whose actions log "kill answered";
// and the test raises A's killing at KILL_TICK. Every tick is recorded: the
// dispatches (position and dispatch entity position as float bits, failed),
// the statuses made in that tick in the world's order (the hit order), the
// log lines of the trigger, the health of A and B and "dealt". Shared by the
// end-to-end test and the determinism test.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "battle/common/abilitydata/AbilityRecords.h"
#include "battle/common/abilitydata/CompiledFunctionData.h"
#include "battle/common/abilitydata/DispatchRecords.h"
#include "battle/common/abilitydata/DynamicDataRecords.h"
#include "battle/common/abilitydata/PredicateRecords.h"
#include "battle/common/abilitydata/ResourceData.h"
#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/trusted/algorithms/Ability.h"
#include "battle/trusted/algorithms/Dispatches.h"
#include "battle/trusted/algorithms/ResourceActions.h"
#include "battle/trusted/algorithms/UnitFormulas.h"
#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/impacts/BaseStatus.h"
#include "battle/trusted/impacts/ModifierImpacts.h"
#include "battle/trusted/units/LogicSet.h"
#include "battle/trusted/world/UnitImpl.h"
#include "formula/compiler/Compiler.h"
#include "formula/serialization/Serialization.h"
#include "testing/LogCapture.h"
#include "testing/battle/Level.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace DispatchBattle {

using namespace TrustedTestNames;
using Vector = Geom2d::Vector;

inline constexpr int32_t BOLT = 81;
inline constexpr int32_t SHOT = 82;
inline constexpr int32_t FIELD = 83;
inline constexpr int32_t VIGIL = 84;

inline constexpr EntityId HERO{5};
inline constexpr EntityId ENEMY_A{6};
inline constexpr EntityId ENEMY_B{7};
inline constexpr EntityId WALKER{8};
inline constexpr EntityId STANDER{9};
inline const PlayerRole kHeroRole(2, 0);
inline const PlayerRole kEnemyRole(3, 0);

inline const Vector kHeroAt(0, 0);
inline const Vector kEnemyAAt(6, 0);
inline const Vector kEnemyBAt(-8, 0);
// The wall between the hero and B: its face towards the hero at x = -3.5.
inline const Vector kWallCenter(-4, 0);
inline const Vector kWallSize(1, 20);
inline const Vector kFieldAt(20, 0);
inline constexpr float FIELD_RADIUS = 2.0f;
inline const Vector kWalkerFrom(14, 0);
inline constexpr float WALKER_STEP = 0.25f;

inline constexpr float PROJECTILE_SPEED = 10.0f;
inline constexpr int32_t FIELD_LIFE_MS = 3000;
inline constexpr int32_t FIELD_PERIOD_MS = 500;
inline constexpr int32_t TICKS = 80;
inline constexpr int32_t KILL_AT_TICK = 30;
// The hero's attack damage and A's armor (the share of physical damage it
// takes off), given by flat modifiers.
inline constexpr float ATTACK_DAMAGE_VALUE = 30.0f;
inline constexpr float ARMOR_VALUE = 0.25f;

// The status kinds, named in the records' order of writing.
enum class Hit { Bolt, Enter, Tick, Lost };
inline const char* HitName(Hit hit) {
  switch (hit) {
    case Hit::Bolt: return "bolt";
    case Hit::Enter: return "enter";
    case Hit::Tick: return "tick";
    case Hit::Lost: return "lost";
  }
  return "?";
}

inline std::unique_ptr<CompiledFunctionData> Formula(const char* text) {
  auto compiler = Quill::Compiler::Compiler::Construct();
  compiler->RegisterType(UnitType::Instance);
  for (const char* name : {"caster", "target", "dealt"}) compiler->RegisterConstant(name);
  auto built = compiler->Build(text);
  if (!built) return std::make_unique<CompiledFunctionData>();
  return std::make_unique<CompiledFunctionData>(std::string(text),
                                                Quill::Serialization::BaseFactory::Instance().ExprSerialize(built.get()));
}

// The record ids the run needs to name what it sees.
struct Ids {
  AlgorithmID hit[4];
};

// Every record of the four abilities, into `data`.
inline Ids Write(Testing::Trusted::AlgorithmData& data) {
  Ids ids;
  PredicateSData truth;
  const AlgorithmID yes = data.Add(118, truth);
  // A context that copies the providers at `indices` of its parent, then
  // builds `own`.
  auto copies = [&](std::vector<int32_t> indices, std::vector<AlgorithmID> own = {}) {
    FatAlgorithmContextSData context;
    context.ContextDDataProvidersParentContext.emplace();
    for (int32_t index : indices) {
      DDataCopySData copy;
      copy.DataStreamId = index;
      context.ContextDDataProvidersParentContext->push_back(data.Add(38, copy));
    }
    if (!own.empty()) context.ContextDDataProvidersCurrentContext.emplace(std::move(own));
    return data.Add(43, context);
  };
  // The ability's context: [0] target, [1] caster, [2] cast anchor.
  FatAlgorithmContextSData plain;
  const AlgorithmID abilityContext = data.Add(43, plain);

  // A status of `ttlMs` on the unit at `target` of the creating
  // dispatch's context (its current target).
  auto status = [&](int32_t target, int32_t ttlMs, std::optional<AlgorithmID> holder) {
    BaseStatusSData record;
    record.TargetDData = target;
    record.Ttl = Rune<DeltaTimeRuneStaticData>({DeltaTime(ttlMs)});
    if (holder) record.ImpactsHolders.emplace(std::vector<AlgorithmID>{*holder});
    return data.Add(141, record);
  };
  auto create = [&](int32_t kind, AlgorithmID node, AlgorithmID context) {
    CreateFatAlgorithmSData record;
    record.FatAlgorithm = node;
    record.FatAlgorithmContext = context;
    return data.Add(kind, record);
  };
  auto onTarget = [&](int32_t kind, std::vector<AlgorithmID> actions) {
    TDispatchMacroactionSData set;
    set.Actions.emplace(std::move(actions));
    return data.Add(kind, set);
  };
  auto once = [&](AlgorithmID action) {
    AbilityMacroactionSData macro;
    macro.Actions.emplace(std::vector<AlgorithmID>{action});
    macro.RunCount = Rune<IntRuneStaticData>({1});
    macro.Period = Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
    macro.StartOffset = Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
    return data.Add(12, macro);
  };
  // The dispatch entity that shows a dispatch.
  Shared::Battle::Common::ResourceActionSData show;
  show.IsEnabled = Rune<BoolRuneStaticData>({true});
  show.Offset = Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
  show.Resources.emplace();
  show.Resources->push_back(std::make_unique<SkinnedResource>(std::nullopt, ResourceID(3, 9)));
  ActionSetSData resources;
  resources.Actions.emplace(std::vector<AlgorithmID>{data.Add(21, show)});
  const AlgorithmID shown = data.Add(25, resources);

  // The bolt's hit: dealt = f0 on the target, then the status whose health
  // change is f1.
  VariableModifierActionSData deal;
  deal.ModifyData = std::make_unique<VariableModifierSData>();
  deal.ModifyData->VariableId = VariableId(0);
  deal.ModifyData->Operation = VariableModifyOperation::Set;
  deal.ModifyData->ValueProviderId = -1;
  deal.ModifyData->UnitProviderId = 3;
  deal.ModifyData->FunctionId = CompiledFunctionId(0);
  deal.ModifyData->SourceVariableId = VariableId::Invalid;
  const AlgorithmID dealId = data.Add(11, deal);
  const AlgorithmID holder = Testing::Trusted::AddInstantHealthChange(data, CompiledFunctionId(1), yes);
  // The chase's current target is at 3 of its context, the field's at 2.
  ids.hit[int(Hit::Bolt)] = status(3, 200, holder);
  ids.hit[int(Hit::Enter)] = status(2, 100, std::nullopt);
  ids.hit[int(Hit::Tick)] = status(2, 100, std::nullopt);
  ids.hit[int(Hit::Lost)] = status(2, 100, std::nullopt);
  auto statusOn = [&](Hit hit) { return create(6, ids.hit[int(hit)], abilityContext); };

  // A move-to-target flight from the cast anchor (1) to the target (0) of
  // the dispatch's context, built in it at index 6 (after the copies, the
  // current position, the target, its shape centre and the lifetime).
  MoveToTargetTrajectoryDDataSourceSData flight;
  flight.StartProviderId = 1;
  flight.EndProviderId = 0;
  flight.StartOffset = Duration(0);
  flight.Velocity = Number(PROJECTILE_SPEED);
  flight.Acceleration = Number(0.0f);
  flight.LifeTime = Duration(5000);
  flight.MaxDistance = Number(50.0f);
  const AlgorithmID flightContext = copies({0, 2}, {data.Add(29, flight)});
  auto chase = [&](bool material, std::vector<AlgorithmID> actions) {
    TargetChaseTDispatchSData record;
    record.TrajectoryProviderId = 6;
    record.TargetDDataId = 0;
    record.IsMaterial = material;
    record.ResourceActions = shown;
    record.ActionList.emplace(std::move(actions));
    return data.Add(148, record);
  };
  auto ability = [&](int32_t id, const char* name, AlgorithmID action, int32_t lifeMs, bool functions) {
    BasicRangeAbilitySData record;
    record.ActionList.emplace(std::vector<AlgorithmID>{once(action)});
    record.LifeTime = Rune<DeltaTimeRuneStaticData>({DeltaTime(lifeMs)});
    record.CoolDown = Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
    record.CoolDownFuncId = CompiledFunctionId::Invalid;
    if (functions) {
      record.Variables.emplace();
      auto dealt = std::make_unique<VariableSData>();
      dealt->Name = "dealt";
      record.Variables->push_back(std::move(dealt));
      record.Functions.emplace();
      record.Functions->push_back(Formula("caster.AttackDamage * 2 - target.Armor"));
      record.Functions->push_back(Formula("-dealt"));
    }
    data.File().AddAbility(id, 0, name, data.Add(1, record), abilityContext);
  };

  const AlgorithmID boltHit = onTarget(16, {dealId, statusOn(Hit::Bolt)});
  ability(BOLT, "bolt", create(7, chase(false, {boltHit}), flightContext), 4000, true);
  ability(SHOT, "shot", create(7, chase(true, {boltHit}), flightContext), 4000, true);

  // The field: a standing point at the cast target, a circle around it.
  PointTrajectoryDDataSourceSData point;
  point.ProviderId = 0;
  point.FixedPosition = true;
  point.LifeTime = Duration(100000);
  const AlgorithmID fieldContext = copies({0}, {data.Add(32, point)});
  CircleGeomPredicateSData circle;
  // [0] target copy, [1] position, [2] target, [3] shape centre, [4]
  // lifetime, [5] the point.
  circle.TrajectoryProviderId = 5;
  circle.Dx = Rune<FloatRuneStaticData>({0.0f});
  circle.Dy = Rune<FloatRuneStaticData>({0.0f});
  circle.Radius = std::make_unique<ValueEvolutionSData>(false);
  circle.Radius->Value = Number(FIELD_RADIUS);
  ContiniousMultiTargetTDispatchSData field;
  field.TrajectoryProviderId = 5;
  field.ResourceActions = shown;
  field.PriorityPredicates.emplace(std::vector<AlgorithmID>{yes});
  field.GeomPredicate = data.Add(103, circle);
  field.MaxUnitsCount = Rune<IntRuneStaticData>({-1});
  field.LifeTime = Rune<DeltaTimeRuneStaticData>({DeltaTime(FIELD_LIFE_MS)});
  field.TickTime = Rune<DeltaTimeRuneStaticData>({DeltaTime(FIELD_PERIOD_MS)});
  field.TickTimeStartOffset = Rune<DeltaTimeRuneStaticData>({DeltaTime(0)});
  field.TickOnlyForTargets = true;
  field.LostTargetsOnTerminate = true;
  field.ActionList.emplace(std::vector<AlgorithmID>{onTarget(16, {statusOn(Hit::Enter)})});
  field.TickActionsList.emplace(std::vector<AlgorithmID>{onTarget(17, {statusOn(Hit::Tick)})});
  field.TargetLostActionsList.emplace(std::vector<AlgorithmID>{onTarget(16, {statusOn(Hit::Lost)})});
  ability(FIELD, "field", create(7, data.Add(144, field), fieldContext), 4000, false);

  // The vigil: a killing trigger answering with a log line.
  LogMessageSData answer;
  answer.MessageString = "kill answered";
  answer.Level = LogMessageLevel::Warning;
  ActionSetSData answers;
  answers.Actions.emplace(std::vector<AlgorithmID>{data.Add(10, answer)});
  LogicEventTriggerSData trigger;
  trigger.Predicate = yes;
  trigger.Actions = data.Add(14, answers);
  ability(VIGIL, "vigil", create(8, data.Add(154, trigger), abilityContext), TICKS * 50 + 1000, false);
  return ids;
}

// What one tick showed.
struct Flight {
  int32_t ability = 0;
  Vector at;
  bool hasEntity = false;
  Vector entityAt;
  bool failed = false;
  // Its last tick: it ended in it.
  bool dead = false;
};
struct HitSeen {
  Hit hit;
  int32_t target;
  bool operator==(const HitSeen&) const = default;
};
struct Tick {
  int32_t tick = 0;
  std::vector<Flight> flights;
  std::vector<HitSeen> hits;
  int32_t answered = 0;
  int32_t healthA = 0;
  int32_t healthB = 0;
  int32_t dealt = 0;
};

inline std::string Bits(float value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", std::bit_cast<uint32_t>(value));
  return text;
}

// One line per tick: positions as float bits, then hits in order.
inline std::string Line(const Tick& t) {
  std::string text = std::to_string(t.tick) + ":";
  for (const Flight& f : t.flights) {
    text += " [" + std::to_string(f.ability) + " " + Bits(f.at.x) + "," + Bits(f.at.y);
    if (f.hasEntity) text += " e " + Bits(f.entityAt.x) + "," + Bits(f.entityAt.y);
    text += std::string(f.failed ? " failed" : "") + (f.dead ? " dead]" : "]");
  }
  for (const HitSeen& h : t.hits) text += std::string(" ") + HitName(h.hit) + "@" + std::to_string(h.target);
  if (t.answered > 0) text += " answered " + std::to_string(t.answered);
  text += " hp " + std::to_string(t.healthA) + "," + std::to_string(t.healthB) + " dealt " + std::to_string(t.dealt);
  return text;
}

// Runs the battle with the algorithms data `file` (the bytes as read from
// where the test put them).
class Battle {
 public:
  explicit Battle(const std::vector<uint8_t>& file, Ids ids, int32_t seed = 42) : mIds(ids) {
    UnitType::EnsureRegistered();
    StaticDataFactory::SetDataProvider(std::make_shared<const BlobDataProvider>(file));
    StaticDataFactory::Instance();
    Testing::Battle::Level level;
    level.Box(1, kWallCenter, kWallSize);
    level.Box(2, Vector(0, -1), Vector(100, 1));
    mMovement = level.Build();
    Testing::Trusted::RigOptions options;
    options.seed = seed;
    options.realUnits = true;
    mRig = std::make_unique<Testing::Trusted::TrustedWorldRig>(options);
    mRig->Shared->Movement = mMovement.get();
    auto dashboard = std::make_unique<Testing::Trusted::CountingDashboard>();
    mDashboard = dashboard.get();
    mRig->Shared->SetDashboard(std::move(dashboard));
  }
  ~Battle() {
    if (mRig != nullptr) Finish();
    StaticDataFactory::SetDataProvider(nullptr);
    StaticDataFactory::Instance();
  }

  std::vector<Tick> Ticks;
  // The dashboard's live counts of nodes after Finish, and their highest.
  std::map<std::string, int> Counts;
  std::map<std::string, int> Peaks;

  Testing::Trusted::TrustedWorldRig& Rig() { return *mRig; }

  // Spawns, casts, and runs every tick.
  void Play() {
    auto& rig = *mRig;
    rig.Tick();
    IUnitImpl* hero = rig.SpawnUnit(HERO, kHeroRole, 7, kHeroAt);
    IUnitImpl* a = rig.SpawnUnit(ENEMY_A, kEnemyRole, 8, kEnemyAAt);
    rig.SpawnUnit(ENEMY_B, kEnemyRole, 8, kEnemyBAt);
    rig.SpawnUnit(WALKER, kEnemyRole, 8, kWalkerFrom);
    rig.SpawnUnit(STANDER, kEnemyRole, 8, kFieldAt);
    hero->LogicSet()->TryApplyImpact(
        RpgParameterModifierImpact::Construct(hero->Id(), hero, RpgParameter::AttackDamage, ATTACK_DAMAGE_VALUE, false, nullptr));
    a->LogicSet()->TryApplyImpact(
        RpgParameterModifierImpact::Construct(a->Id(), a, RpgParameter::Armor, ARMOR_VALUE, false, nullptr));
    rig.Tick();
    const struct {
      int32_t ability;
      UniversalTarget target;
    } casts[] = {{BOLT, UniversalTarget::CreateEntity(ENEMY_A)},
                 {SHOT, UniversalTarget::CreateEntity(ENEMY_B)},
                 {FIELD, UniversalTarget::CreatePosition(kFieldAt)},
                 {VIGIL, UniversalTarget::CreatePosition(kHeroAt)}};
    int32_t attempt = 1;
    for (const auto& c : casts) {
      CastAction cast(Shared::ID<ICastAttempt>(attempt), HERO, c.ability, c.target, AbilitySlotType::Active,
                      AbilitySlotId(int8_t(attempt - 1)), 0);
      ++attempt;
      (void)rig.World->ApplyCast(cast, true, nullptr);
    }
    Testing::LogCapture log;
    for (int32_t tick = 0; tick < TICKS; ++tick) {
      if (auto* walker = dynamic_cast<UnitImpl*>(rig.World->FindUnitImpl(WALKER))) {
        walker->Data()->PositionComponent()->SetPosition(kWalkerFrom + Vector(WALKER_STEP * float(tick), 0),
                                                         Geom2d::Rotation::Identity, 0.0f,
                                                         MoveCollisionType::Teleport);
      }
      if (tick == KILL_AT_TICK) {
        rig.World->EventManager().Rise(Events::KillingEvent::Construct(
            ENEMY_A, HERO, AbilitySlotType::Invalid, AbilitySlotId::Invalid, -1, nullptr, true, nullptr));
      }
      rig.Tick();
      Tick seen;
      seen.tick = tick;
      Observe(seen);
      for (const std::string& text : log.Texts()) seen.answered += text.find("kill answered") != std::string::npos;
      log.Clear();
      if (IUnitImpl* unit = rig.World->FindUnitImpl(ENEMY_A)) seen.healthA = unit->Health();
      if (IUnitImpl* unit = rig.World->FindUnitImpl(ENEMY_B)) seen.healthB = unit->Health();
      for (IListedAbility* listed : rig.World->ServerData().mAbilities) {
        auto* ability = dynamic_cast<Ability*>(listed);
        if (ability != nullptr && ability->AbilityId() == BOLT) ability->GetVariable("dealt", seen.dealt);
      }
      Ticks.push_back(std::move(seen));
    }
  }

  // Ends what still runs; every list empty afterwards.
  void Finish() {
    auto& data = mRig->World->ServerData();
    for (int32_t round = 0; round < 200; ++round) {
      if (data.mAbilities.empty() && data.mStatuses.empty() && data.mRootStubs.empty() && data.mTDispatches.empty()) {
        break;
      }
      for (auto* ability : std::vector(data.mAbilities)) ability->Terminate();
      mRig->Tick();
    }
    for (TDispatch* dispatch : mFlights) dispatch->Release();
    mFlights.clear();
    for (BaseStatus* status : mStatuses) status->Release();
    mStatuses.clear();
    Counts = mDashboard->Now;
    Peaks = mDashboard->Peak;
    mRig.reset();
  }

 private:
  // The dispatches and statuses seen so far, each held by one reference of
  // the run until Finish, so that a dispatch is seen in the tick it ends
  // and a new node is never taken for an old one at the same address.
  void Observe(Tick& seen) {
    auto& world = *mRig->World;
    for (IListedTDispatch* listed : world.ServerData().mTDispatches) {
      auto* dispatch = dynamic_cast<TDispatch*>(listed);
      if (dispatch == nullptr || std::find(mFlights.begin(), mFlights.end(), dispatch) != mFlights.end()) continue;
      dispatch->AddRef();
      mFlights.push_back(dispatch);
      mEnded.push_back(false);
    }
    for (size_t i = 0; i < mFlights.size(); ++i) {
      if (mEnded[i]) continue;
      TDispatch* dispatch = mFlights[i];
      Flight flight;
      flight.ability = dispatch->Context() != nullptr ? dispatch->Context()->AbilityId() : -1;
      flight.at = dispatch->CurrentPosition()->Target().Position(world);
      flight.failed = dispatch->IsFailed();
      flight.dead = dispatch->IsDead();
      mEnded[i] = flight.dead;
      if (auto* resources = dispatch->DispatchResources(); resources != nullptr && resources->ActionsCount() > 0) {
        if (IDispatchImpl* entity = world.FindDispatchImpl(resources->ActionAt(0)->DispatchId())) {
          flight.hasEntity = true;
          flight.entityAt = entity->Position();
        }
      }
      seen.flights.push_back(flight);
    }
    for (IListedStatus* listed : world.ServerData().mStatuses) {
      auto* status = dynamic_cast<BaseStatus*>(listed);
      if (status == nullptr || std::find(mStatuses.begin(), mStatuses.end(), status) != mStatuses.end()) continue;
      status->AddRef();
      mStatuses.push_back(status);
      for (int32_t kind = 0; kind < 4; ++kind) {
        if (status->AlgorithmId() == mIds.hit[kind]) seen.hits.push_back({Hit(kind), status->Target().mId});
      }
    }
  }

  Ids mIds;
  Testing::Trusted::CountingDashboard* mDashboard = nullptr;
  std::vector<TDispatch*> mFlights;
  std::vector<bool> mEnded;
  std::vector<BaseStatus*> mStatuses;
  std::unique_ptr<PhysicsQueryMovement> mMovement;
  std::unique_ptr<Testing::Trusted::TrustedWorldRig> mRig;
};

}  // namespace DispatchBattle
