#pragma once

// A compiled formula: its source text and its run-time tokens in postfix
// order, evaluated in one pass over a value stack. Variables live in the
// expression's context for one evaluation; outside names are resolved at
// evaluation time through the context the caller passes.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formula/core/Decl.h"
#include "formula/core/Values.h"

namespace Shared {
class ByteArray;
}

namespace Quill::Core {

using TokenList = std::vector<Ref<IRunTimeToken>>;

// A value of a compiled lane (ExpressionLane.h).
union LaneCell;

// An outside constant is called with no arguments, an outside function with
// the matched ones (which it may read during the call but not keep). A
// result of nothing pushes nothing.
using EntryPointFunction = std::function<Ref<IValue>(ValueSpan args)>;

// The functions behind an expression's outside constants, found by the
// caller ahead of its evaluations: entry k answers name k of the
// expression's OutsideNames(). A null entry is asked of the context at the
// evaluation, as an unresolved name is.
using ResolvedNames = std::span<const EntryPointFunction* const>;

// A number an outside name reads where its host keeps it, as a bound
// variable is read: one load, no function and no value object. The host
// keeps the address valid and the number current for as long as the
// binding holds. A Float is read as a formula real (widened), an Int as a
// formula integer.
struct NumberSlot {
  enum class Kind : uint8_t { None, Int, Float, Real };
  Kind kind = Kind::None;
  const void* address = nullptr;
  static NumberSlot Of(const int32_t* p) { return p != nullptr ? NumberSlot{Kind::Int, p} : NumberSlot{}; }
  static NumberSlot Of(const float* p) { return p != nullptr ? NumberSlot{Kind::Float, p} : NumberSlot{}; }
  static NumberSlot Of(const double* p) { return p != nullptr ? NumberSlot{Kind::Real, p} : NumberSlot{}; }
};

// An outside name as found ahead: its slot, where its host keeps the number
// in place, else its function (null: asked of the context at the
// evaluation, as an unresolved name is).
struct BoundName {
  NumberSlot slot;
  const EntryPointFunction* function = nullptr;
};
// Entry k binds name k of the expression's OutsideNames().
using BoundNames = std::span<const BoundName>;

class IExternalContext {
 public:
  virtual ~IExternalContext() = default;
  // The function behind an outside name, owned by the context, or nothing
  // when the context does not offer the name.
  virtual const EntryPointFunction* EntryPoint(std::string_view id) = 0;
  // Where the context keeps the number behind a name, when it keeps one in
  // place (None otherwise: the name is read through its function). The
  // number must be the one the function would give.
  virtual NumberSlot SlotOf(std::string_view id) {
    (void)id;
    return {};
  }
  // Nonzero when the slots SlotOf gives may be kept across evaluations: they
  // hold while this value stays the same. A value names one binding of one
  // context, never used by another (take them from NewBindingGeneration),
  // so that a context made where an old one was is bound anew. 0: asked
  // again at every evaluation (so never kept).
  virtual uint64_t BindingGeneration() const { return 0; }
  // A generation no context had before.
  static uint64_t NewBindingGeneration();
};

class IExpression {
 public:
  virtual ~IExpression() = default;
  // The result is NaV when nothing could be computed.
  virtual Ref<IValue> Evaluate(IExternalContext* externalContext) = 0;
  // The outside constants the evaluation reads by name, in the order
  // ResolvedNames takes them (a name read twice is there twice); the names
  // live as long as the expression.
  virtual std::span<const std::string* const> OutsideNames() { return {}; }
  // Evaluate, where the outside constants take the entries the caller
  // resolved (fewer entries than names: none is taken). The caller keeps
  // them current with its context.
  virtual Ref<IValue> EvaluateResolved(IExternalContext* externalContext, ResolvedNames) {
    return Evaluate(externalContext);
  }
  // EvaluateResolved, where a result that is a plain number (Bool, Int or
  // Real) is written to `number` and no value object is made for it (the
  // value returned is then null); any other result is returned as the value
  // and leaves `number` None.
  virtual Ref<IValue> EvaluateResolvedNumber(IExternalContext* externalContext, ResolvedNames resolved,
                                             PlainValue& number) {
    number = PlainValue();
    return EvaluateResolved(externalContext, resolved);
  }
  // EvaluateResolvedNumber over names bound ahead to slots or functions
  // (fewer entries than names: none is taken).
  virtual Ref<IValue> EvaluateBoundNumber(IExternalContext* externalContext, BoundNames bound, PlainValue& number) {
    (void)bound;
    number = PlainValue();
    return Evaluate(externalContext);
  }
};

class ITokensContainer {
 public:
  virtual ~ITokensContainer() = default;
  virtual const TokenList& Tokens() const = 0;
};

class IStackPicker {
 public:
  virtual ~IStackPicker() = default;
  // Nothing when the stack is empty.
  virtual Ref<IValue> Pop() = 0;
  virtual int32_t Count() const = 0;
};

class IStack : public IStackPicker {
 public:
  virtual void Push(Ref<IValue> value) = 0;
};

// The value stack, bottom first. Tokens reach it through this final class so
// that their pops need no virtual call.
class Stack final : public IStack {
 public:
  Stack() { mStack.reserve(16); }
  Stack(const Stack&) = delete;
  Stack& operator=(const Stack&) = delete;
  ~Stack() override { Clear(); }

