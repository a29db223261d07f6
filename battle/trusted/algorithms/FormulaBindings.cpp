/*
 * Turns an ability's static data into named values that formulas can read, and runs those formulas
 * against a chosen target unit. The variable, constant and parameter sets register one evaluator
 * per name in AbilityFunctionContext, which adds names for the caster, the target, random draws,
 * ammo and slot level. ExpressionCalculator takes a compiled expression from FunctionSet, binds
 * its outside names to that context and keeps the bindings until the context's generation number
 * changes. VariableModifier and FunctionParamCalculator sit on top and write formula results back
 * into the sets. The sets must therefore be filled before the context is built, and parameters
 * pushed before a formula that reads them runs.
 */
#include "battle/trusted/algorithms/FormulaBindings.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <sstream>
#include <type_traits>

#include "battle/common/abilitydata/ResourceFactory.h"
#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/trusted/algorithms/FatAlgorithm.h"
#include "battle/trusted/algorithms/FatAlgorithmContext.h"
#include "battle/trusted/algorithms/UnitFormulas.h"
#include "battle/trusted/algorithms/ValueEvaluators.h"
#include "core/Numeric.h"
#include "core/TypeName.h"
#include "core/diag/Diagnostics.h"
#include "core/pools/ObjectPool.h"
#include "formula/cache/ExpressionPool.h"
#include "formula/core/ExpressionLane.h"
#include "formula/core/Values.h"
#include "log/Log.h"

namespace Shared::Battle::Trusted {

namespace {

using Common::FormulaValue;
using Quill::Core::PlainValue;

// Joins the items as name and value pairs, so A=1 and B=2 give "A: 1, B: 2". Values pass through a
// stream with default formatting, which shows floats with six significant digits.
template <class TItem>
std::string InfoOf(const std::vector<TItem>& items) {
  if (items.empty()) return "<none>";
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ", ";
    std::ostringstream value;
    value << items[i].Value;
    text += items[i].Name + ": " + value.str();
  }
  return text;
}

// Linear search in which the first match wins when a name occurs twice. The pointer leads into the
// vector and is valid only until the vector changes.
template <class TItem>
const TItem* ByName(const std::vector<TItem>& items, std::string_view name) {
  for (const TItem& item : items) {
    if (item.Name == name) return &item;
  }
  return nullptr;
}

// Shared index check for the value sets. The answer is returned as well as asserted, so callers
// can refuse a bad id themselves; an empty set refuses every id.
bool InRange(int32_t id, size_t count) {
  const bool ok = id >= 0 && static_cast<size_t>(id) < count;
  DBG::Diagnostics::Assert(ok, "Value id {0} is out of range (count {1})", id, count);
  return ok;
}

constexpr float TRUE_THRESHOLD = 0.00001f;

}  // namespace

// --- VariableSet -----------------------------------------------------------------------------

void VariableSet::InitConstruct(const std::optional<std::vector<std::unique_ptr<Common::VariableSData>>>& variables) {
  // Null records are skipped, so an id is an index into the stored list and not into the source
  // data: from A, null, B the variable B gets id 1. A record without a name is stored under an
  // empty one.
  mVariables.clear();
  if (!variables) return;
  for (const auto& record : *variables) {
    if (record) mVariables.push_back(Variable{record->Value, record->Name.value_or(std::string())});
  }
}

// On failure outValue is 0, never left as the caller had it, so a caller that ignores the result
// still works with a defined number.
bool VariableSet::GetValue(ID<Common::IVariablesSet> id, int32_t& outValue) const {
  outValue = 0;
  if (!InRange(id.mId, mVariables.size())) return false;
  outValue = mVariables[size_t(id.mId)].Value;
  return true;
}

bool VariableSet::GetValue(std::string_view name, int32_t& outValue) const {
  outValue = 0;
  const Variable* item = ByName(mVariables, name);
  if (item == nullptr) return false;
  outValue = item->Value;
  return true;
}

// An id out of range leaves the set unchanged; the caller gets no result to test.
void VariableSet::SetValue(ID<Common::IVariablesSet> id, int32_t var) {
  if (InRange(id.mId, mVariables.size())) mVariables[size_t(id.mId)].Value = var;
}

// Registers each variable as this set plus its index. A name already present keeps its evaluator
// in both modes: replace only decides whether the clash passes silently or is logged and turns the
// result false.
bool VariableSet::FillFunctionsContext(FunctionsContextElements& ctxElements, bool replace) {
  bool ok = true;
  for (size_t i = 0; i < mVariables.size(); ++i) {
    const std::string& name = mVariables[i].Name;
    if (ctxElements.ContainsKey(name)) {
      if (!replace) {
        Log::e("Duplicate encountered variable \"{0}\" in abilityId func context", name);
        ok = false;
      }
      // Only the clashing variable is left out; the ones after it are still registered.
      continue;
    }
    ctxElements.Add(name, Common::VarEvaluator::Construct(this, ID<Common::IVariablesSet>(int32_t(i))));
  }
  return ok;
}

std::string VariableSet::Info() const { return InfoOf(mVariables); }

// --- ConstantsSet ----------------------------------------------------------------------------

void ConstantsSet::InitConstruct(const std::optional<std::vector<std::unique_ptr<Common::ConstantSData>>>& constants,
                                 const Battle::IActiveRunes* activeRunes, int32_t slotLevel) {
  // Values are worked out here, once, from the active runes and the slot level. A later change of
  // either reaches the constants only through another InitConstruct.
  mConstants.clear();
  if (!constants) return;
  for (const auto& record : *constants) {
    if (!record) continue;
    mConstants.push_back(
        Constant{Common::ValueOf(record->Value, activeRunes, slotLevel), record->Name.value_or(std::string())});
  }
}

