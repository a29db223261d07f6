#pragma once

// The small enumerations that several families of logic record share:
// health change kinds, trigger and filter conditions, variable operations.
// Each is stored as one byte.

#include <cstdint>

namespace Shared::Battle::Common {

// Damage kinds, a bit set.
enum class ChangeHPMode : uint8_t { None = 0, Physical = 1, Magical = 2, Pure = 4 };

// Health change types, a bit set.
enum class ChangeHPType : uint8_t { None = 0, Direct = 1, Indirect = 2, Dot = 4, Hot = 8, AOE = 16 };

// Whether a change comes from an attack or a spell, a bit set.
enum class AbilityAffection : uint8_t { None = 0, Attack = 1, Spell = 2 };

// A yes/no condition; Ignore is no condition.
enum class TriggerCheckFlag : uint8_t { Ignore = 0, True = 1, False = 2 };

// How a value is combined with an ability variable or a formula result.
enum class VariableModifyOperation : uint8_t { Set = 0, Add = 1, Mult = 2 };

// Which statuses a status filter takes.
enum class StatusState : uint8_t { All = 0, Positive = 1, Negative = 2 };

constexpr bool SharesBit(ChangeHPMode a, ChangeHPMode b) { return (uint8_t(a) & uint8_t(b)) != 0; }
constexpr bool SharesBit(ChangeHPType a, ChangeHPType b) { return (uint8_t(a) & uint8_t(b)) != 0; }
constexpr ChangeHPType operator|(ChangeHPType a, ChangeHPType b) { return ChangeHPType(uint8_t(a) | uint8_t(b)); }
constexpr ChangeHPMode operator|(ChangeHPMode a, ChangeHPMode b) { return ChangeHPMode(uint8_t(a) | uint8_t(b)); }

// A flag condition on a fact: Ignore passes, True needs it, False needs it
// absent; any other value fails.
constexpr bool CheckFlag(TriggerCheckFlag flag, bool fact) {
  switch (flag) {
    case TriggerCheckFlag::Ignore:
      return true;
    case TriggerCheckFlag::True:
      return fact;
    case TriggerCheckFlag::False:
      return !fact;
  }
  return false;
}

}  // namespace Shared::Battle::Common