  Ref<IValue> Pop() override {
    if (mStack.empty()) return {};
    IValue* top = mStack.back();
    mStack.pop_back();
    return Ref<IValue>::Adopt(top);
  }
  int32_t Count() const override { return static_cast<int32_t>(mStack.size()); }
  void Push(Ref<IValue> value) override { mStack.push_back(value.Detach()); }
  void Clear() {
    while (!mStack.empty()) {
      IValue* top = mStack.back();
      mStack.pop_back();
      top->Release();
    }
  }

 private:
  std::vector<IValue*> mStack;
};

class ExpressionContext {
 public:
  ExpressionContext() = default;
  ExpressionContext(const ExpressionContext&) = delete;
  ExpressionContext& operator=(const ExpressionContext&) = delete;

  // A copy of the first record of that name; a new record holding NaV when
  // there is none.
  VarBox GetOrCreateVariable(std::string_view name);
  // Writes `val` into `box` and into the first record of the box's name;
  // nothing changes when there is no such record.
  void UpdateVariable(VarBox& box, Ref<IValue> val);
  // Drops every record.
  void Collect() { mVariables.clear(); }

  const std::vector<VarBox>& Variables() const { return mVariables; }

 private:
  std::vector<VarBox> mVariables;
};

class Expression final : public IExpression, public ITokensContainer {
 public:
  // What the deserializer reads into.
  Expression();
  // The compiler's: the text and the token list itself.
  Expression(std::optional<std::string> expression, TokenList tokens);
  Expression(const Expression&) = delete;
  Expression& operator=(const Expression&) = delete;
  ~Expression() override;

  // Starts in the plain-number lane and goes on with the tokens where it
  // stops. Defined with the lane (ExpressionLane.cpp), whose steps must
  // inline into it; the token path and the rest are in Expression.cpp.
  Ref<IValue> Evaluate(IExternalContext* externalContext) override;
  std::span<const std::string* const> OutsideNames() override;
  Ref<IValue> EvaluateResolved(IExternalContext* externalContext, ResolvedNames resolved) override;
  Ref<IValue> EvaluateResolvedNumber(IExternalContext* externalContext, ResolvedNames resolved,
                                     PlainValue& number) override;
  Ref<IValue> EvaluateBoundNumber(IExternalContext* externalContext, BoundNames bound, PlainValue& number) override;

  // The lane compiled for names bound as `bound` (their kinds: the
  // addresses are read at every run), owned by the expression; null when it
  // cannot be compiled for them. A compiled lane runs type-specialised steps
  // over plain doubles and 32-bit integers: the lane's operations in the
  // lane's order, so its results are the lane's to the bit.
  struct CompiledLane;
  const CompiledLane* CompileFor(BoundNames bound);
  // EvaluateBoundNumber through a lane CompileFor gave for names bound the
  // same way (null, or one the expression no longer runs: the lane as it
  // is). `number`, when given, takes a plain-number result.
  Ref<IValue> EvaluateCompiled(const CompiledLane* lane, IExternalContext* externalContext, BoundNames bound,
                               PlainValue* number);
  // For a caller that keeps its names bound and runs the lane in line
  // (ExpressionLane.h): whether `lane` is one the expression still runs,
  // and the lane run over its bound names without EvaluateCompiled's
  // checks or value, its result cell of the lane's result tag. It raises
  // what the lane's steps raise; EvaluateCompiled over the same names then
  // gives the failure's result.
  inline bool Runs(const CompiledLane* lane) const;
  inline const LaneCell& RunInPlace(const CompiledLane& lane, const BoundName* bound);
  // The same token by token, without the plain-number lane (which must give
  // exactly what this gives).
  Ref<IValue> EvaluateTokens(IExternalContext* externalContext);
  const TokenList& Tokens() const override { return mTokens; }
  const std::optional<std::string>& Text() const { return mExpression; }
  // For tests: whether the lane folds constant sub-expressions into one
  // constant (it does unless told otherwise), and how many steps it runs
  // (the end included).
  void SetConstantFolding(bool on);
  size_t LaneStepCount();
  // Whether the lane is one constant: every evaluation then gives the same
  // result and reads nothing of its context.
  bool IsConstant();

