#pragma once

// What the formulas of ability data read: the evaluators a formula context
// maps names to (a rune, a constant, a variable, a function parameter) and
// the sets they read from (the ability engine implements them).
//
// Evaluators are pooled per thread; each makes its function object once,
// bound to itself, and keeps it across uses, so building a context in the
// steady state allocates no evaluator.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/collections/HashDictionary.h"
#include "core/ids/ID.h"
#include "core/pools/Collectable.h"
#include "formula/core/Expression.h"

namespace Shared::Battle::Common {

using FormulaValue = Quill::Core::Ref<Quill::Core::IValue>;
using EvaluatorFunction = Quill::Core::EntryPointFunction;

class IEvaluator {
 public:
  virtual ~IEvaluator() = default;
  // What the formula runtime calls; the arguments are not looked at.
  virtual const EvaluatorFunction& Evaluator() const = 0;
  // Where the number the function gives is kept, for formulas that bind the
  // name to it (None when it is computed at each call).
  virtual Quill::Core::NumberSlot Slot() const = 0;
  // Back to the calling thread's pool.
  virtual void Release() = 0;
};

// A formula context's names, each to its evaluator; whoever fills it owns
// the evaluators and releases them when it clears it.
using FunctionsContextElements = Shared::HashDictionary<std::string, IEvaluator*>;

// Ids are the entries' indices in the order of the set's records. The
// address of an entry's value (null for an id the set does not hold) stays
// valid until the set is filled again or cleared, which its owner does only
// before it fills a formula context again.
class IConstantsSet {
 public:
  virtual ~IConstantsSet() = default;
  virtual bool GetValue(int32_t id, float& val) const = 0;
  virtual const float* ValueAddress(int32_t id) const = 0;
  virtual bool GetValue(std::string_view name, float& val) const = 0;
  virtual bool FillFunctionsContext(FunctionsContextElements& ctxElements) = 0;
  virtual std::string Info() const = 0;
};

class IVariablesSet {
 public:
  virtual ~IVariablesSet() = default;
  virtual bool GetValue(Shared::ID<IVariablesSet> id, int32_t& outValue) const = 0;
  virtual const int32_t* ValueAddress(Shared::ID<IVariablesSet> id) const = 0;
  virtual bool GetValue(std::string_view name, int32_t& outValue) const = 0;
  virtual void SetValue(Shared::ID<IVariablesSet> id, int32_t var) = 0;
  // With `replace`, names already present are skipped without complaint.
  virtual bool FillFunctionsContext(FunctionsContextElements& ctxElements, bool replace) = 0;
  virtual std::string Info() const = 0;
};

class IFunctionParamsSet {
 public:
  virtual ~IFunctionParamsSet() = default;
  virtual bool GetValue(int32_t id, float& val) const = 0;
  virtual const float* ValueAddress(int32_t id) const = 0;
  virtual bool GetValue(std::string_view name, float& val) const = 0;
  virtual void SetValue(int32_t id, float val) = 0;
  virtual bool FillFunctionsContext(FunctionsContextElements& ctxElements) = 0;
  virtual void ClearValues() = 0;
  virtual std::string Info() const = 0;
};

// --- The evaluators --------------------------------------------------------------------

// The pooled part every evaluator shares: the function object bound to the
// instance once, in its constructor.
template <class TSelf>
class PooledEvaluator : public Shared::Collectable, public IEvaluator {
 public:
  const EvaluatorFunction& Evaluator() const final { return mEvaluator; }
  Quill::Core::NumberSlot Slot() const override { return {}; }
  void Release() final { Shared::Collectable::Release(); }

 protected:
  PooledEvaluator()
      : mEvaluator([this](Quill::Core::ValueSpan) { return static_cast<TSelf*>(this)->Evaluate(); }) {}

  // The evaluator's own value object, refreshed while nobody else holds it
  // (a new one only when a reader kept the last): reading a name allocates
  // nothing once warm.
  FormulaValue ReuseReal(double value) const {
    if (!mReal || mReal->RefCount() != 1) {
      mReal = Quill::Core::Values::Real(value);
    } else {
      static_cast<Quill::Core::RealValue*>(mReal.Get())->Refresh(value);
    }
    return mReal;
  }
  FormulaValue ReuseInt(int32_t value) const {
    if (!mInt || mInt->RefCount() != 1) {
      mInt = Quill::Core::Values::Int(value);
    } else {
      static_cast<Quill::Core::IntValue*>(mInt.Get())->Refresh(value);
    }
    return mInt;
  }

