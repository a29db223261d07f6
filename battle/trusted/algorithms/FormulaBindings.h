#pragma once

// The formula bindings of an ability: its integer variables, rune-dependent
// constants, function parameters and compiled functions, held by the root
// of an algorithm tree and read by every node; the calculator through which
// a node evaluates one formula for one unit; the modifier that changes a
// variable; the external context that resolves the names formulas use.
//
// Sets are made once with their owner and refilled; items are plain values
// in a list kept across uses. An id is the item's position in the record
// array it was built from; lookups by name take the first match.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "battle/common/abilitydata/ActiveRunes.h"
#include "battle/common/abilitydata/CompiledFunctionData.h"
#include "battle/common/abilitydata/FormulaEvaluators.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/common/descriptions/AbilityData.h"
#include "battle/trusted/algorithms/DynamicData.h"
#include "core/pools/Collectable.h"
#include "formula/core/Expression.h"

namespace Shared::Battle::Common {
class IRandomShared;
}

namespace Shared::Battle::Trusted {

class FatAlgorithmContext;
class VariableSet;
class ConstantsSet;
class FunctionParamsSet;
class FunctionSet;

using Common::FunctionsContextElements;

class ITrustedVariablesSet : public virtual Common::IVariablesSet {
 public:
  virtual void Clone(VariableSet& to) const = 0;
};
class ITrustedConstantsSet : public virtual Common::IConstantsSet {
 public:
  virtual void Clone(ConstantsSet& to) const = 0;
};
class ITrustedFunctionParamsSet : public virtual Common::IFunctionParamsSet {
 public:
  virtual void Clone(FunctionParamsSet& to) const = 0;
};
class ITrustedFunctionSet {
 public:
  virtual ~ITrustedFunctionSet() = default;
  virtual Quill::Core::IExpression* GetExpression(std::string_view name) const = 0;
  virtual Quill::Core::IExpression* GetExpression(Common::CompiledFunctionId id) const = 0;
  virtual void Clone(FunctionSet& to) const = 0;
  virtual bool IsEmpty() const = 0;
};
class IAbilityFunctionContext : public Quill::Core::IExternalContext {
 public:
  // Changes whenever the names' functions may have changed, never 0: what
  // was found under one generation holds while it lasts.
  virtual uint64_t Generation() const = 0;
  // EntryPoint without the complaint about a missing name.
  virtual const Quill::Core::EntryPointFunction* FindEntryPoint(std::string_view id) = 0;
};

class VariableSet final : public ITrustedVariablesSet {
 public:
  struct Variable {
    int32_t Value = 0;
    std::string Name;
  };

  void InitConstruct(const std::optional<std::vector<std::unique_ptr<Common::VariableSData>>>& variables);
  void Clear() { mVariables.clear(); }
  bool IsEmpty() const { return mVariables.empty(); }
  int32_t Count() const { return static_cast<int32_t>(mVariables.size()); }

  bool GetValue(ID<Common::IVariablesSet> id, int32_t& outValue) const override;
  const int32_t* ValueAddress(ID<Common::IVariablesSet> id) const override {
    return id.mId >= 0 && size_t(id.mId) < mVariables.size() ? &mVariables[size_t(id.mId)].Value : nullptr;
  }
  bool GetValue(std::string_view name, int32_t& outValue) const override;
  void SetValue(ID<Common::IVariablesSet> id, int32_t var) override;
  bool FillFunctionsContext(FunctionsContextElements& ctxElements, bool replace) override;
  std::string Info() const override;
  void Clone(VariableSet& to) const override { to.mVariables = mVariables; }

 private:
  std::vector<Variable> mVariables;
};

class ConstantsSet final : public ITrustedConstantsSet {
 public:
  struct Constant {
    float Value = 0.0f;
    std::string Name;
  };

  // Each constant's rune value at the slot level, once.
  void InitConstruct(const std::optional<std::vector<std::unique_ptr<Common::ConstantSData>>>& constants,
                     const Battle::IActiveRunes* activeRunes, int32_t slotLevel);
  void Clear() { mConstants.clear(); }
  bool IsEmpty() const { return mConstants.empty(); }

  bool GetValue(int32_t id, float& val) const override;
  const float* ValueAddress(int32_t id) const override {
    return id >= 0 && size_t(id) < mConstants.size() ? &mConstants[size_t(id)].Value : nullptr;
  }
  bool GetValue(std::string_view name, float& val) const override;
  bool FillFunctionsContext(FunctionsContextElements& ctxElements) override;
  std::string Info() const override;
  void Clone(ConstantsSet& to) const override { to.mConstants = mConstants; }

