// Statuses and logic impacts of the trusted world in one run:
// - "Statuses/ours": 200 units under 1,000 statuses built from records (five
//   a unit, each a pure damage of 1 every 500 ms through an instantaneous
//   holder and an armor modifier of 5 through a continuous holder), one
//   world tick per iteration; "Statuses/timers": the same world and units
//   without statuses, where 1,000 plain timers make the same changes through
//   the same unit calls (the damage and its event every 500 ms, the armor
//   modifier pushed once). Every unit's health and armor are checked equal
//   after the same ticks first.
// - "Stun/ours/<n>": a stun logic impact admitted by the logic set of one of
//   the world's own units among n present logic impacts (silence, disarm,
//   root in turn), then removed; "Stun/grid/<n>": a hand-written walk of the
//   same interaction grid over n present types, the stun's entries pushed
//   into plain parameter lists and taken out again. Both are checked to
//   admit and leave the unit as it was first.
// Zero allocations once warm; the ratios are printed at the end.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "battle/common/abilitydata/AbilityRecords.h"
#include "battle/common/abilitydata/CompiledFunctionData.h"
#include "battle/common/abilitydata/PredicateRecords.h"
#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/trusted/algorithms/Ability.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/algorithms/UnitFormulas.h"
#include "battle/trusted/entities/CastAction.h"
#include "battle/trusted/entities/ImpactRules.h"
#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/impacts/BaseStatus.h"
#include "battle/trusted/impacts/RestrictionImpacts.h"
#include "battle/trusted/units/LogicSet.h"
#include "battle/trusted/units/TrustedUnitCombatComponents.h"
#include "battle/trusted/world/UnitImpl.h"
#include "battle/common/units/UnitParamSetComponent.h"
#include "bench/BenchSupport.h"
#include "formula/compiler/Compiler.h"
#include "formula/serialization/Serialization.h"
#include "log/Log.h"
#include "testing/trusted/AlgorithmRig.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;

// --- statuses --------------------------------------------------------------------------------

constexpr int32_t UNITS = 200;
// With 200 units this makes the 1,000 statuses, and the 1,000 timers of the peer.
constexpr int32_t STATUSES_PER_UNIT = 5;
// Read by the statuses' damage holder and by the timers alike, so both sides hit at the same
// ticks.
constexpr int32_t PERIOD_MS = 500;
// Used by the timers only. The statuses take their value from the formula text "5" in WriteData,
// so the two must be changed together or the states differ.
constexpr float ARMOR_BONUS = 5.0f;
constexpr int32_t ABILITY = 71;
// The cast context's providers before the bench's own (as the ability
// registers them).
constexpr int32_t FIRST_TARGET_PROVIDER = 3;

// Builds the text into an expression and stores its serialized form under the name. A text that
// does not build yields an empty function rather than null, so the list of functions keeps its
// length and the indices of the others hold. UnitType has to be registered first, which the
// world's constructor sees to.
std::unique_ptr<CompiledFunctionData> CompileFunction(const char* name, const char* text) {
  auto compiler = Quill::Compiler::Compiler::Construct();
  compiler->RegisterType(UnitType::Instance);
  auto built = compiler->Build(text);
  if (!built) return std::make_unique<CompiledFunctionData>();
  return std::make_unique<CompiledFunctionData>(std::string(name),
                                                Quill::Serialization::BaseFactory::Instance().ExprSerialize(built.get()));
}

// Health large enough to outlast the run: five damages of 1 every 500 ms take 10 a second, so a
// million lasts 100,000 seconds of world time. All other parameters are 0, so any armor seen in
// the state comes from the modifiers.
struct BigProgress final : ITrustedUnitProgress {
  float GetRPGProgressParam(RpgParameter p) const override { return p == RpgParameter::MaxHealth ? 1.0e6f : 0.0f; }
  float GetBaseValue(RpgParameter p) const override { return GetRPGProgressParam(p); }
  float GetBuffValue(RpgParameter) const override { return 0.0f; }
};

// A unit of the test builder with a logic set and a defense of its own.
struct Fighter {
  // The unit comes from the rig's Spawn and is not released by the bench; the set and the defense
  // are constructed by it and released in the world's destructor.
  TrustedTestUnit* Unit = nullptr;
  LogicSet* Set = nullptr;
  TrustedUnitDefenseComponent* Defense = nullptr;
};

