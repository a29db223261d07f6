// The trusted unit's hot paths in one run:
// - "Params/<n>": n modifiers pushed into a complex parameter holder, each
//   suppressed and lifted, then all removed, the holder recalculating and
//   calling back at each step; beside a hand-written plain vector of
//   (id, value, suppressed) doing the same folds after every step.
// - "Hits": 10,000 physical hits through the defense's ApplyDamage, each
//   meeting two fresh shields (pooled shield impacts admitted by the unit's
//   logic set and broken by the hit) and four incoming damage modifiers;
//   beside a plain loop doing the same work over plain vectors: admission
//   against the rule grid, the shield entries and their shown ceiling,
//   the modifier conditions, the spent shields' removal, the health clamp,
//   one health event per change and the tick's clearing of the change
//   flags. Every run starts both sides from full health with nothing
//   pending, and every run's totals, health, shield, impacts and event
//   counts must agree with the peer's.
// - "HitsReal": the same 10,000 hits on one of the world's own units
//   (UnitImpl): its logic set admits the shield impact kind of the game,
//   its defense takes the hit with its own parameter set and progress.
// - "WorldTick/real/<n>": whole ticks of a trusted world of the world's own
//   units (two heroes and n creeps): every creep walks by a move command,
//   the first hero hits one creep per tick, the dead come back after 20
//   ticks, and the update messages of two client roles are written to
//   bytes by the pipe; ticks per second (aim: 1,000 or more). It has no
//   fair peer and is printed as a floor.
// Both sides of a pair are checked equal before timing; zero allocations
// once warm. The ratios are printed at the end (below 1 is faster).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "bench/BenchSupport.h"
#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/trusted/entities/TrustedSynchronizer.h"
#include "battle/trusted/units/LogicSet.h"
#include "battle/trusted/units/RpgParamHolders.h"
#include "battle/common/commands/Commands.h"
#include "battle/trusted/impacts/ModifierImpacts.h"
#include "battle/trusted/units/TrustedUnitCombatComponents.h"
#include "battle/trusted/world/UnitImpl.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;

// --- parameters ----------------------------------------------------------------------------

float ModifierValue(int32_t i) { return (i % 2 == 0) ? float(5 + i) : float(-3 - i); }

struct ParamRun {
  double CallbackSum = 0.0;
  float Last = 0.0f;
};

void ParamCycleOurs(RpgParamHolderComplex& holder, UnitParameterList& lists, int32_t n) {
  for (int32_t i = 0; i < n; ++i) holder.SetValue(ID<LogicImpact>(i + 1), ModifierValue(i), (i % 3) != 0);
  for (int32_t i = 0; i < n; ++i) {
    for (IUnitParameter* p : lists) p->Suppress(ID<LogicImpact>(i + 1), true);
    for (IUnitParameter* p : lists) p->Suppress(ID<LogicImpact>(i + 1), false);
  }
  for (int32_t i = 0; i < n; ++i) {
    for (IUnitParameter* p : lists) p->Remove(ID<LogicImpact>(i + 1));
  }
}

// The peer: the same modifiers on two plain vectors, folded after each step.
struct PlainEntry {
  int32_t Id;
  float Value;
  bool Suppressed;
};
struct PlainComplex {
  std::vector<PlainEntry> Absolute, Relative;
  float Base = 100.0f;
  float Active = 0.0f;
  ParamRun* Run = nullptr;

