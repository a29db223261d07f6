#pragma once

// A stand-in root for algorithms that outlive the cast that made them (a
// stackable status on its target): at creation it copies what the root of
// the source context answered (ability id, slot, caster, targets, formula
// sets) and then answers it itself for a context chain of its own. It lives
// in the world's list of root stubs until the last algorithm created under
// it has finished.

#include <cstdint>

#include "battle/trusted/algorithms/DynamicData.h"
#include "battle/trusted/algorithms/FatAlgorithm.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/algorithms/FormulaBindings.h"
#include "battle/trusted/entities/FatAlgorithms.h"

namespace Shared::Battle::Trusted {

class RootStub;

// The stub's context: a copy of the source context (providers cloned) that
// is its own root.
class RootStubContext final : public FatAlgorithmContext {
 public:
  // Copies `from`, makes its stub and hands the stub to the world; false
  // when the world took none (the context then went with the stub).
  bool InitConstruct(FatAlgorithmContext& from);
};

class RootStub final : public FatAlgorithm, public IRoot, public virtual IListedRootStub {
 public:
  void Init(FatAlgorithmContext& context, FatAlgorithmContext& from);

  // IListedRoot
  EntityId CasterId() const override { return mCaster != nullptr ? mCaster->UnitId() : EntityId::Invalid; }
  Common::AbilitySlotType SlotType() const override { return mSlotType; }
  Common::AbilitySlotId SlotTypeId() const override { return mSlotTypeId; }

  // IRoot
  int32_t AbilityId() const override { return mAbilityId; }
  int32_t SlotLevel() const override { return mSlotLevel; }
  bool IsAttack() const override { return mIsAttack; }
  IUnitProviderDData* Caster() override { return mCaster; }
  IUniversalTargetProvider* PrimalTarget() override { return mPrimalTarget; }
  IUniversalTargetProvider* CastAnchor() override { return mCastAnchor; }
  IUnitProviderWrapper* FunctionContextTarget() override { return mFunctionContextTarget; }
  ITrustedVariablesSet* Variables() override { return &mVariableSet; }
  ITrustedConstantsSet* Constants() override { return &mConstantsSet; }
  ITrustedFunctionParamsSet* FunctionParams() override { return &mFunctionParamsSet; }
  ITrustedFunctionSet* Functions() override { return &mFunctionSet; }
  IAbilityFunctionContext* FunctionContext() override { return &mFunctionContext; }
  // The caster's runes, read through the caster like the ability's.
  const Battle::IActiveRunes* Runes() const override;
  // Terminates the children only; the stub dies once they have finished.
  void Terminate() override;

  bool IsAlive() const override { return FatAlgorithm::IsAlive(); }
  std::string Name() const override { return FatAlgorithm::Name(); }

 protected:
  void Update() override;
  void Collect() override;

 private:
  int32_t mAbilityId = 0;
  int32_t mSlotLevel = 0;
  UnitProviderWrapper* mCaster = nullptr;
  UniversalTargetProviderWrapper* mPrimalTarget = nullptr;
  UniversalTargetProviderWrapper* mCastAnchor = nullptr;
  VariableSet mVariableSet;
  ConstantsSet mConstantsSet;
  FunctionParamsSet mFunctionParamsSet;
  FunctionSet mFunctionSet;
  UnitProviderWrapper* mFunctionContextTarget = nullptr;
  AbilityFunctionContext mFunctionContext;
  bool mIsAttack = false;
  Common::AbilitySlotType mSlotType = Common::AbilitySlotType::Invalid;
  Common::AbilitySlotId mSlotTypeId = Common::AbilitySlotId::Invalid;
};

}  // namespace Shared::Battle::Trusted