 private:
  EvaluatorFunction mEvaluator;
  mutable FormulaValue mReal;
  mutable FormulaValue mInt;
};

// The formula integer 1 for an active rune, else 0 (never a boolean).
class RuneEvaluator final : public PooledEvaluator<RuneEvaluator> {
 public:
  static IEvaluator* Construct(bool enabled);
  void InitConstruct(bool enabled) {
    mEnabled = enabled;
    mNumber = enabled ? 1 : 0;
  }
  FormulaValue Evaluate() const;
  Quill::Core::NumberSlot Slot() const override { return Quill::Core::NumberSlot::Of(&mNumber); }
  bool Enabled() const { return mEnabled; }

 protected:
  void Collect() override {
    mEnabled = false;
    mNumber = 0;
  }

 private:
  bool mEnabled = false;
  // What a formula reads.
  int32_t mNumber = 0;
};

// A constant's float widened to a formula real; no value (logged) for an
// id the set does not hold.
class ConstEvaluator final : public PooledEvaluator<ConstEvaluator> {
 public:
  static IEvaluator* Construct(const IConstantsSet* constSet, int32_t constId);
  void InitConstruct(const IConstantsSet* constSet, int32_t constId) {
    mConstSet = constSet;
    mConstId = constId;
  }
  FormulaValue Evaluate() const;
  // The constant in its set; None for an id the set does not hold (read
  // through the function, which logs).
  Quill::Core::NumberSlot Slot() const override {
    return Quill::Core::NumberSlot::Of(mConstSet != nullptr ? mConstSet->ValueAddress(mConstId) : nullptr);
  }
  const IConstantsSet* ConstSet() const { return mConstSet; }
  int32_t ConstId() const { return mConstId; }

 protected:
  void Collect() override {
    mConstSet = nullptr;
    mConstId = -1;
  }

 private:
  const IConstantsSet* mConstSet = nullptr;
  int32_t mConstId = -1;
};

// A variable's value as a formula integer; whatever the set answers (an
// unknown variable reads as 0).
class VarEvaluator final : public PooledEvaluator<VarEvaluator> {
 public:
  static IEvaluator* Construct(const IVariablesSet* varSet, Shared::ID<IVariablesSet> varId);
  void InitConstruct(const IVariablesSet* varSet, Shared::ID<IVariablesSet> varId) {
    mVarSet = varSet;
    mVarId = varId;
  }
  FormulaValue Evaluate() const;
  Quill::Core::NumberSlot Slot() const override {
    return Quill::Core::NumberSlot::Of(mVarSet != nullptr ? mVarSet->ValueAddress(mVarId) : nullptr);
  }
  const IVariablesSet* VarSet() const { return mVarSet; }
  Shared::ID<IVariablesSet> VarId() const { return mVarId; }

 protected:
  void Collect() override {
    mVarSet = nullptr;
    mVarId = Shared::ID<IVariablesSet>::Invalid;
  }

 private:
  const IVariablesSet* mVarSet = nullptr;
  Shared::ID<IVariablesSet> mVarId = Shared::ID<IVariablesSet>::Invalid;
};

// A function parameter's float widened to a formula real; no value
// (logged) for an id the set does not hold.
class FunctionParamEvaluator final : public PooledEvaluator<FunctionParamEvaluator> {
 public:
  static IEvaluator* Construct(const IFunctionParamsSet* paramsSet, int32_t paramId);
  void InitConstruct(const IFunctionParamsSet* paramsSet, int32_t paramId) {
    mParamsSet = paramsSet;
    mParamId = paramId;
  }
  FormulaValue Evaluate() const;
  Quill::Core::NumberSlot Slot() const override {
    return Quill::Core::NumberSlot::Of(mParamsSet != nullptr ? mParamsSet->ValueAddress(mParamId) : nullptr);
  }
  const IFunctionParamsSet* ParamsSet() const { return mParamsSet; }
  int32_t ParamId() const { return mParamId; }

 protected:
  void Collect() override {
    mParamsSet = nullptr;
    mParamId = -1;
  }

 private:
  const IFunctionParamsSet* mParamsSet = nullptr;
  int32_t mParamId = -1;
};

}  // namespace Shared::Battle::Common
