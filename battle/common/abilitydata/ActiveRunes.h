#pragma once

// What a rune-modified value asks of a unit: whether a rune of its
// description is active, and (for the formulas of its abilities) one
// evaluator per rune under the rune's tag. The unit's rune set component
// implements both.

#include <array>
#include <cstdint>
#include <string>

#include "core/collections/HashDictionary.h"

namespace Shared::Battle {

// The answers of IsRuneEnabled for the rune ids below Covered, one bit
// each, so that a rune value tests them without a call. Ids at or past
// Covered are not answered here.
struct RuneBits {
  static constexpr int32_t MAX_IDS = 256;
  std::array<uint64_t, MAX_IDS / 64> Words{};
  int32_t Covered = 0;

  bool Test(uint8_t runeId) const { return ((Words[runeId >> 6] >> (runeId & 63u)) & 1u) != 0; }
  void Set(uint8_t runeId) { Words[runeId >> 6] |= uint64_t(1) << (runeId & 63u); }
};

class IActiveRunes {
 public:
  virtual ~IActiveRunes() = default;
  // Whether the rune at this index of the unit description's rune list is
  // active on this unit.
  virtual bool IsRuneEnabled(int32_t runeId) const = 0;

  // IsRuneEnabled's answer from the bits where they cover the id, else
  // from the call (which may report an id the unit does not have).
  bool IsEnabled(uint8_t runeId) const {
    return int32_t(runeId) < mBits.Covered ? mBits.Test(runeId) : IsRuneEnabled(int32_t(runeId));
  }
  const RuneBits& Bits() const { return mBits; }

 protected:
  // Kept by an implementation whose answers are fixed while it is asked;
  // one that keeps none covers no id, and every id is asked of the call.
  RuneBits mBits;
};

}  // namespace Shared::Battle

namespace Shared::Battle::Common {

class IEvaluator;

// A formula context's names and the evaluators behind them. Whoever puts an
// evaluator in owns it: clearing the context releases every evaluator.
using FunctionsContextElements = Shared::HashDictionary<std::string, IEvaluator*>;

class IActiveRunes : public virtual Battle::IActiveRunes {
 public:
  // Adds one RuneEvaluator per rune of the unit under the rune's tag; false
  // when a tag was present already (that rune is left out).
  virtual bool FillFunctionsContext(FunctionsContextElements& ctxElements) const = 0;
};

}  // namespace Shared::Battle::Common
