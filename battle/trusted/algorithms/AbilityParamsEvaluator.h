#pragma once

// The numbers an ability shows for a unit outside any running cast: its
// cooldown, range, constants and functions, evaluated with the same sets
// and function context a cast of it would use. The world keeps one per
// ability id for the battle and points it at the unit a client asks about.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "battle/common/abilitydata/AbilityRecords.h"
#include "battle/trusted/algorithms/DynamicData.h"
#include "battle/trusted/algorithms/FormulaBindings.h"
#include "core/pools/Collectable.h"
#include "core/time/Time.h"

namespace Shared::Battle::Trusted {

class AbilityParamsEvaluator final : public Shared::Collectable {
 public:
  // Null (logged) for an ability without an algorithm or a record.
  static AbilityParamsEvaluator* Construct(int32_t abilityId, IServerWorld* world);

  void SetContext(IUnitImpl* unit);
  void ClearContext();

  int32_t AbilityId() const { return mAbilityId; }
  uint16_t NameId() const { return mStaticData != nullptr ? mStaticData->NameId : 0; }
  std::string Name() const;
  DeltaTime Cooldown() const { return mCooldown; }
  float Range() const { return mRange; }

  bool GetConstant(std::string_view name, float& value) const { return mConstantsSet.GetValue(name, value); }
  bool GetVariable(std::string_view name, int32_t& value) const { return mVariableSet.GetValue(name, value); }
  // Evaluates the named function for the unit of the context.
  bool GetFunction(std::string_view name, float& value);

 protected:
  void Collect() override;

 private:
  bool GetFunction(Quill::Core::IExpression* expression, std::string_view name, float& value);

  std::shared_ptr<const Common::AbilitySData> mStaticData;
  IServerWorld* mWorld = nullptr;
  int32_t mAbilityId = -1;
  DeltaTime mCooldown;
  float mRange = 0.0f;
  ConstantsSet mConstantsSet;
  VariableSet mVariableSet;
  FunctionParamsSet mFunctionParamsSet;
  FunctionSet mFunctionSet;
  AbilityFunctionContext mFunctionContext;
  UnitProviderWrapper* mFunctionContextTargetWrapper = nullptr;
  // The unit of the context by its id, so that a unit gone between two
  // requests reads as no unit.
  UnitProviderWrapper* mCasterWrapper = nullptr;
};

}  // namespace Shared::Battle::Trusted
