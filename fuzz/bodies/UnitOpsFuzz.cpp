/*
 * Turns the input bytes into a bounded run of unit operations and checks every unit's health and
 * position after each one that executes. An operation is a code byte and two unit bytes, followed
 * by operands that depend on the code. RunScript serves both runs because it works only through
 * Unit, which one builder fills with components constructed over test units and the other with
 * those a real unit already has. Modifiers travel as FuzzImpact objects through a unit's logic
 * set, and the ids that come back let later operations suppress or remove them. The test run
 * releases its components itself, the real run leaves them to the world.
 */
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
#include "battle/trusted/world/UnitImpl.h"
#include "core/Numeric.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace Shared::Battle::Trusted::Fuzz {

using namespace Common;

namespace {

// Caps the work one input can cause. An operation takes at least three bytes while they last, so
// whatever follows the 512th operation is left unread.
constexpr size_t MAX_OPS = 512;
constexpr int32_t UNITS = 3;

// Reads the script; past its end every read gives 0.
class Script {
 public:
  Script(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
  bool AtEnd() const { return mPos >= mSize; }
  uint8_t Byte() { return mPos < mSize ? mData[mPos++] : 0; }
  float Float() {
    // Initializers in a braced list are evaluated left to right, so the four bytes are taken in
    // input order. Any bit pattern passes through, NaN and the infinities included; on a
    // little-endian machine 00 00 80 3F reads as 1.0.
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

// A progress table the script can rewrite. The modulo keeps any parameter value inside the array,
// and since the buff part is 0 the base value and the full value are the same.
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
  // Takes the object from a pool, so there is no constructor call to carry the arguments:
  // ConstructInternal sets the base part, and each field of this class is assigned here so that
  // nothing of an earlier use remains.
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
  // Defined below Unit, because it needs that type's members and only the forward declaration is
  // visible here.
  void Apply() override;

 protected:
  // Drops the unit pointer when the impact is collected. Apply tests for null, so a collected
  // impact cannot reach a unit through it.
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

// What the script can act on for one unit. The component pointers are raw and destroying a Unit
// releases none of them; those of a test unit must go through ReleaseTestUnits first. For a real
// unit Time and Ability stay null, so code that runs on both kinds must not use them.
struct Unit {
  // The unit as impacts and hits see it, and its data.
  IUnitImpl* Trusted = nullptr;
  UnitData* Data = nullptr;
  // A world's own unit (null for a test unit).
  UnitImpl* Real = nullptr;
  EntityId Id;
  // A real unit the world removed; every later op on it is skipped.
  bool Gone = false;
  LogicSet* Set = nullptr;
  TrustedUnitDefenseComponent* Defense = nullptr;
  TrustedUnitAttackComponent* Attack = nullptr;
  TrustedUnitParamSetComponent* Params = nullptr;
  TrustedEntityTimeComponent* Time = nullptr;
  ITrustedUnitPosition* Position = nullptr;
  TrustedUnitSpeedComponent* Speed = nullptr;
  TrustedUnitMoveProxyComponent* Move = nullptr;
  TrustedResourcesComponent* Resources = nullptr;
  TrustedUnitAbilityComponent* Ability = nullptr;
  TrustedAbilitySetComponent* AbilitySet = nullptr;
  // Shared by all damage modifiers of this unit, which are given its address, so it has to stay in
  // place as long as they do.
  DamageModifyParams ModifyParams;
  // Damage modifier data of the impacts, owned here for the run.
  std::vector<std::unique_ptr<DamageModifyData>> Modifiers;
  // The impacts that operations 1 to 3 choose from. Only a successful apply adds an id, and only
  // an explicit removal or the loss of the unit drops one; an impact that ends in another way is
  // not taken out here.
  std::vector<ID<LogicImpact>> Ids;
};

void FuzzImpact::Apply() {
  if (mUnit == nullptr) return;
  TrustedUnitDefenseComponent& d = *mUnit->Defense;
  TrustedUnitAttackComponent& a = *mUnit->Attack;
  // The modifiers are keyed by the impact's own id, which is the same id that RunScript later
  // passes to Suppress and RemoveImpact.
  const ID<LogicImpact> id = Id();
  // The top bit of the kind byte doubles as the relative flag. It does not disturb the choice,
  // since 0x80 is a multiple of 16: kind 0x89 is 137, 137 % 16 is 9, so it makes a relative
  // reduction of incoming damage.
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
      // The defense was given a raw pointer to this data, so the unit keeps the owner. Growth of
      // the vector moves the unique_ptr and not the object, and the pointer stays valid. Nothing
      // is erased during the run, even after the impact is removed.
      mUnit->Modifiers.push_back(std::move(data));
      break;
    }
    case 10: a.SetAttackDamageModifier(id, mValue, mRelative); break;
    case 11: a.SetCriticalStrikeChanceModifier(id, mValue); break;
    case 12: a.SetCriticalStrikeDamageModifier(id, mValue); break;
    case 13: mUnit->Params->CatchLethalDamage(id); break;
    case 14: mUnit->Params->RestrictTakeDamage(id); break;
    // The float only chooses between 1000 and 0 milliseconds and is never converted itself, so a
    // huge value cannot overflow the integer. NaN compares false and gives 0.
    default: mUnit->Params->RestrictSelfMoving(id, Time::FromMiliseconds(int32_t(mValue > 0 ? 1000 : 0))); break;
  }
}

// A move of any input leaves the unit somewhere.
bool PositionFinite(const Unit& u) {
  if (u.Gone) return true;
  const Geom2d::Vector p = u.Data->Position();
  return std::isfinite(p.x) && std::isfinite(p.y);
}

bool HealthInBounds(const Unit& u) {
  // Has to come before any use of Data, which for a unit that left the world may point to freed
  // memory.
  if (u.Gone) return true;
  const UnitHealthComponent* h = u.Data->HealthComponent();
  const int32_t health = h->Health();
  if (h->MaxHealth() < 1 || h->Shield() < 0) return false;
  // For a dead unit only the maximum and the shield are checked. A living one must also have a
  // health from 1 to its maximum, so 0 health on a unit that still counts as alive fails.
  if (!h->IsAlive()) return true;
  return health >= 1 && health <= h->MaxHealth();
}

// The test units' components, built over them here as the unit would.
void BuildOnTestUnits(Testing::Trusted::TrustedWorldRig& rig, const Progress& progress, std::vector<Unit>& units) {
  for (int32_t i = 0; i < UNITS; ++i) {
    Unit& u = units[size_t(i)];
    // Ids are 10, 11 and 12. The roles come out as (2, 0), (3, 0) and (2, 1), so the first and
    // third units share the first number and the second differs; hits can therefore cross that
    // line or stay within it.
    Testing::Trusted::TrustedTestUnit* test = rig.Spawn(EntityId(10 + i), PlayerRole(2 + i % 2, i / 2),
                                                        UnitClassType::Hero, Geom2d::Vector(float(i), 1));
    u.Trusted = test;
    u.Data = test->Data();
    u.Id = test->Id();
    // The set comes first because the defense takes it as an argument. The later parts depend on
    // each other in the same way: position needs time, the move proxy needs speed and position,
    // and the ability set needs speed and ability.
    u.Set = LogicSet::Construct(test, rig.World.get(), PassThroughWrappersFactoryTrusted::Instance());
    u.Params = TrustedUnitParamSetComponent::Construct(u.Data->UnitParametersComponent(),
                                                       u.Data->AnimationStateComponent(), u.Data->SpeedComponent(),
                                                       rig.World.get());
    u.Defense = TrustedUnitDefenseComponent::Construct(test, u.Data->HealthComponent(), u.Set, u.Data->UnitParams(),
                                                       rig.World.get(), PassThroughWrappersFactoryTrusted::Instance());
    u.Attack = TrustedUnitAttackComponent::Construct(test, rig.World.get());
    // Registers the parameters of each component with the set. Operations 1 and 2 walk the set's
    // parameter list, so a provider left out here would not be reached by suppression.
    u.Set->AddUnitParamsFromProvider(*u.Params);
    u.Set->AddUnitParamsFromProvider(*u.Defense);
    u.Set->AddUnitParamsFromProvider(*u.Attack);
    u.Defense->UpdateProgress(progress);
    u.Attack->UpdateProgress(progress);
    // Follows the progress update, which brings in the MaxHealth of 500 from the table; before it
    // the defense would have no such value to fill up to.
    u.Defense->SetMaxHealth();
    UnitData* unitData = u.Data;
    u.Time = TrustedEntityTimeComponent::Construct(unitData, rig.World.get());
    // Kept in a local of the concrete type because the move proxy is built from it, while Unit
    // stores only the interface.
    auto* position = TrustedUnitPositionComponent::Construct(unitData, u.Time, unitData->PositionComponent(),
                                                             unitData->ModelComponent(), unitData->CollisionBody(),
                                                             rig.World.get());
    u.Position = position;
    u.Speed = TrustedUnitSpeedComponent::Construct(unitData->SpeedComponent());
    u.Speed->UpdateProgress(progress);
    u.Move = TrustedUnitMoveProxyComponent::Construct(rig.World.get(), u.Speed, unitData, position,
                                                      unitData->InertialState());
    u.Resources = TrustedResourcesComponent::Construct(unitData->ResourcesData(), rig.World.get());
    u.Ability = TrustedUnitAbilityComponent::Construct(test);
    u.AbilitySet = TrustedAbilitySetComponent::Construct(test, unitData->AbilitiesComponent(), u.Speed, u.Ability,
                                                         rig.World.get(),
                                                         PassThroughWrappersFactoryTrusted::Instance());
    u.Set->AddUnitParamsFromProvider(*u.Speed);
    u.Set->AddUnitParamsFromProvider(*u.Ability);
    u.Set->AddUnitParamsFromProvider(*u.Resources);
  }
}

// Ends the impacts first, while the components they modified still exist, and then releases
// everything in the exact reverse of the build order, so that no component outlives one it was
// built on.
void ReleaseTestUnits(std::vector<Unit>& units) {
  for (Unit& u : units) {
    u.Set->RemoveAllImpacts();
    u.AbilitySet->Release();
    u.Ability->Release();
    u.Resources->Release();
    u.Move->Release();
    u.Speed->Release();
    // The downcast is valid because only units filled by BuildOnTestUnits come here, and that
    // function stores precisely this type. A real unit's position must not be passed through it.
    static_cast<TrustedUnitPositionComponent*>(u.Position)->Release();
    u.Time->Release();
    u.Attack->Release();
    u.Defense->Release();
    u.Params->Release();
    u.Set->Release();
  }
}

// The world's own units: a hero, a minion and a minion with a revive wait,
// their components as the unit built them.
void BuildOnRealUnits(Testing::Trusted::TrustedWorldRig& rig, std::vector<Unit>& units) {
  for (int32_t i = 0; i < UNITS; ++i) {
    Unit& u = units[size_t(i)];
    // Uses the same ids, roles and places as the test units, so one script addresses matching
    // units in both runs. The third argument runs over 7, 8 and 9.
    auto* real = dynamic_cast<UnitImpl*>(rig.SpawnUnit(EntityId(10 + i), PlayerRole(2 + i % 2, i / 2), int16_t(7 + i),
                                                       Geom2d::Vector(float(i), 1), rig.Script->Spawners[0]));
    if (real == nullptr) {
      u.Gone = true;
      continue;
    }
    u.Real = real;
    u.Trusted = real;
    u.Data = real->Data();
    u.Id = real->Id();
    u.Set = real->LogicSetComponent();
    u.Params = real->ParamSetComponent();
    u.Defense = real->DefenseComponent();
    u.Attack = real->AttackComponent();
    u.Position = real->TrustedPosition();
    u.Speed = real->TrustedSpeedComponent();
    u.Move = real->MoveComponent();
    u.Resources = real->TrustedResourcesPart();
    u.AbilitySet = real->AbilitySetComponent();
  }
}

// A real unit the world no longer holds is gone, with whatever pointed
// into it.
void ForgetRemoved(Testing::Trusted::TrustedWorldRig& rig, std::vector<Unit>& units) {
  for (Unit& u : units) {
    // Looks the unit up by its id and not through Real, which may already dangle. It is called
    // only after a tick, so a unit marked for removal remains in use until the next operation 13.
    if (u.Real != nullptr && !u.Gone && rig.World->FindUnitImpl(u.Id) == nullptr) {
      u.Gone = true;
      u.Ids.clear();
    }
  }
}

// One run of the script over the units. Ops 16 to 19 reach what only a
// whole unit has (its deaths, respawn, experience, polymorph, removal) and
// do nothing on test units.
bool RunScript(const uint8_t* data, size_t size, Testing::Trusted::TrustedWorldRig& rig, Progress& progress,
               std::vector<Unit>& units) {
  bool ok = true;
  Script script(data, size);
  for (size_t op = 0; op < MAX_OPS && !script.AtEnd() && ok; ++op) {
    const uint8_t code = script.Byte();
    // The two choices are independent, so a unit can also be its own opponent, as in a hit on
    // itself or an impact it casts on itself.
    Unit& u = units[size_t(script.Byte() % UNITS)];
    Unit& other = units[size_t(script.Byte() % UNITS)];
    // Skips the operation without reading its operands, so the byte that follows is taken as the
    // next code. The checks at the end of the loop are skipped too, as nothing has changed.
    if (u.Gone || other.Gone) continue;
    switch (code % 20) {
      case 0: {  // a modifier through the logic set
        const uint8_t kind = script.Byte();
        const float value = script.Float();
        const ImpactType type = ImpactType(script.Byte() % 42);
        const ID<LogicImpact> id = u.Set->TryApplyImpact(
            FuzzImpact::Make(type, other.Id, u.Trusted, &u, kind, value, (kind & 0x80) != 0));
        // An impact that was not applied yields an invalid id, which is not remembered, so later
        // operations pick only from ids that were once valid.
        if (id.IsValid()) u.Ids.push_back(id);
        break;
      }
      case 1:
      case 2: {  // suppress or lift one of the unit's impacts
        if (u.Ids.empty()) break;
        const ID<LogicImpact> id = u.Ids[script.Byte() % u.Ids.size()];
        // The list of ids does not say which parameter an impact changed, so the call goes to
        // every parameter of the set. Code 1 suppresses and code 2 lifts.
        for (IUnitParameter* p : u.Set->UnitParameters()) p->Suppress(id, code % 10 == 1);
        break;
      }
      case 3: {  // remove one
        if (u.Ids.empty()) break;
        // The list is not empty at this point, so the modulo never divides by zero and the index
        // is in range.
        const size_t at = script.Byte() % u.Ids.size();
        u.Set->RemoveImpact(u.Ids[at]);
        u.Ids.erase(u.Ids.begin() + std::ptrdiff_t(at));
        break;
      }
      case 4: {  // a hit
        const uint8_t flags = script.Byte();
        const float damage = script.Float();
        bool critical = false;
        // Mode and type are single bits picked from one byte. For flags 0x47, which is 71: 71 % 3
        // is 2, giving mode 4; 71 >> 2 is 17 and 17 % 5 is 2, giving type 4; bit 0x40 is set, so
        // it counts as an attack.
        const ChangeHPMode mode = ChangeHPMode(uint8_t(1u << (flags % 3)));
        const ChangeHPType type = ChangeHPType(uint8_t(1u << ((flags >> 2) % 5)));
        const bool isAttack = (flags & 0x40) != 0;
        // The hit runs through both units in order: the attacker's component turns the raw damage
        // into the outgoing amount, the target's defense applies it, and the resulting delta goes
        // back to the attacker's life steal. Changing the order would feed the later calls their
        // initial values.
        const float out = other.Attack->OutgoingDamage(u.Trusted, damage, isAttack, type, mode, (flags & 0x80) != 0,
                                                       critical);
        bool catched = false, absorbed = false;
        float delta = 0.0f;
        u.Defense->ApplyDamage(nullptr, other.Trusted, isAttack, critical, type, mode, out, catched, absorbed, delta);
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
        // The table is shared, so a value written for this unit also reaches another one at that
        // unit's own level change. Any float may be stored, NaN and negative numbers included.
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
        // One byte of milliseconds, so a move lasts from 0 to 255 ms while its delta may be any
        // float at all.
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
          // A real unit's own tick did all of it.
          if (each.Real != nullptr) continue;
          each.Time->FinalizeChunk();
          each.Move->Move(Shared::DeltaTime::FromMiliseconds(Testing::Trusted::TrustedWorldRig::TICK_MS));
          each.AbilitySet->Tick();
        }
        // Must come between the tick, which can drop units, and the checks below, which would
        // otherwise read the data of a unit the world no longer holds.
        ForgetRemoved(rig, units);
        break;
      case 14: {  // resources
        const uint8_t flags = script.Byte();
        const float value = script.Float();
        // A plain cast of NaN or of a float beyond the int32 range is undefined behaviour in C++,
        // and the script can produce both, so the conversion goes through the helper.
        u.Resources->SetResourceValue(other.Id, UnitResourcesType(flags % 3),
                                      Shared::Numeric::TruncToInt32(value), (flags & 0x10) != 0, (flags & 0x20) != 0);
        break;
      }
      case 15: {  // the ability set: running counts and upgrades
        const uint8_t flags = script.Byte();
        const AbilitySlotType type = AbilitySlotType(flags % 7);
        const AbilitySlotId id = AbilitySlotId(int8_t(script.Byte() % 8));
        // Uses other bits of the same byte than a plain remainder would: flags 0x11 is 17, so the
        // slot type is 17 % 7 = 3 and the action is (17 >> 3) % 4 = 2, an upgrade.
        switch ((flags >> 3) % 4) {
          case 0: u.AbilitySet->StartAbilityWork(type, id); break;
          case 1: u.AbilitySet->CompleteAbility(type, id); break;
          case 2: u.AbilitySet->TryUpgradeAbilitySlot(type, id); break;
          default: u.AbilitySet->AutoUpgrade(); break;
        }
        break;
      }
      case 16:  // a death of the unit's own: by health, with or without respawn, or terminated
        if (u.Real == nullptr) break;
        switch (script.Byte() % 3) {
          case 0: u.Real->KillMe(true); break;
          case 1: u.Real->KillMe(false); break;
          default: u.Real->Terminate(script.Byte()); break;
        }
        break;
      case 17: {  // a respawn as a spawn point makes it, alive or dead
        // Both floats are read before the test for a real unit, so the operation consumes its
        // operands even where it does nothing. A place that is not finite becomes zero, because
        // PositionFinite would otherwise fail on the input's own value.
        const float x = script.Float();
        const float y = script.Float();
        if (u.Real == nullptr) break;
        rig.Respawn(*u.Real, std::isfinite(x) && std::isfinite(y) ? Geom2d::Vector(x, y) : Geom2d::Vector::Zero);
        break;
      }
      case 18: {  // experience of any size: levels up and down
        const uint8_t flags = script.Byte();
        const float value = script.Float();
        if (u.Real == nullptr) break;
        u.Real->SetResource(other.Id, UnitResourcesType::Experience, Shared::Numeric::TruncToInt32(value),
                            (flags & 1) != 0, (flags & 2) != 0);
        break;
      }
      default: {  // polymorph and its end, invulnerability, removal
        const uint8_t flags = script.Byte();
        if (u.Real == nullptr) break;
        // The same byte picks the action and its arguments. Flags 0x8C is 140: 140 % 5 is 0, a
        // polymorph; (140 >> 3) % 5 is 2, so the first argument is 8; 140 >> 4 is 8; and the top
        // bit makes the third argument true.
        switch (flags % 5) {
          case 0:
            u.Real->ApplyPolymorhp(int16_t(6 + (flags >> 3) % 5), uint8_t(flags >> 4), (flags & 0x80) != 0, other.Id);
            break;
          case 1: u.Real->ClearPolymorhp(); break;
          case 2: u.Real->MarkInvulnerable((flags & 0x80) != 0); break;
          case 3: u.Real->MarkForDestroy(); break;
          default: u.Real->UpdateAggroData(float(flags), {}, {}, other.Id); break;
        }
        break;
      }
    }
    // Looks at all units and not just the two chosen, since an operation may affect others. A
    // failure sticks, and the loop condition then ends the script before another operation runs.
    for (const Unit& each : units) ok = ok && HealthInBounds(each) && PositionFinite(each);
  }
  return ok;
}

}  // namespace

bool RunUnitOpsOnTestUnits(const uint8_t* data, size_t size) {
  Testing::Trusted::TrustedWorldRig rig;
  Progress progress;
  progress.Values[size_t(RpgParameter::MaxHealth)] = 500.0f;
  // Sized once and never grown: impacts hold pointers to these elements, and a reallocation would
  // leave them dangling.
  std::vector<Unit> units(UNITS);
  for (Unit& u : units) {
    u.ModifyParams.DamageMode = ChangeHPMode(3);
    u.ModifyParams.Affection = AbilityAffection(3);
    u.ModifyParams.Chance = 0.5f;
  }
  BuildOnTestUnits(rig, progress, units);
  const bool ok = RunScript(data, size, rig, progress, units);
  // Runs even when a check failed, and before the rig declared above is destroyed, because the
  // components were built on its world.
  ReleaseTestUnits(units);
  return ok;
}

bool RunUnitOpsOnRealUnits(const uint8_t* data, size_t size) {
  // The units outlive the world: their impacts' data goes after the
  // world ended the impacts.
  std::vector<Unit> units(UNITS);
  for (Unit& u : units) {
    u.ModifyParams.DamageMode = ChangeHPMode(3);
    u.ModifyParams.Affection = AbilityAffection(3);
    u.ModifyParams.Chance = 0.5f;
  }
  Testing::Trusted::RigOptions options;
  options.realUnits = true;
  Testing::Trusted::TrustedWorldRig rig(std::move(options));
  Progress progress;
  // Building the real units does not use this table. It reaches them only through a level change
  // in the script.
  progress.Values[size_t(RpgParameter::MaxHealth)] = 500.0f;
  BuildOnRealUnits(rig, units);
  return RunScript(data, size, rig, progress, units);
}

bool RunUnitOps(const uint8_t* data, size_t size) {
  // The result is stored first and the second run stands on the left of the &&, so both runs
  // happen even if the first one fails.
  const bool ok = RunUnitOpsOnTestUnits(data, size);
  return RunUnitOpsOnRealUnits(data, size) && ok;
}

}  // namespace Shared::Battle::Trusted::Fuzz