bool ConstantsSet::GetValue(int32_t id, float& val) const {
  // A failed read leaves NaN, where VariableSet leaves 0, so a constant that was not found cannot
  // pass for a real zero in later arithmetic.
  val = std::numeric_limits<float>::quiet_NaN();
  if (!InRange(id, mConstants.size())) return false;
  val = mConstants[size_t(id)].Value;
  return true;
}

bool ConstantsSet::GetValue(std::string_view name, float& val) const {
  val = std::numeric_limits<float>::quiet_NaN();
  const Constant* item = ByName(mConstants, name);
  if (item == nullptr) return false;
  val = item->Value;
  return true;
}

bool ConstantsSet::FillFunctionsContext(FunctionsContextElements& ctxElements) {
  bool ok = true;
  for (size_t i = 0; i < mConstants.size(); ++i) {
    const std::string& name = mConstants[i].Name;
    // Variables are registered before constants by AbilityFunctionContext, so a constant sharing a
    // variable's name loses and formulas read the variable.
    if (ctxElements.ContainsKey(name)) {
      Log::e("Duplicate encountered constant \"{0}\" in abilityId func context", name);
      ok = false;
      continue;
    }
    ctxElements.Add(name, Common::ConstEvaluator::Construct(this, int32_t(i)));
  }
  return ok;
}

std::string ConstantsSet::Info() const { return InfoOf(mConstants); }

// --- FunctionParamsSet -----------------------------------------------------------------------

void FunctionParamsSet::InitConstruct(
    const std::optional<std::vector<std::unique_ptr<Common::FunctionParamSData>>>& params) {
  mParams.clear();
  if (!params) return;
  for (const auto& record : *params) {
    // The data brings only names. Each value starts at 0 and is written later through SetValue,
    // mainly by FunctionParamCalculator.
    if (record) mParams.push_back(FunctionParam{0.0f, record->Name.value_or(std::string())});
  }
}

bool FunctionParamsSet::GetValue(int32_t id, float& val) const {
  val = std::numeric_limits<float>::quiet_NaN();
  if (!InRange(id, mParams.size())) return false;
  val = mParams[size_t(id)].Value;
  return true;
}

bool FunctionParamsSet::GetValue(std::string_view name, float& val) const {
  val = std::numeric_limits<float>::quiet_NaN();
  const FunctionParam* item = ByName(mParams, name);
  if (item == nullptr) return false;
  val = item->Value;
  return true;
}

void FunctionParamsSet::SetValue(int32_t id, float val) {
  if (InRange(id, mParams.size())) mParams[size_t(id)].Value = val;
}

bool FunctionParamsSet::FillFunctionsContext(FunctionsContextElements& ctxElements) {
  bool ok = true;
  for (size_t i = 0; i < mParams.size(); ++i) {
    const std::string& name = mParams[i].Name;
    if (ctxElements.ContainsKey(name)) {
      Log::e("Duplicate encountered function parameter \"{0}\" in abilityId func context", name);
      ok = false;
      continue;
    }
    ctxElements.Add(name, Common::FunctionParamEvaluator::Construct(this, int32_t(i)));
  }
  return ok;
}

// Zeroes the values but keeps entries and their order, so ids and evaluators that refer to an
// index still fit.
void FunctionParamsSet::ClearValues() {
  for (FunctionParam& param : mParams) param.Value = 0.0f;
}

std::string FunctionParamsSet::Info() const { return InfoOf(mParams); }

// Copies the layout, not the state: the target gets the same names under the same ids, each with
// value 0.
void FunctionParamsSet::Clone(FunctionParamsSet& to) const {
  to.mParams = mParams;
  to.ClearValues();
}

// --- FunctionSet -----------------------------------------------------------------------------

void FunctionSet::InitConstruct(
    std::shared_ptr<const void> owner,
    const std::optional<std::vector<std::unique_ptr<Common::CompiledFunctionData>>>* functions) {
  // The records are borrowed as raw pointers, so mOwner must hold their source alive for as long
  // as mFunctions refers to it. Without functions the owner is not taken at all.
  Clear();
  if (functions == nullptr || !*functions) return;
  mOwner = std::move(owner);
  // Null records are kept, unlike in the sets above, because a CompiledFunctionId is a position in
  // the source list: in f, null, g the function g must stay at id 2.
  for (const auto& record : **functions) mFunctions.push_back(record.get());
}

void FunctionSet::Clear() {
  // The borrowed pointers go first, since dropping the owner may free the records they lead to.
  mFunctions.clear();
  mOwner.reset();
}

// Looks the expression up in the shared pool by the record's hash together with its bytes. A
// record without bytes has no expression and gives null.
Quill::Core::IExpression* FunctionSet::Compiled(const Common::CompiledFunctionData& record) {
  Shared::ByteArray* bytes = record.GetBytes();
  if (bytes == nullptr) return nullptr;
  return SharedCode::Shared::ExpressionPool::GetExpression(record.Hash(), bytes);
}

// Returns at the first record with this name, even if that record has no bytes and the result is
// null. Null and unnamed records are passed over.
Quill::Core::IExpression* FunctionSet::GetExpression(std::string_view name) const {
  for (const Common::CompiledFunctionData* record : mFunctions) {
    if (record != nullptr && record->Name() && *record->Name() == name) return Compiled(*record);
  }
  return nullptr;
}

// A bad id gives null quietly, without the assert used by the value sets; ExpressionCalculator
// logs the missing expression itself.
Quill::Core::IExpression* FunctionSet::GetExpression(Common::CompiledFunctionId id) const {
  if (id.mId < 0 || static_cast<size_t>(id.mId) >= mFunctions.size()) return nullptr;
  const Common::CompiledFunctionData* record = mFunctions[size_t(id.mId)];
  return record != nullptr ? Compiled(*record) : nullptr;
}