  // The stored form: the text, the token count and the tokens; returns
  // the serializer's Data.
  Shared::ByteArray* Serialize(ISerializer& serializer);
  // Reads the stored form; false (logged) when the data does not hold one.
  bool Deserialize(ISerializer& serializer);

  // The records of the plain-number lane (ExpressionLane.h).
  struct Step;
  struct Slot;

 private:
  // The plain-number lane: constants, outside constants, the arithmetic,
  // comparison and logic operators and the common numeric functions run over
  // unboxed numbers, without a value object per intermediate result. At the
  // first token it cannot take it hands its values to the value stack and
  // the tokens go on from there.
  void Prepare();
  // Runs the lane from the first token: the index of the first token it
  // did not take, its values in its slots.
  // `names` are the resolved functions (const EntryPointFunction*) or the
  // bound names (BoundName) of the outside names, or null.
  template <class TName>
  size_t RunPlain(IExternalContext* externalContext, const TName* names);
  // `number`, when given, takes a plain-number result of the lane instead
  // of a value object.
  template <class TName>
  Ref<IValue> EvaluateWith(IExternalContext* externalContext, const TName* names, PlainValue* number);
  // Runs a compiled lane: its result cell.
  const LaneCell& RunLane(const CompiledLane& lane, const BoundName* bound);
  // The same by its ops alone (whatever its shape).
  const LaneCell& RunOps(const CompiledLane& lane, const BoundName* bound);
  // A result cell of the tag as its value object (the kept one when nobody
  // else holds it), and the same when a new object is made.
  Ref<IValue> CellResult(RefObject::Tag tag, const LaneCell& cell);
  [[gnu::noinline]] Ref<IValue> NewCellResult(RefObject::Tag tag, LaneCell cell);
  // Evaluate through the lane bound last, and through anything else
  // (binding anew, the lane over names without slots, the tokens).
  [[gnu::noinline]] Ref<IValue> RunBound(const CompiledLane& lane);
  [[gnu::noinline]] Ref<IValue> EvaluateUnbound(IExternalContext* externalContext);
  // The names of the context bound for Evaluate, when the context lets them
  // be kept.
  void Rebind(IExternalContext* externalContext, uint64_t generation);
  // The lane's one value, when it took every token.
  Ref<IValue> TakeLaneResult();
  // The lane's values onto the stack, for the tokens to go on with.
  void HandOver();
  // Gives back what the lane holds after a failure.
  void DropSlots();
  void ReleaseHeld() noexcept;
  // The tokens from `first` on, then the end of the evaluation.
  Ref<IValue> RunTokens(IExternalContext* externalContext, size_t first);
  // The failure path: logged, the stack emptied, the variables dropped.
  void Failed(const std::exception& e);
  void Clean() noexcept;

  std::optional<std::string> mExpression;
  TokenList mTokens;
  Stack mStack;
  ExpressionContext mExpressionContext;
  std::vector<Step> mSteps;
  std::vector<Slot> mSlots;
  size_t mSlotCount = 0;
  // The names of the outside-constant steps, by their index.
  std::vector<const std::string*> mOutsideNames;
  // The outside values the lane took, held until it ends: its slots borrow
  // them.
  std::vector<IValue*> mHeld;
  size_t mHeldCount = 0;
  // Every lane compiled so far (handed out, so kept until the expression
  // goes), and how many times the steps were prepared: a lane compiled for
  // earlier steps is not run.
  std::vector<std::unique_ptr<CompiledLane>> mCompiledLanes;
  // The cells compiled lanes run over (union LaneCell of ExpressionLane.h).
  std::vector<LaneCell> mCells;
  uint64_t mPreparedCount = 0;
  // What Evaluate bound last: the context, its generation, the names and
  // their lane.
  std::vector<BoundName> mBound;
  IExternalContext* mBoundContext = nullptr;
  uint64_t mBoundGeneration = 0;
  const CompiledLane* mBoundLane = nullptr;
  // The bound lane's answer when it is one push: the number at mBoundAt,
  // read as that kind (None: the lane runs). Beside what Evaluate reads
  // with it, so that a short evaluation touches few lines.
  const void* mBoundAt = nullptr;
  NumberSlot::Kind mBoundRead = NumberSlot::Kind::None;
  // The number objects of the last lane results, kept for the next: one
  // that nobody else holds any more is given the next result of its kind in
  // place of a new object.
  Ref<IValue> mRealResult;
  Ref<IValue> mIntResult;
  bool mPrepared = false;
  bool mFolding = true;
};

}  // namespace Quill::Core

namespace Quill::Extensions {

// A context without outside names.
class VoidContext final : public Core::IExternalContext {
 public:
  static VoidContext& Instance();
  const Core::EntryPointFunction* EntryPoint(std::string_view) override { return nullptr; }
};

}  // namespace Quill::Extensions
