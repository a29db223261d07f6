// The trusted unit's hot paths in one run:
// - "Params/<n>": n modifiers pushed into a complex parameter holder, each
//   suppressed and lifted, then all removed, the holder recalculating and
//   calling back at each step; beside a hand-written plain vector of
//   (id, value, suppressed) doing the same folds after every step.
// - "Hits": 10,000 physical hits through the defense's ApplyDamage, each
//   meeting two fresh shields (pooled shield impacts admitted by the unit's
//   logic set and broken by the hit) and four incoming damage modifiers;
//   beside a plain loop doing the same folds over plain vectors.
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
#include "battle/trusted/units/LogicSet.h"
#include "battle/trusted/units/RpgParamHolders.h"
#include "battle/common/commands/Commands.h"
#include "battle/trusted/impacts/ModifierImpacts.h"
#include "battle/trusted/units/TrustedUnitCombatComponents.h"
#include "battle/trusted/world/UnitImpl.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace Shared::Battle::Trusted;
using Shared::ID;
using Shared::Battle::Common::AbilityAffection;
using Shared::Battle::Common::ChangeHPMode;
using Shared::Battle::Common::ChangeHPType;
using Shared::Battle::Common::DamageModifyParams;
using Shared::Battle::Common::EntityId;
using Shared::Battle::Common::PlayerRole;
using Shared::Battle::Common::RpgParameter;
using Shared::Battle::Common::UnitClassType;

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
  }
  ~HitWorld() {
    for (IUnitParameter* p : Set->UnitParameters()) {
      for (int32_t i = 10; i <= 13; ++i) p->Remove(ID<LogicImpact>(-i));
    }
    Set->RemoveAllImpacts();
    Defense->Release();
    Set->Release();
  }
  int64_t Run() {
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
      Target->Synchronizer()->ClearChangedComponents();
    }
    return total;
  }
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
  }
  ~RealHitWorld() {
    for (IUnitParameter* p : Target->LogicSetComponent()->UnitParameters()) {
      for (int32_t i = 10; i <= 13; ++i) p->Remove(ID<LogicImpact>(-i));
    }
  }
  int64_t Run() {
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
      Target->Synchronizer()->ClearChangedComponents();
      Rig.World->ResetEvents();
    }
    return total;
  }
};

// The peer: the same arithmetic on plain values.
struct PlainHits {
  int64_t Health = 100000000;
  struct Mod {
    float Value;
    bool Relative, Amplifier;
  };
  std::vector<Mod> Mods;
  std::vector<float> Shields;

  PlainHits() {
    Mods = {{10.0f, false, true}, {0.2f, true, true}, {0.7f, true, false}, {4.0f, false, false}};
    Shields.reserve(4);
  }
  int64_t Run() {
    int64_t total = 0;
    for (int32_t i = 0; i < HITS; ++i) {
      Shields.push_back(SHIELD_A);
      Shields.push_back(SHIELD_B);
      float damage = (1.0f - ARMOR) * HIT;
      float absAmp = 0, relAmp = 0, relRed = 1, absRed = 0;
      for (const Mod& m : Mods) {
        if (m.Amplifier) {
          (m.Relative ? relAmp : absAmp) += m.Value;
        } else if (m.Relative) {
          relRed *= m.Value;
        } else {
          absRed += m.Value;
        }
      }
      damage = ((damage + absAmp) * (1.0f + relAmp) * relRed) - absRed;
      if (damage < 0.0f) damage = 0.0f;
      int32_t left = int32_t(std::ceil(double(damage)));
      float remaining = float(left);
      float taken = 0.0f;
      size_t used = 0;
      for (float& s : Shields) {
        if (s - remaining > 0.0f) {
          taken += remaining;
          s -= remaining;
          break;
        }
        taken += s;
        remaining -= s;
        ++used;
      }
      Shields.erase(Shields.begin(), Shields.begin() + std::ptrdiff_t(used));
      int32_t absorbedInt = int32_t(std::ceil(double(taken)));
      if (absorbedInt > left) absorbedInt = left;
      left -= absorbedInt;
      Health -= left;
      total += -int64_t(left) - absorbedInt;
    }
    return total;
  }
};

void HitsOurs(benchmark::State& state) {
  HitWorld world;
  PlainHits plain;
  const int64_t ours = world.Run();
  const int64_t peer = plain.Run();
  if (!BenchSupport::Check(state, ours == peer && world.Defense->Health() == plain.Health, "hit folds differ")) return;
  BenchSupport::AllocationCount allocs(state, HITS);
  for (auto _ : state) benchmark::DoNotOptimize(world.Run());
}

void HitsReal(benchmark::State& state) {
  RealHitWorld world;
  PlainHits plain;
  const int64_t ours = world.Run();
  const int64_t peer = plain.Run();
  if (!BenchSupport::Check(state, ours == peer && world.Target->Health() == plain.Health, "real hit folds differ")) {
    return;
  }
  BenchSupport::AllocationCount allocs(state, HITS);
  for (auto _ : state) benchmark::DoNotOptimize(world.Run());
}

void HitsPlain(benchmark::State& state) {
  PlainHits plain;
  plain.Run();
  BenchSupport::AllocationCount allocs(state, HITS);
  for (auto _ : state) benchmark::DoNotOptimize(plain.Run());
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
    Rig.Pipe.Delivered.clear();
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
BENCHMARK(HitsOurs)->Name("Hits/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(HitsPlain)->Name("Hits/plain")->Unit(benchmark::kMicrosecond);
BENCHMARK(HitsReal)->Name("HitsReal/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(HitsPlain)->Name("HitsReal/plain")->Unit(benchmark::kMicrosecond);
BENCHMARK(WorldTickReal)->Name("WorldTick/real")->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Trusted unit parameters and hits against plain vectors",
                                     {{"/ours", "/plain", 1.5}});
}