void FunctionSet::Clone(FunctionSet& to) const {
  // The clone shares the records and becomes a further owner of their source, so either set may be
  // cleared first.
  to.mOwner = mOwner;
  to.mFunctions = mFunctions;
}

// --- ExpressionCalculator --------------------------------------------------------------------

ExpressionCalculator* ExpressionCalculator::Create(FatAlgorithmContext& context, Common::CompiledFunctionId functionId) {
  // Does not return null for bad data: a calculator whose setup failed is still handed out, and
  // its Evaluate calls then log and return false. The holder gives it back with Release.
  ExpressionCalculator* calculator = Shared::ObjectPool<ExpressionCalculator>::Allocate();
  calculator->InitConstruct(context, functionId);
  return calculator;
}

// Both early returns leave mExpression null, which is the state that EvaluateAs tests for before
// it runs anything.
void ExpressionCalculator::InitConstruct(FatAlgorithmContext& context, Common::CompiledFunctionId functionId) {
  if (!functionId.IsValid()) {
    Log::e("Invalid functionId in ability {0}", context.AbilityId());
    return;
  }
  mTargetWrapper = context.FunctionContextTarget();
  mFunctionContext = context.FunctionContext();
  ITrustedFunctionSet* functions = context.Functions();
  if (functions == nullptr) {
    Log::e("Cant get IFunctionSet in ability {0}", context.AbilityId());
    return;
  }
  mExpression = functions->GetExpression(functionId);
  if (mExpression == nullptr) Log::e("Cant get IExpression {0} ability {1}", functionId.ToString(), context.AbilityId());
  // The final kinds, called without a virtual call when that is what they are.
  mCompiled = dynamic_cast<Quill::Core::Expression*>(mExpression);
  // dynamic_cast of a null pointer gives null, so these casts need no guard when the expression or
  // the context is absent.
  mAbilityContext = dynamic_cast<AbilityFunctionContext*>(mFunctionContext);
}

// Tells "no target wanted" from "target not found". A negative id succeeds with a null target; a
// named provider that is missing or has no unit returns false. Callers must therefore test the
// result and not the pointer.
bool ExpressionCalculator::GetTarget(FatAlgorithmContext& context, int32_t unitProviderId, IUnitImpl*& target) {
  target = nullptr;
  if (unitProviderId < 0) return true;
  IUnitProvider* provider = context.GetDData<IUnitProvider>(unitProviderId);
  if (provider == nullptr) return false;
  target = provider->Unit();
  if (target == nullptr && context.GetOwner() != nullptr) {
    context.GetOwner()->ContextInfo("Wrong usage target provider " + std::to_string(unitProviderId), true, false);
  }
  return target != nullptr;
}

// Binds every outside name of the expression. Entry k of mResolved belongs to name k of
// OutsideNames, and the evaluation calls rely on that order.
void ExpressionCalculator::Resolve(uint64_t generation) {
  const std::span<const std::string* const> names = mExpression->OutsideNames();
  mResolved.resize(names.size());
  for (size_t k = 0; k < names.size(); ++k) {
    Quill::Core::BoundName& bound = mResolved[k];
    // A direct number slot is preferred. The function is looked up only when the name offers no
    // slot, so at most one of the two is filled.
    bound.slot = mFunctionContext->SlotOf(*names[k]);
    bound.function =
        bound.slot.kind == Quill::Core::NumberSlot::Kind::None ? mFunctionContext->FindEntryPoint(*names[k]) : nullptr;
  }
  // The lane is compiled for exactly these bindings and must be replaced whenever they are. Only
  // compiled expressions can have one; for others it stays null and Run does the work.
  mLane = mCompiled != nullptr ? mCompiled->CompileFor(mResolved) : nullptr;
  // Stored last: if a step above throws, the old number stays and the next run resolves again.
  mResolvedGeneration = generation;
}

// Needs a non-null function context when mAbilityContext is null. EvaluateAs may call it on seeing
// a lane, because only Resolve creates lanes and it has already used the context by then.
inline uint64_t ExpressionCalculator::CurrentGeneration() const {
  return mAbilityContext != nullptr ? mAbilityContext->Generation() : mFunctionContext->Generation();
}

// Requires a non-null mExpression. The answer comes back in one of two forms, as a plain number or
// as a value object, and number.kind tells which, so the caller looks at number first.
FormulaValue ExpressionCalculator::Run(IUnitImpl* target, PlainValue& number) {
  // The wrapper is left empty after every run: a run without a target has
  // nothing to set or clear.
  const bool withTarget = mTargetWrapper != nullptr && target != nullptr;
  // The "target" name is bound to the wrapper and not to a unit, so the unit has to be in place
  // before the expression runs.
  if (withTarget) mTargetWrapper->SetUnit(target);
  FormulaValue value;
  if (mFunctionContext != nullptr) [[likely]] {
    const uint64_t generation = CurrentGeneration();
    // Rebuilding the context releases its evaluators and takes a new generation. Running on the
    // old bindings would then use evaluators that were given back to their pool.
    if (generation != mResolvedGeneration) [[unlikely]] Resolve(generation);
    value = mCompiled != nullptr ? mCompiled->EvaluateCompiled(mLane, mFunctionContext, mResolved, &number)
                                 : mExpression->EvaluateBoundNumber(mFunctionContext, mResolved, number);
  } else {
    // With no context there is nothing to bind. The number stays at kind None, which sends the
    // caller on to the returned value.
    number = PlainValue();
    value = mExpression->Evaluate(nullptr);
  }
  if (withTarget) mTargetWrapper->SetUnit(nullptr);
  return value;
}

