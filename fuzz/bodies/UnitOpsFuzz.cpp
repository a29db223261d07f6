#include "fuzz/bodies/UnitOpsFuzz.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "battle/trusted/units/LogicSet.h"
#include "battle/trusted/units/TrustedAbilitySetComponent.h"
#include "battle/trusted/units/TrustedUnitCombatComponents.h"
#include "battle/trusted/units/TrustedUnitMoveComponents.h"
#include "battle/trusted/units/TrustedUnitParamSetComponent.h"
#include "battle/trusted/units/TrustedUnitProgressComponents.h"
#include "battle/trusted/units/TrustedUnitSpeedComponent.h"
#include "core/Numeric.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace Shared::Battle::Trusted::Fuzz {

using namespace Common;

namespace {

constexpr size_t kMaxOps = 512;
constexpr int32_t kUnits = 3;

// Reads the script; past its end every read gives 0.
class Script {
 public:
  Script(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
  bool AtEnd() const { return mPos >= mSize; }
  uint8_t Byte() { return mPos < mSize ? mData[mPos++] : 0; }
  float Float() {
    uint8_t bytes[4] = {Byte(), Byte(), Byte(), Byte()};
    float v;
    std::memcpy(&v, bytes, sizeof(v));
    return v;
  }

 private:
  const uint8_t* mData;
  size_t mSize;
  size_t mPos = 0;
};

struct Progress final : ITrustedUnitProgress {
  float GetRPGProgressParam(RpgParameter p) const override { return Values[size_t(p) % size_t(RpgParameter::MAX)]; }
  float GetBaseValue(RpgParameter p) const override { return GetRPGProgressParam(p); }
  float GetBuffValue(RpgParameter) const override { return 0.0f; }
  float Values[size_t(RpgParameter::MAX)] = {};
};

struct Unit;

// A logic impact that sets one modifier of the unit while it is on.
class FuzzImpact final : public LogicImpact {
 public:
  static FuzzImpact* Make(ImpactType type, EntityId caster, ITrustedUnit* target, Unit* unit, uint8_t kind,
                          float value, bool relative) {
    FuzzImpact* impact = ObjectPool<FuzzImpact>::Allocate();
    impact->ConstructInternal(type, caster, target, nullptr);
    impact->mUnit = unit;
    impact->mKind = kind;
    impact->mValue = value;
    impact->mRelative = relative;
    return impact;
  }
  void Apply() override;

 protected:
  void Collect() override {
    LogicImpact::Collect();
    mUnit = nullptr;
  }

