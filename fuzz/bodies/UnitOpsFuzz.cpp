#include "fuzz/bodies/UnitOpsFuzz.h"

#include <cstring>
#include <memory>
#include <vector>

#include "battle/trusted/units/LogicSet.h"
#include "battle/trusted/units/TrustedUnitCombatComponents.h"
#include "battle/trusted/units/TrustedUnitParamSetComponent.h"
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
  }

  bool ok = true;
  Script script(data, size);
  for (size_t op = 0; op < kMaxOps && !script.AtEnd() && ok; ++op) {
    const uint8_t code = script.Byte();
    Unit& u = units[size_t(script.Byte() % kUnits)];
    Unit& other = units[size_t(script.Byte() % kUnits)];
    switch (code % 10) {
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
      default:
        u.Defense->SetMaxHealth();
        break;
    }
    for (const Unit& each : units) ok = ok && HealthInBounds(each);
  }

  for (Unit& u : units) {
    u.Set->RemoveAllImpacts();
    u.Attack->Release();
    u.Defense->Release();
    u.Params->Release();
    u.Set->Release();
  }
  return ok;
}

}  // namespace Shared::Battle::Trusted::Fuzz