// The world both sides run: a caster, 200 targets with a million health,
// and (with statuses) the caster's cast whose context the statuses are
// built in.
class StatusWorld {
 public:
  // The order matters: the unit type is registered before WriteData compiles formulas, the records
  // are installed before anything is built from them, and the targets exist before the statuses
  // that name them. Without statuses Ok keeps its initial true.
  explicit StatusWorld(bool statuses) {
    UnitType::EnsureRegistered();
    WriteData();
    Data.Install();
    StaticDataFactory::Instance();
    Rig.Tick();
    Caster = Add(EntityId(5), PlayerRole(2, 0), UnitClassType::Hero, Geom2d::Vector(0, 0));
    for (int32_t i = 0; i < UNITS; ++i) {
      // Places the targets in rows of twenty, using integer division for the row: number 57 stands
      // at (17, 2).
      Targets.push_back(Add(EntityId(100 + i), PlayerRole(3, 0), UnitClassType::Minion,
                            Geom2d::Vector(float(i % 20), float(i / 20))));
    }
    if (statuses) Ok = StartStatuses();
  }
  // Takes the world apart from the users down to what they use. Statuses and abilities are ended
  // first and the world ticks twice before the providers and components they worked on are
  // released; the installed data goes last.
  ~StatusWorld() {
    for (auto* status : Rig.World->ServerData().mStatuses) status->Terminate();
    for (auto* ability : Rig.World->ServerData().mAbilities) dynamic_cast<Ability*>(ability)->Cancel();
    Rig.Tick();
    Rig.Tick();
    for (UnitProviderWrapper* provider : Providers) provider->Release();
    for (Fighter& f : AllFighters()) {
      // The unit's pointers are cleared before the components behind them are released, so that it
      // is never left pointing at a freed one.
      f.Unit->DefenseStandIn = nullptr;
      f.Unit->LogicSetStandIn = nullptr;
      // Impacts leave the set while the defense, whose parameters were added to that set, still
      // exists.
      f.Set->RemoveAllImpacts();
      f.Defense->Release();
      f.Set->Release();
    }
    Testing::Trusted::AlgorithmData::Uninstall();
  }

  // Returns copies of the pointers, with the caster after the targets.
  std::vector<Fighter> AllFighters() const {
    std::vector<Fighter> all = Targets;
    all.push_back(Caster);
    return all;
  }
  // Every target's health and armor, in order.
  std::vector<float> State() const {
    // Two floats per target, health at 2 * i and armor at 2 * i + 1, 400 in all. StatusesAgree
    // relies on this when it reads entries 0 and 1 as the first target's.
    std::vector<float> state;
    for (const Fighter& f : Targets) {
      state.push_back(float(f.Defense->Health()));
      state.push_back(f.Defense->Armor());
    }
    return state;
  }

  Testing::Trusted::TrustedWorldRig Rig;
  Testing::Trusted::AlgorithmData Data;
  Fighter Caster;
  std::vector<Fighter> Targets;
  bool Ok = true;

 private:
  // The logic set comes first because the defense is constructed with it; only then can the set
  // take the defense's parameters in. The unit is handed both at the end, when they are ready for
  // use.
  Fighter Add(EntityId id, PlayerRole role, UnitClassType type, Geom2d::Vector at) {
    Fighter f;
    f.Unit = Rig.Spawn(id, role, type, at);
    f.Set = LogicSet::Construct(f.Unit, Rig.World.get(), PassThroughWrappersFactoryTrusted::Instance());
    f.Defense = TrustedUnitDefenseComponent::Construct(f.Unit, f.Unit->Data()->HealthComponent(), f.Set,
                                                       f.Unit->Data()->UnitParams(), Rig.World.get(),
                                                       PassThroughWrappersFactoryTrusted::Instance());
    f.Set->AddUnitParamsFromProvider(*f.Defense);
    // The progress supplies the maximum health, so it has to be in place before health is filled
    // up to that maximum.
    f.Defense->UpdateProgress(mProgress);
    f.Defense->SetMaxHealth();
    f.Unit->DefenseStandIn = f.Defense;
    f.Unit->LogicSetStandIn = f.Set;
    return f;
  }