 private:
  std::vector<Constant> mConstants;
};

class FunctionParamsSet final : public ITrustedFunctionParamsSet {
 public:
  struct FunctionParam {
    float Value = 0.0f;
    std::string Name;
  };

  void InitConstruct(const std::optional<std::vector<std::unique_ptr<Common::FunctionParamSData>>>& params);
  void Clear() { mParams.clear(); }
  bool IsEmpty() const { return mParams.empty(); }

  bool GetValue(int32_t id, float& val) const override;
  const float* ValueAddress(int32_t id) const override {
    return id >= 0 && size_t(id) < mParams.size() ? &mParams[size_t(id)].Value : nullptr;
  }
  bool GetValue(std::string_view name, float& val) const override;
  void SetValue(int32_t id, float val) override;
  bool FillFunctionsContext(FunctionsContextElements& ctxElements) override;
  void ClearValues() override;
  std::string Info() const override;
  // The same names; every value starts at 0.
  void Clone(FunctionParamsSet& to) const override;

 private:
  std::vector<FunctionParam> mParams;
};

// The compiled formulas of an ability; the records belong to the loaded
// static data, which the set keeps alive.
class FunctionSet final : public ITrustedFunctionSet {
 public:
  void InitConstruct(std::shared_ptr<const void> owner,
                     const std::optional<std::vector<std::unique_ptr<Common::CompiledFunctionData>>>* functions);
  void Clear();
  bool IsEmpty() const override { return mFunctions.empty(); }

  Quill::Core::IExpression* GetExpression(std::string_view name) const override;
  Quill::Core::IExpression* GetExpression(Common::CompiledFunctionId id) const override;
  void Clone(FunctionSet& to) const override;

 private:
  static Quill::Core::IExpression* Compiled(const Common::CompiledFunctionData& record);

  std::shared_ptr<const void> mOwner;
  std::vector<const Common::CompiledFunctionData*> mFunctions;
};

// One formula of the root's functions, evaluated for a unit seen as
// "target" by the formula.
class AbilityFunctionContext;

class ExpressionCalculator final : public Shared::Collectable {
 public:
  static ExpressionCalculator* Create(FatAlgorithmContext& context, Common::CompiledFunctionId functionId);
  // The unit of the provider at `unitProviderId`; a negative index runs the
  // formula without a target.
  static bool GetTarget(FatAlgorithmContext& context, int32_t unitProviderId, IUnitImpl*& target);

  void InitConstruct(FatAlgorithmContext& context, Common::CompiledFunctionId functionId);
  bool Evaluate(IUnitImpl* target, int32_t& result);
  bool Evaluate(IUnitImpl* target, float& result);
  bool Evaluate(IUnitImpl* target, bool& result);
  bool HasExpression() const { return mExpression != nullptr; }
  // The formula is one constant: every evaluation gives what the first gave.
  bool IsConstant();

  // A formula value as an int (Real: trunc(x + 0.5)), a float or a bool
  // (|x| as float above 0.00001); false for any other type.
  static bool Convert(const Common::FormulaValue& value, int32_t& result);
  static bool Convert(const Common::FormulaValue& value, float& result);
  static bool Convert(const Common::FormulaValue& value, bool& result);

 protected:
  void Collect() override;

 private:
  // The formula's result: a plain number in `number` (the value is then
  // null), anything else as the value.
  Common::FormulaValue Run(IUnitImpl* target, Quill::Core::PlainValue& number);
  template <class T>
  bool EvaluateAs(IUnitImpl* target, T& result);
  // The formula's outside names in the function context, found again when
  // the context's generation moved on.
  void Resolve(uint64_t generation);
  // The function context's generation (it is there when a lane is).
  uint64_t CurrentGeneration() const;

  IUnitProviderWrapper* mTargetWrapper = nullptr;
  Quill::Core::IExpression* mExpression = nullptr;
  IAbilityFunctionContext* mFunctionContext = nullptr;
  // The same two as their final kinds, when they are (null otherwise).
  Quill::Core::Expression* mCompiled = nullptr;
  AbilityFunctionContext* mAbilityContext = nullptr;
  // Kept with its capacity across uses of the pooled calculator: each name
  // bound to where its number is kept, else to its function; and the lane
  // compiled for them.
  std::vector<Quill::Core::BoundName> mResolved;
  const Quill::Core::Expression::CompiledLane* mLane = nullptr;
  uint64_t mResolvedGeneration = 0;
};

// Changes one variable of the root by Set, Add or Mult of an operand.
class VariableModifier final : public Shared::Collectable {
 public:
  static VariableModifier* Create(const Common::VariableModifierSData* staticData,
                                  IFatAlgorithmContextProvider& contextProvider);
  static void Free(VariableModifier*& modifier);