  void Recalculate() {
    float add = 0.0f;
    for (const PlainEntry& e : Absolute) {
      if (!e.Suppressed) add += e.Value;
    }
    float mult = 1.0f;
    if (!Relative.empty()) {
      float pos = 1.0f, neg = 1.0f;
      for (const PlainEntry& e : Relative) {
        if (e.Suppressed) continue;
        if (e.Value >= 0.0f) {
          pos += e.Value;
        } else {
          neg *= 1.0f + e.Value;
        }
      }
      mult = pos * neg;
    }
    const float r = add + mult * Base;
    if (r == Active) return;
    Active = r;
    Run->CallbackSum += r;
    Run->Last = r;
  }
  void Push(int32_t id, float v, bool relative) {
    std::vector<PlainEntry>& list = relative ? Relative : Absolute;
    list.insert(list.begin(), PlainEntry{id, relative ? v / 100.0f : v, false});
    Recalculate();
  }
  void Suppress(int32_t id, bool on) {
    for (std::vector<PlainEntry>* list : {&Absolute, &Relative}) {
      bool hit = false;
      for (PlainEntry& e : *list) {
        if (e.Id == id) {
          e.Suppressed = on;
          hit = true;
        }
      }
      if (hit) Recalculate();
    }
  }
  void Remove(int32_t id) {
    for (std::vector<PlainEntry>* list : {&Absolute, &Relative}) {
      bool hit = false;
      for (size_t i = 0; i < list->size();) {
        if ((*list)[i].Id == id) {
          list->erase(list->begin() + std::ptrdiff_t(i));
          hit = true;
        } else {
          ++i;
        }
      }
      if (hit) Recalculate();
    }
  }
};

void ParamCyclePlain(PlainComplex& plain, int32_t n) {
  for (int32_t i = 0; i < n; ++i) plain.Push(i + 1, ModifierValue(i), (i % 3) != 0);
  for (int32_t i = 0; i < n; ++i) {
    plain.Suppress(i + 1, true);
    plain.Suppress(i + 1, false);
  }
  for (int32_t i = 0; i < n; ++i) plain.Remove(i + 1);
}

void ParamsOurs(benchmark::State& state) {
  const int32_t n = int32_t(state.range(0));
  ParamRun run, peerRun;
  RpgParamHolderComplex holder([&run](float v) {
    run.CallbackSum += v;
    run.Last = v;
  });
  holder.InitBaseValue(100.0f, false);
  UnitParameterList lists;
  holder.FillParameters(lists);
  PlainComplex plain;
  plain.Run = &peerRun;
  plain.Active = 100.0f;
  ParamCycleOurs(holder, lists, n);
  ParamCyclePlain(plain, n);
  if (!BenchSupport::Check(state, run.Last == peerRun.Last && run.CallbackSum - 100.0 == peerRun.CallbackSum,
                           "holder and plain folds differ")) {
    return;
  }
  BenchSupport::AllocationCount allocs(state);
  for (auto _ : state) {
    ParamCycleOurs(holder, lists, n);
    benchmark::DoNotOptimize(run.CallbackSum);
  }
}

void ParamsPlain(benchmark::State& state) {
  const int32_t n = int32_t(state.range(0));
  ParamRun run;
  PlainComplex plain;
  plain.Run = &run;
  plain.Active = 100.0f;
  plain.Absolute.reserve(64);
  plain.Relative.reserve(64);
  ParamCyclePlain(plain, n);
  BenchSupport::AllocationCount allocs(state);
  for (auto _ : state) {
    ParamCyclePlain(plain, n);
    benchmark::DoNotOptimize(run.CallbackSum);
  }
}

// --- hits ----------------------------------------------------------------------------------

constexpr int32_t HITS = 10000;
constexpr float HIT = 120.0f;
constexpr float SHIELD_A = 7.5f;
constexpr float SHIELD_B = 12.25f;
constexpr float ARMOR = 0.25f;

class BenchShieldImpact final : public LogicImpact {
 public:
  static BenchShieldImpact* Make(ITrustedUnit* target, ITrustedUnitDefense* defense, float amount) {
    BenchShieldImpact* impact = Shared::ObjectPool<BenchShieldImpact>::Allocate();
    impact->ConstructInternal(Shared::Battle::Common::ImpactType::Shield, EntityId::Invalid, target, nullptr);
    impact->mDefense = defense;
    impact->mAmount = amount;
    return impact;
  }
  void Apply() override { mDefense->AddShield(Id(), mAmount); }

 protected:
  void Collect() override {
    LogicImpact::Collect();
    mDefense = nullptr;
  }

 private:
  ITrustedUnitDefense* mDefense = nullptr;
  float mAmount = 0.0f;
};

struct TestProgress final : ITrustedUnitProgress {
  float GetRPGProgressParam(RpgParameter p) const override {
    if (p == RpgParameter::MaxHealth) return 1.0e8f;
    if (p == RpgParameter::Armor) return ARMOR;
    return 0.0f;
  }
  float GetBaseValue(RpgParameter p) const override { return GetRPGProgressParam(p); }
  float GetBuffValue(RpgParameter) const override { return 0.0f; }
};

