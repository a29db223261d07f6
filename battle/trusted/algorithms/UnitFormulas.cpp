/*
 * Makes battle units usable inside formulas: a unit type answers property and function calls by
 * number, and a unit value carries the provider through which the unit is found. A call first
 * turns the value into a live unit, then reads the unit's components, and for functions also
 * decodes the arguments. The numbers are positions in the two name lists, so lists, prototypes and
 * switches have to stay in step. A missing unit or an unknown number yields NaV, while a missing
 * component mostly yields zero or false, so that a formula can go on.
 */
#include "battle/trusted/algorithms/UnitFormulas.h"

#include <string_view>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/geometry/Vector.h"
#include "battle/common/slots/AbilitySlot.h"
#include "battle/common/units/AbilitySetComponents.h"
#include "battle/common/units/UnitParamSetComponent.h"
#include "battle/common/units/UnitProgressComponents.h"
#include "battle/trusted/entities/IServerWorld.h"
#include "battle/trusted/entities/UnitLogicSet.h"
#include "core/pools/ObjectPool.h"
#include "formula/serialization/Serialization.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

using Quill::Core::IType;
using Quill::Core::IValue;
using Quill::Core::PlainValue;
using Quill::Core::Ref;
using Quill::Core::TypeList;
using Quill::Core::ValueSpan;
using Quill::Core::Values;