namespace {

// A plain number as Convert reads it: Real to int is trunc(x + 0.5), to
// bool |x| as float above the threshold; false for any other kind.
template <class T>
bool ConvertPlain(const PlainValue& plain, T& result) {
  // The half is added before cutting, which is not symmetric around zero: 2.5 gives 3, while -2.7
  // becomes -2.2 and gives -2. The same rules stand in the Convert overloads and must stay equal,
  // or a result would depend on the route that produced it.
  switch (plain.kind) {
    case PlainValue::Kind::Bool:
      if constexpr (std::is_same_v<T, bool>) result = plain.b;
      else if constexpr (std::is_same_v<T, float>) result = plain.b ? 1.0f : 0.0f;
      else result = plain.b ? 1 : 0;
      return true;
    case PlainValue::Kind::Int:
      // Going through float loses exactness above 2^24: the integer 16777217 becomes 16777216.0.
      if constexpr (std::is_same_v<T, bool>) result = std::fabs(static_cast<float>(plain.i)) > TRUE_THRESHOLD;
      else if constexpr (std::is_same_v<T, float>) result = static_cast<float>(plain.i);
      else result = plain.i;
      return true;
    case PlainValue::Kind::Real:
      if constexpr (std::is_same_v<T, bool>) result = std::fabs(static_cast<float>(plain.d)) > TRUE_THRESHOLD;
      else if constexpr (std::is_same_v<T, float>) result = static_cast<float>(plain.d);
      else result = Shared::Numeric::TruncToInt32(plain.d + 0.5);
      return true;
    default:
      // result is left untouched here, so it keeps the zero that EvaluateAs gave it.
      return false;
  }
}

// A number object's value straight from its tag; false for any other value
// (which takes the checked road).
template <class T>
bool ConvertNumber(const Quill::Core::IValue& value, T& result) {
  using Tag = Quill::Core::RefObject::Tag;
  // The tag fixes the concrete class, which is what makes the static casts below valid. Rewrapping
  // the number as a PlainValue applies the same conversion rules to both forms.
  switch (value.ObjectTag()) {
    case Tag::Bool: return ConvertPlain(PlainValue::Bool(static_cast<const Quill::Core::BoolValue&>(value).Get()), result);
    case Tag::Int: return ConvertPlain(PlainValue::Int(static_cast<const Quill::Core::IntValue&>(value).Get()), result);
    case Tag::Real:
      return ConvertPlain(PlainValue::Real(static_cast<const Quill::Core::RealValue&>(value).Get()), result);
    default: return false;
  }
}

}  // namespace

// Tries the cheapest route first: the compiled lane in place, then Run with a plain number, then
// the returned value object. Whenever it returns false, result holds T{}, that is 0 or false.
template <class T>
bool ExpressionCalculator::EvaluateAs(IUnitImpl* target, T& result) {
  result = T{};
  // Bound: the lane runs here over the slots it was compiled for. A lane
  // reads no function, so the target is not set for it (the wrapper ends
  // empty as after any run); a failure runs again below, where the lane's
  // failure is handled (its steps only read).
  if (mLane != nullptr && CurrentGeneration() == mResolvedGeneration && mCompiled->Runs(mLane)) [[likely]] {
    if (target != nullptr && mTargetWrapper != nullptr) [[unlikely]] mTargetWrapper->SetUnit(nullptr);
    try {
      const Quill::Core::LaneCell& cell = mCompiled->RunInPlace(*mLane, mResolved.data());
      // The lane states which member of the cell holds its answer. Anything other than Real or Int
      // is read as a bool.
      switch (mLane->result) {
        case Quill::Core::RefObject::Tag::Real: return ConvertPlain(PlainValue::Real(cell.d), result);
        case Quill::Core::RefObject::Tag::Int: return ConvertPlain(PlainValue::Int(cell.i), result);
        default: return ConvertPlain(PlainValue::Bool(cell.b), result);
      }
    } catch (const std::exception&) {
      // Falls out of the block and evaluates again through Run, starting from a zeroed result.
      result = T{};
    }
  }
  // Must come before Run, which uses mExpression unchecked. A null expression gets here because it
  // never had a lane either.
  if (mExpression == nullptr) {
    Log::e("Calculate expression error: expression is null");
    return false;
  }
  PlainValue number;
  const FormulaValue value = Run(target, number);
  // A plain number settles the call without touching the value object.
  if (number.kind != PlainValue::Kind::None) [[likely]] return ConvertPlain(number, result);
  // A false here is not yet a failure: the value may carry another tag and still yield a number
  // through Convert below.
  if (value && ConvertNumber(*value, result)) return true;
  if (!value) {
    Log::e("Calculate expression error: return value is null");
    return false;
  }
  if (value->Type() == Quill::Core::Types::NaT) {
    Log::e("Calculate expression error: return value type is Core.Types.NaT");
    return false;
  }
  if (Convert(value, result)) return true;
  Log::e("Calculate expression error: can't convert value [{0}, {1}]", value->ToString(), value->Type()->ToString());
  return false;
}

// False also covers expressions that are not of the compiled kind, so it means "not known to be
// constant".
bool ExpressionCalculator::IsConstant() { return mCompiled != nullptr && mCompiled->IsConstant(); }

bool ExpressionCalculator::Evaluate(IUnitImpl* target, int32_t& result) { return EvaluateAs(target, result); }
bool ExpressionCalculator::Evaluate(IUnitImpl* target, float& result) { return EvaluateAs(target, result); }
bool ExpressionCalculator::Evaluate(IUnitImpl* target, bool& result) { return EvaluateAs(target, result); }

// Returns false with result unchanged for a null value or one that is not a plain number.
bool ExpressionCalculator::Convert(const FormulaValue& value, int32_t& result) {
  if (!value) {
    Log::e("Converting value is null");
    return false;
  }
  const PlainValue plain = value->Value();
  switch (plain.kind) {
    case PlainValue::Kind::Bool: result = plain.b ? 1 : 0; return true;
    case PlainValue::Kind::Int: result = plain.i; return true;
    // Half up, truncated toward zero: -2.5 gives -2, every peer alike.
    case PlainValue::Kind::Real: result = Shared::Numeric::TruncToInt32(plain.d + 0.5); return true;
    default: return false;
  }
}

