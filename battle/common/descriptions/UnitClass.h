#pragma once

// Unit classes: one bit each of a 16-bit set, the named sets the game logic
// tests against, and the small value units and descriptions carry.

#include <cstdint>
#include <string>
#include <vector>

namespace Serializer {
class IBinarySerializer;
}

namespace Shared::Battle::Common {

enum class UnitClassType : int16_t {
  Unknown = 0,
  Hero = 1,
  Minion = 2,
  Tower = 4,
  Neutral = 8,
  Summoned = 16,
  Glyph = 32,
  Corpse = 64,
  Supervisor = 128,
  Boss = 256,
  Destroyable = 512,
};

enum class UnitClassMask : int16_t {
  Unknown = 0,
  DeadHero = 65,
  DeadMinion = 0,
  DeadTower = 0,
  DeadNeutral = 0,
  DeadSummoned = 0,
  DeadGlyph = 0,
  Unit = 799,
  UnitNotMinion = 285,
  UnitNotBuilding = 283,
  IgnoreBush = 58,
  Unmovable = 4,
  NotAUnit = 160,
  Dead = 64,
  PseudoUnit = 224,
};

constexpr UnitClassType operator|(UnitClassType a, UnitClassType b) {
  return UnitClassType(int16_t(uint16_t(a) | uint16_t(b)));
}

class UnitClassValue {
 public:
  static const UnitClassValue Unknown;
  static const UnitClassValue UnitMask;
  static const UnitClassValue PseudoUnitMask;
  static const UnitClassValue UnitAndNotAUnitMask;

  constexpr UnitClassValue() = default;
  constexpr UnitClassValue(UnitClassType type) : _value(type) {}  // NOLINT: a class is a class set
  constexpr explicit UnitClassValue(UnitClassMask mask) : _value(UnitClassType(int16_t(mask))) {}
  // The byte's 8 bits; the upper bits clear.
  constexpr explicit UnitClassValue(uint8_t bits) : _value(UnitClassType(int16_t(bits))) {}

  constexpr UnitClassType Value() const { return _value; }
  constexpr bool IsAlive() const { return (uint16_t(_value) & uint16_t(UnitClassType::Corpse)) == 0; }

  // absolute: every bit of `value` is in this set (an empty value always
  // matches); otherwise: at least one shared bit.
  constexpr bool Matches(UnitClassType value, bool absolute) const {
    const int16_t c = int16_t(uint16_t(value) & uint16_t(_value));
    return absolute ? c == int16_t(value) : c > 0;
  }
  constexpr bool Matches(UnitClassMask value, bool absolute) const {
    return Matches(UnitClassType(int16_t(value)), absolute);
  }
  constexpr bool Matches(UnitClassValue value, bool absolute) const { return Matches(value._value, absolute); }

  // The names of the member classes in ascending value order (Unknown left
  // out), their values in `classIds`.
  std::vector<std::string> GetNames(std::vector<int16_t>& classIds) const;

  friend constexpr UnitClassValue operator|(UnitClassValue a, UnitClassValue b) {
    return UnitClassValue(UnitClassType(int16_t(uint16_t(a._value) | uint16_t(b._value))));
  }
  friend constexpr UnitClassValue operator|(UnitClassValue a, UnitClassMask b) { return a | UnitClassValue(b); }
  friend constexpr UnitClassValue operator|(UnitClassMask a, UnitClassValue b) { return UnitClassValue(a) | b; }
  friend constexpr bool operator==(UnitClassValue a, UnitClassValue b) { return a._value == b._value; }

  // One signed 16-bit value.
  bool Serialize(Serializer::IBinarySerializer& dst);

 private:
  UnitClassType _value = UnitClassType::Unknown;
};

inline constexpr UnitClassValue UnitClassValue::Unknown{UnitClassType::Unknown};
inline constexpr UnitClassValue UnitClassValue::UnitMask{UnitClassMask::Unit};
inline constexpr UnitClassValue UnitClassValue::PseudoUnitMask{UnitClassMask::PseudoUnit};
inline constexpr UnitClassValue UnitClassValue::UnitAndNotAUnitMask{UnitClassType(int16_t(959))};

// The member's name ("Hero"), or its number for a value of no member.
std::string ToString(UnitClassType type);

}  // namespace Shared::Battle::Common