namespace {

Quill::Core::Immortal<UnitType> sInstance;

// A name's position is the id InvokeProperty switches on: "CooldownReduction" stands at index 8
// and is answered by case 8, and the last name, "ControlByPlayer", by case 47. Inserting or
// reordering names shifts every later id, so a new property belongs at the end, together with its
// case and a PropertyCount that covers it.
const std::vector<std::string>& PropertyNames() {
  static const std::vector<std::string> names = {
      "AbilityPower",       "AttackDamage",     "Armor",           "MagicResistance",
      "HealthRegen",        "ArmorPenetration", "AttackSpeed",     "MagicPenetration",
      "CooldownReduction",  "Speed",            "Health",          "MaxHealth",
      "Owner",              "CriticalChance",   "CriticalDamage",  "SelfMoveRestriction",
      "ForceMoveRestriction", "AttackRestriction", "CastRestriction", "Disarm",
      "Silence",            "Freeze",           "Hidden",          "Invulnerable",
      "Untargetable",       "Unaffectable",     "Uncontrollable",  "Level",
      "NoSelfRotate",       "ViewAngle",        "IsSelfMoving",    "Shield",
      "Tenacity",           "LifeSteal",        "SpellVamp",       "Tag",
      "Generation",         "TeamId",           "SpawnerName",     "SpawnGroupName",
      "Name",               "TangageAngle",     "ViewAngleRightLeft", "ViewAngleUpDown",
      "ShapeState",         "UnitGeneration",   "CharacterRole",   "ControlByPlayer",
  };
  return names;
}

// Positions are function ids here too, and they are used in both FunctionPrototype and
// InvokeFunction: 0 and 1 concern statuses, 2 to 6 slots, 7 to 13 a second unit. Those ranges are
// written out as numbers there, so a name added in the middle would pair the wrong arguments with
// the wrong code.
const std::vector<std::string>& FunctionNames() {
  static const std::vector<std::string> names = {
      "StatusStack", "StatusVariable", "CanCastSlot", "SlotCastCount", "SlotCastCountLimit",
      "SlotCastInClipCount", "SlotCastInClipLimit", "Angle", "TangageAngleTo", "RightLeft",
      "UpDown", "Distance", "DistanceX", "DistanceY",
  };
  return names;
}

// Serves only the error text in FindSlot; null for a byte above 5 makes the caller print the
// number instead.
const char* SlotTypeName(uint8_t type) {
  switch (type) {
    case 0:
      return "Invalid";
    case 1:
      return "Active";
    case 2:
      return "SummonersPower";
    case 3:
      return "Passive";
    case 4:
      return "WinLoose";
    case 5:
      return "Special";
    default:
      return nullptr;
  }
}

Ref<IValue> Real(double v) { return Values::Real(v); }
Ref<IValue> Int(int32_t v) { return Values::Int(v); }
Ref<IValue> Bool(bool v) { return Values::Bool(v); }
Ref<IValue> Text(std::string v) { return Values::String(std::move(v)); }
Ref<IValue> NaV() { return Values::NaVRef(); }

// The unit the value stands for, or null with the cast failure logged.
IUnitImpl* AsTrustedUnit(IValue* self, const char* what, int32_t id) {
  auto* unitValue = dynamic_cast<UnitValue*>(self);
  IUnitImpl* unit = unitValue != nullptr ? unitValue->Unit() : nullptr;
  if (unit == nullptr) {
    // "NULL" covers both a missing value and a unit value whose unit cannot be found; a value of
    // another type is logged with its own text.
    const std::string text = (self == nullptr || unitValue != nullptr) ? std::string("NULL") : self->ToString();
    Log::e(std::string("Cant cast value to ITrustedUnit from {0}. ") + what + " id: {1}", text, id);
  }
  return unit;
}

// A missing, null or non-string argument reads as empty text. The view points at the string behind
// the argument and copies nothing, so it must not outlive that argument.
std::string_view TextArg(ValueSpan args, size_t i) {
  if (i >= args.size() || !args[i]) return {};
  const PlainValue v = args[i]->Value();
  return v.kind == PlainValue::Kind::String && v.s != nullptr ? std::string_view(*v.s) : std::string_view();
}

// No conversion takes place: a Real argument reads as 0, just as a missing one does.
int32_t IntArg(ValueSpan args, size_t i) {
  if (i >= args.size() || !args[i]) return 0;
  const PlainValue v = args[i]->Value();
  return v.kind == PlainValue::Kind::Int ? v.i : 0;
}

bool BoolArg(ValueSpan args, size_t i) {
  if (i >= args.size() || !args[i]) return false;
  const PlainValue v = args[i]->Value();
  return v.kind == PlainValue::Kind::Bool && v.b;
}

// Statuses are kept by name id, so the text is translated first. A unit without a logic set counts
// as not having the status.
IStatusControl* FindStatus(IUnitImpl& unit, std::string_view name) {
  IUnitLogicSet* logicSet = unit.LogicSet();
  if (logicSet == nullptr) return nullptr;
  return logicSet->GetStatus(Common::ResourcesHelper::Instance().GetNameId(name));
}

Common::IAbilitySlotInfo* FindSlot(IUnitImpl& unit, ValueSpan args) {
  const int32_t rawType = IntArg(args, 0);
  // Only the low byte of the type counts: 257 (0x101) becomes 1 and passes as Active, while 256
  // becomes 0 and is refused. The log shows the raw number as well as what the byte was taken for.
  const uint8_t lowByte = uint8_t(uint32_t(rawType) & 0xFFu);
  if (lowByte < 1 || lowByte > 5) {
    const char* name = SlotTypeName(lowByte);
    Log::e("Incorrect first parameter SlotType {0} -> {1}", rawType,
           name != nullptr ? std::string(name) : std::to_string(lowByte));
    return nullptr;
  }
  Battle::IAbilitySet* abilities = unit.AbilitySet();
  if (abilities == nullptr) return nullptr;
  // The slot id is cut to a byte and read as signed, so 255 becomes -1.
  const auto slotId = Common::AbilitySlotId(int8_t(uint8_t(uint32_t(IntArg(args, 1)) & 0xFFu)));
  return abilities->GetSlotInfo(Common::AbilitySlotType(lowByte), slotId, BoolArg(args, 2));
}

// The direction from one unit to another; the identity for one place.
Geom2d::Rotation DirectionTo(Geom2d::Vector d) {
  return d.NearZero() ? Geom2d::Rotation::Identity : Geom2d::Rotation(d);
}

}  // namespace

// One shared object stands for the type: CastFrom compares against this address and
// EnsureRegistered hands it to the factory.
UnitType* const UnitType::Instance = &sInstance.value;

// Can be called repeatedly: a negative id from the lookup means the type is not registered yet,
// otherwise the existing id is returned.
int32_t UnitType::EnsureRegistered() {
  auto& factory = Quill::Serialization::BaseFactory::Instance();
  const int32_t id = factory.FindTypeId(typeid(UnitType));
  return id >= 0 ? id : factory.RegisterType(Instance);
}

bool UnitType::CompareType(const IType* type) const { return dynamic_cast<const UnitType*>(type) != nullptr; }