  void InitConstruct(const Common::VariableModifierSData* staticData, IFatAlgorithmContextProvider& contextProvider);
  void Execute();
  int32_t Process(int32_t old);

 protected:
  void Collect() override;

 private:
  FatAlgorithmContext* mContext = nullptr;
  const Common::VariableModifierSData* mStaticData = nullptr;
  ExpressionCalculator* mExpression = nullptr;
};

// Computes one function parameter of the root from a formula for the unit
// of a provider and pushes it into the root's parameter set; a const one
// computes once until forced, a default one takes its value from its
// caller.
class FunctionParamCalculator final : public Shared::Collectable {
 public:
  static FunctionParamCalculator* Create(const Common::FunctionParamCalculatorSData* staticData,
                                         IFatAlgorithmContextProvider& contextProvider);
  void InitConstruct(const Common::FunctionParamCalculatorSData* staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  bool IsDefault() const { return mIsDefault; }
  bool IsConst() const { return mIsConst; }
  bool IsCalculated() const { return mIsCalculated; }
  float Value() const { return mValue; }
  void SetValue(float value) { mValue = value; }
  void CalculateAndPushToContext(bool forceCalc);

 protected:
  void Collect() override;

 private:
  // 0 when no target resolves, without a formula or on failure.
  float Calculate();

  FatAlgorithmContext* mContext = nullptr;
  ExpressionCalculator* mExpression = nullptr;
  int32_t mFunctionParamId = -1;
  int32_t mUnitProviderId = -1;
  bool mIsCalculated = false;
  bool mIsConst = false;
  bool mIsDefault = false;
  float mValue = 0.0f;
};

// The parameter calculators of one context, run in record order.
class FunctionParamsContextHolder final : public Shared::Collectable {
 public:
  // `staticData` may be null: no calculators.
  static FunctionParamsContextHolder* Create(const Common::FunctionParamsContextHolderSData* staticData,
                                             IFatAlgorithmContextProvider& contextProvider);
  void InitConstruct(const Common::FunctionParamsContextHolderSData* staticData,
                     IFatAlgorithmContextProvider& contextProvider);
  FatAlgorithmContext* Context() const { return mContext; }
  int32_t Count() const { return static_cast<int32_t>(mParams.size()); }
  FunctionParamCalculator* At(int32_t index) const { return mParams[static_cast<size_t>(index)]; }
  void SetValue(int32_t paramId, float val);
  // values[i] goes to calculator i when that one is default; then every
  // calculator computes (as its mode says) and pushes.
  void CalculateAndPushToContext(bool forceCalc, std::span<const float> values);
  void ClearParams();

 protected:
  void Collect() override;

 private:
  std::vector<FunctionParamCalculator*> mParams;
  FatAlgorithmContext* mContext = nullptr;
};

// A size that may grow with time: value + velocity t + acceleration t^2/2,
// floored at 0 with positive evolution.
class ValueEvolution {
 public:
  void InitConstruct(const Common::ValueEvolutionSData* data, IFatAlgorithmContextProvider& contextProvider);
  // Users call it only with EvolutionMode, with the age of their owner.
  float CalcValue(DeltaTime deltaTime) const;
  void Collect();

  bool EvolutionMode() const { return mEvolutionMode; }
  bool PositiveEvolution() const { return mPositiveEvolution; }
  float Value() const { return mValue; }
  float Velocity() const { return mVelocity; }
  float Acceleration() const { return mAcceleration; }

 private:
  bool mEvolutionMode = false;
  bool mPositiveEvolution = false;
  float mValue = 0.0f;
  float mVelocity = 0.0f;
  float mAcceleration = 0.0f;
};

// The clamps of the unit components; where the limits cross, the lower
// one wins.
struct TrimValueHelper {
  template <class T>
  static void TrimValueByLimits(T& value, T lowLimit, T upLimit) {
    value = std::max(lowLimit, std::min(value, upLimit));
  }
  template <class T>
  static void TrimValueByLowerLimit(T& value, T limit) {
    value = std::max(limit, value);
  }
  template <class T>
  static void TrimValueByUpperLimit(T& value, T limit) {
    value = std::min(limit, value);
  }
};

// A formula function object of an ability: pooled, its function bound to
// itself once.
template <class TSelf>
class FormulaFunction : public Shared::Collectable, public Common::IEvaluator {
 public:
  const Common::EvaluatorFunction& Evaluator() const final { return mEvaluator; }
  // Computed at each call.
  Quill::Core::NumberSlot Slot() const final { return {}; }
  void Release() final { Shared::Collectable::Release(); }