  // Writes the records from the leaves up, since each Data.Add returns the id its parent must
  // store: damage and armor first, then their holders, then the statuses that list both holders.
  void WriteData() {
    BasicRangeAbilitySData ability;
    ability.Functions.emplace();
    // The position in this list is the function's id: the damage record below refers to 0 and the
    // armor record to 1, so the two lines cannot be swapped alone. The damage is negative because
    // it is a change of health.
    ability.Functions->push_back(CompileFunction("damage", "-1"));
    ability.Functions->push_back(CompileFunction("armor", "5"));
    // An ability without an end keeps the cast's context, and with it the target providers, in
    // place for as long as the statuses run.
    ability.LifeTime = Rune<DeltaTimeRuneStaticData>({DeltaTime::Infinity()});
    ability.CoolDown = Rune<DeltaTimeRuneStaticData>({DeltaTime(1000)});
    ability.CoolDownFuncId = CompiledFunctionId::Invalid;
    const AlgorithmID abilityId = Data.Add(1, ability);
    FatAlgorithmContextSData abilityContext;
    const AlgorithmID abilityContextId = Data.Add(43, abilityContext);
    Data.File().AddAbility(ABILITY, 0, "statuses", abilityId, abilityContextId);

    FatAlgorithmContextSData statusContext;
    mStatusContext = Data.Add(43, statusContext);
    PredicateSData yes;
    // One predicate record serves both holders.
    const AlgorithmID always = Data.Add(118, yes);
    ChangeHPSData damage;
    damage.FormulaId = CompiledFunctionId(0);
    damage.ChangeMode = ChangeHPMode::Pure;
    damage.ChangeType = ChangeHPType::Dot;
    InstantaneousImpactHolderSData periodic;
    periodic.Predicate = always;
    periodic.Impact = Data.Add(87, damage);
    periodic.Period = Rune<DeltaTimeRuneStaticData>({DeltaTime(PERIOD_MS)});
    const AlgorithmID periodicId = Data.Add(77, periodic);
    RpgParameterModifierSData armor;
    armor.FunctionId = CompiledFunctionId(1);
    armor.RpgParameter = RpgParameter::Armor;
    ContinuousImplactHolderSData continuous;
    continuous.Predicate = always;
    continuous.Impact = Data.Add(67, armor);
    // Active time and period are both infinite, so the modifier goes on once and stays, matching
    // the single push the timers make.
    continuous.ImpactActiveTime = Rune<DeltaTimeRuneStaticData>({DeltaTime::Infinity()});
    continuous.ImpactPeriod = Rune<DeltaTimeRuneStaticData>({DeltaTime::Infinity()});
    const AlgorithmID continuousId = Data.Add(76, continuous);
    // One record per target: its provider in the cast's context.
    for (int32_t i = 0; i < UNITS; ++i) {
      BaseStatusSData status;
      // The target is named by its index in the cast's context, where StartStatuses appends the
      // providers in target order after the first three: target 7 is entry 10.
      status.TargetDData = FIRST_TARGET_PROVIDER + i;
      status.AffectorDData = -1;
      status.NameId = 3;
      status.Ttl = Rune<DeltaTimeRuneStaticData>({DeltaTime::Infinity()});
      status.MaxStackCount = Rune<ByteRuneStaticData>({0});
      // All records share the same two holder records; they differ only in the target.
      status.ImpactsHolders.emplace(std::vector<AlgorithmID>{periodicId, continuousId});
      mStatusRecords.push_back(Data.Add(141, status));
    }
  }

  // Casts the caster's ability, adds a provider per target to its context and builds the statuses
  // from that context. Any step that fails returns false, which the constructor keeps in Ok;
  // whatever was already made is cleaned up by the destructor.
  bool StartStatuses() {
    CastAction cast(Shared::ID<ICastAttempt>(1), Caster.Unit->Id(), ABILITY,
                    UniversalTarget::CreatePosition(Geom2d::Vector(3, 0)), AbilitySlotType::Active, AbilitySlotId(2), 0);
    if (!Rig.World->ApplyCast(cast, true, nullptr)) return false;
    // The cast just applied has added its ability at the end of the list.
    auto* ability = dynamic_cast<Ability*>(Rig.World->ServerData().mAbilities.back());
    if (ability == nullptr) return false;
    FatAlgorithmContext& context = *ability->Context();
    // The records count on the first appended provider landing at index 3. With any other number
    // of entries each status would point at a wrong provider, so the setup stops here.
    if (context.DDataCount() != FIRST_TARGET_PROVIDER) return false;
    for (const Fighter& f : Targets) {
      UnitProviderWrapper* provider = UnitProviderWrapper::Create(f.Unit);
      // Remembered because the destructor has to release each provider.
      Providers.push_back(provider);
      context.AppendDData(provider);
    }
    AlgoFactory& factory = Rig.World->Factory().GetAlgoFactory();
    // Goes through all targets before starting the next round, so status 200 is the first target's
    // second one. The timers are laid out in the same order.
    for (int32_t round = 0; round < STATUSES_PER_UNIT; ++round) {
      for (int32_t i = 0; i < UNITS; ++i) {
        // Each status gets a context of its own, built with the cast's context. It is released
        // here only when no status could be built on it.
        FatAlgorithmContext* own = factory.Build<FatAlgorithmContext>(mStatusContext, context);
        if (own == nullptr) return false;
        BaseStatus* status = factory.BuildFat<BaseStatus>(context, mStatusRecords[size_t(i)], *own);
        if (status == nullptr) {
          own->Release();
          return false;
        }
        status->SetStatusId(mStatusRecords[size_t(i)]);
        Rig.World->AddStatus(status);
      }
    }
    // Also catches statuses that were built but did not stay in the world: exactly 1,000 must be
    // there.
    return Rig.World->ServerData().mStatuses.size() == size_t(UNITS * STATUSES_PER_UNIT);
  }