struct HitWorld {
  Testing::Trusted::TrustedWorldRig Rig;
  Testing::Trusted::TrustedTestUnit* Target;
  Testing::Trusted::TrustedTestUnit* Caster;
  LogicSet* Set;
  TrustedUnitDefenseComponent* Defense;
  DamageModifyParams Params;
  DamageModifyData AbsAmp, RelAmp, RelRed, AbsRed;

  HitWorld() {
    Target = Rig.Spawn(EntityId(5), PlayerRole(2, 0), UnitClassType::Hero, Geom2d::Vector(1, 1));
    Caster = Rig.Spawn(EntityId(6), PlayerRole(3, 0), UnitClassType::Hero, Geom2d::Vector(2, 1));
    Set = LogicSet::Construct(Target, Rig.World.get(), PassThroughWrappersFactoryTrusted::Instance());
    Defense = TrustedUnitDefenseComponent::Construct(Target, Target->Data()->HealthComponent(), Set,
                                                     Target->Data()->UnitParams(), Rig.World.get(),
                                                     PassThroughWrappersFactoryTrusted::Instance());
    Set->AddUnitParamsFromProvider(*Defense);
    Defense->UpdateProgress(TestProgress());
    Defense->SetMaxHealth();
    Params.DamageMode = ChangeHPMode::Physical;
    Params.Affection = AbilityAffection::Attack;
    Params.Chance = 1.0f;
    AbsAmp.InitConstruct(EntityId::Invalid, 10.0f, &Params);
    RelAmp.InitConstruct(EntityId::Invalid, 20.0f, &Params);
    RelRed.InitConstruct(EntityId::Invalid, 30.0f, &Params);
    AbsRed.InitConstruct(EntityId::Invalid, 4.0f, &Params);
    Defense->SetIncomingDamageAmplifier(ID<LogicImpact>(-10), &AbsAmp, false);
    Defense->SetIncomingDamageAmplifier(ID<LogicImpact>(-11), &RelAmp, true);
    Defense->SetIncomingDamageReduction(ID<LogicImpact>(-12), &RelRed, true);
    Defense->SetIncomingDamageReduction(ID<LogicImpact>(-13), &AbsRed, false);
    Sync = dynamic_cast<TrustedSynchronizerComponent*>(Target->Synchronizer());
    // What the set-up changed goes with the set-up's own tick.
    Target->Synchronizer()->ClearChangedComponents();
  }
  ~HitWorld() {
    for (IUnitParameter* p : Set->UnitParameters()) {
      for (int32_t i = 10; i <= 13; ++i) p->Remove(ID<LogicImpact>(-i));
    }
    Set->RemoveAllImpacts();
    Defense->Release();
    Set->Release();
  }
  // Back to full health with no change pending, as before the first run:
  // every run does the same work from the same state.
  void Reset() {
    Defense->SetMaxHealth();
    Target->Synchronizer()->ClearChangedComponents();
    Events = 0;
  }
  int64_t Run() {
    Reset();
    int64_t total = 0;
    for (int32_t i = 0; i < HITS; ++i) {
      Set->TryApplyImpact(BenchShieldImpact::Make(Target, Defense, SHIELD_A));
      Set->TryApplyImpact(BenchShieldImpact::Make(Target, Defense, SHIELD_B));
      bool catched = false, absorbed = false;
      float delta = 0.0f;
      total += Defense->ApplyDamage(nullptr, Caster, true, false, ChangeHPType::Direct, ChangeHPMode::Physical, HIT,
                                    catched, absorbed, delta);
      // Each hit stands for a tick of its own: the world's send step lets go
      // of the unit's change events every tick, so they never pile up.
      Events += Sync->PendingEvents();
      Target->Synchronizer()->ClearChangedComponents();
    }
    return total;
  }
  static const LogicSet& SetOf(const HitWorld& w) { return *w.Set; }
  static const ITrustedUnitDefense& DefenseOf(const HitWorld& w) { return *w.Defense; }
  bool Allowed() const { return true; }