// Nothing is converted: a value that already has this type is shared as it is, and null or a value
// of another type gives an empty reference.
Ref<IValue> UnitType::CastFrom(IValue* value) const {
  if (value == nullptr || value->Type() != Instance) return Ref<IValue>();
  return Ref<IValue>::Share(value);
}

const std::vector<std::string>* UnitType::Properties() const { return &PropertyNames(); }

const std::vector<std::string>* UnitType::Functions() const { return &FunctionNames(); }

const TypeList* UnitType::FunctionPrototype(int32_t funcId) const {
  static const TypeList statusStack = {Quill::Core::Types::String};
  static const TypeList statusVariable = {Quill::Core::Types::String, Quill::Core::Types::String};
  // Slot type, slot id and a flag, in the order in which FindSlot reads arguments 0, 1 and 2.
  static const TypeList slot = {Quill::Core::Types::Int, Quill::Core::Types::Int, Quill::Core::Types::Bool};
  static const TypeList unit = {Instance};
  if (funcId == 0) return &statusStack;
  if (funcId == 1) return &statusVariable;
  if (funcId >= 2 && funcId <= 6) return &slot;
  if (funcId >= 7 && funcId <= 13) return &unit;
  return nullptr;
}

Ref<IValue> UnitType::InvokeProperty(IValue* self, int32_t propId) const {
  IUnitImpl* unit = AsTrustedUnit(self, "Property", propId);
  if (unit == nullptr) return NaV();
  if (propId < 0 || propId >= PropertyCount) return NaV();
  // These components may be null. The helpers below turn that into 0.0 or false rather than NaV,
  // and take a member pointer so that the null test is written once per component.
  const ITrustedUnitAttack* attack = unit->TrustedUnitAttack();
  const ITrustedUnitDefense* defense = unit->TrustedUnitDefense();
  const ITrustedUnitAbility* ability = unit->TrustedUnitAbility();
  const Battle::IUnitParams* flags = unit->UnitParams();
  const auto attackValue = [&](float (ITrustedUnitAttack::*read)() const) {
    return Real(attack != nullptr ? double((attack->*read)()) : 0.0);
  };
  const auto defenseValue = [&](float (ITrustedUnitDefense::*read)() const) {
    return Real(defense != nullptr ? double((defense->*read)()) : 0.0);
  };
  const auto flag = [&](bool (Battle::IUnitParams::*read)() const) {
    return Bool(flags != nullptr && (flags->*read)());
  };
  // Read once for the four facing properties, 29 and 41 to 43.
  const Geom2d::Rotation facing = unit->Direction();
  switch (propId) {
    case 0:
      return attackValue(&ITrustedUnitAttack::AbilityPower);
    case 1:
      return attackValue(&ITrustedUnitAttack::AttackDamage);
    case 2:
      return defenseValue(&ITrustedUnitDefense::Armor);
    case 3:
      return defenseValue(&ITrustedUnitDefense::MagicResistance);
    case 4:
      return defenseValue(&ITrustedUnitDefense::HealthRegeneration);
    case 5:
      return attackValue(&ITrustedUnitAttack::ArmorPenetration);
    case 6:
      // The shared speed component's attack speed, which the trusted one reads.
      return Real(double(unit->AttackSpeed()));
    case 7:
      return attackValue(&ITrustedUnitAttack::MagicPenetration);
    case 8:
      return Real(ability != nullptr ? double(ability->CooldownReduction()) : 0.0);
    case 9:
      return Real(double(unit->Speed()));
    case 10:
      return Real(double(unit->Health()));
    case 11:
      return Real(double(unit->MaxHealth()));
    case 12: {
      const ITrustedSpawnerController* spawner = unit->TrustedSpawnerController();
      if (spawner == nullptr) return NaV();
      // The result is a unit value again, so a formula can ask the owner for its own properties.
      // Without a spawner controller there is no owner to wrap, hence NaV above.
      return Ref<IValue>(UnitValue::Create(spawner->SpawnOwner()));
    }
    case 13:
      return attackValue(&ITrustedUnitAttack::CriticalStrikeChance);
    case 14:
      return attackValue(&ITrustedUnitAttack::CriticalStrikeDamage);
    case 15:
      // The restriction properties are true when the unit is barred from the action, since they
      // read the No... flags directly.
      return flag(&Battle::IUnitParams::NoSelfMove);
    case 16:
      return flag(&Battle::IUnitParams::NoForceMove);
    case 17:
      return flag(&Battle::IUnitParams::NoAttack);
    case 18:
      return flag(&Battle::IUnitParams::NoCast);
    case 19:
      return flag(&Battle::IUnitParams::Disarm);
    case 20:
      return flag(&Battle::IUnitParams::Silence);
    case 21:
      return flag(&Battle::IUnitParams::Freeze);
    case 22:
      return flag(&Battle::IUnitParams::Hidden);
    case 23:
      return flag(&Battle::IUnitParams::Invulnerable);
    case 24:
      return flag(&Battle::IUnitParams::Untargetable);
    case 25:
      return flag(&Battle::IUnitParams::Unaffectable);
    case 26:
      return flag(&Battle::IUnitParams::Uncontrollable);
    case 27: {
      const Battle::IUnitProgress* progress = unit->Progress();
      return Int(progress != nullptr ? progress->Level() : 0);
    }
    case 28:
      return flag(&Battle::IUnitParams::NoSelfRotate);
    case 29:
      return Real(double(facing.AngleDegrees()));
    case 30:
      return Bool(unit->IsSelfMoving());
    case 31:
      return Real(double(unit->Shield()));
    case 32:
      return defenseValue(&ITrustedUnitDefense::Tenacity);
    case 33:
      return defenseValue(&ITrustedUnitDefense::LifeSteal);
    case 34:
      return defenseValue(&ITrustedUnitDefense::SpellVamp);
    case 35:
      return Text(unit->Tag());
    case 36: {
      const Battle::IUnitProgress* progress = unit->Progress();
      return Int(progress != nullptr ? int32_t(progress->Generation()) : 0);
    }
    case 37:
      return Int(int32_t(unit->Role().TeamId()));
    case 38:
      return Text(unit->SpawnerName());
    case 39:
      return Text(unit->SpawnGroupName());
    case 40:
      return Text(unit->Name());
    case 41:
      return Real(double(facing.TangageAngleDegrees()));
    case 42:
      return Bool(facing.OrientationRightLeft());
    case 43:
      return Bool(facing.OrientationUpDown());
    case 44:
      return Int(int32_t(unit->ShapeState()));
    case 45: {
      const ITrustedUnitParams* params = unit->TrustedUnitParams();
      return Int(params != nullptr ? params->UnitGeneration() : 0);
    }
    case 46:
      return Int(int32_t(unit->CharacterRole()));
    case 47: {
      IServerWorld* world = unit->World();
      return Bool(world != nullptr && world->IsControlByPlayer(unit->Role(), unit->Id()));
    }
    // Catches an id that is below PropertyCount but has no case.
    default:
      return NaV();
  }
}