  BigProgress mProgress;
  AlgorithmID mStatusContext;
  std::vector<AlgorithmID> mStatusRecords;
  std::vector<UnitProviderWrapper*> Providers;
};

// The peer: plain timers over the same world without statuses, making the
// statuses' changes through the same unit calls.
class Timers {
 public:
  explicit Timers(StatusWorld& world) : mWorld(world) {
    // As the statuses start: the first damage due at once, the armor on.
    const Time now = world.Rig.World->TickStart();
    // Every modifier gets its own id from 1 to 1,000, so the five on one unit are separate
    // entries: the first target has 1, 201, 401, 601 and 801.
    int32_t id = 1;
    for (int32_t round = 0; round < STATUSES_PER_UNIT; ++round) {
      for (int32_t i = 0; i < UNITS; ++i) {
        mTimers.push_back(Timer{i, now});
        world.Targets[size_t(i)].Defense->SetArmorModifier(ID<LogicImpact>(id++), ARMOR_BONUS, false);
      }
    }
    // The callback holds this object's address. That is why the destructor clears it, why copying
    // is deleted, and why a Timers must be declared after its world.
    world.Rig.Script->OnTick = [this] { Run(); };
  }
  ~Timers() { mWorld.Rig.Script->OnTick = nullptr; }
  Timers(const Timers&) = delete;
  Timers& operator=(const Timers&) = delete;
  // The tick's due damage, as the world's status step makes it.
  void Run() {
    IServerWorld& world = *mWorld.Rig.World;
    const Time now = world.TickStart();
    IEventManager& events = world.EventManagerSyncP2p();
    IUnitImpl* caster = mWorld.Caster.Unit;
    for (Timer& timer : mTimers) {
      // Every timer is looked at each tick, and one that is due makes a single hit; if it is still
      // behind, it catches up on later ticks.
      if (now < timer.Next) continue;
      // Counts on from the due time and not from now, so late ticks do not stretch the period: a
      // timer due at 1000 and served at 1030 is next due at 1500, not 1530.
      timer.Next = timer.Next + DeltaTime(PERIOD_MS);
      Fighter& f = mWorld.Targets[size_t(timer.Target)];
      // Results the call demands but the peer does not use; only the returned change goes into the
      // event.
      bool catched = false, absorbed = false;
      float taken = 0.0f;
      const int32_t delta = f.Defense->ApplyDamage(nullptr, caster, false, false, ChangeHPType::Dot,
                                                   ChangeHPMode::Pure, 1.0f, catched, absorbed, taken);
      // The event carries the same caster, ability, slot type and slot id as the cast in
      // StartStatuses.
      events.RiseEvent(Events::ChangeHPEvent::Construct(f.Unit->Id(), caster->Id(), AbilitySlotType::Active,
                                                        AbilitySlotId(2), ABILITY, nullptr, delta,
                                                        ChangeHPType::Dot, ChangeHPMode::Pure, true, false, false));
    }
  }

 private:
  struct Timer {
    // An index into the world's Targets.
    int32_t Target;
    Time Next;
  };
  StatusWorld& mWorld;
  std::vector<Timer> mTimers;
};

constexpr int32_t WARM_TICKS = 40;

bool StatusesAgree() {
  StatusWorld ours(true);
  StatusWorld peer(false);
  // A world whose statuses did not all start is rejected before any tick is spent on it.
  if (!ours.Ok) return false;
  Timers timers(peer);
  for (int32_t i = 0; i < WARM_TICKS; ++i) {
    ours.Rig.Tick();
    peer.Rig.Tick();
  }
  const std::vector<float> a = ours.State();
  // The damage and the armor (as the defense derives it) both landed.
  return a == peer.State() && a[0] < 1.0e6f && a[1] > 0.0f;
}