// A Real is a double and is narrowed, so the float may differ from it in the last digits.
bool ExpressionCalculator::Convert(const FormulaValue& value, float& result) {
  if (!value) {
    Log::e("Converting value is null");
    return false;
  }
  const PlainValue plain = value->Value();
  switch (plain.kind) {
    case PlainValue::Kind::Bool: result = plain.b ? 1.0f : 0.0f; return true;
    case PlainValue::Kind::Int: result = static_cast<float>(plain.i); return true;
    case PlainValue::Kind::Real: result = static_cast<float>(plain.d); return true;
    default: return false;
  }
}

// Compares after narrowing to float. NaN fails the comparison and so reads as false.
bool ExpressionCalculator::Convert(const FormulaValue& value, bool& result) {
  if (!value) {
    Log::e("Converting value is null");
    return false;
  }
  const PlainValue plain = value->Value();
  switch (plain.kind) {
    case PlainValue::Kind::Bool: result = plain.b; return true;
    case PlainValue::Kind::Int: result = std::fabs(static_cast<float>(plain.i)) > TRUE_THRESHOLD; return true;
    case PlainValue::Kind::Real: result = std::fabs(static_cast<float>(plain.d)) > TRUE_THRESHOLD; return true;
    default: return false;
  }
}

// Everything here is borrowed, so nothing is released. The lane and the generation have to be
// reset because the instance goes back to a pool, and the next user must not run on bindings made
// for another context.
void ExpressionCalculator::Collect() {
  mTargetWrapper = nullptr;
  mExpression = nullptr;
  mFunctionContext = nullptr;
  mCompiled = nullptr;
  mAbilityContext = nullptr;
  mResolved.clear();
  mLane = nullptr;
  mResolvedGeneration = 0;
}

// --- VariableModifier ------------------------------------------------------------------------

VariableModifier* VariableModifier::Create(const Common::VariableModifierSData* staticData,
                                           IFatAlgorithmContextProvider& contextProvider) {
  VariableModifier* modifier = Shared::ObjectPool<VariableModifier>::Allocate();
  modifier->InitConstruct(staticData, contextProvider);
  return modifier;
}

// Accepts null and clears the caller's pointer, so the modifier cannot be used or released again
// through it.
void VariableModifier::Free(VariableModifier*& modifier) {
  if (modifier != nullptr) modifier->Release();
  modifier = nullptr;
}

void VariableModifier::InitConstruct(const Common::VariableModifierSData* staticData,
                                     IFatAlgorithmContextProvider& contextProvider) {
  // mExpression is made only for a valid function id. When it stays null, Process moves on to the
  // next operand source.
  mContext = contextProvider.DDataContext();
  mStaticData = staticData;
  if (mContext != nullptr && staticData != nullptr && staticData->FunctionId.IsValid()) {
    mExpression = ExpressionCalculator::Create(*mContext, staticData->FunctionId);
  }
}

// Reads the variable, passes it through Process and writes it back under the same id. With
// VariableSet an invalid id reads as 0 and the write is dropped.
void VariableModifier::Execute() {
  if (mContext == nullptr || mStaticData == nullptr) return;
  ITrustedVariablesSet* variables = mContext->Variables();
  if (variables == nullptr) return;
  int32_t old = 0;
  variables->GetValue(mStaticData->VariableId, old);
  variables->SetValue(mStaticData->VariableId, Process(old));
}

// Picks one operand source in a fixed order: value provider, formula, source variable, then the
// literal Value. Later ones are ignored once an earlier one is configured, even if it fails. It
// relies on Execute having checked mContext and mStaticData.
int32_t VariableModifier::Process(int32_t old) {
  int32_t operand = 0;
  if (mStaticData->ValueProviderId >= 0) {
    IIntValueDData* provider = mContext->GetDData<IIntValueDData>(mStaticData->ValueProviderId);
    operand = provider != nullptr ? provider->Value() : 0;
  } else if (mExpression != nullptr) {
    IUnitImpl* target = nullptr;
    // This 0 is the new value and not an operand, so the operation is not applied: a variable at 7
    // is set to 0. A formula that fails to evaluate goes on to Apply with operand 0 instead.
    if (!ExpressionCalculator::GetTarget(*mContext, mStaticData->UnitProviderId, target)) return 0;
    if (!mExpression->Evaluate(target, operand) && mContext->GetOwner() != nullptr) {
      mContext->GetOwner()->ContextInfo("Fail evaluate expression in " + Shared::DemangledName(typeid(*this)), true);
      operand = 0;
    }
  } else if (mStaticData->SourceVariableId.IsValid()) {
    ITrustedVariablesSet* variables = mContext->Variables();
    // The result is not tested because a failed read leaves the operand at 0.
    if (variables != nullptr) variables->GetValue(mStaticData->SourceVariableId, operand);
  } else {
    operand = mStaticData->Value;
  }
  return Common::VariableModifierSData::Apply(mStaticData->Operation, old, operand);
}

// The calculator is owned and released here, while the context and the static data are only
// borrowed. The field is cleared before Release so that it never points to a returned object.
void VariableModifier::Collect() {
  if (mExpression != nullptr) {
    ExpressionCalculator* calculator = mExpression;
    mExpression = nullptr;
    calculator->Release();
  }
  mContext = nullptr;
  mStaticData = nullptr;
}

// --- FunctionParamCalculator ----------------------------------------------------------------

FunctionParamCalculator* FunctionParamCalculator::Create(const Common::FunctionParamCalculatorSData* staticData,
                                                         IFatAlgorithmContextProvider& contextProvider) {
  FunctionParamCalculator* calculator = Shared::ObjectPool<FunctionParamCalculator>::Allocate();
  calculator->InitConstruct(staticData, contextProvider);
  return calculator;
}