 private:
  Unit* mUnit = nullptr;
  uint8_t mKind = 0;
  float mValue = 0.0f;
  bool mRelative = false;
};

struct Unit {
  Testing::Trusted::TrustedTestUnit* Data = nullptr;
  LogicSet* Set = nullptr;
  TrustedUnitDefenseComponent* Defense = nullptr;
  TrustedUnitAttackComponent* Attack = nullptr;
  TrustedUnitParamSetComponent* Params = nullptr;
  TrustedEntityTimeComponent* Time = nullptr;
  TrustedUnitPositionComponent* Position = nullptr;
  TrustedUnitSpeedComponent* Speed = nullptr;
  TrustedUnitMoveProxyComponent* Move = nullptr;
  TrustedResourcesComponent* Resources = nullptr;
  TrustedUnitAbilityComponent* Ability = nullptr;
  TrustedAbilitySetComponent* AbilitySet = nullptr;
  DamageModifyParams ModifyParams;
  // Damage modifier data of the impacts, owned here for the run.
  std::vector<std::unique_ptr<DamageModifyData>> Modifiers;
  std::vector<ID<LogicImpact>> Ids;
};

void FuzzImpact::Apply() {
  if (mUnit == nullptr) return;
  TrustedUnitDefenseComponent& d = *mUnit->Defense;
  TrustedUnitAttackComponent& a = *mUnit->Attack;
  const ID<LogicImpact> id = Id();
  switch (mKind % 16) {
    case 0: d.SetMaxHealthModifier(id, mValue, mRelative); break;
    case 1: d.SetArmorModifier(id, mValue, mRelative); break;
    case 2: d.SetMagicResistanceModifier(id, mValue, mRelative); break;
    case 3: d.SetHealthRegenerationModifier(id, mValue, mRelative); break;
    case 4: d.SetHealAmplifier(id, mValue, mRelative); break;
    case 5: d.SetHealReduction(id, mValue, mRelative); break;
    case 6: d.SetLifeStealModifier(id, mValue, EntityId::Invalid); break;
    case 7: d.AddShield(id, mValue); break;
    case 8:
    case 9: {
      auto data = std::make_unique<DamageModifyData>();
      data->InitConstruct(EntityId::Invalid, mValue, &mUnit->ModifyParams);
      if (mKind % 16 == 8) {
        d.SetIncomingDamageAmplifier(id, data.get(), mRelative);
      } else {
        d.SetIncomingDamageReduction(id, data.get(), mRelative);
      }
      mUnit->Modifiers.push_back(std::move(data));
      break;
    }
    case 10: a.SetAttackDamageModifier(id, mValue, mRelative); break;
    case 11: a.SetCriticalStrikeChanceModifier(id, mValue); break;
    case 12: a.SetCriticalStrikeDamageModifier(id, mValue); break;
    case 13: mUnit->Params->CatchLethalDamage(id); break;
    case 14: mUnit->Params->RestrictTakeDamage(id); break;
    default: mUnit->Params->RestrictSelfMoving(id, Time::FromMiliseconds(int32_t(mValue > 0 ? 1000 : 0))); break;
  }
}

// A move of any input leaves the unit somewhere.
bool PositionFinite(const Unit& u) {
  const Geom2d::Vector p = u.Data->Data()->Position();
  return std::isfinite(p.x) && std::isfinite(p.y);
}

bool HealthInBounds(const Unit& u) {
  const UnitHealthComponent* h = u.Data->Data()->HealthComponent();
  const int32_t health = h->Health();
  if (h->MaxHealth() < 1 || h->Shield() < 0) return false;
  if (!h->IsAlive()) return true;
  return health >= 1 && health <= h->MaxHealth();
}

}  // namespace

bool RunUnitOps(const uint8_t* data, size_t size) {
  Testing::Trusted::TrustedWorldRig rig;
  Progress progress;
  progress.Values[size_t(RpgParameter::MaxHealth)] = 500.0f;
  std::vector<Unit> units(kUnits);
  for (int32_t i = 0; i < kUnits; ++i) {
    Unit& u = units[size_t(i)];
    u.Data = rig.Spawn(EntityId(10 + i), PlayerRole(2 + i % 2, i / 2), UnitClassType::Hero,
                       Geom2d::Vector(float(i), 1));
    u.Set = LogicSet::Construct(u.Data, rig.World.get(), PassThroughWrappersFactoryTrusted::Instance());
    u.Params = TrustedUnitParamSetComponent::Construct(u.Data->Data()->UnitParametersComponent(),
                                                       u.Data->Data()->AnimationStateComponent(),
                                                       u.Data->Data()->SpeedComponent(), rig.World.get());
    u.Defense = TrustedUnitDefenseComponent::Construct(u.Data, u.Data->Data()->HealthComponent(), u.Set,
                                                       u.Data->Data()->UnitParams(), rig.World.get(),
                                                       PassThroughWrappersFactoryTrusted::Instance());
    u.Attack = TrustedUnitAttackComponent::Construct(u.Data, rig.World.get());
    u.Set->AddUnitParamsFromProvider(*u.Params);
    u.Set->AddUnitParamsFromProvider(*u.Defense);
    u.Set->AddUnitParamsFromProvider(*u.Attack);
    u.ModifyParams.DamageMode = ChangeHPMode(3);
    u.ModifyParams.Affection = AbilityAffection(3);
    u.ModifyParams.Chance = 0.5f;
    u.Defense->UpdateProgress(progress);
    u.Attack->UpdateProgress(progress);
    u.Defense->SetMaxHealth();
    UnitData* unitData = u.Data->Data();
    u.Time = TrustedEntityTimeComponent::Construct(unitData, rig.World.get());
    u.Position = TrustedUnitPositionComponent::Construct(unitData, u.Time, unitData->PositionComponent(),
                                                         unitData->ModelComponent(), unitData->CollisionBody(),
                                                         rig.World.get());
    u.Speed = TrustedUnitSpeedComponent::Construct(unitData->SpeedComponent());
    u.Speed->UpdateProgress(progress);
    u.Move = TrustedUnitMoveProxyComponent::Construct(rig.World.get(), u.Speed, unitData, u.Position,
                                                      unitData->InertialState());
    u.Resources = TrustedResourcesComponent::Construct(unitData->ResourcesData(), rig.World.get());
    u.Ability = TrustedUnitAbilityComponent::Construct(u.Data);
    u.AbilitySet = TrustedAbilitySetComponent::Construct(u.Data, unitData->AbilitiesComponent(), u.Speed, u.Ability,
                                                         rig.World.get(),
                                                         PassThroughWrappersFactoryTrusted::Instance());
    u.Set->AddUnitParamsFromProvider(*u.Speed);
    u.Set->AddUnitParamsFromProvider(*u.Ability);
    u.Set->AddUnitParamsFromProvider(*u.Resources);
  }

  bool ok = true;
  Script script(data, size);
  for (size_t op = 0; op < kMaxOps && !script.AtEnd() && ok; ++op) {
    const uint8_t code = script.Byte();
    Unit& u = units[size_t(script.Byte() % kUnits)];
    Unit& other = units[size_t(script.Byte() % kUnits)];
    switch (code % 16) {
      case 0: {  // a modifier through the logic set
        const uint8_t kind = script.Byte();
        const float value = script.Float();
        const ImpactType type = ImpactType(script.Byte() % 42);
        const ID<LogicImpact> id = u.Set->TryApplyImpact(
            FuzzImpact::Make(type, other.Data->Id(), u.Data, &u, kind, value, (kind & 0x80) != 0));
        if (id.IsValid()) u.Ids.push_back(id);
        break;
      }
      case 1:
      case 2: {  // suppress or lift one of the unit's impacts
        if (u.Ids.empty()) break;
        const ID<LogicImpact> id = u.Ids[script.Byte() % u.Ids.size()];
        for (IUnitParameter* p : u.Set->UnitParameters()) p->Suppress(id, code % 10 == 1);
        break;
      }
      case 3: {  // remove one
        if (u.Ids.empty()) break;
        const size_t at = script.Byte() % u.Ids.size();
        u.Set->RemoveImpact(u.Ids[at]);
        u.Ids.erase(u.Ids.begin() + std::ptrdiff_t(at));
        break;
      }
      case 4: {  // a hit
        const uint8_t flags = script.Byte();
        const float damage = script.Float();
        bool critical = false;
        const ChangeHPMode mode = ChangeHPMode(uint8_t(1u << (flags % 3)));
        const ChangeHPType type = ChangeHPType(uint8_t(1u << ((flags >> 2) % 5)));
        const bool isAttack = (flags & 0x40) != 0;
        const float out = other.Attack->OutgoingDamage(u.Data, damage, isAttack, type, mode, (flags & 0x80) != 0,
                                                       critical);
        bool catched = false, absorbed = false;
        float delta = 0.0f;
        u.Defense->ApplyDamage(nullptr, other.Data, isAttack, critical, type, mode, out, catched, absorbed, delta);
        other.Defense->HealByStealingHP(nullptr, delta, mode, type, isAttack);
        break;
      }
      case 5:
        u.Defense->Heal(nullptr, script.Float(), (script.Byte() & 1) != 0);
        break;
      case 6:
        u.Defense->Kill();
        break;
      case 7:
        u.Defense->Revive(script.Float());
        break;
      case 8: {  // a level change
        const size_t param = script.Byte() % size_t(RpgParameter::MAX);
        progress.Values[param] = script.Float();
        u.Defense->UpdateProgress(progress);
        u.Attack->UpdateProgress(progress);
        break;
      }
      case 9:
        u.Defense->SetMaxHealth();
        break;
      case 10: {  // a commanded move of any delta and length
        const float x = script.Float();
        const float y = script.Float();
        const Shared::DeltaTime duration = Shared::DeltaTime::FromMiliseconds(script.Byte());
        u.Move->Move(duration, Geom2d::Vector(x, y), Geom2d::Rotation(script.Float()), false, false);
        break;
      }
      case 11: {  // a forced move of any kind
        const uint8_t kind = script.Byte();
        const float x = script.Float();
        const float y = script.Float();
        u.Move->ForcedMove(Shared::DeltaTime::FromMiliseconds(script.Byte()), Geom2d::Vector(x, y),
                           UnitMoveType(kind % 6), (kind & 0x80) != 0);
        break;
      }
      case 12: {  // an absolute move by a client
        const float x = script.Float();
        const float y = script.Float();
        u.Position->TrustedSelfMove(Shared::DeltaTime::FromMiliseconds(script.Byte()), Geom2d::Vector(x, y),
                                    Geom2d::Rotation::Identity);
        break;
      }
      case 13:  // the next tick: the idle moves spend what is left
        rig.Tick();
        for (Unit& each : units) {
          each.Time->FinalizeChunk();
          each.Move->Move(Shared::DeltaTime::FromMiliseconds(Testing::Trusted::TrustedWorldRig::TICK_MS));
          each.AbilitySet->Tick();
        }
        break;
      case 14: {  // resources
        const uint8_t flags = script.Byte();
        const float value = script.Float();
        u.Resources->SetResourceValue(other.Data->Id(), UnitResourcesType(flags % 3),
                                      Shared::Numeric::TruncToInt32(value), (flags & 0x10) != 0, (flags & 0x20) != 0);
        break;
      }
      default: {  // the ability set: running counts and upgrades
        const uint8_t flags = script.Byte();
        const AbilitySlotType type = AbilitySlotType(flags % 7);
        const AbilitySlotId id = AbilitySlotId(int8_t(script.Byte() % 8));
        switch ((flags >> 3) % 4) {
          case 0: u.AbilitySet->StartAbilityWork(type, id); break;
          case 1: u.AbilitySet->CompleteAbility(type, id); break;
          case 2: u.AbilitySet->TryUpgradeAbilitySlot(type, id); break;
          default: u.AbilitySet->AutoUpgrade(); break;
        }
        break;
      }
    }
    for (const Unit& each : units) ok = ok && HealthInBounds(each) && PositionFinite(each);
  }

  for (Unit& u : units) {
    u.Set->RemoveAllImpacts();
    u.AbilitySet->Release();
    u.Ability->Release();
    u.Resources->Release();
    u.Move->Release();
    u.Speed->Release();
    u.Position->Release();
    u.Time->Release();
    u.Attack->Release();
    u.Defense->Release();
    u.Params->Release();
    u.Set->Release();
  }
  return ok;
}

}  // namespace Shared::Battle::Trusted::Fuzz