// The check runs on worlds of its own, and the timed world is built afresh and warmed. All of them
// are gone before the log context pushed here is popped.
void StatusesOurs(benchmark::State& state) {
  Shared::Log::PushContext(nullptr);
  if (BenchSupport::Check(state, StatusesAgree(), "the statuses and the timers made different changes")) {
    StatusWorld world(true);
    for (int32_t i = 0; i < WARM_TICKS; ++i) world.Rig.Tick();
    {
      // The 1 stands for one tick per iteration; the stun benchmarks pass their batch size here.
      BenchSupport::AllocationCount allocations(state, 1);
      for (auto _ : state) {
        world.Rig.Tick();
        // The rig's pipe keeps every tick it delivered for tests to read.
        world.Rig.Pipe.Delivered.clear();
      }
    }
    // Shows how many statuses are still alive after the run, 1,000 when none has ended.
    state.counters["statuses"] = double(world.Rig.World->ServerData().mStatuses.size());
  }
  delete Shared::Log::PopContext();
}

// Makes no check itself, since StatusesOurs compares both sides. The timers are declared after the
// world and so let go of its tick callback before it is destroyed.
void StatusesTimers(benchmark::State& state) {
  Shared::Log::PushContext(nullptr);
  {
    StatusWorld world(false);
    Timers timers(world);
    for (int32_t i = 0; i < WARM_TICKS; ++i) world.Rig.Tick();
    BenchSupport::AllocationCount allocations(state, 1);
    for (auto _ : state) {
      world.Rig.Tick();
      world.Rig.Pipe.Delivered.clear();
    }
  }
  delete Shared::Log::PopContext();
}

// --- a stun among logic impacts ---------------------------------------------------------------

const ImpactType PRESENT_TYPES[] = {ImpactType::Silence, ImpactType::Disarm, ImpactType::Root};
// Shared by both sides, so that the end times they set are the same.
const DeltaTime kStunTime(2000);

// One of the world's own units and an enemy; `present` logic impacts on
// the unit when `withImpacts`.
struct StunWorld {
  // Static, because the constructor needs the options to initialize the rig before any other
  // member is set.
  static Testing::Trusted::RigOptions Real() {
    Testing::Trusted::RigOptions options;
    options.realUnits = true;
    return options;
  }
  // The two units have different roles, 2 and 3, so that the impacts come from an enemy. Without
  // impacts the unit stays bare, and GridUnit puts the same restrictions on it by itself.
  StunWorld(int32_t present, bool withImpacts) : Rig(Real()) {
    Target = dynamic_cast<UnitImpl*>(Rig.SpawnUnit(EntityId(5), PlayerRole(2, 0), 7, Geom2d::Vector(1, 1)));
    Caster = dynamic_cast<UnitImpl*>(Rig.SpawnUnit(EntityId(6), PlayerRole(3, 0), 7, Geom2d::Vector(2, 1)));
    Core = dynamic_cast<UnitParamSetComponent*>(Target->Data()->UnitParams());
    if (!withImpacts) return;
    IUnitLogicSet* set = Target->LogicSet();
    const Time now = Rig.World->TickStart();
    for (int32_t i = 0; i < present; ++i) {
      LogicImpact* impact = nullptr;
      // Takes the kinds in turn: four impacts are silence, disarm, root, silence, and sixteen are
      // six silences and five each of the others. All last forever, so none runs out during the
      // timing.
      switch (PRESENT_TYPES[size_t(i) % std::size(PRESENT_TYPES)]) {
        case ImpactType::Silence:
          impact = SilenceImpact::Construct(Caster->Id(), Target, now, DeltaTime::Infinity(), nullptr);
          break;
        case ImpactType::Disarm:
          impact = DisarmImpact::Construct(Caster->Id(), Target, now, DeltaTime::Infinity(), nullptr);
          break;
        default:
          impact = RootImpact::Construct(Caster->Id(), Target, now, DeltaTime::Infinity(), nullptr);
          break;
      }
      // A refused impact is only noted; StunsAgree reads Ok before it compares anything.
      if (!set->TryApplyImpact(impact).IsValid()) Ok = false;
    }
  }
  // Admitted and removed; whether it was admitted and stunned the unit.
  bool Run() {
    IUnitLogicSet* set = Target->LogicSet();
    const ID<LogicImpact> id = set->TryApplyImpact(TotalRestrictionImpact::Construct(
        ImpactType::Stun, Caster->Id(), Target, Rig.World->TickStart(), kStunTime, 0, false, nullptr));
    // Read before the removal, which takes the restrictions off again.
    const bool stunned = id.IsValid() && Core->NoCast() && Core->NoSelfMove();
    // The removal stands on the left so that it runs even when the unit was not stunned; swapped,
    // a failed stun would stay in the set.
    return set->RemoveImpact(id) && stunned;
  }
  // What a tick's end does with the changes.
  void Flush() {
    // The stun benchmarks never tick the world, so changed components and events would pile up
    // over the batches if they were not cleared here.
    Target->Synchronizer()->ClearChangedComponents();
    Rig.World->ResetEvents();
  }
  // The unit's restriction bits.
  uint32_t Bits() const {
    // One bit per restriction, from bit 0 for self movement to bit 6 for forced movement. As
    // GridUnit sets them, a silence gives 4 + 16 = 20, a disarm 8 + 32 = 40 and a root 1 + 2 + 64
    // = 67; all three together give 127.
    return uint32_t(Core->NoSelfMove()) | uint32_t(Core->NoSelfRotate()) << 1 | uint32_t(Core->NoCast()) << 2 |
           uint32_t(Core->NoAttack()) << 3 | uint32_t(Core->Silence()) << 4 | uint32_t(Core->Disarm()) << 5 |
           uint32_t(Core->NoForceMove()) << 6;
  }
  Testing::Trusted::TrustedWorldRig Rig;
  UnitImpl* Target = nullptr;
  UnitImpl* Caster = nullptr;
  UnitParamSetComponent* Core = nullptr;
  bool Ok = true;
};