void FunctionParamCalculator::InitConstruct(const Common::FunctionParamCalculatorSData* staticData,
                                            IFatAlgorithmContextProvider& contextProvider) {
  mContext = contextProvider.DDataContext();
  if (staticData == nullptr) return;
  mFunctionParamId = staticData->ParamId;
  mUnitProviderId = staticData->UnitProviderId;
  mIsConst = staticData->IsConst;
  mIsDefault = staticData->IsDefault;
  // A default parameter gets its value from outside through SetValue, so no formula is created for
  // it even if the data names one.
  if (mIsDefault) return;
  if (mContext != nullptr && staticData->FunctionId.IsValid()) {
    mExpression = ExpressionCalculator::Create(*mContext, staticData->FunctionId);
  }
}

// Each failure yields 0: no context, no formula, no target or a failed evaluation. The caller
// cannot tell these from a computed 0.
float FunctionParamCalculator::Calculate() {
  // Without a formula there is no value to compute: 0.
  if (mContext == nullptr || mExpression == nullptr) return 0.0f;
  IUnitImpl* target = nullptr;
  if (!ExpressionCalculator::GetTarget(*mContext, mUnitProviderId, target)) return 0.0f;
  float value = 0.0f;
  if (!mExpression->Evaluate(target, value)) {
    if (mContext->GetOwner() != nullptr) {
      mContext->GetOwner()->ContextInfo("Fail evaluate expression in " + Shared::TypeFullNameOf(typeid(*this)), true);
    }
    return 0.0f;
  }
  return value;
}

void FunctionParamCalculator::CalculateAndPushToContext(bool forceCalc) {
  // A constant parameter is computed on the first call and then reused until forceCalc is set;
  // others are computed on every call. Default ones are never computed, whatever forceCalc says.
  if (!mIsDefault && (forceCalc || !mIsCalculated || !mIsConst)) {
    mValue = Calculate();
    mIsCalculated = true;
  }
  // The push happens even when nothing was recomputed, because the shared set may have been
  // cleared or overwritten since the last call.
  ITrustedFunctionParamsSet* params = mContext != nullptr ? mContext->FunctionParams() : nullptr;
  if (params != nullptr) params->SetValue(mFunctionParamId, mValue);
}

void FunctionParamCalculator::Collect() {
  if (mExpression != nullptr) {
    ExpressionCalculator* calculator = mExpression;
    mExpression = nullptr;
    calculator->Release();
  }
  mContext = nullptr;
  mValue = 0.0f;
  // Without this a reused instance with a constant parameter would push the 0 set above instead of
  // evaluating its formula.
  mIsCalculated = false;
  mIsConst = false;
  mFunctionParamId = -1;
  mUnitProviderId = -1;
}

// --- FunctionParamsContextHolder -------------------------------------------------------------

FunctionParamsContextHolder* FunctionParamsContextHolder::Create(
    const Common::FunctionParamsContextHolderSData* staticData, IFatAlgorithmContextProvider& contextProvider) {
  FunctionParamsContextHolder* holder = Shared::ObjectPool<FunctionParamsContextHolder>::Allocate();
  holder->InitConstruct(staticData, contextProvider);
  return holder;
}

void FunctionParamsContextHolder::InitConstruct(const Common::FunctionParamsContextHolderSData* staticData,
                                                IFatAlgorithmContextProvider& contextProvider) {
  mContext = contextProvider.DDataContext();
  if (staticData == nullptr || !staticData->ParamsData) return;
  // A null record still gets a calculator, which keeps positions in mParams equal to those in
  // ParamsData. CalculateAndPushToContext matches its values by that position.
  for (const auto& record : *staticData->ParamsData) {
    mParams.push_back(FunctionParamCalculator::Create(record.get(), contextProvider));
  }
}

// Writes straight to the context's set and bypasses the calculators, so the next push for the same
// parameter overwrites it.
void FunctionParamsContextHolder::SetValue(int32_t paramId, float val) {
  ITrustedFunctionParamsSet* params = mContext != nullptr ? mContext->FunctionParams() : nullptr;
  if (params != nullptr) params->SetValue(paramId, val);
}

// values are matched by position among all parameters, not among the default ones alone. For
// default, formula, default and the values 1, 2, 3, the 2 is ignored. Surplus values are dropped,
// and a default parameter without one keeps what it had.
void FunctionParamsContextHolder::CalculateAndPushToContext(bool forceCalc, std::span<const float> values) {
  for (size_t i = 0; i < values.size() && i < mParams.size(); ++i) {
    if (mParams[i]->IsDefault()) mParams[i]->SetValue(values[i]);
  }
  // Runs in list order, and each result is in the context before the next formula starts. A
  // formula thus sees fresh values of the parameters before it, but still the old contents of
  // those after it.
  for (FunctionParamCalculator* calculator : mParams) calculator->CalculateAndPushToContext(forceCalc);
}

// Zeroes the context's values only. The calculators keep theirs, so a later push brings constants
// and defaults back without computing them.
void FunctionParamsContextHolder::ClearParams() {
  ITrustedFunctionParamsSet* params = mContext != nullptr ? mContext->FunctionParams() : nullptr;
  if (params != nullptr) params->ClearValues();
}

void FunctionParamsContextHolder::Collect() {
  for (FunctionParamCalculator* calculator : mParams) calculator->Release();
  mParams.clear();
  mContext = nullptr;
}

// --- ValueEvolution --------------------------------------------------------------------------