Ref<IValue> UnitType::InvokeFunction(IValue* self, int32_t funcId, ValueSpan args) const {
  IUnitImpl* unit = AsTrustedUnit(self, "Function", funcId);
  if (unit == nullptr) return NaV();
  switch (funcId) {
    case 0: {
      IStatusControl* status = FindStatus(*unit, TextArg(args, 0));
      // A status the unit does not have counts as zero stacks, so a formula needs no separate test
      // for its presence.
      return Int(status != nullptr ? int32_t(status->CurStackCount()) : 0);
    }
    case 1: {
      IStatusControl* status = FindStatus(*unit, TextArg(args, 0));
      float value = 0.0f;
      if (status == nullptr || !status->GetVariable(std::string(TextArg(args, 1)), value)) return Int(0);
      // The float is made an Int here, so the function has the same result type whether or not the
      // status and the variable were found.
      return Int(Numeric::TruncToInt32(value));
    }
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: {
      // Indexed by funcId - 2, so the order must follow ids 2 to 6: id 4 takes entry 2, the
      // SlotCastCountLimit text.
      static const char* const failures[] = {
          "Fail to calc \"CanCastSlot\"",         "Fail to calc \"SlotCastCount\"",
          "Fail to calc \"SlotCastCountLimit\"",  "Fail to calc \"SlotCastInClipCount\"",
          "Fail to calc \"SlotCastInClipLimit\"",
      };
      const Common::IAbilitySlotInfo* slot = FindSlot(*unit, args);
      if (slot == nullptr) {
        Log::e(failures[funcId - 2]);
        // The fallback keeps the type of the normal result: Bool for CanCastSlot, Int for the four
        // counts.
        return funcId == 2 ? Bool(false) : Int(0);
      }
      switch (funcId) {
        case 2: {
          IServerWorld* world = unit->World();
          // Readiness is judged at the start of the tick, so the time used is the same wherever in
          // the tick the formula runs.
          return Bool(world != nullptr && slot->CanCast(world->TickStart()));
        }
        case 3:
          // SlotCastCount and SlotCastInClipCount report the available casts, while the two limits
          // come from CastCountLimit and CastsInClip.
          return Int(slot->AvailableCastCount());
        case 4:
          return Int(slot->CastCountLimit());
        case 5:
          return Int(slot->AvailableCastInClipCount());
        default:
          return Int(slot->CastsInClip());
      }
    }
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13: {
      IValue* otherValue = args.empty() ? nullptr : args[0].Get();
      // The argument may be a reference to a unit value, and AsTrustedUnit recognises only the
      // unit value itself.
      if (otherValue != nullptr) otherValue = otherValue->Dereference();
      IUnitImpl* other = AsTrustedUnit(otherValue, "Function", funcId);
      if (other == nullptr) return NaV();
      // Points from this unit to the other. With this unit at (1, 2) and the other at (4, 6), d is
      // (3, 4): Distance gives 5, DistanceX 3 and DistanceY 4. Swapping the units negates the last
      // two and keeps the distance.
      const Geom2d::Vector d = other->Position() - unit->Position();
      switch (funcId) {
        case 7:
          return Real(double(DirectionTo(d).AngleDegrees()));
        case 8:
          return Real(double(DirectionTo(d).TangageAngleDegrees()));
        case 9:
          return Bool(DirectionTo(d).OrientationRightLeft());
        case 10:
          return Bool(DirectionTo(d).OrientationUpDown());
        case 11:
          // Units practically in one place are exactly 0 apart, by the same test that makes
          // DirectionTo return the identity; DistanceX and DistanceY are not rounded in this way.
          return Real(d.NearZero() ? 0.0 : double(d.Magnitude()));
        case 12:
          return Real(double(d.x));
        default:
          return Real(double(d.y));
      }
    }
    default:
      return NaV();
  }
}