// The peer: the grid as plain numbers, the unit's restrictions as plain
// lists of impact ids (a flag while any is there, the latest time of the
// timed ones), each setting the unit's own bit or time when its value
// changes, and the unit's running casts interrupted as a restriction does.
class GridUnit {
 public:
  // Copies the rules into plain numbers, ties each list to the setter it drives and then enters
  // the present impacts. The world passed in must have been built without impacts, as every
  // restriction on its unit is meant to come from these lists.
  GridUnit(int32_t present, StunWorld& world) : mWorld(world) {
    const ImmutableRulesTable& table = ImmutableRulesTable::Instance();
    for (int32_t s = 0; s < ImmutableRulesTable::SIZE; ++s) {
      for (int32_t f = 0; f < ImmutableRulesTable::SIZE; ++f) mGrid[s][f] = int32_t(table.Rule(ImpactType(s), ImpactType(f)));
    }
    UnitParamSetComponent& core = *world.Core;
    mFlags[kNoSelfMove].Set = &UnitParamSetComponent::SetNoSelfMove;
    mFlags[kNoSelfRotate].Set = &UnitParamSetComponent::SetNoSelfRotate;
    mFlags[kNoForceMove].Set = &UnitParamSetComponent::SetNoForceMove;
    mFlags[kNoCast].Set = &UnitParamSetComponent::SetNoCast;
    mFlags[kNoAttack].Set = &UnitParamSetComponent::SetNoAttack;
    mFlags[kSilence].Set = &UnitParamSetComponent::SetSilence;
    mFlags[kDisarm].Set = &UnitParamSetComponent::SetDisarm;
    mTimes[kNoSelfMoveTill].Set = &UnitParamSetComponent::SetSelfMoveReadiness;
    mTimes[kNoCastTill].Set = &UnitParamSetComponent::SetNoCastTillTime;
    mTimes[kNoAttackTill].Set = &UnitParamSetComponent::SetNoAttackTillTime;
    // Room for the present entries and the stun on top, so that the lists never grow while Run is
    // timed.
    for (FlagParam& p : mFlags) p.Ids.reserve(size_t(present) + 2);
    for (TimeParam& p : mTimes) p.Entries.reserve(size_t(present) + 2);
    mPresent.reserve(size_t(present) + 1);
    const Time now = world.Rig.World->TickStart();
    for (int32_t i = 0; i < present; ++i) {
      const ImpactType type = PRESENT_TYPES[size_t(i) % std::size(PRESENT_TYPES)];
      const int32_t id = mNextId++;
      mPresent.push_back(Present{id, type});
      // What the present kinds set, as the logic impacts do.
      const Time forever = Time::CropInfinity(now, DeltaTime::Infinity());
      if (type == ImpactType::Silence) {
        mFlags[kNoCast].Push(core, id);
        mTimes[kNoCastTill].Push(core, id, forever);
        mFlags[kSilence].Push(core, id);
      } else if (type == ImpactType::Disarm) {
        mFlags[kNoAttack].Push(core, id);
        mTimes[kNoAttackTill].Push(core, id, forever);
        mFlags[kDisarm].Push(core, id);
      } else {
        mFlags[kNoSelfMove].Push(core, id);
        mTimes[kNoSelfMoveTill].Push(core, id, forever);
        mFlags[kNoSelfRotate].Push(core, id);
        mFlags[kNoForceMove].Push(core, id);
      }
    }
  }
  // Walks the rules, enters the stun into five flag lists and three time lists, and takes it out
  // again, leaving the unit as it was. Returns whether the unit was stunned in between.
  bool Run() {
    for (const Present& p : mPresent) {
      // The row is the newcomer and the column the present type. A rejection returns before
      // anything is entered, so there is nothing to undo.
      if (mGrid[int32_t(ImpactType::Stun)][int32_t(p.Type)] == int32_t(InteractionRule::Reject)) return false;
    }
    // A fresh id for every stun lets the removal find exactly its own entries among those of the
    // present impacts.
    const int32_t id = mNextId++;
    mPresent.push_back(Present{id, ImpactType::Stun});
    UnitParamSetComponent& core = *mWorld.Core;
    IServerWorld& world = *mWorld.Rig.World;
    const Time till = Time::CropInfinity(world.TickStart(), kStunTime);
    const EntityId unit = mWorld.Target->Id();
    mFlags[kNoSelfMove].Push(core, id);
    mTimes[kNoSelfMoveTill].Push(core, id, till);
    mFlags[kNoSelfRotate].Push(core, id);
    mFlags[kNoCast].Push(core, id);
    mTimes[kNoCastTill].Push(core, id, till);
    // Running casts are interrupted after the cast restriction is set, and a second time, with the
    // other argument, after the attack restriction. Both calls belong to the work being compared.
    world.CompleteActiveAbilities(unit, false);
    mFlags[kNoAttack].Push(core, id);
    mTimes[kNoAttackTill].Push(core, id, till);
    world.CompleteActiveAbilities(unit, true);
    const bool stunned = core.NoCast() && core.NoSelfMove();
    // Goes over all lists; those the stun never entered, such as silence and disarm, find no such
    // id and return unchanged.
    for (FlagParam& p : mFlags) p.Remove(core, id);
    for (TimeParam& p : mTimes) p.Remove(core, id);
    // The stun was added last and nothing has been added since, so the last entry is the right
    // one.
    mPresent.pop_back();
    return stunned;
  }
  int32_t Count() const { return int32_t(mPresent.size()); }

