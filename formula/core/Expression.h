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

// An outside constant is called with no arguments, an outside function with
// the matched ones (which it may read during the call but not keep). A
// result of nothing pushes nothing.
using EntryPointFunction = std::function<Ref<IValue>(ValueSpan args)>;

// The functions behind an expression's outside constants, found by the
// caller ahead of its evaluations: entry k answers name k of the
// expression's OutsideNames(). A null entry is asked of the context at the
// evaluation, as an unresolved name is.
using ResolvedNames = std::span<const EntryPointFunction* const>;

class IExternalContext {
 public:
  virtual ~IExternalContext() = default;
  // The function behind an outside name, owned by the context, or nothing
  // when the context does not offer the name.
  virtual const EntryPointFunction* EntryPoint(std::string_view id) = 0;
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
  size_t RunPlain(IExternalContext* externalContext, const EntryPointFunction* const* resolved);
  // `number`, when given, takes a plain-number result of the lane instead
  // of a value object.
  Ref<IValue> EvaluateWith(IExternalContext* externalContext, const EntryPointFunction* const* resolved,
                           PlainValue* number);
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