// ---------------------------------------------------------------------------

IUnitImpl* UnitValue::Unit() const {
  // The unit is looked up through the provider at each call and not kept, so the value follows
  // whatever the provider currently yields, which may be null.
  if (mUnitProvider == nullptr) {
    Log::e("Can't evaluate unit value, because unit provider is null");
    return nullptr;
  }
  return mUnitProvider->Unit();
}

PlainValue UnitValue::Value() const {
  IUnitImpl* unit = Unit();
  // The plain form is the unit's address, or an empty plain value when there is no unit.
  return unit != nullptr ? PlainValue::Object(static_cast<const void*>(unit)) : PlainValue();
}

bool UnitValue::Equals(const IValue* other) const {
  const auto* unitValue = dynamic_cast<const UnitValue*>(other);
  if (unitValue == nullptr) return false;
  // Two values without a provider are equal, and one with a provider never equals one without.
  // Otherwise the unit ids decide, so values with different providers match when they name the
  // same unit, even if it can no longer be found.
  if (mUnitProvider == nullptr || unitValue->mUnitProvider == nullptr) {
    return mUnitProvider == nullptr && unitValue->mUnitProvider == nullptr;
  }
  return mUnitProvider->UnitId() == unitValue->mUnitProvider->UnitId();
}

void UnitValue::AppendText(std::string& out, int32_t) const {
  if (mUnitProvider == nullptr) {
    out += "Unit[null]";
    return;
  }
  out += "Unit[";
  // Uses the provider's id and not the unit, so the text, such as Unit[7], does not depend on the
  // unit being found.
  out += std::to_string(mUnitProvider->UnitId().SerializeTo());
  out += "]";
}

UnitEvaluator* UnitEvaluator::Construct(IUnitProvider* unitProvider) {
  // A pooled object may have served before, so InitConstruct has to set its provider before it is
  // handed out.
  UnitEvaluator* evaluator = ObjectPool<UnitEvaluator>::Allocate();
  evaluator->InitConstruct(unitProvider);
  return evaluator;
}

}  // namespace Shared::Battle::Trusted
