#pragma once

// What a rune-modified value asks of a unit: whether a rune of its
// description is active, and (for the formulas of its abilities) one
// evaluator per rune under the rune's tag. The unit's rune set component
// implements both.

#include <cstdint>
#include <string>

#include "core/collections/HashDictionary.h"

namespace Shared::Battle {

class IActiveRunes {
 public:
  virtual ~IActiveRunes() = default;
  // Whether the rune at this index of the unit description's rune list is
  // active on this unit.
  virtual bool IsRuneEnabled(int32_t runeId) const = 0;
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