void ValueEvolution::InitConstruct(const Common::ValueEvolutionSData* data,
                                   IFatAlgorithmContextProvider& contextProvider) {
  if (data == nullptr) return;
  mEvolutionMode = data->EvolutionMode;
  mValue = FloatValueEvaluator::Evaluate(data->Value.get(), contextProvider);
  // Without evolution only the base value is evaluated. The other fields keep their cleared state,
  // so CalcValue passes false and zero rates.
  if (!mEvolutionMode) return;
  mPositiveEvolution = RuneParameterTrusted::Evaluate(data->PositiveEvolution, contextProvider, 0);
  mVelocity = RuneParameterTrusted::Evaluate(data->Velocity, contextProvider, 0);
  mAcceleration = RuneParameterTrusted::Evaluate(data->Acceleration, contextProvider, 0);
}

// Starts from mValue each time and stores nothing, so steps do not add up: two calls with 0.1 s
// give the same result, and the caller has to pass the whole elapsed time.
float ValueEvolution::CalcValue(DeltaTime deltaTime) const {
  return Common::ValueEvolutionSData::At(mValue, true, mPositiveEvolution, mVelocity, mAcceleration,
                                         static_cast<float>(deltaTime.Seconds()));
}

void ValueEvolution::Collect() {
  mEvolutionMode = false;
  mPositiveEvolution = false;
  mValue = 0.0f;
  mVelocity = 0.0f;
  mAcceleration = 0.0f;
}

// --- Formula functions -----------------------------------------------------------------------

Common::IEvaluator* RandomEvaluator::Construct(Common::IRandomShared* random) {
  RandomEvaluator* evaluator = Shared::ObjectPool<RandomEvaluator>::Allocate();
  evaluator->mRandom = random;
  return evaluator;
}

FormulaValue RandomEvaluator::Evaluate(Quill::Core::ValueSpan args) const {
  // A missing argument or random source gives the not-a-value result, and no number is drawn in
  // that case.
  if (args.empty() || !args[0] || mRandom == nullptr) return Quill::Core::Values::NaVRef();
  const PlainValue plain = args[0]->Value();
  double max = 0.0;
  switch (plain.kind) {
    case PlainValue::Kind::Int: max = plain.i; break;
    case PlainValue::Kind::Real: max = plain.d; break;
    case PlainValue::Kind::Bool: max = plain.b ? 1.0 : 0.0; break;
    default: return Quill::Core::Values::NaVRef();
  }
  // The fraction is cut before the zero test: 6.9 becomes bound 6, while 0.9 becomes 0 and always
  // returns 0.
  const int32_t bound = Shared::Numeric::TruncToInt32(max);
  // Every call draws, so formulas run in one order on every peer.
  if (bound == 0) {
    (void)mRandom->Next();
    return Quill::Core::Values::Int(0);
  }
  return Quill::Core::Values::Int(mRandom->Next(bound));
}

Common::IEvaluator* SlotLevelEvaluator::Construct(int32_t level) {
  SlotLevelEvaluator* evaluator = Shared::ObjectPool<SlotLevelEvaluator>::Allocate();
  // The level is fixed when the context is built, so a changed slot level needs a new
  // InitConstruct of the context.
  evaluator->mCurrentLevel = level;
  return evaluator;
}

FormulaValue SlotLevelEvaluator::Evaluate(Quill::Core::ValueSpan args) const {
  // Takes no arguments; passing one makes the result not-a-value instead of being ignored.
  if (!args.empty()) return Quill::Core::Values::NaVRef();
  return Quill::Core::Values::Int(mCurrentLevel);
}

Common::IEvaluator* SlotAmmoEvaluator::Construct(IUnitProvider* unitProv, Common::AbilitySlotType slotType,
                                                 Common::AbilitySlotId slotTypeId) {
  SlotAmmoEvaluator* evaluator = Shared::ObjectPool<SlotAmmoEvaluator>::Allocate();
  evaluator->InitConstruct(unitProv, slotType, slotTypeId);
  return evaluator;
}

// The argument has to be a real Bool, so an integer 1 is refused. With 12 casts in total and 4 in
// the clip, true gives 12 and false gives 4.
FormulaValue SlotAmmoEvaluator::Evaluate(Quill::Core::ValueSpan args) const {
  if (args.empty() || !args[0] || mUnitProvider == nullptr) return Quill::Core::Values::NaVRef();
  // Asked for on each evaluation, so the count follows whatever unit the provider holds at that
  // moment.
  IUnitImpl* unit = mUnitProvider->Unit();
  if (unit == nullptr) return Quill::Core::Values::NaVRef();
  const PlainValue plain = args[0]->Value();
  if (plain.kind != PlainValue::Kind::Bool) return Quill::Core::Values::NaVRef();
  ITrustedAbilitySet* set = unit->TrustedAbilitySet();
  int32_t castsTotal = 0;
  int32_t castsInClip = 0;
  // A slot that cannot be found counts as 0 casts, an ordinary number that formulas can go on
  // using. Bad arguments and an absent unit give not-a-value instead.
  if (set == nullptr || !set->GetAvailableCastCount(mSlotType, mSlotTypeId, castsTotal, castsInClip)) {
    return Quill::Core::Values::Int(0);
  }
  return Quill::Core::Values::Int(plain.b ? castsTotal : castsInClip);
}

// --- AbilityFunctionContext ------------------------------------------------------------------

AbilityFunctionContext::AbilityFunctionContext() {
  // The local static makes the registration run once, on the first context built, and C++
  // guarantees this even when several threads get here together.
  static const int32_t unitTypeId = UnitType::EnsureRegistered();
  (void)unitTypeId;
}

void AbilityFunctionContext::InitConstruct(FatAlgorithmContext& fatCtx) {
  FatAlgorithmContext* root = fatCtx.Root();
  FatAlgorithm* owner = root != nullptr ? root->GetOwner() : nullptr;
  // The name id serves only the log messages, so 0 will do when there is no owner. A set of
  // another class casts to null and is then skipped without a message.
  InitConstruct(owner != nullptr ? owner->NameId() : 0, fatCtx.World(), fatCtx.Caster(),
                dynamic_cast<VariableSet*>(fatCtx.Variables()), dynamic_cast<ConstantsSet*>(fatCtx.Constants()),
                dynamic_cast<FunctionParamsSet*>(fatCtx.FunctionParams()), fatCtx.Runes(), fatCtx.SlotType(),
                fatCtx.SlotTypeId(), fatCtx.SlotLevel(), fatCtx.FunctionContextTarget());
}