 protected:
  FormulaFunction()
      : mEvaluator([this](Quill::Core::ValueSpan args) { return static_cast<TSelf*>(this)->Evaluate(args); }) {}

 private:
  Common::EvaluatorFunction mEvaluator;
};

// "random": a draw of the world's generator in [0, max).
class RandomEvaluator final : public FormulaFunction<RandomEvaluator> {
 public:
  static constexpr const char* Name = "random";
  static Common::IEvaluator* Construct(Common::IRandomShared* random);
  Common::FormulaValue Evaluate(Quill::Core::ValueSpan args) const;

 protected:
  void Collect() override { mRandom = nullptr; }

 private:
  Common::IRandomShared* mRandom = nullptr;
};

// "slotLevel": the level of the slot cast from.
class SlotLevelEvaluator final : public FormulaFunction<SlotLevelEvaluator> {
 public:
  static constexpr const char* Name = "slotLevel";
  static Common::IEvaluator* Construct(int32_t level);
  Common::FormulaValue Evaluate(Quill::Core::ValueSpan args) const;

 protected:
  void Collect() override { mCurrentLevel = -1; }

 private:
  int32_t mCurrentLevel = -1;
};

// "slotAmmo": the casts left of the ability's slot, in all (true) or in
// the current clip (false).
class SlotAmmoEvaluator final : public FormulaFunction<SlotAmmoEvaluator> {
 public:
  static constexpr const char* Name = "slotAmmo";
  static Common::IEvaluator* Construct(IUnitProvider* unitProv, Common::AbilitySlotType slotType,
                                       Common::AbilitySlotId slotTypeId);
  void InitConstruct(IUnitProvider* unitProv, Common::AbilitySlotType slotType, Common::AbilitySlotId slotTypeId) {
    mUnitProvider = unitProv;
    mSlotType = slotType;
    mSlotTypeId = slotTypeId;
  }
  Common::FormulaValue Evaluate(Quill::Core::ValueSpan args) const;

 protected:
  void Collect() override {
    mUnitProvider = nullptr;
    mSlotType = Common::AbilitySlotType::Invalid;
    mSlotTypeId = Common::AbilitySlotId::Invalid;
  }

 private:
  IUnitProvider* mUnitProvider = nullptr;
  Common::AbilitySlotType mSlotType = Common::AbilitySlotType::Invalid;
  Common::AbilitySlotId mSlotTypeId = Common::AbilitySlotId::Invalid;
};

// The names the formulas of one ability (or root stub) see.
class AbilityFunctionContext final : public IAbilityFunctionContext {
 public:
  // The first one registers the unit type with the formula language.
  AbilityFunctionContext();
  AbilityFunctionContext(const AbilityFunctionContext&) = delete;
  AbilityFunctionContext& operator=(const AbilityFunctionContext&) = delete;
  ~AbilityFunctionContext() override { Clear(); }

  // From the root properties of the context.
  void InitConstruct(FatAlgorithmContext& fatCtx);
  // The caster comes as a provider, read at each use, so that a context
  // that outlives its caster reads no unit.
  void InitConstruct(uint16_t abilityNameId, IServerWorld* world, IUnitProvider* caster, VariableSet* varSet,
                     ConstantsSet* constSet, FunctionParamsSet* paramsSet, const Battle::IActiveRunes* runesSet,
                     Common::AbilitySlotType slotType, Common::AbilitySlotId slotTypeId, int32_t slotLevel,
                     IUnitProviderWrapper* targetWrapper);
  // "Unknown entity in context {0}" and null for a name it lacks.
  const Quill::Core::EntryPointFunction* EntryPoint(std::string_view id) override;
  const Quill::Core::EntryPointFunction* FindEntryPoint(std::string_view id) override;
  // The slot of the name's evaluator; kept while the generation lasts.
  Quill::Core::NumberSlot SlotOf(std::string_view id) override;
  uint64_t BindingGeneration() const override { return mGeneration; }
  uint64_t Generation() const override { return mGeneration; }
  void Clear();
  int32_t Count() const { return mCtxElements.Count(); }

 private:
  void AddElement(const char* name, Common::IEvaluator* evaluator);

  // A generation no context had before.
  static uint64_t NextGeneration();

  FunctionsContextElements mCtxElements;
  std::string mLookup;
  uint64_t mGeneration = NextGeneration();
};

}  // namespace Shared::Battle::Trusted