  TrustedSynchronizerComponent* Sync = nullptr;
  int64_t Events = 0;
};

// The same hits on a unit the world built itself.
struct RealHitWorld {
  static Testing::Trusted::RigOptions Real() {
    Testing::Trusted::RigOptions options;
    options.realUnits = true;
    return options;
  }
  Testing::Trusted::TrustedWorldRig Rig{Real()};
  UnitImpl* Target = nullptr;
  UnitImpl* Caster = nullptr;
  DamageModifyParams Params;
  DamageModifyData AbsAmp, RelAmp, RelRed, AbsRed;

  RealHitWorld() {
    Target = dynamic_cast<UnitImpl*>(Rig.SpawnUnit(EntityId(5), PlayerRole(2, 0), 7, Geom2d::Vector(1, 1)));
    Caster = dynamic_cast<UnitImpl*>(Rig.SpawnUnit(EntityId(6), PlayerRole(3, 0), 7, Geom2d::Vector(2, 1)));
    TrustedUnitDefenseComponent* defense = Target->DefenseComponent();
    defense->UpdateProgress(TestProgress());
    defense->SetMaxHealth();
    Params.DamageMode = ChangeHPMode::Physical;
    Params.Affection = AbilityAffection::Attack;
    Params.Chance = 1.0f;
    AbsAmp.InitConstruct(EntityId::Invalid, 10.0f, &Params);
    RelAmp.InitConstruct(EntityId::Invalid, 20.0f, &Params);
    RelRed.InitConstruct(EntityId::Invalid, 30.0f, &Params);
    AbsRed.InitConstruct(EntityId::Invalid, 4.0f, &Params);
    defense->SetIncomingDamageAmplifier(ID<LogicImpact>(-10), &AbsAmp, false);
    defense->SetIncomingDamageAmplifier(ID<LogicImpact>(-11), &RelAmp, true);
    defense->SetIncomingDamageReduction(ID<LogicImpact>(-12), &RelRed, true);
    defense->SetIncomingDamageReduction(ID<LogicImpact>(-13), &AbsRed, false);
    Sync = dynamic_cast<TrustedSynchronizerComponent*>(Target->Synchronizer());
    // What the set-up changed goes with the set-up's own tick.
    Target->Synchronizer()->ClearChangedComponents();
  }
  ~RealHitWorld() {
    for (IUnitParameter* p : Target->LogicSetComponent()->UnitParameters()) {
      for (int32_t i = 10; i <= 13; ++i) p->Remove(ID<LogicImpact>(-i));
    }
  }
  void Reset() {
    Target->DefenseComponent()->SetMaxHealth();
    Target->Synchronizer()->ClearChangedComponents();
    Rig.World->ResetEvents();
    Events = 0;
  }
  int64_t Run() {
    Reset();
    int64_t total = 0;
    IUnitLogicSet* set = Target->LogicSet();
    ITrustedUnitDefense* defense = Target->TrustedUnitDefense();
    for (int32_t i = 0; i < HITS; ++i) {
      set->TryApplyImpact(ShieldImpact::Construct(Caster->Id(), Target, SHIELD_A, nullptr));
      set->TryApplyImpact(ShieldImpact::Construct(Caster->Id(), Target, SHIELD_B, nullptr));
      bool catched = false, absorbed = false;
      float delta = 0.0f;
      total += defense->ApplyDamage(nullptr, Caster, true, false, ChangeHPType::Direct, ChangeHPMode::Physical, HIT,
                                    catched, absorbed, delta);
      // A tick's send and reset steps for each hit.
      Events += Sync->PendingEvents();
      Target->Synchronizer()->ClearChangedComponents();
      Rig.World->ResetEvents();
    }
    return total;
  }
  static const LogicSet& SetOf(const RealHitWorld& w) { return *w.Target->LogicSetComponent(); }
  static const ITrustedUnitDefense& DefenseOf(const RealHitWorld& w) { return *w.Target->TrustedUnitDefense(); }
  bool Allowed() const { return Rig.World->IsModificationAllowed(Caster->Role(), Target->Role()); }

  TrustedSynchronizerComponent* Sync = nullptr;
  int64_t Events = 0;
};

