#pragma once

// The formula bindings of an ability: its integer variables, rune-dependent
// constants, function parameters and compiled functions, as the root of an
// algorithm tree holds them and every node reads them.

#include <cstdint>
#include <string>
#include <string_view>

#include "battle/common/abilitydata/FormulaEvaluators.h"

namespace Shared::Battle::Trusted {

class ITrustedVariablesSet : public virtual Common::IVariablesSet {};
class ITrustedConstantsSet : public virtual Common::IConstantsSet {};
class ITrustedFunctionParamsSet : public virtual Common::IFunctionParamsSet {};
class ITrustedFunctionSet {
 public:
  virtual ~ITrustedFunctionSet() = default;
  virtual int32_t Count() const = 0;
};
class IAbilityFunctionContext {
 public:
  virtual ~IAbilityFunctionContext() = default;
};

}  // namespace Shared::Battle::Trusted