void AbilityFunctionContext::InitConstruct(uint16_t abilityNameId, IServerWorld* world, IUnitProvider* caster,
                                           VariableSet* varSet, ConstantsSet* constSet, FunctionParamsSet* paramsSet,
                                           const Battle::IActiveRunes* runesSet, Common::AbilitySlotType slotType,
                                           Common::AbilitySlotId slotTypeId, int32_t slotLevel,
                                           IUnitProviderWrapper* targetWrapper) {
  // Releases the evaluators of a previous setup first; otherwise their names would count as
  // duplicates below.
  Clear();
  const std::string* name = Common::ResourcesHelper::Instance().GetName(abilityNameId);
  const std::string abilityName = name != nullptr ? *name : std::string();
  // The order of these fills sets priority, since the first holder of a name keeps it: variables,
  // constants, parameters, runes, then the built-in names. A clash is logged and setup goes on.
  if (varSet != nullptr && !varSet->FillFunctionsContext(mCtxElements, false)) {
    Log::e("Error by filling variables to func context in ability \"{0}\"", abilityName);
  }
  if (constSet != nullptr && !constSet->FillFunctionsContext(mCtxElements)) {
    Log::e("Error by filling constants to func context in ability \"{0}\"", abilityName);
  }
  if (paramsSet != nullptr && !paramsSet->FillFunctionsContext(mCtxElements)) {
    Log::e("Error by filling function params to func context in ability \"{0}\"", abilityName);
  }
  // Runes that cannot name themselves to formulas add nothing.
  const auto* namedRunes = dynamic_cast<const Common::IActiveRunes*>(runesSet);
  if (namedRunes != nullptr && !namedRunes->FillFunctionsContext(mCtxElements)) {
    Log::e("Error by filling runeset to func context in ability \"{0}\"", abilityName);
  }
  AddElement("caster", UnitEvaluator::Construct(caster));
  // Bound to the wrapper so that one context serves many targets: ExpressionCalculator::Run puts a
  // unit into it before each run that has one.
  AddElement("target", UnitEvaluator::Construct(dynamic_cast<IUnitProvider*>(targetWrapper)));
  // Without a world the random function is not registered, and its name is unknown to formulas.
  if (world != nullptr) AddElement(RandomEvaluator::Name, RandomEvaluator::Construct(world->Random()));
  AddElement(SlotAmmoEvaluator::Name, SlotAmmoEvaluator::Construct(caster, slotType, slotTypeId));
  AddElement(SlotLevelEvaluator::Name, SlotLevelEvaluator::Construct(slotLevel));
  // Taken after the last element is added, so bindings made from an incomplete context do not
  // count as current.
  mGeneration = NextGeneration();
}

uint64_t AbilityFunctionContext::NextGeneration() {
  // Shared with every formula context that lets its slots be kept.
  return Quill::Core::IExternalContext::NewBindingGeneration();
}

// Takes over the evaluator: it is either stored, to be released by Clear, or released here when
// the name is taken. The caller must not use it afterwards, and must not pass null.
void AbilityFunctionContext::AddElement(const char* name, Common::IEvaluator* evaluator) {
  // A variable, constant or rune of that name came first and stays.
  if (mCtxElements.ContainsKey(name)) {
    Log::e("Duplicate encountered element \"{0}\" in abilityId func context", name);
    evaluator->Release();
    return;
  }
  mCtxElements.Add(name, evaluator);
}

const Quill::Core::EntryPointFunction* AbilityFunctionContext::EntryPoint(std::string_view id) {
  // The member string is reused as the lookup key to save building a new one for each call. It
  // also means that two threads must not do lookups on one context at the same time.
  mLookup.assign(id);
  Common::IEvaluator* const* evaluator = mCtxElements.TryGet(mLookup);
  if (evaluator == nullptr || *evaluator == nullptr) {
    Log::e("Unknown entity in context {0}", id);
    return nullptr;
  }
  // Points into the evaluator, so it must not be used after Clear has released that evaluator.
  return &(*evaluator)->Evaluator();
}

// Same lookup as EntryPoint but without the log, so names can be tried during binding without an
// error for each one that is absent.
const Quill::Core::EntryPointFunction* AbilityFunctionContext::FindEntryPoint(std::string_view id) {
  mLookup.assign(id);
  Common::IEvaluator* const* evaluator = mCtxElements.TryGet(mLookup);
  if (evaluator == nullptr || *evaluator == nullptr) return nullptr;
  return &(*evaluator)->Evaluator();
}

// Asks the element for a slot through which its number can be read directly. If the slot's kind is
// None, Resolve turns to FindEntryPoint for the same name.
Quill::Core::NumberSlot AbilityFunctionContext::SlotOf(std::string_view id) {
  mLookup.assign(id);
  Common::IEvaluator* const* evaluator = mCtxElements.TryGet(mLookup);
  if (evaluator == nullptr || *evaluator == nullptr) return {};
  return (*evaluator)->Slot();
}

// Gives every evaluator back to its pool before the map is emptied, since the map holds plain
// pointers and would not release them.
void AbilityFunctionContext::Clear() {
  for (auto& entry : mCtxElements) {
    if (entry.second != nullptr) entry.second->Release();
    entry.second = nullptr;
  }
  mCtxElements.Clear();
  // Marks bindings to the released evaluators as out of date, so calculators that hold them
  // resolve again before their next run.
  mGeneration = NextGeneration();
}

}  // namespace Shared::Battle::Trusted