// The peer: a hit's whole work as plain code on plain vectors. The unit's
// impacts are (id, type) pairs admitted against a copy of the world's rule
// grid, its shields (impact id, amount) entries summed in list order and
// shown as their ceiling, the modifiers plain records tested against the
// hit's mode, source, change type and criticality (a draw only below a
// chance of 1), the health a start value plus changes, clamped between 1
// and the maximum. Every change of the shown shield or of the health
// records a (health, maximum, shield) event; a tick's end drops the events
// and clears the change flags of the unit's replicated components.
struct PlainHits {
  static constexpr int32_t RULE_TYPES = 48;
  struct Impact {
    int32_t Id;
    int32_t Type;
  };
  struct ShieldEntry {
    int32_t ImpactId;
    float Amount;
  };
  struct Mod {
    float Value;
    uint8_t Mode, DamageType, Affection;
    Shared::Battle::Common::TriggerCheckFlag Critical;
    float Chance;
  };
  struct HealthEvent {
    int32_t Health, MaxHealth, Shield;
  };

  int32_t Rules[RULE_TYPES][RULE_TYPES];
  std::vector<Impact> Impacts;
  std::vector<ShieldEntry> Shields;
  std::vector<Mod> AbsAmp, RelAmp, RelRed, AbsRed;
  std::vector<HealthEvent> Events;
  std::vector<uint8_t> ChangeFlags;
  Shared::Battle::Common::SubtractiveRandom Random{7};
  int32_t NextId = 0, IdStep = 1;
  int32_t StartHealth = 0, MaxHealth = 0, ShownShield = 0;
  int64_t HealthChange = 0;
  float Armor = ARMOR;
  bool Invulnerable = false, ModificationAllowed = true;
  int64_t EventCount = 0;

  // The unit's state and tables as our side has them before the first hit.
  PlainHits(const IServerWorld& world, const LogicSet& set, const ITrustedUnitDefense& defense,
            int32_t components, const DamageModifyParams& params) {
    for (int32_t s = 0; s < RULE_TYPES; ++s) {
      for (int32_t f = 0; f < RULE_TYPES; ++f) {
        Rules[s][f] = int32_t(world.ImmutableRules().Rule(ImpactType(s), ImpactType(f)));
      }
    }
    for (int32_t t = 0; t < RULE_TYPES; ++t) {
      if (LogicImpact* present = set.LastImpactOfType(ImpactType(t))) {
        Impacts.push_back(Impact{present->Id().SerializeTo(), t});
      }
    }
    // Apart from the ids of what the unit already holds.
    NextId = 1 << 20;
    const int32_t players = world.Topology()->GetPlayersCount();
    IdStep = players > 1 ? players : 1;
    StartHealth = defense.Health();
    MaxHealth = defense.MaxHealth();
    ChangeFlags.assign(size_t(components), 0);
    auto mod = [&params](float value) {
      return Mod{value, uint8_t(params.DamageMode), uint8_t(params.DamageType), uint8_t(params.Affection),
                 params.IsCritical, params.Chance};
    };
    AbsAmp = {mod(10.0f)};
    RelAmp = {mod(0.2f)};
    RelRed = {mod(RpgParamHelper::ReductionFactor(30.0f))};
    AbsRed = {mod(4.0f)};
    Impacts.reserve(16);
    Shields.reserve(16);
    Events.reserve(16);
  }