 private:
  struct Present {
    int32_t Id;
    ImpactType Type;
  };
  struct FlagParam {
    std::vector<int32_t> Ids;
    void (UnitParamSetComponent::*Set)(bool) = nullptr;
    void Push(UnitParamSetComponent& core, int32_t id) {
      Ids.insert(Ids.begin(), id);
      // Only the first id turns the flag on, and only the removal of the last one turns it off.
      // With four present impacts the no-cast list is {4, 1}; stun 5 makes it {5, 4, 1} and leaves
      // it {4, 1} again, without a single setter call.
      if (Ids.size() == 1) (core.*Set)(true);
    }
    void Remove(UnitParamSetComponent& core, int32_t id) {
      const auto at = std::find(Ids.begin(), Ids.end(), id);
      if (at == Ids.end()) return;
      Ids.erase(at);
      if (Ids.empty()) (core.*Set)(false);
    }
  };
  struct TimeParam {
    std::vector<std::pair<int32_t, Time>> Entries;
    // The value last handed to the setter, kept so that an unchanged maximum costs no call.
    Time Active;
    void (UnitParamSetComponent::*Set)(Time) = nullptr;
    void Update(UnitParamSetComponent& core) {
      // Starts from the default time, which is also the result for an empty list. Alone, a stun
      // moves the value to two seconds from now and its removal moves it back; next to an endless
      // impact the maximum stays put and the setter is not called.
      Time latest;
      for (const auto& e : Entries) latest = latest < e.second ? e.second : latest;
      if (latest == Active) return;
      Active = latest;
      (core.*Set)(latest);
    }
    void Push(UnitParamSetComponent& core, int32_t id, Time value) {
      Entries.insert(Entries.begin(), {id, value});
      Update(core);
    }
    void Remove(UnitParamSetComponent& core, int32_t id) {
      const auto at = std::find_if(Entries.begin(), Entries.end(), [id](const auto& e) { return e.first == id; });
      if (at == Entries.end()) return;
      Entries.erase(at);
      Update(core);
    }
  };
  // The values are indices into mFlags and mTimes, and the last of each enum is the array's size,
  // so new entries go before it.
  enum Flag { kNoSelfMove, kNoSelfRotate, kNoForceMove, kNoCast, kNoAttack, kSilence, kDisarm, kFlagCount };
  enum TimeKind { kNoSelfMoveTill, kNoCastTill, kNoAttackTill, kTimeCount };