  int32_t Health() const { return int32_t(int64_t(StartHealth) + HealthChange); }
  void Changed(int32_t component) {
    Events.push_back(HealthEvent{Health(), MaxHealth, ShownShield});
    ChangeFlags[size_t(component)] = 1;
  }
  void ShowShield() {
    float total = 0.0f;
    for (const ShieldEntry& e : Shields) total += e.Amount;
    const int32_t shown = total > 0.0f ? int32_t(std::ceil(double(total))) : 0;
    if (shown == ShownShield) return;
    ShownShield = shown;
    Changed(1);
  }
  bool Admit(float amount) {
    constexpr int32_t shield = int32_t(ImpactType::Shield);
    if (!ModificationAllowed) return false;
    for (const Impact& present : Impacts) {
      if (Rules[shield][present.Type] == int32_t(InteractionRule::Reject)) return false;
    }
    const int32_t id = NextId;
    NextId += IdStep;
    Impacts.push_back(Impact{id, shield});
    Shields.push_back(ShieldEntry{id, amount});
    ShowShield();
    return true;
  }
  bool Accepts(const Mod& m) {
    constexpr uint8_t mode = uint8_t(ChangeHPMode::Physical);
    constexpr uint8_t source = uint8_t(AbilityAffection::Attack);
    constexpr uint8_t type = uint8_t(ChangeHPType::Direct);
    if ((m.Mode & mode) == 0 || (m.Affection & source) == 0) return false;
    if (m.Critical == Shared::Battle::Common::TriggerCheckFlag::True) return false;
    if (m.DamageType != 0 && (m.DamageType & type) == 0) return false;
    return m.Chance >= 1.0f || Random.NextDouble() < double(m.Chance);
  }
  void RemoveImpact(int32_t id) {
    for (size_t i = 0; i < Shields.size();) {
      if (Shields[i].ImpactId == id) {
        Shields.erase(Shields.begin() + std::ptrdiff_t(i));
      } else {
        ++i;
      }
    }
    ShowShield();
    for (size_t i = 0; i < Impacts.size(); ++i) {
      if (Impacts[i].Id != id) continue;
      Impacts.erase(Impacts.begin() + std::ptrdiff_t(i));
      break;
    }
  }
  int32_t Hit(float incoming) {
    if (Invulnerable) return 0;
    float damage = (1.0f - Armor) * incoming;
    float sum = 0.0f;
    for (const Mod& m : AbsAmp) {
      if (Accepts(m)) sum += m.Value;
    }
    damage += sum;
    sum = 0.0f;
    for (const Mod& m : RelAmp) {
      if (Accepts(m)) sum += m.Value;
    }
    damage *= 1.0f + sum;
    float product = 1.0f;
    for (const Mod& m : RelRed) {
      if (Accepts(m)) product *= m.Value;
    }
    damage *= product;
    sum = 0.0f;
    for (const Mod& m : AbsRed) {
      if (Accepts(m)) sum += m.Value;
    }
    damage = std::max(0.0f, damage - sum);
    int32_t left = damage > 0.0f ? int32_t(std::ceil(double(damage))) : 0;
    int32_t absorbed = 0;
    if (!Shields.empty() && left > 0) {
      // Oldest first; a spent shield's impact leaves the unit.
      float remaining = float(left);
      float taken = 0.0f;
      size_t spent = 0;
      for (ShieldEntry& s : Shields) {
        const float amount = s.Amount > 0.0f ? s.Amount : 0.0f;
        if (amount - remaining > 0.0f) {
          taken += remaining;
          s.Amount = amount - remaining;
          break;
        }
        taken += amount;
        s.Amount = 0.0f;
        ++spent;
      }
      ShowShield();
      absorbed = taken > 0.0f ? int32_t(std::ceil(double(taken))) : 0;
      if (absorbed > left) absorbed = left;
      left -= absorbed;
      int32_t spentIds[16];
      for (size_t i = 0; i < spent; ++i) spentIds[i] = Shields[i].ImpactId;
      for (size_t i = 0; i < spent; ++i) RemoveImpact(spentIds[i]);
    }
    int32_t change = 0;
    if (left != 0) {
      const int32_t before = Health();
      HealthChange -= left;
      if (Health() < 1) HealthChange += 1 - Health();
      if (Health() > MaxHealth) HealthChange -= int64_t(Health()) - MaxHealth;
      Changed(1);
      change = Health() - before;
    }
    return change - absorbed;
  }
  void EndTick() {
    EventCount += int64_t(Events.size());
    Events.clear();
    std::fill(ChangeFlags.begin(), ChangeFlags.end(), uint8_t(0));
  }
  // The start of every run: full health, nothing pending.
  void Reset() {
    HealthChange = 0;
    EventCount = 0;
    Events.clear();
    std::fill(ChangeFlags.begin(), ChangeFlags.end(), uint8_t(0));
  }
  int64_t Run() {
    Reset();
    int64_t total = 0;
    for (int32_t i = 0; i < HITS; ++i) {
      Admit(SHIELD_A);
      Admit(SHIELD_B);
      total += Hit(HIT);
      EndTick();
    }
    return total;
  }
};

int32_t ComponentsOf(const ITrustedUnit& unit) { return unit.ChangeableComponents()->ComponentsCount(); }

template <class World>
PlainHits PeerOf(const World& world) {
  PlainHits plain(*world.Rig.World, World::SetOf(world), World::DefenseOf(world), ComponentsOf(*world.Target),
                  world.Params);
  plain.ModificationAllowed = world.Allowed();
  return plain;
}

// What a run leaves: its damage total, the unit's health and shown shield,
// the impacts it still holds and the events it sent. Each run starts from
// full health, so every run of either side must leave the same.
struct HitsOutcome {
  int64_t Total = 0;
  int32_t Health = 0;
  int32_t Shield = 0;
  int32_t Impacts = 0;
  int64_t Events = 0;
  bool operator==(const HitsOutcome&) const = default;
};

template <class World>
HitsOutcome RunOurs(World& world) {
  HitsOutcome out;
  out.Total = world.Run();
  const ITrustedUnitDefense& defense = World::DefenseOf(world);
  out.Health = defense.Health();
  out.Shield = defense.Shield();
  out.Impacts = World::SetOf(world).ImpactsCount();
  out.Events = world.Events;
  return out;
}

HitsOutcome RunPlain(PlainHits& plain) {
  HitsOutcome out;
  out.Total = plain.Run();
  out.Health = plain.Health();
  out.Shield = plain.ShownShield;
  // A shield entry left behind would be an impact the count does not show.
  out.Impacts = plain.Shields.empty() ? int32_t(plain.Impacts.size()) : -1;
  out.Events = plain.EventCount;
  return out;
}

// The peer's outcome of a run, which both sides must give on every run.
template <class World>
HitsOutcome Expected(const World& world) {
  PlainHits plain = PeerOf(world);
  return RunPlain(plain);
}

template <class World>
void HitsOurs(benchmark::State& state) {
  World world;
  const HitsOutcome expected = Expected(world);
  if (!BenchSupport::Check(state, RunOurs(world) == expected, "hit folds differ")) return;
  BenchSupport::AllocationCount allocs(state, HITS);
  for (auto _ : state) {
    if (RunOurs(world) != expected) {
      BenchSupport::Check(state, false, "hit folds differ in a timed run");
      break;
    }
  }
}

template <class World>
void HitsPlain(benchmark::State& state) {
  World world;
  const HitsOutcome expected = Expected(world);
  PlainHits plain = PeerOf(world);
  BenchSupport::AllocationCount allocs(state, HITS);
  for (auto _ : state) {
    if (RunPlain(plain) != expected) {
      BenchSupport::Check(state, false, "plain hit folds differ in a timed run");
      break;
    }
  }
}

// --- the world's tick -------------------------------------------------------------------------