  // Held by reference, so the world must outlive this object.
  StunWorld& mWorld;
  int32_t mGrid[ImmutableRulesTable::SIZE][ImmutableRulesTable::SIZE] = {};
  std::vector<Present> mPresent;
  FlagParam mFlags[kFlagCount];
  TimeParam mTimes[kTimeCount];
  int32_t mNextId = 1;
};

constexpr int32_t STUNS_PER_OP = 100;

// Compares the unit's bits before the first stun and after each of four, which shows that a
// removal takes away only the stun's part: with 4 or 16 present impacts all seven bits must still
// be set. The counts at the end show that no stun stayed behind on either side.
bool StunsAgree(int32_t present) {
  StunWorld ours(present, true);
  StunWorld peerWorld(present, false);
  GridUnit grid(present, peerWorld);
  bool agree = ours.Ok && ours.Target->LogicSetComponent()->ImpactsCount() == present && ours.Bits() == peerWorld.Bits();
  for (int32_t i = 0; i < 4 && agree; ++i) agree = ours.Run() && grid.Run() && ours.Bits() == peerWorld.Bits();
  return agree && ours.Target->LogicSetComponent()->ImpactsCount() == present && grid.Count() == present;
}

void StunOurs(benchmark::State& state) {
  Shared::Log::PushContext(nullptr);
  const int32_t present = int32_t(state.range(0));
  if (BenchSupport::Check(state, StunsAgree(present), "the logic set and the grid walk disagree")) {
    StunWorld world(present, true);
    // Warms up with a full batch, so that lists and event storage have reached the size an
    // iteration needs before counting starts.
    for (int32_t i = 0; i < STUNS_PER_OP; ++i) world.Run();
    world.Flush();
    BenchSupport::AllocationCount allocations(state, STUNS_PER_OP);
    for (auto _ : state) {
      bool all = true;
      // Run stands on the left so that the batch is always complete, even after a stun has failed.
      for (int32_t i = 0; i < STUNS_PER_OP; ++i) all = world.Run() && all;
      world.Flush();
      benchmark::DoNotOptimize(all);
    }
  }
  delete Shared::Log::PopContext();
}

void StunGrid(benchmark::State& state) {
  Shared::Log::PushContext(nullptr);
  {
    const int32_t present = int32_t(state.range(0));
    StunWorld world(present, false);
    // Built on a world without impacts, which it fills itself, and declared after that world so
    // that it goes first.
    GridUnit grid(present, world);
    for (int32_t i = 0; i < STUNS_PER_OP; ++i) grid.Run();
    world.Flush();
    BenchSupport::AllocationCount allocations(state, STUNS_PER_OP);
    for (auto _ : state) {
      bool all = true;
      for (int32_t i = 0; i < STUNS_PER_OP; ++i) all = grid.Run() && all;
      world.Flush();
      benchmark::DoNotOptimize(all);
    }
  }
  delete Shared::Log::PopContext();
}

}  // namespace

BENCHMARK(StatusesOurs)->Name("Statuses/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(StatusesTimers)->Name("Statuses/timers")->Unit(benchmark::kMicrosecond);
// The arguments become the last part of the names, such as Stun/ours/16, and the pairs in main
// refer to those names.
BENCHMARK(StunOurs)->Name("Stun/ours")->Arg(0)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(StunGrid)->Name("Stun/grid")->Arg(0)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Statuses and logic impacts against plain timers and a grid walk",
                                     {
                                         {"Statuses/ours", "Statuses/timers", 2.0},
                                         {"Stun/ours/16", "Stun/grid/16", 2.0},
                                         {"Stun/ours/0", "Stun/grid/0", 1.5},
                                         {"Stun/ours/4", "Stun/grid/4", 1.5},
                                     });
}