struct RealBattle {
  static Testing::Trusted::RigOptions Real() {
    Testing::Trusted::RigOptions options;
    options.realUnits = true;
    return options;
  }
  explicit RealBattle(int32_t creeps) {
    using namespace Shared::Battle::Common::Commands;
    IServerWorld& world = *Rig.World;
    ISpawnPoint* spawner = Rig.Script->Spawners[0];
    const PlayerRole first(2, 0), second(3, 0);
    for (const PlayerRole role : {first, second}) {
      Heroes.push_back(Rig.SpawnUnit(EntityId(world.EntityIdSource().GenNewId()), role, 7,
                                     Geom2d::Vector(role == first ? -10.0f : 10.0f, 0.0f), spawner)->Id());
    }
    const PlayerRole environment = world.Topology()->Environment().FirstRole();
    for (int32_t i = 0; i < creeps; ++i) {
      Creeps.push_back(Rig.SpawnUnit(EntityId(world.EntityIdSource().GenNewId()), environment, i % 2 == 0 ? 8 : 9,
                                     Geom2d::Vector(float(i % 20 - 10), float(i / 20) + 5.0f), spawner)->Id());
    }
    Rig.Script->OnTick = [this] { Act(); };
    Rig.Pipe.Connect(first);
    Rig.Pipe.Connect(second);
  }
  void Act() {
    using namespace Shared::Battle::Common::Commands;
    IServerWorld& world = *Rig.World;
    const std::vector<EntityId>& corpses = Rig.Script->Spawners[0]->Corpses;
    for (; CorpsesSeen < corpses.size(); ++CorpsesSeen) Dead.emplace_back(corpses[CorpsesSeen], Tick);
    while (!Dead.empty() && Tick - Dead.front().second >= 20) {
      if (IUnitImpl* unit = world.FindUnitImpl(Dead.front().first)) Rig.Respawn(*unit, unit->Position());
      Dead.erase(Dead.begin());
    }
    for (size_t i = 0; i < Creeps.size(); ++i) {
      IUnitImpl* creep = world.FindUnitImpl(Creeps[i]);
      if (creep == nullptr || !creep->IsAlive()) continue;
      const float a = float(Tick) * 0.05f + float(i) * 0.1f;
      world.CommandSet().Push(MoveToCommandData::Construct(Creeps[i], Shared::DeltaTime(50),
                                                           Geom2d::Vector(std::cos(a) * 0.2f, std::sin(a) * 0.1f),
                                                           Geom2d::Rotation::Identity, false, false, false));
    }
    IUnitImpl* hero = world.FindUnitImpl(Heroes[0]);
    IUnitImpl* creep = Creeps.empty() ? nullptr : world.FindUnitImpl(Creeps[size_t(Tick) % Creeps.size()]);
    if (hero != nullptr && creep != nullptr && creep->IsActive()) {
      bool lethal = false, absorbed = false;
      float delta = 0.0f;
      creep->TrustedUnitDefense()->ApplyDamage(nullptr, hero, true, false, ChangeHPType::Direct,
                                               ChangeHPMode::Physical, 30.0f, lethal, absorbed, delta);
      ++Hits;
    }
    ++Tick;
  }
  void Run() {
    Rig.Tick();
    // What the pipe delivered was written to bytes; nobody reads it here.
    Rig.Pipe.Recycle();
  }

  Testing::Trusted::TrustedWorldRig Rig{Real()};
  std::vector<EntityId> Heroes;
  std::vector<EntityId> Creeps;
  std::vector<std::pair<EntityId, int32_t>> Dead;
  size_t CorpsesSeen = 0;
  int32_t Tick = 0;
  int64_t Hits = 0;
};

void WorldTickReal(benchmark::State& state) {
  RealBattle battle(int32_t(state.range(0)));
  for (int32_t i = 0; i < 50; ++i) battle.Run();
  const int32_t deadBefore = int32_t(battle.CorpsesSeen);
  const uint64_t before = BenchSupport::Allocations();
  for (auto _ : state) battle.Run();
  const double iterations = double(std::max<int64_t>(1, int64_t(state.iterations())));
  state.counters["ticks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["allocs/tick"] = double(BenchSupport::Allocations() - before) / iterations;
  state.counters["deaths"] = double(int32_t(battle.CorpsesSeen) - deadBefore);
  BenchSupport::Floor(state);
}

}  // namespace

BENCHMARK(ParamsOurs)->Name("Params/ours")->Arg(1)->Arg(4)->Arg(16);
BENCHMARK(ParamsPlain)->Name("Params/plain")->Arg(1)->Arg(4)->Arg(16);
BENCHMARK(HitsOurs<HitWorld>)->Name("Hits/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(HitsPlain<HitWorld>)->Name("Hits/plain")->Unit(benchmark::kMicrosecond);
BENCHMARK(HitsOurs<RealHitWorld>)->Name("HitsReal/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(HitsPlain<RealHitWorld>)->Name("HitsReal/plain")->Unit(benchmark::kMicrosecond);
BENCHMARK(WorldTickReal)->Name("WorldTick/real")->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Trusted unit parameters and hits against plain vectors",
                                     {{"Params/ours/16", "Params/plain/16", 1.5},
                                      {"Params/ours/4", "Params/plain/4", 1.5},
                                      {"Params/ours/1", "Params/plain/1", 1.5},
                                      {"Hits/ours", "Hits/plain", 2.5},
                                      {"HitsReal/ours", "HitsReal/plain", 2.5}});
}
